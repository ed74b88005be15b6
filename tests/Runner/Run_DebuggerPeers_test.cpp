// Debuggers that do not read their replies, through the real runner
// (quillstep_plain with -debugport, a process of its own with a time limit):
// one killed with replies on their way, one alive that reads nothing, one
// that paused the game and reads nothing, one that reads large image
// read-backs late. The game never waits for them: it steps on, notices a
// peer that is gone at once, drops one whose unread replies pass the
// outbox's limit, serves the next debugger and takes a request to end.
// Every wait is for a line of the game's logs.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Debug/DebugClient.h"
#include "Debug/Debug_Outbox.h"
#include "Host/Host_Socket.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using W = DebugClient;
using gamecode::Call;
using gamecode::Do;
using gamecode::Number;
using gamecode::Set;
using gamecode::Show;
using gamecode::Text;
using gamecode::Var;

// Each step says "step" and the game end "game ended"; buffer 0 holds the
// 1024 bytes that the debugger reads back. More code for the create event
// may follow.
constexpr int32_t kStepCode = 1;  // the step's code index
std::vector<uint8_t> SteppingGame(const std::string& createMore = "")
{
    testgames::BytecodeGameParts game;
    game.roomSpeed = 60;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Do("buffer_create", {Number(1024), Number(0), Number(1)}) + createMore);
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", Do("show_debug_message", {Text("step")}));
    const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", Do("show_debug_message", {Text("game ended")}));
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_EQ(step, kStepCode) << game.code.Error();
    EXPECT_GE(end, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    game.events[7] = {{3, end}};
    return testgames::WriteBytecodeGame(game);
}

// Requests for buffer 0's first page, pages times each: a reply of
// 16 + pages x 1052 bytes each.
std::string PageRequests(int requests, uint32_t pages)
{
    std::string arguments = W::Words({pages});
    for (uint32_t i = 0; i < pages; ++i) arguments += W::Words({0, 0});
    std::string all;
    for (int i = 0; i < requests; ++i) all += W::Request(16, arguments);
    return all;
}
constexpr int64_t kMebibyteReply = 16 + 1000 * 1052;

// An unknown command: its line in the output log tells that every request
// before it was answered.
const std::string kMark = W::Request(5);
const char* const kMarked = "-m 'unknown command 5' out.log";

// The runner on its debugger port, with its output log (steps, the
// debugger's comings and goings) in out.log and its debug log in debug.log.
class DebuggedRun {
public:
    explicit DebuggedRun(const std::vector<uint8_t>& game = SteppingGame()) : m_port(m_reserved.Port())
    {
        EXPECT_TRUE(gamedata::WriteFile(m_dir / "game.win", game));
        const std::string script = "cd " + ShellQuote(m_dir.Path()) + "; XDG_DATA_HOME=save " +
                                   ShellQuote(QS_RUNNER_PATH) +
                                   " -game game.win -headless -output out.log -debugoutput debug.log -debugport " +
                                   std::to_string(m_port) +
                                   " >run.txt 2>&1 & r=$!; echo $r >pid.new; mv pid.new pid; wait $r; echo \"exit $?\"";
        m_runner = std::thread([this, script] { m_run = RunProcess(script); });
        RunProcess(Await("", "-e " + ShellQuote(m_dir / "pid")));
        m_pid = m_dir.Read("pid");
        while (!m_pid.empty() && m_pid.back() == '\n') m_pid.pop_back();
    }
    ~DebuggedRun()
    {
        if (m_runner.joinable()) Finish();
    }

