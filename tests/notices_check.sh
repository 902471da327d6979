#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the notices step finds each library family that a program
# links, from the program's linker map: with the family's row taken out of
# packaging/notices/library_table.cmake, packaging/notices/notices.cmake must fail, naming it.
# A family the map stops showing, or a check that stops failing, would let
# a build ship a library without its notice.
#
# Usage: tests/notices_check.sh SOURCE_DIR MAP FAMILY...
set -eu
source_dir=$1
map=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/packaging/notices"
cp "$source_dir"/packaging/notices/*.txt "$work/packaging/notices/"

failures=0
for family in "$@"; do
    # A row is its notice_row( line and the lines after it up to the one
    # that ends it.
    awk -v row="notice_row($family " 'skip { if (/\)$/) skip = 0; next } index($0, row) == 1 { if (!/\)$/) skip = 1; next } { print }' \
        "$source_dir/packaging/notices/library_table.cmake" >"$work/packaging/notices/library_table.cmake"
    if cmp -s "$source_dir/packaging/notices/library_table.cmake" "$work/packaging/notices/library_table.cmake"; then
        echo "packaging/notices/library_table.cmake has no row for $family"
        failures=$((failures + 1))
    elif cmake -DMAP="$map" -DPROGRAM=program -DSOURCE_DIR="$work" -DOUTPUT="$work/NOTICES.txt" \
        -P "$source_dir/packaging/notices/notices.cmake" >"$work/output" 2>&1; then
        echo "without the row of $family, the notices were written: $map shows no $family"
        failures=$((failures + 1))
    elif ! tr '\n' ' ' <"$work/output" | grep -q "program links $family (as"; then
        echo "without the row of $family, the notices step failed, but not for want of it:"
        cat "$work/output"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "$map: each of $* found, and its notice required"
[ "$failures" -eq 0 ]
