#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Base/Console.h"
#include "Host/Host_Log.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

TEST(HostPaths, AbsolutePathsAreResolvedByText)
{
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = std::string(cwd) == "/" ? "" : cwd;
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"/a/./b/../c", "/a/c"},
        {"//a//b/", "/a/b"},
        {"/../x", "/x"},
        {"/", "/"},
        {"game.win", here + "/game.win"},
        {"./sub/../game.win", here + "/game.win"},
        {"no/such/folder/g.win", here + "/no/such/folder/g.win"},  // need not exist
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(Host_MakeAbsolutePath(c.path, out)) << c.path;
        EXPECT_EQ(out, c.expected) << c.path;
    }
    std::string out;
    EXPECT_FALSE(Host_MakeAbsolutePath("", out));
    EXPECT_FALSE(Host_MakeAbsolutePath(nullptr, out));
}

TEST(HostPaths, FoldersAndRenames)
{
    TempFolder dir;
    EXPECT_TRUE(Host_CreateFolder((dir / "f").c_str()));
    EXPECT_TRUE(Host_CreateFolder((dir / "f").c_str()));  // existing folder: fine
    dir.Write("file", "1");
    EXPECT_FALSE(Host_CreateFolder((dir / "file").c_str()));
    EXPECT_FALSE(Host_CreateFolder((dir / "none/f").c_str()));

    dir.Write("a", "A");
    dir.Write("b", "B");
    EXPECT_FALSE(Host_RenameFile((dir / "a").c_str(), (dir / "b").c_str()));
    EXPECT_EQ(dir.Read("b"), "B");
    EXPECT_TRUE(Host_RenameFile((dir / "a").c_str(), (dir / "f/a").c_str()));
    EXPECT_EQ(dir.Read("f/a"), "A");
    EXPECT_EQ(dir.Read("a"), "<missing>");
}

// A save waiting for the batch's end holds its name: a folder made there
// would make its rename fail at the end, losing the file after the save
// answered success.
TEST(HostPaths, AFolderIsNotMadeWhereASaveWaitsAndTheSaveStays)
{
    TempFolder dir;
    std::string reason;
    Host_SafeFile_BatchSaves(true);
    const bool saved = Host_SafeFile_WriteWholeInBatch((dir / "x").c_str(), "X", 1, reason, nullptr);
    const bool folder = Host_CreateFolder((dir / "x").c_str());
    Host_SafeFile_BatchSaves(false);
    EXPECT_TRUE(saved) << reason;
    EXPECT_FALSE(folder);
    EXPECT_EQ(dir.Read("x"), "X");
}

// A rename cannot move a file to another disk: asked while saves are batched,
// it is refused then, not found failing when the batch is finished, where
// it would drop the batch's changes after it.
TEST(HostPaths, ARenameToAnotherDiskIsRefusedWhenAskedAndDropsNoChangeAfterIt)
{
    TempFolder memory("/dev/shm"), disk(TempFolder::OnDisk());
    struct stat m, d;
    ASSERT_EQ(stat(memory.Path().c_str(), &m), 0);
    ASSERT_EQ(stat(disk.Path().c_str(), &d), 0);
    if (m.st_dev == d.st_dev) GTEST_SKIP() << "the test folders on the disk lie in memory too";
    memory.Write("a", "A");
    std::string reason;
    Host_SafeFile_BatchSaves(true);
    const bool before = Host_SafeFile_WriteWholeInBatch((memory / "before").c_str(), "1", 1, reason, nullptr);
    const bool renamed = Host_RenameFile((memory / "a").c_str(), (disk / "a").c_str());
    const bool after = Host_SafeFile_WriteWholeInBatch((disk / "after").c_str(), "2", 1, reason, nullptr);
    const bool deleted = Host_DeleteFile((memory / "before").c_str());
    Host_SafeFile_BatchSaves(false);
    EXPECT_TRUE(before && after) << reason;
    EXPECT_FALSE(renamed);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(memory.Read("a"), "A");
    EXPECT_EQ(disk.Read("a"), "<missing>");
    EXPECT_EQ(disk.Read("after"), "2");
    EXPECT_EQ(memory.Read("before"), "<missing>");
}

TEST(HostPaths, FileQueries)
{
    TempFolder dir;
    dir.Write("x", "");
    dir.Write("five", "12345");
    ASSERT_TRUE(Host_CreateFolder((dir / "f").c_str()));
    EXPECT_TRUE(Host_FileReadable((dir / "x").c_str()));
    EXPECT_FALSE(Host_FileReadable((dir / "y").c_str()));
    EXPECT_FALSE(Host_FileReadable(""));

    EXPECT_TRUE(Host_IsRegularFile((dir / "x").c_str()));
    EXPECT_FALSE(Host_IsRegularFile((dir / "f").c_str()));
    EXPECT_FALSE(Host_IsRegularFile((dir / "y").c_str()));

    struct Case {
        const char* name;
        bool regular;
        uint64_t size;
    };
    const Case cases[] = {{"five", true, 5}, {"x", true, 0}, {"f", false, 0}};
    for (const Case& c : cases) {
        std::FILE* f = std::fopen((dir / c.name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << c.name;  // a folder opens for reading too
        uint64_t size = 99;
        EXPECT_EQ(Host_OpenFileSize(f, &size), c.regular) << c.name;
        if (c.regular) {
            EXPECT_EQ(size, c.size) << c.name;
        }
        std::fclose(f);
    }
}

// Only regular files open for reading; a pipe nobody writes to is refused at
// once, with a line in the host log, and so is a device; a folder quietly.
TEST(HostPaths, OnlyRegularFilesOpenForReading)
{
    TempFolder dir;
    dir.Write("five", "12345");
    ASSERT_TRUE(Host_CreateFolder((dir / "f").c_str()));
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    static std::string s_log;
    s_log.clear();
    Host_SetLogSink([](const char* text) { s_log += text; });
    const struct {
        std::string path;
        bool opens;
        bool logged;
    } cases[] = {
        {dir / "five", true, false}, {dir / "f", false, false},       {dir / "pipe", false, true},
        {"/dev/null", false, true},  {dir / "none", false, false},
    };
    for (const auto& c : cases) {
        s_log.clear();
        std::FILE* f = Host_OpenForReading(c.path.c_str());
        EXPECT_EQ(f != nullptr, c.opens) << c.path;
        EXPECT_EQ(Host_FileReadable(c.path.c_str()), c.opens) << c.path;
        EXPECT_EQ(s_log.find(c.path + " is not a regular file") != std::string::npos, c.logged) << c.path << s_log;
        if (!f) continue;
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text, f), 5u) << "reads block again once open";
        std::fclose(f);
    }
    // A pipe whose path takes the line past the log's 4 KiB: the line is cut
    // short and keeps its line end.
    std::string deep = dir.Path();
    while (deep.size() < 3900) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    deep += "/" + std::string(4080 - deep.size(), 'p');
    ASSERT_EQ(mkfifo(deep.c_str(), 0600), 0);
    s_log.clear();
    EXPECT_EQ(Host_OpenForReading(deep.c_str()), nullptr);
    EXPECT_EQ(s_log, (deep + " is not a regular file").substr(0, 4094) + "\n");
    Host_SetLogSink(Console_HostLog);
}

}  // namespace QS_FILE_ID
