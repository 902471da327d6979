# SPDX-License-Identifier: MIT
# The Windows program's zip, made by `cpack -G ZIP` in a tree configured
# with cmake/x86_64-w64-mingw32.cmake: one folder holding degreeswapper.exe
# and, for the person who unpacks it, the README written for Windows, the
# manual rendered for Windows, the licence and the third-party notices,
# each a .txt file in UTF-8 with CR LF line ends, as any Notepad shows them.
# The program itself carries its version, icon and manifest as resources.
include_guard(GLOBAL)

# ---- README and licence ---------------------------------------------------------
configure_file(packaging/windows/readme.txt README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# ---- Manual as plain text ------------------------------------------------------
# From the configured man page, with its Windows text (see the script).
find_program(GROFF groff REQUIRED)
add_custom_command(OUTPUT degreeswapper.txt
    COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DINPUT=${documents}/degreeswapper.1
        -DOUTPUT=degreeswapper.txt -P ${PROJECT_SOURCE_DIR}/packaging/windows/manual.cmake
    DEPENDS ${documents}/degreeswapper.1 ${PROJECT_SOURCE_DIR}/packaging/windows/manual.cmake
    VERBATIM)
add_custom_target(manual ALL DEPENDS ${PROJECT_BINARY_DIR}/degreeswapper.txt)

# ---- Third-party notices ---------------------------------------------------------
# The linker's map names the libraries it took parts of; their notices come
# from the project's table (see packaging/notices/notices.cmake).
target_link_options(degreeswapper PRIVATE LINKER:-Map=${PROJECT_BINARY_DIR}/degreeswapper.map)
include(packaging/notices/add_notices.cmake)
add_notices(OUTPUT ${PROJECT_BINARY_DIR}/NOTICES.txt PROGRAM degreeswapper.exe CRLF)
add_custom_target(notices ALL DEPENDS ${PROJECT_BINARY_DIR}/NOTICES.txt)

# ---- Resources: version, icon and manifest ------------------------------------------
# What Explorer shows of the program: its version and names in Properties,
# and its icon, the 16 and 24 px ones as drawn pixel by pixel, the others
# rendered from the scalable one (256 px kept as PNG, as Windows reads it).
# The manifest names the Windows versions it was made for, Vista to 11, so
# that none applies its compatibility guesses, and asks for no elevation.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert)
find_program(ICOTOOL icotool)
if(NOT RSVG_CONVERT OR NOT ICOTOOL)
    message(FATAL_ERROR "The Windows program's icon is made with rsvg-convert and icotool: "
        "install librsvg2-bin and icoutils (tests/install_packages.sh librsvg2-bin icoutils).")
endif()
set(icon_pngs ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper-16.png ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper-24.png)
foreach(size 32 48 256)
    add_custom_command(OUTPUT icon-${size}.png
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=icon-${size}.png
            ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper.svg
        DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper.svg
        VERBATIM)
    list(APPEND icon_pngs ${PROJECT_BINARY_DIR}/icon-${size}.png)
endforeach()
list(POP_BACK icon_pngs large_icon_png)
add_custom_command(OUTPUT degreeswapper.ico
    COMMAND ${ICOTOOL} --create --output=degreeswapper.ico ${icon_pngs} --raw=${large_icon_png}
    DEPENDS ${icon_pngs} ${large_icon_png}
    VERBATIM)
add_custom_target(icon DEPENDS ${PROJECT_BINARY_DIR}/degreeswapper.ico)
add_dependencies(degreeswapper icon)
# The licence's own copyright line, and its name.
file(STRINGS LICENSE legal_copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(APPEND legal_copyright ". MIT License.")
configure_file(packaging/windows/manifest.xml degreeswapper.manifest @ONLY)
configure_file(packaging/windows/resources.rc degreeswapper.rc @ONLY)
target_sources(degreeswapper PRIVATE ${PROJECT_BINARY_DIR}/degreeswapper.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/degreeswapper.rc PROPERTIES
    OBJECT_DEPENDS "${PROJECT_BINARY_DIR}/degreeswapper.ico;${PROJECT_BINARY_DIR}/degreeswapper.manifest")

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
include(packaging/shared/zip.cmake)
