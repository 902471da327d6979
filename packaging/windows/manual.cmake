# SPDX-License-Identifier: MIT
# Writes the Windows zip's manual: the man page rendered for Windows
# (-rwindows=1) as plain text with no overstriking, without the man page's
# heading and footer, with CR LF line ends. Any warning from groff fails it.
#
# Usage: cmake -DGROFF=groff -DINPUT=degreeswapper.1 -DOUTPUT=degreeswapper.txt -P manual.cmake
execute_process(
    COMMAND ${GROFF} -man -Tutf8 -ww -rwindows=1 -P-c -P-b -P-o -P-u ${INPUT}
    OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff failed on ${INPUT}:\n${warnings}")
endif()
# The heading is the first line, the footer the last one that is not blank.
# (REGEX REPLACE would match ^ again after each replacement.)
string(STRIP "${text}" text)
string(FIND "${text}" "\n" heading_end)
string(SUBSTRING "${text}" ${heading_end} -1 text)
string(FIND "${text}" "\n" footer_start REVERSE)
string(SUBSTRING "${text}" 0 ${footer_start} text)
string(STRIP "${text}" text)
string(APPEND text "\n")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
