#!/usr/bin/env bash
# Builds Tesmar Gyrano on Debian or Ubuntu, installing missing packages first.
#   ./gyrano.sh run [FILE]  build the program and start it, opening FILE
#   ./gyrano.sh test   build everything and run the whole test suite
#   ./gyrano.sh test-asan  the same in build-asan/, under AddressSanitizer and UBSan
#   ./gyrano.sh test-tsan  the same in build-tsan/, under ThreadSanitizer
#   ./gyrano.sh fuzz-build  build the libFuzzer targets with clang in build-fuzz/ and run each over the seeds
#   ./gyrano.sh package         build the Debian package in the build folder and check it with lintian
#   ./gyrano.sh package-check   the same, then install it into a fresh Debian 12 root and start it there
#   ./gyrano.sh fresh-check     copy this tree into a fresh Debian 12 root and run the tests there
# Set GYRANO_BUILD_DIR (GYRANO_ASAN_BUILD_DIR, GYRANO_TSAN_BUILD_DIR) to build elsewhere, GYRANO_CMAKE_ARGS for extra options,
# GYRANO_JOBS for how many compilers run at once (at most the usable CPUs and one per 1.5 GiB of free memory),
# GYRANO_TEST_JOBS for how many tests (the usable CPUs).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${GYRANO_BUILD_DIR:-$here/build}"

# To build the program and its decoding helper.
build_packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libgl-dev zlib1g-dev libcairo2-dev
                libemf2svg-dev libuemf-dev libwmf-dev libseccomp-dev libfontconfig-dev
                # libwmf's pkg-config file links these, but libwmf-dev does not depend on them.
                libexpat1-dev libjpeg-dev)
# What the program needs at run time beyond the libraries it links.
runtime_packages=(fonts-urw-base35 fonts-dejavu-core fonts-liberation qt6-wayland)
# Only for the test suite: SVG validation, and the desktop test's virtual X server,
# window manager, real input and screenshots; a Wayland compositor nested in that
# server for the Wayland variant.
test_packages=(libxml2-utils w3c-sgml-lib python3 xvfb xdotool openbox x11-apps x11-utils weston)
# Only for the libFuzzer build of the fuzz targets.
fuzz_packages=(clang-14 libclang-rt-14-dev)
# Only for building and checking the package.
packaging_packages=(dpkg-dev file lintian desktop-file-utils appstream shared-mime-info)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing PACKAGE...
install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# A test run under another language (LANG=sv_SE.UTF-8 ./gyrano.sh test) gets that locale generated.
ensure_locale() {
    local want="${LC_ALL:-${LANG:-}}"
    case "$want" in "" | C | C.* | POSIX) return 0 ;; esac
    local base="${want%%.*}"
    locale -a 2>/dev/null | grep -qix -- "$base.utf8" && return 0
    install_missing locales
    as_root localedef -i "$base" -f UTF-8 "$base.UTF-8" || echo "Could not generate $base.UTF-8" >&2
}

# A compiler per usable CPU, but no more than the free memory holds: a sanitizer build's
# compiler takes over a gigabyte, and a small machine that swaps takes longer than one that waits.
build_jobs() {
    if [ -n "${GYRANO_JOBS:-}" ]; then
        echo "$GYRANO_JOBS"
        return
    fi
    local cpus memory_kib
    cpus="$(nproc)"
    memory_kib="$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)"
    if [ -n "$memory_kib" ]; then
        local by_memory=$((memory_kib / (1536 * 1024)))
        [ "$by_memory" -lt "$cpus" ] && cpus="$by_memory"
    fi
    [ "$cpus" -lt 1 ] && cpus=1
    echo "$cpus"
}

configure() {
    # shellcheck disable=SC2086
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${GYRANO_CMAKE_ARGS:-} "$@"
}

build_all() {
    configure "$@"
    cmake --build "$build" --parallel "$(build_jobs)"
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
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${GYRANO_TEST_JOBS:-$(nproc)}"
}

# Each fuzz target once over the seeds, as libFuzzer runs an input (-runs=0: nothing new);
# an allocation over 1 GiB in the process is a finding.
# The metafile libraries crash in process on some regressions, which the helper contains;
# the ordinary build runs those in a child (fuzz_metafile_decoder_seeds).
run_fuzz_seeds() {
    local artifacts target
    artifacts="$(mktemp -d)"
    for target in "$build"/fuzz/fuzz_*; do
        [ -f "$target" ] && [ -x "$target" ] || continue
        local seeds=("$here/tests/data" "$here/examples")
        if [ "$(basename "$target")" = fuzz_metafile_decoder ]; then
            seeds=("$here/tests/data/bmpsuite" "$here/tests/data/documents" "$here/examples")
        fi
        QT_QPA_PLATFORM=offscreen "$target" -runs=0 -rss_limit_mb=2560 -malloc_limit_mb=1024 -timeout=30 -artifact_prefix="$artifacts/" \
            "${seeds[@]}"
    done
    rm -rf "$artifacts"
}

case "${1:-}" in
run)
    # The same line the program says, before a build that could not be shown anyway.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "tesmar-gyrano: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
        exit 1
    fi
    install_missing "${build_packages[@]}" "${runtime_packages[@]}"
    configure
    cmake --build "$build" --parallel "$(build_jobs)" --target tesmar-gyrano tesmar-gyrano-decode
    exec "$build/bin/tesmar-gyrano" "${@:2}"
    ;;
test)
    install_missing "${build_packages[@]}" "${runtime_packages[@]}" "${test_packages[@]}"
    ensure_locale
    build_all
    run_tests
    ;;
test-asan)
    install_missing "${build_packages[@]}" "${runtime_packages[@]}" "${test_packages[@]}"
    build="${GYRANO_ASAN_BUILD_DIR:-$here/build-asan}"
    build_all -DGYRANO_SANITIZE=ON
    run_tests
    ;;
test-tsan)
    # Every test that runs threads of ours; the desktop tests are left out (see tests/CMakeLists.txt).
    install_missing "${build_packages[@]}" "${runtime_packages[@]}" "${test_packages[@]}"
    build="${GYRANO_TSAN_BUILD_DIR:-$here/build-tsan}"
    build_all -DGYRANO_TSAN=ON
    run_tests
    ;;
fuzz-build)
    install_missing "${build_packages[@]}" "${runtime_packages[@]}" "${fuzz_packages[@]}"
    build="${GYRANO_FUZZ_BUILD_DIR:-$here/build-fuzz}"
    configure -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DGYRANO_FUZZ=ON
    cmake --build "$build" --parallel "$(build_jobs)" --target fuzz
    run_fuzz_seeds
    ;;
package)
    install_missing "${build_packages[@]}" "${runtime_packages[@]}" "${packaging_packages[@]}"
    build_package
    ;;
package-check)
    install_missing "${build_packages[@]}" "${runtime_packages[@]}" "${packaging_packages[@]}" debootstrap
    build_package
    as_root "$here/packaging/check-install.sh" "$build"
    ;;
fresh-check)
    install_missing debootstrap
    as_root "$here/packaging/fresh-check.sh" "$here"
    ;;
*)
    echo "usage: $0 run|test|test-asan|test-tsan|fuzz-build|package|package-check|fresh-check" >&2
    exit 2
    ;;
esac
