// The primitive drawer: what each shape puts into the vertex batch, and what
// reaches the pixels on the software device.
#include "Graphics/Graphics_Primitive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Options/Options_Runner.h"
#include "World/Room_Main.h"
#include "Runner/Runner_Entry.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// The common form to which both vertex layouts are reduced; u and v stay 0 for the layout that has
// no texture coordinates.
struct Vertex {
    float x, y;
    uint32_t colour;
    float u, v;
};

// The open batch as positions and colours, whatever its vertex size.
struct Batch {
    // A kind of -1 means that no batch is open, which is how the tests recognise that nothing was
    // drawn.
    int kind = -1;
    int size = 0;
    D3DTexture* texture = nullptr;
    std::vector<Vertex> v;
};

// Copies the vertices out of the builder without sending them, so a test can inspect the batch and
// then still flush it and look at the pixels.
Batch OpenBatch()
{
    const OpenVertexBatch b = GR_VertexBuilder_GetOpenBatch();
    Batch out;
    out.kind = b.kind;
    out.size = b.vertexSize;
    out.texture = b.texture;
    // With no batch open the vertex pointer is never touched and the list stays empty.
    for (int i = 0; b.kind >= 0 && i < b.count; ++i) {
        const uint8_t* p = b.vertices + static_cast<size_t>(i) * b.vertexSize;
        Vertex v{};
        // The 16-byte layout has the position at bytes 0 and 4 and the colour at 12. The other one
        // starts with the texture coordinates, then has the colour at 8 and the position at 12 and
        // 16. A change to either layout must be repeated here.
        if (b.vertexSize == 16) {
            std::memcpy(&v.x, p, 4);
            std::memcpy(&v.y, p + 4, 4);
            std::memcpy(&v.colour, p + 12, 4);
        } else {
            std::memcpy(&v.u, p, 4);
            std::memcpy(&v.v, p + 4, 4);
            std::memcpy(&v.colour, p + 8, 4);
            std::memcpy(&v.x, p + 12, 4);
            std::memcpy(&v.y, p + 16, 4);
        }
        out.v.push_back(v);
    }
    return out;
}

class PrimitiveTest : public ::testing::Test {
protected:
    GpuTestFrame frame{64, 64};

    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        GR_InitCircleTable();
        DrawAlpha = 255;
        DrawColour = 0xFFFFFFFFu;
        DrawDepth = 0;
        GR_D3D_SetView(0, 0, 64, 64, 0);
        GR_D3D_Clear(Rgba(0, 0, 0, 255), 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        // Starts each test with no batch open, so what it finds there is its own.
        GR_VertexBuilder_Flush();
    }
    void TearDown() override
    {
        GR_VertexBuilder_Flush();
        DrawColour = 0xFF000000u;
        DrawAlpha = 255;
    }
    // The batch a drawing leaves open, starting from none.
    template <typename Work>
    static Batch Drawn(Work work)
    {
        // The flush keeps earlier vertices out of the result. Only one batch is open at a time, so
        // if the work needs several, just the last one is returned.
        GR_VertexBuilder_Flush();
        work();
        return OpenBatch();
    }
    // Any colour but opaque black counts as lit. Several tests call this right after drawing and
    // rely on Pixel to see vertices still waiting in the open batch.
    bool Lit(int x, int y) const { return frame.Pixel(x, y) != Rgba(0, 0, 0, 255); }
};

TEST_F(PrimitiveTest, CirclePrecisionIsAMultipleOfFourFrom4To64)
{
    // Values are held to 4 to 64 and cut down to a multiple of four, not rounded to the nearest:
    // 30 gives 28, although 32 is just as near.
    const int cases[][2] = {{3, 4}, {65, 64}, {30, 28}, {24, 24}, {-5, 4}, {4, 4}};
    for (const auto& c : cases) {
        GR_SetCirclePrecision(c[0]);
        EXPECT_EQ(GR_GetCirclePrecision(), c[1]) << c[0];
    }
}

