#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Base/Console.h"
#include "Base/Timing.h"
#include "Buffer/Buffer_Main.h"
#include "Debug/Debug_Commands.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_Main.h"
#include "Debug/Debug_Outbox.h"
#include "Debug/Debug_Watch.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Profiler.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Host/Host_Socket.h"
#include "Host/Host_Watchdog.h"
#include "IO/IO_Main.h"
#include "Interpreter/VM_Interpreter.h"
#include "Network/Network_Main.h"
#include "Network/kvServer.h"
#include "Network/kvSocket.h"
#include "Options/Options_DebugPort.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "World/World_CommandRoom.h"

const char* Debug_PendingErrorText = nullptr;

namespace {
constexpr int32_t kOutputCapacity = 32768;  // 32766 bytes of text, a zero, one spare
constexpr int32_t kOutputTextLimit = 32766;
constexpr uint64_t kPingInterval = 500000;
constexpr uint64_t kInterpreterServiceGap = 500000;
constexpr int32_t kReplyStartSize = 131072;
constexpr int32_t kPausedWaitMilliseconds = 16;
// A watch begins only while its service has spent at most this many
// microseconds.
constexpr int64_t kWatchStartSlack = 1000;
// While the game is paused (by the debugger, or stopped in its code) no frame
// is due and a watch may run this long.
constexpr int64_t kPausedWatchMicroseconds = 10000000;
// The replies' bytes written to the socket in one service at most.
constexpr int64_t kSendBytes = int64_t(8) << 20;

struct LinkState {
    kvServer* server = nullptr;
    kvSocket* link = nullptr;
    IBuffer* reply = nullptr;
    DebugOutbox outbox;  // the link's replies not yet written
    // Requests read but not yet answered, in order, and the reply being
    // built (job.reply set while one is). While either holds anything, no
    // more requests are read: the debugger's further ones wait in its socket.
    std::deque<std::vector<uint8_t>> requests;
    int64_t requestBytes = 0;
    DebugReplyJob job;
    // Set when a reply finds the link gone or its outbox full: the link is
    // dropped once the request is answered (its bytes are the link's own).
    DebugOutboxState failure = kDebugOutboxOk;
    bool connected = false;
    bool paused = false;
    bool pacingOff = false;
    bool startPending = false;  // the first room waits until the debugger lets the game run
    bool servicing = false;  // a request is being answered: no nested service
    uint64_t lastService = 0;
    bool pingEnabled = false;
    int32_t pingSocket = -1;
    int32_t pingPort = 0;
    uint64_t lastPing = 0;
    char* output = nullptr;
    int32_t outputLength = 0;
    uint64_t lastFrame = 0;
    double frameTimeSum = 0;
    int32_t frameCount = 0;
    int32_t instanceUnderMouse = -1;
    bool lastLeftButton = false;
};
LinkState s_link;

uint32_t Word(const uint8_t* data, int32_t offset)
{
    uint32_t word;
    std::memcpy(&word, data + offset, 4);
    return word;
}

constexpr char kPingHost[] = "127.0.0.1";
constexpr char kPingText[] = "QST:Ping";

void SetConnected(bool connected)
{
    s_link.connected = connected;
    OutputConsole->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    if (!connected) {
        s_link.pacingOff = false;
        CProfiler::SetEnabled(false);
    }
}

void DestroyPingSocket()
{
    if (s_link.pingSocket >= 0) {
        OutputConsole->Output("DebuggerDestroyIPSocket %d\n", s_link.pingSocket);
        Network_DestroySocket(s_link.pingSocket);
        s_link.pingSocket = -1;
    }
    s_link.pingEnabled = false;
}

void PingIP()
{
    const uint64_t now = Timing_Microseconds();
    if (s_link.lastPing != 0 && now - s_link.lastPing < kPingInterval) return;
    s_link.lastPing = now;
    OutputConsole->Output("PingIP %s Port:%d\n", kPingHost, s_link.pingPort);
    NetworkSocketEntry* entry = Network_Entry(s_link.pingSocket);
    if (!entry || !entry->socket) return;
    const long sent =
        entry->socket->SendUDP(kPingHost, s_link.pingPort, kPingText, int32_t(sizeof kPingText - 1), true);
    LogConsole->Output("---sent= %d\n", int(sent));
}

void OnConnected(kvSocket* link)
{
    DestroyPingSocket();
    s_link.link = link;
    SetConnected(true);
}

// The link goes as when its peer closes: a peer that is gone, or one that
// left more replies unread than the outbox holds.
void DropLink()
{
    if (s_link.failure == kDebugOutboxFull)
        LogConsole->Output("Debugger: its unread replies would pass %lld MiB: the debugger is dropped\n",
                           static_cast<long long>(kDebugOutboxLimit >> 20));
    if (s_link.server && s_link.link) s_link.server->DropDebugLink(s_link.link);
}

void OnPacket(kvSocket*, const uint8_t* data, int32_t size)
{
    s_link.requests.emplace_back(data, data + size);
    s_link.requestBytes += size;
}

void ForgetRequests()
{
    s_link.requests.clear();
    s_link.requestBytes = 0;
    s_link.job = DebugReplyJob{};
}

void OnDisconnected(kvSocket*)
{
    s_link.link = nullptr;
    DebugOutbox_Clear(s_link.outbox);
    ForgetRequests();
    s_link.failure = kDebugOutboxOk;
    VM_ClearBreakpoints();
    Debug_SetPaused(false);
    Debug_ClearHandles();
    SetConnected(false);
}

const kvDebugLink kLinkHandlers = {OnConnected, OnPacket, OnDisconnected};

// True while the break words stand in the code.
bool BreakpointsPatched()
{
    for (const BreakpointSlot& slot : VM_Breakpoints)
        if (slot.address) return *slot.address == VM_BREAK_WORD && slot.savedWord != VM_BREAK_WORD;
    return false;
}

// Writes what the link takes of the replies waiting; a peer found gone is
// dropped at once.
void FlushReplies()
{
    if (!s_link.link || s_link.outbox.waiting == 0) return;
    s_link.failure = DebugOutbox_Flush(s_link.outbox, s_link.link->handle, kSendBytes);
    if (s_link.failure != kDebugOutboxOk) DropLink();
}

bool Answering() { return s_link.job.piece || !s_link.requests.empty(); }

// Hands the blocks of the job's whole reply to the outbox (no copy).
void SendJobReply(kvSocket* link, DebugReplyJob& job)
{
    for (std::unique_ptr<IBuffer>& block : job.blocks) {
        if (!link || link != s_link.link || link->handle < 0 || s_link.failure != kDebugOutboxOk) return;
        s_link.failure = DebugOutbox_Send(s_link.outbox, link->handle, std::move(block));
    }
}

// The length a frame's own length word gives it, within the bytes that came.
int32_t FrameSize(const uint8_t* packet, int32_t size)
{
    const uint32_t total = Word(packet, 8);
    return total >= 16 && total < uint32_t(size) ? int32_t(total) : size;
}

bool IsReplyCommand(uint32_t command)
{
    switch (command) {
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 16: case 17: case 18: case 19: return true;
    default: return false;
    }
}

// Answers the requests waiting, in order, for the given time at most (one
// piece at least): a reply is built a piece at a time, and the rest of it,
// and the requests after it, wait for the next services. The reply being
// built counts against the outbox's limit with the replies waiting.
// A watch may run for the service's whole time (kPausedWatchMicroseconds
// while the game is paused), so that whether it is answered does not hang on
// what came before it; it begins only while the service has spent no more
// than kWatchStartSlack, else it waits for the next service.
void Answer(int64_t microseconds)
{
    const uint64_t start = Timing_Microseconds();
    do {
        if (!s_link.link || s_link.failure != kDebugOutboxOk) return;
        if (!s_link.job.piece) {
            if (s_link.requests.empty()) return;
            const std::vector<uint8_t> request = std::move(s_link.requests.front());
            s_link.requests.pop_front();
            s_link.requestBytes -= int64_t(request.size());
            const int32_t size = FrameSize(request.data(), int32_t(request.size()));
            const uint32_t command = Word(request.data(), 12);
            if (!IsReplyCommand(command)) {
                if (!s_link.reply) s_link.reply = new IBuffer(kReplyStartSize, eBuffer_Grow, 1);
                ProcessDebugPacket(s_link.link, s_link.reply, request.data(), size);
                continue;
            }
            // Its first piece at once: a small reply goes out in this service.
            Debug_BeginJob(s_link.job, command, request.data(), size);
        }
        const bool fresh = int64_t(Timing_Microseconds() - start) <= kWatchStartSlack;
        s_link.job.watchMicroseconds = !fresh ? 0 : s_link.paused ? kPausedWatchMicroseconds : microseconds;
        if (Debug_StepJob(s_link.job)) {
            SendJobReply(s_link.link, s_link.job);
            s_link.job = DebugReplyJob{};
        } else if (s_link.job.waiting) {
            return;
        } else if (s_link.outbox.waiting + Debug_JobBytes(s_link.job) > kDebugOutboxLimit) {
            s_link.failure = kDebugOutboxFull;
        }
    } while (int64_t(Timing_Microseconds() - start) < microseconds);
}

// Services the server with the breakpoints' own words in the code, so that a
// breakpoint request reads and writes the real instructions; the code is left
// as it was found (the interpreter's stop runs the real instruction next).
void Service(int64_t answerMicroseconds = kDebugAnswerMicroseconds)
{
    if (!s_link.server || s_link.servicing) return;
    s_link.servicing = true;
    const bool patched = BreakpointsPatched();
    VM_UnpatchBreakpoints();
    // While requests are answered none is read, so that a reset peer is
    // noticed by its socket's error.
    if (!Answering()) s_link.server->Process();
    else if (s_link.link && HostSocket_PendingError(s_link.link->handle) != 0) s_link.failure = kDebugOutboxGone;
    Answer(answerMicroseconds);
    if (s_link.failure != kDebugOutboxOk) DropLink();
    FlushReplies();
    if (patched) VM_PatchBreakpoints();
    s_link.servicing = false;
}

void PickInstanceUnderMouse()
{
    const bool down = IO_WindowLatch.buttonHeld[0] != 0;
    if (down == s_link.lastLeftButton) return;
    s_link.lastLeftButton = down;
    if (!down || !Run_Room) return;
    s_link.instanceUnderMouse = -1;
    int32_t x = 0, y = 0;
    GR_Window_WindowToRoom(IO_WindowLatch.mouseX, IO_WindowLatch.mouseY, &x, &y);
    for (CInstance* instance = Run_Room->activeInstances.first; instance; instance = instance->m_next) {
        if (instance->m_deactivated || instance->m_marked) continue;
        if (instance->CollisionPoint(float(x), float(y), true)) {
            s_link.instanceUnderMouse = instance->id;
            return;
        }
    }
}

void SendInstanceUnderMouse(kvSocket* link, IBuffer* reply)
{
    Debug_BeginReply(reply, 15);
    DW_S32(reply, s_link.instanceUnderMouse);
    Debug_EndReply(reply);
    Debug_LinkSend(link, reply);
}

}  // namespace

