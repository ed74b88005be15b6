/*
 * Drives the HGPU_ calls on the Warp driver with no window and judges most results by reading
 * pixels back. The fixture gives a test its device and a 32x16 swap chain, then destroys the
 * device afterwards. Tests clear, upload or copy into textures and compare what ReadAll returns
 * with pixels built by Rgba. Others probe what has to be refused, such as oversized targets or
 * sample counts the device lacks. Textures a test creates are released by it; the back buffer is
 * not.
 */
#include "Host/Host_GPU.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

class HostGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, so
        // HGPU_DestroyDevice can be called with no device made.
        ASSERT_EQ(HGPU_CreateDevice(HGPU_Driver::Warp, nullptr), HGPU_OK);
        ASSERT_EQ(HGPU_CreateSwapChain(32, 16), HGPU_OK);
    }
    void TearDown() override { HGPU_DestroyDevice(); }

    // Rows are packed at w * 4 bytes, so pixel (x, y) lands at index y * w + x. The read is
    // checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    static std::vector<uint32_t> ReadAll(HGPU_Texture* texture)
    {
        const int w = HGPU_TextureWidth(texture), h = HGPU_TextureHeight(texture);
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
        EXPECT_TRUE(HGPU_ReadTexture(texture, 0, 0, w, h, pixels.data(), w * 4));
        return pixels;
    }
};

TEST_F(HostGpuTest, SoftwareDeviceNeedsNoDisplay)
{
    const HGPU_DeviceInfo* info = HGPU_GetDeviceInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->driver, HGPU_Driver::Warp);
    // Folds the version into one number: 3.3 gives 33, and 4.0 gives 40, which passes although its
    // minor is lower.
    EXPECT_GE(info->glMajor * 10 + info->glMinor, 33);
}

TEST_F(HostGpuTest, HardwareDeviceWithoutWindowFails)
{
    // The fixture's device has to go first, or HGPU_HasDevice could still see it below. TearDown
    // then destroys once more with no device.
    HGPU_DestroyDevice();
    EXPECT_NE(HGPU_CreateDevice(HGPU_Driver::Hardware, nullptr), HGPU_OK);
    EXPECT_FALSE(HGPU_HasDevice());
}

TEST_F(HostGpuTest, ClearReadsBackExactly)
{
    HGPU_Texture* back = HGPU_GetBackBuffer();
    // 128 / 255 lands on an exact 8-bit step, whereas 0.5 would scale to 127.5 and leave the
    // result to rounding.
    const float colour[4] = {1.0f, 0.0f, 128.0f / 255.0f, 1.0f};
    HGPU_ClearRenderTarget(back, colour);
    for (uint32_t pixel : ReadAll(back)) ASSERT_EQ(pixel, Rgba(255, 0, 128, 255));
}

TEST_F(HostGpuTest, UploadedRowsReadBackTopDown)
{
    HGPU_Texture* texture = HGPU_CreateTexture(2, 2, HGPU_Format::R8G8B8A8, HGPU_BIND_SHADER_RESOURCE, 1, nullptr);
    ASSERT_NE(texture, nullptr);
    const uint32_t pixels[4] = {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8), Rgba(9, 10, 11, 12), Rgba(13, 14, 15, 16)};
    HGPU_UpdateTexture(texture, 0, 0, 2, 2, pixels, 8);
    const std::vector<uint32_t> read = ReadAll(texture);
    EXPECT_EQ(read, std::vector<uint32_t>(pixels, pixels + 4));
    uint32_t one = 0;
    // Pixel (1, 1) is index 1 * 2 + 1 = 3; with the rows upside down it would be pixels[1].
    EXPECT_TRUE(HGPU_ReadTexture(texture, 1, 1, 1, 1, &one, 4));
    EXPECT_EQ(one, pixels[3]);
    EXPECT_FALSE(HGPU_ReadTexture(texture, 1, 1, 2, 1, &one, 8)) << "a rectangle past the edge is refused";
    HGPU_ReleaseTexture(texture);
}

