// The device and the frame protocol on the software device.
#include "Host/Host_Dialog.h"
#include "Graphics/Graphics_DisplayM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Graphics/Graphics_Window.h"
#include "Host/Host_GPU.h"
#include "Host/Host_Window.h"
#include "IO/IO_Dialog.h"
#include "support/GpuTestFrame.h"
#include "Runner/Run_Main.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"

namespace QS_FILE_ID {

namespace {

// Copies the whole back buffer into a tightly packed vector, w * 4 bytes to a row, so pixel (x, y)
// is at y * w + x. A failed read is recorded as a test failure, but the vector is still returned,
// filled with zeros.
std::vector<uint32_t> ReadBackBuffer()
{
    HGPU_Texture* back = HGPU_GetBackBuffer();
    const int w = HGPU_TextureWidth(back), h = HGPU_TextureHeight(back);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    EXPECT_TRUE(HGPU_ReadTexture(back, 0, 0, w, h, pixels.data(), w * 4));
    return pixels;
}

TEST(DisplayTest, NoDeviceIsReportedAndEndsStartUp)
{
    // The refusal is a switch outside the test, so it is turned off again before the first
    // expectation; later tests need to create devices.
    HGPU_RefuseDeviceCreation(true);
    const bool started = GR_D3D_Init(nullptr, 32, 32, 0);
    HGPU_RefuseDeviceCreation(false);
    EXPECT_FALSE(started);
    // The 58 characters compared are exactly the literal's length, so whatever follows "at line"
    // in the message does not matter to the test.
    EXPECT_EQ(std::strncmp(Host_HeadlessDialog().LastText().c_str(), "Win32 function failed: HRESULT: 0x80004005\n\nCall:  at line", 58), 0)
        << Host_HeadlessDialog().LastText().c_str();
    // With no device, both ends of the frame protocol have to answer false.
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    GR_D3D_ReleaseAll();
    GR_D3D_DestroyDevice();
}

TEST(DisplayTest, NoSwapChainEndsStartUpWithItsMessage)
{
    // The record is emptied first, so the count of 1 below can only come from this start-up.
    Host_HeadlessDialog().ResetRecord();
    const bool started = GR_D3D_Init(nullptr, 0, 32, 0);  // no back buffer of width 0
    EXPECT_FALSE(started);
    EXPECT_EQ(Host_HeadlessDialog().ShowCount(), 1);
    EXPECT_NE(Host_HeadlessDialog().LastText().find("CreateSwapChain"), std::string::npos)
        << Host_HeadlessDialog().LastText();
    // The teardown runs after a failed start as well, with the resources released before the
    // device.
    GR_D3D_ReleaseAll();
    GR_D3D_DestroyDevice();
}

TEST(DisplayTest, PresentedFrameCarriesTheClearColour)
{
    // The helper hands over a frame that is already open, which is why End_Frame follows without a
    // Start_Frame. The test opens a new one at its end to leave the same state behind.
    GpuTestFrame frame(48, 32);
    ASSERT_TRUE(frame.ok);
    EXPECT_EQ(GR_D3D_BackBufferWidth, 48);
    EXPECT_EQ(GR_D3D_BackBufferHeight, 32);
    const uint64_t presents = HGPU_PresentCount();
    // The three colour bytes all differ, so a swap of channels on the way to the back buffer would
    // show.
    GR_D3D_Clear(0xFF336699u, 1.0f, 0, CLEAR_COLOUR);
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(HGPU_PresentCount(), presents + 1);
    for (uint32_t pixel : ReadBackBuffer()) ASSERT_EQ(pixel, 0xFF336699u);

    // A frame ended without presenting leaves the shown frame alone.
    ASSERT_TRUE(Start_Frame());
    // This clear reaches only the frame target. The back buffer, read below, still holds the
    // colour of the last presented frame.
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, CLEAR_COLOUR);
    ASSERT_TRUE(End_Frame(false));
    EXPECT_EQ(HGPU_PresentCount(), presents + 1);
    EXPECT_EQ(ReadBackBuffer()[0], 0xFF336699u);
    ASSERT_TRUE(Start_Frame());
}

TEST(DisplayTest, LostDeviceIsRebuiltAtPresent)
{
    GpuTestFrame frame(16, 16);
    ASSERT_TRUE(frame.ok);
    // The device is lost in the middle of an open frame. End_Frame must still return true and
    // leave a working device behind.
    HGPU_SimulateDeviceRemoved();
    ASSERT_TRUE(End_Frame(true));
    ASSERT_TRUE(HGPU_HasDevice());
    EXPECT_TRUE(GR_D3D_DeviceReady);
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, CLEAR_COLOUR);
    ASSERT_TRUE(End_Frame(true));
    for (uint32_t pixel : ReadBackBuffer()) ASSERT_EQ(pixel, 0xFF00FF00u);
    ASSERT_TRUE(Start_Frame());
}

