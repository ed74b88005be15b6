// The string built-ins. Text is UTF-8; positions and lengths count characters
// (1 to 4 bytes each) except in the byte built-ins. Walks stop at the
// terminator, so truncated or stray bytes never lead past the text.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Base/ErrorReport.h"
#include "Base/UTF8.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_ValueConvert.h"
#include "Function/Function_Math.h"
#include "Function/Function_MathRoutines.h"
#include "Host/Host_Locale.h"

namespace {
const char* TextOr(const char* text) { return text ? text : ""; }

void SetResult(ScriptValue* result, std::string_view bytes)
{
    ScriptValue_SetStringBytes(result, bytes.data(), bytes.size());
}

// A result past the string limit: the report and the empty string.
void RefuseTooLong(ScriptValue* result, const char* name)
{
    String_ReportTooLong(name);
    ScriptValue_SetString(result, "");
}

// ---------------------------------------------------------------- character positions

// Game code walks a text character by character (string_char_at(s, i) for
// i = 1..n, string_byte_at(s, i)); each call would otherwise walk from the
// start, or count the bytes, of the whole text. A cursor remembers of one
// string record the last position reached, the character count and the
// byte count. It keeps a count on the record, so the text cannot be freed
// and its address reused while it is remembered. A few texts have cursors
// at once, so a loop over two texts keeps both; a short text has none: it is
// walked from its start at little cost, and would only push a long one out.
struct CharCursor {
    RefString* record = nullptr;
    const char* text = nullptr;
    int64_t index = 0;
    const char* at = nullptr;
    int64_t count = -1;  // characters, -1 until known
    int64_t bytes = -1;  // before the terminator, -1 until known
    uint64_t used = 0;   // when last asked for
};
constexpr int32_t kCursors = 4;
constexpr int32_t kCursorFrom = 64;  // bytes of the shortest text with a cursor
CharCursor s_cursors[kCursors];
uint64_t s_cursorClock = 0;

// The text's cursor, made when it has none (in place of the one asked for
// least recently); null for a short text or one not held by a string record.
CharCursor* Remember(const ScriptValue* value, const char* text)
{
    RefString* record = value->Kind() == VALUE_STRING ? value->str : nullptr;
    if (!record || record->text != text || !text || record->length < kCursorFrom) return nullptr;
    CharCursor* cursor = &s_cursors[0];
    for (CharCursor& c : s_cursors) {
        if (c.record == record && c.text == text) {
            cursor = &c;
            break;
        }
        if (c.used < cursor->used) cursor = &c;
    }
    if (cursor->record != record || cursor->text != text) {
        ++record->count;
        RefString_ReleasePtr(cursor->record);
        *cursor = CharCursor{record, text, 0, text, -1, -1, 0};
    }
    cursor->used = ++s_cursorClock;
    return cursor;
}

// Moves from `from` (character `index`) on by up to n characters; stops at the terminator.
const char* Walk(const char* from, int64_t* index, int64_t n)
{
    while (n-- > 0 && UTF8_DecodeAdvance(&from) != 0) ++*index;
    return from;
}

// The start of character `index` of the text (the terminator when beyond it).
const char* CharStart(const ScriptValue* value, const char* text, int64_t index)
{
    if (index <= 0) return text;
    CharCursor* cursor = Remember(value, text);
    if (!cursor) {
        int64_t reached = 0;
        return Walk(text, &reached, index);
    }
    if (cursor->index > index) {
        cursor->index = 0;
        cursor->at = text;
    }
    cursor->at = Walk(cursor->at, &cursor->index, index - cursor->index);
    if (*cursor->at == 0) cursor->count = cursor->index;
    return cursor->at;
}

int64_t CharCount(const ScriptValue* value, const char* text)
{
    if (!text) return 0;
    CharCursor* cursor = Remember(value, text);
    if (!cursor) return UTF8_Length(text);
    if (cursor->count < 0) cursor->count = UTF8_Length(text);
    return cursor->count;
}

int64_t ByteCount(const ScriptValue* value, const char* text)
{
    CharCursor* cursor = Remember(value, text);
    if (!cursor) return static_cast<int64_t>(std::strlen(text));
    if (cursor->bytes < 0) cursor->bytes = static_cast<int64_t>(std::strlen(text));
    return cursor->bytes;
}

// ---------------------------------------------------------------- searching

// The first occurrence of needle at a character boundary at or after the
// boundary `from`, with its index in characters counted from `from`; offset
// kNoMatch when none. A byte match in the middle of a character (a needle of
// stray bytes) does not count.
struct Match {
    size_t offset;
    int64_t index;
};
constexpr size_t kNoMatch = std::string_view::npos;

Match UTF8_FindString(std::string_view text, size_t from, std::string_view needle)
{
    const char* cursor = text.data() + from;
    int64_t index = 0;
    size_t search = from;
    for (;;) {
        const size_t hit = text.find(needle, search);
        if (hit == kNoMatch) return {kNoMatch, -1};
        while (cursor < text.data() + hit && UTF8_DecodeAdvance(&cursor) != 0) ++index;
        const size_t reached = static_cast<size_t>(cursor - text.data());
        if (reached == hit) return {hit, index};
        search = reached > hit ? reached : hit + 1;
    }
}

// Replaces the first or every occurrence, left to right, not overlapping; an
// empty substring is never found. False, with out left part-built, as soon
// as the result would pass the string limit.
bool String_Replace(std::string_view text, std::string_view needle, std::string_view with, bool all, std::string* out)
{
    if (needle.empty()) {
        out->assign(text);
        return true;
    }
    size_t from = 0;
    for (;;) {
        const Match m = UTF8_FindString(text, from, needle);
        if (m.offset == kNoMatch) break;
        size_t grown;
        if (!StringLength_Add(out->size() + (m.offset - from), with.size(), &grown)) return false;
        out->append(text.substr(from, m.offset - from));
        out->append(with);
        from = m.offset + needle.size();
        if (!all) break;
    }
    size_t total;
    if (!StringLength_Add(out->size(), text.size() - from, &total)) return false;
    out->append(text.substr(from));
    return true;
}

void Replace(ScriptValue* result, ScriptValue* args, bool all, const char* name)
{
    const char* text = TextOr(Arg_String(args, 0));
    const char* needle = TextOr(Arg_String(args, 1));
    const char* with = TextOr(Arg_String(args, 2));
    std::string out;
    if (String_Replace(text, needle, with, all, &out))
        SetResult(result, out);
    else
        RefuseTooLong(result, name);
}
}  // namespace

