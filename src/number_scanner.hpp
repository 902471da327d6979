// SPDX-License-Identifier: MIT
// The number reader of Degreeswapper: takes the text of one decimal number
// in whatever pieces input arrives, and converts it to the double that the
// whole text stands for, correctly rounded, in fixed memory for a text of
// any length. It knows nothing of descriptors, so a number split across two
// reads gives what it gives in one, and tests can feed it directly.

#pragma once

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#if defined(DEGREESWAPPER_FAST_FLOAT) || defined(DEGREESWAPPER_CHECK_FAST_FLOAT)
#include <cmath>
#include <fast_float/fast_float.h>
#endif

/* ====================================== Limits ====================================== */

// The correctly rounded double of a decimal text depends only on its first
// 768 significant digits and on whether any digit after them is non-zero:
// every midpoint between two neighbouring doubles, subnormals included, is
// written exactly in that many, and some need every one, such as
// (2^54 - 1) x 2^-1075 or (2^53 + 1) x 2^-1075 just above the least normal
// double. One non-zero digit standing in for all the dropped ones keeps
// every rounding decision intact; with one digit fewer kept, a text at or
// just above such a midpoint would be read as below it.
constexpr std::size_t significant_digits_kept = 768;

// Digit counts and exponents stop growing here: no text that can be fed in
// gets near it, and ten times it still fits a signed 64-bit integer.
constexpr std::int64_t count_saturation = 100'000'000'000'000'000;

// A value 0.d... times ten to this order or more is beyond every double, and
// one at its negation or less rounds to zero, whatever its digits.
constexpr std::int64_t order_beyond_doubles = 400;

// Every integer up to 2^53 is a double, and so is every power of ten up to
// 10^22: a product or quotient of two of them is rounded once, correctly.
constexpr std::uint64_t exact_integer_limit = std::uint64_t { 1 } << 53;
constexpr double exact_powers_of_ten[] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22
};

/* ================================ Decimal to double ================================= */

#if defined(DEGREESWAPPER_FAST_FLOAT) || defined(DEGREESWAPPER_CHECK_FAST_FLOAT)
// std::from_chars for a double, by fast_float, the library that libstdc++'s
// own is built on, for a standard library that has none (libc++ 14). Its
// contract is std::from_chars's, which fast_float 3 keeps but for one
// thing: it gives an infinity or a zero, not result_out_of_range, for a
// non-zero value beyond every double or too small for one.
inline std::from_chars_result fast_float_from_chars(char const* begin, char const* end, double& value)
{
    double converted = 0.0;
    auto result = fast_float::from_chars(begin, end, converted);
    if (result.ec != std::errc {})
        return { result.ptr, result.ec };
    char const* exponent = std::find_if(begin, result.ptr, [](char byte) { return byte == 'e' || byte == 'E'; });
    bool non_zero_digit = std::find_if(begin, exponent, [](char byte) { return byte >= '1' && byte <= '9'; }) != exponent;
    if (std::isinf(converted) || (converted == 0.0 && non_zero_digit))
        return { result.ptr, std::errc::result_out_of_range };
    value = converted;
    return { result.ptr, result.ec };
}
#endif

// The double nearest to the decimal text at `begin`, as std::from_chars
// reads it. The build defines DEGREESWAPPER_FAST_FLOAT where the standard
// library cannot read a double.
inline std::from_chars_result decimal_from_chars(char const* begin, char const* end, double& value)
{
#ifdef DEGREESWAPPER_FAST_FLOAT
    return fast_float_from_chars(begin, end, value);
#else
    return std::from_chars(begin, end, value);
#endif
}

/* ================================= Runs of digits ================================== */

// Length of the run of '0' bytes that starts at `begin`, eight at a time.
static inline std::size_t zero_run(char const* begin, char const* end)
{
    constexpr std::uint64_t eight_zeros = 0x3030303030303030;
    char const* position = begin;
    for (std::uint64_t eight; end - position >= 8; position += 8) {
        std::memcpy(&eight, position, 8);
        if (eight != eight_zeros)
            break;
    }
    while (position != end && *position == '0')
        ++position;
    return static_cast<std::size_t>(position - begin);
}

