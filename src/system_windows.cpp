// SPDX-License-Identifier: MIT
// The Windows side of Degreeswapper's system interface (system.hpp). The
// standard handles are read and written with ReadFile and WriteFile, never
// through the C runtime, whose text mode would turn every line feed into a
// carriage return and a line feed. Only a console is written differently:
// it gets the text as UTF-16, which it shows right whatever its code page,
// where the UTF-8 bytes of the degree sign would show as two other signs.

#include "system.hpp"

#include <cstring>
#include <windows.h>

/* ====================================== Limits ====================================== */

// ReadFile and WriteFile count bytes in a DWORD; larger blocks go in pieces.
constexpr std::size_t largest_transfer = 1 << 30;

// Bytes of UTF-8 converted and written to the console at a time: their
// UTF-16 fits on the stack, and no single write comes near the size that
// consoles before Windows 8 refused.
constexpr std::size_t console_block_size = 4096;

// The longest start of a UTF-8 sequence that still needs another byte.
constexpr std::size_t longest_unfinished_sequence = 3;

// Typed at the start of a line, it ends a console's input.
constexpr char control_z = 0x1A;

/* ================================= Standard handles ================================= */

// Tells whether `handle`, open for reading, is a console: GetConsoleMode
// works on no other kind.
static bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// What standard output is. A console may be open for writing alone, as
// CreateFile("CONOUT$", GENERIC_WRITE) opens it, where GetConsoleMode
// fails: it shows only as a character device, as the NUL device and a
// serial port do. The first write tells them apart, since WriteConsoleW
// works on a console alone.
enum class OutputKind {
    bytes,
    console,
    character_device,
};

// Standard output, and what has been found out about it.
struct StandardOutput {
    HANDLE handle;
    OutputKind kind;
    // The first bytes of a UTF-8 sequence whose last bytes are still to come.
    char unfinished[longest_unfinished_sequence];
    std::size_t unfinished_length;
};

static OutputKind output_kind(HANDLE handle)
{
    return GetFileType(handle) == FILE_TYPE_CHAR ? OutputKind::character_device : OutputKind::bytes;
}

static StandardOutput standard_output { GetStdHandle(STD_OUTPUT_HANDLE), output_kind(GetStdHandle(STD_OUTPUT_HANDLE)), {}, 0 };

static bool const console_input = is_console(GetStdHandle(STD_INPUT_HANDLE));

/* ====================================== UTF-8 ======================================= */

// The length of the longest start of `bytes` that does not end inside a
// UTF-8 sequence; the bytes after it begin a sequence that is not complete
// yet. Bytes that can start no sequence (C0, C1, F5 to FF) count as
// complete: the conversion replaces them, so they must not be held back.
static std::size_t complete_sequences_length(char const* bytes, std::size_t size)
{
    for (std::size_t back = 1; back <= longest_unfinished_sequence && back <= size; ++back) {
        auto value = static_cast<unsigned char>(bytes[size - back]);
        if ((value & 0xC0) == 0x80)
            continue;
        std::size_t sequence_length = value >= 0xC2 && value <= 0xDF ? 2
            : value >= 0xE0 && value <= 0xEF                        ? 3
            : value >= 0xF0 && value <= 0xF4                        ? 4
                                                                    : 1;
        return sequence_length > back ? size - back : size;
    }
    return size;
}

/* ====================================== Output ====================================== */

// Writes bytes to a pipe, a file or a device unchanged. Success with
// nothing written comes only from a full pipe in the non-blocking mode that
// Windows keeps for LAN Manager: it ends output rather than spin.
static bool write_bytes(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto length = static_cast<DWORD>(bytes.size() < largest_transfer ? bytes.size() : largest_transfer);
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), length, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Writes UTF-8 text to the console as UTF-16. A sequence cut by the end of
// `bytes` waits in `output` for the rest of it, which the next write brings.
// A character device that the first write finds is no console gets its
// bytes unchanged, from then on.
static bool write_console(StandardOutput& output, std::string_view bytes)
{
    while (!bytes.empty()) {
        char block[console_block_size];
        std::size_t length = output.unfinished_length;
        std::memcpy(block, output.unfinished, length);
        std::size_t taken = bytes.size() < console_block_size - length ? bytes.size() : console_block_size - length;
        std::memcpy(block + length, bytes.data(), taken);
        bytes.remove_prefix(taken);
        length += taken;

        std::size_t complete = complete_sequences_length(block, length);
        output.unfinished_length = length - complete;
        std::memcpy(output.unfinished, block + complete, output.unfinished_length);
        if (complete == 0)
            continue;

        // No byte of UTF-8 becomes more than one UTF-16 unit.
        wchar_t text[console_block_size];
        int text_length = MultiByteToWideChar(CP_UTF8, 0, block, static_cast<int>(complete),
            text, static_cast<int>(console_block_size));
        if (text_length <= 0)
            return false;
        for (DWORD done = 0; done < static_cast<DWORD>(text_length);) {
            DWORD written = 0;
            if (!WriteConsoleW(output.handle, text + done, static_cast<DWORD>(text_length) - done, &written, nullptr)
                || written == 0) {
                if (output.kind == OutputKind::console)
                    return false;
                output.kind = OutputKind::bytes;
                output.unfinished_length = 0;
                return write_bytes(output.handle, std::string_view(block, length)) && write_bytes(output.handle, bytes);
            }
            output.kind = OutputKind::console;
            done += written;
        }
    }
    return true;
}

/* ================================== Input, output =================================== */

// A closed pipe (ERROR_BROKEN_PIPE) and every other failure end input like
// the end of a file does, and so does a read of nothing, as in the C
// runtime: Wine reports a closed pipe that way, and a writer's zero-byte
// write cannot be told from it there. At a console in its usual line mode,
// ReadFile returns one typed line with its CR LF; a line that starts with
// Ctrl-Z, Windows' end of input from the keyboard, comes back empty from
// Windows and as typed from Wine, and ends input either way. A console is
// read in blocks of the size it is written in, for the same old consoles.
std::size_t read_standard_input(std::span<char> buffer)
{
    std::size_t const limit = console_input ? console_block_size : largest_transfer;
    auto size = static_cast<DWORD>(buffer.size() < limit ? buffer.size() : limit);
    DWORD length = 0;
    // A message-mode pipe reports a message longer than the buffer as an
    // error, with the buffer filled: the rest comes with the next read.
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer.data(), size, &length, nullptr)
        && GetLastError() != ERROR_MORE_DATA)
        return 0;
    if (console_input && length > 0 && buffer[0] == control_z)
        return 0;
    return length;
}

// Windows raises no signal for a closed pipe or a full disk: WriteFile fails
// and the program ends with status 1, showing nothing anywhere.
bool write_standard_output(std::string_view bytes)
{
    if (standard_output.kind != OutputKind::bytes)
        return write_console(standard_output, bytes);
    return write_bytes(standard_output.handle, bytes);
}
