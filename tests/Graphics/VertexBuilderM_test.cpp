// The built-in programs, matrix slots and clear, checked by drawing on the
// software device and reading the pixels back.
#include "Graphics/VertexBuilderM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Lights.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturesM.h"
#include "Host/Host_GPU.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// Checks the built-in shader programs, the matrix slots and the clear by drawing on a 64 by 64
// software target and comparing pixels. The fixture gives each test its own black target with
// blending off; many tests then call DepthView for a plain projection, set render states and draw
// a strip over the target. FullScreen16 flushes at once, so its strip is drawn under the states in
// force at the call, while tests that fill a reservation themselves rely on the pixel read to draw
// it. The lit tests add an ambient colour and their own lights, and read one pixel inside a
// triangle.
struct V16 { float x, y, z; uint32_t colour; };
struct V24 { float u, v; uint32_t colour; float x, y, z; };
struct V36 { float x, y, z, nx, ny, nz; uint32_t colour; float u, v; };

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

uint32_t FloatBits(float f)
{
    // Render states are passed as integers, so a float setting travels as its bit pattern: 100.0f
    // becomes 0x42C80000, not 100.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

class BuiltinProgramTest : public ::testing::Test {
protected:
    std::unique_ptr<GpuTestFrame> frame;

    void SetUp() override
    {
        frame = std::make_unique<GpuTestFrame>(64, 64);
        ASSERT_TRUE(frame->ok);
        StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
        GR_D3D_Clear(Rgba(0, 0, 0, 255), 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    }

    // World and view identity; the projection keeps x and y and brings z
    // into 0..1 by scale, so a vertex's view depth is its z.
    static void DepthView(float xyScale, float zScale)
    {
        // With zScale 1/200 a vertex at z = 50 lands at depth 0.25, inside the 0 to 1 range, while
        // its view depth, which fog uses, stays 50.
        const float projection[16] = {xyScale, 0, 0, 0, 0, xyScale, 0, 0, 0, 0, zScale, 0, 0, 0, 0, 1};
        GR_D3D_SetMatrix(MATRIX_WORLD, kIdentity);
        GR_D3D_SetMatrix(MATRIX_VIEW, kIdentity);
        GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    }

    // A triangle strip over the whole target in clip space, at one depth.
    static void FullScreen16(uint32_t colour, float z)
    {
        auto* v = static_cast<V16*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, 16, 4));
        ASSERT_NE(v, nullptr);
        v[0] = {-1, -1, z, colour};
        v[1] = {-1, 1, z, colour};
        v[2] = {1, -1, z, colour};
        v[3] = {1, 1, z, colour};
        GR_VertexBuilder_Flush();
    }
};

// The programs are compiled by their first draw, not at start-up: each
// source must compile as it stands.
TEST_F(BuiltinProgramTest, EveryBuiltinSourceCompiles)
{
    for (const BuiltinShaderSource& source : BuiltinShaderSources) {
        // The compiler may hand back a message in an array the caller owns; delete[] also accepts
        // the null that stays when there is none.
        char* log = nullptr;
        HGPU_Shader* shader = HGPU_CreateShader(source.stage, source.source, source.bindings, &log);
        EXPECT_NE(shader, nullptr) << source.name << ": " << (log ? log : "");
        delete[] log;
        HGPU_ReleaseShader(shader);
    }
}

TEST_F(BuiltinProgramTest, MatrixSlotsKeepTheProducts)
{
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    const float projection[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    float m[16];
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW, m);
    // world applied first: scale 2, move x by 1, then move y by 5.
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_FLOAT_EQ(m[12], 1);
    // In the other order the move by 5 would be scaled as well and give 10.
    EXPECT_FLOAT_EQ(m[13], 5);
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, m);
    // The projection scales by 3, the moves included: 2 x 3 = 6, 1 x 3 = 3 and 5 x 3 = 15.
    EXPECT_FLOAT_EQ(m[0], 6);
    EXPECT_FLOAT_EQ(m[12], 3);
    EXPECT_FLOAT_EQ(m[13], 15);
    GR_D3D_SetMatrix(3, kIdentity);  // derived slots are not settable
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, m);
    EXPECT_FLOAT_EQ(m[0], 6);
}

