// Skeleton sprites from files: a ".json" skeleton document with its atlas
// and page images beside it.
#include <new>

#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/SkeletonData.h"
#include "Sprite/Sprite_Class.h"

bool CSprite::LoadSkeletonFile(const char* path, int32_t xorig, int32_t yorig)
{
    auto* loaded = new (std::nothrow) CSkeletonSprite();
    if (!loaded) return false;
    // The file is loaded into a separate object first, so a failed load returns with this sprite
    // unchanged.
    if (!loaded->CreateFromFile(path)) {
        delete loaded;
        return false;
    }
    // The name and index are carried across Clear, so the reloaded sprite keeps its identity.
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    kind = SPRITE_KIND_SKELETON;
    skeleton = loaded;
    frameCount = SPRITE_SKELETON_FRAMES;
    // Sizes below 1 become 1, so bboxRight is at least 0; 63.9 gives width 63 and bboxRight 62.
    width = loaded->data->width >= 1 ? static_cast<int32_t>(loaded->data->width) : 1;
    height = loaded->data->height >= 1 ? static_cast<int32_t>(loaded->data->height) : 1;
    bboxRight = width - 1;
    bboxBottom = height - 1;
    xorigin = xorig;
    yorigin = yorig;
    return true;
}
