#!/usr/bin/env bash
# Builds Tesmar Gyrano on Debian or Ubuntu, installing missing packages first.
#   ./gyrano.sh run    build and start the program
#   ./gyrano.sh test   build and run the whole test suite
# Set GYRANO_BUILD_DIR to build elsewhere, GYRANO_CMAKE_ARGS for extra options.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${GYRANO_BUILD_DIR:-$here/build}"
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libgl-dev
          libemf2svg-dev libuemf-dev libwmf-dev fonts-urw-base35 fonts-dejavu-core fonts-liberation)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# A test run under another language (LANG=sv_SE.UTF-8 ./gyrano.sh test) gets that locale generated.
ensure_locale() {
    local want="${LC_ALL:-${LANG:-}}"
    case "$want" in "" | C | C.* | POSIX) return 0 ;; esac
    local base="${want%%.*}"
    locale -a 2>/dev/null | grep -qix -- "$base.utf8" && return 0
    packages+=(locales)
    install_missing
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" localedef -i "$base" -f UTF-8 "$base.UTF-8" || echo "Could not generate $base.UTF-8" >&2
}

build_all() {
    # shellcheck disable=SC2086
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${GYRANO_CMAKE_ARGS:-}
    cmake --build "$build" --parallel
}

case "${1:-}" in
run)
    install_missing
    build_all
    exec "$build/bin/tesmar-gyrano"
    ;;
test)
    install_missing
    ensure_locale
    build_all
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
