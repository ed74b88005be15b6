// scripts/run_shard.py runs one shard of a test binary: a shard is stopped
// only when no test has finished for its stall limit, not counting the time
// its processes waited for a CPU, and nothing the shard started outlives it,
// not even a process in a session of its own. A stand-in shard (a shell
// script that writes test lines as the test binary does) shows both, with a
// stall limit of a second that its stuck test passes.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace fs = std::filesystem;

class RunShard : public ::testing::Test {
protected:
    // The stand-in starts a process in a new session (as a display server
    // or a runner in a process group of its own escapes its parent's
    // group), notes its id, then goes on as body says; or only goes on. The
    // programs it starts are run once before it, so that their start within
    // the stall limit waits for no read from a disk another program keeps
    // busy (such a wait is no wait for a CPU).
    ProcessRun Run(const std::string& body, bool escape = true, int stallSeconds = 1)
    {
        m_dir.Write("shard.sh", "#!/bin/sh\n" +
                                    std::string(escape ? "setsid sleep 600 </dev/null >/dev/null 2>&1 &\n"
                                                         "echo $! >" + ShellQuote(m_dir / "escaped.pid") + "\n"
                                                       : "") +
                                    body);
        fs::permissions(m_dir / "shard.sh", fs::perms::owner_all, fs::perm_options::add);
        const std::string command =
            "setsid true; taskset -pc $$ | sed q >/dev/null; timeout 1 nice -n 19 awk 'BEGIN {}'; sleep 0; "
            "date >/dev/null; "
            "QS_STALL_SECONDS=" + std::to_string(stallSeconds) + " " +
            ShellQuote(std::string(QS_SOURCE_DIR) + "/scripts/run_shard.py") + " " + ShellQuote(m_dir / "shard.sh") +
            " 0 1 " + ShellQuote(m_dir / "out/shard.log");
        return RunProcess(command);
    }

    // Whether the escaped process is still running (a zombie counts as gone).
    bool EscapedRuns()
    {
        const int pid = std::stoi(m_dir.Read("escaped.pid"));
        if (kill(pid, 0) != 0) return errno != ESRCH;
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        return close == std::string::npos || stat.substr(close + 2, 1) != "Z";
    }

    TempFolder m_dir;
};

TEST_F(RunShard, AShardThatStopsFinishingTestsIsStoppedNamingItsTestAndLeavesNothing)
{
    const ProcessRun run = Run("echo '[       OK ] Quick.One (0 ms)'\necho '[ RUN      ] Stuck.Here'\nexec sleep 600\n");
    EXPECT_EQ(run.exitCode, 124) << run.Describe();
    EXPECT_NE(run.output.find("shard stopped: no test finished for 1 s (not counting "), std::string::npos)
        << run.Describe();
    EXPECT_NE(run.output.find("of waiting for a CPU); it was in: [ RUN      ] Stuck.Here"), std::string::npos)
        << run.Describe();
    EXPECT_FALSE(EscapedRuns());
}

// A test that only waits for a CPU: a small piece of work at the lowest
// priority on one core that three busy loops share with it takes many times
// the stall limit (here three seconds, so that the shell's own steps before
// it fit whatever the disk does), all of it in the run queue.
TEST_F(RunShard, AShardThatWaitsForACpuIsNotStalled)
{
    const ProcessRun run = Run("core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')\n"
                               "busy=; for k in 1 2 3; do taskset -c $core timeout 120 sh -c 'while :; do :; done' & "
                               "busy=\"$busy $!\"; done\n"
                               "echo '[ RUN      ] Starved.Here'\n"
                               "s=$(date +%s)\n"
                               "taskset -c $core nice -n 19 awk 'BEGIN { for (i = 0; i < 1000000; i++) s += i }'\n"
                               "echo \"took $(($(date +%s) - s)) s\"\n"
                               "echo '[       OK ] Starved.Here (0 ms)'\n"
                               "kill $busy; wait $busy; exit 0\n",
                               false, 3);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.output.find("shard stopped"), std::string::npos) << run.Describe();
}

TEST_F(RunShard, AProcessLeftRunningByAShardThatEndedIsKilledAndFailsIt)
{
    const ProcessRun run = Run("echo '[       OK ] Quick.One (0 ms)'\nexit 0\n");
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    // Named as it was seen: before setsid ran, or after it started the sleep.
    EXPECT_NE(run.output.find("processes left behind by the shard's tests (killed now):\n  "), std::string::npos)
        << run.Describe();
    EXPECT_FALSE(EscapedRuns());
}

}  // namespace QS_FILE_ID
