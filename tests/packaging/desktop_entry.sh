#!/usr/bin/env bash
# The desktop entry is valid, lands in the administration tools (Settings and System),
# starts the installed program and names the icon that is installed beside it.
#
#   desktop_entry.sh DESKTOP_FILE ICON_FILE
set -uo pipefail

entry=$1
icon=$2
command -v desktop-file-validate >/dev/null || { echo "SKIP: desktop-file-validate is not installed (package desktop-file-utils)"; exit 77; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Errors make it invalid; warnings are mistakes too. Hints (two main categories, which is
# how the menus find administration tools) are not.
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses the entry"
grep -E '(error|warning):' <<<"$out" && fail "desktop-file-validate warns (above)"

value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec)" = "qx-admin" ] || fail "Exec is '$(value Exec)', not the installed program qx-admin"
[ "$(value Icon)" = "$(basename "$icon" .svg)" ] || fail "Icon '$(value Icon)' is not the installed icon $(basename "$icon")"
[[ ";$(value Categories)" == *";Settings;"* && ";$(value Categories)" == *";System;"* ]] \
    || fail "Categories '$(value Categories)' do not put it among the settings and system tools"
grep -q '<svg[ >]' "$icon" || fail "$icon is not an SVG image"

[ "$failures" -eq 0 ] && echo "ok: desktop entry"
[ "$failures" -eq 0 ]
