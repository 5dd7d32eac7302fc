#!/usr/bin/env bash
# The QX Administration window under a real X server (Xvfb) with a window manager
# (openbox), driven as a user drives it (xdotool) and looked at through the window
# system's own records (xprop, xwininfo): what the offscreen platform cannot show.
#
#   window_xvfb.sh QX_ADMIN SAMPLE_DIR XVFB_RUN
#
# 1. --smoke-test: the window is shown and closed again.
# 2. A box raised by the first display (a stored CD choice, no CD) stands over the shown
#    window: transient for it, centred on it, not maximisable.
# 3. The browse dialog offers no maximise; its help pop-up has no title bar; Esc and a
#    character key close them; Esc closes the window (exit 0).
# 4. SIGTERM while the window verifies (held by a box of the engine): the run stops at
#    that entry, the window closes, exit 0, no further box, nothing filed.
# 5. While the report is made after the walk (a style sheet that takes longer than the
#    test waits for the program to end):
#    the window manager's close (Alt+F4), and the window destroyed by another client
#    (xdotool windowclose), each stop the run at once: the program ends with exit 0, no
#    box, nothing filed, no report file left (report, page, temporaries).
# Skipped (77) where Xvfb or the X tools are not installed.
set -euo pipefail

qx_admin=$1
sample=$2
xvfb_run=${3:-}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

if [ "${4:-}" != --inside ]; then
    missing=()
    [ -n "$xvfb_run" ] && [ -x "$xvfb_run" ] || missing+=(xvfb-run)
    for tool in openbox xdotool xprop xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "not installed: ${missing[*]}: skipping the window tests under X"
        exit 77
    fi
    unset QT_QPA_PLATFORM  # the real X server, not the offscreen platform
    exec "$xvfb_run" -a -s "-screen 0 1024x768x24" bash "$0" "$qx_admin" "$sample" "$xvfb_run" --inside
fi

export QT_QPA_PLATFORM=xcb
scratch=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
ok() {
    echo "ok: $*"
}

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# A scratch copy of the sample suite with a configuration of its own.
suite() {
    local dir=$scratch/$1
    mkdir -p "$dir"
    cp -R "$sample/." "$dir/"
    export QX_SUITE_CONFIG=$dir/Corvane.ini
    qx_sample_config "$dir" >"$QX_SUITE_CONFIG"
    suite_dir=$dir
}

# The id of the first window whose title is exactly $1, waiting up to 15 s.
window_named() {
    { timeout 15 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null || true; } | head -n 1
}
# Brings window $1 to the front. A loaded machine can leave a new window unmanaged for a
# moment, and the window manager then refuses to activate it: try again before failing.
activate() {
    for _ in 1 2 3 4 5 6 7 8 9; do
        if timeout 10 xdotool windowactivate --sync "$1" 2>/dev/null; then
            return 0
        fi
        sleep 0.5
    done
    timeout 10 xdotool windowactivate --sync "$1"
}
hex() {
    printf '0x%x' "$1"
}
# The shown window that stands over window $1 (transient for it), waiting up to 15 s: the
# help pop-up has no name to look for.
window_over() {
    local parent
    parent=$(hex "$1")
    for _ in $(seq 150); do
        for w in $(xdotool search --onlyvisible --class qx-admin 2>/dev/null || true); do
            if xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "$parent\$"; then
                echo "$w"
                return
            fi
        done
        sleep 0.1
    done
}
# Absolute centre of a window's client area: "X Y".
centre() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print int(x + w / 2), int(y + h / 2) }'
}
not_maximisable() {
    ! xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE
}
# Waits up to 15 s for process $1 to end; its exit code in $rc (124 when it did not).
wait_exit() {
    rc=124
    for _ in $(seq 150); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1" && rc=0 || rc=$?
            return
        fi
        sleep 0.1
    done
}

# Starts the program on the current suite with its boxes logged to $1 ($app, $main) and
# starts a verification as a user does.
start_verification() {
    "$qx_admin" --dialog-log "$1" &
    app=$!
    main=$(window_named 'QX Administration')
    activate "$main"
    sleep 0.3
    # From the tab bar to the area list, the verification area, then its Verify button.
    xdotool key Tab Down
    sleep 0.3
    xdotool key alt+v
}

# 1. The smoke test.
suite smoke
if "$qx_admin" --smoke-test --dialog-log "$scratch/smoke.jsonl"; then
    if [ -s "$scratch/smoke.jsonl" ]; then fail "smoke test: unexpected boxes: $(cat "$scratch/smoke.jsonl")"; else ok "smoke test"; fi
else
    fail "smoke test: exit $?"
fi

# 2. A stored CD choice and no CD: the first display raises "Invalid CD" over the window.
suite nocd
"$qx_admin" server cd >/dev/null
rm -rf "$suite_dir/cd"
"$qx_admin" --dialog-log "$scratch/nocd.jsonl" &
app=$!
main=$(window_named 'QX Administration')
box=$(window_named 'DE_VERArivurERE')
if [ -z "$main" ] || [ -z "$box" ]; then
    fail "first display: window ${main:-missing}, box ${box:-missing}"
