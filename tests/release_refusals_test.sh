#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What packaging/make_release.sh refuses, one row each, in a clone of the
# last commit: the output folder missing or not empty, uncommitted changes,
# a release version that the changelogs, NEWS.md and the metainfo do not
# all give with one date, a key that cannot sign (unknown, or public only),
# a key named for a development snapshot without --sign-snapshot, and a
# missing tool. Each must stop with status 1 and its own message, and leave
# the output folder as it was and no folder of its own behind. The refusals
# all come before anything is built, so the rows take seconds.
# Usage: release_refusals_test.sh SOURCE_DIR
# Needs git and gpg (gnupg).
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'GNUPGHOME=$work/keys gpgconf --kill gpg-agent 2>/dev/null; GNUPGHOME=$work/public-keys gpgconf --kill gpg-agent 2>/dev/null; rm -rf "$work"' EXIT
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org

# ---- Fixtures ------------------------------------------------------------------------
# A clone of the last commit; each row changes a copy of it.
git clone -q --no-checkout "$source" "$work/clone"
git -C "$work/clone" checkout -q "$(git -C "$source" rev-parse HEAD)"
version=$(sed -n 's/^set(DEGREESWAPPER_VERSION \([^ )]*\))$/\1/p' "$work/clone/CMakeLists.txt")
next=${version%~dev}

