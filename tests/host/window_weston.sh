#!/usr/bin/env bash
# The window on a Wayland compositor: weston's headless backend, Qt's wayland platform.
# The window opens and closes (--smoke-test), and a box of the first display (a stored CD
# choice, no CD) maps over it and closes, through the program's own hooks; each run ends
# with exit 0, not with a protocol error. Then the window is driven through its
# accessibility tree (AT-SPI: a headless compositor has no keyboard or mouse): a box, the
# browse dialog, its help pop-up, and SIGTERM closes them all with exit 0; the protocol
# log shows that the browse dialog and the help pop-up told the compositor their one size
# (minimum and maximum alike). Skipped (exit 77) where weston or Qt's Wayland plugin is
# missing, or weston cannot start here; the driven part alone is skipped (77 once the rest
# has passed) where dbus, at-spi2-core or python3-pyatspi is missing.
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

# 3. Driven through the accessibility tree, with the protocol log of the window's side.
if ! command -v dbus-run-session >/dev/null || ! [ -x /usr/libexec/at-spi-bus-launcher ] \
    || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    [ "$failures" -eq 0 ] || exit 1
    echo "SKIP: the driven part needs dbus, at-spi2-core and python3-pyatspi"
    exit 77
fi
suite driven
rm -rf "$suite_dir/cd"
cd "$suite_dir/server/Docs"
if WAYLAND_DEBUG=client timeout 120 dbus-run-session -- "$(dirname "${BASH_SOURCE[0]}")/atspi_drive.sh" "$qx_admin" --box \
    2>"$scratch/protocol.log"; then
    ok "a box, the browse dialog and its help pop-up shown and closed"
else
    fail "driven through its accessibility tree; the protocol log ends: $(grep -v ' -> \| <- ' "$scratch/protocol.log" | tail -n 5)"
fi
cd "$scratch"
# The size limits each top-level sent last, with its title and parent.
sizes=$(awk '
    match($0, /xdg_toplevel@[0-9]+\.set_(title|min_size|max_size|parent)\(.*\)/) {
        call = substr($0, RSTART, RLENGTH)
        split(call, part, /[.(]/); id = part[1]; what = part[2]
        value = substr(call, index(call, "(") + 1); sub(/\)$/, "", value)
        if (what == "set_parent") parent[id] = value
        else if (what == "set_title") title[id] = value
        else limit[id, what] = value
    }
    END {
        for (id in title) if (title[id] == "\"User Preferred Server:\"") dialog = id
        for (id in title) if (id == dialog || parent[id] == dialog)
            printf "%s min %s max %s\n", (id == dialog ? "browse dialog" : "help pop-up"), limit[id, "set_min_size"], limit[id, "set_max_size"]
    }' "$scratch/protocol.log")
for window in "browse dialog" "help pop-up"; do
    line=$(grep "^$window " <<<"$sizes")
    read -r min max < <(sed 's/.* min \(.*\) max \(.*\)/\1|\2/; s/ //g; s/|/ /' <<<"$line")
    if [ -n "$line" ] && [ "$min" = "$max" ] && [ "$min" != "0,0" ]; then
        ok "$window told the compositor one size ($min)"
    else
        fail "$window size limits: ${line:-none sent}"
    fi
done

[ "$failures" -eq 0 ]
