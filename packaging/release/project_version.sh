# SPDX-License-Identifier: MIT
# Sourced by the shell scripts that need the project's version or release
# date (in packaging/release/ and tests/): CMakeLists.txt sets both, and
# this is the one place that reads them from it.

# Prints CMakeLists.txt's DEGREESWAPPER_VERSION or DEGREESWAPPER_RELEASE_DATE
# as FILE (a path, or <(git show ...)) sets it; nothing where it sets none.
project_version() { # VERSION|RELEASE_DATE FILE
    sed -n "s/^set(DEGREESWAPPER_$1 \([^ )]*\))\$/\1/p" "$2"
}
