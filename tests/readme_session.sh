#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the README's sample session is what a terminal shows: the
# program's exact output with each typed answer and its Enter in place, and
# the shell's prompt after the output's last byte.
# Usage: readme_session.sh README [EMULATOR...] PROGRAM
set -euo pipefail
readme=$1
program=("${@:2}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the program writes before it waits for answer N is all it writes
# when its input ends after the first N-1 answers.
input=
written=0
: >"$work/terminal"
for answer in a 98.6 n; do
    printf '%s' "$input" | "${program[@]}" >"$work/output" || true
    tail -c +$((written + 1)) "$work/output" >>"$work/terminal"
    written=$(stat -c %s "$work/output")
    printf '%s\n' "$answer" >>"$work/terminal"
    input+="$answer"$'\n'
done
printf '%s' "$input" | "${program[@]}" >"$work/output"
tail -c +$((written + 1)) "$work/output" >>"$work/terminal"

{ echo '$ ./build/degreeswapper'; cat "$work/terminal"; echo '$ '; } >"$work/expected"
awk '/^\$ \.\/build\/degreeswapper$/ { shown = 1 } shown && /^```$/ { exit } shown' "$readme" >"$work/shown"
if ! cmp "$work/expected" "$work/shown"; then
    diff <(cat -A "$work/expected") <(cat -A "$work/shown")
    exit 1
fi
