#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# NOTICES is made again whenever a file it is made from changes: every file
# of the source folder that packaging/notices/notices.cmake includes or
# quotes, as CMake's trace of a run on the build's map shows, must be a
# dependency of the build's rule for NOTICES. A file left out leaves the
# notices stale after it is edited, until the build folder is made afresh.
# The rule is read from the build system: Unix Makefiles' or Ninja's.
# Usage: notices_dependencies_test.sh SOURCE_DIR BUILD_DIR NOTICES PROGRAM_NAME
set -euo pipefail
source_dir=$1 build=$2 notices=$3 program=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

cmake --trace-expand --trace-redirect="$work/trace" -DMAP="$build/degreeswapper.map" -DPROGRAM="$program" \
    -DSOURCE_DIR="$source_dir" -DOUTPUT="$work/NOTICES" -P "$source_dir/packaging/notices/notices.cmake" >"$work/log" 2>&1 ||
    { cat "$work/log"; echo "packaging/notices/notices.cmake failed on $build/degreeswapper.map"; exit 1; }
# The map is the build's own, made with the program the rule depends on,
# and the build folder may well be inside the source folder.
grep -o "$source_dir/[^ ()\"';]*" "$work/trace" | sort -u | while read -r file; do
    [ ! -f "$file" ] || [[ $file == "$build"/* ]] || echo "$file"
done >"$work/inputs"
[ -s "$work/inputs" ] || { echo "CMake's trace of notices.cmake names no file of $source_dir"; exit 1; }

relative=${notices#"$build"/}
if [ -f "$build/build.ninja" ]; then
    command -v ninja >/dev/null || { echo "no ninja, to read the rule of $build/build.ninja"; exit 77; }
    ninja -C "$build" -t query "$relative" | sed -n '/^  input:/,/^  outputs:/{/^    /s/^ *//p}' >"$work/dependencies"
elif [ -f "$build/Makefile" ]; then
    find "$build" -path '*/CMakeFiles/*' -name build.make -exec \
        awk -v rule="$relative: " 'index($0, rule) == 1 { print substr($0, length(rule) + 1) }' {} + >"$work/dependencies"
else
    echo "$build was made by a generator whose rules this test cannot read"
    exit 77
fi
[ -s "$work/dependencies" ] || { echo "the build in $build has no rule that makes $relative"; exit 1; }
missing=$(sort -u "$work/dependencies" | comm -23 "$work/inputs" -)
if [ -n "$missing" ]; then
    echo "$relative is made from these files, but the build does not make it again when they change:"
    echo "$missing"
    exit 1
fi
echo "$relative is made again when any of the $(wc -l <"$work/inputs") files it is made from changes: $(sed "s|^$source_dir/||" "$work/inputs" | paste -sd ' ')"
