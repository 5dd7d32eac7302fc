#!/usr/bin/env bash
# The Debian packages CPack makes of this build (`cpack -G DEB`, into a scratch folder),
# read back with dpkg-deb: their control fields, the dependencies dpkg-shlibdeps found
# from the binary, what each package holds, the metainfo in its installed tree, each
# package's copyright and changelog, and nothing that points into this machine's build or
# source folders; and lintian finds nothing in them.
#
#   debian_package.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require dpkg-shlibdeps dpkg-dev
require lintian lintian
require appstreamcli appstream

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
# relates DEB FIELD PACKAGE...: each PACKAGE is among the relations of FIELD (Depends,
# Recommends).
relates() {
    local deb=$1 name=$2 relations
    shift 2
    relations=",$(field "$deb" "$name" | tr -d ' ' | sed 's/([^)]*)//g'),"
    for package in "$@"; do
        [[ $relations == *",$package,"* ]] || fail "$(basename "$deb"): $name lacks $package: $(field "$deb" "$name")"
    done
}
depends_on() {
    local deb=$1
    shift
    relates "$deb" Depends "$@"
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
# xdg-open opens the sample viewer's reports; Qt's Wayland platform opens the window in a
# Wayland session without DISPLAY.
relates "$runtime" Recommends xdg-utils qt6-wayland
# Found by dpkg-shlibdeps from the binary: the libraries it links, nothing written by hand.
depends_on "$runtime" libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libxml2 libxslt1.1
holds "$runtime" "$scratch/runtime.list" bin/qx-admin share/man/man1/qx-admin.1.gz \
    share/applications/qx-admin.desktop share/icons/hicolor/scalable/apps/qx-admin.svg \
    share/qx-admin/sample/favorites/QX_TOC.xml share/qx-admin/sample/server/Docs/QX_Selection.xml \
    share/qx-admin/sample/system/QXInstall.ini share/qx-admin/sample/client/bin/StartApp.exe \
    share/metainfo/net.tervanex.qx_admin.metainfo.xml \
    share/doc/qx-admin/copyright share/doc/qx-admin/changelog.gz \
    share/doc/qx-admin/examples/fleet/verify.yml share/doc/qx-admin/examples/fleet/inventory.example.yml \
    lib/systemd/user/qx-admin-verify.service lib/systemd/user/qx-admin-verify.timer
for program in bin/qx-admin share/qx-admin/sample/client/bin/StartApp.exe; do
    grep -Eq "^-rwxr-xr-x root/root .* \./usr/$program\$" "$scratch/runtime.list" \
        || fail "qx-admin: /usr/$program is not an executable owned by root"
done
# The user units' folders and files lie below /usr/lib too.
if grep -E '\./usr/(include|lib)/' "$scratch/runtime.list" | grep -vEq '\./usr/lib/(systemd/(user/.*)?)?$'; then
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
mapfile -t headers < <(grep -Eo ' \./usr/include/.*[^/]$' "$scratch/development.list" \
    | sed 's|^ \./usr/include/\(qx-admin/\)\{0,1\}||')
expect_headers "qx-admin-dev" "${headers[@]}"
holds "$development" "$scratch/development.list" include/qx-admin/control/ctlClientTab.h \
    include/qx-admin/platform/Error.h "${lib_dir}libQX_DIDuroraRAD.a" "${lib_dir}qx-admin/libqx_platform.a" \
    "${lib_dir}cmake/QX_DIDuroraRAD/QX_DIDuroraRADConfig.cmake" \
    share/doc/qx-admin-dev/copyright share/doc/qx-admin-dev/changelog.gz
if grep -E '^-.* \./usr/(bin|share)/' "$scratch/development.list" | grep -Fvq './usr/share/doc/qx-admin-dev/'; then
    fail "qx-admin-dev holds files of the program's package"
fi

# Everything lies under /usr, and nothing names the folders it was built from: the program
# (a build-tree RPATH, say), every text file, and the static libraries, stripped of their
# debugging information as Debian strips them.
for list in "$scratch/runtime.list" "$scratch/development.list"; do
    outside=$(sed -E 's/^[^ ]+ +[^ ]+ +[0-9]+ [^ ]+ [^ ]+ //' "$list" | grep -Ev '^\./(usr/.*)?$')
    [ -z "$outside" ] || fail "files outside /usr: $outside"
done
dpkg-deb -x "$runtime" "$scratch/runtime"
dpkg-deb -x "$development" "$scratch/development"
named=$(grep -rlF -e "$build" -e "$source_dir" "$scratch/runtime" "$scratch/development" | sed "s|^$scratch/||")
[ -z "$named" ] || fail "packaged files name $build or $source_dir: $named"

# The metainfo as software centres find it installed: beside the desktop entry it launches.
if ! out=$(appstreamcli validate-tree --no-net --pedantic --no-color "$scratch/runtime" 2>&1); then
    echo "$out"
    fail "appstreamcli refuses the metainfo in the installed tree of qx-admin"
fi

# Each package's copyright is machine-readable and carries the licence of LICENSE; its
# changelog is this version's, signed by the packages' maintainer.
license_text=$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")
for entry in "qx-admin $runtime runtime" "qx-admin-dev $development development"; do
    read -r package deb tree <<<"$entry"
    doc=$scratch/$tree/usr/share/doc/$package
    [ -f "$doc/copyright" ] && [ -f "$doc/changelog.gz" ] || continue  # reported above
    head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        || fail "$package: copyright is not in Debian's machine-readable format"
    # The licence paragraph's text, its continuation lines unfolded.
    copied=$(sed -n '/^ Permission is hereby granted/,$p' "$doc/copyright" | sed 's/^ //; s/^\.$//')
    [ "$copied" = "$license_text" ] || fail "$package: the licence in copyright is not the one of LICENSE"
    gzip -dc "$doc/changelog.gz" >"$scratch/changelog.$package"
    changes=$(dpkg-parsechangelog -l "$scratch/changelog.$package" 2>&1) || fail "$package: changelog.gz does not parse: $changes"
    [ "$(sed -n 's/^Version: //p' <<<"$changes")" = "$version" ] || fail "$package: the changelog's newest entry is not version $version"
    [ "$(sed -n 's/^Source: //p' <<<"$changes")" = "$(field "$deb" Source)" ] \
        || fail "$package: the changelog is not of the packages' source $(field "$deb" Source)"
    [ "$(sed -n 's/^Maintainer: //p' <<<"$changes")" = "$(field "$deb" Maintainer)" ] \
        || fail "$package: the changelog is signed by another than the maintainer $(field "$deb" Maintainer)"
done

# lintian finds nothing, informational tags included: what the packages may differ in from
# Debian's custom is overridden in packaging/qx-admin.lintian-overrides, with the reason.
# This test's build is not the packages' build: its binary lacks the hardening that
# dpkg-buildflags gives scripts/package (fortified functions, -z now), which
# packaging_build_flags checks.
if ! lintian --fail-on error,warning,info --display-info --suppress-tags hardening-no-fortify-functions,hardening-no-bindnow \
        "$runtime" "$development" >"$scratch/lintian.log" 2>&1; then
    cat "$scratch/lintian.log"
    fail "lintian finds errors, warnings or informational tags (above)"
fi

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
