# SPDX-License-Identifier: MIT
# Run by the linux_tarball target (see packaging/linux/tarball.cmake): packs
# the static program, stripped, with its documents into TARBALL, one folder
# FOLDER, and writes the tarball's SBOM beside it. Two builds of one commit
# give the same bytes whatever their folder, user, umask or time zone: the
# entries in order of name, owned by root, with fixed modes and every time
# SOURCE_DATE_EPOCH, else the last commit's time, as the zips' are, else
# the release date's midnight; gzip keeps no name or time of its own.
cmake_minimum_required(VERSION 3.25)

# ---- Time -----------------------------------------------------------------------
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status ERROR_QUIET)
    if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    else()
        file(STRINGS "${SOURCE_DIR}/CMakeLists.txt" date_line REGEX "^set\\(DEGREESWAPPER_RELEASE_DATE " LIMIT_COUNT 1)
        string(REGEX REPLACE ".* ([0-9-]+)\\).*" "\\1" release_date "${date_line}")
        execute_process(COMMAND date --utc --date=${release_date} +%s
            OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        set(ENV{SOURCE_DATE_EPOCH} "${release_time}")
    endif()
endif()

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
        -DVERSION=${VERSION} -DHOMEPAGE=${HOMEPAGE} -DSOURCE_DIR=${SOURCE_DIR} -DOUTPUT=${TARBALL}.cdx.json
        -P "${SOURCE_DIR}/packaging/notices/sbom.cmake"
    COMMAND_ERROR_IS_FATAL ANY)
