/*
 * Gives scripts string objects: how one is built from a value, how its characters are read by
 * index, and the methods such objects share. The text methods turn the receiver, and any argument
 * needed as text, into UTF-8 with ReceiverText and ArgumentText, and return at once with an
 * exception pending when that fails. They then work on the bytes, on code points or on a temporary
 * C_UTF16String and write result. JS_InitString sets JS_StringPrototype, which JS_String_Construct
 * links into the objects it makes. JS_String_GetOwnProperty depends on the UTF-16 copy that the
 * constructor stores.
 */
#include "Code/Object/JS_String.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Base/UTF8.h"
#include "Code/Code_Value.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_Text.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"

KVObjectBase* JS_StringPrototype = nullptr;

namespace {
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr uint32_t kAllFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// The longest text concat and replace make: far beyond what a game needs,
// and a bound on the work one call can ask for ("$`" patterns multiply it).
constexpr size_t kMaxTextBytes = size_t{1} << 28;

template <typename F>
void* RoutinePointer(F routine)
{
    return reinterpret_cast<void*>(routine);
}

KVObjectBase* Receiver(CInstance* self) { return reinterpret_cast<KVObjectBase*>(self); }

// The old value of out is released before the copy is made, so text must not point into it. The
// copy ends at the first zero byte.
void SetText(ScriptValue* out, const char* text)
{
    ScriptValue_SetUndefined(out);
    ScriptValue_InitString(out, text);
}

// ToString of a value into text; false (TypeError raised unless an exception
// is pending already) when it fails.
bool TextOf(const ScriptValue* value, std::string* text)
{
    ScriptValue converted = ScriptValue_Undefined();
    const int status = JS_ConvertToString(&converted, value);
    if (status == JS_CONVERTED) {
        const char* t = ScriptValue_StringText(&converted);
        text->assign(t ? t : "");
    } else if (status == JS_FAILED) {
        JS_RaiseTypeError("NoMessage");
    }
    ScriptValue_SetUndefined(&converted);
    return status == JS_CONVERTED;
}

// The receiver's text: ToString of the receiver as an object value.
bool ReceiverText(CInstance* self, std::string* text)
{
    if (!self) {
        JS_RaiseTypeError("NoMessage");
        return false;
    }
    ScriptValue receiver = ScriptValue_Undefined();
    receiver.obj = Receiver(self);
    receiver.kind = VALUE_OBJECT;
    return TextOf(&receiver, text);
}

// Argument i's text; an absent argument reads as undefined.
bool ArgumentText(int argc, ScriptValue* args, int i, std::string* text)
{
    const ScriptValue undefined = ScriptValue_Undefined();
    return TextOf(i < argc ? &args[i] : &undefined, text);
}

// The result stays a double, because an argument may be infinite or beyond int32_t; Clamp, FromEnd
// and UnitAt test the range before they cast.
double IntegerArgument(int argc, ScriptValue* args, int i)
{
    const ScriptValue undefined = ScriptValue_Undefined();
    return JS_ConvertToInteger(i < argc ? &args[i] : &undefined);
}

// A position clamped to 0 .. length.
int32_t Clamp(double position, int32_t length)
{
    // Written as a negated test so that NaN, which fails every ordering comparison, also gives 0.
    // With length 5, position 7 gives 5 and -1 gives 0.
    if (!(position > 0)) return 0;
    return position >= length ? length : static_cast<int32_t>(position);
}

// slice's position: a negative one counts from the end.
int32_t FromEnd(double position, int32_t length)
{
    // With length 5, -2 becomes 3, while -9 becomes -4, which Clamp raises to 0.
    return position < 0 ? Clamp(length + position, length) : Clamp(position, length);
}

// The code unit at position; 0 outside the text.
uint16_t UnitAt(const std::string& text, double position)
{
    return position >= 0 && position <= INT32_MAX ? UTF8_CodeUnitAt(text.c_str(), static_cast<int64_t>(position)) : 0;
}

// Null for an object that has no UTF-16 copy, such as String.prototype, which JS_InitString builds
// without one. The property keeps ownership, so the pointer must not be deleted or kept longer
// than the object.
const C_UTF16String* UnitsOf(KVObjectBase* object)
{
    const CVariableListNode* node = object->m_properties ? object->m_properties->Find("[[PrimitiveValue_UTF16]]") : nullptr;
    return node && node->value.Kind() == VALUE_PTR ? static_cast<const C_UTF16String*>(node->value.ptr) : nullptr;
}

// The name is the decimal text of a non-negative integer, as ToInteger reads it.
bool CanonicalIndex(const char* name, double* index)
{
    ScriptValue key = ScriptValue_Undefined();
    ScriptValue_InitString(&key, name);
    // The name counts only if turning the number back into text gives the same name. "7" passes;
    // "07" comes back as "7" and fails, and so does "-7", whose sign fabs drops.
    const double n = std::fabs(JS_ConvertToInteger(&key));
    ScriptValue_SetUndefined(&key);
    ScriptValue number = ScriptValue_Real(n);
    ScriptValue text = ScriptValue_Undefined();
    JS_ConvertToString(&text, &number);
    const char* t = ScriptValue_StringText(&text);
    const bool same = t && std::strcmp(t, name) == 0;
    ScriptValue_SetUndefined(&text);
    *index = n;
    return same;
}

// Every code point through a case mapping.
template <typename Map>
void MapCase(ScriptValue* result, CInstance* self, Map map)
{
    std::string text;
    if (!ReceiverText(self, &text)) return;
    std::string mapped;
    mapped.reserve(text.size());
    // Decoding gives 0 at the text's end, which ends the loop. Each code point maps to exactly one
    // other, though its byte length may change.
    for (const char* p = text.c_str(); uint32_t c = UTF8_DecodeCodePoint(&p);)
        UTF8_AppendCodePoint(&mapped, static_cast<uint32_t>(map(static_cast<utf8proc_int32_t>(c))));
    SetText(result, mapped.c_str());
}

bool IsTrimmed(uint32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// The replacement text with its "$" patterns expanded; false when it would
// pass the longest string.
bool ExpandReplacement(const std::string& pattern, const std::string& source, size_t at, size_t matched,
                       std::string* out)
{
    // at + matched must not pass the source's end, or the unsigned subtraction for after wraps
    // round.
    const size_t before = at, after = source.size() - at - matched;
    size_t total = before + after;
    // A first pass only adds up lengths, so an oversized result is refused before memory is taken
    // for it. For source "abc", a match of "b" and pattern "[$`]", total starts at 2 and gains 1
    // for each of "[", "$`" and "]", giving the 5 bytes of "a[a]c".
    for (size_t i = 0; i < pattern.size(); ++i) {
        size_t piece = 1;
        if (pattern[i] == '$' && i + 1 < pattern.size()) {
            const char next = pattern[++i];
            piece = next == '$' ? 1 : next == '&' ? matched : next == '`' ? before : next == '\'' ? after : 2;
        }
        total += piece;
        if (total > kMaxTextBytes) return false;
    }
    out->reserve(total);
    out->append(source, 0, at);
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "$" that ends the pattern has nothing to pair with and is copied as it is; the first
        // pass counted it as 1.
        if (pattern[i] != '$' || i + 1 == pattern.size()) {
            out->push_back(pattern[i]);
            continue;
        }
        const char next = pattern[++i];
        switch (next) {
        case '$': out->push_back('$'); break;
        case '&': out->append(source, at, matched); break;
        case '`': out->append(source, 0, at); break;
        case '\'': out->append(source, at + matched, std::string::npos); break;
        default:
            out->push_back('$');
            out->push_back(next);
            break;
        }
    }
    out->append(source, at + matched, std::string::npos);
    return true;
}

// The piece is a stretch of a longer text with no zero byte at its end, so a std::string cuts it
// out first.
bool AppendText(KVObjectBase* array, const char* text, size_t length)
{
    ScriptValue piece = ScriptValue_Undefined();
    ScriptValue_InitString(&piece, std::string(text, length).c_str());
    const bool stored = JS_Array_Append(array, &piece);
    ScriptValue_SetUndefined(&piece);
    return stored;
}
}  // namespace

