# SPDX-License-Identifier: MIT
# Sourced by packaging/release/make_release.sh and
# tests/package_descriptions_test.sh: whether every file that a user or a
# distribution reads the version in gives CMakeLists.txt's version with its
# release date. One rule for both, so that what CI passes the release
# command takes.
. "$(dirname "${BASH_SOURCE[0]}")/project_version.sh"

# Prints, one a line, each place in the source folder SOURCE that does not
# give VERSION with DATE (YYYY-MM-DD); nothing when all agree. NEWS.md's
# newest heading, debian/changelog's and the RPM recipe's newest entries'
# versions, with the date of each one's first entry of that version (later
# revisions have dates of their own), the metainfo's newest release and the
# recipe's Version. debian/changelog's date is DATE's midnight in UTC, as
# packaging/release/set_version.sh writes it: dpkg-buildpackage takes the
# .deb's times from it, and every other file's from that midnight.
# Fails, naming it, on a file it cannot read or a DATE that is no date, so
# that a caller never takes a check that did not run for agreement.
version_disagreements() { # SOURCE VERSION DATE
    local source=$1 version=$2 date=$3 heading entry written written_day expected recipe_version file
    for file in NEWS.md debian/changelog packaging/degreeswapper.spec data/io.github.degreeswapper.degreeswapper.metainfo.xml.in; do
        [ -r "$source/$file" ] || { echo "version_disagreements: cannot read $file" >&2; return 1; }
    done
    expected=$(debian_changelog_date "$date") || { echo "version_disagreements: the release date $date is no date" >&2; return 1; }
    # Prints YYYY-MM-DD of a day written as DAY MONTH YEAR in any order date(1) reads.
    version_day() { # DATE_AS_WRITTEN
        [ -z "$1" ] || LC_ALL=C date -u -d "$1" +%F 2>/dev/null || echo "$1"
    }
    # Prints that WHAT gives FOUND, not VERSION DATE, unless they agree.
    version_agree() { # WHAT FOUND
        [ "$2" = "$version $date" ] || echo "$1 gives ${2:-no entry}, not $version $date"
    }
    heading=$(sed -n '0,/^## /s/^## \([^ ]*\) (\(.*\))$/\1 \2/p' "$source/NEWS.md")
    [[ $version != *~dev ]] || heading=${heading/ development, opened / }
    version_agree NEWS.md "$heading"

    local changelog=$source/debian/changelog newest
    newest=$(sed -n '1s/^degreeswapper (\([^-)]*\)-[^)]*).*/\1/p' "$changelog")
    written=$(sed -n "/^degreeswapper ($newest-/,/^ -- /s/^ -- .*  //p" "$changelog" | tail -1)
    written_day=$(version_day "$(sed -n 's/^[A-Z][a-z][a-z], \([0-9]\{1,2\} [A-Z][a-z][a-z] [0-9]\{4\}\) .*/\1/p' <<<"$written")")
    version_agree debian/changelog "$newest $written_day"
    if [ "$newest $written_day" = "$version $date" ] && [ "$written" != "$expected" ]; then
        echo "debian/changelog's first entry of $version is dated $written, not $expected, its day's midnight in UTC"
    fi

    local recipe=$source/packaging/degreeswapper.spec
    newest=$(sed -n '/^%changelog$/{n;s/^\* .* - \([^-]*\)-[^-]*$/\1/p;q}' "$recipe")
    entry=$(sed -n '/^%changelog$/,${/^\* .* - '"$newest"'-[^-]*$/p}' "$recipe" | tail -1)
    version_agree "the RPM recipe's %changelog" "$newest $(version_day "$(sed -n 's/^\* ... \(... .. ....\) .*/\1/p' <<<"$entry")")"
    recipe_version=$(sed -n 's/^Version: *//p' "$recipe" | head -1)
    [ "$recipe_version" = "$version" ] || echo "the RPM recipe's Version is ${recipe_version:-missing}, not $version"

    version_agree "the metainfo" "$(sed -n 's/^ *<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
        "$source/data/io.github.degreeswapper.degreeswapper.metainfo.xml.in" | head -1 |
        sed "s/@DEGREESWAPPER_VERSION@/$version/; s/@DEGREESWAPPER_RELEASE_DATE@/$date/")"
    return 0
}
