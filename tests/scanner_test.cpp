// SPDX-License-Identifier: MIT
// The number scanner in-process: a table of texts fed whole and split at
// every byte, numbers a gigabyte long fed from one block again and again,
// and random numbers of up to several thousand digits against the
// whole-text reader, bit for bit; and the two ways of converting a decimal
// text against each other.

#include "number_reference.hpp"
#include "number_scanner.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Outcome = NumberScanner::Outcome;

struct Scanned {
    Outcome outcome;
    double value;
    std::size_t taken;
};

// Feeds `text` in the given pieces, as long as the scanner takes them.
Scanned scan(std::string_view text, std::vector<std::size_t> const& piece_ends)
{
    NumberScanner scanner;
    std::size_t taken = 0, start = 0;
    for (std::size_t end : piece_ends) {
        if (scanner.stopped())
            break;
        std::size_t piece_taken = scanner.feed(text.substr(start, end - start));
        taken += piece_taken;
        EXPECT_TRUE(piece_taken == end - start || scanner.stopped()) << "a piece was left untaken without a stop";
        start = end;
    }
    double value = NAN;
    Outcome outcome = scanner.result(value);
    return { outcome, value, taken };
}

std::string bits(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

std::string repeated(char byte, std::size_t count) { return std::string(count, byte); }

// The exact midpoint between `value` and the next double above it, in
// decimal: a long double holds it exactly, and printf writes it exactly.
// Above the largest double stands where the next one would be, 2^1024.
std::string midpoint_above(double value)
{
    double next = std::nextafter(value, INFINITY);
    long double above = std::isinf(next) ? std::ldexp(1.0L, 1024) : static_cast<long double>(next);
    long double midpoint = (static_cast<long double>(value) + above) / 2;
    std::vector<char> text(1200);
    std::snprintf(text.data(), text.size(), "%.800Le", midpoint);
    return text.data();
}

// `text`, a number in exponent form, with a non-zero digit far after its last one.
std::string with_far_non_zero_digit(std::string text)
{
    return text.insert(text.find('e'), repeated('0', 1000) + "1");
}

/* =============================== The table, split anywhere ============================== */

struct Case {
    std::string text;
    Outcome outcome;
    double value; // For a number.
    std::string rest; // What stays for the next read.
};

std::vector<Case> const cases = {
    { "98.6F", Outcome::number, 98.6, "F" },
    { "+5", Outcome::number, 5, "" },
    { "-0", Outcome::number, -0.0, "" },
    { "000123 ", Outcome::number, 123, " " },
    { "5.e3", Outcome::number, 5000, "" },
    { ".5", Outcome::number, 0.5, "" },
    { "-.5e-1", Outcome::number, -0.05, "" },
    { "5.", Outcome::number, 5, "" },
    { "1.2.3", Outcome::number, 1.2, ".3" },
    { "1e5e6", Outcome::number, 1e5, "e6" },
    { "1e5.3", Outcome::number, 1e5, ".3" },
    { "1e+5x", Outcome::number, 1e5, "x" },
    { "1E-2", Outcome::number, 0.01, "" },
    { "1000005e-23", Outcome::number, 1000005e-23, "" },
    { "18446744073709551648", Outcome::number, 18446744073709551648.0, "" },
    { "9941.000000000001", Outcome::number, 9941.000000000001, "" },
    // Quotients and a product that x87 arithmetic rounds twice, to 64 bits and then to 53, one bit off.
    { "344.939449867994", Outcome::number, 0x1.58f07fc95b441p+8, "" },
    { "87.12091634271939", Outcome::number, 0x1.5c7bd17e66207p+6, "" },
    { "-0.4059331039190682", Outcome::number, -0x1.9faced76c8e01p-2, "" },
    { "8131011722683111e-19", Outcome::number, 0x1.aa4c978bbd0a3p-11, "" },
    { "90096003.483e22", Outcome::number, 0x1.6be5158d487b9p+99, "" },
    { "1-2", Outcome::number, 1, "-2" },
    { "3e+-4", Outcome::incomplete, 0, "-4" },
    { "-", Outcome::incomplete, 0, "" },
    { ".", Outcome::incomplete, 0, "" },
    { "+-5", Outcome::incomplete, 0, "-5" },
    { "-.e5", Outcome::incomplete, 0, "e5" },
    { "e5", Outcome::incomplete, 0, "e5" },
    { "1e", Outcome::incomplete, 0, "" },
    { "1e+", Outcome::incomplete, 0, "" },
    { "x", Outcome::incomplete, 0, "x" },
    { "1e999", Outcome::too_large, 0, "" },
    { "-1e999", Outcome::too_large, 0, "" },
    { "1e-999", Outcome::number, 0.0, "" },
    { "-1e-999", Outcome::number, -0.0, "" },
    { "1.7976931348623157e308", Outcome::number, DBL_MAX, "" },
    { "1.7976931348623159e308", Outcome::too_large, 0, "" },
    { "2.2250738585072014e-308", Outcome::number, DBL_MIN, "" },
    { "4.9406564584124654e-324", Outcome::number, DBL_TRUE_MIN, "" },
    { "2.4703282292062328e-324", Outcome::number, DBL_TRUE_MIN, "" },
    { "-2.4703282292062327e-324", Outcome::number, -0.0, "" },
    { "0." + repeated('0', 1000) + "1e1001", Outcome::number, 1, "" },
    { "1" + repeated('0', 1000) + "e-1000", Outcome::number, 1, "" },
    { repeated('0', 2000) + "." + repeated('0', 2000), Outcome::number, 0, "" },
    { "1e1000000000000000000000000000000", Outcome::too_large, 0, "" },
    { "0e1000000000000000000000000000000", Outcome::number, 0, "" },
    { "1e-1000000000000000000000000000000 n", Outcome::number, 0, " n" },
    { "1e" + repeated('0', 3000) + "2", Outcome::number, 100, "" },
    { repeated('9', 3000) + "e-2998", Outcome::number, 100, "" },
    { repeated('1', 775) + ":", Outcome::too_large, 0, ":" },
    { "9941.0000000000009094947017729282379150390625", Outcome::number, 9941, "" },
    { "9941.0000000000009094947017729282379150390625" + repeated('0', 1000) + "1", Outcome::number, std::nextafter(9941.0, INFINITY), "" },
    { "-458.000000000000028421709430404007434844970703125", Outcome::number, -458, "" },
    { "-458.000000000000028421709430404007434844970703125" + repeated('0', 1000) + "1", Outcome::number, std::nextafter(-458.0, -INFINITY), "" },
    // A midpoint with 768 significant digits, as many as any has.
    { midpoint_above(DBL_MIN), Outcome::number, DBL_MIN, "" },
    { with_far_non_zero_digit(midpoint_above(DBL_MIN)), Outcome::number, std::nextafter(DBL_MIN, INFINITY), "" },
};

TEST(NumberScanner, TableWholeAndSplitAtEveryByte)
{
    for (auto const& expected : cases) {
        std::size_t size = expected.text.size();
        auto check = [&](std::vector<std::size_t> const& ends, std::string const& how) {
            Scanned scanned = scan(expected.text, ends);
            std::string where = expected.text.substr(0, 60) + (size > 60 ? "..." : "") + how;
            ASSERT_EQ(static_cast<int>(scanned.outcome), static_cast<int>(expected.outcome)) << where;
            ASSERT_EQ(expected.text.substr(scanned.taken), expected.rest) << where;
            if (expected.outcome == Outcome::number) {
                ASSERT_EQ(bits(scanned.value), bits(expected.value)) << where;
            }
        };
        for (std::size_t split = 0; split <= size; ++split)
            check({ split, size }, " split at " + std::to_string(split));
        std::vector<std::size_t> every_byte;
        for (std::size_t end = 1; end <= size; ++end)
            every_byte.push_back(end);
        check(every_byte, " byte by byte");
    }
}

/* ================= Counts past a billion, one block fed again and again ================= */

// A number whose middle is one byte repeated, so long that the scanner's
// counts of digits and of the exponent pass a billion.
struct SpanCase {
    std::string before;
    char span_byte;
    std::uint64_t span_length;
    std::string after;
    Outcome outcome;
    double value; // For a number.
};

std::vector<SpanCase> const span_cases = {
    { "0.", '0', 1'000'000'500, "1e1000000000", Outcome::number, 0 },    // 10^-501
    { "1", '0', 1'000'000'500, "e-1000000000", Outcome::too_large, 0 },  // 10^500
    { "0.", '0', 1'000'000'500, "1e1000000600", Outcome::number, 1e99 }, // 10^99
};

// The span is fed from one 64 KiB block, again and again: a gigabyte of it is never held.
TEST(NumberScanner, SpansPastABillionBytesFedFromOneBlock)
{
    for (auto const& expected : span_cases) {
        std::string const block(64 * 1024, expected.span_byte);
        NumberScanner scanner;
        std::uint64_t taken = scanner.feed(expected.before);
        for (std::uint64_t left = expected.span_length; left > 0;) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            taken += scanner.feed({ block.data(), piece });
            left -= piece;
        }
        taken += scanner.feed(expected.after + " ");
        std::string where = expected.before + "[" + std::to_string(expected.span_length) + " times " + expected.span_byte + "]" + expected.after;
        ASSERT_EQ(taken, expected.before.size() + expected.span_length + expected.after.size()) << where;
        double value = NAN;
        ASSERT_EQ(static_cast<int>(scanner.result(value)), static_cast<int>(expected.outcome)) << where;
        if (expected.outcome == Outcome::number) {
            ASSERT_EQ(bits(value), bits(expected.value)) << where;
        }
    }
}

/* ========================= Random numbers against the whole text ======================== */

// Builds number texts that stress exact rounding: long runs of digits and of
// zeros, lengths around the kept digits, midpoints between neighbouring
// doubles, values at the edges of a double's range and of the program's
// limits, and long exponents.
class NumberMaker {
public:
    explicit NumberMaker(unsigned seed)
        : m_random(seed)
    {
    }

    std::string make()
    {
        switch (below(5)) {
        case 0:
            return free_form();
        case 1:
            return midpoint_form();
        case 2:
            return near_kept_digits();
        case 3:
            return near_one_operation();
        default:
            return with_exponent(plain_digits(1 + below(20)), below(2) ? -(std::int64_t)below(330) : (std::int64_t)below(330));
        }
    }

    // Up to 19 significant digits, most often an integer of up to 2^53,
    // times a power of ten from 10^-22 to 10^22 and a little beyond: the
    // whole range of the one exact operation, and its edges.
    std::string one_exact_operation()
    {
        std::string digits = below(2)
            ? std::to_string(std::uniform_int_distribution<std::uint64_t>(1, exact_integer_limit)(m_random))
            : std::to_string(1 + below(9)) + plain_digits(below(19));
        auto scale = static_cast<std::int64_t>(below(51)) - 25;
        std::string sign = below(4) == 0 ? "-" : "";
        if (below(2)) {
            std::size_t point = below(digits.size() + 1);
            std::int64_t exponent = scale + static_cast<std::int64_t>(digits.size() - point);
            return with_exponent(sign + digits.substr(0, point) + "." + digits.substr(point), exponent);
        }
        auto size = static_cast<std::int64_t>(digits.size());
        if (scale >= 0)
            return sign + digits + repeated('0', static_cast<std::size_t>(scale));
        if (-scale < size)
            return sign + digits.insert(static_cast<std::size_t>(size + scale), ".");
        return sign + "0." + repeated('0', static_cast<std::size_t>(-scale - size)) + digits;
    }

private:
    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_random); }

    std::size_t some_length()
    {
        switch (below(4)) {
        case 0:
            return below(3);
        case 1:
            return below(30);
        case 2:
            return below(800);
        default:
            return below(4000);
        }
    }

    std::string plain_digits(std::size_t count)
    {
        std::string digits;
        for (std::size_t index = 0; index < count; ++index)
            digits.push_back(static_cast<char>('0' + (below(4) == 0 ? 0 : below(10))));
        return digits;
    }

    std::string with_exponent(std::string mantissa, std::int64_t exponent)
    {
        std::string text = std::move(mantissa);
        text += below(2) ? "e" : "E";
        if (exponent < 0 || below(3) == 0)
            text += exponent < 0 ? "-" : "+";
        text += repeated('0', below(4) == 0 ? below(50) : 0);
        text += std::to_string(exponent < 0 ? -exponent : exponent);
        return text;
    }

    std::string free_form()
    {
        std::string text = below(3) == 0 ? (below(2) ? "-" : "+") : "";
        text += repeated('0', some_length());
        text += plain_digits(some_length());
        if (below(2)) {
            text += ".";
            text += repeated('0', some_length());
            text += plain_digits(some_length());
        }
        if (text.find_first_of("0123456789") == std::string::npos)
            text += "7";
        if (below(2) == 0)
            return text;
        std::int64_t exponent = static_cast<std::int64_t>(below(5000)) - 2500;
        if (below(8) == 0)
            return text + "e" + (below(2) ? "-" : "") + "1" + repeated('0', 30 + below(40));
        return with_exponent(text, exponent);
    }

    double interesting_double()
    {
        static double const limits[] = { 9941, -458, 5505, -273, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 0.1, 1 };
        double value;
        switch (below(3)) {
        case 0:
            value = limits[below(std::size(limits))];
            break;
        case 1: {
            std::uint64_t raw = std::uniform_int_distribution<std::uint64_t>()(m_random) & ~(std::uint64_t { 0x7FF } << 52);
            raw |= std::uint64_t { below(0x7FF) } << 52; // Any finite double.
            std::memcpy(&value, &raw, sizeof value);
            break;
        }
        default:
            value = std::ldexp(static_cast<double>(below(1 << 20)), static_cast<int>(below(80)) - 1100);
        }
        for (std::size_t step = below(3); step > 0; --step)
            value = std::nextafter(value, below(2) ? INFINITY : -INFINITY);
        return std::isfinite(value) ? value : DBL_MAX;
    }

    // An exact midpoint in decimal, perhaps with a far non-zero digit, or cut short.
    std::string midpoint_form()
    {
        std::string exact = midpoint_above(interesting_double());
        std::size_t exponent_at = exact.find('e');
        std::string mantissa = exact.substr(0, exponent_at);
        std::string exponent = exact.substr(exponent_at);
        while (mantissa.back() == '0')
            mantissa.pop_back();
        switch (below(4)) {
        case 0:
            mantissa += repeated('0', some_length()) + "1";
            break;
        case 1:
            mantissa += repeated('0', some_length());
            break;
        case 2:
            if (mantissa.size() > 3)
                mantissa.pop_back(); // Just below or above the midpoint.
            break;
        default:
            break;
        }
        return mantissa + exponent;
    }

    // A mantissa with about as many significant digits as are kept, so that
    // the first dropped digit decides or does not.
    std::string near_kept_digits()
    {
        std::size_t count = significant_digits_kept - 3 + below(7);
        std::string digits = std::to_string(1 + below(9)) + plain_digits(count - 1);
        if (below(2))
            digits += repeated('0', some_length()) + (below(2) ? "1" : "0");
        return with_exponent(digits, -static_cast<std::int64_t>(count) + static_cast<std::int64_t>(below(640)) - 320);
    }

    // 15 to 20 significant digits times a power of ten near 10^22 or 10^-22,
    // where one exact operation stops being enough: past 2^53, past 64 bits,
    // past the powers of ten that a double holds exactly.
    std::string near_one_operation()
    {
        std::string digits;
        switch (below(3)) {
        case 0:
            digits = std::to_string(1 + below(9)) + plain_digits(14 + below(6));
            break;
        case 1: {
            std::uint64_t const two_to_53 = std::uint64_t { 1 } << 53;
            digits = std::to_string(two_to_53 / 2 + std::uniform_int_distribution<std::uint64_t>(0, 3 * two_to_53)(m_random));
            break;
        }
        default:
            digits = "1844674407370955" + plain_digits(4); // Around 2^64.
        }
        auto scale = static_cast<std::int64_t>(18 + below(8));
        if (below(2))
            scale = -scale;
        std::size_t point = below(digits.size() + 1);
        std::int64_t exponent = scale + static_cast<std::int64_t>(digits.size() - point);
        if (below(2))
            return with_exponent(digits.substr(0, point) + "." + digits.substr(point), exponent);
        return with_exponent(digits, scale);
    }

    std::mt19937_64 m_random;
};

// Texts of every form, and many short ones for the one exact operation,
// where a fault that rounds twice shows in about one number in 8,000.
struct RandomRun {
    char const* name;
    std::string (NumberMaker::*make)();
    int rounds;
};

RandomRun const random_runs[] = {
    { "any form", &NumberMaker::make, 4000 },
    { "one exact operation", &NumberMaker::one_exact_operation, 100000 },
};

TEST(NumberScanner, RandomNumbersMatchTheWholeTextBitForBit)
{
    for (auto const& run : random_runs) {
        NumberMaker maker(8);
        std::mt19937 pieces(88);
        for (int round = 0; round < run.rounds; ++round) {
            std::string text = (maker.*run.make)() + " ";
            std::vector<std::size_t> piece_ends;
            for (std::size_t end = 0; end < text.size();) {
                end = std::min(text.size(), end + 1 + pieces() % (pieces() % 2 ? 7 : 2000));
                piece_ends.push_back(end);
            }
            Scanned scanned = scan(text, piece_ends);
            ReferenceNumber reference = reference_number(text);
            std::string where = std::string(run.name) + ", round " + std::to_string(round) + ": " + text.substr(0, 200)
                + (text.size() > 200 ? "..." : "") + " (" + std::to_string(text.size()) + " bytes)";
            ASSERT_FALSE(reference.rejected) << where;
            ASSERT_EQ(static_cast<int>(scanned.outcome), static_cast<int>(reference.outcome)) << where;
            ASSERT_EQ(scanned.taken, reference.taken) << where;
            if (reference.outcome == Outcome::number) {
                ASSERT_EQ(bits(scanned.value), bits(reference.value)) << where;
            }
        }
    }
}

/* =================== fast_float against the standard library's reader =================== */

#ifdef DEGREESWAPPER_CHECK_FAST_FLOAT
// A build whose standard library cannot read a double converts with
// fast_float instead: where both are at hand, they must agree on every text
// of the table and on random ones, on the outcome, where the number ends and
// every bit.
TEST(DecimalConversion, FastFloatMatchesTheStandardLibraryBitForBit)
{
    auto check = [](std::string text) {
        if (!text.empty() && text.front() == '+')
            text.erase(0, 1); // Neither takes a plus sign, and the scanner passes on none.
        char const* const begin = text.data();
        char const* const end = begin + text.size();
        double standard = NAN, fast = NAN;
        auto expected = std::from_chars(begin, end, standard);
        auto converted = fast_float_from_chars(begin, end, fast);
        std::string where = text.substr(0, 200) + (text.size() > 200 ? "..." : "") + " (" + std::to_string(text.size()) + " bytes)";
        ASSERT_EQ(std::make_error_code(converted.ec), std::make_error_code(expected.ec)) << where;
        ASSERT_EQ(converted.ptr - begin, expected.ptr - begin) << where;
        ASSERT_EQ(bits(fast), bits(standard)) << where;
    };
    for (auto const& expected : cases)
        check(expected.text);
    NumberMaker maker(9);
    for (int round = 0; round < 4000; ++round)
        check(maker.make());
}
#endif

} // namespace
