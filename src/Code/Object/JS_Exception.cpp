#include "Code/Object/JS_Exception.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_ValueConvert.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Error.h"
#include "Code/Object/JS_Main.h"
#include "Code/VM_Main.h"

VMExceptionState VM_Exception = {};
JSExceptionState JS_Exception = {ScriptValue_Undefined()};

namespace {
int32_t PositionArgument(ScriptValue* args, int argc, int n)
{
    return n < argc ? Arg_Int32(args, n) : -1;
}

JSTryRecord* TriesOf(const VMCallRecord* record) { return static_cast<JSTryRecord*>(record->handlerRecord); }

// The innermost try block of a call record that can still take a thrown
// value, and how many blocks of the call lie around it.
JSExceptionHandler* UsableHandler(const VMCallRecord* record, int32_t* outerBlocks)
{
    JSTryRecord* tries = TriesOf(record);
    if (!tries) return nullptr;
    int32_t around = tries->blocks;
    for (JSExceptionHandler* h = tries->innermost; h; h = h->outer) {
        --around;
        if (h->catchPosition != -1 || h->finallyPosition != -1) {
            *outerBlocks = around;
            return h;
        }
    }
    return nullptr;
}

void FreeFinally(JSFinallyBlock* block)
{
    ScriptValue_SetUndefined(&block->exception);
    delete block;
}

// Forgets the finally blocks of statements the code has left: those inside
// more try blocks than the call has around the point it reached.
void ForgetLeftFinallies(JSTryRecord* tries, int32_t blocksAround)
{
    while (tries->finallies && tries->finallies->outerBlocks > blocksAround) {
        JSFinallyBlock* left = tries->finallies;
        tries->finallies = left->outer;
        FreeFinally(left);
    }
}

void BeginFinally(JSTryRecord* tries, const ScriptValue* exception, int32_t outerBlocks)
{
    auto* block = new JSFinallyBlock{ScriptValue_Undefined(), exception != nullptr, outerBlocks, tries->finallies};
    if (exception) block->exception.Assign(*exception);
    tries->finallies = block;
}

// A call whose try statements have all ended keeps no record of them, so
// that it returns (and its run ends) as one that never had any.
void ReleaseIfEnded(VMCallRecord* record)
{
    JSTryRecord* tries = TriesOf(record);
    if (!tries || tries->innermost || tries->finallies) return;
    delete tries;
    record->handlerRecord = nullptr;
}

// The text of an exception nobody takes: its string conversion, else the
// value's text form (which asks an object's own toString).
void ReportUnhandled(const ScriptValue* exception)
{
    ScriptValue text = ScriptValue_Undefined();
    if (JS_ConvertToString(&text, exception) == JS_CONVERTED && text.Kind() == VALUE_STRING) {
        VM_FatalError(VM_CurrentFrame, "Unable to find a handler for exception %s", ScriptValue_StringText(&text));
        ScriptValue_SetUndefined(&text);
        return;
    }
    char* cursor = nullptr;
    char* start = nullptr;
    int32_t capacity = 0;
    AppendTextGrow(&cursor, &start, &capacity, "");
    ScriptValue_AppendText(&cursor, &start, &capacity, exception);
    VM_FatalError(VM_CurrentFrame, "Unable to find a handler for exception %s", start ? start : "");
    Code_FreeMemory(start);
}

void Throw(const ScriptValue* value)
{
    // Native code that goes on after raising sends no second error: the first
    // is on its way to the handler it found, whose catch it has taken, and a
    // second would find none and end the game.
    if (VM_Exception.pending) return;
    JS_Exception.current.Assign(*value);
    JS_FindExceptionHandler();
}

void Raise(JSErrorType type, const char* typeName, const char* message)
{
    ScriptValue text = ScriptValue_Undefined();
    ScriptValue_InitString(&text, message ? message : "");
    ScriptValue error = ScriptValue_Undefined();
    JS_CreateErrorObject(typeName, JS_ErrorPrototype[type], &error, nullptr, 1, &text);
    Throw(&error);
    ScriptValue_SetUndefined(&text);
    ScriptValue_SetUndefined(&error);
}
}  // namespace

