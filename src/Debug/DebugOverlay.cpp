// The overlay drawn over each frame: the frame-rate line, the timing bars and
// the information panel, with the hidden tap sequences that open the panel.
#include "Debug/DebugOverlay.h"

#include <cmath>
#include <cstdlib>

#include "Base/Matrix.h"
#include "Base/Timing.h"
#include "Debug/DebugOverlay_Internal.h"
#include "Debug/Debug_Main.h"
#include "GameData/GameHeader.h"
#include "GameData/GameOptions.h"
#include "Graphics/DebugText.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "IO/IO_Main.h"
#include "Options/Options_Runner.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"

namespace {
// Render states the overlay switches off and restores: z-test, cull mode,
// fog and the alpha-test enable; blending is switched on and left on.
constexpr int kSavedStates[] = {1, 8, 13, 21};
constexpr int kBlendEnable = 12;

// Column, row and tolerance of each tap: {2, 7, 1} takes columns 1 to 3 and rows 6 to 8.
// HandleInput passes the lengths 7 and 8 as literals, which must change with these tables.
constexpr TapEntry kOpenPanel[] = {{2, 7, 1}, {4, 1, 2}, {8, 3, 1}, {1, 6, 2}, {6, 8, 1}, {3, 2, 2}, {7, 5, 1}};
constexpr TapEntry kExpandPanel[] = {{1, 1, 1}, {8, 2, 1}, {8, 2, 1}, {2, 8, 1}, {2, 8, 1}, {7, 7, 1}, {3, 4, 1}, {3, 4, 1}};

struct OverlayState {
    // One position serves both sequences, since HandleInput feeds just one of them per release and
    // a completed sequence sets it back to 0.
    int32_t tapPosition = 0;
    int32_t mouseX = 0, mouseY = 0;
    int32_t savedStates[4] = {};
    float savedView[16] = {}, savedProjection[16] = {};
};
OverlayState s_overlay;

// Takes 24 bytes, the vertex size passed to GR_VertexBuilder_AllocVerts; a new field has to change
// both.
struct ColouredVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

int32_t Saturate(float v)
{
    // Converting an out-of-range float to int32 is undefined, so the ends are handled first. The
    // negated test also catches NaN, which gives 0.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    return v >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(v);
}

// The size the mouse is mapped into: the room's, or view 0's port.
void ReferenceSize(int32_t* width, int32_t* height)
{
    const CGameRoom* current = Run_Room;
    if (!current) return;
    const RoomView& first = current->views[0];
    const bool port = current->enableViews && first.visible;
    *width = port ? first.portWidth : current->width;
    *height = port ? first.portHeight : current->height;
}

void MapMouse()
{
    const int32_t bw = GR_D3D_BackBufferWidth, bh = GR_D3D_BackBufferHeight;
    int32_t rw = bw, rh = bh;
    ReferenceSize(&rw, &rh);
    const int64_t x = IO_Input.mouseX, y = IO_Input.mouseY;
    // Scales in 64 bits so the product can't overflow: mouse x 640 on a 1280 wide buffer with a
    // 320 wide room gives 160. A buffer size of 0 skips the division.
    s_overlay.mouseX = bw > 0 ? static_cast<int32_t>(x * rw / bw) : static_cast<int32_t>(x);
    s_overlay.mouseY = bh > 0 ? static_cast<int32_t>(y * rh / bh) : static_cast<int32_t>(y);
}

void HandleInput()
{
    MapMouse();
    if (!IO_CheckButtonReleased(1, 0)) return;
    const int32_t x = s_overlay.mouseX, y = s_overlay.mouseY;
    const int32_t w = GR_Display_AreaWidth, h = GR_Display_AreaHeight;
    if (!(DebugFlags & 0x01)) {
        if (DebugOverlay_Tap(&s_overlay.tapPosition, kOpenPanel, 7, x, y, w, h)) DebugFlags |= 0x01;
        return;
    }
    if (x > w - 80 && x < w - 16 && y >= 81 && y <= 95) {
        // Closing clears the expanded bit as well, so the panel opens collapsed next time.
        DebugFlags &= ~0x09u;
    } else if (!(DebugFlags & 0x08)) {
        if (DebugOverlay_Tap(&s_overlay.tapPosition, kExpandPanel, 8, x, y, w, h)) DebugFlags |= 0x08;
    } else if (x >= 11 && x <= 73 && y >= 11 && y <= 25) {
        // This box lies over the FPS label that DrawInfo prints at (10, 10), and the next one over
        // AUDIO at (10, 30). A label and its box have to move together.
        DebugFlags ^= 0x02;
    } else if (x > 10 && x < 74 && y > 30 && y < 46) {
        DebugFlags ^= 0x10;
    }
}

void Begin()
{
    for (int i = 0; i < 4; ++i) s_overlay.savedStates[i] = g_RenderStateCache.GetRenderState(kSavedStates[i]);
    GR_D3D_GetMatrix(MATRIX_VIEW, s_overlay.savedView);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, s_overlay.savedProjection);
    const float bw = static_cast<float>(GR_D3D_BackBufferWidth), bh = static_cast<float>(GR_D3D_BackBufferHeight);
    Matrix view;
    Matrix_Identity(&view);
    // Shifts the origin from the centre by half the back buffer, so vertices can use pixel
    // positions. At 1280 by 720 the shift is -640 - 1/1280 and -360 + 1/720; a size of 0 leaves
    // out the fraction.
    view.m[3][0] = -static_cast<float>(GR_D3D_BackBufferWidth / 2) - (bw > 0 ? 1.0f / bw : 0.0f);
    view.m[3][1] = -static_cast<float>(GR_D3D_BackBufferHeight / 2) + (bh > 0 ? 1.0f / bh : 0.0f);
    view.m[3][2] = 16000.0f;
    Matrix projection;
    Matrix_Ortho(&projection, bw, -bh, 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_VIEW, &view.m[0][0]);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, &projection.m[0][0]);
    for (int state : kSavedStates) g_RenderStateCache.SetRenderState(state, 0);
    g_RenderStateCache.SetRenderState(kBlendEnable, 1);
    Matrix identity;
    Matrix_Identity(&identity);
    GR_D3D_SetMatrix(MATRIX_WORLD, &identity.m[0][0]);
    GR_D3D_SetTexture(0, DebugOverlay_FontTexture());
}

