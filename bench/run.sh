#!/usr/bin/env bash
# Times a whole `qx-admin verify` against the floor of the same work on a generated
# favourites folder, all in one run:
#
#   bare floor  bench_floor: parse the same files with libxml2, test each target once
#   full floor  the bare floor followed by `xsltproc` running the same style sheet over
#               the report XML the run wrote: what any verification that also renders its
#               report must at least do, one step after the other
#   verify      `qx-admin verify --view=no`, from reading the favourites to the filed page
#   other case  the same run on the same favourites with every reference written in capitals
#               (book files, targets, folders): each name is then found in another letter
#               case, as in favourites copied from Windows
#
#   bench/run.sh [--linkchecker] [BOOKS [LINKS [MISSING]]]
#
# Default 1700 books x 58 targets + 3000 links (101,600 targets), MISSING 0.1 (the share
# of targets left missing; a run counts at most 32,767 bad links, so a million targets
# need 0.03 or less). --linkchecker adds LinkChecker (Debian's `linkchecker`, installed
# then) on the same targets as an HTML site: one page per book, one link per target.
#
# QX_BUILD_DIR, QX_BENCH_DIR, QX_BENCH_RUNS, QX_BENCH_SHEET, QX_BENCH_RT: see bench/lib.sh.
set -euo pipefail

# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

linkchecker=no
if [ "${1:-}" = --linkchecker ]; then
    linkchecker=yes
    shift
fi
books=${1:-1700}
links=${2:-3000}
missing=${3:-0.1}

qx_install_packages "${QX_BENCH_PACKAGES[@]}" >&2
if [ "$linkchecker" = yes ]; then
    qx_install_packages linkchecker >&2
fi

bench_build qx-admin bench_generate bench_floor bench_measure
bench_generate "$books" "$links" "$missing"
# The same favourites with every reference in capitals; their book files sit beside the
# others as case-<book>.xml (named CASE-<BOOK>.XML in the favourites file).
(
    cd "$data/fav"
    uppercase='s{(<(?:Book_File|HFile)\b[^>]*>)([^<]*)}{$1\U$2\E}g'
    perl -pe 's{<Book_File>([^<]*)</Book_File>}{<Book_File>case-$1</Book_File>}g; '"$uppercase" \
        "$data/QX_TOC.original.xml" >"$data/QX_TOC.case.xml"
    for book in b*.xml; do
        perl -pe "$uppercase" "$book" >"case-$book"
    done
)

full_floor() {
    fresh
    measure sh -c '"$1" "$2" "$3" && xsltproc -o "$4" "$5" "$6"' sh \
        "$build/bench/bench_floor" "$data/fav/" "$data/server/" "$data/xsltproc.html" "$sheet" "$data/report.xml"
}
floor >/dev/null  # warms the page cache
engine case       # finds the same files whatever the letter case
case_statuses=$(statuses "$data/report.xml")
engine            # and writes the report the full floor renders
if [ "$case_statuses" != "$(statuses "$data/report.xml")" ]; then
    echo "the run in another letter case found other files than the run with exact names" >&2
    exit 1
fi
floor_runs='' full_runs='' engine_runs='' case_runs=''
for ((i = 0; i < runs; i++)); do
    floor && floor_runs+=$result$'\n'
    full_floor && full_runs+=$result$'\n'
    engine case && case_runs+=$result$'\n'
    engine && engine_runs+=$result$'\n'
done
floor_result=$(printf '%s' "$floor_runs" | median)
full_result=$(printf '%s' "$full_runs" | median)
engine_result=$(printf '%s' "$engine_runs" | median)
case_result=$(printf '%s' "$case_runs" | median)
checker_result=
if [ "$linkchecker" = yes ]; then
    checker
fi

echo "floor:       $floor_out"
echo "verify:      report $engine_out"
[ -z "$checker_result" ] || echo "linkchecker: $checker_out"
awk -v f="$floor_result" -v g="$full_result" -v e="$engine_result" -v l="$checker_result" \
    -v k="$case_result" 'BEGIN {
    split(f, x, " "); split(g, z, " "); split(e, y, " "); split(k, w, " ")
    printf "                    wall       cpu      peak\n"
    printf "bare floor     %7.3f s %7.3f s %7.1f MB\n", x[1], x[2], x[3] / 1024
    printf "full floor     %7.3f s %7.3f s %7.1f MB\n", z[1], z[2], z[3] / 1024
    printf "qx-admin       %7.3f s %7.3f s %7.1f MB\n", y[1], y[2], y[3] / 1024
    printf "  other case   %7.3f s %7.3f s %7.1f MB\n", w[1], w[2], w[3] / 1024
    if (l != "") {
        split(l, c, " ")
        printf "linkchecker    %7.3f s %7.3f s %7.1f MB\n", c[1], c[2], c[3] / 1024
    }
    printf "qx-admin / full floor  %7.2f   %7.2f   %7.2f\n", (z[1] > 0 ? y[1] / z[1] : 0),
        (z[2] > 0 ? y[2] / z[2] : 0), (z[3] > 0 ? y[3] / z[3] : 0)
    printf "qx-admin / bare floor  %7.2f   %7.2f\n", (x[1] > 0 ? y[1] / x[1] : 0), (x[2] > 0 ? y[2] / x[2] : 0)
    printf "other case / exact     %7.2f   %7.2f   %7.2f\n", (y[1] > 0 ? w[1] / y[1] : 0),
        (y[2] > 0 ? w[2] / y[2] : 0), (y[3] > 0 ? w[3] / y[3] : 0)
}'
