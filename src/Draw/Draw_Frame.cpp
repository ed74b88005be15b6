/*
 * Draws the current room once per DrawFrame call and keeps the settings that steer it. The room's
 * views go into the application surface, which is then drawn onto the back buffer, with the GUI
 * events and the cursor on top; without that surface the room goes straight to the back buffer.
 * Draw events run through PerformDrawEventWithClear, which walks the layers or, without any, the
 * active instances. UpdateViews has to run before DrawViews, since it moves the views and sets the
 * port scale. Changes to the application surface wait for PrepareApplicationSurface at the start
 * of the next frame.
 */
#include "Draw/Draw_Frame.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "Code/Code_Profiler.h"
#include "Draw/Draw_LayerWalk.h"
#include "Base/ErrorReport.h"
#include "Base/Matrix.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_GuiMapping.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/ShaderM.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/Graphics_TextureDraw.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Main.h"
#include "World/Camera.h"
#include "World/Event_Drivers.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"

bool ApplicationSurfaceEnabled = true;
// Cleared, the application surface is still drawn into, but DrawFrame leaves putting it on the
// back buffer to the game.
bool ApplicationSurfaceDrawEnabled = true;
int32_t view_current = 0;
bool DrawEventsEnabled = true;
int32_t cursor_sprite = -1;
CInstance* CurrentDrawInstance = nullptr;
bool GUI_Active = false;
// A value of 0 or less means no size was asked for, and the GUI scale is then 1.
int32_t GUI_Width = -1, GUI_Height = -1;
bool GUI_Maximise = false;
// GUI_OFFSET_UNSET counts as an offset of 0 in GUI_UpdateMatrices.
float GUI_OffsetX = GUI_OFFSET_UNSET, GUI_OffsetY = GUI_OFFSET_UNSET;
float GUI_ScaleX = 1.0f, GUI_ScaleY = 1.0f;

