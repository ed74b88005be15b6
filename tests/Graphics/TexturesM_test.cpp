// Texture objects: sizes, CPU copies, image sources, render targets with
// multisampling, the sampler stages and the target stack, drawn on the
// software device and read back.
#include "Graphics/TexturesM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Base/ErrorLast.h"
#include "Base/MemoryManager.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_GPU.h"
#include "Options/Options_Runner.h"
#include "support/GameFiles.h"
#include "support/GpuTestFrame.h"
#include "support/ImageFixtures.h"

namespace QS_FILE_ID {

namespace {

// Vertices are written straight into the builder's memory, so field order and size are the layout
// itself: 12 + 4 bytes here, 8 + 4 + 12 in V24. The 16 and 24 passed to
// GR_VertexBuilder_AllocVerts must match them.
struct V16 { float x, y, z; uint32_t colour; };
struct V24 { float u, v; uint32_t colour; float x, y, z; };

constexpr int kSize = 16;
// Red lies in the lowest byte, which the multisampling test relies on when it masks with 0xFF.
const uint32_t kRed = Rgba(255, 0, 0, 255), kGreen = Rgba(0, 255, 0, 255), kBlue = Rgba(0, 0, 255, 255),
               kWhite = Rgba(255, 255, 255, 255), kBlack = Rgba(0, 0, 0, 255);

// A memory-manager copy, as texture sources must be.
uint8_t* Owned(const std::vector<uint8_t>& bytes)
{
    auto* copy = static_cast<uint8_t*>(QS_ALLOC(bytes.size(), false));
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// Lays out a 16-byte header (tag, width, height, kind) and then the pixels. Kind 0 holds 32-bit
// pixels and kind 1 holds 16-bit ones. The byte count is not compared with width × height, so
// tests can also build blocks that are too short for their stated size.
std::vector<uint8_t> RawBlock(uint32_t width, uint32_t height, uint32_t kind, const void* pixels, size_t bytes)
{
    std::vector<uint8_t> block(16 + bytes);
    std::memcpy(block.data(), "RAW ", 4);
    std::memcpy(block.data() + 4, &width, 4);
    std::memcpy(block.data() + 8, &height, 4);
    std::memcpy(block.data() + 12, &kind, 4);
    std::memcpy(block.data() + 16, pixels, bytes);
    return block;
}

// Sizes the buffer from the texture record, which may be larger than the image put into it.
// Reading also settles a pending multisample resolve. EXPECT is used because gtest's ASSERT macros
// cannot return from a function with a result; after a failed read the caller may therefore get
// zeros.
std::vector<uint32_t> ReadTexture(D3DTexture* texture)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(texture->width) * texture->height);
    EXPECT_TRUE(HGPU_ReadTexture(GR_D3D_GetTextureView(texture), 0, 0, texture->width, texture->height,
                                 pixels.data(), texture->width * 4));
    return pixels;
}

TEST(TextureRecordTest, SizesAndCopies)
{
    // An ordinary texture is rounded up to powers of two, 100 × 60 becoming 128 × 64. A render
    // target keeps its exact size and has neither the creation flag nor a CPU copy.
    D3DTexture* pow2 = GR_D3D_CreateTexture(100, 60, 1, 0, TEXTURE_FORMAT_RGBA8);
    EXPECT_EQ(pow2->width, 128);
    EXPECT_EQ(pow2->height, 64);
    EXPECT_EQ(pow2->creationFlag, 1);
    EXPECT_NE(pow2->pixels, nullptr);
    D3DTexture* target = GR_D3D_CreateTexture(100, 60, 1, TEXTURE_OPTION_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    EXPECT_EQ(target->width, 100);
    EXPECT_EQ(target->height, 60);
    EXPECT_EQ(target->creationFlag, 0);
    EXPECT_EQ(target->pixels, nullptr);
    // A zero side still yields a record, only without pixels. It joins the texture list and has to
    // be freed like the others.
    D3DTexture* empty = GR_D3D_CreateTexture(0, 60, 1, 0, TEXTURE_FORMAT_RGBA8);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->pixels, nullptr);
    EXPECT_EQ(GR_D3D_FirstTexture(), empty);  // newest first
    EXPECT_EQ(empty->next, target);
    for (D3DTexture* t : {pow2, target, empty}) EXPECT_TRUE(GR_D3D_FreeTexture(t));

    // Results stay between 1 and 2048: 1025 rounds up to 2048, and 3000 is held there instead of
    // going on to 4096. Exact powers such as 1024 are kept.
    const struct { int n, pow2; } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048},
                                             {3000, 2048}};
    for (const auto& c : cases) EXPECT_EQ(GR_D3D_NextPow2(c.n), c.pow2) << c.n;
    EXPECT_EQ(GR_D3D_GetMaxTextureSize(), 2048);
    EXPECT_EQ(GR_D3D_BytesPerPixel(TEXTURE_FORMAT_B5G6R5), 2);
    EXPECT_EQ(GR_D3D_BytesPerPixel(TEXTURE_FORMAT_R32F), 4);
}

