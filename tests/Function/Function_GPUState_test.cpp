// The gpu_ built-ins and the legacy switches through the built-in table:
// render and sampler states set and read back, pushed and popped, and
// exchanged as a ds_map.
#include "Function/Function_GPUState.h"

#include <cstring>
#include <map>
#include <string>

#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/BuiltinCallFixture.h"
#include "GameData/GameHeader.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/StateManagerM.h"

namespace QS_FILE_ID {

namespace {

// Sets GPU state through the gpu_ built-ins, called by name, and checks the result twice: with the
// matching getter and in g_RenderStateCache itself. State, Sampler and FloatState read the cache
// directly, so a setter and getter that share a mistake cannot hide it from each other. LayerMode
// decides which built-ins InitGpuStateFunctions registers, so it has to be set before that call.
// Later tests build on the single setters: they push and pop the state, or carry it through a
// ds_map and back.
struct GpuStateFunctions : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        LayerMode = true;
        InitGpuStateFunctions();
    }
    void TearDown() override
    {
        // LayerMode is a global that outlives the fixture, so it is put back for the tests that
        // follow.
        LayerMode = false;
        BuiltinCallFixture::TearDown();
    }
    static int32_t State(int index) { return g_RenderStateCache.GetRenderState(index); }
    static int32_t Sampler(int stage, int type) { return g_RenderStateCache.GetSamplerState(stage, type); }
    static float FloatState(int index)
    {
        // The cache keeps float states as raw 32-bit patterns in an integer. Copying the bytes
        // gives the float back, where a cast would turn 12.75, held as 0x414C0000, into a number
        // above a billion.
        const int32_t bits = State(index);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

TEST_F(GpuStateFunctions, SettersStoreWhatTheGettersReport)
{
    // Stored and reported are separate because they can differ. A blendenable of 2 is kept as 2
    // but reported as 1, while a zwriteenable of 2 is already reduced to 1 when stored.
    struct Case {
        const char* setter;
        double value;
        int state;
        int32_t stored;
        const char* getter;
        double reported;
    };
    // The rows share one cache and run in order, so the second blendenable row also shows that the
    // switch can be turned off again. The last row stores -1, which reads back as 2 to the power
    // 32 minus 1.
    const Case cases[] = {
        {"gpu_set_blendenable", 2, RS_BLENDENABLE, 2, "gpu_get_blendenable", 1},
        {"gpu_set_blendenable", 0, RS_BLENDENABLE, 0, "gpu_get_blendenable", 0},
        {"gpu_set_ztestenable", 1, RS_ZTESTENABLE, 1, "gpu_get_ztestenable", 1},
        {"gpu_set_zwriteenable", 2, RS_ZWRITEENABLE, 1, "gpu_get_zwriteenable", 1},
        {"gpu_set_alphatestenable", 0.7, RS_ALPHATESTENABLE, 1, "gpu_get_alphatestenable", 1},
        {"gpu_set_alphatestref", 200, RS_ALPHAREF, 200, "gpu_get_alphatestref", 200},
        {"gpu_set_alphatestfunc", 6, RS_ALPHATESTFUNC, 6, "gpu_get_alphatestfunc", 6},
        {"gpu_set_zfunc", 3, RS_ZFUNC, 3, "gpu_get_zfunc", 3},
        {"gpu_set_cullmode", 2, RS_CULLMODE, 2, "gpu_get_cullmode", 2},
        {"gpu_set_cullmode", -1, RS_CULLMODE, -1, "gpu_get_cullmode", 4294967295.0},  // unsigned
    };
    for (const Case& c : cases) {
        // A setter gives -1 here and also when it refuses its arguments further down, so success
        // shows only in the cache and in the empty error text.
        EXPECT_EQ(Num(c.setter, {R(c.value)}), -1) << c.setter;
        EXPECT_EQ(State(c.state), c.stored) << c.setter << " " << c.value;
        EXPECT_EQ(Num(c.getter), c.reported) << c.getter;
    }
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GpuStateFunctions, BlendModesAndTheirFactors)
{
    // Each row is a mode followed by the source and destination factors it must select. Mode 7 has
    // no factors of its own and gets those of mode 0.
    const double modes[][3] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
    for (const auto& m : modes) {
        Num("gpu_set_blendmode", {R(m[0])});
        // The four values come as source, destination, source alpha, destination alpha. A plain
        // mode uses the same pair for colour and alpha, hence the repetition.
        EXPECT_EQ(Reals("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{m[1], m[2], m[1], m[2]})) << m[0];
        // The mode is worked out from the factors, so 7 reads back as 0: both give 5 and 6.
        EXPECT_EQ(Num("gpu_get_blendmode"), m[0] == 7 ? 0 : m[0]);
    }
    // Only the destination alpha, 2 against 6, differs from the colour pair. That is enough to
    // switch separate alpha on and leave no single mode to report.
    Num("gpu_set_blendmode_ext_sepalpha", {R(5), R(6), R(5), R(2)});
    EXPECT_EQ(State(RS_SEPALPHAENABLE), 1);
    EXPECT_EQ(Num("gpu_get_blendmode"), -1) << "colour and alpha factors differ";
    EXPECT_EQ(Num("gpu_get_blendmode_srcalpha"), 5);
    EXPECT_EQ(Num("gpu_get_blendmode_destalpha"), 2);

    // The pair may come as one array or as two numbers, and both forms are tried. Setting a pair
    // also has to switch off the separate alpha left by the call above, or the old alpha factors
    // would stay in force.
    Num("gpu_set_blendmode_ext", {A({5, 6})});
    EXPECT_EQ(State(RS_SEPALPHAENABLE), 0);
    EXPECT_EQ(Reals("gpu_get_blendmode_ext"), (std::vector<double>{5, 6}));
    EXPECT_EQ(Num("gpu_get_blendmode"), 0);
    Num("gpu_set_blendmode_ext", {R(7), R(8)});
    EXPECT_EQ(Num("gpu_get_blendmode_src"), 7);
    EXPECT_EQ(Num("gpu_get_blendmode_dest"), 8);
    // Four different values are used so that two swapped slots would show.
    Num("gpu_set_blendmode_ext_sepalpha", {A({2, 3, 4, 5})});
    EXPECT_EQ(Reals("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GpuStateFunctions, ColourWriteMaskPlainAndAsArray)
{
    // The four flags become bits 1, 2, 4 and 8 in argument order. Here the first and third are on,
    // so the mask is 1 + 4 = 5; the 3 merely counts as on and reads back as 1.
    Num("gpu_set_colourwriteenable", {R(1), R(0), R(3), R(0)});
    EXPECT_EQ(State(RS_COLORWRITEENABLE), 5);
    EXPECT_EQ(Reals("gpu_get_colorwriteenable"), (std::vector<double>{1, 0, 1, 0}));
    // The second and fourth flags give 2 + 8 = 10. Setting with one spelling and reading with the
    // other shows that both work on the same state.
    Num("gpu_set_colorwriteenable", {A({0, 1, 0, 1})});
    EXPECT_EQ(State(RS_COLORWRITEENABLE), 10);
    EXPECT_EQ(Reals("gpu_get_colourwriteenable"), (std::vector<double>{0, 1, 0, 1}));
}

TEST_F(GpuStateFunctions, FogIsOnlyDescribedWhenSwitchedOn)
{
    // The colour comes back with its top byte filled, 0x0000FF as 0xFF0000FF, and the start of
    // 10.5 shows that distances keep their fraction.
    Num("gpu_set_fog", {R(1), R(0x0000FF), R(10.5), R(99)});
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{1, 0xFF0000FFu, 10.5, 99}));
    // Colour, start and end all differ from the first call, so any of them being written while fog
    // is off would be seen.
    Num("gpu_set_fog", {A({0, 0xFF0000, 1, 2})});
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{0, 0xFF0000FFu, 10.5, 99}))
        << "off leaves colour, start and end";
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GpuStateFunctions, FilterAndRepeatForAllStagesOrOne)
{
    Num("gpu_set_texfilter", {R(0)});
    // The cache holds the opposite of the argument: filtering off is stored as 1, in both the
    // magnifying and the minifying slot of each stage.
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(Sampler(stage, SS_MAGFILTER), 1);
        EXPECT_EQ(Sampler(stage, SS_MINFILTER), 1);
    }
    EXPECT_EQ(Num("gpu_get_texfilter"), 0);
    // Stage 2 is read as well, to show that the _ext form leaves the neighbouring stage alone.
    Num("gpu_set_texfilter_ext", {R(3), R(1)});
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {R(3)}), 1);
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {R(2)}), 0);

    Num("gpu_set_texrepeat", {R(0)});
    EXPECT_EQ(Sampler(5, SS_ADDRESSV), 1);
    EXPECT_EQ(Num("gpu_get_texrepeat"), 0);
    Num("gpu_set_texrepeat_ext", {R(0), R(1)});
    // Repeat is inverted in the same way, 1 being stored as 0, and one call sets both the U and
    // the V direction.
    EXPECT_EQ(Sampler(0, SS_ADDRESSU), 0);
    EXPECT_EQ(Sampler(0, SS_ADDRESSV), 0);
    // Stages 1 to 7 are still off, yet the plain getter gives 1 once stage 0 is back on.
    EXPECT_EQ(Num("gpu_get_texrepeat"), 1);

    // Stages outside 0..7 change and report nothing.
    Num("gpu_set_texrepeat_ext", {R(8), R(1)});
    Num("gpu_set_texfilter_ext", {R(-1), R(1)});
    // The getter still answers with a real for a stage that does not exist, and its 0 looks the
    // same as filtering off.
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {R(8)}), 0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GpuStateFunctions, WrongArgumentsAreReportedAndChangeNothing)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
        double result;
    };
    const std::string flag = "() - wrong number of parameters (takes a single true\false parameter)";
    // Messages are compared as written, not built from the called name: gpu_set_colorwriteenable
    // reports under the other spelling. The result of a refused getter also varies, -1 for the
    // blend modes and 0 for the others listed, so a new row needs its own value.
    const Case cases[] = {
        {"gpu_set_zfunc", {}, "gpu_set_zfunc() - should be passed a single parameter", -1},
        {"gpu_set_cullmode", {1, 2}, "gpu_set_cullmode() - should be passed a single parameter", -1},
        {"gpu_set_blendmode", {}, "gpu_set_blendmode() - should be passed a single parameter", -1},
        {"gpu_set_alphatestfunc", {}, "gpu_set_alphatestfunc() - should be passed a single parameter", -1},
        {"gpu_set_texfilter", {1, 1}, "gpu_set_texfilter() - should be passed a single parameter", -1},
        {"gpu_set_texrepeat", {}, "gpu_set_texrepeat() - should be passed a single parameter", -1},
        {"gpu_set_blendmode_ext", {1, 2, 3}, "gpu_set_blendmode_ext() - should be passed two parameters", -1},
        {"gpu_set_blendmode_ext", {1}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)", -1},
        {"gpu_set_blendmode_ext_sepalpha", {1, 2}, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters", -1},
        {"gpu_set_colourwriteenable", {1, 1}, "gpu_set_colourwriteenable() - should be passed four parameters", -1},
        {"gpu_set_colorwriteenable", {1}, "gpu_set_colourwriteenable() - invalid array (must be 4 values)", -1},
        {"gpu_set_fog", {1}, "gpu_set_fog() - invalid array (must be 4 values)", -1},
        {"gpu_set_fog", {1, 2}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))", -1},
        {"gpu_set_texfilter_ext", {1}, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)", -1},
        {"gpu_set_texrepeat_ext", {}, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)", -1},
        {"gpu_get_zfunc", {1}, "gpu_get_zfunc() - shouldn't take any arguments", 0},
        {"gpu_get_blendmode", {1}, "gpu_get_blendmode() - shouldn't take any arguments", -1},
        {"gpu_get_blendmode_ext", {1}, "gpu_get_blendmode_ext() - shouldn't take any arguments", -1},
        {"gpu_get_blendmode_ext_sepalpha", {1}, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments", -1},
        {"gpu_get_colourwriteenable", {1}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments", 0},
        {"gpu_get_texrepeat", {1}, "gpu_get_texrepeat() - shouldn't take any arguments", 0},
        {"gpu_get_texfilter_ext", {}, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index", 0},
        {"gpu_get_texrepeat_ext", {1, 2}, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index", 0},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map", -1},
        {"gpu_set_state", {12345}, "gpu_set_state() - ds_map index is invalid", -1},
    };
    // Taking the render states once, before the first bad call, lets a single comparison at the
    // end cover all the refused calls, including the flag setters.
    RenderStateSnapshot before;
    for (int i = 0; i < RENDER_STATE_COUNT; ++i) before.render[i] = State(i);
    for (const Case& c : cases) {
        std::vector<ScriptValue> args;
        // One number where an array is expected is an array of the wrong length.
        if (c.args.size() == 1 && std::string(c.message).find("invalid array") != std::string::npos)
            args.push_back(A(c.args));
        else
            for (double d : c.args) args.push_back(R(d));
        ScriptValue result = Call(c.name, std::move(args));
        // A result that is not a real becomes -9999, which no row expects, so it fails instead of
        // being read as a number.
        EXPECT_EQ(result.Kind() == VALUE_REAL ? result.real : -9999, c.result) << c.name;
        ScriptValue_SetUndefined(&result);
        // The report may hold more text around the message, so it is searched for the message
        // rather than compared whole.
        EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.name;
    }
    // These four share one message after their name, so the expected text is put together from the
    // name and the common ending.
    for (std::string name : {"gpu_set_blendenable", "gpu_set_ztestenable", "gpu_set_zwriteenable",
                             "gpu_set_alphatestenable"}) {
        EXPECT_EQ(Num(name.c_str(), {R(1), R(1)}), -1);
        EXPECT_NE(TakeError().find(name + flag), std::string::npos) << name;
    }
    for (int i = 0; i < RENDER_STATE_COUNT; ++i) EXPECT_EQ(State(i), before.render[i]) << i;
}

TEST_F(GpuStateFunctions, ArgumentsOfTheWrongKindAreFatal)
{
    // Argument numbers in the report count from 1, so the only parameter is argument 1.
    Num("gpu_set_zfunc", {ScriptValue_Undefined()});
    const std::string message = TakeError();
    EXPECT_NE(message.find("gpu_set_zfunc argument 1 incorrect type"), std::string::npos) << message;
    // The stage is valid, which leaves the array in second place as the one argument that can be
    // refused.
    Num("gpu_set_texfilter_ext", {R(0), A({1})});
    EXPECT_NE(TakeError().find("expecting a Number"), std::string::npos);
}

TEST_F(GpuStateFunctions, PushAndPopRestoreEveryState)
{
    Num("gpu_set_blendmode", {R(1)});
    Num("gpu_set_texfilter_ext", {R(4), R(0)});
    Call("gpu_push_state", {});
    Num("gpu_set_blendmode", {R(3)});
    // Stage 4 is changed on both sides of the push, so a pop that restored render states but not
    // sampler states would fail.
    Num("gpu_set_texfilter_ext", {R(4), R(1)});
    // The cull mode is touched only after the push, so the pop has to bring back a value the test
    // never set itself.
    Num("gpu_set_cullmode", {R(1)});
    Call("gpu_pop_state", {});
    EXPECT_EQ(Num("gpu_get_blendmode"), 1);
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {R(4)}), 0);
    EXPECT_EQ(Num("gpu_get_cullmode"), 0);
}

