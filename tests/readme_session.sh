#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that a README's sample session is what the screen shows: the
# program's exact output with each typed answer and its Enter in place,
# and the shell's prompt after the output's last byte.
# README.md's session is at a Linux terminal, from `$ ./build/degreeswapper`
# to the closing fence. With --windows, the Windows zip's README.txt: in
# cmd, from `C:\Degreeswapper>degreeswapper.exe` to cmd's next prompt
# (which cmd starts on a line of its own), on a console 80 columns wide,
# which shows tabs as blanks up to the next multiple of 8 columns and
# breaks longer lines, every line ending with CR LF.
# Usage: readme_session.sh [--windows] README [RUNNER...] PROGRAM
set -euo pipefail
windows=false
if [ "$1" = --windows ]; then
    windows=true
    shift
fi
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

# Prints each line of standard input as a console COLUMNS wide shows it,
# ending with CR LF. Columns are counted in characters, so the locale
# must be UTF-8.
console_lines() { # COLUMNS
    local line expanded character
    while IFS= read -r line || [ -n "$line" ]; do
        expanded=
        while [ -n "$line" ]; do
            character=${line:0:1}
            line=${line:1}
            if [ "$character" = $'\t' ]; then
                expanded+=' '
                while ((${#expanded} % 8)); do expanded+=' '; done
            else
                expanded+=$character
            fi
        done
        while ((${#expanded} > $1)); do
            printf '%s\r\n' "${expanded:0:$1}"
            expanded=${expanded:$1}
        done
        printf '%s\r\n' "$expanded"
    done
}

if $windows; then
    first=$'C:\\Degreeswapper>degreeswapper.exe\r'
    last=$'C:\\Degreeswapper>\r'
    { echo 'C:\Degreeswapper>degreeswapper.exe'; cat "$work/terminal"; echo; echo 'C:\Degreeswapper>'; } |
        LC_ALL=C.UTF-8 console_lines 80 >"$work/expected"
    awk -v first="$first" -v last="$last" '$0 == first { shown = 1 } shown { print } shown && $0 == last { exit }' "$readme" >"$work/shown"
else
    { echo '$ ./build/degreeswapper'; cat "$work/terminal"; echo '$ '; } >"$work/expected"
    awk '/^\$ \.\/build\/degreeswapper$/ { shown = 1 } shown && /^```$/ { exit } shown' "$readme" >"$work/shown"
fi
if ! cmp "$work/expected" "$work/shown"; then
    diff <(cat -A "$work/expected") <(cat -A "$work/shown")
    exit 1
fi