// ------------------------------------------------------------------ objects

QS_BUILTIN(JS_String_Construct)
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* object = made.obj;
    object->AddString("[[Class]]", "String", 0);
    if (JS_StringPrototype) object->AddObject("[[Prototype]]", JS_StringPrototype, 0);
    object->AddPointer("[[GetOwnProperty]]", RoutinePointer(JS_String_GetOwnProperty), 0);
    // result takes over made by plain copy, so made is not released. This happens before the
    // argument is converted: when that fails, result already holds an object with no
    // [[PrimitiveValue]].
    ScriptValue_SetUndefined(result);
    *result = made;

    std::string text;
    if (argc > 0) {
        ScriptValue converted = ScriptValue_Undefined();
        const int status = JS_ConvertToString(&converted, &args[0]);
        if (status == JS_FAILED) JS_RaiseTypeError("Could not convert argument to a string in new String");
        const char* t = status == JS_CONVERTED ? ScriptValue_StringText(&converted) : nullptr;
        text.assign(t ? t : "");
        ScriptValue_SetUndefined(&converted);
        if (status != JS_CONVERTED) return;
    }
    object->AddString("[[PrimitiveValue]]", text.c_str(), 0);
    auto* units = new C_UTF16String(text.c_str());
    object->AddPointer("[[PrimitiveValue_UTF16]]", units, VALUE_FLAG_OWNED_PTR);
    // Fresh names: inserted without the look-up of the adders, which would
    // make a long text's object cost the square of its length.
    char name[16];
    for (int32_t i = 0; i < units->m_length; ++i) {
        std::snprintf(name, sizeof name, "%d", i);
        CVariableListNode* node = CVariableList::NewNameNode(name);
        // The cell stays undefined, which JS_String_GetOwnProperty takes as the sign to fetch the
        // character. A character above U+FFFF takes two units, so a text of one such character
        // gets the names 0 and 1 and a length of 2.
        node->value = ScriptValue_Undefined();
        node->value.flags = kAllFlags;
        object->m_properties->Insert(node);
    }
    object->AddReal("length", units->m_length, 0);
}