TEST(TextureRecordTest, SmallerImagesRepeatTheirLastColumnAndRow)
{
    // 3 × 3 pixels on a 4 × 4 texture: column 3 and row 3 repeat the edge.
    uint32_t pixels[9];
    for (uint32_t i = 0; i < 9; ++i) pixels[i] = i + 1;
    D3DTexture* texture = GR_D3D_CreateTexture(3, 3, 0, 0, TEXTURE_FORMAT_RGBA8);
    ASSERT_EQ(texture->width, 4);
    // The filler makes any texel that the update leaves unwritten show up in the comparison.
    std::memset(texture->pixels, 0xEE, 16 * 4);
    EXPECT_TRUE(GR_D3D_UpdateTexture(texture, 0, 3, 3, pixels));
    // Each source row of three gains its last value again, so 1 2 3 becomes 1 2 3 3, and the
    // fourth row is a copy of the finished third.
    const uint32_t expected[16] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 7, 8, 9, 9};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(texture->pixels[i], expected[i]) << i;
    // Larger images are cut to the texture; zero sizes change nothing.
    uint32_t big[25];
    for (uint32_t i = 0; i < 25; ++i) big[i] = 100 + i;
    EXPECT_TRUE(GR_D3D_UpdateTexture(texture, 0, 5, 5, big));
    // Row 1 of the source starts at big[5], hence 105; stepping by the texture's width of 4 would
    // give 104. The last texel is row 3, column 3: 3 × 5 + 3 = 18, hence 118.
    EXPECT_EQ(texture->pixels[4], 105u);
    EXPECT_EQ(texture->pixels[15], 118u);
    // A zero width counts as success, so the return value alone does not tell whether pixels were
    // written.
    EXPECT_TRUE(GR_D3D_UpdateTexture(texture, 0, 0, 5, big));
    EXPECT_EQ(texture->pixels[0], 100u);
    // A rectangle upload needs a CPU copy; without device objects there is nothing to do.
    EXPECT_TRUE(GR_D3D_UpdateTextureRect(texture, -2, -2, 4, 4));
    D3DTexture* target = GR_D3D_CreateTexture(4, 4, 0, TEXTURE_OPTION_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    EXPECT_FALSE(GR_D3D_UpdateTextureRect(target, 0, 0, 1, 1));
    GR_D3D_FreeTexture(texture);
    GR_D3D_FreeTexture(target);
}

