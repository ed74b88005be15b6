// The built-ins of emitters, the listener and audio groups. Bad emitter,
// listener and group ids get the back ends' neutral values.
#include "Function/Function_AudioRoutines.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_GroupSounds.h"
#include "Sound/Audio_Listener.h"

namespace {
using A = ScriptValue*;
// The readers used throughout this file do no count check of their own. AUDIO_ROUTINE has already
// compared argc with its count through Arg_Need before the body runs, so an index must stay below
// that count.
int32_t I(A a, int n) { return AudioArgI(a, n); }
float R(A a, int n) { return float(AudioArgR(a, n)); }  // the engine keeps positions in single precision

// ---------------------------------------------------------------- emitters

AUDIO_ROUTINE(F_EmitterCreate, 0) { AudioReal(result, Audio_CreateEmitter()); }
// Routines that only change the engine never write result, so the script gets whatever the value
// held before the call. Only the getters and the load, unload and create routines go through
// AudioReal, AudioBool or ScriptValue_SetString.
AUDIO_ROUTINE(F_EmitterFree, 1) { Audio_FreeEmitter(I(args, 0)); }
AUDIO_ROUTINE(F_EmitterExists, 1) { AudioBool(result, Audio_EmitterExists(I(args, 0))); }
AUDIO_ROUTINE(F_EmitterPosition, 4) { Audio_SetEmitterPosition(I(args, 0), R(args, 1), R(args, 2), R(args, 3)); }
AUDIO_ROUTINE(F_EmitterVelocity, 4) { Audio_SetEmitterVelocity(I(args, 0), R(args, 1), R(args, 2), R(args, 3)); }
AUDIO_ROUTINE(F_EmitterGain, 2) { Audio_SetEmitterGain(I(args, 0), R(args, 1)); }
AUDIO_ROUTINE(F_EmitterPitch, 2) { Audio_SetEmitterPitch(I(args, 0), R(args, 1)); }
// Argument 0 is the emitter id and the three floats follow at 1 to 3, the same layout as the
// position and velocity setters, which is why all three ask for four arguments.
AUDIO_ROUTINE(F_EmitterFalloff, 4) { Audio_SetEmitterFalloff(I(args, 0), R(args, 1), R(args, 2), R(args, 3)); }
AUDIO_ROUTINE(F_EmitterGetGain, 1) { AudioReal(result, Audio_GetEmitterGain(I(args, 0))); }
AUDIO_ROUTINE(F_EmitterGetPitch, 1) { AudioReal(result, Audio_GetEmitterPitch(I(args, 0))); }

// One coordinate of the emitter's position or velocity.
template <void (*get)(int32_t, float[3]), int axis>
void EmitterAxis(ScriptValue* result, ScriptValue* args)
{
    // The array starts uninitialised, so the getter passed as the template argument has to fill it
    // for an id that names no emitter as well; otherwise the script would read a stray float.
    float v[3];
    get(I(args, 0), v);
    AudioReal(result, v[axis]);
}
// Getter and axis are template arguments, so each routine is a fixed instantiation. The axis runs
// 0, 1, 2 for x, y, z: F_EmitterGetVy, for example, calls Audio_GetEmitterVelocity and returns
// v[1]. An axis above 2 would read past the array.
AUDIO_ROUTINE(F_EmitterGetX, 1) { EmitterAxis<Audio_GetEmitterPosition, 0>(result, args); }
AUDIO_ROUTINE(F_EmitterGetY, 1) { EmitterAxis<Audio_GetEmitterPosition, 1>(result, args); }
AUDIO_ROUTINE(F_EmitterGetZ, 1) { EmitterAxis<Audio_GetEmitterPosition, 2>(result, args); }
AUDIO_ROUTINE(F_EmitterGetVx, 1) { EmitterAxis<Audio_GetEmitterVelocity, 0>(result, args); }
AUDIO_ROUTINE(F_EmitterGetVy, 1) { EmitterAxis<Audio_GetEmitterVelocity, 1>(result, args); }
AUDIO_ROUTINE(F_EmitterGetVz, 1) { EmitterAxis<Audio_GetEmitterVelocity, 2>(result, args); }
AUDIO_ROUTINE(F_EmitterGetListenerMask, 1) { AudioReal(result, Audio_GetEmitterListenerMask(I(args, 0))); }
// The mask is read as a signed 32-bit integer and then reinterpreted, so all 32 bits can be set
// from a script: -1 arrives at the engine as 0xFFFFFFFF.
AUDIO_ROUTINE(F_EmitterSetListenerMask, 2) { Audio_SetEmitterListenerMask(I(args, 0), uint32_t(I(args, 1))); }

// ---------------------------------------------------------------- the listener

AUDIO_ROUTINE(F_ListenerPosition, 3) { Audio_SetListenerPosition(0, R(args, 0), R(args, 1), R(args, 2)); }
// The forms without an index act on listener 0, so their coordinates start at argument 0 instead
// of 1.
AUDIO_ROUTINE(F_ListenerVelocity, 3) { Audio_SetListenerVelocity(0, R(args, 0), R(args, 1), R(args, 2)); }
// Reads six consecutive arguments starting at first and passes them on in order. The caller's
// declared count must therefore be first + 6: F_ListenerOrientation starts at 0 and asks for 6,
// F_ListenerSetOrientation starts at 1, after the listener index, and asks for 7.
void Orientation(int32_t listener, ScriptValue* args, int first)
{
    Audio_SetListenerOrientation(listener, R(args, first), R(args, first + 1), R(args, first + 2),
                                 R(args, first + 3), R(args, first + 4), R(args, first + 5));
}
AUDIO_ROUTINE(F_ListenerOrientation, 6) { Orientation(0, args, 0); }
AUDIO_ROUTINE(F_ListenerSetPosition, 4)
{
    Audio_SetListenerPosition(I(args, 0), R(args, 1), R(args, 2), R(args, 3));
}
AUDIO_ROUTINE(F_ListenerSetVelocity, 4)
{
    Audio_SetListenerVelocity(I(args, 0), R(args, 1), R(args, 2), R(args, 3));
}
AUDIO_ROUTINE(F_ListenerSetOrientation, 7) { Orientation(I(args, 0), args, 1); }
AUDIO_ROUTINE(F_ListenerGetData, 1) { AudioReal(result, Audio_GetListenerData(I(args, 0))); }
AUDIO_ROUTINE(F_GetListenerCount, 0) { AudioReal(result, Audio_GetListenerCount()); }
AUDIO_ROUTINE(F_GetListenerInfo, 1) { AudioReal(result, Audio_GetListenerInfo(I(args, 0))); }
AUDIO_ROUTINE(F_GetListenerMask, 0) { AudioReal(result, Audio_GetListenerMask()); }
// Same signed-to-unsigned step as the emitter mask. This one takes no emitter id, so the mask is
// argument 0.
AUDIO_ROUTINE(F_SetListenerMask, 1) { Audio_SetListenerMask(uint32_t(I(args, 0))); }

// ---------------------------------------------------------------- audio groups

AUDIO_ROUTINE(F_GroupLoad, 1) { AudioBool(result, AudioGroupTable_Load(I(args, 0))); }
AUDIO_ROUTINE(F_GroupUnload, 1) { AudioBool(result, AudioGroupTable_Unload(I(args, 0))); }
AUDIO_ROUTINE(F_GroupIsLoaded, 1) { AudioBool(result, AudioGroup_IsLoaded(I(args, 0))); }
// Progress goes back as a number, while the load, unload and is-loaded routines reduce their
// answer to 1 or 0 through AudioBool.
AUDIO_ROUTINE(F_GroupLoadProgress, 1) { AudioReal(result, AudioGroupTable_GetProgress(I(args, 0))); }
AUDIO_ROUTINE(F_GroupName, 1) { ScriptValue_SetString(result, AudioGroupTable_GetName(I(args, 0))); }
AUDIO_ROUTINE(F_GroupStopAll, 1) { Audio_StopGroup(I(args, 0)); }
// The gain is fetched with Arg_Float through AudioArgF, unlike the emitter gain, which is read as
// a double and then narrowed by R.
AUDIO_ROUTINE(F_GroupSetGain, 3) { Audio_SetGroupGain(I(args, 0), AudioArgF(args, 1), I(args, 2)); }

// audio_get_listener_info reads the listener's index, so it is registered with one argument.
const BuiltinRow kEmitter[] = {
    {"audio_emitter_create", F_EmitterCreate, 0, 1},
    {"audio_emitter_free", F_EmitterFree, 1, 1},
    {"audio_emitter_exists", F_EmitterExists, 1, 1},
    {"audio_emitter_position", F_EmitterPosition, 4, 1},
    {"audio_emitter_velocity", F_EmitterVelocity, 4, 1},
    {"audio_emitter_gain", F_EmitterGain, 2, 1},
    {"audio_emitter_pitch", F_EmitterPitch, 2, 1},
    {"audio_emitter_falloff", F_EmitterFalloff, 4, 1},
    {"audio_emitter_get_gain", F_EmitterGetGain, 1, 1},
    {"audio_emitter_get_pitch", F_EmitterGetPitch, 1, 1},
    {"audio_emitter_get_x", F_EmitterGetX, 1, 1},
    {"audio_emitter_get_y", F_EmitterGetY, 1, 1},
    {"audio_emitter_get_z", F_EmitterGetZ, 1, 1},
    {"audio_emitter_get_vx", F_EmitterGetVx, 1, 1},
    {"audio_emitter_get_vy", F_EmitterGetVy, 1, 1},
    {"audio_emitter_get_vz", F_EmitterGetVz, 1, 1},
    {"audio_emitter_get_listener_mask", F_EmitterGetListenerMask, 1, 1},
    {"audio_emitter_set_listener_mask", F_EmitterSetListenerMask, 2, 1},
    {"audio_listener_position", F_ListenerPosition, 3, 1},
    {"audio_listener_velocity", F_ListenerVelocity, 3, 1},
    {"audio_listener_orientation", F_ListenerOrientation, 6, 1},
    {"audio_listener_set_position", F_ListenerSetPosition, 4, 1},
    {"audio_listener_set_velocity", F_ListenerSetVelocity, 4, 1},
    {"audio_listener_set_orientation", F_ListenerSetOrientation, 7, 1},
    {"audio_listener_get_data", F_ListenerGetData, 1, 1},
    {"audio_get_listener_count", F_GetListenerCount, 0, 1},
    {"audio_get_listener_info", F_GetListenerInfo, 1, 1},
    {"audio_get_listener_mask", F_GetListenerMask, 0, 1},
    {"audio_set_listener_mask", F_SetListenerMask, 1, 1},
};

// The third field of a row repeats the count given to AUDIO_ROUTINE, and the two have to change
// together: a body that starts reading one more argument needs both raised. The last field is 0
// for these rows and 1 for those of kEmitter.
const BuiltinRow kGroup[] = {
    {"audio_group_load", F_GroupLoad, 1, 0},
    {"audio_group_unload", F_GroupUnload, 1, 0},
    {"audio_group_is_loaded", F_GroupIsLoaded, 1, 0},
    {"audio_group_load_progress", F_GroupLoadProgress, 1, 0},
    {"audio_group_name", F_GroupName, 1, 0},
    {"audio_group_stop_all", F_GroupStopAll, 1, 0},
    {"audio_group_set_gain", F_GroupSetGain, 3, 0},
};
}  // namespace

// The span only points at the table, which is safe to keep because the array has static storage.
// Its length comes from the array type, so a new row needs no other change here.
std::span<const BuiltinRow> AudioEmitterBuiltins()
{
    return kEmitter;
}

std::span<const BuiltinRow> AudioGroupBuiltins()
{
    return kGroup;
}