void JS_String_GetOwnProperty(KVObjectBase* object, ScriptValue* out, const char* name)
{
    // The ordinary look-up goes first, so a property with a real value, such as length, is
    // returned as it is. A placeholder comes back undefined and goes on to the character below.
    JS_DefaultGetOwnProperty(object, out, name);
    if (out->Kind() != VALUE_UNSET && out->Kind() != VALUE_UNDEFINED) return;
    ScriptValue_SetUndefined(out);
    out->kind = VALUE_UNSET;
    double index = 0;
    const C_UTF16String* units = UnitsOf(object);
    // An index at or past the text's end holds no character: it is absent
    // (reading it gives undefined), not a property holding undefined.
    if (!units || !CanonicalIndex(name, &index) || index >= units->m_length) return;
    // The cast is reached only with an index below m_length, so it fits. The character is given as
    // enumerable but not writable, whatever flags its placeholder has.
    units->ToUTF8Range(out, static_cast<int32_t>(index), 1);
    out->flags = VALUE_FLAG_ENUMERABLE;
}

// ------------------------------------------------------------------ methods

QS_BUILTIN(JS_String_toString)
{
    // The class is checked here instead of calling ReceiverText, because ToString of an object
    // calls its toString method and would lead back into this one.
    KVObjectBase* object = Receiver(self);
    if (!object || !JS_HasClass(object, "String")) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    const CVariableListNode* node = object->m_properties->Find("[[PrimitiveValue]]");
    ScriptValue_SetUndefined(result);
    // An object whose construction stopped at a failed conversion has no stored text and reads as
    // empty.
    if (node) result->Assign(node->value);
    else ScriptValue_InitString(result, "");
    result->flags = 0;
}

QS_BUILTIN(JS_String_charAt)
{
    std::string text;
    if (!ReceiverText(self, &text)) return;
    const uint16_t unit = UnitAt(text, IntegerArgument(argc, args, 0));
    SetText(result, UTF16_ToUTF8(&unit, 1).c_str());
}

QS_BUILTIN(JS_String_charCodeAt)
{
    std::string text;
    if (!ReceiverText(self, &text)) return;
    ScriptValue_SetReal(result, UnitAt(text, IntegerArgument(argc, args, 0)));
}

