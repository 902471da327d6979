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
# Bulk memory (WebAssembly 2.0, in every browser since 2021 and in Node)
# makes each memcpy one memory.copy instruction instead of a loop.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -mbulk-memory")

# A module is run by Node through the runner that the web page's host
# script serves too: nothing else is needed to run one.
find_program(node_program node REQUIRED)
get_filename_component(node_runner ${CMAKE_CURRENT_LIST_DIR}/../web/run_node.js ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${node_program} ${node_runner})
# Deadlines meant for native speed (a second or more) are multiplied by
# this. A run of the randomized test took 0.4 to 0.9 s on average under
# Node against 36 ms natively, on a machine loaded 5 times over: nearly all
# of it Node's start-up, which never nears a deadline; the module itself
# runs a batch in about 3 times the native program's time (bench/run --wasm).
set(DEGREESWAPPER_TEST_SLOWDOWN 3)
