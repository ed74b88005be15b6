/*
 * Writes a map as JSON by walking it recursively and appending to one string, with no tree in
 * between. Map and Value call each other for nested structures, Array feeds its elements back to
 * Value, and Scalar handles the rest. They share the output string and a path of the structures
 * still open, which serves both to stop cycles and to measure depth. A false from any level passes
 * up to JsonWrite_Direct, which then drops the partial text.
 */
#include "DataStructure/DS_JsonWrite.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Json.h"
#include "DataStructure/DS_JsonValues.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Values.h"

namespace {
// The spaced layout: "{ \"a\": 1, \"b\": [ 2 ] }", "{ }" and "[ ]" when
// empty. A structure met again on its own path, or one that names nothing,
// is null.
class DirectWriter {
public:
    explicit DirectWriter(std::string* out) : m_out(*out) {}

    bool Map(DsMap* map)
    {
        // UniqueNames accepts a map of string keys without comparing them, so it does not replace
        // the HasRepeats test. Both come before the first append.
        if (map->HasRepeats() || !UniqueNames(map)) return false;
        m_path.push_back(map);
        m_out += '{';
        bool first = true, ok = true;
        map->ForEach([&](DsMapElement* element) {
            // The walk goes on after a failure, so the remaining entries are skipped here.
            if (!ok) return;
            m_out += first ? " \"" : ", \"";
            first = false;
            const ScriptValue* key = &element->key;
            if (key->Kind() == VALUE_STRING) {
                const RefString* text = key->str;
                // A name ends at its first zero byte, so two names could meet.
                ok = !text || !text->text || !std::memchr(text->text, 0, static_cast<size_t>(text->length));
                if (ok) Escaped(text && text->text ? text->text : "");
            } else {
                char number[32];
                // The same conversion as in UniqueNames, so the names compared there are the names
                // written here.
                std::snprintf(number, sizeof number, "%" PRId64, DoubleToInt64(key->real));
                m_out += number;
            }
            m_out += "\": ";
            ok = ok && Value(&element->value);
        });
        m_out += " }";
        m_path.pop_back();
        return ok;
    }

private:
    // String and real keys only, and no two real keys (or a real key and a
    // string) with one name.
    static bool UniqueNames(DsMap* map)
    {
        bool kinds = true, reals = false;
        map->ForEach([&](DsMapElement* element) {
            const uint32_t kind = element->key.Kind();
            kinds = kinds && (kind == VALUE_STRING || kind == VALUE_REAL);
            reals = reals || kind == VALUE_REAL;
        });
        if (!kinds) return false;
        // Without real keys no number can take the name of a string, which spares building and
        // sorting the names. With them, a real key 1 and a string key "1" both give 1 and the map
        // is refused.
        if (!reals) return true;
        std::vector<std::string> names;
        names.reserve(static_cast<size_t>(map->Size()));
        map->ForEach([&](DsMapElement* element) {
            const ScriptValue* key = &element->key;
            if (key->Kind() == VALUE_REAL) {
                names.push_back(std::to_string(DoubleToInt64(key->real)));
            } else {
                const char* text = ScriptValue_StringText(key);
                names.emplace_back(text ? text : "");
            }
        });
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) == names.end();
    }

    // False means only that the tree writer is needed. A handle that finds no structure, or one
    // already open, breaks out of the switch to null and is no failure. The path is tested before
    // the depth, so a map holding itself ends in null instead of being refused as too deep.
    bool Value(const ScriptValue* value)
    {
        switch (DsValue_NestedKind(value)) {
        case DS_NESTED_MAP: {
            DsMap* map = DsValue_NestedMap(value);
            if (!map || OnPath(map)) break;
            return Deep() ? false : Map(map);
        }
        case DS_NESTED_LIST: {
            CDS_List* list = DsValue_NestedList(value);
            if (!list || OnPath(list)) break;
            if (Deep()) return false;
            m_path.push_back(list);
            m_out += '[';
            bool ok = true;
            for (int32_t i = 0; ok && i < list->Size(); ++i) {
                m_out += i ? ", " : " ";
                ok = Value(list->GetItem(i));
            }
            m_out += " ]";
            // Once closed, the list may be met again: one list under two keys is written out
            // twice.
            m_path.pop_back();
            return ok;
        }
        case DS_NESTED_NONE: return Scalar(value);
        }
        m_out += "null";
        return true;
    }