QS_BUILTIN(JS_String_concat)
{
    std::string text, piece;
    if (!ReceiverText(self, &text)) return;
    for (int i = 0; i < argc; ++i) {
        if (!ArgumentText(argc, args, i, &piece)) return;
        if (text.size() + piece.size() > kMaxTextBytes) {
            JS_RaiseRangeError("Invalid string length");
            return;
        }
        text += piece;
    }
    SetText(result, text.c_str());
}

QS_BUILTIN(JS_String_indexOf)
{
    std::string text, needle;
    if (!ReceiverText(self, &text) || !ArgumentText(argc, args, 0, &needle)) return;
    // Both texts are compared as UTF-16 so that the answer counts code units: "a" in "éa" is at
    // byte 2 but at unit 1.
    const C_UTF16String s(text.c_str()), t(needle.c_str());
    const int32_t start = argc >= 2 ? Clamp(IntegerArgument(argc, args, 1), s.m_length) : 0;
    ScriptValue_SetReal(result, s.IndexOf(&t, start));
}

QS_BUILTIN(JS_String_lastIndexOf)
{
    std::string text, needle;
    if (!ReceiverText(self, &text) || !ArgumentText(argc, args, 0, &needle)) return;
    const C_UTF16String s(text.c_str()), t(needle.c_str());
    const double position = argc >= 2 ? IntegerArgument(argc, args, 1) : s.m_length;
    // The last place where the needle still fits, which keeps memcmp inside the text. For "abcabc"
    // and "bc" this is 6 - 2 = 4, and the walk back finds it there at once. A needle longer than
    // the text makes start negative, so the loop does not run and the answer stays -1.
    const double start = std::fmin(position, static_cast<double>(s.m_length) - t.m_length);
    int32_t found = -1;
    for (auto k = static_cast<int32_t>(start); start >= 0 && k >= 0; --k) {
        if (std::memcmp(s.m_chars + k, t.m_chars, sizeof(uint16_t) * static_cast<size_t>(t.m_length)) == 0) {
            found = k;
            break;
        }
    }
    ScriptValue_SetReal(result, found);
}

QS_BUILTIN(JS_String_localeCompare)
{
    std::string text, compared;
    if (!ReceiverText(self, &text) || !ArgumentText(argc, args, 0, &compared)) return;
    // Plain byte order, with no locale rules: "B" (0x42) sorts before "a" (0x61). Only the sign of
    // strcmp is defined, so it is brought to -1, 0 or 1.
    const int order = std::strcmp(text.c_str(), compared.c_str());
    ScriptValue_SetReal(result, order < 0 ? -1 : order > 0 ? 1 : 0);
}

QS_BUILTIN(JS_String_replace)
{
    std::string source, search;
    if (!ReceiverText(self, &source) || !ArgumentText(argc, args, 0, &search)) return;
    // The search is plain text and only its first occurrence is replaced. An empty one is found at
    // 0, so the replacement goes in front.
    const size_t at = source.find(search);
    if (at == std::string::npos) {
        SetText(result, source.c_str());
        return;
    }
    std::string replacement;
    if (argc >= 2 && JS_IsCallable(&args[1])) {
        // The function gets the matched text, its position and the whole source. The position is a
        // byte offset, so an "é" ahead of the match counts as 2.
        ScriptValue callArgs[3] = {ScriptValue_Undefined(), ScriptValue_Real(static_cast<double>(at)),
                                   ScriptValue_Undefined()};
        ScriptValue_InitString(&callArgs[0], search.c_str());
        ScriptValue_InitString(&callArgs[2], source.c_str());
        ScriptValue called = ScriptValue_Undefined();
        const int status = JS_CallFunction(Receiver(self), &called, args[1].obj, 3, callArgs);
        const bool converted = status == JS_CONVERTED && TextOf(&called, &replacement);
        ScriptValue_SetUndefined(&called);
        for (ScriptValue& v : callArgs) ScriptValue_SetUndefined(&v);
        if (!converted) return;
        // search was found in source, so it is no longer than source and the subtraction cannot
        // wrap.
        if (source.size() + replacement.size() - search.size() > kMaxTextBytes) {
            JS_RaiseRangeError("Invalid string length");
            return;
        }
        SetText(result, (source.substr(0, at) + replacement + source.substr(at + search.size())).c_str());
        return;
    }
    std::string pattern, built;
    // A missing replacement reads as undefined, so "abc".replace("b") gives "aundefinedc".
    if (!ArgumentText(argc, args, 1, &pattern)) return;
    if (!ExpandReplacement(pattern, source, at, search.size(), &built)) {
        JS_RaiseRangeError("Invalid string length");
        return;
    }
    SetText(result, built.c_str());
}

