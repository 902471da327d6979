#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Moves every file of FOLDER, a release made whole, into OUTPUT: everything
# else first, then SHA256SUMS.asc, then SHA256SUMS, so that a copy of OUTPUT
# broken off midway never looks complete. If a move fails, what had gone in
# goes back into FOLDER, leaving OUTPUT as it was, and the status is 1.
# packaging/make_release.sh runs it last.
# Usage: packaging/publish_release.sh FOLDER OUTPUT
set -euo pipefail
export LC_ALL=C
(($# == 2)) || { echo "usage: packaging/publish_release.sh FOLDER OUTPUT" >&2; exit 2; }
folder=$1 output=$2
moved=()
finished=false
# Takes back what had gone in, unless every file did.
take_back() { # (no arguments)
    $finished || for file in "${moved[@]}"; do
        mv -f -- "$output/$file" "$folder/" || echo "publish_release: could not take back $output/$file" >&2
    done
}
trap take_back EXIT

files=()
while IFS= read -r file; do
    files+=("$file")
done < <(cd "$folder" && ls | grep -vx -e SHA256SUMS -e SHA256SUMS.asc)
for file in SHA256SUMS.asc SHA256SUMS; do
    [ ! -f "$folder/$file" ] || files+=("$file")
done
for file in "${files[@]}"; do
    mv -T -- "$folder/$file" "$output/$file" || { echo "publish_release: could not move $file into $output" >&2; exit 1; }
    moved+=("$file")
done
finished=true
