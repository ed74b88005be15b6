/*
 * Checks the debug overlay's parts in turn: the timing markers, the frame-rate statistics, the tap
 * sequence, the text metrics, and finally the drawn bars and panel, read back as pixels. Much of
 * the state is global (flags, statistics, markers, mouse input), so the fixture resets the flags
 * and statistics around each test, and the tests that change the clock or the mouse button put
 * them back themselves. Where times must be exact, a hand-driven clock replaces the real one
 * between Timing_SetClock calls.
 */
#include "Debug/DebugOverlay.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Base/Timing.h"
#include "Graphics/DebugText.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/VertexBuilderM.h"
#include "IO/IO_Main.h"
#include "Options/Options_Runner.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {
// Starts the statistics from nothing, because the minimum, maximum and average depend on how many
// frames were counted before, and another test's frames would shift the point where they begin.
struct OverlayTest : ::testing::Test {
    void SetUp() override
    {
        DebugFrameRate = FrameRateStats{};
        DrawnFrameCount = 0;
        DebugFlags = 0;
    }
    void TearDown() override { DebugFlags = 0; }
};

// Each entry is a column, a row and a tolerance in cells. In a 100 x 100 window a tap at 45, 15
// falls in cell 4, 1 and matches the second entry, which allows no deviation.
constexpr TapEntry kSequence[] = {{2, 7, 1}, {4, 1, 0}, {8, 3, 1}};

// A clock that stands still until a test advances it, counted in nanoseconds: 15 ms adds 15000000.
uint64_t s_clockNanoseconds = 0;
uint64_t ClockNow() { return s_clockNanoseconds; }
void AdvanceClock(int milliseconds) { s_clockNanoseconds += static_cast<uint64_t>(milliseconds) * 1000000; }
}  // namespace

TEST_F(OverlayTest, AFrameKeepsTheFirst1024MarkersWithTotalFirstAndPopsOnlyOpenOnes)
{
    Timing_Reset();
    // Timing_Reset has already opened Total as marker 0, so of these 1100 pushes the first 1023
    // are kept.
    for (int i = 0; i < 1100; ++i) Timing_Push(0xFF00FF00u, "Many");
    EXPECT_EQ(Timing_MarkerCount(), TIMING_MARKER_LIMIT);
    EXPECT_STREQ(Timing_Markers()[0].name, "Total");
    EXPECT_EQ(Timing_Markers()[0].colour, 0xFF000080u);

    // The clock in use before is returned and must be set again before the test ends, or later
    // tests would read a clock that stands still.
    const TimingClock real = Timing_SetClock({ClockNow, nullptr});
    s_clockNanoseconds = real.nanoseconds();
    Timing_Reset();
    Timing_Push(1, "inner");
    AdvanceClock(2);
    Timing_Pop();
    // A copy, so the checks further down compare against the times as they stood after the first
    // pop.
    const TimingMarker inner = Timing_Markers()[1];
    // Marker times are in microseconds: the 2 ms advanced give 2000.
    EXPECT_EQ(inner.end - inner.start, 2000u);
    EXPECT_EQ(Timing_Markers()[0].end, Timing_Markers()[0].start) << "Total is still open";
    AdvanceClock(1);
    // With inner closed, this pop closes Total, 1 ms later and so 1000 past inner's end.
    Timing_Pop();
    EXPECT_EQ(Timing_Markers()[0].end, inner.end + 1000);
    AdvanceClock(1);
    Timing_Pop();  // none open: nothing changes
    Timing_SetClock(real);
    EXPECT_EQ(Timing_Markers()[0].end, inner.end + 1000);
    EXPECT_EQ(Timing_Markers()[1].end, inner.end);
    EXPECT_EQ(Timing_MarkerCount(), 2);
}

