#!/bin/sh
# SPDX-License-Identifier: MIT
# packaging/README.md is the map of packaging/: its table must name every
# file there, and no file that is not there, so that a newcomer finds each
# one and no row sends them looking for what was moved or removed.
# Usage: tests/packaging_map_test.sh SOURCE_DIR
set -eu
folder=$1/packaging
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n 's/^| `\([^`]*\)` |.*/\1/p' "$folder/README.md" | LC_ALL=C sort >"$work/mapped"
(cd "$folder" && find . -type f ! -path ./README.md | sed 's|^\./||' | LC_ALL=C sort) >"$work/present"
if ! cmp -s "$work/mapped" "$work/present"; then
    echo "packaging/README.md's table and the folder differ (< only in the table, > only in the folder):"
    diff "$work/mapped" "$work/present" | grep '^[<>]'
    exit 1
fi
echo "packaging/README.md maps each of the $(wc -l <"$work/present") files of packaging/, and no other"
