#include "DataStructure/DS_JsonObject.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"
#include "DataStructure/DS_Json.h"
#include "DataStructure/DS_JsonValues.h"
#include "DataStructure/DS_Values.h"

namespace {
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// out (a fresh value) becomes the object-model value of a JSON value.
void FromJSON(json_object* json, ScriptValue* out)
{
    *out = ScriptValue_Undefined();
    switch (json_object_get_type(json)) {
    case json_type_null: out->kind = VALUE_NULL; break;
    case json_type_boolean:
        // A boolean stays one, so that what JSON.stringify wrote reads back
        // as it was.
        *out = ScriptValue_Real(json_object_get_boolean(json) ? 1 : 0);
        out->kind = VALUE_BOOL;
        break;
    case json_type_double:
    case json_type_int: *out = ScriptValue_Real(json_object_get_double(json)); break;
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

// The JSON text of object-model values, in the spaced layout texts written
// before still read back in: "{ \"a\": 1.000000, \"b\": [ 2.000000 ] }",
// "{ }" and "[ ]" when empty.
class ObjectWriter {
public:
    // False when an error was raised (a cycle, too deep a nesting) or a
    // getter's exception is pending; the text is then of no use.
    bool Value(const ScriptValue* value)
    {
        if (DsValue_NestedKind(value) != DS_NESTED_NONE || value->Kind() == VALUE_ARRAY) {
            m_out += JSON_EncodeValue(value);
            return true;
        }
        switch (value->Kind()) {
        case VALUE_REAL: {
            char text[JSON_REAL_TEXT];
            m_out.append(text, Json_RealText(value->real, text));
            return true;
        }
        case VALUE_STRING: {
            const RefString* text = value->str;
            Quoted(text && text->text ? std::string_view(text->text, static_cast<size_t>(text->length)) : "");
            return true;
        }
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->ptr);
            Quoted(text);
            return true;
        }
        case VALUE_UNDEFINED: m_out += "{ }"; return true;
        case VALUE_INT32: m_out += std::to_string(value->i32); return true;
        case VALUE_INT64: m_out += std::to_string(value->i64); return true;
        case VALUE_BOOL: m_out += value->real != 0.0 ? "true" : "false"; return true;
        case VALUE_OBJECT: return Object(value->obj);
        default: m_out += "null"; return true;
        }
    }

    std::string& Text() { return m_out; }

private:
    // Functions and accessor pairs are no records: null, as before. An
    // instance is written as the record of its variables.
    bool Object(KVObjectBase* object)
    {
        ScriptValue self = ScriptValue_Undefined();
        self.kind = VALUE_OBJECT;
        self.obj = object;
        if (!object || object->m_kind == OBJECT_KIND_ACCESSOR || JS_IsCallable(&self)) {
            m_out += "null";
            return true;
        }
        if (std::find(m_path.begin(), m_path.end(), object) != m_path.end()) {
            JS_RaiseTypeError("JSON.stringify - the value holds itself, so it has no JSON text");
            return false;
        }
        if (m_path.size() >= static_cast<size_t>(JSON_MAX_DEPTH)) {
            char message[96];
            std::snprintf(message, sizeof message, "JSON.stringify - the value is nested deeper than %d levels",
                          JSON_MAX_DEPTH);
            JS_RaiseRangeError(message);
            return false;
        }
        m_path.push_back(object);
        const bool ok = JS_HasClass(object, "Array") ? Elements(object) : Members(object);
        m_path.pop_back();
        return ok;
    }

    // Every index below the length; a hole is null.
    bool Elements(KVObjectBase* array)
    {
        ScriptValue length = ScriptValue_Undefined();
        JS_Object_Get(array, &length, "length");
        const double count = length.Kind() == VALUE_REAL ? length.real : 0.0;
        ScriptValue_SetUndefined(&length);
        if (JS_ExceptionPending()) return false;
        m_out += '[';
        bool ok = true;
        for (uint32_t i = 0; ok && i < count; ++i) {
            m_out += i ? ", " : " ";
            ScriptValue element = ScriptValue_Undefined();
            JS_Object_GetOwnProperty(array, &element, std::to_string(i).c_str());
            if (element.Kind() == VALUE_UNSET) m_out += "null";
            else ok = !JS_ExceptionPending() && Value(&element);
            ScriptValue_SetUndefined(&element);
        }
        m_out += " ]";
        return ok && !JS_ExceptionPending();
    }

    // The own enumerable properties, in the order every listing of them has,
    // an accessor's as its getter reads it. An instance's built-in
    // variables are the runner's accessors, not data the instance holds
    // (some, as argument0, have no value outside a script): its record is
    // the variables the game gave it. So is the global object's: the
    // built-ins object that holds the global built-in variables, and the
    // name of the global object itself, are the runner's. The names are
    // taken before any getter runs; one that a getter deleted is left out.
    bool Members(KVObjectBase* object)
    {
        // The global object is an instance too.
        const bool instance = object->m_kind == OBJECT_KIND_INSTANCE;
        const bool global = object == JS_GlobalObject();
        std::vector<std::string> names;
        // An instance's listing reads its variables, which may run game code:
        // its names are taken first.
        PropertyIterator walk(object, VALUE_FLAG_ENUMERABLE, false,
                              instance ? PropertyIterator::SNAPSHOT : PropertyIterator::LIVE);
        for (std::string name; walk.Next(&name);) {
            ScriptValue value = ScriptValue_Undefined();
            if (instance) JS_Object_GetProperty(object, &value, name.c_str());
            const bool runners = JS_IsAccessorValue(&value) ||
                                 (global && value.Kind() == VALUE_OBJECT &&
                                  ((name == "qs" && value.obj == object->m_parentScope) ||
                                   (name == "global" && value.obj == object)));
            if (!runners) names.push_back(name);
            ScriptValue_SetUndefined(&value);
        }
        m_out += '{';
        bool ok = true, first = true;
        for (size_t i = 0; ok && i < names.size(); ++i) {
            ScriptValue value = ScriptValue_Undefined();
            JS_Object_Get(object, &value, names[i].c_str());
            ok = !JS_ExceptionPending();
            if (ok && value.Kind() != VALUE_UNSET) {
                m_out += first ? " " : ", ";
                first = false;
                Quoted(JS_PropertyName(names[i].c_str()));
                m_out += ": ";
                ok = Value(&value);
            }
            ScriptValue_SetUndefined(&value);
        }
        m_out += " }";
        return ok && !JS_ExceptionPending();
    }

    // The text in double quotes: the double quote, the backslash, the slash,
    // backspace, tab, line feed and carriage return after a backslash, other
    // bytes below 0x20 as \u00XX, all others as they are.
    void Quoted(std::string_view text)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        m_out += '"';
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '/': m_out += "\\/"; break;
            case '\b': m_out += "\\b"; break;
            case '\t': m_out += "\\t"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            default:
                if (c >= 0x20) {
                    m_out += ch;
                } else {
                    const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                    m_out.append(escape, sizeof escape);
                }
            }
        }
        m_out += '"';
    }

    std::string m_out;
    std::vector<KVObjectBase*> m_path;
};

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
    const JsonParsed parsed = Json_ParseText(source.c_str(), source.size());
    size_t end = parsed.end;
    if (parsed.error == json_tokener_success)
        while (end < source.size() && IsJSONSpace(source[end])) ++end;
    char message[96];
    // The library gives a text of null alone as no value: that is the value null.
    if (parsed.error == json_tokener_error_parse_eof) {
        JS_RaiseSyntaxError("JSON.parse - error parsing input data");
    } else if (parsed.error == json_tokener_error_depth) {
        std::snprintf(message, sizeof message, "JSON.parse - the text nests more than %d levels", JSON_MAX_DEPTH);
        JS_RaiseSyntaxError(message);
    } else if (parsed.error != json_tokener_success || end < source.size()) {
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      static_cast<int>(end));
        JS_RaiseSyntaxError(message);
    } else {
        ScriptValue made;
        FromJSON(parsed.value, &made);
        ScriptValue_SetUndefined(result);
        *result = made;
    }
    json_object_put(parsed.value);
}

QS_BUILTIN(JS_JSON_stringify)
{
    ScriptValue_SetUndefined(result);
    if (argc < 1) return;
    ObjectWriter writer;
    if (writer.Value(&args[0])) ScriptValue_InitString(result, writer.Text().c_str());
}

void JS_InitJSON()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    JS_AddNativeMethod(made.obj, "parse", JS_JSON_parse, 0, kMethodFlags);
    JS_AddNativeMethod(made.obj, "stringify", JS_JSON_stringify, 0, kMethodFlags);
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("JSON", made.obj, 0);
}
