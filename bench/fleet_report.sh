#!/usr/bin/env bash
# Times `qx-admin fleet-report` over a generated fleet: CLIENTS summaries as the fleet
# playbook collects them (FOLDER/CLIENT/verify.json), against the goal of 2 seconds and
# 200 MB for 5,000 clients, with the page and the JUnit file written as the playbook asks.
#
#   bench/fleet_report.sh [CLIENTS [BAD_LINKS]]
#
# Default 5,000 clients with up to BAD_LINKS (default 40) bad links each out of 400
# targets, drawn from 2,000 server pages (a few pages bad on many clients, most on few, as
# a moved page is); one client in 25 without a report, one in 40 stale, one in 500 cut
# short. QX_BUILD_DIR, QX_BENCH_DIR, QX_BENCH_RUNS, QX_BENCH_RT: see bench/lib.sh.
set -euo pipefail

# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

clients=${1:-5000}
bad_links=${2:-40}
fleet=$data/fleet
goal_seconds=2
goal_kb=$((200 * 1024))

bench_build qx-admin bench_measure
rm -rf "$fleet"
mkdir -p "$fleet/summaries"
python3 - "$fleet/summaries" "$clients" "$bad_links" <<'PY'
import datetime, json, os, random, sys
folder, clients, most_bad = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1)
now = datetime.datetime.now(datetime.timezone.utc)
pages = [f"Docs/book{n // 40:03d}/page{n % 40:02d}.htm" for n in range(2000)]
weights = [1.0 / (i + 1) for i in range(len(pages))]  # a few pages bad on many clients
for n in range(clients):
    client = f"desk-{n:05d}.example.org"
    server = f"/mnt/corvane-{n % 7}/server/"
    days = rng.uniform(9, 60) if n % 40 == 0 else rng.uniform(0, 7)
    finished = (now - datetime.timedelta(days=days)).strftime("%Y-%m-%dT%H:%M:%SZ")
    summary = {"unfiled_files": [], "finished": finished, "host": client, "user": f"user{n}", "server": server}
    if n % 25 == 0:
        summary.update(outcome="terminated", report=None, targets=0, ok=0, bad=0, bad_links=[],
                       boxes=[{"title": "User Favorites Verification", "icon": "information", "buttons": "ok",
                               "answer": "ok", "text": "Currently there are no user favorites available to verify. "},
                              {"title": "User Favorites Verification", "icon": "information", "buttons": "ok",
                               "answer": "ok", "text": "Verification Terminated."}])
    else:
        bad = sorted(set(rng.choices(pages, weights, k=rng.randint(0, most_bad))))
        links = [{"location": f"Book {p[9:12]}-->Heading", "name": f"Page {p[-6:-4]}", "path": server + p}
                 for p in bad]
        summary.update(outcome="produced",
                       report={"xml": f"/home/user{n}/fav/Verification_Report/r.xml",
                               "html": f"/home/user{n}/fav/Verification_Report/r.html"},
                       targets=400, ok=400 - len(links), bad=len(links), bad_links=links,
                       boxes=[{"title": "User Favorites Verification", "icon": "information", "buttons": "yesno",
                               "answer": "no", "text": f"Number of bad links found:{len(links)}\r\n"}])
    os.makedirs(os.path.join(folder, client))
    text = json.dumps(summary)
    if n % 500 == 499:
        text = text[: len(text) // 2]  # a copy cut short
    with open(os.path.join(folder, client, "verify.json"), "w") as f:
        f.write(text)
PY
size=$(du -sm "$fleet/summaries" | cut -f1)
echo "fleet: $clients summaries, ${size} MB on disk"

cat "$fleet"/summaries/*/verify.json >/dev/null  # the page cache warm, as after the playbook
lines=()
for _ in $(seq "$runs"); do
    measure "$build/host/qx-admin" fleet-report "$fleet/summaries" --json --html "$fleet/index.html" \
        --junit "$fleet/fleet.xml" || { cat "$data/last.err" >&2; exit 1; }
    lines+=("$result")
done
read -r wall cpu kb < <(printf '%s\n' "${lines[@]}" | median)
python3 - "$data/last.out" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
top = r["targets_bad_on_most"][0]
print(f"report: {r['clients']} clients read, {r['produced']} reports, {len(r['stale'])} stale, "
      f"{len(r['unreadable'])} unreadable, {r['bad']} bad links; worst page {top['path']} on {top['clients']}")
PY
printf 'fleet-report: %s s wall, %s s CPU, %d MB peak (median of %d; goal %d s, %d MB)\n' \
    "$wall" "$cpu" $((kb / 1024)) "$runs" "$goal_seconds" $((goal_kb / 1024))
if awk -v w="$wall" -v g="$goal_seconds" 'BEGIN { exit !(w > g) }' || [ "$kb" -gt "$goal_kb" ]; then
    echo "over the goal"
    exit 1
fi
echo "within the goal"
