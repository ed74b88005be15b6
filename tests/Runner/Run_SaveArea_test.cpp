// Every writer of the save area and its reader, through quillstep_plain, with
// the save area, the game file and the current folder laid out as users have
// them: one run writes, a second run of the same game reads back, and each
// file must lie once, at its name in the save area. The temporary-files
// folder, whose full paths are the game's too, is tried with every built-in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"
#include "support/OtherUser.h"
#include "support/ProcessRun.h"
#include "support/SmallDisk.h"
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
// and ends once every case's file exists and the HTTP request has answered
// (high scores are written as the game ends); the reading run runs readStart
// in its create event (a saved game loads between steps) and read in its
// third step, then prints "RESULT <id>:" and the value of result. The
// rewriting run runs rewrite, which writes other bytes over the file and,
// when the built-in has a result, leaves it in global s_<id>; it prints
// "SAVED <id>:" and that value, which is failed when the save cannot be made.
struct Case {
    std::string id, file;  // the file's name in the save area
    std::string write, readStart, read, result, expected;
    bool writtenAtEnd = false;
    std::string rewrite, failed = {};
};

// The HTTP server's reply to each path of the cases' requests.
std::string Served(const std::string& target)
{
    return target == "/other" ? "other reply" : "served";
}

std::vector<Case> Cases(const std::string& url, const std::string& otherUrl)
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
         "", textReader("notes/t.txt", "text"), Var("r_text"), "hello", false,
         Set("f", Call("file_text_open_write", {Text("notes/t.txt")})) +
             Do("file_text_write_string", {Var("f"), Text("changed")}) + Do("file_text_close", {Var("f")})},
        {"binary", "b.bin",
         Set("f", Call("file_bin_open", {Text("b.bin"), Number(1)})) +
             Do("file_bin_write_byte", {Var("f"), Number(65)}) + Do("file_bin_close", {Var("f")}),
         "",
         Set("f", Call("file_bin_open", {Text("b.bin"), Number(0)})) +
             Set("r_binary", Call("file_bin_read_byte", {Var("f")})) + Do("file_bin_close", {Var("f")}),
         Var("r_binary"), "65", false,
         Set("f", Call("file_bin_open", {Text("b.bin"), Number(1)})) +
             Do("file_bin_write_byte", {Var("f"), Number(66)}) + Do("file_bin_write_byte", {Var("f"), Number(67)}) +
             Do("file_bin_close", {Var("f")})},
        {"buffer", "buf/u8.dat",
         Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
             Do("buffer_write", {Var("b"), Number(1), Number(66)}) + Do("buffer_save", {Var("b"), Text("buf/u8.dat")}),
         "",
         Set("b", Call("buffer_load", {Text("buf/u8.dat")})) + Set("r_buffer", Call("buffer_read", {Var("b"), Number(1)})),
         Var("r_buffer"), "66", false,
         Set("b", Call("buffer_create", {Number(2), Number(1), Number(1)})) +
             Do("buffer_write", {Var("b"), Number(1), Number(67)}) +
             Set("s_buffer", Call("buffer_save", {Var("b"), Text("buf/u8.dat")})),
         "-1"},
        {"ini", "settings.ini",
         Do("ini_open", {Text("settings.ini")}) + Do("ini_write_string", {Text("s"), Text("k"), Text("v")}) +
             Do("ini_close", {}),
         "",
         Do("ini_open", {Text("settings.ini")}) +
             Set("r_ini", Call("ini_read_string", {Text("s"), Text("k"), Text("none")})) + Do("ini_close", {}),
         Var("r_ini"), "v", false,
         Do("ini_open", {Text("settings.ini")}) + Do("ini_write_string", {Text("s"), Text("k"), Text("w")}) +
             Do("ini_close", {})},
        // The saved game holds g = 5; the reading run sets 9 and loads it.
        {"game", "save.dat", Set("g", Number(5)) + Do("game_save", {Text("save.dat")}),
         Set("g", Number(9)) + Do("game_load", {Text("save.dat")}), "", Var("g"), "5", false,
         Set("g", Number(6)) + Do("game_save", {Text("save.dat")})},
        {"highscore", "hiscore.dat", Do("highscore_add", {Text("ann"), Number(77)}), "",
         Set("r_highscore", Call("highscore_value", {Number(1)})), Var("r_highscore"), "77", true,
         Do("highscore_add", {Text("bob"), Number(99)})},
        {"secure", "secure/map.dat",
         Set("m", Call("ds_map_create", {})) + Do("ds_map_add", {Var("m"), Text("k"), Text("sv")}) +
             Do("ds_map_secure_save", {Var("m"), Text("secure/map.dat")}),
         "",
         Set("m", Call("ds_map_secure_load", {Text("secure/map.dat")})) +
             Set("r_secure", Call("ds_map_find_value", {Var("m"), Text("k")})),
         Var("r_secure"), "sv", false,
         Set("m", Call("ds_map_create", {})) + Do("ds_map_add", {Var("m"), Text("k"), Text("tv")}) +
             Set("s_secure", Call("ds_map_secure_save", {Var("m"), Text("secure/map.dat")})),
         "-1"},
        {"http", "web/got.txt", Do("http_get_file", {Text(url), Text("web/got.txt")}), "",
         textReader("web/got.txt", "http"), Var("r_http"), "served", false,
         // A request that cannot start has no answer to wait for.
         Set("s_http", Call("http_get_file", {Text(otherUrl), Text("web/got.txt")})) + Var("s_http") + Number(0) +
             "set.v.v lt\nbf started\n" + Set("http_done", Number(1)) + "started:\n"},
        // The archives lie beside the game file.
        // The request's own result says only that it started.
        {"zip", "unz/inner/z.txt", Do("zip_unzip", {Text("pack.zip"), Text("unz")}), "",
         textReader("unz/inner/z.txt", "zip"), Var("r_zip"), "zipped", false,
         Set("s_zip", Call("zip_unzip", {Text("other.zip"), Text("unz")})), "0"},
        {"screen", "shots/screen.png", Do("screen_save", {Text("shots/screen.png")}), "",
         spriteWidth("shots/screen.png", "screen"), Var("r_screen"), "640", false,
         Do("screen_save", {Text("shots/screen.png")})},
        {"surface", "surf.png",
         Set("sf", Call("surface_create", {Number(8), Number(4)})) + Do("surface_save", {Var("sf"), Text("surf.png")}),
         "", spriteWidth("surf.png", "surface"), Var("r_surface"), "8", false,
         Set("sf", Call("surface_create", {Number(16), Number(4)})) +
             Do("surface_save", {Var("sf"), Text("surf.png")})},
    };
}

std::string Print(const std::string& label, const std::string& value)
{
    return Do("show_debug_message", {Text(label) + value + "call.i @string 1\nadd.v.v\n"});
}

std::string PhaseIs(const std::string& phase)
{
    return Call("environment_get_variable", {Text("QS_PHASE")}) + Text(phase) + "set.v.v eq\n";
}

// The writing run (QS_PHASE=write), the reading run (read) and the rewriting
// run (rewrite) of all cases. The HTTP answer sets http_done.
std::vector<uint8_t> SaveAreaGame(const std::vector<Case>& cases)
{
    std::string write, readStart, read, rewrite, print, printSaved, written = Var("http_done");
    int awaited = 1;
    for (const Case& c : cases) {
        write += c.write;
        readStart += c.readStart;
        read += c.read;
        rewrite += c.rewrite;
        print += Print("RESULT " + c.id + ":", c.result);
        if (!c.failed.empty()) printSaved += Print("SAVED " + c.id + ":", Var("s_" + c.id));
        if (!c.writtenAtEnd) {
            written += Call("file_exists", {Text(c.file)}) + "add.v.v\n";
            ++awaited;
        }
    }
    written += Number(awaited) + "set.v.v eq\n";
    const std::string reading = PhaseIs("read");
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.initialisers = {code.Add("gml_GlobalScript_init", Set("n", Number(0)) + Set("http_done", Number(0)))};
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    reading + "bt read\n" + PhaseIs("rewrite") + "bt rewrite\n" + write +
                                        "b done\nrewrite:\n" + rewrite + "b done\nread:\n" + readStart +
                                        "done:\n");
    // A rewritten file that cannot be saved may fail the request at once.
    const int32_t answered = code.Add("gml_Object_obj_main_Other_62", Set("http_done", Number(1)));
    const std::string rewritten = Var("n") + Number(3) + "set.v.v ge\nbf out\n" + Var("http_done") + Number(1) +
                                  "set.v.v eq\nbf out\n";
    // Steps count in n; a run that never gets there ends after 5000 steps.
    const int32_t step = code.Add("gml_Object_obj_main_Step_0",
                                  Set("n", Var("n") + Number(1) + "add.v.v\n") + Var("n") + Number(5000) +
                                      "set.v.v gt\nbf going\n" + Do("show_debug_message", {Text("RESULT timeout")}) +
                                      Do("game_end", {}) + "b out\ngoing:\n" + reading + "bf notreading\n" +
                                      Var("n") + Number(3) + "set.v.v eq\nbf out\n" + read + print +
                                      Do("game_end", {}) + "b out\nnotreading:\n" + PhaseIs("rewrite") +
                                      "bf writing\n" + rewritten + printSaved + Do("game_end", {}) +
                                      "b out\nwriting:\n" + written + "bf out\n" + Do("game_end", {}) + "out:\n");
    EXPECT_GE(step, 0) << code.Error();
    EXPECT_GE(create, 0) << code.Error();
    EXPECT_GE(answered, 0) << code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    game.events[7] = {{62, answered}};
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
    // Longer than 2,048 bytes, as Linux allows paths of 4,095.
    {"LongPath", "c", "g", "", "x/" + std::string(120, 'p') + [] {
         std::string folders;
         for (int i = 0; i < 18; ++i) folders += "/" + std::string(120, 'a' + i);
         return folders;
     }()},
};
const Layout& kFoldersApart = kLayouts[4];

void MakeArchive(const std::string& path, const std::string& name, const std::string& content)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(zip), 0);
}

// The game of every case below a temporary folder as the layout places it,
// its archives beside it, and its runs; the HTTP server answers Served.
struct SaveAreaRuns {
    explicit SaveAreaRuns(const Layout& where) : layout(where)
    {
        for (const std::string& folder : {layout.cwd, layout.gameFolder}) fs::create_directories(dir / folder);
        game = dir / (layout.gameFolder + "/game.win");
        EXPECT_TRUE(gamedata::WriteFile(game, SaveAreaGame(cases)));
        MakeArchive(dir / (layout.gameFolder + "/pack.zip"), "inner/z.txt", "zipped");
        MakeArchive(dir / (layout.gameFolder + "/other.zip"), "inner/z.txt", "zipped again");
    }

    // One run of the phase; prefix runs in its shell first, and the log goes
    // to log when it is set.
    ProcessRun Run(const std::string& phase, const std::string& prefix = "", const std::string& log = "") const
    {
        // The default save area is what the user's HOME gives when XDG_DATA_HOME is unset.
        const std::string environment =
            (layout.home.empty() ? "env XDG_DATA_HOME=" + ShellQuote(dir / layout.dataFolder)
                                 : "env -u XDG_DATA_HOME HOME=" + ShellQuote(dir / layout.home)) +
            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null";
        // Each run's log lies beside the temporary folder's layout, not in it.
        const std::string logFile = ShellQuote(log.empty() ? logs / phase : log);
        ProcessRun done = RunProcess(prefix + "cd " + ShellQuote(dir / layout.cwd) + " && " + environment +
                                     " QS_PHASE=" + phase + " " + ShellQuote(QS_RUNNER_PATH) + " -headless -game " +
                                     ShellQuote(game) + " -output " + logFile + " -debugoutput " + logFile);
        done.output += logs.Read(phase);
        return done;
    }

    std::string SaveArea() const { return dir / (layout.dataFolder + "/Game/"); }

    Layout layout;
    TempFolder dir, logs;
    HttpTestServer server{[](const HttpTestRequest& request) {
        HttpTestResponse response;
        response.body = Served(request.target);
        return response;
    }};
    std::vector<Case> cases = Cases(server.Url("/file"), server.Url("/other"));
    std::string game;
};

struct SaveAreaLayouts : ::testing::TestWithParam<Layout> {};
}  // namespace