TEST_F(OverlayTest, TheRateAddsThePresentTimeAndStatisticsStartAfterAHundredFrames)
{
    EXPECT_EQ(DebugOverlay_CountFrame(16666, 0), 60);
    // 1000000 / (16666 + 1000) is 56.6, truncated to 56.
    EXPECT_EQ(DebugOverlay_CountFrame(16666, 1000), 56);
    EXPECT_NEAR(DebugFrameRate.real, 60.0f, 0.01f) << "the real rate leaves the present time out";
    EXPECT_GT(DebugOverlay_CountFrame(0, 0), 0) << "a frame of no measured time is counted, not divided by";
    // DrawnFrameCount is 3 after the calls above, so this adds 98 frames and brings the count to
    // 101. The minimum and maximum must still hold their starting extremes.
    for (int i = DrawnFrameCount; i <= 100; ++i) DebugOverlay_CountFrame(10000, 0);
    EXPECT_EQ(DebugFrameRate.minimum, 2147483647);
    EXPECT_EQ(DebugFrameRate.maximum, -2147483647 - 1);
    DebugOverlay_CountFrame(20000, 0);  // the 102nd frame is the first considered
    EXPECT_EQ(DebugFrameRate.minimum, 50);
    EXPECT_EQ(DebugFrameRate.maximum, 50);
    EXPECT_EQ(DebugFrameRate.average, 50) << "the average of the one frame counted";
    DebugOverlay_CountFrame(10000, 0);
    DebugOverlay_CountFrame(10000, 0);
    EXPECT_EQ(DebugFrameRate.minimum, 50);
    EXPECT_EQ(DebugFrameRate.maximum, 100);
    EXPECT_EQ(DebugFrameRate.average, 83) << "(50 + 100 + 100) / 3, truncated";
}

TEST_F(OverlayTest, TapsFollowTheSequenceAMissRestartsAndOffGridTapsAreIgnored)
{
    // A 100 x 100 window: a cell is 10 units.
    int32_t position = 0;
    EXPECT_FALSE(DebugOverlay_Tap(&position, kSequence, 3, 25, 75, 100, 100));
    EXPECT_EQ(position, 1);
    // x 150 would be column 15, beyond the ten columns of the grid.
    EXPECT_FALSE(DebugOverlay_Tap(&position, kSequence, 3, 150, 15, 100, 100));
    EXPECT_EQ(position, 1) << "off the grid: neither advanced nor reset";
    EXPECT_FALSE(DebugOverlay_Tap(&position, kSequence, 3, 25, 75, 100, 100));
    EXPECT_EQ(position, 0) << "a miss resets even when it matches the first entry";
    // Cell 3, 6 is one off the first entry's 2, 7 in both directions, which its tolerance of 1
    // accepts.
    EXPECT_FALSE(DebugOverlay_Tap(&position, kSequence, 3, 35, 65, 100, 100));  // within tolerance 1
    EXPECT_FALSE(DebugOverlay_Tap(&position, kSequence, 3, 45, 15, 100, 100));
    // Completing the sequence returns true and sets the position back to 0, ready for another
    // round.
    EXPECT_TRUE(DebugOverlay_Tap(&position, kSequence, 3, 89, 39, 100, 100));
    EXPECT_EQ(position, 0);
}

TEST_F(OverlayTest, TabsMoveThePenToTheNextMultipleOf64)
{
    EXPECT_EQ(DebugText_TabStop(70), 128);
    EXPECT_EQ(DebugText_TabStop(64), 64);
    EXPECT_EQ(DebugText_TabStop(0), 0);
    // The second argument limits how many characters are measured; a limit beyond the end of the
    // text measures all of it.
    EXPECT_EQ(DebugText_Width("AB", 1), DebugText_Width("A", 10));
}

