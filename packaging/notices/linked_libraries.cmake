# SPDX-License-Identifier: MIT
# Included by packaging/notices/notices.cmake and packaging/notices/sbom.cmake,
# which so read one linker map the same way: the library families that the
# map shows were put into the program, no more and no less, and their rows
# of packaging/notices/library_table.cmake (SOURCE_DIR's, which it
# includes). Defines:
#   read_linked_libraries(MAP PROGRAM)
#     reads MAP (GNU ld's or wasm-ld's); PROGRAM names the program in its
#     messages. Fails when the map names a library of no known family, or a
#     family that has no row in the table. Sets the table's variables and:
#       linked_families      the families linked in, in the table's order;
#       files_of_FAMILY      the names of the files the linker took of each;
#       paths_of_FAMILY      the same files' full paths;
#       and for each family linked in whose source goes with the program
#       (library_sources in the table):
#       source_package_of_FAMILY, source_version_of_FAMILY  the Debian source
#                            package its files were built from, and its version;
#       source_dsc_of_FAMILY that source's .dsc, as the release publishes it.
#   dpkg_search_paths(FILES OUTPUT_VARIABLE)
#     the paths to ask dpkg for, to find the packages that installed FILES.
include_guard(GLOBAL)
include(${SOURCE_DIR}/packaging/notices/library_table.cmake)

