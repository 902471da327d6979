// SPDX-License-Identifier: MIT
// Degreeswapper: converts one temperature at a time between Fahrenheit and
// Celsius through a fixed dialogue on standard input and standard output.
//
// Exit status: 0 when the user declines to go again, 1 when input ends or
// cannot be read before that, or when output cannot be written.

#include "number_scanner.hpp"
#include "system.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

/* ============================== Fixed texts and limits ============================== */

constexpr int max_num1 = 9941; // Fahrenheit: the surface of the Sun.
constexpr int min_num1 = -458; // Fahrenheit: the Boomerang Nebula.
constexpr int max_num2 = 5505; // Celsius.
constexpr int min_num2 = -273; // Celsius.

constexpr std::string_view welcome_banner = "\n\n\n\tWelcome to Degreeswapper! I will help you convert between Fahrenheit and celsius\n";
constexpr std::string_view direction_menu = "\n\n\tIf you would like to convert from Fahrenheit to Celsius please press a, or if you \n\twould like to convert from Celsius to Fahrenheit please press b\n\n";
constexpr std::string_view invalid_menu_answer = "\n\n\tInvalid Input\n\n";
constexpr std::string_view repeat_question = "\n\n\tIf you would like to Repeat the program, please Press y, otherwise, press n to \n\tend the program!\n\n";
constexpr std::string_view invalid_repeat_answer = "\n\n\tInvalid Input, please either choose to repeat the program or not\n\n";
constexpr std::string_view fun_fact = "\n\n\t\tFun Fact: The highest temperature you can input into Degreeswapper is the \n\t\ttemperature of the Sun, and the coldest temperature you can input into \n\t\tDegreeswapper is the Temperature of the Boomerang Nebula (The coldest Place \n\t\tin the universe)";
constexpr std::string_view thanks = "\n\n\tThanks for using Degreeswapper!";

constexpr std::string_view range_message_start = "\n\n\tplease select a temperature between ";
constexpr std::string_view range_message_between = "° and ";
constexpr std::string_view result_sentence_start = "\n\t";

// Both buffers are far larger than one pass of the dialogue, so a piped
// batch moves through a handful of system calls per thousand conversions.
constexpr std::size_t input_buffer_size = 64 * 1024;
constexpr std::size_t output_buffer_size = 64 * 1024;

/* ====================================== Output ====================================== */

// Standard output, buffered by hand. It is written out only when full, when the
// program is about to wait for input, and at exit: a prompt is always on the
// screen before its answer is awaited, and a batch still goes out in large blocks.
class Output {
public:
    enum class Notation {
        general, // 6 significant digits, trailing zeros dropped: printf's %g.
        fixed,   // Exactly 2 decimals: printf's %.2f.
    };

    // Appends text. Once a write has failed, what is appended is dropped unwritten.
    void write(std::string_view text)
    {
        // Nearly every text fits: that case stays small enough to inline.
        if (text.size() <= output_buffer_size - m_used) {
            std::memcpy(m_buffer + m_used, text.data(), text.size());
            m_used += text.size();
            return;
        }
        write_in_pieces(text);
    }

    // Appends an integer as plain decimal digits, whatever the notation.
    void write_integer(int value)
    {
        char digits[16];
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        write({ digits, static_cast<std::size_t>(result.ptr - digits) });
    }

    // Appends a real number in the notation in force.
    void write_real(double value)
    {
        // %g of a double needs at most 13 bytes and %.2f at most 312.
        char digits[320];
        auto result = m_notation == Notation::general
            ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6)
            : std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
        write({ digits, static_cast<std::size_t>(result.ptr - digits) });
    }

    void set_notation(Notation notation) { m_notation = notation; }

    // Writes out everything appended so far. Returns false, now and for
    // good, once any write has failed.
    bool flush()
    {
        if (!m_failed && m_used != 0)
            m_failed = !write_standard_output({ m_buffer, m_used });
        m_used = 0;
        return !m_failed;
    }

    bool failed() const { return m_failed; }

private:
    // Appends text that may not fit, writing out the buffer as it fills.
    void write_in_pieces(std::string_view text)
    {
        while (!text.empty()) {
            if (m_used == output_buffer_size && !flush())
                return;
            std::size_t length = std::min(text.size(), output_buffer_size - m_used);
            std::memcpy(m_buffer + m_used, text.data(), length);
            m_used += length;
            text.remove_prefix(length);
        }
    }

    char m_buffer[output_buffer_size];
    std::size_t m_used { 0 };
    bool m_failed { false };
    Notation m_notation { Notation::general };
};

/* ====================================== Words ======================================= */

