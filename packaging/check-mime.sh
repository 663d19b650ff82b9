#!/bin/sh
# Builds a desktop's type database from the package's entry alone and checks that
# *.gyrano names a drawing.   check-mime.sh ENTRY.xml UPDATE-MIME-DATABASE
set -eu
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
mkdir "$d/packages"
cp "$1" "$d/packages/"
"$2" "$d" >/dev/null 2>&1
grep -qx 'application/x-tesmar-gyrano:\*\.gyrano' "$d/globs"
