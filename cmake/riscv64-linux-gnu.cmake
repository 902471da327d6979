# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit RISC-V with Debian's g++-riscv64-linux-gnu, and
# runs every test through the user-mode emulator from qemu-user-static:
#   cmake -S . -B build-riscv64 --toolchain cmake/riscv64-linux-gnu.cmake
set(debian_triple riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_LIBRARY_ARCHITECTURE riscv64-linux-gnu)
set(qemu_processor riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
