# SPDX-License-Identifier: MIT
# Writes the page's service worker for one deployment of its folder, run
# by the build as `cmake -P` once every other file of the folder is made:
#   cmake -DFOLDER=DIR -DFILES=NAME|NAME... -DVERSION=V -DTEMPLATE=IN -P service_worker.cmake
# FILES names every file of FOLDER but the worker itself, separated by |, which is written
# into FOLDER as service_worker.js from TEMPLATE, filled in with VERSION,
# the SHA-256 of each file, and the folder's hash: the first 16 hexadecimal
# digits of the SHA-256 of `sha256sum`'s lines for the files, in name order.
# Files in FOLDER that FILES does not name, left by an earlier build, are
# removed: the folder is deployed as it is, and its worker would not keep them.
# First, FOLDER's index.html is written again with each file it loads asked
# for with the first 16 hexadecimal digits of that file's SHA-256
# (`page.js?sha256=...`), by which the worker gives a page loading as a new
# deployment takes over the files of its own build.

# ---- Files and their hashes ----------------------------------------------------
foreach(variable FOLDER FILES VERSION TEMPLATE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "service_worker.cmake needs -D${variable}=...")
    endif()
endforeach()
set(worker_name service_worker.js)
string(REPLACE "|" ";" FILES "${FILES}")
list(SORT FILES)

# ---- Build stamp ------------------------------------------------------------------
# The page, its style sheet and the scripts it runs first each carry the
# build's stamp, `degreeswapper build ID`, which page.js compares: a browser
# that takes some files past the worker while a new deployment takes over
# may give a page files of two builds, which page.js then loads again. ID is
# the first 16 hexadecimal digits of the SHA-256 of those files with their
# stamps blank; the module's script gets its stamp here.
set(stamped_files index.html page.css degreeswapper_module.js wasi_host.js page.js)
set(stamp_pattern "degreeswapper build [0-9a-f]+")
set(stamp_sources "")
foreach(name IN LISTS stamped_files)
    file(READ ${FOLDER}/${name} text)
    if(name STREQUAL "degreeswapper_module.js" AND NOT text MATCHES "${stamp_pattern}")
        string(APPEND text "(globalThis.degreeswapper_builds = globalThis.degreeswapper_builds || []).push('degreeswapper build 0');\n")
        file(WRITE ${FOLDER}/${name} "${text}")
    endif()
    string(REGEX REPLACE "${stamp_pattern}" "degreeswapper build 0" text "${text}")
    # Without the page's references, which an earlier build wrote: they
    # follow from the files, and the stamp must not depend on that build.
    string(REGEX REPLACE "\\?sha256=[0-9a-f]*\"" "\"" text "${text}")
    string(SHA256 text_hash "${text}")
    string(APPEND stamp_sources "${text_hash}  ${name}\n")
endforeach()
string(SHA256 build_stamp "${stamp_sources}")
string(SUBSTRING ${build_stamp} 0 16 build_stamp)
foreach(name IN LISTS stamped_files)
    file(READ ${FOLDER}/${name} text)
    string(REGEX REPLACE "${stamp_pattern}" "degreeswapper build ${build_stamp}" stamped "${text}")
    if(NOT stamped STREQUAL text)
        file(WRITE ${FOLDER}/${name} "${stamped}")
    endif()
endforeach()

# ---- The page's references ------------------------------------------------------
set(page ${FOLDER}/index.html)
file(READ ${page} page_text)
set(page_written "${page_text}")
foreach(name IN LISTS FILES)
    if(NOT name STREQUAL "index.html")
        file(SHA256 ${FOLDER}/${name} file_hash)
        string(SUBSTRING ${file_hash} 0 16 short_hash)
        string(REPLACE "." "\\." name_pattern "${name}")
        string(REGEX REPLACE "(src|href)=\"${name_pattern}(\\?sha256=[0-9a-f]*)?\"" "\\1=\"${name}?sha256=${short_hash}\""
            page_written "${page_written}")
    endif()
endforeach()
if(NOT page_written STREQUAL page_text)
    file(WRITE ${page} "${page_written}")
endif()
set(listing "")
set(store_files "")
foreach(name IN LISTS FILES)
    file(SHA256 ${FOLDER}/${name} file_hash)
    string(APPEND listing "${file_hash}  ${name}\n")
    string(APPEND store_files "    ['${name}', '${file_hash}'],\n")
endforeach()
string(SHA256 folder_hash "${listing}")
string(SUBSTRING ${folder_hash} 0 16 STORE_HASH)
string(REGEX REPLACE "\n$" "" STORE_FILES "${store_files}")
set(STORE_VERSION ${VERSION})

# ---- Strays ----------------------------------------------------------------------
file(GLOB present RELATIVE ${FOLDER} ${FOLDER}/*)
list(REMOVE_ITEM present ${FILES} ${worker_name})
foreach(name IN LISTS present)
    file(REMOVE_RECURSE ${FOLDER}/${name})
endforeach()

# ---- Worker ----------------------------------------------------------------------
configure_file(${TEMPLATE} ${FOLDER}/${worker_name} @ONLY)
