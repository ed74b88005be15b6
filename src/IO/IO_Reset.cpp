/*
 * Puts the save paths, score table, input state, gamepads, file whitelists and open dialogs back
 * to their starting state in one call.
 */
#include "IO/IO_Reset.h"

#include <cstring>

#include "IO/FileWhitelist.h"
#include "IO/Gamepad_Class.h"
#include "IO/IO_Dialog.h"
#include "IO/IO_Input.h"
#include "IO/IO_Main.h"
#include "IO/LoadSave.h"
#include "IO/IO_Score.h"

void IO_ResetLayer()
{
    Runner_SetSavePrefix(nullptr);
    Runner_SetGameName(nullptr);
    InitProgramDirectory(nullptr);  // file names resolve against no game's folder
    Score_Reset();
    score = 0;
    IO_End();
    IO_Input = IO_InputState{};
    IO_WindowLatch = IO_WindowLatchRecord{};
    // A separate array, which resetting the latch record does not reach.
    std::memset(IO_LatchPointerEvents, 0, sizeof IO_LatchPointerEvents);
    IO_FirstLatch = true;
    Kivo_PauseRegistered = false;
    Gamepads_Reset();
    // Null forgets the option buttons but leaves the button table alone.
    IO_LoadVirtualButtons(nullptr);
    FileWhitelist_Free(&FileWhitelist_Read);
    FileWhitelist_Free(&FileWhitelist_Write);
    InputQuery_CloseAll();
}
