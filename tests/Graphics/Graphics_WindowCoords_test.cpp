// Window, view and room coordinates: the letterbox, the view mappings and
// the choice of view, with the layers above stood in by test hooks.
#include "Graphics/Graphics_WindowCoords.h"

#include <gtest/gtest.h>

#include <vector>

#include "GameData/GameHeader.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"

namespace QS_FILE_ID {

namespace {
// Checks how points travel between the window, a view's port and the room, using sizes chosen so
// that the expected numbers can be worked out by hand. Hooks replace the layers above: two report
// a size of 640 x 480, and one answers from this array whether a view is visible. The fixture sets
// the window sizes in globals, and a test then records view mappings before it asks for points.
// Window points first lose the letterbox offset and scale, then go through the chosen view's port.
bool g_Visible[GR_VIEW_MAPPINGS];

struct WindowCoordsTest : ::testing::Test {
    WindowCoordsHooks saved{};
    // These initialisers run when the fixture is built, before SetUp overwrites the globals, so
    // TearDown can restore the values found.
    int bw = GR_D3D_BackBufferWidth, bh = GR_D3D_BackBufferHeight;
    int cw = GR_Display_AreaWidth, ch = GR_Display_AreaHeight;
    bool keep = GR_D3D_KeepAspect, layers = LayerMode;

    void SetUp() override
    {
        saved = GR_WindowCoords_SetHooks(WindowCoordsHooks{
            [](int32_t* w, int32_t* h) {
                *w = 640;
                *h = 480;
                return true;
            },
            [](int32_t index) { return g_Visible[index]; },
            [](int32_t* w, int32_t* h, bool* inUse, float* sx, float* sy) {
                *w = 640;
                *h = 480;
                *inUse = true;
                *sx = *sy = 1;
            },
            nullptr});
        for (bool& v : g_Visible) v = true;
        GR_D3D_BackBufferWidth = GR_Display_AreaWidth = 1000;
        GR_D3D_BackBufferHeight = GR_Display_AreaHeight = 600;
        GR_D3D_KeepAspect = true;
        LayerMode = false;
        // Mappings outlive a test, and a leftover one would take points that should fall to the
        // room.
        GR_Window_ResetViewMappings();
    }
    void TearDown() override
    {
        GR_Window_ResetViewMappings();
        GR_WindowCoords_SetHooks(saved);
        GR_D3D_BackBufferWidth = bw;
        GR_D3D_BackBufferHeight = bh;
        GR_Display_AreaWidth = cw;
        GR_Display_AreaHeight = ch;
        GR_D3D_KeepAspect = keep;
        LayerMode = layers;
    }
    static void Map(int32_t x, int32_t y, int32_t* rx, int32_t* ry) { GR_Window_WindowToRoom(x, y, rx, ry); }
};

// The smaller scale wins. At 1000 x 600 that is 600 / 480 = 1.25, giving 800 x 600 with 100 free
// on either side. At 1000 x 1000 it is 1000 / 640 = 1.5625, giving a height of 750 with bands of
// 125.
TEST_F(WindowCoordsTest, TheSurfaceIsCentredInTheBackBuffer)
{
    int32_t l, t, r, b;
    GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{100, 0, 900, 600}));
    GR_D3D_BackBufferHeight = GR_Display_AreaHeight = 1000;  // too tall: bands above and below
    GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{0, 125, 1000, 875}));
    GR_D3D_KeepAspect = false;
    GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{0, 0, 1000, 1000}));
}

