// SPDX-License-Identifier: MIT
// What reading a number gave when the program kept the whole text: the
// grammar taken byte by byte into a string, which std::from_chars (or
// fast_float, where the standard library has none for a double; glibc's
// strtod on 32-bit x86) converts at once. Slow and unbounded, and therefore
// plainly right: the scanner is checked against it.

#pragma once

#include "number_scanner.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

struct ReferenceNumber {
    NumberScanner::Outcome outcome { NumberScanner::Outcome::incomplete };
    double value { 0.0 };     // Meaningful for a number only.
    std::size_t taken { 0 };  // Bytes that belong to the number's text.
    bool rejected { false };  // from_chars refused a text of the number's form: a fault of the grammar.
};

// Tells whether a well-formed decimal text is at least 1 in magnitude, by
// where its first significant digit stands once the exponent is applied.
inline bool reference_magnitude_at_least_one(std::string_view text)
{
    constexpr long long saturation = 1'000'000'000'000;
    long long order = 0;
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

// The program's own whole-text reader, decimal_from_chars, but on 32-bit
// x86, where libstdc++ is built for the x87 unit and its from_chars rounds
// some products twice, the C library's strtod, which glibc rounds correctly
// from every digit (mingw-w64's does not).
inline std::from_chars_result reference_from_chars(char const* begin, char const* end, double& value)
{
#if defined(__i386__)
    std::string const text(begin, end);
    char* stop = nullptr;
    double const converted = std::strtod(text.c_str(), &stop);
    std::from_chars_result result { begin + (stop - text.c_str()), std::errc {} };
    if (std::isinf(converted))
        result.ec = std::errc::result_out_of_range;
    else
        value = converted;
    return result;
#else
    return decimal_from_chars(begin, end, value);
#endif
}

// Reads the number at the front of `input` the way the whole-text reader did.
inline ReferenceNumber reference_number(std::string_view input)
{
    ReferenceNumber reference;
    std::string text;
    bool digits = false, point = false, exponent = false, exponent_digits = false;
    for (char byte : input) {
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
        text.push_back(byte);
    }
    reference.taken = text.size();
    if (!digits || (exponent && !exponent_digits))
        return reference;
    std::string_view number = text;
    if (number.front() == '+')
        number.remove_prefix(1);
    auto converted = reference_from_chars(number.data(), number.data() + number.size(), reference.value);
    if (converted.ec == std::errc {} && converted.ptr == number.data() + number.size()) {
        reference.outcome = NumberScanner::Outcome::number;
    } else if (converted.ec == std::errc::result_out_of_range && reference_magnitude_at_least_one(number)) {
        reference.outcome = NumberScanner::Outcome::too_large;
    } else if (converted.ec == std::errc::result_out_of_range) {
        reference.outcome = NumberScanner::Outcome::number;
        reference.value = number.front() == '-' ? -0.0 : 0.0;
    } else {
        reference.rejected = true;
    }
    return reference;
}
