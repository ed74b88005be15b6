// Run-time frames of a sprite: loading from files and decoded pixels, frames
// from bitmaps, merging, copying, alpha transfer and reading data-file frames
// back from their texture pages.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <new>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Function.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_FunctionsM.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/JPEG_Main.h"
#include "Graphics/ReadPNG.h"
#include "Graphics/TBitmap.h"
#include "Graphics/TexturePageBitmap.h"
#include "Graphics/TexturePages.h"
#include "IO/LoadSave.h"
#include "Sprite/Sprite_Class.h"

namespace {
// The length is compared first, so a short buffer is never read past its end.
bool HasPrefix(const uint8_t* bytes, int32_t size, const char* prefix, int32_t n)
{
    return size >= n && std::memcmp(bytes, prefix, size_t(n)) == 0;
}

// Decoded bytes red, green, blue, alpha to 0xAARRGGBB words, in place.
void SwapRedBlue(uint8_t* rgba, int32_t width, int32_t height)
{
    const size_t count = size_t(width) * size_t(height);
    // Bytes 11 22 33 FF become 33 22 11 FF, which a little-endian machine reads as the word
    // 0xFF112233.
    for (size_t i = 0; i < count; ++i) std::swap(rgba[4 * i], rgba[4 * i + 2]);
}

// Room for at least one pointer is requested even for a count of 0. AddFrame leaves some slots
// unfilled and swaps others into the old array, so slots must start out null.
CBitmap32** NewBitmapArray(int32_t count)
{
    return static_cast<CBitmap32**>(QS_ALLOC(sizeof(CBitmap32*) * size_t(std::max(count, 1)), true));
}
}  // namespace

// Takes ownership of the array and its bitmaps, and releases the old ones. A caller that wants to
// keep old frames must move them out of m_bitmaps first, as AddFrame and Merge do. A null array
// leaves the sprite with 0 frames, whatever the count.
void CSprite::SetFrames(CBitmap32** bitmaps, int32_t count)
{
    FreePageEntries();
    FreeBitmaps();
    m_bitmaps = bitmaps;
    m_bitmapCount = bitmaps ? count : 0;
    frameCount = m_bitmapCount;
}

// Renews what depends on the frames, so it has to follow SetFrames, and the size, origin and
// bounding box mode should be in place before it.
void CSprite::FinishRuntimeFrames()
{
    CreateTextures();
    BuildPageEntries();
    ComputeBoundingBox();
    BuildAlphaMasks();
}

// A .json path, in any letter case, goes to the skeleton loader first; if that refuses, the same
// file is still tried as an image.
bool CSprite::LoadFromFile(const char* path, int32_t frames, bool isPrecise, bool isTransparent, bool isSmooth, bool,
                           int32_t xorig, int32_t yorig, bool keepAlpha)
{
    if (!path) return false;
    const char* dot = std::strrchr(path, '.');
    if (dot && !std::strchr(dot, '/') && strcasecmp(dot, ".json") == 0 && LoadSkeletonFile(path, xorig, yorig))
        return true;
    uint32_t size = 0;
    uint8_t* bytes = LoadSave_ReadAssetFile(path, &size);
    // The size is passed on as int32_t, so anything above 0x7FFFFFFF is refused instead of turning
    // negative.
    if (!bytes || size == 0 || size > 0x7FFFFFFFu) {
        QS_FREE(bytes);
        return false;
    }
    const bool loaded = LoadFromMemory(bytes, static_cast<int32_t>(size), frames, isPrecise, isTransparent, isSmooth,
                                       xorig, yorig, keepAlpha);
    // The file bytes are needed only during decoding and are released whether or not it succeeded.
    QS_FREE(bytes);
    return loaded;
}

