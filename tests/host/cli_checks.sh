#!/usr/bin/env bash
# The qx-admin program itself, as a shell sees it: exit codes, the no-display message,
# and headless commands that run on the offscreen platform whatever the display says.
#
#   cli_checks.sh QX_ADMIN
set -uo pipefail

qx_admin=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QX_SUITE_CONFIG=$scratch/Corvane.ini
printf '[System]\nDirectory=%s/\n[FavoritesFolder]\nLocation=%s/favorites/\n' "$scratch" "$scratch" >"$QX_SUITE_CONFIG"
failures=0

# expect NAME CODE STDERR_PART -- COMMAND...
expect() {
    local name=$1 code=$2 err_part=$3
    shift 4
    local err rc
    err=$("$@" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" -ne "$code" ] || [[ $err != *"$err_part"* ]]; then
        echo "FAIL: $name: exit $rc (want $code), stderr: $err"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

expect "window without a display" 3 "no display to open the QX Administration window on" -- \
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qx_admin"
expect "usage error" 2 "unknown command" -- "$qx_admin" frobnicate
expect "version" 0 "" -- "$qx_admin" --version
# A display that does not exist: the headless command must not try to reach it.
expect "headless ignores the display" 0 "" -- \
    env -u QT_QPA_PLATFORM DISPLAY=:97 WAYLAND_DISPLAY= "$qx_admin" install-type
# Qt's own options: QApplication takes them; a headless command leaves out those that
# would take it to a display, and -platform is as good a display as the environment.
expect "Qt's options before a command" 0 "" -- \
    env -u QT_QPA_PLATFORM DISPLAY=:97 "$qx_admin" -platform xcb -display :97 -style Fusion -reverse install-type
expect "Qt's options with the window" 0 "" -- \
    env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$qx_admin" -platform offscreen -style=Fusion \
    -stylesheet /dev/null -reverse --smoke-test
expect "verify without favourites" 1 "Verification Terminated." -- \
    env -u QT_QPA_PLATFORM "$qx_admin" verify

out=$(env -u QT_QPA_PLATFORM "$qx_admin" install-type 2>&1)
if [ "$out" != "Client" ]; then
    echo "FAIL: install-type printed '$out' (want Client only: no Qt notes on the console)"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