namespace {
// Application surface pixels per unit of a view's port. UpdateViews works it out, and DrawFrame
// puts it back to 1 before the first draw event.
float s_portScaleX = 1, s_portScaleY = 1;
// A size asked for by the game, held until PrepareApplicationSurface can apply it.
bool s_resizePending = false;
int32_t s_requestedWidth = 0, s_requestedHeight = 0;
// Whether the last frame drew with the application surface, and the size it
// had when the game last switched it off (-1 unset).
bool s_usedLastFrame = true;
int32_t s_savedWidth = -1, s_savedHeight = -1;

// The one switch between the two view systems: Camera objects, or the rectangle and follow
// settings stored in RoomView.
bool CamerasInUse()
{
    return LayerMode;
}

void SetBounds(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    GR_ViewBounds = {left, top, right, bottom};
    // Invalidated together with the bounds, so that culling does not go on with the old area.
    GR_InvalidateCullRect();
}

void SetBackBufferView()
{
    SetBounds(0, 0, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    GR_D3D_SetViewport(0, 0, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
}

// Points the default camera at a rectangle (or, without one, the renderer's 2D view).
void SetDefaultCameraView(float x, float y, float w, float h, float angle)
{
    Camera* camera = CameraList::GetCamera(DefaultCameraId);
    if (!camera) {
        GR_D3D_SetView(x, y, w, h, angle);
        return;
    }
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    camera->SetViewAngle(angle);
    // The camera stores the top left corner, but its matrices are built about the centre: 0, 0,
    // 640, 480 gives 320, 240.
    if (camera->Is2D()) camera->BuildOrthoMatrices(x + w * 0.5f, y + h * 0.5f);
    else camera->BuildPerspectiveMatrices(x + w * 0.5f, y + h * 0.5f);
    camera->Apply();
    CameraList::SetActiveCamera(DefaultCameraId);
}

// The rectangle the application surface is drawn into within width x height.
void LetterboxRect(float w, float h, bool keepAspect, float* left, float* top, float* drawnW, float* drawnH)
{
    *left = *top = 0;
    *drawnW = w;
    *drawnH = h;
    const float sw = static_cast<float>(ApplicationSurfaceWidth), sh = static_cast<float>(ApplicationSurfaceHeight);
    // Without a known surface size there is no ratio to keep, and the whole area is used.
    if (!keepAspect || sw <= 0 || sh <= 0) return;
    // The height the surface would need at full width. A 640 x 480 surface in 1920 x 1080 would
    // need 1440, which is too much, so it is drawn 1440 wide and 1080 high with left at 240. A
    // taller area gets its bars above and below instead.
    const float fullWidthHeight = w / (sw / sh);
    if (h > fullWidthHeight) {
        *drawnH = sh / sw * w;
        *top = (h - *drawnH) * 0.5f;
    } else if (h < fullWidthHeight) {
        *drawnW = h * (sw / sh);
        *left = (w - *drawnW) * 0.5f;
    }
}

// Creates, resizes or frees the application surface for this frame.
void PrepareApplicationSurface()
{
    const bool usedLastFrame = s_usedLastFrame;
    s_usedLastFrame = ApplicationSurfaceEnabled;
    if (!ApplicationSurfaceEnabled) {
        // The room is now drawn on the back buffer, and the port scale and the viewport are worked
        // out from the application surface's size, so that size has to follow the back buffer.
        ApplicationSurface_SetSize(GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
        ApplicationSurface_Free();
        return;
    }
    // Switched on again: back at the size it had when it was switched off.
    if (!usedLastFrame) ApplicationSurface_SetSize(s_savedWidth, s_savedHeight);
    // Asked after the saved size is back, so that a resize requested meanwhile wins over it.
    const bool exists = GR_Surface_Exists(ApplicationSurface);
    // A size asked for before the surface is made is the size it is made at.
    if (s_resizePending && !exists) {
        s_resizePending = false;
        ApplicationSurface_SetSize(s_requestedWidth, s_requestedHeight);
    }
    // No size was set yet, or it was reset to -1: the back buffer's size is taken.
    if (ApplicationSurfaceWidth <= 0 || ApplicationSurfaceHeight <= 0)
        ApplicationSurface_SetSize(GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    ApplicationSurface_Make();
    // Still pending means that the surface existed already, so it is resized instead of being made
    // at the new size.
    if (s_resizePending) {
        s_resizePending = false;
        GR_Surface_Resize(ApplicationSurface, s_requestedWidth, s_requestedHeight);
    }
}

// Follows the view's target instance (rooms without cameras).
void FollowTarget(RoomView& v, const CGameRoom& room)
{
    CInstance* target = nullptr;
    // Above 99999 the value is an instance id, from 0 to 99999 an object index, for which the
    // first active instance that is neither marked nor deactivated is taken. A negative value
    // follows nothing.
    if (v.followObject > 99999) {
        target = Instance_Find(v.followObject);
        if (target && (target->m_marked || target->m_deactivated)) target = nullptr;
    } else if (v.followObject >= 0) {
        for (CInstance* i = room.activeInstances.first; i && !target; i = i->m_next)
            if (i->object_index == v.followObject && !i->m_marked && !i->m_deactivated) target = i;
    }
    if (!target) return;
    if (target->m_bboxDirty) target->ComputeBoundingBox();
    const float fx = std::floor(target->x), fy = std::floor(target->y);
    // Moves the view just far enough to keep the target a border's width inside it. With the view
    // at 100, size 320 and border 32, a target at 110 moves it to 78 and one at 400 to 112.
    // Borders that leave no room between them centre the target: with border 160 a target at 500
    // gives 340.
    auto follow = [](float pos, float size, float border, float at) {
        if (size <= 2 * border) return at - size * 0.5f;
        if (pos > at - border) return at - border;
        if (at + border > pos + size) return at + border - size;
        return pos;
    };
    float nx = follow(v.viewX, v.viewWidth, static_cast<float>(v.borderH), fx);
    float ny = follow(v.viewY, v.viewHeight, static_cast<float>(v.borderV), fy);
    // The lower limit comes first, so in a room smaller than the view the right edge wins: a room
    // 200 wide with a view of 320 puts the view at -120. The vertical limits work alike.
    nx = std::max(0.0f, nx);
    if (nx + v.viewWidth > static_cast<float>(room.width)) nx = static_cast<float>(room.width) - v.viewWidth;
    ny = std::max(0.0f, ny);
    if (ny + v.viewHeight > static_cast<float>(room.height)) ny = static_cast<float>(room.height) - v.viewHeight;
    // Moves at most speed units per frame: from 100 towards 112 at speed 4 gives 104. A negative
    // speed jumps at once and a speed of 0 holds the view still.
    auto limit = [](float from, float to, int32_t speed) {
        if (speed < 0 || std::fabs(to - from) <= static_cast<float>(speed)) return to;
        return to > from ? from + static_cast<float>(speed) : from - static_cast<float>(speed);
    };
    v.viewX = limit(v.viewX, nx, v.hspeed);
    v.viewY = limit(v.viewY, ny, v.vspeed);
}

void DrawViews(CGameRoom& room)
{
    // Done once ahead of the loop, so that views with overlapping ports are drawn over each other
    // in index order. The top byte makes the colour opaque.
    if (room.clearViewBackground) GR_Draw_Clear(GR_Window_GetColour() | 0xFF000000u);
    for (int32_t i = 0; i < ROOM_VIEWS; ++i) {
        RoomView& v = room.views[i];
        if (!v.visible) continue;
        view_current = i;
        // A view with a surface of its own draws into all of it (the target
        // sets the viewport to the whole surface).
        const bool ownTarget = GR_Surface_Exists(v.spare) && GR_Surface_SetTarget(0, v.spare);
        if (!ownTarget)
            GR_D3D_SetViewport(static_cast<int>(static_cast<float>(v.portX) * s_portScaleX),
                               static_cast<int>(static_cast<float>(v.portY) * s_portScaleY),
                               static_cast<int>(static_cast<float>(v.portWidth) * s_portScaleX),
                               static_cast<int>(static_cast<float>(v.portHeight) * s_portScaleY));
        if (CamerasInUse()) {
            CameraList::SetActiveCamera(v.camera);
            // The camera index is tested too, so that a view without a camera does not run the
            // scripts of one.
            if (Camera* camera = CameraList::GetActiveCamera(); camera && v.camera >= 0) {
                camera->RunBeginScript();
                camera->Apply();
            }
        } else {
            GR_D3D_SetView(v.viewX, v.viewY, v.viewWidth, v.viewHeight, v.angle);
        }
        DrawView(GR_ViewBounds.left, GR_ViewBounds.top, GR_ViewBounds.right, GR_ViewBounds.bottom);
        // The view's own surface is released before the camera's end script, which therefore draws
        // to the outer target.
        if (ownTarget) GR_Surface_ResetTarget();
        if (CamerasInUse()) {
            // Asked for again instead of kept from before DrawView, since scripts run while
            // drawing may have changed or destroyed the active camera.
            if (Camera* camera = CameraList::GetActiveCamera(); camera && v.camera >= 0) camera->RunEndScript();
            CameraList::SetActiveCamera(-1);
        }
    }
    // Sends what is still queued while the target is the one it was meant for; DrawFrame switches
    // targets right after.
    GR_VertexBuilder_Flush();
}

// Sets the view matrix but no projection, so it relies on the one from GUI_Begin.
void DrawCursor()
{
    CSprite* cursor = Sprite_Get(cursor_sprite);
    if (!cursor) return;
    Matrix view;
    Matrix_Identity(&view);
    // Half the back buffer's size moves the origin from the centre to the top left corner, so that
    // the mouse position in window pixels can be used as it is, without the GUI's scale.
    view.m[3][0] = -static_cast<float>(GR_D3D_BackBufferWidth) * 0.5f;
    view.m[3][1] = -static_cast<float>(GR_D3D_BackBufferHeight) * 0.5f;
    view.m[3][2] = 16000.0f;
    GR_D3D_SetMatrix(MATRIX_VIEW, &view.m[0][0]);
    GR_InvalidateCullRect();
    // The view bounds still describe the GUI, not this view, and could wrongly cull the cursor.
    // The old setting is put back afterwards.
    const bool culling = NoSpriteCulling;
    NoSpriteCulling = true;
    cursor->DrawExt(0, static_cast<float>(GR_Window_MouseX), static_cast<float>(GR_Window_MouseY), 1, 1, 0, 0xFFFFFF,
                    1);
    NoSpriteCulling = culling;
}
}  // namespace

void DrawFrame_PortScale(float* x, float* y)
{
    *x = s_portScaleX;
    *y = s_portScaleY;
}

// Puts the state back to its starting values. The surface is freed before its size is set to -1,
// which makes the next PrepareApplicationSurface take the back buffer's size.
void DrawFrame_Reset()
{
    ApplicationSurface_Free();
    ApplicationSurface_SetSize(-1, -1);
    s_resizePending = false;
    s_requestedWidth = s_requestedHeight = 0;
    s_usedLastFrame = true;
    s_savedWidth = s_savedHeight = -1;
    ApplicationSurfaceEnabled = ApplicationSurfaceDrawEnabled = true;
    view_current = 0;
    DrawEventsEnabled = true;
    cursor_sprite = -1;
    CurrentDrawInstance = nullptr;
    GUI_Active = false;
    GUI_ResetSettings();
    s_portScaleX = s_portScaleY = 1;
}

// Just notes the size, so the surface is not resized while a frame is drawing into it. A later
// request replaces an earlier one, and a request made while the surface is off waits until it is
// on.
void ApplicationSurface_RequestResize(int32_t width, int32_t height)
{
    s_requestedWidth = width;
    s_requestedHeight = height;
    s_resizePending = true;
}

void ApplicationSurface_SetEnabled(bool enabled)
{
    // Saved just while the surface is on. Once it is off, PrepareApplicationSurface sets its size
    // to the back buffer's, and switching it off a second time would save that instead.
    if (ApplicationSurfaceEnabled) {
        s_savedWidth = ApplicationSurfaceWidth;
        s_savedHeight = ApplicationSurfaceHeight;
    }
    ApplicationSurfaceEnabled = enabled;
}

void DrawFrame_SetTargetView(float x, float y, float width, float height, float angle)
{
    if (CamerasInUse()) SetDefaultCameraView(x, y, width, height, angle);
    else GR_D3D_SetView(x, y, width, height, angle);
}

void RunLayerScript(int32_t layerId, int32_t script, int32_t kind, int32_t subKind)
{
    if (script == -1) return;
    CInstance* self = ObjectMode ? Variable_GlobalInstance() : LayerScriptInstance;
    if (!self) return;
    // Lives until the function returns, so that the script runs with the layer and the event set.
    const EventScope scope(layerId, kind, subKind, true);
    ScriptValue result = ScriptValue_Undefined();
    Script_Call(script, self, self, 0, &result, nullptr);
    ScriptValue_SetUndefined(&result);
}

// Runs one draw event for the room's visible instances that have it. With clear set, the
// background is cleared just before the first of them draws, and the result tells whether that
// happened, so that the caller can clear by itself when no instance did.
bool PerformDrawEventWithClear(int32_t kind, int32_t subKind, bool clear)
{
    GR_InvalidateCullRect();
    CGameRoom* room = Run_Room;
    if (!room) return false;
    bool cleared = false;
    auto run = [&](CInstance* instance) {
        // Tested when the instance's turn comes, so one that an earlier event of the pass marked
        // or hid is left out.
        if (instance->m_marked || !instance->visible || !instance->m_object) return;
        if (!instance->m_object->HasEvent(kind, subKind)) return;
        if (clear && !cleared) {
            GR_Draw_Clear(GR_Window_GetColour());
            cleared = true;
        }
        PerformEventForInstance(instance, instance, kind, subKind);
    };
    if (room->layers.first) {
        // Carries the choice from the start of a layer to its end, where the shader has to be
        // reset. It stays true when the selection failed.
        bool shaded = false;
        Layer_WalkAsBegun(
            *room, true,
            [&](RoomLayer& layer) {
                shaded = layer.shader != -1;
                if (shaded && !Shader_Select(layer.shader)) ReportRuntimeError("Illegal shader handle", false);
                RunLayerScript(layer.id, layer.beginScript, kind, subKind);
            },
            run, [](LayerElement*, RoomLayer&) {},
            [&](RoomLayer* layer) {
                // The end script runs before the reset and so still under the layer's shader, just
                // as the begin script does.
                if (layer) RunLayerScript(layer->id, layer->endScript, kind, subKind);
                if (shaded) Shader_Reset();
            });
    } else {
        // An instance made or changed by an event of the pass waits for the next.
        const uint64_t pass = EventPassCounter++;
        for (CInstance* i = room->activeInstances.first; i; i = i->m_next)
            if (i->InPass(pass)) run(i);
    }
    return cleared;
}

void PerformDrawEvent(int32_t kind, int32_t subKind)
{
    PerformDrawEventWithClear(kind, subKind, false);
}

// Moves the visible views, tells the window how their ports map to the room, and works out the
// port scale from the rectangle around all visible ports.
void UpdateViews()
{
    CGameRoom* room = Run_Room;
    if (!room) return;
    if (!room->enableViews) {
        for (int32_t index = 0; index < ROOM_VIEWS; ++index) GR_Window_ClearViewMapping(index);
        return;
    }
    float left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (int32_t index = 0; index < ROOM_VIEWS; ++index) {
        RoomView& v = room->views[index];
        // Cleared before the visibility test, so that a view hidden since the last frame leaves no
        // mapping behind.
        GR_Window_ClearViewMapping(index);
        if (!v.visible) continue;
        if (CamerasInUse()) {
            if (Camera* camera = CameraList::GetCamera(v.camera)) camera->Update();
        } else {
            // Comes before the mapping is set, which needs the view's position for this frame.
            FollowTarget(v, *room);
        }
        const float px = static_cast<float>(v.portX), py = static_cast<float>(v.portY);
        GR_Window_SetViewMapping(index, px, py, static_cast<float>(v.portWidth), static_cast<float>(v.portHeight),
                                 v.viewX, v.viewY, v.viewWidth, v.viewHeight, v.angle, v.spare, v.camera);
        const float pr = px + static_cast<float>(v.portWidth), pb = py + static_cast<float>(v.portHeight);
        // The first visible port starts the rectangle; starting from 0 would stretch it to the
        // origin.
        left = any ? std::min(left, px) : px;
        top = any ? std::min(top, py) : py;
        right = any ? std::max(right, pr) : pr;
        bottom = any ? std::max(bottom, pb) : pb;
        any = true;
    }
    // Two ports side by side that span 0 to 640 on a surface 1280 wide give a scale of 2, so
    // DrawViews puts a port at 320 at pixel 640. An empty rectangle gives 1 and avoids dividing by
    // 0.
    s_portScaleX = any && right > left ? static_cast<float>(ApplicationSurfaceWidth) / (right - left) : 1.0f;
    s_portScaleY = any && bottom > top ? static_cast<float>(ApplicationSurfaceHeight) / (bottom - top) : 1.0f;
}

// Sizes the back buffer to the room or, with views on, to the furthest right and bottom edges of
// the visible ports: one of 640 at 0 and one of 320 at 640 give a width of 960. With views on the
// result is at least 8 before the display area limits it.
void UpdateWindowSizeForRoom()
{
    CGameRoom* room = Run_Room;
    if (!room) return;
    int32_t width = room->width, height = room->height;
    if (room->enableViews) {
        // Ports come from game data and saved games: summed wide, then held
        // to what an int takes.
        int64_t wide = 8, high = 8;
        for (const RoomView& v : room->views)
            if (v.visible) {
                wide = std::max(wide, int64_t{v.portX} + v.portWidth);
                high = std::max(high, int64_t{v.portY} + v.portHeight);
            }
        width = static_cast<int32_t>(std::min<int64_t>(wide, INT32_MAX));
        height = static_cast<int32_t>(std::min<int64_t>(high, INT32_MAX));
    }
    if (GR_Display_AreaWidth > 0) width = std::min(width, GR_Display_AreaWidth);
    if (GR_Display_AreaHeight > 0) height = std::min(height, GR_Display_AreaHeight);
    GR_D3D_SetBackBufferSize(width, height);  // nothing when the size is what it was
}

void GUI_Begin()
{
    GR_D3D_SetViewport(0, 0, GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    Matrix projection;
    // The negative height turns the vertical axis round, so that y grows downwards from the top.
    Matrix_Ortho(&projection, static_cast<float>(GR_D3D_BackBufferWidth), -static_cast<float>(GR_D3D_BackBufferHeight),
                 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, &projection.m[0][0]);
    GUI_UpdateMatrices();
}

// Builds the GUI's view matrix, the way back from window pixels, and the bounds for culling, all
// from the same scale and offset. They have to change together, or drawing and mouse positions
// would disagree.
void GUI_UpdateMatrices()
{
    const float bw = static_cast<float>(GR_D3D_BackBufferWidth), bh = static_cast<float>(GR_D3D_BackBufferHeight);
    float xscale, yscale, xoffset, yoffset;
    if (GUI_Maximise) {
        xscale = GUI_ScaleX;
        yscale = GUI_ScaleY;
        // The projection has its origin in the centre, so half the back buffer is taken off to
        // start at the top left. Rounding down keeps the offset whole for an odd size: 1281 gives
        // -640.
        xoffset = -std::floor(bw * 0.5f) + (GUI_OffsetX != GUI_OFFSET_UNSET ? GUI_OffsetX : 0.0f);
        yoffset = -std::floor(bh * 0.5f) + (GUI_OffsetY != GUI_OFFSET_UNSET ? GUI_OffsetY : 0.0f);
    } else {
        float left, top, w, h;
        LetterboxRect(bw, bh, GR_D3D_KeepAspect, &left, &top, &w, &h);
        // The GUI is stretched over the area the application surface takes: 1920 pixels for a GUI
        // width of 640 give a scale of 3 and an offset of -960.
        xscale = GUI_Width > 0 ? w / static_cast<float>(GUI_Width) : 1.0f;
        yscale = GUI_Height > 0 ? h / static_cast<float>(GUI_Height) : 1.0f;
        xoffset = -std::floor(w * 0.5f);
        yoffset = -std::floor(h * 0.5f);
    }
    Matrix view;
    Matrix_Identity(&view);
    view.m[0][0] = xscale;
    view.m[1][1] = yscale;
    view.m[3][0] = xoffset;
    view.m[3][1] = yoffset;
    view.m[3][2] = 1.0f;
    GR_D3D_SetMatrix(MATRIX_VIEW, &view.m[0][0]);
    // Window pixels to GUI space: the view's inverse about the back buffer's centre.
    Matrix inverse;
    Matrix_Identity(&inverse);
    inverse.m[0][0] = 1.0f / xscale;
    inverse.m[1][1] = 1.0f / yscale;
    // With scale 3 and offset -960 on 1920 pixels this is 0, so pixel 960 becomes GUI position
    // 320.
    inverse.m[3][0] = -(bw * 0.5f + xoffset) / xscale;
    inverse.m[3][1] = -(bh * 0.5f + yoffset) / yscale;
    inverse.m[3][2] = -1.0f;
    GR_SetWindowToGUI(inverse);
    // A scale of 0 (or none a number holds) makes no bounds an integer holds.
    const auto bound = [](double edge) {
        // Not-a-number is caught first and the rest is clamped before the cast, because converting
        // a double outside the range of int32_t is undefined.
        return std::isnan(edge) ? 0 : static_cast<int32_t>(std::clamp(edge, double(INT32_MIN), double(INT32_MAX)));
    };
    // Left and top are rounded down and right and bottom up, so that a GUI unit partly on screen
    // still counts as visible. The example of 1920 pixels at scale 3 gives 0 to 640.
    SetBounds(bound(std::floor((-bw / 2 - xoffset) / xscale)), bound(std::floor((-bh / 2 - yoffset) / yscale)),
              bound(std::ceil((bw / 2 - xoffset) / xscale)), bound(std::ceil((bh / 2 - yoffset) / yscale)));
}

void GUI_ResetSettings()
{
    GUI_Width = GUI_Height = -1;
    GUI_Maximise = false;
    GUI_OffsetX = GUI_OffsetY = GUI_OFFSET_UNSET;
    GUI_ScaleX = GUI_ScaleY = 1.0f;
    GR_GuiMapping_Reset();
}

// A fixed size and the free scale and offset of GUI_SetMaximise exclude each other, so each setter
// puts the other's values back to unset. The matrices follow at the next GUI_UpdateMatrices.
void GUI_SetSize(int32_t width, int32_t height)
{
    GUI_Width = width;
    GUI_Height = height;
    GUI_Maximise = false;
    GUI_OffsetX = GUI_OffsetY = GUI_OFFSET_UNSET;
    GUI_ScaleX = GUI_ScaleY = 1.0f;
}

void GUI_SetMaximise(float scaleX, float scaleY, float offsetX, float offsetY)
{
    GUI_Maximise = true;
    GUI_Width = GUI_Height = -1;
    GUI_ScaleX = scaleX;
    GUI_ScaleY = scaleY;
    GUI_OffsetX = offsetX;
    GUI_OffsetY = offsetY;
}

void DrawApplicationSurface(float x, float y, float width, float height, bool keepAspect, bool resetStates,
                            bool viewKept)
{
    // Vertices queued earlier have to be drawn under the states they were queued with, before
    // those change below.
    GR_VertexBuilder_Flush();
    if (GR_Surface_GetTexture(ApplicationSurface) < 0) return;
    if (resetStates) {
        // States left on by the game's events would alter the picture; blending, for one, would
        // mix it with what the back buffer holds.
        for (int state : {RS_CULLMODE, RS_ZTESTENABLE, RS_LIGHTING, RS_FOGENABLE, RS_BLENDENABLE,
                          RS_ALPHATESTENABLE, RS_STENCILENABLE})
            StateManagerM::SetRenderState(state, 0);
    }
    float left, top, w, h;
    LetterboxRect(width, height, keepAspect, &left, &top, &w, &h);
    // With the states reset, no game shader and a 1:1 placement, the textured
    // pass would write each texel unchanged: a copy does the same for much
    // less on a software rasteriser.
    const bool plain = resetStates && viewKept && x + left == 0 && y + top == 0 &&
                       w == static_cast<float>(ApplicationSurfaceWidth) &&
                       h == static_cast<float>(ApplicationSurfaceHeight) && Shader_GetPending() < 0 &&
                       Shader_GetCurrent() < 0;
    // The copy may fail even when it would be right, and the textured draw then takes over.
    if (!plain || !GR_Texture_CopyToBackBuffer(GR_Surface_GetTexture(ApplicationSurface))) {
        GR_Surface_DrawStretched(ApplicationSurface, x + left, y + top, w, h, 0xFFFFFF, 1);
        GR_VertexBuilder_Flush();
    }
    if (resetStates) g_RenderStateCache.FlushAll();
}

namespace {
// The matrices and viewport the back-buffer pass set, to tell whether the
// post-draw event changed them.
struct ViewRecord {
    float matrices[5][16];
    int viewport[4];
    // Compares bytes, which works because the floats and ints leave no padding between them. Equal
    // values with different bits, such as 0 and -0, count as a change, which merely costs the
    // plain copy.
    bool operator==(const ViewRecord& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

ViewRecord CurrentView()
{
    ViewRecord record{};
    for (int slot = 0; slot < 5; ++slot) GR_D3D_GetMatrix(slot, record.matrices[slot]);
    GR_D3D_GetViewport(&record.viewport[0], &record.viewport[1], &record.viewport[2], &record.viewport[3]);
    return record;
}
}  // namespace

void DrawFrame()
{
    const ProfilerSection section(SECTION_DRAW_ROOM);
    CGameRoom* room = Run_Room;
    if (!room || !GR_D3D_DeviceReady) return;
    PrepareApplicationSurface();
    // False also when the surface could not be made; the room is then drawn straight to the back
    // buffer.
    const bool inUse = ApplicationSurfaceEnabled && GR_Surface_Exists(ApplicationSurface);

    const bool legacy3D = Legacy3DMode;
    // With cameras in use the first event runs without the legacy 3D mode, which comes back before
    // the room is drawn.
    if (CamerasInUse()) Legacy3DMode = false;
    SetBackBufferView();
    const float bw = static_cast<float>(GR_D3D_BackBufferWidth), bh = static_cast<float>(GR_D3D_BackBufferHeight);
    if (CamerasInUse()) SetDefaultCameraView(0, 0, bw, bh, 0);
    else GR_D3D_SetView(0, 0, bw, bh, 0);
    s_portScaleX = s_portScaleY = 1;
    const bool clearDisplay = room->clearDisplayBuffer && inUse;
    const bool preDrawCleared = PerformDrawEventWithClear(EVENT_DRAW, 76, clearDisplay);
    // If an instance cleared the display in the first event, clearing again later would wipe out
    // what was drawn there.
    const bool needsClear = clearDisplay && !preDrawCleared;
    if (CamerasInUse()) Legacy3DMode = legacy3D;

    if (inUse) GR_Surface_SetTarget(0, ApplicationSurface);
    UpdateViews();
    if (!room->layers.first) room->SortTiles();
    if (room->enableViews) {
        DrawViews(*room);
    } else {
        view_current = 0;
        GR_VertexBuilder_Flush();
        // Without views the whole room is fitted to the surface: a room of 320 x 240 on a surface
        // of 640 x 480 appears at twice its size.
        GR_D3D_SetViewport(0, 0, ApplicationSurfaceWidth, ApplicationSurfaceHeight);
        const float rw = static_cast<float>(room->width), rh = static_cast<float>(room->height);
        if (CamerasInUse()) SetDefaultCameraView(0, 0, rw, rh, 0);
        else GR_D3D_SetView(0, 0, rw, rh, 0);
        DrawView(GR_ViewBounds.left, GR_ViewBounds.top, GR_ViewBounds.right, GR_ViewBounds.bottom);
    }
    if (inUse) GR_Surface_ResetTarget();

    // The back-buffer pass.
    const bool legacyBack = Legacy3DMode;
    // The mode is read again just above, since the room's events may have switched it; that value
    // is what the end of the frame puts back.
    Legacy3DMode = false;
    // Needed a second time, because drawing the room changed the viewport.
    SetBackBufferView();
    GR_D3D_SetView(0, 0, bw, bh, 0);
    if (needsClear) GR_Draw_Clear(GR_Window_GetColour());
    // Recorded before the event, so that a changed matrix or viewport afterwards rules out the
    // plain copy in DrawApplicationSurface.
    const ViewRecord backView = CurrentView();
    PerformDrawEvent(EVENT_DRAW, 77);
    // The frame has already released its own target, so what is left was set by the game's events
    // without a matching reset.
    if (GR_Surface_StackDepth() > 0) {
        ShowRuntimeError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        // Unwound, so that the next frame starts from the frame's own target
        // instead of running out of levels.
        while (GR_Surface_ResetTarget()) {
        }
        return;
    }

    if (ApplicationSurfaceDrawEnabled && inUse)
        DrawApplicationSurface(0, 0, bw, bh, GR_D3D_KeepAspect, true, CurrentView() == backView);

    // Read before the 3D mode is switched off and put back last, after the mode itself, so that
    // the GUI pass leaves the setting as it found it.
    const bool perspective = GR_LegacySettings.perspective != 0;
    Legacy3DMode = legacyBack;
    GR_3D_SetMode(false);
    GR_3D_SetDepth(0);
    // Set just around the three GUI events, so that other code can tell them from the rest of the
    // frame.
    GUI_Active = true;
    GUI_Begin();
    PerformDrawEvent(EVENT_DRAW, 74);
    PerformDrawEvent(EVENT_DRAW, EVENT_DRAW_GUI);
    PerformDrawEvent(EVENT_DRAW, 75);
    GUI_Active = false;
    // Drawn last and so on top of the GUI.
    DrawCursor();
    GR_3D_SetMode(legacyBack);
    view_current = 0;
    GR_SetPerspective(perspective);
}
