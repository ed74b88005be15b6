/*
 * Gives scripts access to the render and sampler states kept in the shared g_RenderStateCache.
 * Setters put -1 in the result, check the argument count and write states; getters read the same
 * cache back, undoing whatever encoding the setter applied, so the two sides must change together.
 * The whole set can also travel through a ds_map, written by F_GetState and applied key by key by
 * F_SetState, or be pushed and popped inside the cache. InitGpuStateFunctions registers either the
 * gpu_ names or the older drawing switches, depending on LayerMode, so that flag must be settled
 * before it runs.
 */
#include "Function/Function_GPUState.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/Function_RealArray.h"
#include "GameData/GameHeader.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/StateManagerM.h"

namespace {
using Args = ScriptValue*;
RenderStateCache& Cache() { return g_RenderStateCache; }

void Error(const char* message) { ReportRuntimeError(message, false); }

// The cache holds every state as an int32, so a float is stored by its bit pattern: 1.0f becomes
// 0x3F800000. A plain cast would turn 0.5 into 0 and lose the value. Copying the bytes avoids
// reading a float through an int pointer, which the language does not allow.
int32_t FloatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The inverse of FloatBits. It gives sensible numbers only for states written that way: fog start,
// fog end and the keys marked isFloat.
float BitsFloat(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Keeps states with the top bit set from reading as negative numbers. A fog colour of 0xFF000000
// is -16777216 as an int32 but reaches the script as 4278190080.
double Unsigned(int32_t state) { return static_cast<uint32_t>(state); }

// The values of a setter: the arguments themselves, or with exactly one
// argument the first row of the array it holds. Null (after the message) when
// neither fits.
Args SetterValues(int argc, Args a, int count, int minimumInArray, const char* countMessage,
                  const char* arrayMessage)
{
    // The direct form is tried first. The callers ask for 2 or 4 values, so a single argument can
    // only mean the array form.
    if (argc == count) return a;
    if (argc != 1) {
        Error(countMessage);
        return nullptr;
    }
    const ScriptValue& v = a[0];
    // The order of the tests matters: the kind is settled before arr is read, and the row count
    // before rows[0]. When the minimum equals the count, the length must match exactly, so a row
    // of 5 is refused where 4 are wanted; a different minimum would let longer rows through.
    const bool fits = v.Kind() == VALUE_ARRAY && v.arr && v.arr->rowCount >= 1 &&
                      (minimumInArray == count ? v.arr->rows[0].length == count
                                               : v.arr->rows[0].length >= minimumInArray);
    if (!fits) {
        Error(arrayMessage);
        return nullptr;
    }
    // This points into the array's own row rather than at a copy, so the caller must read the
    // values before anything can change the array.
    return v.arr->rows[0].elements;
}

// ---------------------------------------------------------------- setters

#define QS_FLAG_MESSAGE(name) name "() - wrong number of parameters (takes a single true\false parameter)"

// Shared body of the setters that write one state. State and AsBool are fixed at compile time;
// with AsBool the argument is folded to 0 or 1, without it the integer is stored as given. The
// result is -1 on success as well as on a wrong count, so a script cannot tell the two apart by
// it.
template <int State, bool AsBool>
void SetFlag(ScriptValue* r, int argc, Args a, const char* message)
{
    ScriptValue_SetReal(r, -1);
    if (argc != 1) {
        Error(message);
        return;
    }
    Cache().SetRenderState(State, AsBool ? (Arg_Bool(a, 0) ? 1 : 0) : Arg_Int32(a, 0));
}

QS_BUILTIN(F_SetBlendEnable)
{
    // Stored unfolded: a script that passes 2 leaves 2 in the cache, and F_GetBlendEnable reports
    // it as 1 because GetFlag tests for non-zero.
    SetFlag<RS_BLENDENABLE, false>(result, argc, args, QS_FLAG_MESSAGE("gpu_set_blendenable"));
}
QS_BUILTIN(F_SetZTestEnable)
{
    SetFlag<RS_ZTESTENABLE, false>(result, argc, args, QS_FLAG_MESSAGE("gpu_set_ztestenable"));
}
QS_BUILTIN(F_SetZWriteEnable)
{
    SetFlag<RS_ZWRITEENABLE, true>(result, argc, args, QS_FLAG_MESSAGE("gpu_set_zwriteenable"));
}
QS_BUILTIN(F_SetAlphaTestEnable)
{
    SetFlag<RS_ALPHATESTENABLE, true>(result, argc, args, QS_FLAG_MESSAGE("gpu_set_alphatestenable"));
}
QS_BUILTIN(F_SetAlphaTestRef)
{
    SetFlag<RS_ALPHAREF, false>(result, argc, args, "gpu_set_alphatestref() - should be passed a single parameter");
}
QS_BUILTIN(F_SetAlphaTestFunc)
{
    SetFlag<RS_ALPHATESTFUNC, false>(result, argc, args, "gpu_set_alphatestfunc() - should be passed a single parameter");
}
QS_BUILTIN(F_SetZFunc)
{
    SetFlag<RS_ZFUNC, false>(result, argc, args, "gpu_set_zfunc() - should be passed a single parameter");
}
QS_BUILTIN(F_SetCullMode)
{
    SetFlag<RS_CULLMODE, false>(result, argc, args, "gpu_set_cullmode() - should be passed a single parameter");
}

// Writes the colour factors, the alpha factors and the separate-alpha switch as one set, so
// nothing from an earlier blend call remains. F_GetBlendMode compares the two pairs and would
// answer -1 if the alpha pair were left stale.
void SetBlendFactors(int32_t src, int32_t dest, int32_t srcAlpha, int32_t destAlpha, bool separate)
{
    Cache().SetRenderState(RS_SRCBLEND, src);
    Cache().SetRenderState(RS_DESTBLEND, dest);
    Cache().SetRenderState(RS_SRCBLENDALPHA, srcAlpha);
    Cache().SetRenderState(RS_DESTBLENDALPHA, destAlpha);
    Cache().SetRenderState(RS_SEPALPHAENABLE, separate ? 1 : 0);
}

QS_BUILTIN(F_SetBlendMode)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) {
        Error("gpu_set_blendmode() - should be passed a single parameter");
        return;
    }
    GR_SetBlendMode(Arg_Int32(args, 0));
    // Switches off separate alpha that an earlier gpu_set_blendmode_ext_sepalpha may have left on.
    Cache().SetRenderState(RS_SEPALPHAENABLE, 0);
}