bool Debug_IsConnected() { return s_link.connected; }
bool Debug_IsPaused() { return s_link.paused; }
bool Debug_FramePacingOff() { return s_link.pacingOff; }
void Debug_SetFramePacingOff(bool off) { s_link.pacingOff = off; }

void Debug_InitRemoteInterface()
{
    if (DebugPort <= 0) return;
    // A link that could not be opened has no debugger to wait for.
    if (Debug_OpenLink(DebugPort, DebugPort) > 0) s_link.startPending = DebugWait;
}

bool Debug_WaitingForDebugger() { return s_link.startPending; }

bool Debug_TakeGameStart()
{
    if (!s_link.startPending || s_link.paused) return false;
    s_link.startPending = false;
    return true;
}

int32_t Debug_OpenLink(int32_t port, int32_t pingPort)
{
    Debug_CloseLink();
    auto* server = new kvServer(false);
    server->debugLink = &kLinkHandlers;
    if (server->Open(0, port, 1, 0x7F000001u) != 0) {
        OutputConsole->Output("Debugger: cannot listen on port %d\n", port);
        delete server;
        return -1;
    }
    s_link.server = server;
    if (pingPort > 0) {
        s_link.pingSocket = Network_CreateSocket(1);
        s_link.pingPort = pingPort;
        s_link.pingEnabled = s_link.pingSocket >= 0;
    }
    return server->listener->port;
}

