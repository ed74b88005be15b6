// The actions that play sounds, control CD audio, build a simple particle
// setup and start effects. The particle actions keep a system of their own
// and sixteen numbered slots each for types and emitters, so that an event
// can name type slot 3 or emitter slot 0 instead of ids. The system and the
// types are held (ParticleHeld): one the game destroyed is made anew when an
// action needs it, and the game's own that took its id is left alone.
#include <cstdio>

#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Function/Function_Action.h"
#include "GameData/GameOptions.h"
#include "Particle/Particle_Main.h"
#include "Sound/Audio_Engine.h"
#include "Sound/MCI_Main.h"
#include "Sound/Sound_Main.h"
#include "World/Event_Main.h"
#include "World/Instance.h"

namespace {
using A = ScriptValue*;

// ---------------------------------------------------------------- sound

// A legacy sound by index, or false after the report when there is none.
bool LegacySound(int32_t index, const char* missing)
{
    if (Sound_Exists(index)) return true;
    ReportRuntimeError(missing, false);
    return false;
}

QS_ACTION(F_Sound, 2)
{
    const int32_t sound = Arg_Int32(args, 0);
    const bool loop = Arg_Bool(args, 1);
    if (GameOptions.newAudioEngine) Audio_PlaySimple(sound, 1, loop);
    else if (LegacySound(sound, "Trying to play non-existing sound.")) Sound_Play(sound, loop);
}
QS_ACTION(F_EndSound, 1)
{
    const int32_t sound = Arg_Int32(args, 0);
    if (GameOptions.newAudioEngine) Audio_StopSound(sound);
    else if (LegacySound(sound, "Trying to stop non-existing sound.")) Sound_Stop(sound);
}
QS_ACTION(F_IfSound, 1)
{
    const int32_t sound = Arg_Int32(args, 0);
    const bool playing = GameOptions.newAudioEngine ? Audio_IsPlaying(sound) : Sound_IsPlaying(sound);
    ScriptValue_SetReal(result, playing ? 1 : 0);
}

QS_ACTION(F_CdPlay, 2) { CD_Play(Arg_Int32(args, 0), Arg_Int32(args, 1)); }
QS_ACTION(F_CdStop, 0) { CD_Stop(); }
QS_ACTION(F_CdPause, 0) { CD_Pause(); }
QS_ACTION(F_CdResume, 0) { CD_Resume(); }
QS_ACTION(F_CdPresent, 0) { ScriptValue_SetReal(result, CD_Present() ? 1 : 0); }
QS_ACTION(F_CdPlaying, 0) { ScriptValue_SetReal(result, CD_Playing() ? 1 : 0); }

// ---------------------------------------------------------------- particles

constexpr int kSlots = 16;
// Set afresh at registration (Action_ResetParticles); an empty type slot
// holds no type, an empty emitter slot -1.
struct ActionParticles {
    ParticleHeld system;
    ParticleHeld types[kSlots];
    int32_t emitters[kSlots];
} g_Particles;

void EmptySlots()
{
    for (int i = 0; i < kSlots; ++i) {
        g_Particles.types[i] = ParticleHeld{};
        g_Particles.emitters[i] = -1;
    }
}

int32_t EnsureSystem()
{
    if (ParticleSystem_HeldId(g_Particles.system) < 0) {
        g_Particles.system = ParticleSystem_Hold(ParticleSystem_Create(-1, true));
        // The emitters were the old system's: the new one has none yet.
        for (int32_t& emitter : g_Particles.emitters) emitter = -1;
    }
    return g_Particles.system.id;
}

// The slot argument n, or null after a report when it is not 0..15 (the
// editor offers no other; the tables hold exactly sixteen).
template <typename T>
T* Slot(T* table, A args, int n)
{
    const int32_t slot = Arg_Int32(args, n);
    if (slot >= 0 && slot < kSlots) return &table[slot];
    char message[96];
    std::snprintf(message, sizeof message, "Particle slot %d does not exist (slots are 0 to 15).", slot);
    ReportRuntimeError(message, false);
    return nullptr;
}

// The type of the slot argument n, created when the slot is empty; -1 for a bad slot.
int32_t EnsureType(A args, int n)
{
    EnsureSystem();
    ParticleHeld* slot = Slot(g_Particles.types, args, n);
    if (!slot) return -1;
    if (ParticleType_HeldId(*slot) < 0) *slot = ParticleType_Hold(ParticleType_Create());
    return slot->id;
}

// The type a slot holds; -1 when it is empty or the game destroyed its type.
int32_t SlotType(const ParticleHeld* slot)
{
    return ParticleType_HeldId(*slot);
}

QS_ACTION(F_PartsystCreate, 1)
{
    const int32_t system = EnsureSystem();
    ParticleSystem_Clear(system);
    ParticleSystem_SetDepth(system, Arg_Float(args, 0));
    // The types the slots held stay in the type table.
    EmptySlots();
}
QS_ACTION(F_PartsystDestroy, 0)
{
    // The slots keep their values: the next system uses the same types.
    const int32_t system = ParticleSystem_HeldId(g_Particles.system);
    if (system >= 0) ParticleSystem_Destroy(system);
    g_Particles.system = ParticleHeld{};
}
QS_ACTION(F_PartsystClear, 0)
{
    const int32_t system = ParticleSystem_HeldId(g_Particles.system);
    if (system >= 0) Particles_Clear(system);
}

QS_ACTION(F_ParttypeCreate, 6)
{
    const int32_t type = EnsureType(args, 0);
    if (type < 0) return;
    ParticleType_SetShape(type, Arg_Int32(args, 1));
    ParticleType_SetSprite(type, Arg_Int32(args, 2), true, false, false);
    ParticleType_SetSize(type, Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5), 0);
}
QS_ACTION(F_ParttypeCreateOld, 6)
{
    const int32_t type = EnsureType(args, 0);
    if (type < 0) return;
    ParticleType_SetShape(type, Arg_Int32(args, 1));
    ParticleType_SetSize(type, Arg_Float(args, 2), Arg_Float(args, 3), 0, 0);
    const int32_t colours[2] = {Arg_Int32(args, 4), Arg_Int32(args, 5)};
    ParticleType_SetColour(type, 1, colours);
}
QS_ACTION(F_ParttypeColour, 6)
{
    const int32_t type = EnsureType(args, 0);
    if (type < 0) return;
    const int32_t colours[2] = {Arg_Int32(args, 2), Arg_Int32(args, 3)};
    // Changing over the lifetime, or a random mix of the two.
    ParticleType_SetColour(type, Arg_Int32(args, 1) != 0 ? 1 : 5, colours);
    const float start = Arg_Float(args, 4), end = Arg_Float(args, 5);
    ParticleType_SetAlpha(type, start, (start + end) / 2, end);
}
QS_ACTION(F_ParttypeLife, 3)
{
    const int32_t type = EnsureType(args, 0);
    if (type >= 0) ParticleType_SetLife(type, Arg_Int32(args, 1), Arg_Int32(args, 2));
}
QS_ACTION(F_ParttypeSpeed, 6)
{
    const int32_t type = EnsureType(args, 0);
    if (type < 0) return;
    ParticleType_SetSpeed(type, Arg_Float(args, 1), Arg_Float(args, 2), -Arg_Float(args, 5), 0);
    ParticleType_SetDirection(type, Arg_Float(args, 3), Arg_Float(args, 4), 0, 0);
}
QS_ACTION(F_ParttypeGravity, 3)
{
    const int32_t type = EnsureType(args, 0);
    if (type >= 0) ParticleType_SetGravity(type, Arg_Float(args, 1), Arg_Float(args, 2));
}
// The spawned types are taken as the slots stand: an empty one gives -1, which
// the particle module reports when a particle tries to spawn it.
QS_ACTION(F_ParttypeSecondary, 5)
{
    const int32_t type = EnsureType(args, 0);
    if (type < 0) return;
    const ParticleHeld* stepType = Slot(g_Particles.types, args, 1);
    const ParticleHeld* deathType = Slot(g_Particles.types, args, 3);
    if (!stepType || !deathType) return;
    ParticleType_SetStep(type, Arg_Int32(args, 2), SlotType(stepType));
    ParticleType_SetDeath(type, Arg_Int32(args, 4), SlotType(deathType));
}

