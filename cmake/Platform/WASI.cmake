# SPDX-License-Identifier: MIT
# WASI, the system of a WebAssembly module run by a JavaScript host: CMake
# 3.25 knows no such system, so cmake/wasm32-wasi.cmake finds this file.
# A module is one statically linked file; there are no shared libraries.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
