// End-to-end runs of a bytecode game whose extension package binds to the
// library built with the tests, and of its profile, through quillstep_plain.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
using testgames::ExtensionFunction;
using testgames::RunGame;
using testgames::SavedFile;

// Writes the line `value` pushes, through string(), to the results file.
std::string WriteLine(const std::string& value)
{
    return value + R"(
        call.i @string 1
        push.v global.100000
        call.i @file_text_write_string 2
        popz.v
        push.v global.100000
        call.i @file_text_writeln 1
        popz.v
)";
}

// The game opens results.txt, its create event writes my_add(2, 3) and
// my_join("a", 7, "b"), then ends the game; the game-end event closes the file.
// The library file's initialisation and finalisation functions log to the
// library's own file; the second file's initialisation name is also a
// script's, which runs instead (and writes "script").
std::vector<uint8_t> ExtensionGame()
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.initialisers = {code.Add("gml_GlobalScript_init", R"(
        push.s "results.txt"
        conv.s.v
        call.i @file_text_open_write 1
        pop.v.v global.100000)")};
    const int32_t script = code.Add("gml_Script_scr_init", WriteLine("push.s \"script\"\nconv.s.v"));
    game.scripts = {gamedata::Script{"scr_init", static_cast<uint32_t>(script)}};
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    WriteLine("push.d 3\nconv.d.v\npush.d 2\nconv.d.v\ncall.i @my_add 2") +
                                        WriteLine("push.s \"b\"\nconv.s.v\npush.d 7\nconv.d.v\npush.s \"a\"\n"
                                                  "conv.s.v\ncall.i @my_join 3") +
                                        "call.i @game_end 0\npopz.v");
    const int32_t end = code.Add("gml_Object_obj_main_Other_3", R"(
        push.v global.100000
        call.i @file_text_close 1
        popz.v)");
    EXPECT_GE(create, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{3, end}};

    gamedata::ExtensionFileEntry library;
    library.fileName = QS_TEST_EXTENSION;
    library.initName = "ext_init_fn";
    library.finalName = "ext_final_fn";
    library.functions = {ExtensionFunction("ext_init_fn", 1, "ext_init"),
                         ExtensionFunction("ext_final_fn", 2, "ext_final"),
                         ExtensionFunction("my_add", 3, "ext_add", {2, 2}),
                         ExtensionFunction("my_join", 4, "ext_join", {1, 2, 1}, 1),
                         ExtensionFunction("scr_init", 5, "ext_init")};
    gamedata::ExtensionFileEntry scripted;
    scripted.kind = 4;
    scripted.initName = "scr_init";
    gamedata::ExtensionPackageEntry package;
    package.folderName = "pkg";
    package.files = {library, scripted};
    game.extensions = {package};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

