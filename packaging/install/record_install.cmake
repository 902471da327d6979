# SPDX-License-Identifier: MIT
# Run by `cmake --install` before it puts anything in (packaging/linux/linux.cmake sets
# degreeswapper_install_folders, every folder a rule installs into,
# degreeswapper_uninstall_folder and degreeswapper_uninstaller first).
#
# An install straight into a prefix gets packaging/install/uninstall.cmake and
# install_manifest.txt in the uninstall folder. The manifest's first line is
# "prefix", a tab and the prefix made absolute; then come "made above", a
# tab, what tells the folder from any other (see degreeswapper_folder_identity, in uninstall.cmake), a
# tab and each folder above the prefix that the install made, outermost
# first; then, one a line and relative to the prefix, each folder the
# install made, ending in "/" ("./" for the prefix itself) and before what
# it holds, and each file it put in. The manifest is written before
# anything else goes in and grows as each file does, so an install that
# fails midway still leaves the record of what it put in.
#
# What the manifest could not record safely stops the install before it
# writes anything. An install staged under DESTDIR, as a package's, gets
# neither file: the package manager removes a package.

# An install script runs with no policies set: this file, which include()
# gives a policy scope of its own, and its functions take today's.
cmake_policy(VERSION 3.25)

# ---- Checks, before anything is made --------------------------------------------
# Stops the install, which has written nothing yet, saying why.
function(degreeswapper_refuse reason)
    message(FATAL_ERROR "Nothing was installed: ${reason}")
endfunction()

# Refuses PATH when it holds a control character: a line break would split
# its line in the manifest.
function(degreeswapper_check_characters path)
    string(ASCII 1 first)
    string(ASCII 31 last)
    string(ASCII 127 delete)
    if(path MATCHES "[${first}-${last}${delete}]")
        degreeswapper_refuse("\"${path}\" holds a line break or another control character, which the uninstaller's manifest cannot hold")
    endif()
endfunction()

# Returns in RELATIVE_VARIABLE FOLDER (relative to PREFIX or absolute)
# normalized and relative to PREFIX, refusing one outside it: the
# uninstaller removes only what lies inside the prefix.
function(degreeswapper_relative_folder prefix folder relative_variable)
    degreeswapper_check_characters("${folder}")
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${prefix}" NORMALIZE)
    cmake_path(IS_PREFIX prefix "${folder}" inside)
    if(NOT inside OR folder STREQUAL prefix)
        degreeswapper_refuse("${folder} is not inside the prefix ${prefix}, where the uninstaller cannot reach: configure it relative to the prefix")
    endif()
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY "${prefix}")
    string(REGEX REPLACE "/$" "" folder "${folder}")
    set(${relative_variable} "${folder}" PARENT_SCOPE)
endfunction()

# Returns in MADE_VARIABLE, each after a line break, the folders on the way
# from BASE (the prefix, "" for the root) down to FOLDER (relative to it)
# that do not exist yet, relative and ending in "/". Refuses a symbolic link
# or a file on that way: the uninstaller never follows a link inside the
# prefix, so it could not remove what the install put behind one.
function(degreeswapper_missing_folders base folder made_variable)
    set(made "")
    set(way "")
    set(rest "${folder}/")
    while(rest MATCHES "^([^/]*)/(.*)$")
        string(APPEND way "${CMAKE_MATCH_1}")
        set(rest "${CMAKE_MATCH_2}")
        set(path "${base}/${way}")
        if(IS_SYMLINK "${path}")
            degreeswapper_refuse("${path} is a symbolic link, which the uninstaller would not follow: install where ${way} is a folder or absent")
        elseif(NOT EXISTS "${path}")
            string(APPEND made "\n${way}/")
        elseif(NOT IS_DIRECTORY "${path}")
            degreeswapper_refuse("${path} is not a folder")
        endif()
        string(APPEND way "/")
    endwhile()
    set(${made_variable} "${made}" PARENT_SCOPE)
endfunction()

# ---- The record ------------------------------------------------------------------
# degreeswapper_folder_identity and degreeswapper_pop_line, which the
# uninstaller reads the manifest with, are its own (it is installed alone).
set(degreeswapper_definitions_only TRUE)
include("${degreeswapper_uninstaller}")
unset(degreeswapper_definitions_only)

