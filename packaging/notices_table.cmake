# SPDX-License-Identifier: MIT
# The notices of every library family that the Windows program or the web
# page's module may hold, one row each: the family, as packaging/notices.cmake
# finds it in a linker map; its name and licence as NOTICES.txt heads them
# (the licence chosen, where the library offers a choice); and the file
# holding its notice: Debian's copyright file of the package that installs
# it, or the library's own licence where Debian's files hold none. A family
# the map names without a row here fails the build.
#
# notice_row(FAMILY NAME LICENCE TEXT)

# ---- Windows: mingw-w64 and GCC ----------------------------------------------------
notice_row(mingw-w64 "mingw-w64's runtime" "ZPL-2.1, public domain and others"
    /usr/share/doc/mingw-w64-x86-64-dev/copyright)
notice_row(winpthreads "mingw-w64's winpthreads" "MIT and BSD-3-Clause"
    /usr/share/doc/mingw-w64-x86-64-dev/copyright)
notice_row(libgcc "libgcc" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright)
notice_row(libssp "libssp" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright)
notice_row(libstdc++ "libstdc++" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright)

# ---- Web: WASI and LLVM ---------------------------------------------------------
notice_row(wasi-libc "wasi-libc, with musl" "CC0-1.0, Apache-2.0, BSD and MIT (musl)"
    /usr/share/doc/wasi-libc/copyright)
notice_row(libc++ "libc++" "Apache-2.0 with the LLVM exception"
    /usr/share/doc/libc++-14-dev-wasm32/copyright)
notice_row(libc++abi "libc++abi" "Apache-2.0 with the LLVM exception"
    /usr/share/doc/libc++abi-14-dev-wasm32/copyright)
notice_row(compiler-rt "compiler-rt's builtins" "Apache-2.0 with the LLVM exception"
    /usr/share/doc/libclang-rt-14-dev-wasm32/copyright)

# ---- Inside the standard libraries or compiled in -----------------------------------
# libstdc++ reads numbers with fast_float and writes them with Ryu; libc++
# writes them with Ryu; the web build compiles fast_float in from its header.
notice_row(fast_float "fast_float" "MIT (chosen of MIT or Apache-2.0)"
    /usr/share/doc/libfast-float-dev/copyright)
notice_row(ryu "Ryu" "BSL-1.0 (chosen of Apache-2.0 or BSL-1.0)"
    packaging/ryu_notice.txt)
