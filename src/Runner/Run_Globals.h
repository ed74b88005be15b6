#pragma once
// The run globals: the room transition, the step counter, drawing on or off,
// and the application-surface settings, with their start
// values; and the start values of the game state (score, lives and health
// with their captions, Variable_GameState.h) and the cursor.
#include <cstdint>

#include "Debug/Debug_Main.h"
#include "Draw/Draw_Frame.h"
#include "IO/IO_Score.h"
#include "Variable/Variable_GameState.h"
#include "World/World_CommandRoom.h"

extern int64_t StepCounter;        // completed game steps since the game started

// Start values of the run globals (captions made afresh).
void SetDefaultCaptions();
// What every game start resets: score, lives, cursor, step counter, transition.
void Run_ResetGameGlobals();
// Between passes of the restart loop: captions and the last error text
// freed, the game id cleared (Draw resets its own surface state).
void Run_ResetRunGlobals();
