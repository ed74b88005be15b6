#include "DataStructure/DS_JsonObject.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"
#include "DataStructure/DS_Json.h"

namespace {
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// out (a fresh value) becomes the object-model value of a JSON value.
void FromJSON(json_object* json, ScriptValue* out)
{
    *out = ScriptValue_Undefined();
    switch (json_object_get_type(json)) {
    case json_type_null: out->kind = VALUE_NULL; break;
    case json_type_boolean: *out = ScriptValue_Real(json_object_get_boolean(json) ? 1 : 0); break;
    case json_type_double: *out = ScriptValue_Real(json_object_get_double(json)); break;
    case json_type_int: *out = ScriptValue_Real(json_object_get_int(json)); break;
    case json_type_string: ScriptValue_InitString(out, json_object_get_string(json)); break;
    case json_type_object: {
        JS_NewStandardObject(out, nullptr, nullptr, 0, nullptr);
        json_object_object_foreach(json, name, member)
        {
            if (json_object_get_type(member) == json_type_null) continue;
            ScriptValue value;
            FromJSON(member, &value);
            std::string room;
            out->obj->AddValue(JS_PropertyKey(name, &room), &value, kMemberFlags);
            ScriptValue_SetUndefined(&value);
        }
        break;
    }
    case json_type_array: {
        const size_t count = json_object_array_length(json);
        JS_NewArrayObject(out, nullptr, nullptr, 0, nullptr);
        KVObjectBase* store = out->Kind() == VALUE_OBJECT ? JS_Array_Store(out->obj) : nullptr;
        for (size_t i = 0; store && i < count; ++i) {
            ScriptValue value;
            FromJSON(json_object_array_get_idx(json, i), &value);
            if (JS_ArrayStore_Set(store, static_cast<uint32_t>(i), &value))
                store->SlotAt(static_cast<int32_t>(i))->flags = kMemberFlags;
            ScriptValue_SetUndefined(&value);
        }
        break;
    }
    }
}

bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

QS_BUILTIN(JS_JSON_parse)
{
    const ScriptValue undefined = ScriptValue_Undefined();
    ScriptValue text = ScriptValue_Undefined();
    const int status = JS_ConvertToString(&text, argc > 0 ? &args[0] : &undefined);
    if (status != JS_CONVERTED) {
        if (status == JS_FAILED) JS_RaiseTypeError("Could not convert JSON.parse argument to string before parsing");
        ScriptValue_SetUndefined(&text);
        return;
    }
    const std::string source = ScriptValue_StringText(&text) ? ScriptValue_StringText(&text) : "";
    ScriptValue_SetUndefined(&text);
    json_tokener* tokener = json_tokener_new();
    if (!tokener) return;
    json_object* json = json_tokener_parse_ex(tokener, source.c_str(), static_cast<int>(source.size()));
    const json_tokener_error error = json_tokener_get_error(tokener);
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (error == json_tokener_success)
        while (end < source.size() && IsJSONSpace(source[end])) ++end;
    if (error == json_tokener_continue || (error == json_tokener_success && !json)) {
        JS_RaiseSyntaxError("JSON.parse - error parsing input data");
    } else if (error != json_tokener_success || end < source.size()) {
        char message[96];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      static_cast<int>(end));
        JS_RaiseSyntaxError(message);
    } else {
        ScriptValue made;
        FromJSON(json, &made);
        ScriptValue_SetUndefined(result);
        *result = made;
    }
    json_object_put(json);
}

QS_BUILTIN(JS_JSON_stringify)
{
    ScriptValue_SetUndefined(result);
    if (argc < 1) return;
    if (args[0].Kind() != VALUE_OBJECT || !args[0].obj) {
        ScriptValue_InitString(result, JSON_EncodeValue(&args[0]).c_str());
        return;
    }
    KVObjectBase* object = args[0].obj;
    std::vector<std::string> names;
    PropertyIterator walk(object, VALUE_FLAG_ENUMERABLE, false);
    for (std::string name; walk.Next(&name);) names.push_back(name);
    std::vector<ScriptValue> values(names.size(), ScriptValue_Undefined());
    std::vector<std::pair<std::string, const ScriptValue*>> members;
    for (size_t i = 0; i < names.size(); ++i) {
        JS_Object_GetProperty(object, &values[i], names[i].c_str());
        members.emplace_back(JS_PropertyName(names[i].c_str()), &values[i]);
    }
    ScriptValue_InitString(result, JSON_EncodeMembers(members).c_str());
    for (ScriptValue& v : values) ScriptValue_SetUndefined(&v);
}

void JS_InitJSON()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    JS_AddNativeMethod(made.obj, "parse", JS_JSON_parse, 0, kMethodFlags);
    JS_AddNativeMethod(made.obj, "stringify", JS_JSON_stringify, 0, kMethodFlags);
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("JSON", made.obj, 0);
}
