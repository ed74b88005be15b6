/*
 * Carries points between window pixels, the ports of recorded views and the room, and keeps the
 * caption, window colour and windowed size. A window point first loses the letterbox offset, is
 * then scaled to application-surface pixels, and last goes through a view's recorded rectangles
 * or, when LayerMode is on, its camera's matrices. A view takes part only once its mapping has
 * been recorded. Facts about the room, view visibility, surface and cameras come through s_hooks,
 * whose slots always hold a callable function.
 */
#include "Graphics/Graphics_WindowCoords.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "GameData/GameHeader.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"

bool GR_Window_Changed = false;
int GR_WindowedWidth = 0, GR_WindowedHeight = 0;
namespace {
bool NoRoom(int32_t*, int32_t*) { return false; }
bool NoView(int32_t) { return false; }
void BackBuffer(int32_t*, int32_t*, bool*, float*, float*) {}
bool NoCamera(int32_t, Matrix*, Matrix*) { return false; }
WindowCoordsHooks s_hooks = {NoRoom, NoView, BackBuffer, NoCamera};

// One view as last recorded: the view rectangle is in room units, the port in surface pixels, the
// angle in degrees, and surfaceId -1 means the screen. While recorded is false the other fields
// may be stale.
struct ViewMapping {
    bool recorded;
    float viewX, viewY, viewW, viewH;
    float portX, portY, portW, portH;
    float angle;
    int32_t surfaceId, camera;
};
ViewMapping g_Views[GR_VIEW_MAPPINGS];
std::string g_Caption;
uint32_t g_Colour = 0xFF000000u;

// Float to int toward zero, held to the int range (NaN gives 0).
int32_t Trunc(double v)
{
    // These tests come before the cast because converting NaN or an out-of-range double to int is
    // undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double v) { return Trunc(std::nearbyint(v)); }

struct Surface {
    int32_t width, height;
    bool inUse;
    float scaleX, scaleY;
};

Surface CurrentSurface()
{
    // Filled with the back buffer's values first, since the default hook writes nothing and these
    // then stand as the answer.
    Surface s{GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight, false, 1, 1};
    s_hooks.surface(&s.width, &s.height, &s.inUse, &s.scaleX, &s.scaleY);
    return s;
}

bool CamerasInUse() { return LayerMode; }

bool CameraOf(const ViewMapping& m, Matrix* viewProjection, Matrix* inverse)
{
    return s_hooks.camera(m.camera, viewProjection, inverse);
}

// A window point without the letterbox offset into application-surface pixels.
void WindowToPort(int32_t x, int32_t y, float* px, float* py)
{
    int32_t left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    const Surface s = CurrentSurface();
    // The bars on both sides are equal, so twice the offset is taken off. With an area of 1024,
    // left 128, a surface 384 wide and port scale 1, the factor is 384 / 768 = 0.5, and x = 101
    // becomes 50.
    const float w = static_cast<float>(GR_Display_AreaWidth - 2 * left);
    const float h = static_cast<float>(GR_Display_AreaHeight - 2 * top);
    // A window of no size (minimised) maps nothing further.
    const float sx = w > 0 && s.scaleX != 0 ? static_cast<float>(s.width) / w / s.scaleX : 1.0f;
    const float sy = h > 0 && s.scaleY != 0 ? static_cast<float>(s.height) / h / s.scaleY : 1.0f;
    *px = static_cast<float>(Trunc(sx * static_cast<float>(x)));
    *py = static_cast<float>(Trunc(sy * static_cast<float>(y)));
}

bool OnScreen(int32_t index)
{
    const ViewMapping& m = g_Views[index];
    return m.recorded && m.surfaceId == -1 && s_hooks.viewVisible(index);
}

// Steps shared by the window-to-room mapping and the view look-up: the view
// that passes (-1 for none) with the room point of the lowest drawn view
// when none does. False when no view was drawn to the screen.
bool SearchViews(int32_t x, int32_t y, int32_t* outX, int32_t* outY, int32_t* found)
{
    *found = -1;
    int32_t lowest = -1;
    for (int32_t i = 0; i < GR_VIEW_MAPPINGS; ++i)
        if (OnScreen(i) && lowest < 0) lowest = i;
    if (lowest < 0) return false;
    // Runs from the highest index down, so where views overlap the highest one wins.
    for (int32_t i = GR_VIEW_MAPPINGS - 1; i >= 0; --i) {
        if (!OnScreen(i)) continue;
        const ViewMapping& m = g_Views[i];
        GR_Window_PortToRoom(i, x, y, outX, outY);
        bool inside;
        // With cameras the point is tested against the port, otherwise its room point against the
        // unrotated view rectangle. Both tests leave out the far edge, so of two ports meeting at
        // x = 320 only the right one claims pixel 320.
        if (CamerasInUse()) {
            float px, py;
            WindowToPort(x, y, &px, &py);
            inside = m.portX <= px && px < m.portX + m.portW && m.portY <= py && py < m.portY + m.portH;
        } else {
            const float rx = static_cast<float>(*outX), ry = static_cast<float>(*outY);
            inside = m.viewX <= rx && rx < m.viewX + m.viewW && m.viewY <= ry && ry < m.viewY + m.viewH;
        }
        if (inside) {
            *found = i;
            return true;
        }
    }
    GR_Window_PortToRoom(lowest, x, y, outX, outY);
    return true;
}
}  // namespace

void GR_Window_SetCaption(const char* utf8)
{
    // Stored before the window is told, because the call below carries no text.
    g_Caption = utf8 ? utf8 : "";
    Win32Window_ApplyCaption();
}

// The pointer is good only until the caption is next changed or reset.
const char* GR_Window_GetCaption() { return g_Caption.c_str(); }

uint32_t GR_Window_SetColour(uint32_t colour)
{
    g_Colour = (colour & 0xFFFFFFu) | 0xFF000000u;
    return g_Colour;
}

uint32_t GR_Window_GetColour() { return g_Colour & 0xFFFFFFu; }

void GR_Window_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    *left = *top = 0;
    const int32_t bw = GR_D3D_BackBufferWidth, bh = GR_D3D_BackBufferHeight;
    *right = bw;
    *bottom = bh;
    const Surface s = CurrentSurface();
    // Leaves the full back buffer as the answer, and also guards the divisions below against an
    // empty surface.
    if (!GR_D3D_KeepAspect || !s.inUse || s.width <= 0 || s.height <= 0) return;
    const float a = static_cast<float>(s.width) / static_cast<float>(s.height);
    const float fbw = static_cast<float>(bw), fbh = static_cast<float>(bh);
    // Bars go above and below when the back buffer is taller than the surface's shape needs,
    // otherwise left and right. A 1280x720 surface in 1024x768 is drawn 576 high, from top 96 to
    // bottom 672; a square one gets left 128 and right 896.
    if (fbh > fbw / a) {
        const float drawn = static_cast<float>(s.height) / static_cast<float>(s.width) * fbw;
        *top = Trunc((fbh - drawn) * 0.5f);
        *bottom = Trunc(static_cast<float>(*top) + drawn);
    } else {
        *left = Trunc((fbw - fbh * a) * 0.5f);
        *right = Trunc(static_cast<float>(*left) + fbh * a);
    }
}