TEST_F(BuiltinProgramTest, ClearDirectAndByQuadGiveTheSameColour)
{
    // Red in the low byte, alpha in the top byte, both ways of clearing.
    const uint32_t colours[] = {0x000000FFu, 0xFF00FF00u, 0x80FF0000u, 0xFFFFFFFFu};
    for (uint32_t colour : colours) {
        // The full viewport selects the direct clear. It must be set again on each turn because
        // the previous one left the smaller viewport behind.
        GR_D3D_SetViewport(0, 0, 64, 64);
        GR_D3D_Clear(colour, 1.0f, 0, CLEAR_COLOUR);
        EXPECT_EQ(frame->Pixel(0, 0), colour);
        EXPECT_EQ(frame->Pixel(63, 63), colour);
        // Back to opaque black, so the second half cannot pass on pixels left by the direct clear.
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR);
        // A viewport smaller than the target makes the clear draw a quad. This one covers x 16 to
        // 47 and y 8 to 23, so column 15 and row 24 are its nearest neighbours outside.
        GR_D3D_SetViewport(16, 8, 32, 16);
        GR_D3D_Clear(colour, 0.5f, 0, CLEAR_COLOUR);
        EXPECT_EQ(frame->Pixel(16, 8), colour) << std::hex << colour;
        EXPECT_EQ(frame->Pixel(47, 23), colour);
        EXPECT_EQ(frame->Pixel(15, 8), 0xFF000000u) << "outside the viewport stays";
        EXPECT_EQ(frame->Pixel(16, 24), 0xFF000000u);
    }
}

TEST_F(BuiltinProgramTest, ClearWithoutFlagsDoesNothing)
{
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 0);
    EXPECT_EQ(frame->Pixel(5, 5), 0xFF000000u);
}

TEST_F(BuiltinProgramTest, QuadClearWritesTheGivenDepthAndDirectClearWritesOne)
{
    // Depth test on with less-equal: a quad at 0.5 passes only where depth >= 0.5.
    DepthView(1, 1);
    GR_D3D_SetViewport(0, 0, 32, 64);
    GR_D3D_Clear(0xFF000000u, 0.25f, 0, CLEAR_COLOUR | CLEAR_DEPTH);  // left half: depth 0.25
    GR_D3D_SetViewport(0, 0, 64, 64);
    // The right half keeps the depth 1.0 from SetUp. The strip at 0.5 then fails on the left,
    // where 0.5 is more than 0.25, and passes on the right.
    StateManagerM::SetRenderState(RS_ZTESTENABLE, 1);
    StateManagerM::SetRenderState(RS_ZFUNC, 4);
    FullScreen16(Rgba(0, 255, 0, 255), 0.5f);
    EXPECT_EQ(frame->Pixel(10, 10), Rgba(0, 0, 0, 255)) << "behind the quad clear's depth";
    EXPECT_EQ(frame->Pixel(50, 10), Rgba(0, 255, 0, 255));
    GR_D3D_Clear(0xFF000000u, 0.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);  // direct: depth 1.0 whatever is passed
    FullScreen16(Rgba(0, 0, 255, 255), 0.9f);
    EXPECT_EQ(frame->Pixel(10, 10), Rgba(0, 0, 255, 255));
}

TEST_F(BuiltinProgramTest, ReadBackHasTheTopLeftOrigin)
{
    GR_D3D_SetView(0, 0, 64, 64, 0);
    // Room pixels (0..16, 0..8): the top-left corner of the target.
    auto* v = static_cast<V16*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 16, 6));
    ASSERT_NE(v, nullptr);
    const uint32_t red = Rgba(255, 0, 0, 255);
    v[0] = {0, 0, 0, red}; v[1] = {16, 0, 0, red}; v[2] = {0, 8, 0, red};
    v[3] = {16, 0, 0, red}; v[4] = {16, 8, 0, red}; v[5] = {0, 8, 0, red};
    // No flush comes before this: reading the target has to draw the open batch first.
    const std::vector<uint32_t> pixels = frame->Read();
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 64 + x]; };
    EXPECT_EQ(at(0, 0), red);
    EXPECT_EQ(at(15, 7), red);
    EXPECT_EQ(at(16, 0), Rgba(0, 0, 0, 255));
    EXPECT_EQ(at(0, 8), Rgba(0, 0, 0, 255));
    // Row 63 is the last one; it would be red if the rows came back bottom first.
    EXPECT_EQ(at(0, 63), Rgba(0, 0, 0, 255));
}

