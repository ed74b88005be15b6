// The allocating built-ins at the end of memory, in a game file's bytecode
// run by the real runner under a memory ceiling (QS_MEMORY_LIMIT: the
// engine's allocator refuses what passes it, as the system would under an
// address-space limit, which the sanitizers' shadow memory rules out). Each
// built-in meets one request that fits and one the memory cannot meet: the
// first is done, the second is said, with the built-in's failure value and a
// line or as the game's error naming memory, and never hangs or passes for
// success.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
constexpr const char* kCeiling = "QS_MEMORY_LIMIT=67108864";  // 64 MiB

std::string Number(const std::string& x) { return "push.d " + x + "\nconv.d.v\n"; }
std::string Text(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
std::string Call(const std::string& name, int argc) { return "call.i @" + name + " " + std::to_string(argc) + "\n"; }
std::string Show(const std::string& push) { return push + Call("show_debug_message", 1) + "popz.v\n"; }
std::string Keep(const std::string& push, const std::string& name) { return push + "pop.v.v self.$" + name + "\n"; }
std::string Get(const std::string& name) { return "push.v self.$" + name + "\n"; }
// Arguments are pushed last first.
std::string Call2(const std::string& name, const std::string& a, const std::string& b)
{
    return b + a + Call(name, 2);
}
std::string Call3(const std::string& name, const std::string& a, const std::string& b, const std::string& c)
{
    return c + b + a + Call(name, 3);
}

// Takes 256 KiB buffers until the ceiling refuses one: what is left is less
// than that, so any larger block after it cannot be had.
const std::string kFill = "fill:\n" + Call3("buffer_create", Number("262144"), Number("0"), Number("1")) +
                          "push.d 0\nset.d.v ge\nbt fill\n";

struct Row {
    std::string name;
    std::string code;
    std::string shown;    // the line the game shows, empty when it shows none
    std::string said;     // the report's text, empty when there is none
    int exitCode;         // 1: the fatal report ended the game; 255: the interpreter's error
};

// A PNG of one bit a pixel: small as a file, 4 bytes a pixel once decoded.
// Its rows vary, so that it is no denser than a real image.
std::string OneBitPng(int side)
{
    ImageFixtures::PngParams png;
    png.width = png.height = side;
    png.colourType = 0;  // grey
    png.bitDepth = 1;
    png.rows.resize(size_t(side + 7) / 8 * size_t(side));
    uint32_t state = 1;
    for (uint8_t& byte : png.rows) byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    const ImageFixtures::Bytes bytes = ImageFixtures::EncodePng(png);
    return std::string(bytes.begin(), bytes.end());
}

std::string SpriteAdd(const std::string& file)
{
    // file, frames, remove back, smooth, x origin, y origin
    return Number("0") + Number("0") + Number("0") + Number("0") + Number("1") + Text(file) + Call("sprite_add", 6);
}

std::vector<Row> Rows()
{
    const std::string list = Keep(Call("ds_list_create", 0), "l");
    const std::string grid = Keep(Call2("ds_grid_create", Number("1"), Number("1")), "g");
    const std::string buffer = Keep(Call3("buffer_create", Number("16"), Number("1"), Number("1")), "b");
    const std::string storePastEnd = Keep(Call("array_create", 0), "a") + "push.d 1\nconv.d.v\npush.i 31999\npop.v.v self.$a[]\n";
    const std::string text24MB = Keep(Call2("string_repeat", Text("ab"), Number("12000000")), "s");
    return {
        {"array_create fits", Show(Call2("array_create", Number("1000"), Number("3")) + Call("array_length_1d", 1)),
         "1000", "", 0},
        {"array_create refused", Call2("array_create", Number("200000000"), Number("3")) + "popz.v\n", "",
         "array_create :: out of memory", 1},
        {"store past the end fits", storePastEnd + Show(Get("a") + Call("array_length_1d", 1)), "32000", "", 0},
        {"store past the end refused", kFill + storePastEnd, "", "array store :: out of memory", 1},
        {"ds_list_set fits", list + Call3("ds_list_set", Get("l"), Number("1000"), Number("1")) + "popz.v\n" +
                                 Show(Get("l") + Call("ds_list_size", 1)),
         "1001", "", 0},
        {"ds_list_set refused", list + Call3("ds_list_set", Get("l"), Number("100000000"), Number("1")) + "popz.v\n",
         "", "ds_list_set :: out of memory", 1},
        // Past the longest list: refused whatever the memory, the list as it was.
        {"ds_list_set past the longest list",
         list + Call3("ds_list_set", Get("l"), Number("200000000"), Number("1")) + "popz.v\n" +
             Show(Get("l") + Call("ds_list_size", 1)),
         "0", "ds_list_set: a list of 200000001 entries cannot be made", 0},
        {"ds_grid_resize fits", grid + Call3("ds_grid_resize", Get("g"), Number("100"), Number("100")) + "popz.v\n" +
                                    Show(Get("g") + Call("ds_grid_width", 1)),
         "100", "", 0},
        {"ds_grid_resize refused",
         grid + Call3("ds_grid_resize", Get("g"), Number("8000"), Number("8000")) + "popz.v\n", "",
         "ds_grid_resize :: out of memory", 1},
        {"buffer_create fits", Show(Call3("buffer_create", Number("1000"), Number("1"), Number("1")) +
                                    Call("buffer_get_size", 1)),
         "1000", "", 0},
        // The built-in's own failure value: the game can go on without the buffer.
        {"buffer_create refused", Show(Call3("buffer_create", Number("1000000000"), Number("1"), Number("1"))), "-1",
         "buffer_create: out of memory", 0},
        {"buffer_resize fits", buffer + Call2("buffer_resize", Get("b"), Number("1000")) + "popz.v\n" +
                                   Show(Get("b") + Call("buffer_get_size", 1)),
         "1000", "", 0},
        {"buffer_resize refused", buffer + Call2("buffer_resize", Get("b"), Number("1000000000")) + "popz.v\n", "",
         "buffer_resize :: out of memory", 1},
        {"string_repeat fits", Show(Call2("string_repeat", Text("ab"), Number("1000")) + Call("string_length", 1)),
         "2000", "", 0},
        {"string_repeat refused", Call2("string_repeat", Text("ab"), Number("500000000")) + "popz.v\n", "",
         "string_repeat :: out of memory", 1},
        {"sprite_add fits", Show(SpriteAdd("small.png") + Call("sprite_exists", 1)), "1", "", 0},
        // 6000 x 6000 pixels take 144 MB decoded: the built-in's own failure value, with the decoder's line.
        {"sprite_add refused", Show(SpriteAdd("large.png")), "-1", "ReadPNG :: out of memory for 6000 x 6000 pixels", 0},
        {"joining texts fits", Show(Text("ab") + Text("cd") + "add.v.v\n"), "abcd", "", 0},
        // 24 MB joined to itself: more than the ceiling holds beside it.
        {"joining texts refused", text24MB + Get("s") + Get("s") + "add.v.v\npopz.v\n", "",
         "DoAdd :: Execution Error - out of memory", 255},
    };
}
}  // namespace

