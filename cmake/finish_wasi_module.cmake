# SPDX-License-Identifier: MIT
# Run after the WebAssembly module is linked:
#   cmake -DWASM_OPT=... -DADVDEF=... -DMODULE=degreeswapper.wasm -DSCRIPT=degreeswapper_module.js -P finish_wasi_module.cmake
# Rewrites MODULE with binaryen's asyncify, so that a host can suspend it in
# fd_read until input comes (a web page cannot block), and optimizes it
# again, without the names and notes that only a debugger reads. Then
# writes SCRIPT, a classic script that sets globalThis.degreeswapper_module
# to the module's bytes, gzipped, in base64: a page opened from a folder may
# load a script beside it, but not fetch a .wasm. Gzipped first, since
# base64 hides the module's redundancy from the compression a web host
# applies: a third less to download and to store.
# A module that could not be rewritten is removed, so that no build goes on
# with one that cannot be suspended.
execute_process(
    COMMAND ${WASM_OPT} ${MODULE} -o ${MODULE}.asyncify
        --asyncify --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read -O --strip-debug --strip-producers
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${MODULE} ${MODULE}.asyncify)
    message(FATAL_ERROR "wasm-opt failed on ${MODULE}")
endif()
file(RENAME ${MODULE}.asyncify ${MODULE})

# gzip -n keeps the file's name and time out, so that a build is
# reproducible; advancecomp's advdef then packs it 4% tighter (zopfli).
execute_process(COMMAND gzip -9 -n -c ${MODULE} OUTPUT_FILE ${MODULE}.gz RESULT_VARIABLE status)
if(status EQUAL 0)
    execute_process(COMMAND ${ADVDEF} -z -4 -q ${MODULE}.gz RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
    file(REMOVE ${MODULE}.gz)
    message(FATAL_ERROR "gzip or advdef failed on ${MODULE}")
endif()
execute_process(COMMAND base64 -w 0 ${MODULE}.gz OUTPUT_VARIABLE encoded RESULT_VARIABLE status)
file(REMOVE ${MODULE}.gz)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "base64 failed on ${MODULE}.gz")
endif()
file(WRITE ${SCRIPT} "// Degreeswapper's WebAssembly module, gzipped, in base64.\nglobalThis.degreeswapper_module = '${encoded}';\n")
