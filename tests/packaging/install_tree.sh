#!/usr/bin/env bash
# `cmake --install` into a scratch root (DESTDIR), then the installed program run from
# there on a copy of the installed sample suite, and a host program built against the
# installed control library alone.
#
#   install_tree.sh BUILD_DIR CONSUMER_SOURCE_DIR [GENERATOR]
set -uo pipefail

build=$1
consumer=$2
generator=${3:-Ninja}
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

if ! DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
usr=$scratch/root/usr

for file in bin/qx-admin share/applications/qx-admin.desktop \
            share/icons/hicolor/scalable/apps/qx-admin.svg share/man/man1/qx-admin.1.gz \
            share/qx-admin/sample/favorites/QX_TOC.xml share/qx-admin/sample/client/bin/StartApp.exe; do
    [ -f "$usr/$file" ] || fail "not installed: $file"
done
mapfile -t headers < <(cd "$usr/include" 2>/dev/null && find . ! -type d -printf '%P\n' | sed 's|^qx-admin/||')
expect_headers "the installed tree" "${headers[@]}"
[ -x "$usr/share/qx-admin/sample/client/bin/StartApp.exe" ] || fail "the sample viewer lost its execute bit"
config=$(find "$usr" -name QX_DIDuroraRADConfig.cmake)
[ -n "$config" ] || fail "no CMake package QX_DIDuroraRAD installed"
# An installed text file that names the build machine's folders breaks on every other machine.
if grep -rlIF -e "$(cd "$build" && pwd)" -e "$(cd "$consumer/../../.." && pwd)" "$usr"; then
    fail "installed files name the build or source folder (above)"
fi

qx_admin=$usr/bin/qx-admin
version=$("$qx_admin" --version) || fail "qx-admin --version exited with $?"
[[ $version == "qx-admin "[0-9]* ]] || fail "qx-admin --version printed '$version'"

# The installed sample, copied somewhere writable and verified by the installed program.
suite=$scratch/suite
cp -R "$usr/share/qx-admin/sample" "$suite"
export QX_SUITE_CONFIG=$suite/Corvane.ini
qx_sample_config "$suite" >"$QX_SUITE_CONFIG"
report=$(env -u QT_QPA_PLATFORM "$qx_admin" verify 2>"$scratch/verify.err")
rc=$?
if [ "$rc" -ne 0 ] || [[ $report != "$suite/favorites/Verification_Report/"*.html ]] || [ ! -s "$report" ]; then
    cat "$scratch/verify.err"
    fail "installed qx-admin verify on the installed sample: exit $rc, printed '$report'"
fi
grep -q "Number of bad links found:4" "$scratch/verify.err" || fail "the sample's four bad links were not counted"

# A host program that finds the control with find_package and places the tab.
if cmake -S "$consumer" -B "$scratch/host" -G "$generator" -DCMAKE_PREFIX_PATH="$usr" \
        -DCMAKE_BUILD_TYPE=Release >"$scratch/host.log" 2>&1 \
    && cmake --build "$scratch/host" >>"$scratch/host.log" 2>&1; then
    out=$(QT_QPA_PLATFORM=offscreen "$scratch/host/qx-host-example" 2>"$scratch/host.err")
    [ "$out" = "install type: Full" ] || fail "the host example printed '$out'"
else
    cat "$scratch/host.log"
    fail "a host program could not be built against the installed control library"
fi

[ "$failures" -eq 0 ] && echo "ok: installed tree"
[ "$failures" -eq 0 ]