TEST_F(GpuStateFunctions, StateAsMapHoldsEveryKeyAndRestoresIt)
{
    Num("gpu_set_fog", {R(1), R(0x00FF00), R(2.5), R(300)});
    Num("gpu_set_texrepeat_ext", {R(6), R(0)});
    const int32_t handle = static_cast<int32_t>(Num("gpu_get_state"));
    std::map<std::string, double> entries;
    {
        // The lock covers the walk through the map and ends with this block. The values are copied
        // into entries so that they can be checked after it is released.
        DsMutexLock lock;
        DsMap* map = DsMap_FromIndex(handle);
        ASSERT_NE(map, nullptr);
        // Eight stages with four sampler types account for 32 keys, which leaves 18 for the render
        // states.
        EXPECT_EQ(map->Size(), 50);
        map->ForEach([&](DsMapElement* e) { entries[ScriptValue_StringText(&e->key)] = e->value.real; });
    }
    // Float states appear in the map as ordinary numbers, not as the bit patterns the cache holds.
    EXPECT_EQ(entries["fogstart"], 2.5);
    EXPECT_EQ(entries["fogend"], 300);
    EXPECT_EQ(entries["fogcolor"], 0xFF00FF00u);
    // Sampler entries hold the stored value: repeat was switched off for stage 6, so its key reads
    // 1, while the untouched stage 7 reads 0.
    EXPECT_EQ(entries["addressu6"], 1);
    EXPECT_EQ(entries["addressv7"], 0);
    EXPECT_EQ(entries["srcblend"], 5);

    int32_t render[RENDER_STATE_COUNT], sampler[8][4];
    for (int i = 0; i < RENDER_STATE_COUNT; ++i) render[i] = State(i);
    for (int s = 0; s < 8; ++s)
        for (int t = 0; t < 4; ++t) sampler[s][t] = Sampler(s, t);
    // With the first argument 0 this changes only the fog switch. The calls after it disturb
    // blending, filtering, repeat and the colour mask, so that the restore has something to undo
    // in each.
    Num("gpu_set_fog", {R(0), R(0), R(0), R(0)});
    Num("gpu_set_blendmode_ext_sepalpha", {R(1), R(2), R(3), R(4)});
    Num("gpu_set_texfilter", {R(0)});
    Num("gpu_set_texrepeat", {R(1)});
    Num("gpu_set_colourwriteenable", {R(0), R(0), R(0), R(0)});
    EXPECT_EQ(Num("gpu_set_state", {R(handle)}), -1);
    for (int i = 0; i < RENDER_STATE_COUNT; ++i) EXPECT_EQ(State(i), render[i]) << i;
    for (int s = 0; s < 8; ++s)
        for (int t = 0; t < 4; ++t) EXPECT_EQ(Sampler(s, t), sampler[s][t]) << s << " " << t;
    EXPECT_EQ(TakeError(), "");
    // The map made by gpu_get_state is the caller's to destroy. gpu_set_state only reads it, so
    // the handle is still valid here.
    DsMap_Destroy(handle);
}

