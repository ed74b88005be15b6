/*
 * Drives the script-level network functions over real loopback sockets and checks return values,
 * events, log lines and, in one test, the wire bytes. Calls go through the fixture's Num and Str;
 * pumping runs frames, and what the network raises lands in `events`, where the tests count and
 * compare it. A handler in `onEvent` runs while an event is being raised, which lets a test send
 * or destroy things in the middle of network work. Timeouts follow the hand-moved clock `now`, in
 * microseconds, except where a blocking connect waits by itself.
 */
#include "Network/kvSocket.h"
#include "Network/kvServer.h"

#include <algorithm>

#include "Network/Network_test_support.h"

namespace QS_FILE_ID {

namespace {
// Events are told apart by type: 1 is a client joining a server, 2 a disconnect, 3 data and 4 the
// result of a connect that did not block. For type 1 and 2 from a server, `id` is the server and
// `socket` the accepted client.
struct SocketTest : NetworkFixture {
    // A connected raw pair: a raw TCP server and a game socket connected to
    // it; returns the server's id and the accepted client's id.
    void RawPair(int* server, int* client, int* accepted) { Pair(true, server, client, accepted); }
    // The same with the engine's handshake unless raw.
    void Pair(bool raw, int* server, int* client, int* accepted)
    {
        *server = int(Num(raw ? "network_create_server_raw" : "network_create_server", {R(0), R(0), R(4)}));
        // The server was created with port 0, so the port the system picked has to be read back
        // before anything can connect.
        const int port = PortOf(*server);
        *client = int(Num("network_create_socket", {R(0)}));
        ASSERT_EQ(Num(raw ? "network_connect_raw" : "network_connect", {R(*client), S("127.0.0.1"), R(port)}), 0);
        ASSERT_TRUE(PumpUntil([] { return Count(1) == 1; }));
        *accepted = Last(1)->socket;
        // Drops the connect event, so a test that follows counts its own events from zero.
        events.clear();
    }
    // Sends the bytes exactly as given, with no frame, so callers can cut a frame anywhere or
    // forge its header. The whole length must be taken in one call.
    void SendRaw(int socket, const std::string& bytes)
    {
        const int b = Bytes(bytes);
        EXPECT_EQ(Num("network_send_raw", {R(socket), R(b), R(double(bytes.size()))}), double(bytes.size()));
        Buffer_Delete(b);
    }
};

TEST_F(SocketTest, TheHandshakeRaisesTheConnectEventAfterTheHelloThenPacketsFlowBothWaysUntilTheDisconnect)
{
    const int server = int(Num("network_create_server", {R(0), R(0), R(8)}));
    const int port = PortOf(server);
    const int client = int(Num("network_create_socket", {R(0)}));
    ASSERT_GE(server, 0);
    // The blocking connect services the local server while it waits.
    EXPECT_EQ(Num("network_connect", {R(client), S("localhost"), R(port)}), 0);
    EXPECT_TRUE(log.Has("Socket Connected.\n"));
    ASSERT_EQ(Count(1), 1);
    const NetEvent connected = *Last(1);
    // The event names the server and carries the server's port, not the client's; the accepted
    // client is found in `socket`.
    EXPECT_EQ(connected.id, server);
    EXPECT_EQ(connected.ip, "127.0.0.1");
    EXPECT_EQ(connected.port, port);
    const int accepted = connected.socket;

    const int b = Bytes("hello");
    // The result counts the 12-byte frame header as well: 12 + 5 = 17 here, and 12 + 3 = 15 for
    // the shorter send below.
    EXPECT_EQ(Num("network_send_packet", {R(client), R(b), R(5)}), 17);
    ASSERT_TRUE(PumpUntil([] { return Count(3) == 1; }));
    EXPECT_EQ(Last(3)->id, accepted);
    EXPECT_EQ(Last(3)->payload, "hello");
    // The size argument limits what is taken from the buffer, so three of its five bytes go out
    // and "hel" arrives.
    EXPECT_EQ(Num("network_send_packet", {R(accepted), R(b), R(3)}), 15);
    ASSERT_TRUE(PumpUntil([] { return Count(3) == 2; }));
    EXPECT_EQ(Last(3)->id, client);
    EXPECT_EQ(Last(3)->payload, "hel");

    Num("network_destroy", {R(client)});
    // Destroying the client only closes its end. The server notices when it is next served, raises
    // the disconnect event, and by the end of the wait the accepted socket's entry is gone too.
    ASSERT_TRUE(PumpUntil([] { return Count(2) == 1; }));
    EXPECT_EQ(Last(2)->id, server);
    EXPECT_EQ(Last(2)->socket, accepted);
    EXPECT_EQ(Network_Entry(accepted), nullptr);
    Buffer_Delete(b);
}

// A server whose connect event sends a packet at once: its reply and the
// packet reach the client together, blocking or not; the client takes the
// reply, then the packet.
TEST_F(SocketTest, APacketSentInTheConnectEventFollowsTheReply)
{
    const int port = PortOf(Num("network_create_server", {R(0), R(0), R(8)}));
    const int b = Bytes("abc");
    // The handler runs while the server is still finishing the accept, so the packet can sit right
    // behind the handshake reply in the client's stream. A client that read past the reply would
    // lose the packet's start.
    onEvent = [b](const NetEvent& e) {
        if (e.type == 1) Num("network_send_packet", {R(e.socket), R(b), R(3)});
    };
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "without blocking" : "blocking");
        NetworkNonBlockingConnect = nonBlocking;
        // The server and handler serve both rounds, so the counts must start again from zero for
        // each.
        events.clear();
        const int client = int(Num("network_create_socket", {R(0)}));
        EXPECT_EQ(Num("network_connect", {R(client), S("127.0.0.1"), R(port)}), 0);
        ASSERT_TRUE(PumpUntil([] { return Count(3) == 1; }));
        EXPECT_EQ(Last(3)->id, client);
        EXPECT_EQ(Last(3)->payload, "abc");
        // Only a connect that does not block reports its result as an event; the blocking one has
        // already returned it.
        if (nonBlocking) {
            ASSERT_EQ(Count(4), 1);
            EXPECT_EQ(Last(4)->succeeded, 1);
            // The connect result comes first.
            EXPECT_LT(Last(4) - events.data(), Last(3) - events.data());
        }
    }
    // The handler holds the buffer's id, so it is removed before the buffer is deleted.
    onEvent = nullptr;
    Buffer_Delete(b);
}