void GR_Window_SetViewMapping(int32_t index, float portX, float portY, float portW, float portH, float viewX,
                              float viewY, float viewW, float viewH, float angle, int32_t surfaceId, int32_t camera)
{
    if (index < 0 || index >= GR_VIEW_MAPPINGS) return;
    // The struct lists the view before the port, the reverse of the parameters, so the order here
    // matters.
    g_Views[index] = ViewMapping{true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surfaceId, camera};
}

void GR_Window_ClearViewMapping(int32_t index)
{
    if (index >= 0 && index < GR_VIEW_MAPPINGS) g_Views[index].recorded = false;
}

void GR_Window_ResetViewMappings()
{
    for (ViewMapping& m : g_Views) m.recorded = false;
}

void GR_WindowCoords_Reset()
{
    // Installed hooks stay in place, and the caption is cleared without touching the window's
    // title.
    GR_Window_ResetViewMappings();
    GR_Window_Changed = false;
    GR_WindowedWidth = GR_WindowedHeight = 0;
    g_Caption.clear();
    g_Colour = 0xFF000000u;
}

void GR_Window_PortToRoom(int32_t index, int32_t x, int32_t y, int32_t* outX, int32_t* outY)
{
    if (index < 0 || index >= GR_VIEW_MAPPINGS) return;
    const ViewMapping& m = g_Views[index];
    // A port without width or height would divide by zero below.
    if (!m.recorded || m.portW == 0 || m.portH == 0) return;
    float px, py;
    WindowToPort(x, y, &px, &py);
    // From here the point is relative to the port's corner. That value is also what the caller
    // gets if the camera look-up fails.
    px -= static_cast<float>(Trunc(m.portX));
    py -= static_cast<float>(Trunc(m.portY));
    *outX = Trunc(px);
    *outY = Trunc(py);
    if (CamerasInUse()) {
        Matrix viewProjection, inverse;
        if (!CameraOf(m, &viewProjection, &inverse)) return;
        // Maps the port to -1..1, so in a port 640 wide px 0 gives -1 and 320 gives 0. The inverse
        // matrix is applied as row vector times matrix with depth 0 and no divide by w,
        // translation being in c[12] and c[13].
        const float nx = px / m.portW * 2 - 1, ny = py / m.portH * 2 - 1;
        const float* c = &inverse.m[0][0];
        *outX = Trunc(nx * c[0] + ny * c[4] + c[12]);
        *outY = Trunc(nx * c[1] + ny * c[5] + c[13]);
        return;
    }
    // A view 320 wide at x 100 shown in a port 640 wide turns px 200 into dx 100, room x 200.
    const float dx = px * m.viewW / m.portW, dy = py * m.viewH / m.portH;
    if (std::fabs(m.angle) < 0.0001f) {
        *outX = Nearest(static_cast<double>(m.viewX + dx));
        *outY = Nearest(static_cast<double>(m.viewY + dy));
        return;
    }
    // The turn is about the view's centre, with the angle's sign opposite to that in
    // GR_Window_RoomToPort. At 90 degrees a point 10 right of the centre lands 10 below it.
    const double a = static_cast<double>(m.angle * -3.1415927f / 180.0f);
    const double hw = m.viewW * 0.5, hh = m.viewH * 0.5, ex = dx - hw, ey = dy - hh;
    *outX = Nearest(std::cos(a) * ex + (m.viewX + hw) + std::sin(a) * ey);
    *outY = Nearest((hh + m.viewY) - std::sin(a) * ex + std::cos(a) * ey);
}

