// The light, lighting, fog and shading built-ins through the built-in table:
// what draw_light_get reads back, and what a lit primitive looks like on the
// software device once the built-ins have described the lights and the fog.
#include "Function/Function_Lights.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Function/BuiltinCallFixture.h"
#include "Function/Function_GPUState.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Lights.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/VertexBuilderM.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// Registers the light and GPU state built-ins for a test. LayerMode must be set before
// InitLightFunctions, because it decides which names are registered, and TearDown sets it back to
// false so that the mode does not reach later tests.
struct LightFunctions : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        LayerMode = NewFormat();
        InitLightFunctions();
        InitGpuStateFunctions();
    }
    void TearDown() override
    {
        LayerMode = false;
        BuiltinCallFixture::TearDown();
    }
    // Derived fixtures override this to choose the other set of names. It works because SetUp runs
    // on the finished object; a call from the constructor would not reach the override.
    virtual bool NewFormat() const { return true; }
};

// The result of draw_light_get is a list of seven numbers: enabled, kind, three for direction or
// position, then w or range, and the colour. Kind is 0 for a directional light and 1 for a point
// light.
TEST_F(LightFunctions, DirectionalAndPointLightsReadBack)
{
    // The length of 2 disappears: (0, 0, 2) becomes (0, 0, 1) and is stored negated as (0, 0, -1).
    Call("draw_light_define_direction", {R(2), R(0), R(0), R(2), R(0x0000FF)});
    std::vector<double> light = Reals("draw_light_get", {R(2)});
    EXPECT_EQ(light, (std::vector<double>{0, 0, 0, 0, -1, 1, 4278190335.0}))
        << "off, directional, the negated unit direction, w 1, the colour with alpha 255";

    Call("draw_light_enable", {R(2), R(1)});
    Call("draw_light_define_point", {R(2), R(10), R(20), R(30), R(40), R(0x00FF00)});
    light = Reals("draw_light_get", {R(2)});
    // Enabling came before the redefinition and still holds, so defining a light again changes its
    // kind and values but not its switch.
    EXPECT_EQ(light, (std::vector<double>{1, 1, 10, 20, 30, 40, 0xFF00FF00u})) << "the direction is gone";
    EXPECT_EQ(LightState.lights[2].direction[3], 0.0f);

    // The vector (3, 0, 4) has length 5, so it becomes (0.6, 0, 0.8) and is then negated. The long
    // decimals below are those floats widened to double.
    Call("draw_light_define_direction", {R(2), R(3), R(0), R(4), R(0xFFFFFF)});
    light = Reals("draw_light_get", {R(2)});
    EXPECT_EQ(light, (std::vector<double>{1, 0, -0.6000000238418579, -0.0, -0.800000011920929, 1, 0xFFFFFFFFu}))
        << "position and range are gone";
    for (float v : LightState.lights[2].positionRange) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(TakeError(), "");
}

// Colours are kept as floats and turned back into bytes on reading. A conversion that cuts off
// instead of rounding could lose one step for some values, so all 256 are tried in each channel.
TEST_F(LightFunctions, EveryChannelByteSurvivesTheFloatColour)
{
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // Each channel gets a different value from the same counter, so swapped channels would
        // show. For byte 1 they are 0x01, 0xFE and 0x5B, giving 0x5BFE01.
        const uint32_t colour = byte | (255 - byte) << 8 | (byte ^ 0x5A) << 16;
        Call("draw_light_define_point", {R(0), R(0), R(0), R(0), R(1), R(colour)});
        ASSERT_EQ(Reals("draw_light_get", {R(0)}).back(), static_cast<double>(colour | 0xFF000000u)) << byte;
    }
}

