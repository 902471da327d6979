// SPDX-License-Identifier: MIT
// Degreeswapper's only contact with the operating system: a block of
// standard input in, a block of standard output out. Each system has its
// own side in its own file (system_posix.cpp, system_windows.cpp,
// system_wasi.cpp), and the build compiles the one that fits; the rest of
// the program never knows which it runs on.

#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Reads the next bytes of standard input into `buffer`, waiting for them as
// long as it takes. Returns how many were read, at least one, or 0 when
// input has ended or cannot be read.
std::size_t read_standard_input(std::span<char> buffer);

// Writes all of `bytes` to standard output, waiting as long as it takes.
// Returns false when they could not all be written.
bool write_standard_output(std::string_view bytes);
