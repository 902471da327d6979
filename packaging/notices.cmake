# SPDX-License-Identifier: MIT
# Writes NOTICES.txt for a program linked with a map: the notices, from
# packaging/notices_table.cmake, of every library family that the map shows
# was put into the program, no more and no less. Fails when the map names a
# library of no known family, or a family that has no row in the table, so
# that no build ships a library without its notice.
#
# Usage: cmake -DMAP=FILE -DPROGRAM=NAME -DSOURCE_DIR=DIR -DOUTPUT=NOTICES.txt
#            [-DLINE_END=CRLF] -P notices.cmake
# MAP is GNU ld's (mingw-w64) or wasm-ld's; PROGRAM names the program in
# the text; CR LF line ends are for Windows.
cmake_minimum_required(VERSION 3.25)

# ---- Library families ----------------------------------------------------------------
# Pairs of a pattern and a family. A library the linker took from outside
# the build (an absolute path) belongs to the family of the first pattern
# it matches.
set(file_families
    "/libstdc\\+\\+\\.a$" libstdc++
    "/libgcc(_eh)?\\.a$|/crt(begin|end)\\.o$" libgcc
    "/libssp(_nonshared)?\\.a$" libssp
    "/x86_64-w64-mingw32/lib/lib(win)?pthread\\.a$" winpthreads
    "/x86_64-w64-mingw32/lib/[^/]+\\.[ao]$" mingw-w64
    "/libc\\+\\+\\.a$" libc++
    "/libc\\+\\+abi\\.a$" libc++abi
    "/libclang_rt\\.[^/]+\\.a$" compiler-rt
    "/wasm32-wasi/[^/]+\\.[ao]$" wasi-libc)
# Libraries inside others, or compiled in from their headers, show only by
# their code's names, on any line of the map: fast_float's namespace, Ryu's
# namespace in libstdc++ and its objects in libc++.
set(code_families
    "fast_float" fast_float
    "[0-9]ryu[0-9]|/libc\\+\\+\\.a\\((d2fixed|d2s|f2s)\\.cpp\\.o\\)" ryu)

# Sets OUTPUT_VARIABLE to the families of PAIRS whose pattern TEXT matches:
# the first one only, with FIRST.
function(match_families text pairs first output_variable)
    set(matched)
    list(LENGTH pairs count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
        math(EXPR family_index "${index} + 1")
        list(GET pairs ${index} pattern)
        list(GET pairs ${family_index} family)
        if(text MATCHES "${pattern}")
            list(APPEND matched ${family})
            if(first)
                break()
            endif()
        endif()
    endforeach()
    set(${output_variable} ${matched} PARENT_SCOPE)
endfunction()

# ---- What the map names ----------------------------------------------------------------
# GNU ld lists an archive's members as `ARCHIVE(MEMBER)` and start-up
# objects as `LOAD OBJECT`; wasm-ld lists every piece as `OBJECT:(SYMBOL)`
# or `ARCHIVE(MEMBER):(SYMBOL)`. The program's own objects are relative.
file(STRINGS "${MAP}" map_lines)
set(families)
set(linked_files)
foreach(line IN LISTS map_lines)
    # Each MATCHES sets CMAKE_MATCH_n anew, matching or not: one at a time.
    set(linked_file)
    if(line MATCHES "^LOAD (/.+\\.o)$")
        set(linked_file "${CMAKE_MATCH_1}")
    elseif(line MATCHES "(^|[ \t])(/[^ \t(:]+\\.[ao])(\\(|:\\()")
        set(linked_file "${CMAKE_MATCH_2}")
    endif()
    if(linked_file)
        get_filename_component(linked_file "${linked_file}" REALPATH)
        list(APPEND linked_files "${linked_file}")
    endif()
    match_families("${line}" "${code_families}" FALSE line_families)
    list(APPEND families ${line_families})
endforeach()
list(REMOVE_DUPLICATES linked_files)
if(NOT linked_files)
    message(FATAL_ERROR "${MAP} names no library: was the program linked with a map?")
endif()
foreach(linked_file IN LISTS linked_files)
    match_families("${linked_file}" "${file_families}" TRUE family)
    if(NOT family)
        message(FATAL_ERROR "${MAP} names ${linked_file}, of no library family that "
            "packaging/notices.cmake knows: name its family there, and its notice in packaging/notices_table.cmake")
    endif()
    list(APPEND families ${family})
    get_filename_component(name "${linked_file}" NAME)
    list(APPEND files_of_${family} ${name})
endforeach()
list(REMOVE_DUPLICATES families)
list(SORT families)

# ---- Their notices -----------------------------------------------------------------
# Rows name their notice's file; families that share one get it once, under
# all their names.
set(table_families)
function(notice_row family name licence text)
    set(table_families ${table_families} ${family} PARENT_SCOPE)
    set(name_of_${family} "${name}" PARENT_SCOPE)
    set(licence_of_${family} "${licence}" PARENT_SCOPE)
    set(text_of_${family} "${text}" PARENT_SCOPE)
endfunction()
include(${SOURCE_DIR}/packaging/notices_table.cmake)

# In the table's order; rows whose notices hold the same text (Debian's
# packages built from one source share one copyright file) get it once.
set(missing ${families})
list(REMOVE_ITEM missing ${table_families})
if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "${PROGRAM} links ${missing} (as ${MAP} shows), which packaging/notices_table.cmake "
        "gives no notice: add a row for each, with its licence and its notice's file")
endif()
set(linked_families)
set(texts)
foreach(family IN LISTS table_families)
    if(NOT family IN_LIST families)
        continue()
    endif()
    list(APPEND linked_families ${family})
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
endforeach()
string(REPLACE "\r\n" "\n" notices "${notices}")
if(LINE_END STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" notices "${notices}")
endif()
file(WRITE "${OUTPUT}" "${notices}")
