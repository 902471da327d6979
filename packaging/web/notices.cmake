# SPDX-License-Identifier: MIT
# Included by packaging/web/web.cmake, before it lists the page's files: the
# module's third-party notices, NOTICES.txt in the page's folder. The
# linker's map names the libraries it took parts of, and the code compiled
# in from fast_float's header; their notices come from the project's table
# (see packaging/notices/notices.cmake).
target_link_options(degreeswapper PRIVATE LINKER:--Map=${PROJECT_BINARY_DIR}/degreeswapper.map)
add_custom_command(OUTPUT ${web_folder}/NOTICES.txt
    COMMAND ${CMAKE_COMMAND} -DMAP=${PROJECT_BINARY_DIR}/degreeswapper.map
        -DPROGRAM=degreeswapper_module.js -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DOUTPUT=${web_folder}/NOTICES.txt -P ${PROJECT_SOURCE_DIR}/packaging/notices/notices.cmake
    DEPENDS degreeswapper ${PROJECT_SOURCE_DIR}/packaging/notices/notices.cmake
        ${PROJECT_SOURCE_DIR}/packaging/notices/library_table.cmake ${PROJECT_SOURCE_DIR}/packaging/notices/ryu_notice.txt
    VERBATIM)
list(APPEND page_files ${web_folder}/NOTICES.txt)
