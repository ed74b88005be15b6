/*
 * Carries the bytes of one TCP or UDP socket: connects it, puts a three-word header before
 * outgoing packets and cuts the incoming stream back into packets. A client's connection goes
 * through Connect and, unless raw, a greeting, hello and reply, either inside ConnectBlocking or
 * step by step through CheckConnect. ReadPackets and ReadDatagrams bring in data, and DeliverData
 * hands it to game code in a temporary buffer. The fields expected and received keep a half-read
 * packet from one call to the next. Events may destroy the socket, so the reading loops take a
 * NetworkHold and test doomed before they go on.
 */
#include "Network/kvSocket.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Base/Console.h"
#include "Base/Timing.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Host/Host_Socket.h"
#include "Network/Socket_Errors.h"
#include "Network/Network_Main.h"
#include "Network/Network_Rely.h"
#include "Network/kvServer.h"
#include "Options/Options_Runner.h"

// 17 characters and the closing zero; the zero is sent and compared as well.
const char kGreeting[18] = "QS:Hearth-Connect";
// Sent as it lies in memory, so both ends must share the same byte order.
const uint32_t kHello[4] = {0xCAFEBABE, 0xDEADB00B, 16, 0};
const uint32_t kReply[3] = {0xDEAFBEAD, 0xF00DBEEB, 12};

namespace {
constexpr int32_t kHandshakeWaitMs = 5000;
// What ReadMessage gives for a message that is not the one awaited, and for
// a connection the peer closed first.
constexpr int32_t kMessageWrong = -1;
// Both codes are negative, so they cannot be mistaken for a count of bytes received.
constexpr int32_t kMessageClosed = -2;

void LogHandshakeFailure(int32_t read, const char* name)
{
    LogConsole->Output(read == kMessageWrong ? "Socket handshake failed: wrong %s\n"
                                             : "Socket handshake failed: the connection closed before the %s\n",
                       name);
}

// The index counts words, not bytes. The copy allows for data that is not aligned.
uint32_t Word(const uint8_t* bytes, int index)
{
    uint32_t w;
    std::memcpy(&w, bytes + 4 * index, 4);
    return w;
}

// Whether the first count (below 12) bytes of a block may begin a packet
// or debugger frame header: its first two words.
bool MayBeHeader(const uint8_t* bytes, int32_t count)
{
    static const uint32_t packet[2] = {kPacketMagic, kPacketHeaderSize};
    static const uint32_t debug[2] = {kDebugFrameMagic, 44};
    // With 5 bytes, the first word and one byte of the second are compared. With 9 the comparison
    // stops at 8, since the third word is a length and may be anything.
    const size_t n = size_t(std::min<int32_t>(count, 8));
    return std::memcmp(bytes, packet, n) == 0 || std::memcmp(bytes, debug, n) == 0;
}

bool TimedOut(uint64_t since)
{
    // The clock counts microseconds and the timeout milliseconds: a timeout of 3000 has run out
    // after more than 3,000,000 ticks.
    return Network_Now() - since > uint64_t(NetworkConnectTimeout) * 1000;
}
}  // namespace

void Socket_AddressText(uint32_t address, char out[16])
{
    std::snprintf(out, 16, "%u.%u.%u.%u", (address >> 24) & 255, (address >> 16) & 255, (address >> 8) & 255,
                  address & 255);
}

int Socket_Resolve(const char* host, uint32_t* address)
{
    if (!host) return -1;
    // The exact name only: any other spelling goes to the resolver.
    return HostSocket_Resolve(std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host, address);
}

void Socket_HexDump(const uint8_t* data, int32_t length)
{
    // 20 bytes give one line of 16 and one of 4. The bytes are unsigned, as std::isalnum requires.
    for (int32_t line = 0; line < length; line += 16) {
        const int32_t n = length - line < 16 ? length - line : 16;
        LogConsole->Output("%08x :: ", line);
        for (int32_t i = 0; i < n; ++i) LogConsole->Output(" %02x", data[line + i]);
        LogConsole->Output("\t");
        for (int32_t i = 0; i < n; ++i) LogConsole->Output(" %c", std::isalnum(data[line + i]) ? data[line + i] : '.');
        LogConsole->Output("\n");
    }
}