void GR_Window_RoomToPort(int32_t index, float x, float y, int32_t* outX, int32_t* outY)
{
    *outX = Nearest(x);
    *outY = Nearest(y);
    // From here on, each early return leaves the caller with the rounded room point set above.
    if (index < 0 || index >= GR_VIEW_MAPPINGS) return;
    const ViewMapping& m = g_Views[index];
    if (!m.recorded || m.viewW == 0 || m.viewH == 0) return;
    if (CamerasInUse()) {
        Matrix viewProjection, inverse;
        if (!CameraOf(m, &viewProjection, &inverse)) return;
        const float* c = &viewProjection.m[0][0];
        const float cx = x * c[0] + y * c[4] + c[12], cy = x * c[1] + y * c[5] + c[13];
        // The divide by cw brings the point to -1..1 even for a perspective camera; 0 then lands
        // on the port's centre. A zero cw has no position on the port.
        const float cw = x * c[3] + y * c[7] + c[15];
        if (cw == 0) return;
        *outX = Trunc((cx / cw * 0.5f + 0.5f) * m.portW + m.portX);
        *outY = Trunc((cy / cw * 0.5f + 0.5f) * m.portH + m.portY);
        return;
    }
    const float dx = (x - m.viewX) * m.portW / m.viewW, dy = (y - m.viewY) * m.portH / m.viewH;
    if (std::fabs(m.angle) < 0.01f) {
        *outX = Nearest(static_cast<double>(m.portX + dx));
        *outY = Nearest(static_cast<double>(m.portY + dy));
        return;
    }
    // Here the offset is already in port pixels, so the turn is about the port's centre.
    const double a = static_cast<double>(m.angle * 3.1415927f / 180.0f);
    const double hw = m.portW * 0.5, hh = m.portH * 0.5, ex = dx - hw, ey = dy - hh;
    *outX = Nearest(std::cos(a) * ex + (m.portX + hw) + std::sin(a) * ey);
    *outY = Nearest((hh + m.portY) - std::sin(a) * ex + std::cos(a) * ey);
}