// The format is chosen by the leading bytes, not by a file name, so a wrongly named image still
// loads.
bool CSprite::LoadFromMemory(const uint8_t* bytes, int32_t n, int32_t frames, bool isPrecise, bool isTransparent,
                             bool isSmooth, int32_t xorig, int32_t yorig, bool keepAlpha)
{
    bool loaded = false;
    // FF D8 FF starts a JPEG stream. The four characters tested for GIF cover both GIF87a and
    // GIF89a.
    if (HasPrefix(bytes, n, "\xFF\xD8\xFF", 3))
        loaded = LoadJPEG(bytes, n, frames, isPrecise, isTransparent, isSmooth, xorig, yorig, keepAlpha);
    else if (HasPrefix(bytes, n, "GIF8", 4))
        loaded = LoadGIF(bytes, n, frames, isPrecise, isTransparent, isSmooth, xorig, yorig, keepAlpha);
    // PNG is the fallback as well as the default: it is tried for unknown data and also after the
    // JPEG or GIF path has failed.
    if (!loaded) loaded = LoadPNG(bytes, n, frames, isPrecise, isTransparent, isSmooth, xorig, yorig, keepAlpha);
    return loaded;
}

bool CSprite::LoadPNG(const uint8_t* bytes, int32_t size, int32_t frames, bool isPrecise, bool isTransparent,
                      bool isSmooth, int32_t xorig, int32_t yorig, bool keepAlpha)
{
    int w = 0, h = 0;
    // These pixels stay with the PNG reader: they are released by ReadPNG_Free, not QS_FREE, and
    // that call runs even when decoding failed.
    uint8_t* rgba = ReadPNG_GetPixels(bytes, size, &w, &h, false);
    bool loaded = false;
    if (rgba) {
        SwapRedBlue(rgba, w, h);
        loaded = LoadFromPixels(reinterpret_cast<const uint32_t*>(rgba), w, h, frames, isPrecise, isTransparent,
                                isSmooth, xorig, yorig, keepAlpha);
    }
    // Has to come after LoadFromPixels, which still reads the pixels.
    ReadPNG_Free();
    return loaded;
}

bool CSprite::LoadJPEG(const uint8_t* bytes, int32_t size, int32_t frames, bool isPrecise, bool isTransparent,
                       bool isSmooth, int32_t xorig, int32_t yorig, bool keepAlpha)
{
    int w = 0, h = 0;
    // Decoded first: the size is known only once the decoder has run.
    uint8_t* rgba = ReadJPEG(bytes, size, &w, &h);
    return LoadDecoded(rgba, w, h, frames, isPrecise, isTransparent, isSmooth, xorig, yorig, keepAlpha);
}

bool CSprite::LoadGIF(const uint8_t* bytes, int32_t size, int32_t frames, bool isPrecise, bool isTransparent,
                      bool isSmooth, int32_t xorig, int32_t yorig, bool keepAlpha)
{
    int w = 0, h = 0;
    uint8_t* rgba = ReadGIF(bytes, size, &w, &h);
    // LoadDecoded handles a null result and frees the buffer, so nothing is left to release here.
    return LoadDecoded(rgba, w, h, frames, isPrecise, isTransparent, isSmooth, xorig, yorig, keepAlpha);
}

// Takes the decoder's red-green-blue-alpha pixels (null: the decode failed).
bool CSprite::LoadDecoded(uint8_t* rgba, int32_t w, int32_t h, int32_t frames, bool isPrecise, bool isTransparent,
                          bool isSmooth, int32_t xorig, int32_t yorig, bool keepAlpha)
{
    if (!rgba) return false;
    SwapRedBlue(rgba, w, h);
    const bool loaded = LoadFromPixels(reinterpret_cast<const uint32_t*>(rgba), w, h, frames, isPrecise,
                                       isTransparent, isSmooth, xorig, yorig, keepAlpha);
    // Freed on refusal as well as success, since this method owns the buffer once it is not null.
    QS_FREE(rgba);
    return loaded;
}

