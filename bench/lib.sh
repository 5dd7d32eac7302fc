# shellcheck shell=bash
# What the verification benchmarks share (bench/run.sh, bench/share.sh): sourced, not run.
# The variables it sets and the functions leave are read by those scripts.
# shellcheck disable=SC2034
#
# QX_BUILD_DIR  build folder to use (default: $TMPDIR/qx-bench/build, configured Release)
# QX_BENCH_DIR  scratch folder for the generated suite (default: $TMPDIR/qx-bench/data)
# QX_BENCH_RUNS timed runs of each program, interleaved; the median counts (default 3)
# QX_BENCH_SHEET the server's report style sheet (default: the sample suite's)
# QX_BENCH_RT   1: every timed program runs at real-time priority (chrt -f, root only), so
#               that other work on a shared machine does not decide the wall times

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../scripts/common.sh
. "$src/scripts/common.sh"

scratch=${TMPDIR:-/tmp}/qx-bench
build=${QX_BUILD_DIR:-$scratch/build}
data=${QX_BENCH_DIR:-$scratch/data}
case $data in
    /*) ;;
    *) data=$PWD/$data ;;  # the configuration names its folders by absolute paths
esac
runs=${QX_BENCH_RUNS:-3}
sheet=${QX_BENCH_SHEET:-$src/sample/server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl}

# Builds the given targets in the benchmark's own release build folder.
bench_build() {
    if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    fi
    cmake --build "$build" --target "$@" >/dev/null
}

# Writes the favourites folder, the server and the suite configuration:
# bench_generate BOOKS LINKS MISSING. Keeps the favourites file for fresh(). The
# configuration is the sample suite's for the generated folders (favourites in fav/, no
# install description, no CD), with drive Z: standing for the data folder.
bench_generate() {
    "$build/bench/bench_generate" "$data" "$sheet" "$@"
    cp "$data/fav/QX_TOC.xml" "$data/QX_TOC.original.xml"
    qx_sample_config "$data" FavoritesFolder/Location="$data/fav/" SettingsStore/UseType=Full \
        SystemInfo/UserName=bench System/Directory DriveRoots/D DriveTypes/D DriveRoots/Z="$data" \
        >"$data/suite.ini"
}

# Runs a command under the measuring tool; leaves "wall-seconds cpu-seconds kilobytes" in
# $result (CPU time is user plus system: on a busy machine it is the steadier figure; the
# peak is the largest of the command and the programs it ran).
measure() {
    out=$data/measure.txt
    if [ "${QX_BENCH_RT:-0}" = 1 ]; then
        set -- chrt -f 10 "$@"
    fi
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

# Every run starts from the same favourites: no reports book, no older reports.
fresh() {
    cp "$data/QX_TOC.${1:-original}.xml" "$data/fav/QX_TOC.xml"
    rm -rf "$data/fav/Verification_Report"
}

# qx-admin verify on the favourites QX_TOC.${1:-original}.xml; leaves the last line of its
# output in $engine_out, and its report and page in $data/report.xml and report.html.
# shellcheck disable=SC2120  # the favourites are optional
engine() {
    fresh "$@"
    QX_SUITE_CONFIG=$data/suite.ini QT_QPA_PLATFORM=offscreen \
        measure "$build/host/qx-admin" verify --view=no || {
        echo "qx-admin verify failed:" >&2
        cat "$data/last.err" >&2
        exit 1
    }
    engine_out=$(tail -n 1 "$data/last.out")
    # Kept for the full floor, which renders the report the engine wrote.
    report=$(ls "$data"/fav/Verification_Report/*.xml)
    cp "$report" "$data/report.xml"
    cp "${report%.xml}.html" "$data/report.html"
}

# The bare floor; bench_floor's options (-j N) go before the folders. Leaves its output
# in $floor_out.
# shellcheck disable=SC2120  # so are the options
floor() {
    fresh
    measure "$build/bench/bench_floor" "$@" "$data/fav/" "$data/server/"
    floor_out=$(cat "$data/last.out")
}

# LinkChecker on the generated site; leaves $checker_result and its counts in $checker_out
# (nothing in $checker_result when it failed).
checker() {
    checker_result=
    # A minute of a busy program is not run above everything else on the machine.
    # It exits with 1 when it found broken links, which is what it is here for.
    if QX_BENCH_RT=0 measure sh -c 'linkchecker "$@"; [ $? -le 1 ]' sh \
        --check-extern --no-status --no-warnings "$data/site/index.html"; then
        checker_result=$result
        checker_out=$(grep -E 'errors? found|links? in' "$data/last.out" | tr '\n' ' ')
    else
        echo "linkchecker failed:" >&2
        cat "$data/last.err" >&2
    fi
}

# The median of the lines (one "wall cpu kb" per run) by wall time.
median() {
    sort -n -k1,1 | awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }'
}

# The tested files' statuses of a report, in order.
statuses() {
    grep -o '<Status>[^<]*</Status>' "$1" | md5sum
}
