// ./run.sh builds and runs the runner that fits its arguments: the one
// without a game module when it is given a game file (-game), else the one
// with the demo built in. It runs here in a copy of the clone's top folder
// whose set-up step and runners are stand-ins, so nothing is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

struct ChoiceCase {
    std::vector<std::string> args;
    const char* runner;
};

class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::copy_file(std::string(QS_SOURCE_DIR) + "/run.sh", m_root / "run.sh");
        fs::create_directories(m_root / "scripts");
        fs::create_directories(m_root / "build/release");
        // The set-up step notes what it was asked to build; each runner
        // prints its name and then every argument it got, one a line.
        m_root.Write("scripts/setup.sh", "#!/bin/sh\necho \"$2\" >>\"$(dirname \"$0\")/../built.txt\"\necho progress\n");
        for (const char* runner : {"quillstep", "quillstep_plain"})
            m_root.Write(std::string("build/release/") + runner,
                         std::string("#!/bin/sh\necho ") + runner + "\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
        for (const char* file : {"run.sh", "scripts/setup.sh", "build/release/quillstep", "build/release/quillstep_plain"})
            fs::permissions(m_root / file, fs::perms::owner_all, fs::perm_options::add);
    }

    ProcessRun Run(const std::vector<std::string>& args)
    {
        std::string command = ShellQuote(m_root / "run.sh");
        for (const std::string& arg : args) command += " " + ShellQuote(arg);
        ProcessWait wait;
        wait.mergeStderr = false;
        return RunProcess(command, wait);
    }

    TempFolder m_root;
};

TEST_F(RunScript, BuildsAndRunsTheRunnerWithTheDemoOrTheOneForAGameFile)
{
    const ChoiceCase cases[] = {
        {{}, "quillstep"},
        {{"-noaudio", "-headless"}, "quillstep"},
        {{"-game", "my game.win"}, "quillstep_plain"},
        {{"-noaudio", "-game", "g.win", "-headless"}, "quillstep_plain"},
        {{"-game"}, "quillstep_plain"},
        // -game as the value of an option is no game file.
        {{"-output", "-game"}, "quillstep"},
        {{"-exit", "-game", "x"}, "quillstep"},
        {{"-profiledump", "p.txt", "-game"}, "quillstep"},
        {{"-profiledump", "p.txt", "5", "-game", "g.win"}, "quillstep_plain"},
        // Options are matched exactly.
        {{"-GAME", "g.win", "--game", "h.win"}, "quillstep"},
    };
    for (const ChoiceCase& c : cases) {
        std::filesystem::remove(m_root / "built.txt");
        const ProcessRun run = Run(c.args);
        std::string expected = std::string(c.runner) + "\n";
        for (const std::string& arg : c.args) expected += "[" + arg + "]\n";
        std::string shown;
        for (const std::string& arg : c.args) shown += " " + arg;
        EXPECT_EQ(run.exitCode, 0) << shown << "\n" << run.Describe();
        // Standard output is the runner's alone, with every argument as given;
        // the set-up's progress goes to standard error.
        EXPECT_EQ(run.output, expected) << shown;
        EXPECT_EQ(run.errors, "progress\n") << shown;
        EXPECT_EQ(m_root.Read("built.txt"), std::string(c.runner) + "\n") << shown;
    }
}

