# SPDX-License-Identifier: MIT
# The table of every library family that the Windows program, the web
# page's module or the static Linux program may hold, and how each is told
# from the files a linker took or the shared libraries a program loads.
# Included by packaging/notices/linked_libraries.cmake (the map's reader),
# through which NOTICES.txt and the SBOMs read it, a package's shared
# libraries too; it needs nothing else. It defines:
#   table_families         every family, in the table's order, and for
#                          each FAMILY its row: name_of_FAMILY,
#                          licence_of_FAMILY, text_of_FAMILY, spdx_of_FAMILY,
#                          package_of_FAMILY, terms_of_FAMILY;
#   library_sources        pairs of a family and its Debian source package,
#                          for the families whose source goes with the program;
#   file_families, code_families, shared_library_families
#                          pairs of a pattern and a family (see below);
#   match_families(OUTPUT_VARIABLE TEXT PAIRS [FIRST]).
#
# One row each: the family, as the patterns below find it; its name and
# licence as NOTICES.txt heads them (the licence chosen, where the library
# offers a choice); the file holding its notice: Debian's copyright file of
# the package that installs it, or the library's own licence where Debian's
# files hold none; the same licence as an SPDX expression, for the SBOM;
# the Debian package that provides the family's files (a cross build's is
# Debian's cross package of that name, PACKAGE-ARCH-cross), or "" for code
# found inside other libraries; and, last, any files stating the terms
# under which the library is linked in as it is here, which NOTICES.txt
# gives after its notice. A family a map names without a row here fails
# the build.
#
# notice_row(FAMILY NAME name LICENCE licence TEXT file SPDX expression PACKAGE package
#            [TERMS file...])
include_guard(GLOBAL)

set(table_families)
function(notice_row family)
    cmake_parse_arguments(PARSE_ARGV 1 row "" "NAME;LICENCE;TEXT;SPDX;PACKAGE" "TERMS")
    # PACKAGE "" is a family of no package of its own.
    if(NOT DEFINED row_NAME OR NOT DEFINED row_LICENCE OR NOT DEFINED row_TEXT OR NOT DEFINED row_SPDX
            OR row_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "The row of ${family} in packaging/notices/library_table.cmake is not "
            "notice_row(FAMILY NAME name LICENCE licence TEXT file SPDX expression PACKAGE package [TERMS file...])")
    endif()
    set(table_families ${table_families} ${family} PARENT_SCOPE)
    set(name_of_${family} "${row_NAME}" PARENT_SCOPE)
    set(licence_of_${family} "${row_LICENCE}" PARENT_SCOPE)
    set(text_of_${family} "${row_TEXT}" PARENT_SCOPE)
    set(spdx_of_${family} "${row_SPDX}" PARENT_SCOPE)
    set(package_of_${family} "${row_PACKAGE}" PARENT_SCOPE)
    set(terms_of_${family} "${row_TERMS}" PARENT_SCOPE)
endfunction()

# ---- The toolchain's versions in Debian's package names -----------------------------
# Written for Debian 12 (bookworm): its native and cross g++ is GCC 12, its
# WebAssembly runtimes LLVM 14's. The next Debian release names other
# versions: change them here (and in .ci/run's package lists).
set(debian_gcc 12)
set(debian_llvm 14)

# ---- Windows: mingw-w64 and GCC ----------------------------------------------------
notice_row(mingw-w64 NAME "mingw-w64's runtime" LICENCE "ZPL-2.1, public domain and others"
    TEXT /usr/share/doc/mingw-w64-x86-64-dev/copyright
    SPDX "ZPL-2.1 AND LicenseRef-public-domain" PACKAGE mingw-w64-x86-64-dev)
notice_row(winpthreads NAME "mingw-w64's winpthreads" LICENCE "MIT and BSD-3-Clause"
    TEXT /usr/share/doc/mingw-w64-x86-64-dev/copyright
    SPDX "MIT AND BSD-3-Clause" PACKAGE mingw-w64-x86-64-dev)