void End()
{
    // The flush comes first because queued vertices still need the overlay's matrices and render
    // states.
    GR_VertexBuilder_Flush();
    GR_D3D_SetTexture(0, nullptr);
    for (int i = 0; i < 4; ++i) g_RenderStateCache.SetRenderState(kSavedStates[i], s_overlay.savedStates[i]);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, s_overlay.savedProjection);
    GR_D3D_SetMatrix(MATRIX_VIEW, s_overlay.savedView);
}

void Timing_DrawBars()
{
    if (Debug_IsPaused() && Debug_IsConnected()) return;
    const int32_t count = Timing_MarkerCount();
    const TimingMarker* markers = Timing_Markers();
    const float w = static_cast<float>(GR_Display_AreaWidth);
    if (count > 0) {
        auto* v = static_cast<ColouredVertex*>(
            GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, PrimitiveWhiteD3DTexture, 24, count * 6));
        if (v) {
            const uint64_t frameStart = markers[0].start;
            for (int32_t i = 0; i < count; ++i) {
                const TimingMarker& m = markers[i];
                // Times count from the start of marker 0, and TIMING_BAR_SCALE spans the whole
                // width, so half of it lands in the middle.
                const float x0 = static_cast<float>(m.start - frameStart) / TIMING_BAR_SCALE * w;
                // A marker whose end is before its start gets a zero-width bar; the unsigned
                // difference could otherwise wrap to a huge value.
                const float x1 = static_cast<float>(m.end >= m.start ? m.end - frameStart : m.start - frameStart) /
                                 TIMING_BAR_SCALE * w;
                const ColouredVertex tl{0, 0, m.colour, x0, 10, 0.5f}, tr{1, 0, m.colour, x1, 10, 0.5f};
                const ColouredVertex bl{0, 1, m.colour, x0, 20, 0.5f}, br{1, 1, m.colour, x1, 20, 0.5f};
                ColouredVertex* q = v + i * 6;
                q[0] = tl;
                q[1] = tr;
                q[2] = br;
                q[3] = br;
                q[4] = bl;
                q[5] = tl;
            }
        }
    }
    auto* lines = static_cast<ColouredVertex*>(GR_VertexBuilder_AllocVerts(PR_LINELIST, PrimitiveWhiteD3DTexture, 24, 10));
    if (!lines) return;
    // The five ticks mark quarters of TIMING_BAR_SCALE: at 1280 wide they stand at 0, 320, 640,
    // 960 and 1280.
    const int32_t q = GR_Display_AreaWidth / 4;
    for (int i = 0; i < 5; ++i) {
        const float x = static_cast<float>(q * i);
        lines[i * 2] = {0, 0, 0xFFFFFFFFu, x, 8, 0.4f};
        lines[i * 2 + 1] = {0, 0, 0xFFFFFFFFu, x, 20, 0.4f};
    }
}

