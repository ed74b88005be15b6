// Run-time background images: image files and their decoders, bitmaps, and
// data-file images read back from their texture page.
#include <algorithm>
#include <cstring>
#include <new>

#include "Background/Background_Class.h"
#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_FunctionsM.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/JPEG_Main.h"
#include "Graphics/ReadPNG.h"
#include "Graphics/TBitmap.h"
#include "Graphics/TexturePageBitmap.h"
#include "Graphics/TexturePages.h"
#include "IO/LoadSave.h"

namespace {
// Colours are stored as 0x00BBGGRR, so red sits in the lowest byte.
constexpr uint32_t kOversizeColour = 0x0000FF;  // red

// The length test comes first, so memcmp never reads past a buffer shorter than the prefix: a
// 2-byte file fails the 3-byte JPEG test without being compared.
bool HasPrefix(const uint8_t* bytes, int32_t size, const char* prefix, int32_t n)
{
    return size >= n && std::memcmp(bytes, prefix, size_t(n)) == 0;
}

// Decoded bytes red, green, blue, alpha to the bitmap's blue, green, red, alpha, in place.
void SwapRedBlue(uint8_t* rgba, int32_t width, int32_t height)
{
    // Both sides are widened before they are multiplied, so the pixel count is not worked out in
    // 32-bit int.
    const size_t count = size_t(width) * size_t(height);
    // Pixel i starts at byte 4 * i; bytes 0 and 2 change places while green and alpha stay, so 10
    // 20 30 FF becomes 30 20 10 FF. A second run would undo the first.
    for (size_t i = 0; i < count; ++i) std::swap(rgba[4 * i], rgba[4 * i + 2]);
}

// A bitmap of decoded pixels (swapped in place); null when they cannot be held.
TBitmap* BitmapOfDecoded(uint8_t* rgba, int32_t width, int32_t height)
{
    // The swap has to come before the loader is given the pixels, or red and blue would be
    // exchanged in the bitmap.
    SwapRedBlue(rgba, width, height);
    BitmapLoader* loader = BitmapLoader::Create(rgba, width, height);
    if (!loader) return nullptr;
    TBitmap* bitmap = loader->CreateTBitmap(0);
    // Only the loader ends here; the bitmap passes to the caller, which must delete it.
    delete loader;
    return bitmap;
}

// As BitmapOfDecoded, for pixels the decoder allocated: they are freed here.
TBitmap* BitmapOfAllocated(uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba) return nullptr;
    TBitmap* bitmap = BitmapOfDecoded(rgba, width, height);
    // Freed only after the bitmap is made, and also when making it failed, so the decoder's pixels
    // are released in both cases.
    QS_FREE(rgba);
    return bitmap;
}

// Fills the background from a decoded bitmap and deletes it; false for none.
bool FillFromBitmap(BackgroundResource* background, TBitmap* bitmap, bool isTransparent, bool isSmooth, bool isPreload,
                bool keepAlpha)
{
    // Returning before CreateFromTBitmap matters: its first step is Clear, so a failed decode
    // would otherwise cost the background its old image.
    if (!bitmap) return false;
    background->CreateFromTBitmap(bitmap, isTransparent, isSmooth, isPreload, keepAlpha);
    delete bitmap;
    return true;
}
}  // namespace

bool BackgroundResource::CreateFromFile(const char* path, bool isTransparent, bool isSmooth, bool isPreload,
                                        bool keepAlpha)
{
    if (!path) return false;
    uint32_t size = 0;
    uint8_t* bytes = LoadSave_ReadAssetFile(path, &size);
    // From here on the result is true: a file that was read counts as success even when its
    // content does not decode.
    if (!bytes) return false;
    // An empty file has nothing to decode. The old texture goes only with a
    // decoded image: the background keeps drawing as it was otherwise.
    if (size > 0 && (size > 0x7FFFFFFFu ||
                     !DecodeImage(bytes, static_cast<int32_t>(size), isTransparent, isSmooth, isPreload, keepAlpha)))
        LogConsole->Output("Failed to decode background data in %s\n", path);
    QS_FREE(bytes);
    return true;
}

bool BackgroundResource::DecodeImage(const uint8_t* bytes, int32_t size, bool isTransparent, bool isSmooth,
                                     bool isPreload, bool keepAlpha)
{
    if (!bytes || size <= 0) return false;
    // The three prefixes differ in their first byte, so at most one decoder is tried; when it
    // fails, the later tests cannot match and the result is false.
    if (HasPrefix(bytes, size, "\xFF\xD8\xFF", 3) &&
        DecodeJpeg(bytes, size, isTransparent, isSmooth, isPreload, keepAlpha))
        return true;
    if (HasPrefix(bytes, size, "GIF8", 4) && DecodeGif(bytes, size, isTransparent, isSmooth, isPreload, keepAlpha))
        return true;
    return HasPrefix(bytes, size, "\x89PNG", 4) && DecodePng(bytes, size, isTransparent, isSmooth, isPreload, keepAlpha);
}

