// Attachments that game code makes from sprites, and the bone values the
// bone built-ins read and write, for skeleton instances.
#include <memory>

#include "Animation/Atlas.h"
#include "Animation/AttachmentLoader.h"
#include "Animation/RegionAttachment.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/Skin.h"

// Builds an atlas of one page and one region in memory, so that the ordinary atlas loader can make
// the attachment from it. Until the last line the unique_ptrs own every part, so an early return
// frees them. On success the instance takes both the attachment and its atlas.
void CSkeletonInstance::CreateRegionAttachment(const char* name, const char* pageName, int32_t texture, int32_t textureWidth,
                                               int32_t textureHeight, float width, float height, float u, float v, float u2, float v2,
                                               float x, float y, float xscale, float yscale, float rotation)
{
    if (!data || !name) return;
    auto atlas = std::make_unique<Atlas>();
    auto page = std::make_unique<AtlasPage>();
    page->atlas = atlas.get();
    page->name = pageName ? pageName : "";
    page->rendererObject = texture;
    page->width = textureWidth;
    page->height = textureHeight;
    auto region = std::make_unique<AtlasRegion>();
    // The same name goes to the loader below as both attachment name and path, which is how it
    // finds this region.
    region->name = name;
    // Fractions are cut off, so a width of 31.7 becomes 31. Equal packed and original sizes mean
    // that no trimmed border is added back.
    region->width = region->originalWidth = static_cast<int32_t>(width);
    region->height = region->originalHeight = static_cast<int32_t>(height);
    region->u = u, region->v = v, region->u2 = u2, region->v2 = v2;
    region->page = page.get();
    atlas->pages.push_back(std::move(page));
    atlas->regions.push_back(std::move(region));

    AttachmentLoader* loader = AtlasAttachmentLoader_Create(atlas.get());
    const Skin* skin = data->skins.empty() ? nullptr : data->skins[0].get();
    std::unique_ptr<Attachment> made = AttachmentLoader_NewAttachment(loader, skin, ATTACHMENT_REGION, name, name);
    AttachmentLoader_Destroy(loader);
    if (!made) return;
    auto* attachment = static_cast<RegionAttachment*>(made.release());
    attachment->path = name;
    attachment->width = attachment->regionWidth;
    attachment->height = attachment->regionHeight;
    attachment->scaleX = xscale, attachment->scaleY = yscale;
    attachment->x = x, attachment->y = y;
    attachment->rotation = rotation;
    // The corner offsets are derived from the size, scale, position and rotation, so this must
    // follow all the assignments above.
    RegionAttachment_UpdateOffset(attachment);
    AddAttachment(attachment, atlas.release());
}

// The two lists run in parallel: entry i of one belongs to entry i of the other. The destructor
// and CopyFrom index them together, so add or remove in both at once.
void CSkeletonInstance::AddAttachment(RegionAttachment* attachment, Atlas* atlas)
{
    createdAttachments.push_back(attachment);
    createdAtlases.push_back(atlas);
}

// An unknown slot only skips the skins. The created attachments are still searched, so the answer
// can be true for a slot that does not exist.
bool CSkeletonInstance::FindAttachment(const char* slot, const char* name) const
{
    if (!skeleton || !slot || !name) return false;
    const int32_t index = Skeleton_FindSlotIndex(skeleton, slot);
    if (index >= 0)
        for (const auto& skin : data->skins)
            if (Skin_FindAttachment(skin.get(), index, name)) return true;
    for (const RegionAttachment* attachment : createdAttachments)
        if (attachment->name == name) return true;
    return false;
}

namespace {
// Assigns for the root too, so a reused out does not keep the parent name of an earlier bone.
void ReadParent(const Bone* bone, SkeletonBoneValues* out) { out->parent = bone->parent ? bone->parent->data->name : std::string(); }
} // namespace

// Reads the shared setup pose. The world, applied angle and sign fields of out are left as the
// caller had them.
bool CSkeletonInstance::GetBoneData(const char* name, SkeletonBoneValues* out) const
{
    const Bone* bone = skeleton && name ? Skeleton_FindBone(skeleton, name) : nullptr;
    if (!bone) return false;
    const BoneData* setup = bone->data;
    out->length = setup->length;
    out->x = setup->x, out->y = setup->y, out->angle = setup->rotation;
    out->xscale = setup->scaleX, out->yscale = setup->scaleY;
    ReadParent(bone, out);
    return true;
}

// Writes the setup pose only; the live bones are not touched here. The parent and world fields of
// values are ignored.
bool CSkeletonInstance::SetBoneData(const char* name, const SkeletonBoneValues& values)
{
    const Bone* bone = skeleton && name ? Skeleton_FindBone(skeleton, name) : nullptr;
    if (!bone) return false;
    // The setup pose belongs to the sprite's data and is shared on purpose:
    // every instance of the skeleton sprite takes the change.
    auto* setup = const_cast<BoneData*>(bone->data);
    setup->length = values.length;
    setup->x = values.x, setup->y = values.y, setup->rotation = values.angle;
    setup->scaleX = values.xscale, setup->scaleY = values.yscale;
    return true;
}

// Reads the live bone, except for length, which comes from the setup data. The world values date
// from the last transform computation, so they do not yet show a SetBoneState made since.
bool CSkeletonInstance::GetBoneState(const char* name, SkeletonBoneValues* out) const
{
    const Bone* bone = skeleton && name ? Skeleton_FindBone(skeleton, name) : nullptr;
    if (!bone) return false;
    out->length = bone->data->length;
    out->x = bone->x, out->y = bone->y, out->angle = bone->rotation;
    out->xscale = bone->scaleX, out->yscale = bone->scaleY;
    out->worldX = bone->worldX, out->worldY = bone->worldY;
    out->appliedAngle = bone->appliedRotation;
    out->worldSignX = bone->worldSignX, out->worldSignY = bone->worldSignY;
    ReadParent(bone, out);
    return true;
}

// Changes local values only. Made from the Animation Update event, the change shows in the same
// pose, because Update computes the world transforms after that event. On the root bone, a pose
// that Update finds changed replaces scale and rotation again.
bool CSkeletonInstance::SetBoneState(const char* name, const SkeletonBoneValues& values)
{
    Bone* bone = skeleton && name ? Skeleton_FindBone(skeleton, name) : nullptr;
    if (!bone) return false;
    bone->x = values.x, bone->y = values.y, bone->rotation = values.angle;
    bone->scaleX = values.xscale, bone->scaleY = values.yscale;
    return true;
}
