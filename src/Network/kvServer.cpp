/*
 * Runs a listening TCP endpoint or a bound UDP socket together with the clients it serves. After a
 * successful Open, Process polls the socket set without waiting and sends the listener to Accept,
 * a client to ReadClient and a UDP socket to ReadDatagrams. A TCP client's bytes come back through
 * OnData, which completes the login first and then passes data to game events or to the debug
 * link. Events may destroy the server or a client in the middle of a loop, which is why the loops
 * test doomed again and again.
 */
#include "Network/kvServer.h"

#include <algorithm>
#include <cstring>

#include "Base/Console.h"
#include "Host/Host_Socket.h"
#include "Network/Socket_Errors.h"
#include "Network/Network_Main.h"

namespace {
// Six characters without a closing zero, so sizeof gives exactly the bytes to send.
constexpr char kRefusal[6] = {'Q', 'S', ':', 'B', 'Y', 'E'};

uint32_t Word32(const uint8_t* data, int offset)
{
    uint32_t word;
    std::memcpy(&word, data + offset, 4);
    return word;
}
}

void kvSocketSet::Add(kvSocket* socket)
{
    // The whole array is searched before a slot is filled: Remove leaves holes, so the socket may
    // sit behind the first free one.
    for (kvSocket*& slot : sockets) {
        if (slot == socket) return;
    }
    for (kvSocket*& slot : sockets) {
        if (!slot) {
            slot = socket;
            ++count;
            return;
        }
    }
}

bool kvSocketSet::Remove(kvSocket* socket)
{
    for (kvSocket*& slot : sockets) {
        if (slot == socket) {
            // The slot is emptied and the others stay put, so a loop over the slots can go on
            // while clients leave.
            slot = nullptr;
            --count;
            return true;
        }
    }
    return false;
}

kvServer::kvServer(bool isRaw) : raw(isRaw) {}

kvServer::~kvServer()
{
    delete listener;
}

// Gives 0, -1 for an unknown type or a failed creation, or the failing result of the bind or
// listen. The listener is stored only at the end, so after a failure on a new server Process
// returns at once.
int kvServer::Open(int32_t serverType, int32_t port, int32_t maximum, uint32_t bindAddress)
{
    maximumClients = maximum;
    type = serverType;
    if (type != 0 && type != 1) return -1;
    auto* socket = new kvSocket(type);
    socket->Open();
    if (socket->handle < 0) {
        LogConsole->Output("Error: Can't open main server socket\n");
        delete socket;
        return -1;
    }
    int result = socket->Bind(uint16_t(port), bindAddress);
    if (result != 0) {
        LogConsole->Output("cannot bind port \n");
        delete socket;
        return result;
    }
    if (type == 0) {
        result = HostSocket_Listen(socket->handle, 5);
        if (result != 0) {
            LogConsole->Output("Error: Can't listen to socket\n");
            LogConsole->Output("cannot listen on selected port\n");
            delete socket;
            return result;
        }
    } else {
        // 64 KiB holds the largest UDP datagram over IPv4.
        socket->AllocReadBuffer(65536);
    }
    // Port 0 takes a free one: the listener knows which.
    socket->port = port != 0 ? port : HostSocket_LocalPort(socket->handle);
    listener = socket;
    // The listener shares the set with the clients so that Process polls it too, but it does not
    // count in clientCount.
    clients.Add(socket);
    return 0;
}

void kvServer::SetId(int32_t id)
{
    networkId = id;
    if (listener) listener->id = id;
}

bool kvServer::RemoveClient(kvSocket* socket)
{
    if (!clients.Remove(socket)) return false;
    // Reached only when the socket was in the set, so removing it twice lowers the count once.
    --clientCount;
    return true;
}

