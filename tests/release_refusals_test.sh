#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What packaging/release/make_release.sh refuses, one row each, in a clone of the
# last commit made ready for a release (version, dates, security contact,
# the project's key, the tag): the output folder missing, not empty,
# holding only hidden files or locked by another run; uncommitted
# changes; a version neither
# MAJOR.MINOR.PATCH nor ~dev; a release whose NEWS.md, changelogs, recipe or
# metainfo disagree with CMakeLists.txt (debian/changelog's entry dated
# other than its day's midnight in UTC too), whose commit is untagged, whose
# security contact is missing, no address, a placeholder or said to be
# none, whose project key is missing, or that
# has no key, a key not in the project's file, or one that cannot sign; a key
# named for a snapshot without --sign-snapshot; --unsigned with a key or
# with --sign-snapshot; --sign-snapshot with no key; a missing tool. Each must
# stop with status 1 and its own message, and leave the output folder as it
# was and no folder of its own behind. A fake dpkg-buildpackage on PATH fails
# at the first build step, so a refusal that is gone fails the row at once
# (the other build tools, where missing, are stubs that never run);
# rows that must pass every check (a release with the project's key or
# --unsigned, snapshots)
# must reach it, keep their work folder and say where.
# Then packaging/release/publish_release.sh: the files arrive with SHA256SUMS.asc
# and SHA256SUMS last (inotifywait), a file of another run is never
# replaced, a move that fails takes back every file that had gone in, and
# an output folder not empty is refused. Then the RPM build waiting for
# another one's lock says so, and gives up in time.
# Usage: release_refusals_test.sh SOURCE_DIR
# Needs git, gpg (gnupg) and inotifywait (inotify-tools).
set -euo pipefail
source=$(realpath "$1")
. "$source/packaging/release/project_version.sh"
. "$source/tests/release_test_helpers.sh"
work=$(mktemp -d)
watcher=
# Stops the gpg-agent of every keyring the test made; the rows start them.
stop_agents() { # (no arguments)
    local home
    for home in keys public-keys other-only no-keys; do
        [ ! -d "$work/$home" ] || gpgconf --homedir "$work/$home" --kill gpg-agent 2>/dev/null || true
    done
}
trap '[ -z "$watcher" ] || kill "$watcher" 2>/dev/null; stop_agents; rm -rf "$work"' EXIT
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org
export LC_ALL=C

