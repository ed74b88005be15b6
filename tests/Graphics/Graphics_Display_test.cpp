// The 2D view, visible bounds, culling rectangle, render area and frame
// read-back of the display, on the software device.
#include "Graphics/Graphics_Display.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Host/Host_Window.h"
#include "Graphics/TBitmap.h"
#include "Graphics/VertexBuilderM.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

TEST(ViewBoundsTest, UnturnedViewsGrowAndTurnedViewsTakeTheirBox)
{
    struct Case {
        float x, y, w, h, angle;
        ViewCullBounds expected;
    };
    // An unturned view rounds outwards: x -10.5 gives left -11, and right 53.5 gives 54. A turned
    // view takes the box around its centre, cut towards zero: at 45 degrees the half size is (640
    // + 480) / 2 * 0.7071 = 395.98, so left is 320 - 395.98 = -75.98, stored as -75. Even 0.0005
    // degrees counts as turned, since 99.998 becomes 99. A NaN edge becomes 0.
    const Case cases[] = {
        {0, 0, 640, 480, 0, {0, 0, 640, 480}},
        {0, 0, 640, 480, 180, {0, 0, 640, 480}},
        {0, 0, 640, 480, 45, {-75, -155, 715, 635}},
        {100, 50, 640, 480, 0.0005f, {99, 49, 740, 530}},
        {-10.5f, -20, 64, 64, 0, {-11, -20, 54, 44}},
        // Views of a damaged saved game: held to the int range, never undefined.
        {3e9f, -3e9f, 1e9f, 1, 0, {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
        {NAN, 0, 64, 64, 0, {0, 0, 0, 64}},
    };
    for (const Case& c : cases) {
        // The result is left in the global GR_ViewBounds, which each round overwrites.
        GR_CalcViewBounds(c.x, c.y, c.w, c.h, c.angle);
        EXPECT_EQ(GR_ViewBounds.left, c.expected.left) << c.angle;
        EXPECT_EQ(GR_ViewBounds.top, c.expected.top) << c.angle;
        EXPECT_EQ(GR_ViewBounds.right, c.expected.right) << c.angle;
        EXPECT_EQ(GR_ViewBounds.bottom, c.expected.bottom) << c.angle;
    }
}

// Sets up a 64 × 64 target with a view of the same size, so one room unit is one pixel unless a
// test changes the view, the port or the world matrix.
class ViewDisplayTest : public ::testing::Test {
protected:
    GpuTestFrame frame{64, 64};
    const uint32_t kBlack = Rgba(0, 0, 0, 255), kRed = Rgba(255, 0, 0, 255);

    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test draws
        // without a device.
        ASSERT_TRUE(frame.ok);
        // Red is the low byte of a draw colour and alpha the top one, so this value matches kRed.
        DrawColour = 0xFF0000FFu;
        DrawAlpha = 255;
        GR_D3D_SetView(0, 0, 64, 64, 0);
        GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    }
    void TearDown() override
    {
        // Waiting vertices are sent while the colour, the matrix and the device they were drawn
        // with are still in place.
        GR_VertexBuilder_Flush();
        DrawColour = 0xFF000000u;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The world matrix outlives a test; the culling test, for one, ends with a scale of 2.
        GR_D3D_SetMatrix(MATRIX_WORLD, identity);
    }
};

TEST_F(ViewDisplayTest, ViewTurnedBy90ShowsTheRoomTurnedCounterClockwise)
{
    GR_D3D_SetView(0, 0, 64, 64, 90);
    // At 90 degrees the room point (x, y) appears at about (y, 64 - x), so (4, 5) inside this
    // rectangle lands at (5, 60).
    GR_Draw_Rectangle(0, 0, 9, 9, false);  // the room's top-left corner
    EXPECT_EQ(frame.Pixel(5, 60), kRed) << "lands bottom-left";
    EXPECT_EQ(frame.Pixel(5, 5), kBlack);
    EXPECT_EQ(frame.Pixel(60, 60), kBlack);
    const RendererViewRectangle view = GR_D3D_GetView();
    EXPECT_EQ(view.angle, 90.0f);
}

TEST_F(ViewDisplayTest, PortSmallerThanTheWindowScalesTheView)
{
    // A port of 32 pixels showing 64 units halves everything and moves it right by 32. The
    // rectangle spans 0 to 20 in the room, so it fills x 32 to 42 and y 0 to 10. Row 14 would be
    // red at full size.
    GR_D3D_SetViewport(32, 0, 32, 32);
    GR_D3D_SetView(0, 0, 64, 64, 0);
    GR_Draw_Rectangle(0, 0, 19, 19, false);
    EXPECT_EQ(frame.Pixel(36, 4), kRed);
    EXPECT_EQ(frame.Pixel(4, 4), kBlack) << "outside the port";
    EXPECT_EQ(frame.Pixel(36, 14), kBlack) << "half size";
    GR_D3D_SetViewport(0, 0, 64, 64);
}

TEST_F(ViewDisplayTest, ThreeDModeWithPerspectiveFillsTheScreenAtDepthZero)
{
    GR_3D_SetMode(true);
    GR_D3D_SetView(0, 0, 64, 64, 0);
    EXPECT_TRUE(GR_3D_Projection.perspective);
    // The right and bottom edges reach one unit further, to 63, so pixel 62 is covered. Hits near
    // two opposite corners show that perspective leaves points at depth 0 where the flat view puts
    // them.
    GR_Draw_Rectangle(-1, -1, 62, 62, false);  // the whole view at z 0
    EXPECT_EQ(frame.Pixel(1, 1), kRed);
    EXPECT_EQ(frame.Pixel(62, 62), kRed);
    GR_3D_SetMode(false);
    GR_D3D_SetView(0, 0, 64, 64, 0);
    EXPECT_FALSE(GR_3D_Projection.perspective);
}

TEST_F(ViewDisplayTest, CullRectangleFollowsTheWorldMatrixWhenStale)
{
    GR_D3D_SetView(0, 0, 64, 64, 0);
    // Recomputes the rectangle and clears the stale mark. Setting a transform only raises the
    // mark, so a caller has to update before it reads the bounds.
    GR_UpdateCullRect();
    EXPECT_FALSE(GR_CullRect.stale);
    EXPECT_EQ(GR_CullRect.minX, 0);
    EXPECT_EQ(GR_CullRect.maxY, 64);
    // The rectangle is the view taken back through the world matrix: 0 - 100 = -100 to 64 - 100 =
    // -36 across, and 0 - 50 = -50 to 64 - 50 = 14 down.
    GR_3D_TransformSetTranslation(100, 50, 0);
    EXPECT_TRUE(GR_CullRect.stale);
    GR_UpdateCullRect();
    EXPECT_EQ(GR_CullRect.minX, -100);
    EXPECT_EQ(GR_CullRect.minY, -50);
    EXPECT_EQ(GR_CullRect.maxX, -36);
    EXPECT_EQ(GR_CullRect.maxY, 14);
    // A scale of 2 halves the world area seen.
    GR_3D_TransformSetScaling(2, 2, 1);
    GR_UpdateCullRect();
    EXPECT_EQ(GR_CullRect.maxX, 32);
}

TEST_F(ViewDisplayTest, BackBufferSizeChangesOnlyWhenItDiffersAndStaysInTheDisplayArea)
{
    const int areaWidth = GR_Display_AreaWidth, areaHeight = GR_Display_AreaHeight;
    // The display area caps the back buffer, so the height of 100 asked for below comes out as 64.
    GR_Display_AreaWidth = GR_Display_AreaHeight = 64;
    GR_D3D_SetBackBufferSize(64, 64);
    // An odd viewport serves as a marker: had the next call reset it despite the equal size, its
    // width would read 64.
    GR_D3D_SetViewport(1, 2, 3, 4);
    GR_D3D_SetBackBufferSize(64, 64);
    int x, y, w, h;
    GR_D3D_GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 3) << "unchanged size leaves the viewport";
    GR_D3D_SetBackBufferSize(32, 100);
    GR_D3D_GetViewport(&x, &y, &w, &h);
    // A real change of size spreads the viewport over the whole new buffer, and the view follows
    // it too.
    EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{0, 0, 32, 64}));
    GR_D3D_GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(GR_D3D_GetView().width, 32.0f);
    // The size goes back while the area is still 64, and only then are the saved area limits
    // restored.
    GR_D3D_SetBackBufferSize(64, 64);
    GR_Display_AreaWidth = areaWidth;
    GR_Display_AreaHeight = areaHeight;
}