    // True once the condition (of qs_await, run in the game's folder)
    // holds; false when the runner ended first.
    bool Awaits(const std::string& condition)
    {
        return RunProcess("cd " + ShellQuote(m_dir.Path()) + "; " + Await(m_pid, condition)).exitCode == 0;
    }
    // The game made three more steps than it had made when asked.
    bool StepsOn()
    {
        const std::string log = m_dir.Read("out.log");
        size_t steps = 0;
        for (size_t at = log.find("step\n"); at != std::string::npos; at = log.find("step\n", at + 1)) ++steps;
        return Awaits("-c " + std::to_string(steps + 3) + " '^step$' out.log");
    }
    // Connects a debugger once the game has stepped: its link listens from
    // start-up on.
    bool Attach(DebugClient& client)
    {
        return Awaits("-m '^step$' out.log") && client.Connect(m_port) && client.Handshake();
    }
    // Ends the game with SIGTERM; the runner's output ends with its status.
    ProcessRun Finish()
    {
        RunProcess("kill -TERM " + m_pid);
        m_runner.join();
        return m_run;
    }
    std::string Log() const { return m_dir.Read("out.log"); }
    std::string Logs() const { return m_dir.Read("out.log") + m_dir.Read("debug.log") + m_dir.Read("run.txt"); }
    int Port() const { return m_port; }

private:
    TempFolder m_dir;
    ReservedPort m_reserved;
    int m_port;
    std::string m_pid;
    std::thread m_runner;
    ProcessRun m_run;
};

void ExpectTakenEnd(DebuggedRun& run)
{
    const ProcessRun ended = run.Finish();
    EXPECT_NE(ended.output.find("exit 0\n"), std::string::npos) << ended.Describe();
    EXPECT_NE(run.Logs().find("game ended\n"), std::string::npos) << run.Logs();
}
}  // namespace

// The debugger asks for far more than the sockets hold (300 replies of
// 200 KiB), reads 3000 bytes, and is killed once the game has answered
// every request: its socket closes with unread bytes, as its process's end
// closes it, while the game's replies wait, one half written. The game
// notices at once, steps on, and serves the next debugger.
TEST(RunDebuggerPeers, AKilledDebuggerIsNoticedAtOnceAndTheNextIsServed)
{
    DebuggedRun run;
    DebugClient client;
    ASSERT_TRUE(run.Attach(client)) << run.Logs();
    ASSERT_TRUE(client.SendBytes(PageRequests(300, 200) + kMark)) << run.Logs();
    EXPECT_EQ(client.Read(3000).size(), 3000u);
    EXPECT_TRUE(run.Awaits(kMarked)) << run.Logs();
    client.Close();
    EXPECT_TRUE(run.Awaits("-m 'Debugger disconnected' out.log")) << run.Logs();
    EXPECT_TRUE(run.Awaits("-m 'Client.*Disconnected' debug.log")) << run.Logs();
    EXPECT_TRUE(run.StepsOn()) << run.Logs();

    DebugClient next;
    ASSERT_TRUE(next.Connect(run.Port()) && next.Handshake()) << run.Logs();
    next.Send(1, W::Words({9, 0}));
    ReplyReader status{next.Reply()};
    EXPECT_EQ(status.Raw(8), W::Words({0xBE11C0DE, uint32_t(status.bytes.size())}));
    EXPECT_EQ(status.Raw(12), W::Words({1, 0, 9}));  // status, running, the echo
    ExpectTakenEnd(run);
}

// A debugger that stays but reads nothing: the game steps on while about
// 100 MiB of replies wait for it; once what waits would pass the outbox's
// limit, it is dropped with a line naming the limit, and the game steps on.
TEST(RunDebuggerPeers, ADebuggerThatReadsNothingIsDroppedPastTheLimit)
{
    DebuggedRun run;
    DebugClient client;
    ASSERT_TRUE(run.Attach(client)) << run.Logs();
    ASSERT_TRUE(client.SendBytes(PageRequests(100, 1000) + kMark)) << run.Logs();
    EXPECT_TRUE(run.Awaits(kMarked)) << run.Logs();
    EXPECT_TRUE(run.StepsOn()) << run.Logs();
    EXPECT_EQ(run.Logs().find("Debugger disconnected"), std::string::npos) << run.Logs();

    // Past the limit with room to spare for what the sockets took; the link
    // may close while the last requests are on their way.
    client.SendBytes(PageRequests(int(kDebugOutboxLimit / kMebibyteReply) - 100 + 50, 1000));
    EXPECT_TRUE(run.Awaits("-m 'Debugger: its unread replies would pass 256 MiB: the debugger is dropped' debug.log"))
        << run.Logs();
    EXPECT_TRUE(run.Awaits("-m 'Debugger disconnected' out.log")) << run.Logs();
    EXPECT_TRUE(run.StepsOn()) << run.Logs();
    ExpectTakenEnd(run);
}

