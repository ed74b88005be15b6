// The room, game, transition and sleep built-ins of the instance and motion group.
#include "Code/Code_Arguments.h"
#include "Code/Code_Value.h"
#include "Function/Function_Game.h"
#include "World/World_CommandRoom.h"

QS_BUILTIN(F_RoomGoto) { Room_Goto(Arg_Int32(args, 0)); }
QS_BUILTIN(F_RoomGotoPrevious) { Room_GotoPrevious(); }
QS_BUILTIN(F_RoomGotoNext) { Room_GotoNext(); }
QS_BUILTIN(F_RoomRestart) { Room_Restart(); }
QS_BUILTIN(F_GameEnd) { Game_End(); }
QS_BUILTIN(F_GameRestart) { Game_Restart(); }

QS_BUILTIN(F_RoomPrevious)
{
    ScriptValue_SetReal(result, Room_PreviousOf(Arg_Int32(args, 0)));
}

QS_BUILTIN(F_RoomNext)
{
    ScriptValue_SetReal(result, Room_NextOf(Arg_Int32(args, 0)));
}

// Room transitions are gone; the two built-ins only answer.
QS_BUILTIN(F_TransitionAnswer) { ScriptValue_SetReal(result, -1); }

QS_BUILTIN(F_Sleep) { Game_Sleep(Arg_Int32(args, 0)); }