TEST(RunExtension, GameCallsLibraryFunctionsAndTheFilesStartAndEndOnceInOrder)
{
    TempFolder dir;
    const ProcessRun run = RunGame(dir, ExtensionGame(), "-headless", QS_RUNNER_PATH,
                                   "QS_TEST_EXTENSION_LOG=" + ShellQuote(dir / "library.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(SavedFile(dir, "results.txt"), "script\r\n5\r\na|7|b\r\n") << run.Describe();
    EXPECT_EQ(dir.Read("library.log"), "init\nfinal\n") << run.Describe();
}

TEST(RunExtension, WithExtCallsNoLibraryCodeRuns)
{
    TempFolder dir;
    const ProcessRun run = RunGame(dir, ExtensionGame(), "-headless -ext", QS_RUNNER_PATH,
                                   "QS_TEST_EXTENSION_LOG=" + ShellQuote(dir / "library.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(SavedFile(dir, "results.txt"), "script\r\n0\r\n0\r\n") << run.Describe();
    EXPECT_EQ(dir.Read("library.log"), "<missing>") << "neither start nor end reached the library";
}

// A buffer's address sent as a text argument reaches the library, which
// writes into the buffer; a pointer that names no live buffer's bytes (made
// with ptr(), or a deleted buffer's address) reaches it as null.
TEST(RunExtension, ABufferAddressReachesTheLibraryAndNoOtherPointerDoes)
{
    using namespace gamecode;
    const std::string fill = Call("external_define", {Text(QS_TEST_EXTENSION), Text("ext_fill"), Number(0),
                                                      Number(0), Number(1), Number(1)});
    auto send = [](const std::string& address) { return Call("external_call", {Var("fill"), address}); };
    const std::string code =
        Set("fill", fill) + Set("b", Call("buffer_create", {Number(16), Number(0), Number(1)})) +
        Show("RESULT buffer ", send(Call("buffer_get_address", {Var("b")}))) +
        Show("RESULT bytes ", Call("buffer_read", {Var("b"), Number(11)})) +
        Show("RESULT made ", send(Call("ptr", {Number(4096)}))) +
        Set("gone", Call("buffer_create", {Number(16), Number(0), Number(1)})) +
        Set("stale", Call("buffer_get_address", {Var("gone")})) + Do("buffer_delete", {Var("gone")}) +
        Show("RESULT deleted ", send(Var("stale"))) + Do("game_end", {});
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* line : {"RESULT buffer 7\n", "RESULT bytes filled\n", "RESULT made -1\n", "RESULT deleted -1\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.Describe();
}

// external_define of a library that cannot be loaded says why: the line
// that says the load failed gives the system's error number and the
// loader's reason, which tell a missing file, a file that is no library and
// a folder apart, and the game's error report follows. An empty name names
// no library (never the running program, whose cos the call would reach).
TEST(RunExtension, ALibraryThatCannotBeLoadedIsReportedWithTheLoadersReason)
{
    using namespace gamecode;
    TempFolder dir;
    dir.Write("notes.so", std::string(200, 'n') + "\n");  // longer than a library's header
    std::filesystem::create_directory(dir / "folder.so");
    const struct {
        std::string path;
        int code;
        const char* reason;  // ends the line
    } cases[] = {{dir / "missing.so", 2, "No such file or directory"},
                 {dir / "notes.so", 8, "invalid ELF header"},
                 {dir / "folder.so", 21, "Is a directory"},
                 {"", 2, "No such file or directory"}};
    std::string code;
    for (const auto& c : cases) {
        const std::string cosine = Call("external_define", {Text(c.path), Text("cos"), Number(0), Number(0), Number(1), Number(0)});
        code += Set("f", cosine) + Show("RESULT " + c.path + " ", SpaceJoined({Var("f"), Call("external_call", {Var("f"), Number(0)})}));
    }
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t result = log.find("RESULT " + c.path + " -1 -1\n");
        EXPECT_NE(result, std::string::npos) << log;
        const std::string head = "\nLoadLibraryA failed with error code " + std::to_string(c.code) + ": " + c.path + ": ";
        const size_t at = log.rfind(head, result);
        ASSERT_NE(at, std::string::npos) << head << "\n" << log;
        const std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
        EXPECT_TRUE(line.ends_with(c.reason)) << line;
        EXPECT_NE(log.substr(at, result - at).find("Error defining an external function."), std::string::npos) << log;
    }
}

// A library name the game may not look up (one that climbs out of the game's
// folders, or leads through a link out of the save area) is never loaded, so
// its start-up code never runs: external_define gives -1 as for a library
// that cannot be loaded, and the log says the name was refused; an extension
// package's file of such a name is refused alike. The same library in the
// save area, and by full path, loads from where it lies.
TEST(RunExtension, ALibraryNameTheGameMayNotLookUpIsNeverLoaded)
{
    namespace fs = std::filesystem;
    using namespace gamecode;
    TempFolder root;
    TempFolder dir(root.Path());
    const std::string area = dir / "save/Game/", outside = root / "outside";
    fs::create_directories(area);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, area + "link");
    for (const std::string& copy : {root / "up.so", outside + "/out.so", area + "kept.so", dir / "full.so"})
        fs::copy_file(QS_TEST_EXTENSION, copy);
    const std::string up = "../up.so";
    const struct {
        std::string name;
        const char* index;
        std::string loadedFrom;  // "" when refused
    } cases[] = {
        {up, "-1", ""},
        {"a/../../up.so", "-1", ""},
        {"link/out.so", "-1", ""},
        {"kept.so", "0", fs::canonical(area + "kept.so")},
        {dir / "full.so", "1", fs::canonical(dir / "full.so")},
    };
    std::string code;
    for (const auto& c : cases)
        code += Show("RESULT " + c.name + " ", Call("external_define", {Text(c.name), Text("ext_zero"), Number(0),
                                                                        Number(0), Number(0)}));
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         code + Show("RESULT package ", Call("pkg_zero", {})) + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    gamedata::ExtensionFileEntry library;
    library.fileName = up;
    library.functions = {ExtensionFunction("pkg_zero", 1, "ext_zero")};
    gamedata::ExtensionPackageEntry package;
    package.folderName = "pkg";
    package.files = {library};
    game.extensions = {package};

    // Both logs in one file: each refusal stands before the result it gave.
    const std::string logs = ShellQuote(dir / "out.log");
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game),
                                   "-headless -output " + logs + " -debugoutput " + logs, QS_RUNNER_PATH,
                                   "QS_TEST_EXTENSION_LOADS=" + ShellQuote(dir / "loads.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    std::string loads;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t result = log.find("RESULT " + c.name + " " + c.index + "\n");
        ASSERT_NE(result, std::string::npos) << log;
        if (c.loadedFrom.empty()) {
            const std::string line = "Error! not allowing lookup of filename '" + c.name + "'\n";
            EXPECT_NE(log.rfind(line, result), std::string::npos) << log;
        } else {
            loads += c.loadedFrom + "\n";
        }
    }
    EXPECT_NE(log.find("RESULT package 0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("LoadLibraryA failed"), std::string::npos) << "a refused name is not tried";
    EXPECT_EQ(dir.Read("loads.log"), loads) << "only the libraries in the game's reach ran their start-up code";
}

TEST(RunExtension, ProfileDumpWithIntervalZeroWritesOneReportAtTheEnd)
{
    // The step and draw events both call string(): two nodes of the call
    // tree, one row of the report. The third step ends the game.
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000");
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", "push.d 1\nconv.d.v\ncall.i @string 1\npopz.v\n" +
                                                                     testgames::FromStep(3, "call.i @game_end 0\npopz.v"));
    const int32_t draw = game.code.Add("gml_Object_obj_main_Draw_0", "push.d 2\nconv.d.v\ncall.i @string 1\npopz.v");
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    game.events[8] = {{0, draw}};

    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -profiledump profile.txt 0");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string report = SavedFile(dir, "profile.txt");
    ASSERT_NE(report, "<missing>") << run.Describe();
    EXPECT_EQ(report.rfind(dir / "game.win" + " (Linux)\n\n", 0), 0u) << report;
    EXPECT_NE(report.find("\nFrame Count:                   2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nCALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"),
              std::string::npos)
        << report;
    for (const char* row : {"gml_Object_obj_main_Step_0 ", "gml_Object_obj_main_Draw_0 ", "[DoAStep] ", "string "}) {
        const size_t at = report.find(std::string("\n") + row);
        EXPECT_NE(at, std::string::npos) << row << "\n" << report;
        EXPECT_EQ(report.find(std::string("\n") + row, at + 1), std::string::npos) << "one row for " << row;
    }
}


// A report asked for under a folder that does not exist is written there, the
// folder made; one asked for in the temporary-files folder outlives the run.
TEST(RunExtension, ProfileDumpIsWrittenWhereAskedAndKept)
{
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", "call.i @game_end 0\npopz.v");
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    TempFolder dir;
    const struct {
        std::string option;
        const char* written;  // in dir
    } cases[] = {
        {"reports/deep/profile.txt", "reports/deep/profile.txt"},
        {dir / "tmp/profile.txt", "tmp/profile.txt"},
    };
    std::filesystem::create_directories(dir / "tmp");
    for (const auto& c : cases) {
        const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game),
                                       "-headless -profiledump " + ShellQuote(c.option) + " 0", QS_RUNNER_PATH,
                                       "TMPDIR=" + ShellQuote(dir / "tmp"));
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        const std::string report = dir.Read(c.written);
        EXPECT_EQ(report.rfind(dir / "game.win" + " (Linux)\n", 0), 0u) << c.option << ": " << report;
    }
}

}  // namespace QS_FILE_ID