TEST(TextureRecordTest, ImageSourcesAreRecognisedAndChecked)
{
    const uint32_t pixel = kRed;
    TextureInfo info{};
    // The size 20 is the 16-byte header plus one 4-byte pixel. The texture holds on to this block
    // as its source, which is why its own pixel copy stays null.
    D3DTexture* raw = GR_D3D_CreateTextureFromImage(Owned(RawBlock(1, 1, 0, &pixel, 4)), 20, &info);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(info.width, 1);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(raw->format, TEXTURE_FORMAT_RGBA8);
    EXPECT_EQ(raw->pixels, nullptr);
    GR_D3D_FreeTexture(raw);  // frees the source with it

    // In 5-6-5 pixels the top five bits are red and the lowest five are blue. Two of them again
    // make 4 bytes, so the block size is 20 as before.
    const uint16_t texels[2] = {0xF800, 0x001F};
    D3DTexture* raw16 = GR_D3D_CreateTextureFromImage(Owned(RawBlock(2, 1, 1, texels, 4)), 20, &info);
    ASSERT_NE(raw16, nullptr);
    EXPECT_EQ(raw16->format, TEXTURE_FORMAT_B5G6R5);
    EXPECT_EQ(info.bitsPerPixel, 16);
    GR_D3D_FreeTexture(raw16);

    // A block whose pixels run past its size, and data of no known kind.
    testgames::CapturedLog log;
    // 4 × 4 pixels need 64 bytes and only 4 follow the header. The vector's own memory can be
    // passed here because a refused source stays with the caller; were it freed on failure, the
    // vector would free it a second time.
    const std::vector<uint8_t> shortBlock = RawBlock(4, 4, 0, &pixel, 4);
    EXPECT_EQ(GR_D3D_CreateTextureFromImage(shortBlock.data(), static_cast<uint32_t>(shortBlock.size()), &info),
              nullptr);
    // In 32 bits, 0x7FFFFFFF × 0x7FFFFFFF wraps to 1, and times 4 gives 4, exactly the number of
    // bytes present. The size check must therefore use wider arithmetic.
    const std::vector<uint8_t> huge = RawBlock(0x7FFFFFFF, 0x7FFFFFFF, 0, &pixel, 4);
    EXPECT_EQ(GR_D3D_CreateTextureFromImage(huge.data(), static_cast<uint32_t>(huge.size()), &info), nullptr);
    const uint8_t junk[20] = {1, 2, 3};
    EXPECT_EQ(GR_D3D_CreateTextureFromImage(junk, sizeof junk, &info), nullptr);
    // A PNG whose header cannot be read keeps the size 1 × 1.
    std::vector<uint8_t> png = ImageFixtures::EncodeRgbaPng(2, 2, std::vector<uint8_t>(16, 0xFF));
    // Byte 12 is the first letter of the IHDR chunk type, after the 8-byte signature and the
    // 4-byte length. The signature stays whole, so the data is still taken for a PNG and only its
    // header fails. Unlike the refused blocks above, this yields a texture that owns its source,
    // so the data must come from Owned.
    png[12] = 'X';
    D3DTexture* broken = GR_D3D_CreateTextureFromImage(Owned(png), static_cast<uint32_t>(png.size()), &info);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->width, 1);
    EXPECT_NE(log.Text().find("an error occured"), std::string::npos);
    GR_D3D_FreeTexture(broken);
}

// Each test gets a fresh 16 × 16 frame whose units are pixels, with y growing downwards. Filtering
// and blending are off, so a drawn texel can be compared with its source colour bit for bit.
class TextureDrawTest : public ::testing::Test {
protected:
    GpuTestFrame frame{kSize, kSize};

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a
        // working frame.
        ASSERT_TRUE(frame.ok);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float s = 2.0f / kSize;
        // Maps pixels to clip space as x / 8 - 1 and 1 - y / 8: the corner (0, 0) goes to (-1, 1)
        // and (16, 16) to (1, -1). The shift sits in the last row, as for row vectors, and the
        // negative y scale puts row 0 at the top.
        const float projection[16] = {s, 0, 0, 0, 0, -s, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        GR_D3D_SetMatrix(MATRIX_WORLD, identity);
        GR_D3D_SetMatrix(MATRIX_VIEW, identity);
        GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
        GR_SetTextureInterpolation(false);
        g_RenderStateCache.SetRenderState(RS_BLENDENABLE, 0);
        GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    }

    // The texture's UV 0..u1 × 0..v1 over the whole target.
    static void Quad(D3DTexture* texture, float u1 = 1, float v1 = 1, float size = kSize)
    {
        // The strip order is top-left, top-right, bottom-left, bottom-right. White vertices leave
        // the texel colours unchanged, and depth 0.5 lies in front of the cleared 1.0. The flush
        // sends the quad at once, so callers may read the frame or free the texture straight
        // afterwards.
        auto* v = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, texture, 24, 4));
        v[0] = {0, 0, kWhite, 0, 0, 0.5f};
        v[1] = {u1, 0, kWhite, size, 0, 0.5f};
        v[2] = {0, v1, kWhite, 0, size, 0.5f};
        v[3] = {u1, v1, kWhite, size, size, 0.5f};
        GR_VertexBuilder_Flush();
    }

    // Fills an area in plain vertex colour, without a texture. The right and bottom edges are
    // exclusive: 0 to 8 covers pixels 0 to 7.
    static void Rect(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        auto* v = static_cast<V16*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, 16, 4));
        v[0] = {x0, y0, 0.5f, colour};
        v[1] = {x1, y0, 0.5f, colour};
        v[2] = {x0, y1, 0.5f, colour};
        v[3] = {x1, y1, 0.5f, colour};
        GR_VertexBuilder_Flush();
    }

    // Quadrant colours of the frame: top-left, top-right, bottom-left, bottom-right.
    std::vector<uint32_t> Quadrants() const
    {
        const std::vector<uint32_t> p = frame.Read();
        // Positions 4 and 12 lie well inside the halves 0 to 7 and 8 to 15, so a small shift at
        // the quadrant borders does not matter. The first sample is p[4 × 16 + 4].
        const int q = kSize / 4, r = kSize * 3 / 4;
        return {p[q * kSize + q], p[q * kSize + r], p[r * kSize + q], p[r * kSize + r]};
    }
};

