// Degreeswapper: converts one temperature at a time between Fahrenheit and
// Celsius through a fixed dialogue on standard input and standard output.
//
// Exit status: 0 when the user declines to go again, 1 when input ends or
// cannot be read before that, or when output cannot be written.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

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

// Blocks until `descriptor` is ready for `events`: standard input and output
// may come non-blocking from whatever started the program.
static void wait_until_ready(int descriptor, short events)
{
    pollfd ready { descriptor, events, 0 };
    ::poll(&ready, 1, -1);
}

// Standard output, buffered by hand. It is written out only when full, when the
// program is about to wait for input, and at exit: a prompt is always on the
// screen before its answer is awaited, and a batch still goes out in large blocks.
class Output {
public:
    enum class Notation {
        general, // 6 significant digits, trailing zeros dropped: printf's %g.
        fixed,   // Exactly 2 decimals: printf's %.2f.
    };

    // Appends text. Does nothing once a write has failed.
    void write(std::string_view text)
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
        std::size_t done = 0;
        while (!m_failed && done < m_used) {
            ssize_t written = ::write(STDOUT_FILENO, m_buffer + done, m_used - done);
            if (written > 0)
                done += static_cast<std::size_t>(written);
            else if (written < 0 && errno == EAGAIN)
                wait_until_ready(STDOUT_FILENO, POLLOUT);
            else if (!(written < 0 && errno == EINTR))
                m_failed = true;
        }
        m_used = 0;
        return !m_failed;
    }

    bool failed() const { return m_failed; }

private:
    char m_buffer[output_buffer_size];
    std::size_t m_used { 0 };
    bool m_failed { false };
    Notation m_notation { Notation::general };
};

/* ====================================== Input ======================================= */

// Standard input, read in large blocks and taken apart into words and numbers.
// Whitespace is the C locale's; the locale itself is never consulted.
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

    // Skips whitespace and reads the longest run of non-whitespace bytes into `word`.
    // Returns false when input ends before a word starts or output has failed.
    bool read_word(std::string& word)
    {
        if (!skip_whitespace())
            return false;
        word.clear();
        int byte;
        while ((byte = peek()) >= 0 && !is_whitespace(byte)) {
            word.push_back(static_cast<char>(byte));
            ++m_position;
        }
        return true;
    }

    // Skips whitespace and takes the longest prefix that can continue a number:
    // a leading sign, digits, one point before any exponent, and one exponent
    // letter after a digit, optionally signed. The byte that stops it stays
    // for the next read, so "98.6F" gives 98.6 and leaves "F". When the bytes
    // taken are no complete number, the rest of the word goes with them.
    Number read_number(double& value)
    {
        if (!skip_whitespace())
            return Number::ended;
        std::string& text = m_number_text;
        text.clear();
        bool digits = false, point = false, exponent = false, exponent_digits = false;
        for (int byte; (byte = peek()) >= 0; ++m_position) {
            if (byte >= '0' && byte <= '9')
                (exponent ? exponent_digits : digits) = true;
            else if (byte == '+' || byte == '-') {
                if (!text.empty() && text.back() != 'e' && text.back() != 'E')
                    break;
            } else if (byte == '.' && !point && !exponent)
                point = true;
            else if ((byte == 'e' || byte == 'E') && digits && !exponent)
                exponent = true;
            else
                break;
            text.push_back(static_cast<char>(byte));
        }
        if (!digits || (exponent && !exponent_digits)) {
            int byte;
            while ((byte = peek()) >= 0 && !is_whitespace(byte))
                ++m_position;
            return Number::not_a_number;
        }
        return parse_number(text, value);
    }

private:
    static bool is_whitespace(int byte)
    {
        return byte == ' ' || (byte >= '\t' && byte <= '\r');
    }

    // The next byte, or -1 at the end of input. Refills the buffer as needed.
    int peek()
    {
        if (m_position == m_length && !refill())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_position]);
    }

    bool skip_whitespace()
    {
        if (m_output.failed())
            return false;
        int byte;
        while ((byte = peek()) >= 0 && is_whitespace(byte))
            ++m_position;
        return byte >= 0;
    }

    // Waits for more input. Output is flushed first because this is the one
    // place where the program may block: whatever asked the question must be
    // visible by now. Once input has ended it is not read again, so a
    // terminal's end-of-file is taken at its word.
    bool refill()
    {
        if (m_ended || !m_output.flush())
            return false;
        for (;;) {
            ssize_t length = ::read(STDIN_FILENO, m_buffer, input_buffer_size);
            if (length > 0) {
                m_position = 0;
                m_length = static_cast<std::size_t>(length);
                return true;
            }
            if (length < 0 && errno == EINTR)
                continue;
            if (length < 0 && errno == EAGAIN) {
                wait_until_ready(STDIN_FILENO, POLLIN);
                continue;
            }
            m_ended = true;
            return false;
        }
    }

    // Converts text that has the form of a number. A magnitude beyond a double
    // is reported; one too small for a double is read as zero of its sign.
    static Number parse_number(std::string_view text, double& value)
    {
        // from_chars takes a minus sign but no plus sign.
        if (text.front() == '+')
            text.remove_prefix(1);
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec == std::errc {})
            return Number::read;
        if (result.ec != std::errc::result_out_of_range)
            return Number::not_a_number;
        if (is_magnitude_at_least_one(text))
            return Number::too_large;
        value = text.front() == '-' ? -0.0 : 0.0;
        return Number::read;
    }

    // Tells whether a well-formed decimal number is at least 1 in magnitude,
    // by where its first significant digit stands after the exponent is applied.
    static bool is_magnitude_at_least_one(std::string_view text)
    {
        constexpr long long saturation = 1'000'000'000'000;
        long long order = 0; // The power of ten just above the mantissa's first significant digit.
        bool significant = false, point = false;
        std::size_t index = 0;
        for (; index < text.size() && text[index] != 'e' && text[index] != 'E'; ++index) {
            char byte = text[index];
            if (byte == '.') {
                point = true;
            } else if (byte >= '0' && byte <= '9') {
                significant = significant || byte != '0';
                if (significant && !point)
                    ++order;
                else if (!significant && point)
                    --order;
            }
        }
        if (!significant)
            return false;
        long long exponent = 0;
        bool negative_exponent = false;
        for (++index; index < text.size(); ++index) {
            if (text[index] == '-')
                negative_exponent = true;
            else if (text[index] >= '0' && text[index] <= '9')
                exponent = std::min(saturation, exponent * 10 + (text[index] - '0'));
        }
        return order + (negative_exponent ? -exponent : exponent) > 0;
    }

    Output& m_output;
    char m_buffer[input_buffer_size];
    std::size_t m_position { 0 };
    std::size_t m_length { 0 };
    bool m_ended { false };
    std::string m_number_text;
};

/* ==================================== Conversion ==================================== */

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
static bool is_answer(std::string_view word, char letter)
{
    return word.size() == 1 && (word[0] == letter || word[0] == letter - 'a' + 'A');
}

// The direction a menu answer chooses, or nullptr for an invalid answer.
static Direction const* find_direction(std::string_view answer)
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
    std::string selection_1;
    std::string selection_2;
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