void Debug_CloseLink()
{
    if (s_link.server) {
        NetworkHold hold;
        for (kvSocket* client : s_link.server->clients.sockets) {
            if (!client || client == s_link.server->listener) continue;
            s_link.server->RemoveClient(client);
            Network_Bury(client);
        }
        Network_Bury(s_link.server);
        s_link.server = nullptr;
    }
    if (s_link.connected) OnDisconnected(nullptr);
    DestroyPingSocket();
}

void Debug_Update() { Debug_FrameUpdate(0); }

void Debug_FrameUpdate(int64_t allowance)
{
    if (!s_link.server || s_link.servicing) return;
    const uint64_t now = Timing_Microseconds();
    s_link.lastService = now;
    Service(std::max(kDebugAnswerMicroseconds, allowance));
    VM_PatchBreakpoints();
    if (s_link.pingEnabled) PingIP();
    if (s_link.paused) {
        PickInstanceUnderMouse();
        if (s_link.paused) {
            s_link.lastFrame = 0;
            return;
        }
    }
    if (s_link.lastFrame != 0) {
        s_link.frameTimeSum += double(now - s_link.lastFrame);
        ++s_link.frameCount;
    }
    s_link.lastFrame = now;
}

void Debug_InterpreterService()
{
    if (Timing_Microseconds() - s_link.lastService >= kInterpreterServiceGap) Debug_Update();
}

