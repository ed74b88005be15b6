#include "Debug/Debug_Watch.h"

#include <cstring>
#include <string>
#include <vector>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/VM_Main.h"
#include "Debug/Debug_Wire.h"
#include "GameData/GameHeader.h"
#include "Host/Host_Time.h"
#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Stack.h"
#include "Options/Options_Runner.h"
#include "World/Instance.h"

namespace {
constexpr uint32_t kExitWord = 0xC0070000u;

const std::vector<std::string>* s_strings = nullptr;
// The running watch's start and the time it may take (microseconds of the
// processor time of the thread running it, so that a watch is answered on a
// busy machine as on a quiet one).
uint64_t s_watchStart = 0;
int64_t s_watchMicroseconds = 0;
VMDebuggerHooks s_savedHooks;
// Self and other of the watches that run with no paused call: one instance
// for all of them, so that what a watch sets a later one reads.
CInstance* s_placeholder = nullptr;

const char* WatchString(uint32_t index)
{
    return s_strings && index < s_strings->size() ? (*s_strings)[index].c_str() : nullptr;
}

uint64_t WatchClock() { return HostTime_ThreadCpuNanoseconds() / 1000; }

// The interpreter's periodic service while a watch runs: nothing to serve,
// only a bound on how long the watch may run.
void WatchService()
{
    if (int64_t(WatchClock() - s_watchStart) >= s_watchMicroseconds)
        VM_RuntimeError(VM_CurrentFrame, "watch runs too long");
}

bool WatchConnected() { return true; }

// The word at offset in code of size bytes, when it lies wholly inside.
uint32_t* WordAt(std::vector<uint32_t>& code, int64_t offset)
{
    if (offset < 0 || offset % 4 != 0 || offset + 4 > int64_t(code.size()) * 4) return nullptr;
    return &code[size_t(offset / 4)];
}

// The slot of local name in the paused call's code entry, -1 when it has none.
int32_t PausedLocalSlot(const char* name)
{
    if (!VM_CurrentFrame) return -1;
    const char* code = VM_FrameName(VM_CurrentFrame);
    for (int32_t list = 0; list < Variable_LocalListCount(); ++list) {
        if (std::strcmp(Variable_LocalListCode(list), code) != 0) continue;
        for (int32_t slot = 0; slot < Variable_LocalListLength(list); ++slot)
            if (const char* local = Variable_LocalListName(list, slot); local && std::strcmp(local, name) == 0)
                return slot;
        return -1;
    }
    return -1;
}

// The id the game's own code gives the variable name where a reference
// names it, so that the watch reads that very variable. In a game of one
// name table, the id there (a built-in's own first). Otherwise the scope of
// the reference picks the table: the globals, the paused call's locals, or,
// for any other scope (one on the stack included), the instance variables;
// a name the game declared there is that variable, even where a built-in
// has the same name; any other name is the built-in of that name, or one
// added to the table. -1 for a local the paused call does not have.
int32_t VariableId(const char* name, uint32_t instruction, uint32_t reference)
{
    if (!NewCodeFormat) return Variable_FindOrAddName(name);
    const bool scopeInWord = (reference & VMREF_SCOPE_IN_WORD) && !(reference & VMREF_SCOPE_INSTANCE);
    const int32_t scope = scopeInWord ? VM_Immediate(instruction) : -1;
    if (scope == -7) {
        const int32_t slot = PausedLocalSlot(name);
        return slot < 0 ? -1 : VARIABLE_ID_BASE + slot;
    }
    const VariableTable table = scope == -5 ? VARIABLE_TABLE_GLOBAL : VARIABLE_TABLE_INSTANCE;
    int32_t slot = table == VARIABLE_TABLE_GLOBAL ? Variable_FindGlobal(name) : Variable_FindInstance(name);
    if (slot < 0) {
        const int32_t builtin = Variable_BuiltIn_Find(name);
        if (builtin >= 0) return builtin;
        slot = Variable_FindOrAddTableSlot(table, name);
    }
    return slot < 0 ? -1 : VARIABLE_ID_BASE + slot;
}

// Runs the code, for microseconds at most; false when it failed (a runtime
// error, a refused program, a run that took too long).
bool Evaluate(std::vector<uint32_t>& words, const std::vector<std::string>& strings, int64_t microseconds,
              ScriptValue* result)
{
    char why[256];
    if (words.empty() || !VM_CheckCode(words.data(), int32_t(words.size() * 4), 0, why, sizeof why)) return false;
    VMBuffer buffer;
    auto* code = static_cast<uint32_t*>(QS_ALLOC(words.size() * 4, false));
    if (!code) return false;
    std::memcpy(code, words.data(), words.size() * 4);
    buffer.m_code = code;
    buffer.m_ownsCode = true;
    buffer.m_size = int32_t(words.size() * 4);
    buffer.m_localsCount = Variable_LocalCount();
    CCode entry(-1, 0);
    entry.m_bytecode = &buffer;
    entry.m_name = "watch";

    VMFrame* paused = VM_CurrentFrame;
    CInstance* self = paused ? paused->self : nullptr;
    CInstance* other = paused ? paused->other : nullptr;
    if (!self) {
        if (!s_placeholder) s_placeholder = new CInstance(0, 0, 0, -2, false);
        self = s_placeholder;
    }
    if (!other) other = self;

    const bool savedWatch = WatchEvaluating;
    const bool savedFlag = CodeErrorFlag;
    const bool savedDialogs = ShowErrorDialogs;
    const auto* savedList = s_strings;
    const int32_t savedStep = VM_StepMode;
    WatchEvaluating = true;
    CodeErrorFlag = false;
    ShowErrorDialogs = false;
    s_strings = &strings;
    s_watchStart = WatchClock();
    s_watchMicroseconds = microseconds;
    const VMDebuggerStringSource savedStrings = VM_SetDebuggerStrings(WatchString);
    // The watch runs under the debugger's loop, which stops no step in it
    // and bounds it through the periodic service.
    s_savedHooks = VM_SetDebuggerHooks(VMDebuggerHooks{WatchConnected, WatchService, nullptr});
    VM_StepMode = -1;
    // It reads and writes the paused call's locals, which become an object for it.
    VM_Interpret(&entry, self, other, result, paused ? VM_LocalsObject(paused) : nullptr, 0, nullptr, nullptr);
    const bool failed = CodeErrorFlag;
    VM_StepMode = savedStep;
    VM_SetDebuggerHooks(s_savedHooks);
    VM_SetDebuggerStrings(savedStrings);
    s_strings = savedList;
    ShowErrorDialogs = savedDialogs;
    CodeErrorFlag = savedFlag;
    WatchEvaluating = savedWatch;
    entry.m_bytecode = nullptr;
    return !failed;
}
}  // namespace

