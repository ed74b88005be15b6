#pragma once
// The bytecode interpreter: runs code entries for Code_Run (installed with
// VM_SetInterpreter), and the breakpoint and stepping state the remote
// debugger drives.
#include <cstdint>

#include "Code/VM_Main.h"

// The run of a code entry (what VM_RunCode calls).
void VM_Interpret(CCode* code, CInstance* self, CInstance* other, ScriptValue* result, KVObjectBase* locals, int argc,
                  ScriptValue* args, KVObjectBase* argumentsObject);
// The planned runs (what VM_PlanRun and VM_RunPlanned call): the plan
// prepares the code and finds its start once; a planned run skips those
// look-ups, and takes VM_Interpret's road where that one reports or lists.
bool VM_InterpretPlan(CCode* code, VMRunPlan* plan);
void VM_InterpretPlanned(const VMRunPlan& plan, CInstance* self, CInstance* other);

// The handlers code entries are pre-decoded with.
const VMHandlerSet& VM_HandlerSet();
// Installs the interpreter's entries (VM_SetInterpreter).
void VM_Install();

// Set, every run reads its code one instruction at a time through the
// opcode's own handler, without the pre-decoded steps: the reference the
// steps are checked against (tests). Slow; off in a game.
extern bool VM_OneInstructionAtATime;
// Called, when set, as a run ends: the stack it left lies from sp up to its
// bottom record (tests read it).
extern void (*VM_RunEnded)(VMFrame* frame, uint8_t* sp);

// The "break" instruction: a breakpoint or the array-index check.
uint8_t* VM_BreakService(uint32_t word, uint8_t* sp, VMFrame* frame, bool stepBack);

// Breakpoints: 256 slots, of which the debugger arms the first 255; an armed
// slot's code word holds VM_BREAK_WORD while the breakpoints are patched in.
constexpr uint32_t VM_BREAK_WORD = 0xffff0000u;
constexpr int VM_BREAKPOINT_SLOTS = 256;
struct BreakpointSlot {
    uint32_t savedWord;
    uint32_t* address;   // null when free
};
extern BreakpointSlot VM_Breakpoints[VM_BREAKPOINT_SLOTS];
// False when the 255 usable slots are taken.
bool VM_AddBreakpoint(uint32_t* address);
void VM_RemoveBreakpoint(uint32_t* address);
void VM_ClearBreakpoints();
void VM_PatchBreakpoints();
void VM_UnpatchBreakpoints();

// Stepping: -1 none, 0 into, 1 over, 2 out. VM_BreakRequest stops before the next instruction.
extern int32_t VM_StepMode;
// Starts a step of a mode from where the running code stands now (its line,
// code and call depth; none when no bytecode runs).
void VM_BeginStep(int32_t mode);
extern bool VM_BreakRequest;
// What the debugger provides while it is connected.
struct VMDebuggerHooks {
    bool (*connected)();
    void (*update)();         // services the debugger's packets
    void (*pausedLoop)();     // waits while the game is paused at a stop
};
// Installs the hooks (all null: none connected); returns the previous ones.
VMDebuggerHooks VM_SetDebuggerHooks(const VMDebuggerHooks& hooks);

// Frees the breakpoints and resets the instruction counter (start-up).
void VM_Init();
