#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Release checks on the Debian and RPM packages, the Windows zip, the
# web page's zip and the x86-64 Linux tarball of the last commit: lintian
# at its most pedantic and rpmlint with no error and no warning (but the
# RPM's missing signature),
# hardening-check's yes for PIE, stack protector, RELRO and immediate
# binding, the Windows program's hardening, system DLLs only and
# resources (version, icon, manifest), the Windows zip's texts (the README and the manual with CR LF line ends and
# at most 80 columns, the licence and the third-party notices not empty),
# the SBOMs beside the zips and the tarball true to what these hold
# (tests/sbom_check.js), and the same bytes, of each and of those SBOMs,
# from two builds in different folders, under different
# umasks, timezones and (when run as root) user ids, with no
# SOURCE_DATE_EPOCH set. Uncommitted changes are not checked: commit first.
# Needs lintian, devscripts, rpm, rpmlint, unzip, zip, mingw-w64, icoutils,
# the WebAssembly build's packages and npm ci's (the SBOM validator):
# tests/install_packages.sh lintian devscripts rpm rpmlint unzip zip g++-mingw-w64-x86-64 icoutils
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The user the second build runs as: a user id of no account, when this
# runs as root, so that nothing in the packages may come from the builder's.
second_user=$EUID
if ((EUID == 0)); then
    second_user=65534
fi

build_packages() { # FOLDER UMASK TIMEZONE USER_ID
    (umask "$2" && git clone -q --no-checkout "$source" "$1" && cd "$1" && git checkout -q "$commit")
    as_user=()
    if (($4 != EUID)); then
        chown -R "$4:$4" "$1"
        as_user=(setpriv --reuid="$4" --regid="$4" --clear-groups)
    fi
    "${as_user[@]}" env -u SOURCE_DATE_EPOCH HOME="$1" TZ="$3" bash -c '
        set -euo pipefail
        umask "$1"
        cd "$2"
        cmake -S . -B build >/dev/null
        cmake --build build -j2 >/dev/null
        (cd build && cpack -G "DEB;RPM" >/dev/null)
        cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake >/dev/null
        cmake --build build-windows -j2 >/dev/null
        (cd build-windows && cpack -G ZIP >/dev/null)
        cmake -S . -B build-static -DDEGREESWAPPER_STATIC=ON >/dev/null
        cmake --build build-static -j2 --target linux_tarball >/dev/null
        cmake -S . -B build-wasm --toolchain cmake/wasm32-wasi.cmake >/dev/null
        cmake --build build-wasm -j2 >/dev/null
        cd build-wasm && cpack -G ZIP >/dev/null' build "$2" "$1"
}

# The second build's user must reach its folder.
chmod 711 "$work"
mkdir -p "$work/a/second"
chmod 755 "$work/a" "$work/a/second"
build_packages "$work/first" 022 Pacific/Kiritimati "$EUID"
build_packages "$work/a/second/folder" 077 America/Adak "$second_user"
package=$(echo "$work"/first/build/degreeswapper_*.deb)
rpm_package=$(echo "$work"/first/build/degreeswapper-*.rpm)
zip_package=$(echo "$work"/first/build-windows/degreeswapper-*-win64.zip)
web_package=$(echo "$work"/first/build-wasm/degreeswapper-*-web.zip)
linux_tarball=$(echo "$work"/first/build-static/degreeswapper-*-linux.tar.gz)

echo "lintian --pedantic on $(basename "$package"):"
lintian --pedantic --display-info --show-overrides --fail-on error,warning "$package" 2>&1 |
    grep -v '^running with root privileges' || true
lintian --pedantic --fail-on error,warning "$package" >/dev/null 2>&1 ||
    { echo "lintian reports an error or a warning"; exit 1; }

echo "rpmlint on $(basename "$rpm_package"):"
rpmlint -c "$work/first/packaging/release/rpmlint.toml" "$rpm_package" >"$work/rpmlint" 2>&1 || true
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
# The zip's folder is degreeswapper-VERSION-win64: its program must name that version.
zip_version=$(basename "$zip_package" -win64.zip)
"$source"/tests/windows_executable_check.sh "$work"/zip-root/*/degreeswapper.exe "${zip_version#degreeswapper-}"

# The texts that Windows users read, in Notepad or any other editor.
zip_folder=$(echo "$work"/zip-root/*)
for text in README.txt degreeswapper.txt LICENSE.txt NOTICES.txt; do
    [ -s "$zip_folder/$text" ] || { echo "the zip's $text is missing or empty"; exit 1; }
    lines=$(tr -cd '\n' <"$zip_folder/$text" | wc -c)
    crlf_lines=$(grep -c $'\r$' "$zip_folder/$text" || true)
    if [ "$(tail -c 2 "$zip_folder/$text" | od -An -tx1 | tr -d ' ')" != 0d0a ] || [ "$lines" -ne "$crlf_lines" ]; then
        echo "the zip's $text has a line that does not end with CR LF"
        exit 1
    fi
done
# wc -L counts a character's columns, a tab's up to the next multiple of 8.
for text in README.txt degreeswapper.txt; do
    width=$(LC_ALL=C.UTF-8 wc -L <"$zip_folder/$text")
    ((width <= 80)) || { echo "the zip's $text has a line $width columns wide, more than 80"; exit 1; }
done
echo "the zip's README.txt and degreeswapper.txt: CR LF, at most 80 columns; LICENSE.txt and NOTICES.txt: CR LF, not empty"

# The web page's folder: the page and every file it loads.
(mkdir "$work/web-root" && cd "$work/web-root" && unzip -q "$web_package")
for file in index.html page.js page.css wasi_host.js degreeswapper_module.js favicon.png README.txt LICENSE.txt NOTICES.txt \
    offline.js service_worker.js manifest.webmanifest icon-192.png icon-512.png icon-maskable-512.png; do
    [ -s "$(echo "$work"/web-root/*)/$file" ] || { echo "the web page's zip lacks $file, or it is empty"; exit 1; }
done
echo "the web page's zip holds the page, every file it loads, its licence and its notices"

# The SBOMs beside the zips and the tarball name each library their NOTICES
# name, and what they name resolves (npm ci's validator).
node "$source/tests/sbom_check.js" "$zip_package.cdx.json" "$web_package.cdx.json" "$linux_tarball.cdx.json"

for first in "$package" "$rpm_package" "$zip_package" "$web_package" "$linux_tarball" \
    "$zip_package.cdx.json" "$web_package.cdx.json" "$linux_tarball.cdx.json"; do
    second=$work/a/second/folder/${first#"$work"/first/}
    if ! cmp "$first" "$second"; then
        echo "two builds of $commit give different packages:"
        case $first in
        *.deb) diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") || true ;;
        *.rpm) diff <(rpm -qp --info --dump "$first") <(rpm -qp --info --dump "$second") || true ;;
        *.zip) diff <(zipinfo -v "$first") <(zipinfo -v "$second") || true ;;
        *.tar.gz) diff <(tar -tvzf "$first") <(tar -tvzf "$second") || true ;;
        *.json) diff "$first" "$second" || true ;;
        esac
        exit 1
    fi
    echo "two builds of $commit (umask 022 and 077, TZ Pacific/Kiritimati and America/Adak, users $EUID and $second_user, different folders) give the same $(stat -c %s "$first") bytes of $(basename "$first")"
done
