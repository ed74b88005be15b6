// Instance motion: the two velocity forms (direction and speed; hspeed and
// vspeed) kept in agreement, friction and gravity, and path following.
#include <cmath>

#include "World/Collision.h"
#include "World/Instance.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

namespace {
constexpr float kPi = 3.1415927f;

float ToRadians(float degrees) { return degrees * kPi / 180.0f; }

float Cos(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
float Sin(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }

// Values within 1e-4 of an integer become that integer, so that a right
// angle gives exact zeros; zero is always the positive one.
float Snap(float v)
{
    const double rounded = std::round(static_cast<double>(v));
    if (std::fabs(static_cast<double>(v) - rounded) < 0.0001) return rounded == 0.0 ? 0.0f : static_cast<float>(rounded);
    return v;
}
}  // namespace

void CInstance::ComputeHVSpeed()
{
    const float r = ToRadians(direction);
    hspeed = Snap(Cos(r) * speed);
    vspeed = Snap(-(Sin(r) * speed));
    m_bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::ComputeDirectionSpeed()
{
    if (hspeed == 0.0f) {
        direction = vspeed > 0.0f ? 270.0f : vspeed < 0.0f ? 90.0f : 0.0f;
    } else {
        const float a = static_cast<float>(std::atan2(static_cast<double>(vspeed), static_cast<double>(hspeed))) * 180.0f / kPi;
        direction = a > 0.0f ? 360.0f - a : -a;
    }
    direction = Snap(direction);
    direction = static_cast<float>(std::fmod(static_cast<double>(direction), 360.0)) + 0.0f;
    const float sum = hspeed * hspeed + vspeed * vspeed;
    speed = Snap(static_cast<float>(std::sqrt(static_cast<double>(sum))));
    m_bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::ApplyFrictionGravity()
{
    if (friction != 0.0f && speed != 0.0f) {
        const float s = speed > 0.0f ? speed - friction : speed + friction;
        if ((speed > 0.0f && s < 0.0f) || (speed < 0.0f && s > 0.0f)) {
            speed = 0.0f;
            ComputeHVSpeed();
        } else if (s != speed) {
            speed = s;
            ComputeHVSpeed();
        }
    }
    if (gravity != 0.0f) {
        const float r = ToRadians(gravity_direction);
        hspeed += Cos(r) * gravity;
        vspeed -= Sin(r) * gravity;
        ComputeDirectionSpeed();
    }
}

void CInstance::AddMotion(float dir, float length)
{
    const float r = ToRadians(dir);
    hspeed += Cos(r) * length;
    vspeed -= Sin(r) * length;
    ComputeDirectionSpeed();
}

bool CInstance::AdvancePath()
{
    if (!m_extra || m_extra->path_index < 0) return false;
    InstanceExtra& p = *m_extra;
    // A path deleted while followed stops the instance where it is, also
    // once another path has been put in its slot.
    const CGamePath* path = Path_GetHeld(p.path_index, p.path_stamp);
    if (!path) return false;
    const float length = path->GetLength();
    if (!(length > 0.0f)) return false;

    const float o = ToRadians(p.path_orientation);
    float px, py, factor;
    path->GetPosition(p.path_position, &px, &py, &factor);
    // A path at scale 0 has no extent in the room: the instance is held on
    // the origin, and the position neither advances nor reaches an end.
    const bool held = p.path_scale == 0.0f;
    if (!held) p.path_position += p.path_speed * (factor / (100.0f * p.path_scale)) / length;

    const float c = Cos(o);
    const float s = Sin(o);
    const float startX = path->GetXAt(0.0f);
    const float startY = path->GetYAt(0.0f);
    bool ended = false;
    if (!held && (p.path_position >= 1.0f || p.path_position <= 0.0f)) {
        ended = p.path_speed != 0.0f;
        // Moving backward, position 0 is the end the instance moves toward:
        // taking it for the far end would send it back past the start at
        // once (a length the speed divides reaches 0 exactly).
        const bool atStart = p.path_position < 0.0f || (p.path_position == 0.0f && p.path_speed < 0.0f);
        switch (p.path_endaction) {
        case 0:
            if (p.path_speed != 0.0f) {
                p.path_index = -1;
                p.path_position = 1.0f;
            }
            break;
        case 1:
            p.path_position += atStart ? 1.0f : -1.0f;
            break;
        case 2: {
            const float dx = path->GetXAt(1.0f) - startX;
            const float dy = path->GetYAt(1.0f) - startY;
            const float rx = p.path_scale * (c * dx + s * dy);
            const float ry = p.path_scale * (c * dy - s * dx);
            if (atStart) {
                p.path_position += 1.0f;
                p.path_xorigin -= rx;
                p.path_yorigin -= ry;
            } else {
                p.path_position -= 1.0f;
                p.path_xorigin += rx;
                p.path_yorigin += ry;
            }
            break;
        }
        case 3:
            if (atStart) {
                p.path_position = std::fabs(p.path_position);
                p.path_speed = std::fabs(p.path_speed);
            } else {
                p.path_position = 2.0f - p.path_position;
                p.path_speed = -std::fabs(p.path_speed);
            }
            break;
        default:
            p.path_index = -1;
            p.path_position = 1.0f;
            break;
        }
    }

    path->GetPosition(p.path_position, &px, &py, &factor);
    const float dx = px - startX;
    const float dy = py - startY;
    const float nx = p.path_xorigin + p.path_scale * (c * dx + s * dy);
    const float ny = p.path_yorigin + p.path_scale * (c * dy - s * dx);

    if (hspeed != nx - x) {
        hspeed = nx - x;
        ComputeDirectionSpeed();
    }
    if (vspeed != ny - y) {
        vspeed = ny - y;
        ComputeDirectionSpeed();
    }
    if (speed != 0.0f) {
        speed = 0.0f;
        ComputeHVSpeed();
    }
    if (x != nx || y != ny) {
        x = nx;
        y = ny;
        m_bboxDirty = true;
        Collision_MarkMoved(this);
    }
    return ended;
}

void CInstance::SetPath(int32_t path, float newSpeed, float scale, float orientation, bool relative, int32_t endAction)
{
    // No path on an instance that never had one: nothing to write.
    if (path < 0 && !m_extra) return;
    InstanceExtra& p = EditExtra();
    p.path_index = path;
    if (path < 0) return;
    const CGamePath* record = Path_Get(path);
    if (!record || !(record->GetLength() > 0.0f)) {
        p.path_index = -1;
        return;
    }
    p.path_stamp = Path_Stamp(path);
    p.path_speed = newSpeed;
    p.path_position = newSpeed >= 0.0f ? 0.0f : 1.0f;
    p.path_positionprevious = p.path_position;
    p.path_scale = scale;
    if (scale < 0.0f) {
        p.path_index = -1;
        return;
    }
    p.path_orientation = orientation;
    p.path_endaction = endAction;
    if (relative) {
        p.path_xorigin = x;
        p.path_yorigin = y;
        return;
    }
    const float at = newSpeed >= 0.0f ? 0.0f : 1.0f;
    SetPosition(record->GetXAt(at), record->GetYAt(at));
    p.path_xorigin = record->GetXAt(0.0f);
    p.path_yorigin = record->GetYAt(0.0f);
}
