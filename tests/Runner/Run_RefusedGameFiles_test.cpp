// A game file refused at whatever stage reads it (its header, the header
// pass, the chunk pass, the preparation of its bytecode, the names its code
// uses), as the first game or as the game a change asked for: the runner
// ends with 1, and the output log says "FAILED to load File <path>" before
// the reason, which the debug log holds too and standard output once.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// A game of one room whose object runs create.
std::vector<uint8_t> GameOf(const std::string& create)
{
    testgames::BytecodeGameParts game;
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0", create);
    EXPECT_GE(created, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    return testgames::WriteBytecodeGame(game);
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The offset of the payload of the chunk tagged tag.
size_t Payload(const std::vector<uint8_t>& bytes, const char* tag)
{
    size_t at = 8;
    while (at + 8 <= bytes.size() && std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4) != tag)
        at += 8 + Word(bytes, at + 4);
    EXPECT_LT(at + 8, bytes.size()) << "no chunk " << tag;
    return at + 8;
}

// The game with its word at offset at of the chunk tagged tag's payload made value.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, const char* tag, size_t at, uint32_t value)
{
    SetWord(bytes, Payload(bytes, tag) + at, value);
    return bytes;
}

// The game with a chunk of an unknown tag after the others.
std::vector<uint8_t> WithUnknownChunk(std::vector<uint8_t> bytes)
{
    for (const char b : std::string("ZZZZ\x04\0\0\0\x07\0\0\0", 12)) bytes.push_back(static_cast<uint8_t>(b));
    SetWord(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() - 10);
    return bytes;
}

std::vector<uint8_t> WithoutGeneralHeader()
{
    gamedata::FormWriter w;
    gamedata::RoomEntry room;
    room.name = "room";
    w.Room({room});
    w.Strg();
    return w.Finish();
}

// The game with its first room's name a reference past the end of the file.
std::vector<uint8_t> RoomNamedOutside(std::vector<uint8_t> bytes)
{
    const size_t record = Word(bytes, Payload(bytes, "ROOM") + 4);
    SetWord(bytes, record, 0x7FFFFFF0);
    return bytes;
}

struct Refusal {
    const char* what;
    std::vector<uint8_t> file;
    std::string reason;  // its line in the logs, or the line's start
    // Refused by its header, which a change checks as it is asked for: such a
    // file changes nothing then, so it takes the place of a game afterwards.
    bool byHeader = false;
};

std::vector<Refusal> Refusals()
{
    const std::string ok = Do("game_end", {});
    return {
        {"not FORM", Bytes("NOTAFORM and more"),
         "Game data error in chunk FORM: the file does not begin with \"FORM\"", true},
        {"a container length that lies", Cut(GameOf(ok)), "Game data error in chunk FORM: the container says ", true},
        {"no general header", WithoutGeneralHeader(),
         "Game data error in chunk FORM: the file has no general header (GEN8)"},
        {"a chunk past the end", Bytes(std::string("FORM\x08\0\0\0GEN8\x64\0\0\0", 16)),
         "Game data error in chunk GEN8: payload of 100 bytes at offset 16 runs past the end of the file"},
        {"a code count past its payload", Patched(GameOf(ok), "CODE", 0, 1000),
         "Game data error in chunk CODE: count 1000 needs "},
        {"a string reference outside the file", RoomNamedOutside(GameOf(ok)),
         "Game data error in chunk ROOM: string record at offset 2147483628 lies outside the file"},
        {"an unknown chunk", WithUnknownChunk(GameOf(ok)), "Game data error in chunk ZZZZ: unknown chunk at offset "},
        {"an unknown instruction", GameOf(".word 0x42000000"),
         "Game data error in chunk CODE: code entry 0 (gml_Object_obj_main_Create_0): unknown instruction 0x42000000"},
        {"a function the runner lacks", GameOf(Do("no_such_function", {})), "Unable to find function no_such_function"},
    };
}

// The first game of a change: asks for next.win in its save area and, where
// swap.win is there, puts that in its place.
std::vector<uint8_t> ChangingGame()
{
    const std::string swap = Do("file_delete", {Text("next.win")}) +
                             Do("file_rename", {Text("swap.win"), Text("next.win")});
    return GameOf(Do("kvw_player_run", {Text("next.win"), Text(""), Number(0), Number(0)}) +
                  IfEqual(Call("file_exists", {Text("swap.win")}), Number(1), swap) +
                  Do("show_debug_message", {Text("asked")}));
}
}  // namespace

TEST(RunRefusedGameFiles, EveryRefusalAtStartOrAfterAChangeSaysFailedToLoadFileBeforeItsReason)
{
    for (const Refusal& refusal : Refusals())
        for (const bool change : {false, true}) {
            SCOPED_TRACE(std::string(refusal.what) + (change ? ", changed to" : ", at start"));
            TempFolder dir;
            std::string path = dir / "game.win";
            std::vector<uint8_t> game = refusal.file;
            if (change) {
                path = dir / "save/Game/next.win";
                std::filesystem::create_directories(dir / "save/Game");
                ASSERT_TRUE(gamedata::WriteFile(path, refusal.byHeader ? GameOf(Do("game_end", {})) : game));
                if (refusal.byHeader) ASSERT_TRUE(gamedata::WriteFile(dir / "save/Game/swap.win", game));
                game = ChangingGame();
            }
            ProcessWait wait;
            wait.mergeStderr = false;
            const std::string logs = "-output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                     ShellQuote(dir / "debug.log");
            const ProcessRun run = testgames::RunGame(dir, game, logs, QS_RUNNER_PATH, "SDL_VIDEODRIVER=dummy", wait);
            const std::string out = dir.Read("out.log"), debug = dir.Read("debug.log");
            EXPECT_EQ(run.exitCode, 1) << run.Describe() << out;
            if (change) EXPECT_NE(out.find("asked\n"), std::string::npos) << out;
            const size_t failed = out.find("FAILED to load File " + path + "\n");
            EXPECT_NE(failed, std::string::npos) << out;
            EXPECT_EQ(Occurrences(out, "FAILED to load File"), 1u) << out;
            EXPECT_EQ(Occurrences(out, refusal.reason), 1u) << out;
            if (failed != std::string::npos) EXPECT_GT(out.find(refusal.reason), failed) << out;
            EXPECT_EQ(Occurrences(debug, refusal.reason), 1u) << debug;
            EXPECT_EQ(Occurrences(run.output, refusal.reason), 1u) << run.Describe();
        }
}

}  // namespace QS_FILE_ID
