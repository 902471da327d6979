// SPDX-License-Identifier: MIT
// Standard streams that are not plain files or pipes, and system calls that
// fail: output that cannot be written must never end in status 0, even when
// only its very last byte or one block in mid-batch is refused, input that
// cannot be read ends the run with status 1 after the question that was
// waiting for it, and input or output that is merely not ready yet, or a
// call interrupted, is waited for or tried again.

#include "child.hpp"
#include "dialogue_texts.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

#ifdef DEGREESWAPPER_TARGET_WINDOWS
// Windows has no SIGPIPE: a write to a pipe nobody reads simply fails.
constexpr int closed_pipe_status = 1;
#else
constexpr int closed_pipe_status = 128 + SIGPIPE;
#endif

std::string first_question() { return std::string(welcome) + std::string(menu); }

// The input of `count` conversions of 98.6 °F, going again after each but the last.
std::string fahrenheit_batch(int count)
{
    std::string input;
    for (int index = 1; index < count; ++index)
        input += "a 98.6 y\n";
    return input + "a 98.6 n\n";
}

// What the program writes for fahrenheit_batch(count): the first entry is
// echoed as typed, every later one with two decimals.
std::string fahrenheit_batch_output(int count)
{
    std::string output;
    for (int index = 0; index < count; ++index) {
        output += first_question() + std::string(fahrenheit_prompt) + "\n\t" + (index == 0 ? "98.6" : "98.60")
            + "° Fahrenheit is the same as 37.00° Celsius\n\n" + std::string(repeat_question);
    }
    return output + std::string(farewell);
}

std::string first_bytes(std::string text, std::size_t count)
{
    text.resize(count);
    return text;
}

std::string repeated(std::string const& text, int count)
{
    std::string result;
    for (int index = 0; index < count; ++index)
        result += text;
    return result;
}

// The first read of a file takes 64 KiB, the input buffer's size: this word
// ends there, and only the first block says it is longer than one byte.
const std::string word_cut_by_a_refill = std::string(65534, ' ') + "aa 50 n";

// A few KiB past the first question: the write that fails is the one of a
// full output buffer in mid-batch, long after the first question went out.
const std::size_t mid_batch_limit = first_question().size() + 4096;

const InjectedFailure interrupted_read { "read", "EINTR", 1 };
// The first write is the first question; the second, a full buffer in mid-batch.
const InjectedFailure second_write_fails { "write", "ENOSPC", 2 };

struct DescriptorCase {
    char const* name;
    StdinKind stdin_kind;
    StdoutKind stdout_kind;
    std::string input;
    std::string output; // Checked wherever output is kept: a pipe read or a file.
    int status;
    std::size_t output_limit { 0 };
    InjectedFailure const* injected_failure { nullptr };
};

void PrintTo(DescriptorCase const& descriptors, std::ostream* stream) { *stream << descriptors.name; }

class Descriptors : public testing::TestWithParam<DescriptorCase> { };

TEST_P(Descriptors, EndWithTheirStatusAndASilentStandardError)
{
    auto const& parameter = GetParam();
    if (parameter.injected_failure && !can_inject_failures())
        GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    ChildResult result = run_child({ .input = parameter.input,
        .stdin_kind = parameter.stdin_kind,
        .stdout_kind = parameter.stdout_kind,
        .output_limit = parameter.output_limit,
        .injected_failure = parameter.injected_failure });
    EXPECT_FALSE(result.timed_out);
    if (parameter.injected_failure) {
        EXPECT_TRUE(result.failure_injected) << "strace did not fail the " << parameter.injected_failure->call;
    }
    EXPECT_EQ(result.status, parameter.status);
    EXPECT_EQ(result.err, "");
    auto kind = parameter.stdout_kind;
    if (kind == StdoutKind::captured || kind == StdoutKind::limited_file || kind == StdoutKind::slow_nonblocking_pipe) {
        EXPECT_EQ(escape(result.out), escape(parameter.output));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Descriptors,
    testing::Values(
        DescriptorCase { "full_output_device", StdinKind::bytes, StdoutKind::full_device, "a 98.6 n", {}, 1 },
        DescriptorCase { "output_file_full_in_mid_batch", StdinKind::bytes, StdoutKind::limited_file, fahrenheit_batch(5000),
            first_bytes(fahrenheit_batch_output(5000), mid_batch_limit), 1, mid_batch_limit },
        DescriptorCase { "closed_output", StdinKind::bytes, StdoutKind::closed, "a 98.6 n", {}, 1 },
        DescriptorCase { "output_pipe_without_reader", StdinKind::bytes, StdoutKind::closed_pipe, "a 98.6 n", {}, closed_pipe_status },
        // The file fills up during the very last write, after every earlier one succeeded.
        DescriptorCase { "output_file_one_byte_too_small", StdinKind::bytes, StdoutKind::limited_file, "a 98.6 n",
            first_bytes(fahrenheit_batch_output(1), fahrenheit_batch_output(1).size() - 1), 1,
            fahrenheit_batch_output(1).size() - 1 },
        DescriptorCase { "output_file_just_large_enough", StdinKind::bytes, StdoutKind::limited_file, "a 98.6 n",
            fahrenheit_batch_output(1), 0, fahrenheit_batch_output(1).size() },
        DescriptorCase { "nonblocking_output_pipe_read_late", StdinKind::bytes, StdoutKind::slow_nonblocking_pipe,
            fahrenheit_batch(201), fahrenheit_batch_output(201), 0 },
        DescriptorCase { "write_failing_once_in_mid_batch", StdinKind::bytes, StdoutKind::captured, fahrenheit_batch(300),
            first_question(), 1, 0, &second_write_fails },
        DescriptorCase { "input_pipe_ending_in_a_word", StdinKind::pipe, StdoutKind::captured, "a",
            first_question() + std::string(fahrenheit_prompt), 1 },
        DescriptorCase { "closed_input", StdinKind::closed, StdoutKind::captured, {}, first_question(), 1 },
        DescriptorCase { "unreadable_input", StdinKind::directory, StdoutKind::captured, {}, first_question(), 1 },
        DescriptorCase { "interrupted_read", StdinKind::bytes, StdoutKind::captured, "a 98.6 n",
            fahrenheit_batch_output(1), 0, 0, &interrupted_read },
        DescriptorCase { "word_cut_by_a_refill", StdinKind::bytes, StdoutKind::captured, word_cut_by_a_refill,
            first_question() + repeated(std::string(invalid_menu_answer) + std::string(menu), 3), 1 },
        DescriptorCase { "late_nonblocking_input", StdinKind::late_nonblocking_pipe, StdoutKind::captured, "a 98.6 n",
            fahrenheit_batch_output(1), 0 },
        DescriptorCase { "late_nonblocking_input_left_open", StdinKind::late_nonblocking_pipe_left_open,
            StdoutKind::captured, "a 98.6 n\n", fahrenheit_batch_output(1), 0 }),
    [](testing::TestParamInfo<DescriptorCase> const& descriptors) { return std::string(descriptors.param.name); });

}