TEST_F(ViewDisplayTest, PixelsAndBitmapsComeFromTheFrame)
{
    GR_Draw_Rectangle(9, 9, 19, 19, false);  // covers 9..20
    GR_D3D_SetBackBufferSize(64, 64);
    EXPECT_EQ(GR_D3D_GetPixel(10, 10), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(30, 30), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(64, 0), 0u) << "outside the frame";
    GR_D3D_SetView(0, 0, 64, 64, 0);
    // The bitmap starts at (8, 8), and only 64 - 8 = 56 of the 100 rows asked for are visible.
    TBitmap* bitmap = GR_ScreenToBitmap(8, 8, 4, 100);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 4);
    EXPECT_EQ(bitmap->GetHeight(), 56) << "cut to the visible bounds";
    uint8_t* row = nullptr;
    int32_t stride = 0;
    // Rows count from the top, so row 2 is frame row 10. Its first pixel is at x 8, just left of
    // the rectangle, and its second at x 9, the first red one.
    bitmap->GetScanLine(2, &row, &stride);
    ASSERT_NE(row, nullptr);
    // Bitmap rows hold the bytes blue, green, red, alpha: red reads 0xAARRGGBB.
    uint32_t pixels[4];
    std::memcpy(pixels, row, sizeof pixels);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[1], 0xFFFF0000u);
    // The returned bitmap belongs to the caller.
    delete bitmap;
    EXPECT_EQ(GR_ScreenToBitmap(70, 0, 4, 4), nullptr) << "x beyond the visible width";
    EXPECT_EQ(GR_ScreenToBitmap(0, 0, 0, 4), nullptr);
}

