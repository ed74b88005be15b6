/*
 * Turns the command line into global switches and strings. RunnerParseCommandLine first puts one
 * group of switches back to their start values, then walks the text token by token.
 * RunnerNextToken leaves each token in the shared RunnerToken, a table maps a known name to its
 * handler, and a handler that needs a value pulls the next token through the same Parse cursor. A
 * token that matches no option may still be a launch URL. Options_Reset covers the whole state,
 * including the strings, which it frees.
 */
#include "Options/Options_Runner.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Base/Console.h"
#include "Options/Options_DebugPort.h"
#include "Options/Options_Strings.h"

bool DebugEnabled = false;
uint32_t DebugFlags = 0;
bool TraceScripts = false;
bool ExtensionCallsDisabled = false;
bool ShowErrorDialogs = true;
bool CodeExecutionEnabled = true;
bool NoAudio = false;
bool InAWindow = false;
char* GameFilePath = nullptr;
char* ExitGamePath = nullptr;
bool RecordInput = false;
bool PlaybackInput = false;
char* InputRecordFile = nullptr;
bool NoExternalCalls = false;
bool NetworkDebug = false;
char* OutputFile = nullptr;
char* DebugOutputFile = nullptr;
HeadlessModeFlags HeadlessMode;
char* ProfileDumpFile = nullptr;
int32_t ProfileDumpFrames = 0;
char* LaunchArguments = nullptr;
int32_t SleepMargin = 10;
bool SleepMarginGiven = false;
VertexBufferSettings VertexBufferOptions;
bool NoDirectInput = false;
int32_t DebugPort = 0;
bool DebugWait = false;

