# SPDX-License-Identifier: MIT
# Included by packaging/linux/linux.cmake in a static build (DEGREESWAPPER_STATIC):
# `cmake --build BUILD --target linux_tarball` writes
# degreeswapper-VERSION-PROCESSOR-linux.tar.gz, one folder of that name
# holding the program, stripped, its man page, the README written for
# someone who downloaded it, the licence and the third-party notices; and
# beside it, the tarball's SBOM, degreeswapper-VERSION-PROCESSOR-linux.tar.gz.cdx.json.
include_guard(GLOBAL)

# ---- Third-party notices ---------------------------------------------------------
# From the linker's map, as the Windows program's are (see packaging/notices/notices.cmake).
target_link_options(degreeswapper PRIVATE LINKER:-Map=${PROJECT_BINARY_DIR}/degreeswapper.map)
set(tarball_folder degreeswapper-${DEGREESWAPPER_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-linux)
set(tarball_staging ${PROJECT_BINARY_DIR}/linux_tarball)
include(packaging/notices/add_notices.cmake)
add_notices(OUTPUT ${tarball_staging}/NOTICES PROGRAM degreeswapper)
add_custom_target(notices ALL DEPENDS ${tarball_staging}/NOTICES)

# ---- README ----------------------------------------------------------------------
# Its title underlined to the processor's name's length. The oldest kernel
# the program runs on is the C library's, which the program's ABI note
# names once it is linked: the packing fills it in.
set(tarball_processor ${CMAKE_SYSTEM_PROCESSOR})
set(tarball_kernel @tarball_kernel@)
string(LENGTH "${tarball_processor}" length)
string(REPEAT "=" ${length} tarball_underline)
configure_file(packaging/linux/tarball_readme.txt ${tarball_staging}/README @ONLY)

# ---- Tarball and SBOM ------------------------------------------------------------
find_program(TAR tar REQUIRED)
find_program(GZIP gzip REQUIRED)
set(tarball ${PROJECT_BINARY_DIR}/${tarball_folder}.tar.gz)
# All but where to stage and pack, which the static build's tests give
# their own to pack again elsewhere.
set(linux_tarball_pack_options -DPROGRAM=$<TARGET_FILE:degreeswapper> -DSTRIP=${CMAKE_STRIP}
    -DMAP=${PROJECT_BINARY_DIR}/degreeswapper.map
    -DMAN_PAGE=${documents}/degreeswapper.1 -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
    -DFOLDER=${tarball_folder} -DTAR=${TAR} -DGZIP=${GZIP}
    -DVERSION=${DEGREESWAPPER_VERSION} -DRELEASE_DATE=${DEGREESWAPPER_RELEASE_DATE} -DHOMEPAGE=${DEGREESWAPPER_HOMEPAGE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR})
add_custom_command(OUTPUT ${tarball} ${tarball}.cdx.json
    COMMAND ${CMAKE_COMMAND} ${linux_tarball_pack_options} -DSTAGING=${tarball_staging} -DTARBALL=${tarball}
        -P ${PROJECT_SOURCE_DIR}/packaging/linux/tarball_pack.cmake
    DEPENDS degreeswapper ${tarball_staging}/NOTICES ${tarball_staging}/README ${documents}/degreeswapper.1
        ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/linux/tarball_pack.cmake
        ${PROJECT_SOURCE_DIR}/packaging/notices/sbom.cmake ${PROJECT_SOURCE_DIR}/packaging/notices/sbom_source.cmake
        ${PROJECT_SOURCE_DIR}/packaging/notices/linked_libraries.cmake ${PROJECT_SOURCE_DIR}/packaging/notices/library_table.cmake
        ${PROJECT_SOURCE_DIR}/packaging/shared/source_date_epoch.cmake
    VERBATIM)
add_custom_target(linux_tarball DEPENDS ${tarball} ${tarball}.cdx.json)