TEST_F(SocketTest, MaximumClientsRefusesWithByeUntilAPlaceIsFree)
{
    const int port = PortOf(Num("network_create_server", {R(0), R(0), R(1)}));
    const int first = int(Num("network_create_socket", {R(0)}));
    const int second = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(first), S("127.0.0.1"), R(port)}), 0);
    // The refusal reaches the caller as a failed connect, not as a later disconnect, and the
    // server raises no connect event for it.
    EXPECT_EQ(Num("network_connect", {R(second), S("127.0.0.1"), R(port)}), -1);
    EXPECT_TRUE(log.Has("Client Refused: 127.0.0.1\n"));
    EXPECT_EQ(Count(1), 1);

    Num("network_destroy", {R(first)});
    // Waits until the server has seen the first client leave, so the third finds the place already
    // free. The next test leaves this wait out.
    ASSERT_TRUE(PumpUntil([] { return Count(2) == 1; }));
    const int third = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(third), S("127.0.0.1"), R(port)}), 0);
    EXPECT_EQ(Count(1), 2);
}

// A client that left gives its place up to one that comes before anything
// served the server since: its disconnect event comes first.
TEST_F(SocketTest, AClientThatLeftGivesItsPlaceToOneThatComesAtOnce)
{
    const int port = PortOf(Num("network_create_server", {R(0), R(0), R(1)}));
    const int first = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(first), S("127.0.0.1"), R(port)}), 0);
    // Nothing is pumped between this and the next connect, so the server learns that the first
    // client left only while it is serving the second.
    Num("network_destroy", {R(first)});
    const int second = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(second), S("127.0.0.1"), R(port)}), 0);
    EXPECT_FALSE(log.Has("Client Refused"));
    ASSERT_EQ(Count(2), 1);
    ASSERT_EQ(Count(1), 2);
    // Both pointers lead into `events`, so the comparison is one of positions: the place must be
    // given up before it is given away.
    EXPECT_LT(Last(2) - events.data(), Last(1) - events.data());
}

// The same, where the disconnect event of the client that left destroys
// the server: the newcomer is refused and joins nothing.
TEST_F(SocketTest, AServerDestroyedByTheEventOfAClientThatLeftTakesNoNewcomer)
{
    const int server = int(Num("network_create_server", {R(0), R(0), R(1)}));
    const int port = PortOf(server);
    const int first = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(first), S("127.0.0.1"), R(port)}), 0);
    // The server disappears in the middle of its own work: it is making room for the second client
    // when this handler destroys it. Whatever runs after the event may not count on the server
    // still being there.
    onEvent = [server](const NetEvent& e) {
        if (e.type == 2) Num("network_destroy", {R(server)});
    };
    Num("network_destroy", {R(first)});
    const int second = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(second), S("127.0.0.1"), R(port)}), -1);
    onEvent = nullptr;
    EXPECT_EQ(Count(2), 1);
    // The single connect event is that of the first client; the newcomer raised none.
    EXPECT_EQ(Count(1), 1);
    EXPECT_EQ(Network_Entry(server), nullptr);
}

