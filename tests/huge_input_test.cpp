// SPDX-License-Identifier: MIT
// Words and numbers far larger than any memory the program may have: each is
// made on the fly and streamed through a pipe into the program, which runs
// under a 64 MiB address-space limit, and the dialogue must go on after it
// exactly as after a short one, with nothing on standard error.
//
// Under AddressSanitizer the limit is left out: the sanitizer reserves
// terabytes of address space for its shadow memory at start, so any limit
// that means something here stops it before main. Under qemu-user it is
// left out too: qemu keeps such a limit from the program it runs, and on
// qemu itself the limit would stop its translator, which needs more. Both
// runs still stream every byte of these inputs through the reading code.

#include "child.hpp"
#include "dialogue_texts.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr rlim_t address_space_limit = 64 * mebibyte;

#ifdef DEGREESWAPPER_UNLIMITED
constexpr bool limit_address_space = false;
#else
constexpr bool limit_address_space = true;
#endif

struct HugeInput {
    char const* name;
    std::string prefix;
    char fill;
    std::size_t fill_size;
    std::string suffix;
    std::string output;
};

void PrintTo(HugeInput const& input, std::ostream* stream) { *stream << input.name; }

struct Finished {
    int status { -1 }; // The exit status, or 128 plus the signal's number.
    std::string out;
    std::string err;
};

// Runs the program with `input` streamed into its standard input, reading
// its output meanwhile. Gives up after a minute without progress.
Finished run_streaming(HugeInput const& input)
{
    int to_child[2], from_child[2], errors_of_child[2];
    EXPECT_EQ(pipe(to_child), 0);
    EXPECT_EQ(pipe(from_child), 0);
    EXPECT_EQ(pipe(errors_of_child), 0);
    pid_t child = fork();
    if (child == 0) {
        rlimit limit { address_space_limit, address_space_limit };
        if (limit_address_space && setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(125);
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        dup2(errors_of_child[1], STDERR_FILENO);
        for (int descriptor : { to_child[0], to_child[1], from_child[0], from_child[1], errors_of_child[0], errors_of_child[1] })
            close(descriptor);
        exec_program(DEGREESWAPPER_PROGRAM);
    }
    close(to_child[0]);
    close(from_child[1]);
    close(errors_of_child[1]);
    fcntl(to_child[1], F_SETFL, O_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);

    std::string const fill_block(64 * 1024, input.fill);
    std::size_t const total = input.prefix.size() + input.fill_size + input.suffix.size();
    std::size_t sent = 0;
    Finished finished;
    int writer = to_child[1];
    int readers[2] = { from_child[0], errors_of_child[0] };
    std::string* collected[2] = { &finished.out, &finished.err };
    while (readers[0] >= 0 || readers[1] >= 0) {
        pollfd ready[3] = { { writer, POLLOUT, 0 }, { readers[0], POLLIN, 0 }, { readers[1], POLLIN, 0 } };
        if (poll(ready, 3, 60'000) <= 0) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "no progress for a minute after " << sent << " of " << total << " bytes";
            break;
        }
        if (writer >= 0 && ready[0].revents != 0) {
            // The next piece of the stream: the prefix, the fill, the suffix.
            std::string_view piece;
            if (sent < input.prefix.size())
                piece = std::string_view(input.prefix).substr(sent);
            else if (sent < input.prefix.size() + input.fill_size)
                piece = std::string_view(fill_block).substr(0, std::min(fill_block.size(), input.prefix.size() + input.fill_size - sent));
            else
                piece = std::string_view(input.suffix).substr(sent - input.prefix.size() - input.fill_size);
            ssize_t written = write(writer, piece.data(), piece.size());
            if (written > 0)
                sent += static_cast<std::size_t>(written);
            if ((written < 0 && errno != EAGAIN && errno != EINTR) || sent == total) {
                close(writer);
                writer = -1;
            }
        }
        for (int index = 0; index < 2; ++index) {
            if (readers[index] < 0 || ready[index + 1].revents == 0)
                continue;
            char buffer[4096];
            ssize_t got = read(readers[index], buffer, sizeof buffer);
            if (got > 0) {
                collected[index]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(readers[index]);
                readers[index] = -1;
            }
        }
    }
    if (writer >= 0)
        close(writer);
    int status = 0;
    waitpid(child, &status, 0);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return finished;
}

// A whole run: the first question, what the menu answers get, one conversion and the farewell.
std::string one_run(std::string_view menu_answers, std::string_view conversion)
{
    return std::string(welcome) + std::string(menu) + std::string(menu_answers) + std::string(fahrenheit_prompt)
        + std::string(conversion) + std::string(repeat_question) + std::string(farewell);
}

class HugeInputTest : public testing::TestWithParam<HugeInput> { };

TEST_P(HugeInputTest, DialogueGoesOnInBoundedMemory)
{
    HugeInput const& input = GetParam();
    Finished finished = run_streaming(input);
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, input.output);
}

INSTANTIATE_TEST_SUITE_P(Streams, HugeInputTest,
    testing::Values(
        HugeInput { "word_of_one_gibibyte_at_the_menu", "", 'x', 1024 * mebibyte, " a 98.6 n",
            one_run(std::string(invalid_menu_answer) + std::string(menu), "\n\t98.6° Fahrenheit is the same as 37.00° Celsius\n\n") },
        HugeInput { "digits_of_half_a_gibibyte_at_a_temperature", "a ", '1', 512 * mebibyte, " 50 n",
            one_run("", std::string(fahrenheit_range_message) + "\n\t50° Fahrenheit is the same as 10.00° Celsius\n\n") },
        HugeInput { "zeros_of_half_a_gibibyte_after_the_point", "a 0.", '0', 512 * mebibyte, "1e536870912 n",
            one_run("", "\n\t0.1° Fahrenheit is the same as -17.72° Celsius\n\n") }),
    [](testing::TestParamInfo<HugeInput> const& instance) { return std::string(instance.param.name); });

} // namespace
