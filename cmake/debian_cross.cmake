# SPDX-License-Identifier: MIT
# What every Linux cross build with Debian's cross compilers shares, included
# by its toolchain file once that has set:
#   debian_triple           the compilers' prefix and the sysroot's name
#                           (/usr/TRIPLE), as Debian's g++-TRIPLE installs them;
#   CMAKE_SYSTEM_PROCESSOR  and CMAKE_LIBRARY_ARCHITECTURE;
#   qemu_processor          where the tests run through qemu-user, the
#                           emulator's name for the processor (qemu-NAME-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${debian_triple}-gcc)
set(CMAKE_CXX_COMPILER ${debian_triple}-g++)

# Headers and libraries come from the cross sysroot only; tools from the host.
set(cross_sysroot /usr/${debian_triple})
set(CMAKE_FIND_ROOT_PATH ${cross_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator finds the target's dynamic loader and libraries under -L.
# There is no binfmt_misc registration to rely on, so whatever starts a
# program of the target names the emulator itself.
if(qemu_processor)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${qemu_processor}-static -L ${cross_sysroot})
    # qemu-user's factor for deadlines, measured at about 5x on the
    # randomized test's slowest run for arm64, the slowest of the
    # emulated processors (see docs/testing.md).
    set(DEGREESWAPPER_TEST_SLOWDOWN 5)
endif()
