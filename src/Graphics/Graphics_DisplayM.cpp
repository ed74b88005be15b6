/*
 * Owns the graphics device and its swap chain and takes each frame from begin to present.
 * GR_D3D_Init creates both, then resets the render states and makes the white texture. After that,
 * Start_Frame binds the back buffer target, the game draws into it, and End_Frame flushes the
 * batched vertices, brings the target to the screen and presents. The window, flags and back
 * buffer size of the last swap chain request are remembered, so a lost device or a refused present
 * can be rebuilt without help from the caller. A rebuild makes the device's dependants again in
 * the order of the first creation.
 */
#include "Graphics/Graphics_DisplayM.h"

#include <initializer_list>

#include "Code/Code_Profiler.h"
#include "Base/Console.h"
#include "Graphics/Graphics_Snapshot.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/DebugText.h"
#include "Graphics/ShaderM.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_Display.h"
#include "Host/Host_GPU.h"
#include "Host/Host_Window.h"
#include "IO/IO_Dialog.h"
#include "Base/Timing.h"

int GR_D3D_BackBufferWidth = 0, GR_D3D_BackBufferHeight = 0;
int GR_D3D_DisplayWidth = 640, GR_D3D_DisplayHeight = 480;
bool GR_D3D_FullScreen = false;
bool GR_D3D_VSync = false;
int GR_D3D_AntialiasLevel = 0;
uint32_t GR_D3D_MultisampleSupport = 0;
bool GR_D3D_Resizing = false;
bool GR_D3D_DeviceReady = false;
bool GR_D3D_InterpolatePixels = false;
bool GR_D3D_KeepAspect = false;
int64_t GR_D3D_LastPresentMicros = 0;
int PrimitiveWhiteTexture = -1;
D3DTexture* PrimitiveWhiteD3DTexture = nullptr;

namespace {

HostWindow* g_Window = nullptr;
uint32_t g_DisplayFlags = 0;
// Chooses between resizing and creating in GR_D3D_CreateSwapChain. It must go false whenever the
// device is destroyed, or the next call would try to resize a chain that no longer exists.
bool g_SwapChainExists = false;
// Makes a second GR_D3D_BeginScene within a frame do nothing, so the target binding and the draw
// counters are not reset halfway through.
bool g_SceneBegun = false;
bool g_FirstFrame = true;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Direct3D cannot resize a swap chain while its back buffer is still bound, so this comes before
// each resize, creation and rebuild.
void UnbindTargets()
{
    HGPU_SetRenderTargets(nullptr, 0, nullptr);
}

// A failed query or a size that is not positive leaves the previous values, so the 640 × 480
// default survives until a real size is known.
void ReadDesktopSize()
{
    int width = 0, height = 0;
    if (HostDisplay_GetDesktopSize(&width, &height) && width > 0 && height > 0) {
        GR_D3D_DisplayWidth = width;
        GR_D3D_DisplayHeight = height;
    }
}

// Two floats, one colour word and three floats make 8 + 4 + 12 = 24 bytes, which must match the
// vertex size passed to GR_VertexBuilder_AllocVerts.
struct Vertex24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

}  // namespace

// Reads g_Window, so that has to be set first. Just the second failure is reported through
// GR_D3D_CheckHResult; the callers here ignore the return value and ask HGPU_HasDevice instead.
bool GR_D3D_CreateDevice()
{
    // The window's own context first; else the software rasteriser off-screen.
    HGPU_Result result = HGPU_CreateDevice(HGPU_Driver::Hardware, g_Window);
    if (result == HGPU_OK) {
        LogConsole->Output("DirectX11: Using hardware device\n");
        return true;
    }
    result = HGPU_CreateDevice(HGPU_Driver::Warp, g_Window);
    if (result == HGPU_OK) {
        LogConsole->Output("DirectX11: Using warp device\n");
        return true;
    }
    GR_D3D_CheckHResult(result, "", __LINE__, __FILE__);
    return false;
}