notice_row(libgcc NAME "libgcc" LICENCE "GPL-3.0-or-later with the GCC Runtime Library Exception"
    TEXT /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright
    SPDX "GPL-3.0-or-later WITH GCC-exception-3.1" PACKAGE gcc-mingw-w64-x86-64-posix)
notice_row(libssp NAME "libssp" LICENCE "GPL-3.0-or-later with the GCC Runtime Library Exception"
    TEXT /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright
    SPDX "GPL-3.0-or-later WITH GCC-exception-3.1" PACKAGE gcc-mingw-w64-x86-64-posix)
notice_row(libstdc++ NAME "libstdc++" LICENCE "GPL-3.0-or-later with the GCC Runtime Library Exception"
    TEXT /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright
    SPDX "GPL-3.0-or-later WITH GCC-exception-3.1" PACKAGE g++-mingw-w64-x86-64-posix)

# ---- Static Linux: glibc and GCC ----------------------------------------------------
# glibc's LGPL asks more of a statically linked program than of one that
# loads it: that its user can link it again with a changed library, which
# the terms file says how to do, and that the licence's text goes with it.
notice_row(glibc NAME "GNU C Library (glibc)" LICENCE "LGPL-2.1-or-later, with parts under other free licences"
    TEXT /usr/share/doc/libc6-dev/copyright
    SPDX "LGPL-2.1-or-later" PACKAGE libc6-dev
    TERMS packaging/notices/glibc_static_terms.txt /usr/share/common-licenses/LGPL-2.1)
# Its complete source goes with the program too (section 6a): the release
# publishes Debian's source package beside the tarballs. Pairs of a family
# and the name of its Debian source package.
set(library_sources glibc glibc)
notice_row(linux-libgcc NAME "libgcc" LICENCE "GPL-3.0-or-later with the GCC Runtime Library Exception"
    TEXT /usr/share/doc/libgcc-${debian_gcc}-dev/copyright
    SPDX "GPL-3.0-or-later WITH GCC-exception-3.1" PACKAGE libgcc-${debian_gcc}-dev)
notice_row(linux-libstdc++ NAME "libstdc++" LICENCE "GPL-3.0-or-later with the GCC Runtime Library Exception"
    TEXT /usr/share/doc/libstdc++-${debian_gcc}-dev/copyright
    SPDX "GPL-3.0-or-later WITH GCC-exception-3.1" PACKAGE libstdc++-${debian_gcc}-dev)

# ---- Web: WASI and LLVM ---------------------------------------------------------
notice_row(wasi-libc NAME "wasi-libc, with musl" LICENCE "CC0-1.0, Apache-2.0, BSD and MIT (musl)"
    TEXT /usr/share/doc/wasi-libc/copyright
    SPDX "CC0-1.0 AND Apache-2.0 WITH LLVM-exception AND BSD-2-Clause AND MIT" PACKAGE wasi-libc)
notice_row(libc++ NAME "libc++" LICENCE "Apache-2.0 with the LLVM exception"
    TEXT /usr/share/doc/libc++-${debian_llvm}-dev-wasm32/copyright
    SPDX "Apache-2.0 WITH LLVM-exception" PACKAGE libc++-${debian_llvm}-dev-wasm32)
notice_row(libc++abi NAME "libc++abi" LICENCE "Apache-2.0 with the LLVM exception"
    TEXT /usr/share/doc/libc++abi-${debian_llvm}-dev-wasm32/copyright
    SPDX "Apache-2.0 WITH LLVM-exception" PACKAGE libc++abi-${debian_llvm}-dev-wasm32)
notice_row(compiler-rt NAME "compiler-rt's builtins" LICENCE "Apache-2.0 with the LLVM exception"
    TEXT /usr/share/doc/libclang-rt-${debian_llvm}-dev-wasm32/copyright
    SPDX "Apache-2.0 WITH LLVM-exception" PACKAGE libclang-rt-${debian_llvm}-dev-wasm32)

