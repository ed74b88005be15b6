/*
 * Checks the runner's entry code: argv joined into one command line and parsed back, the command
 * line built for the next game, the save, game and executable folders, and the quit request. Much
 * of the outcome lands in globals such as GameFilePath, RunnerCommandLine, RestartRequested and
 * ChildGame, which outlive a call, so the tests set or clear flags by hand between steps. A game
 * change takes two steps: kvw_player_run records the request, then RunnerRestart turns it into a
 * command line that the next pass parses.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/Console.h"
#include "Runner/Runner_Entry.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"
#include "support/EnvGuard.h"
#include "support/TempFolder.h"
#include "Runner/Runner_Player.h"

namespace QS_FILE_ID {

namespace {
using EntryTest = ::testing::Test;

// Makes a null comparable and printable, since building a std::string from a null pointer is
// undefined.
std::string Text(const char* text)
{
    return text ? text : "<null>";
}
}  // namespace

TEST_F(EntryTest, ArgvBecomesACommandLineThatParsesBackToTheSameArguments)
{
    const char* argv[] = {"/opt/qs/quillstep", "-game", "/my games/a b.win", "", "tab\there", "say\"hi\"", "-trace"};
    // The count must match argv. The returned line belongs to the caller, who releases it with
    // Runner_FreeText.
    char* line = Runner_BuildCommandLine(7, const_cast<char**>(argv));
    // Arguments come unquoted: a quote in one is text, written doubled inside quotes.
    EXPECT_STREQ(line, "/opt/qs/quillstep -game \"/my games/a b.win\" \"\" \"tab\there\" \"say\"\"hi\"\"\" -trace");
    RunnerParseCommandLine(line);
    EXPECT_EQ(Text(GameFilePath), "/my games/a b.win");
    EXPECT_TRUE(TraceScripts);
    // Seven arguments less the empty one leave six. The program path stays as token 0, so the tab
    // argument moves from argv index 4 to token 3.
    ASSERT_EQ(CommandLineTokens.count, 6);  // the empty argument is not kept
    EXPECT_STREQ(CommandLineTokens.items[3], "tab\there");
    EXPECT_STREQ(CommandLineTokens.items[4], "say\"hi\"");
    Runner_FreeText(&line);
    // The parsed switch is global and would otherwise stay on for later tests.
    TraceScripts = false;
}

TEST_F(EntryTest, GameChangeRunsTheNextGameAndThenResumesTheFirst)
{
    Runner_SetGameName("First Game");
    kvw_player_run("/games/next.win", "/games/first.win", "/saves/next/");

    testing::internal::CaptureStdout();
    // The new command line is also printed, without a newline, so the captured output must equal
    // it exactly.
    RunnerRestart();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string childLine = "-game \"/games/next.win\" -exit \"/games/first.win\"";
    EXPECT_EQ(Text(RunnerCommandLine), childLine);
    EXPECT_EQ(printed, childLine);
    EXPECT_TRUE(RestartRequested);
    EXPECT_TRUE(ChildGame);
    EXPECT_FALSE(PendingGameChange.pending);
    EXPECT_EQ(PendingGameChange.nextGame, nullptr);
    EXPECT_STREQ(SavePrePend(), "/saves/next/");  // the request's save folder, not computed

    // The next pass parses that line; when the child game ends, the first resumes.
    RunnerParseCommandLine(RunnerCommandLine);
    EXPECT_EQ(Text(GameFilePath), "/games/next.win");
    EXPECT_EQ(Text(ExitGamePath), "/games/first.win");
    // Cleared by hand so that the check below proves the second call set it again.
    RestartRequested = false;
    // No change is pending now, but ExitGamePath is set, so this call builds the line for the
    // first game. It carries no -exit, which ends the child state.
    RunnerRestart();
    EXPECT_EQ(Text(RunnerCommandLine), "-game \"/games/first.win\"");
    EXPECT_TRUE(RestartRequested);
    EXPECT_FALSE(ChildGame);
    EXPECT_EQ(ExitGamePath, nullptr);
    // Save prefix and game name were cleared: nothing until the game is named.
    EXPECT_STREQ(SavePrePend(), "");

    // The resumed game ends normally: no further pass.
    RestartRequested = false;
    // With neither a pending change nor an exit path, the call requests nothing and leaves the old
    // command line in place.
    RunnerRestart();
    EXPECT_FALSE(RestartRequested);
    EXPECT_EQ(Text(RunnerCommandLine), "-game \"/games/first.win\"");
}

TEST_F(EntryTest, GameChangeWithoutReturnGameKeepsChildState)
{
    kvw_player_run("/games/next.win", nullptr, nullptr);
    // Set beforehand to show that a request without a return game leaves the flag alone and adds
    // no -exit.
    ChildGame = true;
    RunnerRestart();
    EXPECT_EQ(Text(RunnerCommandLine), "-game \"/games/next.win\"");
    EXPECT_TRUE(ChildGame);
    EXPECT_TRUE(RestartRequested);
}

TEST_F(EntryTest, SavePrePendFollowsTheXdgDataFolder)
{
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // Copied because a later password lookup may overwrite the record that getpwuid returned.
    const std::string passwdHome = pw->pw_dir;
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // A null means the variable is unset. With HOME unset too, the password entry's home is used;
    // a home of "/" counts as empty, so the result starts with "/.local" and not "//.local".
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg/My Game/"},
        {"/data/xdg/", "/home/u", "/data/xdg/My Game/"},
        {nullptr, "/home/u", "/home/u/.local/share/My Game/"},
        {"", "/home/u/", "/home/u/.local/share/My Game/"},
        {"relative/dir", "/home/u", "/home/u/.local/share/My Game/"},  // relative XDG values are ignored
        {nullptr, nullptr, (passwdHome == "/" ? "" : passwdHome) + "/.local/share/My Game/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "<unset>") + " / " + (c.home ? c.home : "<unset>"));
        EnvGuard env;
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        // A prefix that is already made is returned as it stands, so it is emptied to have each
        // case computed afresh.
        Runner_SetSavePrefix("");
        Runner_SetGameName("My Game");
        EXPECT_EQ(std::string(SavePrePend()), c.expected);
        // Once made, it stays, whatever the environment says now.
        env.Set("XDG_DATA_HOME", "/elsewhere");
        EXPECT_EQ(std::string(SavePrePend()), c.expected);
    }
}

TEST_F(EntryTest, SavePrePendNeedsAUsableGameName)
{
    EnvGuard env;
    env.Set("XDG_DATA_HOME", "/data/xdg");
    Runner_SetGameName("");
    EXPECT_STREQ(SavePrePend(), "");
    Runner_SetGameName("..");
    EXPECT_STREQ(SavePrePend(), "");
    // Both slashes become underscores, giving the single folder ".._.._etc", whereas a bare ".."
    // yields no prefix at all.
    Runner_SetGameName("../../etc");  // a name is one folder, never a path
    EXPECT_STREQ(SavePrePend(), "/data/xdg/.._.._etc/");
}

TEST_F(EntryTest, SavePrePendIsLoggedOnVerboseConsole)
{
    const TempFolder dir;
    const std::string log = dir / "out.txt";
    Console_SetStdoutSuppressed(true);
    Console_SetOutputFile(log.c_str());
    Console_SetDebugOutputFile((log + ".dbg").c_str());  // wakes VerboseConsole
    EnvGuard env;
    env.Set("XDG_DATA_HOME", "/data/xdg");
    Runner_SetGameName("G");
    SavePrePend();
    Console_Reset();
    FILE* f = std::fopen(log.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // Zero-filled and read one byte short, so the text is terminated however long the log is.
    char buffer[256] = {};
    std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    EXPECT_STREQ(buffer, "SavePrePend = /data/xdg/G/\n");
}

TEST_F(EntryTest, GameFolderIsTheGameFilesFolder)
{
    struct Case {
        const char* gameFile;
        const char* folder;
    };
    const Case cases[] = {
        {"/games/space/data.win", "/games/space/"},
        {"/data.win", "/"},
        {"data.win", "./"},  // a bare name lies in the current folder
        {nullptr, "./"},
    };
    for (const Case& c : cases) {
        Runner_ReplaceText(&GameFilePath, c.gameFile);
        // Drops the folder kept from the previous case, so that the answer comes from the new
        // path.
        Runner_FreeGameFolder();
        EXPECT_STREQ(GetGameFolder(), c.folder) << Text(c.gameFile);
    }
}

TEST_F(EntryTest, ExecutablePathAndDefaultGameFileLieTogether)
{
    const std::string exe = GetExecutablePath();
    // Stops here on an empty path, because front() on an empty string is undefined.
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    // Adding 1 to the slash position keeps the slash: "/opt/qs/quillstep" gives
    // "/opt/qs/data.win".
    EXPECT_EQ(std::string(GetDefaultGameFilePath()), exe.substr(0, exe.rfind('/') + 1) + "data.win");
}

TEST_F(EntryTest, QuitRequestEndsTheMainLoopOnce)
{
    MainLoopRunning = 1;
    // With no quit posted, dispatching must leave the loop flag as it is.
    DispatchPendingMessages();
    EXPECT_EQ(MainLoopRunning, 1);
    Runner_PostQuit();
    EXPECT_EQ(DispatchPendingMessages(), 0);
    EXPECT_EQ(MainLoopRunning, 0);
    // Raised again by hand, so a quit that survived the discard would show as 0.
    MainLoopRunning = 1;
    Runner_PostQuit();
    Runner_DiscardMessages();  // a new pass starts with an empty queue
    DispatchPendingMessages();
    EXPECT_EQ(MainLoopRunning, 1);
}

}  // namespace QS_FILE_ID
