# Shared by the demo and test scripts: installs the Debian packages that are missing and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ARDENTIS_BUILD_DIR:-$ROOT/build}"
PACKAGES=(cmake g++ make pkg-config patch juce-modules-source libeigen3-dev libgtest-dev libbenchmark-dev
          libx11-dev libfreetype-dev libfontconfig1-dev libasound2-dev libflac-dev libvorbis-dev xvfb xauth)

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

# build TARGET...
build() {
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release "${CMAKE_EXTRA_ARGS[@]}" > /dev/null
    cmake --build "$BUILD" --parallel "$(nproc)" --target "$@"
}
CMAKE_EXTRA_ARGS=()
