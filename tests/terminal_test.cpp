// SPDX-License-Identifier: MIT
// The dialogue on a terminal: each answer is typed only once the text that
// asks for it has reached the screen, so a prompt left in a buffer while the
// program waits makes the session stall and fail. A program that has not
// ended a few seconds after the last answer is killed, and the test fails
// with the screen as it was.

#include "child.hpp"
#include "dialogue_texts.hpp"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string welcome_and_menu = std::string(welcome) + std::string(menu);

// How long the program may take to end once the last answer has been typed.
constexpr std::chrono::seconds time_to_end { 5 };

// What the screen must show next, and what the user then types.
struct Step {
    std::string awaited;
    std::string typed;
};

struct Session {
    char const* name;
    std::vector<Step> steps;
    std::string last_output; // What follows the last typed answer until the program ends.
    int status;
};

void PrintTo(Session const& session, std::ostream* stream) { *stream << session.name; }

class Terminal : public testing::TestWithParam<Session> {
protected:
    // A session that failed halfway may leave its program waiting for input.
    void TearDown() override
    {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        if (m_master >= 0)
            close(m_master);
    }

    // Reads from the terminal until `size` bytes have been shown in all, the
    // program closed the terminal, or five seconds (at native speed) passed
    // without a byte: that long only matters to a session that fails anyway.
    void read_until(std::size_t size)
    {
        while (m_screen.size() < size) {
            pollfd terminal { m_master, POLLIN, 0 };
            if (poll(&terminal, 1, static_cast<int>(patience(std::chrono::milliseconds(5000)).count())) <= 0)
                return;
            char buffer[4096];
            ssize_t length = read(m_master, buffer, sizeof buffer);
            if (length <= 0)
                return; // The terminal reports EIO once the program has closed it.
            m_screen.append(buffer, static_cast<std::size_t>(length));
        }
    }

    // Waits until the program has ended, still taking what it shows, and
    // stores its wait status. Returns false, with the program killed, when
    // it has not ended by `deadline`.
    bool wait_for_end(std::chrono::steady_clock::time_point deadline, int& status)
    {
        bool terminal_open = true;
        for (;;) {
            pid_t ended = waitpid(m_child, &status, WNOHANG);
            if (ended == m_child) {
                m_child = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(m_child, SIGKILL);
                waitpid(m_child, nullptr, 0);
                m_child = -1;
                return false;
            }
            pollfd terminal { m_master, POLLIN, 0 };
            if (!terminal_open || poll(&terminal, 1, 10) <= 0) {
                usleep(10'000);
                continue;
            }
            char buffer[4096];
            ssize_t length = read(m_master, buffer, sizeof buffer);
            if (length > 0)
                m_screen.append(buffer, static_cast<std::size_t>(length));
            else
                terminal_open = false;
        }
    }

    pid_t m_child { -1 };
    int m_master { -1 };
    std::string m_screen;
};

TEST_P(Terminal, EachPromptIsOnTheScreenBeforeItsAnswerIsAwaited)
{
    // Canonical input as a person types it, but no echo and no output
    // translation, so the screen holds exactly the bytes the program wrote.
    termios settings {};
    settings.c_cflag = CS8 | CREAD;
    settings.c_lflag = ICANON;
    settings.c_cc[VEOF] = 4;
    settings.c_cc[VMIN] = 1;
    cfsetspeed(&settings, B38400);
    m_child = forkpty(&m_master, nullptr, &settings, nullptr);
    ASSERT_GE(m_child, 0);
    if (m_child == 0) {
        exec_program();
    }

    std::string expected;
    for (auto const& step : GetParam().steps) {
        expected += step.awaited;
        read_until(expected.size());
        ASSERT_EQ(escape(m_screen), escape(expected)) << "before typing " << escape(step.typed);
        ASSERT_EQ(write(m_master, step.typed.data(), step.typed.size()), static_cast<ssize_t>(step.typed.size()));
    }
    auto deadline = std::chrono::steady_clock::now() + patience(time_to_end);
    expected += GetParam().last_output;
    read_until(expected.size() + 1);
    EXPECT_EQ(escape(m_screen), escape(expected));

    int status = 0;
    ASSERT_TRUE(wait_for_end(deadline, status))
        << "the program had not ended " << time_to_end.count() << " s after the last answer; the screen: "
        << escape(m_screen);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Sessions, Terminal,
    testing::Values(
        Session { "one_conversion",
            { { welcome_and_menu, "a\n" },
                { std::string(fahrenheit_prompt), "98.6\n" },
                { "\n\t98.6° Fahrenheit is the same as 37.00° Celsius\n\n" + std::string(repeat_question), "n\n" } },
            std::string(farewell), 0 },
        Session { "invalid_answers_and_going_again",
            { { welcome_and_menu, "c\n" },
                { "\n\n\tInvalid Input\n\n" + std::string(menu), "b\n" },
                { std::string(celsius_prompt), "6000\n" },
                { std::string(celsius_range_message), "100\n" },
                { "\n\t100° Celsius is the same as 212.00° Fahrenheit" + std::string(repeat_question), "maybe\n" },
                { "\n\n\tInvalid Input, please either choose to repeat the program or not\n\n", "y\n" },
                { welcome_and_menu, "a 32\n" },
                { std::string(fahrenheit_prompt) + "\n\t32.00° Fahrenheit is the same as 0.00° Celsius\n\n"
                        + std::string(repeat_question),
                    "N\n" } },
            std::string(farewell), 0 },
        Session { "end_of_file_at_the_menu", { { welcome_and_menu, "\x04" } }, "", 1 },
        Session { "end_of_file_at_a_temperature",
            { { welcome_and_menu, "a\n" }, { std::string(fahrenheit_prompt), "\x04" } }, "", 1 },
        // The first end-of-file only ends the line "98.6"; the second ends the
        // input, which stays ended: the repeat question is not waited for.
        Session { "end_of_file_twice_after_a_temperature",
            { { welcome_and_menu, "a\n" }, { std::string(fahrenheit_prompt), "98.6\x04\x04" } },
            "\n\t98.6° Fahrenheit is the same as 37.00° Celsius\n\n" + std::string(repeat_question), 1 }),
    [](testing::TestParamInfo<Session> const& session) { return std::string(session.param.name); });

}
