// A game that reaches the network built-ins through the real runner
// (quillstep_plain running the game file's bytecode) as a process of its own
// with a time limit: it serves and connects on 127.0.0.1 within itself and
// hears both ends through its networking event.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Network/Network_test_support.h"
#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"
#include "support/ProcessPorts.h"

namespace QS_FILE_ID {

namespace {
std::string Show(const std::string& push)
{
    return "\n" + push + "\ncall.i @show_debug_message 1\npopz.v\n";
}
std::string Number(double value)
{
    return "push.d " + std::to_string(value) + "\nconv.d.v\n";
}
// The value of a key of async_load, left on the stack.
std::string EventField(const char* key)
{
    return std::string("push.s \"") + key + "\"\nconv.s.v\npushb @async_load\ncall.i @ds_map_find_value 2";
}

// The create event opens a server on a port it can bind, connects a socket
// to it with the engine's handshake and sends "ping" in a framed packet. The
// networking event shows each event's type; the data event also shows the
// payload and the ids, then ends the game.
std::vector<uint8_t> NetworkGame()
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const std::string p = "push.v self.100009\n";
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    gamecode::OwnServer(false, 4, "self.100009") +
                                        Number(0) + "call.i @network_create_socket 1\npop.v.v self.100001\n" +
                                        Show(p + "push.s \"127.0.0.1\"\nconv.s.v\npush.v self.100001\n"
                                                 "call.i @network_connect 3") +
                                        Number(1) + Number(0) + Number(16) +
                                        "call.i @buffer_create 3\npop.v.v self.100002\n"
                                        "push.s \"ping\"\nconv.s.v\n" +
                                        Number(11) + "push.v self.100002\ncall.i @buffer_write 3\npopz.v\n" +
                                        Show(Number(5) + "push.v self.100002\npush.v self.100001\n"
                                                         "call.i @network_send_packet 3"));
    const int32_t event = code.Add("gml_Object_obj_main_Other_68",
                                   Show(EventField("type")) + EventField("type") + "\n" + Number(3) +
                                       "set.v.v eq\nbf done\n" +
                                       Show(Number(11) + EventField("buffer") + "\ncall.i @buffer_read 2") +
                                       Show(EventField("size")) + Show(EventField("id")) + Show("push.v self.100001") +
                                       "call.i @game_end 0\npopz.v\ndone:");
    EXPECT_GE(create, 0) << code.Error();
    EXPECT_GE(event, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{68, event}};
    return testgames::WriteBytecodeGame(game);
}

// The create event opens a TCP server on the port QS_SERVER_PORT names (0:
// one the system chooses) and shows the result ("server <id or -1>"); a
// game whose server failed ends. The connect event says
// "client connected".
std::vector<uint8_t> ServerGame(int maximumClients = 4)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    Number(maximumClients) + gamecode::EnvironmentNumber("QS_SERVER_PORT") + Number(0) +
                                        "call.i @network_create_server 3\npop.v.v self.100000\n" +
                                        Show("push.s \"server \"\nconv.s.v\npush.v self.100000\n"
                                             "call.i @string 1\nadd.v.v") +
                                        "push.v self.100000\n" + Number(0) +
                                        "set.v.v ge\nbt done\ncall.i @game_end 0\npopz.v\ndone:");
    const int32_t event = code.Add("gml_Object_obj_main_Other_68",
                                   EventField("type") + "\n" + Number(1) + "set.v.v eq\nbf done\n" +
                                       Show("push.s \"client connected\"\nconv.s.v") + "done:");
    EXPECT_GE(create, 0) << code.Error();
    EXPECT_GE(event, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{68, event}};
    return testgames::WriteBytecodeGame(game);
}

// A client of the engine's protocol: reads the greeting, sends the hello
// and reads until the server closes, then closes too (the server's side of
// the connection then waits out TIME_WAIT).
constexpr const char* kClient = R"(import socket, struct, sys
s = socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=60)
greeting = b''
while len(greeting) < 18:
    greeting += s.recv(18 - len(greeting))
s.sendall(struct.pack('<4I', 0xCAFEBABE, 0xDEADB00B, 16, 0))
while s.recv(64):
    pass
