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
# The headers installed for host programs (below include/qx-admin): the tab's and those of
# what its public functions name. Whatever else is installed leaks the library's inside.
qx_installed_headers=(control/ctlClientTab.h platform/Error.h platform/MessageBoxes.h)
# expect_headers WHAT FILE...: the files given are the installed headers, no more, no fewer.
expect_headers() {
    local what=$1
    shift
    local found expected
    found=$(printf '%s ' "$@" | tr ' ' '\n' | sort | xargs)
    expected=$(printf '%s\n' "${qx_installed_headers[@]}" | sort | xargs)
    [ "$found" = "$expected" ] || fail "$what: headers installed: '$found'; expected: '$expected'"
}