bool Debug_ReadWatch(DebugRequest& request, IBuffer* reply, int64_t microseconds)
{
    const uint32_t id = request.U32();
    request.Text();  // the watch's name: only the debugger shows it
    const uint32_t length = request.U32();
    const uint8_t* bytes = request.Bytes(length);
    if (request.failed) return false;
    std::vector<uint32_t> words(length / 4);
    if (!words.empty()) std::memcpy(words.data(), bytes, words.size() * 4);
    bool sound = length % 4 == 0;

    // Variable fix-ups, then function fix-ups: names, each with the offsets
    // of instructions whose operand takes the id. An offset outside the code
    // refuses the watch, and so does a variable the watch cannot name.
    for (int pass = 0; pass < 2; ++pass) {
        const uint32_t names = request.U32();
        for (uint32_t n = 0; n < names && !request.failed; ++n) {
            const std::string name = request.Text();
            int32_t function = -1;
            if (pass == 1 && !CodeFunction_Find(name.c_str(), &function)) function = -1;
            const uint32_t offsets = request.U32();
            for (uint32_t k = 0; k < offsets && !request.failed; ++k) {
                const int64_t offset = int64_t(request.U32());
                uint32_t* instruction = WordAt(words, offset);
                uint32_t* word = WordAt(words, offset + 4);
                if (!instruction || !word) {
                    sound = false;
                    continue;
                }
                if (pass == 1) {
                    *word = uint32_t(function);
                    continue;
                }
                const int32_t id = VariableId(name.c_str(), *instruction, *word);
                if (id < 0) sound = false;
                else *word = (*word & 0xF0000000u) | (uint32_t(id) & VMREF_ID_MASK);
            }
        }
    }
    std::vector<std::string> strings;
    const uint32_t stringCount = request.U32();
    for (uint32_t n = 0; n < stringCount && !request.failed; ++n) strings.push_back(request.Text());
    const uint32_t exits = request.U32();
    for (uint32_t k = 0; k < exits && !request.failed; ++k) {
        uint32_t* word = WordAt(words, int64_t(request.U32()) - 4);
        if (word) *word = kExitWord;
        else sound = false;
    }
    if (request.failed) return false;

    ScriptValue result = ScriptValue_Undefined();
    if (!sound || !Evaluate(words, strings, microseconds, &result))
        ScriptValue_SetString(&result, "Unable to evaluate");
    DW_U32(reply, id);
    DW_Value(reply, &result);
    ScriptValue_SetUndefined(&result);
    return true;
}

void Debug_MarkWatchPlaceholder() { GC_MarkObject(s_placeholder); }

void Debug_FreeWatchPlaceholder()
{
    CInstance::Dispose(s_placeholder);
    s_placeholder = nullptr;
}