bool JS_ExceptionPending() { return VM_Exception.pending; }

bool JS_InstallExceptionHandler(int32_t catchPosition, int32_t finallyPosition, const ScriptValue* args, int argc)
{
    VMFrame* run = VM_CurrentFrame;
    if (!run || !run->callRecord) return false;
    // Arguments outside the running call's part of the stack (a built-in
    // called from native code) tell nothing of where the block began.
    const auto* start = reinterpret_cast<const uint8_t*>(args) + 16 * static_cast<int64_t>(argc < 0 ? 0 : argc);
    const uint8_t* end = run->stack + run->stackSize;
    const auto* floor = reinterpret_cast<const uint8_t*>(run->callRecord);
    const bool onStack = args && start >= run->stack && start <= floor;
    JSTryRecord* tries = TriesOf(run->callRecord);
    if (!tries) run->callRecord->handlerRecord = tries = new JSTryRecord{nullptr, 0, nullptr};
    tries->innermost = new JSExceptionHandler{catchPosition, finallyPosition, onStack ? end - start : -1, tries->innermost};
    ++tries->blocks;
    return true;
}

void JS_DeleteExceptionHandlers(void* handlerRecord)
{
    auto* tries = static_cast<JSTryRecord*>(handlerRecord);
    if (!tries) return;
    while (JSExceptionHandler* handler = tries->innermost) {
        tries->innermost = handler->outer;
        delete handler;
    }
    ForgetLeftFinallies(tries, -1);
    delete tries;
}

void JS_MarkExceptionHandlers(const void* handlerRecord)
{
    const auto* tries = static_cast<const JSTryRecord*>(handlerRecord);
    for (const JSFinallyBlock* block = tries ? tries->finallies : nullptr; block; block = block->outer)
        GC_MarkValue(&block->exception);
}

void JS_DropPendingException()
{
    ScriptValue_SetUndefined(&VM_Exception.thrown);
    VM_Exception = VMExceptionState{};
    ScriptValue_SetUndefined(&JS_Exception.current);
}

bool JS_FindExceptionHandler()
{
    for (VMFrame* run = VM_CurrentFrame; run; run = run->previous) {
        uint8_t* end = run->stack + run->stackSize;
        for (VMCallRecord* record = run->callRecord; record;) {
            int32_t outerBlocks = 0;
            if (JSExceptionHandler* handler = UsableHandler(record, &outerBlocks)) {
                // The statements inside the handler's block are left, their
                // finally blocks' values with them; a catch ends the thrown
                // value, a finally block keeps it to throw again at its end.
                JSTryRecord* tries = TriesOf(record);
                ForgetLeftFinallies(tries, outerBlocks);
                // The block stays for "@@try_unhook@@"; its spent part cannot take another throw.
                if (handler->catchPosition != -1) {
                    VM_Exception.handlerPosition = handler->catchPosition;
                    handler->catchPosition = -1;
                } else {
                    VM_Exception.handlerPosition = handler->finallyPosition;
                    handler->finallyPosition = -1;
                    BeginFinally(tries, &JS_Exception.current, outerBlocks);
                }
                VM_Exception.stackPosition = handler->stackPosition;
                VM_Exception.pending = true;
                VM_Exception.handlingRun = run;
                VM_Exception.recordPosition = end - reinterpret_cast<uint8_t*>(record);
                VM_Exception.thrown = ScriptValue_Undefined();
                VM_Exception.thrown.Assign(JS_Exception.current);
                // Every run from the thrower's to the handling one leaves its loop.
                for (VMFrame* leaving = VM_CurrentFrame;; leaving = leaving->previous) {
                    leaving->position = leaving->codeSize;
                    if (leaving == run) break;
                }
                return true;
            }
            if (record == run->bottomRecord || record->previousRecord < 0) break;
            record = reinterpret_cast<VMCallRecord*>(end - record->previousRecord);
        }
    }
    ReportUnhandled(&JS_Exception.current);
    return false;
}