// ---------------------------------------------------------------- conversions to text

QS_BUILTIN(F_String)
{
    // A number's text is made on the stack and copied into the string's
    // single block; any other converted text becomes the result's string as
    // it is, not a copy.
    char number[kNumberTextSize];
    const int length = ScriptValue_NumberText(&args[0], number);
    if (length >= 0) {
        ScriptValue_SetStringBytes(result, number, static_cast<size_t>(length));
        return;
    }
    char* text = ValueToNewString(&args[0]);
    if (text)
        ScriptValue_AdoptString(result, text, std::strlen(text));
    else
        ScriptValue_SetString(result, "");
}

QS_BUILTIN(F_StringFormat)
{
    if (args[0].kind == VALUE_STRING) {
        ScriptValue_SetString(result, TextOr(ScriptValue_StringText(&args[0])));
        return;
    }
    const double x = Arg_Real(args, 0);
    const int64_t tot = Arg_Int32(args, 1);
    const int64_t dec = Arg_Int32(args, 2);
    // The text is measured first, so very wide or precise numbers are grown,
    // never cut, and built in the result itself: the C library would hold a
    // work area of the whole precision besides. A double's decimal expansion
    // ends within kExactDecimals places, so further decimals are zeros.
    constexpr int64_t kExactDecimals = 1074;
    const int64_t width = tot + dec;  // negative: left-aligned
    const int64_t precision = dec < 0 ? 0 : dec;
    const int64_t printed = std::isfinite(x) ? std::min(precision, kExactDecimals) : 0;
    const int numberLength = std::snprintf(nullptr, 0, "%.*f", static_cast<int>(printed), x);
    if (numberLength < 0) {
        ScriptValue_SetString(result, "");
        return;
    }
    const size_t zeros = std::isfinite(x) ? static_cast<size_t>(precision - printed) : 0;
    const size_t body = static_cast<size_t>(numberLength) + zeros;
    const size_t total = std::max(body, static_cast<size_t>(width < 0 ? -width : width));
    auto* text = total > kStringMaxLength ? nullptr : static_cast<char*>(Code_AllocMemory(total + 1));
    if (!text) {
        RefuseTooLong(result, "string_format");
        return;
    }
    char* number = width < 0 ? text : text + (total - body);
    std::snprintf(number, static_cast<size_t>(numberLength) + 1, "%.*f", static_cast<int>(printed), x);
    std::memset(number + numberLength, '0', zeros);
    if (width < 0) std::memset(text + body, ' ', total - body);
    else std::memset(text, ' ', total - body);
    text[total] = 0;
    ScriptValue_AdoptString(result, text, total);
}

