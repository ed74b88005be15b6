#pragma once
// Watch expressions: bytecode the debugger compiled, fixed up here with the
// game's variable and function ids and run by the interpreter in the paused
// frame's context (or a placeholder instance's).
#include <cstdint>

class IBuffer;
struct DebugRequest;

// Reads one watch (id, name, bytecode, fix-ups, strings) from the request
// and writes u32 id and the result value. False when the request ran out
// (nothing is written then).
bool Debug_ReadWatch(DebugRequest& request, IBuffer* reply);
