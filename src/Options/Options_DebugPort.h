#pragma once
// -debugport <port>: the remote debugger's TCP port on 127.0.0.1 (0, the
// start value: no debugger link). Parsed with the other options.
#include <cstdint>

extern int32_t DebugPort;
