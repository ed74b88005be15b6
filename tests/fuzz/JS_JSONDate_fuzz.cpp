// Fuzzes the object model's text readers: JSON.parse and Date.parse on any
// text. Whatever parse makes is stringified again; Date.parse gives a number
// and, when it is a time value, toISOString's text of it parses back to it.
#include <cmath>
#include <cstdint>
#include <string>

#include "Base/ErrorReport.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Date.h"
#include "Code/Object/JS_Main.h"
#include "DataStructure/DS_JsonObject.h"
#include "GameData/GameHeader.h"
#include "Runner/Runner_ObjectModel.h"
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
}  // namespace

static int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScriptValue in = ScriptValue_Undefined();
    ScriptValue_InitString(&in, text.c_str());
    ScriptValue parsed = ScriptValue_Undefined();
    JS_JSON_parse(&parsed, nullptr, nullptr, 1, &in);
    ScriptValue written = ScriptValue_Undefined();
    JS_JSON_stringify(&written, nullptr, nullptr, 1, &parsed);
    if (parsed.Kind() == VALUE_OBJECT && written.Kind() != VALUE_STRING) __builtin_trap();

    const double time = JS_Date_ParseText(text.c_str());
    char iso[64];
    if (std::isfinite(time) && std::fabs(time) <= 8.64e15 && JS_Date_ISOText(time, iso, sizeof iso)) {
        const double again = JS_Date_ParseText(iso);
        const double year = JS_YearFromTime(time);
        if (year >= 0 && year <= 9999 && again != time) __builtin_trap();
    }
    for (ScriptValue* v : {&in, &parsed, &written}) ScriptValue_SetUndefined(v);
    JS_DropPendingException();
    GC_Collect();
    return 0;
}

QS_FUZZ_TARGET(JS_JSONDate, nullptr, TestOneInput);
