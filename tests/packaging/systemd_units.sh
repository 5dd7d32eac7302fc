#!/usr/bin/env bash
# The weekly verification's user units: systemd reads them without a complaint (its own
# checker, `systemd-analyze --user verify`, with the manual page they name), the timer is
# weekly, persistent, spread out and enabled by nobody but an administrator; and the
# service's command, run as the user's systemd runs it, keeps the summary as
# $XDG_STATE_HOME/qx-admin/last-verify.json, replaced whole, and writes the metrics the
# user's settings ask for.
#
#   systemd_units.sh QX_ADMIN PACKAGING_DIR SAMPLE_DIR
set -uo pipefail

qx_admin=$1
units=$2
sample=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require systemd-analyze systemd
require man man-db

service=$units/qx-admin-verify.service
timer=$units/qx-admin-verify.timer

# systemd-analyze starts a user manager of its own, which needs a runtime folder; the
# manual page named by Documentation= is looked up with man.
mkdir -p "$scratch/runtime" "$scratch/man/man1"
chmod 700 "$scratch/runtime"
cp "$units/qx-admin.1" "$scratch/man/man1/"
found=$(XDG_RUNTIME_DIR=$scratch/runtime MANPATH=$scratch/man systemd-analyze --user verify "$service" "$timer" 2>&1)
rc=$?
[ "$rc" -eq 0 ] && [ -z "$found" ] || fail "systemd-analyze verify (exit $rc): $found"

# key FILE KEY: the values of KEY in FILE.
key() { sed -n "s/^$2=//p" "$1"; }
[ "$(key "$service" Type)" = oneshot ] || fail "the service is not a oneshot"
[ "$(key "$timer" OnCalendar)" = weekly ] || fail "the timer is not weekly"
[ "$(key "$timer" Persistent)" = true ] || fail "the timer does not make up a missed week"
[ -n "$(key "$timer" RandomizedDelaySec)" ] || fail "the timer has no randomised delay"
[ "$(key "$timer" WantedBy)" = timers.target ] || fail "the timer cannot be enabled (WantedBy=timers.target)"
# The timer starts the service; the service alone is never enabled.
! grep -q '^\[Install\]' "$service" || fail "the service has an [Install] section of its own"

# The service's command as systemd hands it to the shell: "$$" is a "$".
command=$(key "$service" ExecStart | sed 's/\$\$/$/g')
[ -n "$command" ] || fail "no ExecStart"
mkdir -p "$scratch/bin" "$scratch/home" "$scratch/textfile"
ln -s "$qx_admin" "$scratch/bin/qx-admin"
cp -R "$sample" "$scratch/suite"
qx_sample_config "$scratch/suite" "Monitoring/MetricsFile=$scratch/textfile/qx-admin.prom" >"$scratch/Corvane.ini"
# run_service [VAR=VALUE...]: the command in the environment of a user's systemd.
run_service() {
    env -i PATH="$scratch/bin:/usr/bin:/bin" HOME="$scratch/home" QX_SUITE_CONFIG="$scratch/Corvane.ini" "$@" \
        sh -c "$command" >"$scratch/service.out" 2>&1
}
# summary_says FILE PYTHON-CONDITION: the summary parsed, the condition on it (s) holds.
summary_says() {
    python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); sys.exit(0 if eval(sys.argv[2]) else 1)' "$1" "$2"
}

run_service
rc=$?
state=$scratch/home/.local/state/qx-admin
[ "$rc" -eq 0 ] || fail "the service's command failed (exit $rc): $(cat "$scratch/service.out")"
summary_says "$state/last-verify.json" \
    's["outcome"] == "produced" and s["targets"] == 13 and s["bad"] == 4 and s["finished"].endswith("Z") and s["user"]' \
    || fail "no summary of a produced report in $state: $(cat "$state/last-verify.json" 2>&1)"
grep -Eq '^qx_verify_bad_links\{user="[^"]+",verdict="missing"\} 4$' "$scratch/textfile/qx-admin.prom" \
    || fail "the metrics of [Monitoring] MetricsFile were not written: $(cat "$scratch/textfile/qx-admin.prom" 2>&1)"

# XDG_STATE_HOME chosen; a run without a report replaces the summary too, and fails.
mkdir -p "$scratch/state/qx-admin"
echo '{"outcome":"produced","earlier":true}' >"$scratch/state/qx-admin/last-verify.json"
rm "$scratch/suite/favorites/QX_TOC.xml"
run_service XDG_STATE_HOME="$scratch/state"
rc=$?
[ "$rc" -eq 1 ] || fail "a run without a report: exit $rc, not 1"
summary_says "$scratch/state/qx-admin/last-verify.json" 's["outcome"] == "terminated" and "earlier" not in s' \
    || fail "the summary of a run without a report did not replace the last one"

# A run that prints nothing (here: no qx-admin at all) leaves the last summary as it was.
cp "$scratch/state/qx-admin/last-verify.json" "$scratch/before.json"
rm "$scratch/bin/qx-admin"
run_service XDG_STATE_HOME="$scratch/state"
[ $? -ne 0 ] || fail "the service succeeded without qx-admin"
cmp -s "$scratch/before.json" "$scratch/state/qx-admin/last-verify.json" || fail "a run that printed nothing replaced the summary"
leftovers=$(find "$state" "$scratch/state" -name '.last-verify*')
[ -z "$leftovers" ] || fail "files left beside the summary: $leftovers"

[ "$failures" -eq 0 ] && echo "ok: systemd user units"
[ "$failures" -eq 0 ]
