// The sprite built-ins: each reads its arguments, checks the sprite and its
// kind (vector and skeleton sprites have no pixels to edit) and calls one
// operation of the sprite table or the sprite itself.
#include "Function/Function_Sprite.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TBitmap.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "Graphics/TexturesM.h"
#include "Graphics/WritePNG.h"
#include "Sprite/Sprite_Main.h"
#include "World/Collision.h"
#include "World/Instance.h"
#include "World/Room_Class.h"

// Connects script calls to the sprite table: handlers read arguments, look the sprite up, refuse
// the kinds an operation cannot handle, and then query, edit, create, save or prefetch. Edits that
// can alter collision boxes end in Sprite_RefreshInstances, which flags the boxes of the current
// room's instances and marks them as moved, so it has to run after the change. Shared helpers such
// as Query, CreateFrom and Multi carry the common steps. A bitmap captured from the screen or a
// surface passes to the helper that consumes it and is deleted there.
void Sprite_RefreshInstances(int32_t sprite)
{
    if (!Run_Room) return;
    // The current room's instances only: those of a sleeping persistent room
    // take their boxes again when it is entered again. An instance's box
    // comes from its mask sprite, which may be another than the one it shows.
    for (InstanceDepthList* list : {&Run_Room->activeInstances, &Run_Room->deactivatedInstances}) {
        for (CInstance* i = list->first; i; i = i->m_next) {
            if (i->sprite_index != sprite && i->mask_index != sprite) continue;
            // The box is only flagged as out of date here and not worked out again; the collision
            // code is then told about the instance.
            i->m_bboxDirty = true;
            Collision_MarkMoved(i);
        }
    }
}

// Turns packed colour words into separate bytes and gives them to the PNG writer. The caller must
// supply width times height pixels with no gaps between rows. A null pointer or a size of 0 or
// less answers false before anything is allocated.
bool Function_WritePixelsPng(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!fileName || !pixels || width <= 0 || height <= 0) return false;
    // 0xAARRGGBB words lie in memory as blue, green, red, alpha; the writer takes red first.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t k = 0; k < rgba.size() / 4; ++k) {
        const uint32_t p = pixels[k];
        // The pixel 0x80FF4020 gives red 0xFF, green 0x40, blue 0x20 and, last, alpha 0x80.
        rgba[k * 4 + 0] = static_cast<uint8_t>(p >> 16);
        rgba[k * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[k * 4 + 2] = static_cast<uint8_t>(p);
        rgba[k * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    return write_png_file(fileName, rgba.data(), width, height);
}

namespace {
using Args = ScriptValue*;

bool Need(int argc, int count) { return Arg_Need(argc, count, "sprite"); }
int I(Args a, int n) { return Arg_Int32(a, n); }
// Flags of the sprite built-ins count as set when their integer is above 0.
bool Flag(Args a, int n) { return Arg_Int32(a, n) > 0; }
void Error(const char* message) { ReportRuntimeError(message, false); }
bool IsVectorOrSkeleton(const CSprite* s) { return s->kind == SPRITE_KIND_VECTOR || s->kind == SPRITE_KIND_SKELETON; }

// The sprite named by argument 0, null when there is none (or too few arguments).
CSprite* Target(int argc, Args a, int count)
{
    // The count is checked before argument 0 is read, so a caller that gets a sprite back may read
    // every argument below count. Null does not tell a short call from an unknown sprite.
    if (!Need(argc, count)) return nullptr;
    return Sprite_Get(I(a, 0));
}

// ------------------------------------------------------------ queries

template <typename Field>
void Query(ScriptValue* r, int argc, Args a, Field field)
{
    // A short call leaves the result untouched, while an unknown sprite answers -1; field
    // therefore never sees a null sprite.
    if (!Need(argc, 1)) return;
    CSprite* s = Sprite_Get(I(a, 0));
    ScriptValue_SetReal(r, s ? field(s) : -1.0);
}

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Sprite_Exists(I(args, 0)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetString(result, Sprite_GetName(I(args, 0)));
}
QS_BUILTIN(F_GetNumber)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->frameCount); });
}
QS_BUILTIN(F_GetWidth)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->width); });
}
QS_BUILTIN(F_GetHeight)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->height); });
}
QS_BUILTIN(F_GetTransparent)
{
    Query(result, argc, args, [](CSprite* s) { return s->transparent ? 1.0 : 0.0; });
}
QS_BUILTIN(F_GetSmooth)
{
    Query(result, argc, args, [](CSprite* s) { return s->smooth ? 1.0 : 0.0; });
}
QS_BUILTIN(F_GetPreload)
{
    Query(result, argc, args, [](CSprite* s) { return s->preload ? 1.0 : 0.0; });
}
QS_BUILTIN(F_GetXOffset)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->xorigin); });
}
QS_BUILTIN(F_GetYOffset)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->yorigin); });
}
QS_BUILTIN(F_GetBBoxMode)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->bboxMode); });
}
QS_BUILTIN(F_GetBBoxLeft)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->bboxLeft); });
}
QS_BUILTIN(F_GetBBoxRight)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->bboxRight); });
}
QS_BUILTIN(F_GetBBoxTop)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->bboxTop); });
}
QS_BUILTIN(F_GetBBoxBottom)
{
    Query(result, argc, args, [](CSprite* s) { return double(s->bboxBottom); });
}
QS_BUILTIN(F_GetPrecise)
{
    Query(result, argc, args, [](CSprite* s) { return s->precise ? 1.0 : 0.0; });
}