void GR_D3D_CreateSwapChain(HostWindow* window, int width, int height, uint32_t displayFlags)
{
    // Stored before the device check, so that a later rebuild knows the window, size and flags
    // even if there is no device now.
    g_Window = window;
    g_DisplayFlags = displayFlags;
    GR_D3D_BackBufferWidth = width;
    GR_D3D_BackBufferHeight = height;
    if (!HGPU_HasDevice()) return;
    if (g_SwapChainExists) {
        LogConsole->Output("Resizing swap chain...\n");
        // Stays up over both the resize and the full-screen switch, and is lowered before any of
        // the returns below so that it cannot stick.
        GR_D3D_Resizing = true;
        UnbindTargets();
        HGPU_Result result = HGPU_ResizeSwapChain(width, height);
        if (result == HGPU_OK) HostWindow_SetFullscreen(window, GR_D3D_FullScreen);
        GR_D3D_Resizing = false;
        // GR_D3D_RecreateDevice calls this function again with g_SwapChainExists false. That inner
        // call has already set the viewport and cleared the new back buffer, so nothing is left to
        // do here.
        if (result == HGPU_DEVICE_REMOVED) {
            GR_D3D_RecreateDevice();
            return;
        }
        if (!GR_D3D_CheckHResult(result, "g_SwapChain->ResizeBuffers", __LINE__, __FILE__)) return;
    } else {
        UnbindTargets();
        // Direct3D 11 may put off destroying released objects; the flush lets an earlier chain on
        // the same window go before a new one is made.
        HGPU_Flush();
        ReadDesktopSize();
        if (!GR_D3D_CheckHResult(HGPU_CreateSwapChain(width, height), "pDXGIFactory->CreateSwapChain", __LINE__,
                                 __FILE__))
            return;
        g_SwapChainExists = true;
        // A new chain touches the window mode just for full screen, while the resize branch above
        // applies the mode in both directions.
        if (GR_D3D_FullScreen) HostWindow_SetFullscreen(window, true);
    }
    GR_D3D_SetViewport(0, 0, width, height);
    HGPU_Texture* back = HGPU_GetBackBuffer();
    HGPU_SetRenderTargets(&back, 1, nullptr);
    const float black[4] = {0, 0, 0, 1};
    HGPU_ClearRenderTarget(back, black);
    GR_D3D_ForgetPendingWindowSize();
}

void GR_D3D_CreateDisplay(HostWindow* window, int width, int height, uint32_t displayFlags)
{
    // Set ahead of GR_D3D_CreateSwapChain, because GR_D3D_CreateDevice already needs the window.
    g_Window = window;
    if (displayFlags & DISPLAY_FULLSCREEN) {
        // The requested size becomes the windowed size and the desktop size takes its place. A
        // request for 800 × 600 on a 1920 × 1080 desktop keeps 800 × 600 for windowed mode and
        // makes a 1920 × 1080 back buffer.
        GR_Window_SetWindowedSize(width, height);
        GR_D3D_FullScreen = true;
        ReadDesktopSize();
        width = GR_Display_AreaWidth = GR_D3D_DisplayWidth;
        height = GR_Display_AreaHeight = GR_D3D_DisplayHeight;
    } else {
        GR_D3D_FullScreen = false;
    }
    GR_D3D_AntialiasLevel = 0;
    GR_D3D_VSync = (displayFlags & DISPLAY_VSYNC) != 0;
    GR_D3D_CreateDevice();
    GR_D3D_CreateSwapChain(window, width, height, displayFlags);
    GR_D3D_InitTextures();
    GR_VertexBuilder_Init();
    Shader_RecreateAll();
    StateManagerM::MarkGroups(STATE_GROUP_ALL);
    GR_D3D_DeviceReady = HGPU_HasDevice();
    GR_D3D_InterpolatePixels = (displayFlags & DISPLAY_INTERPOLATE) != 0;
    GR_D3D_KeepAspect = (displayFlags & DISPLAY_KEEP_ASPECT) != 0;
    GR_D3D_MultisampleSupport = 0;
    // Each sample count is a power of two and so serves as its own bit. A bit survives if both the
    // colour and the depth format support the count: colour with 2, 4 and 8 but depth with just 2
    // and 4 gives 2 | 4 = 6, as 8 is set and then cleared again.
    for (int samples : {2, 4, 8, 16}) {
        if (HGPU_CheckMultisampleQualityLevels(HGPU_Format::R8G8B8A8, samples) > 0)
            GR_D3D_MultisampleSupport |= static_cast<uint32_t>(samples);
        if (HGPU_CheckMultisampleQualityLevels(HGPU_Format::D24S8, samples) == 0)
            GR_D3D_MultisampleSupport &= ~static_cast<uint32_t>(samples);
    }
}

