# Shared set-up of the project's scripts: Debian packages and the CMake build.
# Sourced, not run.

ARENA_PACKAGES=(g++ cmake ninja-build pkg-config libbullet-dev libenet-dev nlohmann-json3-dev
    libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev libsqlite3-dev libssl-dev libglm-dev
    libgtest-dev libgmock-dev libbenchmark-dev libepoxy-dev libfreetype-dev fonts-dejavu-core xvfb xauth
    libgl1-mesa-dri clang libclang-rt-14-dev xdotool redis-server libhiredis-dev)

# arena_install [extra packages...]: installs whatever of the list is missing.
arena_install() {
    local missing=()
    local pkg
    for pkg in "${ARENA_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local line="apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo $line" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    $line
}

# arena_build DIR TYPE [cmake options...]: configures (once) and builds into DIR.
arena_build() {
    local dir=$1 type=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
    cmake --build "$dir" -j "${ARENA_JOBS:-$(nproc)}"
}
