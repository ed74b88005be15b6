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
        fs::copy_file(std::string(QS_SOURCE_DIR) + "/scripts/usage.sh", m_root / "scripts/usage.sh");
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
        {{"-debugwait", "-game"}, "quillstep"},
        {{"-profiledump", "p.txt", "-game"}, "quillstep"},
        {{"-profiledump", "p.txt", "5", "-game", "g.win"}, "quillstep_plain"},
        // Options are matched exactly.
        {{"-GAME", "g.win", "--game", "h.win"}, "quillstep"},
        // Help is run.sh's only as the first argument: later, it is the game's.
        {{"-game", "g.win", "-h"}, "quillstep_plain"},
        {{"-output", "--help"}, "quillstep"},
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

TEST_F(RunScript, HelpAsTheFirstArgumentShowsTheUsageAndBuildsNothing)
{
    for (const char* help : {"-h", "--help"}) {
        const ProcessRun run = Run({help, "-game", "g.win"});
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.output.rfind("Set up, build and run the runner.\n  ./run.sh [-game FILE] [runner options]\n", 0), 0u)
            << run.output;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(m_root.Read("built.txt"), "<missing>");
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
        for (const char* script : {"setup.sh", "usage.sh", "jobs.sh"})
            fs::copy_file(std::string(QS_SOURCE_DIR) + "/scripts/" + script, m_root / ("scripts/" + std::string(script)));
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
        if (said != std::string::npos) {
            EXPECT_EQ(run.errors.find(waiting, said + 1), std::string::npos) << run.errors;
        }
        // apt-get's own message is shown when it fails for good, not while it waits.
        EXPECT_EQ(run.errors.find("E: Could not get lock") != std::string::npos, c.locked == 1000) << run.errors;
        EXPECT_EQ(m_root.Read("stubs/apt.txt"), c.aptCalls);
        EXPECT_EQ(m_root.Read("stubs/sleeps.txt"), c.sleeps ? lines("5", c.sleeps) : "<missing>");
    }
}

// The scripts a user runs answer -h and --help with their usage (their
// leading comment) and refuse what they do not take in one line on standard
// error, status 2, before doing anything else (no build, no clone, no run).
TEST(ScriptOptions, HelpShowsTheUsageAndWhatIsNotTakenIsRefusedInOneLine)
{
    const auto run = [](const std::string& script, const std::string& args) {
        ProcessWait wait;
        wait.mergeStderr = false;
        return RunProcess(ShellQuote(std::string(QS_SOURCE_DIR) + "/" + script) + " " + args + " </dev/null", wait);
    };
    const struct {
        const char* script;
        const char* usage;  // a line of its usage
    } helps[] = {
        {"run.sh", "  ./run.sh -h | --help    this text (only as the first argument)"},
        {"test.sh", "  ./test.sh -h | --help  this text"},
        {"scripts/setup.sh", "  setup.sh <build-dir> <target> <cmake options...>"},
        {"scripts/ci_cost.sh", "  scripts/ci_cost.sh [revision]      (default: this checkout's HEAD)"},
        {"scripts/fuzz.sh", "  fuzz.sh [seconds [target...]]"},
        {"scripts/bench_vm.sh", "  bench_vm.sh [build-dir] [rounds] [baseline-build-dir] [rows]"},
        {"bench/whole_program_side_by_side.sh", "  whole_program_side_by_side.sh [rounds] [cores]"},
        {"scripts/check_layers.sh", "  check_layers.sh --write-readme   writes the graph into README.md instead"},
        {"scripts/check_test_batches.sh", "  check_test_batches.sh            (-h or --help: this text)"},
        {"scripts/check_symbols.sh", "  check_symbols.sh <library.a>..."},
        {"scripts/check_engine_batches.sh", "  check_engine_batches.sh --plan library.a..."},
        {"scripts/lto_link.sh", "  lto_link.sh <compiler id: GNU or Clang> <link command...>"},
        {"scripts/plan_shards.sh", "  plan_shards.sh <binary> <shards> <out-prefix> [times files...]"},
    };
    for (const auto& help : helps) {
        for (const char* option : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(help.script) + " " + option);
            const ProcessRun shown = run(help.script, option);
            EXPECT_EQ(shown.exitCode, 0) << shown.Describe();
            EXPECT_NE(("\n" + shown.output).find("\n" + std::string(help.usage) + "\n"), std::string::npos) << shown.output;
            // The comment's markers are gone.
            EXPECT_EQ(("\n" + shown.output).find("\n# "), std::string::npos) << shown.output;
            EXPECT_EQ(shown.output.find("#!"), std::string::npos) << shown.output;
            EXPECT_EQ(shown.errors, "");
        }
    }
    const struct {
        const char* script;
        const char* args;
        const char* refusal;
    } refusals[] = {
        {"test.sh", "-R Save", "test.sh: unknown option -R"},
        {"test.sh", "Save", "test.sh: unknown argument Save: it takes none"},
        {"scripts/setup.sh", "build/x", "setup.sh: a build folder and a target are needed"},
        {"scripts/ci_cost.sh", "--runs=2", "ci_cost.sh: unknown option --runs=2"},
        {"scripts/ci_cost.sh", "no-such-revision", "ci_cost.sh: no commit no-such-revision in "},
        {"scripts/ci_cost.sh", "HEAD HEAD", "ci_cost.sh: one revision at most, 2 given"},
        {"scripts/fuzz.sh", "--seconds 5", "fuzz.sh: unknown option --seconds"},
        {"scripts/fuzz.sh", "5s", "fuzz.sh: seconds must be a whole number, not 5s"},
        {"scripts/bench_vm.sh", "-j2", "bench_vm.sh: unknown option -j2"},
        {"bench/whole_program_side_by_side.sh", "--rounds", "whole_program_side_by_side.sh: unknown option --rounds"},
        {"scripts/check_layers.sh", "--write", "check_layers.sh: unknown option --write"},
        {"scripts/check_test_batches.sh", "-v", "check_test_batches.sh: unknown option -v"},
        {"scripts/check_symbols.sh", "--all", "check_symbols.sh: unknown option --all"},
        {"scripts/check_engine_batches.sh", "--plans", "check_engine_batches.sh: unknown option --plans"},
        {"scripts/lto_link.sh", "GNU", "lto_link.sh: a compiler id and a link command are needed"},
        {"scripts/plan_shards.sh", "--shards 4", "plan_shards.sh: unknown option --shards"},
        {"scripts/plan_shards.sh", "tests/x 4", "plan_shards.sh: a binary, a number of shards and an output prefix are needed"},
    };
    for (const auto& refused : refusals) {
        SCOPED_TRACE(std::string(refused.script) + " " + refused.args);
        const ProcessRun shown = run(refused.script, refused.args);
        EXPECT_EQ(shown.exitCode, 2) << shown.Describe();
        EXPECT_EQ(shown.output, "");
        EXPECT_EQ(shown.errors.rfind(refused.refusal, 0), 0u) << shown.errors;
        EXPECT_EQ(shown.errors.find('\n'), shown.errors.size() - 1) << shown.errors;
        EXPECT_NE(shown.errors.find(" (-h shows its usage)\n"), std::string::npos) << shown.errors;
    }
}