# ---- Inside the standard libraries or compiled in -----------------------------------
# libstdc++ reads numbers with fast_float and writes them with Ryu; libc++
# writes them with Ryu; the web build compiles fast_float in from its header.
# Either is found by its code's names, in whatever object holds it.
notice_row(fast_float NAME "fast_float" LICENCE "MIT (chosen of MIT or Apache-2.0)"
    TEXT /usr/share/doc/libfast-float-dev/copyright
    SPDX "MIT" PACKAGE "")
notice_row(ryu NAME "Ryu" LICENCE "BSL-1.0 (chosen of Apache-2.0 or BSL-1.0)"
    TEXT packaging/notices/ryu_notice.txt
    SPDX "BSL-1.0" PACKAGE "")

# ---- Telling the families apart ---------------------------------------------------------
# Pairs of a pattern and a family. A library the linker took from outside
# the build (an absolute path) belongs to the family of the first pattern
# it matches. A static Linux program's C and C++ runtimes come from other
# packages than the Windows program's, under other terms: they are families
# of their own, matched first.
set(file_families
    "/gcc(-cross)?/[^/]+-linux-gnu/[^/]+/libstdc\\+\\+\\.a$" linux-libstdc++
    "/gcc(-cross)?/[^/]+-linux-gnu/[^/]+/(libgcc(_eh)?\\.a|crt[^/]*\\.o)$" linux-libgcc
    "/(usr/lib/[^/]+-linux-gnu|usr/[^/]+-linux-gnu/lib)/(lib(c|m|pthread|dl|rt|mvec)(-[0-9.]+)?\\.a|[a-zA-Z]*crt[1in]\\.o)$" glibc
    "/libstdc\\+\\+\\.a$" libstdc++
    "/libgcc(_eh)?\\.a$|/crt(begin|end)\\.o$" libgcc
    "/libssp(_nonshared)?\\.a$" libssp
    "/x86_64-w64-mingw32/lib/lib(win)?pthread\\.a$" winpthreads
    "/x86_64-w64-mingw32/lib/[^/]+\\.[ao]$" mingw-w64
    "/libc\\+\\+\\.a$" libc++
    "/libc\\+\\+abi\\.a$" libc++abi
    "/libclang_rt\\.[^/]+\\.a$" compiler-rt
    "/wasm32-wasi/[^/]+\\.[ao]$" wasi-libc)
# Libraries inside others, or compiled in from their headers, show only by
# their code's names, on any line of the map: fast_float's namespace, Ryu's
# namespace in libstdc++ and its objects in libc++.
set(code_families
    "fast_float" fast_float
    "[0-9]ryu[0-9]|/libc\\+\\+\\.a\\((d2fixed|d2s|f2s)\\.cpp\\.o\\)" ryu)

# Each shared library a program names in DT_NEEDED (a .deb's or .rpm's),
# by its soname.
set(shared_library_families
    "^lib(c|m|pthread|dl|rt|mvec)\\.so\\." glibc
    "^libstdc\\+\\+\\.so\\." linux-libstdc++
    "^libgcc_s\\.so\\." linux-libgcc)

# Sets OUTPUT_VARIABLE to the families of PAIRS whose pattern TEXT matches:
# the first one only, with FIRST.
function(match_families output_variable text pairs)
    cmake_parse_arguments(PARSE_ARGV 3 match "FIRST" "" "")
    set(first ${match_FIRST})
    set(matched)
    list(LENGTH pairs count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
        math(EXPR family_index "${index} + 1")
        list(GET pairs ${index} pattern)
        list(GET pairs ${family_index} family)
        if(text MATCHES "${pattern}")
            list(APPEND matched ${family})
            if(first)
                break()
            endif()
        endif()
    endforeach()
    set(${output_variable} ${matched} PARENT_SCOPE)
endfunction()
