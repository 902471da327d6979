// SPDX-License-Identifier: MIT
// The entry point of every GoogleTest driver that starts the program:
// GoogleTest's own flags first, then the command that starts the program,
// `[--slowdown=N] [RUNNER...] PROGRAM`.

#include "child.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A test list is asked for without a program; a run without one fails
    // in its first test, saying so.
    take_program_command(argc, argv);
    return RUN_ALL_TESTS();
}