# Makes the clone's version the release NEXT of DATE in every file that
# names it; then changes what the row wants different.
make_release_version() { # DATE
    local debian_date rpm_date
    debian_date=$(date -u -d "$1" '+%a, %d %b %Y %H:%M:%S +0000')
    rpm_date=$(date -u -d "$1" '+%a %b %d %Y')
    sed -i "s/^set(DEGREESWAPPER_VERSION .*/set(DEGREESWAPPER_VERSION $next)/;
        s/^set(DEGREESWAPPER_RELEASE_DATE .*/set(DEGREESWAPPER_RELEASE_DATE $1)/" CMakeLists.txt
    sed -i "0,/^## .*/s//## $next ($1)/" NEWS.md
    sed -i "1s/.*/degreeswapper ($next-1) unstable; urgency=medium/;
        0,/^ -- .*/s/  [A-Z][a-z][a-z], .*/  $debian_date/" debian/changelog
    sed -i "s/^Version: .*/Version:        $next/;
        /^%changelog$/{n;s/^\* ... ... .. .... \(.*\) - .*/* $rpm_date \1 - $next-1/}" packaging/degreeswapper.spec
}
commit() { git add -A && git commit -qm "row"; }

# Keys: one that signs, its public half alone in another keyring.
export GNUPGHOME=$work/keys
mkdir -m 700 "$GNUPGHOME" "$work/public-keys"
gpg --batch --quiet --passphrase '' --quick-gen-key 'Release Test <release-test@example.org>' ed25519 sign never 2>/dev/null
gpg --batch --quiet --export release-test@example.org | GNUPGHOME=$work/public-keys gpg --batch --quiet --import 2>/dev/null

# PATH with each of its folders that holds TOOL replaced by a folder of
# links to all its other programs.
path_without() { # TOOL
    local entry folder path=() count=0
    IFS=: read -ra entries <<<"$PATH"
    for entry in "${entries[@]}"; do
        if [ -e "$entry/$1" ]; then
            count=$((count + 1))
            folder=$work/path-without-$1-$count
            mkdir "$folder"
            ln -s "$entry"/* "$folder/"
            rm "$folder/$1"
            entry=$folder
        fi
        path+=("$entry")
    done
    (IFS=:; echo "${path[*]}")
}

# ---- Rows -----------------------------------------------------------------------------
# name | change to the clone (run in it) | output folder: missing, empty or
# holding | environment and options before the folder | the message's words
rows=$(cat <<'END'
output folder missing|-|missing|-|the output folder .*/out does not exist
output folder not empty|-|holding|-|the output folder .*/out is not empty (it holds notes.txt
tracked file changed|echo changed >>README.md|empty|-|uncommitted changes.*README.md
untracked file added|echo 'int x;' >src/extra.cpp|empty|-|uncommitted changes.*?? src/extra.cpp
NEWS.md's date differs|make_release_version 2026-12-20 && sed -i '0,/^## .*/s/(2026-12-20)/(2026-12-21)/' NEWS.md && commit|empty|-|is a release, but:.*NEWS.md gives NEXT 2026-12-21, not NEXT 2026-12-20
debian/changelog's date differs|make_release_version 2026-12-20 && sed -i '0,/^ -- /s/Sun, 20 Dec/Mon, 21 Dec/' debian/changelog && commit|empty|-|debian/changelog gives NEXT 2026-12-21, not NEXT 2026-12-20
the recipe's %changelog names another version|make_release_version 2026-12-20 && sed -i '/^%changelog$/{n;s/ - NEXT-1$/ - 9.9.9-1/}' packaging/degreeswapper.spec && commit|empty|-|the RPM recipe's %changelog gives 9.9.9 2026-12-20, not NEXT 2026-12-20
the metainfo's newest release is another|make_release_version 2026-12-20 && sed -i '0,/<release version="[^"]*" date="[^"]*"/s//<release version="NEXT" date="2026-12-19"/' data/io.github.degreeswapper.degreeswapper.metainfo.xml.in && commit|empty|-|the metainfo gives NEXT 2026-12-19, not NEXT 2026-12-20
debian/changelog still UNRELEASED|make_release_version 2026-12-20 && sed -i '1s/ unstable;/ UNRELEASED;/' debian/changelog && commit|empty|-|newest entry is UNRELEASED
an unknown key for a release|make_release_version 2026-12-20 && commit|empty|DEGREESWAPPER_SIGNING_KEY=nobody@example.org|the key nobody@example.org cannot sign
a key without its secret half|make_release_version 2026-12-20 && commit|empty|GNUPGHOME=PUBLIC_KEYS --key release-test@example.org|the key release-test@example.org cannot sign
a key for a snapshot without --sign-snapshot|-|empty|--key release-test@example.org|is a development version: a key (release-test@example.org) signs its snapshot only with --sign-snapshot
an unknown key for a signed snapshot|-|empty|--sign-snapshot --key nobody@example.org|the key nobody@example.org cannot sign
rpmbuild missing, for a release whose files agree|make_release_version 2026-12-20 && commit|empty|PATH=WITHOUT_RPMBUILD|missing tools: .*rpmbuild (Debian package rpm)
END
)

# Whether TEXT holds PATTERN's parts, literal text between ".*", in order.
matches() { # TEXT PATTERN
    local text=$1 rest=$2 part
    while :; do
        part=${rest%%.\**}
        [[ $text == *"$part"* ]] || return 1
        text=${text#*"$part"}
        [[ $rest == *'.*'* ]] || return 0
        rest=${rest#*'.*'}
    done
}

faults=0
while IFS='|' read -r name change folder arguments message; do
    row=$work/row
    rm -rf "$row"
    mkdir -p "$row/tmp"
    cp -a "$work/clone" "$row/clone"
    if [ "$change" != - ]; then
        (cd "$row/clone" && eval "${change//NEXT/$next}") >/dev/null
    fi
    case $folder in
    empty) mkdir "$row/out" ;;
    holding) mkdir "$row/out" && echo mine >"$row/out/notes.txt" ;;
    esac
    before=$(cd "$row" && find out -printf '%p %s\n' 2>/dev/null | sort || true)
    environment=() options=()
    if [ "$arguments" != - ]; then
        for argument in $arguments; do
            argument=${argument//PUBLIC_KEYS/$work/public-keys}
            [[ $argument != *WITHOUT_RPMBUILD* ]] || argument=${argument//WITHOUT_RPMBUILD/$(path_without rpmbuild)}
            if [[ $argument == [A-Z]*=* ]]; then environment+=("$argument"); else options+=("$argument"); fi
        done
    fi
    status=0
    said=$(cd "$row/clone" && env TMPDIR="$row/tmp" "${environment[@]}" packaging/make_release.sh "${options[@]}" "$row/out" 2>&1) ||
        status=$?
    after=$(cd "$row" && find out -printf '%p %s\n' 2>/dev/null | sort || true)
    expected=${message//NEXT/$next}
    if ((status != 1)); then
        echo "$name: status $status, not 1; it said:"$'\n'"$said"
        faults=$((faults + 1))
    elif ! matches "$said" "make_release: .*$expected"; then
        echo "$name: the message is not '$expected' but:"$'\n'"$said"
        faults=$((faults + 1))
    elif [ "$before" != "$after" ]; then
        echo "$name: the output folder was"$'\n'"$before"$'\n'"and is now"$'\n'"$after"
        faults=$((faults + 1))
    elif [ -n "$(ls -A "$row/tmp")" ]; then
        echo "$name: left behind in its temporary folder: $(ls -A "$row/tmp")"
        faults=$((faults + 1))
    else
        echo "$name: refused: $(grep -m1 '^make_release:' <<<"$said")"
    fi
done <<<"$rows"
((faults == 0))
