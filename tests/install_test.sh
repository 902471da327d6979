#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build with `cmake --install`, and packs it with `cpack -G DEB`
# and `cpack -G RPM` and installs each package into a folder of its own.
# Runs a short session with each installed program, and checks that each
# way installs its own files, that the menu entry, its icon and the
# AppStream metadata land where desktops look, and that the documents name
# one version and one release date. Then it uninstalls what cmake --install
# put in, which must leave the prefix as it was and the packages' files
# alone. Last, a table of installs and uninstalls, one prefix each, with
# what a user, a failure or a hostile hand may do to them.
# Usage: install_test.sh BUILD_DIR CASE VERSION (CASE without .in/.out)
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

# The menu entry must start the installed program and name installed files.
check_desktop_files() { # ROOT (the installation prefix)
    local entry=$1/share/applications/degreeswapper.desktop
    local metainfo=$1/share/metainfo/io.github.degreeswapper.degreeswapper.metainfo.xml
    local file
    for file in "$entry" "$metainfo" "$1"/share/icons/hicolor/{scalable/apps/degreeswapper.svg,{16x16,24x24}/apps/degreeswapper.png}; do
        [ -f "$file" ] || { echo "${file#"$work"/} is not installed"; exit 1; }
    done
    local key program icon launchable where=${1#"$work"/}
    for key in Exec TryExec; do
        program=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$entry")
        [ -f "$1/bin/$program" ] && [ -x "$1/bin/$program" ] ||
            { echo "$key=$program does not name the program installed in $where/bin"; exit 1; }
    done
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$1/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "Icon=$icon is not installed in $where"; exit 1; }
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -f "$1/share/applications/$launchable" ] ||
        { echo "the metainfo launches $launchable, which is not installed in $where"; exit 1; }
}