bool BackgroundResource::DecodeJpeg(const uint8_t* bytes, int32_t size, bool isTransparent, bool isSmooth,
                                    bool isPreload, bool keepAlpha)
{
    int w = 0, h = 0;
    uint8_t* rgba = ReadJPEG(bytes, size, &w, &h);
    // Ownership passes along the chain: BitmapOfAllocated frees the pixels and FillFromBitmap
    // deletes the bitmap, so nothing is left to release here, decoded or not.
    return FillFromBitmap(this, BitmapOfAllocated(rgba, w, h), isTransparent, isSmooth, isPreload, keepAlpha);
}

bool BackgroundResource::DecodeGif(const uint8_t* bytes, int32_t size, bool isTransparent, bool isSmooth,
                                   bool isPreload, bool keepAlpha)
{
    int w = 0, h = 0;
    uint8_t* rgba = ReadGIF(bytes, size, &w, &h);
    return FillFromBitmap(this, BitmapOfAllocated(rgba, w, h), isTransparent, isSmooth, isPreload, keepAlpha);
}

bool BackgroundResource::DecodePng(const uint8_t* bytes, int32_t size, bool isTransparent, bool isSmooth,
                                   bool isPreload, bool keepAlpha)
{
    int w = 0, h = 0;
    uint8_t* rgba = ReadPNG_GetPixels(bytes, size, &w, &h, false);
    TBitmap* bitmap = rgba ? BitmapOfDecoded(rgba, w, h) : nullptr;
    // These pixels are released through the PNG reader and not with QS_FREE, which is why
    // BitmapOfAllocated is not used. The call must follow the making of the bitmap, which reads
    // them, and it is made after a failed decode too.
    ReadPNG_Free();
    return FillFromBitmap(this, bitmap, isTransparent, isSmooth, isPreload, keepAlpha);
}

void BackgroundResource::CreateFromTBitmap(const TBitmap* bitmap, bool isTransparent, bool isSmooth, bool isPreload,
                                           bool keepAlpha)
{
    // Clearing comes first so that the flags and size set below are not lost to it.
    Clear();
    transparent = isTransparent;
    smooth = isSmooth;
    preload = isPreload;
    // Without a bitmap the background stays cleared, with just the three flags set.
    if (!bitmap) return;
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    CBitmap32* image = nullptr;
    if (width > kBackgroundMaxTextureSize || height > kBackgroundMaxTextureSize) {
        LogConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                           kBackgroundMaxTextureSize);
        // Each side is limited by itself, so the proportions can change: 4096 x 1000 becomes a red
        // 2048 x 1000. A side of exactly 2048 is still accepted as it is.
        width = std::min(width, kBackgroundMaxTextureSize);
        height = std::min(height, kBackgroundMaxTextureSize);
        image = new (std::nothrow) CBitmap32(width, height, kOversizeColour);
    } else {
        image = new (std::nothrow) CBitmap32(bitmap, isTransparent, isSmooth, keepAlpha);
    }
    TakeBitmap(image);
    RecreateTexture();
    MakeOwnEntry();
}

void BackgroundResource::MakeBitmapFromPage()
{
    // A background that has its own bitmap needs no reading back, so a repeated call does nothing.
    if (m_bitmap) return;
    const STexturePageEntry* source = GetEntry();
    // Taken now because the source entry may be let go of below, before the scale is used.
    const int32_t scale = TexturePage_EntryScale(source);
    TBitmap* frame = TexturePage_ReadEntryBitmap(source);
    if (!frame) return;
    TakeBitmap(new (std::nothrow) CBitmap32(frame, false, false, true));
    delete frame;
    // Without memory for the copy, the entry is still in place and the background goes on drawing
    // from it.
    if (!m_bitmap) return;
    // A shared entry is not this background's to free, so it is only forgotten. The offset goes
    // too, since an unresolved one would lead GetEntry back to the data-file entry.
    if (!m_entryOwned) {
        m_entry = nullptr;
        m_entryOffset = 0;
    }
    RecreateTexture();
    MakeOwnEntry();
    // The copy draws at the source's size.
    if (m_entryOwned && m_entry) {
        // The const can be cast away because this entry is the background's own; shared ones,
        // reached through the same pointer, must not be written.
        auto* own = const_cast<STexturePageEntry*>(m_entry);
        // The product is worked out once and stored in both fields: at scale 2, a crop width of 64
        // makes both 128.
        own->cropWidth = own->fullWidth = static_cast<uint16_t>(own->cropWidth * scale);
        own->cropHeight = own->fullHeight = static_cast<uint16_t>(own->cropHeight * scale);
    }
}
