# Shared by run.sh and test.sh: install what is missing, configure, build.
# Sourced, not run.

KN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KN_BUILD=${KN_BUILD:-$KN_ROOT/build}

KN_PACKAGES=(
    cmake ninja-build g++ ccache pkg-config
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libsqlite3-dev
    qtdeclarative5-dev qtwebengine5-dev libqt5webchannel5-dev qtmultimedia5-dev
    libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    gstreamer1.0-plugins-bad
    qt5-image-formats-plugins
    libqrencode-dev fonts-font-awesome libjs-jquery
    libzint-dev libzbar-dev libseccomp-dev tzdata util-linux mount
    xvfb xauth openbox xdotool wmctrl
    curl
    poppler-utils
)

kn_install_missing() {
    local missing=()
    local pkg
    for pkg in "${KN_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

kn_build() {
    if [ ! -f "$KN_BUILD/build.ninja" ]; then
        cmake -S "$KN_ROOT" -B "$KN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    fi
    cmake --build "$KN_BUILD" --parallel "$(nproc)"
}
