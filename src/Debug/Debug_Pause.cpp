/*
 * Defines the process-wide pause flag, which starts out as false.
 */
#include "Debug/Debug_Main.h"

bool DebuggerPause = false;