// Render targets are stored in another channel order than sampled textures;
// what is read back, and what a copy between the two carries, stays RGBA.
TEST_F(HostGpuTest, TargetsAndTexturesKeepChannelOrderThroughUploadAndCopy)
{
    const uint32_t pixels[4] = {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8), Rgba(9, 10, 11, 12), Rgba(13, 14, 15, 16)};
    const std::vector<uint32_t> expected(pixels, pixels + 4);
    struct Case { const char* name; uint32_t bind; bool initialData; };
    const Case cases[] = {
        {"texture, uploaded", HGPU_BIND_SHADER_RESOURCE, false},
        {"texture, made with its pixels", HGPU_BIND_SHADER_RESOURCE, true},
        {"target, uploaded", HGPU_BIND_RENDER_TARGET | HGPU_BIND_SHADER_RESOURCE, false},
        {"target, made with its pixels", HGPU_BIND_RENDER_TARGET | HGPU_BIND_SHADER_RESOURCE, true},
    };
    std::vector<HGPU_Texture*> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGPU_Texture* texture = HGPU_CreateTexture(2, 2, HGPU_Format::R8G8B8A8, c.bind, 1, c.initialData ? pixels : nullptr);
        ASSERT_NE(texture, nullptr);
        if (!c.initialData) HGPU_UpdateTexture(texture, 0, 0, 2, 2, pixels, 8);
        EXPECT_EQ(ReadAll(texture), expected);
        made.push_back(texture);
    }
    // Each into each other (texture to target, target to texture, target to target).
    const float black[4] = {0, 0, 0, 0};
    for (HGPU_Texture* from : made)
        for (HGPU_Texture* to : made) {
            if (from == to) continue;
            // A target here already holds the expected pixels, so without this clear a copy that
            // did nothing would still pass.
            HGPU_ClearRenderTarget(to, black);
            HGPU_ResolveTexture(to, from);
            EXPECT_EQ(ReadAll(to), expected);
        }
    HGPU_Texture* back = HGPU_GetBackBuffer();
    HGPU_Texture* wide = HGPU_CreateTexture(32, 16, HGPU_Format::R8G8B8A8, HGPU_BIND_RENDER_TARGET, 1, nullptr);
    ASSERT_NE(wide, nullptr);
    std::vector<uint32_t> frame(32 * 16);
    // Red repeats after 256 pixels but green steps every 8, so all 512 pixels differ: pixel 44 has
    // red 44 and green 5, pixel 300 has red 44 and green 37. A shifted or flipped copy cannot
    // match.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = Rgba(static_cast<uint32_t>(i & 255), static_cast<uint32_t>((i >> 3) & 255), 200, 255);
    HGPU_UpdateTexture(wide, 0, 0, 32, 16, frame.data(), 32 * 4);
    HGPU_ResolveTexture(back, wide);
    EXPECT_EQ(ReadAll(back), frame) << "a target copied into the back buffer";
    HGPU_ReleaseTexture(wide);
    for (HGPU_Texture* texture : made) HGPU_ReleaseTexture(texture);
}

