#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Host/Host_SafeFile.h"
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

// Only temporaries of ended processes go, in every folder below the save
// area but not through a link; other files and names stay.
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
    fs::create_directory_symlink(dir / "outside", dir / "area/link");
    Host_SafeFile_RemoveLeftovers((dir / "area").c_str());
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.file), c.stays) << c.file;
}

// A pipe at the name is written in place, and without a reader the save
// fails at once instead of waiting for one.
TEST(HostSafeFile, APipeWithoutAReaderIsRefusedAtOnce)
{
    TempFolder dir;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Host_SafeFile_WriteWhole(pipe.c_str(), "x", 1, reason));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace QS_FILE_ID
