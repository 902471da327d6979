#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian/ and packaging/degreeswapper.spec are read by the distributions'
# tools as they stand, so they cannot be filled in at build time like
# cpack's packages: this checks that they say what CMakeLists.txt and
# packaging/shared/description.txt say, the name, version, release date, summary,
# home page, maintainer, description and dependencies, and names each
# difference. The file lists need no copy checked: the packages install what
# the build's install rules do, and rpmbuild fails on a file the recipe's
# %files lists that is not installed, or one installed that it does not list.
# Usage: package_descriptions_test.sh SOURCE_DIR VERSION RELEASE_DATE SUMMARY HOMEPAGE MAINTAINER
#            DEBIAN_DEPENDS RPM_REQUIRES
set -euo pipefail
source=$1 version=$2 release_date=$3 summary=$4 homepage=$5 maintainer=$6
debian_depends=$7 rpm_requires=$8
control=$source/debian/control
recipe=$source/packaging/degreeswapper.spec
description=$source/packaging/shared/description.txt
faults=0

expect() { # WHAT ACTUAL EXPECTED
    if [ "$2" != "$3" ]; then
        echo "$1 is"
        echo "$2"
        echo "instead of"
        echo "$3"
        faults=$((faults + 1))
    fi
}

# A field of debian/control's source or binary stanza, or of the RPM recipe's preamble.
field() { sed -n "s/^$2: *//p" "$1" | head -1; }

# Debian's synopsis starts in lower case, as cpack's .deb has it.
expect "debian/control's Source" "$(field "$control" Source)" degreeswapper
expect "debian/control's Package" "$(field "$control" Package)" degreeswapper
expect "debian/control's Maintainer" "$(field "$control" Maintainer)" "$maintainer"
expect "debian/control's Homepage" "$(field "$control" Homepage)" "$homepage"
expect "debian/control's synopsis" "$(field "$control" Description)" "${summary,}"
# The extended description: each line indented by a space, an empty one as " .".
expect "debian/control's extended description" \
    "$(sed -n '/^Description:/,/^[^ ]/{/^ /p}' "$control")" \
    "$(sed 's/^$/./; s/^/ /' "$description")"

# The dependencies: Debian's on the shared libraries, found by its tools as
# cpack's are, and any others named in CMakeLists.txt.
expect "debian/control's Depends" \
    "$(awk '/^Depends:/ { sub(/^Depends: */, ""); joined = $0; more = 1; next }
            more && /^ / { sub(/^ +/, ""); joined = joined " " $0; next } { more = 0 }
            END { sub(/, *$/, "", joined); print joined }' "$control")" \
    "\${misc:Depends}, \${shlibs:Depends}${debian_depends:+, $debian_depends}"
expect "the recipe's Requires" "$(sed -n 's/^Requires: *//p' "$recipe" | paste -sd ' ')" "${rpm_requires//;/ }"

# The version and its date, as the release command requires them.
. "$source/packaging/release/version_agreement.sh"
said=$(version_disagreements "$source" "$version" "$release_date") || { echo "the version's agreement could not be checked"; exit 1; }
while IFS= read -r disagreement; do
    echo "$disagreement"
    faults=$((faults + 1))
done < <([ -z "$said" ] || printf '%s\n' "$said")

expect "the recipe's Name" "$(field "$recipe" Name)" degreeswapper
expect "the recipe's Summary" "$(field "$recipe" Summary)" "$summary"
expect "the recipe's URL" "$(field "$recipe" URL)" "$homepage"
expect "the recipe's %description" "$(sed -n '/^%description$/,/^%/{/^%/!p}' "$recipe" | sed '${/^$/d}')" "$(cat "$description")"
expect "the maintainer of the recipe's first %changelog entry of $version" \
    "$(sed -n '/^%changelog$/,${/^\* .* - '"$version"'-[^-]*$/p}' "$recipe" | tail -1 | sed 's/^\* ... ... .. .... //; s/ - [^ ]*$//')" \
    "$maintainer"

((faults == 0))