TEST_F(TextureDrawTest, PixelsRawBlocksAndPngsSampleTheSameImage)
{
    // Stretched over the frame, each of the four texels covers 8 × 8 pixels, one quadrant. Every
    // source below must reproduce these same colours.
    const uint32_t image[4] = {kRed, kGreen, kBlue, kWhite};
    const std::vector<uint32_t> expected(image, image + 4);
    D3DTexture* fromPixels = GR_D3D_CreateTextureFromPixels(image, 2, 2, nullptr);
    Quad(fromPixels);
    EXPECT_EQ(Quadrants(), expected);

    D3DTexture* raw = GR_D3D_CreateTextureFromImage(Owned(RawBlock(2, 2, 0, image, 16)), 32, nullptr);
    Quad(raw);
    EXPECT_EQ(Quadrants(), expected);

    std::vector<uint8_t> rgba(16);
    std::memcpy(rgba.data(), image, 16);
    const std::vector<uint8_t> png = ImageFixtures::EncodeRgbaPng(2, 2, rgba);
    D3DTexture* fromPng = GR_D3D_CreateTextureFromImage(Owned(png), static_cast<uint32_t>(png.size()), nullptr);
    Quad(fromPng);
    EXPECT_EQ(Quadrants(), expected);

    // 16-bit pixels with an odd width: rows are two bytes per pixel apart.
    const uint16_t texels[6] = {0xF800, 0x07E0, 0x0000, 0x001F, 0xFFFF, 0x0000};
    // Each row is 3 × 2 = 6 bytes, so the second begins at texels[3], the blue one; rows padded to
    // 8 bytes would begin it at white instead. The total is 16 + 12 = 28.
    D3DTexture* raw16 = GR_D3D_CreateTextureFromImage(Owned(RawBlock(3, 2, 1, texels, 12)), 28, nullptr);
    // Two thirds of the width shows the first two columns and leaves out the black third. This
    // works only if the texture stays 3 texels wide and is not rounded up to 4.
    Quad(raw16, 2.0f / 3.0f, 1.0f);
    EXPECT_EQ(Quadrants(), expected);
    for (D3DTexture* t : {fromPixels, raw, fromPng, raw16}) GR_D3D_FreeTexture(t);
}