constexpr int32_t kLinear = 0;

QS_ACTION(F_PartemitCreate, 6)
{
    const int32_t system = EnsureSystem();
    int32_t* emitter = Slot(g_Particles.emitters, args, 0);
    if (!emitter) return;
    if (*emitter < 0) *emitter = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, *emitter, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                              Arg_Float(args, 5), Arg_Int32(args, 1), kLinear);
}
// The slot is emptied too, so that creating into it again makes a new emitter
// instead of setting the region of the destroyed one.
QS_ACTION(F_PartemitDestroy, 1)
{
    const int32_t system = EnsureSystem();
    int32_t* emitter = Slot(g_Particles.emitters, args, 0);
    if (!emitter || *emitter < 0) return;
    ParticleEmitter_Destroy(system, *emitter);
    *emitter = -1;
}

using EmitterOperation = void (*)(int32_t system, int32_t emitter, int32_t type, int32_t number);
void Emit(A args, EmitterOperation operation)
{
    const int32_t system = EnsureSystem();
    const int32_t* emitter = Slot(g_Particles.emitters, args, 0);
    if (!emitter) return;
    if (*emitter < 0) {
        ReportRuntimeError("The particle emitter must first be created.", false);
        return;
    }
    const ParticleHeld* type = Slot(g_Particles.types, args, 1);
    if (type) operation(system, *emitter, SlotType(type), Arg_Int32(args, 2));
}
QS_ACTION(F_PartemitBurst, 3) { Emit(args, ParticleEmitter_Burst); }
QS_ACTION(F_PartemitStream, 3) { Emit(args, ParticleEmitter_SetStream); }

