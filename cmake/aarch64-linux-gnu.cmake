# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Arm with Debian's g++-aarch64-linux-gnu, and runs
# every test through the user-mode emulator from qemu-user-static:
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers and libraries come from the cross sysroot only; tools from the host.
set(aarch64_sysroot /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${aarch64_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator finds the arm64 dynamic loader and libraries under -L. There
# is no binfmt_misc registration to rely on, so whatever starts an arm64
# program names the emulator itself.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static -L ${aarch64_sysroot})
# qemu-user's factor for deadlines, measured at about 5x on the randomized test's slowest run.
set(DEGREESWAPPER_TEST_SLOWDOWN 5)
