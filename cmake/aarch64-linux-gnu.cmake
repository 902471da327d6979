# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Arm with Debian's g++-aarch64-linux-gnu, and runs
# every test through the user-mode emulator from qemu-user-static:
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(debian_triple aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(qemu_processor aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
