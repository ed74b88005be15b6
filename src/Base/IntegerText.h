#pragma once
// Integers as decimal text, the digits printf's "%d"-style conversions give,
// written without a format string to parse.
#include <cstdint>
#include <cstring>

// Room for the longest text: a sign, 19 digits and the terminator.
constexpr int kIntegerTextSize = 21;

// Writes the text of value and its terminator at out (kIntegerTextSize
// bytes); the text's length.
inline int IntegerToText(char* out, int64_t value)
{
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[kIntegerTextSize];
    char* p = digits + sizeof digits;
    // The magnitude as unsigned, so that the most negative value has one too.
    uint64_t n = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    while (n >= 100) {
        const unsigned pair = static_cast<unsigned>(n % 100) * 2;
        n /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (n >= 10) {
        *--p = kPairs[n * 2 + 1];
        *--p = kPairs[n * 2];
    } else {
        *--p = static_cast<char>('0' + n);
    }
    if (value < 0) *--p = '-';
    const int length = static_cast<int>(digits + sizeof digits - p);
    std::memcpy(out, p, static_cast<size_t>(length));
    out[length] = 0;
    return length;
}
