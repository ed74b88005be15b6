/*
 * Creates attachments of a requested kind through a table of function pointers held by the loader.
 * AttachmentLoader_NewAttachment resets the error fields and calls the table's create entry, which
 * for the atlas loader looks up a region by path and copies its layout into the new object. A
 * refusal is recorded on the loader itself, so the caller has to read it before asking for the
 * next attachment.
 */
#include "Animation/AttachmentLoader.h"

#include "Animation/Atlas.h"
#include "Animation/RegionAttachment.h"

namespace {

// Callers write "return Refuse(...), nullptr": the comma runs the recording first, drops the false
// and returns the null pointer.
bool Refuse(AttachmentLoader* loader, const char* message, const std::string& name)
{
    loader->hasError = true;
    loader->errorMessage = message;
    loader->errorName = name;
    return false;
}

std::unique_ptr<Attachment> CreateFromAtlas(AttachmentLoader* loader, const Skin*, AttachmentKind kind, const std::string& name,
                                            const std::string& path)
{
    // The downcast holds because kAtlasLoaderOps is installed by AtlasAttachmentLoader_Create,
    // which allocates the derived type.
    const Atlas* atlas = static_cast<AtlasAttachmentLoader*>(loader)->atlas;
    switch (kind) {
    case ATTACHMENT_REGION: {
        const AtlasRegion* region = Atlas_FindRegion(atlas, path);
        if (!region) return Refuse(loader, "Region not found: ", path), nullptr;
        auto attachment = std::make_unique<RegionAttachment>(name);
        // Keeps a plain pointer, so the region has to stay valid for as long as the attachment
        // uses it.
        attachment->rendererObject = region;
        RegionAttachment_SetUVs(attachment.get(), region->u, region->v, region->u2, region->v2, region->rotate);
        attachment->regionOffsetX = static_cast<float>(region->offsetX);
        attachment->regionOffsetY = static_cast<float>(region->offsetY);
        attachment->regionWidth = static_cast<float>(region->width);
        attachment->regionHeight = static_cast<float>(region->height);
        attachment->regionOriginalWidth = static_cast<float>(region->originalWidth);
        attachment->regionOriginalHeight = static_cast<float>(region->originalHeight);
        return attachment;
    }
    // Needs no region, so the path is not looked up and cannot cause a refusal.
    case ATTACHMENT_BOUNDING_BOX: return std::make_unique<BoundingBoxAttachment>(name);
    case ATTACHMENT_MESH:
    case ATTACHMENT_LINKED_MESH: {
        const AtlasRegion* region = Atlas_FindRegion(atlas, path);
        if (!region) return Refuse(loader, "Region not found: ", path), nullptr;
        auto attachment = std::make_unique<MeshAttachment>(name);
        attachment->rendererObject = region;
        // Unlike the region case, the raw corners and the rotate flag are stored here without
        // computing final texture coordinates.
        attachment->regionU = region->u, attachment->regionV = region->v;
        attachment->regionU2 = region->u2, attachment->regionV2 = region->v2;
        attachment->regionRotate = region->rotate;
        attachment->regionOffsetX = region->offsetX, attachment->regionOffsetY = region->offsetY;
        attachment->regionWidth = region->width, attachment->regionHeight = region->height;
        attachment->regionOriginalWidth = region->originalWidth, attachment->regionOriginalHeight = region->originalHeight;
        return attachment;
    }
    case ATTACHMENT_PATH: return std::make_unique<PathAttachment>(name);
    }
    // Reached for a kind without a case; an unhandled value of 42 leaves "42" in errorName.
    Refuse(loader, "Unknown attachment type: ", std::to_string(static_cast<int32_t>(kind)));
    return nullptr;
}

// Deletes through the derived type because AttachmentLoader has no virtual destructor.
void DisposeAtlasLoader(AttachmentLoader* loader) { delete static_cast<AtlasAttachmentLoader*>(loader); }

const AttachmentLoaderOps kAtlasLoaderOps = {DisposeAtlasLoader, CreateFromAtlas, nullptr};

} // namespace

// The caller owns the result and releases it with AttachmentLoader_Destroy; the atlas is borrowed
// and is not deleted with the loader.
AttachmentLoader* AtlasAttachmentLoader_Create(const Atlas* atlas)
{
    auto* loader = new AtlasAttachmentLoader();
    loader->ops = &kAtlasLoaderOps;
    loader->atlas = atlas;
    return loader;
}

std::unique_ptr<Attachment> AttachmentLoader_NewAttachment(AttachmentLoader* loader, const Skin* skin, AttachmentKind kind,
                                                           const std::string& name, const std::string& path)
{
    // Without this reset, a null result that means "skip" would look like a refusal left over from
    // an earlier call.
    loader->hasError = false;
    loader->errorMessage.clear();
    loader->errorName.clear();
    return loader->ops->create(loader, skin, kind, name, path);
}

void AttachmentLoader_Configure(AttachmentLoader* loader, Attachment* attachment)
{
    if (loader->ops->configure) loader->ops->configure(loader, attachment);
}

void AttachmentLoader_Destroy(AttachmentLoader* loader)
{
    if (loader) loader->ops->dispose(loader);
}
