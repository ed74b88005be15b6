/*
 * Keeps the table of sockets and servers that game code addresses by index, drives them once per
 * frame and reports what happens to them as networking events. Network_UpdateAt stamps the frame's
 * time, walks the table to check connects and read data, then runs the resend layer. An event
 * fills a map and hands it to the hook, which may call back in and destroy the very socket being
 * processed. For that reason teardown clears the table entry first and only buries the object,
 * which is deleted when the outermost NetworkHold ends.
 */
#include "Network/Network_Main.h"

#include <cstdio>
#include <vector>

#include "Base/ErrorReport.h"
#include "Base/Timing.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Native.h"
#include "Network/Network_Rely.h"
#include "Network/kvServer.h"
#include "Network/kvSocket.h"

NetworkSocketEntry NetworkSocketTable[kNetworkSocketCount];
int32_t NetworkConnectTimeout = 50000;
bool NetworkNonBlockingConnect = false;

namespace {
void NoEvent(int32_t) {}

NetworkEventHook s_eventHook = NoEvent;
uint64_t s_frameTime = 0;  // 0 before the first frame
DsHeld s_eventMap;
int s_firing = 0;  // networking events running, one inside another
int s_holds = 0;
std::vector<kvSocket*> s_buriedSockets;
std::vector<kvServer*> s_buriedServers;

// The map of one networking event. The one event map: made on the first
// event, emptied before each later one. A game may destroy it in an event
// and make a map of its own in its slot: the next event then has a new map,
// and the game's is left alone. An event raised while another runs (a
// connect to the game's own server, made in its networking event) gets a
// map of its own, gone when it ends, so the outer event reads its map on as
// it was.
class EventMap {
public:
    // The constructor runs before Fire raises s_firing, so an outermost event sees 0 and reuses
    // the shared map, while one built inside a hook sees at least 1 and takes a new map. m_outer
    // keeps the outer map for the destructor to put back.
    EventMap() : m_outer(s_eventMap), m_nested(s_firing > 0)
    {
        // Held over the check and the clear together, so the map cannot go away between them.
        DsMutexLock lock;
        if (!m_nested && DsMapTable.GetHeld(s_eventMap.handle, s_eventMap.generation)) DsMap_Clear(s_eventMap.handle);
        else s_eventMap = DsMap_Hold(DsMap_Create());
    }
    ~EventMap()
    {
        if (!m_nested) return;
        DsMap_DestroyHeld(s_eventMap);
        s_eventMap = m_outer;
    }
    EventMap(const EventMap&) = delete;
    EventMap& operator=(const EventMap&) = delete;

    int32_t Handle() const { return s_eventMap.handle; }
    void Fire() const
    {
        // Keeps sockets and servers that the hook destroys allocated until the hook has returned,
        // or longer if an outer hold lives.
        NetworkHold hold;
        ++s_firing;
        s_eventHook(s_eventMap.handle);
        --s_firing;
    }

private:
    DsHeld m_outer;
    bool m_nested;
};

// The address an event reports for an entry: its socket's, or its server's
// listening socket's.
const kvSocket* EventSocket(int32_t id)
{
    if (id < 0 || id >= kNetworkSocketCount) return nullptr;
    return Network_EntrySocket(&NetworkSocketTable[id]);
}

void AddAddress(int32_t map, int32_t id)
{
    const kvSocket* socket = EventSocket(id);
    DsMap_LockedAddString(map, "ip", socket ? socket->ip : "");
    DsMap_LockedAddReal(map, "port", socket ? socket->port : 0);
}

// Detaches the socket from every server's client list before burying it, so that no list keeps a
// pointer to a deleted socket. The caller must not use the socket afterwards unless it has a hold
// of its own.
void DestroySocketRecord(kvSocket* socket)
{
    for (NetworkSocketEntry& entry : NetworkSocketTable) {
        if (entry.inUse && entry.server) entry.server->RemoveClient(socket);
    }
    socket->Shutdown();
    socket->state = kvSocket_Closed;
    Network_Bury(socket);
}
}  // namespace

NetworkEventHook Network_SetEventHook(NetworkEventHook hook)
{
    const NetworkEventHook old = s_eventHook;
    // Null becomes NoEvent, so Fire can call the hook without a check.
    s_eventHook = hook ? hook : NoEvent;
    return old;
}

uint64_t Network_Now()
{
    // 0 stands for no frame yet. Between updates this still gives the last frame's time.
    return s_frameTime ? s_frameTime : Timing_Microseconds();
}

NetworkHold::NetworkHold()
{
    ++s_holds;
}

