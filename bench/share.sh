#!/usr/bin/env bash
# Times `qx-admin verify` with the benchmark's server on a network share: the generated
# server folder is covered by a latency file system (bench/latencyfs.cpp, a read-only
# passthrough that answers every request after DELAY milliseconds, with the kernel's
# caches at the one second SMB and NFS clients keep), so every existence test of a file on
# the server is a round trip. For each delay it times, interleaved (median of
# QX_BENCH_RUNS, default 3), each run starting once the caches of the run before expired:
#
#   qx-admin        `qx-admin verify --view=no` with the server behind the share
#   one at a time   the bare floor (bench_floor) on the same mount: each target tested once
#   16 in flight    the same with QX_SHARE_THREADS (default 16) threads testing at once
#   local           `qx-admin verify` on the same data without the mount
#   ratio           qx-admin / (16 in flight + local): the share's waits as far as tests in
#                   flight can hide them, plus the run's own work
#
# and checks that the report and the page through the share are those of local disk
# (run date and time aside), and that the floors find the same files in the same order.
#
#   bench/share.sh [--linkchecker] [--fav-targets] DELAYS [BOOKS [LINKS [MISSING]]]
#
# DELAYS is a comma-separated list of milliseconds, such as 0.5,1,2 (0: the mount alone).
# Default 230 books and 1500 links (14,840 targets), MISSING 0.1 (see bench/run.sh).
# Only the server (the targets of "FullLink" and absolute references, two in three) is on
# the share, as where users have a documentation server: the favourites folder stays on
# local disk, and a run writes its report there. --fav-targets puts the favourites' own
# targets (the folder targets/ of the favourites, every third target) behind a second
# latency mount as well. --linkchecker adds LinkChecker (Debian's `linkchecker`) on the
# same mount as bench/run.sh runs it.
#
# Mounting needs /dev/fuse (and root, or fusermount3 on a folder of one's own). Every
# mount is removed and every file system process stopped when the script ends, also on
# an error or Ctrl+C. QX_BUILD_DIR, QX_BENCH_DIR, QX_BENCH_RUNS, QX_BENCH_SHEET,
# QX_BENCH_RT: see bench/lib.sh.
set -euo pipefail

# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

usage() {
    echo "usage: $0 [--linkchecker] [--fav-targets] DELAYS [BOOKS [LINKS [MISSING]]]" >&2
    exit 2
}

linkchecker=no
fav_targets=no
while [ $# -gt 0 ]; do
    case $1 in
    --linkchecker) linkchecker=yes ;;
    --fav-targets) fav_targets=yes ;;
    -*) usage ;;
    *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || usage
