// The engine's protocol read from a byte stream through the real runner: a
// peer written in the test (python, on 127.0.0.1) sends every message of a
// connection (greeting, reply, hello, packets) cut at a different byte per
// connection and joined with the messages after it, and waits at each cut
// until the runner has read what came before it (its end of the connection
// holds no unread byte), so that each cut is a read boundary of the runner.
// The game shows every networking event it gets; the table of lines it shows
// must be the same whatever the cuts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Debug/DebugClient.h"
#include "Network/Network_test_support.h"
#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"
#include "support/ProcessPorts.h"

namespace QS_FILE_ID {

namespace {
// Messages cut per connection: connection c cuts a message of length L at
// byte c % L (0: not cut), so that c = 0 .. L - 1 cover every cut of it.
constexpr int kGreetingCuts = 18;
constexpr int kHelloCuts = 16;

using gamecode::Number;
using gamecode::Text;

std::string Show(const std::string& push)
{
    return gamecode::Do("show_debug_message", {push + "\n"});
}
std::string EventField(const char* key)
{
    return std::string("push.s \"") + key + "\"\nconv.s.v\npushb @async_load\ncall.i @ds_map_find_value 2\n";
}
std::string AsText(const std::string& push)
{
    return push + "call.i @string 1\n";
}
// The networking event shows "client <socket>" (type 1), "disconnect
// <socket>" (2), "data <id> <size> [<payload>]" (3) and "result <id>
// <succeeded>" (4); a payload "end" asks the step for the next connect.
std::string NetworkEvent()
{
    const std::string type = "pop.v.v self.100004\n";
    const auto is = [](int kind, const char* label) {
        return "push.v self.100004\n" + Number(kind) + "set.v.v eq\nbf " + label + "\n";
    };
    return EventField("type") + type + is(1, "notclient") +
           Show(Text("client ") + AsText(EventField("socket")) + "add.v.v") + "notclient:\n" +
           is(2, "notdisconnect") + Show(Text("disconnect ") + AsText(EventField("socket")) + "add.v.v") +
           "notdisconnect:\n" + is(4, "notresult") +
           Show(Text("result ") + AsText(EventField("id")) + "add.v.v\n" + Text(" ") + "add.v.v\n" +
                AsText(EventField("succeeded")) + "add.v.v") +
           "notresult:\n" + is(3, "notdata") + Number(13) + EventField("buffer") +
           "call.i @buffer_read 2\npop.v.v self.100003\n" +
           Show(Text("data ") + AsText(EventField("id")) + "add.v.v\n" + Text(" ") + "add.v.v\n" +
                AsText(EventField("size")) + "add.v.v\n" + Text(" [") + "add.v.v\npush.v self.100003\nadd.v.v\n" +
                Text("]") + "add.v.v") +
           "push.v self.100003\n" + Text("end") + "set.v.v eq\nbf notdata\n" + Number(1) +
           "pop.v.v self.100001\nnotdata:\n";
}

// A game that connects sockets to the port QS_PEER_PORT names one after the
// other (the next once the last packet of the one before, "end", has come),
// connections + 1 in all, blocking or not, and shows "connect <id>
// <network_connect result>".
std::vector<uint8_t> ClientGame(int connections, bool nonBlocking)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t create =
        code.Add("gml_Object_obj_main_Create_0",
                 Number(0) + "pop.v.v self.100000\n" + Number(1) + "pop.v.v self.100001\n" +
                     (nonBlocking ? Number(1) + Number(1) + "call.i @network_set_config 2\npopz.v\n" : ""));
    const int32_t step = code.Add(
        "gml_Object_obj_main_Step_0",
        "push.v self.100001\n" + Number(1) + "set.v.v eq\nbf done\n" + Number(0) + "pop.v.v self.100001\n" +
            "push.v self.100000\n" + Number(connections) + "set.v.v gt\nbt done\n" + Number(0) +
            "call.i @network_create_socket 1\npop.v.v self.100002\n" +
            Show(Text("connect ") + AsText("push.v self.100002\n") + "add.v.v\n" + Text(" ") + "add.v.v\n" +
                 AsText(gamecode::EnvironmentNumber("QS_PEER_PORT") + Text("127.0.0.1") +
                        "push.v self.100002\ncall.i @network_connect 3\n") +
                 "add.v.v") +
            "push.v self.100000\n" + Number(1) + "add.v.v\npop.v.v self.100000\ndone:");
    const int32_t event = code.Add("gml_Object_obj_main_Other_68", NetworkEvent());
    EXPECT_GE(create, 0) << code.Error();
    EXPECT_GE(step, 0) << code.Error();
    EXPECT_GE(event, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    game.events[7] = {{68, event}};
    return testgames::WriteBytecodeGame(game);
}

// A game whose engine-protocol (or raw) server listens on a port the system
// chooses ("server <id>").
std::vector<uint8_t> ServerGame(bool raw = false)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    Number(64) + Number(0) + Number(0) + "call.i @network_create_server" +
                                        (raw ? "_raw" : "") + " 3\npop.v.v self.100000\n" +
                                        Show(Text("server ") + AsText("push.v self.100000\n") + "add.v.v"));
    const int32_t event = code.Add("gml_Object_obj_main_Other_68", NetworkEvent());
    EXPECT_GE(create, 0) << code.Error();
    EXPECT_GE(event, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{68, event}};
    return testgames::WriteBytecodeGame(game);
}