TEST_P(SaveAreaLayouts, EveryWriterLandsOnceWhereItsReaderFindsIt)
{
    const SaveAreaRuns game(GetParam());
    const ProcessRun writing = game.Run("write");
    ASSERT_EQ(writing.exitCode, 0) << writing.Describe();
    const ProcessRun reading = game.Run("read");
    EXPECT_EQ(reading.exitCode, 0) << reading.Describe();

    const std::string saveArea = game.SaveArea();
    for (const Case& c : game.cases) {
        EXPECT_NE(reading.output.find("RESULT " + c.id + ":" + c.expected + "\n"), std::string::npos)
            << c.id << "\n" << writing.Describe() << reading.Describe();
        EXPECT_TRUE(fs::is_regular_file(saveArea + c.file)) << c.id << ": " << saveArea + c.file;
        // Nothing lands anywhere else: no nested copy, nothing beside the game.
        const std::string base = fs::path(c.file).filename();
        for (const auto& entry : fs::recursive_directory_iterator(game.dir.Path())) {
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

namespace {
// What keeps the rewriting run from saving: a full or a read-only disk.
enum class Broken { Full, ReadOnly };

std::string FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return f ? std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()) : "<missing>";
}

// The temporaries of unfinished saves below folder.
std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".qssave") != std::string::npos) found.push_back(entry.path());
    return found;
}

// Waits (up to 20 s) until the process that made each temporary has ended
// (a zombie has): a killed process takes a moment to end.
void AwaitTheirMakers(const std::vector<std::string>& temporaries)
{
    for (const std::string& path : temporaries) {
        const std::string name = fs::path(path).filename();
        const size_t dash = name.rfind('-'), dot = name.rfind('.', dash);
        const std::string stat = "/proc/" + name.substr(dot + 1, dash - dot - 1) + "/stat";
        for (int i = 0; i < 2000; ++i) {
            const std::string text = FileBytes(stat);
            const size_t end = text.rfind(')');
            if (text == "<missing>" || (end != std::string::npos && text.compare(end, 3, ") Z") == 0)) break;
            usleep(10 * 1000);
        }
    }
}

struct SaveAreaBrokenDisk : ::testing::TestWithParam<Broken> {};
}  // namespace

// Every writer rewrites a file saved before, on a disk that takes nothing:
// the old file stays whole, a built-in with a result says the save failed,
// and the log names every file and why.
TEST_P(SaveAreaBrokenDisk, ASaveThatCannotBeMadeKeepsTheOldFileAndSaysSo)
{
    const SaveAreaRuns game(kFoldersApart);
    const SmallDisk disk(game.dir / kFoldersApart.dataFolder);
    if (!disk.mounted && GetParam() == Broken::ReadOnly) GTEST_SKIP() << "a read-only file system needs a mount (root)";
    const ProcessRun writing = game.Run("write");
    ASSERT_EQ(writing.exitCode, 0) << writing.Describe();
    const std::string saveArea = game.SaveArea();
    std::vector<std::string> before;
    for (const Case& c : game.cases) before.push_back(FileBytes(saveArea + c.file));

    std::string prefix, log;
    if (GetParam() == Broken::ReadOnly) {
        ASSERT_TRUE(disk.MakeReadOnly());
    } else if (disk.mounted) {
        disk.Fill();
    } else {
        // Without a mount: no file may grow past 0 bytes, and a write past the
        // limit fails (EFBIG) instead of ending the process. The log goes
        // through the pipe, which the limit does not bind.
        prefix = "trap '' XFSZ; ulimit -f 0; ";
        log = "/dev/stdout";
    }
    const ProcessRun rewriting = game.Run("rewrite", prefix, log);
    EXPECT_EQ(rewriting.exitCode, 0) << rewriting.Describe();
    for (size_t i = 0; i < game.cases.size(); ++i) {
        const Case& c = game.cases[i];
        EXPECT_EQ(FileBytes(saveArea + c.file), before[i]) << c.id;
        if (!c.failed.empty()) {
            EXPECT_NE(rewriting.output.find("SAVED " + c.id + ":" + c.failed + "\n"), std::string::npos)
                << c.id << "\n" << rewriting.Describe();
        }
        // An archive that does not fit the disk's free space is refused whole.
        const bool refused = c.id == "zip" && rewriting.output.find(".zip not unpacked:") != std::string::npos;
        EXPECT_TRUE(refused || rewriting.output.find("could not save '" + saveArea + c.file + "'") != std::string::npos)
            << c.id << "\n" << rewriting.Describe();
    }
    EXPECT_EQ(Temporaries(saveArea), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Disks, SaveAreaBrokenDisk, ::testing::Values(Broken::Full, Broken::ReadOnly),
                         [](const ::testing::TestParamInfo<Broken>& info) {
                             return std::string(info.param == Broken::Full ? "Full" : "ReadOnly");
                         });

// Every file the game saves is a hard link to a file outside the save area:
// each save replaces the link and leaves the outside file as it was.
TEST(SaveAreaLinks, AHardLinkIsReplacedNotWrittenThrough)
{
    const SaveAreaRuns game(kFoldersApart);
    const std::string saveArea = game.SaveArea(), outside = game.dir / "outside/";
    fs::create_directories(outside);
    for (const Case& c : game.cases) {
        fs::create_directories(fs::path(saveArea + c.file).parent_path());
        game.dir.Write("outside/" + c.id, "outside");
        fs::permissions(outside + c.id, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_hard_link(outside + c.id, saveArea + c.file);
    }
    const ProcessRun writing = game.Run("write");
    ASSERT_EQ(writing.exitCode, 0) << writing.Describe();
    for (const Case& c : game.cases) {
        EXPECT_EQ(FileBytes(outside + c.id), "outside") << c.id;
        EXPECT_NE(FileBytes(saveArea + c.file), "outside") << c.id << "\n" << writing.Describe();
        EXPECT_EQ(fs::hard_link_count(saveArea + c.file), 1u) << c.id;
        // The new file keeps the mode of the one it replaced.
        EXPECT_EQ(fs::status(saveArea + c.file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << c.id;
    }
}

// A game saves big.dat again and again, in turn all ones and all twos, and
// is killed at random moments: the file is always one whole save, and the
// temporaries of killed saves are cleared when the game starts again.
TEST(SaveAreaKills, AKilledSaveLeavesTheOldOrTheNewFileNeverATornOne)
{
    constexpr int kSize = 1 << 20, kKills = 6;
    // Filled once: the steps do nothing but save.
    std::string create = PhaseIs("end") + "bf saving\n" + Do("game_end", {}) + "saving:\n", step;
    for (int value = 1; value <= 2; ++value) {
        const std::string buffer = "b" + std::to_string(value);
        create += Set(buffer, Call("buffer_create", {Number(kSize), Number(0), Number(1)})) +
                  Do("buffer_fill", {Var(buffer), Number(0), Number(1), Number(value), Number(kSize)});
    }
    for (int save = 0; save < 16; ++save) {
        step += Do("buffer_save", {Var(save % 2 ? "b2" : "b1"), Text("big.dat")}) +
                Set("k", Var("k") + Number(1) + "add.v.v\n") + Print("SAVED ", Var("k"));
    }
    testgames::BytecodeGameParts parts;
    testgames::CodeBuilder& code = parts.code;
    parts.initialisers = {code.Add("gml_GlobalScript_init", Set("k", Number(0)))};
    const int32_t created = code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t saves = code.Add("gml_Object_obj_main_Step_0", step);
    ASSERT_GE(created, 0) << code.Error();
    ASSERT_GE(saves, 0) << code.Error();
    parts.events[0] = {{0, created}};
    parts.events[3] = {{0, saves}};
    TempFolder dir, logs;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(parts)));
    auto run = [&](const std::string& phase, const ProcessWait& wait) {
        return RunProcess("cd " + ShellQuote(dir.Path()) + " && env XDG_DATA_HOME=" + ShellQuote(dir / "data") +
                              " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null QS_PHASE=" + phase +
                              " " + ShellQuote(QS_RUNNER_PATH) + " -headless -game " + ShellQuote(dir / "game.win") +
                              " -output " + ShellQuote(logs / "log"),
                          wait);
    };
    const std::string saveArea = dir / "data/Game/";
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < kKills; ++kill) {
        // Killed once the log shows that save: a moment within the saves after it.
        ProcessWait wait;
        wait.text = "SAVED " + std::to_string(std::uniform_int_distribution<int>(1, 6)(random)) + "\n";
        wait.awaitFile = logs / "log";
        std::remove((logs / "log").c_str());
        const ProcessRun killed = run("save", wait);
        ASSERT_TRUE(killed.reached) << killed.Describe();
        const std::string saved = FileBytes(saveArea + "big.dat");
        ASSERT_EQ(saved.size(), size_t(kSize)) << "kill " << kill;
        EXPECT_TRUE(saved[0] == 1 || saved[0] == 2) << int(saved[0]);
        ASSERT_EQ(saved.find_first_not_of(saved[0]), std::string::npos) << "kill " << kill << ": a torn save";
        // Each start clears what the runs before left: one cut save at most.
        const std::vector<std::string> left = Temporaries(saveArea);
        EXPECT_LE(left.size(), 1u) << "kill " << kill;
        AwaitTheirMakers(left);
    }
    const ProcessRun clean = run("end", {});
    EXPECT_EQ(clean.exitCode, 0) << clean.Describe();
    EXPECT_EQ(Temporaries(saveArea), std::vector<std::string>{});
}

namespace {
// Runs the game of one object whose create event is create, and whose step
// event is step where that is given, from dir, its save area in
// dir/save/Game/ and its log in logFolder/out.log, through runner as user (a
// command that runs it as another user, or empty) in the background; the
// shell meanwhile runs meanwhile, with the runner's process id in $pid, and
// then waits for the runner. The shell runs before first.
ProcessRun RunStepsBeside(const TempFolder& dir, const std::string& logFolder, const std::string& create,
                          const std::string& step, const std::string& meanwhile, const std::string& user = "",
                          const std::string& runner = QS_RUNNER_PATH, const std::string& before = "")
{
    testgames::BytecodeGameParts parts;
    const int32_t created = parts.code.Add("gml_Object_obj_main_Create_0", create);
    EXPECT_GE(created, 0) << parts.code.Error();
    parts.events[0] = {{0, created}};
    if (!step.empty()) {
        const int32_t stepped = parts.code.Add("gml_Object_obj_main_Step_0", step);
        EXPECT_GE(stepped, 0) << parts.code.Error();
        parts.events[3] = {{0, stepped}};
    }
    EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(parts)));
    const std::string log = ShellQuote(logFolder + "/out.log");
    ProcessRun run = RunProcess(
        "cd " + ShellQuote(dir.Path()) + " && " + before + "{ exec " + user + " env XDG_DATA_HOME=" + ShellQuote(dir / "save") +
        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " + ShellQuote(runner) +
        " -headless -game " + ShellQuote(dir / "game.win") + " -output " + log + " -debugoutput " + log +
        " & } ; pid=$!; " + meanwhile + "; wait $pid");
    run.output += FileBytes(logFolder + "/out.log");
    return run;
}

ProcessRun RunBeside(const TempFolder& dir, const std::string& logFolder, const std::string& create,
                     const std::string& meanwhile, const std::string& user = "",
                     const std::string& runner = QS_RUNNER_PATH)
{
    return RunStepsBeside(dir, logFolder, create, "", meanwhile, user, runner);
}

// Waits until the game's log shows WAITING, where it waits in its step for
// the file go in its save area, or until the runner ($pid) ended.
std::string AwaitTheGame(const TempFolder& dir)
{
    return Await("$pid", "-m WAITING " + ShellQuote(dir / "out.log"));
}

// The test build's stand-in for a slow disk: the finisher holds before each
// rename onto a path that holds part until the file go exists.
std::string HoldRenamesUntil(const std::string& part, const std::string& go)
{
    return "env QS_SLOW_DISK=" + part + " QS_SLOW_DISK_MS=0 QS_SLOW_DISK_UNTIL=" + ShellQuote(go);
}

// Every line the game printed that the test expects.
void ExpectPrinted(const ProcessRun& run, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.Describe();
}

std::string WaitForGo()
{
    return Print("", Text("WAITING")) + "waiting:\n" + Call("file_exists", {Text("go")}) + Number(1) +
           "set.v.v eq\nbf waiting\n";
}