QS_BUILTIN(F_StringHashToNewline)
{
    char* owned = args[0].Kind() == VALUE_STRING ? nullptr : ValueToNewString(&args[0]);
    const char* text = owned ? owned : TextOr(ScriptValue_StringText(&args[0]));
    // '#' and '\' never occur inside a multi-byte character, so a byte walk
    // sees the same characters a code-point walk would.
    const std::string_view view(text);
    size_t longest;  // each '#' may become two bytes
    if (!StringLength_Add(view.size(), static_cast<size_t>(std::count(view.begin(), view.end(), '#')), &longest)) {
        Code_FreeMemory(owned);
        RefuseTooLong(result, "string_hash_to_newline");
        return;
    }
    std::string out;
    bool afterBackslash = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '#' && !afterBackslash) {
            out += "\r\n";
            continue;
        }
        out += *p;
        afterBackslash = *p == '\\';
    }
    Code_FreeMemory(owned);
    SetResult(result, out);
}

// ---------------------------------------------------------------- characters and bytes

QS_BUILTIN(F_Chr)
{
    const int32_t cp = Arg_Int32(args, 0);
    char bytes[8] = {};
    if (cp <= 0x7F) {
        bytes[0] = static_cast<char>(cp & 0x7F);
    } else {
        char* cursor = bytes;
        UTF8_EncodeChar(&cursor, static_cast<uint32_t>(cp));
    }
    ScriptValue_SetString(result, bytes);
}

QS_BUILTIN(F_AnsiChar)
{
    const char bytes[2] = {static_cast<char>(Arg_Int32(args, 0) & 0xFF), 0};
    ScriptValue_SetString(result, bytes);
}

QS_BUILTIN(F_Ord)
{
    ScriptValue_SetReal(result, UTF8_Decode(TextOr(Arg_String(args, 0))));
}

QS_BUILTIN(F_StringLength)
{
    ScriptValue_SetReal(result, static_cast<double>(CharCount(&args[0], Arg_String(args, 0))));
}

QS_BUILTIN(F_StringByteLength)
{
    ScriptValue_SetReal(result, static_cast<double>(ByteCount(&args[0], TextOr(Arg_String(args, 0)))));
}

QS_BUILTIN(F_StringCharAt)
{
    const char* text = TextOr(Arg_String(args, 0));
    const int64_t index = static_cast<int64_t>(Arg_Int32(args, 1)) - 1;
    const char* start = CharStart(&args[0], text, index);
    const char* end = start;
    UTF8_DecodeAdvance(&end);
    SetResult(result, std::string_view(start, static_cast<size_t>(end - start)));
}

