#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that the tests need and that are missing,
# and any more named as arguments, naming each before it is installed.
# Usage: tests/install_packages.sh [PACKAGE...]
# Runs apt-get through sudo when not run as root.
set -euo pipefail

# What the test suite needs: a compiler, CMake and make to build it,
# GoogleTest for the process tests, strace to make a system call fail on
# purpose, groff to check the man page, dpkg-dev, whose dpkg-shlibdeps cpack
# uses to write the package's Depends, rpm, whose rpmbuild makes the RPM
# package, the validators of the menu entry, its metainfo and its icons,
# fast_float, which the number reader's check compares the standard
# library's with, git and gnupg, with which the release command's
# refusals are tried, and inotify-tools, which watches its files arrive.
packages=(cmake make g++ libgtest-dev strace groff-base dpkg-dev rpm
    desktop-file-utils appstream librsvg2-bin python3 libfast-float-dev git gnupg inotify-tools "$@")

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f '${Status}' "$package" 2>/dev/null) || true
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
((${#missing[@]})) || exit 0

echo "Installing Debian packages: ${missing[*]}"
as_root=()
((EUID == 0)) || as_root=(sudo)
# Other package managers may be running on a shared machine: wait for them.
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq "${missing[@]}"
