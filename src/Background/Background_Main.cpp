/*
 * Keeps the backgrounds in one table and serves the rest of the program by index. Background_Load
 * fills the table from the data chunk, and Background_InitTextures makes the textures and entries
 * for what it holds; run-time calls append a slot or refill one and leave the decoding to
 * BackgroundResource. A URL takes a longer path: the slot exists at once, a small heap record
 * travels with the request, and Background_OnImageLoaded decodes the reply into the slot if its
 * stamp still matches. The draw calls look up the index and hand over to the background.
 */
#include "Background/Background_Main.h"

#include <new>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "GameData/AssetTable.h"
#include "GameData/GameData.h"
#include "IO/LoadSave.h"
#include "Network/Http_Client.h"


namespace {
void (*s_drawObserver)(char kind, int32_t index, float x, float y) = nullptr;

// The background a room draw uses, after telling a test's observer of it.
BackgroundResource* DrawTarget(char kind, int32_t index, float x, float y)
{
    BackgroundResource* b = Background_Get(index);
    // The observer hears only of draws whose background exists, and before the drawing itself.
    if (b && s_drawObserver) s_drawObserver(kind, index, x, y);
    return b;
}

AssetTable<BackgroundResource> s_backgrounds("__newbackground");

constexpr int32_t kImageLoadedEvent = 60;

// A new index at the end with a new empty background and its name; -1 without memory.
int32_t AppendSlot()
{
    // A failed allocation hands a null to Append; callers test for a negative index before using
    // the slot.
    return s_backgrounds.Append(new (std::nothrow) BackgroundResource());
}

// The index's background, made when the index is empty; null without memory.
BackgroundResource* SlotObject(int32_t index)
{
    // An existing background is kept and not replaced by a new one, so its old image can outlive a
    // failed decode. Callers check the range first.
    if (!s_backgrounds.Get(index)) s_backgrounds.Put(index, new (std::nothrow) BackgroundResource());
    return s_backgrounds.Get(index);
}

// What a download needs to fill its background once the reply arrives; the
// stamp, since background_assign can fill a deleted background's index again
// before the reply (a deleted sprite's index is never filled again).
struct BackgroundAsyncLoad {
    int32_t index;
    uint32_t stamp;
    uint32_t flags;
};
// One bit for each option, so they combine freely: smooth and preload without removing the back is
// 2 | 4 = 6.
constexpr uint32_t kLoadRemoveBack = 1, kLoadSmooth = 2, kLoadPreload = 4;

bool StartDownload(int32_t index, const char* url, bool removeBack, bool smooth, bool preload)
{
    // The record is on the heap because it must outlive this call: the reply comes later. It holds
    // plain values, so it can be released without a destructor.
    auto* load = static_cast<BackgroundAsyncLoad*>(QS_ALLOC(sizeof(BackgroundAsyncLoad), false));
    if (!load) return false;
    *load = BackgroundAsyncLoad{index, s_backgrounds.Stamp(index), (removeBack ? kLoadRemoveBack : 0) | (smooth ? kLoadSmooth : 0) |
                                           (preload ? kLoadPreload : 0)};
    // An accepted request takes over the record, with Http_FreeUserData to release it. Only a
    // refused one leaves it here to be freed, so it is never released twice.
    if (Http_GetImage(url, Background_OnImageLoaded, Http_FreeUserData, load)) return true;
    QS_FREE(load);
    return false;
}

}  // namespace

BackgroundResource* Background_Get(int32_t index)
{
    return s_backgrounds.Get(index);
}

bool Background_Exists(int32_t index)
{
    return Background_Get(index) != nullptr;
}

const char* Background_Name(int32_t index)
{
    return s_backgrounds.NameOr(index, "<undefined>");
}

int32_t Background_Count()
{
    return s_backgrounds.Count();
}

void Background_ObserveDrawsForTest(void (*observer)(char kind, int32_t index, float x, float y))
{
    s_drawObserver = observer;
}

void Background_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha)
{
    if (BackgroundResource* b = DrawTarget('p', index, x, y))
        b->DrawPart(left, top, width, height, x, y, xscale, yscale, colour, alpha);
}

