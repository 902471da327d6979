# SPDX-License-Identifier: MIT
# Cross-builds the 64-bit Windows program with Debian's mingw-w64
# (g++-mingw-w64-x86-64), and runs it under Debian's Wine (wine64):
#   cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The win32 thread model: the program starts no thread, and its runtime
# then needs no winpthread at all. Named outright, so that the system's
# choice of alternative cannot change what is built.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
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

# Run once before any test: makes the prefix, which the first program in a
# new one would report on standard error, and boots Wine's session there
# with a server that stays up until a minute after its last program ends.
# A program that finds no server starts one, taking 3 to 5 s to boot the
# session, and the server keeps that program's standard error open until
# it ends: whatever waits for the end of that output waits for the server.
# This one has nothing open but /dev/null. (No semicolons: CMake would
# cut the list there.)
set(DEGREESWAPPER_RUNNER_SETUP ${wine_environment} /bin/sh -c [[
    exec </dev/null >/dev/null 2>&1
    mkdir -p "$WINEPREFIX" || exit
    /usr/lib/wine/wineserver --persistent=60
    exec /usr/lib/wine/wine64 wineboot --init
]])

# Deadlines meant for native speed (a second or more) are multiplied by
# this. Here a run of the randomized test under Wine took 0.17 s (median)
# to 0.58 s against 14 to 42 ms natively; a program that finds no server
# running takes 3 to 5 s to start, and the server it starts holds its
# standard error open for about 3 s more.
set(DEGREESWAPPER_TEST_SLOWDOWN 10)
