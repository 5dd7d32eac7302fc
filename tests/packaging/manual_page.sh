#!/usr/bin/env bash
# The manual page renders without a warning, and names every option and command that
# `qx-admin --help` prints.
#
#   manual_page.sh QX_ADMIN PAGE
set -uo pipefail

qx_admin=$1
page=$2
command -v man >/dev/null || { echo "SKIP: man is not installed (package man-db)"; exit 77; }
failures=0

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "FAIL: the page renders with warnings:"
    echo "$warnings"
    failures=$((failures + 1))
fi

# The page as a reader sees it: plain ASCII, no hyphenation or justification to split a word.
text=$(LC_ALL=C MANWIDTH=250 man --nh --nj -l "$page" 2>/dev/null | col -b)
help=$("$qx_admin" --help) || { echo "FAIL: qx-admin --help exited with $?"; exit 1; }

options=$(grep -oE -- '(^|[^A-Za-z0-9-])--?[a-z][a-z-]*' <<<"$help" | sed -E 's/^[^-]*//' | sort -u)
commands=$(grep -E '^  [a-z]' <<<"$help" | sed -E 's/^  //; s/ +(\[|[A-Z]|  ).*//; s/  .*//' | sort -u)
[ -n "$options" ] && [ -n "$commands" ] || { echo "FAIL: no options or commands found in --help:"; echo "$help"; exit 1; }
while IFS= read -r word; do
    if ! grep -qF -- "$word" <<<"$text"; then
        echo "FAIL: '$word' (from --help) is not in the manual page"
        failures=$((failures + 1))
    fi
done <<<"$options"$'\n'"$commands"

for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "JSON SUMMARY" "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -qx "$section" <<<"$text" || { echo "FAIL: no section $section"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] && echo "ok: $(wc -w <<<"$options $commands") options and commands of --help in the page"
[ "$failures" -eq 0 ]
