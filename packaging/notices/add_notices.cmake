# SPDX-License-Identifier: MIT
# Included by the build of every platform whose program is linked with a
# map (packaging/windows/windows.cmake, packaging/web/web.cmake,
# packaging/linux/tarball.cmake). Defines:
#   add_notices(OUTPUT FILE PROGRAM NAME [CRLF])
#     the rule that writes FILE, the third-party notices of the program
#     degreeswapper as its linker map ${PROJECT_BINARY_DIR}/degreeswapper.map
#     shows (packaging/notices/notices.cmake), naming it NAME, with CR LF
#     line ends for Windows. It is written again whenever the program, or
#     any file of packaging/notices/ that the notices are made from, changes.
# The caller links the program with the map, and makes a target depend on FILE.
include_guard(GLOBAL)

function(add_notices)
    cmake_parse_arguments(PARSE_ARGV 0 arg "CRLF" "OUTPUT;PROGRAM" "")
    if(NOT arg_OUTPUT OR NOT arg_PROGRAM OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "add_notices(OUTPUT FILE PROGRAM NAME [CRLF]), not (${ARGN})")
    endif()
    set(line_end)
    if(arg_CRLF)
        set(line_end -DLINE_END=CRLF)
    endif()
    # Every file notices.cmake includes or quotes from the source tree.
    set(notices ${PROJECT_SOURCE_DIR}/packaging/notices)
    add_custom_command(OUTPUT ${arg_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -DMAP=${PROJECT_BINARY_DIR}/degreeswapper.map -DPROGRAM=${arg_PROGRAM}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${arg_OUTPUT} ${line_end}
            -P ${notices}/notices.cmake
        DEPENDS degreeswapper ${notices}/notices.cmake ${notices}/linked_libraries.cmake
            ${notices}/library_table.cmake ${notices}/ryu_notice.txt ${notices}/glibc_static_terms.txt
        VERBATIM)
endfunction()
