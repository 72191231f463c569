# Shared by the demo and test scripts: installs the Debian packages that are missing and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ARDENTIS_BUILD_DIR:-$ROOT/build}"
# clang-22 and its runtimes build the sanitizer trees; llvm-22 has the symbolizer their reports use.
# xdotool is the hand that the editor's tests move the pointer with.
PACKAGES=(cmake g++ make pkg-config patch juce-modules-source libeigen3-dev libgtest-dev libbenchmark-dev
          libx11-dev libfreetype-dev libfontconfig1-dev libasound2-dev libflac-dev libvorbis-dev xvfb xauth
          xdotool clang-22 libclang-rt-22-dev llvm-22)
# Builds take turns on this lock when several work trees share a machine.
BUILD_LOCK="${ARDENTIS_BUILD_LOCK:-/tmp/ardentis-build.lock}"

install_missing_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure DIR CMAKE_ARGUMENT...
configure() {
    local dir="$1"
    shift
    flock "$BUILD_LOCK" cmake -S "$ROOT" -B "$dir" "$@" > /dev/null
}

# build_in DIR TARGET...
build_in() {
    local dir="$1"
    shift
    flock "$BUILD_LOCK" cmake --build "$dir" --parallel "$(nproc)" --target "$@"
}

# build TARGET...: the normal (Release) tree.
build() {
    configure "$BUILD" -DCMAKE_BUILD_TYPE=Release "${CMAKE_EXTRA_ARGS[@]}" && build_in "$BUILD" "$@"
}
CMAKE_EXTRA_ARGS=()
