// Every writer of the save area and its reader, through quillstep_plain, with
// the save area, the game file and the current folder laid out as users have
// them: one run writes, a second run of the same game reads back, and each
// file must lie once, at its name in the save area.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;

std::string Text(const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\n";
}

std::string Number(int value)
{
    return "push.d " + std::to_string(value) + "\nconv.d.v\n";
}

std::string Var(const std::string& name)
{
    return "push.v global.$" + name + "\n";
}

// A call whose arguments are pushed last first; its result stays on the stack.
std::string Call(const std::string& function, const std::vector<std::string>& args)
{
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it;
    return code + "call.i @" + function + " " + std::to_string(args.size()) + "\n";
}

std::string Do(const std::string& function, const std::vector<std::string>& args)
{
    return Call(function, args) + "popz.v\n";
}

std::string Set(const std::string& name, const std::string& value)
{
    return value + "pop.v.v global.$" + name + "\n";
}

// One writer and its reader. The writing run runs write in its create event
// and ends once every case's file exists (high scores are written as the
// game ends); the reading run runs readStart in its create event (a saved
// game loads between steps) and read in its third step, then prints
// "RESULT <id>:" and the value of result.
struct Case {
    std::string id, file;  // the file's name in the save area
    std::string write, readStart, read, result, expected;
    bool writtenAtEnd = false;
};

std::vector<Case> Cases(const std::string& url)
{
    const std::string readText = Set("f", Call("file_text_open_read", {Text("%")})) +
                                 Set("r_%", Call("file_text_read_string", {Var("f")})) +
                                 Do("file_text_close", {Var("f")});
    auto textReader = [&](const std::string& file, const std::string& id) {
        std::string code = readText;
        code.replace(code.find('%'), 1, file);
        code.replace(code.find('%'), 1, id);
        return code;
    };
    auto spriteWidth = [](const std::string& file, const std::string& id) {
        return Set("s", Call("sprite_add", {Text(file), Number(1), Number(0), Number(0), Number(0), Number(0)})) +
               Set("r_" + id, Call("sprite_get_width", {Var("s")}));
    };
    return {
        {"text", "notes/t.txt",
         Set("f", Call("file_text_open_write", {Text("notes/t.txt")})) +
             Do("file_text_write_string", {Var("f"), Text("hello")}) + Do("file_text_close", {Var("f")}),
         "", textReader("notes/t.txt", "text"), Var("r_text"), "hello"},
        {"binary", "b.bin",
         Set("f", Call("file_bin_open", {Text("b.bin"), Number(1)})) +
             Do("file_bin_write_byte", {Var("f"), Number(65)}) + Do("file_bin_close", {Var("f")}),
         "",
         Set("f", Call("file_bin_open", {Text("b.bin"), Number(0)})) +
             Set("r_binary", Call("file_bin_read_byte", {Var("f")})) + Do("file_bin_close", {Var("f")}),
         Var("r_binary"), "65"},
        {"buffer", "buf/u8.dat",
         Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
             Do("buffer_write", {Var("b"), Number(1), Number(66)}) + Do("buffer_save", {Var("b"), Text("buf/u8.dat")}),
         "",
         Set("b", Call("buffer_load", {Text("buf/u8.dat")})) + Set("r_buffer", Call("buffer_read", {Var("b"), Number(1)})),
         Var("r_buffer"), "66"},
        {"ini", "settings.ini",
         Do("ini_open", {Text("settings.ini")}) + Do("ini_write_string", {Text("s"), Text("k"), Text("v")}) +
             Do("ini_close", {}),
         "",
         Do("ini_open", {Text("settings.ini")}) +
             Set("r_ini", Call("ini_read_string", {Text("s"), Text("k"), Text("none")})) + Do("ini_close", {}),
         Var("r_ini"), "v"},
        // The saved game holds g = 5; the reading run sets 9 and loads it.
        {"game", "save.dat", Set("g", Number(5)) + Do("game_save", {Text("save.dat")}),
         Set("g", Number(9)) + Do("game_load", {Text("save.dat")}), "", Var("g"), "5"},
        {"highscore", "hiscore.dat", Do("highscore_add", {Text("ann"), Number(77)}), "",
         Set("r_highscore", Call("highscore_value", {Number(1)})), Var("r_highscore"), "77", true},
        {"secure", "secure/map.dat",
         Set("m", Call("ds_map_create", {})) + Do("ds_map_add", {Var("m"), Text("k"), Text("sv")}) +
             Do("ds_map_secure_save", {Var("m"), Text("secure/map.dat")}),
         "",
         Set("m", Call("ds_map_secure_load", {Text("secure/map.dat")})) +
             Set("r_secure", Call("ds_map_find_value", {Var("m"), Text("k")})),
         Var("r_secure"), "sv"},
        {"http", "web/got.txt", Do("http_get_file", {Text(url), Text("web/got.txt")}), "",
         textReader("web/got.txt", "http"), Var("r_http"), "served"},
        // The archive lies beside the game file.
        {"zip", "unz/inner/z.txt", Do("zip_unzip", {Text("pack.zip"), Text("unz")}), "",
         textReader("unz/inner/z.txt", "zip"), Var("r_zip"), "zipped"},
        {"screen", "shots/screen.png", Do("screen_save", {Text("shots/screen.png")}), "",
         spriteWidth("shots/screen.png", "screen"), Var("r_screen"), "640"},
        {"surface", "surf.png",
         Set("sf", Call("surface_create", {Number(8), Number(4)})) + Do("surface_save", {Var("sf"), Text("surf.png")}),
         "", spriteWidth("surf.png", "surface"), Var("r_surface"), "8"},
    };
}

