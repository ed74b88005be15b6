/*
 * Runs VM_Init, then switches listing and one-instruction stepping off and clears VM_RunEnded.
 */
#include "Interpreter/Interpreter_Reset.h"

#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Stack.h"

void Interpreter_ResetLayer()
{
    VM_Init();  // breakpoints and stepping
    VM_ListOnRun = false;
    VM_OneInstructionAtATime = false;
    VM_RunEnded = nullptr;
}
