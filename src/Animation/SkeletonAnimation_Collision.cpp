// Collision of skeleton instances: the polygons of the bounding-box
// attachments stand in for a sprite's mask. Every test poses the skeleton
// at the tested instance's image index first.
#include <algorithm>
#include <cmath>

#include "Animation/Attachment.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/SkeletonBounds.h"

namespace {

// Whole pixels towards zero; out of range and NaN clamp, so no conversion overflows.
int64_t Whole(double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -4294967296.0, 4294967296.0));
}

// The pixels of the extent that also lie in [left, right] x [top, bottom].
struct Span {
    int64_t left, top, right, bottom;
};
Span Overlap(const SkeletonBounds* bounds, double left, double top, double right, double bottom)
{
    return {Whole(std::max<double>(bounds->minX, left)), Whole(std::max<double>(bounds->minY, top)),
            Whole(std::min<double>(bounds->maxX, right)), Whole(std::min<double>(bounds->maxY, bottom))};
}

// ((d / r)^2 of one axis; a zero radius (a box under two pixels) admits only its centre line.
double AxisTerm(int64_t d, int64_t r)
{
    if (r == 0) return d == 0 ? 0 : 2;
    const double t = static_cast<double>(d) / static_cast<double>(r);
    return t * t;
}

// Whether a polygon of bounds has its first vertex where inside says. Once no
// edges cross, one vertex tells whether the whole polygon lies within.
template <typename Inside>
bool AnyPolygonStarts(const SkeletonBounds* bounds, Inside inside)
{
    for (int32_t p = 0; p < bounds->count; ++p) {
        const Polygon& polygon = bounds->polygons[static_cast<size_t>(p)];
        if (polygon.count >= 2 && inside(polygon.vertices[0], polygon.vertices[1])) return true;
    }
    return false;
}

} // namespace

void CSkeletonInstance::Pose(const SkeletonPose& pose)
{
    m_eventTarget = pose.current;
    Update(pose.frame, pose.x, pose.y, pose.xscale, pose.yscale, pose.angle, nullptr);
    m_eventTarget = nullptr;
}

bool CSkeletonInstance::HasPolygons() const { return skeleton && bounds && bounds->count > 0; }

bool CSkeletonInstance::GetBoundingBox(const SkeletonPose& pose, SkeletonRect* box)
{
    if (!skeleton || !bounds) return false;
    // Decided on the new pose, so that the first test of an instance sees its
    // own polygons rather than none.
    Pose(pose);
    if (!HasPolygons()) return false;
    const auto edge = [](float v) { return static_cast<int32_t>(std::clamp<int64_t>(Whole(v + 0.5), INT32_MIN, INT32_MAX)); };
    *box = {edge(bounds->minX), edge(bounds->minY), edge(bounds->maxX), edge(bounds->maxY)};
    return true;
}

bool CSkeletonInstance::CollidePoint(const SkeletonPose& pose, float px, float py)
{
    if (!skeleton) return false;
    Pose(pose);
    return SkeletonBounds_ContainsPoint(bounds, px, py) != nullptr;
}

bool CSkeletonInstance::CollideLine(const SkeletonPose& pose, float x1, float y1, float x2, float y2)
{
    if (!skeleton) return false;
    Pose(pose);
    // Without a crossing the segment lies wholly inside a polygon or wholly outside.
    return SkeletonBounds_IntersectsSegment(bounds, x1, y1, x2, y2) || SkeletonBounds_ContainsPoint(bounds, x1, y1);
}

bool CSkeletonInstance::CollideRectangle(const SkeletonPose& pose, float x1, float y1, float x2, float y2)
{
    if (!skeleton) return false;
    Pose(pose);
    const float segments[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments)
        if (SkeletonBounds_IntersectsSegment(bounds, s[0], s[1], s[2], s[3])) return true;
    // No edges cross: the rectangle may still lie inside a polygon, or a polygon inside it.
    if (SkeletonBounds_ContainsPoint(bounds, x1, y1)) return true;
    const float left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    return AnyPolygonStarts(bounds,
                            [&](float x, float y) { return x >= left && x <= right && y >= top && y <= bottom; });
}

bool CSkeletonInstance::CollideSkeleton(const SkeletonPose& pose, CSkeletonInstance* other, const SkeletonPose& theirs)
{
    if (!skeleton || !other || !other->skeleton) return false;
    Pose(pose);
    other->Pose(theirs);
    const SkeletonBounds* edges = other->bounds;
    for (int32_t p = 0; p < edges->count; ++p) {
        const Polygon& polygon = edges->polygons[static_cast<size_t>(p)];
        const int32_t n = polygon.count - polygon.count % 2;
        const float* v = polygon.vertices.data();
        for (int32_t i = 0; i < n; i += 2) {
            const int32_t next = i + 2 < n ? i + 2 : 0;
            if (SkeletonBounds_IntersectsSegment(bounds, v[i], v[i + 1], v[next], v[next + 1])) return true;
        }
    }
    // No edges cross: a polygon of either may still lie inside one of the other's.
    return AnyPolygonStarts(edges, [&](float x, float y) { return SkeletonBounds_ContainsPoint(bounds, x, y); }) ||
           AnyPolygonStarts(bounds, [&](float x, float y) { return SkeletonBounds_ContainsPoint(edges, x, y); });
}