TEST_F(LightFunctions, BadIndicesAreReportedAndChangeNothing)
{
    // Gives light 1 real contents first, so that a call which wrongly cleared it would be seen in
    // the comparison at the end.
    Call("draw_light_define_direction", {R(1), R(0), R(1), R(0), R(0x123456)});
    const LightStateRecord before = LightState;
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // The indices lie just outside both ends of the range, 8 and -1, and a little further out. The
    // counts for draw_light_get are one too few and one too many.
    const Case cases[] = {
        {"draw_light_define_direction", {8, 0, 0, 1, 0}, "Light index out of range - must be between 0 and 7 (inclusive)"},
        {"draw_light_define_direction", {-1, 0, 0, 1, 0}, "Light index out of range - must be between 0 and 7 (inclusive)"},
        {"draw_light_define_point", {9, 0, 0, 0, 5, 0}, "Light index out of range - must be between 0 and 7 (inclusive)"},
        {"draw_light_enable", {-3, 1}, "Light index out of range - must be between 0 and 7 (inclusive)"},
        {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
        {"draw_light_get", {1, 2}, "draw_light_get() - wrong number of arguments - should take light index"},
        {"draw_light_get", {8}, "draw_light_get() - light index out of range"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptValue> args;
        for (double d : c.args) args.push_back(R(d));
        ScriptValue result = Call(c.name, std::move(args));
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << c.name << ": no result set";
        EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.name;
    }
    // Compares the whole record, so a write to the wrong light is caught as well as one to the
    // light named.
    EXPECT_EQ(std::memcmp(&before, &LightState, sizeof before), 0);
}

TEST_F(LightFunctions, AmbientWordAndLightingSwitch)
{
    EXPECT_EQ(Num("draw_light_get_ambient"), 4294967295.0) << "white with alpha at start";
    // The ambient colour is kept as the word it was given. The colour of a light differs in this,
    // since it reads back with alpha 255 whatever was passed.
    Call("draw_light_define_ambient", {R(0x00FFFFFF)});
    EXPECT_EQ(Num("draw_light_get_ambient"), 16777215.0) << "stored as given, alpha 0 included";
    EXPECT_EQ(Num("draw_get_lighting"), 0);
    Call("draw_set_lighting", {R(1)});
    EXPECT_EQ(Num("draw_get_lighting"), 1);
    // The switch has to reach the render state cache, not just the value that draw_get_lighting
    // reads back.
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_LIGHTING), 1);
    Call("draw_set_lighting", {R(0)});
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_LIGHTING), 0);
}

TEST_F(LightFunctions, ArgumentsOfTheWrongKindAreFatal)
{
    Call("draw_light_enable", {R(0), S("yes")});
    EXPECT_NE(TakeError().find("draw_light_enable argument 2 incorrect type (string) expecting a Number"),
              std::string::npos);
    // Messages count arguments from 1, so the array in the third place is named as argument 3.
    Call("draw_light_define_point", {R(0), R(0), A({1}), R(0), R(1), R(0)});
    EXPECT_NE(TakeError().find("draw_light_define_point argument 3 incorrect type (array)"), std::string::npos);
}

// Runs with LayerMode off, so that the table holds the d3d_ names in place of the draw_light_
// ones.
struct LegacyLightFunctions : LightFunctions {
    bool NewFormat() const override { return false; }
};

