/*
 * Holds the step counter and puts run state back to its start values, with separate resets for the
 * defaults, a game start and the texts to free.
 */
#include "Runner/Run_Globals.h"

#include "Base/ErrorLast.h"
#include "Runner/Runner_Entry.h"

int64_t StepCounter = 0;

void SetDefaultCaptions()
{
    Variable_SetGameStateDefaults();
    // Zero makes the next Run_Start call Run_StartGame.
    MainLoopRunning = 0;
    transition_kind = 0;
    score = 0;
    cursor_sprite = -1;
    StepCounter = 0;
    DrawEventsEnabled = true;
}

// Run_StartGame calls this on a restart too; health, the captions and DrawEventsEnabled are not
// touched here.
void Run_ResetGameGlobals()
{
    score = 0;
    lives = -1;
    cursor_sprite = -1;
    StepCounter = 0;
    transition_kind = 0;
}

void Run_ResetRunGlobals()
{
    Variable_FreeCaptions();
    ErrorLast_Set(nullptr);
}
