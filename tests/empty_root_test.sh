#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the static program in an empty root: a chroot that holds the program
# alone, with no dynamic loader, no C library, no /dev and no /proc, as on
# a system it was not built for. Each row's session must give the case's
# exact bytes and status, and nothing on standard error. A program that
# still needed a shared library, or any file of the system, would fail
# here while passing every other test. Another processor's program runs
# through the kernel's qemu-user registration, which must have the F flag
# (the emulator opened as it is registered, so that it runs in any root).
# Needs root for chroot: skipped (status 77) otherwise.
#
# Usage: empty_root_test.sh PROGRAM CASES_DIR
set -euo pipefail
program=$1
cases=$2
if ((EUID != 0)); then
    echo "chroot needs root: not run"
    exit 77
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp "$program" "$root/degreeswapper"

# Sessions that end by the answer n, by the end of input at a question and
# by refusing a temperature, then converting the other way.
rows=(fahrenheit_session end_of_input_at_temperature a_trillionth_above_upper_limit_is_refused)
failures=0
for row in "${rows[@]}"; do
    expected_status=0
    [ -f "$cases/$row.status" ] && expected_status=$(cat "$cases/$row.status")
    status=0
    chroot "$root" /degreeswapper <"$cases/$row.in" >"$root.out" 2>"$root.err" || status=$?
    if ((status == 126 || status == 127)) && [ ! -s "$root.out" ]; then
        echo "$row: the program could not be started in the empty root (status $status): $(cat "$root.err")"
        echo "(a program that needs a dynamic loader or a shared library cannot start there; another"
        echo "processor's needs qemu-user-static registered with the F flag: update-binfmts --enable qemu-NAME)"
        failures=$((failures + 1))
    elif ! cmp -s "$root.out" "$cases/$row.out"; then
        echo "$row: the output in the empty root differs from $row.out:"
        cmp "$root.out" "$cases/$row.out" || true
        failures=$((failures + 1))
    elif ((status != expected_status)); then
        echo "$row: status $status in the empty root, not $expected_status"
        failures=$((failures + 1))
    elif [ -s "$root.err" ]; then
        echo "$row: the program wrote on standard error in the empty root:"
        cat "$root.err"
        failures=$((failures + 1))
    else
        echo "$row: the same $(stat -c %s "$root.out") bytes and status $status in an empty root"
    fi
done
rm -f "$root.out" "$root.err"
((failures == 0))
