#!/usr/bin/env bash
# The AppStream metainfo is valid (appstreamcli, no network), launches the desktop entry
# that is installed beside it, shows the screenshots of docs/images that the README shows
# at their real sizes, and names this version as its newest release.
#
#   metainfo.sh METAINFO DESKTOP_FILE SOURCE_DIR VERSION
set -uo pipefail

metainfo=$1
desktop=$2
source_dir=$3
version=$4
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require appstreamcli appstream

# Errors, warnings and informational hints all name something to fix in our own file;
# pedantic hints are shown, not counted.
if ! out=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1); then
    echo "$out"
    fail "appstreamcli refuses the metainfo"
fi
if grep -E '^[EWI]: ' <<<"$out"; then
    fail "appstreamcli finds errors, warnings or infos (above)"
fi
grep '^P: ' <<<"$out"

# element NAME: the text of each element NAME, one a line (the file keeps one a line).
element() {
    sed -n "s|.*<$1\( [^>]*\)\{0,1\}>\([^<]*\)</$1>.*|\2|p" "$metainfo"
}
id=$(element id)
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$(basename "$metainfo") is not named after its id $id"
launchable=$(element launchable)
[ "$launchable" = "$(basename "$desktop")" ] || fail "it launches '$launchable', not the desktop entry $(basename "$desktop")"

# png_size FILE: "WIDTH HEIGHT" from the PNG header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}'
}
shots=$(grep -o '<image [^>]*>[^<]*</image>' "$metainfo")
[ -n "$shots" ] || fail "no screenshots"
while IFS= read -r shot; do
    [ -n "$shot" ] || continue
    name=$(sed 's|.*/\([^/<]*\)</image>|\1|' <<<"$shot")
    picture=$source_dir/docs/images/$name
    if [ ! -f "$picture" ]; then
        fail "screenshot $name is not in docs/images"
        continue
    fi
    grep -qF "(docs/images/$name)" "$source_dir/README.md" || fail "the README does not show docs/images/$name"
    declared="$(sed 's/.* width="\([0-9]*\)".*/\1/' <<<"$shot") $(sed 's/.* height="\([0-9]*\)".*/\1/' <<<"$shot")"
    actual=$(png_size "$picture")
    [ "$declared" = "$actual" ] || fail "screenshot $name is declared $declared, but docs/images/$name is $actual"
done <<<"$shots"

newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the newest release is '$newest', not this version $version"

[ "$failures" -eq 0 ] && echo "ok: metainfo $id"
[ "$failures" -eq 0 ]
