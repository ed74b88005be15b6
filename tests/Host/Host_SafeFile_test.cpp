#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "Host/Host_SafeFile.h"
#include "support/OtherUser.h"
#include "support/OwnDeadline.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;

// A process id that has ended and been reaped.
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::string Temporary(const std::string& name, pid_t owner)
{
    return "." + name + "." + std::to_string(owner) + "-0.qssave";
}
}  // namespace

// Only temporaries of ended processes go, and the folders they were
// destroying, in every folder below the save area but not through a link;
// other files and names stay.
TEST(HostSafeFile, LeftoversOfEndedProcessesGoThoseOfRunningOnesStay)
{
    TempFolder dir;
    const pid_t ended = EndedProcess(), running = getppid();
    fs::create_directories(dir / "area/sub");
    fs::create_directories(dir / "outside");
    const struct {
        std::string file;
        bool stays;
    } cases[] = {
        {"area/" + Temporary("a.txt", ended), false},
        {"area/sub/" + Temporary("b.dat", ended), false},
        {"area/" + Temporary("c.txt", running), true},
        {"area/c.txt", true},
        {"area/x." + std::to_string(ended) + "-0.qssave", true},  // not a hidden temporary's name
        {"outside/" + Temporary("d.txt", ended), true},           // reached only through the link
    };
    for (const auto& c : cases) dir.Write(c.file, "x");
    // Folders part way through their destruction, with what is left in them.
    const std::string destroyed = "area/" + Temporary("d", ended), destroying = "area/" + Temporary("e", running);
    for (const std::string& folder : {destroyed, destroying}) {
        fs::create_directories(dir / (folder + "/inner"));
        dir.Write(folder + "/inner/f.txt", "x");
    }
    fs::create_directory_symlink(dir / "outside", dir / "area/link");
    Host_SafeFile_RemoveLeftovers((dir / "area").c_str());
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.file), c.stays) << c.file;
    EXPECT_FALSE(fs::exists(dir / destroyed));
    EXPECT_TRUE(fs::exists(dir / (destroying + "/inner/f.txt")));
}

// A pipe at the name is written in place, and without a reader the save
// fails at once instead of waiting for one.
TEST(HostSafeFile, APipeWithoutAReaderIsRefusedAtOnce)
{
    TempFolder dir;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string reason;
    OwnDeadline atOnce(5);
    EXPECT_FALSE(Host_SafeFile_WriteWhole(pipe.c_str(), "x", 1, reason));
    EXPECT_FALSE(atOnce.Passed());
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// A pipe whose reader leaves after the save began: the save fails with
// EPIPE, and the process is not ended by SIGPIPE.
TEST(HostSafeFile, APipeWhoseReaderLeftFailsTheSaveAndTheProcessLivesOn)
{
    TempFolder dir;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string reason;
    HostSafeFile* file = Host_SafeFile_Begin(pipe.c_str(), reason);
    ASSERT_NE(file, nullptr) << reason;
    close(reader);
    EXPECT_TRUE(Host_SafeFile_Write(file, "x", 1));
    EXPECT_FALSE(Host_SafeFile_Commit(file, reason));
    EXPECT_EQ(reason, std::strerror(EPIPE));
}

// A folder at the name, and a file that its user may not write (read-only),
// are refused before any byte is written, and stay as they were. Root may
// write any file: the read-only case runs as another user then.
TEST(HostSafeFile, AFolderOrAReadOnlyFileAtTheNameIsRefusedAtTheStart)
{
    TempFolder dir;
    ASSERT_TRUE(fs::create_directory(dir / "folder"));
    std::string reason;
    EXPECT_EQ(Host_SafeFile_Begin((dir / "folder").c_str(), reason), nullptr);
    EXPECT_EQ(reason, std::strerror(EISDIR));

    if (geteuid() == 0 && !OtherUserMayEnter(::testing::TempDir()))
        GTEST_SKIP() << "the test folder " << ::testing::TempDir() << " is closed to user " << kOtherUser;
    dir.Write("kept.txt", "old");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir / "kept.txt").c_str(), 0444), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)) _exit(2);
        std::string why;
        _exit(Host_SafeFile_WriteWhole((dir / "kept.txt").c_str(), "new", 3, why) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become another user";
    EXPECT_EQ(dir.Read("kept.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2) << "no temporary left";
}

// A save replaces the file with its owner and mode, set-user/group-id bits
// too; where the owner cannot be kept, those bits are not kept either.
TEST(HostSafeFile, AReplacedFileKeepsItsOwnerAndModeWhereTheOwnerCanBeKept)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
    if (!OtherUserMayEnter(::testing::TempDir()))
        GTEST_SKIP() << "the test folder " << ::testing::TempDir() << " is closed to user " << kOtherUser;
    TempFolder dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    struct Case { const char* name; uid_t owner; mode_t mode; uid_t writer; uid_t ownerAfter; mode_t modeAfter; };
    const Case cases[] = {
        {"root.bin", kOtherUser, 06755, 0, kOtherUser, 06755},          // the owner is restored, then the bits
        {"other.bin", 1, 06666, kOtherUser, kOtherUser, 0666},           // no right to restore it: no set-id bits
        {"own.bin", kOtherUser, 02644, kOtherUser, kOtherUser, 02644},  // our own file keeps everything
    };
    for (const Case& c : cases) {
        dir.Write(c.name, "old");
        ASSERT_EQ(chown((dir / c.name).c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod((dir / c.name).c_str(), c.mode), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (c.writer != 0 && (setgid(c.writer) != 0 || setuid(c.writer) != 0)) _exit(2);
            std::string why;
            _exit(Host_SafeFile_WriteWhole((dir / c.name).c_str(), "new", 3, why) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
        struct stat after {};
        ASSERT_EQ(stat((dir / c.name).c_str(), &after), 0);
        EXPECT_EQ(dir.Read(c.name), "new") << c.name;
        EXPECT_EQ(after.st_uid, c.ownerAfter) << c.name;
        EXPECT_EQ(after.st_mode & 07777, c.modeAfter) << c.name;
    }
}

}  // namespace QS_FILE_ID
