# SPDX-License-Identifier: MIT
# Sourced by the shell scripts that need the project's version or release
# date (in packaging/release/ and tests/): CMakeLists.txt sets both, and
# this is the one place that reads them from it.

# Prints CMakeLists.txt's DEGREESWAPPER_VERSION or DEGREESWAPPER_RELEASE_DATE
# as FILE (a path, or <(git show ...)) sets it; nothing where it sets none.
project_version() { # VERSION|RELEASE_DATE FILE
    sed -n "s/^set(DEGREESWAPPER_$1 \([^ )]*\))\$/\1/p" "$2"
}

# Prints debian/changelog's date line for the release date DATE
# (YYYY-MM-DD): its midnight in UTC, from which dpkg-buildpackage takes the
# .deb's times. Fails on a date that is none.
debian_changelog_date() { # DATE
    LC_ALL=C date -u -d "$1" '+%a, %d %b %Y %H:%M:%S +0000'
}
