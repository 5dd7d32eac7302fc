#!/usr/bin/env bash
# The window on a Wayland compositor: weston's headless backend, Qt's wayland platform.
# The window opens and closes (--smoke-test), and a box of the first display (a stored CD
# choice, no CD) maps over it and closes, through the program's own hooks; each run ends
# with exit 0, not with a protocol error. Skipped (exit 77) where weston or Qt's Wayland
# plugin is missing, or weston cannot start here.
#
#   window_weston.sh QX_ADMIN SAMPLE_DIR
set -uo pipefail

qx_admin=$1
sample=$2

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require weston weston
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 \
    || { echo "SKIP: Qt's Wayland platform plugin is not installed (package qt6-wayland)"; exit 77; }

export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
compositor=
cleanup() {
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
ok() {
    echo "ok: $*"
}

socket=qx-weston-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1024 --height=768 \
    --log="$scratch/weston.log" &
compositor=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$compositor" 2>/dev/null || break
    sleep 0.1
done
if ! [ -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "SKIP: weston did not start here:"
    cat "$scratch/weston.log"
    exit 77
fi
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY

# A scratch copy of the sample suite with a configuration of its own.
suite() {
    local dir=$scratch/$1
    mkdir -p "$dir"
    cp -R "$sample/." "$dir/"
    export QX_SUITE_CONFIG=$dir/Corvane.ini
    qx_sample_config "$dir" >"$QX_SUITE_CONFIG"
    suite_dir=$dir
}

# 1. The window maps and closes.
suite window
out=$(timeout 60 "$qx_admin" --smoke-test 2>&1)
rc=$?
if [ "$rc" -eq 0 ] && [[ $out == *"QX Administration window shown"* ]]; then ok "window shown and closed"; else fail "window: exit $rc: $out"; fi

# 2. A box of the first display maps over the window and closes; the window follows.
suite nocd
QT_QPA_PLATFORM=offscreen "$qx_admin" server cd >/dev/null
rm -rf "$suite_dir/cd"
out=$(timeout 60 "$qx_admin" --smoke-test --dialog-log "$scratch/nocd.jsonl" 2>&1)
rc=$?
if [ "$rc" -eq 0 ] && grep -q 'Invalid CD' "$scratch/nocd.jsonl" 2>/dev/null; then
    ok "first display's box shown and closed"
else
    fail "box: exit $rc: $out; log: $(cat "$scratch/nocd.jsonl" 2>/dev/null)"
fi

[ "$failures" -eq 0 ]