void DrawInfo()
{
    const int32_t w = GR_Display_AreaWidth;
    // Alpha 0xC0 lets about a quarter of the frame show through, which relies on the blending
    // Begin turns on.
    DebugText_DrawRect(0, 0, static_cast<float>(w), 100, 0xC0000000u);
    const bool marked = ObjectDataMarker != 0;
    DebugText_PrintCentred(40, w, 0xFFFFFFFFu, "Kivo Works Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                           marked ? '*' : ' ');
    if (GameGeneral.gameName)
        DebugText_PrintCentred(54, w, 0xFFFFFFFFu, "Game : %s v%d.%d", GameGeneral.gameName, GameOptions.versionMajor,
                               GameOptions.versionMinor);
    DebugText_Print(static_cast<float>(w - 80), 80, 0xFFFFFFFFu, "CLOSE");
    if (DebugFlags & 0x08) {
        DebugText_Print(10, 10, 0xFFFFFFFFu, "FPS : %s", (DebugFlags & 0x02) ? "ON" : "OFF");
        DebugText_Print(10, 30, 0xFFFFFFFFu, "AUDIO : %s", (DebugFlags & 0x10) ? "ON" : "OFF");
    }
}
}  // namespace

void DebugOverlay_Reset() { s_overlay = OverlayState{}; }

bool DebugOverlay_Tap(int32_t* position, const TapEntry* sequence, int32_t length, int32_t mappedX, int32_t mappedY,
                      int32_t windowWidth, int32_t windowHeight)
{
    if (windowWidth <= 0 || windowHeight <= 0 || *position < 0 || *position >= length) return false;
    // At 1000 wide, x 250 falls in column 2 and x 1000 in column 10, which is off the grid. Floor
    // sends x -1 to column -1; truncation would count it as column 0.
    const float cx = std::floor(static_cast<float>(mappedX) / static_cast<float>(windowWidth) * 10.0f);
    const float cy = std::floor(static_cast<float>(mappedY) / static_cast<float>(windowHeight) * 10.0f);
    if (cx < 0 || cx > 9 || cy < 0 || cy > 9) return false;
    const TapEntry& e = sequence[*position];
    if (std::fabs(cx - static_cast<float>(e.x)) <= static_cast<float>(e.tolerance) &&
        std::fabs(cy - static_cast<float>(e.y)) <= static_cast<float>(e.tolerance)) {
        if (++*position < length) return false;
        *position = 0;
        return true;
    }
    *position = 0;
    // The tap that missed is used up: it isn't tried as the first step of a new attempt.
    return false;
}

int32_t DebugOverlay_CountFrame(uint64_t totalMicros, uint64_t presentMicros)
{
    // A frame measured as taking no time counts as one microsecond.
    const uint64_t shown = totalMicros + presentMicros;
    const float fps = 1000000.0f / static_cast<float>(shown ? shown : 1);
    // Leaves out the present time that the shown rate includes: 15000 + 5000 microseconds show 50,
    // while real is about 66.7.
    DebugFrameRate.real = 1000000.0f / static_cast<float>(totalMicros ? totalMicros : 1);
    const int32_t n = Saturate(fps);
    // Frames stay out of the statistics until DrawnFrameCount has passed 100.
    if (DrawnFrameCount > 100) {
        if (n < DebugFrameRate.minimum) DebugFrameRate.minimum = n;
        if (n > DebugFrameRate.maximum) DebugFrameRate.maximum = n;
        DebugFrameRate.total += n;
        DebugFrameRate.average = static_cast<int32_t>(DebugFrameRate.total / ++DebugFrameRate.counted);
    }
    ++DrawnFrameCount;
    DebugFrameRate.shown = n;
    return n;
}

void DebugOverlay_Draw()
{
    if (!Timing_FrameStarted()) Timing_Reset();
    // The pop comes before total is read, so that its end is set, and before the overlay draws, so
    // the overlay's own work isn't in the measured span.
    Timing_Pop();
    const TimingMarker& total = Timing_Markers()[0];
    const uint64_t present = GR_D3D_LastPresentMicros > 0 ? static_cast<uint64_t>(GR_D3D_LastPresentMicros) : 0;
    const int32_t n = DebugOverlay_CountFrame(total.end - total.start, present);
    // Input comes before the flag tests, so a panel opened by this frame's tap is drawn in the
    // same frame.
    HandleInput();
    if (DebugFlags & 0x3B) {
        Begin();
        if (DebugFlags & 0x02) {
            Timing_DrawBars();
            DebugText_PrintOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", n, GR_D3D_TextureSwitchCount,
                                    GR_D3D_DrawCallCount);
        }
        if (DebugFlags & 0x01) DrawInfo();
        if (DebugFlags & 0x10) Audio_DrawDebug();
        if (DebugFlags & 0x20) Audio_DebugDumpOgg();
        End();
    }
    // Runs even when nothing is shown, and after the bars, which still read this frame's markers.
    Timing_EndFrame();
}