void Background_DrawGeneral(int32_t index, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colourTL, uint32_t colourTR,
                            uint32_t colourBR, uint32_t colourBL, float alpha)
{
    if (BackgroundResource* b = DrawTarget('g', index, x, y))
        b->DrawGeneral(left, top, width, height, x, y, xscale, yscale, angle, colourTL, colourTR, colourBR, colourBL,
                       alpha);
}

void Background_DrawTiled(int32_t index, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float left, float top, float width, float height, uint32_t colour, float alpha)
{
    if (BackgroundResource* b = DrawTarget('t', index, x, y))
        b->DrawTiled(x, y, xscale, yscale, tileX, tileY, left, top, width, height, colour, alpha);
}

int Background_Find(const char* name)
{
    return s_backgrounds.FindFirst(name);
}

bool Background_GetSize(int32_t index, int32_t* width, int32_t* height)
{
    const BackgroundResource* b = Background_Get(index);
    // The outputs are not written in this case, so callers must look at the result before using
    // them.
    if (!b) return false;
    *width = b->width;
    *height = b->height;
    return true;
}

// A frame time below zero is given as 0, since the cast alone would turn it into a huge unsigned
// number.
bool Background_GetTileAnimation(int32_t index, uint64_t* frameTime, int32_t* frameCount)
{
    const BackgroundResource* b = Background_Get(index);
    if (!b) return false;
    *frameTime = b->frameTime > 0 ? static_cast<uint64_t>(b->frameTime) : 0;
    *frameCount = b->framesPerTile;
    return true;
}

bool Background_GetTileset(int32_t index, int32_t* tileWidth, int32_t* tileHeight, int32_t* tileCount)
{
    const BackgroundResource* b = Background_Get(index);
    if (!b) return false;
    // Both sizes must be above zero for the tileset to count; otherwise the whole image is the one
    // tile, so a 256 x 128 background gives 256, 128 and 1.
    if (b->tileWidth > 0 && b->tileHeight > 0) {
        *tileWidth = b->tileWidth;
        *tileHeight = b->tileHeight;
        *tileCount = b->tileCount;
        return true;
    }
    // Cells are cut by these sizes: an empty image has no tile to cut.
    if (b->width <= 0 || b->height <= 0) return false;
    *tileWidth = b->width;
    *tileHeight = b->height;
    *tileCount = 1;
    return true;
}

bool Background_Load(const uint8_t* payload, uint32_t length, const uint8_t*)
{
    return s_backgrounds.LoadChunk("BGND", "backgrounds", payload, length,
                                   [&](uint32_t i, uint32_t offset, BackgroundResource** record, const char** name) {
                                       *record = new (std::nothrow) BackgroundResource();
                                       // The chain stops at the first failure, so the name is
                                       // looked up only for a record that passed its checks. The
                                       // record's first word locates that name, and offset counts
                                       // from the start of the game data, not from payload.
                                       return *record && (*record)->LoadFromChunk(payload, length, offset, i) &&
                                              GameData_String("BGND", GameData_U32(GameData + offset), name);
                                   });
}

void Background_InitTextures()
{
    // Deleted backgrounds leave null entries below the count, so each index is tested.
    for (int32_t i = 0; i < s_backgrounds.Count(); ++i)
        if (BackgroundResource* background = s_backgrounds.Get(i)) {
            // The texture is made before the entry that describes it, in the same order as when an
            // image is created at run time.
            background->RecreateTexture();
            background->MakeOwnEntry();
        }
}

void Background_DeleteAll()
{
    s_backgrounds.FreeAll();
}

void Background_Shutdown()
{
    s_backgrounds.FreeAll();
}

int32_t Background_AddEmpty()
{
    return AppendSlot();
}