TEST_F(LegacyLightFunctions, LegacyNamesFogAndShading)
{
    int32_t index;
    EXPECT_FALSE(CodeFunction_Find("draw_light_get", &index));
    EXPECT_FALSE(CodeFunction_Find("draw_light_define_point", &index));
    Call("d3d_light_define_point", {R(4), R(1), R(2), R(3), R(4), R(0)});
    EXPECT_EQ(LightState.lights[4].kind, 1);

    // The numbers are converted in two ways: the colour 254.6 rounds to 255, while the distances
    // 10.7 and 99.9 lose their fractions and become 10 and 99.
    Call("d3d_set_fog", {R(1), R(254.6), R(10.7), R(99.9)});
    const int32_t start = g_RenderStateCache.GetRenderState(RS_FOGSTART);
    const int32_t end = g_RenderStateCache.GetRenderState(RS_FOGEND);
    float startValue, endValue;
    // The cache holds each fog distance as the bits of a float inside an integer. Copying the
    // bytes recovers the float, where a cast would convert the number instead.
    std::memcpy(&startValue, &start, 4);
    std::memcpy(&endValue, &end, 4);
    EXPECT_EQ(startValue, 10.0f);
    EXPECT_EQ(endValue, 99.0f);
    EXPECT_EQ(static_cast<uint32_t>(g_RenderStateCache.GetRenderState(RS_FOGCOLOR)), 0xFF0000FFu)
        << "the colour rounded to the nearest whole number";
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_FOGENABLE), 1);
    Call("d3d_set_fog", {R(0), R(0), R(0), R(0)});
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_FOGENABLE), 0);

    // The script value and the render state are not the same number: 0 is stored as 1, and 1 as 2.
    Call("d3d_set_shading", {R(0)});
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_SHADEMODE), 1);
    Call("d3d_set_shading", {R(1)});
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_SHADEMODE), 2);
    EXPECT_EQ(TakeError(), "");
}

// A triangle of 36-byte vertices facing the viewer (normal -z), drawn with
// identity world and view matrices at view depth z, and its centre read back.
struct LitPrimitive : LightFunctions {
    // Created after the base SetUp and released before the base TearDown, so the frame exists only
    // while the fixture beneath it is set up.
    std::unique_ptr<GpuTestFrame> frame;

    void SetUp() override
    {
        LightFunctions::SetUp();
        frame = std::make_unique<GpuTestFrame>(64, 64);
        // A fatal failure in SetUp makes the test framework skip the test body, so no drawing is
        // tried on a frame that could not be made.
        ASSERT_TRUE(frame->ok);
        // The light state outlives a test; start it dark.
        GR_Light_Reset();
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Scales x and y by 1/8 and z by 1/200. The corners at 6 land at 0.75, and a depth of 150
        // also becomes 0.75, so the fog tests stay inside the visible range.
        const float projection[16] = {1.0f / 8, 0, 0, 0, 0, 1.0f / 8, 0, 0, 0, 0, 1.0f / 200, 0, 0, 0, 0, 1};
        GR_D3D_SetMatrix(MATRIX_WORLD, identity);
        GR_D3D_SetMatrix(MATRIX_VIEW, identity);
        GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
        GR_D3D_Clear(Rgba(0, 0, 0, 255), 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    }
    void TearDown() override
    {
        frame.reset();
        LightFunctions::TearDown();
    }

    // Draws one triangle in the given vertex colour and returns the colour it has on the target.
    // The depth z matters only for fog, since the projection does not shrink distant shapes.
    uint32_t DrawAndRead(uint32_t colour, float z = 0.0f)
    {
        // Six floats, a colour and two more floats make 24 + 4 + 8 = 36 bytes, which must match
        // the vertex size passed to the builder.
        struct V36 {
            float x, y, z, nx, ny, nz;
            uint32_t colour;
            float u, v;
        };
        auto* v = static_cast<V36*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 3));
        // When no vertices can be had the result is 0, which matches none of the expected colours,
        // so the test fails instead of writing through a null pointer.
        if (!v) return 0;
        v[0] = {6, 0, z, 0, 0, -1, colour, 0, 0};
        v[1] = {-6, 0, z, 0, 0, -1, colour, 0, 0};
        v[2] = {0, 6, z, 0, 0, -1, colour, 0, 0};
        // The base of the triangle lies on the middle row, 32, and its tip is above. Row 22 is
        // about 2.4 units up, well inside the shape.
        return frame->Pixel(32, 22);
    }
};