TEST_F(PrimitiveTest, CircleIsATriangleListOrAClosedStripFromTheTable)
{
    Batch b = Drawn([] { GR_Draw_Circle(20, 20, 10, false); });
    EXPECT_EQ(b.kind, 4);
    // The table has 24 segments here: the filled circle takes a triangle of three vertices for
    // each, 24 * 3 = 72, and the outline takes 24 points plus the first one again, 25.
    ASSERT_EQ(b.v.size(), 72u);
    EXPECT_FLOAT_EQ(b.v[0].x, 21.0f) << "centre, offset by one";
    // The first edge point lies straight to the right of the centre: 20 + 1 + 10 = 31.
    EXPECT_FLOAT_EQ(b.v[1].x, 31.0f);
    b = Drawn([] { GR_Draw_Circle(20, 20, 10, true); });
    EXPECT_EQ(b.kind, 3);
    ASSERT_EQ(b.v.size(), 25u);
    EXPECT_NEAR(b.v[0].x, b.v[24].x, 1e-4);
    EXPECT_NEAR(b.v[0].y, b.v[24].y, 1e-4);
    // A colour circle: centre and edge colours with the draw alpha.
    DrawAlpha = 0x80;
    b = Drawn([] { GR_Draw_CircleColour(20, 20, 10, 0x0000FF, 0xFF0000, false); });
    // The colours passed in carry no alpha; the draw alpha 0x80 is put into the top byte of each
    // vertex.
    EXPECT_EQ(b.v[0].colour, 0x800000FFu);
    EXPECT_EQ(b.v[1].colour, 0x80FF0000u);
}

TEST_F(PrimitiveTest, FilledRectangleSortsCornersAndOffsetsOnlyRightAndBottom)
{
    // The corners are given in reverse and come out sorted. Only the far edges grow by one, from
    // 10 to 11, so pixel 10 is lit and pixel 11 is not.
    const Batch b = Drawn([] { GR_Draw_Rectangle(10, 10, 0, 0, false); });
    EXPECT_EQ(b.kind, 4);
    ASSERT_EQ(b.v.size(), 6u);
    EXPECT_FLOAT_EQ(b.v[0].x, 0);
    EXPECT_FLOAT_EQ(b.v[0].y, 0);
    EXPECT_FLOAT_EQ(b.v[2].x, 11);
    EXPECT_FLOAT_EQ(b.v[2].y, 11);
    GR_VertexBuilder_Flush();
    EXPECT_TRUE(Lit(0, 0));
    EXPECT_TRUE(Lit(10, 10));
    EXPECT_FALSE(Lit(11, 5));
    EXPECT_FALSE(Lit(5, 11));
}

TEST_F(PrimitiveTest, OutlinedRectangleLightsItsFourCorners)
{
    GR_Draw_Rectangle(10, 10, 30, 20, true);
    const std::vector<uint32_t> pixels = frame.Read();
    // Edges lie on pixel corners: each corner lights one of the four pixels around it.
    auto litAround = [&](int x, int y) {
        for (int dy = -1; dy <= 0; ++dy)
            for (int dx = -1; dx <= 0; ++dx)
                if (pixels[static_cast<size_t>(y + dy) * 64 + x + dx] != Rgba(0, 0, 0, 255)) return true;
        return false;
    };
    // Unlike the filled shape, the outline is moved by one at all its corners: 10 becomes 11, 30
    // becomes 31 and 20 becomes 21.
    for (auto [x, y] : {std::pair{11, 11}, {31, 11}, {31, 21}, {11, 21}}) EXPECT_TRUE(litAround(x, y)) << x << "," << y;
    EXPECT_FALSE(Lit(20, 15)) << "inside stays empty";
}

TEST_F(PrimitiveTest, ColourRectangleNudgesIntegralEdgesAndInterpolates)
{
    const Batch b = Drawn([] { GR_Draw_RectangleColour(0, 0, 10, 10, 0xFF, 0xFF, 0xFF, 0xFF, false); });
    EXPECT_EQ(b.kind, 6);
    ASSERT_EQ(b.v.size(), 5u);
    // A whole-numbered far edge gets a further 0.01 on top of the usual one: 10 + 1 + 0.01. The
    // near edge stays at 0.
    EXPECT_FLOAT_EQ(b.v[2].x, 11.01f);
    EXPECT_FLOAT_EQ(b.v[2].y, 11.01f);
    EXPECT_FLOAT_EQ(b.v[0].x, 0.0f);
    GR_VertexBuilder_Flush();
    GR_Draw_Clear(0xFF000000u);
    // Red on the left, blue on the right: the middle is a mix.
    GR_Draw_RectangleColour(0, 0, 63, 63, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, false);
    // The tolerance is needed because colours are taken at pixel centres: pixel 0 is sampled at
    // 0.5 of about 64, which already mixes in about 2 of 255 blue.
    EXPECT_TRUE(Near(frame.Pixel(0, 30), Rgba(255, 0, 0, 255), 8));
    EXPECT_TRUE(Near(frame.Pixel(63, 30), Rgba(0, 0, 255, 255), 8));
    EXPECT_TRUE(Near(frame.Pixel(31, 30), Rgba(128, 0, 128, 255), 8));
}

