#!/usr/bin/env bash
# Does what a new user's machine does: copies the tracked files of a working tree into a
# fresh Debian 12 root, with nothing installed beyond the bare base, and runs
# `./gyrano.sh test` there as root. Any package the build or the tests need and the
# project does not list shows as a failure here.
#   packaging/fresh-check.sh SOURCE_DIR
# Needs root, debootstrap and git; downloads nothing but Debian packages. The root is
# made by debian-root.sh. CMAKE_BUILD_PARALLEL_LEVEL and GYRANO_CMAKE_ARGS pass through.
set -euo pipefail
# shellcheck source=packaging/debian-root.sh
source "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

source_dir="$(realpath "${1:?usage: $0 SOURCE_DIR}")"
git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null

make_root
# Not under /root (0700): the tests that drop to nobody run the built tests from here.
tree=/srv/tesmar-gyrano
mkdir -p "$root$tree"
chmod 755 "$root$tree"
# The working tree's tracked files as they are now, edits included; no build folders.
(cd "$source_dir" && git ls-files -z | while IFS= read -r -d '' f; do
    if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
done) | tar -C "$source_dir" --null --no-recursion -T - -cf - | tar -C "$root$tree" -xf -
echo "== $(git -C "$source_dir" ls-files | wc -l) tracked files copied into a fresh Debian 12 root"

passed=(LANG=C.UTF-8)
for name in CMAKE_BUILD_PARALLEL_LEVEL GYRANO_CMAKE_ARGS; do
    [ -z "${!name:-}" ] || passed+=("$name=${!name}")
done
in_root "${passed[@]}" bash -c "cd $tree && ./gyrano.sh test"
echo "the tree builds and passes its tests on a fresh Debian 12"