TEST_F(GpuStateFunctions, StateMapKeysMatchExactlyAndStagesStayInRange)
{
    // Each triple is a key, a number and a string pointer. Among the keys are a stage past 7, a
    // name in the wrong case, a name without a stage and a stage number too large for 32 bits.
    const int32_t handle = DsMap_CreateFromTriples(6, "magfilter3", 1.0, nullptr, "magfilter9", 1.0, nullptr,
                                                   "BlendEnable", 0.0, nullptr, "fogend", 12.75, nullptr,
                                                   "minfilter", 1.0, nullptr, "addressv99999999999", 1.0, nullptr);
    ASSERT_GE(handle, 0);
    {
        DsMutexLock lock;
        const ScriptValue key = R(7), value = R(1);
        DsMap_FromIndex(handle)->Add(&key, &value);  // not a string key: skipped
    }
    // Blending is on beforehand, so if "BlendEnable" were matched its 0 would show in the check
    // below.
    Num("gpu_set_blendenable", {R(1)});
    Num("gpu_set_state", {R(handle)});
    EXPECT_EQ(Sampler(3, SS_MAGFILTER), 1);
    EXPECT_EQ(Sampler(0, SS_MINFILTER), 1) << "no digits: stage 0";
    // All stages are checked because a bad number could land on a valid one: 9 cut to three bits,
    // for instance, would be stage 1.
    for (int stage = 0; stage < 8; ++stage) {
        if (stage != 3) {
            EXPECT_EQ(Sampler(stage, SS_MAGFILTER), 0) << stage;
        }
        EXPECT_EQ(Sampler(stage, SS_ADDRESSV), 0) << stage;
    }
    EXPECT_EQ(State(RS_BLENDENABLE), 1) << "keys match case-sensitively";
    EXPECT_EQ(FloatState(RS_FOGEND), 12.75f);
    EXPECT_EQ(TakeError(), "");
    DsMap_Destroy(handle);
}