// The client is in neither the set nor the socket table yet, so it can be deleted directly.
void kvServer::Refuse(kvSocket* client, uint32_t address)
{
    char text[16];
    Socket_AddressText(address, text);
    LogConsole->Output("Client Refused: %s\n", text);
    if (client->Send(kRefusal, sizeof kRefusal) != sizeof kRefusal) LogConsole->Output("send error\n");
    client->Shutdown();
    delete client;
}

void kvServer::Accept()
{
    uint32_t address = 0;
    uint16_t peerPort = 0;
    const int handle = HostSocket_Accept(listener->handle, &address, &peerPort);
    if (handle < 0) {
        Socket_LogError(HostSocket_LastError());
        return;
    }
    // On Linux an accepted socket does not inherit the non-blocking mode of its listener.
    HostSocket_SetNonBlocking(handle, true);
    auto* client = new kvSocket(handle, type, true);
    // With a maximum of 2 and two clients held, one that has closed is noticed here, the count
    // falls to 1 and the newcomer gets in.
    if (clientCount >= maximumClients) ReadDepartures();
    // The events of the clients read may have destroyed the server.
    if (doomed || clientCount >= maximumClients) {
        Refuse(client, address);
        return;
    }
    if (debugLink) {
        AcceptDebugLink(client, address);
        return;
    }
    const int32_t id = Network_AllocSocketId();
    if (id < 0) {
        Refuse(client, address);
        return;
    }
    NetworkSocketTable[id].acceptedClient = true;
    NetworkSocketTable[id].socket = client;
    ++clientCount;
    clients.Add(client);
    Socket_AddressText(address, client->ip);
    LogConsole->Output("Client(%d) Connected: %s\n", id, client->ip);
    client->port = listener->port;
    client->id = id;
    // A raw client has no login, so its connect event is fired here; for the others OnData fires
    // it once the hello is complete.
    if (raw) {
        client->raw = true;
        client->state = kvSocket_Established;
        Network_FireConnectEvent(networkId, id, client->port, client->ip, true);
        return;
    }
    client->state = kvSocket_Login;
    client->acceptedAt = Network_Now();
    if (client->Send(kGreeting, sizeof kGreeting) != sizeof kGreeting) {
        LogConsole->Output("send error\n");
        RemoveClient(client);
        Network_FreeSocketEntry(client);
    }
}

void kvServer::ReadDepartures()
{
    for (kvSocket* socket : clients.sockets) {
        if (doomed) return;
        if (socket == listener) continue;
        // A peer that closed after sending: the first read takes its last
        // bytes, the second its end.
        for (int read = 0; read < 2; ++read) {
            // The first read may already have closed the client, so its state is tested again
            // before the second.
            if (!socket || socket->doomed || socket->handle < 0 || !HostSocket_WaitReadable(socket->handle, 0)) break;
            ReadClient(socket);
        }
    }
}

void kvServer::AcceptDebugLink(kvSocket* client, uint32_t address)
{
    ++clientCount;
    clients.Add(client);
    Socket_AddressText(address, client->ip);
    LogConsole->Output("Client(%d) Connected: %s\n", client->id, client->ip);
    client->port = listener->port;
    client->state = kvSocket_Login;
    client->acceptedAt = Network_Now();
    if (client->Send(kGreeting, sizeof kGreeting) != sizeof kGreeting) {
        LogConsole->Output("send error\n");
        RemoveClient(client);
        Network_Bury(client);
    }
}

void kvServer::ReadClient(kvSocket* client)
{
    // The socket was readable, so a false result means that its peer closed or that ReadPackets
    // shut it down. A doomed client has already been dealt with.
    if (client->ReadPackets(this) || client->doomed) return;
    if (debugLink) {
        DropDebugLink(client);
        return;
    }
    LogConsole->Output("Client(%d) Disconnected: %s\n", client->id, client->ip);
    RemoveClient(client);
    client->Shutdown();
    // State, port and address are copied out first, because the event needs them after the entry
    // has been freed.
    const int32_t before = client->state;
    client->state = kvSocket_Closed;
    const int32_t port = client->port;
    char ip[16];
    std::memcpy(ip, client->ip, sizeof ip);
    const int32_t index = Network_FreeSocketEntry(client);
    // A client that left during its login never had a connect event, so it gets no disconnect
    // event either.
    if (before >= kvSocket_Established) Network_FireConnectEvent(networkId, index, port, ip, false);
}

