// The names url_open takes, through the real runner with a stand-in for the
// desktop's opener first on the path: a URL goes as given, a file of the
// save area, of the game's folder or of an installed workshop item opens as
// a file URL, also when a file URL names it, and a full path elsewhere or a
// name that climbs out of the game's folders is refused with the lookup's
// line and opens nothing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/EnvGuard.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

// The lines of a text, sorted.
std::multiset<std::string> Lines(const std::string& text)
{
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// An opener that adds the URL it is given to the file $OPENED names.
void WriteOpener(const TempFolder& dir)
{
    fs::create_directories(dir / "bin");
    dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$OPENED\"\n");
    fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
}
}  // namespace

TEST(RunUrlOpenNames, OnlyURLsAndFilesInTheGamesReachAreOpened)
{
    // root holds the game's folder (the current folder too) and, beside it,
    // a workshop item's folder and a folder of nobody's.
    TempFolder root;
    TempFolder dir(root.Path());
    const std::string area = dir / "save/Game/", item = root / "item", elsewhere = root / "elsewhere";
    for (const std::string& folder : {area, item, elsewhere + "/a:b"}) fs::create_directories(folder);
    for (const std::string& file : {area + "doc.txt", item + "/doc.txt", elsewhere + "/doc.txt",
                                    elsewhere + "/a:b/doc.txt", root / "doc.txt", dir / "manual.txt"})
        std::ofstream(file) << file;
    WriteOpener(dir);
    struct Case {
        std::string name;
        std::string opened;   // "" when nothing is opened
        std::string refused;  // the name the lookup's line refuses, "" for none
    };
    const Case cases[] = {
        {"doc.txt", "file://" + area + "doc.txt", ""},
        {item + "/doc.txt", "file://" + item + "/doc.txt", ""},
        // The game's own folder, as working_directory names it.
        {dir / "manual.txt", "file://" + dir / "manual.txt", ""},
        {elsewhere + "/doc.txt", "", elsewhere + "/doc.txt"},
        // A ':' in a file's path makes no protocol of what stands before it.
        {elsewhere + "/a:b/doc.txt", "", elsewhere + "/a:b/doc.txt"},
        {"../doc.txt", "", "../doc.txt"},
        {"sub/../../doc.txt", "", "sub/../../doc.txt"},
        {"https://example.com/a?b=1", "https://example.com/a?b=1", ""},
        // A file URL names its file as a name does: the opener never resolves
        // one against a folder of its own.
        {"file:doc.txt", "file://" + area + "doc.txt", ""},
        {"file://" + dir / "manual.txt", "file://" + dir / "manual.txt", ""},
        {"file://" + elsewhere + "/doc.txt", "", elsewhere + "/doc.txt"},
        {"file:../doc.txt", "", "../doc.txt"},
        {"file:etc/hostname", "", ""},
    };
    // The item's folder is admitted once the game asks where it is installed.
    std::string code = Set("m", Call("ds_map_create", {})) +
                       Do("steam_ugc_get_item_install_info", {Number(9), Var("m")});
    std::string opened;
    for (const auto& c : cases) {
        code += Show("RESULT " + c.name + " ", Call("url_open", {Text(c.name)}));
        if (!c.opened.empty()) opened += c.opened + "\n";
    }
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.storefrontAppId = static_cast<uint32_t>(-480);
    const std::string logs = ShellQuote(dir / "out.log");
    const ProcessRun run = testgames::RunGame(
        dir, testgames::WriteBytecodeGame(game), "-headless -output " + logs + " -debugoutput " + logs,
        QS_RUNNER_PATH,
        "PATH=" + ShellQuote(dir / "bin") + ":\"$PATH\" OPENED=" + ShellQuote(dir / "opened.log") +
            " LD_LIBRARY_PATH=" + ShellQuote(fs::path(QS_TEST_SERVICE).parent_path()) +
            " QS_TEST_SERVICE_ITEM=" + ShellQuote(item));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t result = log.find("RESULT " + c.name + " 0\n");
        ASSERT_NE(result, std::string::npos) << log;
        // The lookup's line comes before the result, after the result before it.
        const size_t before = result == 0 ? 0 : log.rfind("RESULT ", result - 1);
        const size_t refusal = log.rfind("Error! not allowing lookup of filename '" + c.refused + "'\n", result);
        EXPECT_EQ(refusal != std::string::npos && (before == std::string::npos || refusal > before),
                  !c.refused.empty())
            << log;
    }
    // Each opener is a process of its own: they end in any order.
    EXPECT_EQ(Lines(dir.Read("opened.log")), Lines(opened));
}

// A file outside the game's folders is opened once the player chose it in a
// file dialog (a stand-in zenity's answer, on an X server); before, it is
// refused as the other names elsewhere are (above: a refusal's error
// report would wait here for its box to be answered).
TEST(RunUrlOpenNames, AFileElsewhereIsOpenedOnceThePlayerChoseIt)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    TempFolder root;
    TempFolder dir(root.Path());
    const std::string chosen = root / "chosen.txt";
    std::ofstream(chosen) << "chosen";
    WriteOpener(dir);
    dir.Write("bin/zenity", "#!/bin/sh\necho " + ShellQuote(chosen) + "\n");
    fs::permissions(dir / "bin/zenity", fs::perms::owner_all);
    EnvGuard env;
    env.Set("PATH", (dir / "bin" + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str());
    env.Set("OPENED", (dir / "opened.log").c_str());
    const std::string code = Show("RESULT chose ", Call("get_open_filename", {Text("Text|*.txt"), Text("")})) +
                             Show("RESULT after ", Call("url_open", {Text(chosen)})) + Do("game_end", {});
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code);
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    const testgames::XWindowRun run = testgames::RunInXWindow(dir, testgames::WriteBytecodeGame(game), ":");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
    EXPECT_NE(run.log.find("RESULT chose " + chosen + "\nRESULT after 0\n"), std::string::npos) << run.log;
    EXPECT_EQ(dir.Read("opened.log"), "file://" + chosen + "\n");
}

}  // namespace QS_FILE_ID
