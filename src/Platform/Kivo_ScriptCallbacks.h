#pragma once
// Script calls that platform code on any thread asks the main thread to
// make: a ds queue holding, per call, the script index, the argument count
// and the arguments, drained once per frame (Kivo_ProcessScriptCallbacks).
#include <cstdint>

#include "Code/Code_Value.h"

// Queues one call (creating the queue on first use); the arguments are copied.
void Kivo_QueueScriptCallback(int32_t script, int32_t argc, const ScriptValue* args);
// The queue's handle, -1 while no call was ever queued.
int32_t Kivo_ScriptCallbackQueue();
// Forgets the queue's handle (the ds tables are reset on their own).
void Kivo_ResetScriptCallbacks();