TEST_F(WindowCoordsTest, WindowPointsToTheRoom)
{
    struct Case {
        const char* name;
        int32_t x, y, roomX, roomY;
    };
    // No view drawn: the drawn 800 x 600 area covers the 640 x 480 room.
    const Case noViews[] = {
        {"the left margin is left of the room", 50, 300, -40, 240},
        {"the drawn area's corner", 100, 0, 0, 0},
        {"its middle", 500, 300, 320, 240},
    };
    for (const Case& c : noViews) {
        int32_t rx = 0, ry = 0;
        Map(c.x, c.y, &rx, &ry);
        EXPECT_EQ(rx, c.roomX) << c.name;
        EXPECT_EQ(ry, c.roomY) << c.name;
    }
    // View 0 shows (0, 0, 320, 240) over the whole surface; view 1
    // (1000, 1000, 160, 120) in its right half; view 2 draws into a surface.
    GR_Window_SetViewMapping(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, -1);
    GR_Window_SetViewMapping(1, 320, 0, 320, 480, 1000, 1000, 160, 120, 0, -1, -1);
    // Covers the whole port and has the highest index, so it would win every point below if views
    // drawn into a surface were not left out.
    GR_Window_SetViewMapping(2, 0, 0, 640, 480, 5000, 5000, 640, 480, 0, 7, -1);
    const Case views[] = {
        {"inside view 0 only", 180, 60, 32, 24},
        {"inside both: view 1 wins", 860, 300, 1144, 1060},
        {"outside every view: the lowest drawn one", 50, 300, -20, 120},
    };
    for (const Case& c : views) {
        int32_t rx = 0, ry = 0;
        Map(c.x, c.y, &rx, &ry);
        EXPECT_EQ(rx, c.roomX) << c.name;
        EXPECT_EQ(ry, c.roomY) << c.name;
    }
    EXPECT_EQ(GR_Window_ViewAtPoint(860, 300), 1);
    EXPECT_EQ(GR_Window_ViewAtPoint(180, 60), 0);
    // Outside the ports this lookup says -1, whereas the mapping to the room falls back to view 0
    // for the same point.
    EXPECT_EQ(GR_Window_ViewAtPoint(50, 300), -1);
    // Visibility is asked at the time of the lookup and is not stored with the mapping, so the
    // point falls through to view 0 at once.
    g_Visible[1] = false;  // hidden since the frame was drawn
    EXPECT_EQ(GR_Window_ViewAtPoint(860, 300), 0);
}

// The two directions use different limits, and 0.005 degrees lies between them. A very small angle
// therefore does not survive a round trip unchanged, while 90 degrees does.
TEST_F(WindowCoordsTest, AlmostUnrotatedViewsCountAsTurnedOnlyOneWay)
{
    GR_D3D_KeepAspect = false;
    GR_D3D_BackBufferWidth = GR_Display_AreaWidth = 640;
    GR_D3D_BackBufferHeight = GR_Display_AreaHeight = 480;
    // A view a hundred times the port, so that 0.005 degrees moves a corner by pixels.
    GR_Window_SetViewMapping(0, 0, 0, 640, 480, 0, 0, 64000, 48000, 0.005f, -1, -1);
    int32_t x = 0, y = 0;
    GR_Window_RoomToPort(0, 1040, 0, &x, &y);
    EXPECT_EQ(x, 10) << "below 0.01 degrees a room point is not turned";
    GR_Window_PortToRoom(0, 0, 0, &x, &y);
    // The corner is 32000 left of and 24000 above the view's centre. Turning it by 0.005 degrees
    // shifts it by about 2.1 across and 2.8 up, giving 2 and -3.
    EXPECT_EQ(x, 2) << "above 0.0001 degrees a window point is turned";
    EXPECT_EQ(y, -3);
    GR_Window_SetViewMapping(0, 0, 0, 640, 480, 0, 0, 640, 480, 90, -1, -1);
    GR_Window_PortToRoom(0, 320, 0, &x, &y);
    // The port's top middle is 240 above the centre (320, 240); a quarter turn puts it 240 to the
    // right, at x = 560.
    EXPECT_EQ(x, 560);
    EXPECT_EQ(y, 240);
    GR_Window_RoomToPort(0, 560, 240, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 0);
}

TEST_F(WindowCoordsTest, UnknownViewsAndDevicesGiveZero)
{
    // Device 0 gets a position other than zero, so a zero below comes from the refused index and
    // not from an idle mouse.
    IO_Input.deviceX[0] = 123;
    IO_Input.deviceY[0] = 45;
    EXPECT_EQ(GR_Window_DeviceMouseX(10), 0);
    EXPECT_EQ(GR_Window_DeviceMouseY(-1), 0);
    EXPECT_EQ(GR_Window_ViewMouseX(3), 0) << "view 3 was not drawn";
    EXPECT_EQ(GR_Window_ViewMouseX(40), 0);
    EXPECT_EQ(GR_Window_GetMouseX(), 123);
    // A zero width would be a divisor in the mapping, so such a port has to be rejected first.
    GR_Window_SetViewMapping(3, 0, 0, 0, 480, 0, 0, 640, 480, 0, -1, -1);
    EXPECT_EQ(GR_Window_ViewMouseY(3), 0) << "a port of no width maps nothing";
    // The fixture does not save the input state, so the test clears it by hand.
    IO_Input.deviceX[0] = IO_Input.deviceY[0] = 0;
}

// Setting replaces the top byte with 0xFF, and getting leaves it out: 0xAB123456 is stored as
// 0xFF123456 and read back as 0x123456.
TEST_F(WindowCoordsTest, WindowColourKeepsItsRgb)
{
    EXPECT_EQ(GR_Window_SetColour(0xAB123456u), 0xFF123456u);
    EXPECT_EQ(GR_Window_GetColour(), 0x123456u);
}
}  // namespace

}  // namespace QS_FILE_ID