TEST_F(LitPrimitive, LightsAndAmbientFromTheBuiltins)
{
    const uint32_t grey = Rgba(128, 128, 128, 255);
    // With blending off the pixel shows the lit colour alone, not a mix with what earlier draws
    // left behind.
    Num("gpu_set_blendenable", {R(0)});
    Call("draw_set_lighting", {R(1)});
    Call("draw_light_define_ambient", {R(0x404040)});
    Call("draw_light_define_direction", {R(0), R(0), R(0), R(1), R(0xFFFFFF)});
    EXPECT_TRUE(Near(DrawAndRead(grey), Rgba(64, 64, 64, 255), 1)) << "defined but not enabled: ambient only";

    Call("draw_light_enable", {R(0), R(1)});
    // The ambient 64 is added as it is, while the light is multiplied by the vertex colour: 64 +
    // 128 * 1 = 192.
    EXPECT_TRUE(Near(DrawAndRead(grey), Rgba(192, 192, 192, 255), 1)) << "full light along the normal";

    Call("draw_light_define_direction", {R(0), R(0), R(0), R(-5), R(0xFFFFFF)});
    EXPECT_TRUE(Near(DrawAndRead(grey), Rgba(64, 64, 64, 255), 1)) << "from behind";

    // A red point light far in front (the cosine at every vertex nearly 1), then out of its range.
    Call("draw_light_define_point", {R(0), R(0), R(2), R(-500), R(1000), R(0x0000FF)});
    EXPECT_TRUE(Near(DrawAndRead(grey), Rgba(192, 64, 64, 255), 1));
    Call("draw_light_define_point", {R(0), R(0), R(2), R(-500), R(400), R(0x0000FF)});
    EXPECT_TRUE(Near(DrawAndRead(grey), Rgba(64, 64, 64, 255), 1)) << "out of range";

    Call("draw_set_lighting", {R(0)});
    EXPECT_EQ(DrawAndRead(grey), grey) << "lighting off: the vertex colour";
}

// A vector of length zero cannot be scaled to length 1, since that would divide by zero. The
// stored direction must be plain zeros, and the enabled light must add nothing to the ambient 64.
TEST_F(LitPrimitive, DirectionOfLengthZeroAddsNoLight)
{
    Num("gpu_set_blendenable", {R(0)});
    Call("draw_set_lighting", {R(1)});
    Call("draw_light_define_ambient", {R(0x404040)});
    Call("draw_light_define_direction", {R(1), R(0), R(0), R(0), R(0xFFFFFF)});
    Call("draw_light_enable", {R(1), R(1)});
    const std::vector<double> light = Reals("draw_light_get", {R(1)});
    // Places 2 to 4 hold the direction. A result that is not a number would fail here too, as it
    // equals nothing.
    for (size_t k = 2; k < 5; ++k) EXPECT_EQ(light[k], 0.0) << k;
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 255, 255, 255)), Rgba(64, 64, 64, 255), 1));
}

TEST_F(LitPrimitive, FogOverALitPrimitive)
{
    Num("gpu_set_blendenable", {R(0)});
    Call("draw_set_lighting", {R(1)});
    // With black ambient and a white light along the normal, the triangle is exactly its vertex
    // colour before fog, so the mixes below depend on the fog alone.
    Call("draw_light_define_ambient", {R(0x000000)});
    Call("draw_light_define_direction", {R(0), R(0), R(0), R(1), R(0xFFFFFF)});
    Call("draw_light_enable", {R(0), R(1)});
    Num("gpu_set_fog", {R(1), R(0xFF0000), R(0), R(100)});  // blue fog from 0 to 100
    // Depth 50 lies halfway between 0 and 100, so red falls from 255 to about 128 and blue rises
    // to the same.
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 0, 0, 255), 50.0f), Rgba(128, 0, 128, 255), 1)) << "half way";
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 0, 0, 255), 150.0f), Rgba(0, 0, 255, 255), 1)) << "beyond the end";
    Num("gpu_set_fog", {R(0), R(0), R(0), R(0)});
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 0, 0, 255), 50.0f), Rgba(255, 0, 0, 255), 1));
}

}  // namespace

}  // namespace QS_FILE_ID
