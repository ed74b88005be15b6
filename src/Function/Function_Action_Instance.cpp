// The actions that create, change and destroy instances, set self's sprite,
// move between rooms, set alarms and timelines, and pause or end the game.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Base/ErrorReport.h"
#include "Base/Random.h"
#include "Base/Timing.h"
#include "Code/Code_Function.h"
#include "Draw/Draw_Frame.h"
#include "Function/Function_Action.h"
#include "Graphics/Graphics_DisplayM.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Instance_Destroy.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "World/World_CommandInstance.h"
#include "World/World_CommandRoom.h"

namespace {
// ---------------------------------------------------------------- instances

// The create actions' own routine: a motion, when given, is the new
// instance's before its create event runs.
struct Motion {
    float speed, direction;
};
// The args pointer starts at the x and y pair, not at the action's first argument, so each caller
// skips the arguments that come before the position. A null motion means none was given. The event
// needs an instance, so every early return also skips it.
void Create(CInstance* self, int32_t object, ScriptValue* args, const Motion* motion)
{
    if (!Object_IsValid(object)) {
        ReportRuntimeError(("Creating instance for non-existing object: " + std::to_string(object)).c_str(), false);
        return;
    }
    // No room means nowhere to put the instance; this ends without a report, unlike the invalid
    // object above.
    if (!Run_Room) return;
    CInstance* made = Run_Room->CreateInstance(Action_X(args, 0, self), Action_Y(args, 1, self), object);
    if (!made) return;
    // The pointer is tested, not the numbers, so a given speed of 0 is still applied. Setting it
    // before the event lets the create event read the motion or replace it.
    if (motion) {
        made->SetSpeed(motion->speed);
        made->SetDirection(motion->direction);
    }
    // The new instance is passed in both places, so the creator is not handed to its create event.
    PerformEventForInstance(made, made, EVENT_CREATE, 0);
}

QS_ACTION(F_KillObject, 0) { Instance_Destroy(self); }
QS_ACTION(F_CreateObject, 3) { Create(self, Arg_Int32(args, 0), args + 1, nullptr); }
// Arguments are object, x, y, speed, direction. The motion lives on this stack frame, which is
// enough because Create uses the pointer only until it returns.
QS_ACTION(F_CreateObjectMotion, 5)
{
    const Motion motion{Arg_Float(args, 3), Arg_Float(args, 4)};
    Create(self, Arg_Int32(args, 0), args + 1, &motion);
}
// Arguments 0 to 3 are the candidate objects and 4 and 5 the position. Invalid picks are drawn
// again, so each valid entry is equally likely and a repeated object counts per entry: with 5, 5,
// 8 and one invalid entry, object 5 comes up two times in three.
QS_ACTION(F_CreateObjectRandom, 6)
{
    int32_t objects[4];
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        objects[k] = Arg_Int32(args, k);
        any = any || Object_IsValid(objects[k]);
    }
    // The redraw loop below ends only if at least one entry is valid, so this check must stay
    // ahead of it. Four invalid entries create nothing, report nothing and draw no random number.
    if (!any) return;
    uint32_t pick = Random_NextInt(4);
    while (!Object_IsValid(objects[pick])) pick = Random_NextInt(4);
    Create(self, objects[pick], args + 4, nullptr);
}
QS_ACTION(F_ChangeObject, 2) { Instance_Change(self, Arg_Int32(args, 0), Arg_Bool(args, 1)); }
QS_ACTION(F_KillPosition, 2) { Instance_DestroyAtPoint(Action_X(args, 0, self), Action_Y(args, 1, self)); }

// ---------------------------------------------------------------- sprites of self

