// SPDX-License-Identifier: MIT
// Standard streams that are not plain files or pipes: output that cannot be
// written must never end in status 0, even when only its very last byte is
// refused, input that cannot be read ends the run with status 1 after the
// question that was waiting for it, and input that is merely not there yet
// is waited for.

#include "child.hpp"
#include "dialogue_texts.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string first_question() { return std::string(welcome) + std::string(menu); }

std::string one_conversion()
{
    return first_question() + std::string(fahrenheit_prompt) + "\n\t98.6° Fahrenheit is the same as 37.00° Celsius\n\n"
        + std::string(repeat_question) + std::string(farewell);
}

std::string all_but_the_last_byte(std::string text)
{
    text.pop_back();
    return text;
}

std::string batch(int conversions)
{
    std::string input;
    for (int index = 0; index < conversions; ++index)
        input += "a 98.6 y\n";
    return input + "b 37 n\n";
}

struct DescriptorCase {
    char const* name;
    StdinKind stdin_kind;
    StdoutKind stdout_kind;
    std::string input;
    std::string output; // Checked only where output is captured or kept in a file.
    int status;
    std::size_t output_limit { 0 };
};

void PrintTo(DescriptorCase const& descriptors, std::ostream* stream) { *stream << descriptors.name; }

class Descriptors : public testing::TestWithParam<DescriptorCase> { };

TEST_P(Descriptors, EndWithTheirStatusAndASilentStandardError)
{
    auto const& parameter = GetParam();
    ChildResult result = run_child(DEGREESWAPPER_PROGRAM,
        { .input = parameter.input,
            .stdin_kind = parameter.stdin_kind,
            .stdout_kind = parameter.stdout_kind,
            .output_limit = parameter.output_limit });
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, parameter.status);
    EXPECT_EQ(result.err, "");
    if (parameter.stdout_kind == StdoutKind::captured || parameter.stdout_kind == StdoutKind::limited_file) {
        EXPECT_EQ(escape(result.out), escape(parameter.output));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Descriptors,
    testing::Values(
        DescriptorCase { "full_output_device", StdinKind::bytes, StdoutKind::full_device, "a 98.6 n", {}, 1 },
        DescriptorCase { "full_output_device_long_batch", StdinKind::bytes, StdoutKind::full_device, batch(5000), {}, 1 },
        DescriptorCase { "closed_output", StdinKind::bytes, StdoutKind::closed, "a 98.6 n", {}, 1 },
        // The file fills up during the very last write, after every earlier one succeeded.
        DescriptorCase { "output_file_one_byte_too_small", StdinKind::bytes, StdoutKind::limited_file, "a 98.6 n",
            all_but_the_last_byte(one_conversion()), 1, one_conversion().size() - 1 },
        DescriptorCase { "output_file_just_large_enough", StdinKind::bytes, StdoutKind::limited_file, "a 98.6 n",
            one_conversion(), 0, one_conversion().size() },
        DescriptorCase { "closed_input", StdinKind::closed, StdoutKind::captured, {}, first_question(), 1 },
        DescriptorCase { "unreadable_input", StdinKind::directory, StdoutKind::captured, {}, first_question(), 1 },
        DescriptorCase { "late_nonblocking_input", StdinKind::late_nonblocking_pipe, StdoutKind::captured, "a 98.6 n",
            one_conversion(), 0 }),
    [](testing::TestParamInfo<DescriptorCase> const& descriptors) { return std::string(descriptors.param.name); });

}