// The writing run (QS_PHASE=write) and the reading run (read) of all cases.
std::vector<uint8_t> SaveAreaGame(const std::vector<Case>& cases)
{
    std::string write, readStart, read, print, written = Number(0);
    int awaited = 0;
    for (const Case& c : cases) {
        write += c.write;
        readStart += c.readStart;
        read += c.read;
        print += Do("show_debug_message", {Text("RESULT " + c.id + ":") + c.result + "call.i @string 1\nadd.v.v\n"});
        if (!c.writtenAtEnd) {
            written += Call("file_exists", {Text(c.file)}) + "add.v.v\n";
            ++awaited;
        }
    }
    written += Number(awaited) + "set.v.v eq\n";
    const std::string reading = Call("environment_get_variable", {Text("QS_PHASE")}) + Text("read") + "set.v.v eq\n";
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.initialisers = {code.Add("gml_GlobalScript_init", Set("n", Number(0)))};
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    reading + "bt read\n" + write + "b done\nread:\n" + readStart + "done:\n");
    // Steps count in n; a run that never gets there ends after 5000 steps.
    const int32_t step = code.Add("gml_Object_obj_main_Step_0",
                                  Set("n", Var("n") + Number(1) + "add.v.v\n") + Var("n") + Number(5000) +
                                      "set.v.v gt\nbf going\n" + Do("show_debug_message", {Text("RESULT timeout")}) +
                                      Do("game_end", {}) + "b out\ngoing:\n" + reading + "bf writing\n" + Var("n") +
                                      Number(3) + "set.v.v eq\nbf out\n" + read + print + Do("game_end", {}) +
                                      "b out\nwriting:\n" + written + "bf out\n" + Do("game_end", {}) + "out:\n");
    EXPECT_GE(step, 0) << code.Error();
    EXPECT_GE(create, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    return testgames::WriteBytecodeGame(game);
}

// Where the current folder, the game file and the user data folder (which
// holds the save area) lie, below one temporary folder. With home set the
// runner gets HOME and no XDG_DATA_HOME, and the data folder is the default
// below home; otherwise XDG_DATA_HOME names it.
struct Layout {
    const char* name;
    std::string cwd, gameFolder, home, dataFolder;
};

const Layout kLayouts[] = {
    // Started from the home folder with the default save area ~/.local/share.
    {"FromHome", "h", "h/games/g", "h", "h/.local/share"},
    // The game file in the home folder, started from there.
    {"GameInHome", "h", "h", "h", "h/.local/share"},
    {"DataFolderBelowCurrent", "w", "g", "", "w/data"},
    {"GameFolderAboveSaveArea", "c", "g", "", "g/data"},
    {"FoldersApart", "c", "g", "", "x"},
};

void MakeArchive(const std::string& path, const std::string& name, const std::string& content)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(zip), 0);
}

struct SaveAreaLayouts : ::testing::TestWithParam<Layout> {};
}  // namespace

