#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes every file a user downloads of the last commit's version into
# OUTPUT, an empty folder: the source tarball; the Debian source package
# (.dsc, the orig tarball, .debian.tar.xz), the amd64 .deb and the
# .buildinfo that records what built it; the source RPM and the x86_64 RPM;
# the Windows zip; the web page's zip; the x86_64 and aarch64 Linux
# tarballs; an SBOM (a CycloneDX document, .cdx.json) for each of them;
# SHA256SUMS over them all; and, when signed, the armored detached
# signatures of the source tarball and of SHA256SUMS (.asc), with the
# project's key beside them (signing-key.asc) for a release.
#
# Everything is built from the source tarball, unpacked, never from the
# checkout: the release's files are what anyone can make again from the
# published source alone (--source-tarball, in a folder unpacked from it).
# Each file takes its dates from the release date in the changelogs, so two
# runs on one tarball give the same bytes wherever, whoever and whenever.
#
# A release version (MAJOR.MINOR.PATCH) needs a clean checkout tagged
# vVERSION, a version that NEWS.md, debian/changelog, the RPM recipe and
# the metainfo all give with CMakeLists.txt's release date, a security
# contact in SECURITY.md, and the project's key in
# debian/upstream/signing-key.asc, which must hold the key that signs
# (--unsigned makes it unsigned, as to make it again from its tarball).
# A development version (~dev) makes the same files as a snapshot, named
# with that version, and signs them, with any key, only when asked to with
# --sign-snapshot. Any other version is refused.
#
# The key: --key KEY, else DEGREESWAPPER_SIGNING_KEY, else gpg's default
# key. Every refusal comes before anything is built.
#
# The static programs go out only with their C library's source: where
# Debian's archive does not give it, the command stops, or, with
# --leave-out-unsourced, leaves those programs' tarballs out and says so.
#
# Nothing goes into OUTPUT until the whole release is made; SHA256SUMS goes
# in last, so a copy broken off midway never looks whole, and a failure
# takes back what it had moved in. A failed build keeps its work folder,
# with every step's log, and says where.
#
# Usage: packaging/release/make_release.sh [--key KEY | --unsigned] [--sign-snapshot] [--leave-out-unsourced] [--source-tarball TARBALL] OUTPUT
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd -P)
# Dates come from the changelogs alone, and file lists in byte order. The
# files are for everyone to read, whatever the caller's umask: rpmbuild
# records its sources' modes in the source RPM (and the RPM that source
# RPM's digest).
unset SOURCE_DATE_EPOCH
export LC_ALL=C
umask 022
. "$source/packaging/release/project_version.sh"
. "$source/packaging/release/version_agreement.sh"

fail() {
    echo "make_release: $*" >&2
    exit 1
}
# The caller's stderr, for what a step's log must not hide.
exec {terminal}>&2
usage() {
    echo "usage: packaging/release/make_release.sh [--key KEY | --unsigned] [--sign-snapshot] [--leave-out-unsourced] [--source-tarball TARBALL] OUTPUT" >&2
    exit 2
}