NetworkHold::~NetworkHold()
{
    // Only the outermost hold deletes; inner ones just lower the count.
    if (--s_holds > 0) return;
    // Deleting may not run events, so nothing is buried meanwhile.
    std::vector<kvSocket*> sockets;
    std::vector<kvServer*> servers;
    sockets.swap(s_buriedSockets);
    servers.swap(s_buriedServers);
    for (kvSocket* socket : sockets) delete socket;
    for (kvServer* server : servers) delete server;
}

void Network_Bury(kvSocket* socket)
{
    socket->doomed = true;
    socket->Close();
    // With no other hold alive, this one ends on return and deletes the socket at once. The list
    // is not checked for duplicates, so a socket must be buried only once.
    NetworkHold hold;
    s_buriedSockets.push_back(socket);
}

void Network_Bury(kvServer* server)
{
    server->doomed = true;
    if (server->listener) {
        // The listener is closed with its server but not put on the socket list.
        server->listener->doomed = true;
        server->listener->Close();
    }
    NetworkHold hold;
    s_buriedServers.push_back(server);
}

NetworkSocketEntry* Network_Entry(double id)
{
    // Written as a negated range test so that NaN is refused too. A fraction is cut off: 3.7 finds
    // entry 3.
    if (!(id >= 0 && id < kNetworkSocketCount)) return nullptr;
    NetworkSocketEntry* entry = &NetworkSocketTable[int(id)];
    return entry->inUse ? entry : nullptr;
}

kvSocket* Network_EntrySocket(const NetworkSocketEntry* entry)
{
    if (!entry) return nullptr;
    if (entry->server) return entry->server->listener;
    return entry->socket;
}

void Network_ClearSocketTable()
{
    // Resets the entries only; the sockets and servers they point to are neither closed nor
    // deleted.
    for (NetworkSocketEntry& entry : NetworkSocketTable) entry = NetworkSocketEntry{};
}

// Takes the lowest free index and marks it in use at once, so the id of a destroyed socket can
// soon name a new one. Returns -1 when the table is full.
int32_t Network_AllocSocketId()
{
    for (int32_t i = 0; i < kNetworkSocketCount; ++i) {
        if (!NetworkSocketTable[i].inUse) {
            NetworkSocketTable[i] = NetworkSocketEntry{true, false, nullptr, nullptr};
            return i;
        }
    }
    return -1;
}

int32_t Network_CreateSocket(int32_t type)
{
    if (type == 2) ReportRuntimeError("Error: Bluetooth not yet implemented", false);
    const int32_t id = Network_AllocSocketId();
    if (id < 0) {
        ReportRuntimeError("Cannot allocate any more sockets", false);
        return -1;
    }
    auto* socket = new kvSocket(type);
    socket->id = id;
    socket->AllocReadBuffer(65536);
    // Type 1, the datagram kind, gets its handle here; a type 0 socket is not opened yet, and the
    // update passes it over while its handle is negative.
    if (type == 1) socket->Open();
    NetworkSocketTable[id].socket = socket;
    return id;
}

int32_t Network_CreateServer(int32_t type, int32_t port, int32_t maximumClients, bool raw)
{
    if (maximumClients >= 1015) {
        char text[128];
        std::snprintf(text, sizeof text, "Maximum number of clients for server must be less than %d on this platform",
                      1014);
        ReportRuntimeError(text, false);
        return -1;
    }
    if (maximumClients < 1) {
        ReportRuntimeError("Maximum number of clients for server cannot be less than 1", false);
        return -1;
    }
    if (type == 2) ReportRuntimeError("Error: Bluetooth not yet implemented", false);
    const int32_t id = Network_AllocSocketId();
    if (id < 0) {
        ReportRuntimeError("Cannot allocate anymore sockets", false);
        return -1;
    }
    auto* server = new kvServer(raw);
    NetworkSocketTable[id].server = server;
    if (server->Open(type, port, maximumClients) != 0) {
        delete server;
        // Gives the id back, since the entry was filled before Open was tried.
        NetworkSocketTable[id] = NetworkSocketEntry{};
        return -1;
    }
    server->SetId(id);
    return id;
}

long Network_SendUDP(int32_t id, const char* host, int32_t port, int32_t buffer, int32_t size, bool framed)
{
    kvSocket* socket = Network_EntrySocket(Network_Entry(id));
    const IBuffer* data = Buffer_Get(buffer);
    if (!socket || !data) return -1;
    // RELY_Send adds its header and comes back here with framed false, so the packet goes straight
    // out the second time. It limits the size itself.
    if (framed && socket->reliable) return RELY_Send(id, host, port, buffer, size);
    // The bytes come from the buffer's start and never from past its end.
    if (size > data->Size()) size = data->Size();
    if (size < 0) size = 0;
    // The port keeps its low 16 bits: 65616 becomes 80.
    return socket->SendUDP(host, port & 0xFFFF, data->Data(), size, framed);
}

