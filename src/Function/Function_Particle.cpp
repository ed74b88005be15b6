// The particle built-ins: thin wrappers that convert their arguments and call
// the particle module, which ignores bad ids.
#include "Function/Function_Particle.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Function/Function_LayerCommon.h"
#include "GameData/GameHeader.h"
#include "Particle/Particle_Main.h"
#include "World/Room_Layers.h"

namespace {

// Each routine reads `count` arguments; compiled code passing fewer gets a
// report instead of reading past them.
#define ROUTINE(name, count)                                                                                   \
    void name##_Body(ScriptValue* result, int argc, ScriptValue* args);                                        \
    QS_BUILTIN(name)                                                                                           \
    {                                                                                                          \
        if (Arg_Need(argc, count, nullptr)) name##_Body(result, argc, args);                                   \
    }                                                                                                          \
    void name##_Body([[maybe_unused]] ScriptValue* result, [[maybe_unused]] int argc,                          \
                     [[maybe_unused]] ScriptValue* args)

// These three readers take an argument by its place, counted from 0. They make no count check of
// their own: ROUTINE has made it before a body runs, for as many arguments as its number says.
int32_t I(ScriptValue* args, int n) { return Arg_Int32(args, n); }
float F(ScriptValue* args, int n) { return Arg_Float(args, n); }
bool B(ScriptValue* args, int n) { return Arg_Bool(args, n); }

// ---------------------------------------------------------------- types

