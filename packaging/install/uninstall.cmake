# SPDX-License-Identifier: MIT
# Removes what the last `cmake --install` put into a prefix, and nothing
# else. That install left this script in PREFIX/share/degreeswapper beside
# install_manifest.txt, which names the prefix, the folders above it that
# the install made, and, one a line and relative to the prefix, each folder
# it made (ending in "/") and each file it put in. Run it with root's rights
# where the install needed them:
#   cmake -P ~/.local/share/degreeswapper/uninstall.cmake
#
# The prefix is where this script lies, less its own entry; a manifest
# written for another prefix (this script and its manifest copied, or the
# prefix moved) removes nothing. Every path removed is that prefix joined
# with an entry. An entry that is absolute or holds ".." is refused; so is
# one whose way runs through a symbolic link inside the prefix: the install
# makes none, so what lies behind one is not its own. Each refusal
# is reported, the rest removed, and the status is then 1. A file goes only
# when it is a regular file, a folder only when it is left empty (rmdir):
# whatever has been put in since stays, and so does its folder. A folder
# above the prefix goes only if the install recorded it as made and it is
# still that folder, made in the same moment as the one it holds (see
# check_made_above); otherwise it is named and kept, and the status is 1.
cmake_minimum_required(VERSION 3.25)

# ---- Shared with the install ---------------------------------------------------------
# packaging/install/record_install.cmake, which writes the manifest, includes
# this file for these two alone (degreeswapper_definitions_only): this file
# is installed by itself, so it holds them.

# Moves the first line of the text in TEXT_VARIABLE into LINE_VARIABLE. The
# manifest is read a line at a time, never as a CMake list, which a ";" or
# a "[" in a line would split or merge.
function(degreeswapper_pop_line text_variable line_variable)
    string(FIND "${${text_variable}}" "\n" end)
    if(end EQUAL -1)
        set(${line_variable} "${${text_variable}}" PARENT_SCOPE)
        set(${text_variable} "" PARENT_SCOPE)
    else()
        string(SUBSTRING "${${text_variable}}" 0 ${end} line)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${${text_variable}}" ${end} -1 rest)
        set(${line_variable} "${line}" PARENT_SCOPE)
        set(${text_variable} "${rest}" PARENT_SCOPE)
    endif()
endfunction()

