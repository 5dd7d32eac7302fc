#!/usr/bin/env bash
# Runs the tests of a GoogleTest program that need file permissions to hold (its suites
# named ...Permissions: read-only and unreadable files and folders) as an unprivileged
# user. The superuser's permissions hold nothing back, so under root, as in CI, those
# tests skip in the program's own run; this runs them again as user nobody.
#
#   as_user.sh PROGRAM
#
# Any other user ran them in the program's own run already: then there is nothing to do.
# Fails when a test fails or skips as nobody; skipped itself (77) when nobody cannot run
# the program.
set -uo pipefail
program=$1
filter='*Permissions*'

if [ "$(id -u)" -ne 0 ]; then
    echo "not the superuser: the program's own run ran its permission tests"
    exit 0
fi
listed=$("$program" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ')
if [ "$listed" -eq 0 ]; then
    echo "no permission tests in $program"
    exit 0
fi
command -v setpriv >/dev/null || { echo "FAIL: setpriv (util-linux) is missing"; exit 1; }

# A home and scratch folder of nobody's own, removed as root afterwards whatever the tests
# left in it (folders they locked included).
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown 65534:65534 "$home"
as_nobody() {
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" "$@"
}
if ! as_nobody test -x "$program"; then
    # A build inside a folder only its owner may enter (a home folder of mode 700): the
    # test is reported as skipped, not passed, so the gap shows in CTest's summary.
    echo "SKIP: user nobody cannot run $program: build in a folder that others may read"
    exit 77
fi
out=$(as_nobody "$program" --gtest_filter="$filter" 2>&1)
rc=$?
printf '%s\n' "$out"
if [ "$rc" -ne 0 ]; then
    exit "$rc"
fi
if grep -q '^\[  SKIPPED \]' <<<"$out"; then
    echo "FAIL: a permission test skipped as user nobody"
    exit 1
fi
if ! grep -q "^\[  PASSED  \] $listed test" <<<"$out"; then
    echo "FAIL: $listed permission tests listed, not all of them passed"
    exit 1
fi
