// Fuzzes the byte-wise String methods: the input is a receiver text, a
// search text and a replacement text separated by NUL bytes. replace gives
// the receiver unchanged when the search text is absent, and split's pieces
// joined by the separator give the receiver back.
#include <cstdint>
#include <cstring>
#include <string>

#include "Base/ErrorReport.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Main.h"
#include "Runner/Runner_ObjectModel.h"
#include "Code/Object/JS_String.h"
#include "Code/ObjectBase.h"
#include "GameData/GameHeader.h"
#include "Variable/Variable_Value.h"
#include "FuzzEntry.h"

namespace {
bool SetUp()
{
    ObjectMode = true;
    WatchEvaluating = true;   // a raised error ends the call instead of the process
    Variable_SetCounts(0, 0, 0);
    Variable_CreateGlobalObject();
    JS_InitBuiltInObjects();
    return true;
}

ScriptValue Text(const std::string& text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text.c_str());
    return v;
}

std::string TextOf(const ScriptValue& v)
{
    const char* text = v.Kind() == VALUE_STRING ? ScriptValue_StringText(&v) : nullptr;
    return text ? text : "";
}

// The pieces of an Array of strings joined by separator.
std::string Joined(const ScriptValue& array, const std::string& separator)
{
    KVObjectBase* store = array.Kind() == VALUE_OBJECT ? JS_Array_Store(array.obj) : nullptr;
    if (!store) __builtin_trap();
    std::string out;
    for (int32_t i = 0; i < store->m_slotCount; ++i) out += (i ? separator : "") + TextOf(*store->SlotAt(i));
    return out;
}
}  // namespace

static int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    (void)ready;
    // Texts end at a NUL: the three parts are what lies between them.
    std::string parts[3];
    size_t at = 0;
    for (std::string& part : parts) {
        if (at > size) break;
        const char* begin = reinterpret_cast<const char*>(data) + at;
        const size_t n = strnlen(begin, size - at);
        part.assign(begin, n);
        at += n + 1;
    }
    ScriptValue receiver = Text(parts[0]);
    ScriptValue object = ScriptValue_Undefined();
    JS_String_Construct(&object, nullptr, nullptr, 1, &receiver);
    auto* self = reinterpret_cast<CInstance*>(object.obj);

    ScriptValue args[2] = {Text(parts[1]), Text(parts[2])};
    ScriptValue replaced = ScriptValue_Undefined();
    JS_String_replace(&replaced, self, nullptr, 2, args);
    if (parts[0].find(parts[1]) == std::string::npos && TextOf(replaced) != parts[0]) __builtin_trap();
    ScriptValue pieces = ScriptValue_Undefined();
    JS_String_split(&pieces, self, nullptr, 1, args);
    if (!parts[0].empty() && !parts[1].empty() && Joined(pieces, parts[1]) != parts[0]) __builtin_trap();
    ScriptValue limited = ScriptValue_Undefined();
    ScriptValue limitArgs[2] = {Text(parts[2]), ScriptValue_Real(static_cast<double>(size % 5))};
    JS_String_split(&limited, self, nullptr, 2, limitArgs);
    if (JS_Array_Store(limited.obj)->m_slotCount > static_cast<int32_t>(size % 5)) __builtin_trap();

    for (ScriptValue* v : {&receiver, &args[0], &args[1], &replaced, &limitArgs[0]}) ScriptValue_SetUndefined(v);
    JS_DropPendingException();
    GC_Collect();
    return 0;
}

QS_FUZZ_TARGET(JS_String, nullptr, TestOneInput);
