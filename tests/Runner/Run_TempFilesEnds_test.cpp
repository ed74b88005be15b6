// The files a run makes in the temporary-files folder ($TMPDIR) are gone
// once the process has ended, by whichever road the game ended: a game file
// run by quillstep_plain saves a text file and a buffer there, then ends.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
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
namespace fs = std::filesystem;
using namespace gamecode;

// Leaves the joined path on the game's stack, so it can stand as an argument of a call: the folder
// is pushed first, then the slash and name, and add.v.v joins them in that order.
std::string InTemp(const std::string& name)
{
    return "pushb @temp_directory\n" + Text("/" + name) + "add.v.v\n";
}

// A text file and a buffer saved in the temporary-files folder, then "saved <tag>".
std::string SaveInTemp(const std::string& tag)
{
    // The message comes after both saves, so "saved <tag>" in the log means the game got past
    // them. The signal roads wait for that line.
    return Set("f", Call("file_text_open_write", {InTemp(tag + ".txt")})) +
           Do("file_text_write_string", {Var("f"), Text("text")}) + Do("file_text_close", {Var("f")}) +
           Set("b", Call("buffer_create", {Number(2), Number(1), Number(1)})) +
           Do("buffer_write", {Var("b"), Number(1), Number(66)}) +
           Do("buffer_save", {Var("b"), InTemp(tag + ".dat")}) + Do("show_debug_message", {Text("saved " + tag)});
}

// The defaults describe a headless run that exits with 0 and gets no signal, so a row of Roads
// names only what differs.
struct Road {
    const char* name;
    std::string room, create, step;  // the first game's room creation code and obj_main's events
    const char* options = "-headless";
    int exitCode = 0;
    const char* signal = "";  // sent once the game has saved
    bool change = false;      // the game changes to child.win, which saves too
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// bytes.
void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

// Code run in the first step only (the create event clears the mark).
std::string Once(const std::string& code)
{
    // The mark is set before code runs, and later steps jump to the label. Without this, a game
    // that waits for a signal would save again in every step.
    const std::string done = NewLabel("once");
    return Var("stepped") + "conv.v.b\nbt " + done + "\n" + Set("stepped", Number(1)) + code + done + ":\n";
}

std::vector<Road> Roads()
{
    const std::string save = SaveInTemp("first"), end = Do("game_end", {});
    // The first game, started again after the child's end, ends at once.
    const std::string again = NewLabel("again"), done = NewLabel("done");
    // On the first start the restart test is false, so the game saves, asks for child.win and
    // jumps over the end. On the second it branches to the end; without that branch it would start
    // the child again each time.
    const std::string change = Call("kvw_player_restarted", {}) + "conv.v.b\nbt " + again + "\n" + save +
                               Do("kvw_player_run", {Text("child.win"), Text("sub"), Number(0), Number(0)}) + "b " +
                               done + "\n" + again + ":\n" + end + done + ":\n";
    return {
        {.name = "the headless end after the room's creation code", .room = save},
        {.name = "game_end in the room's creation code", .room = save + end},
        {.name = "game_end in a step", .step = Once(save + end), .options = ""},
        {.name = "game_end in a Create event", .create = save + end},
        {.name = "a fatal error", .step = Once(save + Do("show_error", {Text("stop"), Number(1)})), .exitCode = 1},
        {.name = "an error the code cannot go on from",
         .step = Once(save + Do("string_length", {Number(5)})), .exitCode = 1},
        {.name = "an error of the interpreter", .step = Once(save + "pushi.e 1\npushi.e 0\ndiv.i.i\npopz.i\n"),
         .exitCode = 255},
        {.name = "SIGTERM", .step = Once(save), .signal = "TERM"},
        {.name = "SIGINT", .step = Once(save), .signal = "INT"},
        {.name = "a game change", .create = change, .change = true},
    };
}

std::vector<uint8_t> GameOf(const std::string& room, const std::string& create, const std::string& step)
{
    testgames::BytecodeGameParts game;
    const auto add = [&](const char* name, const std::string& code) {
        // Empty code adds no entry. The -1 goes into roomCode as it is, and keeps the Step event
        // out of the game.
        if (code.empty()) return -1;
        const int32_t entry = game.code.Add(name, code);
        // EXPECT, since an ASSERT cannot be used in a lambda that returns a value.
        EXPECT_GE(entry, 0) << game.code.Error();
        return entry;
    };
    game.roomCode = add("gml_RoomCC_room0_Create", room);
    // The mark is cleared ahead of the road's own create code, so Once finds it set to 0 in the
    // first step.
    game.events[0] = {{0, add("gml_Object_obj_main_Create_0", Set("stepped", Number(0)) + create)}};
    if (const int32_t entry = add("gml_Object_obj_main_Step_0", step); entry >= 0) game.events[3] = {{0, entry}};
    return testgames::WriteBytecodeGame(game);
}

// Every name below folder.
std::vector<std::string> Tree(const std::string& folder)
{
    // Folders are listed as well as files, so an empty subfolder left behind counts too. The
    // error_code overloads end the walk on a failure instead of throwing.
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        names.push_back(it->path().lexically_relative(folder).string());
    return names;
}
}  // namespace

class TempFilesEnds : public ::testing::TestWithParam<Road> {};

TEST_P(TempFilesEnds, TheRunsFilesInTheTemporaryFilesFolderAreGoneAfterTheProcessEnded)
{
    const Road& road = GetParam();
    TempFolder dir;
    fs::create_directories(dir / "tmp");
    if (road.change) {
        ASSERT_TRUE(gamedata::WriteFile(dir / "child.win", GameOf("", SaveInTemp("child") + Do("game_end", {}), "")));
    }
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", GameOf(road.room, road.create, road.step)));
    // TMPDIR lies inside the test's own folder, so files of other programs cannot appear in the
    // listing. After the cd, game.win, child.win and out.log are found by bare name.
    const std::string start = "cd " + ShellQuote(dir.Path()) + "; TMPDIR=" + ShellQuote(dir / "tmp") +
                              " XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " + ShellQuote(QS_RUNNER_PATH) +
                              " -game game.win " + road.options + " -output out.log";
    const std::string signal = std::string(road.signal);
    // Only the runner goes to the background, so $! is its own process id. A signal sent before
    // the save would leave nothing to clean up. wait passes on the runner's exit code: a plain
    // death by SIGTERM would give 128 + 15 = 143, not the 0 expected.
    const ProcessRun run = RunProcess(signal.empty() ? start
                                                     : start + " & r=$!; " + Await("$r", "-m 'saved first' out.log") +
                                                           "; kill -" + signal + " $r; wait $r");
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, road.exitCode) << run.Describe() << log;
    // Without this check, a game that never saved would pass with an empty folder.
    EXPECT_NE(log.find("saved first\n"), std::string::npos) << log;
    if (road.change) EXPECT_NE(log.find("saved child\n"), std::string::npos) << log;
    EXPECT_EQ(Tree(dir / "tmp"), std::vector<std::string>{}) << log;
}

INSTANTIATE_TEST_SUITE_P(Roads, TempFilesEnds, ::testing::ValuesIn(Roads()),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             // GoogleTest allows no spaces or punctuation in these names, so "a
                             // game change" becomes "agamechange". Road names must still differ
                             // once stripped.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace QS_FILE_ID
