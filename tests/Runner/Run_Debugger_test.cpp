// The remote debugger reaches a bytecode game run by the real runner
// (quillstep_plain, a process of its own with a time limit): the game's
// structure, a status poll, a value change that the game's own code reads,
// and watches evaluated while the game runs and while it is paused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "Code/VM_Main.h"
#include "Debug/DebugClient.h"
#include "Host/Host_Socket.h"
#include "gamedata/Assembler.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/OwnDeadline.h"

namespace QS_FILE_ID {

namespace {
using W = DebugClient;

// Creates list 0 holding 0; each step ends the game once its first element is 1.
std::vector<uint8_t> WaitingGame(int32_t roomSpeed = testgames::BytecodeGameParts{}.roomSpeed)
{
    testgames::BytecodeGameParts game;
    game.roomSpeed = roomSpeed;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", R"(
        call.i @ds_list_create 0
        popz.v
        push.d 0
        conv.d.v
        push.d 0
        conv.d.v
        call.i @ds_list_add 2
        popz.v)");
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", kEndWhenTheDebuggerSaysSo);
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    return testgames::WriteBytecodeGame(game);
}

// A game run by the real runner, on a thread of the test, with a debugger
// port; the client attaches once the port listens.
struct DebuggedRun {
    TempFolder dir;
    const ReservedPort reserved;
    ProcessRun run;
    std::thread runner;
    DebugClient client;