TEST_F(SocketTest, SilentPeersLoseTheirPlacesAtTheHelloDeadlineAndARealClientGetsIn)
{
    // Counts how often the text stands in the log, moving on one character after each match.
    const auto occurrences = [this](const std::string& part) {
        int n = 0;
        for (size_t at = log.text.find(part); at != std::string::npos; at = log.text.find(part, at + 1)) ++n;
        return n;
    };
    const int server = int(Num("network_create_server", {R(0), R(0), R(8)}));
    const int port = PortOf(server);
    // Twenty peers connect and never say hello: eight hold every place.
    for (int i = 0; i < 20; ++i) {
        // A raw connect succeeds once TCP is connected and sends no hello, so each of these peers
        // takes a place while its handshake stays open.
        const int peer = int(Num("network_create_socket", {R(0)}));
        ASSERT_EQ(Num("network_connect_raw", {R(peer), S("127.0.0.1"), R(port)}), 0);
        // Waiting for every peer to be either accepted or refused before the next connects fixes
        // the outcome: eight hold places and twelve are refused.
        ASSERT_TRUE(PumpUntil([&] { return occurrences("Client(") + occurrences("Client Refused") == i + 1; }));
    }
    const kvServer* held = NetworkSocketTable[server].server;
    EXPECT_EQ(held->clientCount, 8);
    EXPECT_EQ(occurrences("Client Refused"), 12);

    // Within the deadline a real client is still kept out.
    now += uint64_t(kHelloDeadlineMilliseconds - 1000) * 1000;
    Step();
    const int real = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(real), S("127.0.0.1"), R(port)}), -1);
    EXPECT_EQ(held->clientCount, 8);

    // Past it every silent peer is closed, the log saying why, and the real client gets in.
    now += uint64_t(2000) * 1000;
    Step();
    EXPECT_EQ(occurrences("sent no hello within 5000 ms: closed, its place is free\n"), 8) << log.text;
    EXPECT_EQ(held->clientCount, 0);
    // Uses a new socket, after the earlier attempt was refused.
    const int again = int(Num("network_create_socket", {R(0)}));
    EXPECT_EQ(Num("network_connect", {R(again), S("127.0.0.1"), R(port)}), 0);
    EXPECT_EQ(held->clientCount, 1);
    // Only the real client joined the server; the silent peers, never joined, do not leave it.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [&](const NetEvent& e) { return e.id == server; }), 1);

    // A raw server has no hello: its silent client keeps its place.
    int rawServer, rawClient, accepted;
    RawPair(&rawServer, &rawClient, &accepted);
    now += uint64_t(kHelloDeadlineMilliseconds + 1000) * 1000;
    Step();
    EXPECT_EQ(NetworkSocketTable[rawServer].server->clientCount, 1);
    EXPECT_NE(Network_Entry(accepted), nullptr);
    (void)rawClient;
}

TEST_F(SocketTest, ABadHelloFailsTheLoginAndABadGreetingFailsTheNonBlockingHandshake)
{
    const int server = int(Num("network_create_server", {R(0), R(0), R(4)}));
    const int port = PortOf(server);
    const int client = int(Num("network_create_socket", {R(0)}));
    ASSERT_EQ(Num("network_connect_raw", {R(client), S("127.0.0.1"), R(port)}), 0);
    // The server must have accepted the client first, so that the bytes below are read as its
    // hello.
    ASSERT_TRUE(PumpUntil([&] { return log.Has("Client(") ; }));
    SendRaw(client, std::string(16, 'x'));
    ASSERT_TRUE(PumpUntil([&] { return log.Has("ERROR: login failed\n"); }));
    // A failed login leaves no trace for the game: no connect event was raised and the place is
    // free again.
    EXPECT_EQ(Count(1), 0);
    EXPECT_EQ(NetworkSocketTable[server].server->clientCount, 0);

    // A raw server sends what the test says in place of the greeting.
    int rawServer, rawClient, accepted;
    NetworkNonBlockingConnect = false;
    rawServer = int(Num("network_create_server_raw", {R(0), R(0), R(4)}));
    const int rawPort = PortOf(rawServer);
    NetworkNonBlockingConnect = true;
    rawClient = int(Num("network_create_socket", {R(0)}));
    // Zero means only that the connect is under way. The outcome follows as an event of type 4.
    ASSERT_EQ(Num("network_connect", {R(rawClient), S("127.0.0.1"), R(rawPort)}), 0);
    ASSERT_TRUE(PumpUntil([] { return Count(1) == 1; }));
    accepted = Last(1)->socket;
    // Once this line is logged the client is looking for the greeting, so the bytes sent next are
    // judged as one.
    ASSERT_TRUE(PumpUntil([&] { return log.Has("handshake wait1 peek"); }));
    // Seventeen characters and the closing zero make the full 18 bytes, so the length is right and
    // only the wrong last letter can fail it.
    SendRaw(accepted, std::string("QS:Hearth-Connecx", 18));
    ASSERT_TRUE(PumpUntil([] { return Count(4) == 1; }));
    EXPECT_EQ(Last(4)->succeeded, 0);
    EXPECT_EQ(Last(4)->id, rawClient);
    (void)rawServer;
}

