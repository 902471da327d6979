# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit RISC-V with Debian's g++-riscv64-linux-gnu, and
# runs every test through the user-mode emulator from qemu-user-static:
#   cmake -S . -B build-riscv64 --toolchain cmake/riscv64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_LIBRARY_ARCHITECTURE riscv64-linux-gnu)

set(CMAKE_C_COMPILER riscv64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)

# Headers and libraries come from the cross sysroot only; tools from the host.
set(riscv64_sysroot /usr/riscv64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${riscv64_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator finds the riscv64 dynamic loader and libraries under -L, and is
# named by whatever starts a program, with no binfmt_misc registration.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-riscv64-static -L ${riscv64_sysroot})
# qemu-user's factor for deadlines: see docs/testing.md.
set(DEGREESWAPPER_TEST_SLOWDOWN 5)
