#pragma once
// The saved-game built-ins: game_save, game_save_buffer, game_load and
// game_load_buffer, on the runner's saved games (Runner/Game_SaveLoad.h).

void InitGameSaveLoadFunctions();
// The action library's save and load actions (action_save_game,
// action_load_game), the same entry points under the "Action.." group.
void InitActionSaveLoadFunctions();