TEST_F(SocketTest, NonBlockingConnectsReportSuccessRefusalAndTimeout)
{
    NetworkNonBlockingConnect = true;
    const int port = PortOf(Num("network_create_server", {R(0), R(0), R(4)}));
    const int good = int(Num("network_create_socket", {R(0)}));
    ASSERT_EQ(Num("network_connect", {R(good), S("127.0.0.1"), R(port)}), 0);
    // The server is served by the same pumping, so its own connect event has been raised by the
    // time the client's result arrives.
    ASSERT_TRUE(PumpUntil([] { return Count(4) == 1; }));
    EXPECT_EQ(Last(4)->succeeded, 1);
    EXPECT_EQ(Count(1), 1);

    const int refused = int(Num("network_create_socket", {R(0)}));
    const int closedPort = RefusingPort();
    // The refusal comes at once or as a failed connect event.
    const double r = Num("network_connect_raw", {R(refused), S("127.0.0.1"), R(closedPort)});
    // Loopback may refuse during the call or a little later, depending on the system. Both paths
    // must leave the same log line, which is checked after them.
    if (r == 0) {
        ASSERT_TRUE(PumpUntil([] { return Count(4) == 2; }));
        EXPECT_EQ(Last(4)->succeeded, 0);
    } else {
        EXPECT_EQ(r, -1);
    }
    EXPECT_TRUE(log.Has("Error (WSAECONNREFUSED): Connection refused.\n"));

    // A raw server never greets: the handshake gives up after the timeout
    // on the network clock.
    const int rawPort = PortOf(Num("network_create_server_raw", {R(0), R(0), R(4)}));
    const int waiting = int(Num("network_create_socket", {R(0)}));
    // Parameter 0 is the connect timeout in milliseconds; it is set before the connect that is
    // meant to run into it.
    Num("network_set_config", {R(0), R(2000)});
    ASSERT_EQ(Num("network_connect", {R(waiting), S("127.0.0.1"), R(rawPort)}), 0);
    // Makes sure the client has begun waiting for the greeting before time is moved. None of the
    // 18 bytes will come from a raw server.
    ASSERT_TRUE(PumpUntil([&] { return log.Has("handshake wait1 1 < 18") || log.Has("handshake wait1 0 < 18"); }));
    const int before = Count(4);
    PumpQuiet();
    // With the clock standing still no timeout may be reported, however many frames run.
    EXPECT_EQ(Count(4), before);
    // 2001 ms, one more than the timeout.
    now += 2001000;
    ASSERT_TRUE(PumpUntil([&] { return Count(4) == before + 1; }));
    EXPECT_EQ(Last(4)->succeeded, 0);
    EXPECT_TRUE(log.Has("handshake wait1 time_expired"));

    // The same socket connected raw then wants no greeting.
    ASSERT_EQ(Num("network_connect_raw", {R(waiting), S("127.0.0.1"), R(rawPort)}), 0);
    ASSERT_TRUE(PumpUntil([&] { return Count(4) == before + 2; }));
    EXPECT_EQ(Last(4)->succeeded, 1);
}