std::string SaveText(const std::string& file, const std::string& text)
{
    return Set("f", Call("file_text_open_write", {Text(file)})) + Do("file_text_write_string", {Var("f"), Text(text)}) +
           Do("file_text_close", {Var("f")});
}

std::string ReadText(const std::string& file)
{
    return Set("f", Call("file_text_open_read", {Text(file)})) + Set("r", Call("file_text_read_string", {Var("f")})) +
           Do("file_text_close", {Var("f")}) + Var("r");
}
}  // namespace

// Many saves in one step, into a folder made in it: none is at its name
// while the step runs, nor has a temporary, nor is the folder made (the step
// makes nothing on the disk: the finisher makes them), yet the game itself reads, tests,
// deletes and loads each file it has just saved as if it were there; saves
// made after game_end still land, and nothing is left behind.
TEST(SaveAreaBatch, TheSavesOfAStepReachTheirNamesAtItsEndAndTheGameSeesThemAtOnce)
{
    constexpr int kFiles = 40;
    TempFolder dir;
    std::string create = Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
                         Do("buffer_write", {Var("b"), Number(1), Number(66)});
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        create += SaveText("many/t" + n + ".txt", "t" + n) + Do("buffer_save", {Var("b"), Text("many/b" + n + ".dat")});
    }
    // Each look follows a save of its own, made after the saves before were finished.
    create += SaveText("many/t3.txt", "again") + WaitForGo() + Print("READ:", ReadText("many/t3.txt")) +
              SaveText("many/x1.txt", "x1") + Print("EXISTS:", Call("file_exists", {Text("many/x1.txt")})) +
              SaveText("many/x2.txt", "x2") + Do("file_delete", {Text("many/x2.txt")}) +
              Print("DELETED:", Call("file_exists", {Text("many/x2.txt")})) +
              Do("buffer_save", {Var("b"), Text("many/x3.dat")}) +
              Set("l", Call("buffer_load", {Text("many/x3.dat")})) +
              Print("BUFFER:", Call("buffer_read", {Var("l"), Number(1)})) + Do("game_end", {}) +
              SaveText("many/last.txt", "last");
    // The save area is there before (the file go is put in it while the step waits).
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    const ProcessRun run = RunBeside(dir, dir.Path(), create,
                                     AwaitTheGame(dir) + "; ls -A " + ShellQuote(area + "many") + " > " +
                                         ShellQuote(dir / "listing") + "; : > " + ShellQuote(area + "go"));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(FileBytes(dir / "listing"), "") << "at their names, or their temporaries made, before the step ended";
    ExpectPrinted(run, {"READ:again\n", "EXISTS:1\n", "DELETED:0\n", "BUFFER:66\n"});
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(FileBytes(area + "many/t" + n + ".txt"), i == 3 ? "again" : "t" + n);
        EXPECT_EQ(FileBytes(area + "many/b" + n + ".dat"), "B");
    }
    EXPECT_EQ(FileBytes(area + "many/x1.txt"), "x1");
    EXPECT_EQ(FileBytes(area + "many/x2.txt"), "<missing>");
    EXPECT_EQ(FileBytes(area + "many/x3.dat"), "B");
    EXPECT_EQ(FileBytes(area + "many/last.txt"), "last");
    EXPECT_EQ(Temporaries(area), std::vector<std::string>{});
}

// A save, then a delete and a rename of files on the disk, while the test
// build holds the finisher before every change of the save area: the game
// has its answers at once and sees the files gone or moved, no frame waits
// for the disk, which keeps its old state until the finisher goes on; then
// every change lands, in the game's order.
TEST(SaveAreaBatch, DeletesAndRenamesAreAnsweredAndSeenAtOnceAndLandInTheirTurn)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a slow disk is built into the sanitizer build only";
#endif
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    dir.Write("save/Game/old.txt", "old");
    dir.Write("save/Game/y.txt", "y");
    const std::string create =
        SaveText("a.txt", "a") + Print("DELETED:", Call("file_delete", {Text("old.txt")})) +
        Print("GONE:", Call("file_exists", {Text("old.txt")})) +
        Print("RENAMED:", Call("file_rename", {Text("y.txt"), Text("z.txt")})) +
        Print("FROM:", Call("file_exists", {Text("y.txt")})) + Print("TO:", Call("file_exists", {Text("z.txt")})) +
        Print("AGAIN:", Call("file_delete", {Text("old.txt")})) +
        Print("ONTO:", Call("file_rename", {Text("a.txt"), Text("z.txt")})) + Print("ASKED", Text("")) +
        Do("game_end", {});
    const std::string hold = HoldRenamesUntil("/Game/", dir / "go");
    const ProcessRun run =
        RunBeside(dir, dir.Path(), create,
                  Await("$pid", "-m ASKED " + ShellQuote(dir / "out.log")) + "; ls " + ShellQuote(area) + " > " +
                      ShellQuote(dir / "listing") + "; : > " + ShellQuote(dir / "go"),
                  hold);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ExpectPrinted(run, {"DELETED:1\n", "GONE:0\n", "RENAMED:1\n", "FROM:0\n", "TO:1\n", "AGAIN:undefined\n", "ONTO:0\n"});
    EXPECT_EQ(FileBytes(dir / "listing"), "old.txt\ny.txt\n") << "the disk changed before the finisher went on";
    EXPECT_EQ(FileBytes(area + "a.txt"), "a");
    EXPECT_EQ(FileBytes(area + "old.txt"), "<missing>");
    EXPECT_EQ(FileBytes(area + "y.txt"), "<missing>");
    EXPECT_EQ(FileBytes(area + "z.txt"), "y");
    EXPECT_EQ(Temporaries(area), std::vector<std::string>{});
}

namespace {
// Step code that runs then once, in the first step at which the file name
// is in the game's folder, after its steps came to first; flag (a global,
// 0 at first) notes it ran.
std::string OnceWhenThere(const std::string& flag, const std::string& name, const std::string& then)
{
    const std::string skip = "skip_" + flag;
    return Var(flag) + Number(0) + "set.v.v eq\nbf " + skip + "\n" + Call("file_exists", {Text(name)}) + Number(1) +
           "set.v.v eq\nbf " + skip + "\n" + Set(flag, Number(1)) + then + skip + ":\n";
}

// Step code that counts the steps in n and prints label in the second,
// after the first step's changes were handed to the finisher.
std::string PrintInSecondStep(const std::string& label)
{
    return Set("n", Var("n") + Number(1) + "add.v.v\n") + Var("n") + Number(2) + "set.v.v eq\nbf first\n" +
           Print(label, Text("")) + "first:\n";
}
}  // namespace

// While the finisher has changes of a folder to make (held before its
// rename by the test build), the game's tests of the folder's names are
// answered from its mirror: the names on the disk when the finisher was
// given the folder's first change, a file, a folder and a link taken as
// such, and names another program made since unseen. So the step asks the
// disk nothing of a name it has not cached (such a look would wait for the
// finisher's rename there): a link leading out of the save area put at a
// new name since is neither refused nor followed by a rename onto it, which
// then fails when it is made, and nothing outside is touched. A legacy file
// written in the folder is seen.
TEST(SaveAreaBatch, NamesOfAFolderTheFinisherHasChangesInAreAnsweredFromItsMirror)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a slow disk is built into the sanitizer build only";
#endif
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area + "sub");
    dir.Write("save/Game/disk.txt", "disk");
    dir.Write("save/Game/r1.txt", "r1");
    fs::create_symlink("disk.txt", area + "ln");
    dir.Write("outside.txt", "outside");
    const std::string create = Set("n", Number(0)) + Set("asked", Number(0)) + SaveText("h.txt", "h");
    const std::string questions =
        Print("DISK:", Call("file_exists", {Text("disk.txt")})) + Print("NONE:", Call("file_exists", {Text("none.txt")})) +
        Print("ONTOFILE:", Call("file_rename", {Text("r1.txt"), Text("disk.txt")})) +
        Print("ONTOFOLDER:", Call("file_rename", {Text("r1.txt"), Text("sub")})) +
        Print("ONTOLINK:", Call("file_rename", {Text("r1.txt"), Text("ln")})) +
        Print("SUB:", Call("directory_exists", {Text("sub")})) +
        Print("NOTSUB:", Call("directory_exists", {Text("disk.txt")})) +
        Print("SEEN:", Call("file_exists", {Text("seen.txt")})) + Print("MADE:", Call("directory_exists", {Text("made")})) +
        Print("MOVED:", Call("file_rename", {Text("r1.txt"), Text("r2.txt")})) +
        Do("file_open_write", {Text(area + "legacy.txt")}) + Do("file_write_string", {Text("legacy")}) +
        Do("file_close", {}) + Print("LEGACY:", Call("file_exists", {Text("legacy.txt")})) +
        Print("MIRROR-ASKED", Text("")) + Do("game_end", {});
    const std::string step = PrintInSecondStep("MIRROR-HELD") + OnceWhenThere("asked", "planted", questions);
    const std::string log = ShellQuote(dir / "out.log");
    const std::string plant = "ln -s " + ShellQuote(dir / "outside.txt") + " " + ShellQuote(area + "r2.txt") +
                              " && : > " + ShellQuote(area + "seen.txt") + " && mkdir " + ShellQuote(area + "made") +
                              " && : > " + ShellQuote(dir / "planted");
    const ProcessRun run =
        RunStepsBeside(dir, dir.Path(), create, step,
                       Await("$pid", "-m MIRROR-HELD " + log) + " && " + plant + " && " +
                           Await("$pid", "-m MIRROR-ASKED " + log) + "; : > " + ShellQuote(dir / "go"),
                       HoldRenamesUntil("/Game/h", dir / "go"));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ExpectPrinted(run, {"DISK:1\n", "NONE:0\n", "ONTOFILE:0\n", "ONTOFOLDER:0\n", "ONTOLINK:0\n", "SUB:1\n",
                        "NOTSUB:0\n", "SEEN:0\n", "MADE:0\n", "MOVED:1\n", "LEGACY:1\n"});
    EXPECT_EQ(run.output.find("not allowing"), std::string::npos) << run.Describe();
    EXPECT_NE(run.output.find("could not rename a file to '" + area + "r2.txt'"), std::string::npos) << run.Describe();
    EXPECT_EQ(FileBytes(dir / "outside.txt"), "outside");
    EXPECT_TRUE(fs::is_symlink(area + "r2.txt"));
    EXPECT_EQ(FileBytes(area + "r1.txt"), "r1");
    EXPECT_EQ(FileBytes(area + "disk.txt"), "disk");
    EXPECT_TRUE(fs::is_directory(area + "sub"));
    EXPECT_TRUE(fs::is_symlink(area + "ln"));
    EXPECT_EQ(FileBytes(area + "h.txt"), "h");
    EXPECT_EQ(Temporaries(area), std::vector<std::string>{});
}