QS_ACTION(F_Effect, 6)
{
    Effect_Create(Arg_Bool(args, 5), Arg_Int32(args, 0), Action_X(args, 1, self), Action_Y(args, 2, self),
                  Arg_Int32(args, 3), Arg_Int32(args, 4));
}

const BuiltinRow kEffectActions[] = {
    {"action_sound", F_Sound, 2},
    {"action_end_sound", F_EndSound, 1},
    {"action_if_sound", F_IfSound, 1},
    {"action_cd_play", F_CdPlay, 2},
    {"action_cd_stop", F_CdStop, 0},
    {"action_cd_pause", F_CdPause, 0},
    {"action_cd_resume", F_CdResume, 0},
    {"action_cd_present", F_CdPresent, 0},
    {"action_cd_playing", F_CdPlaying, 0},
    {"action_partsyst_create", F_PartsystCreate, 1},
    {"action_partsyst_destroy", F_PartsystDestroy, 0},
    {"action_partsyst_clear", F_PartsystClear, 0},
    {"action_parttype_create", F_ParttypeCreate, 6},
    {"action_parttype_create_old", F_ParttypeCreateOld, 6},
    {"action_parttype_colour", F_ParttypeColour, 6},
    {"action_parttype_color", F_ParttypeColour, 6},
    {"action_parttype_life", F_ParttypeLife, 3},
    {"action_parttype_speed", F_ParttypeSpeed, 6},
    {"action_parttype_gravity", F_ParttypeGravity, 3},
    {"action_parttype_secondary", F_ParttypeSecondary, 5},
    {"action_partemit_create", F_PartemitCreate, 6},
    {"action_partemit_destroy", F_PartemitDestroy, 1},
    {"action_partemit_burst", F_PartemitBurst, 3},
    {"action_partemit_stream", F_PartemitStream, 3},
    {"action_effect", F_Effect, 6},
};
}  // namespace

void Action_ResetParticles()
{
    g_Particles.system = ParticleHeld{};
    EmptySlots();
}

void InitActionEffectFunctions()
{
    CodeFunction_RegisterTable(kEffectActions);
}
