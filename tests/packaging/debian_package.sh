#!/usr/bin/env bash
# The Debian packages CPack makes of this build (`cpack -G DEB`, into a scratch folder),
# read back with dpkg-deb: their control fields, the dependencies dpkg-shlibdeps found
# from the binary, what each package holds, and nothing that points into this machine's
# build or source folders.
#
#   debian_package.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require dpkg-shlibdeps dpkg-dev

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack -G DEB"
    exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
runtime=$scratch/out/qx-admin_${version}_$arch.deb
development=$scratch/out/qx-admin-dev_${version}_$arch.deb
for deb in "$runtime" "$development"; do
    [ -f "$deb" ] || { ls "$scratch/out"; echo "FAIL: no package $deb"; exit 1; }
done

# field DEB NAME: one control field, as dpkg-deb --info shows it.
field() {
    dpkg-deb --info "$1" | sed -n "s/^ $2: //p"
}
# expect_field DEB NAME VALUE
expect_field() {
    local value
    value=$(field "$1" "$2")
    [ "$value" = "$3" ] || fail "$(basename "$1"): $2 is '$value', not '$3'"
}
# depends_on DEB PACKAGE...: each PACKAGE is among the Depends.
depends_on() {
    local deb=$1 depends
    shift
    depends=",$(field "$deb" Depends | tr -d ' ' | sed 's/([^)]*)//g'),"
    for package in "$@"; do
        [[ $depends == *",$package,"* ]] || fail "$(basename "$deb") does not depend on $package: $(field "$deb" Depends)"
    done
}
# holds DEB LISTING PATH...: each path (below ./usr/) is a file in the package.
holds() {
    local deb=$1 listing=$2
    shift 2
    for path in "$@"; do
        grep -Eq "^-[^ ]+ +[^ ]+ +[0-9]+ [^ ]+ [^ ]+ \./usr/$path\$" "$listing" || fail "$(basename "$deb") lacks /usr/$path"
    done
}

# Columns: mode owner size date time path.
dpkg-deb --contents "$runtime" >"$scratch/runtime.list"
dpkg-deb --contents "$development" >"$scratch/development.list"

expect_field "$runtime" Package qx-admin
expect_field "$runtime" Version "$version"
expect_field "$runtime" Architecture "$arch"
expect_field "$runtime" Section admin
expect_field "$runtime" Recommends xdg-utils
# Found by dpkg-shlibdeps from the binary: the libraries it links, nothing written by hand.
depends_on "$runtime" libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libxml2 libxslt1.1
holds "$runtime" "$scratch/runtime.list" bin/qx-admin share/man/man1/qx-admin.1.gz \
    share/applications/qx-admin.desktop share/icons/hicolor/scalable/apps/qx-admin.svg \
    share/qx-admin/sample/favorites/QX_TOC.xml share/qx-admin/sample/server/Docs/QX_Selection.xml \
    share/qx-admin/sample/system/QXInstall.ini share/qx-admin/sample/client/bin/StartApp.exe
for program in bin/qx-admin share/qx-admin/sample/client/bin/StartApp.exe; do
    grep -Eq "^-rwxr-xr-x root/root .* \./usr/$program\$" "$scratch/runtime.list" \
        || fail "qx-admin: /usr/$program is not an executable owned by root"
done
if grep -Eq '\./usr/(include|lib)/' "$scratch/runtime.list"; then
    fail "qx-admin holds files of the development package"
fi

expect_field "$development" Package qx-admin-dev
expect_field "$development" Version "$version"
expect_field "$development" Section libdevel
depends_on "$development" qt6-base-dev libxml2-dev libxslt1-dev
cmake_dir=$(grep -Eo '\./usr/lib/([^/]+/)?cmake/QX_DIDuroraRAD/' "$scratch/development.list" | head -n 1)
[ -n "$cmake_dir" ] || fail "qx-admin-dev lacks the CMake package QX_DIDuroraRAD"
lib_dir=${cmake_dir#./usr/}
lib_dir=${lib_dir%cmake/QX_DIDuroraRAD/}
holds "$development" "$scratch/development.list" include/qx-admin/control/ctlClientTab.h \
    include/qx-admin/platform/Error.h "${lib_dir}libQX_DIDuroraRAD.a" "${lib_dir}qx-admin/libqx_platform.a" \
    "${lib_dir}cmake/QX_DIDuroraRAD/QX_DIDuroraRADConfig.cmake"
if grep -Eq '\./usr/(bin|share)/' "$scratch/development.list"; then
    fail "qx-admin-dev holds files of the program's package"
fi

# Everything lies under /usr, and nothing names the folders it was built from: the program
# (a build-tree RPATH, say) and every text file; the static libraries keep their debugging
# information, which names the sources by design.
for list in "$scratch/runtime.list" "$scratch/development.list"; do
    outside=$(sed -E 's/^[^ ]+ +[^ ]+ +[0-9]+ [^ ]+ [^ ]+ //' "$list" | grep -Ev '^\./(usr/.*)?$')
    [ -z "$outside" ] || fail "files outside /usr: $outside"
done
dpkg-deb -x "$runtime" "$scratch/runtime"
dpkg-deb -x "$development" "$scratch/development"
named=$( (grep -rlF -e "$build" -e "$source_dir" "$scratch/runtime";
          grep -rlIF -e "$build" -e "$source_dir" "$scratch/development") | sed "s|^$scratch/||")
[ -z "$named" ] || fail "packaged files name $build or $source_dir: $named"

# The packaged program says the package's version.
shown=$("$scratch/runtime/usr/bin/qx-admin" --version 2>&1)
[ "$shown" = "qx-admin $version" ] || fail "the packaged qx-admin --version printed '$shown', not 'qx-admin $version'"

if [ "$failures" -ne 0 ]; then
    for deb in "$runtime" "$development"; do
        dpkg-deb --info "$deb"
    done
    exit 1
fi
echo "ok: Debian packages qx-admin and qx-admin-dev $version"
