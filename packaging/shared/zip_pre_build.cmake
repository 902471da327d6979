# SPDX-License-Identifier: MIT
# Run by cpack once the zip's files are in place in CPACK_TEMPORARY_DIRECTORY
# and before it packs them (CPACK_PRE_BUILD_SCRIPTS, set by
# packaging/shared/zip.cmake).
# A zip entry keeps its file's time and Unix permissions, so both are set
# here: the time to SOURCE_DATE_EPOCH, and the permissions whatever the
# umask (CMake creates folders with its default ones less the umask; files
# were installed with explicit ones).
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(
        COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
        COMMAND_ERROR_IS_FATAL ANY)
endif()