// Targets get their storage by their first use: until then a copy out of one
// carries what was cleared into it, into a target with or without storage,
// and one the driver cannot store is refused when it is made.
TEST_F(HostGpuTest, TargetsWithoutStorageYetCopyTheirClearAndOversizedOnesAreRefused)
{
    const uint32_t bind = HGPU_BIND_RENDER_TARGET | HGPU_BIND_SHADER_RESOURCE;
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    HGPU_Texture* cleared = HGPU_CreateTexture(4, 2, HGPU_Format::R8G8B8A8, bind, 1, nullptr);
    HGPU_Texture* untouched = HGPU_CreateTexture(4, 2, HGPU_Format::R8G8B8A8, bind, 1, nullptr);
    HGPU_Texture* stored = HGPU_CreateTexture(4, 2, HGPU_Format::R8G8B8A8, bind, 1, nullptr);
    HGPU_Texture* deferred = HGPU_CreateTexture(4, 2, HGPU_Format::R8G8B8A8, bind, 1, nullptr);
    ASSERT_TRUE(cleared && untouched && stored && deferred);
    HGPU_ClearRenderTarget(cleared, red);
    HGPU_ClearRenderTarget(stored, blue);
    // This read is the use that gives the target its storage before the copy. Reading deferred
    // early as well would lose the case of a copy into a target without storage.
    EXPECT_EQ(ReadAll(stored), std::vector<uint32_t>(8, Rgba(0, 0, 255, 255))) << "read: stored now";
    // This blue is still pending when red is copied in, and must not be applied over the copy
    // afterwards.
    HGPU_ClearRenderTarget(deferred, blue);
    HGPU_ResolveTexture(stored, cleared);
    HGPU_ResolveTexture(deferred, cleared);
    EXPECT_EQ(ReadAll(stored), std::vector<uint32_t>(8, Rgba(255, 0, 0, 255)));
    EXPECT_EQ(ReadAll(deferred), std::vector<uint32_t>(8, Rgba(255, 0, 0, 255)));
    HGPU_ResolveTexture(stored, untouched);
    EXPECT_EQ(ReadAll(stored), std::vector<uint32_t>(8, 0u)) << "a target never cleared holds zeros";
    EXPECT_EQ(ReadAll(cleared), std::vector<uint32_t>(8, Rgba(255, 0, 0, 255)));
    for (HGPU_Texture* texture : {cleared, untouched, stored, deferred}) HGPU_ReleaseTexture(texture);
    // 1 << 20 is 1048576 pixels wide, yet two rows at 4 bytes a pixel take only 8 MiB, so the
    // width is what is excessive, not the memory.
    EXPECT_EQ(HGPU_CreateTexture(1 << 20, 2, HGPU_Format::R8G8B8A8, bind, 1, nullptr), nullptr);
    EXPECT_EQ(HGPU_CreateTexture(1 << 20, 2, HGPU_Format::D24S8, HGPU_BIND_DEPTH_STENCIL, 1, nullptr), nullptr);
}

TEST_F(HostGpuTest, PresentWithoutWindowCountsAndReportsRemoval)
{
    EXPECT_EQ(HGPU_Present(0), HGPU_OK);
    EXPECT_EQ(HGPU_PresentCount(), 1u);
    HGPU_SimulateDeviceRemoved();
    EXPECT_EQ(HGPU_Present(0), HGPU_DEVICE_REMOVED);
    // The removal is reported by one present only; the next succeeds without the test making a new
    // device.
    EXPECT_EQ(HGPU_Present(0), HGPU_OK);
}

// A sample count has quality levels only where the device makes textures of
// the format at exactly that count (a driver would round a count it lacks up
// to one it has), and a texture asked for at another count is refused.
TEST_F(HostGpuTest, MultisampleLevelsAnswerOnlyTheCountsTheDeviceHas)
{
    int offered = 0;
    for (const HGPU_Format format : {HGPU_Format::R8G8B8A8, HGPU_Format::D24S8}) {
        const uint32_t bind = format == HGPU_Format::D24S8 ? HGPU_BIND_DEPTH_STENCIL : HGPU_BIND_RENDER_TARGET;
        EXPECT_EQ(HGPU_CheckMultisampleQualityLevels(format, 1), 1);
        for (int n = 2; n <= 16; ++n) {
            const int levels = HGPU_CheckMultisampleQualityLevels(format, n);
            // n & (n - 1) clears the lowest set bit, so only powers of two give 0 here: 6 & 5 is
            // 4, 8 & 7 is 0.
            if ((n & (n - 1)) != 0) EXPECT_EQ(levels, 0) << n << " samples";
            HGPU_Texture* texture = HGPU_CreateTexture(8, 8, format, bind, n, nullptr);
            EXPECT_EQ(texture != nullptr, levels == 1) << n << " samples";
            HGPU_ReleaseTexture(texture);
            offered += levels;
        }
    }
    // Without this, a device offering no multisample count and refusing every such texture would
    // pass the loop.
    EXPECT_GT(offered, 0);
    EXPECT_EQ(HGPU_CheckMultisampleQualityLevels(HGPU_Format::R8G8B8A8, 0), 0);
    EXPECT_EQ(HGPU_CheckMultisampleQualityLevels(HGPU_Format::R8G8B8A8, 1024), 0);
    EXPECT_EQ(HGPU_CheckMultisampleQualityLevels(HGPU_Format::BC1, 4), 0);
}

}  // namespace

}  // namespace QS_FILE_ID
