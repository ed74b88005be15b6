// Textured quads: corner placement, trimming, rotation, corner ids, tiling,
// and what reaches the pixels on the software device.
#include "Graphics/Graphics_TextureDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturePages.h"
#include "Graphics/VertexBuilderM.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// Checks textured quads at two levels: the vertices a draw call leaves in the open batch, and the
// pixels that come out of the frame. This struct mirrors the 24 bytes of a batch vertex, so its
// field order and size must follow the builder's format. The fixture makes a 32 x 32 texture with
// a page entry that covers it, and tests change the entry's offsets and crop before drawing. A
// batch has to be read before something flushes it, so the helpers flush first, draw, then copy.
struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Copies the vertices out, because the batch memory belongs to the builder and may be reused after
// a flush. A negative kind means no batch is open and gives an empty vector, which tests use to
// show that nothing was drawn.
std::vector<Vertex> OpenVertices()
{
    const OpenVertexBatch b = GR_VertexBuilder_GetOpenBatch();
    std::vector<Vertex> out(b.kind >= 0 ? static_cast<size_t>(b.count) : 0);
    if (!out.empty()) std::memcpy(out.data(), b.vertices, out.size() * sizeof(Vertex));
    return out;
}

class QuadTest : public ::testing::Test {
protected:
    GpuTestFrame frame{64, 64};
    int texture = -1;
    STexturePageEntry entry{};
    // Equals the clear colour, so a pixel that was not drawn on compares equal to it.
    const uint32_t kBlack = Rgba(0, 0, 0, 255);

    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        // 32 × 32: left half red, right half green, bottom row blue.
        std::vector<uint32_t> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[static_cast<size_t>(y) * 32 + x] =
                    y == 31 ? Rgba(0, 0, 255, 255) : x < 16 ? Rgba(255, 0, 0, 255) : Rgba(0, 255, 0, 255);
        texture = GR_Texture_Create(32, 32, pixels.data(), 32 * 32 * 4);
        // Starts from zeroed offsets with crop and full size both 32, meaning nothing is trimmed;
        // a test sets only the margins it is about.
        entry = {};
        entry.width = entry.cropWidth = entry.fullWidth = 32;
        entry.height = entry.cropHeight = entry.fullHeight = 32;
        entry.texture = static_cast<int16_t>(texture);
        GR_D3D_SetView(0, 0, 64, 64, 0);
        // Without blending, a drawn pixel replaces the background, so colours can be compared
        // exactly.
        StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
        GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        DrawAlpha = 255;
        GR_VertexBuilder_Flush();
    }
    void TearDown() override
    {
        // The open batch may still refer to the texture, so it is flushed before the texture is
        // freed.
        GR_VertexBuilder_Flush();
        GR_CornerIdEnabled = false;
        GR_Texture_Free(texture);
    }
    template <typename Work>
    static std::vector<Vertex> Drawn(Work work)
    {
        GR_VertexBuilder_Flush();
        work();
        return OpenVertices();
    }
};

// The left edge is 100 + (2 - 8) * 2 = 88: position plus trimmed offset less origin, scaled. The
// crop then spans 10 * 2 across and 12 * 2 down, ending at (108, 112).
TEST_F(QuadTest, ExtPlacesTheCropAroundTheOriginWithScale)
{
    entry.xOffset = entry.yOffset = 2;
    entry.cropWidth = 10;
    entry.cropHeight = 12;
    const auto v = Drawn([&] { EXPECT_TRUE(GR_TPE_DrawExt(&entry, 8, 8, 100, 100, 2, 2, 0, 0xFFFFFF, 1)); });
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(GR_VertexBuilder_GetOpenBatch().quads);
    EXPECT_FLOAT_EQ(v[0].x, 88);
    EXPECT_FLOAT_EQ(v[0].y, 88);
    EXPECT_FLOAT_EQ(v[2].x, 108);
    EXPECT_FLOAT_EQ(v[2].y, 112);
    // The texture coordinate follows the entry's width of 32, not the crop of 10, so the whole
    // page area is squeezed into the smaller quad.
    EXPECT_FLOAT_EQ(v[2].u, 1.0f) << "the source size on the page";
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
}