// A raw server of the test plays the game's peer: what it sends of the
// handshake, and then nothing, fails the connect at the connect timeout, with
// a line in the log; a wrong greeting fails it at once.
TEST_F(SocketTest, AHandshakeCutShortOrWrongFailsAndSaysWhy)
{
    // One second serves both halves of the test. The blocking half waits it out, while the other
    // half has the clock moved past it.
    Num("network_set_config", {R(0), R(1000)});
    const int rawPort = PortOf(Num("network_create_server_raw", {R(0), R(0), R(4)}));
    // The length is given because the greeting ends in a zero byte that belongs to it; without the
    // length the string would stop at 17 bytes.
    const std::string greeting("QS:Hearth-Connect\0", 18);
    const uint32_t reply[3] = {0xDEAFBEAD, 0xF00DBEEB, 12};
    // Five of the reply's twelve bytes: the first word whole and one byte of the second.
    const std::string replyStart(reinterpret_cast<const char*>(reply), 5);

    // Blocking: the server's part is sent while network_connect waits.
    const struct {
        std::string sent;
        const char* logged;
    } blocking[] = {
        {"QS:Hearth-", "Socket handshake failed: 10 of the 18 bytes of the greeting within 1000 ms\n"},
        {"QS:BYE", "Socket handshake failed: wrong greeting\n"},
        {greeting + replyStart, "Socket handshake failed: 5 of the 12 bytes of the reply within 1000 ms\n"},
    };
    for (const auto& c : blocking) {
        SCOPED_TRACE(c.logged);
        // Sends the case's bytes as soon as the raw server accepts, which happens inside the
        // blocking connect. The case is captured by reference, which holds because the connect
        // returns within the same turn of the loop.
        onEvent = [this, &c](const NetEvent& e) {
            if (e.type == 1) SendRaw(e.socket, c.sent);
        };
        const int socket = int(Num("network_create_socket", {R(0)}));
        EXPECT_EQ(Num("network_connect", {R(socket), S("127.0.0.1"), R(rawPort)}), -1);
        EXPECT_TRUE(log.Has(c.logged)) << log.text;
    }
    onEvent = nullptr;

    // Without blocking: the frame clock passes the timeout.
    NetworkNonBlockingConnect = true;
    const struct {
        std::string sent;
        const char* logged;
    } nonBlocking[] = {
        {"QS:Hearth-", "handshake wait1 time_expired"},
        {greeting + replyStart, "handshake wait2 time_expired"},
    };
    for (const auto& c : nonBlocking) {
        SCOPED_TRACE(c.logged);
        // Connections from earlier cases are still in the event list, so the wait is for one more
        // than the count taken here.
        const int accepts = Count(1);
        const int socket = int(Num("network_create_socket", {R(0)}));
        ASSERT_EQ(Num("network_connect", {R(socket), S("127.0.0.1"), R(rawPort)}), 0);
        ASSERT_TRUE(PumpUntil([accepts] { return Count(1) == accepts + 1; }));
        SendRaw(Last(1)->socket, c.sent);
        const int results = Count(4);
        // A partial greeting or reply must be waited on, not judged: no result may come until the
        // clock moves.
        PumpQuiet();
        EXPECT_EQ(Count(4), results);
        // 1001 ms, just past the timeout set at the top.
        now += 1001000;
        ASSERT_TRUE(PumpUntil([results] { return Count(4) == results + 1; }));
        EXPECT_EQ(Last(4)->succeeded, 0);
        EXPECT_EQ(Last(4)->id, socket);
        EXPECT_TRUE(log.Has(c.logged)) << log.text;
    }
}

TEST_F(SocketTest, ABlockingConnectToAClosedPortFails)
{
    const int socket = int(Num("network_create_socket", {R(0)}));
    // Nothing listens on that port, so the refusal comes from the system and the call must return
    // it without sitting out the connect timeout.
    EXPECT_EQ(Num("network_connect", {R(socket), S("127.0.0.1"), R(RefusingPort())}), -1);
    EXPECT_TRUE(log.Has("Error (WSAECONNREFUSED): Connection refused.\n"));
    EXPECT_FALSE(log.Has("Socket timeout connecting")) << "refused at once: no timeout";
    // The socket can be connected again.
    const int port = PortOf(Num("network_create_server", {R(0), R(0), R(4)}));
    // A failed connect must leave the socket's id usable, with nothing left over from the first
    // attempt.
    EXPECT_EQ(Num("network_connect", {R(socket), S("127.0.0.1"), R(port)}), 0);
}

