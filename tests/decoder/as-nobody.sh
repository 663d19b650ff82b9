#!/bin/sh
# Runs a test program as the unprivileged user nobody: root may create namespaces and
# read any file, so the helper's confinement is tested in its other mode too.
# Exits 77 (skipped) where that cannot be done.
if [ "$(id -u)" -ne 0 ]; then
    echo "already unprivileged: the test itself covers this"
    exit 77
fi
as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
if ! $as_nobody test -x "$1"; then
    echo "nobody cannot run $1 from this folder"
    exit 77
fi
exec $as_nobody env HOME=/tmp "$@"
