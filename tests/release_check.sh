#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Release checks on the Debian package of the last commit: lintian at its
# most pedantic with no error and no warning, hardening-check's yes for PIE,
# stack protector, RELRO and immediate binding, and the same bytes from two
# builds in different folders under different umasks, with no
# SOURCE_DATE_EPOCH set. Uncommitted changes are not checked: commit first.
# Needs lintian and devscripts: tests/install_packages.sh lintian devscripts
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_package() { # FOLDER UMASK
    (
        umask "$2"
        git clone -q --no-checkout "$source" "$1"
        cd "$1"
        git checkout -q "$commit"
        env -u SOURCE_DATE_EPOCH cmake -S . -B build >/dev/null
        cmake --build build -j2 >/dev/null
        cd build && env -u SOURCE_DATE_EPOCH cpack -G DEB >/dev/null
    )
    echo "$1"/build/degreeswapper_*.deb
}

package=$(build_package "$work/first" 022)
second_package=$(build_package "$work/a/second/folder" 077)

echo "lintian --pedantic on $(basename "$package"):"
lintian --pedantic --display-info --show-overrides --fail-on error,warning "$package" 2>&1 |
    grep -v '^running with root privileges' || true
lintian --pedantic --fail-on error,warning "$package" >/dev/null 2>&1 ||
    { echo "lintian reports an error or a warning"; exit 1; }

dpkg-deb -x "$package" "$work/root"
program=$work/root/usr/bin/degreeswapper
hardening-check "$program" || true
# Fortify depends on whether the compiler can prove each call safe, control
# flow protection on the C library's start files: reported, not required.
hardening-check --quiet --nofortify --nocfprotection "$program" >/dev/null ||
    { echo "hardening-check: PIE, stack protector, RELRO or immediate binding missing"; exit 1; }

if ! cmp "$package" "$second_package"; then
    echo "two builds of $commit give different packages:"
    diff <(dpkg-deb -c "$package") <(dpkg-deb -c "$second_package") || true
    exit 1
fi
echo "two builds of $commit (umask 022 and 077, different folders) give the same $(stat -c %s "$package") bytes"
