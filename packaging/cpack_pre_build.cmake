# SPDX-License-Identifier: MIT
# Run by cpack once the package's files are in place and before it packs
# them, so that only the Debian package has what follows.

# The lintian overrides, each with its reason, belong to the package alone.
set(overrides "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_DEGREESWAPPER_SOURCE_DIR}/packaging/lintian-overrides" "${overrides}/${CPACK_PACKAGE_NAME}")
file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# CMake creates folders with its default permissions less the umask, so a
# build under umask 077 would ship folders nobody else may enter: they are
# set here whatever the umask. Files were installed with explicit ones.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
