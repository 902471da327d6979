// SPDX-License-Identifier: MIT
// Randomized dialogues: streams built from the dialogue's own grammar, and
// plain random bytes, fed to the program. Whatever arrives, the program must
// end within five seconds, say nothing on standard error, exit 0 exactly when its
// output ends with the thanks line, and write nothing but its own texts in
// their order, with result sentences that hold the right conversion.
//
// Seeds are fixed; a failure names its seed, and DEGREESWAPPER_SEED=N runs
// that seed alone. DEGREESWAPPER_REPLAY_DIR=DIR checks every file in DIR the
// same way, for a fuzzer's findings.

#include "child.hpp"
#include "dialogue_texts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the checker knows of each direction, independently of the program.
struct Scale {
    std::string_view prompt;
    std::string_view range_message;
    std::string_view middle;
    std::string_view end;
    double low, high;
    double slope;
    double (*convert)(double);
};

const Scale fahrenheit_to_celsius {
    fahrenheit_prompt,
    fahrenheit_range_message,
    "° Fahrenheit is the same as ", "° Celsius\n\n", -458, 9941, 5.0 / 9,
    [](double value) { return ((value - 32) * 5) / 9; },
};
const Scale celsius_to_fahrenheit {
    celsius_prompt,
    celsius_range_message,
    "° Celsius is the same as ", "° Fahrenheit", -273, 5505, 9.0 / 5,
    [](double value) { return ((value * 9) / 5) + 32; },
};

// Walks the output through the dialogue's states. Returns an empty string
// when the output is well formed, otherwise what is wrong with it.
class OutputChecker {
public:
    explicit OutputChecker(std::string_view output)
        : m_rest(output)
        , m_size(output.size())
    {
    }

    std::string check(bool& finished)
    {
        finished = false;
        bool first_result = true;
        for (;;) {
            if (!take(welcome) || !take(menu))
                return complaint("the welcome banner and menu");
            while (take(invalid_menu_answer)) {
                if (!take(menu))
                    return complaint("the menu after an invalid answer");
            }
            if (m_rest.empty())
                return {};
            Scale const* scale = take(fahrenheit_to_celsius.prompt) ? &fahrenheit_to_celsius
                : take(celsius_to_fahrenheit.prompt)                ? &celsius_to_fahrenheit
                                                                    : nullptr;
            if (!scale)
                return complaint("an entry prompt");
            while (take(scale->range_message)) { }
            if (m_rest.empty())
                return {};
            if (auto problem = check_result(*scale, first_result); !problem.empty())
                return problem;
            first_result = false;
            if (!take(repeat_question))
                return complaint("the repeat question");
            while (take(invalid_repeat_answer)) { }
            if (m_rest.empty())
                return {};
            if (take(farewell)) {
                finished = true;
                return m_rest.empty() ? std::string {} : complaint("the end after the thanks line");
            }
        }
    }

private:
    bool take(std::string_view text)
    {
        if (!m_rest.starts_with(text))
            return false;
        m_rest.remove_prefix(text.size());
        return true;
    }

    std::string complaint(std::string_view expected) const
    {
        return "expected " + std::string(expected) + " at byte " + std::to_string(m_size - m_rest.size()) + ": "
            + escape(m_rest.substr(0, 60));
    }

    // Takes a number written up to `terminator`.
    std::optional<std::string> take_number_before(std::string_view terminator)
    {
        auto end = m_rest.find(terminator);
        if (end == std::string_view::npos || end == 0 || end > 400)
            return std::nullopt;
        std::string text(m_rest.substr(0, end));
        m_rest.remove_prefix(end + terminator.size());
        return text;
    }