QS_BUILTIN(F_SetBlendModeExt)
{
    ScriptValue_SetReal(result, -1);
    Args v = SetterValues(argc, args, 2, 2, "gpu_set_blendmode_ext() - should be passed two parameters",
                          "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (!v) return;
    const int32_t src = Arg_Int32(v, 0), dest = Arg_Int32(v, 1);
    // The same two factors go into the alpha pair, with separate alpha off.
    SetBlendFactors(src, dest, src, dest, false);
}

QS_BUILTIN(F_SetBlendModeExtSepAlpha)
{
    ScriptValue_SetReal(result, -1);
    Args v = SetterValues(argc, args, 4, 4, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                          "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (!v) return;
    // Separate alpha is switched on even when the alpha factors equal the colour factors.
    SetBlendFactors(Arg_Int32(v, 0), Arg_Int32(v, 1), Arg_Int32(v, 2), Arg_Int32(v, 3), true);
}

QS_BUILTIN(F_SetColourWriteEnable)
{
    ScriptValue_SetReal(result, -1);
    Args v = SetterValues(argc, args, 4, 4, "gpu_set_colourwriteenable() - should be passed four parameters",
                          "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (!v) return;
    int32_t mask = 0;
    // Value k drives bit k, and any non-zero value counts as on: (1, 0, 1, 1) gives 1 + 4 + 8 =
    // 13. F_GetColourWriteEnable unpacks the bits in the same order.
    for (int k = 0; k < 4; ++k)
        if (Arg_Int32(v, k) != 0) mask |= 1 << k;
    Cache().SetRenderState(RS_COLORWRITEENABLE, mask);
}

QS_BUILTIN(F_SetFog)
{
    ScriptValue_SetReal(result, -1);
    Args v = SetterValues(argc, args, 4, 4, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                          "gpu_set_fog() - invalid array (must be 4 values)");
    if (!v) return;
    const int32_t enable = Arg_Int32(v, 0);
    Cache().SetRenderState(RS_FOGENABLE, enable);
    // Switching fog off leaves the stored colour, start and end alone, so F_GetFog goes on
    // reporting the earlier ones. All four values must still be passed, though three go unread.
    if (enable == 0) return;
    // Only the low 24 bits of the colour are kept and the top byte is forced to 0xFF, so 0x0000FF
    // is stored as 0xFF0000FF. The masking is done unsigned, and the result is cast back for the
    // cache.
    Cache().SetRenderState(RS_FOGCOLOR, static_cast<int32_t>((static_cast<uint32_t>(Arg_Int32(v, 1)) & 0xFFFFFFu) |
                                                             0xFF000000u));
    // Distances go in as bit patterns; F_GetFog decodes them with BitsFloat.
    Cache().SetRenderState(RS_FOGSTART, FloatBits(Arg_Float(v, 2)));
    Cache().SetRenderState(RS_FOGEND, FloatBits(Arg_Float(v, 3)));
}

// The stored value is inverted: 0 means linear and 1 means not. The getters therefore test for 0.
// Both filters are written together, which is why reading the magnifying one alone is enough to
// report the setting.
void SetFilter(int stage, bool linear)
{
    Cache().SetSamplerState(stage, SS_MAGFILTER, linear ? 0 : 1);
    Cache().SetSamplerState(stage, SS_MINFILTER, linear ? 0 : 1);
}

// Inverted like SetFilter: 0 repeats and 1 does not. Both axes get the same value, so the getters
// read only the U axis.
void SetRepeat(int stage, bool repeat)
{
    Cache().SetSamplerState(stage, SS_ADDRESSU, repeat ? 0 : 1);
    Cache().SetSamplerState(stage, SS_ADDRESSV, repeat ? 0 : 1);
}

// The per-stage function is a template argument, so filter and repeat share one argument check and
// one loop. The switch is read once and applied to each stage from 0 to SAMPLER_STAGE_COUNT - 1,
// overwriting any per-stage choice made earlier.
template <void (*Set)(int, bool)>
void SetAllStages(ScriptValue* r, int argc, Args a, const char* message)
{
    ScriptValue_SetReal(r, -1);
    if (argc != 1) {
        Error(message);
        return;
    }
    const bool on = Arg_Bool(a, 0);
    for (int stage = 0; stage < SAMPLER_STAGE_COUNT; ++stage) Set(stage, on);
}

template <void (*Set)(int, bool)>
void SetOneStage(ScriptValue* r, int argc, Args a, const char* message)
{
    ScriptValue_SetReal(r, -1);
    if (argc != 2) {
        Error(message);
        return;
    }
    const int32_t stage = Arg_Int32(a, 0);
    const bool on = Arg_Bool(a, 1);
    // A stage outside the range is ignored without a message, and the result is -1 either way.
    if (stage >= 0 && stage < SAMPLER_STAGE_COUNT) Set(stage, on);
}

QS_BUILTIN(F_SetTexFilter)
{
    SetAllStages<SetFilter>(result, argc, args, "gpu_set_texfilter() - should be passed a single parameter");
}
QS_BUILTIN(F_SetTexFilterExt)
{
    SetOneStage<SetFilter>(result, argc, args, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)");
}
QS_BUILTIN(F_SetTexRepeat)
{
    SetAllStages<SetRepeat>(result, argc, args, "gpu_set_texrepeat() - should be passed a single parameter");
}
QS_BUILTIN(F_SetTexRepeatExt)
{
    SetOneStage<SetRepeat>(result, argc, args, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)");
}

// ---------------------------------------------------------------- getters

// False (after the message, with the result set to onError) when arguments were given.
bool NoArguments(ScriptValue* r, int argc, const char* name, double onError)
{
    if (argc == 0) return true;
    // The joined text is a temporary that lives until the end of this statement, long enough for
    // the call that reads it.
    Error((std::string(name) + "() - shouldn't take any arguments").c_str());
    ScriptValue_SetReal(r, onError);
    return false;
}

// For on/off states: any non-zero stored value is reported as 1, which hides the raw integers some
// setters let through.
template <int State>
void GetFlag(ScriptValue* r, int argc, const char* name)
{
    if (NoArguments(r, argc, name, 0)) ScriptValue_SetReal(r, Cache().GetRenderState(State) != 0 ? 1 : 0);
}

// For states whose number matters: the stored bits are returned as an unsigned value instead of
// being folded to 0 or 1.
template <int State>
void GetValue(ScriptValue* r, int argc, const char* name)
{
    if (NoArguments(r, argc, name, 0)) ScriptValue_SetReal(r, Unsigned(Cache().GetRenderState(State)));
}

// Builds a whole built-in from one of the getter templates. Kind must be a template over one int
// that takes the result, the argument count and the script name; GetFlag, GetValue and GetStage0
// all fit. The body relies on QS_BUILTIN naming its parameters result and argc.
#define QS_GETTER(Routine, Kind, State, Name) \
    QS_BUILTIN(Routine) { Kind<State>(result, argc, Name); }

QS_GETTER(F_GetBlendEnable, GetFlag, RS_BLENDENABLE, "gpu_get_blendenable")
QS_GETTER(F_GetZTestEnable, GetFlag, RS_ZTESTENABLE, "gpu_get_ztestenable")
QS_GETTER(F_GetZWriteEnable, GetFlag, RS_ZWRITEENABLE, "gpu_get_zwriteenable")
QS_GETTER(F_GetAlphaTestEnable, GetFlag, RS_ALPHATESTENABLE, "gpu_get_alphatestenable")
QS_GETTER(F_GetZFunc, GetValue, RS_ZFUNC, "gpu_get_zfunc")
QS_GETTER(F_GetCullMode, GetValue, RS_CULLMODE, "gpu_get_cullmode")
QS_GETTER(F_GetAlphaTestRef, GetValue, RS_ALPHAREF, "gpu_get_alphatestref")
QS_GETTER(F_GetAlphaTestFunc, GetValue, RS_ALPHATESTFUNC, "gpu_get_alphatestfunc")
QS_GETTER(F_GetBlendSrc, GetValue, RS_SRCBLEND, "gpu_get_blendmode_src")
QS_GETTER(F_GetBlendDest, GetValue, RS_DESTBLEND, "gpu_get_blendmode_dest")
QS_GETTER(F_GetBlendSrcAlpha, GetValue, RS_SRCBLENDALPHA, "gpu_get_blendmode_srcalpha")
QS_GETTER(F_GetBlendDestAlpha, GetValue, RS_DESTBLENDALPHA, "gpu_get_blendmode_destalpha")

QS_BUILTIN(F_GetBlendMode)
{
    if (!NoArguments(result, argc, "gpu_get_blendmode", -1)) return;
    const int32_t src = Cache().GetRenderState(RS_SRCBLEND), dest = Cache().GetRenderState(RS_DESTBLEND);
    int mode = -1;
    // A simple mode is reported only when the colour and alpha pairs agree; otherwise the answer
    // stays -1. After gpu_set_blendmode_ext(5, 6) both pairs hold 5 and 6, so the mode is 0; with
    // (5, 3) no case matches and it is -1. The separate-alpha switch is not consulted.
    if (src == Cache().GetRenderState(RS_SRCBLENDALPHA) && dest == Cache().GetRenderState(RS_DESTBLENDALPHA)) {
        if (src == 5 && dest == 6) mode = 0;
        else if (src == 5 && dest == 2) mode = 1;
        else if (src == 5 && dest == 4) mode = 2;
        else if (src == 1 && dest == 4) mode = 3;
    }
    ScriptValue_SetReal(result, mode);
}

void ReturnStates(ScriptValue* r, std::initializer_list<int> states)
{
    // Room for four values, so the list may name at most four states. The array follows the order
    // of the list.
    double values[4];
    int count = 0;
    for (int state : states) values[count++] = Unsigned(Cache().GetRenderState(state));
    Function_ReturnRealArray(r, count, values);
}

QS_BUILTIN(F_GetBlendModeExt)
{
    if (NoArguments(result, argc, "gpu_get_blendmode_ext", -1)) ReturnStates(result, {RS_SRCBLEND, RS_DESTBLEND});
}

QS_BUILTIN(F_GetBlendModeExtSepAlpha)
{
    if (NoArguments(result, argc, "gpu_get_blendmode_ext_sepalpha", -1))
        ReturnStates(result, {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA});
}

QS_BUILTIN(F_GetColourWriteEnable)
{
    if (!NoArguments(result, argc, "gpu_get_colorwriteenable_r", 0)) return;
    const int32_t mask = Cache().GetRenderState(RS_COLORWRITEENABLE);
    double values[4];
    // Undoes the packing in F_SetColourWriteEnable: a mask of 13 comes back as 1, 0, 1, 1.
    for (int k = 0; k < 4; ++k) values[k] = (mask & (1 << k)) ? 1 : 0;
    Function_ReturnRealArray(result, 4, values);
}

QS_BUILTIN(F_GetFog)
{
    // The order is enable, colour, start, end, as F_SetFog takes them. The colour includes the
    // forced top byte, so one set as 0x0000FF reads as 4278190335.
    const double values[4] = {Cache().GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0,
                              Unsigned(Cache().GetRenderState(RS_FOGCOLOR)),
                              BitsFloat(Cache().GetRenderState(RS_FOGSTART)),
                              BitsFloat(Cache().GetRenderState(RS_FOGEND))};
    Function_ReturnRealArray(result, 4, values);
}

// Reads stage 0 alone, so it does not show when other stages were set differently through the _ext
// setters. A stored 0 means on, hence the comparison.
template <int Type>
void GetStage0(ScriptValue* r, int argc, const char* name)
{
    if (NoArguments(r, argc, name, 0)) ScriptValue_SetReal(r, Cache().GetSamplerState(0, Type) == 0 ? 1 : 0);
}

template <int Type>
void GetStage(ScriptValue* r, int argc, Args a, const char* message)
{
    // Written first so that 0 is the answer for a wrong count and for a stage out of range; only a
    // valid stage replaces it.
    ScriptValue_SetReal(r, 0);
    if (argc != 1) {
        Error(message);
        return;
    }
    const int32_t stage = Arg_Int32(a, 0);
    if (stage >= 0 && stage < SAMPLER_STAGE_COUNT)
        ScriptValue_SetReal(r, Cache().GetSamplerState(stage, Type) == 0 ? 1 : 0);
}

QS_GETTER(F_GetTexFilter, GetStage0, SS_MAGFILTER, "gpu_get_texfilter")
QS_GETTER(F_GetTexRepeat, GetStage0, SS_ADDRESSU, "gpu_get_texrepeat")

QS_BUILTIN(F_GetTexFilterExt)
{
    GetStage<SS_MAGFILTER>(result, argc, args, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index");
}
QS_BUILTIN(F_GetTexRepeatExt)
{
    GetStage<SS_ADDRESSU>(result, argc, args, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index");
}

// ---------------------------------------------------------------- stack and maps

QS_BUILTIN(F_PushState) { Cache().PushState(); }
QS_BUILTIN(F_PopState) { Cache().PopState(); }

// Copies the current states into a new ds_map and returns its handle. Nothing here destroys the
// map, so that is left to the script. The lock is taken before the map is created and held until
// the function returns, covering the raw map pointer for as long as it is used.
QS_BUILTIN(F_GetState)
{
    ScriptValue_SetReal(result, -1);
    DsMutexLock lock;
    const int32_t handle = DsMap_CreateFromTriples(0);
    DsMap* map = DsMap_FromIndex(handle);
    if (!map) return;
    for (const GpuStateKey& key : GpuRenderStateKeys) {
        // Float states are decoded to their real value, so the map holds a fog distance as a
        // number rather than as its bit pattern. ApplyStateKey encodes it again.
        const int32_t state = Cache().GetRenderState(key.index);
        map->AddRealOrString(key.name, key.isFloat ? BitsFloat(state) : Unsigned(state), nullptr);
    }
    for (const GpuStateKey& key : GpuSamplerStateKeys) {
        // Sampler states get one entry per stage, named by the key's name with the stage number
        // appended. StageAfter reads that number back.
        for (int stage = 0; stage < SAMPLER_STAGE_COUNT; ++stage) {
            const std::string name = key.name + std::to_string(stage);
            map->AddRealOrString(name.c_str(), Unsigned(Cache().GetSamplerState(stage, key.index)), nullptr);
        }
    }
    ScriptValue_SetReal(result, handle);
}

// The stage number after a sampler prefix: its leading decimal digits, 0 when
// there are none; -1 once it is past any stage.
int32_t StageAfter(const char* digits)
{
    // Starting from 0 is what makes a bare prefix mean stage 0. Reading stops at the first other
    // character, so "3x" gives 3.
    int32_t stage = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits) {
        stage = stage * 10 + (*digits - '0');
        // Testing after each digit keeps the number below the stage count before the next
        // multiplication, so a long run of digits cannot overflow.
        if (stage >= SAMPLER_STAGE_COUNT) return -1;
    }
    return stage;
}

// Render names must match in full and are tried first; sampler names match by prefix, with the
// stage taken from the rest. The first matching prefix wins, so a sampler name that begins with
// another one would have to come earlier in the table. A key that matches nothing is skipped
// silently.
void ApplyStateKey(const char* key, ScriptValue* value)
{
    for (const GpuStateKey& k : GpuRenderStateKeys) {
        if (std::strcmp(key, k.name) != 0) continue;
        // The map value is passed as if it were an argument list of one, hence index 0. The
        // isFloat choice must mirror the one in F_GetState.
        Cache().SetRenderState(k.index, k.isFloat ? FloatBits(Arg_Float(value, 0)) : Arg_Int32(value, 0));
        return;
    }
    for (const GpuStateKey& k : GpuSamplerStateKeys) {
        const size_t length = std::strlen(k.name);
        if (std::strncmp(key, k.name, length) != 0) continue;
        const int32_t stage = StageAfter(key + length);
        // A stage number past the limit came back as -1 and is dropped; the key still counts as
        // handled.
        if (stage >= 0) Cache().SetSamplerState(stage, k.index, Arg_Int32(value, 0));
        return;
    }
}

QS_BUILTIN(F_SetState)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) {
        Error("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    const int32_t handle = Arg_Int32(args, 0);
    // Held over both the lookup and the walk, so the map pointer stays covered while its entries
    // are applied.
    DsMutexLock lock;
    DsMap* map = DsMap_FromIndex(handle);
    if (!map) {
        Error("gpu_set_state() - ds_map index is invalid");
        return;
    }
    // Only states named in the map are written, so a partial map leaves the others at their
    // current values. Entries whose key is not a string are passed over.
    map->ForEach([](DsMapElement* element) {
        if (element->key.Kind() != VALUE_STRING) return;
        const char* key = ScriptValue_StringText(&element->key);
        if (key) ApplyStateKey(key, &element->value);
    });
}

// ---------------------------------------------------------------- legacy switches

QS_BUILTIN(F_EnableAlphaBlend)
{
    // Writes the same state as gpu_set_blendenable, also without folding the integer, but leaves
    // the result untouched.
    if (Arg_Need(argc, 1, "draw_enable_alphablend")) Cache().SetRenderState(RS_BLENDENABLE, Arg_Int32(args, 0));
}

// One body for the switches that take a single boolean; each row of the legacy table instantiates
// it with a different GR_ function. They share the label "d3d" in the argument check.
template <void (*Set)(bool)>
QS_BUILTIN(F_Switch)
{
    if (Arg_Need(argc, 1, "d3d")) Set(Arg_Bool(args, 0));
}

// The last column gives the count of the written-out form. Routines that go through SetterValues
// also accept one array in its place. Both spellings of colour lead to the same routine, so a
// change there affects both names.
const BuiltinRow kNewFormat[] = {
    {"gpu_set_blendenable", F_SetBlendEnable, 1},
    {"gpu_set_ztestenable", F_SetZTestEnable, 1},
    {"gpu_set_zfunc", F_SetZFunc, 1},
    {"gpu_set_cullmode", F_SetCullMode, 1},
    {"gpu_set_blendmode", F_SetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_SetBlendModeExt, 2},
    {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, 4},
    {"gpu_set_colorwriteenable", F_SetColourWriteEnable, 4},
    {"gpu_set_colourwriteenable", F_SetColourWriteEnable, 4},
    {"gpu_set_alphatestenable", F_SetAlphaTestEnable, 1},
    {"gpu_set_alphatestref", F_SetAlphaTestRef, 1},
    {"gpu_set_alphatestfunc", F_SetAlphaTestFunc, 1},
    {"gpu_set_texfilter", F_SetTexFilter, 1},
    {"gpu_set_texfilter_ext", F_SetTexFilterExt, 2},
    {"gpu_set_texrepeat", F_SetTexRepeat, 1},
    {"gpu_set_texrepeat_ext", F_SetTexRepeatExt, 2},
    {"gpu_set_zwriteenable", F_SetZWriteEnable, 1},
    {"gpu_set_fog", F_SetFog, 4},
    {"gpu_get_blendenable", F_GetBlendEnable, 0},
    {"gpu_get_ztestenable", F_GetZTestEnable, 0},
    {"gpu_get_zfunc", F_GetZFunc, 0},
    {"gpu_get_cullmode", F_GetCullMode, 0},
    {"gpu_get_blendmode", F_GetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GetBlendSrc, 0},
    {"gpu_get_blendmode_dest", F_GetBlendDest, 0},
    {"gpu_get_blendmode_srcalpha", F_GetBlendSrcAlpha, 0},
    {"gpu_get_blendmode_destalpha", F_GetBlendDestAlpha, 0},
    {"gpu_get_colorwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GetAlphaTestEnable, 0},
    {"gpu_get_alphatestref", F_GetAlphaTestRef, 0},
    {"gpu_get_alphatestfunc", F_GetAlphaTestFunc, 0},
    {"gpu_get_texfilter", F_GetTexFilter, 0},
    {"gpu_get_texfilter_ext", F_GetTexFilterExt, 1},
    {"gpu_get_texrepeat", F_GetTexRepeat, 0},
    {"gpu_get_texrepeat_ext", F_GetTexRepeatExt, 1},
    {"gpu_get_zwriteenable", F_GetZWriteEnable, 0},
    {"gpu_get_fog", F_GetFog, 0},
    {"gpu_push_state", F_PushState, 0},
    {"gpu_pop_state", F_PopState, 0},
    {"gpu_get_state", F_GetState, 0},
    {"gpu_set_state", F_SetState, 1},
};

const BuiltinRow kLegacy[] = {
    {"draw_enable_alphablend", F_EnableAlphaBlend, 1},
    {"Kivo_EnableAlphaBlend", F_EnableAlphaBlend, 1},
    {"d3d_set_culling", F_Switch<GR_SetCulling>, 1},
    {"d3d_set_hidden", F_Switch<GR_SetHidden>, 1},
    {"d3d_set_zwriteenable", F_Switch<GR_SetZWriteEnable>, 1},
};

}  // namespace

void InitGpuStateFunctions()
{
    // The flag is read once, at registration. Changing it afterwards does not swap the tables, and
    // one call registers only one of them.
    if (LayerMode)
        CodeFunction_RegisterTable(kNewFormat, 1);
    else
        CodeFunction_RegisterTable(kLegacy, 1);
}
