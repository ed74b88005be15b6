/*
 * Holds the scripts of the SCPT chunk in one table and runs them as bytecode or as compiled
 * functions. SCPT_Load fills the table, then Script_Prepare binds each record to its code and runs
 * the game's global code; until a script is bound, calling it does nothing. A call publishes its
 * arguments in VM_ArgumentCount and VM_ArgumentBase and puts the former values back afterwards, so
 * that scripts can call scripts.
 */
#include "Script/Script_Main.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Link.h"
#include "Code/Code_Main.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Main.h"
#include "GameData/AssetTable.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"

// Goes up when a record is loaded, given bytecode or destroyed, so a number remembered earlier
// shows that script pointers kept with it may be stale.
uint32_t Script_Generation = 1;

namespace {
AssetTable<CScript> s_scripts;

// Whether script records hold code indexes (else source references).
bool RecordsHoldCode()
{
    return CompiledCodeMode || GameTables.codePresent;
}

// Releases the argument values a call was given and leaves them undefined.
void ReleaseArguments(ScriptValue* args, int argc)
{
    for (int i = 0; i < argc; ++i) {
        ScriptValue& v = args[i];
        if (v.MayOwn()) ScriptValue_FreePayload(&v);  // strings, arrays and owned pointers
        // Left undefined so that a later release by the caller finds nothing to free twice.
        v = ScriptValue_Undefined();
    }
}

bool CallCompiled(const CompiledCodeEntry* entry, CInstance* self, CInstance* other, int argc, ScriptValue* result,
                  ScriptValue* args)
{
    // Compiled functions take an array of pointers to the arguments, not the arguments themselves.
    // Up to 16 fit on the stack; a call with 17 takes the list from the heap and frees it after
    // the call.
    constexpr int kStackArgs = 16;
    ScriptValue* pointers[kStackArgs];
    ScriptValue** list = pointers;
    if (argc > kStackArgs) list = static_cast<ScriptValue**>(QS_ALLOC(sizeof(ScriptValue*) * argc, false));
    for (int i = 0; i < argc; ++i) list[i] = &args[i];
    entry->function(self, other, result, argc, list);
    if (list != pointers) QS_FREE(list);
    return true;
}
}  // namespace

CScript::CScript(const char* name) : m_name(name) {}

// Owns the code object and the text. The name and the compiled entry belong to others and are left
// alone.
CScript::~CScript()
{
    ++Script_Generation;
    delete m_code;
    QS_FREE(m_text);
}

// Can be called again on the same record: everything from the earlier load is released first. A
// record is two 32-bit values, the name reference at offset 0 and, at offset 4, either a code
// index or a reference to source text. After a failure the script is empty but still valid to
// destroy.
bool CScript::Load(const uint8_t* record)
{
    ++Script_Generation;
    delete m_code;
    m_code = nullptr;
    m_compiled = nullptr;
    QS_FREE(m_text);
    m_text = nullptr;
    m_codeIndex = -1;
    m_flag = 0;
    if (!GameData_String("SCPT", GameData_U32(record), &m_name)) return false;
    const uint32_t second = GameData_U32(record + 4);
    if (RecordsHoldCode()) {
        m_codeIndex = static_cast<int32_t>(second);
        return true;
    }
    const char* text = nullptr;
    if (!GameData_String("SCPT", second, &text)) return false;
    m_text = DupString(text ? text : "");
    return true;
}

// Turns the code index from Load into something that can run: a lookup of the compiled entry, or a
// new CCode that replaces any former one.
bool CScript::BindCode()
{
    if (CompiledCodeMode) {
        m_compiled = LinkRecord_CodeEntry(m_codeIndex);
        if (m_compiled && m_compiled->function) return true;
        char reason[128];
        std::snprintf(reason, sizeof reason, "code entry %d has no compiled function in the game module",
                      m_codeIndex);
        ErrorLast_Set(reason);
        return false;
    }
    // A record that holds source text has no code index to bind, so Script_Prepare stops at the
    // first such script.
    if (!GameTables.codePresent) return false;
    ++Script_Generation;
    delete m_code;
    m_code = new CCode(m_codeIndex, 0);
    return true;
}

char* CScript::GetText() const
{
    // A new copy each time, "" when there is no source; the caller has to free it.
    return DupString(m_text ? m_text : "");
}

bool SCPT_Load(const uint8_t* payload, uint32_t length, const uint8_t*)
{
    return s_scripts.LoadChunk("SCPT", "scripts", payload, length,
                               [&](uint32_t i, uint32_t offset, CScript** record, const char** name) {
                                   // Makes sure the 8 bytes of the record lie inside the chunk
                                   // before Load reads them.
                                   if (!GameData_CheckRecord("SCPT", payload, length, offset, 8, "script", i))
                                       return false;
                                   *record = new CScript(nullptr);
                                   if (!(*record)->Load(GameData + offset)) return false;
                                   *name = (*record)->m_name;
                                   return true;
                               });
}

CScript* Script_Get(int32_t index)
{
    return s_scripts.Get(index);
}

bool Script_IsValid(int32_t index)
{
    return Script_Get(index) != nullptr;
}

int32_t Script_IndexOfValue(const ScriptValue* value)
{
    // Kept in 64 bits until the range test is done. Narrowed first, 4294967298 would become 2 and
    // pass for a real script. NaN and kinds that are not numbers stay at -1.
    int64_t index = -1;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (!std::isnan(value->real)) index = DoubleToInt64(value->real);
        break;
    case VALUE_INT32: index = value->i32; break;
    case VALUE_INT64: index = value->i64; break;
    default: break;
    }
    if (index < 0 || index > INT32_MAX || !Script_IsValid(static_cast<int32_t>(index))) return -1;
    return static_cast<int32_t>(index);
}