IFS=, read -r -a delays <<<"$1"
for delay in "${delays[@]}"; do
    [[ $delay =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
done
books=${2:-230}
links=${3:-1500}
missing_share=${4:-0.1}
threads=${QX_SHARE_THREADS:-16}

[ -c /dev/fuse ] || qx_fail "no /dev/fuse: FUSE file systems cannot be mounted here"
qx_install_packages "${QX_BENCH_PACKAGES[@]}" "${QX_SHARE_PACKAGES[@]}" >&2
if [ "$linkchecker" = yes ]; then
    qx_install_packages linkchecker >&2
fi
# A build folder configured before libfuse's headers were installed builds no file system.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake "$build" >/dev/null
fi
bench_build qx-admin bench_generate bench_floor bench_measure bench_latencyfs

shares=("$data/server")
if [ "$fav_targets" = yes ]; then
    shares+=("$data/fav/targets")
fi
for folder in "${shares[@]}"; do
    # A mount left by a killed run would stand between this run's file system and the disk.
    if mountpoint -q "$folder"; then
        qx_fail "$folder is mounted already (a run that was killed?): unmount it first"
    fi
done
bench_generate "$books" "$links" "$missing_share"

daemons=()  # the file system processes running
logs=()     # and their standard error, where they count the requests served
unmount() {
    local i
    for ((i = 0; i < 50; i++)); do
        mountpoint -q "$1" || return 0
        fusermount3 -u -q "$1" 2>/dev/null || umount "$1" 2>/dev/null || true
        mountpoint -q "$1" || return 0
        sleep 0.1
    done
    # Still busy after five seconds: detached now, gone once its last user closes it.
    fusermount3 -u -z "$1" 2>/dev/null || umount -l "$1"
}
unmount_all() {
    local folder pid i
    for folder in "${shares[@]}"; do
        unmount "$folder"
    done
    # Unmounted, a file system process ends by itself; one that does not is stopped.
    for pid in "${daemons[@]}"; do
        for ((i = 0; i < 50; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    daemons=() logs=()
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Covers each share folder with a latency file system of $1 milliseconds over the files
# that folder holds.
mount_shares() {
    local folder i options=()
    # LinkChecker started by root goes on as user nobody, whom a FUSE mount keeps out
    # unless told otherwise (which only root may tell it).
    if [ "$(id -u)" -eq 0 ]; then
        options=(-o allow_other)
    fi
    for folder in "${shares[@]}"; do
        logs+=("$data/latencyfs.${#logs[@]}.log")
        "$build/bench/bench_latencyfs" "$1" "$folder" "$folder" "${options[@]}" 2>"${logs[-1]}" &
        daemons+=($!)
        for ((i = 0; i < 100; i++)); do
            mountpoint -q "$folder" && break
            kill -0 "${daemons[-1]}" 2>/dev/null || break
            sleep 0.05
        done
        mountpoint -q "$folder" || {
            cat "${logs[-1]}" >&2
            qx_fail "could not mount the latency file system on $folder"
        }
    done
}

# The requests the share has served so far, all mounts together.
served() {
    local pid log lines i n total=0
    for i in "${!daemons[@]}"; do
        pid=${daemons[i]} log=${logs[i]}
        lines=$(wc -l <"$log")
        kill -USR1 "$pid"
        for ((n = 0; n < 100; n++)); do
            [ "$(wc -l <"$log")" -gt "$lines" ] && break
            sleep 0.01
        done
        total=$((total + $(awk '/^requests / { n = $2 } END { print n + 0 }' "$log")))
    done
    echo "$total"
}

# The kernel keeps a name it looked up for a second: each timed run waits that out, so
# that it pays every round trip itself.
settle() {
    sleep 1.1
}

# The report and the page of the last run, with the date and time they were made left
# out: through the share they must be those of local disk.
report_digest() {
    local date time
    date=$(sed -n 's|.*<QX_ReportDate>\(.*\)</QX_ReportDate>.*|\1|p' "$data/report.xml")
    time=$(sed -n 's|.*<QX_ReportTime>\(.*\)</QX_ReportTime>.*|\1|p' "$data/report.xml")
    D=$date T=$time perl -pe 's/\Q$ENV{D}\E/DATE/g; s/\Q$ENV{T}\E/TIME/g' \
        "$data/report.xml" "$data/report.html" | md5sum
}
# The targets' results of the last floor in walk order.
floor_digest() {
    sed -n 's/.*results //p' <<<"$floor_out"
}

# On local disk: the reference report and results, and the run's own time.
floor >/dev/null  # warms the page cache
local_floor=$(floor_digest)
engine
local_statuses=$(statuses "$data/report.xml")
local_report=$(report_digest)
local_runs=''
for ((i = 0; i < runs; i++)); do
    engine && local_runs+=$result$'\n'
done
local_result=$(printf '%s' "$local_runs" | median)
echo "local disk: $floor_out" >&2

table=''
for delay in "${delays[@]}"; do
    mount_shares "$delay"
    # Untimed: the same results as on local disk, and the round trips each program makes.
    settle
    before=$(served)
    engine
    engine_trips=$(($(served) - before))
    if [ "$(statuses "$data/report.xml")" != "$local_statuses" ]; then
        qx_fail "at $delay ms qx-admin found other files through the share than on local disk"
    fi
    if [ "$(report_digest)" != "$local_report" ]; then
        qx_fail "at $delay ms the report or the page through the share differs from local disk's"
    fi
    floor_trips=''
    for j in 1 "$threads"; do
        settle
        before=$(served)
        floor -j "$j"
        floor_trips+=", $j in flight $(($(served) - before))"
        if [ "$(floor_digest)" != "$local_floor" ]; then
            qx_fail "at $delay ms the floor with $j in flight found other files than on local disk"
        fi
    done
    echo "$delay ms: requests to the share per run: qx-admin $engine_trips, floor$floor_trips" >&2

    engine_runs='' one_runs='' many_runs=''
    for ((i = 0; i < runs; i++)); do
        settle
        engine && engine_runs+=$result$'\n'
        settle
        floor -j 1 && one_runs+=$result$'\n'
        settle
        floor -j "$threads" && many_runs+=$result$'\n'
    done
    checker_result=''
    if [ "$linkchecker" = yes ]; then
        settle
        checker
        echo "$delay ms: linkchecker: ${checker_out:-}" >&2
        # Every missing target is one error; more are files it could not read.
        bad=$(grep -c '<Status>Bad</Status>' "$data/report.xml")
        if [ -n "$checker_result" ] && [[ $checker_out != *" $bad errors found"* ]]; then
            echo "$delay ms: linkchecker did not find the $bad missing targets alone: see $data/last.out" >&2
        fi
    fi
    unmount_all
    table+="$delay $(printf '%s' "$engine_runs" | median | cut -d' ' -f1)"
    table+=" $(printf '%s' "$one_runs" | median | cut -d' ' -f1)"
    table+=" $(printf '%s' "$many_runs" | median | cut -d' ' -f1)"
    table+=" $(cut -d' ' -f1 <<<"$local_result") ${checker_result%% *}"$'\n'
done

printf '%s' "$table" | awk -v threads="$threads" -v lc="$linkchecker" '
BEGIN {
    printf "| delay | qx-admin | one at a time | %d in flight | local | qx-admin / (%d in flight + local) |", threads, threads
    if (lc == "yes") printf " LinkChecker |"
    printf "\n|---|---|---|---|---|---|"
    if (lc == "yes") printf "---|"
    printf "\n"
}
{
    printf "| %s ms | %.2f s | %.2f s | %.2f s | %.2f s | %.2f |", $1, $2, $3, $4, $5, $2 / ($4 + $5)
    if (lc == "yes") printf " %s |", ($6 == "" ? "failed" : sprintf("%.2f s", $6))
    printf "\n"
}'