else
    if xprop -id "$box" WM_TRANSIENT_FOR | grep -qi "$(hex "$main")\$"; then ok "box is transient for the window"; else fail "box is not transient for the window: $(xprop -id "$box" WM_TRANSIENT_FOR)"; fi
    read -r mx my < <(centre "$main")
    read -r bx by < <(centre "$box")
    # As Qt centres a dialog on X11: within a title bar's height.
    if [ $(( (mx - bx) * (mx - bx) + (my - by) * (my - by) )) -le 900 ]; then ok "box centred over the window"; else fail "box at $bx,$by, window centre $mx,$my"; fi
    if not_maximisable "$box"; then ok "box offers no maximise"; else fail "box can be maximised"; fi
    activate "$box"
    xdotool key Return
fi

# 3. The browse dialog and its help pop-up, then Esc closes the window.
activate "$main"
xdotool key alt+u
sleep 0.3
xdotool key alt+b
dialog=$(window_named 'User Preferred Server:')
if [ -z "$dialog" ]; then
    fail "browse dialog not shown"
else
    if not_maximisable "$dialog"; then ok "browse dialog offers no maximise"; else fail "browse dialog can be maximised"; fi
    # Drive list, folder list, (OK is disabled), Cancel, ">": Enter presses the focused button.
    xdotool key Tab Tab Tab Return
    help=$(window_over "$dialog")
    if [ -z "$help" ]; then
        fail "help pop-up not shown"
    else
        extents=$(xprop -id "$help" _NET_FRAME_EXTENTS)
        if [[ $extents == *"= 0, 0, 0, 0" ]]; then ok "help pop-up has no title bar"; else fail "help pop-up frame: $extents"; fi
        xdotool key x
        sleep 0.5
        if xwininfo -id "$help" 2>/dev/null | grep -q IsViewable; then fail "a key did not close the help pop-up"; else ok "a key closes the help pop-up"; fi
    fi
    xdotool key Escape
    sleep 0.5
fi
activate "$main"
xdotool key Escape
wait_exit "$app"
app=
if [ "$rc" -eq 0 ]; then ok "Esc closes the window"; else fail "after Esc: exit $rc"; fi
boxes=$(wc -l <"$scratch/nocd.jsonl")
if [ "$boxes" -eq 1 ]; then ok "one box in all"; else fail "boxes: $(cat "$scratch/nocd.jsonl")"; fi

# 4. SIGTERM during a verification. The first book's favourites file is broken: the
#    engine reports it in a box while it verifies that entry, which holds the run there
#    until the signal has come.
suite verify
fav=$suite_dir/favorites
printf '<Book_Master><broken' >"$fav/AdminGuide.xml"
start_verification "$scratch/verify.jsonl"
engine_box=$(window_named 'CVerifyUserFav::VerifyBookXmlFile')
if [ -z "$engine_box" ]; then
    fail "the verification did not start"
fi
kill -TERM "$app"
wait_exit "$app"
app=
if [ "$rc" -eq 0 ]; then ok "SIGTERM during a run: exit 0"; else fail "SIGTERM during a run: exit $rc"; fi
others=$(grep -v 'CVerifyUserFav::VerifyBookXmlFile' "$scratch/verify.jsonl" || true)
if [ -n "$others" ]; then fail "boxes after SIGTERM: $others"; else ok "no box after SIGTERM"; fi
if ls "$fav/Verification_Report/"*.html >/dev/null 2>&1; then fail "a report was filed"; else ok "nothing filed"; fi
if grep -q 'User Favorites Verification Reports' "$fav/QX_TOC.xml"; then fail "the report was added to the favourites"; else ok "favourites unchanged"; fi

# 5. Closes while the report is made. The server's style sheet is the tests' slow one
#    halving a count of 2^23 down to ones: many seconds of work, let through by a raised
#    operation limit.
support=$(cd "$(dirname "$0")/../support" && pwd)
close_while_made() {
    local how=$1
    suite "made-$how"
    fav=$suite_dir/favorites
    sed 's/select="1048576"/select="8388608"/' "$support/slow_sheet.xsl" \
        >"$suite_dir/server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl"
    printf '[Limits]\nSheetOperations=5000\n' >>"$QX_SUITE_CONFIG"
    cp "$fav/QX_TOC.xml" "$scratch/toc-before.xml"
    start_verification "$scratch/made-$how.jsonl"
    # The report is saved (larger than its skeleton) and its page being made.
    for _ in $(seq 150); do
        [ -n "$(find "$fav/Verification_Report" -name '*.xml' -size +1k 2>/dev/null)" ] && break
        sleep 0.1
    done
    sleep 0.5
    case $how in
    wm-close)
        activate "$main"
        xdotool key alt+F4
        ;;
    windowclose)
        xdotool windowclose "$main"
        ;;
    esac
    wait_exit "$app"
    if [ "$rc" -eq 124 ]; then
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    fi
    app=
    if [ "$rc" -eq 0 ]; then ok "$how while the report is made: exit 0"; else fail "$how while the report is made: exit $rc"; fi
    if [ -s "$scratch/made-$how.jsonl" ]; then fail "$how: boxes: $(cat "$scratch/made-$how.jsonl")"; else ok "$how: no box"; fi
    left=$(ls -A "$fav/Verification_Report" 2>/dev/null || true)
    if [ -n "$left" ]; then fail "$how: report files left: $left"; else ok "$how: no report file left"; fi
    if cmp -s "$fav/QX_TOC.xml" "$scratch/toc-before.xml"; then ok "$how: nothing filed"; else fail "$how: the favourites changed"; fi
}
close_while_made wm-close
close_while_made windowclose

[ "$failures" -eq 0 ]