# ---- Arguments --------------------------------------------------------------------
key=${DEGREESWAPPER_SIGNING_KEY:-}
sign_snapshot=false
unsigned=false
leave_out_unsourced=false
given_tarball=
output=
while (($#)); do
    case $1 in
    --key) (($# >= 2)) || usage; key=$2; shift 2 ;;
    --sign-snapshot) sign_snapshot=true; shift ;;
    --unsigned) unsigned=true; shift ;;
    --leave-out-unsourced) leave_out_unsourced=true; shift ;;
    --source-tarball) (($# >= 2)) || usage; given_tarball=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "make_release: unknown option $1" >&2; usage ;;
    *) [ -z "$output" ] || usage; output=$1; shift ;;
    esac
done
[ -n "$output" ] || usage
! $unsigned || [ -z "$key" ] || fail "--unsigned and a key ($key) contradict each other: give one"
! $unsigned || ! $sign_snapshot || fail "--unsigned and --sign-snapshot contradict each other: give one"

[ -d "$output" ] || fail "the output folder $output does not exist: make it, empty"
# Held to the end: a second release into the same folder would find it
# empty too, until the first one's files went in.
exec {output_lock}<"$output" || fail "the output folder $output cannot be read"
flock --nonblock "$output_lock" || fail "the output folder $output is taken by another release being made into it"
if [ -n "$(ls -A "$output")" ]; then
    fail "the output folder $output is not empty (it holds $(ls -A "$output" | head -3 | paste -sd ' ')...): give an empty one"
fi
[ -w "$output" ] || fail "the output folder $output is not writable"
output=$(realpath "$output")

# ---- The source -----------------------------------------------------------------------
# Each run has a work folder of its own. Once the builds have begun, a
# failure keeps it: its logs say what went wrong.
work=$(mktemp -d)
building=false
finished=false
cleanup() { # (no arguments)
    if $building && ! $finished; then
        echo "make_release: the work folder is kept, with each step's log in logs/: $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
mkdir "$work/dist" "$work/unpacked" "$work/logs"

if [ -n "$given_tarball" ]; then
    [ -f "$given_tarball" ] || fail "no source tarball $given_tarball"
    [[ $(basename "$given_tarball") == degreeswapper-*.tar.gz ]] ||
        fail "$given_tarball is not named degreeswapper-VERSION.tar.gz"
    cp "$given_tarball" "$work/dist/"
    tarball=$work/dist/$(basename "$given_tarball")
else
    command -v git >/dev/null || fail "missing tools: git (Debian package git)"
    # A tree unpacked inside some other checkout is not that checkout.
    [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ] ||
        fail "$source is no git checkout: to make the release again from its published source, name the tarball with --source-tarball"
    changes=$(git -C "$source" status --porcelain)
    [ -z "$changes" ] ||
        fail "the checkout has uncommitted changes, which the release would leave out: commit or remove them first:"$'\n'"$changes"
    tarball=$("$source"/packaging/release/source_tarball.sh "$work/dist")
fi
name=$(basename "$tarball" .tar.gz)
tar -xzf "$tarball" -C "$work/unpacked"
tree=$work/unpacked/$name
[ -f "$tree/CMakeLists.txt" ] || fail "$(basename "$tarball") holds no $name/CMakeLists.txt"
version=$(project_version VERSION "$tree/CMakeLists.txt")
release_date=$(project_version RELEASE_DATE "$tree/CMakeLists.txt")
[ "$name" = "degreeswapper-$version" ] || fail "$(basename "$tarball") holds version ${version:-none}, not the one its name gives"

# ---- Release or snapshot --------------------------------------------------------------
# The rule CMakeLists.txt applies, before anything is built: a version such
# as 1.0.1~rc1 would get through to the first build and fail there.
if [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    kind=release
elif [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+~dev$ ]]; then
    kind=snapshot
else
    fail "version ${version:-none} (CMakeLists.txt) is neither a release (MAJOR.MINOR.PATCH) nor a development version (MAJOR.MINOR.PATCH~dev)"
fi
project_key=$tree/debian/upstream/signing-key.asc

# A release's version is given, with one date, in every place a user or a
# distribution reads it (packaging/release/version_agreement.sh, which CI's
# tests apply to every commit); CMakeLists.txt fills in the rest.
if [ "$kind" = release ]; then
    disagreement_text=$(version_disagreements "$tree" "$version" "$release_date") || fail "the version's agreement could not be checked"
    disagreements=()
    [ -z "$disagreement_text" ] || mapfile -t disagreements <<<"$disagreement_text"
    if sed -n 1p "$tree/debian/changelog" | grep -q ') UNRELEASED;'; then
        disagreements+=("debian/changelog's newest entry is UNRELEASED, not for a distribution")
    fi
    if ((${#disagreements[@]})); then
        fail "version $version of $release_date (CMakeLists.txt) is a release, but:$(printf '\n  %s' "${disagreements[@]}")
packaging/release/set_version.sh $version $release_date sets them all"
    fi
    if [ -z "$given_tarball" ] && ! git -C "$source" tag --points-at HEAD | grep -qx "v$version"; then
        fail "the commit is not tagged v$version, the tag a release is published under: git tag -s v$version -m \"Degreeswapper $version\""
    fi
    # The address on SECURITY.md's Contact: line, not one of the names kept
    # for examples, and not the paragraph that says there is none.
    contact=$(sed -n 's/^Contact: *//p' "$tree/SECURITY.md" | head -1)
    address=$(grep -o '[^ *`<>:]*@[^ *`<>]*[^ *`<>.]' <<<"$contact" | head -1 || true)
    [ -n "$address" ] || fail "SECURITY.md gives no security contact: write a line \"Contact: ADDRESS\" there first"
    domain=${address##*@}
    domain=${domain,,}
    if [[ $domain == *.invalid || $domain == *.example || $domain =~ (^|\.)example\.(com|net|org)$ ]]; then
        fail "SECURITY.md gives no security contact, only the placeholder $address: write a real one there first"
    fi
    if grep -q 'No private contact is set up yet' "$tree/SECURITY.md"; then
        fail "SECURITY.md still says \"No private contact is set up yet\": remove that paragraph"
    fi
    [ -f "$project_key" ] ||
        fail "debian/upstream/signing-key.asc, the project's release key, is missing: export the key's public half there (gpg --export --armor --export-options export-minimal FINGERPRINT >debian/upstream/signing-key.asc), turn its lintian override into orig-tarball-missing-upstream-signature, commit, tag (docs/packaging.md, Making a release)"
fi

# ---- The key --------------------------------------------------------------------------
# Checked by signing a few bytes before anything is built: a release made
# for an hour and then not signed is no use. A release is checked with the
# project's key as a user checks it, with gpgv.
signing=false
if [ "$kind" = snapshot ] && ! $sign_snapshot; then
    [ -z "$key" ] || fail "$version is a development version: a key ($key) signs its snapshot only with --sign-snapshot"
elif [ "$kind" = release ] && $unsigned; then
    :
elif [ -n "$key" ] || { command -v gpg >/dev/null && gpg --batch --list-secret-keys --with-colons 2>/dev/null | grep -q '^sec'; }; then
    command -v gpg >/dev/null || fail "missing tools: gpg (Debian package gpg), to sign"
    signer=()
    key_name="gpg's default key"
    [ -z "$key" ] || { signer=(--local-user "$key"); key_name=$key; }
    echo "signing test" >"$work/signing-test"
    if ! gpg --batch --yes --armor --detach-sign "${signer[@]}" -o "$work/signing-test.asc" "$work/signing-test" \
        >"$work/logs/signing-test" 2>&1; then
        fail "the key $key_name cannot sign: $(grep -v '^gpg: using' "$work/logs/signing-test" | paste -sd ' ')"
    fi
    fingerprint=$(gpg --batch --status-fd 1 --verify "$work/signing-test.asc" "$work/signing-test" 2>/dev/null |
        awk '$2 == "VALIDSIG" { print $NF; exit }')
    if [ "$kind" = release ]; then
        command -v gpgv >/dev/null || fail "missing tools: gpgv (Debian package gpgv), to check the signature with the project's key"
        gpg --batch --dearmor <"$project_key" >"$work/project-key.gpg" 2>/dev/null ||
            fail "debian/upstream/signing-key.asc holds no OpenPGP key"
        if ! gpgv --keyring "$work/project-key.gpg" "$work/signing-test.asc" "$work/signing-test" >/dev/null 2>&1; then
            fail "the key $key_name ($fingerprint) is not the project's: debian/upstream/signing-key.asc holds $(
                gpg --batch --show-keys --with-colons "$project_key" 2>/dev/null | awk -F: '$1 == "pub" { p = 1; next } p && $1 == "fpr" { print $10; p = 0 }' | paste -sd ' ')"
        fi
    fi
    signing=true
elif [ "$kind" = release ]; then
    fail "no key to sign the release with (gpg has no secret key): name it with --key or DEGREESWAPPER_SIGNING_KEY, or give --unsigned"
else
    fail "no key to sign the snapshot with, as --sign-snapshot asks (gpg has no secret key): name it with --key or DEGREESWAPPER_SIGNING_KEY, or leave --sign-snapshot out"
fi

# ---- Tools --------------------------------------------------------------------------
# Checked after what was asked for, which needs only git, tar and gpg: a
# wrong request is told as such on any machine.
# Each tool the builds run, and the Debian package that brings it.
tools=(
    "cmake cmake" "make make" "g++ g++" "gzip gzip" "tar tar" "sha256sum coreutils"
    "dpkg-buildpackage dpkg-dev" "dh debhelper" "rpmbuild rpm"
    "x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64" "icotool icoutils" "groff groff-base"
    "clang clang" "wasm-ld lld" "wasm-opt binaryen" "node nodejs" "advdef advancecomp"
    "rsvg-convert librsvg2-bin" "zip zip" "aarch64-linux-gnu-g++ g++-aarch64-linux-gnu"
    "dpkg-deb dpkg" "rpm2cpio rpm" "cpio cpio")
[ -n "$given_tarball" ] || tools+=("git git")
! $signing || tools+=("gpg gpg")
missing=()
for entry in "${tools[@]}"; do
    command -v "${entry%% *}" >/dev/null || missing+=("${entry%% *} (Debian package ${entry#* })")
done
((${#missing[@]} == 0)) || fail "missing tools: ${missing[*]}"

# ---- Builds ---------------------------------------------------------------------------
# Shows the log of a step that failed, then fails; says how long each took.
step() { # NAME COMMAND...
    local step_name=$1 start=$SECONDS
    shift
    "$@" >"$work/logs/$step_name" 2>&1 || {
        tail -n 60 "$work/logs/$step_name"
        fail "$step_name failed: $*"
    }
    echo "$step_name: $((SECONDS - start)) s"
}

echo "making the $kind of degreeswapper $version ($release_date) from $(basename "$tarball")"
if ! $signing; then
    echo "it will not be signed"
elif [ "$kind" = release ]; then
    echo "signing it with $key_name, the project's key $fingerprint"
else
    echo "signing it with $key_name ($fingerprint), as a snapshot: any key may sign one, the project's or not"
fi
building=true
dist=$work/dist
builds=$work/builds
mkdir "$builds"

# The packages of the distributions, unpacked from the tarball by their own
# tools; their tests run in CI (tests/distribution_packages_check.sh).
step "Debian packages" env DEB_BUILD_OPTIONS=nocheck "$tree"/packaging/release/distribution_packages.sh debian "$tarball" "$builds/debian"
debian_version=$(sed -n '1s/^degreeswapper (\([^)]*\)).*/\1/p' "$tree/debian/changelog")
for file in "degreeswapper_${debian_version%-*}.orig.tar.gz" "degreeswapper_$debian_version.debian.tar.xz" \
    "degreeswapper_$debian_version.dsc" "degreeswapper_${debian_version}_amd64.deb"; do
    [ -f "$builds/debian/$file" ] || fail "dpkg-buildpackage made no $file"
    cp "$builds/debian/$file" "$dist/"
done
buildinfo=degreeswapper_${debian_version}_amd64.buildinfo
[ -f "$builds/debian/$buildinfo" ] || fail "dpkg-buildpackage made no $buildinfo"
# Its own words, such as waiting for another build of this version, reach
# the terminal as well as its log.
rpm_packages() { # RPMBUILD_OPTION...
    # Written to the descriptor itself: /dev/fd/N opens the terminal or
    # pipe again, which another user than its owner may not.
    { "$tree"/packaging/release/distribution_packages.sh rpm "$tarball" "$builds/rpm" "$@" 2>&1 1>&3 3>&- |
        while IFS= read -r line; do printf '%s\n' "$line"; printf '%s\n' "$line" >&"$terminal"; done; } 3>&1
}
step "RPM packages" rpm_packages --nocheck --without check
cp "$builds"/rpm/SRPMS/degreeswapper-*.src.rpm "$builds"/rpm/RPMS/x86_64/degreeswapper-"$version"-*.x86_64.rpm "$dist/"

# cmake's own builds, each in a folder of its own beside the unpacked tree.
zip_build() { # FOLDER TOOLCHAIN
    cmake -S "$tree" -B "$1" --toolchain "$2" && cmake --build "$1" -j2 && (cd "$1" && cpack -G ZIP)
}
linux_build() { # FOLDER [CMAKE_OPTION...]
    local folder=$1
    shift
    cmake -S "$tree" -B "$folder" -DDEGREESWAPPER_STATIC=ON "$@" && cmake --build "$folder" -j2 --target linux_tarball
}
step "Windows zip" zip_build "$builds/windows" "$tree/cmake/x86_64-w64-mingw32.cmake"
step "web zip" zip_build "$builds/web" "$tree/cmake/wasm32-wasi.cmake"
step "Linux tarball (x86_64)" linux_build "$builds/linux-x86_64"
step "Linux tarball (aarch64)" linux_build "$builds/linux-aarch64" --toolchain "$tree/cmake/aarch64-linux-gnu.cmake"
for file in "$builds/windows/degreeswapper-$version-win64.zip" "$builds/web/degreeswapper-$version-web.zip" \
    "$builds/linux-x86_64/degreeswapper-$version-x86_64-linux.tar.gz" \
    "$builds/linux-aarch64/degreeswapper-$version-aarch64-linux.tar.gz"; do
    [ -f "$file" ] || fail "the build made no $(basename "$file")"
    # Each of these builds writes its SBOM beside what it makes.
    [ -f "$file.cdx.json" ] || fail "the build made no $(basename "$file").cdx.json"
    cp "$file" "$file.cdx.json" "$dist/"
done

# ---- The C library's source -------------------------------------------------------------
# The static programs hold glibc, whose licence asks that its complete
# source go with them: the Debian source package each tarball's SBOM names
# (packaging/notices/linked_libraries.cmake), at that exact version, fetched with
# apt-get through a configuration of the release's own, its lists and
# cache in the work folder, the machine's apt setup untouched. Debian's
# archive keeps every version a package's Built-Using names, as the cross
# toolchain's libc6-dev names the glibc it was built from.
c_library_sources() { # SBOM...: each Debian source NAME=VERSION the SBOMs name, once
    grep -ho '"pkg:deb/debian/[^"@]*@[^"?]*?arch=source"' "$@" |
        sed 's|^"pkg:deb/debian/\([^@]*\)@\([^?]*\)?arch=source"$|\1=\2|; s/%2B/+/g; s/%3A/:/g; s/%25/%/g' | sort -u
}
fetch_c_library_sources() { # FOLDER NAME=VERSION...: the sources' files into FOLDER, and in FOLDER/missing those not to be had
    local folder=$1 apt=$work/apt codename
    shift
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "no VERSION_CODENAME in /etc/os-release: which Debian is this?"; return 1; }
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$folder"
    cat >"$apt/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $codename-security main
SOURCES
    local options=(-q -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Dir::State::status=/dev/null
        -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
    apt-get "${options[@]}" update || { echo "apt-get could not read Debian's source lists"; return 1; }
    local source
    : >"$folder/missing"
    for source in "$@"; do
        (cd "$folder" && apt-get "${options[@]}" source --download-only "$source") || echo "$source" >>"$folder/missing"
    done
}
start=$SECONDS
mapfile -t c_library_sources < <(c_library_sources "$dist"/*-linux.tar.gz.cdx.json)
((${#c_library_sources[@]})) || fail "the Linux tarballs' SBOMs name no C library source: the release would hold glibc without it"
command -v apt-get >/dev/null || fail "missing tools: apt-get (Debian package apt), to fetch ${c_library_sources[*]}"
step "C library sources" fetch_c_library_sources "$builds/c-library-sources" "${c_library_sources[@]}"
mapfile -t unsourced <"$builds/c-library-sources/missing"
left_out=()
if ((${#unsourced[@]})); then
    $leave_out_unsourced || fail "Debian's archive did not give the whole source of ${unsourced[*]}, linked into a static program: no release without it (see logs/C library sources; --leave-out-unsourced leaves out the tarballs that hold it instead)"
    for sbom_file in "$dist"/*-linux.tar.gz.cdx.json; do
        for source in "${unsourced[@]}"; do
            [[ " $(c_library_sources "$sbom_file" | paste -sd ' ') " == *" $source "* ]] || continue
            left_out+=("$(basename "$sbom_file" .cdx.json)")
            rm -- "$sbom_file" "${sbom_file%.cdx.json}"
            break
        done
    done
    echo "left out ${left_out[*]}: Debian's archive did not give the whole source of ${unsourced[*]}, the C library in it"
    mapfile -t c_library_sources < <(c_library_sources /dev/null "$dist"/*-linux.tar.gz.cdx.json 2>/dev/null || true)
fi
c_library_files=()
for source in "${c_library_sources[@]}"; do
    source_version=${source#*=}
    dsc=$builds/c-library-sources/${source%%=*}_${source_version#*:}.dsc
    [ -f "$dsc" ] || fail "the source of ${source/=/ } is not to be had: apt-get gave no $(basename "$dsc"), so the static programs cannot be released with their C library's source"
    # The .dsc and the files it names, beside it.
    for file in "$(basename "$dsc")" $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* \(.*\)$/\1/p' "$dsc"); do
        cp "$builds/c-library-sources/$file" "$dist/"
        c_library_files+=("$file")
    done
done
echo "C library sources (${c_library_sources[*]}): $((SECONDS - start)) s"

# ---- SBOMs ----------------------------------------------------------------------------
# A CycloneDX document beside each file (packaging/notices/sbom.cmake): the zips'
# and the Linux tarballs' were written by their builds, from the linker's
# maps, and are kept; the packages' are read from the program inside each;
# the source archives' (the project's, Debian's and rpm's, and the C
# library's) list every file.
sbom() { # MODE ARTEFACT [CMAKE_OPTION...]
    local mode=$1 artefact=$2
    shift 2
    cmake -DMODE="$mode" -DARTEFACT="$artefact" -DPROGRAM=degreeswapper -DVERSION="$version" -DRELEASE_DATE="$release_date" \
        -DSOURCE_DIR="$tree" -DOUTPUT="$artefact.cdx.json" "$@" -P "$tree/packaging/notices/sbom.cmake"
}
# The program inside a .deb or .rpm.
unpacked_program() { # PACKAGE
    local folder
    folder=$work/programs/$(basename "$1")
    mkdir -p "$folder"
    case $1 in
    *.deb) dpkg-deb -x "$1" "$folder" ;;
    *.rpm) (cd "$folder" && rpm2cpio "$1" | cpio -id --quiet) ;;
    esac
    echo "$folder/usr/bin/degreeswapper"
}
start=$SECONDS
for file in "$dist"/*; do
    case $file in
    *.cdx.json | *-win64.zip | *-web.zip | *-linux.tar.gz) ;;
    *.deb | *.x86_64.rpm) step "SBOM of $(basename "$file")" sbom package "$file" -DEXECUTABLE="$(unpacked_program "$file")" ;;
    *)
        # The C library's source is not the project's: its files state their licences.
        licence=()
        [[ " ${c_library_files[*]} " != *" $(basename "$file") "* ]] || licence=(-DLICENCE=)
        step "SBOM of $(basename "$file")" sbom source "$file" "${licence[@]}"
        ;;
    esac
done
for file in "$dist"/*; do
    [[ $file == *.cdx.json ]] || [ -f "$file.cdx.json" ] || fail "no SBOM for $(basename "$file")"
done
echo "SBOMs: $((SECONDS - start)) s"

# ---- Checksums and signatures -----------------------------------------------------------
# The Debian build's record of the packages and the toolchain that built
# them goes beside the packages; a record of the build, it has no SBOM.
cp "$builds/debian/$buildinfo" "$dist/"
# SHA256SUMS names every file but the signatures, which no two signings make
# alike, so that a rebuild gives the same SHA256SUMS.
(cd "$dist" && sha256sum -- * >"$work/SHA256SUMS")
mv "$work/SHA256SUMS" "$dist/"
if $signing; then
    for file in "$tarball" "$dist/SHA256SUMS"; do
        gpg --batch --yes --armor --detach-sign "${signer[@]}" -o "$file.asc" "$file" 2>"$work/logs/signing" ||
            { cat "$work/logs/signing"; fail "gpg could not sign $(basename "$file")"; }
    done
    if [ "$kind" = release ]; then
        # The key users check with, beside the files it signed.
        cp "$project_key" "$dist/signing-key.asc"
        signed="signed $(basename "$tarball") and SHA256SUMS with $key_name, the project's key $fingerprint (signing-key.asc)"
    else
        signed="signed $(basename "$tarball") and SHA256SUMS with $key_name ($fingerprint), as a snapshot: any key may sign one, the project's or not"
    fi
elif [ "$kind" = snapshot ]; then
    signed="signed nothing: $version is a development version (--sign-snapshot signs its snapshot)"
else
    signed="signed nothing, as --unsigned asked"
fi

# ---- Into the output folder ---------------------------------------------------------------
step publishing "$tree"/packaging/release/publish_release.sh "$dist" "$output"
finished=true
((${#left_out[@]} == 0)) || signed+="; left out ${left_out[*]}, whose C library's source Debian's archive did not give"
echo "the $kind of degreeswapper $version is in $output: $(ls "$output" | wc -l) files; $signed"
