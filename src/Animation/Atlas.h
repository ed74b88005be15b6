#pragma once
// Texture atlases: the pages a skeleton's images live on and the regions
// cut from them, read from the atlas text. Page textures are made and freed
// by hooks, which the engine sets; by default a page has no texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum AtlasFormat : int32_t {
    ATLAS_FORMAT_UNKNOWN = 0, ATLAS_ALPHA, ATLAS_INTENSITY, ATLAS_LUMINANCE_ALPHA, ATLAS_RGB565, ATLAS_RGBA4444, ATLAS_RGB888, ATLAS_RGBA8888
};
enum AtlasFilter : int32_t {
    ATLAS_FILTER_UNKNOWN = 0, ATLAS_NEAREST, ATLAS_LINEAR, ATLAS_MIPMAP, ATLAS_MIPMAP_NEAREST_NEAREST, ATLAS_MIPMAP_LINEAR_NEAREST,
    ATLAS_MIPMAP_NEAREST_LINEAR, ATLAS_MIPMAP_LINEAR_LINEAR
};
enum AtlasWrap : int32_t { ATLAS_CLAMP_TO_EDGE = 1, ATLAS_REPEAT = 2 };

struct Atlas;

struct AtlasPage {
    const Atlas* atlas = nullptr;
    // The image file's name as written.
    std::string name;
    AtlasFormat format = ATLAS_FORMAT_UNKNOWN;
    AtlasFilter minFilter = ATLAS_FILTER_UNKNOWN, magFilter = ATLAS_FILTER_UNKNOWN;
    AtlasWrap uWrap = ATLAS_CLAMP_TO_EDGE, vWrap = ATLAS_CLAMP_TO_EDGE;
    // The engine's game texture index; -1 for none (index 0 is a texture).
    int32_t rendererObject = -1;
    int32_t width = 0, height = 0;
};

struct AtlasRegion {
    std::string name;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
    // The packed image's place inside its uncropped size, and that size.
    int32_t offsetX = 0, offsetY = 0, originalWidth = 0, originalHeight = 0;
    int32_t index = 0;
    // Stored turned by 90 degrees on the page.
    bool rotate = false;
    int32_t flip = 0;
    // Empty when the text gives none, else four values each.
    std::vector<int32_t> splits, pads;
    const AtlasPage* page = nullptr;
};

struct Atlas {
    Atlas() = default;
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;
    ~Atlas();
    // In text order.
    std::vector<std::unique_ptr<AtlasPage>> pages;
    std::vector<std::unique_ptr<AtlasRegion>> regions;
    const void* rendererObject = nullptr;
};

// Makes the texture of a page from the image at path; may set the page's
// renderer object, width and height.
using AtlasPageCreateHook = void (*)(AtlasPage* page, const std::string& path);
using AtlasPageDisposeHook = void (*)(AtlasPage* page);
AtlasPageCreateHook Atlas_SetPageCreateHook(AtlasPageCreateHook hook);
AtlasPageDisposeHook Atlas_SetPageDisposeHook(AtlasPageDisposeHook hook);

// Null when the text is malformed; what was read is destroyed (pages
// through the dispose hook). directory prefixes the page file names.
Atlas* Atlas_Create(const char* text, size_t length, const std::string& directory, const void* rendererObject);
// Null when the file cannot be read or its text is malformed.
Atlas* Atlas_CreateFromFile(const std::string& path, const void* rendererObject);
void Atlas_Destroy(Atlas* atlas);
// The first region named name, or, for a name with a folder part, named by
// the part after the last '/'.
AtlasRegion* Atlas_FindRegion(const Atlas* atlas, const std::string& name);

// The whole file at path (relative to the working folder); false when it
// cannot be read.
bool Skeleton_ReadFile(const std::string& path, std::string* out);