// A rename that fails when the finisher makes it (another program took its
// target meanwhile), while a later change of the same folder still waits:
// the later change is dropped with it, the folder's mirror, which took the
// rename as made, goes, and the game's answers are the disk's again.
TEST(SaveAreaBatch, AChangeThatFailsLateLeavesTheAnswersOfItsFolderRight)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a slow disk is built into the sanitizer build only";
#endif
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    dir.Write("save/Game/y.txt", "y");
    dir.Write("making", "");
    // The test build holds the rename onto z.txt until go exists, and every
    // pass of the finisher before it makes a temporary while making does not.
    const std::string hold = HoldRenamesUntil("/Game/z", dir / "go") +
                             " QS_HOLD_MAKING_UNTIL=" + ShellQuote(dir / "making");
    const std::string create = Set("saved", Number(0)) + Set("asked", Number(0)) +
                               SaveText("a.txt", "a") + Do("file_rename", {Text("y.txt"), Text("z.txt")});
    const std::string questions = Print("Y:", Call("file_exists", {Text("y.txt")})) +
                                  Print("Z:", Call("file_exists", {Text("z.txt")})) +
                                  Print("MOVED:", Call("file_rename", {Text("y.txt"), Text("q.txt")})) +
                                  Print("MIRROR-ASKED", Text("")) + Do("game_end", {});
    // The second save goes to the finisher at the end of its step, while the
    // first pass waits before the rename; "handed" is printed in the next step.
    const std::string step = Var("saved") + Number(1) + "set.v.v eq\nbf unsaved\n" + Set("saved", Number(2)) +
                             Print("MIRROR-HANDED", Text("")) + "unsaved:\n" +
                             OnceWhenThere("saved", "saveh", SaveText("h.txt", "h")) +
                             OnceWhenThere("asked", "ask", questions);
    const std::string log = ShellQuote(dir / "out.log");
    const std::string meanwhile =
        Await("$pid", "-e " + ShellQuote(area + "a.txt")) + " && rm " + ShellQuote(dir / "making") + " && : > " +
        ShellQuote(dir / "saveh") + " && " + Await("$pid", "-m MIRROR-HANDED " + log) + " && printf other > " +
        ShellQuote(area + "z.txt") + " && : > " + ShellQuote(dir / "go") + " && " +
        Await("$pid", "-m 'could not rename a file to' " + log) + " && : > " + ShellQuote(dir / "ask") + " && " +
        Await("$pid", "-m MIRROR-ASKED " + log) + "; : > " + ShellQuote(dir / "making") + "; : > " +
        ShellQuote(dir / "go");
    const ProcessRun run = RunStepsBeside(dir, dir.Path(), create, step, meanwhile, hold);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ExpectPrinted(run, {"Y:1\n", "Z:1\n", "MOVED:1\n"});
    EXPECT_NE(run.output.find("could not rename a file to '" + area + "z.txt'"), std::string::npos) << run.Describe();
    EXPECT_EQ(FileBytes(area + "y.txt"), "<missing>");
    EXPECT_EQ(FileBytes(area + "q.txt"), "y");
    EXPECT_EQ(FileBytes(area + "z.txt"), "other");
    EXPECT_EQ(FileBytes(area + "a.txt"), "a");
    // Saved before the failure was found, behind the failed rename: dropped with it.
    EXPECT_EQ(FileBytes(area + "h.txt"), "<missing>");
    EXPECT_NE(run.output.find("could not save '" + area + "h.txt': a change the game made before it failed"),
              std::string::npos) << run.Describe();
    EXPECT_EQ(Temporaries(area), std::vector<std::string>{});
}

namespace {
// The save area (dir/save) on a disk that holds its syncs and renames
// (qs_held_disk over dir/disk) for as long as the run lasts: the shell to
// run first, which mounts it; unmounted when this goes.
class HeldSaveArea {
public:
    explicit HeldSaveArea(const TempFolder& dir) : m_dir(dir)
    {
        fs::create_directories(dir / "save");
        fs::create_directories(dir / "disk/Game/m");
        dir.Write("disk/Game/mounted", "");
    }
    // Lazily where a process still holds it (a run ended at its ceiling).
    ~HeldSaveArea()
    {
        const std::string save = ShellQuote(m_dir / "save");
        RunProcess("umount " + save + " 2>/dev/null || umount -l " + save + " 2>/dev/null");
    }
    HeldSaveArea(const HeldSaveArea&) = delete;
    HeldSaveArea& operator=(const HeldSaveArea&) = delete;

    // Holds what hold (the file's text) asks while the file dir/hold exists;
    // dir/held.log tells what waits.
    std::string Mount() const
    {
        return "{ " + ShellQuote(testpaths::HeldDisk()) + " " + ShellQuote(m_dir / "disk") + " " +
               ShellQuote(m_dir / "save") + " " + ShellQuote(m_dir / "hold") + " " + ShellQuote(m_dir / "held.log") +
               " > fuse.log 2>&1 & } ; fuse=$!; " + Await("$fuse", "-e save/Game/mounted") + " || exit 3; ";
    }

private:
    const TempFolder& m_dir;
};

// Code that prints, a line each, tag and ":" and each name file_find_first
// and file_find_next give for pattern (attributes 0).
std::string PrintFound(const std::string& tag, const std::string& pattern)
{
    return Set("found", Call("file_find_first", {Text(pattern), Number(0)})) + "next_" + tag + ":\n" +
           Var("found") + Text("") + "set.v.v eq\nbt done_" + tag + "\n" + Print(tag + ":", Var("found")) +
           Set("found", Call("file_find_next", {})) + "b next_" + tag + "\ndone_" + tag + ":\n" +
           Do("file_find_close", {});
}

// The lines of the output that start with label, the label taken off, sorted.
std::vector<std::string> Found(const ProcessRun& run, const std::string& label)
{
    std::vector<std::string> names;
    for (const std::string& line : run.Lines())
        if (line.rfind(label, 0) == 0) names.push_back(line.substr(label.size()));
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

// On a disk that holds the finisher's sync, or its rename (whose folder's
// lock the kernel keeps meanwhile), of a save in a folder of three names,
// the game lists that folder, tests its names and asks their attributes,
// and has every answer while the disk still holds: none looks on the disk.
// Another program renames o_ren.txt to o_ren2.txt there meanwhile: every
// reader answers alike, from the names the folder held when the save was
// handed over, until the save is on the disk; then every reader sees the
// rename.
TEST(SaveAreaBatch, AListingOnADiskThatHoldsIsAnsweredAtOnceAndAgreesWithEveryReader)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE device to make a disk that holds";
    const std::string questions =
        PrintFound("FOUND", "m/*.txt") + Print("O:", Call("file_exists", {Text("m/o_ren.txt")})) +
        Print("O2:", Call("file_exists", {Text("m/o_ren2.txt")})) +
        Print("ATTR:", Call("file_attributes", {Text("m/o_ren.txt")})) + Print("LISTED", Text("")) +
        // Waits until the save is on the disk: the disk's names again.
        Print("READ:", ReadText("m/h.txt")) + PrintFound("AFTER", "m/*.txt") +
        Print("O-AFTER:", Call("file_exists", {Text("m/o_ren.txt")})) +
        Print("O2-AFTER:", Call("file_exists", {Text("m/o_ren2.txt")})) + Do("game_end", {});
    const std::string create = Set("asked", Number(0)) + SaveText("m/h.txt", "h");
    for (const char* held : {"sync", "rename"}) {
        SCOPED_TRACE(held);
        TempFolder dir;
        const HeldSaveArea area(dir);
        for (const char* name : {"a.txt", "b.txt", "o_ren.txt"}) dir.Write(std::string("disk/Game/m/") + name, name);
        dir.Write("hold", held);
        const std::string log = ShellQuote(dir / "out.log");
        // The hold is lifted once the game has listed; a listing that waits for
        // it fails the test at the bound, in place of holding it for ever.
        const std::string meanwhile =
            Await("$pid", "-m '^held " + std::string(held) + " /Game/m/' held.log") +
            " && mv disk/Game/m/o_ren.txt disk/Game/m/o_ren2.txt && : > save/Game/go && { timeout 120 " +
            Await("$pid", "-m LISTED " + log) + "; echo $? > listed; grep -c '^let go' held.log >> listed; } ; rm hold";
        const ProcessRun run =
            RunStepsBeside(dir, dir.Path(), create, OnceWhenThere("asked", "go", questions), meanwhile, "",
                           QS_RUNNER_PATH, area.Mount());
        ASSERT_EQ(run.exitCode, 0) << run.Describe() << FileBytes(dir / "fuse.log");
        EXPECT_EQ(FileBytes(dir / "listed"), "0\n0\n") << "listed only once the disk let go";
        const std::vector<std::string> before = {"a.txt", "b.txt", "h.txt", "o_ren.txt"};
        EXPECT_EQ(Found(run, "FOUND:"), before) << run.Describe();
        ExpectPrinted(run, {"O:1\n", "O2:0\n", "ATTR:32\n", "READ:h\n", "O-AFTER:0\n", "O2-AFTER:1\n"});
        const std::vector<std::string> after = {"a.txt", "b.txt", "h.txt", "o_ren2.txt"};
        EXPECT_EQ(Found(run, "AFTER:"), after) << run.Describe();
    }
}

namespace {
// The readers' answers of the names of the held-disk table, a line each
// "<tag> <name> <file_exists> <file_attributes> <directory_exists>".
std::string PrintReaders(const std::string& tag, const std::string& folder, const std::vector<std::string>& names)
{
    std::string code;
    for (const std::string& name : names) {
        const std::string path = Text(folder + name);
        code += Print(tag + " " + name + " ", Call("file_exists", {path}) + "call.i @string 1\n" + Text(" ") +
                                                  "add.v.v\n" + Call("file_attributes", {path}) +
                                                  "call.i @string 1\nadd.v.v\n" + Text(" ") + "add.v.v\n" +
                                                  Call("directory_exists", {path}) + "call.i @string 1\nadd.v.v\n");
    }
    return code;
}
}  // namespace

// A table on a disk that holds its syncs, its renames or both, in the save
// area's root and in a subfolder, listed before the game's changes or not.
// The folder holds keep.txt, del.txt, ren.txt, o_del.txt, o_ren.txt and
// o_dir.txt; the game saves a.txt and keep.txt, deletes del.txt and renames
// ren.txt to ren2.txt. While the disk holds them, another program makes
// o_new.txt, deletes o_del.txt, renames o_ren.txt to o_ren2.txt and puts a
// folder at o_dir.txt; the game then asks every reader of the folder (its
// listing, file_exists, file_attributes, directory_exists, and the tests
// before a save, a delete and a rename) and has every answer while the disk
// still holds, all alike: the folder's names as they were, with the game's
// changes. The game's save over o_dir.txt is taken, as the game sees a file
// there, and fails once the disk answers (logged). Once the disk is given
// back and the game's changes are on it, every reader sees the disk's names.
TEST(SaveAreaBatch, EveryReaderOfAFolderOnAHeldDiskAnswersAtOnceAndAlike)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE device to make a disk that holds";
    const std::vector<std::string> names = {"a.txt",     "keep.txt",  "del.txt",    "ren.txt",   "ren2.txt",
                                            "o_new.txt", "o_del.txt", "o_ren.txt", "o_ren2.txt", "o_dir.txt"};
    for (const char* held : {"sync", "rename", ""}) {
        for (const std::string folder : {"", "s/"}) {
            for (const bool listedBefore : {false, true}) {
                SCOPED_TRACE(std::string("hold '") + held + "' folder '" + folder + "' listed " +
                             (listedBefore ? "before" : "not before"));
                TempFolder dir;
                const HeldSaveArea area(dir);
                const std::string disk = "disk/Game/" + folder;
                fs::create_directories(dir / disk);
                for (const char* name : {"keep.txt", "del.txt", "ren.txt", "o_del.txt", "o_ren.txt", "o_dir.txt"})
                    dir.Write(disk + name, name);
                dir.Write("hold", held);
                const std::string create =
                    Set("asked", Number(0)) + Set("after", Number(0)) +
                    Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
                    Do("buffer_write", {Var("b"), Number(1), Number(66)}) +
                    (listedBefore ? PrintFound("BEFORE", folder + "*.txt") : "") + SaveText(folder + "a.txt", "a") +
                    SaveText(folder + "keep.txt", "k") + Do("file_delete", {Text(folder + "del.txt")}) +
                    Do("file_rename", {Text(folder + "ren.txt"), Text(folder + "ren2.txt")});
                // The flags go and after lie beside the game (its bundle), off the held disk.
                const std::string questions =
                    PrintFound("HELD", folder + "*.txt") + PrintReaders("HELD", folder, names) +
                    Print("SAVE-KEEP:", Call("buffer_save", {Var("b"), Text(folder + "keep.txt")})) +
                    Print("DELETE-NEW:", Call("file_delete", {Text(folder + "o_new.txt")})) +
                    Print("RENAME-NEW:", Call("file_rename", {Text(folder + "o_new.txt"), Text(folder + "n.txt")})) +
                    Print("DELETE-DEL:", Call("file_delete", {Text(folder + "o_del.txt")})) +
                    Print("SAVE-DIR:", Call("buffer_save", {Var("b"), Text(folder + "o_dir.txt")})) +
                    Print("ASKED", Text(""));
                // Reading a file a change waiting made waits until every change is on the disk.
                const std::string after = Print("READ:", ReadText(folder + "keep.txt")) +
                                          PrintFound("AFTER", folder + "*.txt") +
                                          PrintReaders("AFTER", folder, names) + Do("game_end", {});
                const std::string log = ShellQuote(dir / "out.log");
                const std::string other = "( cd " + ShellQuote(dir / disk) +
                                          " && : > o_new.txt && rm o_del.txt && mv o_ren.txt o_ren2.txt && "
                                          "rm o_dir.txt && mkdir o_dir.txt )";
                // The hold is lifted once the game has asked; answers that wait for
                // it fail the test at the bound, in place of holding it for ever.
                const std::string meanwhile =
                    Await("$pid", "-m '^held ' held.log") + " && " + other + " && : > go && { timeout 120 " +
                    Await("$pid", "-m ASKED " + log) +
                    "; echo $? > asked; grep -c '^let go' held.log >> asked; } ; rm hold; : > after";
                const ProcessRun run = RunStepsBeside(
                    dir, dir.Path(), create,
                    OnceWhenThere("asked", "go", questions) + OnceWhenThere("after", "after", after), meanwhile, "",
                    QS_RUNNER_PATH, area.Mount());
                ASSERT_EQ(run.exitCode, 0) << run.Describe() << FileBytes(dir / "fuse.log");
                EXPECT_EQ(FileBytes(dir / "asked"), "0\n0\n") << "answered only once the disk let go";
                const std::vector<std::string> listed = {"a.txt",     "keep.txt",  "o_del.txt",
                                                         "o_dir.txt", "o_ren.txt", "ren2.txt"};
                EXPECT_EQ(Found(run, "HELD:"), listed) << run.Describe();
                std::vector<std::string> seen;
                for (const std::string& name : names) {
                    const bool there = std::count(listed.begin(), listed.end(), name) != 0;
                    seen.push_back("HELD " + name + (there ? " 1 32 0" : " 0 0 0"));
                }
                EXPECT_EQ(run.Lines("HELD "), seen) << run.Describe();
                ExpectPrinted(run, {"SAVE-KEEP:0\n", "DELETE-NEW:undefined\n", "RENAME-NEW:undefined\n", "DELETE-DEL:1\n",
                                    "SAVE-DIR:0\n", "READ:B\n"});
                const std::string path = dir / "save/Game/";
                EXPECT_NE(run.output.find("could not save '" + path + folder + "o_dir.txt'"), std::string::npos)
                    << run.Describe();
                const std::vector<std::string> files = {"a.txt", "keep.txt", "o_new.txt", "o_ren2.txt", "ren2.txt"};
                EXPECT_EQ(Found(run, "AFTER:"), files) << run.Describe();
                seen.clear();
                for (const std::string& name : names) {
                    const bool there = std::count(files.begin(), files.end(), name) != 0;
                    seen.push_back("AFTER " + name + (there ? " 1 32 0" : name == "o_dir.txt" ? " 0 16 1" : " 0 0 0"));
                }
                EXPECT_EQ(run.Lines("AFTER "), seen) << run.Describe();
                EXPECT_EQ(FileBytes(dir / (disk + "keep.txt")), "B");
                EXPECT_EQ(FileBytes(dir / (disk + "ren2.txt")), "ren.txt");
                EXPECT_EQ(Temporaries(dir / disk), std::vector<std::string>{});
            }
        }
    }
}

