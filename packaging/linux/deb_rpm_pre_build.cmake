# SPDX-License-Identifier: MIT
# Run by cpack once the package's files are in place and before it packs
# them (CPACK_PRE_BUILD_SCRIPTS, set by packaging/linux/linux.cmake), for
# the .deb and the RPM: each kind of package gets the files that belong to
# it alone. Reads cpack's CPACK_GENERATOR, CPACK_TEMPORARY_DIRECTORY and
# CPACK_PACKAGING_INSTALL_PREFIX, and CPACK_DEGREESWAPPER_SOURCE_DIR;
# writes into the staged files.

# Copies SOURCE (in the source tree) to DESTINATION (in the package),
# readable by everyone whatever the umask the source was checked out under.
function(add_file source destination)
    set(destination "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${destination}")
    get_filename_component(folder "${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${CPACK_DEGREESWAPPER_SOURCE_DIR}/${source}" "${destination}")
    file(CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB")
    # The Debian source package's lintian overrides, each with its reason,
    # but for those of its changelog.Debian.gz, which this package, with no
    # Debian revision, does not have: lintian would call them unused.
    set(overrides share/lintian/overrides/${CPACK_PACKAGE_NAME})
    add_file(debian/degreeswapper.lintian-overrides ${overrides})
    set(overrides "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${overrides}")
    file(READ "${overrides}" text)
    string(REGEX REPLACE "(#[^\n]*\n)*[^#\n][^\n]*changelog\\.Debian\\.gz[^\n]*\n" "" text "${text}")
    file(WRITE "${overrides}" "${text}")
elseif(CPACK_GENERATOR STREQUAL "RPM")
    # An RPM carries its changelog in its header and its licence in the
    # licences' folder, instead of Debian's copyright file; its documents
    # folder keeps the README and NEWS.
    file(REMOVE "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}/copyright"
        "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}/changelog.gz")
    add_file(LICENSE share/licenses/${CPACK_PACKAGE_NAME}/LICENSE)
    # rpmbuild lowers only later times to SOURCE_DATE_EPOCH: a file that the
    # last commit left alone may be older in one clone than in another.
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
        execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${staged}
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()

# CMake creates folders with its default permissions less the umask, so a
# build under umask 077 would ship folders nobody else may enter: they are
# set here whatever the umask. Files were installed with explicit ones.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
