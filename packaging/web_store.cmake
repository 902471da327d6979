# SPDX-License-Identifier: MIT
# Writes the page's service worker for one deployment of its folder, run
# by the build as `cmake -P` once every other file of the folder is made:
#   cmake -DFOLDER=DIR -DFILES=NAME|NAME... -DVERSION=V -DTEMPLATE=IN -P web_store.cmake
# FILES names every file of FOLDER but the worker itself, separated by |, which is written
# into FOLDER as service_worker.js from TEMPLATE, filled in with VERSION,
# the SHA-256 of each file, and the folder's hash: the first 16 hexadecimal
# digits of the SHA-256 of `sha256sum`'s lines for the files, in name order.
# Files in FOLDER that FILES does not name, left by an earlier build, are
# removed: the folder is deployed as it is, and its worker would not keep them.

# ---- Files and their hashes ----------------------------------------------------
foreach(variable FOLDER FILES VERSION TEMPLATE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "web_store.cmake needs -D${variable}=...")
    endif()
endforeach()
set(worker_name service_worker.js)
string(REPLACE "|" ";" FILES "${FILES}")
list(SORT FILES)
set(listing "")
set(store_files "")
foreach(name IN LISTS FILES)
    file(SHA256 ${FOLDER}/${name} file_hash)
    string(APPEND listing "${file_hash}  ${name}\n")
    string(APPEND store_files "    ['${name}', '${file_hash}'],\n")
endforeach()
string(SHA256 folder_hash "${listing}")
string(SUBSTRING ${folder_hash} 0 16 STORE_HASH)
string(STRIP "${store_files}" STORE_FILES)
set(STORE_VERSION ${VERSION})

# ---- Strays ----------------------------------------------------------------------
file(GLOB present RELATIVE ${FOLDER} ${FOLDER}/*)
list(REMOVE_ITEM present ${FILES} ${worker_name})
foreach(name IN LISTS present)
    file(REMOVE_RECURSE ${FOLDER}/${name})
endforeach()

# ---- Worker ----------------------------------------------------------------------
configure_file(${TEMPLATE} ${FOLDER}/${worker_name} @ONLY)