TEST_F(PrimitiveTest, WideLineCoversItsWidthAndZeroLengthDrawsNothing)
{
    // The line's centre moves to y 21 and its width of 4 reaches two to each side, so it fills 19
    // to 23: rows 19 to 22 are lit, 18 and 23 are not.
    GR_Draw_LineWidth(10, 20, 50, 20, 4);
    EXPECT_TRUE(Lit(30, 19));
    EXPECT_TRUE(Lit(30, 22));
    EXPECT_FALSE(Lit(30, 23));
    EXPECT_FALSE(Lit(30, 18));
    // A line from a point to itself has no direction to widen or to point an arrow along, so
    // neither call may open a batch.
    const Batch b = Drawn([] {
        GR_Draw_LineWidth(5, 5, 5, 5, 4);
        GR_Draw_Arrow(5, 5, 5, 5, 10);
    });
    EXPECT_EQ(b.kind, -1);
}

TEST_F(PrimitiveTest, ArrowHeadIsSizeLongAndTwoThirdsWide)
{
    GR_Draw_Arrow(0, 30, 40, 30, 12);
    // The shaft went out in an earlier batch, so the open one holds just the head's triangle. The
    // tip is at 40 + 1 = 41, the base lies 12 behind it, and each side is 12 / 3 = 4 away from the
    // middle line.
    const Batch b = OpenBatch();
    ASSERT_EQ(b.kind, 4);
    ASSERT_EQ(b.v.size(), 3u);
    EXPECT_FLOAT_EQ(b.v[0].x, 41 - 12);
    EXPECT_FLOAT_EQ(b.v[0].y, 31 + 4);
    EXPECT_FLOAT_EQ(b.v[1].x, 41);
    EXPECT_FLOAT_EQ(b.v[2].y, 31 - 4);
    // The shaft runs along y 31, the border between two pixel rows, so either row may be the lit
    // one.
    EXPECT_TRUE(Lit(20, 30) || Lit(20, 31)) << "the shaft";
    EXPECT_TRUE(Lit(36, 31)) << "the head";
}

TEST_F(PrimitiveTest, RoundRectLimitsItsCornersToTheBox)
{
    // The corner size of 100 is far larger than the box and has to be cut down to it, or the
    // outline would cross itself.
    const Batch b = Drawn([] { GR_Draw_RoundRect(10, 10, 30, 20, 100, 100, false); });
    EXPECT_EQ(b.kind, 6);
    ASSERT_EQ(b.v.size(), 30u);
    // Corner ellipse of the box's own size: a plain ellipse through the box's edge midpoints.
    EXPECT_NEAR(b.v[1].x, 31.01f, 1e-3);
    EXPECT_NEAR(b.v[1].y, 16.005f, 1e-3);
    // The rim runs from vertex 1 to vertex 29, and the last repeats the first to close the fan.
    EXPECT_EQ(b.v[29].x, b.v[1].x);
    const Batch outline = Drawn([] { GR_Draw_RoundRect(10, 10, 30, 20, 4, 4, true); });
    EXPECT_EQ(outline.kind, 3);
    EXPECT_EQ(outline.v[0].x, outline.v[1].x) << "the strip runs along the edge only";
}

TEST_F(PrimitiveTest, HealthbarColoursFollowTheAmount)
{
    // The number of rectangles is not counted by the test; a 2 only marks the case in which no bar
    // is expected over the back.
    struct Case {
        float amount;
        uint32_t barColour;
        int rectangles;
    };
    // min red, mid green, max blue; back grey; border on.
    const Case cases[] = {{50, 0xFF00FF00u, 4}, {0, 0, 2}, {150, 0xFFFF0000u, 4}, {75, 0xFF808000u, 4}};
    // The colour runs from min over mid at 50 to max at 100. At 75 it is halfway from green to
    // blue, so both channels read 0x80. An amount of 150 is held to 100 and gives plain blue, and
    // at 0 no bar covers the back.
    for (const Case& c : cases) {
        GR_VertexBuilder_Flush();
        GR_Draw_Clear(0xFF000000u);
        GR_Draw_Healthbar(0, 0, 40, 10, c.amount, 0x404040, 0x0000FF, 0x00FF00, 0xFF0000, 0, true, true);
        const uint32_t inside = frame.Pixel(20, 5);
        if (c.rectangles == 2) EXPECT_EQ(inside, Rgba(0x40, 0x40, 0x40, 255)) << "only the back";
        else EXPECT_EQ(inside, c.barColour) << c.amount;
    }
    // Direction 1 shrinks from the right: at 25 only the right quarter is the bar.
    GR_Draw_Clear(0xFF000000u);
    // A quarter of the width of 40 leaves the bar on x 30 to 40, so x 35 is bar and x 10 is back.
    // Its colour is halfway between red at 0 and green at 50, hence 128 in both channels.
    GR_Draw_Healthbar(0, 0, 40, 10, 25, 0x404040, 0x0000FF, 0x00FF00, 0xFF0000, 1, true, false);
    EXPECT_EQ(frame.Pixel(10, 5), Rgba(0x40, 0x40, 0x40, 255));
    EXPECT_EQ(frame.Pixel(35, 5), Rgba(128, 128, 0, 255));
}

