#include "DataStructure/DS_JsonValues.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "Base/CRC32.h"
#include "Base/MemoryManager.h"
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
    switch (DsValue_NestedKind(value)) {
    case DS_NESTED_MAP: DsMap_Destroy(DsValue_NestedHandle(value)); break;
    case DS_NESTED_LIST: DsList_Destroy(DsValue_NestedHandle(value)); break;
    case DS_NESTED_NONE: break;
    }
    ScriptValue_SetUndefined(value);
}
