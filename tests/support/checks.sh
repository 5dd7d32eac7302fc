# Shared by the shell tests (sourced, not run): a scratch folder removed on exit, failures
# counted by `fail`, `require` to skip (CTest's code 77) where a tool is not installed, and
# the scripts' helpers (scripts/common.sh), qx_sample_config among them.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# require COMMAND PACKAGE
require() {
    command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed (package $2)"; exit 77; }
}