# Returns in IDENTITY_VARIABLE "DEVICE:INODE:BIRTH" of the folder PATH, as
# stat(1) reads them without following a link (BIRTH in seconds, to the
# nanosecond; 0 where the file system does not keep it), or "" when PATH
# is not a folder (a symbolic link, a file, nothing). The install records
# it for each folder above the prefix that it makes; the uninstaller removes
# such a folder only if it is still this one, and was made in the same
# moment as the folder it holds: one that was there before the install was
# made earlier, which no line added to the manifest can change.
function(degreeswapper_folder_identity path identity_variable)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C stat --format=%F:%d:%i:%.9W -- "${path}"
        RESULT_VARIABLE status OUTPUT_VARIABLE identity ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND identity MATCHES "^directory:([0-9]+:[0-9]+:[0-9]+\\.[0-9]+)$")
        set(${identity_variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${identity_variable} "" PARENT_SCOPE)
    endif()
endfunction()

if(degreeswapper_definitions_only)
    return()
endif()

# ---- Reading the manifest ---------------------------------------------------------
# Returns in PREFIX_VARIABLE the prefix that this script's path and its own
# entry, one of the lines in FILES, give: the path less "/" and the entry,
# which goes in ENTRY_VARIABLE; "" when no entry names this script where it
# lies.
function(find_prefix files prefix_variable entry_variable)
    set(${prefix_variable} "" PARENT_SCOPE)
    string(LENGTH "${CMAKE_CURRENT_LIST_FILE}" path_length)
    while(NOT files STREQUAL "")
        degreeswapper_pop_line(files entry)
        if(entry MATCHES "(^|/)uninstall\\.cmake$" AND NOT entry MATCHES "^/|(^|/)\\.\\.(/|$)")
            string(LENGTH "/${entry}" entry_length)
            math(EXPR prefix_length "${path_length} - ${entry_length}")
            if(prefix_length GREATER_EQUAL 0)
                string(SUBSTRING "${CMAKE_CURRENT_LIST_FILE}" ${prefix_length} -1 own_entry)
                if(own_entry STREQUAL "/${entry}")
                    string(SUBSTRING "${CMAKE_CURRENT_LIST_FILE}" 0 ${prefix_length} prefix)
                    if(prefix STREQUAL "")
                        set(prefix /)
                    endif()
                    set(${prefix_variable} "${prefix}" PARENT_SCOPE)
                    set(${entry_variable} "${entry}" PARENT_SCOPE)
                    return()
                endif()
            endif()
        endif()
    endwhile()
endfunction()

# ---- Checking an entry --------------------------------------------------------------
# Returns in PATH_VARIABLE the prefix joined with ENTRY when ENTRY is a
# relative path that stays inside the prefix and every folder on its way is
# a real folder (ENTRY's own too, for a folder's entry). Returns "" when
# something on that way is gone, as after an earlier uninstall, and, with
# the reason reported, when the entry is refused.
function(entry_path entry path_variable)
    set(${path_variable} "" PARENT_SCOPE)
    if(entry MATCHES "^/")
        message(SEND_ERROR "Refused \"${entry}\": an absolute path, not one inside ${prefix}")
        return()
    elseif(entry MATCHES "(^|/)\\.\\.(/|$)")
        message(SEND_ERROR "Refused \"${entry}\": its \"..\" leads out of ${prefix}")
        return()
    endif()
    set(path "${base}")
    set(rest "${entry}")
    while(rest MATCHES "^([^/]*)/(.*)$")
        set(name "${CMAKE_MATCH_1}")
        set(rest "${CMAKE_MATCH_2}")
        if(NOT name STREQUAL "" AND NOT name STREQUAL ".")
            string(APPEND path "/${name}")
            if(IS_SYMLINK "${path}")
                message(SEND_ERROR "Kept \"${entry}\": ${path} is a symbolic link, not the folder the install made")
                return()
            elseif(NOT IS_DIRECTORY "${path}")
                return()
            endif()
        endif()
    endwhile()
    if(NOT rest STREQUAL "" AND NOT rest STREQUAL ".")
        string(APPEND path "/${rest}")
    endif()
    set(${path_variable} "${path}" PARENT_SCOPE)
endfunction()

# ---- Removing -------------------------------------------------------------------------
# Returns in REASON_VARIABLE the system's reason at the end of a message of
# rm or rmdir ("Permission denied"), which names the path itself.
function(system_reason message reason_variable)
    string(STRIP "${message}" message)
    string(REGEX REPLACE "^.*: " "" message "${message}")
    set(${reason_variable} "${message}" PARENT_SCOPE)
endfunction()

# Removes the folder PATH if it is empty, in one step (rmdir), so that
# nothing put in it meanwhile can slip past a check made beforehand. An
# empty folder that stays (no permission, a read-only file system) is an
# error, with the system's reason.
function(remove_folder path)
    execute_process(COMMAND rmdir -- "${path}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE reason)
    if(status EQUAL 0)
        message(STATUS "Removed folder ${path}")
    elseif(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        file(GLOB entries LIST_DIRECTORIES true "${path}/*" "${path}/.*")
        if(entries STREQUAL "")
            system_reason("${reason}" reason)
            message(SEND_ERROR "Could not remove the empty folder ${path}: ${reason}")
        else()
            message(STATUS "Kept folder ${path}: it is not empty")
        endif()
    endif()
endfunction()

# Removes the file that ENTRY names if it is a regular file; reports anything
# else found there, and keeps it.
function(remove_file entry)
    entry_path("${entry}" path)
    if(path STREQUAL "" OR (NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}"))
        return()
    endif()
    if(NOT IS_SYMLINK "${path}" AND NOT IS_DIRECTORY "${path}")
        execute_process(COMMAND test -f "${path}" RESULT_VARIABLE status)
        if(status EQUAL 0)
            # -f: rm would otherwise ask about a write-protected file, and wait.
            execute_process(COMMAND rm -f -- "${path}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE reason)
            if(status EQUAL 0)
                message(STATUS "Removed ${path}")
            else()
                system_reason("${reason}" reason)
                message(SEND_ERROR "Could not remove ${path}: ${reason}")
            endif()
            return()
        endif()
    endif()
    message(SEND_ERROR "Kept ${path}: the install put a regular file there, and this is not one")
endfunction()

# ---- Folders above the prefix ----------------------------------------------------------
# Returns in NANOSECONDS_VARIABLE the birth in IDENTITY, in nanoseconds
# since 1970 (0 where the file system keeps none).
function(birth_nanoseconds identity nanoseconds_variable)
    string(REGEX REPLACE "^.*:([0-9]+)\\.([0-9]+)$" "\\1;\\2" birth "${identity}")
    list(GET birth 0 seconds)
    list(GET birth 1 fraction)
    string(SUBSTRING "${fraction}000000000" 0 9 fraction)
    string(REGEX REPLACE "^0+([0-9])" "\\1" fraction "${fraction}")
    math(EXPR nanoseconds "${seconds} * 1000000000 + ${fraction}")
    set(${nanoseconds_variable} ${nanoseconds} PARENT_SCOPE)
endfunction()

# Moves out of the text in RECORDED_VARIABLE (lines "IDENTITY\tFOLDER", or
# "FOLDER" alone as older installs wrote them) the lines for FOLDER, and
# returns their identities in IDENTITIES_VARIABLE, as a list ("none" for a
# line without one).
function(take_recorded folder recorded_variable identities_variable)
    set(text "${${recorded_variable}}")
    set(rest "")
    set(identities "")
    while(NOT text STREQUAL "")
        degreeswapper_pop_line(text line)
        if(line MATCHES "^/")
            set(identity none)
        elseif(line MATCHES "^([^\t]*)\t(.*)$")
            set(identity "${CMAKE_MATCH_1}")
            set(line "${CMAKE_MATCH_2}")
        else()
            set(identity "")
        endif()
        if(line STREQUAL folder)
            if(NOT identity MATCHES "^[0-9]+:[0-9]+:[0-9]+\\.[0-9]+$")
                set(identity none)
            endif()
            list(APPEND identities "${identity}")
        elseif(NOT line STREQUAL "")
            string(APPEND rest "${identity}\t${line}\n")
        endif()
    endwhile()
    set(${recorded_variable} "${rest}" PARENT_SCOPE)
    set(${identities_variable} "${identities}" PARENT_SCOPE)
endfunction()

# Checks the lines of the manifest that name folders above the prefix
# (RECORDED, "IDENTITY\tFOLDER" each after a line break), before anything
# is removed. The install made such folders in one step, the prefix last,
# all in the same moment, and recorded what tells each from any other
# folder. Going up from the prefix, each folder recorded is checked against
# that: one that is now a symbolic link, or another folder put in its
# place, means that the prefix is no longer where the install put it, and
# nothing is removed. One made before the folder it holds, by more than the
# moment one step takes, was there before the install: a line added by
# hand for it, whatever it says, does not make it the install's. Such a
# folder, and a line for a folder that is not one of the prefix's, are
# named and kept. Returns in REMOVABLE_VARIABLE the folders to remove,
# innermost first, each after a line break.
function(check_made_above recorded removable_variable)
    set(removable "")
    set(child "${recorded_prefix}")
    degreeswapper_folder_identity("${child}" child_identity)
    if(child_identity STREQUAL "" AND NOT recorded STREQUAL "")
        message(FATAL_ERROR "${child} is a symbolic link or no folder, not the prefix the install made: nothing was removed")
    endif()
    string(FIND "\n${folders}" "\n./\n" prefix_made)
    cmake_path(GET child PARENT_PATH folder)
    while(NOT folder STREQUAL child)
        take_recorded("${folder}" recorded identities)
        if(identities STREQUAL "")
            break()
        endif()
        degreeswapper_folder_identity("${folder}" identity)
        set(kept_for "")
        if(IS_SYMLINK "${folder}")
            message(FATAL_ERROR "${folder} is a symbolic link, not the folder the install made above the prefix: nothing was removed")
        endif()
        foreach(recorded_identity IN LISTS identities)
            if(recorded_identity STREQUAL "none")
                set(kept_for "the manifest does not record which folder the install made there")
            elseif(NOT identity STREQUAL recorded_identity)
                message(FATAL_ERROR "${folder} is not the folder the install made above the prefix, but another in its place: nothing was removed")
            endif()
        endforeach()
        if(kept_for STREQUAL "" AND prefix_made EQUAL -1)
            set(kept_for "not made by the install, which did not make the prefix either")
        endif()
        if(kept_for STREQUAL "")
            birth_nanoseconds("${identity}" birth)
            birth_nanoseconds("${child_identity}" child_birth)
            math(EXPR made_before "${child_birth} - ${birth}")
            if(birth EQUAL 0 OR child_birth EQUAL 0)
                set(kept_for "the file system does not keep when a folder was made, so not whether the install made this one")
            elseif(made_before LESS 0 OR made_before GREATER_EQUAL 1000000000)
                set(kept_for "not made by the install, since it was made apart from ${child}, which it holds")
            endif()
        endif()
        if(NOT kept_for STREQUAL "")
            message(SEND_ERROR "Kept folder ${folder}: ${kept_for}")
            break()
        endif()
        string(APPEND removable "\n${folder}")
        set(child "${folder}")
        set(child_identity "${identity}")
        cmake_path(GET child PARENT_PATH folder)
    endwhile()
    # The lines left name no folder on the prefix's way up that the checks
    # above reached.
    while(NOT recorded STREQUAL "")
        degreeswapper_pop_line(recorded line)
        string(REGEX REPLACE "^[^/]*\t" "" line "${line}")
        if(NOT line STREQUAL "")
            message(SEND_ERROR "Kept folder ${line}: not one of the folders above ${recorded_prefix} that the install made")
        endif()
    endwhile()
    set(${removable_variable} "${removable}" PARENT_SCOPE)
endfunction()

# ---- Uninstalling -------------------------------------------------------------------
set(manifest "${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt")
if(IS_SYMLINK "${manifest}" OR NOT EXISTS "${manifest}")
    message(FATAL_ERROR "${manifest} is missing: there is nothing to uninstall here")
endif()
file(READ "${manifest}" text)
degreeswapper_pop_line(text line)
if(NOT line MATCHES "^prefix\t(/.*)$")
    message(FATAL_ERROR "${manifest} names no prefix on its first line: nothing was removed")
endif()
set(recorded_prefix "${CMAKE_MATCH_1}")

# Files in the manifest's order; folders in reverse, as each was recorded
# before what it holds; the lines for folders above the prefix as they are.
set(files "")
set(folders "")
set(above "")
while(NOT text STREQUAL "")
    degreeswapper_pop_line(text line)
    if(line MATCHES "^made above\t(.*)$")
        string(APPEND above "${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "/$")
        set(folders "${line}\n${folders}")
    elseif(NOT line STREQUAL "")
        string(APPEND files "${line}\n")
    endif()
endwhile()

find_prefix("${files}" prefix own_entry)
if(prefix STREQUAL "")
    message(FATAL_ERROR "${manifest} does not name this script: it belongs to another install, nothing was removed")
endif()
file(REAL_PATH "${prefix}" real_prefix)
file(REAL_PATH "${recorded_prefix}" real_recorded_prefix)
if(NOT real_prefix STREQUAL real_recorded_prefix)
    message(FATAL_ERROR "${manifest} was written for an install into ${recorded_prefix}, not into ${prefix}: nothing was removed")
endif()
# The prefix as paths are joined to it: without its last "/", "" for the root.
string(REGEX REPLACE "/$" "" base "${prefix}")
check_made_above("${above}" made_above)

# This script and its manifest go after the other files, so that an
# uninstall cut short before them can be run again.
cmake_path(REPLACE_FILENAME own_entry install_manifest.txt OUTPUT_VARIABLE manifest_entry)
set(last "")
while(NOT files STREQUAL "")
    degreeswapper_pop_line(files entry)
    if(entry STREQUAL own_entry OR entry STREQUAL manifest_entry)
        string(APPEND last "${entry}\n")
    else()
        remove_file("${entry}")
    endif()
endwhile()
while(NOT last STREQUAL "")
    degreeswapper_pop_line(last entry)
    remove_file("${entry}")
endwhile()
while(NOT folders STREQUAL "")
    degreeswapper_pop_line(folders entry)
    entry_path("${entry}" path)
    if(NOT path STREQUAL "")
        remove_folder("${path}")
    endif()
endwhile()
# Then the folders above the prefix that passed check_made_above.
while(NOT made_above STREQUAL "")
    degreeswapper_pop_line(made_above folder)
    if(NOT folder STREQUAL "")
        remove_folder("${folder}")
    endif()
endwhile()