QS_BUILTIN(JS_String_slice)
{
    std::string text;
    if (!ReceiverText(self, &text)) return;
    const C_UTF16String s(text.c_str());
    // For "hello", slice(-3, -1) gives start 2 and end 4, which is "ll".
    const int32_t start = FromEnd(IntegerArgument(argc, args, 0), s.m_length);
    const bool toEnd = argc < 2 || args[1].Kind() == VALUE_UNDEFINED;
    const int32_t end = toEnd ? s.m_length : FromEnd(IntegerArgument(argc, args, 1), s.m_length);
    // An end at or before the start gives empty text; the bounds are not swapped as in substring.
    s.ToUTF8Range(result, start, end > start ? end - start : 0);
}

QS_BUILTIN(JS_String_substring)
{
    std::string text;
    if (!ReceiverText(self, &text)) return;
    const C_UTF16String s(text.c_str());
    int32_t start = Clamp(IntegerArgument(argc, args, 0), s.m_length);
    const bool toEnd = argc < 2 || args[1].Kind() == VALUE_UNDEFINED;
    int32_t end = toEnd ? s.m_length : Clamp(IntegerArgument(argc, args, 1), s.m_length);
    // On "hello", substring(4, 1) becomes units 1 up to 4 and gives "ell". Without the swap the
    // length passed below would be negative.
    if (end < start) std::swap(start, end);
    s.ToUTF8Range(result, start, end - start);
}

QS_BUILTIN(JS_String_split)
{
    std::string text, separator;
    if (!ReceiverText(self, &text)) return;
    double limit = 4294967296.0;   // none
    if (argc >= 2) {
        ScriptValue n = ScriptValue_Real(0);
        if (JS_ConvertToUint32(&n, &args[1]) != JS_CONVERTED) {
            JS_RaiseTypeError("NoMessage");
            return;
        }
        limit = n.real;
    }
    if (argc >= 1 && !ArgumentText(argc, args, 0, &separator)) return;
    ScriptValue made = ScriptValue_Undefined();
    JS_NewArrayObject(&made, nullptr, nullptr, 0, nullptr);
    if (made.Kind() != VALUE_OBJECT) return;
    KVObjectBase* array = made.obj;
    ScriptValue_SetUndefined(result);
    *result = made;
    if (limit == 0) return;
    if (argc == 0) {
        AppendText(array, text.c_str(), text.size());
        return;
    }
    // Splitting empty text by an empty separator gives no pieces; by any other separator it gives
    // one empty piece.
    if (text.empty()) {
        if (!separator.empty()) AppendText(array, "", 0);
        return;
    }
    // The text is walked by whole characters, as string_char_at counts
    // them: a piece never ends inside a character, so each one is text.
    const char* s = text.c_str();
    const char* end = s + text.size();
    size_t pieceStart = 0;
    double count = 0;
    for (size_t at = 0; at < text.size();) {
        // An empty separator matches between characters but not where a piece starts, or at would
        // never advance. For "abc" it matches at 1 and 2, and the last piece "c" is added after
        // the loop.
        const bool match = separator.empty() ? at != pieceStart
                                             : text.compare(at, separator.size(), separator) == 0;
        if (!match) {
            const char* next = s + at;
            UTF8_DecodeAdvanceN(&next, end);
            // The fallback of one byte guarantees progress even if the decoder does not move.
            at = next > s + at ? static_cast<size_t>(next - s) : at + 1;
            continue;
        }
        if (!AppendText(array, s + pieceStart, at - pieceStart)) return;
        at += separator.size();
        pieceStart = at;
        // Reaching the limit also leaves out the rest of the text: "a,b,c" with limit 2 gives "a"
        // and "b".
        if (++count >= limit) return;
    }
    // What follows the last separator is a piece even when empty, so "a," gives "a" and "".
    AppendText(array, s + pieceStart, text.size() - pieceStart);
}

QS_BUILTIN(JS_String_toLowerCase)
{
    MapCase(result, self, utf8proc_tolower);
}

