# SPDX-License-Identifier: MIT
# Cross-builds for 32-bit x86 with Debian's g++-i686-linux-gnu:
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux-gnu.cmake
# The build adds -msse2 -mfpmath=sse, so that every double operation is
# rounded to double as on x86-64 (see CMakeLists.txt).
set(debian_triple i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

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
    set(qemu_processor i386)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