    explicit DebuggedRun(const std::vector<uint8_t>& game)
        : runner([this, game] {
              run = testgames::RunGame(dir, game, "-headless -debugport " + std::to_string(reserved.Port()));
          })
    {
    }
    ~DebuggedRun()
    {
        if (runner.joinable()) runner.join();
    }
    DebuggedRun(const DebuggedRun&) = delete;
    DebuggedRun& operator=(const DebuggedRun&) = delete;
    bool Attach()
    {
        bool connected = false;
        OwnDeadline deadline(60);
        while (!connected && !deadline.Passed()) {
            client.Close();
            connected = client.Connect(reserved.Port()) && client.Handshake();
            if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return connected;
    }
    // The game ended on its own, in time.
    void Finish()
    {
        runner.join();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_FALSE(run.timedOut) << run.Describe();
    }
};

// Watch code names its instance variables self.100001 ("zz"), self.100002
// ("total") and self.100003 ("i"); the request's fix-ups give them the
// game's ids.
const std::map<uint32_t, std::string> kWatchVariables = {{100001, "zz"}, {100002, "total"}, {100003, "i"}};

struct Watch {
    uint32_t id;
    std::string code;  // assembler text
};

std::string WatchRequest(const std::vector<Watch>& watches)
{
    std::string request = W::Words({uint32_t(watches.size())});
    for (const Watch& w : watches) {
        const gamedata::Assembled assembled = gamedata::Assemble(w.code);
        EXPECT_EQ(assembled.error, "") << w.code;
        const std::vector<uint32_t>& words = assembled.words;
        std::map<std::string, std::vector<uint32_t>> offsets;
        for (uint32_t at = 0; at < words.size() * 4;) {
            const uint32_t word = words[at / 4];
            const int size = (word & 0x40000000u) ? VM_OperandSize(int((word >> 16) & 0xF)) : 0;
            if (size == 4) {
                const auto named = kWatchVariables.find(words[at / 4 + 1] & 0x0FFFFFFFu);
                if (named != kWatchVariables.end()) offsets[named->second].push_back(at);
            }
            at += 4 + uint32_t(size);
        }
        std::string fixups = W::Words({uint32_t(offsets.size())});
        for (const auto& [name, at] : offsets) {
            fixups += W::Text(name) + W::Words({uint32_t(at.size())});
            for (const uint32_t offset : at) fixups += W::Words({offset});
        }
        request += W::Words({w.id}) + W::Text("w") + W::Words({uint32_t(words.size() * 4)}) +
                   std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4) + fixups +
                   W::Words({0, 0, 0});
    }
    return request;
}

// The watch answers of a reply: per watch id, a real as its text, or the
// string itself.
std::map<uint32_t, std::string> WatchAnswers(DebugClient& client, const std::vector<Watch>& watches)
{
    client.Send(10, WatchRequest(watches));
    ReplyReader r{client.Reply()};
    EXPECT_EQ(r.Raw(4), W::Words({0xBE11C0DE}));
    EXPECT_EQ(r.U32(), r.bytes.size());
    EXPECT_EQ(r.U32(), 10u);
    std::map<uint32_t, std::string> answers;
    const uint32_t count = r.U32();
    EXPECT_EQ(count, watches.size());
    for (uint32_t n = 0; n < count && r.Ok(8); ++n) {
        const uint32_t id = r.U32();
        const uint32_t kind = r.U32() & 0x0FFFFFFFu;
        if (kind == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", r.F64());
            answers[id] = text;
        } else {
            answers[id] = kind == 1 ? r.Text() : "kind " + std::to_string(kind);
        }
    }
    EXPECT_TRUE(r.AtEnd());
    return answers;
}
}  // namespace

TEST(RunDebugger, ADebuggerAttachesReadsTheGameAndEndsItThroughAListValue)
{
    DebuggedRun debugged(WaitingGame());
    DebugClient& client = debugged.client;
    const bool connected = debugged.Attach();
    EXPECT_TRUE(connected);
    if (connected) {
        client.Send(2);
        ReplyReader s{client.Reply()};
        EXPECT_EQ(s.Raw(4), W::Words({0xBE11C0DE}));
        EXPECT_EQ(s.U32(), s.bytes.size());
        EXPECT_EQ(s.U32(), 2u);
        EXPECT_EQ(s.Raw(12), W::Words({0x5645525F, 4, 6}));  // "VER_", format 4, os_linux
        EXPECT_EQ(s.U32(), 0x434F4445u);                     // "CODE"
        EXPECT_EQ(s.U32(), 2u);                              // the two code entries

        client.Send(1, W::Words({5, 0}));
        ReplyReader status{client.Reply()};
        status.at = 8;
        EXPECT_EQ(status.U32(), 1u);
        EXPECT_EQ(status.U32(), 0u);  // running
        EXPECT_EQ(status.U32(), 5u);

        client.Send(17, W::Words({0, 0, 0, 0, 0}) + W::F64(1));
        EXPECT_EQ(client.Reply(), W::Words({0xBE11C0DE, 16, 17, 1}));
    }
    debugged.Finish();
}

// Watches with no paused call run on one instance, made by the first of
// them and kept: what one sets, the next reads, in one request, in a later
// one, and while the game is paused. A watch that never ends is stopped once
// the frame's spare time is spent, answered "Unable to evaluate", and the
// watch after it is still answered. While the game is paused no frame is
// due: a sum of 1..100000 (some 1.6 million instructions) is answered with
// its value, however slowly it runs, within the ten seconds a watch then has.
TEST(RunDebugger, WatchesShareOneInstanceAndRunForTheTimeTheGameHasToSpare)
{
    DebuggedRun debugged(WaitingGame(30));
    DebugClient& client = debugged.client;
    const bool connected = debugged.Attach();
    EXPECT_TRUE(connected);
    if (connected) {
        const std::string setZz = "push.d 7\nconv.d.v\npop.v.v self.100001\npush.v self.100001";
        const std::string readZz = "push.v self.100001";
        using Answers = std::map<uint32_t, std::string>;
        EXPECT_EQ(WatchAnswers(client, {{1, setZz}, {2, readZz}}), (Answers{{1, "7"}, {2, "7"}}));
        EXPECT_EQ(WatchAnswers(client, {{3, readZz}}), (Answers{{3, "7"}}));
        EXPECT_EQ(WatchAnswers(client, {{4, "again:\nb again"}, {5, readZz}}),
                  (Answers{{4, "Unable to evaluate"}, {5, "7"}}));

        client.Send(3);
        EXPECT_EQ(WatchAnswers(client, {{6, readZz + "\npush.d 1\nconv.d.v\nadd.v.v"}}), (Answers{{6, "8"}}));
        const std::string sum = R"(
            push.d 0
            conv.d.v
            pop.v.v self.100002
            push.d 1
            conv.d.v
            pop.v.v self.100003
        next:
            push.v self.100002
            push.v self.100003
            add.v.v
            pop.v.v self.100002
            push.v self.100003
            push.d 1
            conv.d.v
            add.v.v
            pop.v.v self.100003
            push.v self.100003
            push.d 100000
            conv.d.v
            set.v.v le
            bt next
            push.v self.100002)";
        EXPECT_EQ(WatchAnswers(client, {{7, sum}}), (Answers{{7, "5000050000"}}));
        client.Send(4);

        client.Send(17, W::Words({0, 0, 0, 0, 0}) + W::F64(1));
        EXPECT_EQ(client.Reply(), W::Words({0xBE11C0DE, 16, 17, 1}));
    }
    debugged.Finish();
}

}  // namespace QS_FILE_ID
