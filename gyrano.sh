#!/usr/bin/env bash
# Builds Tesmar Gyrano on Debian or Ubuntu, installing missing packages first.
#   ./gyrano.sh run    build and start the program
#   ./gyrano.sh test   build and run the whole test suite
#   ./gyrano.sh test-asan  the same in build-asan/, under AddressSanitizer and UBSan
#   ./gyrano.sh package         build the Debian package in the build folder and check it with lintian
#   ./gyrano.sh package-check   the same, then install it into a fresh Debian 12 root and start it there
# Set GYRANO_BUILD_DIR (GYRANO_ASAN_BUILD_DIR) to build elsewhere, GYRANO_CMAKE_ARGS for extra options.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${GYRANO_BUILD_DIR:-$here/build}"
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libgl-dev
          libemf2svg-dev libuemf-dev libwmf-dev libseccomp-dev libfontconfig-dev
          fonts-urw-base35 fonts-dejavu-core fonts-liberation
          libxml2-utils w3c-sgml-lib)
# The desktop test: a virtual X server, a window manager, real input and screenshots.
packages+=(python3 xvfb xdotool openbox x11-apps x11-utils)

# Only for building and checking the package.
packaging_packages=(dpkg-dev file lintian desktop-file-utils appstream)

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
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${GYRANO_CMAKE_ARGS:-} "$@"
    cmake --build "$build" --parallel
}

build_package() {
    build_all
    (cd "$build" && rm -f tesmar-gyrano_*.deb && cpack -G DEB)
    lintian --fail-on error "$build"/tesmar-gyrano_*.deb
    desktop-file-validate "$here/resources/tesmar-gyrano.desktop"
    appstreamcli validate --no-net "$here"/packaging/*.metainfo.xml
}

run_tests() {
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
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
    run_tests
    ;;
test-asan)
    install_missing
    build="${GYRANO_ASAN_BUILD_DIR:-$here/build-asan}"
    build_all -DGYRANO_SANITIZE=ON
    run_tests
    ;;
package)
    packages+=("${packaging_packages[@]}")
    install_missing
    build_package
    ;;
package-check)
    packages+=("${packaging_packages[@]}" debootstrap)
    install_missing
    build_package
    root=()
    [ "$(id -u)" -ne 0 ] && root=(sudo)
    "${root[@]}" "$here/packaging/check-install.sh" "$build"
    ;;
*)
    echo "usage: $0 run|test|test-asan|package|package-check" >&2
    exit 2
    ;;
esac