// The angle 0.0005 lies between the two limits, so the same value is ignored by one drawer and
// applied by the other. Vertex 1 is the top right corner, which rises as soon as the quad turns.
TEST_F(QuadTest, ThresholdsOfRotationDifferBetweenExtAndGeneral)
{
    auto ext = Drawn([&] { GR_TPE_DrawExt(&entry, 0, 0, 10, 10, 1, 1, 0.0005f, 0xFFFFFF, 1); });
    EXPECT_FLOAT_EQ(ext[1].y, 10.0f) << "unrotated below 0.001";
    auto general = Drawn([&] {
        GR_TPE_DrawGeneral(&entry, 0, 0, 32, 32, 10, 10, 1, 1, 0.0005f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    });
    ASSERT_EQ(general.size(), 4u);
    EXPECT_LT(general[1].y, 10.0f) << "turned counter-clockwise from 0.0001";
}

// The stored image covers columns 3 to 23 of the full one. A part from 0 to 10 therefore shows
// only 3 to 10, drawn at 53 to 60.
TEST_F(QuadTest, PartTrimsTheMarginsOfTheStoredImage)
{
    entry.xOffset = 3;
    entry.cropWidth = 20;
    auto v = Drawn([&] { EXPECT_TRUE(GR_TPE_DrawPart(&entry, 0, 0, 10, 10, 50, 50, 1, 1, 0, 0xFFFFFF, 1)); });
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 53) << "shifted right by the trimmed 3";
    EXPECT_FLOAT_EQ(v[1].x, 60) << "and narrowed by 3";
    // Order TL, TR, BL, TR, BR, BL.
    EXPECT_FLOAT_EQ(v[2].y, 60);
    EXPECT_FLOAT_EQ(v[4].x, 60);
    // Columns 0 to 2 were trimmed away. The call still returns true, because an empty result is
    // not an error; false is for a null entry or a texture that does not exist.
    v = Drawn([&] { EXPECT_TRUE(GR_TPE_DrawPart(&entry, 0, 0, 2, 10, 50, 50, 1, 1, 0, 0xFFFFFF, 1)); });
    EXPECT_TRUE(v.empty()) << "a part inside the trimmed margin draws nothing";
    STexturePageEntry missing = entry;
    missing.texture = 999;
    EXPECT_FALSE(GR_TPE_DrawPart(&missing, 0, 0, 10, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_TPE_DrawPart(nullptr, 0, 0, 10, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    missing = entry;
    missing.cropWidth = 0;
    EXPECT_TRUE(GR_TPE_DrawPart(&missing, 3, 0, 1, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 1)) << "no division by an empty crop";
}

TEST_F(QuadTest, CornerIdsMarkEachCornerInBothTriangles)
{
    GR_CornerIdEnabled = true;
    // Joins the corner number from two colour bits: bit 0 gives its low bit, and bit 16, moved
    // down by 15, its high bit. For example, 0xFFFEFFFF is corner 1.
    auto id = [](uint32_t c) { return (c & 1u) | ((c >> 15) & 2u); };
    auto v = Drawn([&] { GR_TPE_DrawExt(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); });
    ASSERT_EQ(v.size(), 4u);  // TL, TR, BR, BL
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(id(v[i].colour), i) << i;
    v = Drawn([&] { GR_TPE_DrawPart(&entry, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1); });
    // The two triangles share the corners TR and BL, so ids 1 and 3 appear twice; a corner must
    // carry the same id in both.
    const uint32_t partIds[6] = {0, 1, 3, 1, 2, 3};  // TL, TR, BL, TR, BR, BL
    for (int i = 0; i < 6; ++i) EXPECT_EQ(id(v[static_cast<size_t>(i)].colour), partIds[i]) << i;
    // The flag is still on here, so plain white shows that this drawer ignores it; a marked corner
    // 1 would have bit 16 cleared.
    v = Drawn([&] { GR_Texture_DrawExt(texture, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); });
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu) << "the texture-index drawer has none";
}

TEST_F(QuadTest, EmptyCropIsDrawnOnePixelWide)
{
    entry.cropWidth = 0;
    const auto v = Drawn([&] { EXPECT_TRUE(GR_TPE_Draw(&entry, 10, 10)); });
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 1.0f);
}

// Pixel checks catch what vertices alone cannot, such as swapped texture coordinates. The image
// has differing halves and a blue last row, so a mirrored or wrongly turned result shows up.
TEST_F(QuadTest, ImagesTurnedBy90DegreesReachThePixels)
{
    // Unturned at (16, 16): red on the left, green on the right.
    GR_TPE_DrawExt(&entry, 0, 0, 16, 16, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(frame.Pixel(20, 20), Rgba(255, 0, 0, 255));
    EXPECT_EQ(frame.Pixel(44, 20), Rgba(0, 255, 0, 255));
    EXPECT_EQ(frame.Pixel(20, 47), Rgba(0, 0, 255, 255));
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    // Turned a quarter counter-clockwise about (16, 48): the image's left half is now at the bottom.
    GR_TPE_DrawExt(&entry, 0, 0, 16, 48, 1, 1, 1.5707964f, 0xFFFFFF, 1);
    // The turn sends image point (x, y) to (16 + y, 48 - x). Pixel (30, 44) is thus image (4, 14),
    // red; (30, 20) is (28, 14), green; and (47, 30) is row 31, blue.
    EXPECT_EQ(frame.Pixel(30, 44), Rgba(255, 0, 0, 255));
    EXPECT_EQ(frame.Pixel(30, 20), Rgba(0, 255, 0, 255));
    EXPECT_EQ(frame.Pixel(47, 30), Rgba(0, 0, 255, 255)) << "the bottom row turned to the right edge";
    // A tint multiplies, and the alpha goes into the vertices.
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_TRUE(GR_Texture_DrawExt(texture, 0, 0, 0, 0, 1, 1, 0, 0x00FF00, 1));
    EXPECT_EQ(frame.Pixel(20, 5), Rgba(0, 255, 0, 255));
    EXPECT_EQ(frame.Pixel(5, 5), kBlack);
    EXPECT_FALSE(GR_Texture_DrawExt(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
}

// The anchor at 40 is moved back by the 32-pixel step until the region's start is covered, giving
// -24, 8, 40 and 72; 104 lies past the end at 100.
TEST_F(QuadTest, TextureTilingAnchorsColumnsBeforeTheRegion)
{
    GR_VertexBuilder_Flush();
    // Taken after a flush, so the difference counts only the tiles drawn below.
    const int before = GR_D3D_DrawCallCount;
    // Each tile is a fan of its own; read each before the next flushes it.
    EXPECT_TRUE(GR_Texture_DrawTiled(texture, 0, 0, 40, 0, 1, 1, true, false, 0, 0, 100, 32, 0x0000FF, 1));
    GR_VertexBuilder_Flush();
    EXPECT_EQ(GR_D3D_DrawCallCount - before, 4) << "columns at -24, 8, 40 and 72";
    // The column at -24 shows its texel 26 at x = 2, in the green half, which the red tint turns
    // black. The column at 8 shows texel 2 at x = 10, which stays red.
    EXPECT_EQ(frame.Pixel(2, 5), kBlack) << "red tint on green is black";
    EXPECT_EQ(frame.Pixel(10, 5), Rgba(255, 0, 0, 255)) << "column at 8 starts red";
    // A scale of 0.01 makes the step 0.32 pixels; refusing it avoids a huge number of tiles.
    EXPECT_FALSE(GR_Texture_DrawTiled(texture, 0, 0, 0, 0, 0.01f, 1, true, false, 0, 0, 100, 32, 0xFFFFFF, 1))
        << "a step below one pixel";
    // Without repeat: one tile, only when its anchor lies before the region's end.
    const int single = GR_D3D_DrawCallCount;
    GR_Texture_DrawTiled(texture, 0, 0, 200, 0, 1, 1, false, false, 0, 0, 100, 32, 0xFFFFFF, 1);
    GR_VertexBuilder_Flush();
    EXPECT_EQ(GR_D3D_DrawCallCount, single);
}

TEST_F(QuadTest, PageEntryTilingCoversTheViewFromTheAnchor)
{
    entry.fullWidth = entry.fullHeight = 32;
    GR_D3D_SetView(0, 0, 64, 64, 0);
    // Position 14 less origin 4 puts the anchor at 10. One step back gives -22, then 10, 42 and
    // 74, so four columns are drawn though the last begins past the view.
    const auto v = Drawn([&] { GR_TPE_DrawTiled(&entry, 4, 0, 14, 0, 1, 1, true, true, 0xFFFFFF, 1); });
    // View bounds 0..64: columns every 32 from fmod(10 - 0, 32) + 0 - 32 = -22.
    ASSERT_FALSE(v.empty());
    // The tiles here start their triangles at another corner than DrawPart does, so the top left
    // is at index 1.
    EXPECT_FLOAT_EQ(v[1].x, -22.0f) << "second vertex is the first tile's top-left";
    EXPECT_EQ(v.size() % 6, 0u);
    const size_t tiles = v.size() / 6;
    EXPECT_EQ(tiles, 16u) << "4 columns by 4 rows";
    // The step would be 0.00032 pixels, so the call is refused instead of filling the view with
    // countless tiles.
    EXPECT_FALSE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 0.00001f, 1, true, true, 0xFFFFFF, 1));
}

}  // namespace

}  // namespace QS_FILE_ID
