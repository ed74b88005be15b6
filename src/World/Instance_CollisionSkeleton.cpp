// Collision tests of instances that show a skeleton: the box comes from the
// polygons of its bounding-box attachments, and precise tests ask them.
#include <cmath>

#include "Animation/SkeletonAnimation_Class.h"
#include "Sprite/Sprite_Main.h"
#include "World/Collision.h"
#include "World/Instance.h"

namespace {
int32_t Frame(float imageIndex)
{
    const double whole = std::trunc(static_cast<double>(imageIndex));
    if (!(whole > -2147483648.0)) return 0;  // NaN included
    return whole >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(whole);
}
}  // namespace

SkeletonPose CInstance::GetSkeletonPose(bool roundedPosition)
{
    const float px = roundedPosition ? std::round(x) : x, py = roundedPosition ? std::round(y) : y;
    return SkeletonPose{Frame(image_index), px, py, image_xscale, image_yscale, image_angle, this};
}

CSkeletonInstance* CInstance::RefreshBoundingBox()
{
    const SkeletonPoseScope scope;
    CSkeletonInstance* skeleton = GetSkeletonInstance();
    SkeletonRect box;
    // The pose's events may have replaced the skeleton: only the one still shown gives the box.
    if (skeleton && skeleton->GetBoundingBox(GetSkeletonPose(false), &box) && skeleton == Extra().skeleton) {
        const CollisionBox old{bbox_left, bbox_top, bbox_right, bbox_bottom};
        bbox_left = box.left, bbox_top = box.top, bbox_right = box.right, bbox_bottom = box.bottom;
        m_bboxDirty = false;
        m_precise = true;
        // The spatial index follows the skeleton's box as it follows a mask's.
        if (old.left != box.left || old.top != box.top || old.right != box.right || old.bottom != box.bottom)
            Collision_UpdateInstanceBox(this, old);
    }
    if (m_bboxDirty) ComputeBoundingBox(true);
    return Extra().skeleton;
}

bool CInstance::CollisionSkeleton(CInstance* other, bool precise)
{
    if (!other || other == this || m_marked || other->m_marked) return false;
    // Each pose's events may replace either skeleton; the replaced one lives until the test ends.
    const SkeletonPoseScope scope;
    CSkeletonInstance* mine = RefreshBoundingBox();
    CSkeletonInstance* theirs = other->RefreshBoundingBox();
    if (!mine) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(other->x) || !std::isfinite(other->y)) return false;
    if (!(other->bbox_left < static_cast<int64_t>(bbox_right) + 1 && other->bbox_right >= bbox_left &&
          other->bbox_top < static_cast<int64_t>(bbox_bottom) + 1 && other->bbox_bottom >= bbox_top))
        return false;
    CSprite* mask = Sprite_Get(other->MaskSpriteIndex());
    if (!mask || mask->frameCount <= 0) return false;
    const CSprite* shown = Sprite_Get(sprite_index);
    if (!precise || (!(shown && shown->precise) && !mask->precise)) return true;
    if (theirs) return mine->CollideSkeleton(GetSkeletonPose(false), theirs, other->GetSkeletonPose(false));
    mask->DecodeMasks();
    const SkeletonPose pose = other->GetSkeletonPose(false);
    const SkeletonSpriteMask view{mask->width, mask->height, mask->xorigin, mask->yorigin, mask->GetMask(pose.frame)};
    return mine->CollideSprite(GetSkeletonPose(false), &view,
                               {other->bbox_left, other->bbox_top, other->bbox_right, other->bbox_bottom}, pose);
}
