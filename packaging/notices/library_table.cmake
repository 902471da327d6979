# SPDX-License-Identifier: MIT
# The notices of every library family that the Windows program, the web
# page's module or the static Linux program may hold, one row each: the
# family, as packaging/notices/linked_libraries.cmake finds it in a linker map; its
# name and licence as NOTICES.txt heads them (the licence chosen, where the
# library offers a choice); the file holding its notice: Debian's copyright
# file of the package that installs it, or the library's own licence where
# Debian's files hold none; the same licence as an SPDX expression, for the
# SBOM; the Debian package that provides the family's files (a cross
# build's is Debian's cross package of that name, PACKAGE-ARCH-cross), or
# "" for code found inside other libraries; and, last, any files stating
# the terms under which the library is linked in as it is here, which
# NOTICES.txt gives after its notice. A family the map names without a row
# here fails the build.
#
# notice_row(FAMILY NAME LICENCE TEXT SPDX PACKAGE [TERMS...])

# ---- Windows: mingw-w64 and GCC ----------------------------------------------------
notice_row(mingw-w64 "mingw-w64's runtime" "ZPL-2.1, public domain and others"
    /usr/share/doc/mingw-w64-x86-64-dev/copyright "ZPL-2.1 AND LicenseRef-public-domain" mingw-w64-x86-64-dev)
notice_row(winpthreads "mingw-w64's winpthreads" "MIT and BSD-3-Clause"
    /usr/share/doc/mingw-w64-x86-64-dev/copyright "MIT AND BSD-3-Clause" mingw-w64-x86-64-dev)
notice_row(libgcc "libgcc" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright "GPL-3.0-or-later WITH GCC-exception-3.1" gcc-mingw-w64-x86-64-posix)
notice_row(libssp "libssp" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright "GPL-3.0-or-later WITH GCC-exception-3.1" gcc-mingw-w64-x86-64-posix)
notice_row(libstdc++ "libstdc++" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright "GPL-3.0-or-later WITH GCC-exception-3.1" g++-mingw-w64-x86-64-posix)

# ---- Static Linux: glibc and GCC ----------------------------------------------------
# glibc's LGPL asks more of a statically linked program than of one that
# loads it: that its user can link it again with a changed library, which
# the terms file says how to do, and that the licence's text goes with it.
notice_row(glibc "GNU C Library (glibc)" "LGPL-2.1-or-later, with parts under other free licences"
    /usr/share/doc/libc6-dev/copyright "LGPL-2.1-or-later" libc6-dev
    packaging/notices/glibc_static_terms.txt /usr/share/common-licenses/LGPL-2.1)
# Its complete source goes with the program too (section 6a): the release
# publishes Debian's source package beside the tarballs. Pairs of a family
# and the name of its Debian source package.
set(library_sources glibc glibc)
notice_row(linux-libgcc "libgcc" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/libgcc-12-dev/copyright "GPL-3.0-or-later WITH GCC-exception-3.1" libgcc-12-dev)
notice_row(linux-libstdc++ "libstdc++" "GPL-3.0-or-later with the GCC Runtime Library Exception"
    /usr/share/doc/libstdc++-12-dev/copyright "GPL-3.0-or-later WITH GCC-exception-3.1" libstdc++-12-dev)

# ---- Web: WASI and LLVM ---------------------------------------------------------
notice_row(wasi-libc "wasi-libc, with musl" "CC0-1.0, Apache-2.0, BSD and MIT (musl)"
    /usr/share/doc/wasi-libc/copyright "CC0-1.0 AND Apache-2.0 WITH LLVM-exception AND BSD-2-Clause AND MIT" wasi-libc)
notice_row(libc++ "libc++" "Apache-2.0 with the LLVM exception"
    /usr/share/doc/libc++-14-dev-wasm32/copyright "Apache-2.0 WITH LLVM-exception" libc++-14-dev-wasm32)
notice_row(libc++abi "libc++abi" "Apache-2.0 with the LLVM exception"
    /usr/share/doc/libc++abi-14-dev-wasm32/copyright "Apache-2.0 WITH LLVM-exception" libc++abi-14-dev-wasm32)
notice_row(compiler-rt "compiler-rt's builtins" "Apache-2.0 with the LLVM exception"
    /usr/share/doc/libclang-rt-14-dev-wasm32/copyright "Apache-2.0 WITH LLVM-exception" libclang-rt-14-dev-wasm32)

# ---- Inside the standard libraries or compiled in -----------------------------------
# libstdc++ reads numbers with fast_float and writes them with Ryu; libc++
# writes them with Ryu; the web build compiles fast_float in from its header.
# Either is found by its code's names, in whatever object holds it.
notice_row(fast_float "fast_float" "MIT (chosen of MIT or Apache-2.0)"
    /usr/share/doc/libfast-float-dev/copyright "MIT" "")
notice_row(ryu "Ryu" "BSL-1.0 (chosen of Apache-2.0 or BSL-1.0)"
    packaging/notices/ryu_notice.txt "BSL-1.0" "")