TEST_F(BuiltinProgramTest, ColourProgramDrawsTheVertexColour)
{
    DepthView(1, 1);
    FullScreen16(Rgba(10, 200, 30, 255), 0.0f);
    for (uint32_t pixel : frame->Read()) ASSERT_EQ(pixel, Rgba(10, 200, 30, 255));
}

TEST_F(BuiltinProgramTest, TexturedProgramModulatesTheTexture)
{
    DepthView(1, 1);
    D3DTexture* texture = GR_D3D_CreateTexture(2, 2, 0, 0, 6);
    const uint32_t texels[4] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255),
                                Rgba(255, 255, 255, 255)};
    GR_D3D_UpdateTexture(texture, 0, 2, 2, texels);
    // Point sampling gives each quarter of the target one unmixed texel, so the expected colours
    // are the texels themselves times the vertex colour.
    for (int type = 0; type < 2; ++type) StateManagerM::SetSamplerState(0, type, 1);  // point
    auto* v = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, texture, 24, 4));
    ASSERT_NE(v, nullptr);
    const uint32_t half = Rgba(255, 128, 255, 255);  // halves green
    // The second texture coordinate is 1 at the bottom of clip space and 0 at the top, which puts
    // the first texel row at the top of the target.
    v[0] = {0, 1, half, -1, -1, 0};
    v[1] = {0, 0, half, -1, 1, 0};
    v[2] = {1, 1, half, 1, -1, 0};
    v[3] = {1, 0, half, 1, 1, 0};
    const std::vector<uint32_t> pixels = frame->Read();
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 64 + x]; };
    EXPECT_EQ(at(5, 5), Rgba(255, 0, 0, 255)) << "texel (0, 0) lands top-left";
    EXPECT_TRUE(Near(at(60, 5), Rgba(0, 128, 0, 255), 1));
    EXPECT_EQ(at(5, 60), Rgba(0, 0, 255, 255));
    EXPECT_TRUE(Near(at(60, 60), Rgba(255, 128, 255, 255), 1));
    GR_D3D_FreeTexture(texture);
}

struct FogCase {
    float depth;
    uint32_t expected;
};

TEST_F(BuiltinProgramTest, FogBlendsTowardsTheFogColourByViewDepth)
{
    DepthView(1, 1.0f / 200.0f);
    StateManagerM::SetRenderState(RS_FOGENABLE, 1);
    StateManagerM::SetRenderState(RS_FOGCOLOR, 0xFF0000);  // blue
    StateManagerM::SetRenderState(RS_FOGSTART, FloatBits(0.0f));
    StateManagerM::SetRenderState(RS_FOGEND, FloatBits(100.0f));
    // The fog factor is depth / 100 with these limits: at 50 red falls to 127.5 and blue rises to
    // the same, and past 100 the factor is held at 1, leaving pure fog colour.
    const FogCase cases[] = {
        {0.0f, Rgba(255, 0, 0, 255)},
        {50.0f, Rgba(128, 0, 128, 255)},   // factor 0.5
        {150.0f, Rgba(0, 0, 255, 255)},    // factor 1.5, saturated in the pixel stage
    };
    for (const FogCase& c : cases) {
        FullScreen16(Rgba(255, 0, 0, 255), c.depth);
        EXPECT_TRUE(Near(frame->Pixel(32, 32), c.expected, 1)) << c.depth << " " << std::hex << frame->Pixel(32, 32);
    }
    // Textured programs fog the same way.
    auto* v = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, 24, 4));
    ASSERT_NE(v, nullptr);
    const uint32_t red = Rgba(255, 0, 0, 255);
    v[0] = {0, 1, red, -1, -1, 50};
    v[1] = {0, 0, red, -1, 1, 50};
    v[2] = {1, 1, red, 1, -1, 50};
    v[3] = {1, 0, red, 1, 1, 50};
    // The last loop turn left pure blue, so this mix must come from the textured strip, which the
    // read draws.
    EXPECT_TRUE(Near(frame->Pixel(32, 32), Rgba(128, 0, 128, 255), 1));
}