// Tells whether `byte` is whitespace in the C locale; the locale itself is never consulted.
static bool is_whitespace(unsigned char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Tells whether any of eight bytes is whitespace, testing all eight at once.
// Each test stays within its own byte, so no byte can make another look like
// whitespace, and any other byte, control bytes included, keeps the fast path.
static bool has_whitespace(std::uint64_t eight)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t high_bits = ones * 0x80;
    constexpr std::uint64_t low_bits = ones * 0x7F;
    std::uint64_t const blanks = eight ^ (ones * ' ');
    std::uint64_t const blank = (blanks - ones) & ~blanks & high_bits;
    // '\t' to '\r': the high bit clear and the low seven bits above 8 and below 14.
    std::uint64_t const low = eight & low_bits;
    std::uint64_t const tab_to_return = (ones * (127 + 14) - low) & ~eight & (low + ones * (127 - 8)) & high_bits;
    return (blank | tab_to_return) != 0;
}

// The first whitespace byte in [begin, end), or end. Goes eight bytes at a
// time: a word may be as long as its producer likes.
static char const* find_whitespace(char const* begin, char const* end)
{
    char const* position = begin;
    for (std::uint64_t eight; end - position >= 8; position += 8) {
        std::memcpy(&eight, position, 8);
        if (has_whitespace(eight))
            break;
    }
    while (position != end && !is_whitespace(static_cast<unsigned char>(*position)))
        ++position;
    return position;
}

// What decides an answer, in a word of any length: every answer is one
// byte, so the first byte and whether any followed it.
struct Word {
    char first { 0 };
    bool longer { false };
};

/* ====================================== Input ======================================= */

// Standard input, read in large blocks and taken apart into words and numbers.
class Input {
public:
    enum class Number {
        read,         // A number was read; it fits a double.
        not_a_number, // The word at the read position does not start with a number.
        too_large,    // A number was read, but its magnitude is beyond any double.
        ended,        // Input ended or could not be read, or output failed.
    };

    explicit Input(Output& output)
        : m_output(output)
    {
    }

    // Skips whitespace and consumes the longest run of non-whitespace bytes,
    // keeping of it what `Word` keeps. Returns false when input ends before a
    // word starts or output has failed.
    bool read_word(Word& word)
    {
        if (!skip_whitespace())
            return false;
        word = { m_buffer[m_position++], false };
        do {
            char const* end = find_whitespace(m_buffer + m_position, m_buffer + m_length);
            word.longer = word.longer || end != m_buffer + m_position;
            m_position = static_cast<std::size_t>(end - m_buffer);
        } while (m_position == m_length && refill());
        return true;
    }

    // Skips whitespace and takes the longest prefix that can continue a number
    // (see NumberScanner). The byte that stops it stays for the next read, so
    // "98.6F" gives 98.6 and leaves "F". When the bytes taken are no complete
    // number, the rest of the word goes with them.
    Number read_number(double& value)
    {
        if (!skip_whitespace())
            return Number::ended;
        NumberScanner scanner;
        do {
            m_position += scanner.feed({ m_buffer + m_position, m_length - m_position });
        } while (!scanner.stopped() && refill());
        switch (scanner.result(value)) {
        case NumberScanner::Outcome::number:
            return Number::read;
        case NumberScanner::Outcome::too_large:
            return Number::too_large;
        case NumberScanner::Outcome::incomplete:
            skip_word();
            return Number::not_a_number;
        }
        return Number::not_a_number;
    }

private:
    // Skips whitespace. Returns false when input ends first or output has failed.
    bool skip_whitespace()
    {
        if (m_output.failed())
            return false;
        do {
            while (m_position != m_length && is_whitespace(static_cast<unsigned char>(m_buffer[m_position])))
                ++m_position;
        } while (m_position == m_length && refill());
        return m_position != m_length;
    }

    // Consumes the rest of the word at the read position, if any.
    void skip_word()
    {
        do {
            m_position = static_cast<std::size_t>(find_whitespace(m_buffer + m_position, m_buffer + m_length) - m_buffer);
        } while (m_position == m_length && refill());
    }

    // Waits for more input once the buffer is used up. Output is flushed
    // first because this is the one place where the program may block:
    // whatever asked the question must be visible by now. Once input has
    // ended it is not read again, so a terminal's end-of-file is taken at its
    // word. Returns false when no more input comes.
    bool refill()
    {
        if (m_ended || !m_output.flush())
            return false;
        std::size_t length = read_standard_input(m_buffer);
        if (length == 0) {
            m_ended = true;
            return false;
        }
        m_position = 0;
        m_length = length;
        return true;
    }

    Output& m_output;
    char m_buffer[input_buffer_size];
    std::size_t m_position { 0 };
    std::size_t m_length { 0 };
    bool m_ended { false };
};