int Debug_PausedLoop()
{
    if (!s_link.connected || s_link.servicing) return 0;
    s_link.paused = true;
    while (s_link.connected && s_link.paused && VM_StepMode < 0) {
        PickInstanceUnderMouse();
        s_link.lastService = Timing_Microseconds();
        // A close (the window's, or a request to end from outside) ends the
        // game: the stop lets its code go on, whatever the debugger does, so
        // that the frame loop comes round to take the request.
        if (Timing_PumpMessages() || HostWatchdog_EndRequested()) break;
        // Waits for the debugger's next request, or for room for the
        // replies waiting, rather than spinning; not while requests are
        // being answered.
        if (s_link.link && s_link.link->handle >= 0 && !Answering()) {
            if (s_link.outbox.waiting > 0)
                HostSocket_WaitReadableOrWritable(s_link.link->handle, kPausedWaitMilliseconds);
            else
                HostSocket_WaitReadable(s_link.link->handle, kPausedWaitMilliseconds);
        }
        Service();
    }
    return VM_StepMode >= 0 ? 1 : 0;
}

void Debug_SetPaused(bool pause)
{
    CProfiler::SetPaused(pause);
    s_link.paused = pause;
    VM_StepMode = -1;
    if (!pause) GR_Window_BringToFront();
}

void Debug_Step(int32_t mode)
{
    VM_BeginStep(mode < 0 ? -1 : mode);
    s_link.paused = false;
}

int32_t Debug_TakeAverageFrameTime()
{
    const int32_t average = s_link.frameCount > 0 ? int32_t(s_link.frameTimeSum / s_link.frameCount) : 0;
    s_link.frameTimeSum = 0;
    s_link.frameCount = 0;
    return average;
}

void Debug_AppendOutput(const char* text)
{
    if (!s_link.connected || !text) return;
    const size_t length = std::strlen(text);
    if (length == 0) return;
    if (!s_link.output) s_link.output = new char[kOutputCapacity]();
    if (size_t(s_link.outputLength) + length > size_t(kOutputTextLimit)) return;
    std::memcpy(s_link.output + s_link.outputLength, text, length);
    s_link.outputLength += int32_t(length);
    s_link.output[s_link.outputLength] = '\0';
}

void Debug_SendOutput(IBuffer* reply)
{
    if (!s_link.output) {
        DW_EmptyText(reply);
        return;
    }
    DW_Text(reply, s_link.output);
    s_link.outputLength = 0;
    s_link.output[0] = '\0';
}

void Debug_SendLastError(IBuffer* reply)
{
    DW_Text(reply, Debug_PendingErrorText ? Debug_PendingErrorText : "");
    Debug_PendingErrorText = nullptr;
}

int64_t Debug_OwnBytes()
{
    int64_t bytes = kOutputCapacity;
    if (s_link.reply) bytes += s_link.reply->Size();
    if (s_link.link) bytes += int64_t(s_link.link->readBuffer.size());
    bytes += s_link.outbox.waiting + s_link.requestBytes;
    if (s_link.job.piece)
        bytes += s_link.job.piece->Size() + int64_t(s_link.job.blocks.size()) * kDebugReplyBlock +
                 int64_t(s_link.job.request.size());
    return bytes;
}

bool Debug_LinkSend(kvSocket* link, const IBuffer* reply)
{
    if (!link || link != s_link.link || link->handle < 0 || s_link.failure != kDebugOutboxOk) return false;
    s_link.failure = DebugOutbox_SendCopy(s_link.outbox, link->handle, reply->Data(), reply->Position());
    return s_link.failure == kDebugOutboxOk;
}

void ProcessDebugPacket(kvSocket* link, IBuffer* reply, const uint8_t* packet, int32_t size)
{
    if (!packet || size < 16) return;
    // The frame's own length word bounds what is read of it.
    size = FrameSize(packet, size);
    const uint32_t command = Word(packet, 12);
    if (IsReplyCommand(command)) {
        DebugReplyJob job;
        Debug_BeginJob(job, command, packet, size);
        while (!Debug_StepJob(job)) {
        }
        SendJobReply(link, job);
        return;
    }
    switch (command) {
    case 2:
        Debug_SendGameStructure(link, reply);
        break;
    case 3:
        Debug_SetPaused(true);
        break;
    case 4:
        Debug_SetPaused(false);
        break;
    case 6:
        Debug_Step(size >= 20 ? int32_t(Word(packet, 16)) : -1);
        break;
    case 9:
        Debug_SetBreakpoints(packet, size);
        break;
    case 14:
        Game_Restart();
        break;
    case 15:
        SendInstanceUnderMouse(link, reply);
        break;
    default:
        OutputConsole->Output("ProcessDebugPacket called with unknown command %d\n", int(command));
        break;
    }
}

void Debug_Reset()
{
    Debug_CloseLink();
    Debug_FreeWatchPlaceholder();
    delete s_link.reply;
    delete[] s_link.output;
    s_link = LinkState{};
    Debug_PendingErrorText = nullptr;
    Debug_ClearHandles();
}
