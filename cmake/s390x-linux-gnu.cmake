# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit IBM Z, which is big-endian, with Debian's
# g++-s390x-linux-gnu, and runs every test through the user-mode emulator
# from qemu-user-static:
#   cmake -S . -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# Headers and libraries come from the cross sysroot only; tools from the host.
set(s390x_sysroot /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${s390x_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator finds the s390x dynamic loader and libraries under -L, and is
# named by whatever starts a program, with no binfmt_misc registration.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x-static -L ${s390x_sysroot})
# qemu-user's factor for deadlines: see docs/testing.md.
set(DEGREESWAPPER_TEST_SLOWDOWN 5)