// False means that no loader could be made or that LoadStrip refused the width; in both cases the
// sprite has not been cleared. True does not promise frames, because LoadStrip also returns true
// when a later step fails.
bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames, bool isPrecise,
                             bool isTransparent, bool isSmooth, int32_t xorig, int32_t yorig, bool keepAlpha)
{
    BitmapLoader* loader = BitmapLoader::Create(reinterpret_cast<const uint8_t*>(pixels), w, h);
    if (!loader) return false;
    const bool cut = LoadStrip(loader, isTransparent, isSmooth, frames, keepAlpha);
    delete loader;
    if (!cut) return false;
    // These fields are set after LoadStrip because that method calls Clear, and before
    // FinishRuntimeFrames, which works on the finished sprite.
    precise = isPrecise;
    xorigin = xorig;
    yorigin = yorig;
    bboxMode = 0;
    preload = true;
    FinishRuntimeFrames();
    return true;
}

// Returns false only for an image too narrow for the frame count. Once Clear has run the result is
// true, even if the bitmap, the conversion or the array is lacking and the sprite ends up without
// frames.
bool CSprite::LoadStrip(const IBitmapLoader* loader, bool isTransparent, bool isSmooth, int32_t frames, bool keepAlpha)
{
    TBitmap* bitmap = loader->CreateTBitmap(0);
    // Counts of 0 and below become 1, which also keeps the divisions by frames valid.
    frames = std::max(frames, 1);
    // Frames narrower than a pixel would make a sprite with nothing to draw:
    // the image is refused and the sprite stays as it was.
    if (bitmap && bitmap->GetWidth() / frames < 1) {
        LogConsole->Output("%s: an image %d pixels wide cannot be cut into %d frames; it is not loaded\n",
                           CurrentBuiltinFunction ? CurrentBuiltinFunction->name : "sprite_add", bitmap->GetWidth(),
                           frames);
        delete bitmap;
        return false;
    }
    Clear();
    transparent = isTransparent;
    smooth = isSmooth;
    if (!bitmap) {
        LogConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return true;
    }
    // With keepAlpha the bitmap is converted with transparency and smoothing off, though the
    // sprite still records both flags as requested.
    const CBitmap32 whole = keepAlpha ? CBitmap32(bitmap, false, false, true) : CBitmap32(bitmap, transparent, smooth);
    delete bitmap;
    if (!whole.IsValid()) return true;
    // The division drops leftover columns: an image 100 wide cut into 3 frames gives width 33,
    // with frames starting at 0, 33 and 66 and column 99 unused.
    width = whole.GetWidth() / frames;
    height = whole.GetHeight();
    CBitmap32** bitmaps = NewBitmapArray(frames);
    if (!bitmaps) return true;
    // A failed allocation leaves a null slot that still counts as a frame, so code walking
    // m_bitmaps has to check each pointer.
    for (int32_t i = 0; i < frames; ++i) bitmaps[i] = new (std::nothrow) CBitmap32(whole, i * width, 0, width, height);
    SetFrames(bitmaps, frames);
    return true;
}

// Clear runs before the null check, so a null bitmap empties the sprite. The bitmap is only read
// and remains the caller's to delete.
void CSprite::CreateFromBitmap(const TBitmap* bitmap, bool isPrecise, bool isTransparent, bool isSmooth,
                               bool isPreload, int32_t xorig, int32_t yorig, bool keepAlpha)
{
    Clear();
    if (!bitmap) return;
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    transparent = isTransparent;
    smooth = isSmooth;
    preload = isPreload;
    precise = isPrecise;
    xorigin = xorig;
    yorigin = yorig;
    bboxMode = 0;
    CBitmap32** bitmaps = NewBitmapArray(1);
    if (!bitmaps) return;
    bitmaps[0] = new (std::nothrow) CBitmap32(bitmap, isTransparent, isSmooth, keepAlpha);
    SetFrames(bitmaps, 1);
    FinishRuntimeFrames();
}

