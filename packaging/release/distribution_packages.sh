#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the distributions' packages from a source tarball as their own
# tools do, into FOLDER:
#   debian: the tarball copied to degreeswapper_VERSION.orig.tar.gz, unpacked
#     and built by dpkg-buildpackage, unsigned (the .dsc, the .debian.tar.xz,
#     the .deb, the .buildinfo and the .changes beside the orig tarball);
#   rpm: rpmbuild -ta on the tarball, which holds the RPM recipe; what it
#     makes is moved into FOLDER (SRPMS/, RPMS/ARCH/ and BUILD/).
# Both take their dates from their changelogs, so that one tarball gives the
# same bytes in any folder, at any time, under any umask and time zone: dpkg
# does so by itself; rpmbuild is told to, with the build host's name left
# out and the source RPM's files owned by root whoever builds it, as
# Fedora's build system tells it. DEB_BUILD_OPTIONS (nocheck) and
# rpmbuild's own options after the folder (--nocheck) pass through. The
# build's log is FOLDER/build.log, whose end is shown when the build fails.
# Usage: packaging/release/distribution_packages.sh debian|rpm TARBALL FOLDER [RPMBUILD_OPTION...]
set -euo pipefail
kind=$1
tarball=$(realpath "$2")
folder=$3
shift 3
mkdir -p "$folder"
folder=$(realpath "$folder")
name=$(basename "$tarball" .tar.gz)
version=${name#degreeswapper-}

# Shows the log of a step that failed, then fails.
run_logged() { # LOG COMMAND...
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -n 80 "$log"; echo "failed: $*"; exit 1; }
}

case $kind in
debian)
    cp "$tarball" "$folder/degreeswapper_$version.orig.tar.gz"
    (cd "$folder" && tar xzf "degreeswapper_$version.orig.tar.gz" &&
        cd "$name" && run_logged "$folder/build.log" dpkg-buildpackage -us -uc -j2)
    ;;
rpm)
    # The source RPM's header holds the recipe's scripts as run, with the
    # paths of rpmbuild's folder and of the tarball in them: both are one
    # fixed path, as in Fedora's build system, so that a build elsewhere
    # gives the same bytes. Builds of one version take turns there, each
    # waiting up to DEGREESWAPPER_RPM_LOCK_TIMEOUT seconds (30 min) for the
    # one before, saying so on stderr: the lock is the kernel's, so it goes
    # with a build that was stopped. What such a build left in the folder
    # goes when the next one takes it, if the same user runs it; another
    # user's stays theirs in /tmp, whose sticky bit keeps it from anyone else,
    # and the build stops, naming it.
    top=/tmp/degreeswapper-rpmbuild-$version
    timeout=${DEGREESWAPPER_RPM_LOCK_TIMEOUT:-1800}
    # Opened for reading, so that a lock file another user made (the
    # release check's rebuild runs as another user) is still one to share.
    [ -e "$top.lock" ] || : >>"$top.lock"
    exec {lock}<"$top.lock"
    if ! flock --nonblock "$lock"; then
        echo "distribution_packages: waiting up to $timeout s for another rpmbuild of $version, which holds $top.lock, to finish with $top" >&2
        flock --timeout "$timeout" "$lock" || {
            echo "distribution_packages: another rpmbuild of $version still holds $top.lock after $timeout s: $top is its folder; end that build or wait for it" >&2
            exit 1
        }
    fi
    rm -rf "$top" 2>/dev/null || true
    [ ! -e "$top" ] || {
        echo "distribution_packages: $top, left by a stopped build of $(stat -c %U "$top"), cannot be removed by $(id -un): its owner or root must remove it" >&2
        exit 1
    }
    mkdir -m 755 "$top"
    trap 'rm -rf "$top"' EXIT
    mkdir "$top/SOURCES"
    cp "$tarball" "$top/SOURCES/"
    # --nodeps: the RPM database of a Debian machine holds none of the build
    # dependencies, which are Debian's packages here.
    status=0
    rpmbuild -ta --nodeps --define "_topdir $top" \
        --define "source_date_epoch_from_changelog 1" --define "use_source_date_epoch_as_buildtime 1" \
        --define "clamp_mtime_to_source_date_epoch 1" --define "_buildhost reproducible" \
        --define "_srcdefattr (-,root,root)" \
        "$@" "$top/SOURCES/$(basename "$tarball")" >"$folder/build.log" 2>&1 || status=$?
    for made in SRPMS RPMS BUILD; do
        [ ! -d "$top/$made" ] || mv "$top/$made" "$folder/"
    done
    ((status == 0)) || { tail -n 80 "$folder/build.log"; echo "failed: rpmbuild -ta"; exit 1; }
    ;;
*)
    echo "usage: $0 debian|rpm TARBALL FOLDER [RPMBUILD_OPTION...]"
    exit 2
    ;;
esac