    bool Scalar(const ScriptValue* value)
    {
        switch (value->Kind()) {
        case VALUE_REAL: {
            char text[JSON_REAL_TEXT];
            // A real 1 becomes 1.000000, while the integer kinds below are written without
            // decimals.
            m_out.append(text, Json_RealText(value->real, text));
            return true;
        }
        case VALUE_STRING: {
            const char* text = ScriptValue_StringText(value);
            m_out += '"';
            Escaped(text ? text : "");
            m_out += '"';
            return true;
        }
        case VALUE_ARRAY: return Array(value->arr);
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->ptr);
            m_out += '"';
            Escaped(text);
            m_out += '"';
            return true;
        }
        case VALUE_UNDEFINED: m_out += "{ }"; return true;
        case VALUE_INT32: m_out += std::to_string(value->i32); return true;
        case VALUE_INT64: m_out += std::to_string(value->i64); return true;
        case VALUE_BOOL: m_out += value->real != 0.0 ? "true" : "false"; return true;
        default: m_out += "null"; return true;
        }
    }

    // Every element of every row, row after row, in one list.
    bool Array(RefArray* source)
    {
        if (!source || OnPath(source)) {
            m_out += "null";
            return true;
        }
        if (Deep()) return false;
        m_path.push_back(source);
        m_out += '[';
        // Kept across rows, since the column alone cannot tell the first element: rows of 2 and 1
        // elements give one list of three, and a leading empty row adds no comma.
        bool first = true, ok = true;
        for (int32_t r = 0; ok && r < source->rowCount; ++r) {
            const RefArrayRow& row = source->rows[r];
            for (int32_t c = 0; ok && c < row.length; ++c) {
                m_out += first ? " " : ", ";
                first = false;
                ok = Value(&row.elements[c]);
            }
        }
        m_out += " ]";
        m_path.pop_back();
        return ok;
    }

    // A text up to its first zero byte with '"', '\\', '/' and the control
    // bytes escaped.
    void Escaped(const char* text)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        // Start of the bytes not yet appended. Plain bytes are copied in one piece when an escape
        // or the closing zero is reached: for a/b, first a, then the escaped slash, then b.
        const char* run = text;
        for (;; ++text) {
            // Unsigned, because bytes from 0x80 up could otherwise be negative and be taken for
            // control bytes.
            const auto c = static_cast<unsigned char>(*text);
            if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
            m_out.append(run, static_cast<size_t>(text - run));
            run = text + 1;
            switch (c) {
            case 0: return;
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '/': m_out += "\\/"; break;
            case '\b': m_out += "\\b"; break;
            case '\f': m_out += "\\f"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                m_out.append(escape, sizeof escape);
            }
            }
        }
    }

    bool OnPath(const void* structure) const
    {
        return std::find(m_path.begin(), m_path.end(), structure) != m_path.end();
    }

    // Asked before a nested structure is pushed, so one that would exceed JSON_MAX_DEPTH open
    // structures is refused.
    bool Deep() const { return m_path.size() >= static_cast<size_t>(JSON_MAX_DEPTH); }

    std::string& m_out;
    // Maps, lists and arrays now being written, outermost first; the pointers are only compared.
    // Each push needs its pop, on failure too.
    std::vector<const void*> m_path;
};
}  // namespace

bool JsonWrite_Direct(DsMap* map, std::string* out)
{
    // Built apart from *out, which is assigned only after the whole map succeeded.
    std::string text;
    text.reserve(256);
    if (!DirectWriter(&text).Map(map)) return false;
    *out = std::move(text);
    return true;
}