TEST_F(SocketTest, APacketOfFiveBytesIsSeventeenBytesOnTheWire)
{
    // The receiving end uses the host's socket calls directly, so the bytes are seen before the
    // engine's reader can take the frame off.
    const int listener = HostSocket_Create(false);
    ASSERT_EQ(HostSocket_Bind(listener, 0x7F000001, 0), 0);
    ASSERT_EQ(HostSocket_Listen(listener, 1), 0);
    const int port = HostSocket_LocalPort(listener);
    const int client = int(Num("network_create_socket", {R(0)}));
    ASSERT_EQ(Num("network_connect_raw", {R(client), S("127.0.0.1"), R(port)}), 0);
    uint32_t address;
    uint16_t peer;
    ASSERT_TRUE(HostSocket_WaitReadable(listener, 5000));
    const int accepted = HostSocket_Accept(listener, &address, &peer);
    ASSERT_GE(accepted, 0);
    // The connect may still be in progress on the client's side; the sends below need it finished.
    PumpUntil([&] { return Network_Entry(client)->socket->connecting == false; });
    const int b = Bytes("abcde");
    EXPECT_EQ(Num("network_send_packet", {R(client), R(b), R(5)}), 17);
    // A size past the buffer's end sends the buffer and no more.
    EXPECT_EQ(Num("network_send_packet", {R(client), R(b), R(1000)}), 17);
    // Room for exactly two packets of 17 bytes, since the second send must produce the same bytes
    // as the first.
    uint8_t wire[34] = {};
    int got = 0;
    // TCP keeps no packet borders, so the two sends may arrive in one read or in several; the loop
    // gathers them until 34 bytes are there or nothing more comes.
    while (got < 34 && HostSocket_WaitReadable(accepted, 5000)) {
        const long n = HostSocket_Recv(accepted, wire + got, sizeof wire - size_t(got), 0);
        if (n <= 0) break;
        got += int(n);
    }
    ASSERT_EQ(got, 34);
    // The header is three little-endian words, 0xDEADC0DE, 12 and the payload length 5, followed
    // by the payload without a closing zero.
    const uint8_t expected[17] = {0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(std::memcmp(wire, expected, 17), 0);
    EXPECT_EQ(std::memcmp(wire + 17, expected, 17), 0);
    HostSocket_Close(accepted);
    HostSocket_Close(listener);
    Buffer_Delete(b);
}

// Each case sends a stream in chosen pieces and checks after each piece how many data events there
// have been, so it shows when a payload is handed over as well as what it holds.
TEST_F(SocketTest, FramesAreReassembledFromTheStream)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // sent with frames run between
        // These are running totals for the case, not the events of one piece: {0, 0, 1} means that
        // only the third piece completes a packet.
        std::vector<int> eventsAfter;     // data events once each piece is read
        std::vector<std::string> payloads;
        const char* closedWith;  // the log line of a connection the reader closes
        bool raw = true;         // a raw server and connection, or the engine's handshake
    };
    const std::string big(10000, 'z');
    // 10012 bytes with the header. The first piece of 20 holds the header and 8 bytes of payload,
    // and the others hold 5000 and 4992.
    const std::string framedBig = Frame(big);
    // 15 bytes. Cut after 5 and after 11, the header stays one byte short until the last piece,
    // which also carries a loose byte that comes out as a block of its own.
    const std::string small = Frame("abc");
    const Case cases[] = {
        {"two packets in one read", {Frame("one") + Frame("second")}, {2}, {"one", "second"}, nullptr},
        {"a payload over several reads", {framedBig.substr(0, 20), framedBig.substr(20, 5000), framedBig.substr(5020)},
         {0, 0, 1}, {big}, nullptr},
        {"a header in pieces waits for the rest", {small.substr(0, 5), small.substr(5, 6), small.substr(11) + "\x01"},
         {0, 0, 2}, {"abc", "\x01"}, nullptr, false},
        {"a raw connection's bytes that may begin a header come as they are", {small.substr(0, 1), small.substr(1, 5)},
         {1, 2}, {small.substr(0, 1), small.substr(1, 5)}, nullptr, true},
        {"plain bytes are one block", {"just text"}, {1}, {"just text"}, nullptr},
        {"a length word over the limit closes the connection", {Frame("xy", 0xFFFFFFF0u)}, {0}, {},
         "Packet header of 127.0.0.1 claims 4294967280 bytes, more than the limit of 67108864: the connection is "
         "closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.text.clear();
        int server, client, accepted;
        Pair(c.raw, &server, &client, &accepted);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            SendRaw(client, c.pieces[i]);
            const int want = c.eventsAfter[i];
            // When no event is due there is nothing to wait for; the quiet pumping and the count
            // below do the checking.
            if (want > 0) {
                ASSERT_TRUE(PumpUntil([want] { return Count(3) >= want; }));
            }
            // The reader does not try to skip a header it cannot believe: it closes the
            // connection, which the game sees as an ordinary disconnect.
            if (c.closedWith) {
                ASSERT_TRUE(PumpUntil([] { return Count(2) == 1; }));
                EXPECT_EQ(Last(2)->socket, accepted);
                EXPECT_TRUE(log.Has(c.closedWith)) << log.text;
            }
            // Catches an event that comes too early or twice, which the wait for at least `want`
            // would let through.
            PumpQuiet();
            EXPECT_EQ(Count(3), want) << i;
        }
        ASSERT_EQ(size_t(Count(3)), c.payloads.size());
        for (size_t i = 0; i < c.payloads.size(); ++i) {
            // Indexing from the start works because Pair cleared the list, so the first entries
            // are this case's data events.
            EXPECT_EQ(events[i].payload, c.payloads[i]) << i;
            EXPECT_EQ(events[i].id, accepted);
        }
        Num("network_destroy", {R(client)});
        Num("network_destroy", {R(accepted)});
        Num("network_destroy", {R(server)});
        // Closing the three sockets may have added events; they must not count in the next case.
        events.clear();
    }
}

// A game's raw connection, like a raw server's client, holds nothing back:
// a byte that may begin a header comes in the frame that reads it.
TEST_F(SocketTest, ARawConnectionTakesAByteThatMayBeginAHeaderAsItComes)
{
    int server, client, accepted;
    RawPair(&server, &client, &accepted);
    // 0xDE is the first byte of a frame header. A connection with the handshake would hold it back
    // until more came.
    SendRaw(accepted, "\xDE");
    ASSERT_TRUE(PumpUntil([] { return Count(3) == 1; }));
    EXPECT_EQ(Last(3)->id, client);
    EXPECT_EQ(Last(3)->payload, "\xDE");
}

