#!/bin/sh
# Times a whole `qx-admin verify` against the floor of the same work (parse the same files
# with libxml2, test the same paths for existence) on a generated favourites folder.
#
#   bench/run.sh [BOOKS [LINKS]]        (default 1700 books x 58 targets + 3000 links)
#
# QX_BUILD_DIR  build folder to use (default: $TMPDIR/qx-bench/build, configured Release)
# QX_BENCH_DIR  scratch folder for the generated suite (default: $TMPDIR/qx-bench/data)
# QX_BENCH_RUNS timed runs of each program; the fastest counts (default 3)
# QX_BENCH_SHEET the server's report style sheet (default: the sample suite's)
set -eu

src=$(cd "$(dirname "$0")/.." && pwd)
scratch=${TMPDIR:-/tmp}/qx-bench
build=${QX_BUILD_DIR:-$scratch/build}
data=${QX_BENCH_DIR:-$scratch/data}
runs=${QX_BENCH_RUNS:-3}
books=${1:-1700}
links=${2:-3000}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target qx-admin bench_generate bench_floor bench_measure >/dev/null

sheet=${QX_BENCH_SHEET:-$src/sample/server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl}
"$build/bench/bench_generate" "$data" "$sheet" "$books" "$links"
cp "$data/fav/QX_TOC.xml" "$data/QX_TOC.original.xml"

# Runs a command under the measuring tool; leaves "wall-seconds cpu-seconds kilobytes" in
# $result (CPU time is user plus system: on a busy machine it is the steadier figure).
measure() {
    out=$data/measure.txt
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -v -o "$out" "$@" >"$data/last.out" 2>"$data/last.err" || return 1
        result=$(awk -F': ' '
            /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
            /User time \(seconds\)/ || /System time \(seconds\)/ { c += $2 }
            /Maximum resident set size/ { kb = $2 }
            END { printf "%.3f %.3f %d\n", s, c, kb }' "$out")
    else
        "$build/bench/bench_measure" "$@" >"$data/last.out" 2>"$out" || return 1
        result=$(awk -F': ' '
            /Elapsed \(wall clock\) seconds/ { s = $2 }
            /CPU seconds/ { c = $2 }
            /Maximum resident set size/ { kb = $2 }
            END { printf "%.3f %.3f %d\n", s, c, kb }' "$out")
    fi
}

# Every engine run starts from the same favourites: no reports book, no older reports.
fresh() {
    cp "$data/QX_TOC.original.xml" "$data/fav/QX_TOC.xml"
    rm -rf "$data/fav/Verification_Report"
}

floor() { measure "$build/bench/bench_floor" "$data/fav/" "$data/server/"; }
engine() {
    fresh
    QX_SUITE_CONFIG=$data/suite.ini QT_QPA_PLATFORM=offscreen \
        measure "$build/host/qx-admin" verify --view=no || {
        echo "qx-admin verify failed:" >&2
        cat "$data/last.err" >&2
        exit 1
    }
}

best() {  # keeps the fastest (wall time) of $runs runs of $1
    floor >/dev/null  # warm the page cache
    bestline=
    i=0
    while [ "$i" -lt "$runs" ]; do
        "$1"
        if [ -z "$bestline" ] || awk -v a="$result" -v b="$bestline" \
            'BEGIN { split(a, x, " "); split(b, y, " "); exit !(x[1] < y[1]) }'; then
            bestline=$result
        fi
        i=$((i + 1))
    done
    echo "$bestline"
}

floor_result=$(best floor)
floor_summary=$(cat "$data/last.out")
engine_result=$(best engine)

echo "floor:  $floor_summary"
echo "engine: report $(tail -n 1 "$data/last.out")"
awk -v f="$floor_result" -v e="$engine_result" 'BEGIN {
    split(f, x, " "); split(e, y, " ")
    printf "            wall       cpu     peak\n"
    printf "floor   %7.3f s %7.3f s %7.1f MB\n", x[1], x[2], x[3] / 1024
    printf "verify  %7.3f s %7.3f s %7.1f MB\n", y[1], y[2], y[3] / 1024
    printf "ratio   %7.2f   %7.2f\n", (x[1] > 0 ? y[1] / x[1] : 0), (x[2] > 0 ? y[2] / x[2] : 0)
}'
