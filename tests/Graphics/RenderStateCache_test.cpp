// The render-state cache: dirty marks, the state stack, the legacy setters
// and the debugger dump. No device is needed: a flush only feeds the state
// manager's shadow.
#include "Graphics/RenderStateCache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Buffer/Buffer_Main.h"
#include "Graphics/StateManagerM.h"
#include "support/GameFiles.h"

namespace QS_FILE_ID {

namespace {

// The tests call the cache directly and through the GR_ setters, and both act on this one global
// object. SetUp clears the marks but leaves values and stack depth as they are, so a test that
// needs known defaults without relying on its starting point has to call Reset itself.
class RenderStateCacheTest : public ::testing::Test {
protected:
    RenderStateCache& cache = g_RenderStateCache;
    // The reset cache marks everything; tests start with nothing left to send.
    void SetUp() override { cache.Flush(); }
};

// Fog distances sit in the cache as the raw bits of a float. A cast would convert the number
// instead: 10.0f is kept as 0x41200000, which a cast would turn into 1092616192.0f.
float BitsToFloat(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST_F(RenderStateCacheTest, ResetMarksEverythingAndAFlushClearsTheMarks)
{
    cache.Reset();
    // All 64 bits are expected, although just 36 render states and 8 × 4 sampler slots are in use.
    EXPECT_EQ(cache.renderDirty, ~uint64_t{0});
    EXPECT_EQ(cache.samplerDirty, ~uint64_t{0});
    cache.Flush();
    EXPECT_EQ(cache.renderDirty, 0u);
    EXPECT_EQ(cache.samplerDirty, 0u);
}

TEST_F(RenderStateCacheTest, ChangingAStateAndBackBeforeAFlushLeavesNothingToSend)
{
    cache.SetRenderState(RS_SRCBLEND, 2);
    cache.SetSamplerState(3, SS_ADDRESSV, 1);
    // A render state's bit number is its index. A sampler state's bit is stage × 4 + state, so
    // stage 3 starts at bit 12.
    EXPECT_EQ(cache.renderDirty, uint64_t{1} << RS_SRCBLEND);
    EXPECT_EQ(cache.samplerDirty, uint64_t{1} << (3 * 4 + SS_ADDRESSV));
    // 5 and 0 are the values applied by the last flush. A mark therefore means "differs from what
    // was applied", not "was written", and going back removes it.
    cache.SetRenderState(RS_SRCBLEND, 5);
    cache.SetSamplerState(3, SS_ADDRESSV, 0);
    EXPECT_EQ(cache.renderDirty, 0u);
    EXPECT_EQ(cache.samplerDirty, 0u);
    // Out-of-range indices are ignored and read as 0.
    cache.SetRenderState(36, 9);
    cache.SetSamplerState(8, 0, 1);
    // State 4 of stage 0 would land in slot 4, which belongs to state 0 of stage 1, so the state
    // index needs its own range check besides the stage's.
    cache.SetSamplerState(0, 4, 1);
    EXPECT_EQ(cache.renderDirty, 0u);
    EXPECT_EQ(cache.samplerDirty, 0u);
    EXPECT_EQ(cache.GetRenderState(36), 0);
    EXPECT_EQ(cache.GetSamplerState(8, 0), 0);
}

TEST_F(RenderStateCacheTest, FullStackRefusesAndThirtyTwoPopsRestoreWhatWasCurrent)
{
    // Neither value is the default, so the final checks can tell a true restore from a reset.
    cache.SetRenderState(RS_CULLMODE, 1);
    cache.SetSamplerState(7, SS_MINFILTER, 1);
    // Each push stores the states as they were before the writes that follow it. Push number i
    // therefore keeps alpha reference i, from 0 to 31, while the current value ends at 32.
    for (int i = 0; i < 32; ++i) {
        cache.PushState();
        cache.SetRenderState(RS_ALPHAREF, i + 1);
        cache.SetRenderState(RS_CULLMODE, 2);
        cache.SetSamplerState(7, SS_MINFILTER, 0);
    }
    EXPECT_EQ(cache.Depth(), 32);
    {
        testgames::CapturedLog log;
        cache.PushState();
        EXPECT_EQ(log.Text(), "GPU state stack has run out of space\n");
    }
    EXPECT_EQ(cache.Depth(), 32);
    // The refused push stored nothing: the top entry still holds 31.
    cache.PopState();
    EXPECT_EQ(cache.GetRenderState(RS_ALPHAREF), 31);
    // One pop is already done, so 31 more reach the first entry, which was stored before the loop
    // changed anything.
    for (int i = 1; i < 32; ++i) cache.PopState();
    EXPECT_EQ(cache.Depth(), 0);
    EXPECT_EQ(cache.GetRenderState(RS_ALPHAREF), 0);
    EXPECT_EQ(cache.GetRenderState(RS_CULLMODE), 1);
    EXPECT_EQ(cache.GetSamplerState(7, SS_MINFILTER), 1);
}

TEST_F(RenderStateCacheTest, PopAtTheBottomLoadsTheBottomEntry)
{
    // Reset and Flush together make the defaults both current and applied, so the values and marks
    // checked below are exact.
    cache.Reset();
    cache.Flush();
    // Before any push the bottom entry holds the defaults, not zeros (all-zero
    // states would switch blending and colour writes off).
    GR_SetBlendMode(1);
    cache.SetRenderState(RS_COLORWRITEENABLE, 0);
    {
        testgames::CapturedLog log;
        cache.PopState();
        EXPECT_EQ(log.Text(), "Attempting to drop below bottom of GPU state stack\n");
    }
    EXPECT_EQ(cache.Depth(), 0);
    EXPECT_EQ(cache.GetRenderState(RS_COLORWRITEENABLE), 15);
    EXPECT_EQ(cache.GetRenderState(RS_DESTBLEND), 6);
    // The default mask has all 32 bits set, which reads as -1 in the signed value.
    EXPECT_EQ(cache.GetRenderState(RS_STENCILREADMASK), -1);
    // After a push it holds what that push stored, also once popped.
    GR_SetBlendMode(1);
    // The pop returns to depth 0 but leaves the pushed states, with blend factors 5 and 2, in the
    // bottom entry for the later pop to load.
    cache.PushState();
    cache.PopState();
    GR_SetBlendMode(3);
    cache.SetSamplerState(2, SS_MAGFILTER, 1);
    // This flush makes mode 3's factors 1 and 4 the applied ones. Without it the restored source
    // factor 5 would equal the default applied earlier, and the source states would get no mark.
    cache.Flush();
    cache.PopState();
    EXPECT_EQ(cache.Depth(), 0);
    EXPECT_EQ(cache.GetRenderState(RS_SRCBLEND), 5);
    EXPECT_EQ(cache.GetRenderState(RS_DESTBLEND), 2);
    EXPECT_EQ(cache.GetSamplerState(2, SS_MAGFILTER), 0);
    // Popped states that differ from the applied ones are marked again.
    EXPECT_EQ(cache.renderDirty, uint64_t{1} << RS_SRCBLEND | uint64_t{1} << RS_DESTBLEND |
                                     uint64_t{1} << RS_SRCBLENDALPHA | uint64_t{1} << RS_DESTBLENDALPHA);
    EXPECT_EQ(cache.samplerDirty, uint64_t{1} << (2 * 4 + SS_MAGFILTER));
}

TEST_F(RenderStateCacheTest, BlendModesSetBothPairs)
{
    // Modes outside 0 to 3 fall back to the normal pair 5 and 6. Mode 7 comes straight after mode
    // 3, so its result cannot be left over.
    const struct { int mode, src, dest; } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
    for (const auto& c : cases) {
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(cache.GetRenderState(RS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(cache.GetRenderState(RS_DESTBLEND), c.dest) << c.mode;
        EXPECT_EQ(cache.GetRenderState(RS_SRCBLENDALPHA), c.src) << c.mode;
        EXPECT_EQ(cache.GetRenderState(RS_DESTBLENDALPHA), c.dest) << c.mode;
    }
}

TEST_F(RenderStateCacheTest, LegacySettersWriteTheirStates)
{
    // Red, green, blue and alpha are bits 1, 2, 4 and 8, so red and blue give 1 + 4 = 5.
    GR_SetColourWriteEnable(true, false, true, false);
    EXPECT_EQ(cache.GetRenderState(RS_COLORWRITEENABLE), 5);
    GR_SetCulling(true);
    EXPECT_EQ(cache.GetRenderState(RS_CULLMODE), 2);
    GR_SetShading(false);
    EXPECT_EQ(cache.GetRenderState(RS_SHADEMODE), 1);
    GR_SetLighting(true);
    EXPECT_EQ(cache.GetRenderState(RS_LIGHTING), 1);
    GR_SetZWriteEnable(false);
    EXPECT_EQ(cache.GetRenderState(RS_ZWRITEENABLE), 0);
    GR_SetAlphaTestRef(77);
    EXPECT_EQ(GR_GetAlphaTestRef(), 77);
    // Without 3D mode hiding never switches the depth test on.
    GR_SetHidden(true);
    EXPECT_EQ(cache.GetRenderState(RS_ZTESTENABLE), 0);

    // The stored values run opposite to the flags: interpolation off stores 1, and repeat on
    // stores 0.
    GR_SetTextureInterpolation(false);
    GR_SetTextureRepeat(true);
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(cache.GetSamplerState(stage, SS_MAGFILTER), 1);
        EXPECT_EQ(cache.GetSamplerState(stage, SS_MINFILTER), 1);
        EXPECT_EQ(cache.GetSamplerState(stage, SS_ADDRESSU), 0);
        EXPECT_EQ(cache.GetSamplerState(stage, SS_ADDRESSV), 0);
    }
    EXPECT_FALSE(GR_GetTextureInterpolation());
    EXPECT_TRUE(GR_GetTextureRepeat());
    // The calls above have already left marks, so the refused stages 8 and -1 are checked against
    // a snapshot rather than zero.
    const uint64_t dirty = cache.samplerDirty;
    GR_SetTextureInterpolationExt(8, true);
    GR_SetTextureRepeatExt(-1, false);
    EXPECT_EQ(cache.samplerDirty, dirty);
    GR_SetTextureRepeatExt(3, false);
    EXPECT_EQ(cache.GetSamplerState(3, SS_ADDRESSU), 1);
    EXPECT_EQ(cache.GetSamplerState(2, SS_ADDRESSU), 0);
}

TEST_F(RenderStateCacheTest, FogKeepsItsValuesAndOffOnlyClearsTheSwitch)
{
    // The colour comes without alpha, and the setter fills the top byte with 0xFF.
    GR_SetFog(true, 0x123456, 70000, 10);
    EXPECT_EQ(cache.GetRenderState(RS_FOGENABLE), 1);
    EXPECT_EQ(cache.GetRenderState(RS_FOGVERTEXMODE), 3);
    EXPECT_EQ(static_cast<uint32_t>(cache.GetRenderState(RS_FOGCOLOR)), 0xFF123456u);
    // Distances are cut to 16 bits: 70000 wraps to 4464.
    EXPECT_EQ(BitsToFloat(cache.GetRenderState(RS_FOGSTART)), 4464.0f);
    EXPECT_EQ(BitsToFloat(cache.GetRenderState(RS_FOGEND)), 10.0f);
    // With fog off the cache keeps the earlier colour, while GR_LegacySettings takes over the new
    // colour and distances.
    GR_SetFog(false, 0xFF, 1, 2);
    EXPECT_EQ(cache.GetRenderState(RS_FOGENABLE), 0);
    EXPECT_EQ(static_cast<uint32_t>(cache.GetRenderState(RS_FOGCOLOR)), 0xFF123456u);
    EXPECT_EQ(GR_LegacySettings.fogColour, 0xFF0000FFu);
    EXPECT_EQ(GR_LegacySettings.fogEnd, 2);
}

TEST_F(RenderStateCacheTest, DebuggerDumpWritesStatesOneToThirtyFive)
{
    // This is state 35, the last one dumped; 2 differs from its default, so the final word proves
    // that current values are written.
    cache.SetRenderState(RS_DESTBLENDALPHA, 2);
    IBuffer buffer;
    EXPECT_EQ(cache.WriteToBuffer(&buffer), 35);
    ASSERT_EQ(buffer.UsedSize(), 35u * 4);
    // These are the values of states 1 to 9, which the test does not set itself. State 0 is not
    // dumped, so word i holds state i + 1.
    const int32_t expected[] = {0, 3, 2, 1, 0, 5, 6, 0, 4};
    for (size_t i = 0; i < sizeof expected / 4; ++i) {
        int32_t word;
        std::memcpy(&word, buffer.Data() + 4 * i, 4);
        EXPECT_EQ(word, expected[i]) << "state " << i + 1;
    }
    int32_t last;
    std::memcpy(&last, buffer.Data() + 34 * 4, 4);
    EXPECT_EQ(last, 2);
}

}  // namespace

}  // namespace QS_FILE_ID