s.close()
print('client closed')
)";

// Peers of a server of two places: A sends its hello in two pieces and is
// let in; B sends the first 8 bytes only and holds the second place until
// the login's deadline closes it; C, meanwhile, is refused; D, after B is
// gone, gets the place.
const std::string kLoginPeers = R"(import socket, struct, sys, time
port = int(sys.argv[1])
hello = struct.pack('<4I', 0xCAFEBABE, 0xDEADB00B, 16, 0)
)" + std::string(kPythonRead) + R"(def peer():
    s = socket.create_connection(('127.0.0.1', port), timeout=30)
    return s, read(s, 18)
def logged_in(s):
    return read(s, 12) == struct.pack('<3I', 0xDEAFBEAD, 0xF00DBEEB, 12)
a, greeting = peer()
a.sendall(hello[:8])
time.sleep(0.5)
a.sendall(hello[8:])
print('A', 'connected' if logged_in(a) else 'refused')
start = time.time()
b, greeting = peer()
b.sendall(hello[:8])
time.sleep(1)
c, greeting = peer()
print('C', 'refused' if greeting.startswith(b'QS:BYE') else 'let in')
print('B closed after', round(read(b, 1) == b'' and time.time() - start), 's')
d, greeting = peer()
d.sendall(hello)
print('D', 'connected' if logged_in(d) else 'refused')
)";

// A game whose reliable UDP socket, on a port the system chooses, sends
// "ready" to the port QS_PEER_PORT names, shows "data <payload>" for each
// packet it is given and answers each with "got".
std::vector<uint8_t> ReliableGame()
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    // network_send_udp(socket, "127.0.0.1", peerPort, b, buffer_tell(b)), b holding the text from its start.
    const auto send = [&](const char* text) {
        return "push.v self.100001\n" + Number(0) + Number(0) + "call.i @buffer_seek 3\npopz.v\n" +
               "push.s \"" + text + "\"\nconv.s.v\n" + Number(13) +
               "push.v self.100001\ncall.i @buffer_write 3\npopz.v\n" +
               "push.v self.100001\ncall.i @buffer_tell 1\npush.v self.100001\n" +
               gamecode::EnvironmentNumber("QS_PEER_PORT") +
               "push.s \"127.0.0.1\"\nconv.s.v\npush.v self.100000\ncall.i @network_send_udp 5\npopz.v\n";
    };
    const int32_t create =
        code.Add("gml_Object_obj_main_Create_0",
                 Number(0) + Number(1) + "call.i @network_create_socket_ext 2\npop.v.v self.100000\n" +
                     "push.v self.100000\n" + Number(2) + "call.i @network_set_config 2\npopz.v\n" + Number(1) +
                     Number(1) + Number(8) + "call.i @buffer_create 3\npop.v.v self.100001\n" + send("ready"));
    const int32_t event = code.Add(
        "gml_Object_obj_main_Other_68",
        EventField("type") + "\n" + Number(3) + "set.v.v eq\nbf done\n" +
            Show("push.s \"data \"\nconv.s.v\n" + Number(13) + EventField("buffer") +
                 "\ncall.i @buffer_read 2\nadd.v.v") +
            send("got") + "done:");
    EXPECT_GE(create, 0) << code.Error();
    EXPECT_GE(event, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{68, event}};
    return testgames::WriteBytecodeGame(game);
}

// The reliable peer of ReliableGame: once the game is ready it sends packet
// 600 ("a") and, once the game has answered it with "got", 600 again, 601
// ("b") and 602 ("c"), 0.2 s apart. When every packet is acknowledged (a
// minute at most) it prints each acknowledgement once, in the order they
// came ("ack <sequences>"). It binds a port the system chooses ("bound
// <port>") and answers the game where the game's datagrams come from.
constexpr const char* kReliablePeer = R"(import socket, struct, sys, time, zlib
runner = None
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('127.0.0.1', 0))
print('bound', s.getsockname()[1], flush=True)
def crc(body):
    return zlib.crc32(body) ^ 0xFFFFFFFF
def send(sequence, payload):
    body = struct.pack('<2I', 1, sequence) + payload
    s.sendto(struct.pack('<I', crc(body)) + body, runner)
