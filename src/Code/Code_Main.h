#pragma once
// Code entries: every piece of game code the runner can execute (an object
// event, a room's creation code, a script, a global initialiser) is one CCode,
// identified by its index in the game's code table. It is bound to a compiled
// function of the game module, or to bytecode for the interpreter, or holds a
// constant value. Code_Run is the single entry through which code runs.
#include <cstdint>

#include "Code/Code_Value.h"

class CCode;
class CInstance;
struct CompiledCodeEntry;

// Chosen once at start-up, for the life of the process: on when a game module
// is linked (every code entry binds the compiled function of its index, and
// bytecode runs only for the debugger's watches), off in the runner without
// one (code entries bind the game file's bytecode for the interpreter).
extern bool CompiledCodeMode;

struct VMFrame;
// An instruction's handler: (instruction word, stack pointer, operand bytes,
// run) -> the new stack pointer.
typedef uint8_t* (*VMHandler)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// What the interpreter hands to the pre-decoder: a handler per opcode index
// and the specialised forms it binds once per code entry.
struct VMHandlerSet {
    VMHandler byIndex[32];
    VMHandler popLocalFast;   // "pop" of a value into a local
    VMHandler convIntToVar;   // "conv" int -> value
    VMHandler convDoubleToVar;// "conv" double -> value
    VMHandler compareValues;  // "set" of two values by one of the six comparisons
    VMHandler pushDoubleValue;// "push.d" followed by "conv.d.v": runs both
    VMHandler arithToLocal;   // "add", "sub", "mul" or "div" of values followed by a "pop" into a local: runs both
    VMHandler pushLocalNumber;// "pushl" followed by "push.d" and "conv.d.v": runs all three
    VMHandler compareBranch;  // a "set" of the compare form followed by "bt" or "bf": runs both
    VMHandler pushTwoLocals;  // "pushl" followed by "pushl": runs both
    VMHandler callBuiltin;    // "call" of a built-in id
    VMHandler callScript;     // "call" of a script id
    VMHandler callGeneral;    // "call" of script_execute or an extension
    VMHandler badInstruction; // an opcode byte that names no instruction, or an operand past the end
};

