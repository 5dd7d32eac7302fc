#!/usr/bin/env bash
# The window as a screen reader sees it: under a real X server (Xvfb) with the
# accessibility bus (at-spi2-core) on a session bus of its own (dbus), the main window,
# the browse dialog and its help pop-up are walked through AT-SPI (python3-pyatspi), each
# opened through its control's own action: every control that shows has a role a screen
# reader speaks and a name (a drop-down list: a label tied to it), no name holds an indent,
# and no entry of a hidden list reports itself showing. Skipped (77) where a tool is missing.
#
#   window_atspi.sh QX_ADMIN SAMPLE_DIR XVFB_RUN
set -uo pipefail

qx_admin=$1
sample=$2
xvfb_run=${3:-}
here=$(dirname "${BASH_SOURCE[0]}")

source "$here/../support/checks.sh"
[ -n "$xvfb_run" ] && [ -x "$xvfb_run" ] || { echo "SKIP: xvfb-run is not installed (package xvfb)"; exit 77; }
require dbus-run-session dbus
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: the accessibility bus is not installed (package at-spi2-core)"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: pyatspi is not installed (package python3-pyatspi)"; exit 77; }

# A copy of the sample suite; a CD-ROM drive without a CD, for the box.
suite=$scratch/suite
mkdir -p "$suite"
cp -R "$sample/." "$suite/"
rm -rf "$suite/cd"
export QX_SUITE_CONFIG=$suite/Corvane.ini
printf '[ServerSettings]\nDefaultServer=%s/server/\nCurrentServer=%s/server/\n[FavoritesFolder]\nLocation=%s/favorites/\n[SettingsStore]\nClientPath=%s/client/\n[System]\nDirectory=%s/system/\n[DriveRoots]\nD=%s/cd\n[DriveTypes]\nD=CD-ROM drive\n' \
    "$suite" "$suite" "$suite" "$suite" "$suite" "$suite" >"$QX_SUITE_CONFIG"
# The browse dialog opens at the current folder: one with files in it.
cd "$suite/server/Docs"

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# The session bus's own complaints (no file-descriptor limit to raise) are no findings.
"$xvfb_run" -a -s "-screen 0 1024x768x24" dbus-run-session -- "$here/atspi_drive.sh" "$qx_admin" --check --box \
    2> >(grep -v '^dbus-daemon\|SpiRegistry daemon\|XDG_RUNTIME_DIR' >&2)
