# Shared by scripts/demo and scripts/test (sourced, not run).

# The repository root, whatever the caller's current folder.
QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and running qx-admin needs on Debian 12.
QX_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    libxml2-dev libxslt1-dev libxcb1-dev
)
# What the tests need on top (appstream: appstreamcli validates the metainfo; dbus,
# at-spi2-core and python3-pyatspi: the window as a screen reader sees it, and the window
# driven on weston, which has no keyboard or mouse; systemd: systemd-analyze checks the
# user units; prometheus (promtool), prometheus-node-exporter and curl: the metrics as
# monitoring reads them; fuse3 and libfuse3-dev: a server on a share behind the
# benchmark's latency file system).
QX_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev xvfb xauth openbox xdotool x11-utils
                  weston qt6-wayland dbus at-spi2-core python3-pyatspi
                  man-db desktop-file-utils appstream ansible-core
                  systemd prometheus prometheus-node-exporter curl fuse3 libfuse3-dev)
# What scripts/package needs to make the Debian packages (dpkg-buildflags, dpkg-shlibdeps,
# file) and check them (lintian); the package test needs the same.
QX_PACKAGE_PACKAGES=(dpkg-dev file lintian)
# What scripts/screenshots needs: a virtual X server and window manager, the tools that
# drive and photograph the window, and a browser for the report.
QX_SCREENSHOT_PACKAGES=(xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick chromium)
# The checked build of the tests: clang with its sanitizer and libFuzzer runtimes, and
# a compiler cache for repeated runs.
QX_CHECK_PACKAGES=(clang-14 libclang-rt-14-dev ccache)
# What scripts/check-style needs: the formatter and clang-tidy (with run-clang-tidy) of
# the same clang, and the EditorConfig library for Debian's Python.
QX_STYLE_PACKAGES=(clang-format-14 clang-tidy-14 python3-editorconfig)
# What bench/run.sh needs on top of the build: xsltproc renders the report for the
# benchmark's full floor. (LinkChecker, `linkchecker`, only when asked for.)
QX_BENCH_PACKAGES=(xsltproc)
# What bench/share.sh needs on top: libfuse to build its latency file system, and
# fusermount3 to mount and unmount it without root.
QX_SHARE_PACKAGES=(fuse3 libfuse3-dev)

qx_say() {
    printf '==> %s\n' "$*"
}

# Runs a command as root: directly when we are root, else through sudo.
qx_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the given Debian packages that are not installed yet. Does nothing (and needs
# no network) when all of them are there already.
qx_install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -qx installed; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        qx_say "Debian packages already installed"
        return 0
    fi
    qx_say "Installing Debian packages: ${missing[*]}"
    qx_as_root env DEBIAN_FRONTEND=noninteractive apt-get update
    qx_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures a build folder: qx_configure BUILD_DIR [cmake options...]. A new folder
# uses Ninja when present, else Make; a folder configured before keeps its generator.
qx_configure() {
    local build_dir=$1
    shift
    if [ -f "$build_dir/CMakeCache.txt" ]; then
        cmake -S "$QX_ROOT" -B "$build_dir" "$@"
    elif command -v ninja >/dev/null 2>&1; then
        cmake -S "$QX_ROOT" -B "$build_dir" -G Ninja "$@"
    else
        cmake -S "$QX_ROOT" -B "$build_dir" -G "Unix Makefiles" "$@"
    fi
}

qx_fail() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# Prints the suite configuration of a copy of the sample suite at ROOT: its server,
# favourites, client and install description, and its CD image as the CD-ROM drive D:.
#   qx_sample_config ROOT [SECTION/KEY=VALUE | SECTION/KEY]...
# SECTION/KEY=VALUE sets a key (the sample's value replaced, or the key added at the end
# of its section); SECTION/KEY alone leaves it out. The C++ tests write the same text with
# qx::test::sampleConfig (tests/support/SampleConfig.h); a test holds the two together.
qx_sample_config() {
    local root=${1%/}
    shift
    local names=(ServerSettings/DefaultServer ServerSettings/CurrentServer FavoritesFolder/Location
                 SettingsStore/ClientPath System/Directory DriveRoots/D DriveTypes/D)
    local values=("$root/server/" "$root/server/" "$root/favorites/" "$root/client/" "$root/system/"
                  "$root/cd" "CD-ROM drive")
    local change name i found
    for change in "$@"; do
        name=${change%%=*}
        found=
        for i in "${!names[@]}"; do
            if [ "${names[$i]}" = "$name" ]; then
                found=$i
                break
            fi
        done
        if [ "$name" = "$change" ]; then
            if [ -n "$found" ]; then
                unset "names[$found]" "values[$found]"
                names=("${names[@]}") values=("${values[@]}")
            fi
        elif [ -n "$found" ]; then
            values[found]=${change#*=}
        else
            names+=("$name") values+=("${change#*=}")
        fi
    done
    local sections=() section s seen
    for name in "${names[@]}"; do
        section=${name%%/*} seen=
        for s in "${sections[@]}"; do
            [ "$s" = "$section" ] && seen=1
        done
        [ -n "$seen" ] || sections+=("$section")
    done
    for section in "${sections[@]}"; do
        printf '[%s]\n' "$section"
        for i in "${!names[@]}"; do
            if [ "${names[$i]%%/*}" = "$section" ]; then
                printf '%s=%s\n' "${names[$i]#*/}" "${values[$i]}"
            fi
        done
    done
}