TEST_F(SocketTest, UdpDatagramsArriveWithoutTheirFrameOrWhole)
{
    const int receiver = int(Num("network_create_socket_ext", {R(1), R(0)}));
    const int port = PortOf(receiver);
    const int sender = int(Num("network_create_socket", {R(1)}));
    ASSERT_GE(receiver, 0);
    const int b = Bytes("12345");
    // The header goes out with the datagram, 17 bytes in all, but the receiver takes it off and
    // the event holds only the payload.
    EXPECT_EQ(Num("network_send_udp", {R(sender), S("127.0.0.1"), R(port), R(b), R(5)}), 17);
    ASSERT_TRUE(PumpUntil([] { return Count(3) == 1; }));
    EXPECT_EQ(Last(3)->payload, "12345");
    EXPECT_EQ(Last(3)->id, receiver);
    EXPECT_EQ(Last(3)->ip, "127.0.0.1");
    // Without a frame the five bytes arrive as they are, so the payload is the same as before
    // although the wire differs.
    EXPECT_EQ(Num("network_send_udp_raw", {R(sender), S("127.0.0.1"), R(port), R(b), R(5)}), 5);
    ASSERT_TRUE(PumpUntil([] { return Count(3) == 2; }));
    EXPECT_EQ(Last(3)->payload, "12345");
    // A frame whose length word claims more than the datagram holds is
    // dropped, not handed over cut.
    const int lying = Bytes(Frame("ab", 500));
    // 14 is the true size, a 12-byte header and two bytes of payload. Only the length word inside
    // says 500.
    Num("network_send_udp_raw", {R(sender), S("127.0.0.1"), R(port), R(lying), R(14)});
    ASSERT_TRUE(PumpUntil([&] { return log.Has("claims 500 bytes where 2 came with it: dropped\n"); }));
    PumpQuiet();
    // A datagram is complete when it arrives, so unlike a stream there is no rest to wait for, and
    // no event may follow.
    EXPECT_EQ(Count(3), 2);
    // A host that cannot be resolved is a failed send.
    EXPECT_LT(Num("network_send_udp", {R(sender), S(""), R(port), R(b), R(5)}), 0);
    Buffer_Delete(b);
    Buffer_Delete(lying);
}

// UDP has no accepted client to name, so the data event carries the server's id, where a TCP
// server's data carries that of the accepted client.
TEST_F(SocketTest, AUdpServerDeliversUnderItsOwnId)
{
    const int server = int(Num("network_create_server", {R(1), R(0), R(4)}));
    const int port = PortOf(server);
    const int sender = int(Num("network_create_socket", {R(1)}));
    const int b = Bytes("ping");
    Num("network_send_udp", {R(sender), S("127.0.0.1"), R(port), R(b), R(4)});
    ASSERT_TRUE(PumpUntil([] { return Count(3) == 1; }));
    EXPECT_EQ(Last(3)->id, server);
    EXPECT_EQ(Last(3)->payload, "ping");
    Buffer_Delete(b);
}

// A blocking connect runs the game's own server while it waits: the
// server's connect event may destroy the very socket that is connecting.
TEST_F(SocketTest, AServerEventMayDestroyTheSocketABlockingConnectIsWaitingOn)
{
    const int port = PortOf(Num("network_create_server", {R(0), R(0), R(8)}));
    const int client = int(Num("network_create_socket", {R(0)}));
    // This runs inside the network_connect call below, while that call waits for the handshake
    // reply on the same socket.
    onEvent = [client](const NetEvent& e) {
        if (e.type == 1) Num("network_destroy", {R(client)});
    };
    EXPECT_EQ(Num("network_connect", {R(client), S("127.0.0.1"), R(port)}), -1);
    EXPECT_EQ(Count(1), 1);
    // The destroy takes full effect at once and the connect still returns normally, with -1 and a
    // reason in the log.
    EXPECT_EQ(Network_Entry(client), nullptr);
    EXPECT_TRUE(log.Has("Socket handshake failed: the connection closed before the reply\n")) << log.text;
}

