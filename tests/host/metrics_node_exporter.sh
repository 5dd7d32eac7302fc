#!/usr/bin/env bash
# `qx-admin verify --metrics FILE` as monitoring reads it: Prometheus's own linter finds
# nothing to say of the file, and a real node_exporter on loopback, its textfile
# collector reading the folder, serves the figures on /metrics.
#
#   metrics_node_exporter.sh QX_ADMIN SAMPLE_DIR
set -uo pipefail

qx_admin=$1
sample=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require promtool prometheus
require prometheus-node-exporter prometheus-node-exporter
require curl curl

cp -R "$sample" "$scratch/suite"
qx_sample_config "$scratch/suite" >"$scratch/Corvane.ini"
mkdir "$scratch/textfile"
metrics=$scratch/textfile/qx-admin.prom
QX_SUITE_CONFIG=$scratch/Corvane.ini QT_QPA_PLATFORM=offscreen "$qx_admin" verify --metrics "$metrics" \
    >"$scratch/out" 2>"$scratch/err" || fail "verify --metrics failed: $(cat "$scratch/err")"

lint=$(promtool check metrics <"$metrics" 2>&1) || fail "promtool check metrics: $lint"
[ -z "$lint" ] || fail "promtool check metrics has something to say: $lint"
user=$(sed -n 's/^qx_verify_targets{user="\([^"]*\)"} 13$/\1/p' "$metrics")
[ -n "$user" ] || fail "no qx_verify_targets of the sample's 13 targets: $(cat "$metrics")"

# node_exporter on a free loopback port, with its textfile collector alone.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
prometheus-node-exporter --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$scratch/textfile" >"$scratch/exporter.log" 2>&1 &
exporter=$!
trap 'kill "$exporter" 2>/dev/null; wait "$exporter" 2>/dev/null; rm -rf "$scratch"' EXIT
served=
for _ in $(seq 100); do
    if served=$(curl -fsS "http://127.0.0.1:$port/metrics" 2>/dev/null); then
        break
    fi
    sleep 0.1
done
[ -n "$served" ] || fail "node_exporter did not answer: $(cat "$scratch/exporter.log")"
for line in "qx_verify_targets{user=\"$user\"} 13" "qx_verify_bad_links{user=\"$user\",verdict=\"missing\"} 4" \
        "qx_verify_report_produced{user=\"$user\"} 1" "node_textfile_scrape_error 0"; do
    grep -qxF "$line" <<<"$served" || fail "node_exporter does not serve '$line'"
done
grep -q "^# TYPE qx_verify_last_run_timestamp_seconds gauge$" <<<"$served" || fail "no timestamp metric served"
grep -Eq "^qx_verify_duration_seconds\{user=\"$user\"\} [0-9.e+-]+$" <<<"$served" || fail "no duration served"

if [ "$failures" -ne 0 ]; then
    grep '^qx_\|textfile' <<<"$served"
    exit 1
fi
echo "ok: node_exporter serves the metrics of qx-admin verify"
