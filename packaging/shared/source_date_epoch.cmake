# SPDX-License-Identifier: MIT
# The one rule for the time every reproducible file of a build takes (the
# packages', the zips' and the tarballs' entries, the SBOMs' documents):
# the packager's SOURCE_DATE_EPOCH; else, in a git checkout of the source,
# its last commit's time, so that two builds of one commit give the same
# bytes; else (the source unpacked from its tarball, with no history of its
# own) the release date's midnight in UTC, as debian/changelog gives it to
# dpkg-buildpackage. A source tarball unpacked inside some other git work
# tree must not take that tree's last commit: git's top level must be the
# source folder itself.
#
# Included by packaging/shared/cpack_config.cmake (cpack),
# packaging/linux/tarball_pack.cmake and packaging/notices/sbom.cmake
# (cmake -P). Defines:
#   set_source_date_epoch(SOURCE_DIR RELEASE_DATE)
#     sets ENV{SOURCE_DATE_EPOCH}, unless it is set already, by the rule
#     above; RELEASE_DATE is YYYY-MM-DD. The commands a script starts
#     inherit it, and string(TIMESTAMP) takes it.
include_guard(GLOBAL)

# Sets OUTPUT_VARIABLE to the midnight in UTC of DATE (YYYY-MM-DD), in
# seconds since 1970: days from the civil date as Howard Hinnant counts
# them, from March, so that the leap day ends a year; a leading 1 keeps
# math from reading 08 and 09 as octal.
function(release_date_midnight date output_variable)
    if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "The release date is \"${date}\", not YYYY-MM-DD")
    endif()
    set(year ${CMAKE_MATCH_1})
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR year_of_era "${year} % 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR seconds "((${year} / 400) * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4
        - ${year_of_era} / 100 + ${day_of_year} - 719468) * 86400")
    set(${output_variable} ${seconds} PARENT_SCOPE)
endfunction()

function(set_source_date_epoch source_dir release_date)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        return()
    endif()
    set(commit_time "")
    execute_process(COMMAND git -C "${source_dir}" rev-parse --show-toplevel
        OUTPUT_VARIABLE git_top_level OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status ERROR_QUIET)
    if(git_status EQUAL 0)
        file(REAL_PATH "${git_top_level}" git_top_level)
        file(REAL_PATH "${source_dir}" source_folder)
        if(git_top_level STREQUAL source_folder)
            execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
                OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_status ERROR_QUIET)
        endif()
    endif()
    if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    else()
        release_date_midnight("${release_date}" midnight)
        set(ENV{SOURCE_DATE_EPOCH} "${midnight}")
    endif()
endfunction()
