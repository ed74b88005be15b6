#pragma once
// Replies on their way to the debugger. The game never waits for its peer:
// what the socket does not take at once waits here, in order, and goes out
// as the socket takes it, in later services of the link. A peer that reads
// nothing may keep at most kDebugOutboxLimit bytes waiting, the reply being
// built counted with them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class IBuffer;

// Room for the largest reply (an image read-back is refused past 128 MiB)
// while the one before it still goes out.
constexpr int64_t kDebugOutboxLimit = int64_t(256) << 20;

enum DebugOutboxState {
    kDebugOutboxOk,
    kDebugOutboxGone,  // the peer is gone: reset, closed or killed
    kDebugOutboxFull,  // what waits would pass kDebugOutboxLimit
};

struct DebugOutbox {
    // Each reply's bytes are its buffer's up to its position.
    std::deque<std::unique_ptr<IBuffer>> replies;
    std::size_t frontSent = 0;  // bytes of the first reply already written
    int64_t waiting = 0;   // bytes not yet written
};

// Writes what the socket takes of the reply's bytes when nothing waits
// before them, and keeps the reply (no copy) for the rest; when that would
// pass the limit, keeps nothing of it.
DebugOutboxState DebugOutbox_Send(DebugOutbox& box, int handle, std::unique_ptr<IBuffer> reply);
// The same for bytes the caller keeps: the rest is copied.
DebugOutboxState DebugOutbox_SendCopy(DebugOutbox& box, int handle, const uint8_t* data, int64_t length);
// Writes what the socket takes of the replies waiting, at most maxBytes
// (a reader as fast as the game's writes would keep it writing for as long
// as anything waits).
DebugOutboxState DebugOutbox_Flush(DebugOutbox& box, int handle, int64_t maxBytes);
void DebugOutbox_Clear(DebugOutbox& box);
