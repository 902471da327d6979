/* SPDX-License-Identifier: MIT */
/* The yardstick for Degreeswapper's speed: the same dialogue, byte for byte,
 * as a minimal plain C program with printf and strtod, fully buffered
 * standard output flushed before each read, and one read(2) input buffer. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Runs the dialogue over one shared read position in a block of standard input. peek refills that
   block, skip_space, read_word and read_number move through it, and the bytes they take collect in
   token, which main then tests as an answer or strtod has turned into a value. The token's text
   lasts only until the next read_word or read_number, since both start by emptying it. */
static char input[65536];
static size_t position, length;
static int ended;
static char *token;
static size_t token_length, token_capacity;

/* Gives the next byte as 0 to 255 without consuming it, or -1 at the end; callers advance position
   themselves, and only after a byte was returned. Both counters start at 0, so the first call
   reads. */
static int peek(void)
{
    if (position == length) {
        if (ended)
            return -1;
        fflush(stdout);
        ssize_t got;
        while ((got = read(0, input, sizeof input)) < 0 && errno == EINTR)
            ;
        /* A read error other than EINTR counts as the end of input, and ended makes that final. */
        if (got <= 0) {
            ended = 1;
            return -1;
        }
        position = 0;
        length = (size_t)got;
    }
    /* Without the cast, a byte such as 0xFF could come out as -1 where char is signed and pass for
       the end. */
    return (unsigned char)input[position];
}

static int is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/* Keeps the token NUL-terminated for strtod and strcmp. */
static void append(int c)
{
    /* Room for the new byte and its NUL: a capacity of 64 holds 63 bytes, and the 64th doubles it
       to 128. */
    if (token_length + 2 > token_capacity) {
        token_capacity = token_capacity ? token_capacity * 2 : 64;
        token = realloc(token, token_capacity);
    }
    token[token_length++] = (char)c;
    token[token_length] = 0;
}

static void take(int c)
{
    append(c);
    ++position;
}

static int skip_space(void)
{
    int c;
    while ((c = peek()) >= 0 && is_space(c))
        ++position;
    token_length = 0;
    /* Makes token an allocated, empty string; append counts the NUL as a byte, hence the second
       reset. */
    append(0);
    token_length = 0;
    return c >= 0;
}

static int read_word(void)
{
    if (!skip_space())
        return 0;
    int c;
    while ((c = peek()) >= 0 && !is_space(c))
        take(c);
    return 1;
}

/* 1: a number in *value; 0: not a number; -1: input ended. */
static int read_number(double *value)
{
    if (!skip_space())
        return -1;
    int c, digits = 0, point = 0, exponent = 0, exponent_digits = 0;
    while ((c = peek()) >= 0) {
        if (c >= '0' && c <= '9')
            *(exponent ? &exponent_digits : &digits) = 1;
        else if (c == '+' || c == '-') {
            /* A sign fits only at the start or right after the exponent letter: "1e-5" is taken
               whole, while "5-3" gives 5 and leaves "-3" for the next read. */
            if (token_length && token[token_length - 1] != 'e' && token[token_length - 1] != 'E')
                break;
        } else if (c == '.' && !point && !exponent)
            point = 1;
        else if ((c == 'e' || c == 'E') && digits && !exponent)
            exponent = 1;
        else
            break;
        take(c);
    }
    /* Rejects "-", "." and "1e+". Dropping the rest of the word guarantees progress: "abc" yields
       no number byte, so main would otherwise meet the same "a" forever. */
    if (!digits || (exponent && !exponent_digits)) {
        while ((c = peek()) >= 0 && !is_space(c))
            ++position;
        return 0;
    }
    *value = strtod(token, NULL);
    return 1;
}

static int one(const char *word, char letter)
{
    /* The letter must be passed in lower case; the arithmetic derives its upper case, 'b' giving
       'B'. */
    return word[0] && !word[1] && (word[0] == letter || word[0] == letter - 'a' + 'A');
}

int main(void)
{
    static char out[65536];
    setvbuf(stdout, out, _IOFBF, sizeof out);
    double Far = 0, Cel = 0;
    /* Stays 0 until the first result, so a first entry of 98.6 is echoed as "98.6" and a later one
       as "98.60", in either direction. */
    int fixed = 0;
    char selection_2 = 0;
    do {
        fputs("\n\n\n\tWelcome to Degreeswapper! I will help you convert between Fahrenheit and celsius\n", stdout);
        int fahrenheit;
        for (;;) {
            fputs("\n\n\tIf you would like to convert from Fahrenheit to Celsius please press a, or if you \n\twould like to convert from Celsius to Fahrenheit please press b\n\n", stdout);
            if (!read_word())
                return fflush(stdout), 1;
            if (one(token, 'a') || one(token, 'b'))
                break;
            fputs("\n\n\tInvalid Input\n\n", stdout);
        }
        fahrenheit = one(token, 'a');
        double *entered = fahrenheit ? &Far : &Cel, *result = fahrenheit ? &Cel : &Far;
        int high = fahrenheit ? 9941 : 5505, low = fahrenheit ? -458 : -273;
        fputs(fahrenheit ? "\n\n\tPlease Input the temperature value your would like to convert from Fahrenheit to \n\tCelsius\n\n"
                         : "\n\n\tPlease Input the temperature value your would like to convert from Celsius to \n\tFahrenheit\n\n", stdout);
        for (;;) {
            int got = read_number(entered);
            if (got < 0)
                return fflush(stdout), 1;
            /* Both limits are accepted. An overflowing entry such as 1e999 becomes infinity and
               fails the upper one. */
            if (got && *entered <= high && *entered >= low)
                break;
            printf("\n\n\tplease select a temperature between %d\xC2\xB0 and %d\xC2\xB0 %s\n\n", high, low, fahrenheit ? "Fahrenheit" : "Celsius");
        }
        *result = fahrenheit ? ((Far - 32) * 5) / 9 : ((Cel * 9) / 5) + 32;
        printf(fixed ? "\n\t%.2f" : "\n\t%g", *entered);
        fixed = 1;
        printf(fahrenheit ? "\xC2\xB0 Fahrenheit is the same as %.2f\xC2\xB0 Celsius\n\n" : "\xC2\xB0 Celsius is the same as %.2f\xC2\xB0 Fahrenheit", *result);
        fputs("\n\n\tIf you would like to Repeat the program, please Press y, otherwise, press n to \n\tend the program!\n\n", stdout);
        for (;;) {
            if (!read_word())
                return fflush(stdout), 1;
            if (one(token, 'y') || one(token, 'n'))
                break;
            fputs("\n\n\tInvalid Input, please either choose to repeat the program or not\n\n", stdout);
        }
        /* The loop above let only a single letter through, so the first byte is the whole answer. */
        selection_2 = token[0];
    } while (selection_2 == 'y' || selection_2 == 'Y');
    fputs("\n\n\t\tFun Fact: The highest temperature you can input into Degreeswapper is the \n\t\ttemperature of the Sun, and the coldest temperature you can input into \n\t\tDegreeswapper is the Temperature of the Boomerang Nebula (The coldest Place \n\t\tin the universe)\n\n\tThanks for using Degreeswapper!", stdout);
    /* Output may still be buffered here, so a failed last write shows up in the exit status. */
    return fflush(stdout) == 0 ? 0 : 1;
}
