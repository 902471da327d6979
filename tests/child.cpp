// SPDX-License-Identifier: MIT
#include "child.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The command that starts the program: a runner's words, if any, then the program.
static std::vector<std::string> program_command;
static int slowdown = 1;

bool take_program_command(int argc, char** argv)
{
    int index = 1;
    if (index < argc && std::string_view(argv[index]).starts_with("--slowdown=")) {
        slowdown = std::max(1, std::atoi(argv[index] + std::strlen("--slowdown=")));
        ++index;
    }
    program_command.assign(argv + index, argv + argc);
    return !program_command.empty();
}

bool program_is_emulated() { return program_command.size() > 1; }

std::chrono::milliseconds patience(std::chrono::milliseconds native) { return native * slowdown; }

// strace sees the system calls of the process: the program's, natively and
// under qemu-user, which makes them on the program's behalf.
// strace's report goes to `log`, where the failed call shows as injected.
static std::vector<std::string> failure_injection(InjectedFailure const& failure, std::string const& log)
{
    std::vector<std::string> words { "strace", "--quiet=all", "--output=" + log };
    // Only reads of standard input, not those of the dynamic loader: the
    // input file is named for that.
    if (std::string_view(failure.call) == "read")
        words.insert(words.end(), { "--trace-path=/memfd:input" });
    // LeakSanitizer cannot work under ptrace; every other run still looks for leaks.
    char const* sanitizer_options = std::getenv("ASAN_OPTIONS");
    words.push_back(std::string("--env=ASAN_OPTIONS=") + (sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0");
    words.push_back(std::string("--trace=") + failure.call);
    words.push_back(std::string("--inject=") + failure.call + ":error=" + failure.error + ":when="
        + std::to_string(failure.call_number));
    return words;
}

bool can_inject_failures()
{
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // Where ptrace is not allowed strace exists but cannot trace.
        execlp("strace", "strace", "--output=/dev/null", "true", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

[[noreturn]] static void exec_command(std::vector<std::string> const& words)
{
    if (words.empty()) {
        std::fputs("no program to test: name it after the test driver's own options\n", stderr);
        _exit(127);
    }
    std::vector<char*> arguments;
    for (auto const& word : words)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
}

void exec_program() { exec_command(program_command); }

static void fail(char const* what)
{
    std::perror(what);
    std::abort();
}

// A file holding `bytes`, positioned at its start, so the child can read it
// at its own pace while the parent is busy collecting output.
static int file_holding(std::string const& bytes)
{
    int descriptor = memfd_create("input", 0);
    if (descriptor < 0)
        fail("memfd_create");
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0)
            fail("write");
        done += static_cast<std::size_t>(written);
    }
    lseek(descriptor, 0, SEEK_SET);
    return descriptor;
}

// The read end of a pipe that holds `bytes`, no more than its buffer takes,
// and whose write end is closed.
static int pipe_holding(std::string const& bytes)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe2");
    if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail("write");
    close(ends[1]);
    return ends[0];
}

// The whole content of a file, read from its start.
static std::string content_of(int descriptor)
{
    std::string bytes;
    char buffer[65536];
    for (off_t offset = 0;;) {
        ssize_t length = pread(descriptor, buffer, sizeof buffer, offset);
        if (length < 0)
            fail("pread");
        if (length == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(length));
        offset += length;
    }
}

// The state letter /proc shows for a thread: R running, S asleep, Z ended
// but not yet waited for, and so on; '?' when it cannot be read.
static char thread_state(std::filesystem::path const& stat)
{
    std::ifstream file(stat);
    std::stringstream line;
    line << file.rdbuf();
    std::string text = line.str();
    // The command name in parentheses may hold anything, so look after the last one.
    auto name_end = text.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= text.size())
        return '?';
    return text[name_end + 2];
}

// Tells whether every thread of `process` sleeps, or it has ended. An
// emulator runs threads of its own beside the program's, which sleep
// whatever the program does: only when all of them sleep is the program
// known to sleep too.
static bool asleep_or_ended(pid_t process)
{
    std::error_code error;
    std::filesystem::directory_iterator threads("/proc/" + std::to_string(process) + "/task", error);
    if (error)
        return true;
    for (auto const& thread : threads) {
        char state = thread_state(thread.path() / "stat");
        if (state != 'S' && state != 'Z' && state != '?')
            return false;
    }
    return true;
}

