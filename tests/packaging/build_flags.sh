#!/usr/bin/env bash
# The packages' build (scripts/package: -DQX_DPKG_BUILDFLAGS=ON, build type None) compiles
# every source of the program and its libraries, and links the program, with the hardened
# flags of dpkg-buildflags: fortified functions, strong stack protector, read-only
# relocations bound at start; source paths relative to the source tree; and no
# optimisation level of CMake's own beside dpkg-buildflags' one. Configured in a scratch
# folder and read from the commands the build would run, without compiling.
#
#   build_flags.sh SOURCE_DIR [GENERATOR]
set -uo pipefail

source_dir=$(cd "$1" && pwd)
generator=${2:-Ninja}
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require dpkg-buildflags dpkg-dev

build=$scratch/build
if ! cmake -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=None -DQX_DPKG_BUILDFLAGS=ON \
        -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log"
    echo "FAIL: configuring the packages' build"
    exit 1
fi

commands=$(grep '"command":' "$build/compile_commands.json")
[ -n "$commands" ] || fail "no compile commands in $build/compile_commands.json"
total=$(wc -l <<<"$commands")
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -O2 "-ffile-prefix-map=$source_dir=."; do
    missing=$(grep -cvF -e " $flag " <<<"$commands")
    [ "$missing" -eq 0 ] || fail "$missing of $total compile commands lack $flag"
done
other=$(grep -cE ' -O(0|1|3|s|fast) ' <<<"$commands")
[ "$other" -eq 0 ] || fail "$other compile commands set another optimisation level than dpkg-buildflags' -O2"

# The program's link command.
if [ "$generator" = Ninja ]; then
    link=$(cmake --build "$build" -- -t commands host/qx-admin | tail -n 1)
else
    link=$(cat "$build/host/CMakeFiles/qx-admin.dir/link.txt")
fi
[[ $link == *" -o host/qx-admin "* || $link == *" -o qx-admin "* ]] || fail "not the link of qx-admin: $link"
for flag in -Wl,-z,relro -Wl,-z,now; do
    [[ " $link " == *" $flag "* ]] || fail "qx-admin is linked without $flag: $link"
done

[ "$failures" -eq 0 ] && echo "ok: $total compile commands and the link of qx-admin carry the hardened flags"
[ "$failures" -eq 0 ]
