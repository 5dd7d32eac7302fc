#!/usr/bin/env bash
# The moved-pages benchmark: a generated server (bench_generate, no page missing) is
# reorganised with a known answer (bench_reorganise: folders renamed and moved, pages moved
# into subfolders and other books, renamed with their titles kept, given ".html", split,
# gone beside other books' pages of the same name). Then the same verification runs
# without and with the search for new homes, QX_BENCH_RUNS times each (median), and the
# moves of the last run are scored against the answer:
#
#   precision of the high-confidence moves (goal: every one right, none for a gone page)
#   share of answerable bad links whose first suggestion is right (goal: >= 90 %)
#   share of them with high confidence (goal: >= 75 %)
#   wall time and peak memory with moves over without (goals: <= 1.2 and <= 1.1)
#
#   bench/moves.sh [BOOKS [LINKS [SHARE]]]     default 1700 3000 0.3 (101,600 targets)
#
# QX_BUILD_DIR, QX_BENCH_DIR, QX_BENCH_RUNS: see bench/lib.sh.
set -euo pipefail

# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

books=${1:-1700}
links=${2:-3000}
share=${3:-0.3}

bench_build bench_generate bench_reorganise bench_moves bench_measure
bench_generate "$books" "$links" 0
"$build/bench/bench_reorganise" "$data" "$share"

run_mode() {
    fresh
    QX_SUITE_CONFIG=$data/suite.ini measure "$build/bench/bench_moves" verify "$1" || {
        echo "bench_moves verify $1 failed:" >&2
        cat "$data/last.err" >&2
        exit 1
    }
    echo "$result"
}

plain_runs=() moves_runs=()
for _ in $(seq "$runs"); do
    plain_runs+=("$(run_mode plain)")
    moves_runs+=("$(run_mode moves)")
done
plain=$(printf '%s\n' "${plain_runs[@]}" | median)
moves=$(printf '%s\n' "${moves_runs[@]}" | median)
report=$(tail -n 1 "$data/last.out")

echo "== moved pages: $books books, $links links, share $share"
"$build/bench/bench_moves" score "$report" "$data/answers.tsv"
read -r pw pc pk <<<"$plain"
read -r mw mc mk <<<"$moves"
awk -v pw="$pw" -v pc="$pc" -v pk="$pk" -v mw="$mw" -v mc="$mc" -v mk="$mk" 'BEGIN {
    printf "plain verification: %.3f s wall, %.3f s CPU, %d kB peak\n", pw, pc, pk
    printf "with moves:         %.3f s wall, %.3f s CPU, %d kB peak\n", mw, mc, mk
    printf "cost: %.3f x wall, %.3f x CPU, %.3f x peak memory\n", mw / pw, mc / pc, mk / pk
}'