QS_BUILTIN(JS_TryHook)
{
    JS_InstallExceptionHandler(PositionArgument(args, argc, 0), PositionArgument(args, argc, 1), args, argc);
    ScriptValue_SetReal(result, 0.0);
}

QS_BUILTIN(JS_TryUnhook)
{
    VMFrame* run = VM_CurrentFrame;
    JSTryRecord* tries = run && run->callRecord ? TriesOf(run->callRecord) : nullptr;
    if (JSExceptionHandler* innermost = tries ? tries->innermost : nullptr) {
        tries->innermost = innermost->outer;
        --tries->blocks;
        ForgetLeftFinallies(tries, tries->blocks);
        // Its finally code, when it has one not yet entered, runs next.
        if (innermost->finallyPosition != -1) BeginFinally(tries, nullptr, tries->blocks);
        delete innermost;
        ReleaseIfEnded(run->callRecord);
    }
    ScriptValue_SetReal(result, 0.0);
}

QS_BUILTIN(JS_ThrowValue)
{
    const ScriptValue undefined = ScriptValue_Undefined();
    Throw(argc > 0 ? &args[0] : &undefined);
}

// The catch ended its thrown value as it took it: nothing is left to do.
QS_BUILTIN(JS_FinishCatch) {}

QS_BUILTIN(JS_FinishFinally)
{
    VMFrame* run = VM_CurrentFrame;
    JSTryRecord* tries = run && run->callRecord ? TriesOf(run->callRecord) : nullptr;
    if (!tries) return;
    ForgetLeftFinallies(tries, tries->blocks);
    JSFinallyBlock* ended = tries->finallies;
    if (!ended) return;
    tries->finallies = ended->outer;
    if (ended->unwinding) {
        Throw(&ended->exception);
        result->Assign(ended->exception);
    }
    FreeFinally(ended);
    ReleaseIfEnded(run->callRecord);
}

void JS_RaiseTypeError(const char* message) { Raise(JS_ERROR_TYPE, "TypeError", message); }
void JS_RaiseReferenceError(const char* message) { Raise(JS_ERROR_REFERENCE, "ReferenceError", message); }
void JS_RaiseRangeError(const char* message) { Raise(JS_ERROR_RANGE, "RangeError", message); }
void JS_RaiseSyntaxError(const char* message) { Raise(JS_ERROR_SYNTAX, "SyntaxError", message); }

#define JS_ERROR_CONSTRUCTOR(routine, type, name)                                                         \
    QS_BUILTIN(routine)                                                                                  \
    {                                                                                                     \
        JS_CreateErrorObject(name, JS_ErrorPrototype[type], result, reinterpret_cast<KVObjectBase*>(self), argc, \
                             args);                                                                       \
    }
JS_ERROR_CONSTRUCTOR(JS_Error_Construct, JS_ERROR_ERROR, "Error")
JS_ERROR_CONSTRUCTOR(JS_EvalError_Construct, JS_ERROR_EVAL, "EvalError")
JS_ERROR_CONSTRUCTOR(JS_RangeError_Construct, JS_ERROR_RANGE, "RangeError")
JS_ERROR_CONSTRUCTOR(JS_ReferenceError_Construct, JS_ERROR_REFERENCE, "ReferenceError")
JS_ERROR_CONSTRUCTOR(JS_SyntaxError_Construct, JS_ERROR_SYNTAX, "SyntaxError")
JS_ERROR_CONSTRUCTOR(JS_TypeError_Construct, JS_ERROR_TYPE, "TypeError")
JS_ERROR_CONSTRUCTOR(JS_URIError_Construct, JS_ERROR_URI, "URIError")
#undef JS_ERROR_CONSTRUCTOR
