#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the distributions' packages from a source tarball as their own
# tools do, into FOLDER:
#   debian: the tarball copied to degreeswapper_VERSION.orig.tar.gz, unpacked
#     and built by dpkg-buildpackage, unsigned (the .dsc, the .debian.tar.xz,
#     the .deb, the .buildinfo and the .changes beside the orig tarball);
#   rpm: rpmbuild -ta on the tarball, which holds the RPM recipe, with
#     FOLDER as its top folder (SRPMS/ and RPMS/ARCH/).
# Both take their dates from their changelogs, so that one tarball gives the
# same bytes in any folder, at any time, under any umask and time zone: dpkg
# does so by itself; rpmbuild is told to, with the build host's name left
# out, as Fedora's build system tells it. DEB_BUILD_OPTIONS (nocheck) and
# rpmbuild's own options after the folder (--nocheck) pass through. The
# build's log is FOLDER/build.log, whose end is shown when the build fails.
# Usage: packaging/distribution_packages.sh debian|rpm TARBALL FOLDER [RPMBUILD_OPTION...]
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
    # --nodeps: the RPM database of a Debian machine holds none of the build
    # dependencies, which are Debian's packages here.
    run_logged "$folder/build.log" rpmbuild -ta --nodeps --define "_topdir $folder" \
        --define "source_date_epoch_from_changelog 1" --define "use_source_date_epoch_as_buildtime 1" \
        --define "clamp_mtime_to_source_date_epoch 1" --define "_buildhost reproducible" \
        "$@" "$tarball"
    ;;
*)
    echo "usage: $0 debian|rpm TARBALL FOLDER [RPMBUILD_OPTION...]"
    exit 2
    ;;
esac
