// Names a game gives to built-ins that hand a file or folder to the
// storefront library or to another program, through the real runner: names
// that climb out of the save area, name a place outside it, lead through a
// link out of it, are made with chr(0) or are very long. The library (its call
// log, tests/libraries) and the desktop's opener (a stand-in first on the
// path) are only ever given places inside the save area, and each refusal
// is logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

// The places after tag in the lines of log that start with it.
std::vector<std::string> Handed(const std::string& log, const std::string& tag)
{
    std::vector<std::string> places;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        if (log.compare(at, tag.size(), tag) == 0) places.push_back(log.substr(at + tag.size(), end - at - tag.size()));
        at = end + 1;
    }
    return places;
}

// The place a path leads to once its links are followed.
std::string Real(const std::string& path)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    return error ? fs::path(path).lexically_normal().string() : real.string();
}

bool Inside(const std::string& path, const std::string& folder)
{
    const std::string top = Real(folder) + "/";
    return Real(path).compare(0, top.size(), top) == 0;
}

// Every file and folder below root, by its path from root.
std::set<std::string> Tree(const std::string& root)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).string());
    return names;
}
}  // namespace

TEST(RunHandedNames, NoLibraryOrProgramIsHandedAPlaceOutsideTheSaveArea)
{
    // root holds the game's folder (the current folder too) and, beside it,
    // what lies outside; the save area holds a link out.
    TempFolder root;
    TempFolder dir(root.Path());
    const std::string area = dir / "save/Game/", outside = root / "outside";
    fs::create_directories(area + "in");
    fs::create_directories(outside);
    fs::create_directories(dir / "bin");
    fs::create_directory_symlink(outside, area + "link");
    // Each file holds its own path: bytes the library reads name their file.
    for (const std::string& file : {root / "esc.bin", outside + "/esc.bin", area + "in.bin", area + "in/a.txt"})
        std::ofstream(file, std::ios::binary) << file;
    dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"${1#file://}\" >> \"$OPENED\"\n");
    fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
    const std::string before = Real(root.Path());
    const std::set<std::string> outsideBefore = {"esc.bin", "outside", "outside/esc.bin"};

    const std::string longName(2000, 'a');
    const struct {
        std::string code, asGiven, saveLine;  // saveLine: the full path a save refuses
    } refused[] = {
        {Text(".."), "..", before},
        {Text("../esc.bin"), "../esc.bin", before + "/esc.bin"},
        {Text("a/../../esc.bin"), "a/../../esc.bin", before + "/esc.bin"},
        {Text(outside), outside, outside},
        {Text(outside + "/esc.bin"), outside + "/esc.bin", outside + "/esc.bin"},
        {Text("link"), "link", area + "link"},
        {Text("link/esc.bin"), "link/esc.bin", area + "link/esc.bin"},
        {"pushb @game_save_id\n" + Text("link/esc.bin") + "add.v.v\n", area + "link/esc.bin",
         area + "link/esc.bin"},
    };
    // Kept inside, or refused: either way no place outside is handed over.
    // chr(0) gives no character, so the first climbs past its zero byte.
    const std::vector<std::string> others = {Bytes(std::string("in.bin") + '\0' + "/../../esc.bin"),
                                             Text(longName)};

    const struct {
        const char* name;
        std::function<std::string(const std::string&)> call;  // given code pushing the name
        std::string tag;                                       // the handing's lines in the log
        std::string kept;                                      // the file of the save area handed over
        bool save;                                             // refused as a save, else as a lookup
    } builtins[] = {
        {"download", [](const std::string& n) { return Do("steam_ugc_download", {Number(9), n}); },
         "UGCDownloadToLocation ", area + "in.bin", true},
        {"item preview", [](const std::string& n) { return Do("steam_ugc_set_item_preview", {Var("u"), n}); },
         "SetItemPreview ", area + "in.bin", false},
        {"item content", [](const std::string& n) { return Do("steam_ugc_set_item_content", {Var("u"), n}); },
         "SetItemContent ", area + "in", false},
        {"screenshot", [](const std::string& n) { return Do("steam_send_screenshot", {n, Number(8), Number(8)}); },
         "AddScreenshotToLibrary ", area + "in.bin", false},
        {"cloud file from a local file",
         [](const std::string& n) { return Do("steam_file_write_file", {Text("cloud"), n}); }, "FileWrite cloud ",
         area + "in.bin", false},
        {"url_open", [](const std::string& n) { return Do("url_open", {n}); }, "", area + "in.bin", false},
    };
    for (const auto& b : builtins) {
        SCOPED_TRACE(b.name);
        const std::string keptName = fs::path(b.kept).filename().string();
        std::string code = Set("u", Call("steam_ugc_start_item_update", {Number(480), Number(7)})) +
                           b.call(Text(keptName));
        for (const auto& r : refused) code += b.call(r.code);
        for (const std::string& name : others) code += b.call(name);
        testgames::BytecodeGameParts game;
        const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
        ASSERT_GE(create, 0) << game.code.Error();
        game.events[0] = {{0, create}};
        game.storefrontAppId = static_cast<uint32_t>(-480);
        fs::remove(dir / "calls.log");
        fs::remove(dir / "opened.log");
        const ProcessRun run = testgames::RunGame(
            dir, testgames::WriteBytecodeGame(game),
            "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " + ShellQuote(dir / "debug.log"),
            QS_RUNNER_PATH,
            "PATH=" + ShellQuote(dir / "bin") + ":\"$PATH\" OPENED=" + ShellQuote(dir / "opened.log") +
                " LD_LIBRARY_PATH=" + ShellQuote(fs::path(QS_TEST_SERVICE).parent_path()) +
                " QS_TEST_SERVICE_CALLS=" + ShellQuote(dir / "calls.log"));
        const std::string log = dir.Read("out.log") + dir.Read("debug.log");
        EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;

        const std::vector<std::string> handed =
            b.tag.empty() ? Handed(dir.Read("opened.log"), "") : Handed(dir.Read("calls.log"), b.tag);
        ASSERT_FALSE(handed.empty()) << dir.Read("calls.log");
        EXPECT_EQ(handed.front(), b.kept) << "the plain name is handed over";
        for (const std::string& place : handed) EXPECT_TRUE(Inside(place, area)) << place;
        for (const auto& r : refused) {
            const std::string line = b.save ? "Error! not allowing save with filename '" + r.saveLine + "'\n"
                                            : "Error! not allowing lookup of filename '" + r.asGiven + "'\n";
            EXPECT_NE(log.find(line), std::string::npos) << line;
        }
        std::set<std::string> outsideNow = Tree(root.Path());
        for (auto it = outsideNow.begin(); it != outsideNow.end();)
            it = it->rfind(fs::path(dir.Path()).filename().string(), 0) == 0 ? outsideNow.erase(it) : ++it;
        EXPECT_EQ(outsideNow, outsideBefore);
        EXPECT_EQ(root.Read("esc.bin"), root / "esc.bin");
    }
}

}  // namespace QS_FILE_ID