namespace {
// What the held disk was asked for, in order ("held " taken off each line
// of dir/held.log): with dir/hold holding 1, every sync and rename.
std::vector<std::string> HeldCalls(const TempFolder& dir)
{
    std::vector<std::string> calls;
    std::istringstream log(FileBytes(dir / "held.log"));
    for (std::string line; std::getline(log, line);)
        if (line.rfind("held ", 0) == 0) calls.push_back(line.substr(5));
    return calls;
}

// The first of wanted that calls lacks in that order (a call ending in "*"
// stands for any that begins so); empty when calls holds them all in order.
std::string MissingInOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const std::string& call : wanted) {
        const bool prefix = !call.empty() && call.back() == '*';
        const std::string stem = prefix ? call.substr(0, call.size() - 1) : call;
        while (at < calls.size() && (prefix ? calls[at].rfind(stem, 0) != 0 : calls[at] != call)) ++at;
        if (at == calls.size()) return call;
        ++at;
    }
    return "";
}

std::string Listed(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls) text += call + "\n";
    return text;
}
}  // namespace

// On a disk that holds every sync until the test lets it go, a game on its
// first start (its save area not there yet) makes a folder and saves into
// it, destroys the folder before, and moves a file between two folders,
// every step: each step has its answers at once and none waits for a sync,
// so the game steps on while the disk holds; once the disk lets go, all is
// at its names.
TEST(SaveAreaBatch, NoStepWaitsOnASyncForFoldersMadeOrDestroyedOrAFirstSave)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE device to make a disk that holds";
    TempFolder dir;
    const HeldSaveArea area(dir);
    dir.Write("hold", "sync");
    constexpr int kSteps = 6;
    const std::string k = Var("frame"), before = Var("frame") + Number(1) + "sub.v.v\n";
    const auto numbered = [](const std::string& stem, const std::string& number, const std::string& end) {
        return Text(stem) + Call("string", {number}) + "add.v.v\n" + Text(end) + "add.v.v\n";
    };
    // code where value equals number, skipped otherwise.
    const auto when = [](const std::string& value, int number, const std::string& label, const std::string& code) {
        return value + Number(number) + "set.v.v eq\nbf " + label + "\n" + code + label + ":\n";
    };
    const std::string even = k + Number(2) + "mod.v.v\n";
    const std::string step =
        Do("directory_create", {numbered("d", k, "")}) +
        Set("f", Call("file_text_open_write", {numbered("d", k, "/f.txt")})) +
        Do("file_text_write_string", {Var("f"), Text("f")}) + Do("file_text_close", {Var("f")}) +
        Do("directory_destroy", {numbered("d", before, "")}) +
        when(even, 0, "to_b", Do("file_rename", {Text("a/r.txt"), Text("b/r.txt")})) +
        when(even, 1, "to_a", Do("file_rename", {Text("b/r.txt"), Text("a/r.txt")})) +
        Print("A ", Call("directory_exists", {numbered("d", k, "")}) + Call("file_exists", {numbered("d", k, "/f.txt")}) +
                        "add.v.v\n" + Call("directory_exists", {numbered("d", before, "")}) + "add.v.v\n") +
        Print("step ", k) + when(k, kSteps - 1, "last", Do("game_end", {})) + Set("frame", k + Number(1) + "add.v.v\n");
    // A first start: the save area's folder is made by the first change, on the held disk.
    const std::string first = Do("directory_create", {Text("a")}) + Do("directory_create", {Text("b")}) +
                              Set("f", Call("file_text_open_write", {Text("a/r.txt")})) +
                              Do("file_text_write_string", {Var("f"), Text("r")}) + Do("file_text_close", {Var("f")}) +
                              Set("frame", Number(0));
    const std::string meanwhile = Await("$pid", "-m 'step " + std::to_string(kSteps - 1) + "' " +
                                                     ShellQuote(dir / "out.log")) + "; rm -f " + ShellQuote(dir / "hold");
    const ProcessRun run =
        RunStepsBeside(dir, dir.Path(), first, step, meanwhile,
                       "env XDG_STATE_HOME=" + ShellQuote(dir / "save") + " TMPDIR=" + ShellQuote(dir / "tmp"),
                       QS_RUNNER_PATH, area.Mount() + "rm -r " + ShellQuote(dir / "save/Game") + " && ");
    ASSERT_EQ(run.exitCode, 0) << run.Describe() << FileBytes(dir / "fuse.log");
    // Each step saw its folder and file at once, and the folder before gone.
    for (int i = 0; i < kSteps; ++i) EXPECT_NE(run.output.find("A 2\nstep " + std::to_string(i)), std::string::npos) << i;
    const std::string game = dir / "disk/Game/";
    EXPECT_EQ(FileBytes(game + "d" + std::to_string(kSteps - 1) + "/f.txt"), "f");
    for (int i = 0; i + 1 < kSteps; ++i) EXPECT_FALSE(fs::exists(game + "d" + std::to_string(i))) << i;
    EXPECT_EQ(FileBytes(game + (kSteps % 2 ? "b/r.txt" : "a/r.txt")), "r");
    EXPECT_EQ(Temporaries(dir / "disk/Game"), std::vector<std::string>{});
}

// A disk that logs every sync it is asked for, holding the save area with
// its folders a and b, and a temporary-files folder made beforehand: a
// batch of the game is one a log can tell.
struct SyncLoggingDisk {
    TempFolder dir;
    HeldSaveArea area{dir};
    SyncLoggingDisk()
    {
        dir.Write("hold", "1");
        fs::create_directories(dir / "disk/Game/a");
        fs::create_directories(dir / "disk/Game/b");
        fs::create_directories(dir / "tmp");
    }
    // A game whose creation code makes create, one batch, and ends.
    void Run(const std::string& create) const
    {
        const ProcessRun run = RunStepsBeside(
            dir, dir.Path(), create + Do("game_end", {}), "", ":",
            "env XDG_STATE_HOME=" + ShellQuote(dir / "save") + " TMPDIR=" + ShellQuote(dir / "tmp"), QS_RUNNER_PATH,
            area.Mount());
        EXPECT_EQ(run.exitCode, 0) << run.Describe() << FileBytes(dir / "fuse.log");
    }
};

// The syncs the disk logged, each written into calls; those of a file whose
// name holds leftOut are not counted.
int CountSyncs(const TempFolder& dir, std::string& calls, const char* leftOut = nullptr)
{
    int count = 0;
    for (const std::string& call : HeldCalls(dir)) {
        if (call.rfind("sync ", 0) != 0 || (leftOut && call.find(leftOut) != std::string::npos)) continue;
        ++count;
        calls += call + "\n";
    }
    return count;
}

// A batch of 24 rounds costs the syncs of one round: syncs(rounds, calls)
// runs a batch of rounds and counts its syncs.
void ExpectRoundsCostOne(const std::function<int(int, std::string&)>& syncs)
{
    std::string few, many;
    const int once = syncs(1, few);
    EXPECT_EQ(syncs(24, many), once) << "1 round:\n" << few << "24 rounds:\n" << many;
    EXPECT_GT(once, 0);
}

// On a disk that logs every sync it is asked for, a game makes one batch of
// rounds of changes that turn between two folders (a save in a, a file
// renamed from a into b, a delete and a save in b): however many rounds,
// the batch costs the same syncs of folders and of the journal (each
// folder the batch changes synced before its log and once after it, the
// log once); only its saves' own files each take a sync.
TEST(SaveAreaBatch, ABatchSyncsAsOftenHoweverManyChangesItHoldsAndHoweverOftenTheyTurnBetweenFolders)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE device to make a disk that logs its syncs";
    const auto syncs = [](int rounds, std::string& calls) {
        const SyncLoggingDisk disk;
        const TempFolder& dir = disk.dir;
        std::string create;
        for (int i = 0; i < rounds; ++i) {
            const std::string n = std::to_string(i);
            dir.Write("disk/Game/a/m" + n + ".txt", "m");
            dir.Write("disk/Game/b/d" + n + ".txt", "d");
            create += SaveText("a/s" + n + ".txt", "s") +
                      Do("file_rename", {Text("a/m" + n + ".txt"), Text("b/m" + n + ".txt")}) +
                      Do("file_delete", {Text("b/d" + n + ".txt")}) + SaveText("b/t" + n + ".txt", "t");
        }
        disk.Run(create);
        EXPECT_EQ(FileBytes(dir / "disk/Game/b/m0.txt"), "m");
        EXPECT_EQ(FileBytes(dir / "disk/Game/b/t0.txt"), "t");
        EXPECT_FALSE(fs::exists(dir / "disk/Game/b/d0.txt"));
        // A save's own file is its cost, not the batch's.
        return CountSyncs(dir, calls, ".qssave");
    };
    ExpectRoundsCostOne(syncs);
}

