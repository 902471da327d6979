# SPDX-License-Identifier: MIT
# Builds the program as a WebAssembly module for WASI with Debian's clang,
# wasi-libc and libc++ for wasm32 (libc++-14-dev-wasm32), and runs every
# test under Node through web/run_node.js:
#   cmake -S . -B build-wasm --toolchain cmake/wasm32-wasi.cmake
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# No sysroot: Debian's clang finds wasi-libc and libc++ in their multiarch
# folders (/usr/include/wasm32-wasi, /usr/lib/wasm32-wasi) by itself, and
# its linker, wasm-ld-14, beside it.
# Debian's libc++abi for wasm32 is built without exceptions (it has no
# __cxa_throw): nothing may throw, and what the library would throw aborts.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)

# A module is run by Node through the runner that the web page's host
# script serves too: nothing else is needed to run one.
find_program(node_program node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${node_program} ${CMAKE_CURRENT_LIST_DIR}/../web/run_node.js)
# Node's factor for deadlines: MEASURED_LATER.
set(DEGREESWAPPER_TEST_SLOWDOWN 3)
