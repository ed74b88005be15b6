// Files the game saves and hands by name to another program in the same
// step, through the real runner: each program finds the saved bytes at
// the name, though the step's saves are otherwise finished behind the steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

std::string SaveText(const std::string& file, const std::string& text)
{
    return Set("f", Call("file_text_open_write", {Text(file)})) + Do("file_text_write_string", {Var("f"), Text(text)}) +
           Do("file_text_close", {Var("f")});
}

// The full path of a file of the save area.
std::string SavePath(const std::string& name)
{
    return "pushb @game_save_id\n" + Text(name) + "add.v.v\n";
}

void WriteProgram(const TempFolder& dir, const std::string& name, const std::string& script)
{
    dir.Write(name, "#!/bin/sh\n" + script);
    std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all);
}
}  // namespace

// A program started, a file opened as a document, a URL of a saved file, a
// text handed to an extension library, and the storefront library's
// screenshot, item preview and item content folder each read the file the
// game saved just before; a download the library makes to a name the game
// saved just before lands after that save, not under it.
TEST(RunHandOff, EveryProgramHandedASavedFileFindsItsBytes)
{
    TempFolder dir;
    std::filesystem::create_directories(dir / "opened");
    std::filesystem::create_directories(dir / "bin");
    // A program that copies its first argument's file to its second.
    WriteProgram(dir, "copy.sh", "cat \"$1\" > \"$2\"\n");
    // The desktop's opener: what it was given, as it found it, in opened/.
    WriteProgram(dir, "bin/xdg-open",
                 "p=${1#file://}\nn=$(basename \"$p\")\n"
                 "cat \"$p\" > \"$OPENED/.$n\" 2>/dev/null || printf '<missing>' > \"$OPENED/.$n\"\n"
                 "mv \"$OPENED/.$n\" \"$OPENED/$n\"\n");
    // The line of a log that starts with tag, without it.
    const auto lineOf = [&](const std::string& file, const std::string& tag) {
        const std::string log = dir.Read(file);
        const size_t at = log.find(tag);
        if (at == std::string::npos) return std::string("<no line>");
        return log.substr(at + tag.size(), log.find('\n', at) - at - tag.size());
    };
    const struct {
        const char* name;
        std::string code;
        std::function<std::string()> found;
        std::string expected;
    } cases[] = {
        {"execute_program",
         SaveText("program.txt", "program's") +
             Do("execute_program", {Text(dir / "copy.sh"),
                                    SavePath("program.txt") + Text(" " + (dir / "program.out")) + "add.v.v\n",
                                    Number(1)}),
         [&] { return dir.Read("program.out"); }, "program's"},
        {"execute_shell of a document",
         SaveText("shell.txt", "shell's") + Do("execute_shell", {SavePath("shell.txt"), Text("")}),
         [&] { return dir.Read("opened/shell.txt"); }, "shell's"},
        {"url_open of a saved file", SaveText("url.txt", "url's") + Do("url_open", {Text("url.txt")}),
         [&] { return dir.Read("opened/url.txt"); }, "url's"},
        {"extension",
         SaveText("extension.txt", "extension's") +
             Set("x", Call("external_define",
                           {Text(QS_TEST_EXTENSION), Text("ext_read"), Number(0), Number(1), Number(1), Number(1)})) +
             Show("EXTENSION:", Call("external_call", {Var("x"), SavePath("extension.txt")})),
         [&] { return lineOf("out.log", "EXTENSION:"); }, "extension's"},
        {"screenshot",
         SaveText("shot.txt", "shot's") + Do("steam_send_screenshot", {Text("shot.txt"), Number(8), Number(8)}),
         [&] { return lineOf("service.log", "AddScreenshotToLibrary "); }, "shot's"},
        {"item preview",
         SaveText("preview.txt", "preview's") +
             Set("u", Call("steam_ugc_start_item_update", {Number(480), Number(7)})) +
             Do("steam_ugc_set_item_preview", {Var("u"), Text("preview.txt")}),
         [&] { return lineOf("service.log", "SetItemPreview "); }, "preview's"},
        {"item content", SaveText("content/a.txt", "content's") +
                             Do("steam_ugc_set_item_content", {Var("u"), Text("content")}),
         [&] { return lineOf("service.log", "SetItemContent "); }, "a.txt=content's;"},
        {"download", SaveText("download.txt", "game's") + Do("steam_ugc_download", {Number(9), Text("download.txt")}),
         [&] { return testgames::SavedFile(dir, "download.txt"); }, "download"},
    };
    std::string create;
    for (const auto& c : cases) create += c.code;
    testgames::BytecodeGameParts game;
    const int32_t start = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", "call.i @game_end 0\npopz.v");
    ASSERT_GE(start, 0) << game.code.Error();
    game.events[0] = {{0, start}};
    game.events[3] = {{0, step}};
    game.storefrontAppId = static_cast<uint32_t>(-480);

    // The run ends once the programs it started have ended too: they hold its output.
    const ProcessRun run = testgames::RunGame(
        dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"), QS_RUNNER_PATH,
        "PATH=" + ShellQuote(dir / "bin") + ":\"$PATH\" OPENED=" + ShellQuote(dir / "opened") +
            " LD_LIBRARY_PATH=" + ShellQuote(std::filesystem::path(QS_TEST_SERVICE).parent_path()) +
            " QS_TEST_SERVICE_LOG=" + ShellQuote(dir / "service.log") + " QS_TEST_SERVICE_DOWNLOAD=download");
    ASSERT_EQ(run.exitCode, 0) << run.Describe() << dir.Read("out.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found(), c.expected);
    }
}

}  // namespace QS_FILE_ID