# ---- dpkg's names of files ----------------------------------------------------------------
# Sets OUTPUT_VARIABLE to FILES and, for each under /usr/lib, the same path
# without /usr: dpkg records /lib's files where Debian installs them, before
# /usr was merged, and `dpkg-query --search` finds them by either.
function(dpkg_search_paths files output_variable)
    set(candidates)
    foreach(file IN LISTS files)
        list(APPEND candidates "${file}")
        if(file MATCHES "^/usr(/lib.*)$")
            list(APPEND candidates "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${output_variable} "${candidates}" PARENT_SCOPE)
endfunction()

# ---- Sources that go with the program ----------------------------------------------------
# The Debian source package that a family's files were built from: their
# own package's source, or, for a package built from another (Debian's
# cross libc6-dev comes from cross-toolchain-base), the version of it that
# the package's Built-Using names. Debian's archive keeps every source that
# a package's Built-Using names as long as the package is in it.
function(find_library_source family source_package)
    dpkg_search_paths("${paths_of_${family}}" candidates)
    execute_process(COMMAND dpkg-query --search ${candidates} OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REGEX MATCHALL "(^|\n)[^:,\n]+(:[^:,\n]+)?: " packages "${owners}")
    list(TRANSFORM packages REPLACE "^\n?(.+): $" "\\1")
    list(REMOVE_DUPLICATES packages)
    list(LENGTH packages count)
    if(NOT count EQUAL 1)
        list(JOIN paths_of_${family} ", " paths)
        message(FATAL_ERROR "The source of ${family}, which goes with the program, cannot be named: "
            "its files (${paths}) come from ${count} Debian packages (${packages}), not one")
    endif()
    execute_process(COMMAND dpkg-query --show "--showformat=\${source:Package}|\${source:Version}|\${Built-Using}" ${packages}
        OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "|" ";" fields "${fields}")
    list(GET fields 0 package_source)
    list(GET fields 1 version)
    list(GET fields 2 built_using)
    if(NOT package_source STREQUAL source_package)
        if(NOT built_using MATCHES "(^|, )${source_package} \\(= ([^)]+)\\)")
            message(FATAL_ERROR "The source of ${family}, which goes with the program, cannot be named: Debian's "
                "${packages} is built from ${package_source}, and its Built-Using names no ${source_package}")
        endif()
        set(version ${CMAKE_MATCH_2})
    endif()
    # The files' names hold no epoch.
    string(REGEX REPLACE "^[0-9]+:" "" file_version "${version}")
    set(source_package_of_${family} ${source_package} PARENT_SCOPE)
    set(source_version_of_${family} ${version} PARENT_SCOPE)
    set(source_dsc_of_${family} ${source_package}_${file_version}.dsc PARENT_SCOPE)
endfunction()

# ---- The map -------------------------------------------------------------------------------
function(read_linked_libraries map program)
    set(MAP "${map}")
    set(PROGRAM "${program}")
    # ---- What the map names ----------------------------------------------------------------
    # GNU ld lists an archive's members as `ARCHIVE(MEMBER)` and start-up
    # objects as `LOAD OBJECT`; wasm-ld lists every piece as `OBJECT:(SYMBOL)`
    # or `ARCHIVE(MEMBER):(SYMBOL)`. The program's own objects are relative.
    # Only the lines that can name one are read into the loop below, which
    # takes seconds for the many thousand others.
    set(line_filter "^LOAD /.+\\.o$|(^|[ \t])/[^ \t(:]+\\.[ao](\\(|:\\()")
    list(LENGTH code_families count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
        list(GET code_families ${index} pattern)
        string(APPEND line_filter "|${pattern}")
    endforeach()
    file(STRINGS "${MAP}" map_lines REGEX "${line_filter}")
    set(families)
    set(named_files)
    foreach(line IN LISTS map_lines)
        # Each MATCHES sets CMAKE_MATCH_n anew, matching or not: one at a time.
        if(line MATCHES "^LOAD (/.+\\.o)$")
            list(APPEND named_files "${CMAKE_MATCH_1}")
        elseif(line MATCHES "(^|[ \t])(/[^ \t(:]+\\.[ao])(\\(|:\\()")
            list(APPEND named_files "${CMAKE_MATCH_2}")
        endif()
    endforeach()
    # A code family's names may stand on any line.
    string(JOIN "\n" map_text ${map_lines})
    match_families(families "${map_text}" "${code_families}")
    set(linked_files)
    if(named_files)
        list(REMOVE_DUPLICATES named_files)
    endif()
    foreach(linked_file IN LISTS named_files)
        get_filename_component(linked_file "${linked_file}" REALPATH)
        list(APPEND linked_files "${linked_file}")
    endforeach()
    if(linked_files)
        list(REMOVE_DUPLICATES linked_files)
    endif()
    if(NOT linked_files)
        message(FATAL_ERROR "${MAP} names no library: was the program linked with a map?")
    endif()
    foreach(linked_file IN LISTS linked_files)
        match_families(family "${linked_file}" "${file_families}" FIRST)
        if(NOT family)
            message(FATAL_ERROR "${MAP} names ${linked_file}, of no library family that "
                "packaging/notices/library_table.cmake knows: name its family there, with its notice's row")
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

    set(missing ${families})
    list(REMOVE_ITEM missing ${table_families})
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "${PROGRAM} links ${missing} (as ${MAP} shows), which packaging/notices/library_table.cmake "
            "gives no notice: add a row for each, with its licence and its notice's file")
    endif()
    # The linked families in the table's order.
    set(linked_families)
    foreach(family IN LISTS table_families)
        if(family IN_LIST families)
            list(APPEND linked_families ${family})
        endif()
    endforeach()

    list(LENGTH library_sources count)
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(index RANGE 0 ${last} 2)
            math(EXPR package_index "${index} + 1")
            list(GET library_sources ${index} family)
            list(GET library_sources ${package_index} source_package)
            if(family IN_LIST linked_families)
                find_library_source(${family} ${source_package})
            endif()
        endforeach()
    endif()

    set(linked_families "${linked_families}" PARENT_SCOPE)
    foreach(family IN LISTS linked_families)
        foreach(variable files_of paths_of source_package_of source_version_of source_dsc_of)
            if(DEFINED ${variable}_${family})
                set(${variable}_${family} "${${variable}_${family}}" PARENT_SCOPE)
            endif()
        endforeach()
    endforeach()
endfunction()