// The entry is cleared before anything is torn down, so a lookup of the id made meanwhile finds
// nothing and a second destroy does nothing. The hold keeps the server and socket allocated until
// both are dealt with.
void Network_DestroySocket(int32_t id)
{
    NetworkSocketEntry* entry = Network_Entry(id);
    if (!entry) return;
    NetworkHold hold;
    kvServer* server = entry->server;
    kvSocket* socket = entry->socket;
    *entry = NetworkSocketEntry{};
    if (server) {
        // Its clients keep their entries, but nothing reads them any more.
        for (kvSocket* client : server->clients.sockets) {
            if (client && client != server->listener) server->RemoveClient(client);
        }
        Network_Bury(server);
    }
    if (socket) DestroySocketRecord(socket);
}

// Finds the entry by its socket and returns the freed id, or -1 if none holds it. The socket must
// not be null, because a server's entry has a null socket and would match. Unlike
// DestroySocketRecord, this leaves the servers' client lists alone.
int32_t Network_FreeSocketEntry(kvSocket* socket)
{
    for (int32_t i = 0; i < kNetworkSocketCount; ++i) {
        NetworkSocketEntry& entry = NetworkSocketTable[i];
        if (entry.inUse && entry.socket == socket) {
            kvServer* server = entry.server;
            entry = NetworkSocketEntry{};
            Network_Bury(socket);
            if (server) Network_Bury(server);
            return i;
        }
    }
    return -1;
}

void Network_ProcessServers()
{
    for (NetworkSocketEntry& entry : NetworkSocketTable) {
        if (entry.inUse && entry.server) entry.server->Process();
    }
}

// Types 1 and 2 are connect and disconnect. The caller supplies the address, because AddAddress on
// the server's id would report the listening socket's.
void Network_FireConnectEvent(int32_t serverId, int32_t socketId, int32_t port, const char* ip, bool connected)
{
    const EventMap event;
    const int32_t map = event.Handle();
    DsMap_LockedAddReal(map, "type", connected ? 1 : 2);
    DsMap_LockedAddReal(map, "id", serverId);
    DsMap_LockedAddReal(map, "socket", socketId);
    DsMap_LockedAddReal(map, "port", port);
    DsMap_LockedAddString(map, "ip", ip);
    event.Fire();
}

void Network_FireDataEvent(int32_t id, int32_t buffer, int32_t size)
{
    const EventMap event;
    const int32_t map = event.Handle();
    DsMap_LockedAddReal(map, "type", 3);
    DsMap_LockedAddReal(map, "id", id);
    DsMap_LockedAddReal(map, "buffer", buffer);
    DsMap_LockedAddReal(map, "size", size);
    AddAddress(map, id);
    event.Fire();
}

void Network_FireConnectResultEvent(int32_t id, bool succeeded)
{
    const EventMap event;
    const int32_t map = event.Handle();
    DsMap_LockedAddReal(map, "type", 4);
    DsMap_LockedAddReal(map, "socket", id);
    DsMap_LockedAddReal(map, "id", id);
    DsMap_LockedAddReal(map, "succeeded", succeeded ? 1 : 0);
    AddAddress(map, id);
    event.Fire();
}

void Network_Update()
{
    Network_UpdateAt(Timing_Microseconds());
}

// Times must not run backwards from call to call: the resend layer subtracts them unsigned, and a
// negative gap would wrap and count as overdue.
void Network_UpdateAt(uint64_t now)
{
    s_frameTime = now;
    NetworkHold hold;
    for (NetworkSocketEntry& entry : NetworkSocketTable) {
        if (!entry.inUse) continue;
        if (kvSocket* socket = entry.socket) {
            socket->CheckConnect();
            // The entry may have been cleared or refilled during CheckConnect. Comparing pointers
            // is enough, because the hold keeps a buried socket's memory from being reused for a
            // new one.
            if (!entry.inUse || entry.socket != socket) continue;
        }
        if (entry.server) {
            entry.server->Process();
            continue;
        }
        kvSocket* socket = entry.socket;
        if (!socket || socket->readBuffer.empty() || entry.acceptedClient || socket->connecting
            || socket->handshakePending || socket->handle < 0)
            continue;
        if (socket->type == 0) socket->ReadPackets(nullptr);
        else socket->ReadDatagrams();
    }
    // Comes after the reads, so packets noted during them can be acknowledged in the same update.
    RELY_Update();
}

void Network_Shutdown()
{
    {
        // The block ends this hold before the resend layer is shut down, so buried sockets are
        // deleted first unless an outer hold lives.
        NetworkHold hold;
        for (int32_t i = 0; i < kNetworkSocketCount; ++i) Network_DestroySocket(i);
    }
    RELY_Shutdown();
    DsMap_DestroyHeld(s_eventMap);
    s_eventMap = {};
    s_firing = 0;
    s_frameTime = 0;
}