// Waits until `process` sleeps or has ended, or the deadline has passed.
// Once the program has written its first question and its standard input is
// still empty, the only thing it can sleep on is that input: a program that
// sleeps then has found the pipe empty and is waiting for it.
static void wait_until_asleep_or_ended(pid_t process, std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline && !asleep_or_ended(process))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

static void move_descriptor(int from, int to)
{
    if (from != to) {
        dup2(from, to);
        close(from);
    }
}

static ChildResult run_once(ChildRun const& run)
{
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        fail("pipe2");
    if (run.stdout_kind == StdoutKind::slow_nonblocking_pipe)
        fcntl(out_pipe[1], F_SETFL, O_NONBLOCK);
    if (run.stdout_kind == StdoutKind::closed_pipe) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    int input = run.stdin_kind == StdinKind::bytes ? file_holding(run.input)
        : run.stdin_kind == StdinKind::pipe        ? pipe_holding(run.input)
                                                   : -1;
    int output_file = -1;
    if (run.stdout_kind == StdoutKind::limited_file) {
        output_file = memfd_create("output", MFD_CLOEXEC);
        if (output_file < 0)
            fail("memfd_create");
    }
    // Both piped kinds write their input from here: a late pipe at once but
    // only after the program has found it empty, a streamed one only when
    // poll says there is room, so that output is read meanwhile.
    int late_input = -1, stream_writer = -1;
    bool const left_open = run.stdin_kind == StdinKind::late_nonblocking_pipe_left_open;
    bool const late = left_open || run.stdin_kind == StdinKind::late_nonblocking_pipe;
    if (late || run.stdin_kind == StdinKind::streamed) {
        int input_pipe[2];
        if (pipe2(input_pipe, O_CLOEXEC) != 0)
            fail("pipe2");
        fcntl(input_pipe[late ? 0 : 1], F_SETFL, O_NONBLOCK);
        input = input_pipe[0];
        (late ? late_input : stream_writer) = input_pipe[1];
    }
    std::vector<std::string> command;
    std::string injection_log;
    if (run.injected_failure) {
        char path[] = "/tmp/degreeswapper-strace-XXXXXX";
        int log = mkstemp(path);
        if (log < 0)
            fail("mkstemp");
        close(log);
        injection_log = path;
        command = failure_injection(*run.injected_failure, injection_log);
    }
    command.insert(command.end(), program_command.begin(), program_command.end());

    pid_t child = fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        int stdout_target = run.stdout_kind == StdoutKind::captured || run.stdout_kind == StdoutKind::slow_nonblocking_pipe
                || run.stdout_kind == StdoutKind::closed_pipe
            ? out_pipe[1]
            : run.stdout_kind == StdoutKind::full_device  ? open("/dev/full", O_WRONLY)
            : run.stdout_kind == StdoutKind::limited_file ? output_file
                                                          : -1;
        if (run.stdout_kind == StdoutKind::limited_file) {
            // Without SIGXFSZ ignored the write past the limit would kill the
            // program instead of failing, and its own handling would go untested.
            rlimit limit { run.output_limit, run.output_limit };
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        }
        if (run.address_space_limit > 0) {
            rlimit limit { run.address_space_limit, run.address_space_limit };
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(125);
        }
        // The test process ignores SIGPIPE for its streams; the program must
        // meet the default that a shell gives it.
        signal(SIGPIPE, SIG_DFL);
        int stdin_source = run.stdin_kind == StdinKind::directory ? open("/", O_RDONLY | O_DIRECTORY) : input;
        dup2(err_pipe[1], STDERR_FILENO);
        if (stdout_target >= 0)
            dup2(stdout_target, STDOUT_FILENO);
        else
            close(STDOUT_FILENO);
        if (stdin_source >= 0)
            move_descriptor(stdin_source, STDIN_FILENO);
        else
            close(STDIN_FILENO);
        exec_command(command);
    }

    // The read end of a late pipe stays open here until its input has been
    // written, so that write never meets a pipe nobody reads.
    if (input >= 0 && late_input < 0)
        close(input);
    close(out_pipe[1]);
    close(err_pipe[1]);
    pollfd streams[3] = { { out_pipe[0], POLLIN, 0 }, { err_pipe[0], POLLIN, 0 }, { stream_writer, POLLOUT, 0 } };
    int open_streams = out_pipe[0] >= 0 ? 2 : 1;
    // A program that ends before taking all of its input must not take the
    // test down with it.
    if (stream_writer >= 0)
        signal(SIGPIPE, SIG_IGN);
    auto deadline = std::chrono::steady_clock::now() + patience(run.timeout);
    // Read only once the program has filled the pipe and sleeps, waiting for room.
    if (run.stdout_kind == StdoutKind::slow_nonblocking_pipe)
        wait_until_asleep_or_ended(child, deadline);
    std::size_t streamed = 0;
    ChildResult result;
    std::string* sinks[2] = { &result.out, &result.err };
    int held_input = -1; // The write end of a late pipe left open, until the child ends.
    while (open_streams > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        if (poll(streams, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            fail("poll");
        if (streams[2].fd >= 0 && streams[2].revents != 0) {
            std::string_view piece = run.stream(streamed);
            ssize_t written = piece.empty() ? -1 : write(streams[2].fd, piece.data(), piece.size());
            if (written > 0)
                streamed += static_cast<std::size_t>(written);
            else if (piece.empty() || (errno != EAGAIN && errno != EINTR)) {
                close(streams[2].fd);
                streams[2].fd = -1;
            }
        }
        for (int index = 0; index < 2; ++index) {
            if (streams[index].fd < 0 || streams[index].revents == 0)
                continue;
            char buffer[65536];
            ssize_t length = read(streams[index].fd, buffer, sizeof buffer);
            if (length > 0) {
                sinks[index]->append(buffer, static_cast<std::size_t>(length));
                if (late_input >= 0) {
                    wait_until_asleep_or_ended(child, deadline);
                    // Small enough for the pipe's buffer, so this cannot block.
                    if (write(late_input, run.input.data(), run.input.size()) != static_cast<ssize_t>(run.input.size()))
                        fail("write");
                    if (left_open)
                        held_input = late_input;
                    else
                        close(late_input);
                    close(input);
                    late_input = -1;
                }
            } else {
                close(streams[index].fd);
                streams[index].fd = -1;
                --open_streams;
            }
        }
    }
    for (auto& stream : streams) {
        if (stream.fd >= 0)
            close(stream.fd);
    }
    if (late_input >= 0) {
        close(late_input);
        close(input);
    }

    // A program may close its output and still not end.
    int wait_status = 0;
    for (;;) {
        pid_t ended = waitpid(child, &wait_status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            fail("waitpid");
        if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (held_input >= 0)
        close(held_input);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    if (output_file >= 0) {
        result.out = content_of(output_file);
        close(output_file);
    }
    if (!injection_log.empty()) {
        std::ifstream log(injection_log);
        std::stringstream report;
        report << log.rdbuf();
        result.failure_injected = report.str().find("(INJECTED)") != std::string::npos;
        unlink(injection_log.c_str());
    }
    return result;
}

ChildResult run_child(ChildRun const& run)
{
    // Wine, rarely and only on a loaded machine, starts nothing: no byte
    // out, none on standard error. The program always asks its first
    // question before anything else, so such a run through a runner was
    // not the program's, and is made again; twice at most, so that a
    // program that truly writes nothing still fails.
    ChildResult result = run_once(run);
    for (int retry = 0; retry < 2 && program_is_emulated() && run.stdout_kind == StdoutKind::captured
         && !result.timed_out && result.out.empty() && result.err.empty();
         ++retry)
        result = run_once(run);
    return result;
}

std::string escape(std::string_view bytes)
{
    std::string text;
    for (char character : bytes) {
        auto byte = static_cast<unsigned char>(character);
        switch (byte) {
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\r': text += "\\r"; break;
        case '\\': text += "\\\\"; break;
        default:
            if (byte >= 0x20 && byte < 0x7f) {
                text += static_cast<char>(byte);
            } else {
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02X", byte);
                text += code;
            }
        }
    }
    return text;
}

std::string difference(std::string_view expected, std::string_view actual)
{
    if (expected == actual)
        return {};
    auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    std::size_t offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), mismatch.first, '\n'));
    std::size_t from = offset < 40 ? 0 : offset - 40;
    auto excerpt = [&](std::string_view bytes) {
        if (from >= bytes.size())
            return std::string("(ends before this point)");
        return escape(bytes.substr(from, offset - from)) + "[HERE]" + escape(bytes.substr(std::min(offset, bytes.size()), 40));
    };
    return "output differs at byte " + std::to_string(offset) + " (line " + std::to_string(line) + "); expected "
        + std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) + "\n  expected: "
        + excerpt(expected) + "\n  actual:   " + excerpt(actual);
}
