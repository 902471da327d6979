// SPDX-License-Identifier: MIT
// Randomized dialogues: streams built from the dialogue's own grammar, plain
// random bytes, and grammar streams whose words lie across two of the
// program's reads, fed to the program. A small model of the dialogue works
// out what each input must give; the program's output must equal it byte for
// byte, its exit status must be 0 exactly when the model reached the thanks
// line and 1 otherwise, it must end within five seconds and say nothing on
// standard error.
//
// Seeds are fixed; a failure names its seed, and DEGREESWAPPER_SEED=N runs
// that seed alone. DEGREESWAPPER_REPLAY_DIR=DIR checks every file in DIR the
// same way, for a fuzzer's findings.

#include "child.hpp"
#include "dialogue_texts.hpp"
#include "number_reference.hpp"

#include <algorithm>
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

/* =================================== Directions =================================== */

// What the model knows of each direction, independently of the program.
struct Scale {
    std::string_view prompt;
    std::string_view range_message;
    std::string_view middle;
    std::string_view end;
    double low, high;
    double (*convert)(double);
};

const Scale fahrenheit_to_celsius {
    fahrenheit_prompt, fahrenheit_range_message, "° Fahrenheit is the same as ", "° Celsius\n\n", -458, 9941,
    [](double Far) { return ((Far - 32) * 5) / 9; },
};
const Scale celsius_to_fahrenheit {
    celsius_prompt, celsius_range_message, "° Celsius is the same as ", "° Fahrenheit", -273, 5505,
    [](double Cel) { return ((Cel * 9) / 5) + 32; },
};

/* ===================================== Model ====================================== */

struct Transcript {
    std::string output;
    int status { 1 }; // 0 exactly when the dialogue reached the thanks line.
};

// Works out what the dialogue writes for `input` and how it ends, from the
// dialogue's rules alone: words split on the C locale's whitespace, numbers
// read by the reference reader.
class DialogueModel {
public:
    explicit DialogueModel(std::string_view input)
        : m_input(input)
    {
    }

    // The whole dialogue over the whole input.
    Transcript run()
    {
        bool general = true; // The echo's notation until the first result.
        for (;;) {
            m_output.append(welcome).append(menu);
            Scale const* scale = nullptr;
            while (!scale) {
                auto word = read_word();
                if (!word)
                    return { m_output, 1 };
                scale = is_answer(*word, 'a') ? &fahrenheit_to_celsius : is_answer(*word, 'b') ? &celsius_to_fahrenheit : nullptr;
                if (!scale)
                    m_output.append(invalid_menu_answer).append(menu);
            }
            m_output.append(scale->prompt);
            double entered = 0;
            for (;;) {
                if (!skip_blanks())
                    return { m_output, 1 };
                ReferenceNumber number = reference_number(m_input.substr(m_position));
                EXPECT_FALSE(number.rejected) << escape(m_input.substr(m_position, number.taken));
                m_position += number.taken;
                if (number.outcome == NumberScanner::Outcome::incomplete)
                    skip_word();
                entered = number.value;
                if (number.outcome == NumberScanner::Outcome::number && entered >= scale->low && entered <= scale->high)
                    break;
                m_output.append(scale->range_message);
            }
            char echo[512], result[512];
            std::snprintf(echo, sizeof echo, general ? "%g" : "%.2f", entered);
            std::snprintf(result, sizeof result, "%.2f", scale->convert(entered));
            m_output.append("\n\t").append(echo).append(scale->middle).append(result).append(scale->end);
            general = false;
            m_output.append(repeat_question);
            std::optional<std::string_view> word;
            while ((word = read_word()) && !is_answer(*word, 'y') && !is_answer(*word, 'n'))
                m_output.append(invalid_repeat_answer);
            if (!word)
                return { m_output, 1 };
            if (is_answer(*word, 'n'))
                return { m_output.append(farewell), 0 };
        }
    }

private:
    static bool is_blank(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }
    static bool is_answer(std::string_view word, char letter) { return word.size() == 1 && (word[0] == letter || word[0] == letter - 'a' + 'A'); }

