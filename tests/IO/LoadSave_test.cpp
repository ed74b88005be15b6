#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Base/MemoryManager.h"
#include "IO/IO_Files.h"
#include "Host/Host_Folders.h"
#include "IO/LoadSave.h"
#include "support/EnvGuard.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// A temporary world: root/save/ is the save area, root/game/ the game's
// folder (bundle and program directory), root/cwd the current folder.
struct SaveAreaTest : ::testing::Test {
    TempFolder root;
    std::string save, game, cwd, previous;
    tagIConsole* savedLog = nullptr;
    RecordingConsole log;

    void SetUp() override
    {
        save = root / "save/";
        game = root / "game/";
        cwd = root / "cwd";
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(cwd);
        previous = std::filesystem::current_path();
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        Runner_SetSavePrefix(save.c_str());
        InitProgramDirectory((game + "data.win").c_str());
        savedLog = LogConsole;
        LogConsole = &log;
    }
    void TearDown() override
    {
        LogConsole = savedLog;
        FileWhitelist_Free(&FileWhitelist_Read);
        FileWhitelist_Free(&FileWhitelist_Write);
        Runner_SetSavePrefix("");
        InitProgramDirectory(nullptr);
        EXPECT_EQ(chdir(previous.c_str()), 0);
    }
    std::string SavePath(const std::string& name)
    {
        char out[LOADSAVE_PATH_SIZE];
        LoadSave_MakeSavePath(out, sizeof out, name.c_str());
        return out;
    }
    std::string BundlePath(const std::string& name)
    {
        char out[LOADSAVE_PATH_SIZE];
        LoadSave_MakeBundlePath(out, sizeof out, name.c_str());
        return out;
    }
};

TEST_F(SaveAreaTest, SavePathsAreReRootedIntoTheSaveAreaOrRefused)
{
    const std::string r = root.Path();
    struct Case {
        std::string name, expected;
        bool refusedLine;
    } cases[] = {
        {"test.txt", save + "test.txt", false},
        {"saves\\game.dat", save + "saves/game.dat", false},
        {"a/./b/../c.txt", save + "a/c.txt", false},
        {game + "data/x.txt", save + "data/x.txt", false},  // the game's folder is redirected
        {save + "in/kept.txt", save + "in/kept.txt", false},
        {"../escape.txt", "", true},
        {"sub/../../../x", "", true},
        {"/etc/passwd", "", true},
        {r + "/cwdx/y.txt", "", true},    // shares a prefix with the current folder, is not in it
        {r + "/gamex/y.txt", "", true},   // likewise for the game's folder
        {r + "/save", save, false},       // the save folder itself
        {".", save, false},               // the current folder itself names the save folder
        {"a/..", save, false},
        {"", "", false},
        {std::string(3000, 'n'), save + std::string(3000, 'n'), false},  // past 2,048 bytes, as Linux allows
        {std::string(5000, 'n'), "", true},  // longer than the caller's buffer: refused, not cut short
    };
    for (const Case& c : cases) {
        log.text.clear();
        EXPECT_EQ(SavePath(c.name), c.expected) << c.name;
        EXPECT_EQ(log.text.find("Error! not allowing save") != std::string::npos, c.refusedLine) << c.name << log.text;
        EXPECT_EQ(log.text.find("Warning!"), std::string::npos) << c.name;
    }
    char small[8] = "x";
    LoadSave_MakeSavePath(small, sizeof small, "test.txt");
    EXPECT_STREQ(small, "");
    LoadSave_MakeSavePath(small, sizeof small, nullptr);
    EXPECT_STREQ(small, "");

    // No save area (no game name yet): nothing is written anywhere.
    Runner_SetSavePrefix("");
    EXPECT_EQ(SavePath("test.txt"), "");
}

// Looking for a file or reading it saves nothing: its refusal says so and
// names the name as the game gave it.
TEST_F(SaveAreaTest, ARefusedLookupIsLoggedAsALookupOfTheNameGiven)
{
    log.text.clear();
    EXPECT_FALSE(LoadSave_SaveFileExists("../x"));
    EXPECT_EQ(LoadSave_ReadSaveFile("sub/../../x", nullptr), nullptr);
    EXPECT_EQ(log.text, "Error! not allowing lookup of filename '../x'\n"
                        "Error! not allowing lookup of filename 'sub/../../x'\n");
}

