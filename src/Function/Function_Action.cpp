// The action library's conventions and its motion actions.
#include "Function/Function_Action.h"

#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/Random.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Motion/Motion_Planning.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/World_Command.h"

namespace {
// The flag read by Action_Setting, and through it by Action_X and Action_Y. None of the motion
// actions resets it, so it holds for those that follow until it is set again.
QS_ACTION(F_SetRelative, 1) { ArgumentRelative = Arg_Bool(args, 0); }

// Directions of the nine characters, in numeric-keypad order; index 4 stops.
const float kKeypadDirection[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

// Starts self moving in one of the directions marked '1', picked at random. "100000001" marks
// indexes 0 and 8, so the result is 225 or 45 degrees.
QS_ACTION(F_Move, 2)
{
    const char* directions = Arg_String(args, 0);
    // Exactly nine characters are needed, as the random index below runs from 0 to 8.
    if (!directions || std::strlen(directions) != 9) {
        ReportRuntimeError("Wrong argument to action_move().", false);
        return;
    }
    // With nothing marked the motion stays as it is; without this return the search below would
    // never end.
    if (!std::memchr(directions, '1', 9)) return;
    self->SetSpeed(Action_Setting(args, 1, self->speed));
    // Draws again until a marked index comes up, which gives each marked direction the same
    // chance. The number of random draws used therefore varies from call to call.
    uint32_t index = Random_NextInt(9);
    while (directions[index] != '1') index = Random_NextInt(9);
    self->SetDirection(kKeypadDirection[index]);
    // The centre overrides the speed set above, so choosing it stops the instance even in relative
    // mode.
    if (index == 4) self->SetSpeed(0);
}

QS_ACTION(F_SetMotion, 2)
{
    const float direction = Arg_Float(args, 0), speed = Arg_Float(args, 1);
    // In relative mode direction and speed go to AddMotion as a pair, rather than each being added
    // to its current value as Action_Setting would do.
    if (ArgumentRelative) {
        self->AddMotion(direction, speed);
        return;
    }
    self->SetDirection(direction);
    self->SetSpeed(speed);
}
QS_ACTION(F_SetHSpeed, 1) { self->SetHSpeed(Action_Setting(args, 0, self->hspeed)); }
QS_ACTION(F_SetVSpeed, 1) { self->SetVSpeed(Action_Setting(args, 0, self->vspeed)); }
QS_ACTION(F_SetGravity, 2)
{
    // Both values follow the relative flag. The sum is not wrapped here: a direction of 270 plus
    // 90 is stored as 360.
    self->gravity_direction = Action_Setting(args, 0, self->gravity_direction);
    self->gravity = Action_Setting(args, 1, self->gravity);
}
QS_ACTION(F_SetFriction, 1) { self->friction = Action_Setting(args, 0, self->friction); }
QS_ACTION(F_MovePoint, 3)
{
    // Only the target point can be relative; the speed is taken as given.
    Move_TowardsPoint(self, Action_X(args, 0, self), Action_Y(args, 1, self), Arg_Float(args, 2));
}
QS_ACTION(F_MoveTo, 2) { self->SetPosition(Action_X(args, 0, self), Action_Y(args, 1, self)); }
// Takes no arguments and ignores the relative flag: the start position is absolute.
QS_ACTION(F_MoveStart, 0) { self->SetPosition(self->xstart, self->ystart); }
// The room-placement command: a box exactly as wide or high as the room takes its one position there.
QS_ACTION(F_MoveRandom, 2) { Move_Random(self, Arg_Int32(args, 0), Arg_Int32(args, 1)); }
QS_ACTION(F_Snap, 2) { Move_Snap(self, Arg_Float(args, 0), Arg_Float(args, 1)); }
QS_ACTION(F_Wrap, 1)
{
    // 0 sets the first flag, 1 the second and 2 both; with any other value neither is set.
    const int32_t direction = Arg_Int32(args, 0);
    Move_WrapBySprite(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}
QS_ACTION(F_ReverseX, 0) { self->SetHSpeed(-self->hspeed); }
QS_ACTION(F_ReverseY, 0) { self->SetVSpeed(-self->vspeed); }
QS_ACTION(F_MoveContact, 3) { Move_Contact(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Bool(args, 2)); }
QS_ACTION(F_Bounce, 2) { Move_Bounce(self, Arg_Bool(args, 0), Arg_Bool(args, 1)); }
QS_ACTION(F_Path, 4)
{
    // The order differs from the script's: the third argument goes last, and the fourth is negated
    // on its way.
    self->SetPath(Arg_Int32(args, 0), Arg_Float(args, 1), 1, 0, !Arg_Bool(args, 3), Arg_Int32(args, 2));
}
QS_ACTION(F_PathEnd, 0) { self->SetPath(-1, 0, 1, 0, false, 0); }
// Relative mode adds to the position already reached: 0.25 at position 0.5 asks for 0.75.
QS_ACTION(F_PathPosition, 1) { self->SetPathPosition(Action_Setting(args, 0, self->Extra().path_position)); }
QS_ACTION(F_PathSpeed, 1) { self->SetPathSpeed(Action_Setting(args, 0, self->Extra().path_speed)); }
QS_ACTION(F_LinearStep, 4)
{
    // The target follows the relative flag, while the third argument is passed on unchanged.
    MP_LinearStep(self, Action_X(args, 0, self), Action_Y(args, 1, self), Arg_Float(args, 2), -3,
                  Arg_Bool(args, 3));
}
QS_ACTION(F_PotentialStep, 4)
{
    // The last argument is read as an integer and compared with zero, so negative values count as
    // false.
    MP_PotentialStep(self, Action_X(args, 0, self), Action_Y(args, 1, self), Arg_Float(args, 2), -3,
                     Arg_Int32(args, 3) > 0);
}

// Names kept for old games that do nothing at all.
QS_BUILTIN(F_Nothing) {}

// A row's count repeats the one given to QS_ACTION, whose wrapper tests it before the body runs,
// so the two must agree. The F_Nothing rows keep their counts although nothing is read.
const BuiltinRow kActions[] = {
    {"action_set_relative", F_SetRelative, 1},
    {"action_move", F_Move, 2},
    {"action_set_motion", F_SetMotion, 2},
    {"action_set_hspeed", F_SetHSpeed, 1},
    {"action_set_vspeed", F_SetVSpeed, 1},
    {"action_set_gravity", F_SetGravity, 2},
    {"action_set_friction", F_SetFriction, 1},
    {"action_move_point", F_MovePoint, 3},
    {"action_move_to", F_MoveTo, 2},
    {"action_move_start", F_MoveStart, 0},
    {"action_move_random", F_MoveRandom, 2},
    {"action_snap", F_Snap, 2},
    {"action_wrap", F_Wrap, 1},
    {"action_reverse_xdir", F_ReverseX, 0},
    {"action_reverse_ydir", F_ReverseY, 0},
    {"action_move_contact", F_MoveContact, 3},
    {"action_bounce", F_Bounce, 2},
    {"action_path", F_Path, 4},
    {"action_path_end", F_PathEnd, 0},
    {"action_path_position", F_PathPosition, 1},
    {"action_path_speed", F_PathSpeed, 1},
    {"action_linear_step", F_LinearStep, 4},
    {"action_potential_step", F_PotentialStep, 4},
    {"action_path_old", F_Nothing, 3},
    {"action_draw_font", F_Nothing, 1},
    {"action_draw_font_old", F_Nothing, 6},
    {"action_fill_color", F_Nothing, 1},
    {"action_fill_colour", F_Nothing, 1},
    {"action_line_color", F_Nothing, 1},
    {"action_line_colour", F_Nothing, 1},
    {"action_highscore", F_Nothing, 0},
};
}  // namespace

float Action_Setting(ScriptValue* args, int n, float current)
{
    // With an argument of 5 and a current value of 3 the result is 8 when the flag is set,
    // otherwise 5.
    return Arg_Float(args, n) + (ArgumentRelative ? current : 0.0f);
}
float Action_X(ScriptValue* args, int n, const CInstance* self)
{
    // At x = 100 an argument of -20 means 80 when relative and -20 itself when not. self is
    // dereferenced in both cases, so it must not be null; the QS_ACTION wrapper sees to that for
    // the actions.
    return Action_Setting(args, n, self->x);
}
float Action_Y(ScriptValue* args, int n, const CInstance* self)
{
    return Action_Setting(args, n, self->y);
}

void InitActionFunctions()
{
    Action_ResetParticles();
    // Registers only the motion actions and the do-nothing names; the other families add their own
    // tables through the calls below.
    CodeFunction_RegisterTable(kActions);
    InitActionInstanceFunctions();
    InitActionControlFunctions();
    InitActionScoreFunctions();
    InitActionEffectFunctions();
}
