#pragma once
// What both JSON readers share: how their texts, maps and lists are made.
// Callers hold DsMutex.
#include <json-c/json_tokener.h>

#include <cstddef>
#include <cstdint>

#include "Code/Code_Value.h"
#include "DataStructure/DS_Handles.h"

class DsMap;

// Short texts met again in one document (member names above all) made into
// one shared string each: a list of records then takes one string per name,
// not one per record. A text is looked up by its hash in a small table that
// stops taking texts once half full.
class JsonTexts {
public:
    JsonTexts() = default;
    JsonTexts(const JsonTexts&) = delete;
    JsonTexts& operator=(const JsonTexts&) = delete;
    ~JsonTexts();

    // Makes *out (undefined) the string of these length bytes.
    void Make(ScriptValue* out, const char* text, size_t length);

private:
    static constexpr size_t kSlots = 1024;
    static constexpr size_t kLongest = 32;
    struct Slot {
        RefString* record;
        uint32_t hash;
    };
    Slot m_slots[kSlots] = {};
    size_t m_count = 0;
};

// The buckets of a nested map of this many members: at least 16 and at most
// a new map's, so that a document of many small objects does not take a full
// bucket array for each of them, many times the memory of its text.
int32_t Json_NestedBuckets(int32_t members);

// A real as JSON text: six decimals ("%f"), as game code has always seen
// its reals, and the names the readers take back for the infinities and NaN.
// The widest is 317 characters.
constexpr size_t JSON_REAL_TEXT = 400;
size_t Json_RealText(double d, char (&text)[JSON_REAL_TEXT]);

// An integer read from JSON text: a real while a double holds every integer
// up to it, a 64-bit integer past that, so that one json_encode wrote whole
// reads back whole.
ScriptValue Json_IntegerValue(int64_t n);

// What the general JSON library makes of a text: the value (null unless
// error is json_tokener_success) and the byte at which the reading stopped.
struct JsonParsed {
    json_object* value;
    json_tokener_error error;
    size_t end;
};
// Every JSON text read through the general library is read here: at most
// JSON_MAX_DEPTH structures deep (deeper is json_tokener_error_depth), and
// every number whole, an integer too long for 64 bits read as the double
// nearest to it rather than cut to the largest 64-bit value. The caller
// releases the value. text[length] is a zero byte.
JsonParsed Json_ParseText(const char* text, size_t length);

// Drops a value that found no place, with the structure it names.
void Json_Discard(ScriptValue* value);

// A structure takes its handle once it is filled; -1 when none can be had.
template <typename T>
int32_t Json_Publish(DsHandleTable<T>& table, T* structure)
{
    const int32_t handle = structure ? table.Store(structure) : -1;
    if (handle < 0) delete structure;
    return handle;
}
