#!/usr/bin/env bash
# Runs qx-admin on the display the environment names, with its accessibility tree on the
# session bus, and walks it with atspi_walk.py (the options are passed on); then ends the
# program with SIGTERM, as a session ending does: the dialogs open over the window close
# with it and the program exits 0. Run inside a session bus of its own (dbus-run-session).
# The suite is the one QX_SUITE_CONFIG names.
#
#   atspi_drive.sh QX_ADMIN [atspi_walk.py options]
#
# Exit: 0 when the walk found nothing and the program ended with 0 after SIGTERM.
set -uo pipefail

qx_admin=$1
shift
here=$(dirname "${BASH_SOURCE[0]}")

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$qx_admin" &
app=$!
/usr/bin/python3 "$here/atspi_walk.py" "$@"
walked=$?
kill -TERM "$app" 2>/dev/null
ended=124
for _ in $(seq 150); do
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        ended=$?
        break
    fi
    sleep 0.1
done
if [ "$ended" -eq 124 ]; then
    kill -KILL "$app" 2>/dev/null
    echo "FAIL: the program did not end within 15 s of SIGTERM"
elif [ "$ended" -ne 0 ]; then
    echo "FAIL: the program ended with $ended after SIGTERM"
else
    echo "ok: SIGTERM closed the dialogs and the window, exit 0"
fi
[ "$walked" -eq 0 ] && [ "$ended" -eq 0 ]