TEST_F(PrimitiveTest, BuiltPrimitivesCountPrimitivesByKindAndKeepAtMost1001Vertices)
{
    Batch b = Drawn([] {
        GR_Draw_PrimitiveBegin(3, -1);
        GR_Draw_Vertex(1, 1);
        GR_Draw_PrimitiveEnd();
    });
    EXPECT_EQ(b.kind, -1) << "a strip of one vertex is no line";
    b = Drawn([] {
        // Kind 2 takes vertices in pairs, so three of them make one line and only two vertices
        // enter the batch.
        GR_Draw_PrimitiveBegin(2, -1);
        for (int i = 0; i < 3; ++i) GR_Draw_Vertex(static_cast<float>(i), 0);
        GR_Draw_PrimitiveEnd();
    });
    EXPECT_EQ(b.kind, 2);
    EXPECT_EQ(b.v.size(), 2u) << "the leftover vertex stays out of the batch";
    // Built primitives use the larger layout with texture coordinates even when, as here, the
    // texture is -1 for none.
    EXPECT_EQ(b.size, 24);
    b = Drawn([] {
        // Of 1002 points the last is dropped, not written over an earlier one: index 1000 still
        // holds x 1000.
        GR_Draw_PrimitiveBegin(1, -1);
        for (int i = 0; i < 1002; ++i) GR_Draw_Vertex(static_cast<float>(i), 0);
        GR_Draw_PrimitiveEnd();
    });
    ASSERT_EQ(b.v.size(), 1001u);
    EXPECT_FLOAT_EQ(b.v[1000].x, 1000.0f);
    b = Drawn([] {
        GR_Draw_PrimitiveBegin(9, -1);
        GR_Draw_Vertex(0, 0);
        GR_Draw_PrimitiveEnd();
    });
    EXPECT_EQ(b.kind, -1) << "an unknown kind draws nothing";
}

TEST_F(PrimitiveTest, BuiltTriangleFanDrawsInItsVertexColours)
{
    // The four corners make two triangles over the whole target. Pixel (40, 20) lies in the first,
    // whose corners all have alpha 1, so the half-transparent fourth corner has no effect on it.
    GR_Draw_PrimitiveBegin(6, -1);
    GR_Draw_VertexColour(0, 0, 0x0000FF, 1);
    GR_Draw_VertexColour(64, 0, 0x0000FF, 1);
    GR_Draw_VertexColour(64, 64, 0x0000FF, 1);
    GR_Draw_VertexColour(0, 64, 0x0000FF, 0.5f);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(frame.Pixel(40, 20), Rgba(255, 0, 0, 255));
    // One vertex is no triangle, so nothing is added. The pixel read above has already sent the
    // fan, which is why no batch is open afterwards.
    GR_Draw_PrimitiveBegin(4, -1);
    GR_Draw_VertexColour(0, 0, 0x00FF00, 0.5f);
    GR_Draw_PrimitiveEnd();
    const Batch b = OpenBatch();
    EXPECT_EQ(b.kind, -1);
}