ROUTINE(F_PartTypeCreate, 0) { ScriptValue_SetReal(result, ParticleType_Create()); }
ROUTINE(F_PartTypeDestroy, 1) { ParticleType_Destroy(I(args, 0)); }
ROUTINE(F_PartTypeExists, 1) { ScriptValue_SetReal(result, ParticleType_Exists(I(args, 0)) ? 1 : 0); }
ROUTINE(F_PartTypeClear, 1) { ParticleType_Clear(I(args, 0)); }
ROUTINE(F_PartTypeShape, 2) { ParticleType_SetShape(I(args, 0), I(args, 1)); }
ROUTINE(F_PartTypeSprite, 5) { ParticleType_SetSprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4)); }
ROUTINE(F_PartTypeSize, 5) { ParticleType_SetSize(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
ROUTINE(F_PartTypeScale, 3) { ParticleType_SetScale(I(args, 0), F(args, 1), F(args, 2)); }
ROUTINE(F_PartTypeLife, 3) { ParticleType_SetLife(I(args, 0), I(args, 1), I(args, 2)); }
ROUTINE(F_PartTypeStep, 3) { ParticleType_SetStep(I(args, 0), I(args, 1), I(args, 2)); }
ROUTINE(F_PartTypeDeath, 3) { ParticleType_SetDeath(I(args, 0), I(args, 1), I(args, 2)); }
ROUTINE(F_PartTypeSpeed, 5) { ParticleType_SetSpeed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
ROUTINE(F_PartTypeDirection, 5)
{
    ParticleType_SetDirection(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
ROUTINE(F_PartTypeOrientation, 6)
{
    ParticleType_SetOrientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), B(args, 5));
}
ROUTINE(F_PartTypeGravity, 3) { ParticleType_SetGravity(I(args, 0), F(args, 1), F(args, 2)); }

// Shared by the six colour built-ins. Copies arguments 1 to count into parameters 0 to count - 1
// and hands them on with a mode that says which form they have. The count may not exceed 6, the
// size of the array, and must be one less than the ROUTINE number, because argument 0 is the type
// id: Colour(args, 1, 2) belongs to a routine of 3 and reads arguments 1 and 2.
void Colour(ScriptValue* args, int mode, int count)
{
    int32_t parameters[6] = {};
    for (int i = 0; i < count; ++i) parameters[i] = I(args, i + 1);
    // The array is passed without its count, so the mode alone tells how many entries matter; the
    // unused ones are 0.
    ParticleType_SetColour(I(args, 0), mode, parameters);
}
// The second number is the mode that ParticleType_SetColour receives: 0 to 2 for one, two or three
// colours, 3 for RGB, 4 for HSV and 5 for a mix. They have to stay in step with that function.
ROUTINE(F_PartTypeColour1, 2) { Colour(args, 0, 1); }
ROUTINE(F_PartTypeColour2, 3) { Colour(args, 1, 2); }
ROUTINE(F_PartTypeColour3, 4) { Colour(args, 2, 3); }
ROUTINE(F_PartTypeColourRGB, 7) { Colour(args, 3, 6); }
ROUTINE(F_PartTypeColourHSV, 7) { Colour(args, 4, 6); }
// Reads two colours just as F_PartTypeColour2 does; only the mode, 5 against 1, keeps the two
// apart.
ROUTINE(F_PartTypeColourMix, 3) { Colour(args, 5, 2); }
// ParticleType_SetAlpha takes three values, so a single alpha is given three times and stays the
// same throughout.
ROUTINE(F_PartTypeAlpha1, 2)
{
    const float a = F(args, 1);
    ParticleType_SetAlpha(I(args, 0), a, a, a);
}
ROUTINE(F_PartTypeAlpha2, 3)
{
    const float a = F(args, 1), b = F(args, 2);
    // The middle value is the mean of the two ends, so alphas of 1 and 0 are stored as 1, 0.5 and
    // 0, which makes the middle lie evenly between them.
    ParticleType_SetAlpha(I(args, 0), a, (a + b) / 2, b);
}
ROUTINE(F_PartTypeAlpha3, 4) { ParticleType_SetAlpha(I(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
ROUTINE(F_PartTypeBlend, 2) { ParticleType_SetAdditive(I(args, 0), B(args, 1)); }

// ---------------------------------------------------------------- systems

ROUTINE(F_PartSystemCreate, 0) { ScriptValue_SetReal(result, ParticleSystem_Create(-1, true)); }
// The persistent flag is optional: ROUTINE asks for the layer alone, and the table row has -1 in
// place of a fixed count so that calls with one or two arguments both get through.
ROUTINE(F_PartSystemCreateLayer, 1)
{
    const RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    // The argc test must come first, since ROUTINE has made sure of one argument only. Left out,
    // the flag is false, whereas part_system_create passes true for the same parameter, along with
    // -1 in place of a layer id.
    const bool persistent = argc >= 2 && B(args, 1);
    // A layer that can't be found in the target room creates nothing and gives -1.
    ScriptValue_SetReal(result, layer ? ParticleSystem_Create(layer->id, persistent) : -1);
}
ROUTINE(F_PartSystemDestroy, 1) { ParticleSystem_Destroy(I(args, 0)); }
ROUTINE(F_PartSystemExists, 1) { ScriptValue_SetReal(result, ParticleSystem_Exists(I(args, 0)) ? 1 : 0); }
ROUTINE(F_PartSystemClear, 1) { ParticleSystem_Clear(I(args, 0)); }
ROUTINE(F_PartSystemDrawOrder, 2) { ParticleSystem_SetDrawOrder(I(args, 0), B(args, 1)); }
ROUTINE(F_PartSystemDepth, 2) { ParticleSystem_SetDepth(I(args, 0), F(args, 1)); }
ROUTINE(F_PartSystemPosition, 3) { ParticleSystem_SetPosition(I(args, 0), F(args, 1), F(args, 2)); }
ROUTINE(F_PartSystemAutoUpdate, 2) { ParticleSystem_SetAutoUpdate(I(args, 0), B(args, 1)); }
ROUTINE(F_PartSystemAutoDraw, 2) { ParticleSystem_SetAutoDraw(I(args, 0), B(args, 1)); }
// Runs the update for this one system at the moment of the call; the routine doesn't look at the
// automatic setting. F_PartSystemDrawit does the same for drawing.
ROUTINE(F_PartSystemUpdate, 1) { ParticleSystem_Update(I(args, 0)); }
ROUTINE(F_PartSystemDrawit, 1) { ParticleSystem_Draw(I(args, 0)); }
ROUTINE(F_PartSystemGetLayer, 1) { ScriptValue_SetReal(result, ParticleSystem_GetLayer(I(args, 0))); }
// Moves a system to a layer of the target room. If the layer is not found, the system stays where
// it is; the result is -1 in both cases, so it says nothing about whether the move took place.
ROUTINE(F_PartSystemLayer, 2)
{
    const int32_t system = I(args, 0);
    if (const RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 1))
        ParticleSystem_SetLayer(system, layer->id);
    ScriptValue_SetReal(result, -1);
}

// ---------------------------------------------------------------- particles and emitters

ROUTINE(F_PartParticlesCreate, 5) { Particles_Create(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4)); }
// Takes the arguments of F_PartParticlesCreate in the same places and adds a colour as the last
// one.
ROUTINE(F_PartParticlesCreateColour, 6)
{
    Particles_CreateColour(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4), I(args, 5));
}
ROUTINE(F_PartParticlesClear, 1) { Particles_Clear(I(args, 0)); }
ROUTINE(F_PartParticlesCount, 1) { ScriptValue_SetReal(result, Particles_Count(I(args, 0))); }
// An emitter belongs to a system, so creating one needs the system id. The routines for a single
// emitter then take two ids, the system in argument 0 and the emitter in argument 1, and
// F_PartEmitterDestroyAll needs just the first.
ROUTINE(F_PartEmitterCreate, 1) { ScriptValue_SetReal(result, ParticleEmitter_Create(I(args, 0))); }
ROUTINE(F_PartEmitterDestroy, 2) { ParticleEmitter_Destroy(I(args, 0), I(args, 1)); }
ROUTINE(F_PartEmitterDestroyAll, 1) { ParticleEmitter_DestroyAll(I(args, 0)); }
ROUTINE(F_PartEmitterExists, 2)
{
    ScriptValue_SetReal(result, ParticleEmitter_Exists(I(args, 0), I(args, 1)) ? 1 : 0);
}
ROUTINE(F_PartEmitterClear, 2) { ParticleEmitter_Clear(I(args, 0), I(args, 1)); }
// The four bounds in arguments 2 to 5 are read as floats, while the last two arguments are whole
// numbers that select a form.
ROUTINE(F_PartEmitterRegion, 8)
{
    ParticleEmitter_SetRegion(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                              I(args, 7));
}
ROUTINE(F_PartEmitterBurst, 4) { ParticleEmitter_Burst(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }
ROUTINE(F_PartEmitterStream, 4) { ParticleEmitter_SetStream(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }

// ---------------------------------------------------------------- effects

ROUTINE(F_EffectCreateAbove, 5) { Effect_Create(false, I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4)); }
// Differs from F_EffectCreateAbove only in the first parameter: true puts the effect below, false
// above.
ROUTINE(F_EffectCreateBelow, 5) { Effect_Create(true, I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4)); }
ROUTINE(F_EffectClear, 0) { Effect_Clear(); }

// Rows of name, routine and argument count. The count repeats the number given to ROUTINE, so a
// change to one needs the other. The colour names are there in both spellings with the same
// routine behind them, and the plain part_type_colour and part_type_alpha are further names for
// the three-value forms.
const BuiltinRow kFunctions[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_colour", F_PartTypeColour3, 4},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_color", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutoUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutoDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

// The built-ins that exist in layer mode only.
bool LayerOnly(BuiltinRoutine routine)
{
    // Compares the routine and not the name, so a second name for one of these routines would be
    // held back too. A new built-in that needs layers has to be added here as well as to the
    // table.
    return routine == F_PartSystemCreateLayer || routine == F_PartSystemGetLayer || routine == F_PartSystemLayer;
}
}  // namespace

void InitParticleFunctions()
{
    // The filter is asked for each row. In layer mode it lets all 64 through, otherwise 61.
    // LayerMode must therefore be settled before this is called, as the choice is not made again
    // later.
    CodeFunction_RegisterTable(kFunctions, 1, [](const BuiltinRow& row) { return LayerMode || !LayerOnly(row.routine); });
}
