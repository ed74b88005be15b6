#pragma once
// The debugger's requests that are answered with a reply frame (the status
// poll, instances, objects, watches, state, arrays, data structures,
// buffers, value changes, images, batches) and the breakpoint request.
#include <cstdint>

class IBuffer;
struct kvSocket;

// Rewinds the reply buffer and writes the header (magic, length 0, command);
// EndReply writes the final length at byte 4.
void Debug_BeginReply(IBuffer* reply, uint32_t command);
void Debug_EndReply(IBuffer* reply);

// Answers one request frame (header included) and sends the reply.
void Debug_Reply(uint32_t command, kvSocket* link, IBuffer* reply, const uint8_t* request, int32_t size);
// {u64 code reference, u32 set} pairs; a reference that names no
// instruction of a loaded code entry is refused. No reply.
void Debug_SetBreakpoints(const uint8_t* request, int32_t size);
