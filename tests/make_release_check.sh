#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a real release of the last commit's version, as a maintainer does,
# in a scratch clone: a development version is bumped to its release with
# packaging/release/set_version.sh, SECURITY.md gets a test contact, a throwaway key
# made for the run (no passphrase, in a temporary GNUPGHOME) becomes the
# project's key in debian/upstream/signing-key.asc, its lintian override
# turns into the orig tarball signature's, and the commit is tagged; then packaging/release/make_release.sh makes the
# release, signed with that key, the files watched as they arrive
# (SHA256SUMS.asc and SHA256SUMS last). It is checked as a user would:
# every file against SHA256SUMS with sha256sum -c, no file that SHA256SUMS
# does not name, both signatures with gpgv against the published key alone,
# every SBOM through CycloneDX's validator and against what its file holds
# (tests/sbom_check.js --release), and the
# commands of README.md's "Checking a download", taken from it as written,
# on a few downloaded files, with the system's tools and with BusyBox's.
# Then that one changed byte in any file fails sha256sum -c, and a changed
# SHA256SUMS or tarball fails its signature, the README's commands
# included. Last, the release made again from its source tarball alone,
# unpacked with no git history, in another folder, under another umask and
# time zone and, when run as root, as user id 65534, unsigned: every file
# but the signatures, the key and the .buildinfo (the record of the build
# itself) must have the same bytes, and SHA256SUMS but the .buildinfo's line.
# Uncommitted changes are refused: commit first.
# Needs every tool the release command names, gnupg, gpgv, devscripts (dch),
# inotify-tools, busybox and npm ci's packages (the SBOM validator).
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
. "$source/packaging/release/project_version.sh"
. "$source/tests/release_test_helpers.sh"
work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
watcher=
trap '[ -z "$watcher" ] || kill "$watcher" 2>/dev/null; gpgconf --kill gpg-agent 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$GNUPGHOME"
start=$SECONDS
[ -z "$(git -C "$source" status --porcelain)" ] || { echo "uncommitted changes, which the release would leave out: commit first"; exit 1; }

