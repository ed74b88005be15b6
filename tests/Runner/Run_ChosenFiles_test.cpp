// Files the player chose in a file dialog, through quillstep_plain in a
// window: a stand-in zenity first on the path answers the file the game
// offers. The player's folders lie in the temporary-files folder (TMPDIR),
// on the disk, as a player's may: the game's end removes the files the run
// made there, never one the player chose. The files of open dialogs lie
// beside it, as any file in it is the game's to write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/EnvGuard.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

// Answers the file the dialog starts at: the folder and name the game gave.
const char* const kZenity = R"(#!/bin/sh
for a in "$@"; do case "$a" in --filename=*) printf '%s\n' "${a#--filename=}";; esac; done
)";

const char* const kMissing = "<missing>";

enum class Place { New, Existing, NewFolder, SaveArea, Link };
// Every act but reading writes "one" first: the file is the game's to
// change, and a delete or rename has a file to take.
enum class Act { Write, WriteTwice, Delete, RenameAside, RenameIntoArea, Read };

struct Row {
    bool save;  // a save dialog, else an open one
    Place place;
    Act act;
};

// An open dialog answers only a file that is there: the new file and the
// one in a missing folder are a save dialog's alone.
std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const bool save : {true, false})
        for (const Place place : {Place::New, Place::Existing, Place::NewFolder, Place::SaveArea, Place::Link})
            for (const Act act :
                 {Act::Write, Act::WriteTwice, Act::Delete, Act::RenameAside, Act::RenameIntoArea, Act::Read})
                if (save || (place != Place::New && place != Place::NewFolder)) rows.push_back({save, place, act});
    return rows;
}

std::string Describe(const Row& row)
{
    static const char* const kPlaces[] = {"new", "existing", "in a missing folder", "in the save area", "a link"};
    static const char* const kActs[] = {"writes it",
                                        "writes it twice",
                                        "writes then deletes it",
                                        "writes then renames it to a name chosen beside it",
                                        "writes then renames it into the save area",
                                        "only reads it"};
    return std::string(row.save ? "save" : "open") + " dialog, " + kPlaces[int(row.place)] + ", the game " +
           kActs[int(row.act)];
}

// Where a row's files lie: the one the player chooses, and the name chosen
// beside it in a save dialog, which a rename aside moves it to.
struct Laid {
    std::string folder, name, asideName;
    std::string Chosen() const { return folder + "/" + name; }
    std::string Aside() const { return folder + "/" + asideName; }
};

// Lays row k's files as the player has them before the game runs.
Laid Lay(const Row& row, size_t k, const std::string& docs, const std::string& other, const std::string& area)
{
    const std::string n = std::to_string(k);
    Laid laid{docs, "", "aside" + n + ".txt"};
    switch (row.place) {
    case Place::New: laid.name = "new" + n + ".txt"; break;
    case Place::Existing: laid.name = "old" + n + ".txt"; break;
    case Place::NewFolder:
        laid.folder = docs + "/folder" + n;
        laid.name = "new.txt";
        break;
    case Place::SaveArea:
        laid.folder = area;
        laid.name = "area" + n + ".txt";
        break;
    case Place::Link:
        laid.name = "link" + n + ".txt";
        std::ofstream(other + "/target" + n + ".txt") << "old";
        fs::create_symlink(other + "/target" + n + ".txt", laid.Chosen());
        break;
    }
    if (row.place == Place::Existing || row.place == Place::SaveArea) std::ofstream(laid.Chosen()) << "old";
    return laid;
}

// Runs then unless the two values pushed are equal.
std::string Unless(const std::string& a, const std::string& b, const std::string& then)
{
    const std::string skip = NewLabel("unless");
    return a + b + "set.v.v ne\nbf " + skip + "\n" + then + skip + ":\n";
}

std::string Line(size_t k, const std::string& tag, const std::string& value)
{
    return Show(std::to_string(k) + " " + tag + " ", value);
}