// On a disk that logs every sync it is asked for, a game makes one batch of
// rounds in which it saves a file and deletes the one of the round before,
// saves a file and renames it into another folder and deletes the one
// renamed the round before, saves one file over again, and makes a folder,
// saves into it and destroys the folder of the round before: however many
// rounds, the batch costs the same syncs, its saves' own files counted:
// what a later change of the batch ends is made but never synced.
TEST(SaveAreaBatch, ABatchSyncsOnlyWhatOutlivesIt)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE device to make a disk that logs its syncs";
    const auto syncs = [](int rounds, std::string& calls) {
        const SyncLoggingDisk disk;
        const TempFolder& dir = disk.dir;
        dir.Write("disk/Game/a/t.txt", "old");
        std::string create;
        for (int i = 0; i < rounds; ++i) {
            const std::string n = std::to_string(i), before = i ? std::to_string(i - 1) : "";
            create += SaveText("a/t" + n + ".txt", "t" + n) + Do("file_delete", {Text("a/t" + before + ".txt")}) +
                      SaveText("a/m.txt", "m" + n) + Do("file_rename", {Text("a/m.txt"), Text("b/r" + n + ".txt")}) +
                      (i ? Do("file_delete", {Text("b/r" + before + ".txt")}) : "") + SaveText("b/c.txt", "c" + n) +
                      Do("directory_create", {Text("a/d" + n)}) + SaveText("a/d" + n + "/f.txt", "f" + n) +
                      (i ? Do("directory_destroy", {Text("a/d" + before)}) : "");
        }
        disk.Run(create);
        const std::string last = std::to_string(rounds - 1);
        std::vector<std::string> names;
        for (const char* folder : {"a", "b"})
            for (const fs::directory_entry& entry : fs::directory_iterator(dir / ("disk/Game/" + std::string(folder))))
                names.push_back(std::string(folder) + "/" + entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a/d" + last, "a/t" + last + ".txt", "b/c.txt",
                                                    "b/r" + last + ".txt"}));
        EXPECT_EQ(FileBytes(dir / ("disk/Game/a/d" + last + "/f.txt")), "f" + last);
        EXPECT_EQ(FileBytes(dir / ("disk/Game/a/t" + last + ".txt")), "t" + last);
        EXPECT_EQ(FileBytes(dir / ("disk/Game/b/r" + last + ".txt")), "m" + last);
        EXPECT_EQ(FileBytes(dir / "disk/Game/b/c.txt"), "c" + last);
        return CountSyncs(dir, calls);
    };
    ExpectRoundsCostOne(syncs);
}

// On a disk that cannot rename without replacing (the test build's stand-in
// refuses such a rename, as some network disks do), file_rename is still one
// rename on the disk, never a link and an unlink between which both names
// are there; a rename onto a name taken is refused and changes nothing.
TEST(SaveAreaBatch, ARenameOnADiskThatCannotRenameWithoutReplacingIsOneRename)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for such a disk is built into the sanitizer build only";
#endif
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE device to make a disk that logs its renames";
    TempFolder dir;
    const HeldSaveArea area(dir);
    dir.Write("hold", "1");
    dir.Write("disk/Game/c.txt", "c");
    const std::string create = SaveText("a.txt", "a") +
                               Print("RENAMED:", Call("file_rename", {Text("a.txt"), Text("b.txt")})) +
                               Print("TAKEN:", Call("file_rename", {Text("b.txt"), Text("c.txt")})) +
                               Do("game_end", {});
    const ProcessRun run = RunStepsBeside(dir, dir.Path(), create, "", ":", "env QS_NO_RENAME_NOREPLACE=1",
                                          QS_RUNNER_PATH, area.Mount());
    ASSERT_EQ(run.exitCode, 0) << run.Describe() << FileBytes(dir / "fuse.log");
    ExpectPrinted(run, {"RENAMED:1\n", "TAKEN:0\n"});
    const std::vector<std::string> calls = HeldCalls(dir);
    EXPECT_EQ(MissingInOrder(calls, {"rename /Game/a.txt", "rename /Game/b.txt", "sync /Game"}), "") << Listed(calls);
    EXPECT_EQ(FileBytes(dir / "disk/Game/a.txt"), "<missing>");
    EXPECT_EQ(FileBytes(dir / "disk/Game/b.txt"), "a");
    EXPECT_EQ(FileBytes(dir / "disk/Game/c.txt"), "c");
}

namespace {
std::string LegacyRead(const std::string& file)
{
    return Do("file_open_read", {Text(file)}) + Set("r", Call("file_read_string", {})) + Do("file_close", {}) +
           Var("r");
}
}  // namespace

// A file saved and read back in the same step through another spelling of
// its name finds what was just saved: a symbolic link to it beside it, a
// link to its folder, "./", "..", a doubled slash (the legacy built-ins take
// the name as given), and a save through the link read by the file's name.
TEST(SaveAreaBatch, AFileJustSavedIsReadBackThroughEverySpellingOfItsName)
{
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area + "sub");
    dir.Write("save/Game/x.txt", "old");
    dir.Write("save/Game/sub/y.txt", "old");
    fs::create_symlink("x.txt", area + "al.txt");
    fs::create_symlink("sub", area + "ldir");
    const struct {
        const char* tag;
        std::string save, read;
    } rows[] = {
        {"LINK:", "x.txt", ReadText("al.txt")},
        {"DOT:", "x.txt", LegacyRead("save/Game/./x.txt")},
        {"DOTDOT:", "x.txt", LegacyRead("save/Game/sub/../x.txt")},
        {"SLASH:", "x.txt", LegacyRead("save/Game//x.txt")},
        {"FOLDERLINK:", "sub/y.txt", ReadText("ldir/y.txt")},
        {"THROUGHLINK:", "al.txt", ReadText("x.txt")},
    };
    std::string create;
    for (const auto& row : rows) create += SaveText(row.save, row.tag) + Print(row.tag, row.read);
    const ProcessRun run = RunBeside(dir, dir.Path(), create + Do("game_end", {}), ":");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    for (const auto& row : rows)
        EXPECT_NE(run.output.find(row.tag + std::string(row.tag) + "\n"), std::string::npos) << row.tag << "\n"
                                                                                            << run.Describe();
    EXPECT_TRUE(fs::is_symlink(area + "al.txt"));
}

// Something planted the first 200 temporary names of the runner's process
// for both files (plain files, folders, pipes and links): the saves pass
// over them.
TEST(SaveAreaBatch, TakenTemporaryNamesDoNotStopASave)
{
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    const std::string create = WaitForGo() + SaveText("a.txt", "fresh") + Do("ini_open", {Text("s.ini")}) +
                               Do("ini_write_string", {Text("s"), Text("k"), Text("planted")}) +
                               Do("ini_close", {}) + Do("game_end", {});
    const std::string plant =
        "cd " + ShellQuote(area) +
        " && n=0; while [ $n -lt 200 ]; do for f in a.txt s.ini; do p=.$f.$pid-$n.qssave; case $((n % 4)) in "
        "0) : > $p;; 1) mkdir $p;; 2) mkfifo $p;; 3) ln -s nowhere $p;; esac; done; n=$((n+1)); done; : > go";
    const ProcessRun run = RunBeside(dir, dir.Path(), create, AwaitTheGame(dir) + "; (" + plant + ")");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(FileBytes(area + "a.txt"), "fresh") << run.Describe();
    EXPECT_NE(FileBytes(area + "s.ini").find("planted"), std::string::npos) << run.Describe();
    EXPECT_EQ(run.output.find("could not save"), std::string::npos) << run.Describe();
}

// As an ordinary user, in a save area the user may not write (0555) holding
// files the user may (0666): each writer rewrites its file in place, wholly
// (a longer old file is cut), and a new file, which cannot be made, fails.
// The user runs a copy of the runner: the build may lie in a folder closed to
// other users (a clone in a private folder).
TEST(SaveAreaBatch, AWritableFileInAFolderTheUserMayNotWriteIsWrittenInPlace)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the game as another user";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv to run the game as another user";
    if (!OtherUserMayEnter(::testing::TempDir()))
        GTEST_SKIP() << "the test folder " << ::testing::TempDir() << " is closed to user " << kOtherUser;
    TempFolder dir, logs, bin;
    const std::string runner = bin / "quillstep_plain";
    fs::copy_file(QS_RUNNER_PATH, runner);
    fs::permissions(bin.Path(), fs::perms(0755));
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    const std::string old = "old and longer than what replaces it";
    for (const char* file : {"a.txt", "b.dat", "s.ini"}) {
        dir.Write("save/Game/" + std::string(file), file[0] == 's' ? "[s]\nk=" + old + "\n" : old);
        fs::permissions(area + file, fs::perms(0666));
    }
    fs::permissions(area, fs::perms(0555));
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::permissions(logs.Path(), fs::perms(0777));
    const std::string create =
        SaveText("a.txt", "new") + Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
        Do("buffer_write", {Var("b"), Number(1), Number(66)}) +
        Print("OLD:", Call("buffer_save", {Var("b"), Text("b.dat")})) +
        Print("NEW:", Call("buffer_save", {Var("b"), Text("c.dat")})) + Do("ini_open", {Text("s.ini")}) +
        Do("ini_write_string", {Text("s"), Text("k"), Text("inplace")}) + Do("ini_close", {}) + Do("game_end", {});
    const std::string other = std::to_string(kOtherUser);
    const ProcessRun run = RunBeside(dir, logs.Path(), create, ":",
                                     "setpriv --reuid=" + other + " --regid=" + other + " --clear-groups", runner);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(FileBytes(area + "a.txt"), "new") << run.Describe();
    EXPECT_EQ(FileBytes(area + "b.dat"), "B");
    EXPECT_EQ(run.output.find("OLD:-1\n"), std::string::npos) << run.Describe();
    EXPECT_NE(run.output.find("NEW:-1\n"), std::string::npos) << run.Describe();
    const std::string ini = FileBytes(area + "s.ini");
    EXPECT_NE(ini.find("inplace"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("longer"), std::string::npos) << ini;
    EXPECT_FALSE(fs::exists(area + "c.dat"));
}

namespace {
// Waits until the game's log in logFolder shows WAITING (AwaitTheGame for a log kept apart).
std::string AwaitTheGameLog(const std::string& logFolder)
{
    return Await("$pid", "-m WAITING " + ShellQuote(logFolder + "/out.log"));
}

std::string Permissions(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "<missing>";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(st.st_mode & 07777));
    return text;
}
}  // namespace

// Two files saved in a step change mode before the step's saves are put in
// place: ro.txt is made read-only (0444), keep.txt 0600. Root may write any
// file: it replaces both, each keeping the mode it has by then. Any other
// user may no longer write ro.txt: that save is refused at the finish as it would
// have been at the call, the file kept whole, the failure logged, and the
// save of keep.txt made after it is dropped with it.
TEST(SaveAreaBatch, AFileMadeReadOnlyBeforeItsSaveIsFinishedIsKeptAndAReplacementKeepsTheModeItFinds)
{
    const std::string create =
        SaveText("ro.txt", "new") + SaveText("keep.txt", "new") + WaitForGo() + Do("game_end", {});
    for (const bool other : {false, true}) {
        SCOPED_TRACE(other ? "as another user" : "as the test's user");
        const bool mayWrite = !other && geteuid() == 0;
        if (other && (geteuid() != 0 || !fs::exists("/usr/bin/setpriv") || !OtherUserMayEnter(::testing::TempDir())))
            GTEST_SKIP() << "needs root, setpriv and a test folder open to user " << kOtherUser;
        TempFolder dir, logs, bin;
        const std::string area = dir / "save/Game/";
        fs::create_directories(area);
        std::string user, runner = QS_RUNNER_PATH;
        if (other) {
            // A copy of the runner: the build may lie in a folder closed to other users.
            runner = bin / "quillstep_plain";
            fs::copy_file(QS_RUNNER_PATH, runner);
            for (const std::string& open : {bin.Path(), dir.Path(), dir / "save", area})
                fs::permissions(open, fs::perms(0755));
            fs::permissions(logs.Path(), fs::perms(0777));
            user = "setpriv --reuid=" + std::to_string(kOtherUser) + " --regid=" + std::to_string(kOtherUser) +
                   " --clear-groups";
        }
        for (const char* file : {"ro.txt", "keep.txt"}) {
            dir.Write("save/Game/" + std::string(file), "old");
            fs::permissions(area + file, fs::perms(0644));
        }
        if (other) {
            for (const std::string& owned : {area, area + "ro.txt", area + "keep.txt"})
                ASSERT_EQ(chown(owned.c_str(), kOtherUser, kOtherUser), 0);
        }
        const ProcessRun run =
            RunBeside(dir, logs.Path(), create,
                      AwaitTheGameLog(logs.Path()) + "; chmod 0444 " + ShellQuote(area + "ro.txt") + "; chmod 0600 " +
                          ShellQuote(area + "keep.txt") + "; : > " + ShellQuote(area + "go"),
                      user, runner);
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_EQ(FileBytes(area + "ro.txt"), mayWrite ? "new" : "old") << run.Describe();
        EXPECT_EQ(Permissions(area + "ro.txt"), "0444");
        EXPECT_EQ(run.output.find("Error! could not save '" + area + "ro.txt': " + std::strerror(EACCES) + "\n") !=
                      std::string::npos,
                  !mayWrite)
            << run.Describe();
        EXPECT_EQ(FileBytes(area + "keep.txt"), mayWrite ? "new" : "old") << run.Describe();
        EXPECT_EQ(run.output.find("could not save '" + area + "keep.txt': a change the game made before it failed") !=
                      std::string::npos,
                  !mayWrite)
            << run.Describe();
        EXPECT_EQ(Permissions(area + "keep.txt"), "0600");
        EXPECT_EQ(Temporaries(area), std::vector<std::string>{});
    }
}