// The peer: `peer.py server|client|debugger <port> <connections> <log>`. As a server
// (the runner connects) it greets, reads the hello, replies and sends three
// packets ("abc", nothing, "end"); as a client it reads the greeting, sends
// the hello and the packets, and reads the reply. One connection more sends,
// after its handshake, a header claiming 0x7FFFFFF0 bytes and 4 bytes, and
// tells whether the runner closes it. As a debugger it sends, after the
// hello, two status requests and shows "connection <c> status <command>" for
// each reply. Every wait is bounded; "cuts <n>
// unread <u> missing <m>" counts the cuts, those the runner did not read
// within 30 s and those whose connection /proc/net/tcp did not list.
const std::string kPeer = R"(import socket, struct, sys, time
role, port, connections, log = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
GREETING = b'QS:Hearth-Connect\0'
HELLO = struct.pack('<4I', 0xCAFEBABE, 0xDEADB00B, 16, 0)
REPLY = struct.pack('<3I', 0xDEAFBEAD, 0xF00DBEEB, 12)
def frame(payload, claimed=None):
    return struct.pack('<3I', 0xDEADC0DE, 12, len(payload) if claimed is None else claimed) + payload
PACKETS = [frame(b'abc'), frame(b''), frame(b'end')]
unread, cuts, missing = 0, 0, 0
def proc_address(address):
    return '%08X:%04X' % (struct.unpack('<I', socket.inet_aton(address[0]))[0], address[1])
def runner_queue(s):
    runner_end, peer_end = proc_address(s.getpeername()), proc_address(s.getsockname())
    with open('/proc/net/tcp') as table:
        for line in table.readlines()[1:]:
            f = line.split()
            if f[1] == runner_end and f[2] == peer_end:
                return int(f[4].split(':')[1], 16)
    return None
def wait_read(s):
    global unread, cuts, missing
    cuts += 1
    end = time.time() + 30
    while True:
        queued = runner_queue(s)
        if queued is None:
            missing += 1
            return
        if queued == 0:
            return
        if time.time() > end:
            unread += 1
            return
        time.sleep(0.002)
