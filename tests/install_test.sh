#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build with `cmake --install`, and packs it with `cpack -G DEB`
# and `cpack -G RPM` and installs each package into a folder of its own.
# Runs a short session with each installed program, and checks that each
# way installs its own files, that the menu entry, its icon and the
# AppStream metadata land where desktops look, and that the documents name
# one version and one release date. Last, it uninstalls what cmake --install
# put in, which must leave the prefix as it was and the packages' files alone.
# Usage: install_test.sh BUILD_DIR CASE (CASE without .in/.out)
set -euo pipefail
build=$1
case_base=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check_session() { # PROGRAM
    if ! "$1" <"$case_base.in" | cmp - "$case_base.out"; then
        echo "$1 did not write the expected session"
        exit 1
    fi
}

# The menu entry must start the installed program and name installed files.
check_desktop_files() { # ROOT (the installation prefix)
    local entry=$1/share/applications/degreeswapper.desktop
    local metainfo=$1/share/metainfo/io.github.degreeswapper.degreeswapper.metainfo.xml
    local file
    for file in "$entry" "$metainfo" "$1"/share/icons/hicolor/{scalable/apps/degreeswapper.svg,{16x16,24x24}/apps/degreeswapper.png}; do
        [ -f "$file" ] || { echo "${file#"$work"/} is not installed"; exit 1; }
    done
    local key program icon launchable where=${1#"$work"/}
    for key in Exec TryExec; do
        program=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$entry")
        [ -f "$1/bin/$program" ] && [ -x "$1/bin/$program" ] ||
            { echo "$key=$program does not name the program installed in $where/bin"; exit 1; }
    done
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$1/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "Icon=$icon is not installed in $where"; exit 1; }
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -f "$1/share/applications/$launchable" ] ||
        { echo "the metainfo launches $launchable, which is not installed in $where"; exit 1; }
}

