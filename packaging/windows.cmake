# SPDX-License-Identifier: MIT
# The Windows program's zip, made by `cpack -G ZIP` in a tree configured
# with cmake/x86_64-w64-mingw32.cmake: one folder holding degreeswapper.exe
# and, for the person who unpacks it, the README written for Windows, the
# manual rendered for Windows, the licence and the third-party notices,
# each a .txt file in UTF-8 with CR LF line ends, as any Notepad shows them.

# ---- README and licence ---------------------------------------------------------
configure_file(packaging/windows_readme.txt README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# ---- Manual as plain text ------------------------------------------------------
# From the configured man page, with its Windows text (see the script).
find_program(GROFF groff REQUIRED)
add_custom_command(OUTPUT degreeswapper.txt
    COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DINPUT=${documents}/degreeswapper.1
        -DOUTPUT=degreeswapper.txt -P ${PROJECT_SOURCE_DIR}/packaging/windows_manual.cmake
    DEPENDS ${documents}/degreeswapper.1 ${PROJECT_SOURCE_DIR}/packaging/windows_manual.cmake
    VERBATIM)
add_custom_target(manual ALL DEPENDS ${PROJECT_BINARY_DIR}/degreeswapper.txt)

# ---- Third-party notices ---------------------------------------------------------
# The linker's map names the libraries it took parts of; their notices come
# from the project's table (see packaging/notices.cmake).
target_link_options(degreeswapper PRIVATE LINKER:-Map=${PROJECT_BINARY_DIR}/degreeswapper.map)
add_custom_command(OUTPUT NOTICES.txt
    COMMAND ${CMAKE_COMMAND} -DMAP=degreeswapper.map -DPROGRAM=degreeswapper.exe
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=NOTICES.txt -DLINE_END=CRLF
        -P ${PROJECT_SOURCE_DIR}/packaging/notices.cmake
    DEPENDS degreeswapper ${PROJECT_SOURCE_DIR}/packaging/notices.cmake
        ${PROJECT_SOURCE_DIR}/packaging/notices_table.cmake ${PROJECT_SOURCE_DIR}/packaging/ryu_notice.txt
    VERBATIM)
add_custom_target(notices ALL DEPENDS ${PROJECT_BINARY_DIR}/NOTICES.txt)

# ---- Install -------------------------------------------------------------------
# Everything in one folder: a Windows program is run from where it was unpacked.
install(TARGETS degreeswapper RUNTIME DESTINATION .)
install(FILES
    ${PROJECT_BINARY_DIR}/README.txt
    ${PROJECT_BINARY_DIR}/degreeswapper.txt
    ${PROJECT_BINARY_DIR}/LICENSE.txt
    ${PROJECT_BINARY_DIR}/NOTICES.txt
    DESTINATION .)

# ---- Zip (cpack -G ZIP) --------------------------------------------------------
set(zip_platform win64)
include(packaging/zip.cmake)