TEST_F(RunScript, AFailedBuildRunsNothing)
{
    m_root.Write("scripts/setup.sh", "#!/bin/sh\necho 'compiler error' >&2\nexit 1\n");
    const ProcessRun run = Run({"-game", "g.win"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "compiler error\n");
}

// ./run.sh on a machine whose package manager is busy: the real set-up step
// runs with stand-ins for the package tools, CMake, sleep and the runner, so
// nothing is installed, built or waited for. apt-get fails as it does while
// another program holds its lock for its first `locked` calls.
class RunScriptPackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        for (const char* folder : {"scripts", "build/release", "stubs"}) fs::create_directories(m_root / folder);
        fs::copy_file(std::string(QS_SOURCE_DIR) + "/run.sh", m_root / "run.sh");
        fs::copy_file(std::string(QS_SOURCE_DIR) + "/scripts/setup.sh", m_root / "scripts/setup.sh");
        m_root.Write("scripts/packages.txt", "pkg-a\n");
        const std::string stubs = "$(dirname \"$0\")";
        m_root.Write("stubs/apt-get", "#!/bin/sh\necho \"$*\" >>" + stubs + "/apt.txt\n"
                                      "if [ \"$(wc -l <" + stubs + "/apt.txt)\" -le \"$(cat " + stubs + "/locked)\" ]; then\n"
                                      "  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process "
                                      "4242 (apt-get)' >&2\n  exit 100\nfi\n"
                                      "if [ \"$1\" = install ] && [ -f " + stubs + "/unknown ]; then\n"
                                      "  echo 'E: Unable to locate package pkg-a' >&2\n  exit 100\nfi\n");
        m_root.Write("stubs/dpkg-query", "#!/bin/sh\nexit 1\n");
        m_root.Write("stubs/id", "#!/bin/sh\necho 0\n");
        m_root.Write("stubs/sleep", "#!/bin/sh\necho \"$*\" >>" + stubs + "/sleeps.txt\n");
        m_root.Write("stubs/cmake", "#!/bin/sh\nexit 0\n");
        m_root.Write("build/release/quillstep", "#!/bin/sh\necho ran\n");
        for (const char* file : {"run.sh", "scripts/setup.sh", "stubs/apt-get", "stubs/dpkg-query", "stubs/id",
                                 "stubs/sleep", "stubs/cmake", "build/release/quillstep"})
            fs::permissions(m_root / file, fs::perms::owner_all, fs::perm_options::add);
    }

    TempFolder m_root;
};

// While the lock is held apt-get is tried again every 5 seconds, the wait
// said once on the status lines, for 10 minutes (120 tries) at most; a
// failure of another kind ends the set-up at once.
TEST_F(RunScriptPackages, WaitsForABusyPackageManagerBeforeGivingUp)
{
    const auto lines = [](const std::string& line, int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += line + "\n";
        return all;
    };
    const struct {
        const char* what;
        int locked;
        bool unknownPackage;
        std::string aptCalls;
        int sleeps;
        bool ran;
    } cases[] = {
        {"lock held for 3 tries", 3, false, lines("update -q", 4) + "install -y -q pkg-a\n", 3, true},
        {"lock never freed", 1000, false, lines("update -q", 120), 119, false},
        {"a package that does not exist", 0, true, "update -q\ninstall -y -q pkg-a\n", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"stubs/apt.txt", "stubs/sleeps.txt", "stubs/unknown"})
            std::filesystem::remove(m_root / file);
        m_root.Write("stubs/locked", std::to_string(c.locked) + "\n");
        if (c.unknownPackage) m_root.Write("stubs/unknown", "");
        ProcessWait wait;
        wait.mergeStderr = false;
        const ProcessRun run = RunProcess(
            "PATH=" + ShellQuote(m_root / "stubs") + ":\"$PATH\" " + ShellQuote(m_root / "run.sh"), wait);
        EXPECT_EQ(run.exitCode == 0, c.ran) << run.Describe();
        EXPECT_EQ(run.output, c.ran ? "ran\n" : "");
        const std::string waiting =
            "Waiting for the package manager: another program holds its lock (giving up after 10 minutes)\n";
        const size_t said = run.errors.find(waiting);
        EXPECT_EQ(said != std::string::npos, c.locked > 0) << run.errors;
        if (said != std::string::npos) EXPECT_EQ(run.errors.find(waiting, said + 1), std::string::npos) << run.errors;
        // apt-get's own message is shown when it fails for good, not while it waits.
        EXPECT_EQ(run.errors.find("E: Could not get lock") != std::string::npos, c.locked == 1000) << run.errors;
        EXPECT_EQ(m_root.Read("stubs/apt.txt"), c.aptCalls);
        EXPECT_EQ(m_root.Read("stubs/sleeps.txt"), c.sleeps ? lines("5", c.sleeps) : "<missing>");
    }
}

}  // namespace QS_FILE_ID
