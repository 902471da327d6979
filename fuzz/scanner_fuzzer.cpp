// SPDX-License-Identifier: MIT
// libFuzzer target for the number scanner: random bytes, fed in random
// pieces, must give the outcome, value and length the whole-text reader
// gives. The first four bytes choose the pieces; the rest is the text.

#include "../tests/number_reference.hpp"
#include "number_scanner.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t state;
    std::memcpy(&state, data, 4);
    std::string_view text(reinterpret_cast<char const*>(data) + 4, size - 4);

    NumberScanner scanner;
    std::size_t offered = 0, taken = 0;
    while (offered < text.size() && !scanner.stopped()) {
        state = state * 1664525 + 1013904223;
        std::size_t piece = std::min<std::size_t>(text.size() - offered, 1 + (state >> 16) % ((state >> 28) == 0 ? 4096 : 9));
        taken += scanner.feed(text.substr(offered, piece));
        offered += piece;
        if (taken != offered && !scanner.stopped())
            std::abort(); // A piece was left untaken without a stop.
    }
    double value = 0.0;
    auto outcome = scanner.result(value);

    ReferenceNumber reference = reference_number(text);
    bool same = !reference.rejected && outcome == reference.outcome && taken == reference.taken
        && (outcome != NumberScanner::Outcome::number || std::memcmp(&value, &reference.value, sizeof value) == 0);
    if (!same) {
        std::fprintf(stderr, "scanner: outcome %d, %zu bytes, %a; whole text: outcome %d, %zu bytes, %a%s\n",
            static_cast<int>(outcome), taken, value, static_cast<int>(reference.outcome), reference.taken,
            reference.value, reference.rejected ? ", rejected by from_chars" : "");
        std::abort();
    }
    return 0;
}