int32_t Script_FindByName(const char* name)
{
    return s_scripts.FindLast(name);
}

const char* Script_NameOf(int32_t index)
{
    return s_scripts.NameOr(index, "<undefined>");
}

int32_t Script_GetCount()
{
    return s_scripts.Count();
}

// False means no such script or an error while running; a script with nothing to run counts as
// success and leaves result as it was. Once a script does run, its arguments are released here, so
// the caller must not use their values afterwards.
bool Script_Call(int32_t index, CInstance* self, CInstance* other, int argc, ScriptValue* result, ScriptValue* args)
{
    CScript* script = Script_Get(index);
    if (!script) return false;
    CCode* code = script->m_code;
    // Nothing for the interpreter to run. These early returns come before the arguments are
    // touched, so they remain the caller's.
    if (code && (code->m_compiled || (code->m_bytecode && code->m_bytecode->m_size == 0))) return true;
    // An unbound script has nothing to run.
    if (!code && !(script->m_compiled && script->m_compiled->function)) return true;
    if (argc < 0 || !args) argc = 0;

    // Saved because this call may itself come from a running script that still needs its own
    // arguments.
    const int32_t savedCount = VM_ArgumentCount;
    ScriptValue* savedBase = VM_ArgumentBase;
    VM_ArgumentCount = argc;
    VM_ArgumentBase = args;
    bool ok = true;
    if (code) {
        ok = Code_RunOrErrorText(self, other, code, result, argc, args);
        if (!ok) {
            char text[1024];
            const char* previous = ErrorLast_Get() ? ErrorLast_Get() : "";
            // Built in a separate buffer, since previous points at the text that ErrorLast_Set is
            // about to replace. Longer messages are cut at 1023 characters.
            std::snprintf(text, sizeof text, "In script %s:\n%s", Script_NameOf(index), previous);
            ErrorLast_Set(text);
        }
    } else {
        ok = CallCompiled(script->m_compiled, self, other, argc, result, args);
    }
    ReleaseArguments(args, argc);
    VM_ArgumentCount = savedCount;
    VM_ArgumentBase = savedBase;
    return ok;
}

// Does not test for a compiled function: the caller must have done so, as Script_RunAsFunction
// does. Unlike Script_Call it leaves the arguments unreleased.
void Script_RunCompiled(const CScript* script, CInstance* self, CInstance* other, int argc, ScriptValue* result,
                        ScriptValue* args)
{
    if (argc < 0 || !args) argc = 0;
    const int32_t savedCount = VM_ArgumentCount;
    ScriptValue* savedBase = VM_ArgumentBase;
    VM_ArgumentCount = argc;
    VM_ArgumentBase = args;
    CallCompiled(script->m_compiled, self, other, argc, result, args);
    VM_ArgumentCount = savedCount;
    VM_ArgumentBase = savedBase;
}

// Works in three passes. All scripts are bound before any code runs, because global code may call
// a script with a higher index than its own. A script that cannot be bound ends the preparation
// with an error; an error in the global code is reported but does not.
bool Script_Prepare()
{
    for (int32_t i = 0; i < s_scripts.Count(); ++i) {
        CScript* script = s_scripts.Get(i);
        if (!script || script->BindCode()) continue;
        const char* pending = ErrorLast_Get() ? ErrorLast_Get() : "";
        const char* name = script->m_name ? script->m_name : "";
        // The fixed part needs 31 bytes: 29 characters before the name, the newline and the
        // terminator. The 68 covers that even when both strings are empty.
        const size_t size = 2 * (std::strlen(name) + std::strlen(pending)) + 68;
        char* text = static_cast<char*>(QS_ALLOC(size, false));
        std::snprintf(text, size, "COMPILATION ERROR in Script: %s\n%s", name, pending);
        ShowRuntimeError(text, true);
        QS_FREE(text);
        return false;
    }
    for (uint32_t i = 0; i < GameTables.globCount; ++i) {
        const int32_t index = static_cast<int32_t>(GameData_U32(GameTables.globList + 4 * i));
        // A temporary code object for one run; it is gone at the end of each turn, and the result
        // is released unused.
        CCode code(index, 0);
        ScriptValue discarded = ScriptValue_Undefined();
        Code_RunReportError(Variable_GlobalInstance(), Variable_GlobalInstance(), &code, &discarded, 0);
        ScriptValue_SetUndefined(&discarded);
    }
    if (ObjectMode) {
        for (int32_t i = 0; i < s_scripts.Count(); ++i) {
            CScript* script = s_scripts.Get(i);
            // Runs only bytecode that begins at offset 0. Compiled scripts have no m_code and are
            // passed over.
            if (!script || !script->m_code || !script->m_code->m_bytecode || script->m_code->m_startOffset != 0)
                continue;
            ScriptValue scratch = ScriptValue_Undefined();
            Script_Call(i, Variable_GlobalInstance(), Variable_GlobalInstance(), 0, &scratch, nullptr);
            ScriptValue_SetUndefined(&scratch);
        }
    }
    return true;
}

void Script_DeleteAll()
{
    // Also raises Script_Generation through each destructor, so remembered script pointers show as
    // stale.
    s_scripts.FreeAll();
}
