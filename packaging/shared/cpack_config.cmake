# SPDX-License-Identifier: MIT
# Read by cpack before it packs. A package is made reproducible by taking
# every timestamp in it from SOURCE_DATE_EPOCH; when the packager has not
# set one, the time of the last commit stands in, so that two builds of one
# commit give the same bytes; and where the source has no git history of
# its own (unpacked from the source tarball), the release date's midnight
# in UTC, as debian/changelog gives it to dpkg-buildpackage. A source
# tarball unpacked inside some other git work tree must not take that
# tree's last commit: git's top level must be the source folder itself.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(
        COMMAND git -C "${CPACK_DEGREESWAPPER_SOURCE_DIR}" rev-parse --show-toplevel
        OUTPUT_VARIABLE git_top_level OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status ERROR_QUIET)
    set(commit_time "")
    if(git_status EQUAL 0)
        file(REAL_PATH "${git_top_level}" git_top_level)
        file(REAL_PATH "${CPACK_DEGREESWAPPER_SOURCE_DIR}" source_folder)
        if(git_top_level STREQUAL source_folder)
            execute_process(
                COMMAND git -C "${CPACK_DEGREESWAPPER_SOURCE_DIR}" log -1 --format=%ct
                OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_status ERROR_QUIET)
        endif()
    endif()
    if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    else()
        set(ENV{SOURCE_DATE_EPOCH} "${CPACK_DEGREESWAPPER_RELEASE_EPOCH}")
    endif()
endif()
