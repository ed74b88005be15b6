/*
 * Sends replies to a peer without blocking and queues what the socket refuses. A send tries the
 * socket directly only while the queue is empty, so bytes can't overtake older ones; Keep stores
 * the remainder and Flush drains it from the front. The three share frontSent, which belongs to
 * the first queued reply alone, and waiting, the unsent total over the whole queue.
 */
#include "Debug/Debug_Outbox.h"

#include <algorithm>

#include "Buffer/Buffer_Main.h"
#include "Host/Host_Socket.h"

namespace {
std::size_t Length(const IBuffer& reply) { return std::size_t(reply.Position()); }
}  // namespace

DebugOutboxState DebugOutbox_Flush(DebugOutbox& box, int handle, int64_t maxBytes)
{
    while (!box.replies.empty() && maxBytes > 0) {
        const IBuffer& front = *box.replies.front();
        // The loop condition keeps maxBytes positive, so the cast cannot wrap. With 1000 bytes in
        // front, 300 sent and maxBytes 500, this offers 500.
        const std::size_t length = std::min<std::size_t>(Length(front) - box.frontSent, std::size_t(maxBytes));
        const long n = HostSocket_SendNow(handle, front.Data() + box.frontSent, length);
        if (n < 0) return kDebugOutboxGone;
        if (n == 0) return kDebugOutboxOk;
        box.frontSent += std::size_t(n);
        box.waiting -= n;
        maxBytes -= n;
        if (box.frontSent < Length(front)) return kDebugOutboxOk;
        box.replies.pop_front();
        box.frontSent = 0;
    }
    return kDebugOutboxOk;
}

namespace {
// Writes what the socket takes of data when nothing waits before it (what
// waits goes out in the flushes of the link's services); the bytes written,
// or -1 when the peer is gone.
int64_t SendNow(DebugOutbox& box, int handle, const uint8_t* data, int64_t length)
{
    if (!box.replies.empty()) return 0;
    const long n = HostSocket_SendNow(handle, data, std::size_t(length));
    return n < 0 ? -1 : n;
}

DebugOutboxState Keep(DebugOutbox& box, std::unique_ptr<IBuffer> reply, int64_t sent, int64_t rest)
{
    if (box.waiting + rest > kDebugOutboxLimit) return kDebugOutboxFull;
    // With older replies queued, frontSent describes the first of them and must stay; sent is 0
    // then.
    if (box.replies.empty()) box.frontSent = std::size_t(sent);
    box.replies.push_back(std::move(reply));
    box.waiting += rest;
    return kDebugOutboxOk;
}
}  // namespace

DebugOutboxState DebugOutbox_Send(DebugOutbox& box, int handle, std::unique_ptr<IBuffer> reply)
{
    const int64_t length = int64_t(Length(*reply));
    const int64_t sent = SendNow(box, handle, reply->Data(), length);
    if (sent < 0) return kDebugOutboxGone;
    if (sent == length) return kDebugOutboxOk;
    return Keep(box, std::move(reply), sent, length - sent);
}

DebugOutboxState DebugOutbox_SendCopy(DebugOutbox& box, int handle, const uint8_t* data, int64_t length)
{
    const int64_t sent = SendNow(box, handle, data, length);
    if (sent < 0) return kDebugOutboxGone;
    const int64_t rest = length - sent;
    if (rest == 0) return kDebugOutboxOk;
    // Checked before allocating, which also keeps rest within int32_t for the casts below.
    if (box.waiting + rest > kDebugOutboxLimit) return kDebugOutboxFull;
    // Only what the socket did not take is copied.
    auto copy = std::make_unique<IBuffer>(int32_t(rest), eBuffer_Grow, 1);
    copy->WriteBytes(data + sent, 1, int32_t(rest));
    // The copy starts at the first unsent byte, hence 0 for sent.
    return Keep(box, std::move(copy), 0, rest);
}

void DebugOutbox_Clear(DebugOutbox& box)
{
    box.replies.clear();
    box.frontSent = 0;
    box.waiting = 0;
}