// Registers the built-ins with LayerMode off and uses the switches that older games call. SetUp
// goes straight to BuiltinCallFixture::SetUp, because the parent's version would register the
// other set first; the helpers and TearDown are still inherited.
struct LegacyGpuSwitches : GpuStateFunctions {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        LayerMode = false;
        InitGpuStateFunctions();
    }
};

TEST_F(LegacyGpuSwitches, LegacyGamesGetTheSwitchesOnly)
{
    int32_t index;
    EXPECT_FALSE(CodeFunction_Find("gpu_set_blendenable", &index));
    Call("Kivo_EnableAlphaBlend", {R(0)});
    EXPECT_EQ(State(RS_BLENDENABLE), 0);
    // The value is stored as given, 3 and not 1, just as gpu_set_blendenable keeps its 2.
    Call("draw_enable_alphablend", {R(3)});
    EXPECT_EQ(State(RS_BLENDENABLE), 3);
    // Culling is a plain switch here, but the state is a mode: on selects mode 2 and off selects
    // mode 0.
    Call("d3d_set_culling", {R(1)});
    EXPECT_EQ(State(RS_CULLMODE), 2);
    Call("d3d_set_culling", {R(0)});
    EXPECT_EQ(State(RS_CULLMODE), 0);
    Call("d3d_set_zwriteenable", {R(0)});
    EXPECT_EQ(State(RS_ZWRITEENABLE), 0);
    // This switch is kept in GR_LegacySettings rather than in the render state cache, so State
    // cannot be used to read it.
    Call("d3d_set_hidden", {R(0)});
    EXPECT_EQ(GR_LegacySettings.hidden, 0);
    EXPECT_EQ(TakeError(), "");
}

}  // namespace

}  // namespace QS_FILE_ID