void kvServer::DropDebugLink(kvSocket* client)
{
    // Keeps the buried client's record valid until the disconnect handler has returned.
    NetworkHold hold;
    LogConsole->Output("Client(%d) Disconnected: %s\n", client->id, client->ip);
    RemoveClient(client);
    const bool wasConnected = client->state >= kvSocket_Established;
    client->state = kvSocket_Closed;
    Network_Bury(client);
    if (wasConnected) debugLink->disconnected(client);
}

void kvServer::Process()
{
    if (!listener || doomed) return;
    NetworkHold hold;
    // Slots are read as the loop reaches them, so a client accepted into a later slot can be read
    // in the same pass.
    for (kvSocket* socket : clients.sockets) {
        if (doomed) return;
        if (!socket || socket->doomed || socket->handle < 0 || !HostSocket_WaitReadable(socket->handle, 0)) continue;
        if (type == 1) socket->ReadDatagrams();
        else if (socket == listener) Accept();
        else ReadClient(socket);
    }
    if (!doomed && type == 0 && !raw) CloseSilentClients();
}

void kvServer::CloseSilentClients()
{
    const uint64_t now = Network_Now();
    for (kvSocket* socket : clients.sockets) {
        // Times are in microseconds: a client accepted at 1,000,000 is closed once the clock has
        // passed 6,000,000.
        if (!socket || socket == listener || socket->doomed || socket->state != kvSocket_Login ||
            now <= socket->acceptedAt + uint64_t(kHelloDeadlineMilliseconds) * 1000)
            continue;
        LogConsole->Output("Client(%d) %s sent no hello within %d ms: closed, its place is free\n", socket->id,
                           socket->ip, kHelloDeadlineMilliseconds);
        RemoveClient(socket);
        socket->Shutdown();
        if (debugLink) Network_Bury(socket);
        else Network_FreeSocketEntry(socket);
    }
}

void kvServer::OnData(kvSocket* socket, const uint8_t* data, int32_t size)
{
    if (type == 0 && socket->state == kvSocket_Login) {
        // The hello comes as it comes, never past its end (its reader sees to
        // that); its first three words are checked as they arrive, and its
        // last word completes the login.
        const int32_t held = socket->helloReceived;
        // With 8 bytes held and 8 arriving, 4 are compared. With 12 held none are, so the last
        // word may have any value.
        const int32_t checked = std::max(0, std::min(size, 12 - held));
        if (std::memcmp(data, reinterpret_cast<const uint8_t*>(kHello) + held, size_t(checked)) == 0) {
            socket->helloReceived = held + size;
            if (socket->helloReceived < int32_t(sizeof kHello)) return;
            socket->Send(kReply, sizeof kReply);
            socket->state = kvSocket_Established;
            if (debugLink) debugLink->connected(socket);
            else Network_FireConnectEvent(networkId, socket->id, socket->port, socket->ip, true);
            return;
        }
        LogConsole->Output("ERROR: login failed\n");
        RemoveClient(socket);
        if (debugLink) Network_Bury(socket);
        else Network_FreeSocketEntry(socket);
        return;
    }
    if (debugLink) {
        // A debugger link carries debugger frames only.
        if (socket->state == kvSocket_Established && size >= 16 && Word32(data, 0) == kDebugFrameMagic &&
            Word32(data, 4) == 44)
            debugLink->packet(socket, data, size);
        return;
    }
    // UDP has no login, so its data passes in whatever state the socket is.
    if (type == 1 || socket->state == kvSocket_Established) socket->DeliverData(size, data);
}
