#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# packaging/release/set_version.sh, in a clone of the last commit as a development
# version, with this checkout's set_version.sh: a release other than the
# development version's, a next development version not above the release,
# a day that does not exist and dch failing must each stop with status 1
# and its own message before any file changes; the release and then the
# next development version must go through.
# Usage: set_version_test.sh SOURCE_DIR
# Needs git and dch (devscripts).
set -euo pipefail
source=$(realpath "$1")
. "$source/packaging/release/project_version.sh"
. "$source/tests/release_test_helpers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org
export LC_ALL=C

version=$(development_clone "$source" "$work/clone")
cp "$source/packaging/release/set_version.sh" "$source/packaging/release/project_version.sh" "$work/clone/packaging/release/"
cd "$work/clone"
git add packaging/release && git commit -qm "this checkout's set_version.sh" >/dev/null || true
release=${version%~dev}
IFS=. read -r major minor patch <<<"$release"
later=$major.$minor.$((patch + 2))
next=$major.$minor.$((patch + 1))~dev

# A dch that fails as dch does, on stderr.
mkdir "$work/failing-dch"
printf '#!/bin/sh\necho "dch: fatal error: FAKE failure" >&2\nexit 1\n' >"$work/failing-dch/dch"
chmod +x "$work/failing-dch/dch"

# name | set_version.sh run first, or - | PATH=FAILING_DCH or - | arguments |
# its refusal's words, or "sets"
rows=$(cat <<'END'
an earlier release|-|-|0.9.0 2026-12-20|CMakeLists.txt gives VERSION, whose release is RELEASE, not 0.9.0
a later release|-|-|LATER 2026-12-20|CMakeLists.txt gives VERSION, whose release is RELEASE, not LATER
a day that does not exist|-|-|RELEASE 2026-02-30|2026-02-30 is not a day written YYYY-MM-DD
dch failing|-|PATH=FAILING_DCH|RELEASE 2026-12-20|dch: fatal error: FAKE failure
the release|-|-|RELEASE 2026-12-20|sets
the next development version no later than the release|RELEASE 2026-12-20|-|RELEASE~dev 2026-12-21|RELEASE~dev does not come after RELEASE
the next development version|RELEASE 2026-12-20|-|NEXT 2026-12-21|sets
END
)

faults=0
while IFS='|' read -r name first environment arguments expected; do
    fill() { # TEXT
        local text=${1//LATER/$later}
        text=${text//NEXT/$next}
        text=${text//VERSION/$version}
        echo "${text//RELEASE/$release}"
    }
    git reset -q --hard && git clean -qfdx
    [ "$first" = - ] || packaging/release/set_version.sh $(fill "$first") >/dev/null
    before=$(git status --porcelain && git diff)
    environment=${environment/FAILING_DCH/$work/failing-dch:$PATH}
    [ "$environment" != - ] || environment=
    status=0
    said=$(env $environment packaging/release/set_version.sh $(fill "$arguments") 2>&1) || status=$?
    after=$(git status --porcelain && git diff)
    expected=$(fill "$expected")
    if [ "$expected" = sets ]; then
        set -- $(fill "$arguments")
        if ((status != 0)) || ! grep -qx "set(DEGREESWAPPER_VERSION $1)" CMakeLists.txt; then
            echo "$name: status $status, CMakeLists.txt gives $(grep '^set(DEGREESWAPPER_VERSION' CMakeLists.txt); it said:"$'\n'"$said"
            faults=$((faults + 1))
        else
            echo "$name: $said"
        fi
    elif ((status != 1)) || [[ $said != *"$expected"* ]]; then
        echo "$name: status $status, not 1, or no '$expected'; it said:"$'\n'"$said"
        faults=$((faults + 1))
    elif [ "$before" != "$after" ]; then
        echo "$name: refused, but the checkout changed:"$'\n'"$after"
        faults=$((faults + 1))
    else
        echo "$name: refused: $said"
    fi
done <<<"$rows"
((faults == 0))
