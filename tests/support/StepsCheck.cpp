/*
 * Runs one code entry of a generated program twice, by the interpreter's steps and one instruction
 * at a time, and compares what the runs leave behind. Load assembles the program into a game with
 * two entries added, one that resets the variables and one that prints them. Run executes the
 * reset, the entry and the print in that order and gathers everything into one text; Mismatch
 * compares two such texts. The hooks and built-ins record into variables shared by the whole file,
 * so runs must follow one another, never overlap.
 */
#include "support/StepsCheck.h"

#include <cstdio>
#include <optional>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Base/Timing.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/ObjectBase.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Stack.h"
#include "Options/Options_Runner.h"
#include "Runner/Engine_Reset.h"
#include "Runner/Runner_Entry.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_BuiltIn.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Main.h"
#include "gamedata/Assembler.h"
#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"

namespace stepscheck {
namespace {
std::string s_output;  // what the print built-in recorded
std::string s_stack;   // what the last run left on its stack

// The kind is part of the text, so a real 1 and an int 1 count as different. Seventeen significant
// digits tell any two different finite doubles apart.
std::string Describe(const ScriptValue& v)
{
    char text[64];
    switch (v.Kind()) {
    case VALUE_REAL: std::snprintf(text, sizeof text, "real %.17g", v.real); return text;
    case VALUE_BOOL: std::snprintf(text, sizeof text, "bool %.17g", v.real); return text;
    case VALUE_INT32: return "int " + std::to_string(v.i32);
    case VALUE_INT64: return "long " + std::to_string(v.i64);
    case VALUE_STRING: return "string \"" + std::string(ScriptValue_StringText(&v)) + "\"";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_UNSET: return "unset";
    default: return "kind " + std::to_string(v.Kind());
    }
}

// Records the arguments in the order of args and answers their count, so a program that uses the
// answer gets the same value in both readings.
QS_BUILTIN(Print)
{
    s_output += "print(";
    for (int i = 0; i < argc; ++i) s_output += (i ? ", " : "") + Describe(args[i]);
    s_output += ")\n";
    *result = ScriptValue_Real(argc);
}

// The budget of a run: the loops serve the message pump every few thousand
// branches. A run that spends it ends with an error, and is not compared
// (the two readings count branches apart).
int s_pumps = 0;
bool s_spent = false;
// The first two calls only count and the third raises the error. s_spent keeps later calls from
// raising it again, and tells Run that the budget ended the run.
int Budget()
{
    if (++s_pumps > 2 && !s_spent) {
        s_spent = true;
        VM_RuntimeError(VM_CurrentFrame, "the run's budget is spent");
    }
    return 0;
}

// Raises a runtime error from inside a built-in, so that programs can test how a run ends there.
QS_BUILTIN(Fail)
{
    VM_RuntimeError(VM_CurrentFrame, "the failing built-in was called");
}

// Every item between sp and the run's bottom record, top first. Addresses
// (a with-block's saved instances and id array) are named, not printed.
void RecordStack(VMFrame* f, uint8_t* sp)
{
    s_stack.clear();
    // Walks from the top of the stack towards higher addresses. A value takes 16 bytes and every
    // other item 8, so a wrong size here would make the walk read the following tags at the wrong
    // places.
    for (uint8_t* p = sp; p < VM_Floor(f);) {
        switch (VM_Tag(f, p)) {
        case VMTAG_VALUE:
            s_stack += "[" + Describe(*reinterpret_cast<const ScriptValue*>(p)) + "]";
            p += 16;
            continue;
        case VMTAG_STRING: {
            const RefString* s = VM_Load<RefString*>(p);
            s_stack += "[typed string \"" + std::string(s && s->text ? s->text : "") + "\"]";
            break;
        }
        case VMTAG_WITH_ARRAY: s_stack += "[with ids]"; break;
        case VMTAG_WITH_RECORD: s_stack += "[with]"; break;
        default: s_stack += "[" + std::to_string(VM_Load<int64_t>(p)) + "]"; break;
        }
        p += 8;
    }
}

std::string Call(const randomentries::Names& n, int argc, const std::string& arguments)
{
    // argc must equal the number of values that arguments pushes. The popz drops the answer of the
    // print, leaving the stack as it was before.
    return arguments + "call.i " + std::to_string(n.print) + " " + std::to_string(argc) + "\npopz.v\n";
}

// Sets the variables every run starts from: globals and the instance
// variables of every instance, of several kinds.
std::string ResetSource()
{
    // The pushenv and popenv pair runs the code between body and end once for each instance; the
    // lines before it set globals only.
    return "push.d 1\nconv.d.v\npop.v.v global.100000\n"
           "push.d -1\nconv.d.v\npop.v.v global.100001\n"
           "pushi 3\npop.v.i global.100002\n"
           "push.d 2.5\npop.v.d global.100003\n"
           "pushi -3\npushenv end\nbody:\n"
           "push.d 2\nconv.d.v\npop.v.v self.100000\n"
           "push.d 0\nconv.d.v\npop.v.v self.100001\n"
           "push.s 2\nconv.s.v\npop.v.v self.100002\n"
           "push.b true\npop.v.b self.100003\n"
           "end:\npopenv body\n";
}

// Prints the globals and every instance's variables.
std::string DumpSource(const randomentries::Names& n)
{
    std::string globals, selves;
    // Counts down so that variable 100000 is pushed last and lies on top of the stack.
    for (int i = randomentries::kGlobals; i-- > 0;) globals += "pushg " + std::to_string(100000 + i) + "\n";
    for (int i = randomentries::kSelfVariables; i-- > 0;) selves += "push.v self." + std::to_string(100000 + i) + "\n";
    return Call(n, randomentries::kGlobals, globals) + "pushi -3\npushenv end\nbody:\n" +
           Call(n, randomentries::kSelfVariables, selves) + "end:\npopenv body\n";
}
}  // namespace

Game::Game() { SetUp(); }

// Runs in the constructor and again in each Load, since the engine reset there takes the
// registrations away. The two test built-ins are registered before their numbers are looked up;
// those numbers become the operands of call.i in the source.
void Game::SetUp()
{
    Console_SetStdoutSuppressed(true);
    HeadlessMode.noDialogs = true;
    ChildGame = true;
    CompiledCodeMode = false;
    VM_Install();
    Variable_BuiltIn_Init();
    CodeFunction_Register("vm_steps_print", Print, -1, 0);
    CodeFunction_Register("vm_steps_fail", Fail, 0, 0);
    CodeFunction_Find("vm_steps_print", &m_names.print);
    CodeFunction_Find("vm_steps_fail", &m_names.fail);
    m_names.argument0 = Variable_BuiltIn_Find("argument0");
    m_names.argumentCount = Variable_BuiltIn_Find("argument_count");
}

// The game is unloaded while the engine's tables still exist; only then are the functions and
// built-in variables freed. The global switches that SetUp changed go back afterwards, so that
// later tests in the same process don't inherit them.
Game::~Game()
{
    Unload();
    CodeFunction_FreeAll();
    Variable_BuiltIn_Free();
    CompiledCodeMode = true;
    ChildGame = FatalErrorShown = CodeErrorFlag = false;
    ErrorLast_Set(nullptr);
    Runner_DiscardMessages();
    HeadlessMode = HeadlessModeFlags{};
    Console_Reset();
}

// Replaces any game loaded before. On false, m_error holds the reason, with the source of the
// entry where assembling failed, and m_loaded stays false.
bool Game::Load(const randomentries::Program& program)
{
    Unload();
    // As the runner between two games: the engine goes back to what a fresh
    // process has (the next header pass registers every built-in again).
    Engine_Reset();
    SetUp();
    m_program = program;
    gamedata::FormWriter w;
    for (const std::string& text : program.strings) w.AddString(text);
    w.Gen8(gamedata::GeneralHeader{});
    std::vector<std::string> sources = program.entries;
    // The order matters to Run, which finds these two by position: with 5 program entries the
    // reset is entry 5 and the print entry 6.
    sources.push_back(ResetSource());
    sources.push_back(DumpSource(m_names));
    std::vector<gamedata::CodeEntry> entries;
    std::vector<std::optional<gamedata::Script>> scripts;
    for (size_t i = 0; i < sources.size(); ++i) {
        const gamedata::Assembled code = gamedata::Assemble(sources[i]);
        if (!code.error.empty()) {
            m_error = "entry " + std::to_string(i) + ": " + code.error + "\n" + sources[i];
            return false;
        }
        gamedata::CodeEntry entry;
        entry.name = "entry_" + std::to_string(i);
        entry.bytecode = code.words;
        entry.locals = program.locals;
        entries.push_back(entry);
        // Each entry also gets a script of the same index, the two added ones included.
        scripts.push_back(gamedata::Script{"script_" + std::to_string(i), static_cast<uint32_t>(i)});
    }
    w.Code(entries);
    w.Vari({randomentries::kGlobals + randomentries::kCounterGlobals, randomentries::kSelfVariables,
            program.locals},
           {});
    w.Scpt(scripts);
    m_bytes = w.Finish();
    // Cleans up here because Unload does nothing while m_loaded is false.
    if (!testgames::LoadBoth(m_bytes) || !Script_Prepare()) {
        m_error = std::string("the game does not load: ") + GameData_LastError();
        testgames::Unload();
        return false;
    }
    m_loaded = true;
    // The interpreter's object mode without the object model's built-in
    // objects, which a game's header would make (and which take a good part
    // of a second to make under the sanitizers).
    ObjectMode = program.objectMode;
    Object_Init();
    // Two instances of this object are made below, so a with-block over it has more than one to go
    // through.
    const int32_t withObject = Object_CreateEmpty();
    Object_CreateEmpty();  // the empty object: a with-block over it runs no body
    const int32_t runnerObject = Object_CreateEmpty();
    Object_LinkParents();
    m_room = std::make_unique<CGameRoom>();
    Run_Room = m_room.get();
    // The instance that every run uses as both self and other.
    m_runner = m_room->CreateInstance(0, 0, runnerObject);
    m_room->CreateInstance(0, 0, withObject);
    m_room->CreateInstance(0, 0, withObject);
    return true;
}

// Instances go before their room, and both before the objects they were made from. Does nothing
// when no game is loaded, so it may be called twice.
void Game::Unload()
{
    if (!m_loaded) return;
    Run_Room = nullptr;
    m_room->DeleteActiveInstances();
    m_room->DeleteDeactivatedInstances();
    m_room.reset();
    // The queues could still name instances that were just deleted.
    ActivationQueue.count = ObjectChangeQueue.count = DepthChangeQueue.count = 0;
    GC_CollectNow();  // as the runner's unload does, before the objects go
    Object_Free();
    Script_DeleteAll();
    testgames::Unload();
    KVObjectBase::FreePool();
    NewCodeFormat = LayerMode = ObjectMode = false;
    m_loaded = false;
}

// Used for the reset and the print. Both always go one instruction at a time, whichever reading is
// under test, so a difference in the final text comes from the entry itself.
void Game::RunPlain(int entry)
{
    VM_OneInstructionAtATime = true;
    FatalErrorShown = CodeErrorFlag = false;
    ErrorLast_Set(nullptr);
    CCode code(entry, 0);
    VM_RunCode(&code, m_runner, m_runner, nullptr, nullptr, 0, nullptr, nullptr);
    VM_OneInstructionAtATime = false;
}

// Needs a game that Load accepted. The text holds the result, error, stack, output, locals if they
// have an object, and the variables afterwards.
std::string Game::Run(int entry, bool steps)
{
    const int reset = static_cast<int>(m_program.entries.size());
    RunPlain(reset);
    // Drops whatever the reset left, so the text starts with the entry's own traces.
    s_output.clear();
    s_stack.clear();
    FatalErrorShown = CodeErrorFlag = false;
    ErrorLast_Set(nullptr);
    KVObjectBase* locals = m_program.localsObject ? AllocLocalsObject(m_program.locals) : nullptr;
    ScriptValue result = ScriptValue_Undefined();
    {
        CCode code(entry, 0);
        VM_OneInstructionAtATime = !steps;
        // The stack hook and the message pump are set only around this run; the reset and the
        // print neither record a stack nor use up the budget.
        VM_RunEnded = RecordStack;
        s_pumps = 0;
        s_spent = false;
        Timing_SetMessagePump(Budget);
        VM_RunCode(&code, m_runner, m_runner, &result, locals, 0, nullptr, nullptr);
        Timing_SetMessagePump(nullptr);
        VM_RunEnded = nullptr;
        VM_OneInstructionAtATime = false;
    }
    m_spent = s_spent;
    m_clean = !ErrorLast_Get() || !*ErrorLast_Get();
    std::string text = "result: " + Describe(result) + "\nerror: " + (ErrorLast_Get() ? ErrorLast_Get() : "") +
                       "\nstack: " + s_stack + "\noutput:\n" + s_output;
    ScriptValue_SetUndefined(&result);
    if (locals) {
        text += "locals:";
        for (int i = 0; i < m_program.locals; ++i) text += " " + Describe(*locals->SlotAt(i));
        text += "\n";
        KVObjectBase::Free(locals);
    }
    // The entry's output is already in text; clearing it leaves only the dump under "after".
    s_output.clear();
    RunPlain(reset + 1);
    text += "after:\n" + s_output;
    s_output.clear();
    return text;
}

std::string Game::Mismatch(int entry)
{
    const std::string stepped = Run(entry, true);
    // Kept aside because the second Run overwrites m_spent.
    const bool spent = m_spent;
    const std::string plain = Run(entry, false);
    // Empty means that the texts agree or that either run spent its budget, so an empty answer
    // alone does not prove agreement.
    if (stepped == plain || spent || m_spent) return "";
    return "entry " + std::to_string(entry) + " by the steps:\n" + stepped + "\none instruction at a time:\n" + plain;
}

}  // namespace stepscheck
