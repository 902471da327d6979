#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets the version and its date in every file that gives them, in the
# checkout it belongs to, from one of two steps:
#   a release, VERSION as MAJOR.MINOR.PATCH, from the development version
#   that led to it: CMakeLists.txt's version and release date; NEWS.md's
#   heading; debian/changelog's newest entry, through dch, made for
#   unstable; the RPM recipe's Version and newest %changelog entry. The
#   metainfo's newest release is filled in from CMakeLists.txt;
#   the next development version, VERSION as MAJOR.MINOR.PATCH~dev, after a
#   release: the same files, each with a new entry opened on DATE, the
#   debian/changelog one UNRELEASED; the metainfo keeps the release just
#   made, written out, below the new one.
# Every date is DATE's midnight in UTC, as written, which is what the
# packages' builds take their times from. Every check comes before the
# first change; it changes files only; read the changes, write NEWS.md's
# text, and commit.
# Usage: packaging/release/set_version.sh VERSION DATE (DATE as YYYY-MM-DD)
# Needs dch (Debian package devscripts).
set -euo pipefail
export LC_ALL=C
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
    echo "set_version: $*" >&2
    exit 1
}
(($# == 2)) || { echo "usage: packaging/release/set_version.sh VERSION DATE" >&2; exit 2; }
version=$1 date=$2
[[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && [ "$(date -u -d "$date" +%F 2>/dev/null)" = "$date" ] ||
    fail "$date is not a day written YYYY-MM-DD"
command -v dch >/dev/null || fail "missing tools: dch (Debian package devscripts)"

cd "$source"
recipe=packaging/degreeswapper.spec
metainfo=data/io.github.degreeswapper.degreeswapper.metainfo.xml.in
. packaging/release/project_version.sh
current=$(project_version VERSION CMakeLists.txt)
current_date=$(project_version RELEASE_DATE CMakeLists.txt)
if [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    [[ $current == *~dev ]] || fail "CMakeLists.txt gives $current, a release: the next version is a development one (MAJOR.MINOR.PATCH~dev)"
    [ "$version" = "${current%~dev}" ] || fail "CMakeLists.txt gives $current, whose release is ${current%~dev}, not $version"
elif [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+~dev$ ]]; then
    [[ $current != *~dev ]] || fail "CMakeLists.txt gives $current, a development version: the next one is its release (MAJOR.MINOR.PATCH)"
    dpkg --compare-versions "$version" gt "$current" || fail "$version does not come after $current"
else
    fail "$version is neither a release (MAJOR.MINOR.PATCH) nor a development version (MAJOR.MINOR.PATCH~dev)"
fi

# Who the entries are by, as debian/control names the maintainer.
maintainer=$(sed -n 's/^Maintainer: *//p' debian/control | head -1)
maintainer_name=${maintainer% <*}
maintainer_mail=${maintainer##*<}
maintainer_mail=${maintainer_mail%>}
debian_date=$(debian_changelog_date "$date")
rpm_date=$(date -u -d "$date" '+%a %b %d %Y')

# Every file is edited as a copy, moved in once all are done: a step that
# fails leaves the checkout as it was.
copies=$(mktemp -d "$source/.set_version.XXXXXX")
trap 'rm -rf "$copies"' EXIT
files=(CMakeLists.txt NEWS.md debian/changelog "$recipe" "$metainfo")
for file in "${files[@]}"; do
    mkdir -p "$copies/$(dirname "$file")"
    cp -p "$file" "$copies/$file"
done
cd "$copies"

sed -i "s/^set(DEGREESWAPPER_VERSION .*)$/set(DEGREESWAPPER_VERSION $version)/;
    s/^set(DEGREESWAPPER_RELEASE_DATE .*)$/set(DEGREESWAPPER_RELEASE_DATE $date)/" CMakeLists.txt
sed -i "s/^Version: .*/Version:        $version/" "$recipe"

# dch writes the time it runs at; the entry gets DATE's, as the others have.
dch_entry() { # DISTRIBUTION [TEXT]
    DEBFULLNAME=$maintainer_name DEBEMAIL=$maintainer_mail dch --changelog debian/changelog --newversion "$version-1" \
        --distribution "$1" --force-distribution "${2-}" || fail "dch could not add the entry for $version-1 to debian/changelog"
    sed -i "0,/^ -- .*  .*/s//$(printf ' -- %s  %s' "$maintainer" "$debian_date" | sed 's/[&/\]/\\&/g')/" debian/changelog
}

if [[ $version != *~dev ]]; then
    sed -i "0,/^## [^ ]*~dev (development, opened [0-9-]*)$/s//## $version ($date)/;
        /^A development version: what is on \`main\` after /{N;/\n$/d}" NEWS.md
    dch_entry unstable ""
    sed -i "0,/^  \* Development version after .*/s//  * Release $version: see NEWS.md./" debian/changelog
    sed -i "/^%changelog$/{n;s/^\* ... ... .. .... \(.*\) - [^ ]*$/* $rpm_date \1 - $version-1/;n;s/^- Development version after .*/- Release $version: see NEWS.md./}" "$recipe"
else
    previous=$current
    sed -i "0,/^## /s//## $version (development, opened $date)\n\nA development version: what is on \`main\` after $previous. It becomes ${version%~dev}.\n\n## /" NEWS.md
    dch_entry UNRELEASED "Development version after $previous: see NEWS.md."
    sed -i "/^%changelog$/a * $rpm_date $maintainer - $version-1\n- Development version after $previous: see NEWS.md.\n" "$recipe"
    # The release just made keeps its entry, written out; the new one is
    # filled in from CMakeLists.txt.
    sed -i "0,/<release version=\"@DEGREESWAPPER_VERSION@\" date=\"@DEGREESWAPPER_RELEASE_DATE@\" type=\"@metainfo_release_type@\">/s//<release version=\"@DEGREESWAPPER_VERSION@\" date=\"@DEGREESWAPPER_RELEASE_DATE@\" type=\"@metainfo_release_type@\">\n      <description>\n        <p>In development after $previous.<\/p>\n      <\/description>\n    <\/release>\n    <release version=\"$previous\" date=\"$current_date\">/" "$metainfo"
fi
cd "$source"
for file in "${files[@]}"; do
    mv -- "$copies/$file" "$file"
done
echo "set_version: $version of $date set in CMakeLists.txt, NEWS.md, debian/changelog and $recipe${previous:+, and $previous kept in the metainfo}: read the changes, then commit"
