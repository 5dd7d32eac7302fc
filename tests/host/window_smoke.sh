#!/usr/bin/env bash
# Opens the QX Administration window under Xvfb on a scratch copy of the sample suite
# and checks that it is shown and closed again (qx-admin --smoke-test, exit 0).
#
#   window_smoke.sh QX_ADMIN SAMPLE_DIR XVFB_RUN
set -euo pipefail

qx_admin=$1
sample=$2
xvfb_run=${3:-}
if [ -z "$xvfb_run" ] || [ ! -x "$xvfb_run" ]; then
    echo "xvfb-run is not installed: skipping the window smoke test"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R "$sample/." "$scratch/"
export QX_SUITE_CONFIG=$scratch/Corvane.ini
cat >"$QX_SUITE_CONFIG" <<INI
[ServerSettings]
DefaultServer=$scratch/server/
CurrentServer=$scratch/server/
[FavoritesFolder]
Location=$scratch/favorites/
[SettingsStore]
ClientPath=$scratch/client/
[System]
Directory=$scratch/system/
INI

# The real X server, not the offscreen platform the other tests use.
unset QT_QPA_PLATFORM
"$xvfb_run" -a -s "-screen 0 1024x768x24" \
    env QT_QPA_PLATFORM=xcb "$qx_admin" --smoke-test --dialog-log "$scratch/boxes.jsonl"
if [ -s "$scratch/boxes.jsonl" ]; then
    echo "unexpected message boxes:" >&2
    cat "$scratch/boxes.jsonl" >&2
    exit 1
fi