void GR_Window_WindowToRoom(int32_t x, int32_t y, int32_t* outX, int32_t* outY)
{
    int32_t left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    x -= left;
    y -= top;
    int32_t found;
    // True also when no view holds the point; the outputs then come from the lowest drawn view.
    // The scaling below is only for when no view was drawn to the screen.
    if (SearchViews(x, y, outX, outY, &found)) return;
    int32_t roomW = 0, roomH = 0;
    const bool room = s_hooks.room(&roomW, &roomH);
    // Stretches the whole room over the drawn area: 384 across a width of 768 in a room 1536 wide
    // gives 768.
    const double w = GR_Display_AreaWidth - 2.0 * left, h = GR_Display_AreaHeight - 2.0 * top;
    *outX = room && w > 0 ? Trunc(x * static_cast<double>(roomW) / w) : x;
    *outY = room && h > 0 ? Trunc(y * static_cast<double>(roomH) / h) : y;
}

int32_t GR_Window_ViewAtPoint(int32_t x, int32_t y)
{
    int32_t left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // Zeroed because the search reads the room point even when a view without a port left it
    // unwritten.
    int32_t rx = 0, ry = 0, found;
    SearchViews(x - left, y - top, &rx, &ry, &found);
    return found;
}

void GR_Window_DeviceMouseToRoom(int32_t* outX, int32_t* outY, int32_t device)
{
    *outX = *outY = 0;
    if (device < 0 || device >= IO_DEVICE_COUNT) return;
    const int32_t x = IO_Input.deviceX[device], y = IO_Input.deviceY[device];
    int32_t w, h;
    // Only whether a room exists matters here. Without one the raw window position is returned,
    // letterbox offset included.
    if (s_hooks.room(&w, &h)) {
        GR_Window_WindowToRoom(x, y, outX, outY);
    } else {
        *outX = x;
        *outY = y;
    }
}

int32_t GR_Window_DeviceMouseX(int32_t device)
{
    int32_t x, y;
    GR_Window_DeviceMouseToRoom(&x, &y, device);
    return x;
}

int32_t GR_Window_DeviceMouseY(int32_t device)
{
    int32_t x, y;
    GR_Window_DeviceMouseToRoom(&x, &y, device);
    return y;
}

namespace {
// The first device's window position relative to the drawn surface, through
// the view's recorded mapping.
void ViewMouse(int32_t view, int32_t* x, int32_t* y)
{
    int32_t left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    *x = *y = 0;
    // Goes straight to the given view without checking visibility or surface. The zeros set above
    // remain if the view has no usable mapping.
    GR_Window_PortToRoom(view, IO_Input.deviceX[0] - left, IO_Input.deviceY[0] - top, x, y);
}
}  // namespace

int32_t GR_Window_ViewMouseX(int32_t view)
{
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return x;
}

int32_t GR_Window_ViewMouseY(int32_t view)
{
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return y;
}

int32_t GR_Window_GetMouseX() { return IO_Input.deviceX[0]; }
int32_t GR_Window_GetMouseY() { return IO_Input.deviceY[0]; }

WindowCoordsHooks GR_WindowCoords_SetHooks(const WindowCoordsHooks& hooks)
{
    // Copied before the slots change, so passing the result back in restores the earlier hooks.
    const WindowCoordsHooks previous = s_hooks;
    s_hooks.room = hooks.room ? hooks.room : NoRoom;
    s_hooks.viewVisible = hooks.viewVisible ? hooks.viewVisible : NoView;
    s_hooks.surface = hooks.surface ? hooks.surface : BackBuffer;
    s_hooks.camera = hooks.camera ? hooks.camera : NoCamera;
    return previous;
}
