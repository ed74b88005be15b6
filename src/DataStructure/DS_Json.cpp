#include "DataStructure/DS_Json.h"

#include <json-c/json.h>

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_JsonRead.h"
#include "DataStructure/DS_JsonValues.h"
#include "DataStructure/DS_JsonWrite.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Values.h"

namespace {
// ------------------------------------------------------------------ values to JSON

// Reals as game code has always seen them; json-c would write the shortest form.
int WriteReal(json_object* value, printbuf* out, int, int)
{
    char text[JSON_REAL_TEXT];
    return printbuf_memappend(out, text, static_cast<int>(Json_RealText(json_object_get_double(value), text)));
}

json_object* NewReal(double d)
{
    json_object* value = json_object_new_double(d);
    if (value) json_object_set_serializer(value, WriteReal, nullptr, nullptr);
    return value;
}

// The conversion of one map's values: the structures on the path from the
// map being encoded down to the current value, so that a structure nested in
// itself ends in null instead of recursing for ever.
class Encoder {
public:
    json_object* FromMap(DsMap* map)
    {
        json_object* object = json_object_new_object();
        if (!object) return nullptr;
        m_path.push_back(map);
        map->ForEach([&](DsMapElement* element) {
            char number[32];
            const char* name = KeyText(&element->key, number);
            if (!name) return;
            // A string key's text outlives the object: the map stays as it
            // is while it is written (DsMutex).
            json_object_object_add_ex(object, name, FromValue(&element->value),
                                      name == number ? 0 : JSON_C_OBJECT_ADD_CONSTANT_KEY);
        });
        m_path.pop_back();
        return object;
    }

    json_object* FromValue(const ScriptValue* value)
    {
        switch (DsValue_NestedKind(value)) {
        case DS_NESTED_MAP: {
            DsMap* map = DsValue_NestedMap(value);
            return map && MayEnter(map) ? FromMap(map) : nullptr;
        }
        case DS_NESTED_LIST: {
            CDS_List* list = DsValue_NestedList(value);
            return list && MayEnter(list) ? FromList(list) : nullptr;
        }
        case DS_NESTED_NONE: break;
        }
        switch (value->Kind()) {
        case VALUE_REAL: return NewReal(value->real);
        case VALUE_STRING: {
            const char* text = ScriptValue_StringText(value);
            return json_object_new_string(text ? text : "");
        }
        case VALUE_ARRAY: return value->arr && MayEnter(value->arr) ? FromArray(value->arr) : nullptr;
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->ptr);
            return json_object_new_string(text);
        }
        case VALUE_UNDEFINED: return json_object_new_object();
        case VALUE_INT32: return json_object_new_int(value->i32);
        case VALUE_INT64: return json_object_new_int64(value->i64);
        case VALUE_BOOL: return json_object_new_boolean(value->real != 0.0);
        default: return nullptr;
        }
    }

private:
    json_object* FromList(CDS_List* list)
    {
        json_object* array = json_object_new_array();
        if (!array) return nullptr;
        m_path.push_back(list);
        for (int32_t i = 0; i < list->Size(); ++i) json_object_array_add(array, FromValue(list->GetItem(i)));
        m_path.pop_back();
        return array;
    }

    // Every element of every row, row after row, in one array.
    json_object* FromArray(RefArray* source)
    {
        json_object* array = json_object_new_array();
        if (!array) return nullptr;
        m_path.push_back(source);
        for (int32_t r = 0; r < source->rowCount; ++r) {
            const RefArrayRow& row = source->rows[r];
            for (int32_t c = 0; c < row.length; ++c) json_object_array_add(array, FromValue(&row.elements[c]));
        }
        m_path.pop_back();
        return array;
    }

    // A string key as it is, a real one as its integer part written into
    // number; null for a key of another kind.
    static const char* KeyText(const ScriptValue* key, char (&number)[32])
    {
        if (key->Kind() == VALUE_STRING) {
            const char* text = ScriptValue_StringText(key);
            return text ? text : "";
        }
        if (key->Kind() == VALUE_REAL) {
            std::snprintf(number, sizeof number, "%" PRId64, DoubleToInt64(key->real));
            return number;
        }
        OutputConsole->Output("json_encode: a map key of kind %s has no JSON name; its entry is left out\n",
                              ScriptValue_KindName(key));
        return nullptr;
    }

    // False for a structure that is already on the path, or one level too deep.
    bool MayEnter(const void* structure)
    {
        for (const void* p : m_path)
            if (p == structure) return false;
        if (m_path.size() < static_cast<size_t>(JSON_MAX_DEPTH)) return true;
        if (!m_depthReported)
            OutputConsole->Output("json_encode: structures nested deeper than %d levels are written as null\n",
                                  JSON_MAX_DEPTH);
        m_depthReported = true;
        return false;
    }

    std::vector<const void*> m_path;
    bool m_depthReported = false;
};