// A batch with a change that fails (another program changed its name
// after the game's change was answered) drops the changes after it: a save
// before it that a dropped change would have ended lands all the same, and
// so do one moved on by a rename and a folder made with a save in it. The
// change fails as the batch is made (a delete that finds a folder) or as it
// is prepared (a rename that finds no file): the test build's finisher
// prepares nothing until go is there.
TEST(SaveAreaBatch, ASaveThatOnlyADroppedChangeWouldHaveEndedLands)
{
    struct Case {
        const char* what;
        const char* change;  // the change that fails
        const char* other;   // what the other program does, in the save area
        const char* line;
    };
    const Case cases[] = {
        {"a delete that finds a folder", "delete", "rm x.txt && mkdir -p x.txt/in",
         "could not delete '%sx.txt': Is a directory"},
        {"a rename that finds no file", "rename", "rm x.txt", "b/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string area = dir / "save/Game/";
        fs::create_directories(area + "b");
        fs::create_directories(dir / "tmp");
        dir.Write("save/Game/x.txt", "x");
        dir.Write("save/Game/k.txt", "old");
        const std::string fails = std::string(c.change) == "delete"
                                      ? Do("file_delete", {Text("x.txt")})
                                      : Do("file_rename", {Text("x.txt"), Text("b/x.txt")});
        const std::string create = SaveText("k.txt", "new") + SaveText("m.txt", "m") +
                                   Do("file_rename", {Text("m.txt"), Text("b/r.txt")}) +
                                   Do("directory_create", {Text("e")}) + SaveText("e/f.txt", "f") + fails +
                                   Do("file_delete", {Text("k.txt")}) + Do("file_delete", {Text("b/r.txt")}) +
                                   Do("directory_destroy", {Text("e")}) + WaitForGo() + Do("game_end", {});
        const ProcessRun run =
            RunBeside(dir, dir.Path(), create,
                      AwaitTheGame(dir) + "; cd " + ShellQuote(area) + " && " + c.other + " && : > go",
                      "env XDG_STATE_HOME=" + ShellQuote(dir / "save") + " TMPDIR=" + ShellQuote(dir / "tmp") +
                          " QS_HOLD_MAKING_UNTIL=" + ShellQuote(area + "go"));
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        char line[512];
        std::snprintf(line, sizeof line, c.line, area.c_str());
        EXPECT_NE(run.output.find(line), std::string::npos) << run.Describe();
        EXPECT_NE(run.output.find("could not delete '" + area + "k.txt': a change the game made before it failed"),
                  std::string::npos)
            << run.Describe();
        EXPECT_EQ(FileBytes(area + "k.txt"), "new") << run.Describe();
        EXPECT_EQ(FileBytes(area + "b/r.txt"), "m") << run.Describe();
        EXPECT_EQ(FileBytes(area + "e/f.txt"), "f") << run.Describe();
        EXPECT_FALSE(fs::exists(area + "m.txt"));
        EXPECT_EQ(Temporaries(area), std::vector<std::string>{});
    }
}

// A file replaced keeps on the disk the mode it takes from the old one: the
// mode is set on the new file before it is synced with its metadata (a sync
// of its data alone need not keep a mode), and only then is it renamed over
// the old file. Told by the system calls of the run, traced.
TEST(SaveAreaBatch, AReplacementsModeIsSyncedWithItsBytesBeforeItTakesTheName)
{
    if (RunProcess("strace -o /dev/null true").exitCode != 0) GTEST_SKIP() << "no strace that may trace here";
    TempFolder dir, logs;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    dir.Write("save/Game/m.txt", "old");
    fs::permissions(area + "m.txt", fs::perms(0600));
    // The leak check at the end traces the process itself: no tracer may be there then.
    const std::string tracer = "env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -y -o " +
                               ShellQuote(logs / "trace") +
                               " -e trace=fchmodat,fsync,fdatasync,rename,renameat,renameat2";
    const ProcessRun run = RunBeside(dir, logs.Path(), SaveText("m.txt", "new") + Do("game_end", {}), ":", tracer);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(FileBytes(area + "m.txt"), "new");
    EXPECT_EQ(Permissions(area + "m.txt"), "0600");
    // The calls on the new file (its temporary's name holds ".m.txt."), in order.
    std::vector<std::string> calls;
    std::istringstream trace(FileBytes(logs / "trace"));
    for (std::string line; std::getline(trace, line);) {
        if (line.find(".m.txt.") == std::string::npos) continue;
        for (const char* call : {"fchmodat(", "fdatasync(", "fsync(", "rename"})
            if (line.find(call) != std::string::npos) {
                calls.push_back(call);
                break;
            }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"fchmodat(", "fsync(", "rename"})) << FileBytes(logs / "trace");
}

// The folder of eight saves and one over a megabyte (whose temporary is
// written as its bytes come) is moved away (within the save area) while the
// finishing thread has made their temporaries and not yet renamed them: the
// saves fail and say so, and no temporary is left in the moved folder.
TEST(SaveAreaBatch, TheTemporariesOfSavesWhoseFolderWasMovedAwayAreRemoved)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a slow disk is built into the sanitizer build only";
#endif
    constexpr int kFiles = 8;
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area + "moving");
    std::string create;
    for (int i = 0; i < kFiles; ++i) create += SaveText("moving/f" + std::to_string(i) + ".txt", "new");
    constexpr int kBig = (1 << 20) + 4096;
    create += Set("b", Call("buffer_create", {Number(kBig), Number(0), Number(1)})) +
              Do("buffer_save", {Var("b"), Text("moving/big.bin")}) + Do("game_end", {});
    // The test build holds the finisher before the renames into "/moving/" until the file moved exists.
    const std::string hold = HoldRenamesUntil("/moving/", dir / "moved");
    const std::string meanwhile = "cd " + ShellQuote(area) +
                                  " && while set -- moving/.*.qssave; [ $# -lt " + std::to_string(kFiles + 1) +
                                  " ] || [ ! -e \"$1\" ]; do kill -0 $pid 2>/dev/null || break; sleep 0.01; done;"
                                  " mv moving moved; : > " + ShellQuote(dir / "moved");
    const ProcessRun run = RunBeside(dir, dir.Path(), create, meanwhile, hold);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ASSERT_TRUE(fs::is_directory(area + "moved"));
    EXPECT_EQ(Temporaries(area), std::vector<std::string>{}) << run.Describe();
    for (int i = 0; i <= kFiles; ++i) {
        const std::string name = area + (i < kFiles ? "moving/f" + std::to_string(i) + ".txt" : "moving/big.bin");
        EXPECT_NE(run.output.find("Error! could not save '" + name + "'"), std::string::npos) << name;
    }
}

// A link beside the saves that leads to a name with no file yet: once the
// game saves that name, the link reaches the save in the same step, as the
// name itself does.
TEST(SaveAreaBatch, ALinkToANameFirstSavedInThisStepReachesTheSave)
{
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    fs::create_symlink("b.dat", area + "ln.dat");
    const std::string create = SaveText("b.dat", "fresh") + Print("EXISTS:", Call("file_exists", {Text("ln.dat")})) +
                               Print("READ:", ReadText("ln.dat")) + Do("game_end", {});
    const ProcessRun run = RunBeside(dir, dir.Path(), create, ":");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("EXISTS:1\n"), std::string::npos) << run.Describe();
    EXPECT_NE(run.output.find("READ:fresh\n"), std::string::npos) << run.Describe();
    EXPECT_EQ(run.output.find("not allowing"), std::string::npos) << run.Describe();
    EXPECT_TRUE(fs::is_symlink(area + "ln.dat"));
    EXPECT_EQ(FileBytes(area + "b.dat"), "fresh");
}

// A folder that folds case takes a name for another that differs in the
// case of a letter past ASCII, or in its Unicode normal form; the runner
// cannot read a folder's folding rules, so such names wait for the saves
// of their folder. No folder that folds case can be made here: the test
// build's stand-in takes the save area for one (the disk itself folds
// nothing: what shows is that the read waited, the saved file being at its
// name while the step still runs). Two ASCII names that differ wait for
// nothing, nor does any name in a folder that does not fold case.
TEST(SaveAreaBatch, ANameThatAFoldingFolderMayTakeForAPendingSaveWaitsForIt)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a folder that folds case is built into the sanitizer build only";
#endif
    const struct {
        const char* tag;
        std::string saved, read;
        bool waits;
    } rows[] = {
        {"normal form", "\xC3\x89t\xC3\xA9.txt", "E\xCC\x81te\xCC\x81.txt", true},
        {"Kelvin sign saved", "\xE2\x84\xAA.txt", "k.txt", true},
        {"Kelvin sign read", "k.txt", "\xE2\x84\xAA.txt", true},
        {"other ASCII name", "a.txt", "b.txt", false},
    };
    for (const bool folds : {true, false})
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.tag) + (folds ? ", folding" : ", not folding"));
            TempFolder dir;
            const std::string area = dir / "save/Game/";
            fs::create_directories(area);
            const std::string create = SaveText(row.saved, "new") + Do("file_exists", {Text(row.read)}) +
                                       WaitForGo() + Do("game_end", {});
            const ProcessRun run = RunBeside(dir, dir.Path(), create,
                                             AwaitTheGame(dir) + "; ls -A " + ShellQuote(area) + " > " +
                                                 ShellQuote(dir / "listing") + "; : > " + ShellQuote(area + "go"),
                                             folds ? "env QS_FOLDS_CASE=/save/Game" : "");
            ASSERT_EQ(run.exitCode, 0) << run.Describe();
            EXPECT_EQ(FileBytes(dir / "listing"), folds && row.waits ? row.saved + "\n" : "") << run.Describe();
            EXPECT_EQ(FileBytes(area + row.saved), "new");
        }
}

// A waiting save's name spelled in another case, by every reader, while the
// finisher is held before the save: in a folder that does not fold case
// (tmpfs, as ext4) it is another name, which no reader finds and none waits
// for; in one that folds case (the test build's stand-in) it is the save's.
TEST(SaveAreaBatch, AWaitingSaveIsFoundByTheSpellingsItsFolderTakesForItsName)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a slow disk is built into the sanitizer build only";
#endif
    const std::string asks = Print("LOWER:", Call("file_exists", {Text("x.txt")})) +
                             Print("UPPER:", Call("file_exists", {Text("X.TXT")})) +
                             Print("SAME:", Call("file_exists", {Text("X.txt")})) +
                             Print("FIND:", Call("file_find_first", {Text("*.txt"), Number(0)})) +
                             Print("NEXT:", Call("file_find_next", {})) + Do("file_find_close", {});
    // Only where the disk folds as the runner takes it can the changes land as asked.
    const std::string changes = Print("READ:", Call("file_text_open_read", {Text("x.txt")})) + Do("file_copy", {Text("x.txt"), Text("c.txt")}) +
                                Print("COPIED:", Call("file_exists", {Text("c.txt")})) +
                                Print("RENAMED:", Call("file_rename", {Text("x.txt"), Text("r.txt")})) +
                                Print("DELETED:", Call("file_delete", {Text("x.txt")}));
    for (const bool folds : {false, true}) {
        SCOPED_TRACE(folds ? "folding" : "not folding");
        TempFolder dir;
        const std::string area = dir / "save/Game/";
        fs::create_directories(area);
        const std::string create =
            SaveText("X.txt", "new") + asks + (folds ? "" : changes) + Print("ASKED", Text("")) + Do("game_end", {});
        const ProcessRun run = RunBeside(
            dir, dir.Path(), create,
            Await("$pid", "-m ASKED " + ShellQuote(dir / "out.log")) + "; : > " + ShellQuote(dir / "go"),
            HoldRenamesUntil("/Game/", dir / "go") + (folds ? " QS_FOLDS_CASE=/save/Game" : ""));
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        if (folds) {
            ExpectPrinted(run, {"LOWER:1\n", "UPPER:1\n", "SAME:1\n", "FIND:X.txt\n", "NEXT:\n"});
        } else {
            ExpectPrinted(run, {"LOWER:0\n", "UPPER:0\n", "SAME:1\n", "FIND:X.txt\n", "NEXT:\n", "READ:-1\n",
                                "COPIED:0\n", "RENAMED:undefined\n", "DELETED:undefined\n"});
            EXPECT_EQ(run.output.find("Error!"), std::string::npos) << run.Describe();
        }
        EXPECT_EQ(FileBytes(area + "X.txt"), "new");
        EXPECT_EQ(Temporaries(area), std::vector<std::string>{});
    }
}