TEST(RunMemoryLimit, EachAllocatingBuiltInIsDoneOrSaysMemoryRanOut)
{
    const std::vector<Row> rows = Rows();
    std::vector<std::vector<uint8_t>> games;
    for (const Row& row : rows) {
        testgames::BytecodeGameParts game;
        const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", row.code + "call.i @game_end 0\npopz.v\n");
        ASSERT_GE(create, 0) << row.name << ": " << game.code.Error();
        game.events[0] = {{0, create}};
        games.push_back(testgames::WriteBytecodeGame(game));
    }
    // One run per row, as a refusal may end the game.
    std::deque<TempFolder> dirs(rows.size());
    const std::string small = OneBitPng(8), large = OneBitPng(6000);
    for (const TempFolder& dir : dirs) {
        dir.Write("small.png", small);
        dir.Write("large.png", large);
    }
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(rows.size(), [&](size_t i) {
        const TempFolder& dir = dirs[i];
        ProcessRun run = testgames::RunGame(
            dir, games[i], "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " + ShellQuote(dir / "debug.log"),
            QS_RUNNER_PATH, kCeiling);
        run.output += dir.Read("out.log") + dir.Read("debug.log");
        return run;
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const ProcessRun& run = runs[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.Describe();
        if (!row.shown.empty()) EXPECT_NE(run.output.find("\n" + row.shown + "\n"), std::string::npos) << run.Describe();
        if (row.said.empty()) EXPECT_EQ(run.output.find("out of memory"), std::string::npos) << run.Describe();
        else EXPECT_NE(run.output.find(row.said), std::string::npos) << run.Describe();
    }
}

}  // namespace QS_FILE_ID
