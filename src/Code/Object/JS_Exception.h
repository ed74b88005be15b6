#pragma once
// Script exceptions: try blocks on the call records of running bytecode, the
// throw that finds the block taking a thrown value (unwinding the calls in
// between), the ends of catch and finally blocks, and the typed errors the
// runtime raises. Native code is never unwound: a routine that throws returns
// normally and its callers test JS_ExceptionPending (or the status
// JS_EXCEPTION_PENDING of calls and conversions) and return in turn.
#include <cstdint>

#include "Code/Code_Function.h"
#include "Code/Code_Value.h"

class CInstance;

// A try block of one call: where its catch and finally code start in that
// call's code (-1 none), and the value stack the block's code started from,
// as an offset from the stack block's end (-1 when unknown), so that a
// handler keeps what lies below it (enclosing with-blocks, pushed values).
// A block that took a thrown value at its catch keeps only its finally, one
// that took it at its finally keeps nothing: a throw from its own handler
// code goes further out.
struct JSExceptionHandler {
    int32_t catchPosition;
    int32_t finallyPosition;
    int64_t stackPosition;
    JSExceptionHandler* outer;   // the enclosing try block of the same call, or null
};

// A finally block begun and not yet ended: entered after its try block was
// unhooked, or by a thrown value no catch of its statement took, which its
// end throws again. A thrown value belongs to the try statement it unwinds,
// so only that statement's finally rethrows it. outerBlocks counts the try
// blocks of the call around the statement: with fewer hooked, the code has
// left the statement (a break or continue) and the block is forgotten.
struct JSFinallyBlock {
    ScriptValue exception;
    bool unwinding;
    int32_t outerBlocks;
    JSFinallyBlock* outer;   // begun before this one, or null
};

// The try statements of one call, kept on its call record: the try blocks,
// innermost first, their number, and the finally blocks begun, latest first.
struct JSTryRecord {
    JSExceptionHandler* innermost;
    int32_t blocks;
    JSFinallyBlock* finallies;
};

// The last thrown value, kept until the next throw.
struct JSExceptionState {
    ScriptValue current;
};
extern JSExceptionState JS_Exception;

// Whether a thrown value is on its way to its handler.
bool JS_ExceptionPending();

// Installs a try block on the running call: its code starts with the value
// stack where the argc arguments at args end. False, and nothing installed,
// outside bytecode.
bool JS_InstallExceptionHandler(int32_t catchPosition, int32_t finallyPosition, const ScriptValue* args, int argc);
// Deletes a call record's try statements (the record is being popped).
void JS_DeleteExceptionHandlers(void* handlerRecord);
// Marks the values a call record's finally blocks keep to throw again.
void JS_MarkExceptionHandlers(const void* handlerRecord);
// Sends the current exception to the innermost try block that can take it,
// among the running call's and then the outer calls' and runs': the loops in
// between end and the handling run resumes at the catch (or else finally)
// code with the exception pushed. Without one, the fatal "Unable to find a
// handler for exception %s". True when a block takes it.
bool JS_FindExceptionHandler();
// A throw that no run took, and the value kept from the last throw, are
// forgotten, their values released.
void JS_DropPendingException();

// The built-ins compiled code calls (registered as "@@try_hook@@" with the
// catch and finally positions, "@@try_unhook@@", "@@throw@@" with the value,
// "@@finish_catch@@" and "@@finish_finally@@").
QS_BUILTIN(JS_TryHook);
QS_BUILTIN(JS_TryUnhook);
QS_BUILTIN(JS_ThrowValue);
QS_BUILTIN(JS_FinishCatch);
// The end of a finally block: one its statement's thrown value entered sends
// that value on outwards, and the result is a copy of it.
QS_BUILTIN(JS_FinishFinally);

// Throws an error object of the type with the message; the caller returns at once.
void JS_RaiseTypeError(const char* message);
void JS_RaiseReferenceError(const char* message);
void JS_RaiseRangeError(const char* message);
void JS_RaiseSyntaxError(const char* message);

// The error constructors' call and construct routines: result becomes an error
// object of the type whose "message" is argument 0.
QS_BUILTIN(JS_Error_Construct);
QS_BUILTIN(JS_EvalError_Construct);
QS_BUILTIN(JS_RangeError_Construct);
QS_BUILTIN(JS_ReferenceError_Construct);
QS_BUILTIN(JS_SyntaxError_Construct);
QS_BUILTIN(JS_TypeError_Construct);
QS_BUILTIN(JS_URIError_Construct);