bool CSkeletonInstance::CollideEllipse(const SkeletonPose& pose, SkeletonRect ellipse)
{
    if (!skeleton) return false;
    Pose(pose);
    const int64_t cx = (int64_t{ellipse.left} + ellipse.right) / 2, cy = (int64_t{ellipse.top} + ellipse.bottom) / 2;
    const int64_t rx = (int64_t{ellipse.right} - ellipse.left) / 2, ry = (int64_t{ellipse.bottom} - ellipse.top) / 2;
    const Span span = Overlap(bounds, ellipse.left, ellipse.top, ellipse.right, ellipse.bottom);
    const double width = static_cast<double>(bounds->maxX) - bounds->minX, height = static_cast<double>(bounds->maxY) - bounds->minY;
    const bool plain = pose.xscale == 1 && pose.yscale == 1 && std::fabs(pose.angle) < 0.0001f;
    const double theta = pose.angle * -3.141592653589793 / 180, s = std::sin(theta), c = std::cos(theta);
    const double originX = static_cast<double>(skeleton->x) - bounds->minX, originY = static_cast<double>(skeleton->y) - bounds->minY;
    for (int64_t x = span.left; x <= span.right; ++x) {
        for (int64_t y = span.top; y <= span.bottom; ++y) {
            if (AxisTerm(x - cx, rx) + AxisTerm(y - cy, ry) > 1) continue;
            double ex, ey;
            if (plain) {
                ex = static_cast<double>(x - Whole(pose.x - originX - 0.5));
                ey = static_cast<double>(y - Whole(pose.y - originY - 0.5));
            } else {
                const double dx = static_cast<double>(x) - pose.x, dy = static_cast<double>(y) - pose.y;
                ex = std::floor((dy * s + dx * c) / pose.xscale + originX);
                ey = std::floor((dy * c - dx * s) / pose.yscale + originY);
            }
            if (!(ex >= 0 && ex < width && ey >= 0 && ey < height)) continue;
            if (SkeletonBounds_ContainsPoint(bounds, static_cast<float>(x), static_cast<float>(y))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideSprite(const SkeletonPose& pose, const SkeletonSpriteMask* sprite, SkeletonRect box,
                                      const SkeletonPose& theirs)
{
    if (!skeleton || !sprite) return false;
    Pose(pose);
    const Span span = Overlap(bounds, box.left, box.top, box.right, box.bottom);
    const double theta = theirs.angle * -0.017453292, s = std::sin(theta), c = std::cos(theta);
    for (int64_t x = span.left; x <= span.right; ++x) {
        for (int64_t y = span.top; y <= span.bottom; ++y) {
            const double dx = static_cast<double>(x) - theirs.x, dy = static_cast<double>(y) - theirs.y;
            const double fx = (dy * s + dx * c) / theirs.xscale + sprite->xorigin;
            const double fy = (dy * c - dx * s) / theirs.yscale + sprite->yorigin;
            // A zero scale maps to no pixel of the sprite.
            if (!(fx > -1 && fx < sprite->width && fy > -1 && fy < sprite->height)) continue;
            const int64_t lx = Whole(fx), ly = Whole(fy);
            if (lx < 0 || ly < 0) continue;
            if (sprite->mask && !sprite->mask[ly * sprite->width + lx]) continue;
            if (SkeletonBounds_ContainsPoint(bounds, static_cast<float>(x), static_cast<float>(y))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::GetMinMax(float extent[4])
{
    if (!HasPolygons()) return false;
    Skeleton_ComputeWorldTransforms(skeleton);
    SkeletonBounds_Update(bounds, skeleton, true);
    extent[0] = bounds->minX, extent[1] = bounds->minY, extent[2] = bounds->maxX, extent[3] = bounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds()
{
    if (!skeleton || !bounds) return 0;
    SkeletonBounds_Update(bounds, skeleton, true);
    return bounds->count;
}

bool CSkeletonInstance::GetBounds(int32_t index, std::string* name, std::vector<float>* points)
{
    if (!HasPolygons() || index < 0 || index >= bounds->count) return false;
    Skeleton_ComputeWorldTransforms(skeleton);
    SkeletonBounds_Update(bounds, skeleton, true);
    // The pose may show fewer boxes now than at the last update.
    if (index >= bounds->count) return false;
    *name = bounds->boundingBoxes[static_cast<size_t>(index)]->name;
    const Polygon& polygon = bounds->polygons[static_cast<size_t>(index)];
    points->assign(polygon.vertices.begin(), polygon.vertices.begin() + (polygon.count - polygon.count % 2));
    return true;
}