kvSocket::kvSocket(int32_t socketType) : type(socketType) {}

kvSocket::kvSocket(int h, int32_t socketType, bool withReadBuffer) : handle(h), type(socketType)
{
    if (withReadBuffer) AllocReadBuffer(4096);
}

kvSocket::~kvSocket()
{
    Close();
}

// Unlike Shutdown, this closes without ending the connection in both directions first. The handle
// becomes -1, so a second call does nothing.
void kvSocket::CloseHandle()
{
    if (handle >= 0) HostSocket_Close(handle);
    handle = -1;
}

bool kvSocket::CreateHandle()
{
    handle = HostSocket_Create(type == 1);
    return handle >= 0;
}

int kvSocket::Open()
{
    if (type != 0 && type != 1) return -1;
    // A handle that exists already is kept and only gets its options.
    if (handle < 0 && !CreateHandle()) {
        LogConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    if (type == 0) {
        if (HostSocket_SetNoDelay(handle) != 0) {
            LogConsole->Output("Error (0x%8x): Could not set socket option\n", HostSocket_LastError());
            return -1;
        }
        if (HostSocket_SetLingerOff(handle) != 0) {
            LogConsole->Output("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
            return -1;
        }
    }
    if (!HostSocket_SetNonBlocking(handle, true)) LogConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

int kvSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs)
{
    // The values are stored even without a handle, and Open applies them when it has made one.
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    return handle < 0 ? 0 : HostSocket_SetTimeouts(handle, receiveMs, sendMs);
}

int kvSocket::Bind(uint16_t bindPort, uint32_t address)
{
    // A TCP listener takes its port back at once while the connections of
    // the run before wait out TIME_WAIT. On Linux the option does not let two
    // live TCP listeners share a port (for UDP it would: those keep the retry).
    if (type == 0) HostSocket_SetReuseAddress(handle);
    if (HostSocket_Bind(handle, address, bindPort) == 0) return 0;
    LogConsole->Output("Error (0x%8x): Can't bind port\n", HostSocket_LastError());
    LogConsole->Output("Setting SO_REUSEADDR and retrying...\n");
    HostSocket_SetReuseAddress(handle);
    const int result = HostSocket_Bind(handle, address, bindPort);
    if (result != 0) LogConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", HostSocket_LastError());
    return result;
}

// Gives 0 when connected or, in non-blocking mode, when merely started; otherwise a negative
// value, which is the negated system error if the connect call itself failed.
int kvSocket::Connect(const char* host, int32_t connectPort)
{
    uint32_t address = 0;
    if (Socket_Resolve(host, &address) != 0) return -1;
    port = connectPort;
    Socket_AddressText(address, ip);
    if (handle < 0) {
        // CreateHandle chooses between UDP and TCP by type, so type must be set first.
        type = 0;
        if (!CreateHandle()) return -1;
    }
    HostSocket_SetNoDelay(handle);
    if (!HostSocket_SetNonBlocking(handle, true))
        LogConsole->Output("ioctlsocket failed with error: %ld\n", long(HostSocket_LastError()));
    const int result = HostSocket_Connect(handle, address, uint16_t(connectPort));
    // A connect still in progress must not count as negative here, or its handle would be closed
    // at once.
    if (result < 0) {
        const int error = HostSocket_LastError();
        LogConsole->Output("Error (0x%8x): Could not set socket option\n", error);
        Socket_LogError(error);
        CloseHandle();
        return -error;
    }
    // The outcome is still open: CheckConnect finds it out later, measuring the timeout from
    // connectStart.
    if (NetworkNonBlockingConnect) {
        connecting = true;
        connectStart = Network_Now();
        return 0;
    }
    if (HostSocket_WaitWritable(handle, NetworkConnectTimeout)) {
        // A refused connection becomes writable too, so only the pending error tells success from
        // failure.
        const int error = HostSocket_PendingError(handle);
        if (error == 0) {
            HostSocket_SetNonBlocking(handle, false);
            return 0;
        }
        // Answered, and refused (or unreachable): no timeout to report.
        Socket_LogError(error);
        CloseHandle();
        return -1;
    }
    LogConsole->Output("Socket timeout connecting\n");
    CloseHandle();
    return -1;
}

int kvSocket::ConnectRaw(const char* host, int32_t connectPort)
{
    // A socket that connected with the handshake before wants none now.
    raw = true;
    handshakeOnConnect = false;
    return Connect(host, connectPort);
}

int kvSocket::ConnectBlocking(const char* host, int32_t connectPort)
{
    raw = false;
    // A failed connect ends here with its own error code, before any handshake.
    const int result = Connect(host, connectPort);
    if (result != 0) return result;
    if (NetworkNonBlockingConnect) {
        handshakeOnConnect = true;
        return 0;
    }
    // The waits run the game's servers, whose events may destroy this
    // socket: its record stays until the handshake has given up.
    NetworkHold hold;
    // The order is the protocol: the hello goes out only after the full greeting, and the reply is
    // awaited only after the full hello was sent. The first failing step skips the rest.
    if (AwaitMessage(kGreeting, sizeof kGreeting, "greeting") && Send(kHello, sizeof kHello) == sizeof kHello &&
        AwaitMessage(kReply, sizeof kReply, "reply")) {
        LogConsole->Output("Socket Connected.\n");
        return 0;
    }
    Shutdown();
    return -1;
}

// Takes what has arrived of a known message without waiting, and checks it. The count in have
// belongs to the caller and grows over several calls, so a message may come in pieces. Gives that
// count or one of the two negative codes.
int32_t kvSocket::ReadMessage(const void* message, int32_t size, int32_t& have)
{
    if (handle < 0) return kMessageClosed;
    if (have >= size || !HostSocket_WaitReadable(handle, 0)) return have;
    // Must hold the longest message awaited, the 18-byte greeting.
    uint8_t part[32];
    // Never asks for more than the message still lacks, so later bytes stay in the socket. With 10
    // of 18 bytes held it asks for 8 and compares them from offset 10 on.
    const long n = HostSocket_Recv(handle, part, size_t(size - have), 0);
    // Readable with nothing to read: the peer has closed.
    if (n == 0) return kMessageClosed;
    // A failed receive counts as nothing new; the caller's deadline ends the waiting.
    if (n < 0) return have;
    if (std::memcmp(part, static_cast<const uint8_t*>(message) + have, size_t(n)) != 0) return kMessageWrong;
    have += int32_t(n);
    return have;
}

bool kvSocket::AwaitMessage(const void* message, int32_t size, const char* name)
{
    // A real wait, whatever clock the frame logic runs on, bounded by the
    // connect timeout too.
    const int32_t waitMs = std::max(0, std::min(kHandshakeWaitMs, NetworkConnectTimeout));
    const uint64_t deadline = Timing_Microseconds() + uint64_t(waitMs) * 1000;
    int32_t have = 0;
    for (;;) {
        const int32_t read = ReadMessage(message, size, have);
        if (read < 0) {
            LogHandshakeFailure(read, name);
            return false;
        }
        if (have == size) return true;
        if (Timing_Microseconds() >= deadline) {
            LogConsole->Output("Socket handshake failed: %d of the %d bytes of the %s within %d ms\n", have, size,
                               name, waitMs);
            return false;
        }
        // A server of this game may be the one to answer.
        Network_ProcessServers();
        // The wait of 1 ms keeps the loop from spinning. If an event has closed the handle
        // meanwhile, the next ReadMessage reports the connection as closed.
        if (handle >= 0) HostSocket_WaitReadable(handle, 1);
    }
}

// Fewer bytes than asked for may go out, so callers that need the whole message compare the result
// with its size.
long kvSocket::Send(const void* data, int32_t length)
{
    if (handle < 0) return -1;
    return HostSocket_Send(handle, data, size_t(length), 0);
}

long kvSocket::SendPacket(const void* data, int32_t length)
{
    if (NetworkDebug) {
        LogConsole->Output("WRI : ");
        Socket_HexDump(static_cast<const uint8_t*>(data), length);
    }
    // The length word counts the payload without the header.
    const uint32_t header[3] = {kPacketMagic, kPacketHeaderSize, uint32_t(length)};
    writeBuffer.resize(size_t(length) + kPacketHeaderSize);
    std::memcpy(writeBuffer.data(), header, sizeof header);
    if (length > 0) std::memcpy(writeBuffer.data() + kPacketHeaderSize, data, size_t(length));
    // Header and payload leave in one send call, and the result counts both.
    return Send(writeBuffer.data(), int32_t(writeBuffer.size()));
}

// 0 when the whole datagram went, -1 for a host that cannot be resolved, -2 without a handle or on
// a failed send, -3 when too little went.
int kvSocket::SendTo(const char* host, int32_t toPort, const void* data, int32_t length)
{
    uint32_t address = 0;
    if (handle < 0) return -2;
    // An unresolvable host is a failed send, not a count of bytes.
    if (Socket_Resolve(host, &address) != 0) return -1;
    const long sent = HostSocket_SendTo(handle, address, uint16_t(toPort), data, size_t(length), 0);
    if (sent < 0) return -2;
    return sent == length ? 0 : -3;
}

long kvSocket::SendUDP(const char* host, int32_t toPort, const void* data, int32_t length, bool framed)
{
    if (!framed) {
        const int r = SendTo(host, toPort, data, length);
        // Success becomes a byte count here: the payload alone when unframed, header included when
        // framed.
        return r < 0 ? r : length;
    }
    std::vector<uint8_t> datagram(size_t(length) + kPacketHeaderSize);
    const uint32_t header[3] = {kPacketMagic, kPacketHeaderSize, uint32_t(length)};
    std::memcpy(datagram.data(), header, sizeof header);
    if (length > 0) std::memcpy(datagram.data() + kPacketHeaderSize, data, size_t(length));
    const int r = SendTo(host, toPort, datagram.data(), int32_t(datagram.size()));
    return r < 0 ? r : long(datagram.size());
}

int kvSocket::SendBroadcast(int32_t toPort, const void* data, int32_t length)
{
    // Broadcasts use a UDP handle of their own, made on first use and kept until Close, so they
    // work whatever the type of the main handle.
    if (broadcastHandle < 0) {
        broadcastHandle = HostSocket_Create(true);
        if (broadcastHandle < 0) return -1;
        HostSocket_SetBroadcast(broadcastHandle);
    }
    const long sent = HostSocket_SendTo(broadcastHandle, 0xFFFFFFFFu, uint16_t(toPort), data, size_t(length), 0);
    if (sent < 0) return -2;
    return sent == length ? 0 : -3;
}

// Gives -1 when there is no open handle, so repeated calls do no harm; the read buffer and the
// broadcast handle are left alone.
int kvSocket::Shutdown()
{
    if (handle < 0) return -1;
    HostSocket_Shutdown(handle);
    const int result = HostSocket_Close(handle);
    handle = -1;
    return result;
}

void kvSocket::Close()
{
    readBuffer.clear();
    readBuffer.shrink_to_fit();
    Shutdown();
    if (broadcastHandle >= 0) HostSocket_Close(broadcastHandle);
    broadcastHandle = -1;
}

// Reads the start of the next packet and sets expected by it: the size of the whole frame, 0 while
// the header is incomplete, or -1 for data without a frame.
kvSocket::HeaderRead kvSocket::ReadPacketHeader()
{
    if (handle < 0 || HostSocket_BytesAvailable(handle) <= 0) return kHeaderNothing;
    if (readBuffer.size() < kPacketHeaderSize) readBuffer.resize(kPacketHeaderSize);
    // Stops at the end of the header, as the packet's size is not known before that.
    const long n = HostSocket_Recv(handle, readBuffer.data() + received, size_t(kPacketHeaderSize - received), 0);
    if (n <= 0) return kHeaderNothing;
    received += n;
    const uint8_t* h = readBuffer.data();
    expected = -1;
    if (received < kPacketHeaderSize) {
        // The start of a header waits for the rest; other bytes, and a raw
        // connection's, are plain data.
        if (raw || !MayBeHeader(h, int32_t(received))) return kHeaderRead;
        expected = 0;
        return kHeaderPartial;
    }
    // 64 bits wide, so the largest length word plus the header cannot wrap round to a small size.
    int64_t length = -1;
    if (Word(h, 0) == kPacketMagic && Word(h, 1) == kPacketHeaderSize)
        length = int64_t(Word(h, 2)) + kPacketHeaderSize;
    else if (Word(h, 0) == kDebugFrameMagic && Word(h, 1) == 44 && Word(h, 2) >= kPacketHeaderSize)
        length = Word(h, 2);
    if (length > kMaxFrameSize) {
        LogConsole->Output("Packet header of %s claims %u bytes, more than the limit of %lld: the connection is closed\n",
                           ip, Word(h, 2), static_cast<long long>(kMaxFrameSize));
        return kHeaderTooLarge;
    }
    if (length > 0) expected = length;
    return kHeaderRead;
}

// An accepted client's data goes through its server, which knows about logins and debug links;
// other data goes straight to game code.
void kvSocket::HandOver(kvServer* owner, int32_t size)
{
    if (owner) owner->OnData(this, readBuffer.data(), size);
    else DeliverData(size, readBuffer.data());
}

// Reads until the socket has no more to give and hands over each packet as it completes. The
// result tells whether bytes came in; kvServer::ReadClient takes false on a readable socket as a
// departure, and a header that claims too much is made to look the same.
bool kvSocket::ReadPackets(kvServer* owner)
{
    NetworkHold hold;
    bool any = false;
    for (;;) {
        if (owner && state == kvSocket_Login) {
            // The hello is read to its end and no further: what follows it is framed.
            if (handle < 0 || HostSocket_BytesAvailable(handle) <= 0) break;
            uint8_t hello[sizeof kHello];
            // Asks only for the part of the hello that is still missing: with 10 bytes received,
            // 6.
            const long n = HostSocket_Recv(handle, hello, sizeof kHello - size_t(helloReceived), 0);
            if (n <= 0) break;
            any = true;
            owner->OnData(this, hello, int32_t(n));
            if (doomed) return true;
            continue;
        }
        // 0 means that a header is still to be read or completed. Any other value carries on with
        // a body begun earlier.
        if (expected == 0) {
            const HeaderRead header = ReadPacketHeader();
            if (header == kHeaderNothing) break;
            any = true;
            if (header == kHeaderPartial) continue;
            if (header == kHeaderTooLarge) {
                expected = received = 0;
                Shutdown();
                return false;
            }
        }
        // A packet without payload is complete as soon as its header is.
        if (expected > 0 && received >= expected) {
            const int32_t size = int32_t(expected);
            // Cleared before the hand-over, so that a read started by an event begins with a fresh
            // header.
            expected = received = 0;
            HandOver(owner, size);
            if (doomed) return true;
            continue;
        }
        if (received >= int64_t(readBuffer.size())) {
            // Grows as the bytes come, so a length word alone reserves nothing.
            int64_t grown = readBuffer.empty() ? 4096 : int64_t(readBuffer.size()) * 2;
            // For a frame of 5000 bytes a buffer of 4096 grows to 5000, not to 8192.
            if (expected > 0 && grown > expected) grown = expected;
            // Only unframed data gets here, as the size of a frame was checked with its header.
            // What has gathered is handed over below, and the rest waits for the next call.
            if (grown > kMaxFrameSize) break;
            readBuffer.resize(size_t(grown));
        }
        if (handle < 0 || HostSocket_BytesAvailable(handle) <= 0) break;
        int64_t limit = int64_t(readBuffer.size());
        // The read ends with the frame, so the header of the next packet stays in the socket.
        if (expected > 0 && expected < limit) limit = expected;
        const long n = HostSocket_Recv(handle, readBuffer.data() + received, size_t(limit - received), 0);
        if (n <= 0) break;
        received += n;
        any = true;
    }
    // Unframed data has no known end, so what has come is delivered at once. An incomplete header
    // or frame stays in the buffer for the next call.
    if (expected < 0) {
        const int32_t size = int32_t(received);
        expected = received = 0;
        if (size > 0) HandOver(owner, size);
    }
    return any;
}

void kvSocket::ReadDatagrams()
{
    NetworkHold hold;
    while (!doomed && handle >= 0 && HostSocket_WaitReadable(handle, 0)) {
        const int available = HostSocket_BytesAvailable(handle);
        // The buffer grows before the read, because a datagram loses whatever does not fit.
        if (available > int(readBuffer.size())) readBuffer.resize(size_t(available) + 32768);
        uint32_t address = 0;
        uint16_t fromPort = 0;
        const long n = HostSocket_RecvFrom(handle, readBuffer.data(), readBuffer.size(), 0, &address, &fromPort);
        if (n <= 0) break;
        // The sender's address replaces the socket's own fields, since the reliable layer and the
        // log texts take it from there.
        Socket_AddressText(address, ip);
        port = fromPort;
        TakeDatagram(readBuffer.data(), int32_t(n));
    }
}

void kvSocket::TakeDatagram(const uint8_t* data, int32_t size)
{
    if (!reliable) {
        DeliverData(size, data);
        return;
    }
    int32_t payloadSize = 0;
    // An acknowledgement or a repeated packet gives null, so no event is fired for it.
    if (const uint8_t* payload = RELY_Receive(id, data, size, ip, port, &payloadSize))
        DeliverData(payloadSize, payload);
}

void kvSocket::DeliverData(int32_t size, const uint8_t* data)
{
    if (NetworkDebug) {
        LogConsole->Output("RCV : ");
        Socket_HexDump(data, size);
    }
    const uint8_t* payload = data;
    int32_t length = size;
    // Data without a header is delivered as it is. TCP frames arrive here with their header still
    // on, so both kinds of socket share this step.
    if (size >= int32_t(kPacketHeaderSize) && Word(data, 0) == kPacketMagic && Word(data, 1) == kPacketHeaderSize) {
        payload = data + kPacketHeaderSize;
        length = size - int32_t(kPacketHeaderSize);
        // A packet cut short is not handed over as if it were whole.
        if (Word(data, 2) > uint32_t(length)) {
            LogConsole->Output("Packet from %s:%d claims %u bytes where %d came with it: dropped\n", ip, port,
                               Word(data, 2), length);
            return;
        }
        // Surplus bytes are cut off: when 38 bytes follow the header and it claims 30, 30 are
        // delivered. Had it claimed 40, the packet would have been dropped above.
        length = int32_t(Word(data, 2));
    }
    // An empty packet still gets a buffer of one byte, while the event is told the true length of
    // 0.
    const int index = Buffer_Create(length > 0 ? length : 1, eBuffer_Fixed, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return;
    if (length > 0) std::memcpy(buffer->Data(), payload, size_t(length));
    const BufferHeld held = Buffer_Hold(index);
    Network_FireDataEvent(id, index, length);
    // The event may have deleted the buffer, and the id may be another's now.
    Buffer_DeleteHeld(held);
}

// Takes a pending connection one step further without waiting, and does nothing when none is
// pending. The result event is fired once, after success or failure is settled.
void kvSocket::CheckConnect()
{
    if (connecting) {
        // Writable with an error is a refused connect; not writable in time, a timeout.
        const bool answered = handle >= 0 && HostSocket_WaitWritable(handle, 0);
        const int error = answered ? HostSocket_PendingError(handle) : 0;
        if (answered && error == 0) {
            connecting = false;
            connectStart = 0;
            if (handshakeOnConnect) {
                // Only prepared here; the first step of the handshake runs on the next call.
                handshakeState = 0;
                handshakePending = true;
            } else {
                Network_FireConnectResultEvent(id, true);
            }
        } else if (handle < 0 || answered || TimedOut(connectStart)) {
            Socket_LogError(error);
            CloseHandle();
            // Cleared before the event, so that a handler may start a new connection on this
            // socket.
            connecting = false;
            Network_FireConnectResultEvent(id, false);
        }
        return;
    }
    if (!handshakePending) return;
    const int result = Handshake();
    if (result == 0) {
        CloseHandle();
        handshakePending = false;
        Network_FireConnectResultEvent(id, false);
    } else if (result == 2) {
        handshakePending = false;
        Network_FireConnectResultEvent(id, true);
    }
}

// One step of the client's handshake: 0 means failed, 1 to be called again, 2 connected. The state
// goes from 0 to 1, where the greeting is awaited, and then to 3, where the reply is.
int kvSocket::Handshake()
{
    switch (handshakeState) {
    case 0:
        handshakeTime = Network_Now();
        handshakeReceived = 0;
        LogConsole->Output("handshake start %lld\n", static_cast<long long>(handshakeTime));
        handshakeState = 1;
        return 1;
    case 1: {
        LogConsole->Output("handshake wait1 peek %d\n", handle >= 0 ? HostSocket_BytesAvailable(handle) : 0);
        // handshakeReceived keeps the count between calls, so a greeting may arrive over several
        // frames.
        const int32_t read = ReadMessage(kGreeting, sizeof kGreeting, handshakeReceived);
        if (read < 0) {
            LogHandshakeFailure(read, "greeting");
            Shutdown();
            return 0;
        }
        if (read < int32_t(sizeof kGreeting)) {
            if (TimedOut(handshakeTime)) {
                LogConsole->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(handshakeTime),
                                   static_cast<long long>(Network_Now()));
                Shutdown();
                return 0;
            }
            LogConsole->Output("handshake wait1 %d < %d\n", read, int(sizeof kGreeting));
            return 1;
        }
        LogConsole->Output("handshake wait1 read %d\n", read);
        // A hello sent only in part counts as a failure, since the rest is not sent later.
        if (Send(kHello, sizeof kHello) != sizeof kHello) {
            Shutdown();
            return 0;
        }
        // The clock starts again, so the reply gets a full timeout of its own, and the count
        // returns to 0 for the new message.
        handshakeTime = Network_Now();
        handshakeReceived = 0;
        handshakeState = 3;
        return 1;
    }
    case 3: {
        LogConsole->Output("handshake wait2 peek %d\n", handle >= 0 ? HostSocket_BytesAvailable(handle) : 0);
        const int32_t read = ReadMessage(kReply, sizeof kReply, handshakeReceived);
        if (read < 0) {
            LogHandshakeFailure(read, "reply");
            Shutdown();
            return 0;
        }
        if (read < int32_t(sizeof kReply)) {
            // Part of a reply is no failure before the time is up; the next call goes on from the
            // bytes held.
            if (!TimedOut(handshakeTime)) return 1;
            LogConsole->Output("handshake wait2 time_expired %lld %lld\n", static_cast<long long>(handshakeTime),
                               static_cast<long long>(Network_Now()));
            Shutdown();
            return 0;
        }
        LogConsole->Output("Socket Connected.\n");
        // The handle stays open, and CheckConnect reports the success.
        return 2;
    }
    default:
        return 1;
    }
}
