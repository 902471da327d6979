#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a user or a packager would check of the static Linux program and its
# tarball, one CHECK a run:
#   elf     a static PIE: readelf -h's type DYN, and no INTERP program header
#           (no dynamic loader to ask for), so that it is still loaded at a
#           random address; a plain -static program is EXEC;
#   kernel  the oldest kernel its ABI note names is the one
#           docs/packaging.md gives for PROCESSOR;
#   relink  linked again from the build's objects as the C library's terms
#           say (g++ -B FOLDER/), against a copy of the same C library in a
#           folder of its own: every C library file, start files included,
#           comes from that folder, and the program comes out the same,
#           byte for byte;
#   order   packed again (packaging/linux/tarball_pack.cmake, with the
#           build's PACK_OPTIONs) in a folder whose directory order is not
#           its names' order: the members in name order, and the same bytes
#           and SBOM as the build's tarball;
#   time    packed again from a copy of the source unpacked inside another
#           git work tree, as a source tarball may be: every member and the
#           SBOM take the release date's midnight, as from the tarball
#           alone, not that tree's last commit.
#
# Usage: static_program_test.sh CHECK SOURCE_DIR BUILD_DIR PROGRAM PROCESSOR [PACK_OPTION...]
set -euo pipefail
check=$1 source_dir=$2 build=$3 program=$4 processor=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# Each file a linker map names, by its real path, once.
map_files() { # MAP
    grep -oE '(^|[[:space:]])/[^ ():]*\.[ao]\>' "$1" | sed 's/^[[:space:]]*//' | sort -u | xargs -r realpath -e | sort -u
}

case $check in
elf)
    type=$(readelf --file-header "$program" | sed -n 's/^ *Type: *//p')
    [[ $type == DYN* ]] || { echo "$program is of type $type, not DYN: not position-independent, it loads at a fixed address"; exit 1; }
    if readelf --program-headers --wide "$program" | grep -q '^ *INTERP '; then
        echo "$program asks for a dynamic loader (INTERP): it is not static"
        exit 1
    fi
    echo "$program: $type, with no INTERP header"
    ;;
kernel)
    abi=$(readelf --notes "$program" | sed -n 's/.*OS: Linux, ABI: \([0-9]*\.[0-9]*\).*/\1/p')
    [ -n "$abi" ] || { echo "$program names no oldest Linux kernel in its ABI note"; exit 1; }
    documented=$(grep -o "$processor: kernel [0-9.]* or later" "$source_dir/docs/packaging.md" | sed 's/.*kernel \([0-9.]*\) .*/\1/' | sort -u)
    [ "$documented" = "$abi" ] ||
        { echo "docs/packaging.md gives kernel '${documented//$'\n'/ and }' for $processor, but the program's ABI note names $abi"; exit 1; }
    echo "$processor: kernel $abi or later, as the ABI note and docs/packaging.md say"
    ;;
relink)
    libc_dir=$(dirname "$(map_files "$build/degreeswapper.map" | grep '/libc\.a$')")
    copy=$work/glibc
    mkdir "$copy"
    map_files "$build/degreeswapper.map" | grep "^$libc_dir/" | while read -r file; do
        # A linker script (Debian's x86-64 libm.a) names its libraries by
        # their absolute paths: the copy's name the copies.
        if head -c 64 "$file" | grep -q 'GNU ld script'; then
            sed "s|$libc_dir/|$copy/|g" "$file" >"$copy/$(basename "$file")"
        else
            cp "$file" "$copy/"
        fi
    done
    link=$(cat "$build/CMakeFiles/degreeswapper.dir/link.txt")
    compiler=${link%% *}
    link="$compiler -B$copy/ ${link#* }"
    link=$(sed "s|-Map=[^ ]*|-Map=$work/relinked.map|; s| -o [^ ]*| -o $work/relinked|" <<<"$link")
    (cd "$build" && bash -c "$link")
    outside=$(map_files "$work/relinked.map" | grep "^$libc_dir/" || true)
    [ -z "$outside" ] ||
        { echo "linked again with -B$copy/, the program still took from $libc_dir:"$'\n'"$outside"; exit 1; }
    cmp "$program" "$work/relinked" ||
        { echo "linked again against a copy of the same C library, the program differs from the build's"; exit 1; }
    echo "linked again with -B against a copy of $libc_dir's C library files ($(ls "$copy" | paste -sd ' ')): every one taken from the copy, the same $(stat -c %s "$program") bytes"
    ;;
