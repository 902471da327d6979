#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes FOLDER/degreeswapper-VERSION.tar.gz, the source of the last commit:
# its tracked files under degreeswapper-VERSION/, as git archive gives them,
# every entry dated at the commit, its mode 644 or 755 whatever git's
# settings here, and the gzip header without name or time,
# so that one commit always gives the same bytes. Uncommitted changes are
# left out. Prints the tarball's path.
# Usage: packaging/release/source_tarball.sh [FOLDER] (default: the current folder)
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
folder=$(realpath "${1:-.}")
. "$source/packaging/release/project_version.sh"
project=$(git -C "$source" show HEAD:CMakeLists.txt)
version=$(project_version VERSION <(echo "$project"))
[ -n "$version" ] || { echo "CMakeLists.txt sets no DEGREESWAPPER_VERSION" >&2; exit 1; }
tarball=$folder/degreeswapper-$version.tar.gz
git -C "$source" -c tar.umask=0022 archive --format=tar --prefix="degreeswapper-$version/" HEAD | gzip -9n >"$tarball"
echo "$tarball"
