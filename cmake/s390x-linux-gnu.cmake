# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit IBM Z, which is big-endian, with Debian's
# g++-s390x-linux-gnu, and runs every test through the user-mode emulator
# from qemu-user-static:
#   cmake -S . -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake
set(debian_triple s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(qemu_processor s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