acks, data = {}, []
def receive(done):
    global runner
    s.settimeout(1)
    while not done():
        try:
            d, runner = s.recvfrom(65536)
        except socket.timeout:
            continue
        if len(d) < 12 or struct.unpack_from('<I', d)[0] != crc(d[4:]):
            continue
        kind, sequence = struct.unpack_from('<2I', d, 4)
        if kind == 2 and sequence not in acks:
            acks[sequence] = struct.unpack_from('<%dI' % ((len(d) - 12) // 4), d, 12)
        if kind == 1:
            data.append(d[12:])
receive(lambda: b'ready' in data)
send(600, b'a')
receive(lambda: b'got' in data)
sent = time.time()
for sequence, payload in ((600, b'a'), (601, b'b'), (602, b'c')):
    time.sleep(max(0, sent + 0.2 - time.time()))
    send(sequence, payload)
    sent = time.time()
receive(lambda: set(sum(acks.values(), ())) >= {600, 601, 602})
for listed in acks.values():
    print('ack', ' '.join(map(str, listed)))
print('peer done')
)";
}  // namespace

TEST(RunNetwork, AGameConnectsToItsOwnServerAndReceivesItsPacketInTheNetworkingEvent)
{
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, NetworkGame(),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The server (id 0) raises the connect event while network_connect of
    // socket 1 waits for its reply; the packet reaches the accepted client
    // (id 2) in the first frame: "ping" and its zero byte.
    const std::string log = dir.Read("out.log");
    EXPECT_NE(log.find("\n1\n0\n17\n3\nping\n5\n2\n1\n"), std::string::npos) << log << run.Describe();
}

namespace {
// The runner's peak resident memory, in bytes, once a game that fetches
// bytes of reply with http_get has its reply in async_load: read from
// /proc while the runner still runs, then the runner is ended.
int64_t PeakWithReply(size_t bytes)
{
    HttpTestServer server([bytes](const HttpTestRequest&) {
        HttpTestResponse response;
        response.body.assign(bytes, 'q');
        return response;
    });
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         "push.s \"" + server.Url("/reply") + "\"\nconv.s.v\ncall.i @http_get 1\npopz.v");
    const int32_t event = game.code.Add("gml_Object_obj_main_Other_62",
                                        EventField("status") + "\n" + Number(0) + "set.v.v eq\nbf later\n" +
                                            Show(EventField("result") + "\ncall.i @string_length 1") +
                                            Show("push.s \"reply held\"\nconv.s.v") + "later:");
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(event, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{62, event}};
    TempFolder dir;
    EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    const std::string log = dir / "out.log";
    // exec: the background job is the runner itself, whose status /proc shows.
    // The sanitizer's quarantine keeps freed memory for a while, so that the
    // peak would grow with the time a run takes: it is off for these runs.
    const ProcessRun run = RunProcess(
        "(cd " + ShellQuote(dir.Path()) + " && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 XDG_DATA_HOME=" +
        ShellQuote(dir / "save") + " exec " +
        ShellQuote(QS_RUNNER_PATH) + " -headless -game " + ShellQuote(dir / "game.win") + " -output " +
        ShellQuote(log) + ") & p=$!; " + Await("$p", "-m 'reply held' " + ShellQuote(log)) +
        "; grep VmHWM /proc/$p/status; kill $p; wait $p");
    EXPECT_NE(dir.Read("out.log").find(std::to_string(bytes) + "\nreply held\n"), std::string::npos)
        << dir.Read("out.log") << run.Describe();
    const size_t at = run.output.find("VmHWM:");
    EXPECT_NE(at, std::string::npos) << run.Describe();
    return at == std::string::npos ? -1 : std::atoll(run.output.c_str() + at + 6) * 1024;
}
}  // namespace

// A large reply is held once: the runner's peak grows by about the reply's
// size over that of a run with a small reply, not by a copy more per step
// on the reply's way into async_load.
TEST(RunNetwork, ALargeHttpReplyIsHeldOnce)
{
    constexpr size_t kLarge = 48u << 20;
    const int64_t small = PeakWithReply(1024);
    const int64_t large = PeakWithReply(kLarge);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // Held once, the growth is 1.2-1.6 times the reply (two processes' peaks
    // differ by some megabytes under load); a copy more would pass twice it.
    EXPECT_LT(large - small, int64_t(kLarge) * 2) << "small " << small << ", large " << large;
}

