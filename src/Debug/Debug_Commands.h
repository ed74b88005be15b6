#pragma once
// The debugger's requests that are answered with a reply frame (the status
// poll, instances, objects, watches, state, arrays, data structures,
// buffers, value changes, images, batches) and the breakpoint request.
//
// A reply is built a piece at a time (one item of a request, or a band of
// an image's rows), so that the link can spread a large reply over frames.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Debug/Debug_Main.h"
#include "Debug/Debug_Wire.h"

class IBuffer;

// Rewinds the reply buffer and writes the header (magic, length 0, command);
// EndReply writes the final length at byte 4.
void Debug_BeginReply(IBuffer* reply, uint32_t command);
void Debug_EndReply(IBuffer* reply);

// The copy of an image that a read-back reads from (Graphics_Snapshot.h),
// released with its holder.
struct DebugSnapshot {
    uint32_t handle = 0;
    DebugSnapshot() = default;
    DebugSnapshot(DebugSnapshot&& other) noexcept : handle(other.handle) { other.handle = 0; }
    DebugSnapshot& operator=(DebugSnapshot&& other) noexcept;
    DebugSnapshot(const DebugSnapshot&) = delete;
    DebugSnapshot& operator=(const DebugSnapshot&) = delete;
    ~DebugSnapshot();
};

// An image being read back, a band of rows a piece, from a copy taken when
// its read began.
struct DebugImageRead {
    DebugSnapshot copy;  // set while rows are still to read
    int32_t width = 0, height = 0;
    int32_t row = 0;     // the next row to read
    int64_t itemAt = 0;  // the reply's offset of the image's item
};

// One request being answered. Each piece is written into piece and then
// moved to the end of blocks, so that no piece grows or copies more than
// itself, however large the reply.
struct DebugReplyJob {
    std::vector<uint8_t> request;  // the frame, header included
    DebugRequest in{nullptr, 0};
    std::unique_ptr<IBuffer> piece;
    // The reply's bytes before the piece, in blocks of kDebugReplyBlock
    // bytes at most (each block's bytes are those up to its position).
    std::deque<std::unique_ptr<IBuffer>> blocks;
    int64_t stored = 0;  // bytes in blocks
    uint32_t command = 0;
    // A batch (19): the requests it still holds, and its count's offset.
    int32_t batchLeft = 0;
    int64_t batchCountAt = -1;
    uint32_t batchAnswered = 0;
    // The request being answered: its command, items left, its count's
    // offset and items answered (watches count what they answer).
    uint32_t sub = 0;
    uint32_t itemsLeft = 0;
    int64_t countAt = -1;
    uint32_t answered = 0;
    bool begun = false;
    DebugImageRead image;
    bool done = false;
    // How long a watch of the next piece may run (microseconds); 0: a watch
    // waits for a service of its own, and the step that finds one writes
    // nothing and sets waiting.
    int64_t watchMicroseconds = kDebugAnswerMicroseconds;
    bool waiting = false;
};
constexpr int32_t kDebugReplyBlock = 1 << 20;

// Starts answering a request frame (copied; header included).
void Debug_BeginJob(DebugReplyJob& job, uint32_t command, const uint8_t* request, int32_t size);
// Writes the next piece of the reply; true once the reply is whole (its
// length written) and all in blocks.
bool Debug_StepJob(DebugReplyJob& job);
// Bytes the reply holds, with those of the image being read still to come.
int64_t Debug_JobBytes(const DebugReplyJob& job);
// {u64 code reference, u32 set} pairs; a reference that names no
// instruction of a loaded code entry is refused. No reply.
void Debug_SetBreakpoints(const uint8_t* request, int32_t size);
