#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Release checks on the Debian and RPM packages, the Windows zip and the
# web page's zip of the last commit: lintian at its most pedantic and
# rpmlint with no error and no warning (but the RPM's missing signature),
# hardening-check's yes for PIE, stack protector, RELRO and immediate
# binding, the Windows program's hardening and system DLLs only, and the
# same bytes from two builds in different folders under different umasks,
# with no SOURCE_DATE_EPOCH set. Uncommitted changes are not checked:
# commit first. Needs lintian, devscripts, rpm, rpmlint, unzip, mingw-w64,
# the WebAssembly build's packages and npm (each clone runs `npm ci`):
# tests/install_packages.sh lintian devscripts rpm rpmlint unzip g++-mingw-w64-x86-64
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_packages() { # FOLDER UMASK
    (
        umask "$2"
        git clone -q --no-checkout "$source" "$1"
        cd "$1"
        git checkout -q "$commit"
        env -u SOURCE_DATE_EPOCH cmake -S . -B build >/dev/null
        cmake --build build -j2 >/dev/null
        (cd build && env -u SOURCE_DATE_EPOCH cpack -G 'DEB;RPM' >/dev/null)
        env -u SOURCE_DATE_EPOCH cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake >/dev/null
        cmake --build build-windows -j2 >/dev/null
        (cd build-windows && env -u SOURCE_DATE_EPOCH cpack -G ZIP >/dev/null)
        npm ci --prefer-offline --no-audit --no-fund >/dev/null
        env -u SOURCE_DATE_EPOCH cmake -S . -B build-wasm --toolchain cmake/wasm32-wasi.cmake >/dev/null
        cmake --build build-wasm -j2 >/dev/null
        (cd build-wasm && env -u SOURCE_DATE_EPOCH cpack -G ZIP >/dev/null)
    )
}

build_packages "$work/first" 022
build_packages "$work/a/second/folder" 077
package=$(echo "$work"/first/build/degreeswapper_*.deb)
rpm_package=$(echo "$work"/first/build/degreeswapper-*.rpm)
zip_package=$(echo "$work"/first/build-windows/degreeswapper-*-win64.zip)
web_package=$(echo "$work"/first/build-wasm/degreeswapper-*-web.zip)

echo "lintian --pedantic on $(basename "$package"):"
lintian --pedantic --display-info --show-overrides --fail-on error,warning "$package" 2>&1 |
    grep -v '^running with root privileges' || true
lintian --pedantic --fail-on error,warning "$package" >/dev/null 2>&1 ||
    { echo "lintian reports an error or a warning"; exit 1; }

echo "rpmlint on $(basename "$rpm_package"):"
rpmlint -c "$work/first/packaging/rpmlint.toml" "$rpm_package" >"$work/rpmlint" 2>&1 || true
cat "$work/rpmlint"
grep -q '^ *1 packages and 0 specfiles checked' "$work/rpmlint" || { echo "rpmlint did not check the package"; exit 1; }
# Signing is the distributor's step.
if grep ': [EW]: ' "$work/rpmlint" | grep -qv ': E: no-signature$'; then
    echo "rpmlint reports an error or a warning"
    exit 1
fi

dpkg-deb -x "$package" "$work/root"
(mkdir "$work/rpm-root" && cd "$work/rpm-root" && rpm2cpio "$rpm_package" | cpio -id --quiet)
for program in "$work"/root/usr/bin/degreeswapper "$work"/rpm-root/usr/bin/degreeswapper; do
    hardening-check "$program" || true
    # Fortify depends on whether the compiler can prove each call safe, control
    # flow protection on the C library's start files: reported, not required.
    hardening-check --quiet --nofortify --nocfprotection "$program" >/dev/null ||
        { echo "hardening-check: PIE, stack protector, RELRO or immediate binding missing"; exit 1; }
done

(mkdir "$work/zip-root" && cd "$work/zip-root" && unzip -q "$zip_package")
"$source"/tests/windows_executable_check.sh "$work"/zip-root/*/degreeswapper.exe

for first in "$package" "$rpm_package" "$zip_package" "$web_package"; do
    second=$work/a/second/folder/${first#"$work"/first/}
    if ! cmp "$first" "$second"; then
        echo "two builds of $commit give different packages:"
        case $first in
        *.deb) diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") || true ;;
        *.rpm) diff <(rpm -qp --info --dump "$first") <(rpm -qp --info --dump "$second") || true ;;
        *.zip) diff <(zipinfo -v "$first") <(zipinfo -v "$second") || true ;;
        esac
        exit 1
    fi
    echo "two builds of $commit (umask 022 and 077, different folders) give the same $(stat -c %s "$first") bytes of $(basename "$first")"
done
