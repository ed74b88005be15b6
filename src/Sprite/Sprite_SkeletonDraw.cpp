// Skeleton sprites drawn as textured triangles: each pose is computed by a
// skeleton instance (the drawn instance's own, or a temporary one), then
// every region and mesh it shows goes to the vertex batcher.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/Atlas.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/SkeletonBounds.h"
#include "Animation/RegionAttachment.h"
#include "Animation/VertexAttachment.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/VertexBuilderM.h"
#include "Sprite/Sprite_Skeleton.h"

namespace {

CSkeletonInstance* NoDrawInstance(void**) { return nullptr; }
SkeletonDrawInstanceHook g_drawInstance = NoDrawInstance;

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// One colour channel as a byte: the product of the factors × 255,
// truncated and kept within 0..255.
uint32_t Channel(float product)
{
    const float value = product * 255.0f;
    if (!(value > 0)) return 0;
    return value >= 255.0f ? 255u : static_cast<uint32_t>(value);
}

// Red in the low byte, alpha in the high one, as every vertex of the batcher.
uint32_t SlotColour(const Skeleton* skeleton, const Slot* slot, uint32_t colour, float alpha)
{
    const float r = static_cast<float>(colour & 0xFF) / 255.0f, g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float a = alpha > 1 ? 1.0f : alpha > 0 ? alpha : 0.0f;
    return Channel(slot->r * skeleton->r * r) | Channel(slot->g * skeleton->g * g) << 8 | Channel(slot->b * skeleton->b * b) << 16 |
           Channel(slot->a * skeleton->a * a) << 24;
}

// The page texture of an attachment's atlas region; null without one.
D3DTexture* RegionTexture(const void* rendererObject)
{
    const auto* region = static_cast<const AtlasRegion*>(rendererObject);
    return region && region->page ? GR_Texture_GetD3D(region->page->rendererObject) : nullptr;
}

void DrawRegion(const Slot* slot, const RegionAttachment* region, uint32_t colour)
{
    D3DTexture* texture = RegionTexture(region->rendererObject);
    if (!texture) return;
    float corners[8];
    RegionAttachment_ComputeWorldVertices(region, slot->bone, corners);
    auto* v = static_cast<Vertex*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture, 24, 6));
    if (!v) return;
    // Corners 2, 3, 4 and 4, 1, 2 of (left, bottom), (left, top), (right, top), (right, bottom).
    const int order[6] = {1, 2, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        v[i] = {region->uvs[2 * c], region->uvs[2 * c + 1], colour, corners[2 * c], corners[2 * c + 1], DrawDepth};
    }
}

// Triangles whose indices name a vertex of the mesh (and its uvs) are drawn;
// others are left out.
void DrawMesh(const Slot* slot, const MeshAttachment* mesh, uint32_t colour)
{
    D3DTexture* texture = RegionTexture(mesh->rendererObject);
    if (!texture || mesh->worldVerticesLength <= 0) return;
    std::vector<float> world(static_cast<size_t>(mesh->worldVerticesLength));
    MeshAttachment_ComputeWorldVertices(mesh, slot, world.data());
    const size_t vertexCount = std::min(world.size(), mesh->uvs.size()) / 2;
    std::vector<uint16_t> valid;
    for (size_t t = 0; t + 3 <= mesh->triangles.size(); t += 3) {
        const uint16_t* tri = &mesh->triangles[t];
        if (tri[0] < vertexCount && tri[1] < vertexCount && tri[2] < vertexCount) valid.insert(valid.end(), tri, tri + 3);
    }
    // A batch holds a whole number of triangles.
    const size_t perBatch = static_cast<size_t>(GR_VertexBuilder_GetMaxVerts()) / 3 * 3;
    for (size_t start = 0; start < valid.size() && perBatch > 0; start += perBatch) {
        const size_t n = std::min(perBatch, valid.size() - start);
        auto* v = static_cast<Vertex*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture, 24, static_cast<int>(n)));
        if (!v) return;
        for (size_t i = 0; i < n; ++i) {
            const size_t k = valid[start + i];
            v[i] = {mesh->uvs[2 * k], mesh->uvs[2 * k + 1], colour, world[2 * k], world[2 * k + 1], DrawDepth};
        }
    }
}

// The integer part of value, 0 when it has none in the int range.
int32_t WholeFrame(double value)
{
    if (!(std::fabs(value) < 2147483647.0)) return 0;
    return static_cast<int32_t>(value);
}

// A temporary skeleton's first pose is always computed: nothing has been posed yet.
void PoseFresh(CSkeletonInstance* instance, int32_t frame, float x, float y, float xscale, float yscale, float angle)
{
    instance->forcePose = true;
    instance->Update(frame, x, y, xscale, yscale, angle, nullptr);
}

} // namespace

SkeletonDrawInstanceHook SkeletonSprite_SetDrawInstanceHook(SkeletonDrawInstanceHook hook)
{
    const SkeletonDrawInstanceHook old = g_drawInstance;
    g_drawInstance = hook ? hook : NoDrawInstance;
    return old;
}

void SkeletonSprite_RenderSkeleton(const Skeleton* skeleton, uint32_t colour, float alpha)
{
    if (!skeleton) return;
    for (const Slot* slot : skeleton->drawOrder) {
        const Attachment* attachment = slot->attachment;
        if (!attachment || (attachment->kind != ATTACHMENT_REGION && attachment->kind != ATTACHMENT_MESH)) continue;
        // A slot's blend mode is kept but not applied: every slot draws with
        // the blend the game has set.
        const uint32_t vertexColour = SlotColour(skeleton, slot, colour, alpha);
        if (attachment->kind == ATTACHMENT_REGION) DrawRegion(slot, static_cast<const RegionAttachment*>(attachment), vertexColour);
        else DrawMesh(slot, static_cast<const MeshAttachment*>(attachment), vertexColour);
    }
}