// ------------------------------------------------------------------ JSON to values

// The values of one JSON document.
class Decoder {
public:
    // A member or element as a value: objects and arrays become new
    // structures held by marked handles.
    void MemberValue(json_object* json, ScriptValue* out)
    {
        switch (json_object_get_type(json)) {
        case json_type_object:
            *out = ScriptValue_Real(NewMapFrom(json, Json_NestedBuckets(KeptMembers(json))));
            DsValue_MarkNested(out, KIND_NESTED_MAP);
            break;
        case json_type_array:
            *out = ScriptValue_Real(NewListFrom(json));
            DsValue_MarkNested(out, KIND_NESTED_LIST);
            break;
        default: ToValue(json, out); break;
        }
    }

    // The object's members, nulls left out; a key already present keeps its value.
    void FillMap(DsMap* map, json_object* object)
    {
        json_object_object_foreach(object, name, member)
        {
            if (json_object_get_type(member) == json_type_null) continue;
            ScriptValue key = ScriptValue_Undefined();
            m_texts.Make(&key, name, std::strlen(name));
            ScriptValue value;
            MemberValue(member, &value);
            if (map->Add(&key, &value))
                ScriptValue_SetUndefined(&value);
            else
                Json_Discard(&value);
            ScriptValue_SetUndefined(&key);
        }
    }

    // The members a map keeps of an object: nulls are left out, so that a
    // map is sized, and lists its members, as the same content read again.
    static int32_t KeptMembers(json_object* object)
    {
        int32_t kept = 0;
        json_object_object_foreach(object, name, member)
        {
            (void)name;
            kept += json_object_get_type(member) != json_type_null;
        }
        return kept;
    }

    int32_t NewMapFrom(json_object* object, int32_t buckets)
    {
        auto* map = new (std::nothrow) DsMap(buckets);
        if (map) {
            map->Reserve(KeptMembers(object));
            FillMap(map, object);
        }
        return Json_Publish(DsMapTable, map);
    }

private:
    // A scalar: booleans as 1 or 0, numbers as reals (an integer past 2^53
    // within 64 bits as a 64-bit integer), strings, anything else undefined.
    void ToValue(json_object* json, ScriptValue* out)
    {
        switch (json_object_get_type(json)) {
        case json_type_boolean: *out = ScriptValue_Real(json_object_get_boolean(json) ? 1.0 : 0.0); break;
        case json_type_double: *out = ScriptValue_Real(json_object_get_double(json)); break;
        // An integer past 64 bits reached the library as a double
        // (Json_ParseText), so every one here is whole, both ends included.
        case json_type_int: *out = Json_IntegerValue(json_object_get_int64(json)); break;
        case json_type_string: {
            *out = ScriptValue_Undefined();
            const char* text = json_object_get_string(json);
            m_texts.Make(out, text, std::strlen(text));
            break;
        }
        default: *out = ScriptValue_Undefined(); break;
        }
    }