TEST_P(SaveAreaLayouts, EveryWriterLandsOnceWhereItsReaderFindsIt)
{
    const Layout& layout = GetParam();
    TempFolder dir;
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse response;
        response.body = "served";
        return response;
    });
    const std::vector<Case> cases = Cases(server.Url("/file"));
    for (const std::string& folder : {layout.cwd, layout.gameFolder}) fs::create_directories(dir / folder);
    const std::string game = dir / (layout.gameFolder + "/game.win");
    ASSERT_TRUE(gamedata::WriteFile(game, SaveAreaGame(cases)));
    MakeArchive(dir / (layout.gameFolder + "/pack.zip"), "inner/z.txt", "zipped");
    // The default save area is what the user's HOME gives when XDG_DATA_HOME is unset.
    const std::string environment =
        (layout.home.empty() ? "env XDG_DATA_HOME=" + ShellQuote(dir / layout.dataFolder)
                             : "env -u XDG_DATA_HOME HOME=" + ShellQuote(dir / layout.home)) +
        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null";
    // Each run's log lies beside the temporary folder's layout, not in it.
    TempFolder logs;
    auto run = [&](const std::string& phase) {
        ProcessRun done = RunProcess("cd " + ShellQuote(dir / layout.cwd) + " && " + environment + " QS_PHASE=" +
                                     phase + " " + ShellQuote(QS_RUNNER_PATH) + " -headless -game " +
                                     ShellQuote(game) + " -output " + ShellQuote(logs / phase));
        done.output += logs.Read(phase);
        return done;
    };
    const ProcessRun writing = run("write");
    ASSERT_EQ(writing.exitCode, 0) << writing.Describe();
    const ProcessRun reading = run("read");
    EXPECT_EQ(reading.exitCode, 0) << reading.Describe();

    const std::string saveArea = dir / (layout.dataFolder + "/Game/");
    for (const Case& c : cases) {
        EXPECT_NE(reading.output.find("RESULT " + c.id + ":" + c.expected + "\n"), std::string::npos)
            << c.id << "\n" << writing.Describe() << reading.Describe();
        EXPECT_TRUE(fs::is_regular_file(saveArea + c.file)) << c.id << ": " << saveArea + c.file;
        // Nothing lands anywhere else: no nested copy, nothing beside the game.
        const std::string base = fs::path(c.file).filename();
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
            if (entry.path().filename() == base) {
                EXPECT_EQ(entry.path().string(), saveArea + c.file) << c.id << ": a copy elsewhere";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveAreaLayouts, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Something outside the game put links into its save area: link_dir leads to
// a folder outside, link_file to a file outside, tree/out is a link inside a
// real folder. No write, delete, rename or folder removal may reach outside.
TEST(SaveAreaLinks, NoWriterOrRemoverFollowsALinkOutOfTheSaveArea)
{
    TempFolder dir;
    const std::string area = dir / "save/Game/", outside = dir / "outside";
    fs::create_directories(outside + "/victim_dir");
    fs::create_directories(area + "tree");
    dir.Write("outside/victim_dir/keep.txt", "keep");
    dir.Write("outside/keep.txt", "keep");
    dir.Write("save/Game/inside.txt", "inside");
    fs::create_directory_symlink(outside, area + "link_dir");
    fs::create_symlink(outside + "/keep.txt", area + "link_file");
    fs::create_directory_symlink(outside + "/victim_dir", area + "tree/out");

    testgames::BytecodeGameParts game;
    const std::string code =
        Do("directory_destroy", {Text("link_dir/victim_dir")}) + Do("directory_destroy", {Text("link_dir")}) +
        Do("file_delete", {Text("link_dir/keep.txt")}) + Do("file_delete", {Text("link_file")}) +
        Do("directory_create", {Text("link_dir/made")}) +
        Do("file_rename", {Text("inside.txt"), Text("link_dir/moved.txt")}) +
        Do("file_copy", {Text("inside.txt"), Text("link_dir/copy.txt")}) +
        Set("f", Call("file_text_open_write", {Text("link_dir/new.txt")})) +
        Do("file_text_write_string", {Var("f"), Text("x")}) + Do("file_text_close", {Var("f")}) +
        Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
        Do("buffer_save", {Var("b"), Text("link_dir/b.dat")}) + Do("ini_open", {Text("link_dir/x.ini")}) +
        Do("ini_write_string", {Text("s"), Text("k"), Text("v")}) + Do("ini_close", {}) +
        Do("game_save", {Text("link_dir/save.dat")}) + Do("directory_destroy", {Text("tree")}) +
        Do("show_debug_message", {Text("RESULT:") + Call("file_exists", {Text("link_dir/keep.txt")}) +
                                  "call.i @string 1\nadd.v.v\n"}) +
        Do("game_end", {});
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code);
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder logs;
    ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                        "-headless -output " + ShellQuote(logs / "out.log") + " -debugoutput " +
                                            ShellQuote(logs / "debug.log"));
    run.output += logs.Read("out.log") + logs.Read("debug.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("RESULT:0\n"), std::string::npos) << "a read through the link is refused too\n"
                                                                 << run.Describe();
    EXPECT_NE(run.output.find("Error! not allowing save with filename '" + area + "link_dir/victim_dir'"),
              std::string::npos)
        << run.Describe();
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{outside + "/keep.txt", outside + "/victim_dir",
                                                outside + "/victim_dir/keep.txt"}));
    EXPECT_EQ(dir.Read("outside/keep.txt"), "keep");
    EXPECT_EQ(dir.Read("save/Game/inside.txt"), "inside");
    // The folder that held a link is gone; the link went with it, not its target.
    EXPECT_FALSE(fs::exists(area + "tree"));
    EXPECT_TRUE(fs::is_symlink(area + "link_dir"));
}

}  // namespace QS_FILE_ID