TEST_F(BuiltinProgramTest, AlphaTestPassesOnlyAboveTheReference)
{
    DepthView(1, 1);
    StateManagerM::SetRenderState(RS_ALPHATESTENABLE, 1);
    StateManagerM::SetRenderState(RS_ALPHAREF, 128);
    FullScreen16(Rgba(0, 255, 0, 128), 0.0f);
    EXPECT_EQ(frame->Pixel(32, 32), Rgba(0, 0, 0, 255)) << "alpha equal to the reference is discarded";
    FullScreen16(Rgba(0, 255, 0, 129), 0.0f);
    EXPECT_EQ(frame->Pixel(32, 32), Rgba(0, 255, 0, 129));
    StateManagerM::SetRenderState(RS_ALPHATESTENABLE, 0);
    // With the test off even alpha 1, far below the reference, is written. The two strips before
    // show that the comparison is strictly greater: 128 fails and 129 passes.
    FullScreen16(Rgba(0, 0, 255, 1), 0.0f);
    EXPECT_EQ(frame->Pixel(32, 32), Rgba(0, 0, 255, 1));
}

struct TestFogCase {
    bool alphaTest, fog;
    uint32_t colour, expected;
};

// Each pair of alpha test and fog draws with its own program; switching
// either between draws must change what the next draw does.
TEST_F(BuiltinProgramTest, AlphaTestAndFogApplyInEveryCombination)
{
    DepthView(1, 1.0f / 200.0f);
    StateManagerM::SetRenderState(RS_ALPHAREF, 128);
    StateManagerM::SetRenderState(RS_FOGCOLOR, 0xFF0000);  // blue
    StateManagerM::SetRenderState(RS_FOGSTART, FloatBits(0.0f));
    StateManagerM::SetRenderState(RS_FOGEND, FloatBits(100.0f));
    // A grey that none of the drawn colours can give, so finding it unchanged proves the discard.
    const uint32_t kept = Rgba(9, 9, 9, 255);
    // At depth 50 fog mixes half and half, turning red into (128, 0, 128), while alpha stays as
    // drawn. The alphas 100 and 129 lie on either side of the reference 128, and the last row
    // checks that both states can be left again after being on together.
    const TestFogCase cases[] = {
        {false, false, Rgba(255, 0, 0, 100), Rgba(255, 0, 0, 100)},
        {false, true, Rgba(255, 0, 0, 100), Rgba(128, 0, 128, 100)},
        {true, false, Rgba(255, 0, 0, 100), kept},
        {true, false, Rgba(255, 0, 0, 129), Rgba(255, 0, 0, 129)},
        {true, true, Rgba(255, 0, 0, 100), kept},
        {true, true, Rgba(255, 0, 0, 129), Rgba(128, 0, 128, 129)},
        {false, false, Rgba(0, 255, 0, 100), Rgba(0, 255, 0, 100)},
    };
    for (const TestFogCase& c : cases) {
        FullScreen16(kept, 0.0f);
        StateManagerM::SetRenderState(RS_ALPHATESTENABLE, c.alphaTest ? 1 : 0);
        StateManagerM::SetRenderState(RS_FOGENABLE, c.fog ? 1 : 0);
        for (int textured = 0; textured < 2; ++textured) {
            if (textured) {
                auto* v = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, 24, 4));
                ASSERT_NE(v, nullptr);
                v[0] = {0, 1, c.colour, -1, -1, 50};
                v[1] = {0, 0, c.colour, -1, 1, 50};
                v[2] = {1, 1, c.colour, 1, -1, 50};
                v[3] = {1, 0, c.colour, 1, 1, 50};
            } else {
                FullScreen16(c.colour, 50.0f);
            }
            EXPECT_TRUE(Near(frame->Pixel(32, 32), c.expected, 1))
                << "test " << c.alphaTest << " fog " << c.fog << " textured " << textured << " " << std::hex
                << frame->Pixel(32, 32);
        }
        StateManagerM::SetRenderState(RS_ALPHATESTENABLE, 0);
        StateManagerM::SetRenderState(RS_FOGENABLE, 0);
    }
}

class LitProgramTest : public BuiltinProgramTest {
protected:
    void SetUp() override
    {
        BuiltinProgramTest::SetUp();
        DepthView(1.0f / 8.0f, 1.0f / 200.0f);
        StateManagerM::SetRenderState(RS_LIGHTING, 1);
        GR_Light_Reset();
        GR_Light_SetAmbient(0x404040);
    }

