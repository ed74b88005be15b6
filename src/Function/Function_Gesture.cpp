// The gesture settings: times in seconds to game code, microseconds inside.
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Function/Function_Interaction.h"
#include "World/Gesture_Main.h"

namespace {
// Converts to whole microseconds and drops the rest: 0.25 seconds gives 250000.
int64_t Microseconds(double seconds)
{
    const double us = seconds * 1000000.0;
    // Written as a negated in-range test because NaN fails both comparisons and so lands here. The
    // bounds lie just inside those of int64_t, beyond which the cast would be undefined: 1e13
    // seconds makes 1e19 and is stored as 0.
    if (!(us > -9.2e18 && us < 9.2e18)) return 0;  // out of range or NaN: no sound time
    return static_cast<int64_t>(us);
}

QS_BUILTIN(F_GestureDragTime) { Gesture_Settings.dragTime = Microseconds(Arg_Real(args, 0)); }
// Distances and the flick speed are stored as given; only the two times are converted.
QS_BUILTIN(F_GestureDragDistance) { Gesture_Settings.dragDistance = Arg_Float(args, 0); }
QS_BUILTIN(F_GestureFlickSpeed) { Gesture_Settings.flickSpeed = Arg_Float(args, 0); }
QS_BUILTIN(F_GestureDoubleTapTime) { Gesture_Settings.doubleTapTime = Microseconds(Arg_Real(args, 0)); }
QS_BUILTIN(F_GestureDoubleTapDistance) { Gesture_Settings.doubleTapDistance = Arg_Float(args, 0); }
// The divisor is a double, so 250000 comes back as 0.25; an integer division would give 0.
QS_BUILTIN(F_GestureGetDragTime) { ScriptValue_SetReal(result, Gesture_Settings.dragTime / 1000000.0); }
QS_BUILTIN(F_GestureGetDragDistance) { ScriptValue_SetReal(result, Gesture_Settings.dragDistance); }
QS_BUILTIN(F_GestureGetFlickSpeed) { ScriptValue_SetReal(result, Gesture_Settings.flickSpeed); }
QS_BUILTIN(F_GestureGetDoubleTapTime) { ScriptValue_SetReal(result, Gesture_Settings.doubleTapTime / 1000000.0); }
QS_BUILTIN(F_GestureGetDoubleTapDistance) { ScriptValue_SetReal(result, Gesture_Settings.doubleTapDistance); }
}  // namespace

void InitGestureFunctions()
{
    // Static, so the rows outlive this call.
    static const BuiltinRow kRows[] = {
        {"gesture_drag_time", F_GestureDragTime, 1},
        {"gesture_drag_distance", F_GestureDragDistance, 1},
        {"gesture_flick_speed", F_GestureFlickSpeed, 1},
        {"gesture_double_tap_time", F_GestureDoubleTapTime, 1},
        {"gesture_double_tap_distance", F_GestureDoubleTapDistance, 1},
        {"gesture_get_drag_time", F_GestureGetDragTime, 0},
        {"gesture_get_drag_distance", F_GestureGetDragDistance, 0},
        {"gesture_get_flick_speed", F_GestureGetFlickSpeed, 0},
        {"gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0},
        {"gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0},
    };
    CodeFunction_RegisterTable(kRows);
}