// What each failure of a present costs: a lost or reset device is rebuilt, an
// invalid call rebuilds the swap chain and the frame target (only while the
// window has the focus), any other failure is reported.
TEST(DisplayTest, PresentFailuresAreHandledByKind)
{
    GpuTestFrame frame(16, 16);
    ASSERT_TRUE(frame.ok);
    // The focus column matters only for an invalid call. The lost and reset rows run without focus
    // to show that their rebuild does not wait for it, and the last row runs with focus to show
    // that focus alone rebuilds nothing.
    const struct {
        const char* what;
        HGPU_Result result;
        bool focused;
        bool chainRebuilt;  // a new swap chain starts black
        bool reported;
    } cases[] = {
        {"device removed", HGPU_DEVICE_REMOVED, false, true, false},
        {"device reset", HGPU_DEVICE_RESET, false, true, false},
        {"invalid call, focused", HGPU_INVALID_CALL, true, true, false},
        {"invalid call, not focused", HGPU_INVALID_CALL, false, false, false},
        {"other failure", HGPU_E_OUTOFMEMORY, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The focus is set by passing the message straight to the window procedure, so no real
        // window has to gain or lose it.
        GR_Window_WndProc(nullptr, c.focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        Host_HeadlessDialog().ResetRecord();
        const uint64_t presents = HGPU_PresentCount();
        GR_D3D_Clear(0xFF336699u, 1.0f, 0, CLEAR_COLOUR);
        // The failure is spent on one present, because the second End_Frame of this round must
        // succeed.
        HGPU_SimulatePresentFailure(c.result);
        ASSERT_TRUE(End_Frame(true));
        const bool newDevice = c.result == HGPU_DEVICE_REMOVED || c.result == HGPU_DEVICE_RESET;
        // A failed present is never counted: the number stays as it was, or restarts with the new
        // device.
        EXPECT_EQ(HGPU_PresentCount(), newDevice ? 0u : presents) << "a new device counts from 0";
        // Without a rebuild the back buffer shows this round's clear colour, so the frame had been
        // copied there before the present failed.
        EXPECT_EQ(ReadBackBuffer()[0], c.chainRebuilt ? 0xFF000000u : 0xFF336699u);
        EXPECT_TRUE(GR_D3D_DeviceReady);
        EXPECT_EQ(Host_HeadlessDialog().ShowCount(), c.reported ? 1 : 0);
        if (c.reported) {
            // 0x8007000e is the HRESULT for out of memory, the failure simulated in the last row.
            EXPECT_NE(Host_HeadlessDialog().LastText().find("HRESULT: 0x8007000e"), std::string::npos)
                << Host_HeadlessDialog().LastText();
        }
        // The next frame draws and presents as usual.
        ASSERT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, CLEAR_COLOUR);
        // The count is taken anew here, since a rebuilt device has restarted it and the earlier
        // value no longer applies.
        const uint64_t kept = HGPU_PresentCount();
        ASSERT_TRUE(End_Frame(true));
        EXPECT_EQ(HGPU_PresentCount(), kept + 1);
        for (uint32_t pixel : ReadBackBuffer()) ASSERT_EQ(pixel, 0xFF0000FFu);
        ASSERT_TRUE(Start_Frame());
    }
    // The last row leaves the window focused, and that state outlives the test.
    GR_Window_WndProc(nullptr, WM_KILLFOCUS, 0, 0);
}

TEST(DisplayTest, NoPresentWhileAResetIsDue)
{
    GpuTestFrame frame(16, 16);
    ASSERT_TRUE(frame.ok);
    // The first frame shows the window and pumps its messages, whose size
    // message may schedule a reset of its own: settle that first.
    GR_D3D_ShowWindowOnce();
    const uint64_t presents = HGPU_PresentCount();
    // Any present while the countdown stands at 1 would raise the count. The countdown is set back
    // to 0 by hand afterwards, so the next frame starts with no reset due.
    DeviceResetCountdown = 1;
    End_Frame(true);
    DeviceResetCountdown = 0;
    EXPECT_EQ(HGPU_PresentCount(), presents);
    ASSERT_TRUE(Start_Frame());
}

TEST(DisplayTest, WindowIsShownOnTheFirstFrameOnly)
{
    GpuTestFrame frame(16, 16);
    ASSERT_TRUE(frame.ok);
    // Forgets any showing that happened during set-up, so the first call below counts as the first
    // frame.
    GR_D3D_ResetFirstFrame();
    EXPECT_TRUE(GR_D3D_ShowWindowOnce());
    EXPECT_FALSE(GR_D3D_ShowWindowOnce());
}

TEST(DisplayTest, AntialiasNeedsSupportForColourAndDepth)
{
    GpuTestFrame frame(16, 16);
    ASSERT_TRUE(frame.ok);
    // The support value is a mask in which each level is its own bit. 2 | 8 is 10, so level 4 is
    // refused (10 & 4 is 0) and the level falls to 0, while level 8 is accepted (10 & 8 is 8).
    GR_D3D_MultisampleSupport = 2 | 8;  // 4 has colour levels but no depth levels
    GR_D3D_SetAntialias(4);
    EXPECT_EQ(GR_D3D_AntialiasLevel, 0);
    GR_D3D_SetAntialias(8);
    EXPECT_EQ(GR_D3D_AntialiasLevel, 8);
    GR_D3D_SetAntialias(0);
    EXPECT_EQ(GR_D3D_AntialiasLevel, 0);
}

TEST(DisplayTest, SoftwareDeviceSupportsMultisampling)
{
    GpuTestFrame frame(16, 16);
    ASSERT_TRUE(frame.ok);
    // Checks the mask as set-up left it, and only its bit for level 4; the other levels may vary.
    EXPECT_NE(GR_D3D_MultisampleSupport & 4, 0u);
}

}  // namespace

}  // namespace QS_FILE_ID