def send_cut(s, messages, c):
    stream, cuts = b'', []
    for m in messages:
        if c % len(m):
            cuts.append(len(stream) + c % len(m))
        stream += m
    start = 0
    for cut in cuts:
        s.sendall(stream[start:cut])
        wait_read(s)
        start = cut
    s.sendall(stream[start:])
)" + std::string(kPythonRead) + R"(def shown(text, count):
    end = time.time() + 60
    while time.time() < end:
        with open(log, errors='replace') as f:
            if f.read().count(text) >= count:
                return True
        time.sleep(0.01)
    return False
def closed_by_runner(s):
    s.settimeout(30)
    try:
        while s.recv(64):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False
kept = []
def nodelay(s):
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.settimeout(30)
    kept.append(s)
    return s
if role == 'server':
    listener = socket.socket()
    listener.bind(('127.0.0.1', port))
    listener.listen(8)
    listener.settimeout(60)
    print('listening', listener.getsockname()[1], flush=True)
    def accept():
        return nodelay(listener.accept()[0])
    for c in range(connections):
        s = accept()
        send_cut(s, [GREETING], c)
        if read(s, 16) != HELLO:
            sys.exit('connection %d: no hello' % c)
        send_cut(s, [REPLY] + PACKETS, c)
        if not shown('3 [end]', c + 1):
            sys.exit('connection %d: no end' % c)
    s = accept()
    s.sendall(GREETING)
    read(s, 16)
    s.sendall(REPLY + frame(b'wxyz', 0x7FFFFFF0))
elif role == 'debugger':
    # Two status requests (command 1); the link takes one debugger at a time,
    # so a connection refused while the last one is being closed is tried again.
    STATUS = struct.pack('<6I', 0xBE11C0DE, 44, 24, 1, 5, 0)
    for c in range(connections):
        end = time.time() + 30
        while True:
            s = socket.create_connection(('127.0.0.1', port), timeout=30)
            if read(s, 18) == GREETING:
                break
            s.close()
            if time.time() > end:
                sys.exit('connection %d: refused' % c)
            time.sleep(0.05)
        nodelay(s)
        send_cut(s, [HELLO, STATUS, STATUS], c)
        if read(s, 12) != REPLY:
            sys.exit('connection %d: no reply' % c)
        for request in range(2):
            head = read(s, 8)
            if len(head) < 8 or struct.unpack('<2I', head)[0] != 0xBE11C0DE:
                sys.exit('connection %d: no status %d' % (c, request))
            body = read(s, struct.unpack('<2I', head)[1] - 8)
            print('connection', c, 'status', struct.unpack_from('<I', body)[0])
        s.close()
        kept.remove(s)
elif role == 'raw':
    # One byte that may begin a header, then the two after it.
    s = nodelay(socket.create_connection(('127.0.0.1', port), timeout=30))
    for part in [b'\xde', b'\xc0\xad']:
        s.sendall(part)
        print('raw', len(part), 'shown' if shown('data 1 %d [' % len(part), 1) else 'held', flush=True)
else:
    for c in range(connections):
        s = nodelay(socket.create_connection(('127.0.0.1', port), timeout=30))
        if read(s, 18) != GREETING:
            sys.exit('connection %d: no greeting' % c)
        send_cut(s, [HELLO] + PACKETS, c)
        if read(s, 12) != REPLY:
            sys.exit('connection %d: no reply' % c)
        if not shown('3 [end]', c + 1):
            sys.exit('connection %d: no end' % c)
    s = nodelay(socket.create_connection(('127.0.0.1', port), timeout=30))
    read(s, 18)
    s.sendall(HELLO)
    read(s, 12)
    s.sendall(frame(b'wxyz', 0x7FFFFFF0))
if role in ('server', 'client'):
    print('oversize', 'closed' if closed_by_runner(s) else 'open')
print('cuts', cuts, 'unread', unread, 'missing', missing)
print('peer done', flush=True)
)";

// A game that runs until it is ended and says "server" when it has started.
std::vector<uint8_t> QuietGame()
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Show(Text("server")));
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    return testgames::WriteBytecodeGame(game);
}

// Runs to its end a game of this create code and networking event: the
// run, and the game's output log.
std::pair<ProcessRun, std::string> RunNetworkGame(const std::string& createCode, const std::string& eventCode)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", createCode);
    const int32_t event = game.code.Add("gml_Object_obj_main_Other_68", eventCode);
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(event, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{68, event}};
    TempFolder dir;
    ProcessRun run =
        testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
    return {run, dir.Read("out.log")};
}

// The lines of the game's log that its networking shows.
std::vector<std::string> Shown(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        for (const char* tag : {"connect ", "result ", "data ", "client ", "disconnect "}) {
            if (line.rfind(tag, 0) == 0) lines.push_back(line);
        }
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> PacketLines(int id)
{
    const std::string s = std::to_string(id);
    return {"data " + s + " 3 [abc]", "data " + s + " 0 []", "data " + s + " 3 [end]"};
}

// What the runner says of the header that claims 0x7FFFFFF0 bytes.
constexpr const char* kTooLarge =
    "Packet header of 127.0.0.1 claims 2147483632 bytes, more than the limit of 67108864: the connection is closed\n";

// The peer's count of cuts over connections whose messages have these
// lengths, every cut read by the runner and found in /proc/net/tcp.
std::string CutsLine(int connections, const std::vector<int>& lengths)
{
    int cuts = 0;
    for (int c = 0; c < connections; ++c) {
        for (const int length : lengths) cuts += c % length != 0;
    }
    return "cuts " + std::to_string(cuts) + " unread 0 missing 0\n";
}

struct StreamRun {
    ProcessRun run;
    std::string log;    // the game's output log
    std::string other;  // the runner's debug log
};

// Runs game with the peer in role; a runner server is started first, a peer
// server first otherwise. Each server binds a port the system chooses, and
// the other end is told which: the peer's through QS_PEER_PORT, the
// runner's as /proc shows it. A debugger peer reaches the runner on the port
// options give it.
StreamRun RunWithPeer(const std::vector<uint8_t>& game, const char* role, int connections,
                      const std::string& options = "", int debugPort = 0)
{
    TempFolder dir;
    dir.Write("game.win", std::string(game.begin(), game.end()));
    dir.Write("peer.py", kPeer);
    dir.Write("port_of.py", kPortOfScript);
    const std::string peer = "python3 peer.py " + std::string(role) + " \"$port\" " + std::to_string(connections) +
                             " out.log";
    const std::string runner = "QS_PEER_PORT=\"$port\" XDG_DATA_HOME=save " + ShellQuote(QS_RUNNER_PATH) +
                               " -headless -game game.win -output out.log -debugoutput debug.log " + options +
                               " >/dev/null 2>&1 & r=$!; ";
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; touch out.log; port=" + std::to_string(debugPort) + "; " +
        (std::string(role) == "server"
             ? peer + " >peer.txt 2>&1 & p=$!; " + Await("$p", "-m listening peer.txt") +
                   "; port=$(sed -n 's/^listening //p' peer.txt); " + runner + "wait $p; "
             : runner + Await("$r", "-m server out.log") + "; " +
                   (debugPort ? "" : "port=$(python3 port_of.py $r tcp); ") + peer + " >peer.txt 2>&1; ") +
        "cat peer.txt; kill -TERM $r; wait $r; echo \"exit $?\"";
    StreamRun result{RunProcess(script), "", ""};
    result.log = dir.Read("out.log");
    result.other = dir.Read("debug.log");
    return result;
}
}  // namespace