QS_BUILTIN(F_StringOrdAt)
{
    const char* text = TextOr(Arg_String(args, 0));
    const int64_t index = static_cast<int64_t>(Arg_Int32(args, 1)) - 1;
    const char* start = CharStart(&args[0], text, index);
    ScriptValue_SetReal(result, *start ? static_cast<double>(UTF8_Decode(start)) : -1.0);
}

QS_BUILTIN(F_StringByteAt)
{
    const char* text = TextOr(Arg_String(args, 0));
    const int64_t length = ByteCount(&args[0], text);
    int64_t index = static_cast<int64_t>(Arg_Int32(args, 1)) - 1;
    if (length == 0) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    if (index < 0) index = 0;
    if (index >= length) index = length - 1;
    ScriptValue_SetReal(result, static_cast<int8_t>(text[index]));
}

QS_BUILTIN(F_StringSetByteAt)
{
    std::string text = TextOr(Arg_String(args, 0));
    const int64_t index = static_cast<int64_t>(Arg_Int32(args, 1)) - 1;
    const int32_t value = Arg_Int32(args, 2);
    if (index < 0 || index >= static_cast<int64_t>(text.size())) {
        ReportRuntimeError("string_set_byte_at : index beyond end of string", false);
    } else {
        text[static_cast<size_t>(index)] = static_cast<char>(value & 0xFF);
    }
    ScriptValue_SetString(result, text.c_str());
}

// ---------------------------------------------------------------- searching and counting

QS_BUILTIN(F_StringPos)
{
    const std::string_view needle = TextOr(Arg_String(args, 0));
    const std::string_view text = TextOr(Arg_String(args, 1));
    if (needle.empty() || text.empty()) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    const Match m = UTF8_FindString(text, 0, needle);
    ScriptValue_SetReal(result, m.offset == kNoMatch ? 0.0 : static_cast<double>(m.index + 1));
}

// Overlapping occurrences count: after a match the search goes on from the
// next character. An empty substring matches at every byte.
QS_BUILTIN(F_StringCount)
{
    const std::string_view needle = TextOr(Arg_String(args, 0));
    const std::string_view text = TextOr(Arg_String(args, 1));
    if (needle.empty()) {
        ScriptValue_SetReal(result, static_cast<double>(text.size()));
        return;
    }
    int64_t count = 0;
    size_t from = 0;
    for (;;) {
        const Match m = UTF8_FindString(text, from, needle);
        if (m.offset == kNoMatch) break;
        ++count;
        const char* next = text.data() + m.offset;
        UTF8_DecodeAdvance(&next);
        from = static_cast<size_t>(next - text.data());
    }
    ScriptValue_SetReal(result, static_cast<double>(count));
}

// ---------------------------------------------------------------- building strings

QS_BUILTIN(F_StringCopy)
{
    const char* text = TextOr(Arg_String(args, 0));
    const int64_t position = Arg_Int32(args, 1);
    const int64_t count = Arg_Int32(args, 2);
    const char* start = CharStart(&args[0], text, (position < 1 ? 1 : position) - 1);
    int64_t taken = 0;
    const char* end = Walk(start, &taken, count < 0 ? 0 : count);
    SetResult(result, std::string_view(start, static_cast<size_t>(end - start)));
}

QS_BUILTIN(F_StringDelete)
{
    const char* text = TextOr(Arg_String(args, 0));
    const int64_t start = static_cast<int64_t>(Arg_Int32(args, 1)) - 1;
    const int64_t count = Arg_Int32(args, 2);
    const int64_t length = CharCount(&args[0], text);
    if (start < 0 || start >= length || count <= 0) {
        ScriptValue_SetString(result, text);
        return;
    }
    const char* from = CharStart(&args[0], text, start);
    int64_t removed = 0;
    const char* to = Walk(from, &removed, count);
    std::string out(text, static_cast<size_t>(from - text));
    out.append(to);
    SetResult(result, out);
}

