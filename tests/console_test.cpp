// SPDX-License-Identifier: MIT
// The dialogue on a Windows console. Wine gives a program started in a
// pseudo-terminal a console that draws itself on that terminal; this test
// types the answers there and reads the screen as a person would: every
// prompt must be on it before its answer is typed, the result must show
// the degree sign as one sign whatever the console's code page (Wine's is
// 437 here), Ctrl-Z then Enter must end input with status 1, and Ctrl-C
// must end the program. With a launcher (tests/handles_test.cpp), the
// program also runs with the console open for writing alone as its
// output, where the degree sign must show as one sign too.
//
// Usage: console_test [--launcher=LAUNCHER] RUNNER... PROGRAM, for instance
//   console_test /usr/bin/env WINEPREFIX=build-windows/wine-prefix
//       WINEDEBUG=-all /usr/lib/wine/wine64 build-windows/degreeswapper.exe
// (on one line).
// Exit status 0 when every check passed; 1 when one failed, which is
// printed with the program's exit status and the screen as it was. A
// session whose terminal closes before a single byte came through it is
// tried afresh, twice at most, each time with a line starting with `# `.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

/* ====================================== Limits ====================================== */

// Tall and wide enough that the whole session fits without wrapping or scrolling.
constexpr int screen_rows = 100;
constexpr int screen_columns = 160;

// How long a prompt may take to show. The first key that a console in a
// new Wine session reads holds it up for about 10 s while Wine starts its
// desktop process; every other step takes a fraction of a second.
constexpr std::chrono::seconds patience { 30 };

/* ====================================== Screen ====================================== */

// What a terminal shows of the bytes written to it: text, line ends, tabs
// and the escape sequences that move the cursor or erase; any other escape
// sequence (colours, cursor visibility, the window title) changes nothing
// that can be read.
class Screen {
public:
    // Draws the whole output again, so that a sequence cut between two
    // reads is never half-drawn.
    std::string text(std::string_view output)
    {
        m_cells.assign(screen_rows, std::vector<std::string>(screen_columns, " "));
        m_row = 0;
        m_column = 0;
        std::size_t position = 0;
        while (position < output.size()) {
            unsigned char byte = static_cast<unsigned char>(output[position]);
            if (byte == 0x1B) {
                position = escape(output, position + 1);
            } else if (byte < 0x20 || byte == 0x7F) {
                control(byte);
                ++position;
            } else {
                position = character(output, position);
            }
        }
        std::string text;
        for (auto const& row : m_cells) {
            std::string line;
            for (auto const& cell : row)
                line += cell;
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + '\n';
        }
        text.erase(text.find_last_not_of('\n') + 1);
        return text;
    }

private:
    // Handles the escape sequence whose introducer ends before `position`
    // and returns where the text after it starts.
    std::size_t escape(std::string_view output, std::size_t position)
    {
        if (position == output.size())
            return position;
        char kind = output[position++];
        if (kind == ']') { // Operating system command, up to BEL or ESC '\'.
            while (position < output.size() && output[position] != '\a' && output[position] != 0x1B)
                ++position;
            return std::min(position + (position < output.size() && output[position] == '\a' ? 1 : 2), output.size());
        }
        if (kind != '[')
            return position;
        std::vector<int> numbers { 0 };
        while (position < output.size() && !(output[position] >= 0x40 && output[position] <= 0x7E)) {
            char byte = output[position++];
            if (byte >= '0' && byte <= '9')
                numbers.back() = numbers.back() * 10 + (byte - '0');
            else if (byte == ';')
                numbers.push_back(0);
        }
        if (position == output.size())
            return position;
        char final = output[position++];
        int first = numbers[0];
        int count = first > 0 ? first : 1;
        switch (final) {
        case 'H':
        case 'f':
            move_to(count - 1, (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1);
            break;
        case 'A': move_to(m_row - count, m_column); break;
        case 'B': move_to(m_row + count, m_column); break;
        case 'C': move_to(m_row, m_column + count); break;
        case 'D': move_to(m_row, m_column - count); break;
        case 'G': move_to(m_row, count - 1); break;
        case 'd': move_to(count - 1, m_column); break;
        case 'X': erase(m_row, m_column, m_row, m_column + count); break;
        case 'K':
            erase(m_row, first == 0 ? m_column : 0, m_row, first == 1 ? m_column + 1 : screen_columns);
            break;
        case 'J':
            if (first == 0)
                erase(m_row, m_column, screen_rows - 1, screen_columns);
            else if (first == 1)
                erase(0, 0, m_row, m_column + 1);
            else
                erase(0, 0, screen_rows - 1, screen_columns);
            break;
        default:
            break;
        }
        return position;
    }

    void control(unsigned char byte)
    {
        if (byte == '\r')
            m_column = 0;
        else if (byte == '\n')
            line_feed();
        else if (byte == '\b')
            move_to(m_row, m_column - 1);
        else if (byte == '\t')
            move_to(m_row, (m_column / 8 + 1) * 8);
    }

    // Puts the UTF-8 character at `position` in the next cell and returns
    // where the next one starts.
    std::size_t character(std::string_view output, std::size_t position)
    {
        std::size_t length = 1;
        while (position + length < output.size() && (static_cast<unsigned char>(output[position + length]) & 0xC0) == 0x80)
            ++length;
        if (m_column == screen_columns) {
            line_feed();
            m_column = 0;
        }
        m_cells[static_cast<std::size_t>(m_row)][static_cast<std::size_t>(m_column)] = output.substr(position, length);
        ++m_column;
        return position + length;
    }

    // Moves down a row; at the bottom, the screen scrolls up instead.
    void line_feed()
    {
        if (m_row < screen_rows - 1) {
            ++m_row;
            return;
        }
        m_cells.erase(m_cells.begin());
        m_cells.emplace_back(screen_columns, " ");
    }

    void move_to(int row, int column)
    {
        m_row = std::clamp(row, 0, screen_rows - 1);
        m_column = std::clamp(column, 0, screen_columns);
    }

    // Blanks the cells from (first_row, first_column) up to, not including,
    // (last_row, end_column), row by row.
    void erase(int first_row, int first_column, int last_row, int end_column)
    {
        for (int row = first_row; row <= last_row; ++row) {
            int begin = row == first_row ? first_column : 0;
            int end = std::min(row == last_row ? end_column : screen_columns, screen_columns);
            for (int column = begin; column < end; ++column)
                m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].assign(1, ' ');
        }
    }