TEST_F(SaveAreaTest, ASavePathBuiltAgainStaysWhereItIsWhereverTheSaveAreaLies)
{
    // Below the current folder (a game started from the home folder), below
    // the game's folder, and below both.
    const std::string underCwd = cwd + "/.local/share/Game/";
    const std::string underGame = game + "data/Game/";
    for (const std::string& area : {underCwd, underGame}) {
        for (const std::string& programFolder : {game, cwd + "/"}) {
            Runner_SetSavePrefix(area.c_str());
            InitProgramDirectory((programFolder + "data.win").c_str());
            const std::string once = SavePath("deep/t.txt");
            EXPECT_EQ(once, area + "deep/t.txt") << area << " " << programFolder;
            EXPECT_EQ(SavePath(once), once) << area << " " << programFolder;
            ASSERT_TRUE(LoadSave_WriteSaveFile(once.c_str(), "x", 1));
            EXPECT_TRUE(LoadSave_SaveFileExists("deep/t.txt"));
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path())) {
                if (entry.path().filename() == "t.txt") {
                    EXPECT_EQ(entry.path().string(), once) << "a nested copy";
                }
            }
            std::filesystem::remove_all(area);
        }
    }
}

TEST_F(SaveAreaTest, LinksInTheSaveAreaLeadNoWriteOrDeleteOutOfIt)
{
    const std::string outside = root / "outside";
    std::filesystem::create_directories(outside + "/victim");
    std::filesystem::create_directories(save + "real");
    root.Write("outside/keep.txt", "keep");
    std::filesystem::create_directory_symlink(outside, save + "link_dir");
    std::filesystem::create_symlink(outside + "/keep.txt", save + "link_file");
    std::filesystem::create_symlink(outside + "/none.txt", save + "dangling");
    std::filesystem::create_directory_symlink(save + "real", save + "inner");
    log.text.clear();
    for (const char* name : {"link_dir/victim", "link_dir/new.txt", "link_file", "dangling", "link_dir"})
        EXPECT_EQ(SavePath(name), "") << name;
    EXPECT_NE(log.text.find("Error! not allowing save with filename '" + save + "link_dir/victim'"),
              std::string::npos) << log.text;
    EXPECT_FALSE(LoadSave_WriteSaveFile("link_dir/new.txt", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("dangling", "x", 1));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("link_file"));
    EXPECT_EQ(root.Read("outside/keep.txt"), "keep");
    EXPECT_FALSE(std::filesystem::exists(outside + "/new.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/none.txt"));
    // A link that stays inside the save area is followed.
    EXPECT_EQ(SavePath("inner/x.txt"), save + "inner/x.txt");
    EXPECT_TRUE(LoadSave_WriteSaveFile("inner/x.txt", "x", 1));
    EXPECT_EQ(root.Read("save/real/x.txt"), "x");
}

TEST_F(SaveAreaTest, AllowedListsAdmitChosenFilesAndFoldersOnly)
{
    const std::string other = root / "other";
    EXPECT_EQ(SavePath(other + "/x.txt"), "");
    FileWhitelist_Add(&FileWhitelist_Write, other.c_str(), 1);
    log.text.clear();
    EXPECT_EQ(SavePath(other + "/x.txt"), other + "/x.txt");
    EXPECT_EQ(SavePath(other + "/deep/y"), other + "/deep/y");
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(SavePath(other + "file.txt"), "");  // no separator after the prefix
    EXPECT_EQ(SavePath(root / "OTHER/x.txt"), "");

    // An exact entry admits that file only, with the same case.
    FileWhitelist_Add(&FileWhitelist_Write, (root / "pick/Chosen.txt").c_str(), 0);
    EXPECT_EQ(SavePath(root / "pick/Chosen.txt"), root / "pick/Chosen.txt");
    EXPECT_EQ(SavePath(root / "pick/chosen.txt"), "");
    EXPECT_EQ(SavePath(root / "pick/Chosen.txt2"), "");

    // A listed file inside the current folder is still redirected, with a warning.
    FileWhitelist_Add(&FileWhitelist_Write, (cwd + "/listed.txt").c_str(), 0);
    log.text.clear();
    EXPECT_EQ(SavePath("listed.txt"), save + "listed.txt");
    EXPECT_EQ(log.text, "Warning! Save location - redirected to: '" + save + "listed.txt'\n");

    EXPECT_TRUE(FileWhitelist_MatchPrefix(&FileWhitelist_Write, (other + "/a").c_str()));
    EXPECT_FALSE(FileWhitelist_MatchPrefix(&FileWhitelist_Write, (root / "pick/Chosen.txt").c_str()));

    // Bundle reads: only the read list admits outside files.
    const std::string opened = root / "opened.png";
    EXPECT_EQ(BundlePath(opened), "");
    FileWhitelist_Add(&FileWhitelist_Read, opened.c_str(), 0);
    EXPECT_EQ(BundlePath(opened), opened);
    EXPECT_EQ(BundlePath(root / "opened.png2"), "");
}