    // Elements in order, in a list made to their number; a null element is
    // the real 0.
    int32_t NewListFrom(json_object* array)
    {
        auto* list = new (std::nothrow) CDS_List();
        const size_t n = json_object_array_length(array);
        if (list) {
            // Without the room Add grows the list itself, as far as it can.
            list->Reserve(static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)));
            for (size_t i = 0; i < n; ++i) {
                json_object* element = json_object_array_get_idx(array, i);
                ScriptValue value;
                if (json_object_get_type(element) == json_type_null)
                    value = ScriptValue_Real(0.0);
                else
                    MemberValue(element, &value);
                list->Add(&value);
                ScriptValue_SetUndefined(&value);
            }
        }
        return Json_Publish(DsListTable, list);
    }

    JsonTexts m_texts;
};

// The JSON value of a text, or null when the text is not JSON or nests more
// structures than the writer writes.
json_object* Parse(const char* text) { return Json_ParseText(text, std::strlen(text)).value; }

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string WrapAsDefault(const std::string& text, bool quoted)
{
    return (quoted ? "{ \"default\" : \"" : "{ \"default\" : ") + text + (quoted ? "\" }" : " }");
}
}  // namespace

std::string JsonWrite_Tree(DsMap* map)
{
    json_object* object = Encoder().FromMap(map);
    size_t length = 0;
    const char* text = json_object_to_json_string_length(object, JSON_C_TO_STRING_SPACED, &length);
    std::string out(text ? text : "", text ? length : 0);
    json_object_put(object);
    return out;
}

void JSON_EncodeDsMap(int32_t map, char** out)
{
    DsMutexLock lock;
    DsMap* source = DsMapTable.Get(map);
    if (!source) return;
    std::string text;
    if (!JsonWrite_Direct(source, &text)) text = JsonWrite_Tree(source);
    auto* copy = static_cast<char*>(QS_ALLOC(text.size() + 1, false));
    if (!copy) return;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    QS_FREE(*out);
    *out = copy;
}

namespace {
// The serialisation of a json-c value, which is released.
std::string TextOf(json_object* json)
{
    size_t length = 0;
    const char* text = json_object_to_json_string_length(json, JSON_C_TO_STRING_SPACED, &length);
    std::string out(text ? text : "null", text ? length : 4);
    json_object_put(json);
    return out;
}
}  // namespace

std::string JSON_EncodeValue(const ScriptValue* value)
{
    DsMutexLock lock;
    return TextOf(Encoder().FromValue(value));
}

int32_t JsonRead_Tree(const char* text, int32_t map)
{
    json_object* json = text ? Parse(text) : nullptr;
    int32_t result = -1;
    if (json_object_get_type(json) == json_type_object) {
        DsMutexLock lock;
        Decoder decoder;
        if (map < 0)
            result = decoder.NewMapFrom(json, DsMap::DEFAULT_BUCKETS);
        else if (DsMap* target = DsMapTable.Get(map))
            decoder.FillMap(target, json);
    }
    json_object_put(json);
    return result;
}

int32_t JSON_DecodeIntoMap(const char* text, int32_t map)
{
    int32_t handle = -1;
    if (text && map < 0 && JsonRead_Direct(text, &handle)) return handle;
    return JsonRead_Tree(text, map);
}

int32_t JSON_DecodeText(const char* text)
{
    // An object is read where it lies: a document of megabytes is not copied first.
    const char* source = text ? text : "";
    const std::string_view view(source);
    size_t first = 0, last = view.size();
    while (first < last && IsSpace(view[first])) ++first;
    while (last > first && IsSpace(view[last - 1])) --last;
    const auto enclosedBy = [&](char open, char close) {
        return last - first >= 2 && view[first] == open && view[last - 1] == close;
    };
    std::string wrapped;
    if (!enclosedBy('{', '}')) {
        wrapped = WrapAsDefault(std::string(view), !enclosedBy('[', ']'));
        source = wrapped.c_str();
    }
    int32_t map = JSON_DecodeIntoMap(source, -1);
    if (map < 0) map = JSON_DecodeIntoMap(WrapAsDefault(source, true).c_str(), -1);
    return map;
}
