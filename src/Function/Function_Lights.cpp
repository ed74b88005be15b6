/*
 * Gives game code control of the renderer's lights, ambient colour, lighting switch, fog and
 * shading. A setter checks its argument count, converts the arguments and passes them to a GR_
 * call; a false return from the define and enable calls becomes the index error. The getters take
 * their values from the shared LightState. InitLightFunctions registers one of two name tables,
 * and handlers listed in both behave the same under either name.
 */
#include "Function/Function_Lights.h"

#include <cmath>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Function/Function_RealArray.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Lights.h"
#include "Graphics/RenderStateCache.h"

namespace {
using Args = ScriptValue*;

constexpr const char* kIndexError = "Light index out of range - must be between 0 and 7 (inclusive)";

// The cast keeps the bits of the signed argument, so -1 becomes 0xFFFFFFFF.
uint32_t Colour(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }

QS_BUILTIN(F_DefineDirection)
{
    if (!Arg_Need(argc, 5, "draw_light_define_direction")) return;
    if (!GR_Light_DefineDirection(Arg_Int32(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Colour(args, 4)))
        ReportRuntimeError(kIndexError, false);
}

QS_BUILTIN(F_DefinePoint)
{
    if (!Arg_Need(argc, 6, "draw_light_define_point")) return;
    if (!GR_Light_DefinePoint(Arg_Int32(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                              Colour(args, 5)))
        ReportRuntimeError(kIndexError, false);
}

QS_BUILTIN(F_Enable)
{
    if (!Arg_Need(argc, 2, "draw_light_enable")) return;
    if (!GR_Light_Enable(Arg_Int32(args, 0), Arg_Bool(args, 1))) ReportRuntimeError(kIndexError, false);
}

QS_BUILTIN(F_DefineAmbient)
{
    if (Arg_Need(argc, 1, "draw_light_define_ambient")) GR_Light_SetAmbient(Colour(args, 0));
}

QS_BUILTIN(F_SetLighting)
{
    if (Arg_Need(argc, 1, "draw_set_lighting")) GR_Light_SetLighting(Arg_Bool(args, 0));
}

QS_BUILTIN(F_GetAmbient) { ScriptValue_SetReal(result, LightState.ambient); }

QS_BUILTIN(F_GetLighting)
{
    ScriptValue_SetReal(result, LightState.lighting ? 1 : 0);
}

QS_BUILTIN(F_Get)
{
    if (argc != 1) {
        ReportRuntimeError("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const int32_t index = Arg_Int32(args, 0);
    // Must come before the lookup below, since the index goes straight into LightState.lights.
    if (index < 0 || index >= LIGHT_COUNT) {
        ReportRuntimeError("draw_light_get() - light index out of range", false);
        return;
    }
    const LightRecord& light = LightState.lights[index];
    // Kind 1 reports its position and range, other kinds their direction; four floats are read
    // either way.
    const float* place = light.kind == 1 ? light.positionRange : light.direction;
    // The order is what scripts index by: enable, kind, four place values, colour word.
    const double values[7] = {light.enable, static_cast<double>(light.kind), place[0], place[1], place[2], place[3],
                              static_cast<double>(GR_Light_GetColourWord(index))};
    Function_ReturnRealArray(result, 7, values);
}

QS_BUILTIN(F_SetFog)
{
    if (!Arg_Need(argc, 4, "d3d_set_fog")) return;
    // Rounds the real itself instead of going through Colour; in the default mode ties go to even,
    // so 2.5 gives 2.
    const uint32_t colour = static_cast<uint32_t>(DoubleToInt32(std::nearbyint(Arg_Real(args, 1))));
    GR_SetFog(Arg_Bool(args, 0), colour, Arg_Int32(args, 2), Arg_Int32(args, 3));
}

QS_BUILTIN(F_SetShading)
{
    if (Arg_Need(argc, 1, "d3d_set_shading")) GR_SetShading(Arg_Bool(args, 0));
}

// The last field repeats the count that a handler passes to Arg_Need or tests itself, so change
// both together.
const BuiltinRow kNewFormat[] = {
    {"draw_light_define_ambient", F_DefineAmbient, 1},
    {"draw_light_define_direction", F_DefineDirection, 5},
    {"draw_light_define_point", F_DefinePoint, 6},
    {"draw_light_enable", F_Enable, 2},
    {"draw_set_lighting", F_SetLighting, 1},
    {"draw_light_get_ambient", F_GetAmbient, 0},
    {"draw_light_get", F_Get, 1},
    {"draw_get_lighting", F_GetLighting, 0},
};

const BuiltinRow kLegacy[] = {
    {"d3d_light_define_ambient", F_DefineAmbient, 1},
    {"d3d_light_define_direction", F_DefineDirection, 5},
    {"d3d_light_define_point", F_DefinePoint, 6},
    {"d3d_light_enable", F_Enable, 2},
    {"d3d_set_lighting", F_SetLighting, 1},
    {"d3d_set_fog", F_SetFog, 4},
    {"d3d_set_shading", F_SetShading, 1},
};

}  // namespace

// LayerMode is tested once, here, so it must be settled before this call.
void InitLightFunctions()
{
    if (LayerMode)
        CodeFunction_RegisterTable(kNewFormat, 1);
    else
        CodeFunction_RegisterTable(kLegacy, 1);
}