// Accepted for compatibility; the texture cache has no size to set.
QS_BUILTIN(F_Zero) { ScriptValue_SetReal(result, 0.0); }

// ------------------------------------------------------------ settings

QS_BUILTIN(F_CollisionMask)
{
    CSprite* s = Target(argc, args, 9);
    // A sprite without frames is passed over silently, while an unsupported kind is reported.
    if (!s || s->frameCount <= 0) return;
    if (IsVectorOrSkeleton(s)) return Error("sprite_collision_mask: not supported for vector sprites");
    const bool separate = Flag(args, 1);
    const int32_t boxKind = I(args, 2);
    const SpriteRect box{I(args, 3), I(args, 4), I(args, 5), I(args, 6)};
    const int32_t shape = I(args, 7), tolerance = I(args, 8);
    // Asking for a mask also turns precise collision on, whatever the sprite had before.
    s->precise = true;
    s->CreateCollisionMask(separate, boxKind, box, shape, tolerance);
    Sprite_RefreshInstances(s->index);
}

QS_BUILTIN(F_SetOffset)
{
    CSprite* s = Target(argc, args, 3);
    if (!s) return;
    s->SetOrigin(I(args, 1), I(args, 2));
    // Instance boxes depend on the origin, so those already worked out are out of date once it
    // moves.
    Sprite_RefreshInstances(s->index);
}

QS_BUILTIN(F_SetBBoxMode)
{
    CSprite* s = Target(argc, args, 2);
    if (!s) return;
    s->SetBoundingBoxMode(I(args, 1));
    Sprite_RefreshInstances(s->index);
}

QS_BUILTIN(F_SetBBox)
{
    CSprite* s = Target(argc, args, 5);
    if (!s) return;
    s->SetBoundingBox(I(args, 1), I(args, 2), I(args, 3), I(args, 4));
    Sprite_RefreshInstances(s->index);
}