TEST_F(SaveAreaTest, BundlePathsStayInTheGamesFolder)
{
    EXPECT_EQ(BundlePath("test.txt"), game + "test.txt");
    EXPECT_EQ(BundlePath("sub\\a.png"), game + "sub/a.png");
    EXPECT_EQ(BundlePath(game + "data.win"), game + "data.win");
    EXPECT_EQ(BundlePath("../x.txt"), "");
    EXPECT_EQ(BundlePath("/etc/passwd"), "");
    EXPECT_EQ(BundlePath(save + "s.txt"), "");
    EXPECT_EQ(BundlePath("."), game);
    // A current folder inside the game's folder keeps the full path.
    std::filesystem::create_directories(game + "inner");
    ASSERT_EQ(chdir((game + "inner").c_str()), 0);
    EXPECT_EQ(BundlePath("test.txt"), game + "inner/test.txt");
    EXPECT_EQ(BundlePath("../test.txt"), game + "test.txt");
    EXPECT_EQ(BundlePath("../../x"), "");
    // Without a game file the bundle is the executable's folder.
    InitProgramDirectory(nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    const std::string bundle = LoadSave_BundleFolder();
    EXPECT_EQ(bundle.back(), '/');
    EXPECT_EQ(BundlePath("a.txt"), bundle + "a.txt");
}

TEST_F(SaveAreaTest, WholeFilesAreWrittenReadAndDeleted)
{
    const char bytes[] = {1, 2, 0, 3};
    ASSERT_TRUE(LoadSave_WriteSaveFile("deep/er/file.bin", bytes, sizeof bytes));
    EXPECT_TRUE(DirectoryExists((save + "deep/er").c_str()));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/file.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/file.bin"));
    uint32_t size = 99;
    uint8_t* data = LoadSave_ReadSaveFile("deep\\er\\file.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string(bytes, 4));
    QS_FREE(data);

    ASSERT_TRUE(LoadSave_WriteSaveFile("empty.bin", nullptr, 0));
    data = LoadSave_ReadSaveFile("empty.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data[0], 0);
    QS_FREE(data);

    root.Write("game/shipped.txt", "abc");
    data = LoadSave_ReadBundleFile("shipped.txt", nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), "abc");
    QS_FREE(data);
    EXPECT_EQ(LoadSave_ReadSaveFile("shipped.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);

    EXPECT_EQ(LoadSave_ReadWholeFile(save.c_str(), &size), nullptr);  // a folder is no file
    EXPECT_FALSE(LoadSave_WriteSaveFile("../out.bin", bytes, 4));
    EXPECT_FALSE(std::filesystem::exists(root / "out.bin"));

    EXPECT_TRUE(LoadSave_DeleteSaveFile("deep/er/file.bin"));
    EXPECT_FALSE(LoadSave_SaveFileExists("deep/er/file.bin"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er/file.bin"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er"));
}

// Game end removes only what this run created in the temporary-files folder,
// never a file of the user's.
TEST_F(SaveAreaTest, GameEndRemovesTheTemporaryFilesThisRunCreatedAndNothingElse)
{
    {
        EnvGuard env;
        const std::string temp = root / "temp";
        std::filesystem::create_directories(temp);
        env.Set("TMPDIR", temp.c_str());
        InitTempDirectory();
        FileWhitelist_Add(&FileWhitelist_Write, temp.c_str(), 1);
        root.Write("temp/theirs.txt", "kept");
        root.Write("temp/rewritten.txt", "old");

        ASSERT_TRUE(LoadSave_WriteSaveFile((temp + "/made.bin").c_str(), "x", 1));
        ASSERT_TRUE(LoadSave_WriteSaveFile((temp + "/rewritten.txt").c_str(), "new", 3));
        EnsureFileDirectory((temp + "/deep/opened.txt").c_str());
        LoadSaveFile* f = LoadSave_OpenFile((temp + "/deep/opened.txt").c_str());
        ASSERT_NE(f, nullptr);
        LoadSaveFile_Close(f);
        ASSERT_TRUE(LoadSave_WriteSaveFile("outside.bin", "y", 1));
        // The user's files (a player's choice), kept before or after the run made them.
        TempDirectory_Keep((temp + "/chosen.txt").c_str());
        ASSERT_TRUE(LoadSave_WriteSaveFile((temp + "/chosen.txt").c_str(), "c", 1));
        ASSERT_TRUE(LoadSave_WriteSaveFile((temp + "/report.txt").c_str(), "r", 1));
        TempDirectory_Keep((temp + "/report.txt").c_str());
        // A save area inside the temporary folder keeps its files.
        Runner_SetSavePrefix((temp + "/saves/").c_str());
        ASSERT_TRUE(LoadSave_WriteSaveFile("slot1.sav", "z", 1));
        Runner_SetSavePrefix(save.c_str());
        // A folder the game destroyed took the run's files with it: what
        // another program puts at their names later is its own.
        ASSERT_TRUE(LoadSave_WriteSaveFile((temp + "/gone/made.bin").c_str(), "x", 1));
        ASSERT_TRUE(Host_DeleteTree((temp + "/gone").c_str()));
        TempDirectory_ForgetBelow((temp + "/gone").c_str());
        std::filesystem::create_directories(temp + "/gone");
        root.Write("temp/gone/made.bin", "another program's");

        CleanTempDirectory();
        EXPECT_EQ(root.Read("temp/gone/made.bin"), "another program's");
        EXPECT_FALSE(std::filesystem::exists(temp + "/made.bin"));
        EXPECT_FALSE(std::filesystem::exists(temp + "/deep/opened.txt"));
        EXPECT_EQ(root.Read("temp/theirs.txt"), "kept");
        EXPECT_EQ(root.Read("temp/rewritten.txt"), "new");
        EXPECT_TRUE(std::filesystem::is_directory(temp));
        EXPECT_TRUE(LoadSave_SaveFileExists("outside.bin"));
        EXPECT_EQ(root.Read("temp/saves/slot1.sav"), "z");
        EXPECT_EQ(root.Read("temp/chosen.txt"), "c");
        EXPECT_EQ(root.Read("temp/report.txt"), "r");
    }
    InitTempDirectory();  // the real folder again, once the guard restored TMPDIR
}

// A full path in the temporary-files folder is taken there, unless the
// current folder or the game's lies in that folder and holds it (a relative
// name, or one beside the game, is the save area's); the root folder as the
// temporary-files folder admits nothing, and no link leads out of it.
TEST_F(SaveAreaTest, TheTemporaryFilesFolderTakesTheFullPathsInIt)
{
    const std::string r = root.Path();
    std::filesystem::create_directories(r + "/temp");
    std::filesystem::create_directories(r + "/other");
    std::filesystem::create_symlink(r + "/other", r + "/temp/out");
    const struct {
        std::string temp, name, saved;  // saved: "" when refused
    } cases[] = {
        {r + "/temp", r + "/temp/x", r + "/temp/x"},
        {r + "/temp/", r + "/temp//sub/../x", r + "/temp/x"},
        {r + "/temp", "x", save + "x"},
        {r + "/temp", r + "/temp/../game/x", save + "x"},
        {r + "/temp", r + "/temp/../other/x", ""},
        {r + "/temp", r + "/temp/out/x", ""},
        // The game's and the current folder lie in it: theirs are the save area's.
        {r, cwd + "/x", save + "x"},
        {r, game + "x", save + "x"},
        {r, r + "/other/x", r + "/other/x"},
        {cwd, cwd + "/x", save + "x"},
        {game, game + "x", save + "x"},
        // It lies in the current folder: a relative name stays the save area's.
        {cwd + "/tmp", cwd + "/tmp/x", cwd + "/tmp/x"},
        {cwd + "/tmp", "tmp/x", save + "tmp/x"},
        {"/", "/etc/x", ""},
    };
    {
        EnvGuard env;
        for (const auto& c : cases) {
            env.Set("TMPDIR", c.temp.c_str());
            InitTempDirectory();
            EXPECT_EQ(SavePath(c.name), c.saved) << c.temp << " " << c.name;
            if (c.saved.rfind(save, 0) != 0) EXPECT_EQ(BundlePath(c.name), c.saved) << c.temp << " " << c.name;
        }
    }
    InitTempDirectory();  // the real folder again, once the guard restored TMPDIR
}

TEST_F(SaveAreaTest, FoldersAreCreatedWithTheirParents)
{
    EXPECT_TRUE(CreateDirectoryRecursive((root / "a/b/c/").c_str()));
    EXPECT_TRUE(DirectoryExists((root / "a/b/c").c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive("/"));
    EXPECT_FALSE(CreateDirectoryRecursive("bare"));
    EXPECT_FALSE(CreateDirectoryRecursive(""));
    EXPECT_FALSE(DirectoryExists("bare"));
    root.Write("file", "x");
    EXPECT_FALSE(CreateDirectoryRecursive((root / "file/sub").c_str()));
}
}  // namespace

}  // namespace QS_FILE_ID
