#!/usr/bin/env bash
# Installs the build with `cmake --install` and packs it with `cpack -G DEB`,
# then runs a short session with each installed program.
# Usage: install_test.sh BUILD_DIR CASE (CASE without .in/.out)
set -euo pipefail
build=$1
case_base=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check_session() { # PROGRAM
    if ! "$1" <"$case_base.in" | cmp - "$case_base.out"; then
        echo "$1 did not write the expected session"
        exit 1
    fi
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/degreeswapper share/man/man1/degreeswapper.1; do
    [ -f "$work/prefix/$file" ] || { echo "cmake --install did not install $file"; exit 1; }
done
check_session "$work/prefix/bin/degreeswapper"

(cd "$work" && cpack -G DEB --config "$(realpath "$build")/CPackConfig.cmake" >/dev/null)
package=$(echo "$work"/degreeswapper_*_*.deb)
[ -f "$package" ] || { echo "cpack made no package"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for field in "Package: degreeswapper" "Section: utils" "Version: $version"; do
    dpkg-deb -f "$package" | grep -qx "$field" || { echo "the package lacks '$field'"; exit 1; }
done
dpkg-deb -x "$package" "$work/root"
[ -f "$work/root/usr/share/man/man1/degreeswapper.1" ] || { echo "the package has no man page"; exit 1; }
check_session "$work/root/usr/bin/degreeswapper"
