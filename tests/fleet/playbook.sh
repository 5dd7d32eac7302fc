#!/usr/bin/env bash
# The fleet playbook run on this machine alone (`-c local`), as two clients of one
# inventory, each with its own copy of the sample suite: one keeps the system default
# server, the other is moved to a user preferred server folder. Each client's summary must
# come back to its own folder, say the run produced its report and count the sample's bad
# links, and each client must have stored the server its inventory names.
#
#   playbook.sh QX_ADMIN PLAYBOOK SAMPLE_DIR
set -uo pipefail

qx_admin=$1
playbook=$2
sample=$3
command -v ansible-playbook >/dev/null || { echo "SKIP: ansible-playbook is not installed (package ansible-core)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A client's suite: a copy of the sample whose stored choice is a user preferred server
# (the sample's CD folder), so that either choice of the play changes it.
make_client() {
    local suite=$scratch/$1
    cp -R "$sample" "$suite"
    cat >"$suite/Corvane.ini" <<INI
[ServerSettings]
DefaultServer=$suite/server/
CurrentServer=$suite/cd/Corvane/QX_Server/Docs/
[Registry]
HKEY_CURRENT_USER\\Software\\Tervanex\\DXR\\Corvane\\User%20Server=True
[FavoritesFolder]
Location=$suite/favorites/
[SettingsStore]
ClientPath=$suite/client/
UseType=Client
[System]
Directory=$suite/system/
INI
}
make_client keeps-default
make_client moves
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
YAML

# Ansible keeps its own state under HOME; the play must leave the real one alone, and
# read no settings of this machine's.
: >"$scratch/ansible.cfg"
if ! HOME=$scratch/home ANSIBLE_LOCAL_TEMP=$scratch/ansible-local ANSIBLE_REMOTE_TEMP=$scratch/ansible-remote \
        ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG=$scratch/ansible.cfg \
        QT_QPA_PLATFORM=offscreen ansible-playbook -c local -i "$scratch/inventory.yml" "$playbook" \
        >"$scratch/play.log" 2>&1; then
    cat "$scratch/play.log"
    fail "ansible-playbook failed"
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
echo "ok: fleet playbook"