    // Skips whitespace; false when the input ends first.
    bool skip_blanks()
    {
        while (m_position < m_input.size() && is_blank(m_input[m_position]))
            ++m_position;
        return m_position < m_input.size();
    }

    // Skips the rest of the word at the read position, if any.
    void skip_word()
    {
        while (m_position < m_input.size() && !is_blank(m_input[m_position]))
            ++m_position;
    }

    // The next word, or nothing when the input ends first.
    std::optional<std::string_view> read_word()
    {
        if (!skip_blanks())
            return std::nullopt;
        std::size_t start = m_position;
        skip_word();
        return m_input.substr(start, m_position - start);
    }

    std::string_view m_input;
    std::size_t m_position { 0 };
    std::string m_output;
};

/* ================================= Judging a run ================================== */

// Runs one input and returns how the program departs from the model, or an empty string.
std::string violations(std::string const& input)
{
    // A run needs a few milliseconds; the deadline only has to tell a hang
    // from a run slowed by a loaded machine or the sanitizers.
    ChildResult result = run_child({ .input = input, .timeout = std::chrono::seconds(5) });
    if (result.timed_out)
        return "did not end within five seconds";
    if (!result.err.empty())
        return "wrote to standard error: " + escape(result.err.substr(0, 2000));
    Transcript expected = DialogueModel(input).run();
    if (auto problem = difference(expected.output, result.out); !problem.empty())
        return problem + "\n  exit status " + std::to_string(result.status) + ", expected " + std::to_string(expected.status);
    if (result.status != expected.status)
        return "exit status " + std::to_string(result.status) + ", expected " + std::to_string(expected.status);
    return {};
}

/* ==================================== Streams ===================================== */

// The program reads its input in blocks of this size.
constexpr std::size_t read_block = 64 * 1024;

// Streams made of the dialogue's own words, mostly in the order it asks for them.
class GrammarStream {
public:
    explicit GrammarStream(unsigned seed)
        : m_random(seed)
    {
    }

