#!/usr/bin/env bash
# Installs the built Debian package with apt into a fresh Debian 12 root and checks that
# the installed program starts headless and finds the files it reads beside itself.
#   packaging/check-install.sh BUILD_DIR
# BUILD_DIR holds the package (cpack -G DEB) and bin/tst_programfolder. Needs root and
# debootstrap; downloads nothing but Debian packages. The root is made by debian-root.sh.
set -euo pipefail
# shellcheck source=packaging/debian-root.sh
source "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

build="$(realpath "${1:?usage: $0 BUILD_DIR}")"
shopt -s nullglob
debs=("$build"/tesmar-gyrano_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one tesmar-gyrano_*.deb in $build" >&2; exit 1; }
probe="$build/bin/tst_programfolder"
[ -x "$probe" ] || { echo "missing $probe: build first" >&2; exit 1; }

make_root
cp "${debs[0]}" "$root/tmp/"
in_root apt-get update
in_root apt install -y "/tmp/$(basename "${debs[0]}")"

echo "== installed files"
for f in /usr/bin/tesmar-gyrano /usr/lib/tesmar-gyrano/tesmar-gyrano /usr/lib/tesmar-gyrano/About.txt \
    /usr/lib/tesmar-gyrano/examples/Examples.exm /usr/share/applications/tesmar-gyrano.desktop \
    /usr/share/metainfo/org.tesmargyrano.TesmarGyrano.metainfo.xml /usr/share/mime/packages/tesmar-gyrano.xml \
    /usr/share/icons/hicolor/scalable/apps/tesmar-gyrano.svg /usr/share/icons/hicolor/48x48/apps/tesmar-gyrano.png \
    /usr/share/man/man1/tesmar-gyrano.1.gz /usr/share/doc/tesmar-gyrano/copyright; do
    in_root test -e "$f" || { echo "missing $f" >&2; exit 1; }
done
[ "$(in_root readlink /usr/bin/tesmar-gyrano)" = ../lib/tesmar-gyrano/tesmar-gyrano ]
echo ok

run_env=(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime HOME=/tmp)
mkdir -m 700 "$root/tmp/runtime"

echo "== the installed program, started through bin/, stays up and prints no message"
status=0
in_root "${run_env[@]}" timeout 5 /usr/bin/tesmar-gyrano >"$root/tmp/program.log" 2>&1 || status=$?
cat "$root/tmp/program.log"
[ "$status" -eq 124 ] || { echo "the program ended with status $status before it was stopped" >&2; exit 1; }
# The headless platform itself notes what it cannot do with windows; anything else counts.
if grep -vE '^This plugin does not support (propagateSizeHints|raise)\(\)$' "$root/tmp/program.log"; then
    echo "the program printed messages" >&2
    exit 1
fi
echo ok

echo "== beside the installed program: the About text, the examples and a run"
in_root apt-get install -y --no-install-recommends libqt6test6
cp "$probe" "$root/usr/lib/tesmar-gyrano/"
ln -s /usr/lib/tesmar-gyrano/tst_programfolder "$root/usr/local/bin/tst_programfolder"
in_root "${run_env[@]}" /usr/local/bin/tst_programfolder

echo "== the installed program on an X server: the About box and the Examples window open their files"
in_root apt-get install -y --no-install-recommends xvfb xdotool inotify-tools
start_in_root Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$root/tmp/display" 2>/dev/null
for _ in $(seq 40); do
    [ -s "$root/tmp/display" ] && break
    sleep 0.25
done
[ -s "$root/tmp/display" ] || { echo "no X server" >&2; exit 1; }
x_env=(DISPLAY=":$(head -n1 "$root/tmp/display")" XDG_RUNTIME_DIR=/tmp/runtime HOME=/tmp)
# Successful opens of the files beside the program, as the kernel reports them.
start_in_root inotifywait -m -q -r -e open --format '%w%f' /usr/lib/tesmar-gyrano >"$root/tmp/opened" 2>&1
sleep 1
start_in_root "${x_env[@]}" /usr/bin/tesmar-gyrano >"$root/tmp/x-program.log" 2>&1
program=$last_started
xdo() { in_root "${x_env[@]}" timeout 20 xdotool "$@"; }
opened() {
    local _
    for _ in $(seq 40); do
        grep -qxF "$1" "$root/tmp/opened" && return 0
        sleep 0.25
    done
    echo "the program did not open $1" >&2
    return 1
}
main="$(xdo search --sync --onlyvisible --name '^Tesmar Gyrano - New\.bmp$' | head -n1)"
xdo search --sync --onlyvisible --name '^Colors$' >/dev/null
xdo windowfocus --sync "$main" key ctrl+h
about="$(xdo search --sync --onlyvisible --name '^About Gyrano$' | head -n1)"
opened /usr/lib/tesmar-gyrano/About.txt
xdo windowfocus --sync "$about" key Escape
xdo windowfocus --sync "$main" key alt+t a
xdo search --sync --onlyvisible --name '^Examples$' >/dev/null
opened /usr/lib/tesmar-gyrano/examples/Examples.exm
picture="$(grep -m1 -i '^file=' "$root/usr/lib/tesmar-gyrano/examples/Examples.exm" | cut -d= -f2- | tr -d '\r')"
opened "/usr/lib/tesmar-gyrano/examples/$picture"
# Exit with nothing drawn asks no question.
xdo windowfocus --sync "$main" key ctrl+q
for _ in $(seq 40); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.25
done
kill -0 "$program" 2>/dev/null && { echo "the program did not exit" >&2; exit 1; }
status=0
wait "$program" || status=$?
cat "$root/tmp/opened"
[ "$status" -eq 0 ] || { cat "$root/tmp/x-program.log"; echo "the program exited with status $status" >&2; exit 1; }
echo ok

echo "installed package checked"