void SkeletonSprite_DrawBoundingBoxes(const SkeletonBounds* bounds)
{
    // Without polygons the extent is unbounded: there is nothing to outline.
    if (!bounds || bounds->count <= 0) return;
    GR_Draw_Line(bounds->minX, bounds->minY, bounds->minX, bounds->maxY);
    GR_Draw_Line(bounds->minX, bounds->maxY, bounds->maxX, bounds->maxY);
    GR_Draw_Line(bounds->maxX, bounds->maxY, bounds->maxX, bounds->minY);
    GR_Draw_Line(bounds->maxX, bounds->minY, bounds->minX, bounds->minY);
    for (int32_t p = 0; p < bounds->count && static_cast<size_t>(p) < bounds->polygons.size(); ++p) {
        const Polygon& polygon = bounds->polygons[static_cast<size_t>(p)];
        const int32_t points = std::min(polygon.count, static_cast<int32_t>(polygon.vertices.size())) / 2;
        const float* xy = polygon.vertices.data();
        for (int32_t i = 0; i < points; ++i) {
            const int32_t next = (i + 1) % points;
            GR_Draw_Line(xy[2 * i], xy[2 * i + 1], xy[2 * next], xy[2 * next + 1]);
        }
    }
}

void SkeletonSprite_Draw(const CSkeletonSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha)
{
    Bone_SetYDown(true);
    void* instance = nullptr;
    if (CSkeletonInstance* own = g_drawInstance(&instance)) {
        if (!own->skeleton) return;
        // The instance's events may replace its skeleton while it is drawn.
        const SkeletonPoseScope scope;
        own->Update(frame, x, y, xscale, yscale, angle, instance);
        SkeletonSprite_RenderSkeleton(own->skeleton, colour, alpha);
        if (own->drawCollision) SkeletonSprite_DrawBoundingBoxes(own->bounds);
        return;
    }
    SkeletonSprite_DrawSkeleton(sprite, nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

void SkeletonSprite_DrawSkeleton(const CSkeletonSprite* sprite, const char* animation, const char* skin, int32_t frame, float x, float y,
                                 float xscale, float yscale, float angle, uint32_t colour, float alpha, CSkeletonInstance* instance)
{
    Bone_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    if (!instance) {
        temporary = std::make_unique<CSkeletonInstance>(sprite);
        instance = temporary.get();
        instance->forcePose = true;
    }
    if (!instance->skeleton) return;
    // The same animation or skin again changes nothing; none restarts the first animation.
    if (!animation || instance->GetTrackAnimationName(0) != animation) {
        instance->SetAnimation(animation);
        // A restarted or new animation shows at once, even at the frame and place of the last pose.
        if (!animation || instance->GetTrackAnimationName(0) == animation) instance->forcePose = true;
    }
    if (!skin || instance->GetSkinName() != skin) instance->SetSkin(skin);
    instance->Update(frame, x, y, xscale, yscale, angle, nullptr);
    SkeletonSprite_RenderSkeleton(instance->skeleton, colour, alpha);
}

void SkeletonSprite_DrawTime(const CSkeletonSprite* sprite, const char* animation, const char* skin, float time, float x, float y,
                             float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    Bone_SetYDown(true);
    CSkeletonInstance instance(sprite);
    if (!instance.skeleton) return;
    instance.SetAnimation(animation);
    instance.SetSkin(skin);
    // Without an animation there is nothing to move: the setup pose is drawn.
    const Animation* current = instance.currentAnimation;
    const double duration = current ? current->duration : 0;
    const int32_t frame = duration > 0 ? WholeFrame(time / duration * instance.GetTrackFrameCount(0) + 0.5) : 0;
    PoseFresh(&instance, frame, x, y, xscale, yscale, angle);
    SkeletonSprite_RenderSkeleton(instance.skeleton, colour, alpha);
}

void SkeletonSprite_DrawInstance(const CSkeletonInstance* source, const char* animation, const char* skin,
                                 int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    Bone_SetYDown(true);
    if (!source) return;
    const std::unique_ptr<CSkeletonInstance> copy(CSkeletonInstance::CopyFrom(source));
    if (!copy->skeleton || !source->skeleton) return;
    copy->SetAnimation(animation);
    copy->SetSkin(skin);
    PoseFresh(copy.get(), frame, x, y, xscale, yscale, angle);
    for (const auto& slot : source->skeleton->slots) {
        const char* name = slot->attachment ? slot->attachment->name.c_str() : nullptr;
        copy->SetAttachment(slot->data->name.c_str(), name, true);
    }
    SkeletonSprite_RenderSkeleton(copy->skeleton, colour, alpha);
}

void SkeletonSprite_DrawCollision(const CSkeletonSprite* sprite, const char* animation, int32_t frame, float x, float y, float xscale,
                                  float yscale, float angle)
{
    Bone_SetYDown(true);
    CSkeletonInstance instance(sprite);
    if (!instance.skeleton) return;
    instance.SetAnimation(animation);
    PoseFresh(&instance, frame, x, y, xscale, yscale, angle);
    SkeletonSprite_DrawBoundingBoxes(instance.bounds);
}
