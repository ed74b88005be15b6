#include "DataStructure/DS_JsonRead.h"

#include <charconv>
#include <new>
#include <string>
#include <vector>

#include "Base/UTF8.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Json.h"
#include "DataStructure/DS_JsonValues.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"

namespace {
// Plain JSON straight into maps and lists. Members and elements wait on one
// stack until their structure closes, so that each map is made with its
// final bucket count and each list with its final size, and structures take
// their handles in the order the tree reader gives them (inner first, in
// document order). Anything the tree reader might read differently (repeated
// member names, \u0000, lone surrogates, integers past 18 digits, numbers
// out of range, control bytes in strings, other spaces, trailing text, too
// deep nesting) stops the reader, and everything it made is destroyed, which
// leaves the handle tables as they were.
class DirectReader {
public:
    explicit DirectReader(const char* text) : m_at(text) {}
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;
    ~DirectReader()
    {
        for (ScriptValue& value : m_stack) Json_Discard(&value);
    }

    bool Document(int32_t* handle)
    {
        SkipSpace();
        if (*m_at != '{') return false;
        ++m_at;
        DsMap* map = nullptr;
        if (!Object(1, DsMap::DEFAULT_BUCKETS, &map)) return false;
        SkipSpace();
        if (*m_at) {
            delete map;
            return false;
        }
        *handle = Json_Publish(DsMapTable, map);
        return true;
    }

private:
    void SkipSpace()
    {
        while (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t') ++m_at;
    }

    // A value after its first character was seen; a null is VALUE_NULL.
    // *out is set only on success.
    bool Value(ScriptValue* out, int32_t depth)
    {
        switch (*m_at) {
        case '{': {
            ++m_at;
            DsMap* map = nullptr;
            if (!Object(depth + 1, 0, &map)) return false;
            *out = ScriptValue_Real(Json_Publish(DsMapTable, map));
            DsValue_MarkNested(out, KIND_NESTED_MAP);
            return true;
        }
        case '[': {
            ++m_at;
            CDS_List* list = nullptr;
            if (!List(depth + 1, &list)) return false;
            *out = ScriptValue_Real(Json_Publish(DsListTable, list));
            DsValue_MarkNested(out, KIND_NESTED_LIST);
            return true;
        }
        case '"': ++m_at; return String(out);
        case 't': return Word("true", ScriptValue_Real(1.0), out);
        case 'f': return Word("false", ScriptValue_Real(0.0), out);
        case 'n': {
            ScriptValue null = ScriptValue_Undefined();
            null.kind = VALUE_NULL;
            return Word("null", null, out);
        }
        default: return Number(out);
        }
    }

    bool Word(const char* word, ScriptValue value, ScriptValue* out)
    {
        const char* at = m_at;
        for (; *word; ++word, ++at)
            if (*at != *word) return false;
        m_at = at;
        *out = value;
        return true;
    }

    // After the '{'. Members are checked in full before the map is made.
    bool Object(int32_t depth, int32_t buckets, DsMap** out)
    {
        if (depth > JSON_MAX_DEPTH) return false;
        const size_t start = m_stack.size();
        SkipSpace();
        if (*m_at == '}') {
            ++m_at;
        } else {
            for (;;) {
                ScriptValue key = ScriptValue_Undefined(), value;
                if (*m_at != '"') return false;
                ++m_at;
                if (!String(&key)) return false;
                m_stack.push_back(key);
                SkipSpace();
                if (*m_at != ':') return false;
                ++m_at;
                SkipSpace();
                if (!Value(&value, depth)) return false;
                m_stack.push_back(value);
                const After after = Next('}');
                if (after == After::Fault) return false;
                if (after == After::Closed) break;
            }
        }
        // Sized by the members it keeps, as the same content read again is.
        int32_t kept = 0;
        for (size_t i = start + 1; i < m_stack.size(); i += 2) kept += m_stack[i].Kind() != VALUE_NULL;
        auto* map = new (std::nothrow) DsMap(buckets > 0 ? buckets : Json_NestedBuckets(kept));
        if (!map) return false;
        map->Reserve(kept);
        // A null member is left out, but its name goes in for a moment so a
        // repeat of it is seen; the tree reader keeps one member per name.
        bool nulls = false;
        for (size_t i = start; i < m_stack.size(); i += 2) {
            ScriptValue* key = &m_stack[i];
            ScriptValue* value = &m_stack[i + 1];
            if (!map->Add(key, value)) {
                delete map;
                return false;
            }
            if (value->Kind() == VALUE_NULL) {
                nulls = true;
                continue;
            }
            ScriptValue_SetUndefined(value);
            ScriptValue_SetUndefined(key);
        }
        for (size_t i = start; nulls && i < m_stack.size(); i += 2) {
            if (m_stack[i + 1].Kind() != VALUE_NULL) continue;
            map->Delete(&m_stack[i]);
            ScriptValue_SetUndefined(&m_stack[i]);
            ScriptValue_SetUndefined(&m_stack[i + 1]);
        }
        m_stack.resize(start);
        *out = map;
        return true;
    }

    // After the '['; a null element is the real 0.
    bool List(int32_t depth, CDS_List** out)
    {
        if (depth > JSON_MAX_DEPTH) return false;
        const size_t start = m_stack.size();
        SkipSpace();
        if (*m_at == ']') {
            ++m_at;
        } else {
            for (;;) {
                ScriptValue value;
                if (!Value(&value, depth)) return false;
                if (value.Kind() == VALUE_NULL) value = ScriptValue_Real(0.0);
                m_stack.push_back(value);
                const After after = Next(']');
                if (after == After::Fault) return false;
                if (after == After::Closed) break;
            }
        }
        auto* list = new (std::nothrow) CDS_List();
        if (!list) return false;
        const size_t count = m_stack.size() - start;
        list->Reserve(static_cast<int32_t>(count));
        for (size_t i = start; i < m_stack.size(); ++i) {
            list->Add(&m_stack[i]);
            ScriptValue_SetUndefined(&m_stack[i]);
        }
        m_stack.resize(start);
        *out = list;
        return true;
    }

    enum class After { Fault, More, Closed };

    // After an entry: past its ',' and the spaces behind (a close right
    // there is the tree reader's), or past the close.
    After Next(char close)
    {
        SkipSpace();
        if (*m_at == close) {
            ++m_at;
            return After::Closed;
        }
        if (*m_at != ',') return After::Fault;
        ++m_at;
        SkipSpace();
        return *m_at == close ? After::Fault : After::More;
    }

    // After the opening quote.
    bool String(ScriptValue* out)
    {
        *out = ScriptValue_Undefined();
        const char* start = m_at;
        while (Plain(*m_at)) ++m_at;
        if (*m_at == '"') {
            m_texts.Make(out, start, static_cast<size_t>(m_at - start));
            ++m_at;
            return true;
        }
        m_text.assign(start, m_at);
        while (*m_at != '"') {
            if (Plain(*m_at)) {
                m_text += *m_at++;
                continue;
            }
            if (*m_at != '\\') return false;
            const char escape = m_at[1];
            m_at += 2;
            switch (escape) {
            case '"': m_text += '"'; break;
            case '\\': m_text += '\\'; break;
            case '/': m_text += '/'; break;
            case 'b': m_text += '\b'; break;
            case 'f': m_text += '\f'; break;
            case 'n': m_text += '\n'; break;
            case 'r': m_text += '\r'; break;
            case 't': m_text += '\t'; break;
            case 'u':
                if (!CodePoint()) return false;
                break;
            default: return false;
            }
        }
        ++m_at;
        m_texts.Make(out, m_text.data(), m_text.size());
        return true;
    }

    static bool Plain(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\'; }

    // Four hex digits; -1 when they are not.
    static int32_t Hex4(const char* at)
    {
        int32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = at[i];
            int32_t digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return -1;
            code = code * 16 + digit;
        }
        return code;
    }

    // After "\u": a code point other than 0, a surrogate pair whole, as UTF-8.
    bool CodePoint()
    {
        int32_t code = Hex4(m_at);
        if (code <= 0 || (code >= 0xDC00 && code < 0xE000)) return false;
        m_at += 4;
        if (code >= 0xD800 && code < 0xDC00) {
            if (m_at[0] != '\\' || m_at[1] != 'u') return false;
            const int32_t low = Hex4(m_at + 2);
            if (low < 0xDC00 || low >= 0xE000) return false;
            m_at += 6;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        char bytes[4];
        char* cursor = bytes;
        UTF8_EncodeChar(&cursor, static_cast<uint32_t>(code));
        m_text.append(bytes, cursor);
        return true;
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; an integer through
    // int64 as the tree reader takes it, so "-0" is 0.
    bool Number(ScriptValue* out)
    {
        const char* start = m_at;
        const char* at = m_at;
        if (*at == '-') ++at;
        const char* digits = at;
        if (*at == '0')
            ++at;
        else if (Digit(*at))
            while (Digit(*at)) ++at;
        else
            return false;
        const char* integerEnd = at;
        bool real = false;
        if (*at == '.') {
            ++at;
            if (!Digit(*at)) return false;
            while (Digit(*at)) ++at;
            real = true;
        }
        if (*at == 'e' || *at == 'E') {
            ++at;
            if (*at == '+' || *at == '-') ++at;
            if (!Digit(*at)) return false;
            while (Digit(*at)) ++at;
            real = true;
        }
        if (real) {
            double d = 0.0;
            const auto [end, error] = std::from_chars(start, at, d);
            if (error != std::errc() || end != at) return false;
            *out = ScriptValue_Real(d);
        } else {
            if (integerEnd - digits > 18) return false;
            int64_t n = 0;
            const auto [end, error] = std::from_chars(start, at, n);
            if (error != std::errc() || end != at) return false;
            *out = Json_IntegerValue(n);
        }
        m_at = at;
        return true;
    }

    const char* m_at;
    std::vector<ScriptValue> m_stack;
    std::string m_text;
    JsonTexts m_texts;
};
}  // namespace

bool JsonRead_Direct(const char* text, int32_t* handle)
{
    DsMutexLock lock;
    return DirectReader(text).Document(handle);
}