// What the interpreter's loop runs inline, without a handler call, for an
// instruction and those joined to it, while every value it touches is a real
// in a local or on the stack; any other case runs the instruction's handler.
enum VMStepKind : uint8_t {
    VM_STEP_HANDLER,            // the instruction's handler
    VM_STEP_END,                // the end of the code
    VM_STEP_BRANCH,             // "b"
    VM_STEP_PUSH_LOCAL,         // "pushl" a
    VM_STEP_PUSH_NUMBER,        // a number constant ("push.d", "conv.d.v")
    VM_STEP_PUSH_LOCAL_NUMBER,  // "pushl" a, a number constant
    VM_STEP_PUSH_TWO_LOCALS,    // "pushl" a, "pushl" b
    VM_STEP_POP_LOCAL,          // "pop" into local c
    VM_STEP_ARITH,              // arithmetic (op) of the two values on top
    VM_STEP_ARITH_STORE,        // arithmetic, "pop" into local c
    VM_STEP_LOCAL_NUMBER_ARITH, // "pushl" a, a number constant, arithmetic
    VM_STEP_LOCAL_NUMBER_STORE, // "pushl" a, a number constant, arithmetic, "pop" into local c
    VM_STEP_LOCALS_ARITH,       // "pushl" a, "pushl" b, arithmetic
    VM_STEP_LOCALS_STORE,       // "pushl" a, "pushl" b, arithmetic, "pop" into local c
    VM_STEP_COMPARE_BRANCH,     // comparison (op) of the two values on top, "bt" or "bf"
    VM_STEP_LOCAL_NUMBER_BRANCH,// "pushl" a, a number constant, comparison, "bt" or "bf"
    VM_STEP_LOCALS_BRANCH,      // "pushl" a, "pushl" b, comparison, "bt" or "bf"
    // The steps of any operand form: each operand is a variable, a constant
    // or an item on the stack (VMSource), of the type the instruction names.
    VM_STEP_PUSH_SOURCE,        // the push of operand a
    VM_STEP_OPERATE,            // arithmetic (op) of operands a and b, into the stack or variable c
    VM_STEP_TEST_BRANCH,        // comparison (op) of operands a and b, "bt" or "bf"
    VM_STEP_STORE,              // the top item (of type typeA) popped into variable c
    // Handlers the loop calls by name, each from a call site of its own, so
    // that the processor predicts them apart.
    VM_STEP_CALL_BUILTIN,       // the set's callBuiltin
    VM_STEP_CALL_SCRIPT,        // the set's callScript
    VM_STEP_RETURN,             // the handler of "ret"
    // The operand forms of a script's argument a (a real) and a number
    // constant, which every call of a script that reads its arguments runs.
    VM_STEP_PUSH_ARGUMENT,         // "pushb" argument a
    VM_STEP_ARGUMENT_NUMBER_ARITH, // argument a, a number constant, arithmetic (op), pushed
    VM_STEP_ARGUMENT_NUMBER_BRANCH,// argument a, a number constant, comparison (op), "bt" or "bf"
    VM_STEP_RETURN_ARGUMENT,       // "pushb" argument a, "ret.v"
    // Two operations of three operands, none on the stack: (a op b) outerOp t
    // or t outerOp (a op b) (innerLeft false), into the stack or variable c.
    VM_STEP_OPERATE_TWICE,
    // A variable c of self or of the global object (destination) that holds
    // a real, updated in place: c op b, or c outerOp (a op b) (operands not
    // on the stack).
    VM_STEP_UPDATE,
    VM_STEP_UPDATE_TWICE,
    // A loop's count: local a (c) updated by a number constant, then the test
    // of a with a number constant that follows it, directly or through a "b"
    // (thirdNumber its number).
    VM_STEP_COUNT_TEST,
    VM_STEP_KINDS
};
// Where an operand of the operand-form steps comes from, or where a result goes.
enum VMSource : uint8_t {
    VM_SOURCE_STACK,     // the stack: an operand taken off it, or a result pushed
    VM_SOURCE_CONSTANT,  // the step's number
    VM_SOURCE_LOCAL,     // a local slot
    VM_SOURCE_GLOBAL,    // a slot of the global object
    VM_SOURCE_SELF,      // a slot of the running instance
    VM_SOURCE_ARGUMENT,  // an argument of the running call (the built-in variables argument0...)
};
// The outcomes of a comparison of two reals within the tolerance of number
// comparisons, one bit each: a conditional branch step keeps those it
// branches on, and the loop shifts them by the outcome's index.
enum VMOutcomeBit : uint8_t {
    VM_OUTCOME_UNORDERED = 1,  // a NaN: no comparison holds
    VM_OUTCOME_GREATER = 2,
    VM_OUTCOME_LESS = 4,
    VM_OUTCOME_EQUAL = 8,
};
// The outcomes a branch goes on after comparison form 1..6 (<, <=, ==, !=,
// >=, >): those for which it holds ("bt", onTrue) or fails ("bf"); != holds
// wherever == fails, a NaN's outcome included.
inline uint8_t VM_BranchOutcomes(uint32_t form, bool onTrue)
{
    static constexpr uint8_t kHolds[7] = {
        VM_OUTCOME_GREATER, VM_OUTCOME_LESS, VM_OUTCOME_LESS | VM_OUTCOME_EQUAL, VM_OUTCOME_EQUAL,
        VM_OUTCOME_LESS | VM_OUTCOME_GREATER | VM_OUTCOME_UNORDERED, VM_OUTCOME_EQUAL | VM_OUTCOME_GREATER,
        VM_OUTCOME_GREATER,
    };
    const uint8_t holds = kHolds[form <= 6 ? form : 6];
    return onTrue ? holds : static_cast<uint8_t>(~holds & 0xF);
}
struct VMStep {
    uint8_t kind;       // VMStepKind
    uint8_t op;         // arithmetic opcode, or comparison form 1..6
    uint8_t taken;      // the outcomes (VMOutcomeBit) on which a conditional branch goes to target
    uint8_t sourceA, sourceB, destination; // VMSource of the operands a and b and of the result c
    uint8_t typeA, typeB;              // the operands' types (VMT_VAR, VMT_DOUBLE or VMT_INT)
    uint8_t resultType; // VMT_VAR when an operation's result is a value, VMT_DOUBLE for a real item
    uint8_t sourceT;    // VMSource of a twice-operating step's third operand t
    uint8_t outerOp;    // its second arithmetic opcode
    uint8_t innerLeft;  // its first result is the second operation's left operand
    int32_t index;      // instruction index of the first instruction (a "b" holds a copy of its target's step)
    int32_t at;         // code offset of the first instruction
    int32_t after;      // code offset after the first instruction
    int32_t next;       // instruction index after the step
    union {
        int32_t target;         // instruction index a taken branch goes to
        int32_t argumentCount;  // the arguments a script call passes
        int32_t third;          // a twice-operating step's third operand
    };
    // Local slots; a script call keeps there what its first run found of the
    // callee (the interpreter's, while the scripts stay bound).
    union { int32_t a; int32_t calleeStep; };       // the callee's first step
    union { int32_t b; int32_t calleeLocals; };     // the local cells a call of it lays
    union { int32_t c; uint32_t calleeStamp; };     // Script_Generation when found
    int32_t top;        // highest local slot the step touches, -1 for none
    double number;      // the number constant
    union {
        int64_t item;   // the bytes of a pushed constant item
        CCode* callee;  // a script call's callee, null until found
        double thirdNumber;  // a twice-operating step's third operand, a constant
    };
};

