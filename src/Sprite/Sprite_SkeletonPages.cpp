// Atlas page textures of skeleton sprites, decoded from PNG, JPEG or GIF data.
#include <cstring>

#include "Animation/Atlas.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Base/MemoryManager.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/JPEG_Main.h"
#include "Graphics/ReadPNG.h"
#include "IO/LoadSave.h"
#include "Sprite/Sprite_Skeleton.h"

namespace {

// A texture of the decoded image, -1 when it does not decode; the decoded
// size in width and height. The content tells JPEG and GIF from PNG.
int32_t TextureFromImage(const uint8_t* bytes, uint32_t size, int* width, int* height)
{
    if (!bytes || size == 0 || size > 0x7FFFFFFFu) return -1;
    uint8_t* decoded = nullptr;
    if (size >= 3 && std::memcmp(bytes, "\xFF\xD8\xFF", 3) == 0)
        decoded = ReadJPEG(bytes, static_cast<int>(size), width, height);
    else if (size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0)
        decoded = ReadGIF(bytes, static_cast<int>(size), width, height);
    if (decoded) {
        const int32_t texture = GR_Texture_Create(*width, *height, decoded, *width * *height * 4);
        QS_FREE(decoded);
        return texture;
    }
    const uint8_t* pixels = ReadPNG_GetPixels(bytes, static_cast<int>(size), width, height, false);
    const int32_t texture = pixels ? GR_Texture_Create(*width, *height, pixels, *width * *height * 4) : -1;
    ReadPNG_Free();
    return texture;
}

} // namespace

void SkeletonPage_CreateTexture(AtlasPage* page, const std::string& path)
{
    int width = 0, height = 0;
    if (const SkeletonPageImage* image = Skeleton_EmbeddedPageImage()) {
        page->rendererObject = TextureFromImage(image->data, image->size, &width, &height);
        if (page->rendererObject < 0) return;
        // The record's size stands for the page: the region coordinates were laid out on it.
        page->width = image->width;
        page->height = image->height;
        return;
    }
    uint32_t size = 0;
    uint8_t* bytes = LoadSave_SaveFileExists(path.c_str())     ? LoadSave_ReadSaveFile(path.c_str(), &size)
                     : LoadSave_BundleFileExists(path.c_str()) ? LoadSave_ReadBundleFile(path.c_str(), &size)
                                                                 : nullptr;
    page->rendererObject = TextureFromImage(bytes, size, &width, &height);
    QS_FREE(bytes);
    if (page->rendererObject < 0) return;
    page->width = width;
    page->height = height;
}

void SkeletonPage_DisposeTexture(AtlasPage* page)
{
    if (!Skeleton_DisposingSpritePages() || page->rendererObject < 0) return;
    GR_Texture_Free(page->rendererObject);
    page->rendererObject = -1;
}
