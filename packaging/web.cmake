# SPDX-License-Identifier: MIT
# The page that runs the program in a browser, made in a tree configured
# with cmake/wasm32-wasi.cmake: the folder web/ of the build tree, which
# works opened from disk (file://) and from any static host as it is, and
# its zip, made by `cpack -G ZIP`: one folder holding the same files.

# ---- Page folder ----------------------------------------------------------------
set(web_folder ${PROJECT_BINARY_DIR}/web)
set(page_files)
# Copies SOURCE into the page's folder as NAME.
function(add_page_file source name)
    add_custom_command(OUTPUT ${web_folder}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${web_folder}/${name}
        DEPENDS ${source}
        VERBATIM)
    set(page_files ${page_files} ${web_folder}/${name} PARENT_SCOPE)
endfunction()

foreach(file index.html page.css page.js wasi_host.js)
    add_page_file(${PROJECT_SOURCE_DIR}/web/${file} ${file})
endforeach()
add_page_file(${PROJECT_BINARY_DIR}/degreeswapper_module.js degreeswapper_module.js)
add_page_file(${PROJECT_SOURCE_DIR}/packaging/web_readme.txt README.txt)
add_page_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
include(packaging/web_notices.cmake)

# ---- Favicon --------------------------------------------------------------------
# The project's icon, rendered as a PNG, which every browser shows as a tab's
# icon (not all take an SVG there).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
add_custom_command(OUTPUT ${web_folder}/favicon.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${web_folder}
    COMMAND ${RSVG_CONVERT} -w 32 -h 32 -o ${web_folder}/favicon.png ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper.svg
    VERBATIM)
list(APPEND page_files ${web_folder}/favicon.png)

add_custom_target(web_page ALL DEPENDS ${page_files})
# The module's script is written as the program is linked.
add_dependencies(web_page degreeswapper)

# ---- Zip (cpack -G ZIP) --------------------------------------------------------
install(FILES ${page_files} DESTINATION .)
set(zip_platform web)
include(packaging/zip.cmake)