TEST_F(PrimitiveTest, TexturePageEntryHandleMapsUnitUVsToTheEntry)
{
    const std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
    const int texture = GR_Texture_Create(64, 32, pixels.data(), 64 * 32 * 4);
    // The entry is a 32 × 16 part at (16, 8) of a 64 × 32 texture; its crop size equals its size,
    // so no trimming changes the mapping.
    STexturePageEntry entry{};
    entry.x = 16;
    entry.y = 8;
    entry.width = entry.cropWidth = 32;
    entry.height = entry.cropHeight = 16;
    entry.texture = static_cast<int16_t>(texture);
    const int handle = TPE_GetHandle(&entry);
    EXPECT_GT(handle, 16384);
    GR_Draw_PrimitiveBegin(5, handle);
    GR_Draw_VertexTexture(0, 0, 0, 0);
    GR_Draw_VertexTexture(10, 0, 1, 0);
    GR_Draw_VertexTexture(0, 10, 0, 1);
    GR_Draw_VertexTexture(10, 10, 1, 1);
    GR_Draw_PrimitiveEnd();
    const Batch b = OpenBatch();
    ASSERT_EQ(b.v.size(), 4u);
    EXPECT_EQ(b.texture, GR_Texture_GetD3D(texture));
    // Coordinates 0 to 1 are stretched over the entry and not over the page: u 0 gives 16 / 64 =
    // 0.25 and u 1 gives (16 + 32) / 64 = 0.75. Likewise v runs from 8 / 32 to (8 + 16) / 32.
    EXPECT_FLOAT_EQ(b.v[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(b.v[0].v, 8.0f / 32);
    EXPECT_FLOAT_EQ(b.v[3].u, 48.0f / 64);
    EXPECT_FLOAT_EQ(b.v[3].v, 24.0f / 32);
    // The order matters: the batch still uses the texture, so it is sent first. The entry is a
    // local variable and must be forgotten before it goes out of scope.
    GR_VertexBuilder_Flush();
    TPE_ForgetEntry(&entry);
    GR_Texture_Free(texture);
}

TEST_F(PrimitiveTest, IllegalTextureIsRefusedAndNeverFollowed)
{
    Console_SetStdoutSuppressed(true);
    ShowErrorDialogs = false;
    HeadlessMode.noDialogs = true;
    for (int bad : {5000, 16384, 99999, -7}) {
        // Both are cleared in each round, so a message left by the previous value cannot satisfy
        // the checks.
        FatalErrorShown = false;
        ErrorLast_Set(nullptr);
        GR_Draw_PrimitiveBegin(4, bad);
        ASSERT_NE(ErrorLast_Get(), nullptr) << bad;
        EXPECT_NE(std::string(ErrorLast_Get()).find("Illegal texture supplied."), std::string::npos);
        // The error does not stop the primitive: vertices are still accepted, and the shape is
        // drawn as if no texture had been given.
        GR_Draw_Vertex(0, 0);
        GR_Draw_Vertex(10, 0);
        GR_Draw_Vertex(0, 10);
        // Drawn flushes the batch before the primitive ends, yet all three vertices arrive: they
        // are kept apart from the batch until GR_Draw_PrimitiveEnd adds them.
        const Batch b = Drawn([] { GR_Draw_PrimitiveEnd(); });
        EXPECT_EQ(b.texture, nullptr) << "drawn without texture";
        EXPECT_EQ(b.v.size(), 3u);
    }
    // The error path and the muted output work through globals, so each is put back before other
    // tests run.
    FatalErrorShown = false;
    PendingRoomCode = -1;
    Runner_DiscardMessages();
    ErrorLast_Set(nullptr);
    ShowErrorDialogs = true;
    HeadlessMode = HeadlessModeFlags{};
    Console_Reset();
}

TEST_F(PrimitiveTest, ColourAndAlphaStateShareTheTopByte)
{
    // 0.5 * 255 = 127.5 is cut to 127, which is 0x7F. Setting a colour afterwards replaces the
    // lower three bytes and keeps that alpha.
    GR_Draw_SetAlpha(0.5f);
    EXPECT_EQ(DrawAlpha, 127);
    GR_Draw_SetColour(0x123456);
    EXPECT_EQ(GR_Draw_GetColour(), 0x7F123456u);
    // Alpha is held to 0 to 1, so 2 gives 0xFF and -1 gives 0, while the colour bytes stay
    // untouched.
    GR_Draw_SetAlpha(2.0f);
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF123456u);
    GR_Draw_SetAlpha(-1.0f);
    EXPECT_EQ(GR_Draw_GetColour(), 0x00123456u);
    EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), 0.0f);
    EXPECT_EQ(Colour_AlphaToByte(0.999f), 254);
    // Blending rounds where the alpha conversion cuts: halfway between 0 and 255 is 127.5, which
    // becomes 0x80 here and not 0x7F.
    EXPECT_EQ(Colour_LerpRGB(0x0000FF, 0x00FF00, 0.5f), 0x008080u);
    // draw_clear_alpha: the colour with the alpha byte, straight into the target.
    GR_Draw_ClearAlpha(0x00FF00, 0.5f);
    EXPECT_EQ(frame.Pixel(3, 3), Rgba(0, 255, 0, 127));
}

}  // namespace

}  // namespace QS_FILE_ID
