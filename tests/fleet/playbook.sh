#!/usr/bin/env bash
# The fleet playbook run on this machine alone (`-c local`), as four clients of one
# inventory, each with its own copy of the sample suite: one is moved to the system default
# server, one to a user preferred server folder, one is given a folder that is no server,
# and one a server without the report's style sheet (the sample's CD). Each client moved
# must have stored the server its inventory names and sent back, to its own folder, a
# summary that says the run produced its report and counts the sample's bad links; the
# refused client must fail, keep its choice and send nothing; the client whose run ends
# without a report must fail after sending the summary that says so.
#
#   playbook.sh QX_ADMIN PLAYBOOK SAMPLE_DIR
set -uo pipefail

qx_admin=$1
playbook=$2
sample=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require ansible-playbook ansible-core

# A client's suite: a copy of the sample whose stored choice is a user preferred server
# (the sample's CD folder), so that either choice of the play changes it.
make_client() {
    local suite=$scratch/$1
    cp -R "$sample" "$suite"
    qx_sample_config "$suite" ServerSettings/CurrentServer="$suite/cd/Corvane/QX_Server/Docs/" \
        'Registry/HKEY_CURRENT_USER\Software\Tervanex\DXR\Corvane\User%20Server=True' \
        SettingsStore/UseType=Client DriveRoots/D DriveTypes/D >"$suite/Corvane.ini"
}
make_client keeps-default
make_client moves
make_client refused
make_client no-sheet
cat >"$scratch/inventory.yml" <<YAML
all:
  vars:
    ansible_connection: local
    ansible_host: localhost
    ansible_python_interpreter: $(command -v python3)
    qx_admin: $qx_admin
    qx_summaries: $scratch/summaries
  hosts:
    keeps-default:
      qx_server: default
      qx_environment: {QX_SUITE_CONFIG: $scratch/keeps-default/Corvane.ini}
    moves:
      qx_server: $scratch/moves/server/Docs
      qx_environment: {QX_SUITE_CONFIG: $scratch/moves/Corvane.ini}
    refused:
      qx_server: $scratch/refused/favorites
      qx_environment: {QX_SUITE_CONFIG: $scratch/refused/Corvane.ini}
    no-sheet:
      qx_server: $scratch/no-sheet/cd/Corvane/QX_Server/Docs
      qx_environment: {QX_SUITE_CONFIG: $scratch/no-sheet/Corvane.ini}
YAML

# Ansible keeps its own state under HOME; the play must leave the real one alone, and
# read no settings of this machine's. The clients' summary files are made under TMPDIR.
: >"$scratch/ansible.cfg"
mkdir "$scratch/home" "$scratch/tmp"
if ! HOME=$scratch/home TMPDIR=$scratch/tmp ANSIBLE_LOCAL_TEMP=$scratch/ansible-local ANSIBLE_REMOTE_TEMP=$scratch/ansible-remote \
        ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG=$scratch/ansible.cfg \
        QT_QPA_PLATFORM=offscreen ansible-playbook -c local -i "$scratch/inventory.yml" "$playbook" \
        >"$scratch/play.log" 2>&1; then
    # It fails for the refused client and the one without a report alone.
    for host in keeps-default moves refused no-sheet; do
        [[ $host == refused || $host == no-sheet ]] && want=1 || want=0
        grep -Eq "^$host +: .* failed=$want " "$scratch/play.log" || fail "$host: the play's recap does not say failed=$want"
    done
else
    fail "ansible-playbook succeeded with a client whose server folder is refused"
fi

# check_summary HOST: the collected JSON, read by Python's parser, against the sample.
check_summary() {
    local host=$1 summary=$scratch/summaries/$1/verify.json
    [ -s "$summary" ] || { fail "$host: no summary collected at $summary"; return; }
    python3 - "$summary" "$scratch/$host" <<'PY' || fail "$host: the summary is not the sample's"
import json, os, sys
summary, suite = sys.argv[1], sys.argv[2]
with open(summary, encoding="utf-8") as f:
    s = json.load(f)
problems = []
expect = {"outcome": "produced", "targets": 13, "ok": 9, "bad": 4}
for key, value in expect.items():
    if s.get(key) != value:
        problems.append(f"{key} is {s.get(key)!r}, not {value!r}")
bad_paths = sorted(link["path"] for link in s.get("bad_links", []))
if len(bad_paths) != 4 or not all(p.startswith(suite + "/server/") or p.startswith("https://") for p in bad_paths):
    problems.append(f"bad links not on this client's server: {bad_paths}")
report = (s.get("report") or {}).get("html") or ""
if not report.startswith(suite + "/favorites/Verification_Report/") or not os.path.isfile(report):
    problems.append(f"report {report!r} is not in this client's favourites")
for p in problems:
    print(f"  {p}")
sys.exit(1 if problems else 0)
PY
}
check_summary keeps-default
check_summary moves

# check_server HOST OPTION: what the client stored, as `server show` reads it.
check_server() {
    local shown
    shown=$(QX_SUITE_CONFIG=$scratch/$1/Corvane.ini QT_QPA_PLATFORM=offscreen "$qx_admin" server show 2>&1)
    grep -qx "Selected option: $2" <<<"$shown" || fail "$1: the stored choice is not '$2': $shown"
}
check_server keeps-default "system default"
check_server moves "user preferred"
check_server refused "user preferred"
grep -q "Current server: $scratch/refused/cd/" <<<"$(QX_SUITE_CONFIG=$scratch/refused/Corvane.ini \
    QT_QPA_PLATFORM=offscreen "$qx_admin" server show)" || fail "refused: its stored server changed"
[ ! -e "$scratch/summaries/refused" ] || fail "refused: a client whose choice was refused was verified"
python3 - "$scratch/summaries/no-sheet/verify.json" <<'PY' || fail "no-sheet: its summary does not say the run ended without a report"
import json, sys
try:
    with open(sys.argv[1], encoding="utf-8") as f:
        s = json.load(f)
except OSError as e:
    sys.exit(f"  {e}")
if s.get("outcome") in (None, "produced") or s.get("report") is not None:
    sys.exit(f"  outcome {s.get('outcome')!r}, report {s.get('report')!r}")
PY
grep -q "Current server: $scratch/moves/server/" <<<"$(QX_SUITE_CONFIG=$scratch/moves/Corvane.ini \
    QT_QPA_PLATFORM=offscreen "$qx_admin" server show)" || fail "moves: the current server is not its server folder"
# The play says which clients' choice it changed (both, here).
changed=$(awk '/^TASK /{task=$0} task ~ /server choice now stored/ && /^changed: /' "$scratch/play.log")
for host in keeps-default moves; do
    grep -qF "changed: [$host]" <<<"$changed" || fail "the play did not say it changed $host's server choice"
done

if [ "$failures" -ne 0 ]; then
    cat "$scratch/play.log"
    exit 1
fi
leftovers=$(find "$scratch/tmp" -name '*.json')
[ -z "$leftovers" ] || { echo "FAIL: summary files left on the client: $leftovers"; exit 1; }
echo "ok: fleet playbook"