// Writes text to the row's chosen file; logs "<k> write <1|0>" (0: refused).
std::string WriteChosen(size_t k, const std::string& chosen, const std::string& text)
{
    return Set("f", Call("file_text_open_write", {Var(chosen)})) +
           IfEqual(Var("f"), Number(-1), Line(k, "write", Number(0))) +
           Unless(Var("f"), Number(-1),
                  Line(k, "write", Number(1)) + Do("file_text_write_string", {Var("f"), Text(text)}) +
                      Do("file_text_close", {Var("f")}));
}

std::string Dialog(bool save, const std::string& folder, const std::string& name)
{
    return Call(save ? "get_save_filename_ext" : "get_open_filename_ext",
                {Text("text|*.txt"), Text(name), Text(folder), Text("T")});
}

// The game: at step 5 each row's dialogs, at 10 and 15 what the row does
// with the file chosen, at 20 whether it is there, at 40 the end's code.
// Started again (after a restart or the other game), it only ends.
std::vector<uint8_t> ChosenGame(const std::vector<Row>& rows, const std::vector<Laid>& laid, const std::string& end)
{
    std::string asked, first, second, there;
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        const std::string chosen = "c" + std::to_string(k), aside = "a" + std::to_string(k);
        asked += Set(chosen, Dialog(row.save, laid[k].folder, laid[k].name)) + Line(k, "chose", Var(chosen));
        if (row.act == Act::Read) {
            first += Set("f", Call("file_text_open_read", {Var(chosen)})) +
                     IfEqual(Var("f"), Number(-1), Line(k, "read", Text("none"))) +
                     Unless(Var("f"), Number(-1),
                            Line(k, "read", Call("file_text_read_string", {Var("f")})) +
                                Do("file_text_close", {Var("f")}));
        } else {
            first += WriteChosen(k, chosen, "one");
        }
        if (row.act == Act::WriteTwice) second += WriteChosen(k, chosen, "two");
        if (row.act == Act::Delete) second += Do("file_delete", {Var(chosen)});
        if (row.act == Act::RenameAside) {
            asked += Set(aside, Dialog(true, laid[k].folder, laid[k].asideName)) + Line(k, "aside", Var(aside));
            second += Line(k, "renamed", Call("file_rename", {Var(chosen), Var(aside)}));
        }
        if (row.act == Act::RenameIntoArea)
            second += Line(k, "renamed", Call("file_rename", {Var(chosen), Text("moved" + std::to_string(k) + ".txt")}));
        there += Line(k, "exists", Call("file_exists", {Var(chosen)}));
    }
    const std::string step = Set("steps", Var("steps") + Number(1) + "add.v.v\n") +
                             IfEqual(Var("steps"), Number(5), asked) + IfEqual(Var("steps"), Number(10), first) +
                             IfEqual(Var("steps"), Number(15), second) + IfEqual(Var("steps"), Number(20), there) +
                             IfEqual(Var("steps"), Number(40), end);
    const std::string again = Set("steps", Number(-1000000)) + Do("game_end", {});
    const std::string create = Do("show_debug_message", {Text("started")}) + Set("steps", Number(0)) +
                               IfEqual(Call("file_exists", {Text("again")}), Number(1), again) +
                               IfEqual(Call("kvw_player_restarted", {}), Number(1), again);
    testgames::BytecodeGameParts game;
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(created, 0) << game.code.Error();
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}

struct End {
    const char* name;
    std::string step;    // the game's code at step 40
    std::string client;  // shell text beside the runner ($n the display, $r the runner)
    int starts;          // of the game
    std::string sign;    // in the runner's or the client's output: the end was taken so
};