QS_ACTION(F_SetSprite, 2)
{
    Instance_SetSprite(self, Arg_Int32(args, 0));
    const float scale = Arg_Float(args, 1);
    // A scale of 0 or below leaves both scales as they were; 2 sets both axes to 2.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}
QS_ACTION(F_SpriteSet, 3)
{
    Instance_SetSprite(self, Arg_Int32(args, 0));
    const float subimage = Arg_Float(args, 1);
    // A negative subimage such as -1 keeps the current image_index. The write follows the sprite
    // change, so a given subimage is the value that stands afterwards.
    if (subimage >= 0) self->image_index = subimage;
    self->image_speed = Arg_Float(args, 2);
}
QS_ACTION(F_SpriteTransform, 4)
{
    const float xscale = Arg_Float(args, 0), yscale = Arg_Float(args, 1);
    // 1 mirrors horizontally, 2 vertically, 3 both, and any other value neither. Scales 2 and 1
    // with mirror 3 become -2 and -1; a scale that is already negative turns positive.
    const int32_t mirror = Arg_Int32(args, 3);
    self->SetImageXScale(mirror == 1 || mirror == 3 ? -xscale : xscale);
    self->SetImageYScale(mirror == 2 || mirror == 3 ? -yscale : yscale);
    self->SetImageAngle(Arg_Float(args, 2));
}
QS_ACTION(F_SpriteColour, 2)
{
    self->image_blend = static_cast<uint32_t>(Arg_Int32(args, 0));
    self->image_alpha = Arg_Float(args, 1);
}

// ---------------------------------------------------------------- rooms and game

QS_ACTION(F_AnotherRoom, 1) { Room_Goto(Arg_Int32(args, 0)); }
QS_ACTION(F_CurrentRoom, 0) { Room_Restart(); }
QS_ACTION(F_PreviousRoom, 0) { Room_GotoPrevious(); }
QS_ACTION(F_NextRoom, 0) { Room_GotoNext(); }
// Answers 1 in every room but the one Room_First() names; it compares indexes for inequality only
// and does not move.
QS_ACTION(F_IfPreviousRoom, 0) { ScriptValue_SetReal(result, Room_CurrentIndex() != Room_First() ? 1 : 0); }
QS_ACTION(F_IfNextRoom, 0) { ScriptValue_SetReal(result, Room_CurrentIndex() != Room_Last() ? 1 : 0); }
QS_ACTION(F_EndGame, 0) { Game_End(); }
QS_ACTION(F_RestartGame, 0) { Game_Restart(); }

// ---------------------------------------------------------------- alarms, pausing, timelines

// A stopped alarm (below 0) adds nothing to a relative setting; a sum
// beyond the integers stops at the largest.
QS_ACTION(F_SetAlarm, 2)
{
    const int32_t alarm = Arg_Int32(args, 1);
    // Held in 64 bits so that adding two 32-bit values cannot overflow before the cap below.
    // Relative 30 on an alarm at 12 gives 42; on a stopped alarm it gives 30.
    int64_t steps = Arg_Int32(args, 0);
    const int32_t current = self->GetAlarm(alarm);
    if (ArgumentRelative && current >= 0) steps += current;
    // Only the upper end needs a cap: the amount added is never negative, so the sum cannot fall
    // below the 32-bit range.
    self->SetAlarm(alarm, static_cast<int32_t>(std::min<int64_t>(steps, INT32_MAX)));
}

QS_ACTION(F_Sleep, 2)
{
    // The optional redraw comes before the wait, and even when the wait turns out to be zero.
    // End_Frame is paired with Start_Frame so that a frame is open again for whatever runs
    // afterwards.
    if (Arg_Bool(args, 1)) {
        DrawFrame();
        End_Frame(true);
        Start_Frame();
    }
    // Rounded to whole microseconds; the timing caps the wait, and the cap
    // comes first here so that a huge request cannot overflow the conversion.
    const double micro = Arg_Real(args, 0) * 1000.0;
    // Written as a negated test so that NaN returns here too, along with zero and negative times.
    if (!(micro > 0)) return;
    const double capped = micro < kTimingMaxSleepMicroseconds ? micro : kTimingMaxSleepMicroseconds;
    Timing_SleepMicroseconds(std::llrint(capped));
}

QS_ACTION(F_SetTimeline, 2)
{
    InstanceExtra& e = self->EditExtra();
    // Index, position and running are replaced; the speed and the loop flag keep their earlier
    // values.
    e.timeline_index = Arg_Int32(args, 0);
    e.timeline_position = Arg_Float(args, 1);
    e.timeline_running = true;
}
QS_ACTION(F_SetTimelinePosition, 1)
{
    // The new value is worked out from the current position first, through the reading accessor;
    // EditExtra is asked for only to write.
    const float position = Action_Setting(args, 0, self->Extra().timeline_position);
    self->EditExtra().timeline_position = position;
}
QS_ACTION(F_SetTimelineSpeed, 1)
{
    const float speed = Action_Setting(args, 0, self->Extra().timeline_speed);
    self->EditExtra().timeline_speed = speed;
}
QS_ACTION(F_TimelineSet, 4)
{
    InstanceExtra& e = self->EditExtra();
    e.timeline_index = Arg_Int32(args, 0);
    // Only an exact 0 starts the timeline, and only an exact 1 makes it loop; other values mean
    // paused and not looping.
    e.timeline_running = Arg_Int32(args, 2) == 0;
    e.timeline_position = Arg_Float(args, 1);
    e.timeline_loop = Arg_Int32(args, 3) == 1;
}
// The position is untouched, so this resumes where F_TimelinePause left off, but begins at 0 after
// F_TimelineStop.
QS_ACTION(F_TimelineStart, 0) { self->EditExtra().timeline_running = true; }
QS_ACTION(F_TimelinePause, 0) { self->EditExtra().timeline_running = false; }
QS_ACTION(F_TimelineStop, 0)
{
    InstanceExtra& e = self->EditExtra();
    e.timeline_position = 0;
    e.timeline_running = false;
}

// Each count matches the one in the routine's QS_ACTION and covers the highest argument index it
// reads. Both spellings of colour share one routine.
const BuiltinRow kActions[] = {
    {"action_kill_object", F_KillObject, 0},
    {"action_create_object", F_CreateObject, 3},
    {"action_create_object_motion", F_CreateObjectMotion, 5},
    {"action_create_object_random", F_CreateObjectRandom, 6},
    {"action_change_object", F_ChangeObject, 2},
    {"action_kill_position", F_KillPosition, 2},
    {"action_set_sprite", F_SetSprite, 2},
    {"action_sprite_set", F_SpriteSet, 3},
    {"action_sprite_transform", F_SpriteTransform, 4},
    {"action_sprite_colour", F_SpriteColour, 2},
    {"action_sprite_color", F_SpriteColour, 2},
    {"action_another_room", F_AnotherRoom, 1},
    {"action_current_room", F_CurrentRoom, 0},
    {"action_previous_room", F_PreviousRoom, 0},
    {"action_next_room", F_NextRoom, 0},
    {"action_if_previous_room", F_IfPreviousRoom, 0},
    {"action_if_next_room", F_IfNextRoom, 0},
    {"action_end_game", F_EndGame, 0},
    {"action_restart_game", F_RestartGame, 0},
    {"action_set_alarm", F_SetAlarm, 2},
    {"action_sleep", F_Sleep, 2},
    {"action_set_timeline", F_SetTimeline, 2},
    {"action_set_timeline_position", F_SetTimelinePosition, 1},
    {"action_set_timeline_speed", F_SetTimelineSpeed, 1},
    {"action_timeline_set", F_TimelineSet, 4},
    {"action_timeline_start", F_TimelineStart, 0},
    {"action_timeline_pause", F_TimelinePause, 0},
    {"action_timeline_stop", F_TimelineStop, 0},
};
}  // namespace

void InitActionInstanceFunctions()
{
    CodeFunction_RegisterTable(kActions);
}
