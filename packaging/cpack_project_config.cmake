# SPDX-License-Identifier: MIT
# Read by cpack before it packs. A package is made reproducible by taking
# every timestamp in it from SOURCE_DATE_EPOCH; when the packager has not
# set one, the time of the last commit stands in, so that two builds of one
# commit give the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(
        COMMAND git -C "${CPACK_DEGREESWAPPER_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status ERROR_QUIET)
    if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    endif()
endif()