# Appends ENTRY, a file relative to the prefix, to the manifest, after each
# folder on its way that this install made and that is not recorded yet.
function(degreeswapper_record entry)
    get_property(manifest GLOBAL PROPERTY degreeswapper_manifest)
    get_property(made GLOBAL PROPERTY degreeswapper_made_folders)
    get_property(recorded GLOBAL PROPERTY degreeswapper_recorded_folders)
    set(lines "")
    set(way "./")
    set(folder "")
    set(rest "${entry}")
    while(TRUE)
        string(FIND "${made}" "\n${way}\n" made_at)
        string(FIND "${recorded}" "\n${way}\n" recorded_at)
        if(made_at GREATER_EQUAL 0 AND recorded_at EQUAL -1)
            string(APPEND lines "${way}\n")
            string(APPEND recorded "${way}\n")
        endif()
        if(NOT rest MATCHES "^([^/]*)/(.*)$")
            break()
        endif()
        string(APPEND folder "${CMAKE_MATCH_1}/")
        set(rest "${CMAKE_MATCH_2}")
        set(way "${folder}")
    endwhile()
    set_property(GLOBAL PROPERTY degreeswapper_recorded_folders "${recorded}")
    file(APPEND "${manifest}" "${lines}${entry}\n")
endfunction()

# Watches CMAKE_INSTALL_MANIFEST_FILES, which each file(INSTALL) sets, even
# one that fails (a file it had begun to copy included), just before the
# install stops. Its new part is one path, since each rule installs one
# file: as a CMake list, two paths could not be told apart when the prefix
# holds a ";".
function(degreeswapper_record_installed variable access value)
    if(NOT access STREQUAL "MODIFIED_ACCESS")
        return()
    endif()
    get_property(known GLOBAL PROPERTY degreeswapper_known_length)
    string(LENGTH "${value}" length)
    set_property(GLOBAL PROPERTY degreeswapper_known_length ${length})
    string(SUBSTRING "${value}" ${known} -1 added)
    string(REGEX REPLACE "^;" "" added "${added}")
    if(added STREQUAL "")
        return()
    endif()
    get_property(base GLOBAL PROPERTY degreeswapper_base)
    string(LENGTH "${base}/" base_length)
    string(SUBSTRING "${added}" 0 ${base_length} start)
    string(SUBSTRING "${added}" ${base_length} -1 entry)
    if(NOT start STREQUAL "${base}/")
        message(FATAL_ERROR "${added} was installed outside the prefix ${base}/")
    endif()
    cmake_path(NORMAL_PATH entry)
    degreeswapper_record("${entry}")
    cmake_path(GET entry PARENT_PATH folder)
    get_property(folders GLOBAL PROPERTY degreeswapper_folders)
    string(FIND "${folders}" "\n${folder}\n" known_folder)
    if(entry MATCHES ";" OR known_folder EQUAL -1)
        message(FATAL_ERROR "${entry}: each install rule must install one file into a folder named in install_folders")
    endif()
endfunction()

# ---- The manifest, begun before anything is installed ----------------------------
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()

# The prefix, made absolute once for every rule: a relative one is taken
# from the folder cmake --install runs in, as file(INSTALL) would.
set(degreeswapper_prefix "${CMAKE_INSTALL_PREFIX}")
if(degreeswapper_prefix STREQUAL "")
    set(degreeswapper_prefix /)