bool GR_D3D_Init(HostWindow* window, int width, int height, uint32_t displayFlags)
{
    // An area of 0 means the display size is not known yet, and then the request passes uncut.
    if (GR_Display_AreaWidth > 0 && width > GR_Display_AreaWidth) width = GR_Display_AreaWidth;
    if (GR_Display_AreaHeight > 0 && height > GR_Display_AreaHeight) height = GR_Display_AreaHeight;
    const int depth = GR_Display_GetColourDepth();
    if (depth != -1 && depth != 16 && depth != 32) {  // an unreadable mode is no reason to stop
        ShowMessageBox("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                       "your display properties and run again.");
        return false;
    }
    GR_D3D_CreateDisplay(window, width, height, displayFlags);
    GR_D3D_SetMatrix(MATRIX_WORLD, kIdentity);
    GR_Texture_FreeTable();
    // An index from an earlier start would point into the table freed above; -1 makes the block
    // near the end create a new texture.
    PrimitiveWhiteTexture = -1;
    PrimitiveWhiteD3DTexture = nullptr;
    g_RenderStateCache.Reset();
    GR_D3D_RestoreStates();
    GR_D3D_Clear(0, 1.0f, 0.0f, 7);
    if (HGPU_HasDevice()) {
        GR_VertexBuilder_Flush();
        GR_D3D_SetViewport(0, 0, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    }
    // The view spans the back buffer exactly, so one world unit is one pixel until the game sets
    // its own view.
    GR_D3D_SetView(0, 0, static_cast<float>(GR_D3D_BackBufferWidth), static_cast<float>(GR_D3D_BackBufferHeight), 0);
    GR_D3D_SetBackBufferSize(GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    DebugOverlay_Init();
    if (PrimitiveWhiteTexture < 0) {
        const uint32_t white = 0xFFFFFFFFu;
        PrimitiveWhiteTexture = GR_Texture_Create(1, 1, &white, 4);
        PrimitiveWhiteD3DTexture = GR_Texture_GetD3D(PrimitiveWhiteTexture);
    }
    // Without a device or a swap chain the game would run with nothing on
    // screen: the failure has been reported once, and start-up ends here.
    return HGPU_HasDevice() && g_SwapChainExists;
}

void GR_D3D_BeginScene()
{
    if (g_SceneBegun || !HGPU_HasDevice()) return;
    GR_D3D_ResetSamplerStages();
    // Drawing goes to the off-screen target, not to the swap chain's buffer;
    // GR_D3D_DrawScreenTexture bridges the two at the end of the frame.
    GR_D3D_SetRenderTarget(0, GR_D3D_GetBackBufferTarget());
    g_SceneBegun = true;
    GR_D3D_DrawCallCount = 0;
    GR_D3D_TextureSwitchCount = 0;
    Timing_Reset();
}

bool GR_D3D_SceneBegun() { return g_SceneBegun; }

void GR_D3D_EndScene()
{
    if (!g_SceneBegun) return;
    if (HGPU_HasDevice()) {
        // The last primitives may still be waiting in the batch. They must reach the target before
        // it is shown, or the frame would lack them.
        GR_VertexBuilder_Flush();
        GR_VertexBuilder_Reset();
        g_SceneBegun = false;
    }
}

bool Start_Frame()
{
    const ProfilerSection section(SECTION_START_FRAME);
    GR_D3D_BeginScene();
    return HGPU_HasDevice();
}

// With present false the scene ends without being shown, and GR_D3D_LastPresentMicros keeps its
// previous value. When measured, the time covers the screen quad and the first window show as well
// as the present itself.
bool End_Frame(bool present)
{
    const ProfilerSection section(SECTION_END_FRAME);
    GR_D3D_EndScene();
    if (present) {
        const uint64_t start = Timing_Microseconds();
        GR_D3D_FinishFrame();
        GR_D3D_LastPresentMicros = static_cast<int64_t>(Timing_Microseconds() - start);
    }
    return HGPU_HasDevice();
}

void GR_D3D_FinishFrame()
{
    GR_D3D_ShowWindowOnce();
    GR_D3D_Present(GR_D3D_DrawScreenTexture());
}

bool GR_D3D_ShowWindowOnce()
{
    if (!g_FirstFrame) return false;
    // Cleared before the loop, so a call that comes back in through the message pump returns at
    // once.
    g_FirstFrame = false;
    // Showing and pumping alternate, so the window can handle the messages of one show before the
    // next; a borderless window gets one round, others ten.
    const int passes = (g_DisplayFlags & DISPLAY_BORDERLESS) ? 1 : 10;
    for (int i = 0; i < passes; ++i) {
        HostWindow_Show(g_Window);
        Timing_PumpMessages();
    }
    return true;
}

void GR_D3D_ResetFirstFrame() { g_FirstFrame = true; }

namespace {
// At the same size, without a game shader or fog to apply, the quad below
// would put every texel of the target unchanged onto one pixel: the target
// itself is shown instead (no copy, and no back buffer's worth of memory),
// leaving the states as the quad's drawing does.
HGPU_Texture* ScreenTextureAsItIs()
{
    D3DTexture* back = GR_D3D_GetBackBufferTarget();
    if (!back || !back->gpu || back->gpu->multisample || Shader_GetCurrentRecord() || StateManagerM::GetFog())
        return nullptr;
    HGPU_Texture* from = GR_D3D_GetTextureView(back);
    HGPU_Texture* to = HGPU_GetBackBuffer();
    // The sizes of the device textures themselves are compared. A 1280 × 720 target under a 1920 ×
    // 1080 back buffer fails here and is scaled by the quad instead.
    if (!from || !to || HGPU_TextureWidth(from) != HGPU_TextureWidth(to) ||
        HGPU_TextureHeight(from) != HGPU_TextureHeight(to))
        return nullptr;
    // Batched vertices may still belong to the target that is about to be shown.
    GR_VertexBuilder_Flush();
    GR_InvalidateCullRect();
    StateManagerM::SetRenderState(RS_BLENDENABLE, 1);
    GR_D3D_SetViewport(0, 0, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    return from;
}
}  // namespace

HGPU_Texture* GR_D3D_DrawScreenTexture()
{
    if (!HGPU_HasDevice()) return nullptr;
    if (HGPU_Texture* frame = ScreenTextureAsItIs()) return frame;
    // The quad samples the frame's target, and Direct3D does not let a texture be input and output
    // at once, so all four slots are emptied after the bindings are saved.
    GR_D3D_PushRenderTargets();
    for (int i = 0; i < 4; ++i) GR_D3D_SetRenderTarget(i, nullptr);
    // With world, view and projection at identity, the quad's corners are clip-space coordinates
    // directly, from -1 to 1, whatever view the game used.
    float kept[3][16];
    for (int slot = 0; slot < 3; ++slot) {
        GR_D3D_GetMatrix(slot, kept[slot]);
        GR_D3D_SetMatrix(slot, kIdentity);
        GR_InvalidateCullRect();
    }
    // Set before the save, so RestoreStates brings back blending off; this is why blending is
    // switched on explicitly after the restore.
    StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
    StateManagerM::SaveStates();
    // All four colour channels are written and no test or culling applies, so states left by the
    // game cannot drop parts of the frame.
    StateManagerM::SetRenderState(RS_COLORWRITEENABLE, 15);
    StateManagerM::SetRenderState(RS_ALPHATESTENABLE, 0);
    StateManagerM::SetRenderState(RS_CULLMODE, 0);
    StateManagerM::SetRenderState(RS_ZTESTENABLE, 0);
    GR_D3D_SetViewport(0, 0, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    auto* v = static_cast<Vertex24*>(
        GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, GR_D3D_GetBackBufferTarget(), 24, 4));
    if (v) {
        // Strip order is bottom left, top left, bottom right, top right. Clip-space y grows
        // upwards while v grows downwards, so the lower corners take v = 1.
        v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
        v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
        v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
        v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
        // Drawn now, because the matrices and states restored below would otherwise apply to the
        // quad. If no vertices could be had, the restoring still runs.
        GR_VertexBuilder_Flush();
    }
    for (int slot = 0; slot < 3; ++slot) {
        GR_D3D_SetMatrix(slot, kept[slot]);
        GR_InvalidateCullRect();
    }
    StateManagerM::RestoreStates();
    StateManagerM::SetRenderState(RS_BLENDENABLE, 1);
    GR_D3D_SetViewport(0, 0, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    GR_D3D_PopRenderTargets();
    return nullptr;
}

void GR_D3D_Present(HGPU_Texture* frame)
{
    if (DeviceResetCountdown == 1 || !HGPU_HasDevice()) return;
    const HGPU_Result result = HGPU_Present(GR_D3D_VSync ? 1 : 0, frame);
    // After either result the device is unusable, so it is replaced together with everything made
    // from it.
    if (result == HGPU_DEVICE_REMOVED || result == HGPU_DEVICE_RESET) {
        GR_D3D_RecreateDevice();
    } else if (result == HGPU_INVALID_CALL) {
        // Rebuild the chain at the current size; nothing is gained by waiting.
        if (GR_Window_HasFocus()) {
            // The chain still exists, so this takes the resize branch. Without focus the frame is
            // simply dropped and a later present tries again.
            GR_D3D_CreateSwapChain(g_Window, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight, g_DisplayFlags);
            GR_D3D_RecreateBackBufferTarget();
        }
    } else {
        GR_D3D_CheckHResult(result, "g_SwapChain->Present", __LINE__, __FILE__);
    }
}

void GR_D3D_RecreateDevice()
{
    UnbindTargets();
    HGPU_Flush();
    GR_Surface_ReleaseAll();
    GR_D3D_FreeSpecialTextures();
    DebugOverlay_Release();
    GR_VertexBuilder_Free();
    Shader_ReleaseAllDevice();
    // Texture indices held elsewhere, such as PrimitiveWhiteTexture, are not reset by a rebuild,
    // so the table is not freed here as it is in GR_D3D_Init.
    GR_Texture_FlushAll();
    StateManagerM::Release();
    GR_Snapshot_ReleaseAll();
    GR_D3D_DeviceReady = false;
    HGPU_DestroyDevice();
    // Sends the GR_D3D_CreateSwapChain call below into its creation branch.
    g_SwapChainExists = false;
    GR_D3D_CreateDevice();
    GR_D3D_CreateSwapChain(g_Window, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight, g_DisplayFlags);
    GR_D3D_InitTextures();
    GR_VertexBuilder_Init();
    Shader_RecreateAll();
    StateManagerM::MarkGroups(STATE_GROUP_ALL);
    GR_D3D_DeviceReady = HGPU_HasDevice();
    // The device may have been lost in the middle of a scene; clearing this lets the next
    // GR_D3D_BeginScene bind the new target.
    g_SceneBegun = false;
}

// Falls back to 0 for a count the display lacks. With a support mask of 6, level 4 gives 4 & 6 = 4
// and is kept, while level 8 gives 0 and turns antialiasing off.
void GR_D3D_SetAntialias(int level)
{
    GR_D3D_AntialiasLevel = (level != 0 && (static_cast<uint32_t>(level) & GR_D3D_MultisampleSupport)) ? level : 0;
}

// GR_D3D_Present reads the flag each time, so a change works from the next present without a new
// swap chain.
void GR_D3D_SetVSync(bool on) { GR_D3D_VSync = on; }

bool GR_D3D_ShadersSupported() { return true; }

// Leaves the device itself alive; GR_D3D_DestroyDevice ends it and belongs after this.
void GR_D3D_Release()
{
    GR_D3D_FreeSpecialTextures();
    DebugOverlay_Release();
    GR_VertexBuilder_Free();
    Shader_ReleaseAllDevice();
    StateManagerM::Release();
}

void GR_D3D_ReleaseAll()
{
    GR_Texture_Free(PrimitiveWhiteTexture);
    PrimitiveWhiteTexture = -1;
    PrimitiveWhiteD3DTexture = nullptr;
    GR_Surface_ReleaseAll();
    GR_D3D_Release();
}

// The frame-rate statistics go to the log once, here at display shutdown.
void GR_D3D_Shutdown() { Timing_PrintFPSStats(); }

bool GR_D3D_DeviceExists() { return HGPU_HasDevice(); }

// Sizes and settings stay as they are, unlike in GR_D3D_ResetSettings. The first-frame flag goes
// up again, so the next frame finished shows the window.
void GR_D3D_DestroyDevice()
{
    GR_Snapshot_ReleaseAll();
    HGPU_DestroyDevice();
    g_SwapChainExists = false;
    g_SceneBegun = false;
    g_FirstFrame = true;
    GR_D3D_DeviceReady = false;
}

void GR_D3D_ResetSettings()
{
    GR_D3D_DestroyDevice();
    GR_D3D_BackBufferWidth = GR_D3D_BackBufferHeight = 0;
    GR_D3D_DisplayWidth = 640;
    GR_D3D_DisplayHeight = 480;
    GR_D3D_FullScreen = false;
    GR_D3D_VSync = false;
    GR_D3D_AntialiasLevel = 0;
    GR_D3D_MultisampleSupport = 0;
    GR_D3D_Resizing = false;
    GR_D3D_InterpolatePixels = false;
    GR_D3D_KeepAspect = false;
    GR_D3D_LastPresentMicros = 0;
    g_Window = nullptr;
    g_DisplayFlags = 0;
}

void GR_D3D_AfterInitTextures() {}

void GR_Display_PrepareForDialog() {}
