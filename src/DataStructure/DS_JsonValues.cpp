#include "DataStructure/DS_JsonValues.h"

#include <json-c/json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "Base/CRC32.h"
#include "Base/MemoryManager.h"
#include "DataStructure/DS_Json.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Values.h"

JsonTexts::~JsonTexts()
{
    for (Slot& slot : m_slots)
        if (slot.record) RefString_ReleasePtr(slot.record);
}

void JsonTexts::Make(ScriptValue* out, const char* text, size_t length)
{
    const auto makeNew = [&] {
        auto* copy = static_cast<char*>(QS_ALLOC(length + 1, false));
        if (copy) {
            std::memcpy(copy, text, length);
            copy[length] = '\0';
        }
        ScriptValue_AdoptString(out, copy, copy ? length : 0);
    };
    if (length > kLongest) {
        makeNew();
        return;
    }
    const uint32_t hash = CRC32_Calc(text, length);
    size_t i = hash & (kSlots - 1);
    for (; m_slots[i].record; i = (i + 1) & (kSlots - 1)) {
        const RefString* record = m_slots[i].record;
        if (m_slots[i].hash == hash && static_cast<size_t>(record->length) == length &&
            std::memcmp(record->text, text, length) == 0) {
            ScriptValue_SetStringRecordCopy(out, m_slots[i].record);
            return;
        }
    }
    makeNew();
    if (m_count * 2 >= kSlots || out->Kind() != VALUE_STRING || !out->str || !out->str->text) return;
    m_slots[i] = Slot{out->str, hash};
    ++out->str->count;
    ++m_count;
}

int32_t Json_NestedBuckets(int32_t members)
{
    int32_t buckets = 16;
    while (buckets < members && buckets < DsMap::DEFAULT_BUCKETS) buckets *= 2;
    return buckets;
}

size_t Json_RealText(double d, char (&text)[JSON_REAL_TEXT])
{
    const char* name = std::isnan(d) ? "NaN" : d == HUGE_VAL ? "Infinity" : d == -HUGE_VAL ? "-Infinity" : nullptr;
    if (!name) {
        const char* end = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 6).ptr;
        return static_cast<size_t>(end - text);
    }
    const size_t length = std::strlen(name);
    std::memcpy(text, name, length);
    return length;
}

ScriptValue Json_IntegerValue(int64_t n)
{
    constexpr int64_t kExact = int64_t{1} << 53;
    if (n >= -kExact && n <= kExact) return ScriptValue_Real(static_cast<double>(n));
    ScriptValue v = ScriptValue_Undefined();
    v.i64 = n;
    v.kind = VALUE_INT64;
    return v;
}

void Json_Discard(ScriptValue* value)
{
    DsValue_DestroyNested(value);
    ScriptValue_SetUndefined(value);
}

namespace {
// Containers nested in a value, the value itself counted.
int32_t Depth(json_object* json)
{
    int32_t inner = 0;
    switch (json_object_get_type(json)) {
    case json_type_object: {
        json_object_object_foreach(json, name, member)
        {
            (void)name;
            inner = std::max(inner, Depth(member));
        }
        return inner + 1;
    }
    case json_type_array:
        for (size_t i = 0, n = json_object_array_length(json); i < n; ++i)
            inner = std::max(inner, Depth(json_object_array_get_idx(json, i)));
        return inner + 1;
    default: return 0;
    }
}

bool NumberDigit(char c) { return c >= '0' && c <= '9'; }

// Whether c may stand right before a number's first digit: not within a
// word, after a fraction's point or in an exponent.
bool StartsNumber(char c)
{
    return !NumberDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '_' && c != '.' &&
           c != '+';
}

// Whether the integer literal (an optional "-", then digits) lies beyond
// 64 bits, where the library would hold the nearest end instead.
bool Past64Bits(std::string_view literal)
{
    int64_t n = 0;
    return std::from_chars(literal.data(), literal.data() + literal.size(), n).ec == std::errc::result_out_of_range;
}

// The text with ".0" after every integer beyond 64 bits (the library reads
// those as doubles, from their text), strings and comments left as they
// are; false, *out untouched, when there is none.
bool WidenLongIntegers(std::string_view text, std::string* out)
{
    std::string wide;
    size_t copied = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string_view::npos ? text.size() : close + 2;
        } else if (NumberDigit(c)) {
            const size_t start = i;
            while (i < text.size() && NumberDigit(text[i])) ++i;
            size_t before = start;
            if (before > 0 && text[before - 1] == '-') --before;
            const bool integer = (before == 0 || StartsNumber(text[before - 1])) &&
                                 (i == text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E'));
            if (integer && i - start > 18 && Past64Bits(text.substr(before, i - before))) {
                wide.append(text.substr(copied, i - copied)).append(".0");
                copied = i;
            }
        } else {
            ++i;
        }
    }
    if (copied == 0) return false;
    wide.append(text.substr(copied));
    *out = std::move(wide);
    return true;
}

JsonParsed ParseWith(const char* text, size_t length)
{
    // The reader counts every value as a level, the members of the deepest
    // structure too.
    // No reader to be had reads as a text cut short.
    JsonParsed parsed{nullptr, json_tokener_error_parse_eof, 0};
    json_tokener* tokener = json_tokener_new_ex(JSON_MAX_DEPTH + 1);
    if (!tokener) return parsed;
    // The closing zero byte ends a number at the end of the text.
    parsed.value =
        json_tokener_parse_ex(tokener, text, static_cast<int>(std::min<size_t>(length + 1, INT32_MAX)));
    parsed.error = json_tokener_get_error(tokener);
    parsed.end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (parsed.error == json_tokener_success && Depth(parsed.value) > JSON_MAX_DEPTH)
        parsed.error = json_tokener_error_depth;
    if (parsed.error != json_tokener_success) {
        json_object_put(parsed.value);
        parsed.value = nullptr;
    }
    return parsed;
}
}  // namespace

JsonParsed Json_ParseText(const char* text, size_t length)
{
    JsonParsed parsed = ParseWith(text, length);
    std::string wide;
    if (parsed.error != json_tokener_success || !WidenLongIntegers(std::string_view(text, length), &wide))
        return parsed;
    // The same values, the long integers whole; where the reading stopped
    // is said of the text as given.
    JsonParsed whole = ParseWith(wide.c_str(), wide.size());
    if (whole.error != json_tokener_success) return parsed;
    json_object_put(parsed.value);
    whole.end = parsed.end;
    return whole;
}