// The first frame fixes the size of the sprite; later ones are resized to it. Nothing changes if
// the bitmap is null, the sprite is of another kind or the array cannot be allocated.
void CSprite::AddFrame(const TBitmap* bitmap, bool isTransparent, bool isSmooth, bool keepAlpha)
{
    if (!bitmap || kind != SPRITE_KIND_BITMAP) return;
    if (frameCount == 0) {
        width = bitmap->GetWidth();
        height = bitmap->GetHeight();
    }
    // Data-file frames have no bitmaps to keep: their slots stay empty in the new array.
    const int32_t count = frameCount + 1;
    CBitmap32** bitmaps = NewBitmapArray(count);
    if (!bitmaps) return;
    // Swapping moves the frames without copying pixels and puts the new array's nulls in their
    // place, so SetFrames frees the old array but not the frames just moved.
    for (int32_t i = 0; i < m_bitmapCount && i < count - 1; ++i) std::swap(bitmaps[i], m_bitmaps[i]);
    auto* frame = new (std::nothrow) CBitmap32(bitmap, isTransparent, isSmooth, keepAlpha);
    if (frame) frame->Resize(width, height);
    bitmaps[count - 1] = frame;
    SetFrames(bitmaps, count);
    FinishRuntimeFrames();
}

// Appends copies of the source's frames behind this sprite's own and leaves the source intact.
// Both sprites must hold bitmaps or be empty.
void CSprite::Merge(const CSprite* source)
{
    if (!source) return;
    // Frames without any bitmap exist only as page entries, so there are no pixels here to carry
    // over.
    if (m_bitmapCount == 0 && frameCount > 0) {
        ReportRuntimeError("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (source->m_bitmapCount == 0 && source->frameCount > 0) {
        ReportRuntimeError("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    if (frameCount == 0) {
        width = source->width;
        height = source->height;
    }
    // Both counts are taken before SetFrames changes them. Merging a sprite of 3 frames with
    // itself thus gives added 3 and count 6.
    const int32_t added = source->m_bitmapCount, count = m_bitmapCount + added;
    CBitmap32** bitmaps = NewBitmapArray(count);
    if (!bitmaps) return;
    // Copied before anything is moved: the source may be this sprite.
    for (int32_t i = 0; i < added; ++i) {
        const CBitmap32* from = source->m_bitmaps[i];
        bitmaps[m_bitmapCount + i] = from ? new (std::nothrow) CBitmap32(*from) : nullptr;
        // Copies take this sprite's size, since all its frames share one width and height.
        if (bitmaps[m_bitmapCount + i]) bitmaps[m_bitmapCount + i]->Resize(width, height);
    }
    // Own frames go to the front, so their frame numbers stay valid; the nulls swapped back keep
    // SetFrames from freeing them.
    for (int32_t i = 0; i < m_bitmapCount; ++i) std::swap(bitmaps[i], m_bitmaps[i]);
    SetFrames(bitmaps, count);
    FinishRuntimeFrames();
}

void CSprite::CopyFrom(const CSprite* source)
{
    // The self check must precede Clear, which would otherwise wipe the data about to be copied.
    if (!source || source == this || source->kind != SPRITE_KIND_BITMAP) return;
    Clear();
    width = source->width;
    height = source->height;
    bboxLeft = source->bboxLeft;
    bboxTop = source->bboxTop;
    bboxRight = source->bboxRight;
    bboxBottom = source->bboxBottom;
    transparent = source->transparent;
    smooth = source->smooth;
    preload = source->preload;
    bboxMode = source->bboxMode;
    precise = source->precise;
    xorigin = source->xorigin;
    yorigin = source->yorigin;
    frameCount = source->frameCount;
    extent = source->extent;
    playbackSpeed = source->playbackSpeed;
    playbackSpeedType = source->playbackSpeedType;
    m_storedMaskCount = source->m_storedMaskCount;
    m_storedMasks = source->m_storedMasks;
    oneMaskPerFrame = source->oneMaskPerFrame;
    // Entries that the source owns are not shared, because they go away with the source; new ones
    // are built for this sprite further down.
    if (source->m_pageEntries && !source->m_ownsPageEntries && frameCount > 0) {
        // Data-file frames: the same entries, which nobody owns; the array is this sprite's own.
        m_pageEntries = static_cast<const STexturePageEntry**>(QS_ALLOC(sizeof(void*) * size_t(frameCount), true));
        m_entryOffsets = static_cast<uint32_t*>(QS_ALLOC(4 * size_t(frameCount), true));
        if (m_pageEntries && m_entryOffsets) {
            for (int32_t i = 0; i < frameCount; ++i) m_pageEntries[i] = source->GetPageEntry(i);
            if (source->m_entryOffsets) std::memcpy(m_entryOffsets, source->m_entryOffsets, 4 * size_t(frameCount));
        }
    }
    if (source->m_bitmapCount > 0) {
        m_bitmaps = NewBitmapArray(source->m_bitmapCount);
        if (m_bitmaps) {
            m_bitmapCount = source->m_bitmapCount;
            // Each frame becomes a separate bitmap, and empty slots stay empty so that frame
            // numbers match the source.
            for (int32_t i = 0; i < m_bitmapCount; ++i)
                m_bitmaps[i] = source->m_bitmaps[i] ? new (std::nothrow) CBitmap32(*source->m_bitmaps[i]) : nullptr;
        }
    }
    CreateTextures();
    // The opposite of the sharing condition above, so shared entries are not replaced. The
    // bounding box was copied with the other fields and is not computed again.
    if (!source->m_pageEntries || source->m_ownsPageEntries) BuildPageEntries();
    BuildAlphaMasks();
}

void CSprite::SetAlphaFromSprite(const CSprite* source)
{
    // Besides having nothing to copy, a source with 0 frames would make the modulo below divide by
    // zero.
    if (!source || source->frameCount <= 0) return;
    // Entries this sprite does not own mark data-file frames, whose pixels are not held as its own
    // bitmaps.
    if (m_pageEntries && !m_ownsPageEntries) {
        ReportRuntimeError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (source->m_pageEntries && !source->m_ownsPageEntries) {
        ReportRuntimeError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    // A shorter source repeats: 5 frames here against 2 there use source frames 0, 1, 0, 1, 0.
    for (int32_t i = 0; i < m_bitmapCount; ++i)
        if (m_bitmaps[i]) m_bitmaps[i]->SetAlphaFrom(source->GetFrameBitmap(i % source->frameCount));
    // The textures and page entries were made from the old alpha and have to be renewed.
    CreateTextures();
    BuildPageEntries();
}

// Fills m_bitmaps from the texture pages while frameCount and the page entries stay as they are,
// which is why it does not go through SetFrames. It returns true only if every frame could be
// read.
bool CSprite::ReadBackFrames()
{
    if (kind != SPRITE_KIND_BITMAP || frameCount <= 0) return false;
    CBitmap32** bitmaps = NewBitmapArray(frameCount);
    if (!bitmaps) return false;
    int32_t read = 0;
    for (; read < frameCount; ++read) {
        TBitmap* frame = TexturePage_ReadEntryBitmap(GetPageEntry(read));
        if (!frame) break;
        // Converted as LoadStrip does for keepAlpha, so the alpha read from the page is kept.
        bitmaps[read] = new (std::nothrow) CBitmap32(frame, false, false, true);
        delete frame;
    }
    // The old bitmaps are released only after the reading loop; if the new array could not be
    // allocated, they are still in place.
    FreeBitmaps();
    m_bitmaps = bitmaps;
    // Counts only the frames read before the first failure: if the third of 4 fails, m_bitmapCount
    // is 2, frameCount stays 4 and the result is false.
    m_bitmapCount = read;
    return read == frameCount;
}