    std::vector<std::vector<std::string>> m_cells;
    int m_row { 0 };
    int m_column { 0 };
};

/* ===================================== Console ====================================== */

// The program running in a pseudo-terminal, with what it has shown so far.
class Console {
public:
    explicit Console(char** command)
    {
        winsize size {};
        size.ws_row = screen_rows;
        size.ws_col = screen_columns;
        m_child = forkpty(&m_terminal, nullptr, nullptr, &size);
        if (m_child < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (m_child == 0) {
            // Wine's console draws on the terminal in the locale's character
            // set: without UTF-8 every sign beyond ASCII shows as '?'.
            setenv("LC_ALL", "C.UTF-8", 1);
            setenv("TERM", "xterm", 1);
            // A Windows keyboard's Ctrl-Z is a key like any other; the
            // terminal would take it to stop the job, and Wine leaves that on.
            termios modes {};
            tcgetattr(STDIN_FILENO, &modes);
            modes.c_cc[VSUSP] = _POSIX_VDISABLE;
            tcsetattr(STDIN_FILENO, TCSANOW, &modes);
            execvp(command[0], command);
            std::perror(command[0]);
            _exit(127);
        }
    }

    ~Console()
    {
        if (!m_status) {
            kill(-m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        close(m_terminal);
    }

    // Waits until the screen shows `texts` in this order after whatever an
    // earlier wait found. Returns false when they do not show in time.
    bool wait_for(std::vector<std::string_view> const& texts)
    {
        auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            std::string screen = this->screen();
            std::size_t position = m_found_up_to;
            bool found = true;
            for (auto text : texts) {
                position = screen.find(text, position);
                if (position == std::string::npos) {
                    found = false;
                    break;
                }
                position += text.size();
            }
            if (found) {
                m_found_up_to = position;
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline || !read_more(deadline))
                return false;
        }
    }

    // Types `keys`. Wine's console takes the terminal over (no echo, raw
    // keys) only a moment after the program first reads: keys typed before
    // would be echoed and translated by the terminal itself, as no keyboard
    // can type that early. Returns false if the console never takes it.
    bool type(std::string_view keys)
    {
        auto deadline = std::chrono::steady_clock::now() + patience;
        termios modes {};
        while (tcgetattr(m_terminal, &modes) == 0 && (modes.c_lflag & ECHO) && std::chrono::steady_clock::now() < deadline)
            read_more(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
        if (modes.c_lflag & ECHO)
            return false;
        return write(m_terminal, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // The exit status once the program has ended, or nothing if it goes on
    // for `wait` more.
    std::optional<int> status(std::chrono::milliseconds wait = patience)
    {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (!m_status) {
            int status = 0;
            if (waitpid(m_child, &status, WNOHANG) == m_child)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() < deadline)
                read_more(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
            else
                break;
        }
        return m_status;
    }

    // The exit status, or that the program still runs, and how many bytes
    // came through the terminal. Once the terminal is closed the program
    // has ended, and its status comes at once.
    std::string standing()
    {
        auto status = this->status(std::chrono::milliseconds(m_closed ? 5000 : 0));
        std::string bytes = std::to_string(m_output.size()) + " bytes read from the terminal";
        if (!status)
            return "the program still running, " + bytes;
        return "exit status " + std::to_string(*status) + ", " + bytes;
    }

    // Tells whether the terminal closed before a single byte came through it.
    bool closed_blank() const { return m_closed && m_output.empty(); }

    std::string screen() { return Screen().text(m_output); }

private:
    // Reads what the terminal shows next, waiting for it until `deadline`.
    // Returns false once the terminal is closed.
    bool read_more(std::chrono::steady_clock::time_point deadline)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready { m_terminal, POLLIN, 0 };
        if (poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
            return true;
        char buffer[4096];
        ssize_t length = read(m_terminal, buffer, sizeof buffer);
        if (length > 0)
            m_output.append(buffer, static_cast<std::size_t>(length));
        m_closed = length == 0 || (length < 0 && errno != EINTR);
        return !m_closed;
    }

    pid_t m_child { -1 };
    int m_terminal { -1 };
    std::string m_output;
    std::size_t m_found_up_to { 0 };
    std::optional<int> m_status;
    bool m_closed { false };
};

/* ====================================== Checks ====================================== */

constexpr std::string_view menu_end = "would like to convert from Celsius to Fahrenheit please press b";

// What the screen must show next, and the keys then typed.
struct Step {
    std::vector<std::string_view> awaited;
    std::string_view typed;
};

// How a session went. A terminal closed blank is Wine ending before its
// console came up (see docs/testing.md), or a program that ends at once
// without a word: a fresh session tells them apart, as the program's fault
// comes back every time.
enum class Verdict {
    passed,
    failed,
    blank,
};

// What the last session that closed blank was waiting for, and how it ended.
std::string blank_ending;

// Prints why a session failed, with the exit status and the screen, and
// returns the verdict; of a terminal closed blank it only notes the ending.
Verdict failure(Console& console, std::string const& what)
{
    std::string standing = console.standing();
    if (console.closed_blank()) {
        blank_ending = what + " (" + standing + ")";
        return Verdict::blank;
    }
    std::printf("FAILED: %s (%s). The screen:\n%s\n", what.c_str(), standing.c_str(), console.screen().c_str());
    return Verdict::failed;
}

// Fresh tries of a session whose terminal closed blank, after the first.
constexpr int fresh_tries = 2;

// Runs `session` on a new console, afresh while Wine ends it with nothing
// shown, up to `fresh_tries` more times. Returns whether it passed.
bool on_a_console(char** command, Verdict (*session)(Console&))
{
    for (int fresh = 0;; ++fresh) {
        Verdict verdict = Verdict::blank;
        {
            Console console(command);
            verdict = session(console);
        }
        if (verdict != Verdict::blank)
            return verdict == Verdict::passed;
        if (fresh == fresh_tries) {
            std::printf("FAILED: %s, with nothing shown, %d sessions in a row\n", blank_ending.c_str(), fresh_tries + 1);
            return false;
        }
        std::printf("# %s: the terminal closed with nothing shown, as Wine's console does now and then before it comes up; "
                    "a fresh session\n", blank_ending.c_str());
    }
}

// One conversion, a second round, and Ctrl-Z Enter at the menu.
Verdict conversion_then_end_of_input(Console& console)
{
    Step const steps[] = {
        { { "Welcome to Degreeswapper!", menu_end }, "a\r" },
        { { "Please Input the temperature value your would like to convert from Fahrenheit to", "Celsius" }, "98.6\r" },
        { { "98.6° Fahrenheit is the same as 37.00° Celsius", "If you would like to Repeat the program", "end the program!" }, "y\r" },
        { { "Welcome to Degreeswapper!", menu_end }, "\x1A\r" },
    };
    for (auto const& step : steps) {
        if (!console.wait_for(step.awaited))
            return failure(console, "before typing " + std::string(step.typed) + ", the screen did not show: " + std::string(step.awaited.back()));
        if (!console.type(step.typed))
            return failure(console, "the console never took the keyboard");
    }
    auto status = console.status();
    if (!status)
        return failure(console, "the program went on after Ctrl-Z Enter");
    if (*status != 1)
        return failure(console, "Ctrl-Z Enter ended the program with status " + std::to_string(*status) + ", not 1");
    std::printf("passed: a conversion with the degree sign, each prompt shown before its answer, Ctrl-Z Enter ends with status 1. The screen:\n%s\n",
        console.screen().c_str());
    return Verdict::passed;
}

// A batch typed as one line: its output fills the 64 KiB output buffer,
// and with these texts the buffer ends between the two bytes of a degree
// sign, which the console must still show whole.
Verdict degree_sign_cut_by_a_full_buffer(Console& console)
{
    std::string line;
    for (int answer = 0; answer < 150; ++answer)
        line += "x ";
    for (int conversion = 0; conversion < 82; ++conversion)
        line += "a 98.6 y ";
    line += "a 98.6 n\r";
    if (!console.wait_for({ menu_end }))
        return failure(console, "the menu did not show");
    if (!console.type(line))
        return failure(console, "the console never took the keyboard");
    auto status = console.status();
    if (!status || *status != 0)
        return failure(console, "the batch did not end with status 0");
    std::string screen = console.screen();
    std::size_t results = 0;
    for (std::size_t position = 0; (position = screen.find("is the same as", position)) != std::string::npos; ++position)
        ++results;
    std::size_t signs = 0;
    for (std::size_t position = 0; (position = screen.find("°", position)) != std::string::npos; ++position)
        ++signs;
    if (results == 0 || signs != 2 * results)
        return failure(console, std::to_string(results) + " result sentences showed " + std::to_string(signs) + " degree signs");
    std::printf("passed: degree signs whole across full output buffers\n");
    return Verdict::passed;
}

// The program started by the launcher with the console, opened for writing
// alone, as its output: GetConsoleMode fails on such a handle, but the
// console must still get the text as UTF-16.
Verdict write_only_console(Console& console)
{
    if (!console.wait_for({ menu_end }))
        return failure(console, "the menu did not show");
    if (!console.type("a 98.6 n\r"))
        return failure(console, "the console never took the keyboard");
    auto status = console.status();
    if (!status || *status != 0)
        return failure(console, "the session did not end with status 0");
    if (!console.wait_for({ "98.6° Fahrenheit is the same as 37.00° Celsius", "Thanks for using Degreeswapper!" }))
        return failure(console, "the result did not show with its degree signs");
    std::printf("passed: degree signs on a console open for writing alone\n");
    return Verdict::passed;
}

Verdict interrupted(Console& console)
{
    if (!console.wait_for({ menu_end }))
        return failure(console, "the menu did not show");
    if (!console.type("\x03"))
        return failure(console, "the console never took the keyboard");
    auto status = console.status();
    if (!status)
        return failure(console, "the program went on after Ctrl-C");
    std::printf("passed: Ctrl-C ends the program (status %d)\n", *status);
    return Verdict::passed;
}

} // namespace

/* ======================================= Main ======================================= */

int main(int argc, char** argv)
{
    std::string_view const launcher_option = "--launcher=";
    char* launcher = nullptr;
    if (argc > 1 && std::string_view(argv[1]).starts_with(launcher_option)) {
        launcher = argv[1] + launcher_option.size();
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--launcher=LAUNCHER] RUNNER... PROGRAM\n", argv[0]);
        return 2;
    }
    bool passed = on_a_console(argv + 1, conversion_then_end_of_input);
    passed = on_a_console(argv + 1, degree_sign_cut_by_a_full_buffer) && passed;
    passed = on_a_console(argv + 1, interrupted) && passed;
    if (launcher) {
        // The runner, the launcher and its option, then the program.
        std::vector<char*> command(argv + 1, argv + argc - 1);
        char write_only_option[] = "--write-only-console";
        command.insert(command.end(), { launcher, write_only_option, argv[argc - 1], nullptr });
        passed = on_a_console(command.data(), write_only_console) && passed;
    }
    return passed ? 0 : 1;
}
