/*
 * Feeds whole command lines to the runner's parser and checks the global settings, the kept token
 * list and the log settings it leaves behind. The tokenizer is also called directly, passing each
 * returned position into the next call. Some settings return to their defaults at each parse while
 * others survive it, so the order of options and of parses matters. Tests that need a clean start
 * between parses call EngineReset, and the rest rely on what an earlier parse left.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Options/Options_DebugPort.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"
#include "support/EngineReset.h"

namespace QS_FILE_ID {

namespace {
// Copies just the first count entries, so tests compare text, not pointers, and the result stays
// usable after another parse changes the list.
std::vector<std::string> Tokens()
{
    return std::vector<std::string>(CommandLineTokens.items, CommandLineTokens.items + CommandLineTokens.count);
}

// Keeps a setting that was never given apart from one given empty: a null pointer becomes
// "<null>", while "-game" with no value yields "".
std::string Text(const char* text)
{
    return text ? text : "<null>";
}

// Cases of one test start again from the options at start with EngineReset().
using OptionsTest = ::testing::Test;
}  // namespace

TEST_F(OptionsTest, TokenizerSplitsOnSeparatorsAndStripsQuotes)
{
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"/opt/qs/quillstep -game \"/my games/a b.win\"", {"/opt/qs/quillstep", "-game", "/my games/a b.win"}},
        {"a\"b c\"d", {"ab cd"}},           // quotes in the middle join the parts
        {"x\x01y\x1fz", {"x", "y", "z"}},     // control bytes separate
        {"\"\" -trace \"\"", {"-trace"}},   // empty tokens are not kept
        {"\"open quote to the end", {"open quote to the end"}},
        {"-game \"say \"\"hi\"\"\"", {"-game", "say \"hi\""}},  // a doubled quote inside quotes is text
        {"a\"\"b", {"ab"}},                                      // outside quotes it opens and closes
        {"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},  // bytes above 32 are text
    };
    // No reset is needed between cases: each parse replaces the token list, and nothing else is
    // compared here.
    for (const Case& c : cases) {
        RunnerParseCommandLine(c.line);
        EXPECT_EQ(Tokens(), c.tokens) << c.line;
    }
}

TEST_F(OptionsTest, NextTokenReturnsPositionOfTheEndingSeparator)
{
    const char* line = "  -game \"a b\" x";
    // Two leading spaces are skipped and "-game" fills positions 2 to 6, so the space at 7 is
    // returned.
    size_t pos = RunnerNextToken(0, line);
    EXPECT_STREQ(RunnerToken, "-game");
    EXPECT_EQ(pos, 7u);
    // Starting on that separator is fine. The quoted text runs from 8 to 12, and the space inside
    // it does not end the token; the returned 13 lies past the closing quote.
    pos = RunnerNextToken(pos, line);
    EXPECT_STREQ(RunnerToken, "a b");
    EXPECT_EQ(pos, 13u);
    pos = RunnerNextToken(pos, line);
    EXPECT_STREQ(RunnerToken, "x");
    EXPECT_EQ(pos, std::strlen(line));
    // At the end of the line the position no longer moves and the token becomes empty, which
    // together tell a caller to stop.
    EXPECT_EQ(RunnerNextToken(pos, line), pos);
    EXPECT_STREQ(RunnerToken, "");
    EXPECT_EQ(RunnerNextToken(0, nullptr), 0u);
}

TEST_F(OptionsTest, EveryOptionSetsItsSetting)
{
    // A line and the check to run after it is parsed. The checks capture nothing and read the
    // globals directly.
    struct Case {
        const char* line;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"-trace", [] { EXPECT_TRUE(TraceScripts); }},
        {"-ext", [] { EXPECT_TRUE(ExtensionCallsDisabled); }},
        {"-noerrors", [] { EXPECT_FALSE(ShowErrorDialogs); }},
        {"-oldexec", [] { EXPECT_FALSE(CodeExecutionEnabled); }},
        {"-noaudio", [] { EXPECT_TRUE(NoAudio); }},
        {"-NoAudio", [] { EXPECT_FALSE(NoAudio); }},  // names are case-sensitive
        {"-inawindow", [] { EXPECT_TRUE(InAWindow); }},
        {"-game \"/g/my game.win\"", [] { EXPECT_EQ(Text(GameFilePath), "/g/my game.win"); }},
        {"-game a.win -game b.win", [] { EXPECT_EQ(Text(GameFilePath), "b.win"); }},
        {"-game", [] { EXPECT_EQ(Text(GameFilePath), ""); }},
        {"-exit /g/first.win", [] { EXPECT_EQ(Text(ExitGamePath), "/g/first.win"); }},
        {"-dir /somewhere -trace", [] { EXPECT_TRUE(TraceScripts); }},
        {"-record in.rec", [] {
             // Recording and playback share one file setting; the two flags tell which of them was
             // asked for.
             EXPECT_TRUE(RecordInput);
             EXPECT_FALSE(PlaybackInput);
             EXPECT_EQ(Text(InputRecordFile), "in.rec");
         }},
        {"-playback in.rec", [] {
             EXPECT_TRUE(PlaybackInput);
             EXPECT_EQ(Text(InputRecordFile), "in.rec");
         }},
        {"-steam", [] { EXPECT_TRUE(NoExternalCalls); }},
        {"-networkdebug", [] { EXPECT_TRUE(NetworkDebug); }},
        {"-nodirectinput", [] { EXPECT_TRUE(NoDirectInput); }},
        // Options without effect take no value.
        {"-software -intel -vanillaGFX -multivb -novb -compresstextures -manualvsync -trace",
         [] { EXPECT_TRUE(TraceScripts); }},
        // A value is taken as it comes, even when it looks like an option.
        {"-output -trace", [] {
             EXPECT_EQ(Text(OutputFile), "-trace");
             EXPECT_FALSE(TraceScripts);
         }},
        {"-debug -game a.win", [] {
             // No game path is set yet when -debug is read, so it takes effect; the next case
             // swaps the two options and it does not.
             EXPECT_TRUE(DebugEnabled);
             EXPECT_EQ(DebugFlags, 2u);
         }},
        {"-game a.win -debug", [] {
             EXPECT_FALSE(DebugEnabled);
             EXPECT_EQ(DebugFlags, 0u);
         }},
        {"-debug -audiodebug", [] { EXPECT_EQ(DebugFlags, 0x12u); }},
        {"-audiodebug -debug", [] { EXPECT_EQ(DebugFlags, 2u); }},  // -debug assigns
        {"-profiledump prof.txt 120x", [] {
             // The number ends at the first character that is not a digit, so "120x" gives 120.
             EXPECT_EQ(Text(ProfileDumpFile), "prof.txt");
             EXPECT_EQ(ProfileDumpFrames, 120);
         }},
        {"-profiledump prof.txt", [] {
             EXPECT_EQ(Text(ProfileDumpFile), "prof.txt");
             EXPECT_EQ(ProfileDumpFrames, 0);
         }},
        {"-sleepmargin 25ms", [] {
             EXPECT_EQ(SleepMargin, 25);
             EXPECT_TRUE(SleepMarginGiven);
         }},
        {"-sleepmargin -3", [] { EXPECT_EQ(SleepMargin, -3); }},
        {"-sleepmargin", [] {
             // A missing value reads as 0, yet the given flag is still set, so an explicit option
             // can be told from the default.
             EXPECT_EQ(SleepMargin, 0);
             EXPECT_TRUE(SleepMarginGiven);
         }},
        {"-sleepmargin 99999999999999", [] { EXPECT_EQ(SleepMargin, INT32_MAX); }},
        {"-debugport 6502", [] {
             EXPECT_EQ(DebugPort, 6502);
             EXPECT_FALSE(DebugWait);
         }},
        {"-debugwait 6502", [] {
             EXPECT_EQ(DebugPort, 6502);
             EXPECT_TRUE(DebugWait);
         }},
        // No port, no link: nothing to wait for.
        {"-debugwait 70000", [] {
             // 70000 is above 65535, the highest port number, so the port stays 0 and the wait is
             // dropped with it.
             EXPECT_EQ(DebugPort, 0);
             EXPECT_FALSE(DebugWait);
         }},
        {"qsplayer://abc/", [] { EXPECT_EQ(Text(LaunchArguments), "abc"); }},
        {"qsplayer:abc", [] { EXPECT_EQ(Text(LaunchArguments), "abc"); }},
        {"qsplayer://a/b//", [] { EXPECT_EQ(Text(LaunchArguments), "a/b/"); }},  // one '/' only
        {"qsplayer:", [] { EXPECT_EQ(Text(LaunchArguments), ""); }},
        {"QSPLAYER:abc", [] { EXPECT_EQ(LaunchArguments, nullptr); }},
        {"-headless", [] {
             // One option switches on five separate flags and also silences stdout in the log
             // settings.
             EXPECT_TRUE(HeadlessMode.crashHandlers && HeadlessMode.noStdout && HeadlessMode.noDialogs &&
                         HeadlessMode.noSplash && HeadlessMode.exitAfterCreationCode);
             EXPECT_TRUE(g_LogSettings.stdoutSuppressed);
         }},
        {"-output out.txt -debugoutput \"dbg file.txt\"", [] {
             EXPECT_EQ(Text(OutputFile), "out.txt");
             EXPECT_EQ(Text(DebugOutputFile), "dbg file.txt");
             // The parser passes both paths on to the log settings, each with a flag saying that a
             // file was named.
             EXPECT_TRUE(g_LogSettings.hasOutputFile);
             EXPECT_STREQ(g_LogSettings.outputFile, "out.txt");
             EXPECT_TRUE(g_LogSettings.hasDebugOutputFile);
             EXPECT_STREQ(g_LogSettings.debugOutputFile, "dbg file.txt");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Trace and the game path survive a parse. Without this reset, an earlier -trace would
        // break the "-output -trace" case, and an earlier game path would make -debug ignored.
        EngineReset();
        RunnerParseCommandLine(c.line);
        c.check();
    }
}

TEST_F(OptionsTest, DebugIsIgnoredOnceAGameFileIsKnown)
{
    Runner_ReplaceText(&GameFilePath, "/beside/the/runner/data.win");  // data.win was found
    RunnerParseCommandLine("-debug");
    EXPECT_FALSE(DebugEnabled);
}

TEST_F(OptionsTest, EachParseResetsPerPassSettingsAndKeepsTheOthers)
{
    // -debug has to come before -game here, or it would be ignored. "prog" sets nothing but is
    // kept as a token.
    RunnerParseCommandLine("prog -debug -ext -record r.rec -noaudio -inawindow -oldexec -trace -game g.win");
    // Stops the test if the first pass set nothing, since the checks after the second pass would
    // then prove nothing.
    ASSERT_TRUE(DebugEnabled && ExtensionCallsDisabled && RecordInput && NoAudio && InAWindow);
    RunnerParseCommandLine("prog -playback p.rec");
    EXPECT_FALSE(DebugEnabled || ExtensionCallsDisabled || RecordInput || NoAudio || InAWindow);
    // -oldexec had turned this off; a new pass turns it on again.
    EXPECT_TRUE(CodeExecutionEnabled);
    EXPECT_TRUE(PlaybackInput);
    EXPECT_TRUE(TraceScripts);                   // kept across passes
    EXPECT_EQ(Text(GameFilePath), "g.win");      // kept across passes
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"prog", "-playback", "p.rec"}));

    // A null command line only resets; the tokens stay.
    RunnerParseCommandLine(nullptr);
    EXPECT_FALSE(PlaybackInput);
    EXPECT_EQ(CommandLineTokens.count, 3);
}

TEST_F(OptionsTest, OverLongTokensAreRefusedWhole)
{
    // The buffer also holds the terminating zero, so the longest token is one byte shorter than
    // the buffer.
    const std::string longest(kRunnerTokenBufferSize - 1, 'a');
    const std::string tooLong(kRunnerTokenBufferSize, 'b');

    RunnerParseCommandLine(("-game " + longest).c_str());
    EXPECT_EQ(Text(GameFilePath), longest);  // 4095 bytes still fit

    // Clears the long path just stored, which would otherwise survive and fail the null check
    // below.
    EngineReset();
    // As a value, the refused token leaves the option unapplied; reading goes on.
    RunnerParseCommandLine(("-game " + tooLong + " -trace").c_str());
    EXPECT_EQ(GameFilePath, nullptr);
    EXPECT_TRUE(TraceScripts);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-game", "-trace"}));

    EngineReset();
    // A quoted over-long token with spaces is consumed up to its real end.
    const std::string quoted = "\"" + std::string(3000, 'c') + " " + std::string(3000, 'd') + "\"";
    // The quoted value is 6001 bytes long. -noaudio is still recognised after it, so reading
    // resumes behind the closing quote and not at the space inside.
    RunnerParseCommandLine(("-output " + quoted + " -noaudio").c_str());
    EXPECT_EQ(OutputFile, nullptr);
    EXPECT_FALSE(g_LogSettings.hasOutputFile);
    EXPECT_TRUE(NoAudio);

    EngineReset();
    // With the file name refused, the 5 behind it is not taken as the frame count either.
    RunnerParseCommandLine(("-profiledump " + tooLong + " 5").c_str());
    EXPECT_EQ(ProfileDumpFile, nullptr);
    EXPECT_EQ(ProfileDumpFrames, 0);
}

TEST_F(OptionsTest, OnlyTheFirstHundredTokensAreKeptButAllAct)
{
    std::string line;
    // Makes t0 to t149; with -game and its value the line has 152 tokens, 52 more than are kept.
    for (int i = 0; i < 150; ++i) line += "t" + std::to_string(i) + " ";
    line += "-game late.win";
    RunnerParseCommandLine(line.c_str());
    ASSERT_EQ(CommandLineTokens.count, kMaxCommandLineTokens);
    EXPECT_STREQ(CommandLineTokens.items[0], "t0");
    EXPECT_STREQ(CommandLineTokens.items[99], "t99");
    // -game is the 151st token, past the end of the full list, and still takes effect.
    EXPECT_EQ(Text(GameFilePath), "late.win");

    // A shorter line after a full list leaves just its own two tokens, with none of the earlier
    // hundred behind them.
    RunnerParseCommandLine("prog -trace");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"prog", "-trace"}));
}

}  // namespace QS_FILE_ID