TEST_F(TextureDrawTest, BlockCompressedTextureSamples)
{
    // One BC1 block: colour 0 red, colour 1 blue, every index 1 (blue).
    uint32_t block[16] = {};
    const uint8_t bytes[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
    // The compressed block fills only 8 bytes, but the array keeps the 64 bytes of a 4 × 4 image
    // in 32-bit pixels. Each 0x55 is 01 01 01 01 in binary, four 2-bit indices of 1.
    std::memcpy(block, bytes, 8);
    D3DTexture* texture = GR_D3D_CreateTexture(4, 4, 0, 0, 1);
    GR_D3D_UpdateTexture(texture, 0, 4, 4, block);
    // GTEST_SKIP leaves the test at once, so the texture is freed before it.
    if (!GR_D3D_GetTextureView(texture)) {
        GR_D3D_FreeTexture(texture);
        GTEST_SKIP() << "no block-compressed formats on this driver";
    }
    Quad(texture);
    EXPECT_EQ(frame.Pixel(3, 3), kBlue);
    GR_D3D_FreeTexture(texture);
}

TEST_F(TextureDrawTest, RenderTargetIsDrawnIntoAndSampled)
{
    D3DTexture* target = GR_D3D_CreateTexture(kSize, kSize, 0, TEXTURE_OPTION_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    // The push keeps the frame's targets so that the pop can bring them back. Without the pop, the
    // Quad below would be drawn into the very texture it samples.
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, target));
    GR_D3D_Clear(kRed, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    Rect(0, 0, kSize / 2, kSize / 2, kGreen);
    GR_D3D_PopRenderTargets();
    const std::vector<uint32_t> read = ReadTexture(target);
    EXPECT_EQ(read[0], kGreen);
    // The last index is the bottom-right pixel, outside the 8 × 8 green corner, so it still shows
    // the clear colour.
    EXPECT_EQ(read[kSize * kSize - 1], kRed);
    Quad(target);
    EXPECT_EQ(Quadrants(), (std::vector<uint32_t>{kGreen, kRed, kRed, kRed}));
    EXPECT_TRUE(GR_D3D_FreeTexture(target));
}

// A lost device takes every texture and target with it: they come back from
// their kept pixels and sizes and draw as before, with the game's states.
TEST_F(TextureDrawTest, LostDeviceRebuildsTexturesAndTargets)
{
    const uint32_t image[4] = {kRed, kGreen, kBlue, kWhite};
    const std::vector<uint32_t> expected(image, image + 4);
    D3DTexture* texture = GR_D3D_CreateTextureFromPixels(image, 2, 2, nullptr);
    D3DTexture* target = GR_D3D_CreateTexture(kSize, kSize, 0, TEXTURE_OPTION_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    Quad(texture);
    ASSERT_EQ(Quadrants(), expected);
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, target));
    GR_D3D_Clear(kRed, 1.0f, 0, CLEAR_COLOUR);
    GR_D3D_PopRenderTargets();

    // The loss is handled across the frame change: the frame is ended and a new one started before
    // anything is drawn again.
    HGPU_SimulateDeviceRemoved();
    ASSERT_TRUE(End_Frame(true));
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    Quad(texture);  // blending stays off: the texels arrive unchanged
    EXPECT_EQ(Quadrants(), expected);
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, target));
    // The target was red before the loss and is now cleared to blue, so leftover content could not
    // pass for the new drawing. Its old picture is not expected to survive.
    GR_D3D_Clear(kBlue, 1.0f, 0, CLEAR_COLOUR);
    Rect(0, 0, kSize / 2, kSize / 2, kGreen);
    GR_D3D_PopRenderTargets();
    Quad(target);
    EXPECT_EQ(Quadrants(), (std::vector<uint32_t>{kGreen, kBlue, kBlue, kBlue}));
    GR_D3D_FreeTexture(texture);
    EXPECT_TRUE(GR_D3D_FreeTexture(target));
}

TEST_F(TextureDrawTest, FloatTargetsHoldOneChannel)
{
    for (const int format : {TEXTURE_FORMAT_TARGET_R16F, TEXTURE_FORMAT_TARGET_R32F}) {
        D3DTexture* target = GR_D3D_CreateTexture(4, 4, 0, TEXTURE_OPTION_RENDER_TARGET, format);
        GR_D3D_PushRenderTargets();
        GR_D3D_SetRenderTarget(0, target);
        // Only red is stored: green 128 and blue 255 are dropped and read back as 0, while the
        // missing alpha reads as 255. Index 5 below is pixel (1, 1) of the 4 × 4 target.
        GR_D3D_Clear(Rgba(255, 128, 255, 255), 1.0f, 0, CLEAR_COLOUR);
        GR_D3D_PopRenderTargets();
        ASSERT_NE(GR_D3D_GetTextureView(target), nullptr) << format;
        EXPECT_EQ(ReadTexture(target)[5], Rgba(255, 0, 0, 255)) << format;
        GR_D3D_FreeTexture(target);
    }
}

