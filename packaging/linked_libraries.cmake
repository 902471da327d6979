# SPDX-License-Identifier: MIT
# Included by packaging/notices.cmake and packaging/sbom.cmake, which so
# read one linker map the same way: the library families that the map
# shows were put into the program, no more and no less, and their rows of
# packaging/notices_table.cmake. Fails when the map names a library of no
# known family, or a family that has no row in the table.
#
# Takes MAP (GNU ld's or wasm-ld's), PROGRAM (the program's name, for the
# messages) and SOURCE_DIR. Sets:
#   linked_families      the families linked in, in the table's order;
#   files_of_FAMILY      the names of the files the linker took of each;
#   paths_of_FAMILY      the same files' full paths;
#   and each row's fields (see notice_row below).

# ---- Library families ----------------------------------------------------------------
# Pairs of a pattern and a family. A library the linker took from outside
# the build (an absolute path) belongs to the family of the first pattern
# it matches. A static Linux program's C and C++ runtimes come from other
# packages than the Windows program's, under other terms: they are families
# of their own, matched first.
set(file_families
    "/gcc(-cross)?/[^/]+-linux-gnu/[^/]+/libstdc\\+\\+\\.a$" linux-libstdc++
    "/gcc(-cross)?/[^/]+-linux-gnu/[^/]+/(libgcc(_eh)?\\.a|crt[^/]*\\.o)$" linux-libgcc
    "/(usr/lib/[^/]+-linux-gnu|usr/[^/]+-linux-gnu/lib)/(lib(c|m|pthread|dl|rt|mvec)(-[0-9.]+)?\\.a|[a-zA-Z]*crt[1in]\\.o)$" glibc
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
            "packaging/linked_libraries.cmake knows: name its family there, and its notice in packaging/notices_table.cmake")
    endif()
    list(APPEND families ${family})
    get_filename_component(name "${linked_file}" NAME)
    list(APPEND files_of_${family} ${name})
    list(APPEND paths_of_${family} ${linked_file})
endforeach()
foreach(family IN LISTS families)
    foreach(list files_of_${family} paths_of_${family})
        if(${list})
            list(REMOVE_DUPLICATES ${list})
            list(SORT ${list})
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES families)
list(SORT families)

# ---- The table -----------------------------------------------------------------------
# Each row's fields are kept as name_of_FAMILY, licence_of_FAMILY,
# text_of_FAMILY, spdx_of_FAMILY, package_of_FAMILY and terms_of_FAMILY.
set(table_families)
function(notice_row family name licence text spdx package)
    set(table_families ${table_families} ${family} PARENT_SCOPE)
    set(name_of_${family} "${name}" PARENT_SCOPE)
    set(licence_of_${family} "${licence}" PARENT_SCOPE)
    set(text_of_${family} "${text}" PARENT_SCOPE)
    set(spdx_of_${family} "${spdx}" PARENT_SCOPE)
    set(package_of_${family} "${package}" PARENT_SCOPE)
    set(terms_of_${family} "${ARGN}" PARENT_SCOPE)
endfunction()
include(${SOURCE_DIR}/packaging/notices_table.cmake)

set(missing ${families})
list(REMOVE_ITEM missing ${table_families})
if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "${PROGRAM} links ${missing} (as ${MAP} shows), which packaging/notices_table.cmake "
        "gives no notice: add a row for each, with its licence and its notice's file")
endif()
# The linked families in the table's order.
set(linked_families)
foreach(family IN LISTS table_families)
    if(family IN_LIST families)
        list(APPEND linked_families ${family})
    endif()
endforeach()