endif()
cmake_path(ABSOLUTE_PATH degreeswapper_prefix BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
degreeswapper_check_characters("${degreeswapper_prefix}")
string(REGEX REPLACE "/$" "" CMAKE_INSTALL_PREFIX "${degreeswapper_prefix}")
set_property(GLOBAL PROPERTY degreeswapper_base "${CMAKE_INSTALL_PREFIX}")
if(CMAKE_INSTALL_PREFIX STREQUAL "")
    set(degreeswapper_prefix /)
else()
    set(degreeswapper_prefix "${CMAKE_INSTALL_PREFIX}")
endif()

# Each rule's folder, relative to the prefix; those of its folders that do
# not exist yet are the install's to record.
set(degreeswapper_folders "\n")
set(degreeswapper_made "")
foreach(degreeswapper_folder IN LISTS degreeswapper_install_folders)
    degreeswapper_relative_folder("${degreeswapper_prefix}" "${degreeswapper_folder}" degreeswapper_folder)
    string(APPEND degreeswapper_folders "${degreeswapper_folder}\n")
    degreeswapper_missing_folders("${CMAKE_INSTALL_PREFIX}" "${degreeswapper_folder}" degreeswapper_missing)
    string(APPEND degreeswapper_made "${degreeswapper_missing}")
endforeach()
degreeswapper_relative_folder("${degreeswapper_prefix}" "${degreeswapper_uninstall_folder}" degreeswapper_uninstall_folder)
set_property(GLOBAL PROPERTY degreeswapper_folders "${degreeswapper_folders}")

# The prefix itself and the folders above it that the install makes.
set(degreeswapper_above "")
set(degreeswapper_folder "${degreeswapper_prefix}")
while(NOT EXISTS "${degreeswapper_folder}")
    if(IS_SYMLINK "${degreeswapper_folder}")
        degreeswapper_refuse("${degreeswapper_folder} is a symbolic link to nothing")
    endif()
    if(degreeswapper_folder STREQUAL degreeswapper_prefix)
        string(APPEND degreeswapper_made "\n./")
    else()
        set(degreeswapper_above "${degreeswapper_folder}\n${degreeswapper_above}")
    endif()
    cmake_path(GET degreeswapper_folder PARENT_PATH degreeswapper_folder)
endwhile()
if(NOT IS_DIRECTORY "${degreeswapper_folder}")
    degreeswapper_refuse("${degreeswapper_folder} is not a folder")
endif()

# An install over an earlier one into this prefix keeps the folders that one
# made: they come first, as they hold what this one makes.
set(degreeswapper_manifest "${CMAKE_INSTALL_PREFIX}/${degreeswapper_uninstall_folder}/install_manifest.txt")
set(degreeswapper_earlier "")
if(EXISTS "${degreeswapper_manifest}" AND NOT IS_SYMLINK "${degreeswapper_manifest}")
    file(READ "${degreeswapper_manifest}" degreeswapper_text)
    degreeswapper_pop_line(degreeswapper_text degreeswapper_line)
    if(degreeswapper_line STREQUAL "prefix\t${degreeswapper_prefix}")
        while(NOT degreeswapper_text STREQUAL "")
            degreeswapper_pop_line(degreeswapper_text degreeswapper_line)
            if(degreeswapper_line MATCHES "^made above\t[0-9]+:[0-9]+:[0-9]+\\.[0-9]+\t/|^[^/].*/$"
                    AND NOT degreeswapper_line MATCHES "(^|/)\\.\\.(/|$)")
                string(APPEND degreeswapper_earlier "${degreeswapper_line}\n")
            endif()
        endwhile()
    endif()
endif()
string(REGEX REPLACE "^\n" "" degreeswapper_made "${degreeswapper_made}")
set_property(GLOBAL PROPERTY degreeswapper_made_folders "\n${degreeswapper_made}\n")
set_property(GLOBAL PROPERTY degreeswapper_recorded_folders "\n${degreeswapper_earlier}")
set_property(GLOBAL PROPERTY degreeswapper_manifest "${degreeswapper_manifest}")

# The manifest first, then the uninstaller, then every rule's file as it goes in.
message(STATUS "Installing: ${degreeswapper_manifest}")
file(MAKE_DIRECTORY "${CMAKE_INSTALL_PREFIX}/${degreeswapper_uninstall_folder}")
set(degreeswapper_made_above "")
while(NOT degreeswapper_above STREQUAL "")
    degreeswapper_pop_line(degreeswapper_above degreeswapper_folder)
    degreeswapper_folder_identity("${degreeswapper_folder}" degreeswapper_identity)
    string(APPEND degreeswapper_made_above "made above\t${degreeswapper_identity}\t${degreeswapper_folder}\n")
endwhile()
file(REMOVE "${degreeswapper_manifest}")
file(WRITE "${degreeswapper_manifest}" "prefix\t${degreeswapper_prefix}\n${degreeswapper_made_above}${degreeswapper_earlier}")
degreeswapper_record("${degreeswapper_uninstall_folder}/install_manifest.txt")
string(LENGTH "${CMAKE_INSTALL_MANIFEST_FILES}" degreeswapper_length)
set_property(GLOBAL PROPERTY degreeswapper_known_length ${degreeswapper_length})
variable_watch(CMAKE_INSTALL_MANIFEST_FILES degreeswapper_record_installed)
file(INSTALL "${degreeswapper_uninstaller}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${degreeswapper_uninstall_folder}")
