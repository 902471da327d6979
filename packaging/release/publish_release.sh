#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Moves every file of FOLDER, a release made whole, into OUTPUT: everything
# else first, then SHA256SUMS.asc, then SHA256SUMS, so that a copy of OUTPUT
# broken off midway never looks complete. OUTPUT must be empty, and no file
# in it is ever replaced: a file of another run that turns up stops the
# moves. If a move fails, what had gone in goes back into FOLDER, leaving
# OUTPUT as it was, and the status is 1. packaging/release/make_release.sh runs it
# last, holding a lock on OUTPUT from its first look at it.
# Usage: packaging/release/publish_release.sh FOLDER OUTPUT
set -euo pipefail
export LC_ALL=C
(($# == 2)) || { echo "usage: packaging/release/publish_release.sh FOLDER OUTPUT" >&2; exit 2; }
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
fail() {
    echo "publish_release: $*" >&2
    exit 1
}
[ -z "$(ls -A "$output")" ] ||
    fail "$output is not empty (it holds $(ls -A "$output" | head -3 | paste -sd ' ')...): the release stays in $folder"

files=()
while IFS= read -r file; do
    files+=("$file")
done < <(cd "$folder" && ls | grep -vx -e SHA256SUMS -e SHA256SUMS.asc)
for file in SHA256SUMS.asc SHA256SUMS; do
    [ ! -f "$folder/$file" ] || files+=("$file")
done
for file in "${files[@]}"; do
    [ ! -e "$output/$file" ] && [ ! -L "$output/$file" ] || fail "$output/$file, of another run, is in the way"
    # --no-clobber leaves the file where it was if one came in meanwhile.
    mv -T --no-clobber -- "$folder/$file" "$output/$file" && [ ! -e "$folder/$file" ] || fail "could not move $file into $output"
    moved+=("$file")
done
finished=true
