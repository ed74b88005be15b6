/*
 * Turns a double into decimal text in two stages: first bare digits with a decimal exponent, then
 * a layout that adds sign, point, zeros or an exponent part. NumberToText writes the special
 * values itself, gets shortest digits from std::to_chars, and gets a requested digit count from
 * DoubleToDigits, which works on exact big integers. Both routes meet in Layout, which yields null
 * when the text does not fit. Strings from DoubleToDigits live in big-integer blocks and
 * s_lastDigits remembers the latest, so a caller must finish with one before converting again.
 */
#include "Code/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Code/Bigint.h"

// The exponents belong to an integer significand of 53 bits: the largest finite double is (2^53 -
// 1) * 2^971, the smallest denormal 2^-1074.
const FloatFormat DoubleFormat = {53, -1074, 971, 1, false};

namespace {
// The most significant digits a double can need (its exact expansion is shorter).
constexpr int kMaxDigits = 800;

// The digit string still held from the last conversion, or null; Digits_Free clears it so that the
// next conversion does not free it twice.
char* s_lastDigits = nullptr;

char* AllocDigits(int capacity)
{
    // Finds the smallest k whose 2^k words hold capacity bytes: 26 bytes need 8 words, so k = 3.
    int32_t k = 0;
    while (sizeof(uint32_t) * (size_t{1} << k) < static_cast<size_t>(capacity)) ++k;
    Bigint* block = Bigint_Alloc(k);
    return reinterpret_cast<char*>(block->x);
}

// Relies on zero being kept as one zero word.
bool IsZero(const Bigint* b) { return b->wds == 1 && b->x[0] == 0; }

// Compares a + b with c (no block is taken: this runs once per digit).
int CmpSum(const Bigint* a, const Bigint* b, const Bigint* c)
{
    const int32_t n = a->wds > b->wds ? a->wds : b->wds;
    // Word counts decide the clear cases. This needs operands without leading zero words: a longer
    // addend alone exceeds c, and a sum has at most n + 1 words.
    if (n > c->wds) return 1;
    if (n + 1 < c->wds) return -1;
    uint32_t sum[2 + (int32_t{1} << 9)];
    // Sums too long for the stack array take the slower route through a real block.
    if (n + 1 > static_cast<int32_t>(sizeof sum / sizeof sum[0])) {
        Bigint* big = Bigint_Add(a, b);
        const int result = Bigint_Cmp(big, c);
        Bigint_Free(big);
        return result;
    }
    uint64_t carry = 0;
    for (int32_t i = 0; i < n; ++i) {
        carry += uint64_t{i < a->wds ? a->x[i] : 0} + (i < b->wds ? b->x[i] : 0);
        sum[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    int32_t words = n;
    if (carry) sum[words++] = static_cast<uint32_t>(carry);
    if (words != c->wds) return words < c->wds ? -1 : 1;
    for (int32_t i = words - 1; i >= 0; --i)
        if (sum[i] != c->x[i]) return sum[i] < c->x[i] ? -1 : 1;
    return 0;
}

// The digits of an integer below 2^64 without its trailing zeros; their count.
int IntegerDigits(uint64_t n, char* out, int32_t* exponent)
{
    // Digits come out lowest first, so trailing zeros are the leading entries of reversed. For
    // 1200 it holds "0021", the exponent is 4, two entries are skipped and "12" remains: 0.12 *
    // 10^4.
    char reversed[24];
    int length = 0;
    for (; n; n /= 10) reversed[length++] = static_cast<char>('0' + n % 10);
    *exponent = length;
    int start = 0;
    while (start < length && reversed[start] == '0') ++start;
    int count = 0;
    for (int i = length - 1; i >= start; --i) out[count++] = reversed[i];
    return count;
}

// Compares 2 * a with c.
int CmpTwice(const Bigint* a, const Bigint* c)
{
    // The shift is applied to a copy because the caller goes on using a.
    Bigint* twice = Bigint_LShift(Bigint_Copy(a), 1);
    const int result = Bigint_Cmp(twice, c);
    Bigint_Free(twice);
    return result;
}

// Adds one to the last digit, carrying; all nines become "1" one place up.
void RoundUp(char* start, char** end, int* exponent)
{
    // Trailing nines are dropped rather than turned into zeros: "1299" becomes "13" with the same
    // exponent, while "999" with exponent 2 becomes "1" with exponent 3, that is 99.9 rounded to
    // 100.
    char* p = *end;
    while (p > start && p[-1] == '9') --p;
    if (p == start) {
        start[0] = '1';
        *end = start + 1;
        ++*exponent;
        return;
    }
    ++p[-1];
    *end = p;
}

// floor(log10(m * 2^e)) estimated from the tangent of log10 at 1.5, as the
// classic digit generators do; exact or one too large.
int32_t EstimateExponent(double value)
{
    int binary = 0;
    // frexp gives a fraction in [0.5, 1); doubling it puts m in [1, 2), around the tangent point
    // 1.5.
    const double m = std::frexp(value, &binary) * 2.0;
    const int32_t e = binary - 1;
    // The tangent lies on or above the curve, so the error is upward only: 9.9 gives about 1.003
    // and so 1, though the true floor is 0.
    double ds = (m - 1.5) * 0.289529654602168 + 0.1760912590558 + e * 0.301029995663981;
    if (e > 1077 || e < -1077) ds += 7e-17 * (std::abs(e) - 1077);
    int32_t k = static_cast<int32_t>(ds);
    // The cast truncates toward zero, so negative fractions need one less: 0.05 gives about -1.3,
    // cast to -1, corrected to -2.
    if (ds < 0.0 && ds != k) --k;
    return k;
}
}  // namespace

void Digits_Free(char* digits)
{
    if (!digits) return;
    if (digits == s_lastDigits) s_lastDigits = nullptr;
    // The text starts at the block's word array, so stepping back by that offset recovers the
    // block. Only the start of a string from DoubleToDigits may be passed, not a pointer into it.
    Bigint_Free(reinterpret_cast<Bigint*>(digits - offsetof(Bigint, x)));
}

char* DoubleToDigits(const FloatFormat* format, int32_t exponent, const uint32_t* significand, int* kind, int mode,
                     int ndigits, int* decimalExponent, char** end)
{
    // The previous result dies here, before anything is read or allocated; pointers kept from it
    // are no longer valid.
    if (s_lastDigits) Digits_Free(s_lastDigits);
    const uint64_t f = significand[0] | uint64_t{significand[1]} << 32;
    const int32_t e = exponent;
    const bool even = (f & 1) == 0;
    // A requested count is held within 1 to kMaxDigits, so zero or negative requests still give
    // one digit.
    const int digitCount = mode == 0 ? 0 : (ndigits < 1 ? 1 : ndigits > kMaxDigits ? kMaxDigits : ndigits);
    char* digits = AllocDigits((mode == 0 ? 24 : digitCount) + 2);
    s_lastDigits = digits;
    char* out = digits;

    // An integer below 2^53: its neighbours are at most 1 away, so its own
    // digits are the shortest that read back.
    if (mode == 0 && e >= 0 && e <= 11 && (f << e) >> e == f && (f << e) < (uint64_t{1} << 53)) {
        // A significand with its top bit (2^52) set passes this test only with e = 0, that is for
        // values from 2^52 up to 2^53 - 1.
        int32_t k = 0;
        out += IntegerDigits(f << e, digits, &k);
        *out = 0;
        *decimalExponent = k;
        *end = out;
        return digits;
    }

    // value = r / s; the neighbours lie mm / s below and mp / s above (halfway
    // to the next doubles: the one below is nearer at a power of two). Each
    // is an odd part times powers of 5 and 2; the factors of 2 they share
    // are left out, which keeps the numbers short.
    const bool unequal = f == uint64_t{1} << (format->significandBits - 1) && e > format->minExponent;
    // The extra factor of 2 (or 4) on r and s makes the half gap, or quarter gap below a power of
    // two, a whole number.
    const int32_t shift = unequal ? 2 : 1;
    const double value = std::ldexp(static_cast<double>(f), e);
    // The estimate plus one is the exponent for the 0.d1d2 form; the loops below correct it where
    // it is off.
    int32_t k = EstimateExponent(value) + 1;
    const int32_t up = k < 0 ? -k : 0;   // powers of ten on r and the margins
    const int32_t down = k > 0 ? k : 0;  // powers of ten on s
    int32_t r2 = (e >= 0 ? e + shift : shift) + up;
    int32_t s2 = (e >= 0 ? shift : shift - e) + down;
    int32_t mp2 = (e >= 0 ? e + shift - 1 : shift - 1) + up;
    int32_t mm2 = (e >= 0 ? e : 0) + up;
    // For 2^60 (f = 2^52, e = 8, k = 19) the powers are 10, 21, 9 and 8; taking out 8 leaves 2,
    // 13, 1 and 0.
    int32_t common = std::min({r2, s2, mp2, mm2});
    r2 -= common;
    s2 -= common;
    mp2 -= common;
    mm2 -= common;
    Bigint* r = Bigint_LShift(Bigint_Pow5Mul(Bigint_FromU64(f), up), r2);
    Bigint* s = Bigint_LShift(Bigint_Pow5Mul(Bigint_FromU64(1), down), s2);
    Bigint* mp = Bigint_Pow5Mul(Bigint_FromU64(1), up);
    // Must be copied before mp gets its own shift. Null means that both margins are equal and mp
    // serves for both.
    Bigint* mm = unequal ? Bigint_LShift(Bigint_Copy(mp), mm2) : nullptr;
    mp = Bigint_LShift(mp, mp2);
    // The margins grow along with r, so that all three stay in proportion to s.
    auto scaleUp = [&] {
        r = Bigint_MulAdd(r, 10, 0);
        mp = Bigint_MulAdd(mp, 10, 0);
        if (mm) mm = Bigint_MulAdd(mm, 10, 0);
    };

    if (mode == 0) {
        // The first digit position: the upper neighbour lies in [0.1, 1) of 10^k.
        auto above = [&](int c) { return even ? c >= 0 : c > 0; };
        while (above(CmpSum(r, mp, s))) {
            s = Bigint_MulAdd(s, 10, 0);
            ++k;
        }
        // Lowers k while the upper limit is still below a tenth: 9.9 starts with k = 2 and ends
        // with k = 1.
        for (;;) {
            Bigint* tenth = Bigint_MulAdd(Bigint_Add(r, mp), 10, 0);
            const bool low = !above(Bigint_Cmp(tenth, s));
            Bigint_Free(tenth);
            if (!low) break;
            scaleUp();
            --k;
        }
        for (;;) {
            scaleUp();
            int d = Bigint_QuoRem(r, s);
            const int c = Bigint_Cmp(r, mm ? mm : mp);
            // tc1: the digits cut off here already read back. tc2: they do so with the last digit
            // raised by one. For 0.3, stored slightly below 0.3, the first digit is 2 and only tc2
            // holds, so the text is "3".
            const bool tc1 = even ? c <= 0 : c < 0;
            const bool tc2 = above(CmpSum(r, mp, s));
            if (!tc1 && !tc2) {
                *out++ = static_cast<char>('0' + d);
                continue;
            }
            // Both candidates would do, so twice the remainder against s picks the nearer, and a
            // tie goes to the even digit.
            if (tc1 && tc2) {
                const int half = CmpTwice(r, s);
                if (half > 0 || (half == 0 && (d & 1))) ++d;
            } else if (tc2) {
                ++d;
            }
            // Ten is no digit, so a '9' is stored and RoundUp carries it on: "2" then '9' ends as
            // "3".
            if (d == 10) {
                *out++ = '9';
                RoundUp(digits, &out, &k);
            } else {
                *out++ = static_cast<char>('0' + d);
            }
            break;
        }
    } else {
        // No margins here: k is set by the value alone, until r / s lies in [0.1, 1).
        while (Bigint_Cmp(r, s) >= 0) {
            s = Bigint_MulAdd(s, 10, 0);
            ++k;
        }
        for (;;) {
            Bigint* tenth = Bigint_MulAdd(Bigint_Copy(r), 10, 0);
            const bool low = Bigint_Cmp(tenth, s) < 0;
            Bigint_Free(tenth);
            if (!low) break;
            r = Bigint_MulAdd(r, 10, 0);
            --k;
        }
        for (int i = 0; i < digitCount; ++i) {
            r = Bigint_MulAdd(r, 10, 0);
            const int d = Bigint_QuoRem(r, s);
            *out++ = static_cast<char>('0' + d);
            // Nothing is left over, so the digits are exact and need no rounding.
            if (IsZero(r)) break;
            if (i == digitCount - 1) {
                // Ties go to the even digit: with two digits 0.125 stays "12" and 0.375 becomes
                // "38".
                const int half = CmpTwice(r, s);
                if (half > 0 || (half == 0 && (d & 1))) RoundUp(digits, &out, &k);
            }
        }
        while (out > digits + 1 && out[-1] == '0') --out;
    }
    *out = 0;
    Bigint_Free(r);
    Bigint_Free(s);
    Bigint_Free(mp);
    Bigint_Free(mm);
    if (kind) *kind &= ~DIGITS_DENORMAL;
    *decimalExponent = k;
    *end = out;
    return digits;
}

namespace {
// The layout of count digits; null when the buffer cannot hold the text.
char* Layout(char* buffer, const char* digits, int count, int decimalExponent, bool negative, int size)
{
    const int n = decimalExponent;
    char* result = nullptr;
    // A quick refusal; put still checks each character, since zeros and the exponent may need more
    // room.
    if (size >= count + 6) {
        char* p = buffer;
        // The last byte is kept for the terminator.
        const char* last = buffer + size - 1;
        bool fits = true;
        auto put = [&](char c) {
            if (p >= last) fits = false;
            else *p++ = c;
        };
        if (negative) put('-');
        // 0.000001 has n = -5 and stays in fixed form, 1e-7 has n = -6 and does not; 1e20 (n = 21)
        // is written out, 1e21 (n = 22) is not.
        if (n <= -6 || n > count + 20) {
            put(digits[0]);
            if (count > 1) {
                put('.');
                for (int i = 1; i < count; ++i) put(digits[i]);
            }
            put('e');
            // One digit stands before the point here and none in the 0.d1d2 form, hence one less.
            const int power = n - 1;
            put(power < 0 ? '-' : '+');
            char text[12];
            int length = 0;
            for (int a = power < 0 ? -power : power; a > 0 || length == 0; a /= 10) text[length++] = static_cast<char>('0' + a % 10);
            while (length > 0) put(text[--length]);
        } else if (n <= 0) {
            put('0');
            put('.');
            // The digit "5" with n = -1 gives "0.05".
            for (int i = 0; i < -n; ++i) put('0');
            for (int i = 0; i < count; ++i) put(digits[i]);
        } else {
            // "125" with n = 2 gives "12.5"; "12" with n = 4 gets two zeros after it and gives
            // "1200".
            for (int i = 0; i < count; ++i) {
                if (i == n) put('.');
                put(digits[i]);
            }
            for (int i = count; i < n; ++i) put('0');
        }
        if (fits) {
            *p = 0;
            result = p;
        }
    }
    return result;
}
}  // namespace


namespace {
// The shortest round-trip digits, of two such the nearer and of two equally
// near the even one: the digit generator's mode 0, without its big integers.
char* ShortestText(char* buffer, double value, bool negative, int size)
{
    // "d.ddde-ddd" at most.
    char scientific[32];
    // The sign is handed to Layout separately, so only the magnitude is converted.
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                                    std::chars_format::scientific).ptr;
    char digits[20];
    int count = 0;
    const char* p = scientific;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    // p stands on the 'e' after the loop, and the character behind it is the exponent's sign.
    // "1.5e-07" gives digits "15", below set and power 7, so Layout gets -6.
    const bool below = *++p == '-';
    int power = 0;
    for (++p; p < end; ++p) power = power * 10 + (*p - '0');
    return Layout(buffer, digits, count, (below ? -power : power) + 1, negative, size);
}
}  // namespace

char* LayoutDigits(char* buffer, char* digits, const char* end, int decimalExponent, bool negative, int size)
{
    // The digits are released whether or not the text fitted, so neither digits nor end may be
    // used after this call.
    char* result = Layout(buffer, digits, static_cast<int>(end - digits), decimalExponent, negative, size);
    Digits_Free(digits);
    return result;
}

char* NumberToText(char* buffer, const double* value, int digits, int size)
{
    if (digits < 0) digits = 0;
    // Ten bytes are just enough for "-Infinity" and its terminator, so the fixed texts below need
    // no further check.
    if (size < digits + 10) return nullptr;
    uint64_t bits = 0;
    // The sign is read from the bits because -0 compares equal to 0.
    std::memcpy(&bits, value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
    uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const char* text = nullptr;
    if (biased == 0x7FF) text = fraction ? "NaN" : negative ? "-Infinity" : "Infinity";
    else if (biased == 0 && fraction == 0) text = negative ? "-0" : "0";
    if (text) {
        const size_t length = std::strlen(text);
        std::memcpy(buffer, text, length + 1);
        return buffer + length;
    }
    if (digits == 0) return ShortestText(buffer, *value, negative, size);
    // Normal numbers have an implied top bit that is not stored; denormals do not.
    if (biased != 0) fraction |= uint64_t{1} << 52;
    const uint32_t words[2] = {static_cast<uint32_t>(fraction), static_cast<uint32_t>(fraction >> 32)};
    int kind = DIGITS_NORMAL | (negative ? DIGITS_NEGATIVE : 0);
    int decimalExponent = 0;
    char* end = nullptr;
    // 1075 is the exponent bias 1023 plus the 52 fraction bits: 1.0 is stored with 1023 and
    // becomes 2^52 * 2^-52. Denormals use the exponent of the smallest normal numbers.
    char* digitText = DoubleToDigits(&DoubleFormat, (biased ? biased : 1) - 1075, words, &kind, digits == 0 ? 0 : 2,
                                     digits, &decimalExponent, &end);
    return LayoutDigits(buffer, digitText, end, decimalExponent, negative, size);
}
