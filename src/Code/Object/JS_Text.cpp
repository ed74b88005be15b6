/*
 * Converts text between UTF-8 and UTF-16, searches it and assembles it in byte buffers. The two
 * readers of UTF-8, UTF8_CodeUnitAt and C_UTF16String's constructor, share UTF8_DecodeCodePoint,
 * so malformed bytes give the same units in both. C_UTF16String decodes its text once, and its
 * searches and ranges then work on units. TextBuilder and the last two routines handle raw bytes
 * without decoding.
 */
#include "Code/Object/JS_Text.h"

#include <cstring>

#include "Base/MemoryManager.h"

uint32_t UTF8_DecodeCodePoint(const char** cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const uint32_t lead = *p;
    if (lead == 0) return 0;
    int more = 0;
    uint32_t c = lead;
    // A byte outside these three ranges (ASCII, a stray continuation byte, 0xF8 and up) stands for
    // its own value. For E2 82 AC the lead leaves 2, then c becomes 0x82, then 0x20AC.
    if (lead >= 0xF0 && lead <= 0xF7) {
        more = 3;
        c = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
    }
    ++p;
    for (; more > 0 && *p; --more, ++p) c = (c << 6) | (*p & 0x3F);
    *cursor = reinterpret_cast<const char*>(p);
    return c;
}

void UTF8_AppendCodePoint(std::string* out, uint32_t c)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

uint16_t UTF8_CodeUnitAt(const char* text, int64_t index)
{
    if (!text || index < 0) return 0;
    for (const char* p = text;;) {
        // UTF-8 gives no direct way to a unit position, so each call walks from the start of the
        // text.
        const uint32_t c = UTF8_DecodeCodePoint(&p);
        if (c == 0) return 0;
        if (c < 0x10000) {
            if (index == 0) return static_cast<uint16_t>(c);
            --index;
            continue;
        }
        // U+1F600 less 0x10000 is 0xF600: index 0 gives 0xD83D, index 1 gives 0xDE00. The low half
        // needs no subtraction, as 0x10000 has no bits in the low ten.
        if (index < 2)
            return static_cast<uint16_t>(index == 0 ? 0xD800 + (((c - 0x10000) >> 10) & 0x3FF) : 0xDC00 + (c & 0x3FF));
        index -= 2;
    }
}

std::string UTF16_ToUTF8(const uint16_t* units, int32_t count)
{
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const uint32_t low = units[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                UTF8_AppendCodePoint(&out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            }
            // After an unpaired high unit the follower was not skipped, so the next pass reads it
            // on its own.
            continue;
        }
        UTF8_AppendCodePoint(&out, u);
    }
    return out;
}

C_UTF16String::C_UTF16String(const char* text)
{
    int32_t count = 0;
    // This pass sizes the block for the second one, which must count units the same way or it
    // would write past the end.
    for (const char* p = text ? text : ""; uint32_t c = UTF8_DecodeCodePoint(&p);) count += c > 0xFFFF ? 2 : 1;
    m_chars = static_cast<uint16_t*>(QS_ALLOC(sizeof(uint16_t) * static_cast<size_t>(count > 0 ? count : 1), true));
    // Past the allocator's largest block (a text near the longest string) it stays empty.
    m_length = m_chars ? count : 0;
    if (!m_chars) return;
    int32_t at = 0;
    for (const char* p = text ? text : ""; uint32_t c = UTF8_DecodeCodePoint(&p);) {
        if (c < 0x10000) {
            m_chars[at++] = static_cast<uint16_t>(c);
        } else {
            m_chars[at++] = static_cast<uint16_t>(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
            m_chars[at++] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
        }
    }
}

C_UTF16String::~C_UTF16String() { QS_FREE(m_chars); }

int32_t C_UTF16String::IndexOf(const C_UTF16String* needle, int32_t start) const
{
    if (start < 0) start = 0;
    if (needle->m_length == 0) return start < m_length ? start : m_length;
    if (start >= m_length) return -1;
    const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(needle->m_length);
    // Length 5 and a needle of 2 units try positions up to 3. Units are compared, so a match may
    // begin inside a surrogate pair.
    for (int32_t p = start; p + needle->m_length <= m_length; ++p)
        if (std::memcmp(m_chars + p, needle->m_chars, bytes) == 0) return p;
    return -1;
}

void C_UTF16String::ToUTF8Range(ScriptValue* out, int32_t start, int32_t count) const
{
    if (start < 0) start = 0;
    if (start > m_length) start = m_length;
    // Measured against the room left, since start + count could overflow. With length 5, start 3
    // and count 10, 2 units remain.
    if (count < 0 || count > m_length - start) count = count < 0 ? 0 : m_length - start;
    const std::string text = UTF16_ToUTF8(m_chars + start, count);
    ScriptValue_SetUndefined(out);
    ScriptValue_InitString(out, text.c_str());
}

char* TextBuilder::Reserve(int32_t n)
{
    if (n < 0) n = 0;
    // Appending 5 characters asks for 6 bytes: an empty builder allocates 9, and a second such
    // Append finds 9 - 5 - 1 = 3 spare and grows to 13. The caller advances length after writing.
    if (static_cast<int64_t>(capacity) - length - 1 < n) {
        const int64_t needed = static_cast<int64_t>(n) + length;
        int64_t grown = static_cast<int64_t>(capacity ? capacity : n) * 3 / 2;
        if (grown < needed) grown = needed * 3 / 2;
        if (grown > INT32_MAX) return nullptr;
        // The old block is freed only once the new one holds its bytes, so a failure leaves the
        // text intact. A growth invalidates positions returned earlier.
        auto* block = static_cast<char*>(QS_ALLOC(static_cast<size_t>(grown), true));
        if (!block) return nullptr;
        if (data) std::memcpy(block, data, static_cast<size_t>(capacity));
        QS_FREE(data);
        data = block;
        capacity = static_cast<int32_t>(grown);
    }
    return data + length;
}

void TextBuilder::Append(const char* text)
{
    if (!text) return;
    const size_t n = std::strlen(text);
    if (n >= INT32_MAX) return;
    char* at = Reserve(static_cast<int32_t>(n) + 1);
    if (!at) return;
    std::memcpy(at, text, n + 1);
    // The terminator is not counted, so the next Append overwrites it.
    length += static_cast<int32_t>(n);
}

void TextBuilder::Free()
{
    QS_FREE(data);
    data = nullptr;
    capacity = 0;
    length = 0;
}

int32_t Text_AppendInPlace(char* buffer, size_t size, const char* text)
{
    if (!buffer || !text) return -1;
    const size_t had = strnlen(buffer, size);
    const size_t n = std::strlen(text);
    // A buffer without a terminator gives had == size and is refused. With size 8 and 5 bytes in
    // use, at most 2 more fit beside the terminator.
    if (had >= size || n >= size - had || n > INT32_MAX) return -1;
    std::memcpy(buffer + had, text, n + 1);
    return static_cast<int32_t>(n + 1);
}

TextMatch* Text_MatchAt(const char* text, int32_t position, const char* pattern)
{
    if (!text || !pattern || position < 0) return nullptr;
    const size_t length = std::strlen(text);
    const size_t n = std::strlen(pattern);
    // position counts bytes here, not UTF-16 units. Checking the length first keeps the compare
    // inside text; an empty pattern matches with end equal to position.
    if (length < static_cast<size_t>(position) + n) return nullptr;
    if (std::memcmp(text + position, pattern, n) != 0) return nullptr;
    return new TextMatch{position + static_cast<int32_t>(n), 0};
}