# ---- Fixtures ------------------------------------------------------------------------
# Keys: the project's, which signs, its public half alone in another
# keyring; another that signs; and an empty keyring.
export GNUPGHOME=$work/keys
mkdir -m 700 "$GNUPGHOME" "$work/public-keys" "$work/no-keys"
gpg --batch --quiet --passphrase '' --quick-gen-key 'Release Test <release-test@example.org>' ed25519 sign never 2>/dev/null
gpg --batch --quiet --passphrase '' --quick-gen-key 'Other <other@example.org>' ed25519 sign never 2>/dev/null
gpg --batch --quiet --export release-test@example.org | GNUPGHOME=$work/public-keys gpg --batch --quiet --import 2>/dev/null
mkdir -m 700 "$work/other-only"
gpg --batch --quiet --export-secret-keys other@example.org | GNUPGHOME=$work/other-only gpg --batch --quiet --import 2>/dev/null
project_fingerprint=$(gpg --batch --with-colons --list-keys release-test@example.org 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')

# A clone of the last commit, as a development version tagged dev-state,
# then made the release NEXT of 2026-12-20 in every file that names it,
# with a security contact and the project's key, committed and tagged
# vNEXT. Each row changes a copy of it.
version=$(development_clone "$source" "$work/clone")
cd "$work/clone"
git tag dev-state
next=${version%~dev}
debian_date=$(date -u -d 2026-12-20 '+%a, %d %b %Y %H:%M:%S +0000')
rpm_date=$(date -u -d 2026-12-20 '+%a %b %d %Y')
sed -i "s/^set(DEGREESWAPPER_VERSION .*/set(DEGREESWAPPER_VERSION $next)/;
    s/^set(DEGREESWAPPER_RELEASE_DATE .*/set(DEGREESWAPPER_RELEASE_DATE 2026-12-20)/" CMakeLists.txt
sed -i "0,/^## .*/s//## $next (2026-12-20)/" NEWS.md
sed -i "1s/.*/degreeswapper ($next-1) unstable; urgency=medium/;
    0,/^ -- .*/s/  [A-Z][a-z][a-z], .*/  $debian_date/" debian/changelog
sed -i "s/^Version: .*/Version:        $next/;
    /^%changelog$/{n;s/^\* ... ... .. .... \(.*\) - .*/* $rpm_date \1 - $next-1/}" packaging/degreeswapper.spec
sed -i 's/[^ *`]*@[^ *`]*\.invalid/security@degreeswapper.test/; /^No private contact is set up yet/,/^$/d' SECURITY.md
gpg --batch --export --armor --export-options export-minimal "$project_fingerprint" >debian/upstream/signing-key.asc
git add -A && git commit -qm "release" && git tag "v$next"
cd "$work"
commit() { git add -A && git commit -qm "row" && git tag -f "v$next" >/dev/null; }

# The first build step fails at once, loudly, in every row. Every other
# tool make_release.sh asks for that this machine lacks is a stub, never
# run, so that the rows reach that step where only the base packages are.
mkdir "$work/fake-tools"
printf '#!/bin/sh\necho "FAKE dpkg-buildpackage: the build began"\nexit 97\n' >"$work/fake-tools/dpkg-buildpackage"
chmod +x "$work/fake-tools/dpkg-buildpackage"
stubbed=()
for tool in $(sed -n '/^tools=(/,/)$/p; /tools+=(/p' "$source/packaging/release/make_release.sh" | grep -o '"[^" ]* ' | tr -d '"'); do
    [ ! -e "$work/fake-tools/$tool" ] && ! command -v "$tool" >/dev/null || continue
    printf '#!/bin/sh\necho "FAKE %s: a stub ran"\nexit 98\n' "$tool" >"$work/fake-tools/$tool"
    chmod +x "$work/fake-tools/$tool"
    stubbed+=("$tool")
done
((${#stubbed[@]} == 0)) || echo "stubs for the tools this machine lacks: ${stubbed[*]}"
export PATH=$work/fake-tools:$PATH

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
# name | change to the clone (run in it) | output folder: missing, empty,
# holding, hidden or locked (as by another run) | environment and options before the folder | the
# refusal's words, or "builds: " and words said before the first build step
rows=$(cat <<'END'
output folder missing|-|missing|--key release-test@example.org|the output folder .*/out does not exist
output folder not empty|-|holding|--key release-test@example.org|the output folder .*/out is not empty (it holds notes.txt
output folder holding only a hidden file|-|hidden|--key release-test@example.org|the output folder .*/out is not empty (it holds .keep
output folder taken by another release|-|locked|--key release-test@example.org|the output folder .*/out is taken by another release being made into it
tracked file changed|echo changed >>README.md|empty|--key release-test@example.org|uncommitted changes.*README.md
untracked file added|echo 'int x;' >src/extra.cpp|empty|--key release-test@example.org|uncommitted changes.*?? src/extra.cpp
a release candidate's version|sed -i 's/^set(DEGREESWAPPER_VERSION .*/set(DEGREESWAPPER_VERSION NEXT~rc1)/' CMakeLists.txt && commit|empty|--key release-test@example.org|version NEXT~rc1 (CMakeLists.txt) is neither a release (MAJOR.MINOR.PATCH) nor a development version
a version with a suffix|sed -i 's/^set(DEGREESWAPPER_VERSION .*/set(DEGREESWAPPER_VERSION NEXT-rc1)/' CMakeLists.txt && commit|empty|--key release-test@example.org|version NEXT-rc1 (CMakeLists.txt) is neither a release
NEWS.md's date differs|sed -i '0,/^## .*/s/(2026-12-20)/(2026-12-21)/' NEWS.md && commit|empty|--key release-test@example.org|is a release, but:.*NEWS.md gives NEXT 2026-12-21, not NEXT 2026-12-20.*packaging/release/set_version.sh NEXT 2026-12-20 sets them all
debian/changelog's date differs|sed -i '0,/^ -- /s/Sun, 20 Dec/Mon, 21 Dec/' debian/changelog && commit|empty|--key release-test@example.org|debian/changelog gives NEXT 2026-12-21, not NEXT 2026-12-20
debian/changelog's entry at 19:00 -0800, not midnight UTC|sed -i '0,/^ -- /s/Sun, 20 Dec 2026 00:00:00 +0000/Sun, 20 Dec 2026 19:00:00 -0800/' debian/changelog && commit|empty|--key release-test@example.org|debian/changelog's first entry of NEXT is dated Sun, 20 Dec 2026 19:00:00 -0800, not Sun, 20 Dec 2026 00:00:00 +0000, its day's midnight in UTC
debian/changelog names another version|sed -i '1s/(NEXT-1)/(9.9.9-1)/' debian/changelog && commit|empty|--key release-test@example.org|debian/changelog gives 9.9.9 2026-12-20, not NEXT 2026-12-20
the recipe's %changelog names another version|sed -i '/^%changelog$/{n;s/ - NEXT-1$/ - 9.9.9-1/}' packaging/degreeswapper.spec && commit|empty|--key release-test@example.org|the RPM recipe's %changelog gives 9.9.9 2026-12-20, not NEXT 2026-12-20
the recipe's %changelog names another day|sed -i '/^%changelog$/{n;s/^\* Sun Dec 20 2026 /* Mon Dec 21 2026 /}' packaging/degreeswapper.spec && commit|empty|--key release-test@example.org|the RPM recipe's %changelog gives NEXT 2026-12-21, not NEXT 2026-12-20
the recipe's Version is stale|sed -i 's/^Version: .*/Version:        9.9.9/' packaging/degreeswapper.spec && commit|empty|--key release-test@example.org|the RPM recipe's Version is 9.9.9, not NEXT
the metainfo's newest release has another date|sed -i '0,/<release version="[^"]*" date="[^"]*"/s//<release version="NEXT" date="2026-12-19"/' data/io.github.degreeswapper.degreeswapper.metainfo.xml.in && commit|empty|--key release-test@example.org|the metainfo gives NEXT 2026-12-19, not NEXT 2026-12-20
the metainfo's newest release is another version|sed -i '0,/<release version="[^"]*" date="[^"]*"/s//<release version="9.9.9" date="2026-12-20"/' data/io.github.degreeswapper.degreeswapper.metainfo.xml.in && commit|empty|--key release-test@example.org|the metainfo gives 9.9.9 2026-12-20, not NEXT 2026-12-20
debian/changelog still UNRELEASED|sed -i '1s/ unstable;/ UNRELEASED;/' debian/changelog && commit|empty|--key release-test@example.org|newest entry is UNRELEASED
the commit not tagged|git tag -d vNEXT|empty|--key release-test@example.org|the commit is not tagged vNEXT.*git tag -s vNEXT
the tag on another commit|git commit -q --allow-empty -m later|empty|--key release-test@example.org|the commit is not tagged vNEXT
the placeholder security contact|git checkout -q dev-state -- SECURITY.md && commit|empty|--key release-test@example.org|SECURITY.md gives no security contact, only the placeholder security@degreeswapper.invalid
no Contact: line|sed -i '/^Contact:/d' SECURITY.md && commit|empty|--key release-test@example.org|SECURITY.md gives no security contact: write a line "Contact: ADDRESS" there first
a contact that is no address|sed -i 's/^Contact: .*/Contact: none yet/' SECURITY.md && commit|empty|--key release-test@example.org|SECURITY.md gives no security contact: write a line
a contact at example.org|sed -i 's/^Contact: .*/Contact: **security@example.org**/' SECURITY.md && commit|empty|--key release-test@example.org|SECURITY.md gives no security contact, only the placeholder security@example.org
the paragraph saying there is no contact|git checkout -q dev-state -- SECURITY.md && sed -i 's/[^ *`]*@[^ *`]*\.invalid/security@degreeswapper.test/' SECURITY.md && commit|empty|--key release-test@example.org|SECURITY.md still says "No private contact is set up yet": remove that paragraph
no project key|git rm -q debian/upstream/signing-key.asc && commit|empty|--key release-test@example.org|debian/upstream/signing-key.asc, the project's release key, is missing: export.*gpg --export --armor
no project key, unsigned|git rm -q debian/upstream/signing-key.asc && commit|empty|--unsigned|debian/upstream/signing-key.asc, the project's release key, is missing
a key not the project's|-|empty|--key other@example.org|the key other@example.org (.*) is not the project's: debian/upstream/signing-key.asc holds PROJECT_FINGERPRINT
gpg's default key not the project's|-|empty|GNUPGHOME=OTHER_ONLY|the key gpg's default key (.*) is not the project's
no key for a release|-|empty|GNUPGHOME=NO_KEYS|no key to sign the release with (gpg has no secret key): name it with --key or DEGREESWAPPER_SIGNING_KEY, or give --unsigned
an unknown key for a release|-|empty|DEGREESWAPPER_SIGNING_KEY=nobody@example.org|the key nobody@example.org cannot sign
a key without its secret half|-|empty|GNUPGHOME=PUBLIC_KEYS --key release-test@example.org|the key release-test@example.org cannot sign
--unsigned with a key|-|empty|--unsigned --key release-test@example.org|--unsigned and a key (release-test@example.org) contradict each other
--unsigned with --sign-snapshot|git checkout -q dev-state|empty|--unsigned --sign-snapshot|--unsigned and --sign-snapshot contradict each other: give one
--sign-snapshot with no key|git checkout -q dev-state|empty|GNUPGHOME=NO_KEYS --sign-snapshot|no key to sign the snapshot with, as --sign-snapshot asks (gpg has no secret key)
a key for a snapshot without --sign-snapshot|git checkout -q dev-state|empty|--key release-test@example.org|is a development version: a key (release-test@example.org) signs its snapshot only with --sign-snapshot
an unknown key for a signed snapshot|git checkout -q dev-state|empty|--sign-snapshot --key nobody@example.org|the key nobody@example.org cannot sign
rpmbuild missing, for a release whose files agree|-|empty|PATH=WITHOUT_RPMBUILD --key release-test@example.org|missing tools: .*rpmbuild (Debian package rpm)
a release with the project's key|-|empty|--key release-test@example.org|builds: making the release of degreeswapper NEXT (2026-12-20).*signing it with release-test@example.org, the project's key PROJECT_FINGERPRINT
a release unsigned|-|empty|GNUPGHOME=NO_KEYS --unsigned|builds: making the release of degreeswapper NEXT.*it will not be signed
a snapshot|git checkout -q dev-state|empty|GNUPGHOME=NO_KEYS|builds: making the snapshot of degreeswapper NEXT~dev.*it will not be signed
a snapshot signed with a key not the project's|git checkout -q dev-state|empty|--sign-snapshot --key other@example.org|builds: making the snapshot of degreeswapper NEXT~dev.*signing it with other@example.org (.*), as a snapshot: any key may sign one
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
    hidden) mkdir "$row/out" && touch "$row/out/.keep" ;;
    locked) mkdir "$row/out" && exec {held}<"$row/out" && flock "$held" ;;
    esac
    before=$(cd "$row" && find out -printf '%p %s\n' 2>/dev/null | sort || true)
    environment=() options=()
    if [ "$arguments" != - ]; then
        for argument in $arguments; do
            argument=${argument//PUBLIC_KEYS/$work/public-keys}
            argument=${argument//OTHER_ONLY/$work/other-only}
            argument=${argument//NO_KEYS/$work/no-keys}
            [[ $argument != *WITHOUT_RPMBUILD* ]] || argument=${argument//WITHOUT_RPMBUILD/$(path_without rpmbuild)}
            if [[ $argument == [A-Z]*=* ]]; then environment+=("$argument"); else options+=("$argument"); fi
        done
    fi
    status=0
    said=$(cd "$row/clone" && env TMPDIR="$row/tmp" "${environment[@]}" packaging/release/make_release.sh "${options[@]}" "$row/out" 2>&1) ||
        status=$?
    [ "$folder" != locked ] || exec {held}<&-
    after=$(cd "$row" && find out -printf '%p %s\n' 2>/dev/null | sort || true)
    expected=${message//NEXT/$next}
    expected=${expected//PROJECT_FINGERPRINT/$project_fingerprint}
    left=$(ls -A "$row/tmp")
    if [[ $expected == 'builds: '* ]]; then
        # Past every check, the fake dpkg-buildpackage stops it; the work
        # folder stays, with the step's log, named.
        kept=$(sed -n 's/^make_release: the work folder is kept, with each step.s log in logs\/: //p' <<<"$said")
        if ! matches "$said" "${expected#builds: }.*FAKE dpkg-buildpackage: the build began"; then
            echo "$name: did not reach the build after '${expected#builds: }'; it said:"$'\n'"$said"
            faults=$((faults + 1))
        elif [ -z "$kept" ] || [ "$kept" != "$row/tmp/$left" ] || ! grep -q FAKE "$kept/logs/Debian packages"; then
            echo "$name: the failed build's work folder (in $row/tmp: ${left:-nothing}) is not the one named with its log; it said:"$'\n'"$said"
            faults=$((faults + 1))
        elif [ "$before" != "$after" ]; then
            echo "$name: the output folder was"$'\n'"$before"$'\n'"and is now"$'\n'"$after"
            faults=$((faults + 1))
        else
            echo "$name: passed the checks: $(grep -m1 '^signing it\|^it will not' <<<"$said")"
        fi
        continue
    fi
    if ((status != 1)); then
        echo "$name: status $status, not 1; it said:"$'\n'"$said"
        faults=$((faults + 1))
    elif ! matches "$said" "make_release: .*$expected"; then
        echo "$name: the message is not '$expected' but:"$'\n'"$said"
        faults=$((faults + 1))
    elif [ "$before" != "$after" ]; then
        echo "$name: the output folder was"$'\n'"$before"$'\n'"and is now"$'\n'"$after"
        faults=$((faults + 1))
    elif [ -n "$left" ]; then
        echo "$name: left behind in its temporary folder: $left"
        faults=$((faults + 1))
    else
        echo "$name: refused: $(grep -m1 '^make_release:' <<<"$said")"
    fi
done <<<"$rows"

# ---- Into the output folder ----------------------------------------------------------
# packaging/release/publish_release.sh on a release of four files, the output
# folder watched: SHA256SUMS.asc and SHA256SUMS arrive last, in that
# order. Then with another run's SHA256SUMS turning up just before that
# move (a fake mv puts it there): it must stay as it was, and every file
# go back. Then into a folder not empty: nothing moves.
publish() { # FOLDER OUTPUT
    "$source"/packaging/release/publish_release.sh "$1" "$2"
}
mkdir -p "$work/publish/made" "$work/publish/out"
for file in degreeswapper-1.0.0.tar.gz degreeswapper-1.0.0.tar.gz.asc SHA256SUMS SHA256SUMS.asc signing-key.asc; do
    echo "$file" >"$work/publish/made/$file"
done
start_watching "$work/publish/out" "$work"
publish "$work/publish/made" "$work/publish/out"
for _ in $(seq 100); do
    (($(wc -l <"$work/arrivals") >= 5)) && break
    sleep 0.1
done
kill "$watcher" && wait "$watcher" 2>/dev/null || true
watcher=
arrivals=$(paste -sd ' ' "$work/arrivals")
if [[ $arrivals != *' SHA256SUMS.asc SHA256SUMS' ]] || [ "$(wc -w <<<"$arrivals")" != 5 ]; then
    echo "publishing: the files arrived in the order $arrivals, not with SHA256SUMS.asc and SHA256SUMS last"
    faults=$((faults + 1))
else
    echo "publishing: the files arrived in the order $arrivals"
fi
mv "$work/publish/out"/* "$work/publish/made/"
mkdir "$work/racing-mv"
printf '#!/bin/sh\ncase "$*" in */out/SHA256SUMS) echo "another run" >"%s/publish/out/SHA256SUMS" ;; esac\nexec %s "$@"\n' \
    "$work" "$(command -v mv)" >"$work/racing-mv/mv"
chmod +x "$work/racing-mv/mv"
status=0
said=$(PATH=$work/racing-mv:$PATH publish "$work/publish/made" "$work/publish/out" 2>&1) || status=$?
if ((status != 1)) || [ "$(ls -A "$work/publish/out")" != SHA256SUMS ] || [ "$(cat "$work/publish/out/SHA256SUMS")" != "another run" ] ||
    [ "$(ls "$work/publish/made" | wc -l)" != 5 ]; then
    echo "publishing with another run's SHA256SUMS turning up: status $status, the output folder holds $(ls -A "$work/publish/out" | paste -sd ' ') (SHA256SUMS: $(cat "$work/publish/out/SHA256SUMS")), the release's folder $(ls "$work/publish/made" | paste -sd ' '); it said:"$'\n'"$said"
    faults=$((faults + 1))
else
    echo "publishing with another run's SHA256SUMS turning up: refused, every file taken back: $(grep -m1 publish_release: <<<"$said")"
fi
status=0
said=$(publish "$work/publish/made" "$work/publish/out" 2>&1) || status=$?
if ((status != 1)) || [ "$(ls -A "$work/publish/out")" != SHA256SUMS ] || [ "$(ls "$work/publish/made" | wc -l)" != 5 ] ||
    [[ $said != *"out is not empty (it holds SHA256SUMS...)"* ]]; then
    echo "publishing into a folder not empty: status $status, the output folder holds $(ls -A "$work/publish/out" | paste -sd ' '), the release's folder $(ls "$work/publish/made" | paste -sd ' '); it said:"$'\n'"$said"
    faults=$((faults + 1))
else
    echo "publishing into a folder not empty: refused: $said"
fi

# ---- The RPM build's turn ------------------------------------------------------------
# packaging/release/distribution_packages.sh rpm, while another build of the same
# version holds the lock: it must say on stderr that it waits, and after
# DEGREESWAPPER_RPM_LOCK_TIMEOUT give up, naming the lock and the folder
# (one that waits on is stopped after 2 min).
lock_version=0.0.0+lock$$
lock_top=/tmp/degreeswapper-rpmbuild-$lock_version
: >"$work/degreeswapper-$lock_version.tar.gz"
: >>"$lock_top.lock"
exec {rpm_lock}<"$lock_top.lock"
flock "$rpm_lock"
status=0
DEGREESWAPPER_RPM_LOCK_TIMEOUT=1 timeout 120 "$source"/packaging/release/distribution_packages.sh rpm "$work/degreeswapper-$lock_version.tar.gz" \
    "$work/rpm" >"$work/rpm-out" 2>"$work/rpm-err" || status=$?
exec {rpm_lock}<&-
rm -f "$lock_top.lock"
said=$(cat "$work/rpm-err")
if ((status != 1)) || ! matches "$said" "waiting up to 1 s for another rpmbuild of $lock_version, which holds $lock_top.lock, to finish with $lock_top.*still holds $lock_top.lock after 1 s: $lock_top is its folder"; then
    echo "the RPM build with the lock held: status $status; it said on stderr:"$'\n'"$said"$'\n'"and on stdout:"$'\n'"$(cat "$work/rpm-out")"
    faults=$((faults + 1))
else
    echo "the RPM build with the lock held: $(paste -sd ' ' <<<"$said")"
fi

# ---- Nothing left running ------------------------------------------------------------
# Every gpg-agent the rows started must go with stop_agents: one left
# behind outlives its deleted folder.
stop_agents
agents() { # prints the agents whose folder is in the test's
    local file
    for file in $(grep -las -- "$work/" /proc/[0-9]*/cmdline | xargs -r grep -las gpg-agent); do
        tr '\0' ' ' 2>/dev/null <"$file" && echo
    done
}
deadline=$((SECONDS + 30))
while [ -n "$(agents)" ] && ((SECONDS < deadline)); do
    sleep 0.2
done
left=$(agents)
if [ -n "$left" ]; then
    echo "gpg-agents left running 30 s after they were stopped:"$'\n'"$left"
    faults=$((faults + 1))
else
    echo "no gpg-agent left running"
fi
((faults == 0))