int32_t Background_Add(const char* path, bool removeBack, bool smooth, bool preload)
{
    if (!path) return -1;
    if (LoadSave_IsUrl(path)) {
        const int32_t index = AppendSlot();
        if (index < 0) return -1;
        // A download that cannot start would never raise its event: the add fails like a missing file.
        if (!StartDownload(index, path, removeBack, smooth, preload)) {
            // The slot appended above is still the last one, so dropping it takes back exactly
            // this add.
            s_backgrounds.DropLast();
            return -1;
        }
        return index;
    }
    char full[LOADSAVE_PATH_SIZE];
    // The path is resolved before a slot is appended, so a missing file uses up no index.
    if (!LoadSave_ResolvePath(path, full, sizeof full)) return -1;
    const int32_t index = AppendSlot();
    if (index < 0) return -1;
    // The image's own alpha is kept only when the back is not to be removed, hence the negated
    // flag; the same rule holds for replacing and for downloads.
    s_backgrounds.Get(index)->CreateFromFile(full, removeBack, smooth, preload, !removeBack);
    return index;
}

bool Background_Replace(int32_t index, const char* path, bool removeBack, bool smooth, bool preload)
{
    // Only the range is tested, not whether a background is there: a deleted index can be filled
    // again.
    if (!s_backgrounds.InRange(index) || !path) return false;
    if (LoadSave_IsUrl(path)) {
        // The present image is not touched here; it stays until a reply has been decoded.
        if (SlotObject(index)) StartDownload(index, path, removeBack, smooth, preload);
        return false;
    }
    char full[LOADSAVE_PATH_SIZE];
    if (!LoadSave_ResolvePath(path, full, sizeof full)) return false;
    // The slot is made only after the path has resolved, so a missing file does not put an empty
    // background into a deleted index.
    BackgroundResource* background = SlotObject(index);
    return background && background->CreateFromFile(full, removeBack, smooth, preload, !removeBack);
}

bool Background_Assign(int32_t target, int32_t source)
{
    // The source must exist, but the target may be an empty index, which then gets a new
    // background.
    if (!Background_Exists(source) || !s_backgrounds.InRange(target)) return false;
    BackgroundResource* background = SlotObject(target);
    if (!background) return false;
    background->Assign(s_backgrounds.Get(source));
    return true;
}

bool Background_Delete(int32_t index)
{
    // An empty index gives false, so deleting the same one twice succeeds only the first time.
    if (!Background_Exists(index)) return false;
    s_backgrounds.Delete(index);
    return true;
}

int32_t Background_Duplicate(int32_t index)
{
    if (!Background_Exists(index)) return -1;
    const int32_t copyIndex = AppendSlot();
    if (copyIndex < 0) return -1;
    BackgroundResource* copy = s_backgrounds.Get(copyIndex);
    copy->Assign(s_backgrounds.Get(index));
    // Assign shares a data-file entry, so the image is read back here to give the copy pixels of
    // its own. A copy that already has a bitmap is left as it is.
    copy->MakeBitmapFromPage();
    return copyIndex;
}

int32_t Background_OnImageLoaded(HTTP_REQ_CONTEXT* record, void* userData, int32_t* outMap)
{
    // The record is only read here; its release belongs to the request, through the function given
    // in StartDownload.
    const auto* load = static_cast<const BackgroundAsyncLoad*>(userData);
    int32_t size = 0;
    // Called before the background is looked up, so the reply is handled even when its background
    // has been deleted meanwhile.
    const uint8_t* bytes = Http_ImageReply(record, load ? load->index : -1, outMap, &size);
    // The stamp must match as well as the index: if background 5 is deleted and 5 is then filled
    // by an assign, the late reply for the old one finds nothing and is dropped.
    BackgroundResource* background = load ? s_backgrounds.GetHeld(load->index, load->stamp) : nullptr;
    if (background && bytes) {
        const bool removeBack = (load->flags & kLoadRemoveBack) != 0;
        // A failed decode is only logged, and the background keeps the image it had.
        if (!background->DecodeImage(bytes, size, removeBack, (load->flags & kLoadSmooth) != 0,
                                     (load->flags & kLoadPreload) != 0, !removeBack))
            LogConsole->Output("Failed to decode data in Background_Add %s\n", record->url ? record->url : "");
    }
    return kImageLoadedEvent;
}
