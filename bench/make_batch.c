/* SPDX-License-Identifier: MIT */
/* Writes a batch of answers for Degreeswapper: COUNT conversions in both
 * directions with varied values, a few invalid answers and refused
 * temperatures mixed in, ending with "n". With "units" as the second
 * argument it writes the same conversions as input for `units -q` instead.
 * Usage: make_batch COUNT [units] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long long state = 88172645463325252ULL;

static unsigned next(void)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (unsigned)(state >> 32);
}

int main(int argc, char **argv)
{
    long count = argc > 1 ? atol(argv[1]) : 200000;
    int for_units = argc > 2 && strcmp(argv[2], "units") == 0;
    for (long i = 0; i < count; ++i) {
        int fahrenheit = next() % 2;
        double low = fahrenheit ? -458 : -273, high = fahrenheit ? 9941 : 5505;
        double value = low + (high - low) * (next() / 4294967296.0);
        int decimals = (int)(next() % 4);
        if (for_units) {
            printf(fahrenheit ? "tempF(%.*f)\ntempC\n" : "tempC(%.*f)\ntempF\n", decimals, value);
            continue;
        }
        if (i % 97 == 13)
            fputs("c ", stdout);
        putchar(fahrenheit ? (i % 3 ? 'a' : 'A') : (i % 3 ? 'b' : 'B'));
        if (i % 53 == 7)
            printf(" %.0f", fahrenheit ? high + 1 + next() % 100 : low - 1 - next() % 100);
        printf(" %.*f", decimals, value);
        if (i % 89 == 31)
            fputs(" maybe", stdout);
        fputs(i + 1 < count ? " y\n" : " n\n", stdout);
    }
    return 0;
}
