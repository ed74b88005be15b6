#include "Graphics/Graphics_Window.h"
#include "Host/Host_Window.h"
#include "Runner/Runner_Entry.h"
#include "World/Room_Main.h"

namespace {
bool s_quitRequested = false;
// From the window's close until the game's end begins, code that runs is
// ended at its next pump: a game stuck in a loop closes with its window.
bool s_endRunningCode = false;
// The game-end events run whole, however often the window is closed meanwhile.
bool s_gameEnding = false;

// The game asked to end after this step (game_end, a fatal error's quit, a
// game change, a restart, or a loaded game saved after one of them): its
// end has begun, and the rest of the step belongs to it.
bool GameAskedToEnd()
{
    return PendingRoomCode == ROOMCODE_END || PendingRoomCode == ROOMCODE_QUIT ||
           PendingRoomCode == ROOMCODE_RESTART || PendingGameChange.pending;
}
}  // namespace

// Every waiting window message goes to the window procedure; a posted quit
// request ends the main loop.
int DispatchPendingMessages()
{
    if (HostWindow_DispatchMessages(GR_Window_WndProc)) {
        MainLoopRunning = 0;
        s_quitRequested = true;
        if (HostWindow_TakeWindowClosed() && !s_gameEnding && !GameAskedToEnd()) s_endRunningCode = true;
    }
    return s_endRunningCode ? 1 : 0;
}

void Runner_GameEndBegins()
{
    s_gameEnding = true;
    s_endRunningCode = false;
}

void Runner_GameRestarts()
{
    s_gameEnding = false;
}

bool Runner_QuitRequested() { return s_quitRequested; }

bool Runner_ClosedMeanwhile()
{
    DispatchPendingMessages();
    return s_quitRequested;
}

bool Runner_GameEndBegun() { return s_gameEnding; }

void Runner_PostQuit()
{
    HostWindow_PostQuitMessage();
}

void Runner_DiscardMessages()
{
    HostWindow_ResetMessages();
    s_quitRequested = false;
    s_endRunningCode = false;
    s_gameEnding = false;
}
