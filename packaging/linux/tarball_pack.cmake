# SPDX-License-Identifier: MIT
# Run by the linux_tarball target (see packaging/linux/tarball.cmake): packs
# the static program, stripped, with its documents into TARBALL, one folder
# FOLDER, and writes the tarball's SBOM beside it. Two builds of one commit
# give the same bytes whatever their folder, user, umask or time zone: the
# entries in order of name, owned by root, with fixed modes and every time
# the one packaging/shared/source_date_epoch.cmake gives, as the zips' are;
# gzip keeps no name or time of its own.
#
# Usage: cmake -DPROGRAM=FILE -DSTRIP=STRIP -DMAP=MAP -DMAN_PAGE=FILE -DLICENSE=FILE
#            -DFOLDER=NAME -DTAR=TAR -DGZIP=GZIP -DVERSION=VERSION -DRELEASE_DATE=YYYY-MM-DD
#            -DHOMEPAGE=URL -DSOURCE_DIR=DIR -DSTAGING=DIR -DTARBALL=FILE -P tarball_pack.cmake
# STAGING holds the README and NOTICES to pack; the folder is made there.
cmake_minimum_required(VERSION 3.25)
foreach(variable PROGRAM STRIP MAP MAN_PAGE LICENSE FOLDER TAR GZIP VERSION RELEASE_DATE SOURCE_DIR STAGING TARBALL)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "tarball_pack.cmake needs -D${variable}=... (see the top of ${CMAKE_CURRENT_LIST_FILE})")
    endif()
endforeach()

# ---- Time -----------------------------------------------------------------------
include(${SOURCE_DIR}/packaging/shared/source_date_epoch.cmake)
set_source_date_epoch("${SOURCE_DIR}" "${RELEASE_DATE}")

# ---- Folder ---------------------------------------------------------------------
set(folder "${STAGING}/${FOLDER}")
file(REMOVE_RECURSE "${folder}")
file(MAKE_DIRECTORY "${folder}")
# Stripped as the packages' program is, with the compiler's identification
# and the unused note.
execute_process(COMMAND "${STRIP}" --strip-all --remove-section=.comment --remove-section=.note
        -o "${folder}/degreeswapper" "${PROGRAM}"
    COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE "${MAN_PAGE}" "${folder}/degreeswapper.1")
# The README names the oldest kernel, as the program's ABI note gives it.
execute_process(COMMAND readelf --notes "${PROGRAM}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "OS: Linux, ABI: ([0-9]+\\.[0-9]+)")
    message(FATAL_ERROR "${PROGRAM} names no oldest Linux kernel in its ABI note")
endif()
file(READ "${STAGING}/README" readme)
string(REPLACE "@tarball_kernel@" "${CMAKE_MATCH_1}" readme "${readme}")
file(WRITE "${folder}/README" "${readme}")
file(COPY_FILE "${LICENSE}" "${folder}/LICENSE")
file(COPY_FILE "${STAGING}/NOTICES" "${folder}/NOTICES")

# ---- Tarball --------------------------------------------------------------------
file(REMOVE "${TARBALL}" "${TARBALL}.cdx.json")
execute_process(
    COMMAND "${TAR}" --create --format=ustar --sort=name --owner=root:0 --group=root:0
        --mode=u=rwX,go=rX --mtime=@$ENV{SOURCE_DATE_EPOCH} --directory "${STAGING}" "${FOLDER}"
    COMMAND "${GZIP}" -9 --no-name
    OUTPUT_FILE "${TARBALL}.part"
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${TARBALL}.part" "${TARBALL}")

# ---- SBOM ---------------------------------------------------------------------
execute_process(
    COMMAND "${CMAKE_COMMAND}" -DMODE=binary -DARTEFACT=${TARBALL} -DMAP=${MAP} -DPROGRAM=degreeswapper
        -DVERSION=${VERSION} -DRELEASE_DATE=${RELEASE_DATE} -DHOMEPAGE=${HOMEPAGE} -DSOURCE_DIR=${SOURCE_DIR} -DOUTPUT=${TARBALL}.cdx.json
        -P "${SOURCE_DIR}/packaging/notices/sbom.cmake"
    COMMAND_ERROR_IS_FATAL ANY)