QS_BUILTIN(F_StringInsert)
{
    const char* insert = TextOr(Arg_String(args, 0));
    const char* text = TextOr(Arg_String(args, 1));
    const int64_t length = CharCount(&args[1], text);
    int64_t index = static_cast<int64_t>(Arg_Int32(args, 2)) - 1;
    if (index < 0) index = 0;
    if (index > length) index = length;
    const char* at = CharStart(&args[1], text, index);
    const size_t before = static_cast<size_t>(at - text), inserted = std::strlen(insert), after = std::strlen(at);
    size_t total;
    if (!StringLength_Add(before + after, inserted, &total)) {
        RefuseTooLong(result, "string_insert");
        return;
    }
    std::string out;
    out.reserve(total);
    out.append(text, before);
    out.append(insert, inserted);
    out.append(at, after);
    SetResult(result, out);
}

QS_BUILTIN(F_StringReplace) { Replace(result, args, false, "string_replace"); }
QS_BUILTIN(F_StringReplaceAll) { Replace(result, args, true, "string_replace_all"); }

QS_BUILTIN(F_StringRepeat)
{
    const std::string_view text = TextOr(Arg_String(args, 0));
    const int32_t count = Arg_Int32(args, 1);
    if (count <= 0 || text.empty()) {
        ScriptValue_SetString(result, "");
        return;
    }
    // text is at most the limit and count below 2^31: the product cannot wrap.
    const size_t total = text.size() * static_cast<size_t>(count);
    if (total > kStringMaxLength) {
        RefuseTooLong(result, "string_repeat");
        return;
    }
    auto* out = static_cast<char*>(Code_AllocMemory(total + 1));
    if (!out) {
        Code_ReportOutOfMemory("string_repeat", total + 1);
        ScriptValue_SetString(result, "");
        return;
    }
    for (size_t at = 0; at < total; at += text.size()) std::memcpy(out + at, text.data(), text.size());
    out[total] = 0;
    ScriptValue_AdoptString(result, out, total);
}

namespace {
void MapCase(ScriptValue* r, ScriptValue* a, uint32_t (*map)(uint32_t), const char* name)
{
    const char* text = TextOr(Arg_String(a, 0));
    std::string out;
    out.reserve(std::strlen(text));
    for (uint32_t cp; (cp = UTF8_DecodeAdvance(&text)) != 0;) {
        char bytes[4];
        char* cursor = bytes;
        UTF8_EncodeChar(&cursor, map(cp));
        // A mapped character may take more bytes than the original.
        size_t grown;
        if (!StringLength_Add(out.size(), static_cast<size_t>(cursor - bytes), &grown)) {
            RefuseTooLong(r, name);
            return;
        }
        out.append(bytes, static_cast<size_t>(cursor - bytes));
    }
    SetResult(r, out);
}

bool IsLetter(uint32_t cp) { return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'); }
bool IsDigit(uint32_t cp) { return cp >= '0' && cp <= '9'; }

void Filter(ScriptValue* r, ScriptValue* a, bool letters, bool digits)
{
    const char* text = TextOr(Arg_String(a, 0));
    std::string out;
    for (uint32_t cp; (cp = UTF8_DecodeAdvance(&text)) != 0;) {
        if ((letters && IsLetter(cp)) || (digits && IsDigit(cp))) out += static_cast<char>(cp);
    }
    SetResult(r, out);
}
}  // namespace

QS_BUILTIN(F_StringLower) { MapCase(result, args, Host_ToLowerUser, "string_lower"); }
QS_BUILTIN(F_StringUpper) { MapCase(result, args, Host_ToUpperUser, "string_upper"); }
QS_BUILTIN(F_StringLetters) { Filter(result, args, true, false); }
QS_BUILTIN(F_StringDigits) { Filter(result, args, false, true); }
QS_BUILTIN(F_StringLettersDigits) { Filter(result, args, true, true); }
