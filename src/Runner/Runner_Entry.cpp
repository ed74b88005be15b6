#include "Runner/Runner_Entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Link.h"
#include "Code/Code_Main.h"
#include "Graphics/Graphics_Window.h"
#include "Host/Host_Exit.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_Watchdog.h"
#include "Options/Options_Runner.h"
#include "Physics/PhysicsWorld.h"
#include "Runner/Run_Main.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_StartUp.h"
#include "Options/Options_Strings.h"
#include "Runner/GameChunks.h"
#include "Runner/Runner_Hooks.h"

char* RunnerCommandLine = nullptr;
bool RestartRequested = false;
bool FirstRun = true;
GameChangeRequest PendingGameChange;
uint8_t MainLoopRunning = 0;

namespace {
bool NeedsQuotes(const char* arg)
{
    if (!arg[0]) return true;  // keeps an empty argument's place
    for (const char* c = arg; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if ((u >= 1 && u <= 32) || u == '"') return true;
    }
    return false;
}

// Replaces the command line with the formatted text.
void SetCommandLine(const std::string& text)
{
    Runner_ReplaceText(&RunnerCommandLine, text.c_str());
}

// Arguments arrive whole and unquoted: a quote in one is part of it, written
// doubled inside the quotes so that the tokenizer gives it back.
std::string Quoted(const char* text)
{
    std::string quoted = "\"";
    for (const char* c = text ? text : ""; *c; ++c) quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    return quoted + "\"";
}

void FindDefaultGameFile()
{
    const char* path = GetDefaultGameFilePath();
    if (Host_FileReadable(path)) Runner_ReplaceText(&GameFilePath, path);
}

void MakeGameFilePathAbsolute()
{
    if (!GameFilePath || !GameFilePath[0]) return;
    std::string absolute;
    if (Host_MakeAbsolutePath(GameFilePath, absolute)) Runner_ReplaceText(&GameFilePath, absolute.c_str());
}

// How long a request to end may wait for the frame loop to take it.
constexpr int kQuitGraceMilliseconds = 3000;

void NoteRequestToEnd(int signalNumber)
{
    LogConsole->Output("A request to end (signal %d) waits %d seconds for the game to take it\n", signalNumber,
                       kQuitGraceMilliseconds / 1000);
}

// A request to end that the frame loop did not take: the game is stuck in a step.
void EndBySignal(int signalNumber, HostWatchdogEnd why)
{
    if (why == HOSTWATCHDOG_REPEATED)
        LogConsole->Output("A second request to end (signal %d) came before the game took the first: the process ends\n",
                           signalNumber);
    else if (why == HOSTWATCHDOG_NOT_TAKEN)
        LogConsole->Output("A request to end (signal %d) was not taken by the game: the process ends\n", signalNumber);
    else if (why == HOSTWATCHDOG_DISK_STOPPED)
        // The system ends no process while the disk holds one of its threads
        // in a sync or a rename: the status is decided now, the end comes then.
        LogConsole->Output("A request to end (signal %d) was not taken: the disk has not answered the step's saves "
                           "for %d seconds: the process ends with %d, without the saves not yet at their names, "
                           "once the disk gives back the sync or rename it holds\n",
                           signalNumber, kHostSafeFileStallMilliseconds / 1000, 128 + signalNumber);
    else
        LogConsole->Output("Signal %d: the process ends once the step's saves are finished\n", signalNumber);
    Console_Flush();
}

void ForgetGameChange()
{
    Runner_FreeText(&PendingGameChange.nextGame);
    Runner_FreeText(&PendingGameChange.returnGame);
    Runner_FreeText(&PendingGameChange.saveFolder);
    PendingGameChange.pending = false;
}

// One game, from its command line to its end; true when a fatal error ended
// it or it could not start.
bool RunPass()
{
    RestartRequested = false;
    // A game module brings the game's code compiled; without one the code is
    // the game file's bytecode.
    CompiledCodeMode = LinkRecord_ModuleLinked();
    Runner_DiscardMessages();
    FindDefaultGameFile();
    RunnerParseCommandLine(RunnerCommandLine);
    // With debugging on, physics reports its failed assertions.
    if (DebugEnabled) Physics_EnableAssertReports();
    Runner_InstallCrashHandlers(HeadlessMode.crashHandlers);
    MakeGameFilePathAbsolute();
    // A failure found in the game before refuses none of this one's changes.
    Host_SafeFile_StepEnded();
    if (!RunnerInit()) return FatalErrorShown;
    // A game that cannot start ends the runner, its reason shown, as the
    // first game's does: a game changed to does not go back to the game
    // that asked for it, which would start afresh and could ask again at
    // once, for ever. A failed start-up leaves MainLoopRunning at 0.
    const bool started = RunnerStartUp();
    if (!started) Runner_FreeText(&ExitGamePath);
    // The game's start, up to its first room's creation, counts as a step of its own.
    Host_SafeFile_StepEnded();
    GR_Window_SetFocus();
    while (MainLoopRunning == 1) {
        Run_Frame();
        // The step's saves are finished behind the next steps. Once a request
        // to end has come, the frame waits for them before it takes it: the
        // game's end comes after them, and the wait is the runner's time, not
        // the game's grace.
        if (HostWatchdog_EndRequested()) Host_SafeFile_Flush();
        else Host_SafeFile_HandOff();
        // A failure found in the step refuses the game's changes until here.
        Host_SafeFile_StepEnded();
        DispatchPendingMessages();
        // Taken here, not by a pump within the step: a stuck step pumps too.
        HostWatchdog_Taken();
    }
    // The request that ended the loop (or start-up) is taken; one that comes
    // during the game's end gets its own grace.
    HostWatchdog_Taken();
    // The game-end events run whole, however the game was closed (a restart
    // that a close cancelled has run them).
    if (!Runner_GameEndBegun()) {
        Runner_GameEndBegins();
        Run_EndGame();
    }
    // The game end's saves land before anything of the shutdown can stall.
    Host_SafeFile_Flush();
    // A close since the game asked to change to another game cancels the change.
    if (Runner_ClosedMeanwhile()) ForgetGameChange();
    RunnerEndRun();
    Runner_PostQuit();
    RunnerShutdown();
    Host_SafeFile_Flush();
    const bool fatal = FatalErrorShown || !started;  // before the reset forgets it
    // The engine starts the next game as a fresh process would, with what the
    // process keeps; the next game's command line is made after that.
    RunnerReset();
    RunnerRestart();
    return fatal;
}
}  // namespace