// ".." after a folder names the folder it reaches, the save area itself
// included, for testing folders and files, saving and deleting; a ".." that
// would climb above the current folder is refused as before.
TEST(SaveAreaBatch, APathWithDotDotAfterAFolderNamesTheFolderItReaches)
{
    TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area + "sub2");
    dir.Write("save/Game/gone.txt", "old");
    const std::string create =
        Print("AREA:", Call("directory_exists", {Text("./sub2/..")})) +
        Print("DOT:", Call("directory_exists", {Text(".")})) +
        Print("BACK:", Call("directory_exists", {Text("sub2/../sub2")})) +
        Print("ABOVE:", Call("directory_exists", {Text("sub2/../..")})) + SaveText("sub2/../top.txt", "top") +
        Print("FILE:", Call("file_exists", {Text("./sub2/../top.txt")})) +
        Print("DELETED:", Call("file_delete", {Text("sub2/../gone.txt")})) + Do("game_end", {});
    const ProcessRun run = RunBeside(dir, dir.Path(), create, ":");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ExpectPrinted(run, {"AREA:1\n", "DOT:1\n", "BACK:1\n", "ABOVE:0\n", "FILE:1\n", "DELETED:1\n"});
    EXPECT_EQ(FileBytes(area + "top.txt"), "top");
    EXPECT_FALSE(fs::exists(area + "gone.txt"));
}

namespace {
std::vector<uint8_t> GameOfCreate(const std::string& create)
{
    testgames::BytecodeGameParts parts;
    const int32_t created = parts.code.Add("gml_Object_obj_main_Create_0", create);
    EXPECT_GE(created, 0) << parts.code.Error();
    parts.events[0] = {{0, created}};
    return testgames::WriteBytecodeGame(parts);
}
}  // namespace

// A game started by another one with a save folder keeps its files in that
// folder inside the caller's save area: a text file, the high-score table
// and the achievement cache; the caller, resumed, finds them there.
TEST(SaveAreaGameChange, TheChangedToGameSavesInItsFolderInsideTheCallersSaveArea)
{
    const std::string caller = Call("kvw_player_restarted", {}) + "conv.v.b\nbt back\n" +
                               Do("kvw_player_run", {Text("child.win"), Text("b8child"), Number(0), Number(0)}) +
                               "b done\nback:\n" + Set("f", Call("file_text_open_read", {Text("b8child/res.txt")})) +
                               Print("CALLER READ ", Call("file_text_read_string", {Var("f")})) +
                               Do("file_text_close", {Var("f")}) + Do("game_end", {}) + "done:\n";
    const std::string child = Set("f", Call("file_text_open_write", {Text("res.txt")})) +
                              Do("file_text_write_string", {Var("f"), Text("from child")}) +
                              Do("file_text_close", {Var("f")}) + Do("highscore_add", {Text("ann"), Number(77)}) +
                              Do("game_end", {});
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "child.win", GameOfCreate(child)));
    // An achievement record left by an earlier run of the child.
    const std::string cache = std::string("\x01\x00\x00\x00hiscores\x00\x39\x30\x00\x00", 17);
    const std::string childArea = dir / "save/Game/b8child/";
    fs::create_directories(childArea);
    dir.Write("save/Game/b8child/playerachievementcache.dat", cache);

    const std::string log = ShellQuote(dir / "out.log");
    const ProcessRun run = testgames::RunGame(dir, GameOfCreate(caller), "-headless -output " + log + " -debugoutput " + log);
    const std::string output = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << output;
    EXPECT_NE(output.find("CALLER READ from child\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("not allowing save"), std::string::npos) << output;
    EXPECT_EQ(FileBytes(childArea + "res.txt"), "from child");
    EXPECT_TRUE(fs::is_regular_file(childArea + "hiscore.dat")) << output;
    EXPECT_EQ(FileBytes(childArea + "playerachievementcache.dat"), cache);
    EXPECT_FALSE(fs::exists(dir / "save/Game/res.txt"));
}

namespace {
// A name in the temporary-files folder as the game makes it: temp_directory + "/" + name.
std::string InTemp(const std::string& name)
{
    return "pushb @temp_directory\n" + Text("/" + name) + "add.v.v\n";
}

// Every file built-in inside the temporary-files folder, in the folder N, and
// two names that climb out of it; each result printed as "T <tag> <value>".
std::string TempFolderGame()
{
    const std::string climb = InTemp("../etc/passwd");
    return Set("b", Call("buffer_create", {Number(1), Number(0), Number(1)})) +
           Do("buffer_save", {Var("b"), Text("area.txt")}) + Do("buffer_delete", {Var("b")}) +
           Print("T root ", Call("directory_exists", {"pushb @temp_directory\n"})) +
           Print("T create ", Call("directory_create", {InTemp("N/sub")})) +
           Print("T sub ", Call("directory_exists", {InTemp("N/sub")})) +
           Print("T over a folder ", Call("file_text_open_write", {InTemp("N/sub")})) +
           Set("f", Call("file_text_open_write", {InTemp("N/a.txt")})) +
           Do("file_text_write_string", {Var("f"), Text("hello")}) + Do("file_text_close", {Var("f")}) +
           Print("T exists ", Call("file_exists", {InTemp("N/a.txt")})) +
           Set("f", Call("file_text_open_read", {InTemp("N/a.txt")})) +
           Print("T text ", Call("file_text_read_string", {Var("f")})) + Do("file_text_close", {Var("f")}) +
           Set("f", Call("file_bin_open", {InTemp("N/b.bin"), Number(1)})) +
           Do("file_bin_write_byte", {Var("f"), Number(7)}) + Do("file_bin_close", {Var("f")}) +
           Set("f", Call("file_bin_open", {InTemp("N/b.bin"), Number(0)})) +
           Print("T binary ", Call("file_bin_read_byte", {Var("f")})) + Do("file_bin_close", {Var("f")}) +
           Set("b", Call("buffer_create", {Number(1), Number(0), Number(1)})) +
           Do("buffer_poke", {Var("b"), Number(0), Number(1), Number(9)}) +
           Do("buffer_save", {Var("b"), InTemp("N/c.bin")}) + Do("buffer_delete", {Var("b")}) +
           Set("b", Call("buffer_load", {InTemp("N/c.bin")})) +
           Print("T buffer ", Call("buffer_peek", {Var("b"), Number(0), Number(1)})) +
           Print("T copy ", Call("file_copy", {InTemp("N/a.txt"), InTemp("N/d.txt")})) +
           Print("T renamed ", Call("file_rename", {InTemp("N/b.bin"), InTemp("N/f.bin")})) +
           Print("T found ", Call("file_find_first", {InTemp("N/f*"), Number(0)})) +
           Print("T out ", Call("file_rename", {InTemp("N/d.txt"), Text("moved.txt")})) +
           Print("T in ", Call("file_rename", {Text("area.txt"), InTemp("N/e.txt")})) +
           Print("T climbed ", Call("file_exists", {climb})) +
           Print("T climbing write ", Call("file_text_open_write", {climb})) +
           Do("directory_destroy", {"pushb @temp_directory\n"}) +
           Print("T kept ", Call("directory_exists", {"pushb @temp_directory\n"})) + Do("game_end", {});
}
}  // namespace

// The temporary-files folder however the environment names it (TMPDIR unset,
// /tmp with and without its '/', a folder of its own with and without it,
// one that does not exist yet) is the game's to use with every file
// built-in, while a name climbing out of it is refused as any name is; the
// folder itself is never destroyed, and the game's end removes the files the
// run made there and nothing else.
TEST(SaveAreaTempFolder, EveryFileBuiltinWorksInTheTemporaryFilesFolderAndNoNameClimbsOut)
{
    TempFolder root;
    const std::string own = root / "tmp", ownSlashed = root / "tmp2", missing = root / "none/deeper";
    fs::create_directories(own);
    fs::create_directories(ownSlashed);
    const struct {
        std::string environment, named, folder;  // temp_directory, and the folder it names
    } rows[] = {
        {"env -u TMPDIR -u TEMP -u TMP", "/tmp", "/tmp"},
        {"env -u TEMP -u TMP TMPDIR=/tmp", "/tmp", "/tmp"},
        {"env -u TEMP -u TMP TMPDIR=/tmp/", "/tmp/", "/tmp"},
        {"env -u TEMP -u TMP TMPDIR=" + ShellQuote(own), own, own},
        {"env -u TEMP -u TMP TMPDIR=" + ShellQuote(ownSlashed + "/"), ownSlashed + "/", ownSlashed},
        {"env -u TEMP -u TMP TMPDIR=" + ShellQuote(missing), missing, missing},
    };
    const std::string game = TempFolderGame();
    for (size_t k = 0; k < std::size(rows); ++k) {
        const auto& row = rows[k];
        SCOPED_TRACE(row.environment);
        TempFolder dir(root.Path());
        // The runs under /tmp share it: each uses a folder of its own there.
        const std::string n = "qs-" + fs::path(root.Path()).filename().string() + "-" + std::to_string(k);
        std::string code = game;
        for (size_t at; (at = code.find("/N/")) != std::string::npos;) code.replace(at, 3, "/" + n + "/");
        const std::string folder = row.folder + "/" + n;
        if (row.folder != missing) {
            fs::create_directories(folder);
            std::ofstream(folder + "/theirs.txt") << "theirs";
        }
        const std::string log = ShellQuote(dir / "out.log");
        const ProcessRun run = testgames::RunGame(dir, GameOfCreate(code), "-headless -output " + log +
                                                                             " -debugoutput " + log,
                                                  QS_RUNNER_PATH, row.environment);
        const std::string output = dir.Read("out.log");
        EXPECT_EQ(run.exitCode, 0) << run.Describe() << output;
        std::string printed;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("T ", 0) == 0) printed += line + "\n";
        // No disk moves a file to another: the save area lies in memory, and
        // /tmp may be a disk.
        struct stat there {}, area {};
        ASSERT_EQ(stat(row.folder.c_str(), &there), 0);
        ASSERT_EQ(stat(dir.Path().c_str(), &area), 0);
        const std::string moved = there.st_dev == area.st_dev ? "1" : "0";
        EXPECT_EQ(printed, "T root 1\nT create 1\nT sub 1\nT over a folder -1\nT exists 1\nT text hello\n"
                           "T binary 7\nT buffer 9\nT copy 0\nT renamed 1\nT found f.bin\nT out " +
                               moved + "\nT in " + moved + "\nT climbed 0\nT climbing write -1\nT kept 1\n")
            << output;
        if (moved == "0") EXPECT_NE(output.find("Invalid cross-device link"), std::string::npos) << output;
        const std::string climbed = fs::path(row.folder + "/../etc/passwd").lexically_normal().string();
        EXPECT_NE(output.find("Error! not allowing lookup of filename '" + row.named + "/../etc/passwd'"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("Error! not allowing save with filename '" + climbed + "'"), std::string::npos)
            << output;
        // What the run made there is gone; the folder it made stays, as does what another program put there.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> kept =
            row.folder == missing ? std::vector<std::string>{"sub"} : std::vector<std::string>{"sub", "theirs.txt"};
        EXPECT_EQ(left, kept);
        EXPECT_EQ(fs::exists(dir / "save/Game/moved.txt"), moved == "1");
        if (row.folder == "/tmp") fs::remove_all(folder);
    }
}

}  // namespace QS_FILE_ID