// Full screen and back on the dummy video driver, through the reset the
// frame loop makes after a mode change.
class DisplayModeTest : public ::testing::Test {
protected:
    // No GpuTestFrame cleans up here, so this test undoes its own start-up: the device goes before
    // the window it draws to, then the options, sizes and countdown that would outlive the test
    // are set back.
    void TearDown() override
    {
        GR_D3D_ReleaseAll();
        GR_D3D_DestroyDevice();
        GR_Window_Destroy(GR_Window_Handle);
        Option_WindowSettings = WindowOptions{};
        GR_Window_FullScreen = false;
        GR_D3D_FullScreen = false;
        GR_Display_AreaWidth = GR_Display_AreaHeight = 0;
        GR_WindowedWidth = GR_WindowedHeight = 0;
        // A size left pending could otherwise be applied by a reset in a later test.
        GR_D3D_ForgetPendingWindowSize();
        DeviceResetCountdown = 0;
    }
};

TEST_F(DisplayModeTest, FullScreenAndBackReturnsToTheWindowedSize)
{
    GR_Window_Create(320, 240);
    ASSERT_NE(GR_Window_Handle, nullptr);
    ASSERT_TRUE(GR_D3D_Init(GR_Window_Handle, 320, 240, 0));
    int screenWidth = 0, screenHeight = 0;
    // The full screen size depends on the video driver, so the expected value is asked for and not
    // written as a number.
    HostWindow_GetDesktopSize(&screenWidth, &screenHeight);
    // The switch changes the window; the back buffer takes the new size in the reset that follows.
    Win32Window_SetFullscreen(true);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(GR_D3D_BackBufferWidth, screenWidth);
    EXPECT_EQ(GR_D3D_BackBufferHeight, screenHeight);
    int w = 0, h = 0;
    GR_D3D_GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, screenWidth);
    Win32Window_SetFullscreen(false);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(GR_D3D_BackBufferWidth, 320);
    EXPECT_EQ(GR_D3D_BackBufferHeight, 240);
    EXPECT_EQ(Win32Window_GetClientWidth(), 320);
    EXPECT_EQ(Win32Window_GetClientHeight(), 240);
    EXPECT_EQ(GR_PendingWindowWidth, -1) << "the pending size is used up";
    // A pending size from the window built-ins is applied, then the view follows it.
    Win32Window_SetSize(200, 100);
    GR_D3D_ApplyWindowSize();
    EXPECT_EQ(Win32Window_GetClientWidth(), 200);
    ASSERT_TRUE(GR_D3D_Reset());
    GR_D3D_GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(GR_D3D_GetView().width, 200.0f);
}

}  // namespace

}  // namespace QS_FILE_ID
