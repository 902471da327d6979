// SPDX-License-Identifier: MIT
// Words and numbers far larger than any memory the program may have: each is
// made on the fly and streamed through a pipe into the program, which runs
// under a 64 MiB address-space limit, and the dialogue must go on after it
// exactly as after a short one, with nothing on standard error.
//
// Under AddressSanitizer the limit is left out: the sanitizer reserves
// terabytes of address space for its shadow memory at start, so any limit
// that means something here stops it before main. Through a runner it is
// left out too: qemu-user keeps such a limit from the program it runs, and
// on qemu itself the limit would stop its translator, which needs more;
// Wine reserves most of the address space for itself at start. Every run
// still streams every byte of these inputs through the reading code.

#include "child.hpp"
#include "dialogue_texts.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr std::size_t address_space_limit = 64 * mebibyte;

#ifdef DEGREESWAPPER_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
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

// Runs the program with `input` made on the fly and streamed into it.
ChildResult run_streaming(HugeInput const& input)
{
    std::string const fill_block(64 * 1024, input.fill);
    auto stream = [&](std::size_t sent) -> std::string_view {
        if (sent < input.prefix.size())
            return std::string_view(input.prefix).substr(sent);
        sent -= input.prefix.size();
        if (sent < input.fill_size)
            return std::string_view(fill_block).substr(0, std::min(fill_block.size(), input.fill_size - sent));
        sent -= input.fill_size;
        return std::string_view(input.suffix).substr(std::min(sent, input.suffix.size()));
    };
    return run_child({ .stdin_kind = StdinKind::streamed, .timeout = std::chrono::minutes(5),
        .stream = stream, .address_space_limit = sanitized || program_is_emulated() ? 0 : address_space_limit });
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
    ChildResult finished = run_streaming(input);
    EXPECT_FALSE(finished.timed_out);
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