std::vector<End> Ends()
{
    const std::string ending = Do("show_debug_message", {Text("ending")});
    const std::string awaitEnding = Await("$r", "-m '^ending$' out.log");
    return {
        {"game_end", Do("game_end", {}), ":", 1, ""},
        {"the window closed", ending, awaitEnding + "; /usr/bin/python3 close.py :$n $r", 1, "close sent"},
        {"TERM", ending, awaitEnding + "; kill -TERM $r", 1, "(signal 15)"},
        {"game_restart", testgames::WriteTextFile("again", "yes") + Do("game_restart", {}), ":", 2, ""},
        {"kvw_player_run", Do("kvw_player_run", {Text("child.win"), Text("sub"), Number(0), Number(0)}), ":", 2,
         "/child.win\" -exit "},
    };
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return kMissing;
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// What lies below folder, links not followed: a file's text, "folder", or
// "link to <target>".
std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.lexically_relative(folder).string();
        if (fs::is_symlink(it->symlink_status())) tree[name] = "link to " + fs::read_symlink(path).string();
        else if (it->is_directory()) tree[name] = "folder";
        else tree[name] = ReadFile(path.string());
    }
    return tree;
}

bool OneDisk(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}
}  // namespace

// Save dialog and open dialog x the file chosen (new, existing, in a folder
// not made yet, in the save area, a link to a file elsewhere) x what the
// game does with it x how the game ends: after the end each file holds what
// the game last wrote, or what it held before where the game did not write
// it (an open dialog lets the game read the file, not write, delete or
// rename it, outside the save area), and nothing else in the player's
// folders was made or removed. A rename into the save area on another disk
// is refused when asked, and the changes after it in the step are made.
// One runner for each end runs every row.
TEST(RunChosenFiles, AChosenFileHoldsWhatTheGameLastWroteAfterEveryEnd)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: dialogs need an X server";
    const std::vector<Row> rows = Rows();
    const std::vector<End> ends = Ends();
    TempFolder tools;
    tools.Write("zenity", kZenity);
    chmod((tools / "zenity").c_str(), 0755);
    // The temporary-files folder, on the disk: each end's player has a folder
    // there for the files of save dialogs, and beside it, on the same disk,
    // one for those of open dialogs (any file in the temporary-files folder
    // is the game's to write).
    const TempFolder temp(TempFolder::OnDisk()), beside(TempFolder::OnDisk());
    testgames::BytecodeGameParts child;
    child.events[0] = {{0, child.code.Add("gml_Object_obj_main_Create_0", Do("game_end", {}))}};
    struct Run {
        std::unique_ptr<TempFolder> dir;  // the game's
        std::string player, reader, area;
        std::vector<Laid> laid;
        testgames::XWindowRun run;
    };
    std::vector<Run> runs(ends.size());
    for (size_t e = 0; e < ends.size(); ++e) {
        Run& run = runs[e];
        run.dir = std::make_unique<TempFolder>();
        run.player = temp / ("player" + std::to_string(e));
        run.reader = beside / ("player" + std::to_string(e));
        run.area = *run.dir / "save/Game";
        for (const std::string& base : {run.player, run.reader})
            for (const std::string& folder : {base + "/docs", base + "/other"}) fs::create_directories(folder);
        fs::create_directories(run.area);
        for (size_t k = 0; k < rows.size(); ++k) {
            const std::string& base = rows[k].save ? run.player : run.reader;
            run.laid.push_back(Lay(rows[k], k, base + "/docs", base + "/other", run.area));
        }
        EXPECT_TRUE(gamedata::WriteFile(*run.dir / "child.win", testgames::WriteBytecodeGame(child)));
        run.dir->Write("close.py", testgames::kCloseWindowScript);
    }
    EnvGuard env;
    env.Set("PATH", (tools.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str());
    env.Set("TMPDIR", temp.Path().c_str());
    std::vector<std::thread> workers;
    for (size_t e = 0; e < ends.size(); ++e) {
        workers.emplace_back([&, e] {
            Run& run = runs[e];
            run.run = testgames::RunInXWindow(*run.dir, ChosenGame(rows, run.laid, ends[e].step), ends[e].client);
        });
    }
    for (std::thread& worker : workers) worker.join();
    // Nothing beside the players' folders in the temporary-files folder.
    std::vector<std::string> players, expectedPlayers;
    for (const auto& entry : fs::directory_iterator(temp.Path())) players.push_back(entry.path().string());
    for (const Run& run : runs) expectedPlayers.push_back(run.player);
    std::sort(players.begin(), players.end());
    EXPECT_EQ(players, expectedPlayers);
    for (size_t e = 0; e < ends.size(); ++e) {
        const Run& run = runs[e];
        const std::string& log = run.run.log;
        SCOPED_TRACE(ends[e].name);
        if (!run.run.skipped.empty()) GTEST_SKIP() << run.run.skipped;
        ASSERT_NE(run.run.run.output.find("exit 0"), std::string::npos)
            << run.run.run.Describe() << run.run.output << log;
        EXPECT_NE((run.run.output + run.run.run.output).find(ends[e].sign), std::string::npos)
            << run.run.run.Describe() << run.run.output;
        size_t starts = 0;
        for (size_t at = log.find("started\n"); at != std::string::npos; at = log.find("started\n", at + 1)) ++starts;
        EXPECT_EQ(starts, size_t(ends[e].starts)) << log;
        // The player's folders as they were, with what each row leaves.
        std::map<std::string, std::map<std::string, std::string>> expectedIn;
        for (const std::string& base : {run.player, run.reader})
            expectedIn[base] = {{"docs", "folder"}, {"other", "folder"}};
        for (size_t k = 0; k < rows.size(); ++k) {
            const Row& row = rows[k];
            const Laid& laid = run.laid[k];
            const std::string& base = row.save ? run.player : run.reader;
            const std::string other = base + "/other";
            std::map<std::string, std::string>& expected = expectedIn[base];
            const std::string n = std::to_string(k);
            SCOPED_TRACE(n + ": " + Describe(row));
            const bool writes = row.save || row.place == Place::SaveArea;
            const bool wrote = writes && row.act != Act::Read;
            const bool held = row.place != Place::New && row.place != Place::NewFolder;
            std::string last = held ? "old" : kMissing;
            if (wrote) last = row.act == Act::WriteTwice ? "two" : "one";
            const bool aside = wrote && row.act == Act::RenameAside;
            const bool moved = wrote && row.act == Act::RenameIntoArea && OneDisk(laid.folder, run.area);
            const bool gone = (wrote && row.act == Act::Delete) || aside || moved;
            const auto said = [&](const std::string& line) {
                EXPECT_NE(log.find(n + " " + line + "\n"), std::string::npos) << line << "\n" << log;
            };
            said("chose " + laid.Chosen());
            if (row.act == Act::RenameAside) said("aside " + laid.Aside());
            if (row.act == Act::Read) said(std::string("read ") + (held ? "old" : "none"));
            else said(std::string("write ") + (writes ? "1" : "0"));
            if (wrote && (row.act == Act::RenameAside || row.act == Act::RenameIntoArea))
                said(std::string("renamed ") + (aside || moved ? "1" : "0"));
            said(std::string("exists ") + (gone || last == kMissing ? "0" : "1"));
            // After the end.
            EXPECT_EQ(ReadFile(laid.Chosen()), gone ? kMissing : last);
            EXPECT_EQ(ReadFile(laid.Aside()), aside ? last : kMissing);
            EXPECT_EQ(ReadFile(run.area + "/moved" + n + ".txt"), moved ? last : kMissing);
            if (row.place == Place::SaveArea) continue;
            const std::string folder = fs::path(laid.folder).lexically_relative(base).string();
            if (row.place == Place::NewFolder && wrote) expected[folder] = "folder";
            const std::string at = folder + "/" + (aside ? laid.asideName : laid.name);
            if (row.place == Place::Link) {
                expected["other/target" + n + ".txt"] = last;
                if (!gone || aside) expected[at] = "link to " + other + "/target" + n + ".txt";
            } else if ((!gone || aside) && last != kMissing) {
                expected[at] = last;
            }
        }
        for (const auto& [base, expected] : expectedIn) EXPECT_EQ(Tree(base), expected) << base;
    }
}

}  // namespace QS_FILE_ID
