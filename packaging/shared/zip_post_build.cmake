# SPDX-License-Identifier: MIT
# Run by cpack on each finished zip of CPACK_PACKAGE_FILES
# (CPACK_POST_BUILD_SCRIPTS, set by packaging/shared/zip.cmake), with the
# CPACK_DEGREESWAPPER_ variables zip.cmake and CMakeLists.txt set. Its entries, as cpack writes them, hold
# the builder's user and group ids and the time of day in the builder's
# timezone, and come in the order the file system lists them: the zip is
# made again here with Info-ZIP's zip, its entries in a fixed order, with
# no user, group or extra time fields (-X), and their times read in UTC.
# Then the zip's SBOM is written beside it (see packaging/notices/sbom.cmake).
find_program(ZIP zip)
if(NOT ZIP)
    message(FATAL_ERROR "cpack -G ZIP needs zip, from Debian's zip package")
endif()
get_filename_component(staging_parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(folder "${CPACK_TEMPORARY_DIRECTORY}" NAME)
file(GLOB_RECURSE entries RELATIVE "${staging_parent}" "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT entries)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE "${package}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ZIP} --quiet -X -D "${package}" ${entries}
        WORKING_DIRECTORY "${staging_parent}"
        COMMAND_ERROR_IS_FATAL ANY)
    # cpack copies the zip from here into CPACK_PACKAGE_DIRECTORY after this
    # script: its SBOM goes there.
    get_filename_component(package_name "${package}" NAME)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DMODE=binary "-DARTEFACT=${package}" "-DMAP=${CPACK_DEGREESWAPPER_MAP}"
            -DPROGRAM=degreeswapper "-DVERSION=${CPACK_DEGREESWAPPER_VERSION}"
            "-DRELEASE_DATE=${CPACK_DEGREESWAPPER_RELEASE_DATE}" "-DHOMEPAGE=${CPACK_DEGREESWAPPER_HOMEPAGE}"
            "-DSOURCE_DIR=${CPACK_DEGREESWAPPER_SOURCE_DIR}" "-DOUTPUT=${CPACK_PACKAGE_DIRECTORY}/${package_name}.cdx.json"
            -P "${CPACK_DEGREESWAPPER_SOURCE_DIR}/packaging/notices/sbom.cmake"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