# Each file named before "--" must be in PREFIX, each one after it must not:
# it belongs to another way of installing.
check_files() { # WHAT PREFIX FILE... [-- FILE...]
    local what=$1 prefix=$2
    shift 2
    while (($#)) && [ "$1" != -- ]; do
        [ -f "$prefix/$1" ] || { echo "$what lacks $1"; exit 1; }
        shift
    done
    (($#)) && shift
    while (($#)); do
        [ ! -e "$prefix/$1" ] || { echo "$what has $1, which is not its own"; exit 1; }
        shift
    done
}

version=$3

# The prefix already holds another program's files and an empty folder that
# the install also uses: the uninstall must leave both as they were.
mkdir -p "$work/prefix/bin" "$work/prefix/share/applications" "$work/prefix/share/metainfo"
echo other >"$work/prefix/bin/other"
echo other >"$work/prefix/share/applications/other.desktop"
# What FOLDER holds, but the KEPT paths (relative to it). A folder's size
# is left out: some file systems keep one grown by an entry since removed.
listing() { # FOLDER [KEPT...]
    local folder=$1 path leave_out=()
    shift
    for path; do leave_out+=(! -path "./$path"); done
    (cd "$folder" && find . "${leave_out[@]}" \( -type d -printf '%y %m %p\n' -o -printf '%y %m %s %p\n' \) | LC_ALL=C sort)
}
prefix_before=$(listing "$work/prefix")

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_files "cmake --install" "$work/prefix" bin/degreeswapper share/man/man1/degreeswapper.1.gz \
    share/doc/degreeswapper/copyright share/doc/degreeswapper/changelog.gz \
    share/doc/degreeswapper/README.md share/doc/degreeswapper/NEWS.md \
    share/degreeswapper/uninstall.cmake share/degreeswapper/install_manifest.txt
check_session "$work/prefix/bin/degreeswapper"
check_desktop_files "$work/prefix"

# The man page, the changelog and the metainfo are filled in with one
# version and one release date.
share=$work/prefix/share
man_page=$share/man/man1/degreeswapper.1.gz
changelog=$share/doc/degreeswapper/changelog.gz
metainfo=$share/metainfo/io.github.degreeswapper.degreeswapper.metainfo.xml
release_date=$(zcat "$man_page" | sed -n "s/^\.TH DEGREESWAPPER 1 \([0-9-]*\) \"degreeswapper $version\" .*/\1/p")
[ -n "$release_date" ] || { echo "the man page's .TH line names no date of version $version"; exit 1; }
while IFS='|' read -r file pattern; do
    grep -q "$pattern" <(zcat -f "$file") || { echo "${file#"$work"/} lacks '$pattern'"; exit 1; }
done <<END
$changelog|^degreeswapper ($version) 
$changelog|^ -- .*  $(LC_ALL=C date -u -R -d "$release_date")\$
$metainfo|<release version="$version" date="$release_date"[ >]
END

(cd "$work" && cpack -G DEB --config "$(realpath "$build")/CPackConfig.cmake" >/dev/null)
package=$(echo "$work"/degreeswapper_*_*.deb)
[ -f "$package" ] || { echo "cpack made no package"; exit 1; }
for field in "Package: degreeswapper" "Section: utils" "Version: $version"; do
    dpkg-deb -f "$package" | grep -qx "$field" || { echo "the package lacks '$field'"; exit 1; }
done
dpkg-deb -x "$package" "$work/root"
check_files "the Debian package" "$work/root/usr" bin/degreeswapper share/man/man1/degreeswapper.1.gz \
    share/doc/degreeswapper/copyright share/doc/degreeswapper/changelog.gz share/lintian/overrides/degreeswapper \
    share/doc/degreeswapper/README.md share/doc/degreeswapper/NEWS.md \
    -- share/licenses share/degreeswapper
check_session "$work/root/usr/bin/degreeswapper"
check_desktop_files "$work/root/usr"

# The RPM, installed into a root of its own; that root holds no C library.
(cd "$work" && cpack -G RPM --config "$(realpath "$build")/CPackConfig.cmake" >/dev/null)
package=$(echo "$work"/degreeswapper-*.rpm)
[ -f "$package" ] || { echo "cpack made no RPM package"; exit 1; }
name=$(rpm -qp --queryformat '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm' "$package")
[ "$(basename "$package")" = "$name" ] || { echo "the RPM package is called $(basename "$package"), not $name"; exit 1; }
fields=$(rpm -qp --queryformat '%{NAME} %{VERSION} %{LICENSE}' "$package")
[ "$fields" = "degreeswapper $version MIT AND CC0-1.0" ] ||
    { echo "the RPM package is $fields, not degreeswapper $version MIT AND CC0-1.0"; exit 1; }
licence=/usr/share/licenses/degreeswapper/LICENSE
[ "$(rpm -qp --licensefiles "$package")" = "$licence" ] || { echo "the RPM package does not mark $licence as its licence"; exit 1; }
entry=$(rpm -qp --changelog "$package" | sed -n 1p)
[[ $entry == "* $(LC_ALL=C date -u -d "$release_date" '+%a %b %d %Y') "*" - $version-"* ]] ||
    { echo "the RPM's changelog starts with '$entry', not with version $version of $release_date"; exit 1; }
# Debian's rpm warns on every install that alien is the usual way: its
# report is shown only when the install fails.
if ! report=$(rpm --root "$work/rpm-root" --dbpath /var/lib/rpm --nodeps --noscripts -i "$package" 2>&1); then
    echo "$report"
    exit 1
fi
check_files "the RPM package" "$work/rpm-root/usr" bin/degreeswapper share/man/man1/degreeswapper.1.gz \
    share/licenses/degreeswapper/LICENSE share/doc/degreeswapper/README.md share/doc/degreeswapper/NEWS.md \
    -- share/doc/degreeswapper/copyright share/doc/degreeswapper/changelog.gz share/lintian share/degreeswapper
check_session "$work/rpm-root/usr/bin/degreeswapper"
check_desktop_files "$work/rpm-root/usr"

# The uninstall, after cpack has rewritten the build's own install manifest
# with the packages' paths: the prefix is again exactly as it was, and the
# packages' files, which stand for another installation, are all still there.
packages_before=$(listing "$work/root"; listing "$work/rpm-root")
cmake -P "$work/prefix/share/degreeswapper/uninstall.cmake" >/dev/null
if [ "$(listing "$work/prefix")" != "$prefix_before" ]; then
    echo "the uninstall did not leave the prefix as it was before the install:"
    diff <(echo "$prefix_before") <(listing "$work/prefix") || true
    exit 1
fi
[ "$(listing "$work/root"; listing "$work/rpm-root")" = "$packages_before" ] ||
    { echo "the uninstall touched files outside its prefix"; exit 1; }

# ---- Prefixes, failures and tampering, one row each -------------------------------
# Each row has a folder of its own, where @ stands in its prefix and its
# steps run: it is prepared, installed into from @/cwd (where a relative
# prefix starts), tampered with, and uninstalled from there (by the way the
# row names, with the uninstaller of the prefix it names, or the install's).
# Each step must end with the row's status
# ("-": no uninstall), what they say must hold the row's words, and the
# folder must be as it was before the install but for the paths the row
# keeps ("all": as it was before the uninstall, which removed nothing).
build=$(realpath "$build")
install_once() { cmake --install "$build" --prefix "$1"; }
install_twice() { install_once "$1" && install_once "$1"; }
# The install stops at the metainfo, after the files before it, with an
# empty file begun: its copy gets no space (and no cloning, which would
# bypass the writes).
install_failing() {
    strace -f -o /dev/null -P "$1/share/metainfo/io.github.degreeswapper.degreeswapper.metainfo.xml" \
        -e inject=ioctl:error=EOPNOTSUPP -e inject=write,writev:error=ENOSPC cmake --install "$build" --prefix "$1"
}
uninstall_once() { cmake -P "$1/share/degreeswapper/uninstall.cmake"; }
# Every removal fails, as it does for a user without the rights to the prefix.
uninstall_failing() {
    strace -f -o /dev/null -e 'inject=?unlink,unlinkat,?rmdir:error=EACCES' cmake -P "$1/share/degreeswapper/uninstall.cmake"
}

# A file system that keeps no birth time, as stat(1) reports it there: 0.
no_birth=$work/no-birth
mkdir "$no_birth"
printf '#!/bin/sh\n%s "$@" | sed -E "s/:[0-9]+\\.[0-9]+\$/:0.000000000/"\n' "$(command -v stat)" >"$no_birth/stat"
chmod +x "$no_birth/stat"
install_no_birth() { PATH=$no_birth:$PATH install_once "$1"; }
uninstall_no_birth() { PATH=$no_birth:$PATH uninstall_once "$1"; }

# The install's folders above the prefix are told from others by having been
# made in the same moment as the prefix: a row's folder that stands for one
# made before the install is made a second before it.
# Columns: what | prefix | prepare | install | tamper | install's status |
# uninstall, and from which prefix ("-": uninstall_once from the install's) |
# uninstall's status | kept | words ("-": none).
rows=0
while IFS='|' read -r what prefix prepare install tamper install_status uninstall uninstall_status kept words; do
    row=$work/row$((++rows))
    if [[ "$install $uninstall" == *_failing* ]] && ! strace -o /dev/null true 2>/dev/null; then
        echo "$what: left out, since strace cannot trace here"
        continue
    fi
    mkdir -p "$row/cwd"
    printf -v prefix '%b' "${prefix//@/$row}"
    kept_paths=()
    [ "$kept" = - ] || [ "$kept" = all ] || read -ra kept_paths <<<"$kept"
    [ "$prepare" = - ] || (cd "$row" && eval "$prepare")
    before=$(listing "$row" "${kept_paths[@]}")

    status=0
    said=$(cd "$row/cwd" && "$install" "$prefix" 2>&1) || status=$?
    [ "$status" = "$install_status" ] || { echo "$what: the install ended with status $status, not $install_status:"; echo "$said"; exit 1; }
    [ "$tamper" = - ] || (cd "$row" && eval "$tamper")
    if [ "$uninstall_status" != - ]; then
        [ "$uninstall" = - ] && uninstall=uninstall_once
        read -r uninstall uninstall_from <<<"$uninstall"
        [ -z "$uninstall_from" ] && uninstall_from=$prefix || uninstall_from=${uninstall_from//@/$row}
        [ "$kept" != all ] || before=$(listing "$row")
        status=0
        said+=$(cd "$row/cwd" && "$uninstall" "$uninstall_from" 2>&1) || status=$?
        [ "$status" = "$uninstall_status" ] ||
            { echo "$what: the uninstall ended with status $status, not $uninstall_status:"; echo "$said"; exit 1; }
    fi
    # CMake breaks its messages' lines where it likes.
    [ "$words" = - ] || grep -qF -- "$words" <(tr -s '[:space:]' ' ' <<<"$said") ||
        { echo "$what: nothing said '$words':"; echo "$said"; exit 1; }

    for path in "${kept_paths[@]}"; do
        [ -e "$row/$path" ] || [ -L "$row/$path" ] || { echo "$what: $path was removed"; exit 1; }
    done
    if [ "$(listing "$row" "${kept_paths[@]}")" != "$before" ]; then
        echo "$what: the row's folder is not as it was:"
        diff <(echo "$before") <(listing "$row" "${kept_paths[@]}") || true
        exit 1
    fi
done <<'END'
relative prefix|inst|-|install_once|-|0|-|0|-|-
relative prefix from ./|./p|-|install_once|-|0|-|0|-|-
relative prefix from ../|../p|-|install_once|-|0|-|0|-|-
prefix holding a ;|@/a;b|-|install_once|-|0|-|0|-|-
prefix holding a space|@/a b|-|install_once|-|0|-|0|-|-
two folders made above the prefix|@/new1/new2/p|-|install_once|-|0|-|0|-|-
install over an earlier one|@/p|-|install_twice|-|0|-|0|-|-
prefix holding a line break, refused|@/a\nb/p|-|install_once|-|1|-|-|-|holds a line break
dangling link in the way, refused|@/p|mkdir -p p/share && ln -s nowhere p/share/metainfo|install_once|-|1|-|-|-|is a symbolic link
install failing midway|@/p|-|install_failing|-|1|-|0|-|No space left on device
entries outside the prefix, refused|@/p|echo mine >outside.txt|install_once|printf '%s\n' ../outside.txt "$row/outside.txt" bin/../../outside.txt >>p/share/degreeswapper/install_manifest.txt|0|-|1|-|Refused "../outside.txt"
folder replaced by a link to a victim|@/p|mkdir victim && echo mine >victim/copyright|install_once|rm -r p/share/doc/degreeswapper && ln -s ../../../victim p/share/doc/degreeswapper|0|-|1|p/share/doc/degreeswapper p/share/doc p/share p|is a symbolic link
user's file in a folder the install made|@/p|-|install_once|echo mine >p/share/doc/degreeswapper/notes.txt|0|-|0|p/share/doc/degreeswapper/notes.txt p/share/doc/degreeswapper p/share/doc p/share p|share/doc/degreeswapper: it is not empty
user's file in a folder made above the prefix|@/new1/new2/p|-|install_once|echo mine >new1/notes.txt|0|-|0|new1/notes.txt new1|new1: it is not empty
empty folder that was there before, added as made above|@/before/new/p|mkdir before|install_once|m=before/new/p/share/degreeswapper/install_manifest.txt && { sed 1q $m && printf 'made above\t%s\n' "$row/before" && sed 1d $m; } >forged && mv forged $m|0|-|1|-|does not record which folder the install made there
empty folder that was there before, added with what stat says of it|@/before/new/p|mkdir before && sleep 1|install_once|m=before/new/p/share/degreeswapper/install_manifest.txt && { sed 1q $m && printf 'made above\t%s\t%s\n' "$(stat -c %d:%i:%.9W before)" "$row/before" && sed 1d $m; } >forged && mv forged $m|0|-|1|-|not made by the install
empty folder that was there before, added with what stat says of it where no birth time is kept|@/before/new/p|mkdir before|install_no_birth|m=before/new/p/share/degreeswapper/install_manifest.txt && { sed 1q $m && printf 'made above\t%s\t%s\n' "$(PATH=$no_birth:$PATH stat -c %d:%i:%.9W before)" "$row/before" && sed 1d $m; } >forged && mv forged $m|0|uninstall_no_birth|1|before/new|does not keep when a folder was made
folder made above the prefix moved, a link in its place|@/new1/new2/p|-|install_once|mv new1 moved && ln -s moved new1|0|-|1|all|is a symbolic link
folder made above the prefix swapped for another|@/new1/new2/p|-|install_once|mv new1 old && mkdir new1 && mv old/new2 new1|0|-|1|all|not the folder the install made
uninstaller copied into a prefix of the same length|@/p|-|install_once|mkdir q && cp -r p/bin p/share q|0|uninstall_once @/q|1|all|nothing was removed
removals the system refuses|@/p|-|install_once|-|0|uninstall_failing|1|all|Could not remove
END