TEST_F(SocketTest, AnEventMayDestroyTheSocketOrServerItCameFrom)
{
    int server, client, accepted;
    RawPair(&server, &client, &accepted);
    // For a TCP server's data `e.id` is the accepted client, so the first packet destroys the
    // socket it was read from.
    onEvent = [](const NetEvent& e) {
        if (e.type == 3) Num("network_destroy", {R(e.id)});
    };
    // Both frames go out in one send, so the second may already have been read when the handler
    // destroys the socket. It must be dropped, not delivered under a dead id.
    SendRaw(client, Frame("first") + Frame("second"));
    ASSERT_TRUE(PumpUntil([] { return Count(3) >= 1; }));
    PumpQuiet();
    EXPECT_EQ(Count(3), 1);
    EXPECT_EQ(Network_Entry(accepted), nullptr);

    events.clear();
    const int udpServer = int(Num("network_create_server", {R(1), R(0), R(4)}));
    const int port = PortOf(udpServer);
    const int sender = int(Num("network_create_socket", {R(1)}));
    // The same for UDP, where the handler destroys the server itself while a second datagram may
    // be waiting in it.
    onEvent = [udpServer](const NetEvent& e) {
        if (e.type == 3) Num("network_destroy", {R(udpServer)});
    };
    const int b = Bytes("x");
    Num("network_send_udp_raw", {R(sender), S("127.0.0.1"), R(port), R(b), R(1)});
    Num("network_send_udp_raw", {R(sender), S("127.0.0.1"), R(port), R(b), R(1)});
    ASSERT_TRUE(PumpUntil([] { return Count(3) == 1; }));
    PumpQuiet();
    // The second datagram raises nothing: reading stops with the event that destroyed the server.
    EXPECT_EQ(Count(3), 1);
    EXPECT_EQ(Network_Entry(udpServer), nullptr);
    Buffer_Delete(b);
}

TEST_F(SocketTest, DestroyingAServerLeavesItsClientsInUseButUnread)
{
    int server, client, accepted;
    RawPair(&server, &client, &accepted);
    Num("network_destroy", {R(server)});
    // The accepted socket keeps its entry after its server is gone, so a game that has its id can
    // still use it and must destroy it itself.
    EXPECT_NE(Network_Entry(accepted), nullptr);
    // The send succeeds because the connection is still open, but no event comes: it was the
    // server that read its clients.
    SendRaw(client, "unread");
    PumpQuiet();
    EXPECT_EQ(Count(3), 0);
}

TEST_F(SocketTest, BuiltInMessagesAndBadIds)
{
    // The refused servers never bind.
    const int port = 0;
    // An empty `message` means that the call must raise no error at all and report failure only
    // through its result.
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        double result;
        const char* message;
    };
    // The table is not const because each call takes its arguments by move, so a case can be run
    // only once.
    Case cases[] = {
        {"network_create_server", {R(0), R(port), R(1015)}, -1,
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"network_create_server", {R(0), R(port), R(0)}, -1, "Maximum number of clients for server cannot be less than 1"},
        {"network_connect", {R(0), S("127.0.0.1"), S("80")}, -1, "Illegal argument type"},
        {"network_connect", {R(0), S("127.0.0.1")}, -1, "Illegal argument count"},
        {"network_connect", {R(-1), S("127.0.0.1"), R(80)}, -1, "Illegal socket index"},
        {"network_connect", {R(5000), S("127.0.0.1"), R(80)}, -1, "Illegal socket index"},
        {"network_connect", {R(3), S("127.0.0.1"), R(80)}, -1, "Illegal socket index"},
        {"network_connect_raw", {R(1024), S("127.0.0.1"), R(80)}, -1, "Illegal socket index"},
        {"network_set_config", {R(7), R(0)}, -1, "network_set_config : unknown parameter"},
        {"network_send_packet", {R(1024), R(0), R(1)}, -1, ""},
        {"network_send_raw", {R(9), R(0), R(1)}, -1, ""},
        {"network_send_udp", {R(-3), S("127.0.0.1"), R(1), R(0), R(1)}, -1, ""},
        {"network_set_timeout", {R(77), R(1), R(1)}, 0, ""},
        {"network_destroy", {R(2000)}, 0, ""},
        {"network_destroy", {R(12)}, 0, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.message);
        EXPECT_EQ(Num(c.name, std::move(c.args)), c.result);
        // Fetches the error after each call, so one case's message is not mistaken for the next
        // one's.
        const std::string error = TakeError();
        if (c.message[0]) EXPECT_NE(error.find(c.message), std::string::npos) << error;
        else EXPECT_EQ(error, "");
    }
    // A name is looked up, while an address already in dotted form comes back unchanged.
    EXPECT_EQ(Str("network_resolve", {S("localhost")}), "127.0.0.1");
    EXPECT_EQ(Str("network_resolve", {S("10.1.2.3")}), "10.1.2.3");
}

TEST_F(SocketTest, ABindToAPortInUseRetriesWithReuseAddress)
{
    const int first = int(Num("network_create_socket_ext", {R(1), R(0)}));
    ASSERT_GE(first, 0);
    const int port = PortOf(first);
    // The first socket still holds the port, so the plain bind fails, and so does the retry with
    // address reuse. The caller gets -1 and the log shows both steps.
    EXPECT_EQ(Num("network_create_socket_ext", {R(1), R(port)}), -1);
    EXPECT_TRUE(log.Has("Setting SO_REUSEADDR and retrying..."));
    EXPECT_TRUE(log.Has("Can't bind port even with SO_REUSEADDR\n"));
}
}  // namespace

}  // namespace QS_FILE_ID
