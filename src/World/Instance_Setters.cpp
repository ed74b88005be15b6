// The instance-variable setters that the instance record itself relies on.
#include <cmath>

#include "World/Collision.h"
#include "World/Instance.h"
#include "World/Object_Main.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Sprite/Sprite_Main.h"

// Moves the instance to another object and takes over that object's mask, depth, flags and sprite.
// An index without an object leaves m_object null and the former mask, depth and sprite in place.
// LoadFromBuffer calls this early and then overwrites the copied fields with the saved ones.
void CInstance::SetObjectIndex(int32_t objectIndex, bool joinLists)
{
    object_index = objectIndex == -1 ? 0 : objectIndex;
    // Runs before m_object is replaced, as the lists to leave are those of the former object.
    LeaveObjectLists();
    m_object = Object_Get(objectIndex);
    if (!m_object) return;
    if (joinLists) m_object->AddInstance(this);
    mask_index = m_object->mask;
    depth = static_cast<float>(m_object->depth);
    solid = (m_object->flags & 1) != 0;
    visible = (m_object->flags & 2) != 0;
    persistent = (m_object->flags & 4) != 0;
    SetSpriteIndex(m_object->sprite);
    m_bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetSpriteIndex(int32_t sprite)
{
    sprite_index = sprite;
    int32_t frames = 0;
    if (CSprite* record = Sprite_Get(sprite)) {
        frames = record->frameCount;
        // The skeleton belongs to the former sprite; it is released and cleared before
        // GetSkeletonInstance is asked for the new one.
        if (m_extra) {
            SkeletonInstance_Release(m_extra->skeleton);
            m_extra->skeleton = nullptr;
        }
        GetSkeletonInstance();
    }
    // The frame is kept when its whole part exists in the new sprite: with 4 frames 3.7 stays and
    // 4.0 goes back to 0. Without a sprite record frames is 0, so an index from 0 up is reset.
    if (std::trunc(static_cast<double>(image_index)) >= frames) image_index = 0;
    m_bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetPosition(float newX, float newY)
{
    if (newX == x && newY == y) return;
    x = newX;
    y = newY;
    m_bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetDirection(float newDirection)
{
    // For example -90 becomes 270 and 725 becomes 5. A tiny negative such as -1e-9 rounds to
    // exactly 360 when 360 is added; the last fmod turns that into 0, so the result stays below
    // 360.
    float d = newDirection;
    // Stepping by 360 never ends for infinities or for values whose spacing
    // exceeds 360; those are reduced directly.
    if (!std::isfinite(d))
        d = 0.0f;
    else if (std::fabs(d) > 1.0e6f)
        d = static_cast<float>(std::fmod(static_cast<double>(d), 360.0));
    while (d < 0.0f) d += 360.0f;
    while (d > 360.0f) d -= 360.0f;
    direction = static_cast<float>(std::fmod(static_cast<double>(d), 360.0)) + 0.0f;  // never -0
    ComputeHVSpeed();
}

void CInstance::SetSpeed(float newSpeed)
{
    if (newSpeed == speed) return;
    speed = newSpeed;
    ComputeHVSpeed();
}

// The two forms of the motion are kept in step: a new component recomputes direction and speed, as
// SetSpeed and SetDirection recompute the components.
void CInstance::SetHSpeed(float newHSpeed)
{
    if (newHSpeed == hspeed) return;
    hspeed = newHSpeed;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float newVSpeed)
{
    if (newVSpeed == vspeed) return;
    vspeed = newVSpeed;
    ComputeDirectionSpeed();
}

namespace {
// Stores a field that shapes the bounding box; the box and the spatial index
// learn of a real change only.
template <typename T>
void StoreBoxField(CInstance* instance, T& field, T value)
{
    if (field == value) return;
    field = value;
    instance->m_bboxDirty = true;
    Collision_MarkMoved(instance);
}

float ClampUnit(float position)
{
    if (position < 0.0f) return 0.0f;
    if (position > 1.0f) return 1.0f;
    return position;
}
}  // namespace

void CInstance::SetImageAngle(float angle) { StoreBoxField(this, image_angle, angle); }
void CInstance::SetImageXScale(float scale) { StoreBoxField(this, image_xscale, scale); }
void CInstance::SetImageYScale(float scale) { StoreBoxField(this, image_yscale, scale); }
void CInstance::SetMaskIndex(int32_t mask) { StoreBoxField(this, mask_index, mask); }

void CInstance::SetAlarm(int32_t index, int32_t value)
{
    // Setting an alarm off that never was on leaves the instance without a side record.
    if (index >= 0 && index < 12 && (m_extra || value != -1)) EditExtra().alarm[index] = value;
}

// A position past either end is pinned there: 1.3 is stored as 1.
void CInstance::SetPathPosition(float position) { EditExtra().path_position = ClampUnit(position); }
void CInstance::SetPathPositionPrevious(float position) { EditExtra().path_positionprevious = ClampUnit(position); }
void CInstance::SetPathSpeed(float newSpeed) { EditExtra().path_speed = newSpeed; }
