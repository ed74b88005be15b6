#pragma once
// A listening endpoint and the clients it accepted: each frame it accepts
// new clients (greeting them unless raw, refusing them with "QS:BYE" above
// its maximum), reads its clients' packets and notices their departure.
#include <cstdint>

#include "Network/kvSocket.h"

constexpr int kSocketSetCapacity = 1024;
// A client of a server that is not raw holds its place only this long
// without the hello: a silent peer must not keep a real one out.
constexpr int32_t kHelloDeadlineMilliseconds = 5000;

struct kvSocketSet {
    kvSocket* sockets[kSocketSetCapacity] = {};
    int count = 0;
    void Add(kvSocket* socket);
    bool Remove(kvSocket* socket);
};

// What a debugger server does with its link: the hello completed, a debugger
// frame arrived (the whole frame, header included), the link closed. The
// link is no entry of the socket table; the server deletes it.
struct kvDebugLink {
    void (*connected)(kvSocket* link);
    void (*packet)(kvSocket* link, const uint8_t* data, int32_t size);
    void (*disconnected)(kvSocket* link);
};

struct kvServer {
    explicit kvServer(bool raw);
    ~kvServer();
    kvServer(const kvServer&) = delete;
    kvServer& operator=(const kvServer&) = delete;

    // Binds to every address, or to bindAddress (host order) when it is not 0.
    int Open(int32_t type, int32_t port, int32_t maximumClients, uint32_t bindAddress = 0);
    void SetId(int32_t id);
    bool RemoveClient(kvSocket* socket);
    // A debugger server's client leaves as when its peer closed: logged,
    // closed, and the link's disconnect handler told. It may be called
    // while the client is being read.
    void DropDebugLink(kvSocket* client);
    void Process();
    void OnData(kvSocket* socket, const uint8_t* data, int32_t size);

    kvSocket* listener = nullptr;
    kvSocketSet clients;  // the listening socket and every accepted client
    int32_t networkId = -1;
    bool raw = false;
    bool doomed = false;  // as kvSocket::doomed
    int32_t type = 0;
    int32_t maximumClients = 1014;
    int32_t clientCount = 0;
    const kvDebugLink* debugLink = nullptr;  // set on a debugger server

private:
    void Accept();
    void Refuse(kvSocket* client, uint32_t address);
    // Reads every client with something to read, so that one that has left
    // gives its place up before a new one is refused for want of it.
    void ReadDepartures();
    void AcceptDebugLink(kvSocket* client, uint32_t address);
    void ReadClient(kvSocket* client);
    void CloseSilentClients();
};
