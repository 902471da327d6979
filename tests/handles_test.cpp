// SPDX-License-Identifier: MIT
// The Windows program started with standard handles that only Windows has,
// by a Windows program built and run like it: no standard input handle at
// all, input from a message-mode pipe whose one message is longer than any
// read, and output to a pipe that its reader closes in mid-dialogue.
// A console open for writing alone needs a working console, which Wine
// gives only to a program started in a terminal: console_test starts this
// program there with --write-only-console, and reads the screen.
//
// Usage: handles_test PROGRAM CASES_FOLDER
//        handles_test --write-only-console PROGRAM
// Exit status 0 when every row passed; 1 when one failed, which is printed.
// With --write-only-console, the program's exit status, or 2 when the
// console could not be set up as asked.

#include "dialogue_texts.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <windows.h>

namespace {

/* ====================================== Limits ====================================== */

// How long the program may take. A program that finds Wine's server busy
// may take several seconds just to start; a hang takes forever.
constexpr DWORD patience_milliseconds = 60000;

// The message that a message-mode pipe carries: more than two of the
// program's 64 KiB reads, so that each read ends with ERROR_MORE_DATA.
constexpr std::size_t message_size = 140 * 1024;

/* ===================================== Handles ====================================== */

// A handle closed when it goes out of scope, unless it was closed before.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr)
        : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle)
    {
    }
    Handle(Handle const&) = delete;
    Handle& operator=(Handle const&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return m_handle; }
    void close()
    {
        if (m_handle)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};

SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };

// An anonymous pipe whose `child_end` (its reading end when `child_reads`)
// is inherited by the program and whose other end stays here.
struct Pipe {
    Handle child_end;
    Handle own_end;
};

Pipe make_pipe(bool child_reads)
{
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    CreatePipe(&read_end, &write_end, nullptr, 0);
    HANDLE child_end = child_reads ? read_end : write_end;
    SetHandleInformation(child_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return { Handle(child_end), Handle(child_reads ? write_end : read_end) };
}

/* ====================================== Program ===================================== */

// Starts `program` with `input` as its standard input and `output` as its
// standard output and error (so that a byte on standard error shows in
// the output), either of them null for none. Returns its process.
Handle start(std::string const& program, HANDLE input, HANDLE output)
{
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process {};
    std::string command_line = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        return Handle();
    }
    CloseHandle(process.hThread);
    return Handle(process.hProcess);
}

// The exit status of `process` once it has ended, or nothing if it goes on
// past the deadline, in which case it is ended.
std::optional<DWORD> exit_status(HANDLE process)
{
    if (!process)
        return std::nullopt;
    if (WaitForSingleObject(process, patience_milliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(process, 255);
        WaitForSingleObject(process, INFINITE);
        return std::nullopt;
    }
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    return status;
}

// Reads `handle` until its writers have all gone.
std::string read_to_end(HANDLE handle)
{
    std::string text;
    char block[4096];
    DWORD length = 0;
    while (ReadFile(handle, block, sizeof block, &length, nullptr) && length > 0)
        text.append(block, length);
    return text;
}

// Reads `handle` until it has given `size` bytes, its writers have gone,
// or the deadline has passed.
std::string read_at_least(HANDLE handle, std::size_t size)
{
    std::string text;
    ULONGLONG deadline = GetTickCount64() + patience_milliseconds;
    while (text.size() < size && GetTickCount64() < deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr))
            break;
        if (available == 0) {
            Sleep(10);
            continue;
        }
        std::string block(available, '\0');
        DWORD length = 0;
        if (!ReadFile(handle, block.data(), available, &length, nullptr))
            break;
        text.append(block, 0, length);
    }
    return text;
}