// The runner connects: greeting and reply cut at every byte, the reply joined
// with the packets that follow it; without blocking (the connect result, then
// the packets) and blocking (network_connect answers 0, then the packets).
TEST(RunNetworkStream, AClientTakesTheGreetingReplyAndPacketsWhateverTheReadBoundaries)
{
    for (const bool nonBlocking : {true, false}) {
        SCOPED_TRACE(nonBlocking ? "without blocking" : "blocking");
        const StreamRun r = RunWithPeer(ClientGame(kGreetingCuts, nonBlocking), "server", kGreetingCuts);
        std::vector<std::string> expected;
        for (int c = 0; c <= kGreetingCuts; ++c) {
            expected.push_back("connect " + std::to_string(c) + " 0");
            if (nonBlocking) expected.push_back("result " + std::to_string(c) + " 1");
            if (c == kGreetingCuts) break;
            for (const std::string& line : PacketLines(c)) expected.push_back(line);
        }
        EXPECT_EQ(Joined(Shown(r.log)), Joined(expected)) << r.run.Describe() << r.other;
        // The header over the limit closes the connection and delivers nothing.
        EXPECT_NE(r.run.output.find("oversize closed\n"), std::string::npos) << r.run.Describe();
        EXPECT_NE(r.run.output.find(CutsLine(kGreetingCuts, {18, 12, 15, 12, 15})), std::string::npos)
            << r.run.Describe();
        EXPECT_NE(r.other.find(kTooLarge), std::string::npos) << r.other;
        EXPECT_NE(r.run.output.find("exit 0\n"), std::string::npos) << r.run.Describe();
    }
}

// The runner serves: the hello cut at every byte and joined with the packets.
TEST(RunNetworkStream, AServerTakesTheHelloAndPacketsWhateverTheReadBoundaries)
{
    const StreamRun r = RunWithPeer(ServerGame(), "client", kHelloCuts);
    // Server 0; the connections keep their places, so connection c is client c + 1.
    std::vector<std::string> expected;
    for (int c = 0; c <= kHelloCuts; ++c) {
        expected.push_back("client " + std::to_string(c + 1));
        if (c == kHelloCuts) break;
        for (const std::string& line : PacketLines(c + 1)) expected.push_back(line);
    }
    // The connections close as the peer ends: only the oversize one's
    // disconnect is certain to come before the runner is ended.
    std::vector<std::string> shown;
    for (const std::string& line : Shown(r.log)) {
        if (line.rfind("disconnect ", 0) != 0) shown.push_back(line);
    }
    EXPECT_EQ(Joined(shown), Joined(expected)) << r.run.Describe() << r.other;
    EXPECT_NE(r.log.find("disconnect " + std::to_string(kHelloCuts + 1) + "\n"), std::string::npos) << r.log;
    EXPECT_NE(r.run.output.find("oversize closed\n"), std::string::npos) << r.run.Describe();
    EXPECT_NE(r.run.output.find(CutsLine(kHelloCuts, {16, 15, 12, 15})), std::string::npos) << r.run.Describe();
    EXPECT_NE(r.other.find(kTooLarge), std::string::npos) << r.other;
    EXPECT_NE(r.run.output.find("exit 0\n"), std::string::npos) << r.run.Describe();
}