TEST_F(OverlayTest, TheBarsShowEachMarkerInItsColourOverTheEarlierOnes)
{
    GpuTestFrame frame(256, 64);
    // Checked before the clock is replaced, so leaving here cannot leave the test's clock in
    // place.
    ASSERT_TRUE(frame.ok);
    GR_Display_AreaWidth = 256;
    GR_Display_AreaHeight = 64;
    DebugFlags = 0x02;
    // The markers read the test's clock: the frame's times are exact.
    const TimingClock real = Timing_SetClock({ClockNow, nullptr});
    s_clockNanoseconds = real.nanoseconds();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR);
    Timing_Reset();
    AdvanceClock(15);
    Timing_Push(0xFF00FF00u, "Update");
    AdvanceClock(15);
    Timing_Pop();
    AdvanceClock(5);
    // Total is still open here, so its bar reaches the clock's present reading of 35 ms. The real
    // clock may return only after this draw.
    DebugOverlay_Draw();
    Timing_SetClock(real);
    // 66.67 ms across 256 pixels: the update from 15 ms to 30 ms, the frame's end at 35 ms.
    const int updateStart = 57, updateEnd = 115, totalEnd = 134;
    const std::vector<uint32_t> pixels = frame.Read();
    auto pixel = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 256 + x]; };
    EXPECT_TRUE(Near(pixel(updateStart / 2, 18), 0xFF000080u, 2)) << std::hex << pixel(updateStart / 2, 18);
    EXPECT_TRUE(Near(pixel((updateStart + updateEnd) / 2, 18), 0xFF00FF00u, 2));
    EXPECT_TRUE(Near(pixel(totalEnd - 2, 18), 0xFF000080u, 2)) << "the frame's own bar after the update's";
    EXPECT_TRUE(Near(pixel(totalEnd + 4, 18), 0xFF000000u, 2)) << "nothing after the frame's end";
    // A tick at three quarters: the line on pixel edge 192 lights one of its two columns.
    EXPECT_TRUE(Near(pixel(191, 9), 0xFFFFFFFFu, 2) || Near(pixel(192, 9), 0xFFFFFFFFu, 2))
        << std::hex << pixel(191, 9) << " " << pixel(192, 9) << " " << pixel(192, 12) << " " << pixel(191, 12);
    EXPECT_TRUE(Near(pixel(224, 9), 0xFF000000u, 2));
    EXPECT_TRUE(Near(pixel(128, 40), 0xFF000000u, 2)) << "the bars end at 20";
    // The rate line's white glyphs above the bars, from the overlay font.
    int lit = 0;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 60; ++x) lit += Near(pixel(x, y), 0xFFFFFFFFu, 8) ? 1 : 0;
    }
    EXPECT_GT(lit, 10);
}

TEST_F(OverlayTest, ThePanelSwitchesAnswerReleasesInsideThemAndCloseShutsThePanel)
{
    GpuTestFrame frame(320, 120);
    ASSERT_TRUE(frame.ok);
    GR_Display_AreaWidth = 320;
    GR_Display_AreaHeight = 120;
    struct Release {
        int32_t x, y;
        uint32_t flagsAfter;
    };
    // The order matters, as each release starts from the flags the one before left. CLOSE takes
    // 0x19 to 0x10: it clears 0x01 (the panel) and 0x08 (the expansion) and leaves AUDIO on.
    const Release releases[] = {
        {11, 11, 0x0B},   // FPS on
        {10, 31, 0x0B},   // x 10 is not inside the AUDIO switch
        {11, 31, 0x1B},   // AUDIO on
        {73, 25, 0x19},   // FPS off at the switch's far corner
        {250, 85, 0x10},  // CLOSE: panel and expansion go
    };
    DebugFlags = 0x09;
    for (const Release& r : releases) {
        // Names the release in a failure message: 73, 25 shows as 73025.
        SCOPED_TRACE(r.x * 1000 + r.y);
        IO_Input.mouseX = r.x;
        IO_Input.mouseY = r.y;
        IO_Input.buttonReleased[0] = 1;
        GR_D3D_Clear(0xFFFFFFFFu, 1.0f, 0, CLEAR_COLOUR);
        DebugOverlay_Draw();
        EXPECT_EQ(DebugFlags, r.flagsAfter);
        // The panel darkens the window's top 100 rows to a quarter.
        const uint32_t inside = frame.Pixel(300, 60) & 0xFFFFFFu, below = frame.Pixel(300, 110) & 0xFFFFFFu;
        // The flags are read after the draw, so the draw that handles CLOSE must already leave the
        // window undarkened. A quarter of 0xFF is 0x3F.
        EXPECT_TRUE(Near(inside, (DebugFlags & 0x01) ? 0x3F3F3Fu : 0xFFFFFFu, 3)) << std::hex << inside;
        EXPECT_EQ(below, 0xFFFFFFu);
    }
    // The input state is global; a release left set would reach later draws.
    IO_Input.buttonReleased[0] = 0;
}

}  // namespace QS_FILE_ID
