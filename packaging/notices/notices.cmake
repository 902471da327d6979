# SPDX-License-Identifier: MIT
# Writes NOTICES.txt for a program linked with a map: the notices, from
# packaging/notices/library_table.cmake, of every library family that the map shows
# was put into the program, no more and no less. Fails when the map names a
# library of no known family, or a family that has no row in the table, so
# that no build ships a library without its notice.
#
# Usage: cmake -DMAP=FILE -DPROGRAM=NAME -DSOURCE_DIR=DIR -DOUTPUT=NOTICES.txt
#            [-DLINE_END=CRLF] -P notices.cmake
# MAP is GNU ld's (mingw-w64's, or a static Linux link's) or wasm-ld's;
# PROGRAM names the program in the text; CR LF line ends are for Windows.
# The map is read by packaging/notices/linked_libraries.cmake, as the SBOM's is.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/linked_libraries.cmake)
read_linked_libraries("${MAP}" "${PROGRAM}")

# In the table's order; rows whose notices hold the same text (Debian's
# packages built from one source share one copyright file) get it once.
set(texts)
foreach(family IN LISTS linked_families)
    set(text ${text_of_${family}})
    if(NOT IS_ABSOLUTE ${text})
        set(text ${SOURCE_DIR}/${text})
    endif()
    if(NOT EXISTS ${text})
        message(FATAL_ERROR "The notice of ${family}, ${text}, is missing: is its Debian package installed?")
    endif()
    file(READ ${text} notice)
    string(STRIP "${notice}" notice)
    string(SHA256 text_hash "${notice}")
    if(NOT text_hash IN_LIST texts)
        list(APPEND texts ${text_hash})
        set(notice_${text_hash} "${notice}")
    endif()
    list(APPEND families_of_${text_hash} ${family})
    if(text MATCHES "^/usr/share/doc/([^/]+)/copyright$")
        set(package ${CMAKE_MATCH_1})
        execute_process(COMMAND dpkg-query --show --showformat=\${Version} ${package}
            OUTPUT_VARIABLE version COMMAND_ERROR_IS_FATAL ANY)
        list(APPEND sources_of_${text_hash} "${package} ${version}")
    endif()
endforeach()

# ---- NOTICES.txt ----------------------------------------------------------------------
# Sets OUTPUT_VARIABLE to HEADING followed by ITEMS, separated by commas,
# in lines of at most 80 columns, the later ones indented by 4.
function(wrap_list heading items output_variable)
    set(text "${heading}")
    set(line "${heading}")
    list(LENGTH items count)
    set(index 0)
    foreach(item IN LISTS items)
        math(EXPR index "${index} + 1")
        if(index LESS count)
            string(APPEND item ",")
        endif()
        string(LENGTH "${line} ${item}" width)
        if(width GREATER 80)
            string(APPEND text "\n    ${item}")
            set(line "    ${item}")
        else()
            string(APPEND text " ${item}")
            string(APPEND line " ${item}")
        endif()
    endforeach()
    set(${output_variable} "${text}\n" PARENT_SCOPE)
endfunction()

set(rule "--------------------------------------------------------------------------------")
set(summary)
foreach(family IN LISTS linked_families)
    string(APPEND summary "- ${name_of_${family}}: ${licence_of_${family}}\n")
endforeach()
set(notices "Third-party notices
===================

${PROGRAM} holds parts of the libraries below, as the
linker's map of this build shows. Their licences ask that their notices
go with every copy: here they are, each as the file named above it
states it.

${summary}")
foreach(text_hash IN LISTS texts)
    set(names)
    set(files)
    foreach(family IN LISTS families_of_${text_hash})
        list(APPEND names "${name_of_${family}}")
        if(files_of_${family})
            list(REMOVE_DUPLICATES files_of_${family})
            list(SORT files_of_${family})
            wrap_list("  ${name_of_${family}}, linked in from:" "${files_of_${family}}" family_files)
            string(APPEND files "${family_files}")
        endif()
    endforeach()
    list(JOIN names ", " names)
    if(sources_of_${text_hash})
        list(REMOVE_DUPLICATES sources_of_${text_hash})
        list(LENGTH sources_of_${text_hash} count)
        if(count EQUAL 1)
            wrap_list("From the copyright file of Debian's package" "${sources_of_${text_hash}}" source)
        else()
            wrap_list("From the copyright file shared by Debian's packages" "${sources_of_${text_hash}}" source)
        endif()
        string(REGEX REPLACE "\n$" ":\n" source "${source}")
    else()
        set(source "From the library's own licence:\n")
    endif()
    string(APPEND notices "\n\n${rule}\n${names}\n${files}${source}${rule}\n\n${notice_${text_hash}}\n")
    # The terms a library sets for being linked in as it is here, and the
    # licence text they ask to go with it, follow its notice.
    foreach(family IN LISTS families_of_${text_hash})
        foreach(terms IN LISTS terms_of_${family})
            if(NOT IS_ABSOLUTE ${terms})
                set(terms ${SOURCE_DIR}/${terms})
            endif()
            file(READ ${terms} terms_text)
            string(STRIP "${terms_text}" terms_text)
            # Terms that name the library's source get the source that
            # packaging/notices/linked_libraries.cmake found.
            if(terms_text MATCHES "@SOURCE_")
                if(NOT DEFINED source_dsc_of_${family})
                    message(FATAL_ERROR "${terms} names ${family}'s source, which packaging/notices/library_table.cmake's "
                        "library_sources does not give")
                endif()
                string(REPLACE "@SOURCE_PACKAGE@" "${source_package_of_${family}}" terms_text "${terms_text}")
                string(REPLACE "@SOURCE_VERSION@" "${source_version_of_${family}}" terms_text "${terms_text}")
                string(REPLACE "@SOURCE_DSC@" "${source_dsc_of_${family}}" terms_text "${terms_text}")
            endif()
            string(APPEND notices "\n${rule}\n\n${terms_text}\n")
        endforeach()
    endforeach()
endforeach()
string(REPLACE "\r\n" "\n" notices "${notices}")
if(LINE_END STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" notices "${notices}")
endif()
file(WRITE "${OUTPUT}" "${notices}")