# ---- The maintainer's steps, in a scratch clone -------------------------------------------
# As docs/packaging.md's "Making a release" gives them.
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=release-check@example.org GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=release-check@example.org
gpg --batch --quiet --passphrase '' --quick-gen-key 'Degreeswapper release check <release-check@example.org>' ed25519 sign 1d 2>/dev/null
fingerprint=$(gpg --batch --with-colons --list-secret-keys release-check@example.org 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
clone=$work/clone
git clone -q --no-checkout "$source" "$clone"
git -C "$clone" checkout -q "$(git -C "$source" rev-parse HEAD)"
version=$(project_version VERSION "$clone/CMakeLists.txt")
release_date=$(project_version RELEASE_DATE "$clone/CMakeLists.txt")
(
    cd "$clone"
    if [[ $version == *~dev ]]; then
        packaging/release/set_version.sh "${version%~dev}" "$release_date"
    fi
    sed -i 's/[^ *`]*@[^ *`]*\.invalid/security@degreeswapper.test/; /^No private contact is set up yet/,/^$/d' SECURITY.md
    gpg --export --armor --export-options export-minimal "$fingerprint" >debian/upstream/signing-key.asc
    sed -i 's/^debian-watch-file-pubkey-file-is-missing$/orig-tarball-missing-upstream-signature/' debian/source/lintian-overrides
    git add -A && git commit -qm "Release ${version%~dev}"
    git -c user.signingkey="$fingerprint" tag -s "v${version%~dev}" -m "Degreeswapper ${version%~dev}"
)
version=${version%~dev}
echo "the clone bumped to $version of $release_date, tagged v$version, with the key $fingerprint as the project's"

# ---- The release ----------------------------------------------------------------------------
# Watched as its files arrive.
release=$work/release
mkdir "$release"
start_watching "$release" "$work"
step=$SECONDS
(cd "$clone" && umask 022 && TZ=Pacific/Kiritimati packaging/release/make_release.sh --key "$fingerprint" --leave-out-unsourced "$release") | tee "$work/said"
echo "the release made: $((SECONDS - step)) s"
grep -q "^the release of degreeswapper $version is in .*; signed .* with $fingerprint, the project's key $fingerprint (signing-key.asc)\(; left out .*\)\?$" "$work/said" ||
    { echo "the last line does not name the project's key $fingerprint"; exit 1; }
# A mirror that lacks a C library's source makes the release leave out the
# tarballs that hold it, which is the command's to decide and say; the
# check goes on with what was released, but the source's own path must run.
if left_out=$(grep -o '; left out .*$' "$work/said"); then
    echo "# ${left_out#; }"
fi
ls "$release"/*-linux.tar.gz >/dev/null 2>&1 ||
    { echo "no Linux tarball was released, so nothing here checks the C library's source beside one"; exit 1; }
count=$(ls "$release" | wc -l)
for _ in $(seq 100); do
    (($(wc -l <"$work/arrivals") >= count)) && break
    sleep 0.1
done
kill "$watcher" && wait "$watcher" 2>/dev/null || true
watcher=
[ "$(tail -2 "$work/arrivals" | paste -sd ' ')" = "SHA256SUMS.asc SHA256SUMS" ] ||
    { echo "the files arrived in this order, not with SHA256SUMS.asc and SHA256SUMS last:"; cat "$work/arrivals"; exit 1; }
echo "its files, in the order they arrived, SHA256SUMS.asc and SHA256SUMS last:"
while read -r file; do
    printf '  %10d  %s\n' "$(stat -c %s "$release/$file")" "$file"
done <"$work/arrivals"
echo "SHA256SUMS:"
sed 's/^/  /' "$release/SHA256SUMS"

# ---- Checked as a user would -------------------------------------------------------------------
(cd "$release" && sha256sum -c --strict SHA256SUMS)
listed=$(sed 's/^[0-9a-f]\{64\}  //' "$release/SHA256SUMS" | LC_ALL=C sort)
present=$(cd "$release" && LC_ALL=C ls | grep -vx -e SHA256SUMS -e '.*\.asc')
[ "$listed" = "$present" ] ||
    { echo "SHA256SUMS and the folder differ:"; diff <(echo "$listed") <(echo "$present") || true; exit 1; }
tarball=degreeswapper-$version.tar.gz
cmp "$release/signing-key.asc" "$clone/debian/upstream/signing-key.asc" ||
    { echo "signing-key.asc is not debian/upstream/signing-key.asc"; exit 1; }
gpg --batch --dearmor <"$release/signing-key.asc" >"$work/public-key.gpg"
for signed in SHA256SUMS "$tarball"; do
    [ -f "$release/$signed.asc" ] || { echo "no signature $signed.asc"; exit 1; }
    gpgv --keyring "$work/public-key.gpg" "$release/$signed.asc" "$release/$signed"
done
[ "$(cd "$release" && LC_ALL=C ls ./*.asc | paste -sd ' ')" = "./SHA256SUMS.asc ./$tarball.asc ./signing-key.asc" ] ||
    { echo "other .asc files than the two signatures and the key: $(ls "$release"/*.asc)"; exit 1; }
[ -f "$release/degreeswapper_$version-1_amd64.buildinfo" ] || { echo "no .buildinfo beside the packages"; exit 1; }

# Every file but the build's record has its SBOM, and each passes
# CycloneDX's own validator and says what its file holds: each program's
# libraries as its NOTICES names them, the source tarball's files with their
# hashes, the packages' libraries, and the C library's source, which must be
# in the release.
for file in $listed; do
    [[ $file == *.cdx.json || $file == *.buildinfo ]] || [ -f "$release/$file.cdx.json" ] || { echo "no SBOM for $file"; exit 1; }
done
node "$source/tests/sbom_check.js" --release "$release"/*.cdx.json
echo "every file has its SBOM, each valid CycloneDX 1.5 and true to what its file holds"

# README.md's commands, as written, in a folder of a few downloaded files:
# with this system's tools, then with BusyBox's sha256sum and grep, which
# have no --ignore-missing. Each says OK for each file, gpgv a good
# signature, gpg --show-keys the project's fingerprint.
commands=$(sed -n '/^## Checking a download$/,/^## /p' "$source/README.md" | sed -n '/^```$/,/^```$/p' | sed '1d;$d')
[ -n "$commands" ] || { echo "README.md's \"Checking a download\" has no commands"; exit 1; }
mkdir "$work/busybox" "$work/downloads"
busybox --install -s "$work/busybox"
downloads=("$tarball" "degreeswapper-$version-x86_64-linux.tar.gz" "degreeswapper_$version-1_amd64.deb")
# Runs the README's commands in the downloads' folder with SHELL; prints what they said; fails as they fail.
readme_check() { # SHELL [PATH]
    (cd "$work/downloads" && env PATH="${2:-$PATH}" $1 -ec "$commands" 2>&1)
}
cp "$release"/{SHA256SUMS,SHA256SUMS.asc,signing-key.asc} "${downloads[@]/#/$release/}" "$work/downloads/"
for shell in "sh" "busybox sh"; do
    path=$PATH
    [ "$shell" = sh ] || path=$work/busybox:$PATH
    said=$(readme_check "$shell" "$path") || { echo "README.md's commands fail under $shell:"; echo "$said"; exit 1; }
    grep -q "^ *$fingerprint$" <<<"$said" || { echo "README.md's commands under $shell do not show the fingerprint $fingerprint:"; echo "$said"; exit 1; }
    grep -q '^gpgv: Good signature' <<<"$said" || { echo "README.md's commands under $shell report no good signature:"; echo "$said"; exit 1; }
    for file in "${downloads[@]}"; do
        grep -qx "$file: OK" <<<"$said" || { echo "README.md's commands under $shell do not say $file: OK:"; echo "$said"; exit 1; }
    done
    rm -f "$work/downloads/signing-key.gpg"
done
[ "$(readlink "$work/busybox/sha256sum")" = "$(command -v busybox)" ] || { echo "BusyBox's sha256sum is not $work/busybox/sha256sum"; exit 1; }
echo "README.md's commands check ${downloads[*]} with this system's tools and with BusyBox's"

# ---- Tampered with ---------------------------------------------------------------------------------
# Flips the bits of the byte at the middle of FILE: done twice, the file is as it was.
flip_byte() { # FILE
    local offset byte
    offset=$(($(stat -c %s "$1") / 2))
    byte=$(od -An -tu1 -j "$offset" -N1 "$1" | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 255)))" | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
}
for file in $listed; do
    flip_byte "$release/$file"
    if report=$(cd "$release" && sha256sum -c --quiet SHA256SUMS 2>&1); then
        echo "sha256sum -c passes with a byte of $file changed"
        exit 1
    fi
    [ "$report" = "$file: FAILED"$'\n'"sha256sum: WARNING: 1 computed checksum did NOT match" ] ||
        { echo "sha256sum -c, with a byte of $file changed, says:"$'\n'"$report"; exit 1; }
    flip_byte "$release/$file"
done
echo "one changed byte in any of the $(wc -w <<<"$listed") files fails sha256sum -c, naming it"
for signed in SHA256SUMS "$tarball"; do
    flip_byte "$release/$signed"
    if gpgv --keyring "$work/public-key.gpg" "$release/$signed.asc" "$release/$signed" 2>"$work/gpgv"; then
        echo "gpgv accepts a changed $signed"
        exit 1
    fi
    grep -q 'BAD signature' "$work/gpgv" || { cat "$work/gpgv"; echo "gpgv did not call the changed $signed's signature bad"; exit 1; }
    flip_byte "$release/$signed"
done
echo "a changed SHA256SUMS and a changed $tarball fail their signatures: BAD signature"
# And the README's commands refuse a changed download, and a changed SHA256SUMS.
for changed in "$tarball" SHA256SUMS; do
    flip_byte "$work/downloads/$changed"
    if said=$(readme_check sh); then
        echo "README.md's commands pass with a byte of $changed changed:"; echo "$said"; exit 1
    fi
    case $changed in
    SHA256SUMS) grep -q 'BAD signature' <<<"$said" ;;
    *) grep -qx "$changed: FAILED" <<<"$said" ;;
    esac || { echo "README.md's commands, with a byte of $changed changed, say:"; echo "$said"; exit 1; }
    flip_byte "$work/downloads/$changed"
done
echo "README.md's commands refuse a changed $tarball (FAILED) and a changed SHA256SUMS (BAD signature)"
(cd "$release" && sha256sum -c --quiet SHA256SUMS)

# ---- Made again from the source tarball -------------------------------------------------------
# Unpacked with no git history, by another user, in another folder.
second_user=$EUID
((EUID != 0)) || second_user=65534
chmod 711 "$work"
mkdir -p "$work/a/second" "$work/a/second/release"
cp "$release/$tarball" "$work/a/second/"
tar -xzf "$work/a/second/$tarball" -C "$work/a/second"
tree=$work/a/second/degreeswapper-$version
as_user=()
if ((second_user != EUID)); then
    chown -R "$second_user:$second_user" "$work/a"
    as_user=(setpriv --reuid="$second_user" --regid="$second_user" --clear-groups)
fi
step=$SECONDS
"${as_user[@]}" env -u GNUPGHOME HOME="$work/a/second" TZ=America/Adak bash -c \
    'umask 077 && cd "$1" && packaging/release/make_release.sh --unsigned --leave-out-unsourced --source-tarball "../$2" ../release' \
    rebuild "$tree" "$tarball"
echo "made again from $tarball: $((SECONDS - step)) s"
again=$work/a/second/release
# The .buildinfo records the build itself, its day and machine: it differs,
# and so does its line of SHA256SUMS.
compared=0 differing=()
for file in $(cd "$release" && LC_ALL=C ls | grep -v -e '\.asc$' -e '\.buildinfo$' -e '^SHA256SUMS$'); do
    cmp -s "$release/$file" "$again/$file" || differing+=("$file")
    compared=$((compared + 1))
done
cmp -s <(grep -v '\.buildinfo$' "$release/SHA256SUMS") <(grep -v '\.buildinfo$' "$again/SHA256SUMS") || differing+=("SHA256SUMS (but the .buildinfo's line)")
((${#differing[@]} == 0)) || { echo "made again from $tarball, these differ: ${differing[*]}"; exit 1; }
[ "$(cd "$again" && LC_ALL=C ls)" = "$(cd "$release" && LC_ALL=C ls | grep -v '\.asc$')" ] ||
    { echo "made again, the release has other files:"; ls "$again"; exit 1; }
echo "made again from $tarball alone, unsigned (umask 077, TZ America/Adak, user $second_user, another folder, no git): the same bytes of all $compared files and of SHA256SUMS but the .buildinfo's line"
echo "the release check: $((SECONDS - start)) s"