    // A %.2f rendering: an optional minus, digits, a point and two digits.
    static bool is_fixed_two(std::string const& text)
    {
        std::size_t start = text.starts_with('-') ? 1 : 0;
        auto point = text.find('.');
        if (point == std::string::npos || point <= start || point + 3 != text.size())
            return false;
        auto digits = [&](std::size_t from, std::size_t to) {
            return std::all_of(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to),
                [](char byte) { return byte >= '0' && byte <= '9'; });
        };
        return digits(start, point) && digits(point + 1, text.size());
    }

    // A %g rendering is the one %g gives for the value it denotes.
    static bool is_general(std::string const& text)
    {
        char again[64];
        std::snprintf(again, sizeof again, "%g", std::strtod(text.c_str(), nullptr));
        return text == again;
    }

    std::string check_result(Scale const& scale, bool first_result)
    {
        if (!take("\n\t"))
            return complaint("a result sentence");
        auto entered = take_number_before(scale.middle);
        auto result = take_number_before(scale.end);
        if (!entered || !result)
            return complaint("a result sentence");
        bool general = first_result;
        if (general ? !is_general(*entered) : !is_fixed_two(*entered))
            return "entered value written as " + *entered + " in the " + (general ? "first" : "a later") + " conversion";
        if (!is_fixed_two(*result))
            return "result written as " + *result;
        double echo = std::strtod(entered->c_str(), nullptr);
        double value = std::strtod(result->c_str(), nullptr);
        if (echo < scale.low || echo > scale.high)
            return "accepted " + *entered + ", outside the range";
        // The echo is itself rounded: 6 significant digits, or 2 decimals.
        double echo_error = general ? std::fabs(echo) * 5e-6 : 0.005;
        double expected = scale.convert(echo);
        if (std::fabs(value - expected) > scale.slope * echo_error + 0.005 + 1e-9)
            return *entered + " converted to " + *result + ", expected about " + std::to_string(expected);
        return {};
    }

    std::string_view m_rest;
    std::size_t m_size;
};

// Runs one input and returns what breaks the invariants, or an empty string.
std::string violations(std::string const& input)
{
    // A run needs a few milliseconds; the deadline only has to tell a hang
    // from a run slowed by a loaded machine or the sanitizers.
    ChildResult result = run_child({ .input = input, .timeout = std::chrono::seconds(5) });
    if (result.timed_out)
        return "did not end within five seconds";
    if (!result.err.empty())
        return "wrote to standard error: " + escape(result.err.substr(0, 2000));
    bool finished = false;
    if (auto problem = OutputChecker(result.out).check(finished); !problem.empty())
        return problem;
    if (result.status != (finished ? 0 : 1))
        return "exit status " + std::to_string(result.status) + (finished ? " after the thanks line" : " without the thanks line");
    return {};
}

// Streams made of the dialogue's own words, mostly in the order it asks for them.
class GrammarStream {
public:
    explicit GrammarStream(unsigned seed)
        : m_random(seed)
    {
    }

    std::string make()
    {
        std::string stream;
        int passes = pick(1, 4);
        for (int pass = 0; pass < passes; ++pass) {
            while (chance(0.15))
                add(stream, any_word());
            add(stream, chance(0.9) ? one_of({ "a", "A", "b", "B" }) : any_word());
            while (chance(0.3))
                add(stream, chance(0.5) ? refused_number() : any_word());
            add(stream, chance(0.85) ? accepted_number() : any_word());
            while (chance(0.15))
                add(stream, any_word());
            add(stream, pass + 1 < passes ? one_of({ "y", "Y" }) : (chance(0.8) ? one_of({ "n", "N" }) : any_word()));
        }
        if (chance(0.3))
            stream.resize(static_cast<std::size_t>(pick(0, static_cast<int>(stream.size()))));
        return stream;
    }

private:
    bool chance(double probability) { return std::uniform_real_distribution<>(0, 1)(m_random) < probability; }
    int pick(int low, int high) { return std::uniform_int_distribution<>(low, high)(m_random); }

    std::string one_of(std::vector<std::string> const& words)
    {
        return words[static_cast<std::size_t>(pick(0, static_cast<int>(words.size()) - 1))];
    }

    void add(std::string& stream, std::string const& word)
    {
        if (!stream.empty() || chance(0.2))
            stream += one_of({ " ", " ", "\n", "\r\n", "\t", "  \n\n", "\v", "\f", "\n \t" });
        stream += word;
    }

    // Concatenates pieces; g++ 12 warns falsely about `"literal" + string`.
    static std::string joined(std::initializer_list<std::string> pieces)
    {
        std::string text;
        for (auto const& piece : pieces)
            text += piece;
        return text;
    }

    std::string digits(int count)
    {
        std::string text;
        for (int index = 0; index < count; ++index)
            text += static_cast<char>('0' + pick(0, 9));
        return text;
    }