TEST_F(TextureDrawTest, MultisampledTargetResolvesWhenSampled)
{
    // The support value is a set of bits, and bit 4 stands for four samples.
    if (!(GR_D3D_MultisampleSupport & 4)) GTEST_SKIP() << "no 4× multisampling";
    // Set before the target exists, so that the device objects made for it take the sample count.
    GR_D3D_SetAntialias(4);
    D3DTexture* target = GR_D3D_CreateTexture(kSize, kSize, 0, TEXTURE_OPTION_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    GR_D3D_PushRenderTargets();
    GR_D3D_SetRenderTarget(0, target);
    ASSERT_NE(target->gpu, nullptr);
    EXPECT_NE(target->gpu->flags & TEXTURE_GPU_MULTISAMPLED, 0u);
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    // A diagonal edge: its pixels are partly covered.
    auto* v = static_cast<V16*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 16, 3));
    // The long edge runs along x + y = 16 and cuts each pixel (x, 15 - x) from corner to corner,
    // leaving it about half covered.
    v[0] = {0, 0, 0.5f, kWhite};
    v[1] = {kSize, 0, 0.5f, kWhite};
    v[2] = {0, kSize, 0.5f, kWhite};
    // The triangle has not been flushed by hand, so the pop must send it to this target before the
    // frame's targets return; otherwise the white pixel checked below would be missing.
    GR_D3D_PopRenderTargets();
    EXPECT_NE(target->gpu->flags & TEXTURE_GPU_RESOLVE_PENDING, 0u);
    const std::vector<uint32_t> read = ReadTexture(target);
    // The read has copied the samples into the plain texture and cleared the mark, so further
    // reads need no new resolve until something is drawn.
    EXPECT_EQ(target->gpu->flags & TEXTURE_GPU_RESOLVE_PENDING, 0u);
    EXPECT_EQ(read[1 * kSize + 1], kWhite);
    bool partial = false;
    for (int x = 0; x < kSize; ++x) {
        // Walks the diagonal from the bottom-left pixel to the top-right one. With a single
        // sample, each would be fully black or fully white; a value in between proves that samples
        // were averaged.
        const uint32_t red = read[static_cast<size_t>(kSize - 1 - x) * kSize + x] & 0xFF;
        partial = partial || (red > 0 && red < 255);
    }
    EXPECT_TRUE(partial);
    // Read while still bound, drawn into again, read again: the second read
    // sees the new drawing.
    GR_D3D_PushRenderTargets();
    GR_D3D_SetRenderTarget(0, target);
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(ReadTexture(target)[1 * kSize + 1], kBlack);
    Rect(0, 0, kSize, kSize, kGreen);
    // The previous read cleared the pending mark. Unless drawing sets it again, this one would
    // return the old black copy.
    EXPECT_EQ(ReadTexture(target)[1 * kSize + 1], kGreen);
    GR_D3D_PopRenderTargets();
    GR_D3D_FreeTexture(target);
}

TEST_F(TextureDrawTest, TargetStackDepthAndBindingRules)
{
    // The starting level is whatever the frame setup left, so the limit of 8 is checked as a sum.
    // The push that ends the loop is refused and adds no level, so it needs no pop.
    const int level = GR_D3D_GetRenderTargetLevel();
    int pushes = 0;
    while (GR_D3D_PushRenderTargets()) ++pushes;
    EXPECT_EQ(level + pushes, 8);  // a ninth level is refused
    for (int i = 0; i < pushes; ++i) GR_D3D_PopRenderTargets();
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), level);
    // Target slots run from 0 to 3, so 4 is the first one outside.
    EXPECT_FALSE(GR_D3D_SetRenderTarget(4, nullptr));

    // A texture that is a target of the current level above 0 is not bound.
    D3DTexture* target = GR_D3D_CreateTexture(kSize, kSize, 0, TEXTURE_OPTION_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    GR_D3D_PushRenderTargets();
    GR_D3D_SetRenderTarget(1, target);
    // The counter rises only when a stage really changes its texture, which makes it the evidence
    // for both ignored and repeated bindings.
    const int32_t switches = GR_D3D_TextureSwitchCount;
    GR_D3D_SetTexture(2, target);
    EXPECT_EQ(GR_D3D_TextureSwitchCount, switches);
    GR_D3D_SetRenderTarget(1, nullptr);
    GR_D3D_PopRenderTargets();
    GR_D3D_SetTexture(2, target);
    EXPECT_EQ(GR_D3D_TextureSwitchCount, switches + 1);
    GR_D3D_SetTexture(2, target);  // already bound
    EXPECT_EQ(GR_D3D_TextureSwitchCount, switches + 1);
    // Becoming a target unbinds it from the stage, and freeing it leaves white there.
    GR_D3D_PushRenderTargets();
    GR_D3D_SetRenderTarget(0, target);
    GR_D3D_PopRenderTargets();
    // Stage 2 held this same texture before it became a target. The count rises to switches + 2
    // only because that step emptied the stage; a stage left bound would have ignored this call.
    GR_D3D_SetTexture(2, target);
    EXPECT_EQ(GR_D3D_TextureSwitchCount, switches + 2);
    EXPECT_TRUE(GR_D3D_FreeTexture(target));
}

