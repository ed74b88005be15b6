// The section "Windows" of options.ini and the command-line options that win over it.
#include <gtest/gtest.h>

#include "IO/IniFile.h"
#include "Options/Options_Runner.h"
#include "Platform/Platform_Main.h"

namespace QS_FILE_ID {

namespace {
// The settings are globals, so they go back to their defaults before and after each test.
struct WindowsOptions : ::testing::Test {
    void SetUp() override { Options_Reset(); }
    void TearDown() override { Options_Reset(); }
    // The command line is parsed before the file is read, the order in which a given option has to
    // hold out against the file's key.
    static void Read(const char* commandLine, const char* ini)
    {
        RunnerParseCommandLine(commandLine);
        IniFile file;
        file.LoadFromString(ini);
        ReadWindowsOptions(&file);
    }
};

TEST_F(WindowsOptions, KeysSetTheirSettings)
{
    struct Case {
        const char* ini;
        int sleepMargin;
        bool single, none, alternate;
    };
    // A missing key keeps the defaults, 10 and a single buffer. A negative margin is raised to 0,
    // and an AlternateSyncMethod of 2 counts as on. Method 1 clears both buffer flags, 2 selects
    // no buffer, and 7 or -1 leaves the default.
    const Case cases[] = {
        {"", 10, true, false, false},
        {"[Windows]\nSleepMargin=-5\n", 0, true, false, false},
        {"[Windows]\nSleepMargin=4\nAlternateSyncMethod=2\n", 4, true, false, true},
        {"[Windows]\nVertexBufferMethod=1\n", 10, false, false, false},
        {"[Windows]\nVertexBufferMethod=2\n", 10, false, true, false},
        {"[Windows]\nVertexBufferMethod=7\n", 10, true, false, false},
        {"[Windows]\nVertexBufferMethod=-1\nAlternateSyncMethod=0\n", 10, true, false, false},
        // Another section's keys are not these.
        {"[DEFAULT]\nSleepMargin=3\n", 10, true, false, false},
    };
    for (const Case& c : cases) {
        // Without this reset a key missing from one case would show the value set by the case
        // before it.
        Options_Reset();
        Read("", c.ini);
        EXPECT_EQ(SleepMargin, c.sleepMargin) << c.ini;
        EXPECT_EQ(VertexBufferOptions.singleVertexBuffer, c.single) << c.ini;
        EXPECT_EQ(VertexBufferOptions.noVertexBuffer, c.none) << c.ini;
        EXPECT_EQ(VertexBufferOptions.alternateSync, c.alternate) << c.ini;
    }
}

TEST_F(WindowsOptions, CommandLineWins)
{
    // Each option is contradicted by the file: a margin of 3 against -5, which alone would give 0,
    // and both flags against a method of 0.
    Read("-sleepmargin 3 -novb -manualvsync",
         "[Windows]\nSleepMargin=-5\nVertexBufferMethod=0\nAlternateSyncMethod=0\n");
    EXPECT_EQ(SleepMargin, 3);
    EXPECT_TRUE(VertexBufferOptions.noVertexBuffer);
    EXPECT_TRUE(VertexBufferOptions.alternateSync);
    Options_Reset();
    // -multivb clears singleVertexBuffer, and the file's method 0 must not bring it back.
    Read("-multivb", "[Windows]\nVertexBufferMethod=0\n");
    EXPECT_FALSE(VertexBufferOptions.singleVertexBuffer);
    ReadWindowsOptions(nullptr);  // no file: nothing read
    EXPECT_FALSE(VertexBufferOptions.singleVertexBuffer);
}
}  // namespace

}  // namespace QS_FILE_ID