/* ==================================== Conversion ==================================== */

// The results written depend on each step of a formula being rounded to
// double, as on x86-64; the build picks the flags that make it so.
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1, "each double operation must be rounded to double");

struct Temperatures {
    double Far { 0.0 };
    double Cel { 0.0 };
};

// One row per direction of conversion. To add a direction, add a row with an
// unused menu letter and name that letter in the direction menu's text.
// Every text is written exactly as it stands here.
struct Direction {
    char menu_answer;     // The menu answer, in lower case; its upper case chooses it too.
    std::string_view entry_prompt;
    int max_num;
    int min_num;
    std::string_view range_message_end;
    std::string_view result_sentence_middle;
    std::string_view result_sentence_end;
    double Temperatures::*entered;
    double Temperatures::*result;
    double (*formula)(double);
};

constexpr Direction directions[] = {
    {
        'a',
        "\n\n\tPlease Input the temperature value your would like to convert from Fahrenheit to \n\tCelsius\n\n",
        max_num1,
        min_num1,
        "° Fahrenheit\n\n",
        "° Fahrenheit is the same as ",
        "° Celsius\n\n",
        &Temperatures::Far,
        &Temperatures::Cel,
        [](double Far) { return ((Far - 32) * 5) / 9; },
    },
    {
        'b',
        "\n\n\tPlease Input the temperature value your would like to convert from Celsius to \n\tFahrenheit\n\n",
        max_num2,
        min_num2,
        "° Celsius\n\n",
        "° Celsius is the same as ",
        "° Fahrenheit",
        &Temperatures::Cel,
        &Temperatures::Far,
        [](double Cel) { return ((Cel * 9) / 5) + 32; },
    },
};

// Tells whether `word` is exactly the one-letter answer `letter`, in either case.
static bool is_answer(Word const& word, char letter)
{
    return !word.longer && (word.first == letter || word.first == letter - 'a' + 'A');
}

// The direction a menu answer chooses, or nullptr for an invalid answer.
static Direction const* find_direction(Word const& answer)
{
    for (auto const& direction : directions) {
        if (is_answer(answer, direction.menu_answer))
            return &direction;
    }
    return nullptr;
}

// Asks for a temperature until one within the direction's range arrives, then
// writes it with its converted value. The entry is echoed in the notation in
// force, which is general only until the first result has been written: the
// switch to two decimals lasts for the rest of the run, across directions.
// Returns false when no acceptable temperature could be read.
static bool convert(Direction const& direction, Input& input, Output& output, Temperatures& temperatures)
{
    double& entered = temperatures.*direction.entered;
    double& result = temperatures.*direction.result;
    output.write(direction.entry_prompt);
    for (;;) {
        auto number = input.read_number(entered);
        if (number == Input::Number::ended)
            return false;
        if (number == Input::Number::read && entered <= direction.max_num && entered >= direction.min_num)
            break;
        output.write(range_message_start);
        output.write_integer(direction.max_num);
        output.write(range_message_between);
        output.write_integer(direction.min_num);
        output.write(direction.range_message_end);
    }
    result = direction.formula(entered);
    output.write(result_sentence_start);
    output.write_real(entered);
    output.write(direction.result_sentence_middle);
    output.set_notation(Output::Notation::fixed);
    output.write_real(result);
    output.write(direction.result_sentence_end);
    return true;
}

/* ===================================== Dialogue ===================================== */

// Leads the user through one conversion after another. Returns true when the
// user declined to go again, false when input ended or output failed first.
static bool run_dialogue(Input& input, Output& output)
{
    Word selection_1;
    Word selection_2;
    Temperatures temperatures;
    do {
        output.write(welcome_banner);
        output.write(direction_menu);
        Direction const* direction;
        for (;;) {
            if (!input.read_word(selection_1))
                return false;
            if ((direction = find_direction(selection_1)))
                break;
            output.write(invalid_menu_answer);
            output.write(direction_menu);
        }
        if (!convert(*direction, input, output, temperatures))
            return false;
        output.write(repeat_question);
        for (;;) {
            if (!input.read_word(selection_2))
                return false;
            if (is_answer(selection_2, 'y') || is_answer(selection_2, 'n'))
                break;
            output.write(invalid_repeat_answer);
        }
    } while (is_answer(selection_2, 'y'));
    output.write(fun_fact);
    output.write(thanks);
    return true;
}

/* ======================================= Main ======================================= */

int main()
{
    Output output;
    Input input(output);
    bool finished = run_dialogue(input, output);
    bool written = output.flush();
    return finished && written ? EXIT_SUCCESS : EXIT_FAILURE;
}
