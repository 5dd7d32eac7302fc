#!/usr/bin/env bash
# The fleet playbook run on this machine alone (`-c local`), as twenty clients of one
# inventory, each with its own copy of the sample suite: one is moved to the system default
# server, one to a user preferred server folder, one is given a folder that is no server,
# and one a server without the report's style sheet (the sample's CD). Each client moved
# must have stored the server its inventory names and sent back, to its own folder, a
# summary that says the run produced its report and counts the sample's bad links; the
# refused client must fail, keep its choice and send nothing; the client whose run ends
# without a report must fail after sending the summary that says so. Sixteen more make a
# fleet: six as the sample is, six whose favourites are all good, two without favourites
# (no report: they fail), two whose server lost a page; and a client the run did not
# reach left its summary of a month ago. The report the play makes at its end on the
# control machine (fleet.json, index.html, fleet.xml) must tell each of them apart.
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
desks=()
for n in $(seq -w 1 16); do
    make_client "desk-$n"
    desks+=("desk-$n")
done
# desk-07 to desk-12: the server's start page their only favourite.
for n in 07 08 09 10 11 12; do
    cat >"$scratch/desk-$n/favorites/QX_TOC.xml" <<'XML'
<?xml version="1.0"?>
<QX_Master><QX_Books><Book><Book_Name>Server start page</Book_Name>
<Book_File type="FullLink">Docs\index.htm</Book_File><Book_Acro>LNK1</Book_Acro></Book></QX_Books></QX_Master>
XML
done
rm "$scratch/desk-13/favorites/QX_TOC.xml" "$scratch/desk-14/favorites/QX_TOC.xml"
rm "$scratch/desk-15/server/Docs/index.htm" "$scratch/desk-16/server/Docs/index.htm"
# A client this run does not reach: its summary of a month ago is still there.
mkdir -p "$scratch/summaries/old-laptop"
python3 - "$scratch/summaries/old-laptop/verify.json" <<'PY'
import datetime, json, sys
finished = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=30)
json.dump({"outcome": "produced", "report": None, "unfiled_files": [], "targets": 13, "ok": 13, "bad": 0,
           "bad_links": [], "boxes": [], "finished": finished.strftime("%Y-%m-%dT%H:%M:%SZ"),
           "host": "old-laptop", "user": "ann", "server": "/srv/corvane/"}, open(sys.argv[1], "w"))
PY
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
$(for d in "${desks[@]}"; do
    printf '    %s:\n      qx_server: default\n      qx_environment: {QX_SUITE_CONFIG: %s}\n' \
        "$d" "$scratch/$d/Corvane.ini"
done)
YAML

# Ansible keeps its own state under HOME; the play must leave the real one alone, and
# read no settings of this machine's. The clients' summary files are made under TMPDIR.
: >"$scratch/ansible.cfg"
mkdir "$scratch/home" "$scratch/tmp"
if ! HOME=$scratch/home TMPDIR=$scratch/tmp ANSIBLE_LOCAL_TEMP=$scratch/ansible-local ANSIBLE_REMOTE_TEMP=$scratch/ansible-remote \
        ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG=$scratch/ansible.cfg \
        QT_QPA_PLATFORM=offscreen ansible-playbook -c local -i "$scratch/inventory.yml" "$playbook" \
        >"$scratch/play.log" 2>&1; then
    # It fails for the refused client and those without a report alone.
    for host in keeps-default moves refused no-sheet "${desks[@]}"; do
        [[ $host =~ ^(refused|no-sheet|desk-13|desk-14)$ ]] && want=1 || want=0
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

# The report on the control machine: every client told apart, in all three files.
grep -Eq '^localhost +: .* failed=0 ' "$scratch/play.log" || fail "the play's report on the control machine failed"
python3 - "$scratch/summaries" <<'PY' || fail "the fleet report does not tell the clients apart"
import json, os, sys, xml.etree.ElementTree as ET
folder = sys.argv[1]
problems = []
try:
    with open(os.path.join(folder, "fleet.json"), encoding="utf-8") as f:
        r = json.load(f)
except (OSError, ValueError) as e:
    sys.exit(f"  fleet.json: {e}")
desks = [f"desk-{n:02d}" for n in range(1, 17)]
bad_clients = ["keeps-default", "moves"] + desks[0:6] + desks[14:16]
# What the collected summaries say, counted here: each client's bad pages relative to its
# server folder, once per client.
summaries = {}
for client in os.listdir(folder):
    path = os.path.join(folder, client, "verify.json")
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            summaries[client] = json.load(f)
pages = {}
for s in summaries.values():
    if s["outcome"] != "produced":
        continue
    server = s.get("server") or ""
    server = server if server.endswith("/") else server + "/"
    for p in {l["path"][len(server):] if l["path"].startswith(server) else l["path"] for l in s["bad_links"]}:
        pages[p] = pages.get(p, 0) + 1
expected_pages = sorted(({"path": p, "clients": n} for p, n in pages.items()), key=lambda t: (-t["clients"], t["path"]))
bad = sum(s["bad"] for s in summaries.values() if s["outcome"] == "produced")
expect = {"clients": 20, "produced": 17, "bad": bad, "clients_with_bad_links": 10}
for key, value in expect.items():
    if r.get(key) != value:
        problems.append(f"{key} is {r.get(key)!r}, not {value!r}")
without = sorted(c["client"] for c in r.get("without_report", []))
if without != ["desk-13", "desk-14", "no-sheet"]:
    problems.append(f"without a report: {without}")
if [c["client"] for c in r.get("stale", [])] != ["old-laptop"]:
    problems.append(f"stale: {r.get('stale')}")
most = r.get("targets_bad_on_most", [])
# The sample's bad pages are the same pages on the ten clients with bad links, though each
# client has a server folder of its own; the lost start page is bad on the two that lost it.
if most != expected_pages or most[0]["clients"] != 10 or {"path": "Docs/index.htm", "clients": 2} not in most \
        or {"path": "Docs/guide/upgrade.htm", "clients": 10} not in most:
    problems.append(f"targets_bad_on_most: {most}, expected {expected_pages}")
suite = ET.parse(os.path.join(folder, "fleet.xml")).getroot().find("testsuite")
cases = {c.get("name"): c for c in suite.iter("testcase")}
if sorted(cases) != sorted(["keeps-default", "moves", "no-sheet", "old-laptop"] + desks):
    problems.append(f"JUnit test cases: {sorted(cases)}")
failed = sorted(n for n, c in cases.items() if c.find("failure") is not None)
errors = sorted(n for n, c in cases.items() if c.find("error") is not None)
if failed != sorted(bad_clients) or errors != ["desk-13", "desk-14", "no-sheet"]:
    problems.append(f"JUnit failures {failed}, errors {errors}")
with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
    page = f.read()
if "<script" in page or "src=" in page or not all(c in page for c in ["old-laptop", "desk-13", "Docs/index.htm"]):
    problems.append("index.html is not the fleet's self-contained page")
for p in problems:
    print(f"  {p}")
sys.exit(1 if problems else 0)
PY

if [ "$failures" -ne 0 ]; then
    cat "$scratch/play.log"
    exit 1
fi
leftovers=$(find "$scratch/tmp" -name '*.json')
[ -z "$leftovers" ] || { echo "FAIL: summary files left on the client: $leftovers"; exit 1; }
echo "ok: fleet playbook"