// A debugger that paused the game and reads nothing, with 100 to 150 MiB
// of replies waiting: a request to end is taken, and the game end runs. The
// game is paused between frames (the pause command) or stopped in its code
// at a breakpoint (at the step's first instruction).
TEST(RunDebuggerPeers, APausedGameWhoseDebuggerReadsNothingTakesARequestToEnd)
{
    const uint64_t stepStart = uint64_t(kStepCode + 1) << 32;
    const struct {
        const char* pause;
        std::string request;
    } cases[] = {
        {"the pause command", W::Request(3)},
        {"a breakpoint", W::Request(9, W::Words({1}) + W::U64(stepStart) + W::Words({1}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause);
        DebuggedRun run;
        DebugClient client;
        ASSERT_TRUE(run.Attach(client)) << run.Logs();
        ASSERT_TRUE(client.SendBytes(c.request)) << run.Logs();
        bool paused = false;
        for (uint32_t poll = 0; !paused && client.SendBytes(W::Request(1, W::Words({poll, 0}))); ++poll) {
            const std::string status = client.Reply();  // header, then the paused flag
            if (status.size() < 16) break;
            paused = status.substr(12, 4) == W::Words({1});
        }
        ASSERT_TRUE(paused) << run.Logs();
        // The request to end comes as the game answers the 50 after the mark.
        ASSERT_TRUE(client.SendBytes(PageRequests(100, 1000) + kMark + PageRequests(50, 1000))) << run.Logs();
        EXPECT_TRUE(run.Awaits(kMarked)) << run.Logs();
        ExpectTakenEnd(run);
    }
}

// Twenty read-backs of a 1024 x 1024 surface (4 MiB each, read a band of
// rows at a time): the debugger reads the first, then nothing while the game
// makes steps with nineteen replies still to come, then reads them all,
// each whole and holding the surface's colour.
TEST(RunDebuggerPeers, LargeImageReadBacksLeaveTheGameSteppingAndComeWhole)
{
    constexpr uint32_t kSide = 1024, kColour = 0x336699;  // 0xBBGGRR
    DebuggedRun run(SteppingGame(Set("s", Call("surface_create", {Number(kSide), Number(kSide)})) +
                                 Do("surface_set_target", {Var("s")}) + Do("draw_clear", {Number(kColour)}) +
                                 Do("surface_reset_target", {}) + Show("surface ", Var("s"))));
    DebugClient client;
    ASSERT_TRUE(run.Attach(client)) << run.Logs();
    const std::string log = run.Log();
    const size_t named = log.find("surface ");
    ASSERT_NE(named, std::string::npos) << run.Logs();
    const uint32_t surface = uint32_t(std::stoul(log.substr(named + 8)));
    std::string requests;
    for (int i = 0; i < 20; ++i) requests += W::Request(18, W::Words({1, surface, 0}));
    ASSERT_TRUE(client.SendBytes(requests)) << run.Logs();

    const std::string pixels = [&] {
        std::string row;
        for (uint32_t x = 0; x < kSide; ++x) row += W::Words({0xFF000000u | kColour});
        std::string all;
        for (uint32_t y = 0; y < kSide; ++y) all += row;
        return all;
    }();
    const auto expectWhole = [&](int index) {
        SCOPED_TRACE(index);
        ReplyReader r{client.Reply()};
        EXPECT_EQ(r.Raw(16), W::Words({0xBE11C0DE, uint32_t(r.bytes.size()), 18, 1}));
        const uint32_t texture = r.U32();
        EXPECT_EQ(r.Raw(16), W::Words({surface, kSide, kSide, kSide * kSide * 4}));
        EXPECT_NE(texture, uint32_t(-1));
        EXPECT_TRUE(r.Raw(pixels.size()) == pixels);
        EXPECT_TRUE(r.AtEnd());
    };
    expectWhole(0);
    EXPECT_TRUE(run.StepsOn()) << run.Logs();
    for (int i = 1; i < 20; ++i) expectWhole(i);
    EXPECT_TRUE(run.StepsOn()) << run.Logs();
    ExpectTakenEnd(run);
}

}  // namespace QS_FILE_ID
