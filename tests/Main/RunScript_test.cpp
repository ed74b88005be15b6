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

}  // namespace QS_FILE_ID