// Every Python script of the project, found by listing its folders, answers
// -h with its usage and refuses an option it does not take (status 2, the
// reason on standard error) before it does anything.
TEST(ScriptOptions, EveryPythonScriptSaysHowItIsUsedAndRefusesWhatItDoesNotTake)
{
    std::vector<std::filesystem::path> scripts;
    for (const char* folder : {"bench", "scripts"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(QS_SOURCE_DIR) + "/" + folder))
            if (entry.path().extension() == ".py")
                scripts.push_back(entry.path());
    ASSERT_FALSE(scripts.empty());
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.string());
        ProcessWait wait;
        wait.mergeStderr = false;
        const ProcessRun shown = RunProcess(ShellQuote(script.string()) + " -h </dev/null", wait);
        EXPECT_EQ(shown.exitCode, 0) << shown.Describe();
        EXPECT_EQ(shown.output.rfind("usage: " + script.filename().string(), 0), 0u) << shown.output;
        const ProcessRun refused = RunProcess(ShellQuote(script.string()) + " --no-such-option </dev/null", wait);
        EXPECT_EQ(refused.exitCode, 2) << refused.Describe();
        EXPECT_EQ(refused.output, "");
        EXPECT_NE(refused.errors.find(script.filename().string() + ": error: "), std::string::npos) << refused.errors;
    }
}

// An optimised build's link (scripts/lto_link.sh, its linker launcher) gives
// the link command the jobs QS_LINK_JOBS names, in the option of its
// compiler and linker, and says in a log which program it links, when it
// ends, and a failure with the link's own status. The link command is a
// stand-in that writes its arguments, one a line.
TEST(LtoLink, EachLinkOptimisesWithTheBuildsJobsAndSaysWhatItLinks)
{
    TempFolder dir;
    dir.Write("link", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >\"$(dirname \"$0\")/args\"\nexit $1\n");
    std::filesystem::permissions(dir / "link", std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    const struct {
        const char* compiler;
        std::vector<std::string> link;  // the stand-in's arguments: its status, then the link's options
        const char* jobsOption;
    } cases[] = {
        {"GNU", {"0", "-O2", "-flto", "-o", "bin/quillstep_plain", "a.o"}, "-flto=3"},
        {"Clang", {"0", "-fuse-ld=lld", "-o", "bin/quillstep_plain", "a.o"}, "-Wl,--thinlto-jobs=3"},
        {"Clang", {"0", "-o", "bin/quillstep_plain", "a.o"}, "-Wl,-plugin-opt,jobs=3"},
        {"GNU", {"1", "-flto", "-o", "bin/quillstep_plain", "a.o"}, "-flto=3"},
    };
    for (const auto& c : cases) {
        std::string command = "QS_LINK_JOBS=3 " + ShellQuote(std::string(QS_SOURCE_DIR) + "/scripts/lto_link.sh") + " " +
                              c.compiler + " " + ShellQuote(dir / "link");
        std::string args;
        for (const std::string& arg : c.link) {
            command += " " + arg;
            args += arg + "\n";
        }
        SCOPED_TRACE(command);
        const ProcessRun run = RunProcess(command + " </dev/null");
        const bool fails = c.link[0] == "1";
        EXPECT_EQ(run.exitCode, fails ? 1 : 0) << run.Describe();
        EXPECT_EQ(dir.Read("args"), args + c.jobsOption + "\n");
        EXPECT_EQ(run.output.rfind("linking quillstep_plain (3 jobs)\n", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(fails ? "\nlinking quillstep_plain failed after " : "\nlinked quillstep_plain in "),
                  std::string::npos)
            << run.output;
    }
}

}  // namespace QS_FILE_ID