namespace {
struct Parse {
    const char* text;
    size_t position;
};

// The next token as an option's value: empty at the end of the text, null
// when the token was refused for its length (the option is then ignored).
const char* TakeValue(Parse& p)
{
    // Moving the shared cursor is what keeps the main loop from seeing the value as an option. The
    // returned pointer is the token buffer itself, so the next token overwrites it.
    p.position = RunnerNextToken(p.position, p.text);
    return RunnerTokenRefused ? nullptr : RunnerToken;
}

// The decimal integer at the start of text, 0 when there is none; held to
// the range of i32 instead of overflowing.
int32_t LeadingInteger(const char* text)
{
    // Where long has 64 bits, 3000000000 arrives whole and is cut to 2147483647 below; where it
    // has 32, strtol already stops at the limits.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void OptDebug(Parse&)
{
    // The parser does not clear GameFilePath, so order counts: "-debug -game x" turns debugging
    // on, "-game x -debug" does not.
    if (GameFilePath) return;  // only before a game file is known
    DebugEnabled = true;
    // Assigned, while -audiodebug adds its bit: "-debug -audiodebug" gives 0x12.
    DebugFlags = 2;
}
void OptTrace(Parse&) { TraceScripts = true; }
void OptExt(Parse&) { ExtensionCallsDisabled = true; }
void OptNoErrors(Parse&) { ShowErrorDialogs = false; }
void OptOldExec(Parse&) { CodeExecutionEnabled = false; }
void OptNoAudio(Parse&) { NoAudio = true; }
void OptInAWindow(Parse&) { InAWindow = true; }
void OptGame(Parse& p)
{
    if (const char* v = TakeValue(p)) Runner_ReplaceText(&GameFilePath, v);
}
void OptExit(Parse& p)
{
    if (const char* v = TakeValue(p)) Runner_ReplaceText(&ExitGamePath, v);
}
// -dir's value is read past (it stays among the game's parameters); nothing uses it.
void OptDir(Parse& p) { TakeValue(p); }
void OptRecord(Parse& p)
{
    if (const char* v = TakeValue(p)) {
        RecordInput = true;
        Runner_ReplaceText(&InputRecordFile, v);
    }
}
void OptSteam(Parse&) { NoExternalCalls = true; }
void OptNoEffect(Parse&) {}
void OptAudioDebug(Parse&) { DebugFlags |= 0x10; }
void OptNetworkDebug(Parse&) { NetworkDebug = true; }
void OptPlayback(Parse& p)
{
    if (const char* v = TakeValue(p)) {
        PlaybackInput = true;
        // Shares its file name with -record, so the later of the two options decides it.
        Runner_ReplaceText(&InputRecordFile, v);
    }
}
void OptOutput(Parse& p)
{
    if (const char* v = TakeValue(p)) {
        Runner_ReplaceText(&OutputFile, v);
        // Hands over the stored string and not v, whose buffer the next token reuses.
        Console_SetOutputFile(OutputFile);
    }
}
void OptDebugOutput(Parse& p)
{
    if (const char* v = TakeValue(p)) {
        Runner_ReplaceText(&DebugOutputFile, v);
        Console_SetDebugOutputFile(DebugOutputFile);
    }
}
void OptHeadless(Parse&)
{
    HeadlessMode = HeadlessModeFlags{true, true, true, true, true};
    Console_SetStdoutSuppressed(true);
}
void OptProfileDump(Parse& p)
{
    const char* file = TakeValue(p);
    if (file) Runner_ReplaceText(&ProfileDumpFile, file);
    // Taken even when the file name was refused; otherwise the frame count would be left for the
    // main loop to read as an option.
    const char* frames = TakeValue(p);
    if (file && frames) ProfileDumpFrames = LeadingInteger(frames);
}
void OptSleepMargin(Parse& p)
{
    if (const char* v = TakeValue(p)) {
        SleepMargin = LeadingInteger(v);
        // Tells an explicit margin of 10 from the start value of 10.
        SleepMarginGiven = true;
    }
}
void OptNoDirectInput(Parse&) { NoDirectInput = true; }
void OptMultiVb(Parse&)
{
    VertexBufferOptions.singleVertexBuffer = false;
    VertexBufferOptions.multiVbGiven = true;
}
void OptNoVb(Parse&)
{
    VertexBufferOptions.noVertexBuffer = true;
    VertexBufferOptions.noVbGiven = true;
}
void OptManualVsync(Parse&)
{
    VertexBufferOptions.alternateSync = true;
    VertexBufferOptions.manualVsyncGiven = true;
}
void OptDebugPort(Parse& p)
{
    if (const char* v = TakeValue(p)) {
        const int32_t port = LeadingInteger(v);
        // Text without a number, a negative number or 70000 all end as 0, which means no link.
        DebugPort = port > 0 && port <= 65535 ? port : 0;
    }
}
// Without a port there is no link to wait for: a game must not wait for ever.
void OptDebugWait(Parse& p)
{
    // When the value is refused, DebugPort keeps what an earlier -debugport set, and the wait then
    // applies to that port.
    OptDebugPort(p);
    DebugWait = DebugPort > 0;
}

struct Option {
    const char* name;
    void (*act)(Parse&);
};

// Matched exactly and case-sensitively, first match wins.
constexpr Option kOptions[] = {
    {"-debug", OptDebug},
    {"-trace", OptTrace},
    {"-ext", OptExt},
    {"-noerrors", OptNoErrors},
    {"-oldexec", OptOldExec},
    {"-noaudio", OptNoAudio},
    {"-inawindow", OptInAWindow},
    {"-game", OptGame},
    {"-exit", OptExit},
    {"-dir", OptDir},
    {"-record", OptRecord},
    {"-steam", OptSteam},
    {"-software", OptNoEffect},
    {"-intel", OptNoEffect},
    {"-audiodebug", OptAudioDebug},
    {"-networkdebug", OptNetworkDebug},
    {"-vanillaGFX", OptNoEffect},
    {"-playback", OptPlayback},
    {"-output", OptOutput},
    {"-debugoutput", OptDebugOutput},
    {"-headless", OptHeadless},
    {"-profiledump", OptProfileDump},
    {"-sleepmargin", OptSleepMargin},
    {"-multivb", OptMultiVb},
    {"-novb", OptNoVb},
    {"-compresstextures", OptNoEffect},
    {"-manualvsync", OptManualVsync},
    {"-nodirectinput", OptNoDirectInput},
    {"-debugport", OptDebugPort},
    {"-debugwait", OptDebugWait},
};

void TakeLaunchUrl(const char* token)
{
    // sizeof counts the closing zero byte, which is not part of the prefix.
    constexpr size_t kPrefixLength = sizeof kLaunchUrlPrefix - 1;
    const char* rest = token + kPrefixLength;
    // After the prefix, "//a/b/" is stored as "a/b": both leading slashes go, and one at the end.
    if (rest[0] == '/' && rest[1] == '/') rest += 2;
    Runner_ReplaceText(&LaunchArguments, rest);
    const size_t length = std::strlen(LaunchArguments);
    if (length > 0 && LaunchArguments[length - 1] == '/') LaunchArguments[length - 1] = '\0';
}
}  // namespace

void RunnerParseCommandLine(const char* text)
{
    // Only this group starts afresh with each parse. Paths, headless mode, the debug port and the
    // others keep their values until Options_Reset.
    DebugEnabled = false;
    ExtensionCallsDisabled = false;
    RecordInput = false;
    PlaybackInput = false;
    NoAudio = false;
    InAWindow = false;
    CodeExecutionEnabled = true;
    DebugFlags = 0;
    if (!text) return;

    CommandLineTokens_Clear();
    Parse p{text, 0};
    while (text[p.position]) {
        // Handlers may have moved the position further. In "-output -trace" the second word is
        // taken as the file name, and tracing stays off.
        p.position = RunnerNextToken(p.position, text);
        if (!RunnerToken[0]) continue;  // separators up to the end, or a refused token
        bool matched = false;
        for (const Option& option : kOptions) {
            if (std::strcmp(RunnerToken, option.name) == 0) {
                option.act(p);
                matched = true;
                break;
            }
        }
        if (!matched && std::strncmp(RunnerToken, kLaunchUrlPrefix, sizeof kLaunchUrlPrefix - 1) == 0) {
            TakeLaunchUrl(RunnerToken);
        }
    }
    // Now that -debugoutput and -headless have been taken.
    CommandLineTokens_ReportRefusals();
}

void Options_Reset()
{
    // Null text restores the parser's own group and returns before any token is read; the lines
    // below restore what that group leaves out.
    RunnerParseCommandLine(nullptr);
    CommandLineTokens_Clear();
    RunnerToken[0] = '\0';
    RunnerTokenRefused = false;
    for (char** text : {&GameFilePath, &ExitGamePath, &InputRecordFile, &OutputFile, &DebugOutputFile,
                        &ProfileDumpFile, &LaunchArguments})
        Runner_FreeText(text);
    TraceScripts = false;
    ShowErrorDialogs = true;
    NoExternalCalls = false;
    NetworkDebug = false;
    HeadlessMode = HeadlessModeFlags{};
    ProfileDumpFrames = 0;
    SleepMargin = 10;
    SleepMarginGiven = false;
    VertexBufferOptions = VertexBufferSettings{};
    NoDirectInput = false;
    DebugPort = 0;
    DebugWait = false;
}