TEST_F(TextureDrawTest, TargetInUseIsNotFreedButTheFrameTargetIs)
{
    // The refused free below raises an error on purpose; with dialogs off it is only recorded, and
    // the run does not wait for a user.
    ShowErrorDialogs = false;
    D3DTexture* target = GR_D3D_CreateTexture(kSize, kSize, 0, TEXTURE_OPTION_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    GR_D3D_PushRenderTargets();
    GR_D3D_SetRenderTarget(0, target);
    EXPECT_FALSE(GR_D3D_FreeTexture(target));
    EXPECT_NE(std::string(ErrorLast_Get()).find("Cannot free this surface - call surface_reset_target before "
                                                "calling surface_free"),
              std::string::npos);
    // The refusal must leave the binding as it was. Once the pop takes the target out of use, the
    // same call succeeds.
    EXPECT_EQ(GR_D3D_GetRenderTarget(0), target);
    GR_D3D_PopRenderTargets();
    EXPECT_TRUE(GR_D3D_FreeTexture(target));

    // The frame's own target may go while it is target 0.
    ASSERT_EQ(GR_D3D_GetRenderTarget(0), GR_D3D_GetBackBufferTarget());
    // Recreating frees the old back buffer target while it is bound, which leaves slot 0 empty.
    // The new one is not bound by itself, so it has to be set before anything is drawn.
    GR_D3D_RecreateBackBufferTarget();
    EXPECT_EQ(GR_D3D_GetRenderTarget(0), nullptr);
    GR_D3D_SetRenderTarget(0, GR_D3D_GetBackBufferTarget());
    Rect(0, 0, kSize, kSize, kGreen);
    EXPECT_EQ(frame.Pixel(2, 2), kGreen);
}

TEST_F(TextureDrawTest, BuiltinImagesComeFromTheProgramTable)
{
    const uint32_t pixel = kGreen;
    const std::vector<uint8_t> raw = RawBlock(1, 1, 0, &pixel, 4);
    const std::vector<uint8_t> png = ImageFixtures::EncodeRgbaPng(1, 1, {255, 0, 0, 255});
    // The table starts with the entry count, followed by a size and an offset for each entry: 4 +
    // 2 × 8 = 20 bytes. The raw block is 20 bytes long, so the PNG behind it starts at 40.
    std::vector<uint8_t> table(4 + 16);
    // Looks up the table's address on each call, so it still works after the inserts below have
    // moved the storage.
    auto put = [&](size_t at, int32_t v) { std::memcpy(table.data() + at, &v, 4); };
    put(0, 2);
    put(4, static_cast<int32_t>(raw.size()));
    put(8, 20);
    put(12, static_cast<int32_t>(png.size()));
    put(16, static_cast<int32_t>(20 + raw.size()));
    table.insert(table.end(), raw.begin(), raw.end());
    table.insert(table.end(), png.begin(), png.end());
    ASSERT_TRUE(GR_D3D_SetBuiltinTextures(table.data(), static_cast<uint32_t>(table.size())));
    EXPECT_EQ(GR_D3D_BuiltinTextureCount(), 2);
    D3DTexture* first = GR_D3D_CreateBuiltinTexture(0);
    D3DTexture* second = GR_D3D_CreateBuiltinTexture(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(GR_D3D_CreateBuiltinTexture(2), nullptr);
    // The texture's source points into the table itself, so the table must outlive the textures
    // made from it.
    EXPECT_TRUE(GR_D3D_IsBuiltinTextureData(second->source));
    Quad(first);
    EXPECT_EQ(frame.Pixel(1, 1), kGreen);
    Quad(second);
    EXPECT_EQ(frame.Pixel(1, 1), kRed);
    // Freeing keeps the program's data (the table is not the memory manager's).
    GR_D3D_FreeTexture(first);
    GR_D3D_FreeTexture(second);
    // An entry outside the table refuses the whole table.
    put(16, static_cast<int32_t>(table.size()));
    EXPECT_FALSE(GR_D3D_SetBuiltinTextures(table.data(), static_cast<uint32_t>(table.size())));
    EXPECT_EQ(GR_D3D_BuiltinTextureCount(), 0);
    EXPECT_FALSE(GR_D3D_IsBuiltinTextureData(table.data()));
}

}  // namespace

}  // namespace QS_FILE_ID