    // With `across_reads`, one word at a question of the first pass lies
    // across the end of the program's first read, or ends exactly on it,
    // where a word's pieces must be joined.
    std::string make(bool across_reads = false)
    {
        std::string stream;
        int passes = pick(1, 4);
        int question = across_reads ? pick(0, 2) : -1;
        for (int pass = 0; pass < passes; ++pass) {
            while (chance(0.15))
                add(stream, any_word());
            if (pass == 0 && question == 0)
                add_across_reads(stream, one_of({ "ab", "A.", "b,", "Bb", "a\xC3\xA9", "aaaaaaaaaaaa", "B\x01" }));
            add(stream, chance(0.9) ? one_of({ "a", "A", "b", "B" }) : any_word());
            while (chance(0.3))
                add(stream, chance(0.5) ? refused_number() : any_word());
            if (pass == 0 && question == 1)
                add_across_reads(stream, chance(0.5) ? refused_number() : any_word());
            add(stream, chance(0.85) ? accepted_number() : any_word());
            while (chance(0.15))
                add(stream, any_word());
            if (pass == 0 && question == 2)
                add_across_reads(stream, one_of({ "yes", "no", "nn", "Y1", "NO", "y.", "n\xFF" }));
            add(stream, pass + 1 < passes ? one_of({ "y", "Y" }) : (chance(0.8) ? one_of({ "n", "N" }) : any_word()));
        }
        if (!across_reads && chance(0.3))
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

    // A lone "\r" matters: the program looks for whitespace eight bytes at a time.
    std::string separator() { return one_of({ " ", " ", "\n", "\r\n", "\t", "  \n\n", "\v", "\f", "\n \t", "\r", "\r" }); }

    void add(std::string& stream, std::string const& word)
    {
        if (!stream.empty() || chance(0.2))
            stream += separator();
        stream += word;
    }

    // Adds `word` after blanks or a long junk word that bring it to the end
    // of the first read: across it, or, half of the time, ending on it.
    void add_across_reads(std::string& stream, std::string const& word)
    {
        std::size_t inside = chance(0.5) ? word.size() : static_cast<std::size_t>(pick(1, static_cast<int>(word.size())));
        stream += separator();
        if (stream.size() + inside + 2 < read_block && chance(0.5)) {
            stream += 'x';
            while (stream.size() + inside + 1 < read_block)
                stream += static_cast<char>(pick('!', '~'));
        }
        while (stream.size() + inside < read_block)
            stream += one_of({ " ", " ", " ", "\n", "\t", "\r", "\v", "\f" });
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
    char const* words[] = { " a ", " b ", " y ", " n ", " 50 ", "\n-458\n", " 1e", " A 98.6F ", "\r", "\ra\r" };
    while (static_cast<int>(stream.size()) < length) {
        if (byte(random) < 16)
            stream += words[static_cast<std::size_t>(byte(random)) % std::size(words)];
        else
            stream += static_cast<char>(byte(random));
    }
    return stream;
}

/* ===================================== Tests ====================================== */

// The one seed DEGREESWAPPER_SEED asks for, if any.
std::optional<unsigned> chosen_seed()
{
    if (char const* seed = std::getenv("DEGREESWAPPER_SEED"))
        return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    return std::nullopt;
}

// Checks the streams `make` gives for `count` seeds from `first` on, stopping
// at the first that fails.
template<typename Make>
void check_seeds(unsigned first, unsigned count, Make make)
{
    auto chosen = chosen_seed();
    for (unsigned seed = first; seed < first + count; ++seed) {
        if (chosen && *chosen != seed)
            continue;
        std::string input = make(seed);
        std::string problem = violations(input);
        if (problem.empty())
            continue;
        // A stream across reads is mostly padding: its words are at both ends.
        std::string shown = input.size() <= 3000 ? escape(input)
                                                  : escape(input.substr(0, 1500)) + " ... " + escape(input.substr(input.size() - 1500));
        FAIL() << problem << "\nseed " << seed << " (rerun with DEGREESWAPPER_SEED=" << seed << "), input of "
               << input.size() << " bytes: " << shown;
    }
}

// The bytes of a file, or none where it cannot be read.
std::string read_file(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(RandomDialogue, GrammarStreams)
{
    check_seeds(1, 400, [](unsigned seed) { return GrammarStream(seed).make(); });
}

TEST(RandomDialogue, RandomBytes)
{
    check_seeds(100'001, 200, random_bytes);
}

TEST(RandomDialogue, WordsAcrossReads)
{
    check_seeds(200'001, 16, [](unsigned seed) { return GrammarStream(seed).make(true); });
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
        std::string problem = violations(read_file(entry.path()));
        EXPECT_TRUE(problem.empty()) << entry.path() << ": " << problem;
        ++replayed;
    }
    std::printf("replayed %d inputs from %s\n", replayed, directory);
}

// The model is only worth its verdicts if it writes what the transcript
// cases, the reference, hold for their inputs.
TEST(RandomDialogue, ModelWritesTheTranscripts)
{
#ifndef DEGREESWAPPER_CASES_DIR
    GTEST_SKIP() << "the build does not name the transcript cases' folder (DEGREESWAPPER_CASES_DIR)";
#else
    std::filesystem::path const cases = DEGREESWAPPER_CASES_DIR;
    bool any = false;
    for (auto const& entry : std::filesystem::directory_iterator(cases)) {
        if (entry.path().extension() != ".in")
            continue;
        any = true;
        auto with_extension = [&](char const* extension) { return std::filesystem::path(entry.path()).replace_extension(extension); };
        Transcript transcript = DialogueModel(read_file(entry.path())).run();
        std::string problem = difference(read_file(with_extension(".out")), transcript.output);
        EXPECT_TRUE(problem.empty()) << entry.path() << ": " << problem;
        int status = std::filesystem::exists(with_extension(".status")) ? std::stoi(read_file(with_extension(".status"))) : 0;
        EXPECT_EQ(transcript.status, status) << entry.path();
    }
    EXPECT_TRUE(any) << "no transcript case in " << cases;
#endif
}

}
