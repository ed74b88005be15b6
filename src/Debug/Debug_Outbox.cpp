#include "Debug/Debug_Outbox.h"

#include "Host/Host_Socket.h"

DebugOutboxState DebugOutbox_Flush(DebugOutbox& box, int handle)
{
    while (!box.replies.empty()) {
        const std::vector<uint8_t>& front = box.replies.front();
        const long n = HostSocket_SendNow(handle, front.data() + box.frontSent, front.size() - box.frontSent);
        if (n < 0) return kDebugOutboxGone;
        if (n == 0) return kDebugOutboxOk;
        box.frontSent += std::size_t(n);
        box.waiting -= n;
        if (box.frontSent < front.size()) return kDebugOutboxOk;
        box.replies.pop_front();
        box.frontSent = 0;
    }
    return kDebugOutboxOk;
}

DebugOutboxState DebugOutbox_Send(DebugOutbox& box, int handle, const uint8_t* data, int64_t length)
{
    const DebugOutboxState state = DebugOutbox_Flush(box, handle);
    if (state != kDebugOutboxOk) return state;
    int64_t sent = 0;
    if (box.replies.empty()) {
        const long n = HostSocket_SendNow(handle, data, std::size_t(length));
        if (n < 0) return kDebugOutboxGone;
        sent = n;
    }
    const int64_t rest = length - sent;
    if (rest == 0) return kDebugOutboxOk;
    if (box.waiting + rest > kDebugOutboxLimit) return kDebugOutboxFull;
    box.replies.emplace_back(data + sent, data + length);
    box.waiting += rest;
    return kDebugOutboxOk;
}

void DebugOutbox_Clear(DebugOutbox& box)
{
    box.replies.clear();
    box.frontSent = 0;
    box.waiting = 0;
}
