// The sound built-ins: the audio engine answers the two queries of a game
// that uses it; every other built-in here edits the legacy sound list.
#include "Function/Function_Sound.h"

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "GameData/GameOptions.h"
#include "Sound/Audio_Engine.h"
#include "Sound/Sound_Main.h"

namespace {
using Args = ScriptValue*;

// Passes script calls on sounds to one of two back ends, with UseNewAudio reading the choice from
// the game options at each call. Existence and name queries go to whichever back end is active.
// The handlers that add, replace, delete, discard or restore return at once when the audio engine
// is on, leaving the result as it came; otherwise they check their arguments and work on the
// legacy list.
bool UseNewAudio() { return GameOptions.newAudioEngine; }
bool Need(int argc, int count) { return Arg_Need(argc, count, "sound"); }
int I(Args a, int n) { return Arg_Int32(a, n); }

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    ScriptValue_SetReal(result, (UseNewAudio() ? Audio_SoundExists(index) : Sound_Exists(index)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    ScriptValue_SetString(result, UseNewAudio() ? Audio_GetSoundName(index) : Sound_Name(index));
}
QS_BUILTIN(F_GetKind)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Sound_GetKind(I(args, 0)));
}
QS_BUILTIN(F_GetPreload)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Sound_GetPreload(I(args, 0)) ? 1.0 : 0.0);
}

QS_BUILTIN(F_Add)
{
    // The engine test stands before the argument check, so with the audio engine on even a short
    // call passes without a report.
    if (UseNewAudio() || !Need(argc, 3)) return;
    const char* name = Arg_String(args, 0);
    const int32_t kind = I(args, 1);
    const bool preload = Arg_Bool(args, 2);
    // A null name never reaches Sound_Add and answers -1.
    ScriptValue_SetReal(result, name ? Sound_Add(name, kind, preload) : -1.0);
}
QS_BUILTIN(F_Replace)
{
    if (UseNewAudio() || !Need(argc, 4)) return;
    const int32_t index = I(args, 0);
    const char* name = Arg_String(args, 1);
    const int32_t kind = I(args, 2);
    const bool preload = Arg_Bool(args, 3);
    // The order of the tests matters: Sound_Replace runs only for an existing index with a name,
    // and a failure at any step answers 0.
    ScriptValue_SetReal(result, Sound_Exists(index) && name && Sound_Replace(index, name, kind, preload) ? 1.0 : 0.0);
}
QS_BUILTIN(F_Delete)
{
    if (UseNewAudio() || !Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (!Sound_Exists(index)) {
        // Deleting an unknown sound is reported and answers 0, whereas F_Discard and F_Restore
        // pass over one in silence.
        ReportRuntimeError("Trying to delete non-existing sound.", false);
        return ScriptValue_SetReal(result, 0.0);
    }
    ScriptValue_SetReal(result, Sound_Delete(index) ? 1.0 : 0.0);
}
QS_BUILTIN(F_Discard)
{
    if (UseNewAudio() || !Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (Sound_Exists(index)) Sound_Discard(index);
}
QS_BUILTIN(F_Restore)
{
    if (UseNewAudio() || !Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (Sound_Exists(index)) Sound_Restore(index);
}

// Some handlers serve two names: sound_name and sound_get_name both reach F_GetName, and
// audio_delete runs the same legacy deletion as sound_delete.
const BuiltinRow kSound[] = {
    {"sound_name", F_GetName, 1},     {"sound_exists", F_Exists, 1},       {"sound_get_name", F_GetName, 1},
    {"sound_get_kind", F_GetKind, 1}, {"sound_get_preload", F_GetPreload, 1}, {"sound_discard", F_Discard, 1},
    {"sound_restore", F_Restore, 1},  {"sound_add", F_Add, 3},             {"sound_replace", F_Replace, 4},
    {"sound_delete", F_Delete, 1},    {"audio_delete", F_Delete, 1},
};
}  // namespace

void InitSoundResourceFunctions()
{
    CodeFunction_RegisterTable(kSound);
}
