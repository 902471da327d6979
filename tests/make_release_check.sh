#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the last commit's release with packaging/make_release.sh, signed
# with a throwaway key made for the run (no passphrase, in a temporary
# GNUPGHOME), and checks it as a user would: every file against SHA256SUMS
# with sha256sum -c, no file that SHA256SUMS does not name, both signatures
# with gpgv against the exported public key alone, and every SBOM through
# CycloneDX's validator and against what its file holds (tests/sbom_check.js
# --release). Then that one changed byte in any file fails
# sha256sum -c, and a changed SHA256SUMS or tarball fails its signature.
# Last, the release made again from its source tarball alone, unpacked with
# no git history, in another folder, under another umask and time zone and,
# when run as root, as user id 65534: every file but the signatures must
# have the same bytes. A development version is signed as a snapshot
# (--sign-snapshot). Uncommitted changes are refused: commit first.
# Needs every tool the release command names, gnupg, gpgv and npm ci's
# packages (the SBOM validator).
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
trap 'gpgconf --kill gpg-agent 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$GNUPGHOME"
start=$SECONDS

# ---- The release, signed with a throwaway key ---------------------------------------------
gpg --batch --quiet --passphrase '' --quick-gen-key 'Degreeswapper release check <release-check@example.org>' ed25519 sign 1d 2>/dev/null
fingerprint=$(gpg --batch --with-colons --list-secret-keys release-check@example.org 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
gpg --batch --export "$fingerprint" >"$work/public-key.gpg"
version=$(sed -n 's/^set(DEGREESWAPPER_VERSION \([^ )]*\))$/\1/p' "$source/CMakeLists.txt")
snapshot=()
[[ $version != *~dev ]] || snapshot=(--sign-snapshot)
release=$work/release
mkdir "$release"
step=$SECONDS
(umask 022 && TZ=Pacific/Kiritimati "$source"/packaging/make_release.sh "${snapshot[@]}" --key "$fingerprint" "$release")
echo "the release made: $((SECONDS - step)) s"
echo "its files:"
(cd "$release" && LC_ALL=C ls -l --time-style=+ | awk 'NR > 1 { printf "  %10d  %s\n", $5, $NF }')
echo "SHA256SUMS:"
sed 's/^/  /' "$release/SHA256SUMS"

# ---- Checked as a user would -------------------------------------------------------------------
(cd "$release" && sha256sum -c --strict SHA256SUMS)
listed=$(sed 's/^[0-9a-f]\{64\}  //' "$release/SHA256SUMS" | LC_ALL=C sort)
present=$(cd "$release" && LC_ALL=C ls | grep -vx -e SHA256SUMS -e '.*\.asc')
[ "$listed" = "$present" ] ||
    { echo "SHA256SUMS and the folder differ:"; diff <(echo "$listed") <(echo "$present") || true; exit 1; }
tarball=$(cd "$release" && echo degreeswapper-"$version".tar.gz)
for signed in SHA256SUMS "$tarball"; do
    [ -f "$release/$signed.asc" ] || { echo "no signature $signed.asc"; exit 1; }
    gpgv --keyring "$work/public-key.gpg" "$release/$signed.asc" "$release/$signed"
done
[ "$(cd "$release" && LC_ALL=C ls ./*.asc | wc -l)" -eq 2 ] || { echo "signatures other than the two: $(ls "$release"/*.asc)"; exit 1; }

# Every file has its SBOM, and each passes CycloneDX's own validator and
# says what its file holds: each program's libraries as its NOTICES names
# them, the source tarball's files with their hashes, the packages'
# libraries, and the C library's source, which must be in the release.
for file in $listed; do
    [[ $file == *.cdx.json ]] || [ -f "$release/$file.cdx.json" ] || { echo "no SBOM for $file"; exit 1; }
done
node "$source/tests/sbom_check.js" --release "$release"/*.cdx.json
echo "every file has its SBOM, each valid CycloneDX 1.5 and true to what its file holds"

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
    'umask 077 && cd "$1" && packaging/make_release.sh --source-tarball "../$2" ../release' \
    rebuild "$tree" "$tarball"
echo "made again from $tarball: $((SECONDS - step)) s"
again=$work/a/second/release
compared=0 differing=()
for file in $(cd "$release" && LC_ALL=C ls | grep -v '\.asc$'); do
    cmp -s "$release/$file" "$again/$file" || differing+=("$file")
    compared=$((compared + 1))
done
((${#differing[@]} == 0)) || { echo "made again from $tarball, these differ: ${differing[*]}"; exit 1; }
[ "$(cd "$again" && LC_ALL=C ls)" = "$(cd "$release" && LC_ALL=C ls | grep -v '\.asc$')" ] ||
    { echo "made again, the release has other files:"; ls "$again"; exit 1; }
echo "made again from $tarball alone (umask 077, TZ America/Adak, user $second_user, another folder, no git): the same bytes of all $compared files"
echo "the release check: $((SECONDS - start)) s"