    std::string accepted_number()
    {
        switch (pick(0, 4)) {
        case 0:
            return one_of({ "9941", "-458", "5505", "-273", "0", "-0", "32", "-40", "98.6", "-17.78", "212", "1e-999", "-1e-999" });
        case 1:
            return one_of({ "9940.999999", "-457.99999", "5504.9999", "-272.999", "9.941e3", "-4.58E2", "5505.0", "+5505", ".5", "5.", "0.00001", "123.456789" });
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", pick(0, 6), std::uniform_real_distribution<>(-273, 5505)(m_random));
            return text;
        }
        }
    }

    std::string refused_number()
    {
        return one_of({ "9941.01", "-458.5", "5505.001", "-273.01", "1e999", "-1e999", "1e4", "-1E3", "99999999999999999999",
            joined({ "1", digits(pick(20, 5000)) }), joined({ "0.", digits(pick(20, 5000)), "e5000" }) });
    }

    std::string any_word()
    {
        switch (pick(0, 3)) {
        case 0:
            return one_of({ "yes", "no", "ab", "A.", "1", "c", "y.", "nn", "Y1", "a\xC3\xA9", "\xFF", "inf", "-inf", "nan", "infinity", "NAN", "0x10", "0x1p3" });
        case 1:
            return one_of({ "-", "+", ".", "-.", "+.", "1e", "1e+", "1E-", "-x", "+-5", "--1", "1.2.3", "1e2e3", "98.6F", "12abc", "5-", "1e5.5" });
        case 2:
            return one_of({ "a", "A", "b", "B", "y", "Y", "n", "N" }) + one_of({ "", "b", ",", "\x01", "0" });
        default:
            return pick(0, 1) ? digits(pick(1, 3000)) : joined({ "-", digits(pick(1, 40)), ".", digits(pick(0, 400)) });
        }
    }

    std::mt19937 m_random;
};

// Streams of arbitrary bytes, with a dialogue word dropped in now and then so
// that some of them get past the menu.
std::string random_bytes(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<> byte(0, 255);
    std::string stream;
    int length = std::uniform_int_distribution<>(0, 300)(random);
    char const* words[] = { " a ", " b ", " y ", " n ", " 50 ", "\n-458\n", " 1e", " A 98.6F " };
    while (static_cast<int>(stream.size()) < length) {
        if (byte(random) < 16)
            stream += words[byte(random) % 8];
        else
            stream += static_cast<char>(byte(random));
    }
    return stream;
}

std::optional<unsigned> chosen_seed()
{
    if (char const* seed = std::getenv("DEGREESWAPPER_SEED"))
        return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    return std::nullopt;
}

template<typename Make>
void check_seeds(unsigned first, unsigned count, Make make)
{
    auto chosen = chosen_seed();
    for (unsigned seed = first; seed < first + count; ++seed) {
        if (chosen && *chosen != seed)
            continue;
        std::string input = make(seed);
        std::string problem = violations(input);
        ASSERT_EQ(problem, "") << "seed " << seed << " (rerun with DEGREESWAPPER_SEED=" << seed << "), input: " << escape(input.substr(0, 3000));
    }
}

TEST(RandomDialogue, GrammarStreams)
{
    check_seeds(1, 400, [](unsigned seed) { return GrammarStream(seed).make(); });
}

TEST(RandomDialogue, RandomBytes)
{
    check_seeds(100'001, 200, random_bytes);
}

TEST(RandomDialogue, ReplayedFindings)
{
    char const* directory = std::getenv("DEGREESWAPPER_REPLAY_DIR");
    if (!directory)
        GTEST_SKIP() << "DEGREESWAPPER_REPLAY_DIR is not set";
    int replayed = 0;
    for (auto const& entry : std::filesystem::directory_iterator(directory)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream input;
        input << file.rdbuf();
        EXPECT_EQ(violations(input.str()), "") << entry.path();
        ++replayed;
    }
    std::printf("replayed %d inputs from %s\n", replayed, directory);
}

// The checker itself must reject what a broken program would write.
TEST(RandomDialogue, CheckerRejectsBrokenOutput)
{
    std::string good = std::string(welcome) + std::string(menu) + std::string(fahrenheit_prompt)
        + "\n\t98.6° Fahrenheit is the same as 37.00° Celsius\n\n" + std::string(repeat_question) + std::string(farewell);
    bool finished = false;
    ASSERT_EQ(OutputChecker(good).check(finished), "");
    EXPECT_TRUE(finished);

    std::vector<std::pair<std::string, std::string>> broken = {
        { "98.6° Fahrenheit is the same as 37.00", "98.6° Fahrenheit is the same as 37.50" },
        { "98.6° Fahrenheit", "98.60° Fahrenheit" },
        { "37.00° Celsius", "37° Celsius" },
        { "Degreeswapper!", "Degreeswapper!\n" },
    };
    for (auto const& [from, to] : broken) {
        std::string output = good;
        output.replace(output.find(from), from.size(), to);
        EXPECT_NE(OutputChecker(output).check(finished), "") << to;
    }
}

}
