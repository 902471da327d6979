# SPDX-License-Identifier: MIT
# Cross-builds for 32-bit x86 with Debian's g++-i686-linux-gnu:
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux-gnu.cmake
# The build adds -msse2 -mfpmath=sse, so that every double operation is
# rounded to double as on x86-64 (see CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Headers and libraries come from the cross sysroot only; tools from the host.
set(i686_sysroot /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${i686_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Natively, with no runner, where the kernel runs 32-bit x86 programs and
# Debian's 32-bit runtime for x86-64 is installed (libc6-i386, lib32gcc-s1,
# lib32stdc++6: the loader /lib/ld-linux.so.2 that the program names, and
# the libraries it finds): then the tests run at full speed and the
# huge-input tests keep their address-space limit. Elsewhere, as on a kernel
# built without 32-bit support or a virtual machine that refuses it, through
# the user-mode emulator from qemu-user-static, which finds the cross
# package's own loader and libraries under -L.
execute_process(COMMAND /lib/ld-linux.so.2 --version
    RESULT_VARIABLE i686_loader_status OUTPUT_QUIET ERROR_QUIET)
if(NOT i686_loader_status EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-i386-static -L ${i686_sysroot})
    # qemu-user's factor for deadlines: see docs/testing.md.
    set(DEGREESWAPPER_TEST_SLOWDOWN 5)
endif()
