#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The SBOMs that packaging/notices/sbom.cmake writes, checked by CycloneDX's own
# validator (tests/sbom_check.js, from the source folder's node_modules:
# `npm ci`), each in the mode that the build's downloadable files take:
#   binary   with a TARGET, the SBOMs that building it writes beside its
#            files (the Linux tarball's), which must name each file's
#            SHA-256 as it now is; else the program's own, from its map;
#   package  with a dynamically linked EXECUTABLE: the shared libraries it
#            loads, each from the Debian package that installs it, in a
#            .deb's SBOM, and by soname alone in an .rpm's;
#   source   a small source tarball holding a tarball, and a Debian source
#            package naming it: every file, the inner tarball's too, with
#            its SHA-256.
# And for every mode: one file gives one serial number, whenever its SBOM is
# written, and another file another; and a binary SBOM is refused when
# dpkg says the linked files come from another package than the table's.
#
# Usage: sbom_test.sh SOURCE_DIR BUILD_DIR PROGRAM [--target TARGET] [--executable EXECUTABLE]
set -euo pipefail
source_dir=$1
build=$2
program=$3
shift 3
target=
executable=
while (($#)); do
    case $1 in
    --target) target=$2 ;;
    --executable) executable=$2 ;;
    esac
    shift 2
done
if [ ! -f "$source_dir/node_modules/@cyclonedx/cyclonedx-library/package.json" ]; then
    echo "The SBOM validator is not installed: run \`npm ci\` in $source_dir"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source_dir/packaging/release/project_version.sh"
version=$(project_version VERSION "$source_dir/CMakeLists.txt")
release_date=$(project_version RELEASE_DATE "$source_dir/CMakeLists.txt")
sbom() { # MODE ARTEFACT OUTPUT [-DNAME=VALUE...]
    local mode=$1 artefact=$2 output=$3
    shift 3
    cmake -DMODE="$mode" -DARTEFACT="$artefact" -DPROGRAM=degreeswapper -DVERSION="$version" -DRELEASE_DATE="$release_date" \
        -DSOURCE_DIR="$source_dir" -DOUTPUT="$output" "$@" -P "$source_dir/packaging/notices/sbom.cmake"
}
# What an SBOM says of the component NAME, or of the file it describes
# when NAME is empty: its FIELD (purl, or hash for its SHA-256).
sbom_field() { # SBOM NAME FIELD
    python3 - "$@" <<'PYTHON'
import json, sys
document = json.load(open(sys.argv[1]))
name, field = sys.argv[2], sys.argv[3]
components = [document['metadata']['component']] if not name else [c for c in document['components'] if c['name'] == name]
for component in components:
    print(component['hashes'][0]['content'] if field == 'hash' else component.get(field, ''))
PYTHON
}
failures=0
fail() {
    echo "$*"
    failures=$((failures + 1))
}
sboms=()