order)
    cmake --build "$build" --target linux_tarball >/dev/null
    tarball=$(echo "$build"/degreeswapper-*-"$processor"-linux.tar.gz)
    folder=$(basename "$tarball" .tar.gz)
    # tmpfs lists a folder's files newest first; ext4 in its hash's order.
    for parent in /dev/shm "$build"; do
        [ -d "$parent" ] && [ -w "$parent" ] || continue
        staging=$(mktemp -d "$parent/degreeswapper-order.XXXXXX")
        cp "$build/linux_tarball/NOTICES" "$build/linux_tarball/README" "$staging/"
        cmake "$@" -DSTAGING="$staging" -DTARBALL="$staging/$(basename "$tarball")" \
            -P "$source_dir/packaging/linux/tarball_pack.cmake"
        if [ "$(ls -U "$staging/$folder")" != "$(ls "$staging/$folder")" ]; then
            break
        fi
        rm -rf "$staging"
        staging=
    done
    if [ -z "$staging" ]; then
        echo "no folder here lists its files out of their names' order: the tarball's order cannot be tried"
        exit 77
    fi
    trap 'rm -rf "$work" "$staging"' EXIT
    members=$(tar -tzf "$staging/$(basename "$tarball")")
    [ "$members" = "$(sort <<<"$members")" ] ||
        { echo "packed from a folder listing its files as $(ls -U "$staging/$folder" | paste -sd ' '), the tarball's members are not in name order:"$'\n'"$members"; exit 1; }
    for file in "$(basename "$tarball")" "$(basename "$tarball").cdx.json"; do
        cmp "$build/$file" "$staging/$file" ||
            { echo "packed in $staging, whose folder lists its files in another order, $file differs from the build's"; exit 1; }
    done
    echo "packed from a folder listing its files as $(ls -U "$staging/$folder" | paste -sd ' '): members in name order, the same bytes as the build's tarball and SBOM"
    ;;
time)
    command -v git >/dev/null || { echo "no git, to make another project's work tree"; exit 77; }
    release_date=$(. "$source_dir/packaging/release/project_version.sh" && project_version RELEASE_DATE "$source_dir/CMakeLists.txt")
    other=$work/other-work-tree
    git init -q "$other"
    GIT_AUTHOR_DATE=@1000000000 GIT_COMMITTER_DATE=@1000000000 \
        git -C "$other" -c user.name=test -c user.email=test@example.org commit -q --allow-empty -m "another project"
    copy=$other/degreeswapper
    mkdir "$copy" "$work/staging"
    cp -r "$source_dir/packaging" "$source_dir/CMakeLists.txt" "$copy/"
    cp "$build/linux_tarball/NOTICES" "$build/linux_tarball/README" "$work/staging/"
    tarball=$work/staging/degreeswapper.tar.gz
    env -u SOURCE_DATE_EPOCH cmake "$@" -DSOURCE_DIR="$copy" -DSTAGING="$work/staging" -DTARBALL="$tarball" \
        -P "$copy/packaging/linux/tarball_pack.cmake"
    times=$(TZ=UTC0 tar -tvzf "$tarball" --full-time | awk '{ print $4, $5 }' | sort -u)
    [ "$times" = "$release_date 00:00:00" ] ||
        { echo "packed from a source folder inside another git work tree (last commit 2001-09-09), the members are dated"$'\n'"$times"$'\n'"not $release_date 00:00:00, the release date's midnight"; exit 1; }
    sbom_time=$(sed -n 's/^ *"timestamp" : "\(.*\)",\{0,1\}$/\1/p' "$tarball.cdx.json")
    [ "$sbom_time" = "${release_date}T00:00:00Z" ] ||
        { echo "packed from a source folder inside another git work tree, the SBOM is dated $sbom_time, not ${release_date}T00:00:00Z"; exit 1; }
    echo "packed from a source folder inside another git work tree: every member and the SBOM dated $release_date 00:00:00 UTC, the release date's midnight"
    ;;
*)
    echo "unknown check $check"
    exit 2
    ;;
esac