    // Three vertices 6 units from the origin, facing -z; the read pixel lies inside.
    uint32_t DrawAndRead(uint32_t colour)
    {
        auto* v = static_cast<V36*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 3));
        // A gtest ASSERT needs a void function, so a refused reservation returns 0 instead, a
        // value no test expects.
        if (!v) return 0;
        v[0] = {6, 0, 0, 0, 0, -1, colour, 0, 0};
        v[1] = {-6, 0, 0, 0, 0, -1, colour, 0, 0};
        v[2] = {0, 6, 0, 0, 0, -1, colour, 0, 0};
        // Pixel (32, 22) is near x = 0.1, y = 2.4 in world units, well inside the triangle with
        // its base from -6 to 6 and its tip at y = 6.
        return frame->Pixel(32, 22);
    }

    // A white light, enabled: directional along (x, y, z), or a point light
    // there with range.
    static void Light(int index, bool point, float x, float y, float z, float range = 0)
    {
        if (point) GR_Light_DefinePoint(index, x, y, z, range, 0xFFFFFF);
        else GR_Light_DefineDirection(index, x, y, z, 0xFFFFFF);
        GR_Light_Enable(index, true);
    }
};

TEST_F(LitProgramTest, DirectionalLightFollowsTheCosine)
{
    // The vector is the way the light travels: +z runs straight against the -z normal, which gives
    // cosine 1. Ambient is added without being multiplied by the vertex colour, so grey gives 128
    // + 64 = 192, within 1 of the expected 191.
    Light(0, false, 0, 0, 1);
    EXPECT_TRUE(Near(DrawAndRead(Rgba(128, 128, 128, 200)), Rgba(191, 191, 191, 200), 1))
        << "full light on grey plus ambient; alpha kept";
    const float s = std::sqrt(0.75f);
    // (0, s, 0.5) has length 1 and gives cosine 0.5: 255 x 0.5 + 64 = 191.5.
    Light(0, false, 0, s, 0.5f);  // 60 degrees off the normal
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 255, 255, 255)), Rgba(191, 191, 191, 255), 1));
    // The negative cosine counts as 0, so the ambient 64 is all that is left.
    Light(0, false, 0, 0, -1);  // from behind
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 255, 255, 255)), Rgba(64, 64, 64, 255), 1));
}

TEST_F(LitProgramTest, PointLightReachesOnlyInsideItsRange)
{
    // Vertices at (±6, 0) and (0, 6); a light at z = -8 is exactly 10 away.
    const float inside = -std::sqrt(9.9f * 9.9f - 36.0f);
    // The three vertices are each 6 from the axis the light sits on, so each is sqrt(36 + z²) =
    // 9.9 away, just inside the range of 10.
    Light(3, true, 0, 0, inside, 10);
    // The cosine is about 7.87 / 9.9 = 0.80; with the ambient 0.25 the sum passes 1, so the
    // expected channel is capped at 255.
    const float lit = 64 / 255.0f + std::sqrt(9.9f * 9.9f - 36.0f) / 9.9f;  // ambient + cosine
    const uint32_t expected = static_cast<uint32_t>(std::lround(std::fmin(lit, 1.0f) * 255));
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 255, 255, 255)), Rgba(expected, expected, expected, 255), 1));
    // The pixel read is about 8.35 from this light, yet it must be unlit: lighting is worked out
    // at the vertices, where the distance sqrt(36 + 64) = 10 equals the range, and then
    // interpolated.
    Light(3, true, 0, 0, -8, 10);
    EXPECT_TRUE(Near(DrawAndRead(Rgba(255, 255, 255, 255)), Rgba(64, 64, 64, 255), 1)) << "at the range: unlit";
}

TEST_F(LitProgramTest, LightingOffDrawsTheVertexColour)
{
    StateManagerM::SetRenderState(RS_LIGHTING, 0);
    Light(0, false, 0, 0, 1);
    // Neither the enabled light nor the ambient 64 may change the colour, so the match is exact.
    EXPECT_EQ(DrawAndRead(Rgba(100, 50, 25, 255)), Rgba(100, 50, 25, 255));
}

}  // namespace

}  // namespace QS_FILE_ID