QS_BUILTIN(JS_String_toUpperCase)
{
    // The sharp s has no single-letter upper case in the character database;
    // the library maps it to the capital sharp s all the same.
    MapCase(result, self, [](utf8proc_int32_t c) { return c == 0xDF ? c : utf8proc_toupper(c); });
}

QS_BUILTIN(JS_String_trim)
{
    std::string text;
    if (!ReceiverText(self, &text)) return;
    const char* p = text.c_str();
    // One forward pass finds both ends: first is set at the first kept character and last moves
    // past each one. For " a b " they end as 1 and 4, so three bytes from 1 give "a b".
    size_t first = std::string::npos, last = 0;
    for (const char* at = p;;) {
        const char* begin = at;
        const uint32_t c = UTF8_DecodeCodePoint(&at);
        if (c == 0) break;
        if (IsTrimmed(c)) continue;
        if (first == std::string::npos) first = static_cast<size_t>(begin - p);
        last = static_cast<size_t>(at - p);
    }
    SetText(result, first == std::string::npos ? "" : text.substr(first, last - first).c_str());
}

QS_BUILTIN(JS_String_fromCharCode)
{
    // The units are collected first and converted together, so a surrogate pair given as two
    // arguments can become one character.
    std::u16string units;
    for (int i = 0; i < argc; ++i) {
        ScriptValue n = ScriptValue_Real(0);
        JS_ConvertToNumber(&n, &args[i]);
        const double d = n.Kind() == VALUE_REAL && std::isfinite(n.real) ? std::trunc(n.real) : 0.0;
        // Wraps to 16 bits as ToUint16 does: 65601 gives 65, which is "A", and -1 gives 65535.
        // fmod keeps the sign of its first operand, hence the added 65536.
        const double wrapped = std::fmod(d, 65536.0);
        units.push_back(static_cast<char16_t>(wrapped < 0 ? wrapped + 65536.0 : wrapped));
    }
    static_assert(sizeof(char16_t) == sizeof(uint16_t));
    SetText(result, UTF16_ToUTF8(reinterpret_cast<const uint16_t*>(units.data()), static_cast<int32_t>(units.size())).c_str());
}

// ------------------------------------------------------------------ set-up

void JS_InitString()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* prototype = made.obj;
    prototype->AddString("[[Class]]", "[[String]]", 0);
    prototype->AddReal("length", 0, 0);
    prototype->AddString("[[PrimitiveValue]]", "", 0);
    JS_StringPrototype = prototype;
    struct Method {
        const char* name;
        BuiltinRoutine routine;
        int32_t length;
    };
    static const Method kMethods[] = {
        {"toString", JS_String_toString, 0},       {"valueOf", JS_String_toString, 0},
        {"charAt", JS_String_charAt, 1},           {"charCodeAt", JS_String_charCodeAt, 1},
        {"concat", JS_String_concat, 1},           {"indexOf", JS_String_indexOf, 1},
        {"lastIndexOf", JS_String_lastIndexOf, 1}, {"localeCompare", JS_String_localeCompare, 1},
        {"match", JS_Unimplemented, 1},            {"replace", JS_String_replace, 1},
        {"search", JS_Unimplemented, 1},           {"slice", JS_String_slice, 2},
        {"split", JS_String_split, 2},             {"substring", JS_String_substring, 2},
        {"toLowerCase", JS_String_toLowerCase, 0}, {"toLocaleLowerCase", JS_Unimplemented, 0},
        {"toUpperCase", JS_String_toUpperCase, 0}, {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", JS_String_trim, 0},
    };
    for (const Method& m : kMethods) JS_AddNativeMethod(prototype, m.name, m.routine, m.length, kMethodFlags);
    KVObjectBase* constructor = JS_NewNativeFunction(JS_String_Call, 1, false);
    constructor->AddPointer("[[Construct]]", RoutinePointer(JS_String_Construct), 0);
    // Flags of 0 make this one read-only and fixed, unlike the methods on the prototype.
    JS_AddNativeMethod(constructor, "fromCharCode", JS_String_fromCharCode, 1, 0);
    JS_SetConstructorPrototype(constructor, prototype, 0);
    prototype->AddObject("constructor", constructor, 0);
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("String", constructor, 0);
}
