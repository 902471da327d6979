# SPDX-License-Identifier: MIT
# Writes the Windows zip's NOTICES.txt, with CR LF line ends: the licence
# notices of the toolchain's libraries that the linker put into the
# program, each one Debian's copyright file of the package that installed
# it. Which libraries those are is read from the linker's map, so that the
# file names what this build used, no more and no less.
#
# Usage: cmake -DMAP=degreeswapper.map -DOUTPUT=NOTICES.txt -P windows_notices.cmake
cmake_minimum_required(VERSION 3.25)

# ---- Files the linker took in -------------------------------------------------
# An archive shows in the map's list of the members it gave; a start-up
# object is loaded whole. The program's own objects have relative paths.
file(STRINGS "${MAP}" map_lines)
set(linked_files)
foreach(line IN LISTS map_lines)
    # Each MATCHES sets CMAKE_MATCH_1 anew, matching or not: one at a time.
    set(linked_file)
    if(line MATCHES "^(/[^(]+\\.a)\\(")
        set(linked_file "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^LOAD (/.+\\.o)$")
        set(linked_file "${CMAKE_MATCH_1}")
    endif()
    if(linked_file)
        get_filename_component(linked_file "${linked_file}" REALPATH)
        list(APPEND linked_files "${linked_file}")
    endif()
endforeach()
list(REMOVE_DUPLICATES linked_files)
if(NOT linked_files)
    message(FATAL_ERROR "${MAP} names no library: was the program linked with -Map?")
endif()

# ---- Their Debian packages -------------------------------------------------------
set(packages)
foreach(linked_file IN LISTS linked_files)
    execute_process(COMMAND dpkg-query --search "${linked_file}"
        OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)")
        message(FATAL_ERROR "No Debian package holds ${linked_file}: its notices cannot be found")
    endif()
    set(package ${CMAKE_MATCH_1})
    list(APPEND packages ${package})
    get_filename_component(name "${linked_file}" NAME)
    list(APPEND files_of_${package} ${name})
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

# ---- Notices -----------------------------------------------------------------------
# Packages built from one source often share one copyright file: it is
# written once, under all their names.
set(texts)
foreach(package IN LISTS packages)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
        message(FATAL_ERROR "${package} has no ${copyright}")
    endif()
    file(READ ${copyright} text)
    string(STRIP "${text}" text)
    if(text STREQUAL "")
        message(FATAL_ERROR "${copyright} is empty")
    endif()
    string(SHA256 text_hash "${text}")
    if(NOT text_hash IN_LIST texts)
        list(APPEND texts ${text_hash})
        set(text_${text_hash} "${text}")
    endif()
    execute_process(COMMAND dpkg-query --show --showformat=\${Version} ${package}
        OUTPUT_VARIABLE version COMMAND_ERROR_IS_FATAL ANY)
    list(SORT files_of_${package})
    list(REMOVE_DUPLICATES files_of_${package})
    list(JOIN files_of_${package} ", " files)
    string(APPEND packages_of_${text_hash} "  ${package} ${version}:\n    ${files}\n")
endforeach()

set(rule "--------------------------------------------------------------------------------")
set(notices "Third-party notices
===================

degreeswapper.exe holds parts of the libraries that came with the compiler
that built it: mingw-w64's runtime and its winpthreads, libgcc, libstdc++
and libssp. Their licences ask that their notices go with every copy. Here
they are, as the Debian packages that installed those libraries state them
in their copyright files.
")
foreach(text_hash IN LISTS texts)
    string(APPEND notices "\n\n${rule}\nFrom the Debian packages, with the files of each that were linked in:\n"
        "${packages_of_${text_hash}}${rule}\n\n${text_${text_hash}}\n")
endforeach()
string(REPLACE "\r\n" "\n" notices "${notices}")
string(REPLACE "\n" "\r\n" notices "${notices}")
file(WRITE "${OUTPUT}" "${notices}")
