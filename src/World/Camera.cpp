/*
 * Keeps a camera's view rectangle and matrices in step and hands them to the renderer. Update
 * either leaves everything to the update script or moves viewX and viewY towards the followed
 * instance and rebuilds the matrices. A rebuild goes through SetViewMat and SetProjMat, which also
 * refresh the inverses, the combined matrices and is2D. Apply works from those matrices, not from
 * viewX and viewY, so a moved view shows only after a rebuild.
 */
#include "World/Camera.h"

#include <cmath>
#include <cstring>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Graphics/VertexBuilderM.h"
#include "Graphics/Graphics_Display.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Object_Main.h"
#include "World/Object_Instances.h"
#include "World/Room_Class.h"
#include "GameData/GameHeader.h"
#include "Script/Script_Main.h"

namespace {
constexpr int32_t kFirstInstanceId = 100000;
constexpr float kTwoPi = 6.2831855f;

bool IsZero(float value) { return value == 0.0f; }  // NaN counts as non-zero

// Row vector (x, y, z, 1) times m, without division.
Vec3f Transform(const Matrix& m, float x, float y, float z)
{
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

float Length(Vec3f from, Vec3f to)
{
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

// The followed instance: an instance id names it directly, an object index
// its first instance that is neither marked nor deactivated.
CInstance* FindTarget(int32_t target)
{
    if (target >= kFirstInstanceId) {
        CInstance* instance = Instance_Find(target);
        return instance && !instance->m_marked && !instance->m_deactivated ? instance : nullptr;
    }
    CGameObject* object = Object_Get(target);
    if (!object) return nullptr;
    // A marked or deactivated instance is passed over, so the camera moves on to the next usable
    // one of the object; an instance id above has no such fallback.
    for (ObjectInstanceCursor c(object); CInstance* instance = c.Get(); c.Next()) {
        if (!instance->m_marked && !instance->m_deactivated) return instance;
    }
    return nullptr;
}

// One axis of the follow: keep the point border away from the view's edges.
float FollowAxis(float p, float border, float size, float current)
{
    // Borders that meet or overlap leave no free zone, so the point is centred. Otherwise the view
    // moves just enough: with p 300, border 32, size 320 and current 0, 332 passes 320 and the
    // result is 12.
    if (2.0f * border >= size) return p - size * 0.5f;
    if (current > p - border) return p - border;
    if (p + border > current + size) return p + border - size;
    return current;
}

// The far edge is applied last and wins: a view of 640 in a room of 500 ends at -140, not 0.
float ClampToRoom(float n, float size, float roomSize)
{
    n = std::fmax(0.0f, n);
    if (n + size > roomSize) n = roomSize - size;
    return n;
}

// A negative speed means no limit, and 0 holds the axis still. With current 100, n 130 and speed 8
// the result is 108; a goal within reach is taken exactly.
float LimitSpeed(float n, float current, float speed)
{
    if (speed < 0.0f) return n;
    if (current > n && current - n > speed) n = current - speed;
    if (n > current && n - current > speed) n = current + speed;
    return n;
}
}  // namespace

void Camera::Init()
{
    // Clears every member without releasing anything, so the non-zero defaults must be set after
    // it.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    id = -1;
    Matrix_Identity(&projection);
    Matrix_Identity(&view);
    Matrix_Identity(&invProjection);
    Matrix_Identity(&invView);
    target = -1;
    beginScript = endScript = updateScript = -1;
    is2D = 1;
}

void Camera::SetViewMat(const float* matrix)
{
    std::memcpy(&view, matrix, sizeof view);
    invView = view;
    Matrix_Invert(&invView);
    RecomputeCombined();
}

void Camera::SetProjMat(const float* matrix)
{
    std::memcpy(&projection, matrix, sizeof projection);
    invProjection = projection;
    Matrix_Invert(&invProjection);
    RecomputeCombined();
}

void Camera::RecomputeCombined()
{
    // Vectors are rows here, so the view comes first in the product.
    Matrix_Multiply(&viewProjection, &view, &projection);
    invViewProjection = viewProjection;
    Matrix_Invert(&invViewProjection);
    const float* p = &projection.m[0][0];
    const float* v = &view.m[0][0];
    // Indices run row by row, so p[11] is m[2][3], the part of w that comes from z, which a
    // perspective needs. The view terms tested make depth depend on x or y; a turn about z touches
    // neither, so a rotated camera still counts as 2D.
    is2D = IsZero(p[11]) && IsZero(p[4]) && IsZero(p[8]) && IsZero(p[1]) && IsZero(p[9]) && IsZero(p[2]) &&
           IsZero(p[6]) && IsZero(v[2]) && IsZero(v[6]);
}

void Camera::BuildOrthoMatrices(float cx, float cy)
{
    const float a = angle * -0.017453292f;
    Matrix newView, newProjection;
    // The eye sits 16000 before the plane z = 0, so the depth range 1 to 32000 covers z from
    // -15999 to 16000. The up vector carries the camera's angle, negated and in radians.
    Matrix_LookAt(&newView, {cx, cy, -16000.0f}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    Matrix_Ortho(&newProjection, viewWidth, viewHeight, 1.0f, 32000.0f);
    SetViewMat(&newView.m[0][0]);
    SetProjMat(&newProjection.m[0][0]);
}

void Camera::BuildPerspectiveMatrices(float cx, float cy)
{
    const float a = angle * -0.017453292f;
    Matrix newView, newProjection;
    Matrix_LookAt(&newView, {cx, cy, -viewWidth}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    // The minus sign turns y over; an eye at distance width with a near plane
    // one unit wide makes the plane z = 0 span the view width.
    Matrix_Perspective(&newProjection, 1.0f, -(viewHeight / viewWidth), 1.0f, 32000.0f);
    SetViewMat(&newView.m[0][0]);
    SetProjMat(&newProjection.m[0][0]);
}

void Camera::Rebuild(float cx, float cy)
{
    if (IsPerspective())
        BuildPerspectiveMatrices(cx, cy);
    else
        BuildOrthoMatrices(cx, cy);
}

void Camera::Update()
{
    // The script replaces the whole built-in update, including the rebuild for a changed view.
    if (updateScript != -1) {
        RunScript(updateScript);
        return;
    }
    const float hw = viewWidth * 0.5f, hh = viewHeight * 0.5f;
    if (target < 0) {
        // Without a target the matrices are rebuilt only on a change, so ones set directly are
        // otherwise kept.
        if (viewChanged) Rebuild(viewX + hw, viewY + hh);
        return;
    }
    CInstance* instance = FindTarget(target);
    // With nobody to follow, the view stays where it was.
    if (!instance) return;
    if (instance->m_bboxDirty) instance->ComputeBoundingBox();
    const float px = std::floor(instance->x), py = std::floor(instance->y);
    float nx = FollowAxis(px, borderX, viewWidth, viewX);
    float ny = FollowAxis(py, borderY, viewHeight, viewY);
    if (Run_Room) {
        nx = ClampToRoom(nx, viewWidth, static_cast<float>(Run_Room->width));
        ny = ClampToRoom(ny, viewHeight, static_cast<float>(Run_Room->height));
    }
    // The limit comes after the room clamp, so each step heads for a goal already clamped.
    viewX = LimitSpeed(nx, viewX, speedX);
    viewY = LimitSpeed(ny, viewY, speedY);
    Rebuild(viewX + hw, viewY + hh);
}

void Camera::Apply()
{
    if (IsPerspective()) {
        const float width = Run_Room ? static_cast<float>(Run_Room->width) : 1.0f;
        const float height = Run_Room ? static_cast<float>(Run_Room->height) : 1.0f;
        RendererViewRect = {0.0f, 0.0f, width, height, 0.0f};
    } else {
        const Matrix& m = invViewProjection;
        // Midpoints of the clip-space edges taken back to the world give the view's real size and
        // turn, even for matrices set directly.
        const Vec3f l = Transform(m, -1, 0, 0), r = Transform(m, 1, 0, 0);
        const Vec3f b = Transform(m, 0, -1, 0), t = Transform(m, 0, 1, 0);
        const float width = Length(l, r), height = Length(b, t);
        float degrees = 0.0f;
        // A view of no height has no direction; it reads as unturned.
        if (height > 0.0f) {
            const float dx = (t.x - b.x) / height, dy = (t.y - b.y) / height;
            // Rounding can push dy just past 1, where acos gives NaN. It covers only half a turn,
            // so the sign of dx picks the side: direction (1, 0) reads as 90 degrees, (-1, 0) as
            // 270.
            float a = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dy)));
            if (dx < 0.0f) a = kTwoPi - a;
            degrees = a / kTwoPi * 360.0f;
        }
        // Row 3 of the inverse view is the eye's position, the centre of the view; half the size
        // is taken off to get the corner.
        RendererViewRect = {invView.m[3][0] - width * 0.5f, invView.m[3][1] - height * 0.5f, width, height, degrees};
    }
    GR_CalcViewBounds(RendererViewRect.x, RendererViewRect.y, RendererViewRect.width, RendererViewRect.height,
                      RendererViewRect.angle);
    // The renderer always receives the projection with y turned over.
    Matrix flipY, flipped;
    Matrix_Identity(&flipY);
    flipY.m[1][1] = -1.0f;
    Matrix_Multiply(&flipped, &projection, &flipY);
    GR_D3D_SetMatrix(MATRIX_VIEW, &view.m[0][0]);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, &flipped.m[0][0]);
}

void Camera::RunScript(int32_t script)
{
    if (script == -1) return;
    CInstance* self = ObjectMode ? Variable_GlobalInstance() : CameraList::GetScriptInstance();
    if (!self) return;
    const EventScope scope(id, Event_CurrentKind, Event_CurrentNumber, true);
    ScriptValue result = ScriptValue_Undefined();
    Script_Call(script, self, self, 0, &result, nullptr);
    ScriptValue_SetUndefined(&result);
}
