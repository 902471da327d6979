# SPDX-License-Identifier: MIT
# Removes what the last `cmake --install` put into a prefix, and nothing
# else. That install left this script in PREFIX/share/degreeswapper beside
# install_manifest.txt, whose lines name, relative to PREFIX, each file it
# installed and then, deepest first and ending in "/", each folder it
# created. Run it with root's rights where the install needed them:
#   cmake -P ~/.local/share/degreeswapper/uninstall.cmake
#
# Paths within the prefix are taken relative to where this script lies, not
# as the install saw them, so a prefix since moved or seen through another
# mount is still the one emptied; only a folder configured outside the
# prefix is named by its absolute path. A folder is removed only when it is
# left empty: whatever else has been put in it since stays, and so does the
# folder.
cmake_minimum_required(VERSION 3.25)
set(manifest "${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "${manifest} is missing: there is nothing to uninstall here")
endif()
file(STRINGS "${manifest}" entries)

# The prefix is what is left of this script's path once its own entry,
# PREFIX-relative, is taken off the end.
set(prefix "")
foreach(entry IN LISTS entries)
    string(LENGTH "${entry}" entry_length)
    string(LENGTH "${CMAKE_CURRENT_LIST_FILE}" path_length)
    math(EXPR prefix_length "${path_length} - ${entry_length}")
    if(entry MATCHES "/uninstall\\.cmake$" AND prefix_length GREATER 0)
        string(SUBSTRING "${CMAKE_CURRENT_LIST_FILE}" ${prefix_length} -1 own_entry)
        if(own_entry STREQUAL "${entry}")
            string(SUBSTRING "${CMAKE_CURRENT_LIST_FILE}" 0 ${prefix_length} prefix)
        endif()
    endif()
endforeach()
if(prefix STREQUAL "")
    message(FATAL_ERROR "${manifest} does not name this script: it belongs to another install, nothing was removed")
endif()

foreach(entry IN LISTS entries)
    cmake_path(ABSOLUTE_PATH entry BASE_DIRECTORY "${prefix}" NORMALIZE OUTPUT_VARIABLE path)
    if(entry MATCHES "/$")
        # rmdir removes a folder only when it is empty, in one step: no
        # check beforehand that a file could slip past.
        execute_process(COMMAND rmdir "${path}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if(status EQUAL 0)
            message(STATUS "Removed folder ${path}")
        endif()
    elseif(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
        file(REMOVE "${path}")
        message(STATUS "Removed ${path}")
    endif()
endforeach()
