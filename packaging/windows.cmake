# SPDX-License-Identifier: MIT
# The Windows program's zip, made by `cpack -G ZIP` in a tree configured
# with cmake/x86_64-w64-mingw32.cmake: one folder holding degreeswapper.exe,
# the licence, the README and the manual, each text a .txt file that
# Notepad opens, in UTF-8 with Unix line ends as the sources have them.

# ---- Manual as plain text ------------------------------------------------------
# grotty's old-style output with every kind of overstriking turned off:
# letters only, no backspaces or escape sequences for bold and underline.
find_program(GROFF groff REQUIRED)
add_custom_command(OUTPUT degreeswapper.txt
    COMMAND sh -c "\"$0\" -man -Tutf8 -P-c -P-b -P-o -P-u \"$1\" >\"$2\""
        ${GROFF} ${documents}/degreeswapper.1 degreeswapper.txt
    DEPENDS ${documents}/degreeswapper.1
    VERBATIM)
add_custom_target(manual ALL DEPENDS ${PROJECT_BINARY_DIR}/degreeswapper.txt)

# ---- Install -------------------------------------------------------------------
# Everything in one folder: a Windows program is run from where it was unpacked.
install(TARGETS degreeswapper RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_BINARY_DIR}/degreeswapper.txt DESTINATION .)

# ---- Zip (cpack -G ZIP) --------------------------------------------------------
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
# Every entry's time and folder mode set whatever the build's time and umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/zip_pre_build.cmake)
include(CPack)
