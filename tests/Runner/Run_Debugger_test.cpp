// The remote debugger reaches a bytecode game run by the real runner
// (quillstep_plain, a process of its own with a time limit): the game's
// structure, a status poll, and a value change that the game's own code reads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Debug/DebugClient.h"
#include "Host/Host_Socket.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/OwnDeadline.h"

namespace QS_FILE_ID {

namespace {
using W = DebugClient;

// Creates list 0 holding 0; each step ends the game once its first element is 1.
std::vector<uint8_t> WaitingGame()
{
    testgames::BytecodeGameParts game;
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

}  // namespace

TEST(RunDebugger, ADebuggerAttachesReadsTheGameAndEndsItThroughAListValue)
{
    TempFolder dir;
    const ReservedPort reserved;
    const int port = reserved.Port();
    const std::vector<uint8_t> game = WaitingGame();
    ProcessRun run;
    std::thread runner([&] { run = testgames::RunGame(dir, game, "-headless -debugport " + std::to_string(port)); });

    DebugClient client;
    bool connected = false;
    OwnDeadline deadline(60);
    while (!connected && !deadline.Passed()) {
        client.Close();
        connected = client.Connect(port) && client.Handshake();
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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
    runner.join();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.timedOut) << run.Describe();
}

}  // namespace QS_FILE_ID