// http_get sends no #fragment in its request line (HTTP allows none there):
// the server sees the path and the query.
TEST(RunNetwork, HttpGetSendsTheUrlWithoutItsFragment)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse response;
        response.body = "reply";
        return response;
    });
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         "push.s \"" + server.Url("/page?q=1#part") +
                                             "\"\nconv.s.v\ncall.i @http_get 1\npopz.v");
    const int32_t event = game.code.Add("gml_Object_obj_main_Other_62",
                                        EventField("status") + "\n" + Number(0) + "set.v.v eq\nbf later\n" +
                                            Show(EventField("result")) + "call.i @game_end 0\npopz.v\nlater:");
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(event, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{62, event}};
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find("\nreply\n"), std::string::npos) << dir.Read("out.log");
    const std::vector<HttpTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/page?q=1");
}

// A server's port: a second live server cannot take it, but a runner that
// ended with a client connected leaves it free for the next one at once.
TEST(RunNetwork, AServerTakesItsPortBackAfterARunEndedWithAClientButNotFromALiveServer)
{
    TempFolder dir;
    dir.Write("game.win", [&] {
        const std::vector<uint8_t> game = ServerGame();
        return std::string(game.begin(), game.end());
    }());
    dir.Write("client.py", kClient);
    dir.Write("port_of.py", kPortOfScript);
    // The first runner binds a port the system chooses; the later ones ask for that one.
    const std::string runner = "QS_SERVER_PORT=$port " + ShellQuote(QS_RUNNER_PATH) + " -game game.win";
    // await <runner> <file> <text>: waits for the text in the file while the runner runs.
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; export XDG_DATA_HOME=save; port=0; "
        "await() { " + Await("$1", "-m \"$3\" $2") + "; }; " +
        runner + " -output first.log >/dev/null 2>&1 & a=$!; await $a first.log server; "
        "port=$(python3 port_of.py $a tcp); "
        "python3 client.py $port & c=$!; await $a first.log 'client connected'; " +
        runner + " -output second.log >/dev/null 2>&1; echo \"second exit $?\"; "
        "kill -TERM $a; wait $a; echo \"first exit $?\"; wait $c; " +
        runner + " -output third.log >/dev/null 2>&1 & t=$!; await $t third.log server; "
        "kill -TERM $t; wait $t; echo \"third exit $?\"";
    const ProcessRun run = RunProcess(script);
    EXPECT_NE(run.output.find("client closed"), std::string::npos) << run.Describe() << dir.Read("first.log");
    EXPECT_NE(dir.Read("first.log").find("server 0\n"), std::string::npos) << dir.Read("first.log");
    EXPECT_NE(dir.Read("second.log").find("server -1\n"), std::string::npos) << dir.Read("second.log");
    EXPECT_NE(dir.Read("third.log").find("server 0\n"), std::string::npos) << dir.Read("third.log");
    // The third runner is ended as soon as it has its port, which may be
    // before its first frame takes the request (under load the first frame
    // can pass the request's grace): only that it ended is asked of it.
    for (const char* exit : {"first exit 0", "second exit 0", "third exit "})
        EXPECT_NE(run.output.find(exit), std::string::npos) << exit << run.Describe();
}