char* Runner_BuildCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) continue;
        if (i > 0) line += ' ';
        line += NeedsQuotes(argv[i]) ? Quoted(argv[i]) : std::string(argv[i]);
    }
    return Runner_CopyText(line.c_str());
}

void RunnerRestart()
{
    // A request to end from outside ends the process, not only the game.
    if (HostWatchdog_EndRequested()) {
        ForgetGameChange();
        Runner_FreeText(&ExitGamePath);
        return;
    }
    if (PendingGameChange.pending) {
        GameChangeRequest& request = PendingGameChange;
        if (request.returnGame) {
            const std::string text = "-game " + Quoted(request.nextGame) + " -exit " + Quoted(request.returnGame);
            std::printf("%s", text.c_str());
            std::fflush(stdout);
            SetCommandLine(text);
            ChildGame = true;
        } else {
            SetCommandLine("-game " + Quoted(request.nextGame));
        }
        RestartRequested = true;
        Runner_SetSavePrefix(request.saveFolder ? request.saveFolder : "");
        ForgetGameChange();
    } else if (ExitGamePath) {
        SetCommandLine("-game " + Quoted(ExitGamePath));
        ChildGame = false;
        RestartRequested = true;
        Runner_FreeText(&ExitGamePath);
        Runner_SetSavePrefix("");
        Runner_SetGameName("");
    }
}

int Runner_Main(int argc, char** argv)
{
    Runner_InstallHooks();
    // A step's saves are handed to the finisher at its end (Run_Frame's callers).
    Host_SafeFile_BatchSaves(true);
    // Before the window layer starts: requests to end are the watchdog's from the first.
    HostWatchdog_Start(NoteRequestToEnd, EndBySignal, kQuitGraceMilliseconds);
    RunnerCommandLine = Runner_BuildCommandLine(argc, argv);
    // Shipped files lie beside the executable; the current folder is wherever
    // the user happened to start the runner, and its files are not ours.
    const std::string executable = GetExecutablePath();
    const size_t slash = executable.rfind('/');
    if (slash != std::string::npos) UnpackFlattenedFiles(executable.substr(0, slash).c_str());

    // A game stopped by a fatal error must not look like one that ended well:
    // the last game's end is the process's.
    bool fatal = false;
    do {
        fatal = RunPass();
        FirstRun = false;
    } while (RestartRequested);

    Runner_FreeText(&RunnerCommandLine);
    // Returned through the host, which waits for an end by signal begun
    // during the game's end: that end decides the status, once the saves
    // are at their names.
    return Host_ExitByReturn(fatal ? 1 : 0);
}
