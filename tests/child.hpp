// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// How the child's standard input is connected.
enum class StdinKind {
    bytes,     // A file holding ChildRun::input.
    pipe,      // A pipe holding ChildRun::input, whose writer has gone: the input ends there.
    closed,    // No descriptor at all.
    directory, // A descriptor that cannot be read.
    late_nonblocking_pipe, // A non-blocking pipe that gets ChildRun::input only once the child,
                           // after its first output, has found it empty and sleeps; then it is closed.
    late_nonblocking_pipe_left_open, // The same, but its write end stays open until the child
                                     // ends, so only the data itself can wake the child.
    streamed,  // A pipe fed from ChildRun::stream while the child runs, for inputs too large to hold.
};

// How the child's standard output is connected.
enum class StdoutKind {
    captured,    // A pipe, collected into ChildResult::out.
    full_device, // /dev/full: every write fails.
    closed,      // No descriptor at all.
    limited_file, // A file that cannot grow beyond ChildRun::output_limit bytes, with
                  // SIGXFSZ ignored so a write past it fails; its content becomes ChildResult::out.
    slow_nonblocking_pipe, // A non-blocking pipe that is read only once the child sleeps,
                           // its writes having met a full pipe; collected as captured.
    closed_pipe, // A pipe whose reader has gone before the child starts.
};

// One system call of the child made to fail once, on purpose, through strace.
struct InjectedFailure {
    char const* call;  // "read" (of standard input only) or "write".
    char const* error; // The errno name it fails with, such as "EINTR".
    int call_number;   // Which such call fails, counting from 1; the others succeed.
};

struct ChildRun {
    std::string input {};
    StdinKind stdin_kind { StdinKind::bytes };
    StdoutKind stdout_kind { StdoutKind::captured };
    std::chrono::milliseconds timeout { 10'000 };
    std::size_t output_limit { 0 }; // Only for StdoutKind::limited_file.
    // Only for StdinKind::streamed: the input from byte `sent` on, or its
    // next piece; an empty piece ends the input.
    std::function<std::string_view(std::size_t sent)> stream {};
    std::size_t address_space_limit { 0 }; // Bytes the child may map; 0 for no limit.
    InjectedFailure const* injected_failure { nullptr };
};

struct ChildResult {
    int status { -1 }; // The exit status, or 128 plus the number of the signal that ended it.
    bool timed_out { false };
    bool failure_injected { false }; // strace reported failing the call ChildRun::injected_failure names.
    std::string out;
    std::string err;
};

// Takes the command that starts the program from a driver's command line:
// `[--slowdown=N] [RUNNER...] PROGRAM`, where a runner is an emulator and
// its options (found on PATH like any command) and N says how many times
// slower the program runs through it than natively. Returns false when
// no program is named.
bool take_program_command(int argc, char** argv);

// Tells whether the program runs through a runner rather than by itself.
bool program_is_emulated();

// Tells whether a system call can be made to fail on purpose here.
bool can_inject_failures();

// Runs the program without arguments as the run describes, killing it once
// the timeout, stretched by `patience`, has passed. Aborts the test process
// when the child cannot be started.
ChildResult run_child(ChildRun const& run);

// Replaces the calling process by the program without arguments, started
// through its runner if it has one. Exits with status 127 where it cannot
// be started.
[[noreturn]] void exec_program();

// A time limit meant for the program at native speed, stretched by the
// runner's slowdown: hangs are still caught, slowness is not.
std::chrono::milliseconds patience(std::chrono::milliseconds native);

// Renders bytes for a message: printable ASCII as itself, the rest as C escapes.
std::string escape(std::string_view bytes);

// Points at the first difference between two outputs, with some bytes of
// context on both sides; empty when they are equal.
std::string difference(std::string_view expected, std::string_view actual);