// A hello in two pieces is read to its length; a login that stops half-way
// holds its place only until the login's deadline.
TEST(RunNetwork, AHelloInPiecesLogsInAndAnUnfinishedOneLosesItsPlaceAtTheDeadline)
{
    TempFolder dir;
    dir.Write("game.win", [&] {
        const std::vector<uint8_t> game = ServerGame(2);
        return std::string(game.begin(), game.end());
    }());
    dir.Write("peers.py", kLoginPeers);
    dir.Write("port_of.py", kPortOfScript);
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; QS_SERVER_PORT=0 XDG_DATA_HOME=save " + ShellQuote(QS_RUNNER_PATH) +
        " -game game.win -output out.log >run.txt 2>&1 & r=$!; " +
        Await("$r", "-m server out.log") + "; python3 peers.py $(python3 port_of.py $r tcp)" +
        "; kill -TERM $r; wait $r; echo \"exit $?\"";
    const ProcessRun run = RunProcess(script);
    const std::string log = dir.Read("out.log") + dir.Read("run.txt");
    for (const char* line : {"A connected\n", "C refused\n", "D connected\n", "exit 0\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.Describe() << log;
    // The deadline is 5 s from the accept (on the frame's clock, which the
    // accept's frame read a moment before), and the peer's clock starts
    // before it connects; a loaded machine may close the place late, but it
    // is closed (the peer waits 30 s at most).
    const size_t at = run.output.find("B closed after ");
    ASSERT_NE(at, std::string::npos) << run.Describe() << log;
    const int seconds = std::atoi(run.output.c_str() + at + 15);
    EXPECT_GE(seconds, 4) << run.Describe();
    EXPECT_LE(seconds, 30) << run.Describe();
    EXPECT_NE(log.find("sent no hello within 5000 ms"), std::string::npos) << log;
    const std::string shown = dir.Read("out.log");
    size_t connects = 0;
    for (size_t p = shown.find("client connected"); p != std::string::npos; p = shown.find("client connected", p + 1))
        ++connects;
    EXPECT_EQ(connects, 2u) << shown;
}

// A new reliable peer's first packet is acknowledged in the frame that
// takes it, and what comes after within the next second in one more
// acknowledgement: the repeat of 600 is dropped, and nothing is listed twice.
TEST(RunNetwork, ANewReliablePeerIsAcknowledgedAtOnceThenAboutOnceASecond)
{
    TempFolder dir;
    dir.Write("game.win", [&] {
        const std::vector<uint8_t> game = ReliableGame();
        return std::string(game.begin(), game.end());
    }());
    dir.Write("peer.py", kReliablePeer);
    // The peer listens before the runner starts, so that it hears the game's
    // first "ready" rather than one sent again 3 s later.
    const ProcessRun run = RunProcess(
        "cd " + ShellQuote(dir.Path()) + "; python3 peer.py >peer.txt 2>&1 & p=$!; " +
        Await("$p", "-m bound peer.txt") + "; QS_PEER_PORT=$(sed -n 's/^bound //p' peer.txt) XDG_DATA_HOME=save " +
        ShellQuote(QS_RUNNER_PATH) +
        " -game game.win -output out.log >run.txt 2>&1 & r=$!; wait $p; cat peer.txt; kill -TERM $r; wait $r; "
        "echo \"exit $?\"");
    const std::string log = dir.Read("out.log") + dir.Read("run.txt");
    ASSERT_NE(run.output.find("peer done\n"), std::string::npos) << run.Describe() << log;
    EXPECT_NE(run.output.find("exit 0\n"), std::string::npos) << run.Describe() << log;
    std::vector<std::vector<uint32_t>> acks;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ack ", 0) != 0) continue;
        std::istringstream listed(line.substr(4));
        acks.emplace_back();
        for (uint32_t sequence; listed >> sequence;) acks.back().push_back(sequence);
    }
    ASSERT_FALSE(acks.empty()) << run.Describe();
    EXPECT_EQ(acks[0], std::vector<uint32_t>{600}) << run.Describe();
    // The rest come together on a quiet machine; a loaded one may split them.
    std::multiset<uint32_t> later;
    for (size_t i = 1; i < acks.size(); ++i) later.insert(acks[i].begin(), acks[i].end());
    EXPECT_EQ(later, (std::multiset<uint32_t>{601, 602})) << run.Describe();
    const std::string shownLog = dir.Read("out.log");
    for (const char* shown : {"\ndata a\n", "\ndata b\n", "\ndata c\n"}) {
        const size_t at = shownLog.find(shown);
        EXPECT_NE(at, std::string::npos) << shown << shownLog;
        EXPECT_EQ(shownLog.find(shown, at + 1), std::string::npos) << shown << shownLog;
    }
    EXPECT_NE(log.find("Already received packet 600 from 127.0.0.1:"), std::string::npos) << log;
}

}  // namespace QS_FILE_ID
