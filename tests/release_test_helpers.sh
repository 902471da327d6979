# SPDX-License-Identifier: MIT
# Sourced by the tests of the release's scripts (release_refusals_test.sh,
# set_version_test.sh, make_release_check.sh): what more than one of them
# sets up. Needs packaging/release/project_version.sh sourced first.

# Clones SOURCE's last commit into CLONE and, where its version is a
# release, makes it the next development version, committed; prints that
# development version. The caller's GIT_* identity signs the commit.
development_clone() { # SOURCE CLONE
    local version major minor patch
    # Called as $(...), where set -e does not hold: each step fails the call.
    git clone -q --no-checkout "$1" "$2" || return 1
    git -C "$2" checkout -q "$(git -C "$1" rev-parse HEAD)" || return 1
    version=$(project_version VERSION "$2/CMakeLists.txt")
    [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(~dev)?$ ]] || { echo "CMakeLists.txt's version is \"$version\"" >&2; return 1; }
    if [[ $version != *~dev ]]; then
        IFS=. read -r major minor patch <<<"$version"
        version=$major.$minor.$((patch + 1))~dev
        sed -i "s/^set(DEGREESWAPPER_VERSION .*/set(DEGREESWAPPER_VERSION $version)/" "$2/CMakeLists.txt" || return 1
        git -C "$2" commit -qam "development version" || return 1
    fi
    echo "$version"
}

# Starts inotifywait on FOLDER, writing the names of the files that arrive
# there, one a line, to WORK/arrivals, and sets watcher to its process id,
# for the caller to kill; fails when it has not started within 10 s.
start_watching() { # FOLDER WORK
    inotifywait -m -e moved_to,create --format %f "$1" >"$2/arrivals" 2>"$2/watching" &
    watcher=$!
    for _ in $(seq 100); do
        ! grep -q 'Watches established' "$2/watching" || break
        sleep 0.1
    done
    grep -q 'Watches established' "$2/watching" || { cat "$2/watching"; echo "inotifywait did not start within 10 s"; return 1; }
}
