#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the distributions' packages from the source tarball of the last
# commit (packaging/release/source_tarball.sh), as their own tools do, and checks
# them: the Debian source and binary packages with dpkg-buildpackage, twice,
# in different folders, under umasks 022 and 077, in two timezones, the
# second time with DEB_BUILD_OPTIONS=nocheck, and the two .deb files must
# have the same bytes; lintian --pedantic on the .changes, with no tag that
# debian/ does not override with its reason; the autopkgtest against the
# .deb, which autopkgtest installs on this machine (-- null) and which is
# purged afterwards unless it was installed before, and again against a copy
# whose program is broken, where it must fail; and rpmbuild -ta on the
# tarball, which holds the RPM recipe, with rpmlint on the recipe, the
# source RPM and every RPM the build makes (the program's, its debuginfo
# and debugsource), which may report the missing signature alone.
# Uncommitted changes are not checked: commit first. Needs root, or sudo, for autopkgtest's install.
# Needs: tests/install_packages.sh debhelper lintian autopkgtest rpm rpmlint elfutils
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
as_root=()
((EUID == 0)) || as_root=(sudo)
tarball=$("$source"/packaging/release/source_tarball.sh "$work")
name=$(basename "$tarball" .tar.gz)
version=${name#degreeswapper-}
echo "source tarball: $(basename "$tarball"), $(stat -c %s "$tarball") bytes"

# ---- Debian ---------------------------------------------------------------------
debian_build() { # FOLDER UMASK TIMEZONE DEB_BUILD_OPTIONS
    (umask "$2" && TZ="$3" DEB_BUILD_OPTIONS="$4" "$source"/packaging/release/distribution_packages.sh debian "$tarball" "$1")
}
start=$SECONDS
debian_build "$work/debian" 022 Pacific/Kiritimati ""
echo "dpkg-buildpackage, with the tests: $((SECONDS - start)) s"
start=$SECONDS
debian_build "$work/again/debian" 077 America/Adak nocheck
echo "dpkg-buildpackage again, without them: $((SECONDS - start)) s"
changes=$(echo "$work"/debian/degreeswapper_*.changes)
package=$(echo "$work"/debian/degreeswapper_*.deb)
grep -E '^[0-9]+% tests passed' "$work/debian/build.log"

# A development version's changelog entry is UNRELEASED, as Debian marks
# one not meant for upload; a release's names its distribution.
unreleased=()
[[ $version != *~dev ]] || unreleased=(--suppress-tags unreleased-changes)
echo "lintian --pedantic -I on $(basename "$changes"):"
lintian --pedantic -I --show-overrides "${unreleased[@]}" "$changes" 2>&1 | grep -v '^running with root privileges' || true
# Shown, overridden tags count as failures: the verdict comes from a run without them.
lintian --pedantic -I --fail-on error,warning,info,pedantic "${unreleased[@]}" "$changes" >/dev/null 2>&1 ||
    { echo "lintian reports a tag that debian/ does not override"; exit 1; }

second=$work/again/debian/$(basename "$package")
if ! cmp "$package" "$second"; then
    echo "two builds of $(basename "$tarball") give different packages:"
    diff <(dpkg-deb -I "$package"; dpkg-deb -c "$package") <(dpkg-deb -I "$second"; dpkg-deb -c "$second") || true
    exit 1
fi
echo "two builds of $(basename "$tarball") (umask 022 and 077, TZ Pacific/Kiritimati and America/Adak, different folders, with and without the tests) give the same $(stat -c %s "$package") bytes of $(basename "$package")"

# autopkgtest installs the .deb on this machine; what it installed goes again.
installed_before=$(dpkg-query -W -f '${Status}' degreeswapper 2>/dev/null || true)
remove_installed() {
    if [ "$(dpkg-query -W -f '${Status}' degreeswapper 2>/dev/null || true)" = "install ok installed" ]; then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq degreeswapper >/dev/null
    fi
}
start=$SECONDS
status=0
"${as_root[@]}" autopkgtest --summary-file="$work/autopkgtest-summary" "$package" "$work"/debian/degreeswapper_*.dsc -- null \
    >"$work/autopkgtest" 2>&1 || status=$?
[ "$installed_before" = "install ok installed" ] || remove_installed
((status == 0)) || { tail -n 80 "$work/autopkgtest"; echo "autopkgtest failed"; exit 1; }
grep -E 'tests passed|Total Test' "$work/autopkgtest" || true
echo "autopkgtest summary ($((SECONDS - start)) s):"
cat "$work/autopkgtest-summary"

# The autopkgtest must test the installed program, not one it builds: against
# a copy of the package whose program writes one byte of its welcome wrong,
# it must fail.
dpkg-deb -R "$package" "$work/broken"
LC_ALL=C sed -i 's/Welcome to Degreeswapper/Welcome to Degreeswappex/' "$work/broken/usr/bin/degreeswapper"
LC_ALL=C grep -q 'Welcome to Degreeswappex' "$work/broken/usr/bin/degreeswapper" ||
    { echo "the welcome line was not found in the program to break it"; exit 1; }
mkdir "$work/broken-package"
dpkg-deb -b "$work/broken" "$work/broken-package/$(basename "$package")" >/dev/null
start=$SECONDS
status=0
"${as_root[@]}" autopkgtest "$work/broken-package/$(basename "$package")" "$work"/debian/degreeswapper_*.dsc -- null \
    >"$work/autopkgtest-broken" 2>&1 || status=$?
if [ "$installed_before" = "install ok installed" ]; then
    "${as_root[@]}" dpkg -i "$package" >/dev/null
else
    remove_installed
fi
# 4: at least one test failed, as autopkgtest reports it.
((status == 4)) || { tail -n 40 "$work/autopkgtest-broken"; echo "autopkgtest against a broken program ended with status $status, not 4 (a test failed)"; exit 1; }
echo "autopkgtest against a copy whose program is broken fails, as it must ($((SECONDS - start)) s)"

# ---- RPM --------------------------------------------------------------------------
tar -xzf "$tarball" -C "$work" "$name/packaging/degreeswapper.spec" "$name/packaging/release/rpmlint.toml"
start=$SECONDS
# As a packager would: rpmbuild finds the recipe in the tarball.
"$source"/packaging/release/distribution_packages.sh rpm "$tarball" "$work/rpm"
echo "rpmbuild -ta: $((SECONDS - start)) s"
grep -E '^[0-9]+% tests passed' "$work/rpm/build.log"
source_rpm=$(echo "$work"/rpm/SRPMS/degreeswapper-*.src.rpm)
rpm_packages=("$work"/rpm/RPMS/*/*.rpm)
echo "rpmlint on the recipe, $(basename "$source_rpm") and ${rpm_packages[*]##*/}:"
rpmlint -c "$work/$name/packaging/release/rpmlint.toml" "$work/$name/packaging/degreeswapper.spec" "$source_rpm" "${rpm_packages[@]}" \
    >"$work/rpmlint" 2>&1 || true
cat "$work/rpmlint"
grep -q "^ *$((${#rpm_packages[@]} + 1)) packages and 1 specfiles checked" "$work/rpmlint" ||
    { echo "rpmlint did not check the recipe and every package"; exit 1; }
# rpmlint.toml lets the debuginfo package's build-id links dangle: each must
# lead to a path that the program's package holds.
program_files=$(for rpm_package in "${rpm_packages[@]}"; do
    [[ $rpm_package == *-debuginfo-* ]] || rpm -qp --list "$rpm_package" 2>/dev/null
done)
for rpm_package in "${rpm_packages[@]}"; do
    [[ $rpm_package == *-debuginfo-* ]] || continue
    while read -r link target; do
        [[ $link == /usr/lib/debug/.build-id/* && -n $target && $link != *.debug ]] || continue
        resolved=$(realpath -ms "$(dirname "$link")/$target")
        grep -qxF "$resolved" <<<"$program_files" ||
            { echo "$(basename "$rpm_package"): $link leads to $resolved, which no other package holds"; exit 1; }
    done < <(rpm -qp --queryformat '[%{FILENAMES} %{FILELINKTOS}\n]' "$rpm_package" 2>/dev/null)
done
# Signing is the distributor's step.
if grep ': [EW]: ' "$work/rpmlint" | grep -qv ': E: no-signature$'; then
    echo "rpmlint reports an error or a warning"
    exit 1
fi
