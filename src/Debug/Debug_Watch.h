#pragma once
// Watch expressions: bytecode the debugger compiled, fixed up here with the
// game's variable and function ids and run by the interpreter in the paused
// frame's context (or a placeholder instance's).
#include <cstdint>

class IBuffer;
struct DebugRequest;

// Reads one watch (id, name, bytecode, fix-ups, strings) from the request
// and writes u32 id and the result value. A watch still running after
// microseconds is stopped and fails. False when the request ran out
// (nothing is written then).
bool Debug_ReadWatch(DebugRequest& request, IBuffer* reply, int64_t microseconds);
// The instance the watches run on when no call is paused: made by the first
// of them and kept for the later ones, a root of the garbage collector
// meanwhile; freed at a reset.
void Debug_MarkWatchPlaceholder();
void Debug_FreeWatchPlaceholder();