std::string file_contents(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/* ======================================= Rows ======================================= */

// What a row saw, and what it should have seen.
struct Outcome {
    std::string output;
    std::optional<DWORD> status;
    std::string expected_output;
    DWORD expected_status;
};

// Prints a row's verdict; returns whether it passed.
bool judge(char const* row, Outcome const& outcome)
{
    if (outcome.output == outcome.expected_output && outcome.status == outcome.expected_status) {
        std::printf("passed: %s (%zu bytes, status %lu)\n", row, outcome.output.size(), *outcome.status);
        return true;
    }
    std::size_t same = 0;
    while (same < outcome.output.size() && same < outcome.expected_output.size() && outcome.output[same] == outcome.expected_output[same])
        ++same;
    std::printf("FAILED: %s: %zu bytes written (%zu expected), the first %zu as expected; status %s (%lu expected)\n",
        row, outcome.output.size(), outcome.expected_output.size(), same,
        outcome.status ? std::to_string(*outcome.status).c_str() : "none: the program did not end", outcome.expected_status);
    return false;
}

// No standard input handle at all: the first question, then the end of input.
Outcome without_input(std::string const& program, std::string const&)
{
    Pipe output = make_pipe(false);
    Handle process = start(program, nullptr, output.child_end.get());
    output.child_end.close();
    std::string written = read_to_end(output.own_end.get());
    return { written, exit_status(process.get()), std::string(welcome) + std::string(menu), 1 };
}

// A message-mode pipe whose one message is a batch of 300 conversions with
// blanks added before each line end, 140 KiB in all: the program must read
// it whole, over several reads that each report more data to come, and
// write the transcript case's bytes, as on Linux.
Outcome from_a_long_message(std::string const& program, std::string const& cases)
{
    std::string batch = file_contents(cases + "/batch_of_300_conversions.in");
    std::string expected = file_contents(cases + "/batch_of_300_conversions.out");
    std::size_t lines = 0;
    for (char byte : batch)
        lines += byte == '\n';
    std::size_t padding = lines > 0 && batch.size() < message_size ? (message_size - batch.size()) / lines + 1 : 0;
    std::string message;
    for (char byte : batch) {
        if (byte == '\n')
            message.append(padding, ' ');
        message += byte;
    }

    char const* pipe_name = "\\\\.\\pipe\\degreeswapper_handles_test";
    Handle server(CreateNamedPipeA(pipe_name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1,
        static_cast<DWORD>(message.size()), 0, 0, nullptr));
    Handle client(CreateFileA(pipe_name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
    DWORD read_mode = PIPE_READMODE_MESSAGE;
    if (!server.get() || !client.get() || !SetNamedPipeHandleState(client.get(), &read_mode, nullptr, nullptr)) {
        std::printf("cannot make a message-mode pipe (error %lu)\n", GetLastError());
        return { "", std::nullopt, expected, 0 };
    }
    Pipe output = make_pipe(false);
    Handle process = start(program, client.get(), output.child_end.get());
    client.close();
    output.child_end.close();
    std::thread writer([&] {
        DWORD written = 0;
        WriteFile(server.get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
        FlushFileBuffers(server.get());
        server.close();
    });
    std::string written = read_to_end(output.own_end.get());
    auto status = exit_status(process.get());
    writer.join();
    return { written, status, expected, 0 };
}

// The reader of the output goes away once the first question is shown, and
// the answer comes after: the program must end with status 1 as soon as it
// writes again, having written the first question whole.
Outcome output_closed_in_mid_dialogue(std::string const& program, std::string const&)
{
    std::string const question = std::string(welcome) + std::string(menu);
    Pipe input = make_pipe(true);
    Pipe output = make_pipe(false);
    Handle process = start(program, input.child_end.get(), output.child_end.get());
    input.child_end.close();
    output.child_end.close();
    std::string written = read_at_least(output.own_end.get(), question.size());
    output.own_end.close();
    DWORD length = 0;
    WriteFile(input.own_end.get(), "a\n", 2, &length, nullptr);
    input.own_end.close();
    return { written, exit_status(process.get()), question, 1 };
}

struct Row {
    char const* name;
    Outcome (*run)(std::string const& program, std::string const& cases);
};

constexpr Row rows[] = {
    { "no standard input handle", without_input },
    { "a message-mode pipe carrying a 140 KiB message", from_a_long_message },
    { "the output pipe closed in mid-dialogue", output_closed_in_mid_dialogue },
};

/* ================================ Write-only console ================================ */

// Starts `program` with this console, opened for writing alone, as its
// standard output and error, and this program's standard input as its
// own; returns its exit status.
int with_write_only_console(std::string const& program)
{
    Handle console(CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
    DWORD mode = 0;
    if (!console.get() || GetConsoleMode(console.get(), &mode)) {
        std::printf("no console here that only a console's reader can recognize\n");
        return 2;
    }
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    Handle process = start(program, input, console.get());
    auto status = exit_status(process.get());
    return status ? static_cast<int>(*status) : 2;
}

} // namespace

/* ======================================= Main ======================================= */

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--write-only-console")
        return with_write_only_console(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM CASES_FOLDER\n       %s --write-only-console PROGRAM\n", argv[0], argv[0]);
        return 2;
    }
    bool passed = true;
    for (auto const& row : rows)
        passed = judge(row.name, row.run(argv[1], argv[2])) && passed;
    return passed ? 0 : 1;
}