QS_BUILTIN(F_SetPrecise)
{
    CSprite* s = Target(argc, args, 2);
    if (!s) return;
    const bool on = Flag(args, 1);
    // Only switching on is restricted: a vector or skeleton sprite must already have a collision
    // mask, while switching off goes through for every kind.
    if (on && IsVectorOrSkeleton(s) && s->GetMaskCount() == 0)
        return Error(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
    s->SetPrecise(on);
    Sprite_RefreshInstances(s->index);
}

QS_BUILTIN(F_SetAlphaFromSprite)
{
    if (!Need(argc, 2)) return;
    CSprite* s = Sprite_Get(I(args, 0));
    const CSprite* source = Sprite_Get(I(args, 1));
    if (!s || !source) return;
    // Both sprites must have pixels. Each is tested separately so that the message can say which
    // one is at fault, and the sprite to change is tested first.
    if (IsVectorOrSkeleton(s))
        return Error(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    if (IsVectorOrSkeleton(source))
        return Error("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                     "transparency from is a vector sprite");
    s->SetAlphaFromSprite(source);
}

// ------------------------------------------------------------ creation

QS_BUILTIN(F_Add)
{
    ScriptValue_SetReal(result, -1.0);
    // Six arguments are the short form; any other count the form with all four flags.
    if (argc == 6) {
        const char* name = Arg_String(args, 0);
        const int32_t frames = I(args, 1);
        const bool removeBack = Flag(args, 2), smooth = Flag(args, 3);
        const int32_t x = I(args, 4), y = I(args, 5);
        // The short form carries no precise or preload flag, and both go in as false. With the
        // arguments (name, 4, 1, 0, 8, 8) it adds 4 frames with removeBack on, smooth off and the
        // origin at 8, 8.
        ScriptValue_SetReal(result, Sprite_Add(name, frames, false, removeBack, smooth, false, x, y));
        return;
    }
    if (!Need(argc, 8)) return;
    const char* name = Arg_String(args, 0);
    const int32_t frames = I(args, 1);
    const bool precise = Flag(args, 2), transparent = Flag(args, 3), smooth = Flag(args, 4), preload = Flag(args, 5);
    const int32_t x = I(args, 6), y = I(args, 7);
    ScriptValue_SetReal(result, Sprite_Add(name, frames, precise, transparent, smooth, preload, x, y));
}

QS_BUILTIN(F_Replace)
{
    ScriptValue_SetReal(result, -1.0);
    // Only the exact counts 7 and 9 are accepted, unlike in F_Add; any other count, or an unknown
    // sprite, leaves the result at -1.
    if (argc != 7 && argc != 9) return;
    const int32_t index = I(args, 0);
    if (!Sprite_Exists(index)) return;
    const char* name = Arg_String(args, 1);
    const int32_t frames = I(args, 2);
    bool ok;
    if (argc == 7) {
        const bool removeBack = Flag(args, 3), smooth = Flag(args, 4);
        // The short form passes true for precise and preload here, where the short form of
        // sprite_add passes false.
        ok = Sprite_Replace(index, name, frames, true, removeBack, smooth, true, I(args, 5), I(args, 6));
    } else {
        const bool precise = Flag(args, 3), transparent = Flag(args, 4), smooth = Flag(args, 5), preload = Flag(args, 6);
        ok = Sprite_Replace(index, name, frames, precise, transparent, smooth, preload, I(args, 7), I(args, 8));
    }
    // Done whatever ok says, so the instances take their boxes again after a failed replacement
    // too. The result then separates success, 1, from failure, 0.
    Sprite_RefreshInstances(index);
    ScriptValue_SetReal(result, ok ? 1.0 : 0.0);
}

// A rectangle of a surface; null, with the report for an unknown surface, when there are no pixels.
TBitmap* SurfaceToBitmap(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!GR_Surface_Exists(surface)) {
        ReportRuntimeError("Trying to use non-existing surface.", false);
        return nullptr;
    }
    // The returned bitmap belongs to the caller; CreateFrom and AddFrameFrom delete it after use.
    return GR_Surface_ToBitmap(surface, x, y, width, height);
}

// Gathers the short and long argument forms into one shape for CreateFrom. The fields are filled
// by position from brace lists, so reordering them means changing each of those lists too.
struct CreateFlags {
    bool precise, transparent, smooth, preload, keepAlpha;
    int32_t xorig, yorig;
};

// The new sprite's index is the result even when there are no pixels: it then stays empty.
void CreateFrom(ScriptValue* r, TBitmap* bitmap, const CreateFlags& f)
{
    const int32_t index = Sprite_AddEmpty();
    ScriptValue_SetReal(r, index);
    if (!bitmap) return;
    // Note the order: keepAlpha goes last in this call, after the origin, although it stands
    // before the origin in CreateFlags.
    Sprite_Get(index)->CreateFromBitmap(bitmap, f.precise, f.transparent, f.smooth, f.preload, f.xorig, f.yorig,
                                        f.keepAlpha);
    // This function owns the bitmap, so the sprite must not hold on to the pointer after
    // CreateFromBitmap.
    delete bitmap;
}

QS_BUILTIN(F_CreateFromScreen)
{
    // Exactly 8 arguments select the short form. Any other count is held to the long form's 10, so
    // a call with 9 is refused instead of being read as the short form.
    const bool shortForm = argc == 8;
    if (!Need(argc, shortForm ? 8 : 10)) return;
    const int32_t x = I(args, 0), y = I(args, 1), w = I(args, 2), h = I(args, 3);
    CreateFlags f{};
    if (shortForm) {
        const bool removeBack = Flag(args, 4);
        // One flag decides two fields: removeBack becomes transparent, and keepAlpha is its
        // opposite, so a capture either has its background removed or keeps its alpha. Precise and
        // preload are fixed to true.
        f = {true, removeBack, Flag(args, 5), true, !removeBack, I(args, 6), I(args, 7)};
    } else {
        // The long form takes its four flags from the script and does not keep the alpha.
        f = {Flag(args, 4), Flag(args, 5), Flag(args, 6), Flag(args, 7), false, I(args, 8), I(args, 9)};
    }
    CreateFrom(result, GR_ScreenToBitmap(x, y, w, h), f);
}

QS_BUILTIN(F_CreateFromSurface)
{
    // Only a count of 11 selects the long form; any other count from 9 up is read as the short
    // one, which uses arguments 0 to 8.
    const bool longForm = argc == 11;
    if (!Need(argc, 9)) return;
    const int32_t surface = I(args, 0), x = I(args, 1), y = I(args, 2), w = I(args, 3), h = I(args, 4);
    CreateFlags f{};
    if (longForm) {
        // Here the long form keeps the surface's alpha, where the long form of the screen version
        // drops it.
        f = {Flag(args, 5), Flag(args, 6), Flag(args, 7), Flag(args, 8), true, I(args, 9), I(args, 10)};
    } else {
        const bool removeBack = Flag(args, 5);
        // As in the short screen form, removeBack sets transparent and the opposite of keepAlpha,
        // but preload is false here.
        f = {true, removeBack, Flag(args, 6), false, !removeBack, I(args, 7), I(args, 8)};
    }
    CreateFrom(result, SurfaceToBitmap(surface, x, y, w, h), f);
}

// Adds one frame and then deletes the bitmap, which the caller hands over. Without a bitmap
// neither the sprite nor its instances are touched. The last argument of AddFrame is the opposite
// of removeBack, as keepAlpha is in the short create forms.
void AddFrameFrom(CSprite* s, TBitmap* bitmap, bool removeBack, bool smooth)
{
    if (!bitmap) return;
    s->AddFrame(bitmap, removeBack, smooth, !removeBack);
    delete bitmap;
    Sprite_RefreshInstances(s->index);
}

QS_BUILTIN(F_AddFromScreen)
{
    CSprite* s = Target(argc, args, 7);
    if (!s) return;
    // Refused before the capture, so there is no bitmap yet that would have to be deleted.
    if (IsVectorOrSkeleton(s)) return Error("sprite_add_from_screen: not supported with vector sprites");
    const int32_t x = I(args, 1), y = I(args, 2), w = I(args, 3), h = I(args, 4);
    const bool removeBack = Flag(args, 5), smooth = Flag(args, 6);
    AddFrameFrom(s, GR_ScreenToBitmap(x, y, w, h), removeBack, smooth);
}

QS_BUILTIN(F_AddFromSurface)
{
    CSprite* s = Target(argc, args, 8);
    if (!s) return;
    // This test stands before SurfaceToBitmap, so a vector or skeleton sprite gets only this
    // report, even if the surface is unknown as well.
    if (IsVectorOrSkeleton(s)) return Error("sprite_add_from_surface: not supported with vector sprites");
    const int32_t surface = I(args, 1), x = I(args, 2), y = I(args, 3), w = I(args, 4), h = I(args, 5);
    const bool removeBack = Flag(args, 6), smooth = Flag(args, 7);
    AddFrameFrom(s, SurfaceToBitmap(surface, x, y, w, h), removeBack, smooth);
}

QS_BUILTIN(F_Unsupported)
{
    // Several script names can share this handler, so the message takes the name from
    // CurrentBuiltinFunction and falls back to a general word when that is null.
    LogConsole->Output("%s: unsupported function\n", CurrentBuiltinFunction ? CurrentBuiltinFunction->name : "sprite");
    ScriptValue_SetReal(result, -1.0);
}

// ------------------------------------------------------------ copies and deletion

QS_BUILTIN(F_Delete)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    // An unknown sprite answers -1, which keeps it apart from a deletion that was tried and
    // failed, which answers 0.
    if (!Sprite_Exists(index)) return ScriptValue_SetReal(result, -1.0);
    ScriptValue_SetReal(result, Sprite_Delete(index) ? 1.0 : 0.0);
    // The index is used because the sprite itself may be gone by now. Instances that still refer
    // to it get their boxes flagged like after any other change.
    Sprite_RefreshInstances(index);
}

QS_BUILTIN(F_Duplicate)
{
    CSprite* s = Target(argc, args, 1);
    if (!s) return ScriptValue_SetReal(result, -1.0);
    // The two kinds are tested one by one so that each gets its own text. A refused kind leaves
    // the result as it came, while an unknown sprite answers -1.
    if (s->kind == SPRITE_KIND_VECTOR) return Error("sprite_duplicate: not supported for vector sprites");
    if (s->kind == SPRITE_KIND_SKELETON) return Error("sprite_duplicate: not supported for skeleton based sprites");
    ScriptValue_SetReal(result, Sprite_Duplicate(s->index));
}

// The checks shared by sprite_assign and sprite_merge; false after reporting the first that fails.
bool CopyAllowed(const char* verb, const char* missing, const CSprite* destination, const CSprite* source)
{
    // Must come before the loop below, which reads the kind of both sprites.
    if (!destination || !source) {
        Error(missing);
        return false;
    }
    // The verb and the longest text below come to about 100 characters; snprintf would cut a
    // longer message rather than write past the end.
    char message[160];
    // The order of the rows decides which report is given when several apply. With a skeleton
    // destination and a vector source, the second row matches first, so the message names the
    // source.
    const struct {
        const CSprite* sprite;
        int32_t kind;
        const char* text;
    } checks[] = {
        {destination, SPRITE_KIND_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, SPRITE_KIND_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& c : checks) {
        if (c.sprite->kind != c.kind) continue;
        std::snprintf(message, sizeof message, "%s: %s", verb, c.text);
        Error(message);
        return false;
    }
    return true;
}

QS_BUILTIN(F_Assign)
{
    if (!Need(argc, 2)) return;
    const int32_t destination = I(args, 0), source = I(args, 1);
    // The pointers serve only the checks; Sprite_Assign itself works on the two indices.
    if (!CopyAllowed("sprite_assign", "Cannot assign to or from non-existing sprite", Sprite_Get(destination),
                     Sprite_Get(source)))
        return;
    if (!Sprite_Assign(destination, source)) Error("Error assigning a sprite.");
    Sprite_RefreshInstances(destination);
}

QS_BUILTIN(F_Merge)
{
    if (!Need(argc, 2)) return;
    CSprite* destination = Sprite_Get(I(args, 0));
    const CSprite* source = Sprite_Get(I(args, 1));
    if (!CopyAllowed("sprite_merge", "Cannot merge to or from non-existing sprite", destination, source)) return;
    destination->Merge(source);
    Sprite_RefreshInstances(destination->index);
}

// ------------------------------------------------------------ saving

QS_BUILTIN(F_Save)
{
    CSprite* s = Target(argc, args, 3);
    if (!s) return;
    if (IsVectorOrSkeleton(s)) return Error("sprite_save: not supported for vector sprites");
    const int32_t frame = I(args, 1);
    const char* name = Arg_String(args, 2);
    // A frame outside 0 to frameCount - 1 becomes a null bitmap and so ends in the same message as
    // missing pixel data; it does not wrap round to another frame.
    const CBitmap32* bitmap = frame >= 0 && frame < s->frameCount ? s->GetFrameBitmap(frame) : nullptr;
    if (!bitmap || !bitmap->IsValid()) {
        LogConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    Function_WritePixelsPng(name, bitmap->GetPixels(), bitmap->GetWidth(), bitmap->GetHeight());
}

QS_BUILTIN(F_SaveStrip)
{
    CSprite* s = Target(argc, args, 2);
    // The name is read only after Target has confirmed the argument count.
    const char* name = s ? Arg_String(args, 1) : nullptr;
    if (!s || !name) return;
    if (IsVectorOrSkeleton(s)) return Error("sprite_save_strip: not supported for vector sprites");
    if (s->frameCount <= 0) return;
    const int32_t w = s->width, h = s->height;
    // A strip wider than a bitmap can be is refused rather than wrapped to a small size.
    if (w <= 0 || static_cast<int64_t>(s->frameCount) * w > INT32_MAX) return;
    // Four frames of 32 by 48 make a strip of 128 by 48. The product cannot overflow, because the
    // check above did the same multiplication in 64 bits.
    CBitmap32 strip(s->frameCount * w, h, 0);
    if (!strip.IsValid()) return;
    uint32_t* out = strip.GetPixels();
    const int32_t stripWidth = strip.GetWidth();
    for (int32_t f = 0; f < s->frameCount; ++f) {
        const CBitmap32* frame = s->GetFrameBitmap(f);
        // One missing frame abandons the whole strip. The file is written only after the loop, so
        // no partial image is left behind.
        if (!frame || !frame->IsValid()) {
            LogConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // A frame of another size than the sprite's gives only the part that fits its column.
        const int32_t cw = std::min(w, frame->GetWidth()), ch = std::min(h, frame->GetHeight());
        // Copied row by row, since a row of the strip is longer than a row of a frame when there
        // are several. For frame 2 of a sprite 32 wide, row y starts at y * stripWidth + 64.
        for (int32_t y = 0; y < ch; ++y)
            std::copy_n(frame->GetPixels() + static_cast<size_t>(y) * frame->GetWidth(), cw,
                        out + static_cast<size_t>(y) * stripWidth + static_cast<size_t>(f) * w);
    }
    Function_WritePixelsPng(name, out, stripWidth, strip.GetHeight());
}

// ------------------------------------------------------------ prefetch and flush

using TextureOp = void (*)(D3DTexture*);

// A frame's texture handle: a game texture index, or a page-entry handle whose entry names one.
void ApplyToFrames(const CSprite* s, TextureOp op)
{
    for (int32_t f = 0; f < s->frameCount; ++f) {
        const int32_t handle = s->GetTexture(f);
        // Frames without a usable handle, entry or texture are skipped and the others still get
        // op. Frames that share a texture page apply op to the same texture once each.
        if (handle < 0) continue;
        int32_t texture = handle;
        if (handle >= kTexturePageHandleBase) {
            const STexturePageEntry* entry = TPE_FromHandle(handle);
            if (!entry) continue;
            texture = entry->texture;
        }
        if (D3DTexture* t = GR_Texture_GetD3D(texture)) op(t);
    }
}

// One sprite of a prefetch or flush; false for a vector or skeleton sprite.
bool PrefetchOne(const char* name, int32_t index, TextureOp op)
{
    const CSprite* s = Sprite_Get(index);
    if (!s) {
        LogConsole->Output("%s: Sprite id %d not found\n", name, index);
        // An unknown sprite is logged but counts as handled, so Single answers 0 for it and Multi
        // goes on to its next entry.
        return true;
    }
    if (IsVectorOrSkeleton(s)) {
        LogConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        // False makes Single answer -1 and makes Multi stop.
        return false;
    }
    ApplyToFrames(s, op);
    return true;
}

void Single(ScriptValue* r, int argc, Args a, const char* name, TextureOp op)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(r, PrefetchOne(name, I(a, 0), op) ? 0.0 : -1.0);
}

// Names the kinds that Multi takes as a sprite index; a text is refused even when it spells a
// number.
bool IsNumber(const ScriptValue& v)
{
    const uint32_t k = v.Kind();
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

void Multi(ScriptValue* r, int argc, Args a, const char* name, TextureOp op)
{
    // Stays in place on every early return; only a walk through the whole array replaces it with
    // 0.
    ScriptValue_SetReal(r, -1.0);
    if (!Need(argc, 1)) return;
    if (a[0].Kind() != VALUE_ARRAY) {
        LogConsole->Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    const RefArray* array = a[0].arr;
    // Exactly one row is accepted, so a two-dimensional array is refused, and the row pointer is
    // tested before it is used. An empty row passes and answers 0.
    if (!array || array->rowCount != 1 || !array->rows) {
        LogConsole->Output("%s: array parameter invalid\n", name);
        return;
    }
    const RefArrayRow& row = array->rows[0];
    for (int32_t k = 0; k < row.length; ++k) {
        // A wrong entry is logged and skipped without spoiling the result: for ordinary sprites 3
        // and 5, the array [3, "a", 5] handles both and answers 0.
        if (!IsNumber(row.elements[k])) {
            LogConsole->Output("%s: array entry %d has wrong type\n", name, k);
            continue;
        }
        // A vector or skeleton sprite ends the walk. The entries before it have already had op
        // applied, the later ones are not looked at, and the result stays -1.
        if (!PrefetchOne(name, Arg_Int32(row.elements, k), op)) return;
    }
    ScriptValue_SetReal(r, 0.0);
}

QS_BUILTIN(F_Prefetch)
{
    Single(result, argc, args, "sprite_prefetch", GR_D3D_PrepareTexture);
}
QS_BUILTIN(F_Flush)
{
    // Prefetch and flush share all their checks and differ only in the texture operation and the
    // name used in messages.
    Single(result, argc, args, "sprite_flush", GR_D3D_FlushTexture);
}
QS_BUILTIN(F_PrefetchMulti)
{
    Multi(result, argc, args, "sprite_prefetch_multi", GR_D3D_PrepareTexture);
}
QS_BUILTIN(F_FlushMulti)
{
    Multi(result, argc, args, "sprite_flush_multi", GR_D3D_FlushTexture);
}

// ------------------------------------------------------------ playback speed

CSprite* SpeedTarget(int argc, Args a, int count)
{
    if (!Need(argc, count)) return nullptr;
    const int32_t index = I(a, 0);
    CSprite* s = Sprite_Get(index);
    // Logging is what sets this apart from Target, which passes over an unknown sprite in silence.
    if (!s) LogConsole->Output("Sprite id %d not found\n", index);
    return s;
}

QS_BUILTIN(F_SetSpeed)
{
    if (CSprite* s = SpeedTarget(argc, args, 3)) {
        // The speed and its type are kept on the sprite, not on an instance, and are stored just
        // as the script gave them.
        s->playbackSpeed = Arg_Float(args, 1);
        s->playbackSpeedType = I(args, 2);
    }
}
QS_BUILTIN(F_GetSpeedType)
{
    const CSprite* s = SpeedTarget(argc, args, 1);
    // SpeedTarget gives null for a short call as well as for an unknown sprite, so both answer -1
    // here, whereas Query leaves the result of a short call alone.
    ScriptValue_SetReal(result, s ? s->playbackSpeedType : -1.0);
}
QS_BUILTIN(F_GetSpeed)
{
    const CSprite* s = SpeedTarget(argc, args, 1);
    ScriptValue_SetReal(result, s ? s->playbackSpeed : -1.0);
}

// Rows may share a handler, so a change to one can reach several names: F_Zero answers 0 for the
// cache-size pair and for sprite_get_tpe, and F_Unsupported logs and answers -1 for two others.
const BuiltinRow kSprite[] = {
    {"sprite_name", F_GetName, 1},
    {"sprite_exists", F_Exists, 1},
    {"sprite_get_name", F_GetName, 1},
    {"sprite_get_number", F_GetNumber, 1},
    {"sprite_get_width", F_GetWidth, 1},
    {"sprite_get_height", F_GetHeight, 1},
    {"sprite_get_transparent", F_GetTransparent, 1},
    {"sprite_get_smooth", F_GetSmooth, 1},
    {"sprite_get_preload", F_GetPreload, 1},
    {"sprite_get_xoffset", F_GetXOffset, 1},
    {"sprite_get_yoffset", F_GetYOffset, 1},
    {"sprite_get_bbox_mode", F_GetBBoxMode, 1},
    {"sprite_get_bbox_left", F_GetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_GetBBoxRight, 1},
    {"sprite_get_bbox_top", F_GetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_GetBBoxBottom, 1},
    {"sprite_get_precise", F_GetPrecise, 1},
    {"sprite_collision_mask", F_CollisionMask, 9},
    {"sprite_set_cache_size", F_Zero, 2},
    {"sprite_set_cache_size_ext", F_Zero, 3},
    {"sprite_get_tpe", F_Zero, 2},
    {"sprite_set_offset", F_SetOffset, 3},
    {"sprite_set_bbox_mode", F_SetBBoxMode, 2},
    {"sprite_set_bbox", F_SetBBox, 5},
    {"sprite_set_precise", F_SetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SetAlphaFromSprite, 2},
    {"sprite_add", F_Add, 6},
    {"sprite_create_from_screen", F_CreateFromScreen, 8},
    {"sprite_add_from_screen", F_AddFromScreen, 7},
    {"sprite_create_from_surface", F_CreateFromSurface, 9},
    {"sprite_add_from_surface", F_AddFromSurface, 8},
    {"sprite_replace", F_Replace, 7},
    {"sprite_add_sprite", F_Unsupported, 1},
    {"sprite_replace_sprite", F_Unsupported, 2},
    {"sprite_save_strip", F_SaveStrip, 2},
    {"sprite_delete", F_Delete, 1},
    {"sprite_duplicate", F_Duplicate, 1},
    {"sprite_assign", F_Assign, 2},
    {"sprite_merge", F_Merge, 2},
    {"sprite_save", F_Save, 3},
    {"sprite_prefetch", F_Prefetch, 1},
    {"sprite_prefetch_multi", F_PrefetchMulti, 1},
    {"sprite_flush", F_Flush, 1},
    {"sprite_flush_multi", F_FlushMulti, 1},
};

// Kept apart from kSprite so that these names can be left out as a group.
const BuiltinRow kSpriteSpeed[] = {
    {"sprite_set_speed", F_SetSpeed, 3},
    {"sprite_get_speed_type", F_GetSpeedType, 1},
    {"sprite_get_speed", F_GetSpeed, 1},
};
}  // namespace

// LayerMode is read only at this point, so it must have its final value before the call; changing
// it later neither adds nor removes the speed built-ins.
void InitSpriteFunctions()
{
    CodeFunction_RegisterTable(kSprite);
    if (LayerMode)
        CodeFunction_RegisterTable(kSpriteSpeed);
}
