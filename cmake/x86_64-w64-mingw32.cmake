# SPDX-License-Identifier: MIT
# Cross-builds the 64-bit Windows program with Debian's mingw-w64
# (g++-mingw-w64-x86-64), and runs it under Debian's Wine (wine64):
#   cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: GoogleTest, built for Windows too, needs its
# std::mutex. The program starts no thread, and what little of winpthread
# its runtime uses is linked in with the rest. Named outright, so that the
# system's choice of alternative cannot change what is built.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(mingw_sysroot /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH ${mingw_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine keeps its state in a prefix of the build's own and says nothing of
# its own on standard error.
set(wine_environment /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_environment} /usr/lib/wine/wine64)

# Run before the tests: see the script.
set(DEGREESWAPPER_RUNNER_SETUP ${wine_environment} ${CMAKE_CURRENT_LIST_DIR}/prepare_wine.sh)

# Deadlines meant for native speed (a second or more) are multiplied by
# this. Here a run of the randomized test under Wine took 0.17 s (median)
# to 0.58 s against 14 to 42 ms natively; a program that finds no server
# running takes 3 to 5 s to start, and the server it starts holds its
# standard error open for about 3 s more.
set(DEGREESWAPPER_TEST_SLOWDOWN 10)
