# SPDX-License-Identifier: MIT
# The page that runs the program in a browser, made in a tree configured
# with cmake/wasm32-wasi.cmake: the folder web/ of the build tree, which
# works opened from disk (file://) and from any static host as it is, and
# its zip, made by `cpack -G ZIP`: one folder holding the same files.
include_guard(GLOBAL)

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

# The scripts and the style sheet go without their comments and
# indentation (packaging/web/strip.js), before anything hashes them.
find_program(node_program node REQUIRED)
set(web_strip ${PROJECT_SOURCE_DIR}/packaging/web/strip.js)
# Writes SOURCE, stripped, into the page's folder as NAME.
function(add_stripped_page_file source name)
    add_custom_command(OUTPUT ${web_folder}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${web_folder}
        COMMAND ${node_program} ${web_strip} ${source} ${web_folder}/${name}
        DEPENDS ${source} ${web_strip}
        VERBATIM)
    set(page_files ${page_files} ${web_folder}/${name} PARENT_SCOPE)
endfunction()

add_page_file(${PROJECT_SOURCE_DIR}/web/index.html index.html)
foreach(file page.css page.js wasi_host.js offline.js)
    add_stripped_page_file(${PROJECT_SOURCE_DIR}/web/${file} ${file})
endforeach()
add_page_file(${PROJECT_BINARY_DIR}/degreeswapper_module.js degreeswapper_module.js)
add_page_file(${PROJECT_SOURCE_DIR}/packaging/web/readme.txt README.txt)
add_page_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
# The module's third-party notices: the linker's map names the libraries
# it took parts of, and the code compiled in from fast_float's header.
target_link_options(degreeswapper PRIVATE LINKER:--Map=${PROJECT_BINARY_DIR}/degreeswapper.map)
include(packaging/notices/add_notices.cmake)
add_notices(OUTPUT ${web_folder}/NOTICES.txt PROGRAM degreeswapper_module.js)
list(APPEND page_files ${web_folder}/NOTICES.txt)

# ---- Favicon --------------------------------------------------------------------
# The project's icon, rendered as a PNG, which every browser shows as a tab's
# icon (not all take an SVG there). Every PNG of the page is packed again by
# advancecomp's advpng (zopfli), losslessly, a tenth smaller than as rendered.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ADVPNG advpng REQUIRED)
add_custom_command(OUTPUT ${web_folder}/favicon.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${web_folder}
    COMMAND ${RSVG_CONVERT} -w 32 -h 32 -o ${web_folder}/favicon.png ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper.svg
    COMMAND ${ADVPNG} -z -4 -q ${web_folder}/favicon.png
    DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper.svg
    VERBATIM)
list(APPEND page_files ${web_folder}/favicon.png)

# ---- Installing the page as an app ---------------------------------------------
# The manifest, and its icons drawn from the project's icon by the tool the
# icon test uses; the maskable one, for launchers that cut icons to their
# own shape, has the drawing inside the middle circle that every cut keeps.
configure_file(web/manifest.webmanifest.in ${PROJECT_BINARY_DIR}/manifest.webmanifest @ONLY)
add_page_file(${PROJECT_BINARY_DIR}/manifest.webmanifest manifest.webmanifest)
foreach(icon "icon-192|degreeswapper|192" "icon-512|degreeswapper|512" "icon-maskable-512|degreeswapper-maskable|512")
    string(REPLACE "|" ";" icon "${icon}")
    list(GET icon 0 name)
    list(GET icon 1 source)
    list(GET icon 2 size)
    add_custom_command(OUTPUT ${web_folder}/${name}.png
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${web_folder}/${name}.png
            ${PROJECT_SOURCE_DIR}/data/icons/${source}.svg
        COMMAND ${ADVPNG} -z -4 -q ${web_folder}/${name}.png
        # The maskable icon draws degreeswapper.svg's drawing.
        DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/${source}.svg ${PROJECT_SOURCE_DIR}/data/icons/degreeswapper.svg
        VERBATIM)
    list(APPEND page_files ${web_folder}/${name}.png)
endforeach()

# ---- Offline store ---------------------------------------------------------------
# The service worker names and checks every file of the folder, so it is
# written last, from page_files once every other file is in it.
set(page_file_names)
foreach(file IN LISTS page_files)
    get_filename_component(name ${file} NAME)
    list(APPEND page_file_names ${name})
endforeach()
list(JOIN page_file_names "|" page_file_names)
set(worker_template ${PROJECT_BINARY_DIR}/service_worker.js.in)
add_custom_command(OUTPUT ${worker_template}
    COMMAND ${node_program} ${web_strip} ${PROJECT_SOURCE_DIR}/web/service_worker.js.in ${worker_template}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/service_worker.js.in ${web_strip}
    VERBATIM)
add_custom_command(OUTPUT ${web_folder}/service_worker.js
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${web_folder} -DFILES=${page_file_names}
        -DVERSION=${DEGREESWAPPER_VERSION} -DTEMPLATE=${worker_template}
        -P ${PROJECT_SOURCE_DIR}/packaging/web/service_worker.cmake
    DEPENDS ${page_files} ${worker_template} ${PROJECT_SOURCE_DIR}/packaging/web/service_worker.cmake
    VERBATIM)
list(APPEND page_files ${web_folder}/service_worker.js)

# ---- Size budget -----------------------------------------------------------------
# The whole folder is what a first visit downloads: the build fails when it
# outgrows its budget, and leaves its figures in web_size.txt, which the
# documentation's figures are checked against.
set(web_size ${PROJECT_BINARY_DIR}/web_size.txt)
add_custom_command(OUTPUT ${web_size}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${web_folder} -DOUTPUT=${web_size}
        -DBUDGET=300000 -DGZIPPED_BUDGET=120000 -P ${PROJECT_SOURCE_DIR}/packaging/web/size.cmake
    DEPENDS ${page_files} ${PROJECT_SOURCE_DIR}/packaging/web/size.cmake
    VERBATIM)

add_custom_target(web_page ALL DEPENDS ${page_files} ${web_size})
# The module's script is written as the program is linked.
add_dependencies(web_page degreeswapper)

# ---- Zip (cpack -G ZIP) --------------------------------------------------------
install(FILES ${page_files} DESTINATION .)
set(zip_platform web)
include(packaging/shared/zip.cmake)