// A raw server's client sends one byte that may begin a packet header, then
// two more: each comes to the game as it is, nothing held for a header.
TEST(RunNetworkStream, ARawServerTakesBytesThatMayBeginAHeaderAsTheyCome)
{
    const StreamRun r = RunWithPeer(ServerGame(true), "raw", 1);
    EXPECT_NE(r.run.output.find("raw 1 shown\nraw 2 shown\n"), std::string::npos) << r.run.Describe() << r.log;
    EXPECT_NE(r.run.output.find("exit 0\n"), std::string::npos) << r.run.Describe();
}

// A socket whose connect without blocking failed is connected again raw, to
// the game's own raw server: no greeting is awaited, the connect succeeds.
TEST(RunNetworkStream, ASocketConnectedRawAfterAFailedHandshakeConnectWantsNoGreeting)
{
    const int closed = HttpTestServer::ClosedPort();
    const std::string create =
        Number(1) + Number(1) + "call.i @network_set_config 2\npopz.v\n" + Number(3000) + Number(0) +
        "call.i @network_set_config 2\npopz.v\n" + gamecode::OwnServer(true, 4, "self.100009") + Number(0) +
        "call.i @network_create_socket 1\npop.v.v self.100002\n" + Number(0) + "pop.v.v self.100005\n" +
        Number(closed) + Text("127.0.0.1") + "push.v self.100002\ncall.i @network_connect 3\npopz.v\n";
    // A failed connect result connects raw once; the next result ends the game.
    const std::string result = "push.v self.100004\n" + Number(4) + "set.v.v eq\nbf done\npush.v self.100005\n" +
                               Number(1) + "set.v.v eq\nbf first\ncall.i @game_end 0\npopz.v\nfirst:\n" +
                               Number(1) + "pop.v.v self.100005\npush.v self.100009\n" + Text("127.0.0.1") +
                               "push.v self.100002\ncall.i @network_connect_raw 3\npopz.v\ndone:\n";
    const auto [run, log] = RunNetworkGame(create, NetworkEvent() + result);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(log.find("result 1 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("result 1 1\n"), std::string::npos) << log;
}

// The game's own server raises its connect event while network_connect
// waits for the reply; that event destroys the socket being connected:
// network_connect answers -1 and the game goes on.
TEST(RunNetworkStream, AServerEventMayDestroyTheSocketThatIsConnectingToIt)
{
    const std::string create =
        gamecode::OwnServer(false, 4, "self.100009") + Number(0) + "call.i @network_create_socket 1\npop.v.v self.100002\n" +
        Show(Text("connect ") +
             AsText("push.v self.100009\n" + Text("127.0.0.1") + "push.v self.100002\ncall.i @network_connect 3\n") +
             "add.v.v") +
        Show(Text("went on")) + "call.i @game_end 0\npopz.v\n";
    const std::string destroy = "push.v self.100004\n" + Number(1) +
                                "set.v.v eq\nbf done\npush.v self.100002\ncall.i @network_destroy 1\npopz.v\n" +
                                Show(Text("destroyed")) + "done:\n";
    const auto [run, log] = RunNetworkGame(create, NetworkEvent() + destroy);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(log.find("destroyed\nconnect -1\nwent on\n"), std::string::npos) << log << run.Describe();
}

// The debugger link: the hello and two debugger frames, each cut at every
// byte and joined with what follows; each frame is answered.
TEST(RunNetworkStream, ADebuggerLinkTakesTheHelloAndFramesWhateverTheReadBoundaries)
{
    constexpr int kFrameCuts = 24;
    const ReservedPort reserved;
    const int port = reserved.Port();
    const StreamRun r =
        RunWithPeer(QuietGame(), "debugger", kFrameCuts, "-debugport " + std::to_string(port), port);
    std::string expected;
    for (int c = 0; c < kFrameCuts; ++c)
        expected += "connection " + std::to_string(c) + " status 1\nconnection " + std::to_string(c) + " status 1\n";
    EXPECT_NE(r.run.output.find(expected), std::string::npos) << r.run.Describe() << r.other;
    EXPECT_NE(r.run.output.find(CutsLine(kFrameCuts, {16, 24, 24})), std::string::npos) << r.run.Describe();
    EXPECT_NE(r.run.output.find("exit 0\n"), std::string::npos) << r.run.Describe();
}

}  // namespace QS_FILE_ID