# Each file named before "--" must be in PREFIX, each one after it must not:
# it belongs to another way of installing.
check_files() { # WHAT PREFIX FILE... [-- FILE...]
    local what=$1 prefix=$2
    shift 2
    while (($#)) && [ "$1" != -- ]; do
        [ -f "$prefix/$1" ] || { echo "$what lacks $1"; exit 1; }
        shift
    done
    (($#)) && shift
    while (($#)); do
        [ ! -e "$prefix/$1" ] || { echo "$what has $1, which is not its own"; exit 1; }
        shift
    done
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# The prefix already holds another program's files and an empty folder that
# the install also uses: the uninstall must leave both as they were.
mkdir -p "$work/prefix/bin" "$work/prefix/share/applications" "$work/prefix/share/metainfo"
echo other >"$work/prefix/bin/other"
echo other >"$work/prefix/share/applications/other.desktop"
# A folder's size is left out: some file systems keep one grown by an entry since removed.
listing() { (cd "$1" && find . -type d -printf '%y %m %p\n' -o -printf '%y %m %s %p\n' | LC_ALL=C sort); }
prefix_before=$(listing "$work/prefix")

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_files "cmake --install" "$work/prefix" bin/degreeswapper share/man/man1/degreeswapper.1.gz \
    share/doc/degreeswapper/copyright share/doc/degreeswapper/changelog.gz \
    share/degreeswapper/uninstall.cmake share/degreeswapper/install_manifest.txt
check_session "$work/prefix/bin/degreeswapper"
check_desktop_files "$work/prefix"

# The man page, the changelog and the metainfo are filled in with one
# version and one release date.
share=$work/prefix/share
man_page=$share/man/man1/degreeswapper.1.gz
changelog=$share/doc/degreeswapper/changelog.gz
metainfo=$share/metainfo/io.github.degreeswapper.degreeswapper.metainfo.xml
release_date=$(zcat "$man_page" | sed -n "s/^\.TH DEGREESWAPPER 1 \([0-9-]*\) \"degreeswapper $version\" .*/\1/p")
[ -n "$release_date" ] || { echo "the man page's .TH line names no date of version $version"; exit 1; }
while IFS='|' read -r file pattern; do
    grep -q "$pattern" <(zcat -f "$file") || { echo "${file#"$work"/} lacks '$pattern'"; exit 1; }
done <<END
$changelog|^degreeswapper ($version) 
$changelog|^ -- .*  $(LC_ALL=C date -u -R -d "$release_date")\$
$metainfo|<release version="$version" date="$release_date">
END

(cd "$work" && cpack -G DEB --config "$(realpath "$build")/CPackConfig.cmake" >/dev/null)
package=$(echo "$work"/degreeswapper_*_*.deb)
[ -f "$package" ] || { echo "cpack made no package"; exit 1; }
for field in "Package: degreeswapper" "Section: utils" "Version: $version"; do
    dpkg-deb -f "$package" | grep -qx "$field" || { echo "the package lacks '$field'"; exit 1; }
done
dpkg-deb -x "$package" "$work/root"
check_files "the Debian package" "$work/root/usr" bin/degreeswapper share/man/man1/degreeswapper.1.gz \
    share/doc/degreeswapper/copyright share/doc/degreeswapper/changelog.gz share/lintian/overrides/degreeswapper \
    -- share/licenses share/degreeswapper
check_session "$work/root/usr/bin/degreeswapper"
check_desktop_files "$work/root/usr"

# The RPM, installed into a root of its own; that root holds no C library.
(cd "$work" && cpack -G RPM --config "$(realpath "$build")/CPackConfig.cmake" >/dev/null)
package=$(echo "$work"/degreeswapper-*.rpm)
[ -f "$package" ] || { echo "cpack made no RPM package"; exit 1; }
name=$(rpm -qp --queryformat '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm' "$package")
[ "$(basename "$package")" = "$name" ] || { echo "the RPM package is called $(basename "$package"), not $name"; exit 1; }
fields=$(rpm -qp --queryformat '%{NAME} %{VERSION} %{LICENSE}' "$package")
[ "$fields" = "degreeswapper $version MIT" ] || { echo "the RPM package is $fields, not degreeswapper $version MIT"; exit 1; }
licence=/usr/share/licenses/degreeswapper/LICENSE
[ "$(rpm -qp --licensefiles "$package")" = "$licence" ] || { echo "the RPM package does not mark $licence as its licence"; exit 1; }
entry=$(rpm -qp --changelog "$package" | sed -n 1p)
[[ $entry == "* $(LC_ALL=C date -u -d "$release_date" '+%a %b %d %Y') "*" - $version-"* ]] ||
    { echo "the RPM's changelog starts with '$entry', not with version $version of $release_date"; exit 1; }
# Debian's rpm warns on every install that alien is the usual way: its
# report is shown only when the install fails.
if ! report=$(rpm --root "$work/rpm-root" --dbpath /var/lib/rpm --nodeps --noscripts -i "$package" 2>&1); then
    echo "$report"
    exit 1
fi
check_files "the RPM package" "$work/rpm-root/usr" bin/degreeswapper share/man/man1/degreeswapper.1.gz \
    share/licenses/degreeswapper/LICENSE -- share/doc share/lintian share/degreeswapper
check_session "$work/rpm-root/usr/bin/degreeswapper"
check_desktop_files "$work/rpm-root/usr"

# The uninstall, after cpack has rewritten the build's own install manifest
# with the packages' paths: the prefix is again exactly as it was, and the
# packages' files, which stand for another installation, are all still there.
packages_before=$(listing "$work/root"; listing "$work/rpm-root")
cmake -P "$work/prefix/share/degreeswapper/uninstall.cmake" >/dev/null
if [ "$(listing "$work/prefix")" != "$prefix_before" ]; then
    echo "the uninstall did not leave the prefix as it was before the install:"
    diff <(echo "$prefix_before") <(listing "$work/prefix") || true
    exit 1
fi
[ "$(listing "$work/root"; listing "$work/rpm-root")" = "$packages_before" ] ||
    { echo "the uninstall touched files outside its prefix"; exit 1; }

# A prefix that the install made, as ~/.local on a new account, goes too.
cmake --install "$build" --prefix "$work/new/prefix" >/dev/null
cmake -P "$work/new/prefix/share/degreeswapper/uninstall.cmake" >/dev/null
[ -z "$(ls -A "$work/new")" ] || { echo "the uninstall left $(cd "$work/new" && find . -mindepth 1 | head -3) behind"; exit 1; }