// Length of the run of decimal digits that starts at `begin`, eight at a
// time; `non_zero` is set when any of them is not '0' and left alone otherwise.
static inline std::size_t digit_run(char const* begin, char const* end, bool& non_zero)
{
    constexpr std::uint64_t eight_zeros = 0x3030303030303030;
    char const* position = begin;
    std::uint64_t differences = 0;
    for (std::uint64_t eight; end - position >= 8; position += 8) {
        std::memcpy(&eight, position, 8);
        // Every byte is 0x30 to 0x39 exactly when each high nibble is 3 and
        // adding 6 leaves it 3. A carry out of a byte can only come from one
        // that already fails the first test.
        std::uint64_t high = eight & 0xF0F0F0F0F0F0F0F0;
        std::uint64_t high_plus_six = ((eight + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4;
        if ((high | high_plus_six) != 0x3333333333333333)
            break;
        differences |= eight ^ eight_zeros;
    }
    for (; position != end && *position >= '0' && *position <= '9'; ++position)
        differences |= static_cast<std::uint64_t>(*position ^ '0');
    if (differences != 0)
        non_zero = true;
    return static_cast<std::size_t>(position - begin);
}

static inline void add_saturating(std::int64_t& count, std::size_t amount)
{
    auto room = static_cast<std::uint64_t>(count_saturation - count);
    count = amount >= room ? count_saturation : count + static_cast<std::int64_t>(amount);
}

/* ================================== NumberScanner =================================== */

// Takes the longest prefix of its input that can continue a number: a
// leading sign, digits, one point before any exponent, and one exponent
// letter after a digit, optionally signed. Feed it pieces until it stops or
// input ends, then ask for the result.
class NumberScanner {
public:
    enum class Outcome {
        number,     // A number that fits a double; one too small for a double is read as zero of its sign.
        too_large,  // A number whose magnitude is beyond every double.
        incomplete, // The bytes taken are no number: no digit, or an exponent letter without digits.
    };

    // Takes bytes from the front of `bytes` for as long as they continue the
    // number. Returns how many were taken; the first byte not taken, if any,
    // cannot continue it and belongs to whatever is read next. Once stopped,
    // takes nothing more.
    std::size_t feed(std::string_view bytes)
    {
        char const* const begin = bytes.data();
        char const* const end = begin + bytes.size();
        char const* position = begin;
        while (!m_stopped && position != end) {
            char byte = *position;
            bool digit = byte >= '0' && byte <= '9';
            switch (m_state) {
            case State::start:
            case State::sign:
            case State::point:
                if (digit) {
                    m_state = m_state == State::point ? State::fraction : State::integer;
                    position = take_mantissa_digits(position, end);
                } else if ((byte == '+' || byte == '-') && m_state == State::start) {
                    m_negative = byte == '-';
                    m_state = State::sign;
                    ++position;
                } else if (byte == '.' && m_state != State::point) {
                    m_state = State::point;
                    ++position;
                } else {
                    m_stopped = true;
                }
                break;
            case State::integer:
            case State::fraction:
                if (digit) {
                    position = take_mantissa_digits(position, end);
                } else if (byte == '.' && m_state == State::integer) {
                    m_state = State::fraction;
                    ++position;
                } else if (byte == 'e' || byte == 'E') {
                    m_state = State::exponent_letter;
                    ++position;
                } else {
                    m_stopped = true;
                }
                break;
            case State::exponent_letter:
            case State::exponent_sign:
            case State::exponent_digits:
                if (digit) {
                    m_state = State::exponent_digits;
                    position = take_exponent_digits(position, end);
                } else if ((byte == '+' || byte == '-') && m_state == State::exponent_letter) {
                    m_exponent_negative = byte == '-';
                    m_state = State::exponent_sign;
                    ++position;
                } else {
                    m_stopped = true;
                }
                break;
            }
        }
        return static_cast<std::size_t>(position - begin);
    }

    // Tells whether a byte has been met that cannot continue the number.
    bool stopped() const { return m_stopped; }

    // The outcome for the bytes taken so far. `value` is set only for a number.
    Outcome result(double& value)
    {
        if (m_state != State::integer && m_state != State::fraction && m_state != State::exponent_digits)
            return Outcome::incomplete;
        double const zero = m_negative ? -0.0 : 0.0;
        if (!m_significant) {
            value = zero;
            return Outcome::number;
        }
        std::int64_t order = m_integer_digits > 0 ? m_integer_digits : -m_fraction_leading_zeros;
        order += m_exponent_negative ? -m_exponent : m_exponent;
        if (order >= order_beyond_doubles)
            return Outcome::too_large;
        if (order <= -order_beyond_doubles) {
            value = zero;
            return Outcome::number;
        }
        // Most numbers typed are short: then one exact operation rounds
        // correctly, if it is rounded to double once. x87 arithmetic
        // (FLT_EVAL_METHOD 2) rounds it to 64 bits first, wrongly for about
        // one random number of 15 or 16 digits in 4,500: 32-bit x86 builds
        // compute with SSE2 instead.
        static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1, "each double operation must be rounded to double");
        std::int64_t const scale = order - static_cast<std::int64_t>(m_kept_digits);
        std::uint64_t integer = 0;
        for (std::size_t index = 0; m_kept_digits <= 19 && index < m_kept_digits; ++index)
            integer = integer * 10 + static_cast<std::uint64_t>(m_text[digits_start + index] - '0');
        if (m_kept_digits <= 19 && integer <= exact_integer_limit && scale >= -22 && scale <= 22) {
            double const mantissa = static_cast<double>(integer);
            double const magnitude = scale >= 0 ? mantissa * exact_powers_of_ten[scale] : mantissa / exact_powers_of_ten[-scale];
            value = m_negative ? -magnitude : magnitude;
            return Outcome::number;
        }
        // The text from_chars gets: [-]0.DIGITS[1]eORDER, a few hundred bytes at most.
        std::memcpy(m_text, "-0.", digits_start);
        char* text = m_text + (m_negative ? 0 : 1);
        char* text_end = m_text + digits_start + m_kept_digits;
        if (m_sticky)
            *text_end++ = '1';
        *text_end++ = 'e';
        text_end = std::to_chars(text_end, m_text + sizeof m_text, order).ptr;
        auto converted = decimal_from_chars(text, text_end, value);
        if (converted.ec == std::errc {})
            return Outcome::number;
        // Only a value rounded to zero or beyond the largest double is refused here.
        if (order > 0)
            return Outcome::too_large;
        value = zero;
        return Outcome::number;
    }

private:
    enum class State {
        start,           // Nothing taken.
        sign,            // A sign and nothing else.
        point,           // A point and perhaps a sign, no digit yet.
        integer,         // Digits, no point yet.
        fraction,        // A point and at least one digit.
        exponent_letter, // An e or E, right now.
        exponent_sign,   // The exponent's sign, right now.
        exponent_digits, // At least one exponent digit.
    };

    // Takes the run of mantissa digits at `position`, in the current part of
    // the mantissa. Returns where the run ends.
    char const* take_mantissa_digits(char const* position, char const* end)
    {
        bool const integer = m_state == State::integer;
        if (!m_significant) {
            std::size_t zeros = zero_run(position, end);
            if (!integer)
                add_saturating(m_fraction_leading_zeros, zeros);
            position += zeros;
            if (position == end || *position < '1' || *position > '9')
                return position;
            m_significant = true;
        }
        // Locals, not members: a store through a char pointer could alias them.
        char* const digits = m_text + digits_start;
        std::size_t kept = m_kept_digits;
        char const* const run_start = position;
        char const* const stop = position + std::min(significant_digits_kept - kept, static_cast<std::size_t>(end - position));
        while (position != stop && *position >= '0' && *position <= '9')
            digits[kept++] = *position++;
        m_kept_digits = kept;
        auto taken = static_cast<std::size_t>(position - run_start);
        if (m_kept_digits == significant_digits_kept) {
            std::size_t dropped = digit_run(position, end, m_sticky);
            position += dropped;
            taken += dropped;
        }
        if (integer)
            add_saturating(m_integer_digits, taken);
        return position;
    }

    // Takes the run of exponent digits at `position`. Returns where it ends.
    char const* take_exponent_digits(char const* position, char const* end)
    {
        if (m_exponent == 0)
            position += zero_run(position, end);
        while (m_exponent < count_saturation && position != end && *position >= '0' && *position <= '9')
            m_exponent = std::min(count_saturation, m_exponent * 10 + (*position++ - '0'));
        if (m_exponent == count_saturation) {
            bool ignored = false;
            position += digit_run(position, end, ignored);
        }
        return position;
    }

    static constexpr std::size_t digits_start = 3; // After "-0.".

    std::int64_t m_integer_digits { 0 };          // Significant digits before the point.
    std::int64_t m_fraction_leading_zeros { 0 };  // Zeros after the point before the first significant digit.
    std::int64_t m_exponent { 0 };
    std::size_t m_kept_digits { 0 };
    State m_state { State::start };
    bool m_stopped { false };
    bool m_negative { false };
    bool m_exponent_negative { false };
    bool m_significant { false }; // A non-zero digit has been taken.
    bool m_sticky { false };      // A non-zero digit has been dropped.
    // Left uninitialized: a scanner is made for every number read, and only
    // the bytes written are ever read.
    char m_text[digits_start + significant_digits_kept + 1 + 1 + 24];
};