# ---- binary ----
if [ -n "$target" ]; then
    cmake --build "$build" --target "$target" >/dev/null
    for file in "$build"/*.cdx.json; do
        artefact=${file%.cdx.json}
        [ "$(sbom_field "$file" '' hash)" = "$(sha256sum <"$artefact" | cut -d' ' -f1)" ] ||
            fail "$file does not name the SHA-256 of $(basename "$artefact") as it is"
        sboms+=("$file")
    done
    [ ${#sboms[@]} -gt 0 ] || fail "building $target wrote no SBOM in $build"
else
    sbom binary "$program" "$work/program.cdx.json" -DMAP="$build/degreeswapper.map"
    sboms+=("$work/program.cdx.json")
fi

# The table says which Debian package provides each library: a package
# that dpkg names otherwise must stop the SBOM, not get the table's name.
# The first library with a package: its family, from its reference, and
# its package, the table's row changed to name another after the rows.
read -r family first_purl < <(python3 -c 'import json, sys
print(next(c["bom-ref"].removeprefix("library:") + " " + c["purl"]
           for c in json.load(open(sys.argv[1]))["components"] if c.get("purl") and c["bom-ref"].startswith("library:")))' "${sboms[0]}")
package=${first_purl#pkg:deb/debian/}
package=${package%%@*}
package=$(sed 's/-[a-z0-9]*-cross$//' <<<"$package")
mkdir -p "$work/other-table"
cp -r "$source_dir/packaging" "$source_dir/CMakeLists.txt" "$work/other-table/"
echo "set(package_of_$family $package-other)" >>"$work/other-table/packaging/notices/library_table.cmake"
if (cd "$work" && cmake -DMODE=binary -DARTEFACT="$program" -DMAP="$build/degreeswapper.map" -DVERSION="$version" \
    -DRELEASE_DATE="$release_date" -DSOURCE_DIR="$work/other-table" -DOUTPUT="$work/other.cdx.json" -P "$source_dir/packaging/notices/sbom.cmake") >"$work/other.log" 2>&1; then
    fail "with packaging/notices/library_table.cmake naming $package-other for $package's library, the SBOM was written"
elif ! tr -s ' \n' '  ' <"$work/other.log" | grep -q "comes from Debian's $package[:a-z0-9-]*, but packaging/notices/library_table.cmake names $package-other"; then
    fail "with packaging/notices/library_table.cmake naming $package-other, the SBOM failed, but not for that: $(cat "$work/other.log")"
fi

# ---- package ----
if [ -n "$executable" ]; then
    # A .deb's libraries are Debian's; an .rpm's, the installing system's
    # (tests/sbom_check.js checks which each names).
    cp "$executable" "$work/program.deb"
    cp "$executable" "$work/program.rpm"
    for package in program.deb program.rpm; do
        sbom package "$work/$package" "$work/$package.cdx.json" -DEXECUTABLE="$executable"
        for soname in $(readelf --dynamic --wide "$executable" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
            [ -n "$(sbom_field "$work/$package.cdx.json" "$soname" type)" ] ||
                fail "the SBOM of $package does not name $soname, which $(basename "$executable") needs"
        done
        sboms+=("$work/$package.cdx.json")
    done
fi

# ---- source ----
# A tarball holding files in a folder and a tarball of its own, and a
# Debian source package (.dsc) naming it.
mkdir -p "$work/tree/project/src" "$work/inner/nested"
printf 'int main() {}\n' >"$work/tree/project/src/main.cpp"
printf 'MIT\n' >"$work/tree/project/LICENSE"
printf 'inner\n' >"$work/inner/nested/file.txt"
tar -czf "$work/tree/project/inner.tar.gz" -C "$work/inner" nested
tar -czf "$work/project_1.0.orig.tar.gz" -C "$work/tree" project
cat >"$work/project_1.0-1.dsc" <<DSC
Format: 3.0 (quilt)
Source: project
Version: 1.0-1
Checksums-Sha256:
 $(sha256sum <"$work/project_1.0.orig.tar.gz" | cut -d' ' -f1) $(stat -c %s "$work/project_1.0.orig.tar.gz") project_1.0.orig.tar.gz
DSC
sbom source "$work/project_1.0.orig.tar.gz" "$work/source.cdx.json"
sbom source "$work/project_1.0-1.dsc" "$work/dsc.cdx.json"
sboms+=("$work/source.cdx.json" "$work/dsc.cdx.json")
# Each row: the SBOM, a file it must list and that file's content.
while IFS='|' read -r file name path; do
    listed=$(sbom_field "$file" "$name" hash)
    [ "$listed" = "$(sha256sum <"$path" | cut -d' ' -f1)" ] ||
        fail "$(basename "$file") lists $name with the SHA-256 '$listed', not its own"
done <<ROWS
$work/source.cdx.json|project/src/main.cpp|$work/tree/project/src/main.cpp
$work/source.cdx.json|project/inner.tar.gz|$work/tree/project/inner.tar.gz
$work/source.cdx.json|project/inner.tar.gz/nested/file.txt|$work/inner/nested/file.txt
$work/dsc.cdx.json|project_1.0.orig.tar.gz|$work/project_1.0.orig.tar.gz
$work/dsc.cdx.json|project_1.0.orig.tar.gz/project/LICENSE|$work/tree/project/LICENSE
ROWS

# ---- serial numbers ----
# One file's SBOM, written at any time, is the same document; another
# file's has another serial number.
serial() { # SBOM
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["serialNumber"])' "$1"
}
SOURCE_DATE_EPOCH=1 sbom source "$work/project_1.0.orig.tar.gz" "$work/early.cdx.json"
SOURCE_DATE_EPOCH=2000000000 sbom source "$work/project_1.0.orig.tar.gz" "$work/late.cdx.json"
[ "$(serial "$work/early.cdx.json")" = "$(serial "$work/late.cdx.json")" ] ||
    fail "one file's SBOMs written at two times have two serial numbers: $(serial "$work/early.cdx.json"), $(serial "$work/late.cdx.json")"
[ "$(serial "$work/early.cdx.json")" != "$(serial "$work/dsc.cdx.json")" ] ||
    fail "two files' SBOMs have one serial number, $(serial "$work/dsc.cdx.json")"

node "$source_dir/tests/sbom_check.js" "${sboms[@]}" || failures=$((failures + 1))
((failures == 0))
