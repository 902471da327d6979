# SPDX-License-Identifier: MIT
# The page that runs the program in a browser, made in a tree configured
# with cmake/wasm32-wasi.cmake: the folder web/ of the build tree, which
# works opened from disk (file://) and from any static host as it is, and
# its zip, made by `cpack -G ZIP`: one folder holding the same files.

# ---- xterm.js ------------------------------------------------------------------
# From the npm package that package-lock.json pins, which `npm ci` installs
# into the source folder's node_modules. The build itself fetches nothing.
set(xterm_package ${PROJECT_SOURCE_DIR}/node_modules/@xterm/xterm)
if(NOT EXISTS ${xterm_package}/lib/xterm.js)
    message(FATAL_ERROR "The page needs xterm.js, which is not in ${PROJECT_SOURCE_DIR}/node_modules: "
        "run `npm ci` in the source folder first (it installs the npm packages that package-lock.json names).")
endif()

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
add_page_file(${xterm_package}/css/xterm.css xterm.css)
add_page_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
add_page_file(${xterm_package}/LICENSE xterm-LICENSE.txt)
include(packaging/web_notices.cmake)
# Without the line naming its source map, which is not shipped: a browser's
# developer tools would look for it.
add_custom_command(OUTPUT ${web_folder}/xterm.js
    COMMAND sh -c "sed '\\|^//# sourceMappingURL=|d' \"$0\" >\"$1\"" ${xterm_package}/lib/xterm.js ${web_folder}/xterm.js
    DEPENDS ${xterm_package}/lib/xterm.js
    VERBATIM)
list(APPEND page_files ${web_folder}/xterm.js)
add_custom_target(web_page ALL DEPENDS ${page_files})
# The module's script is written as the program is linked.
add_dependencies(web_page degreeswapper)

# ---- Zip (cpack -G ZIP) --------------------------------------------------------
install(FILES ${page_files} DESTINATION .)
set(zip_platform web)
include(packaging/zip.cmake)
