#pragma once
// -debugport <port>: the remote debugger's TCP port on 127.0.0.1 (0, the
// start value: no debugger link). -debugwait <port>: the same port, and the
// game waits, paused before its first room, until a debugger lets it run.
// Parsed with the other options.
#include <cstdint>

extern int32_t DebugPort;
extern bool DebugWait;