// Advanced whenever a buffer is freed: what the interpreter keeps of a
// buffer (its code, tables and steps) from one run to the next holds while
// it is unchanged.
extern uint32_t VM_BufferGeneration;

// Bytecode of one code entry (or a debug table, or a watch expression).
class VMBuffer {
public:
    VMBuffer();
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int32_t m_size = 0;          // bytes of code
    int32_t m_codeSize = 0;      // of them, the whole words the run reads (set by Prepare)
    int32_t m_localsCount = 0;
    int32_t m_argumentCount = 0;
    const uint32_t* m_code = nullptr;
    bool m_ownsCode = false;     // a watch expression's words; a code entry's lie in the code chunk

    // Builds the handler table and the index map on first use; false when
    // they cannot be allocated.
    bool Prepare(const VMHandlerSet& set);
    // Pre-decoded by the interpreter on the first run: one handler per
    // instruction (and one past the last, for the end of the code), and the
    // instruction index of every word position (-1 inside an operand).
    VMHandler* m_handlers = nullptr;
    int32_t* m_indexMap = nullptr;
    // One step per instruction (and one for the end), like m_handlers.
    VMStep* m_steps = nullptr;
};

enum CodeKind : int32_t {
    CODE_KIND_CODE = 1,
    CODE_KIND_CODE_FLAGGED = 2,  // made with flag 1
    CODE_KIND_CONSTANT = 3,
};

class CCode {
public:
    // Binds entry index (flag 1 gives kind 2); an index of 0 or more joins the all-code list.
    CCode(int32_t index, int32_t flag);
    // Leaves the all-code list and deletes the entry's debug table.
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* m_next = nullptr;
    int32_t m_kind = CODE_KIND_CODE;
    const char* m_source = "";
    ScriptValue m_constant;
    VMBuffer* m_bytecode = nullptr;    // not owned
    VMBuffer* m_debugTable = nullptr;  // owned
    const char* m_name = nullptr;
    int32_t m_index = -1;
    const CompiledCodeEntry* m_compiled = nullptr;
    int32_t m_startOffset = 0;
    int32_t m_localsCount = 0;
    int32_t m_argumentCount = 0;
};

// Head and count of every live entry made with an index of 0 or more.
extern CCode* Code_AllList;
extern int32_t Code_AllCount;

// Appends an entry for index to the code-entry table (a null slot for index
// -1 or when the game has no code); returns its position, 0 when the table
// could not grow.
int32_t Code_AddEntry(int32_t index, int32_t flag);
// The entry at position, null when the position is not in the table.
CCode* Code_GetEntry(int32_t position);
int32_t Code_EntryCount();
// Deletes every entry of the table and frees it (a game's end).
void Code_FreeEntries();

// Runs code on self and other. Always true: errors raised by the code go
// through the error report and CodeErrorFlag.
bool Code_Run(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int flags);
// Code_Run; on failure reports the last error text (not fatal) and clears CodeErrorFlag.
bool Code_RunReportError(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int flags);
// Code_Run of a script with its arguments (the code runs with copies: the
// caller's values stay as they were); on failure the result becomes the
// string "ERROR".
bool Code_RunOrErrorText(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int argc,
                         ScriptValue* args);
