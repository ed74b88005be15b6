// draw_sprite and its variants, draw_self, the texture and UV queries of
// sprites and fonts, and draw_getpixel. Each converts its arguments, checks
// the asset and calls one sprite back end; none touches the batch.
#include "Function/Function_GraphicsSprite.h"

#include <cmath>
#include <cstdio>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Draw/Draw_Frame.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_RealArray.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "Sprite/Sprite_Main.h"
#include "World/Instance.h"
#include "World/Room_Class.h"

namespace {
using Args = ScriptValue*;

// One label serves the whole file, so the argument count of the texture, font and pixel queries is
// also checked under the name draw_sprite.
bool Need(int argc, int count) { return Arg_Need(argc, count, "draw_sprite"); }
float F(Args a, int n) { return Arg_Float(a, n); }
// A colour is read as a signed 32-bit integer and its bits are kept: -1 becomes 0xFFFFFFFF.
uint32_t C(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }

// Values beyond any frame count wrap alike; NaN and huge ones give frame 0.
int32_t FrameOf(double index)
{
    // The range test has to come before the cast, because converting an out-of-range double to
    // int32_t is undefined; a comparison with NaN is false and so takes the 0 branch as well. The
    // cast cuts towards zero, so a caller that wants the floor must apply it first.
    return std::fabs(index) < 2147483647.0 ? static_cast<int32_t>(index) : 0;
}

// The shared check of the sprite forms: frame (negative: the current one) and an existing sprite.
CSprite* GetDrawSpriteArgs(CInstance* self, Args a, int32_t* frame)
{
    *frame = Arg_Int32(a, 1);
    // With -1 as the frame and an image_index of 3.7, frame 3 is drawn. The result can still be
    // negative when image_index itself is, so the back end must cope with that.
    if (*frame < 0) *frame = Graphics_CurrentFrame(self);
    CSprite* sprite = Sprite_Get(Arg_Int32(a, 0));
    // The null goes back to the caller, which has to skip its draw; the frame has been written by
    // then and means nothing without a sprite.
    if (!sprite) ReportRuntimeError("Trying to draw non-existing sprite.", false);
    return sprite;
}

// The refusal of vector and skeleton sprites by the part, general and position forms.
bool KindAllowed(const CSprite* sprite, const char* name)
{
    // Needs a non-null sprite, so callers test the pointer first. On false the message has already
    // been reported and the caller just leaves.
    if (sprite->kind == SPRITE_KIND_BITMAP) return true;
    char message[128];
    // snprintf cuts the text to the buffer and terminates it, so a longer built-in name would
    // shorten the message rather than overrun it. Each kind that is neither bitmap nor vector is
    // worded as skeleton based.
    std::snprintf(message, sizeof message, "%s: not supported for %s", name,
                  sprite->kind == SPRITE_KIND_VECTOR ? "vector sprites" : "skeleton based sprites");
    ReportRuntimeError(message, false);
    return false;
}

QS_BUILTIN(F_DrawSprite)
{
    int32_t frame = 0;
    // The count is checked before an argument is read, since the code below indexes args up to 3
    // without looking at argc again.
    if (!Need(argc, 4)) return;
    if (CSprite* s = GetDrawSpriteArgs(self, args, &frame)) s->Draw(frame, F(args, 2), F(args, 3));
}

QS_BUILTIN(F_DrawSpriteExt)
{
    int32_t frame = 0;
    if (!Need(argc, 9)) return;
    // The sprite kind is not tested here: DrawExt receives bitmap, vector and skeleton sprites
    // alike, as do the plain, stretched and tiled forms.
    if (CSprite* s = GetDrawSpriteArgs(self, args, &frame))
        s->DrawExt(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), C(args, 7), F(args, 8));
}

QS_BUILTIN(F_DrawSpriteGeneral)
{
    int32_t frame = 0;
    if (!Need(argc, 16)) return;
    CSprite* s = GetDrawSpriteArgs(self, args, &frame);
    // The order of the two tests matters, as KindAllowed reads s->kind. Arguments 2 to 10 are
    // passed as floats, 11 to 14 as the four colours, and 15 as a float again.
    if (s && KindAllowed(s, "draw_sprite_general"))
        s->DrawGeneral(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9), F(args, 10),
                       C(args, 11), C(args, 12), C(args, 13), C(args, 14), F(args, 15));
}

QS_BUILTIN(F_DrawSpritePart)
{
    int32_t frame = 0;
    if (!Need(argc, 8)) return;
    CSprite* s = GetDrawSpriteArgs(self, args, &frame);
    // The short form is the ext form with scale 1 by 1, white, and the current draw alpha read at
    // the moment of the call.
    if (s && KindAllowed(s, "draw_sprite_part"))
        s->DrawPart(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), 1, 1, 0xFFFFFF, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawSpritePartExt)
{
    int32_t frame = 0;
    if (!Need(argc, 12)) return;
    CSprite* s = GetDrawSpriteArgs(self, args, &frame);
    // Scale, colour and alpha come from arguments 8 to 11 here, so the current draw alpha plays no
    // part.
    if (s && KindAllowed(s, "draw_sprite_part_ext"))
        s->DrawPart(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9), C(args, 10),
                    F(args, 11));
}

// The frame is passed on as given: the back end wraps negative frames itself.
QS_BUILTIN(F_DrawSpritePos)
{
    if (!Need(argc, 11)) return;
    // GetDrawSpriteArgs is bypassed on purpose of the frame: -1 reaches DrawPos as -1 and does not
    // stand for the instance's current frame as it does in the other forms.
    const int32_t frame = Arg_Int32(args, 1);
    CSprite* s = Sprite_Get(Arg_Int32(args, 0));
    if (!s) {
        ReportRuntimeError("Trying to draw non-existing sprite.", false);
        return;
    }
    if (KindAllowed(s, "draw_sprite_pos"))
        s->DrawPos(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9), 0xFFFFFFFFu,
                   F(args, 10));
}

QS_BUILTIN(F_DrawSpriteStretched)
{
    int32_t frame = 0;
    if (!Need(argc, 6)) return;
    // White and the current draw alpha fill the places that the ext form reads from arguments 6
    // and 7.
    if (CSprite* s = GetDrawSpriteArgs(self, args, &frame))
        s->DrawStretched(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), 0xFFFFFF, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawSpriteStretchedExt)
{
    int32_t frame = 0;
    if (!Need(argc, 8)) return;
    if (CSprite* s = GetDrawSpriteArgs(self, args, &frame))
        s->DrawStretched(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6), F(args, 7));
}

QS_BUILTIN(F_DrawSpriteTiled)
{
    int32_t frame = 0;
    if (!Need(argc, 4)) return;
    // The tiling gets the origin 0, 0 and the size of the current room; without a room that size
    // is 0 by 0.
    if (CSprite* s = GetDrawSpriteArgs(self, args, &frame))
        s->DrawTiled(frame, F(args, 2), F(args, 3), 1, 1, true, true, 0, 0, Graphics_RoomWidth(), Graphics_RoomHeight(),
                     0xFFFFFF, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawSpriteTiledExt)
{
    int32_t frame = 0;
    if (!Need(argc, 8)) return;
    if (CSprite* s = GetDrawSpriteArgs(self, args, &frame))
        s->DrawTiled(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), true, true, 0, 0, Graphics_RoomWidth(),
                     Graphics_RoomHeight(), C(args, 6), F(args, 7));
}

QS_BUILTIN(F_DrawSelf)
{
    // A null self gives a null sprite, so the one test below covers both cases and self can be
    // dereferenced after it.
    CSprite* s = self ? Sprite_Get(self->sprite_index) : nullptr;
    if (!s) {
        ReportRuntimeError("Trying to draw non-existing sprite.", false);
        return;
    }
    // Called from a draw event, the instance is already the one being drawn: it stays so afterwards.
    CInstance* previous = CurrentDrawInstance;
    // No return lies between this assignment and the one that restores the previous instance; an
    // early exit added in between would leave the wrong instance current.
    CurrentDrawInstance = self;
    s->DrawExt(Graphics_CurrentFrame(self), self->x, self->y, self->image_xscale, self->image_yscale,
               self->image_angle, self->image_blend, self->image_alpha);
    CurrentDrawInstance = previous;
}

// Stores a texture handle as a pointer value. The handle is a number carried in the pointer's
// bits, not an address: 37 becomes 0x25, and nothing may dereference it.
void SetPointer(ScriptValue* r, int32_t handle)
{
    ScriptValue_SetUndefined(r);
    // Going through intptr_t widens the 32-bit handle to pointer size first, keeping its sign.
    r->ptr = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
    r->kind = VALUE_PTR;
}

// The sprite of the texture queries with its frame; null (reported) when there is none.
CSprite* TextureSprite(CInstance* self, Args a, int32_t* frame)
{
    *frame = Arg_Int32(a, 1);
    // The same rule for negative frames as in GetDrawSpriteArgs, so a query and a draw with equal
    // arguments pick the same frame.
    if (*frame < 0) *frame = Graphics_CurrentFrame(self);
    CSprite* s = Sprite_Get(Arg_Int32(a, 0));
    if (!s) ReportRuntimeError("Trying to get texture from non-existing sprite.", false);
    return s;
}

QS_BUILTIN(F_SpriteGetTexture)
{
    int32_t frame = 0;
    if (!Need(argc, 2)) return;
    CSprite* s = TextureSprite(self, args, &frame);
    if (!s) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        // A vector or skeleton sprite answers with the real -1, whereas a missing sprite leaves
        // result as it came in.
        ScriptValue_SetReal(result, -1);
        KindAllowed(s, "sprite_get_texture");
        return;
    }
    SetPointer(result, s->GetTexture(frame));
}

QS_BUILTIN(F_SpriteGetUVs)
{
    int32_t frame = 0;
    if (!Need(argc, 2)) return;
    CSprite* s = TextureSprite(self, args, &frame);
    if (!s) return;
    // Skeleton sprites get the vector-sprite text too.
    if (s->kind != SPRITE_KIND_BITMAP) return ReportRuntimeError("sprite_get_uvs: not supported for vector sprites", false);
    // The handle from GetTexture goes straight into the UV lookup, and all eight values are
    // returned.
    Graphics_ReturnTextureUVs(result, s->GetTexture(frame), 8);
}

// The index must name an existing font, because the pointer from Font_Get is used unchecked; both
// callers test Font_Exists first. A font placed on a texture page gives its entry's handle,
// another one the index of its own texture.
int32_t FontTexture(int32_t index)
{
    CFontQS* font = Font_Get(index);
    if (const STexturePageEntry* entry = font->GetEntry()) return TPE_GetHandle(entry);
    return font->GetOwnTexture();
}

QS_BUILTIN(F_FontGetTexture)
{
    if (!Need(argc, 1)) return;
    const int32_t index = Arg_Int32(args, 0);
    if (!Font_Exists(index)) return ReportRuntimeError("trying to get texture from non-existing font", false);
    SetPointer(result, FontTexture(index));
}

QS_BUILTIN(F_FontGetUVs)
{
    if (!Need(argc, 1)) return;
    const int32_t index = Arg_Int32(args, 0);
    if (!Font_Exists(index)) return ReportRuntimeError("trying to get texture from non-existing font", false);
    // Fonts return the first four values, the edges left, top, right and bottom, without offsets
    // and ratios.
    Graphics_ReturnTextureUVs(result, FontTexture(index), 4);
}

// The frame pixel under a room point of the view being drawn, 0xAABBGGRR.
uint32_t PixelAt(Args a)
{
    const float x = F(a, 0), y = F(a, 1);
    // Outside any recorded view the point is taken as a window point.
    int32_t px = FrameOf(x), py = FrameOf(y);
    // px and py already hold the truncated point, 12.7 giving 12, so they remain usable if the
    // conversion writes nothing.
    GR_Window_RoomToPort(view_current, x, y, &px, &py);
    return GR_D3D_GetPixel(px, py);
}

QS_BUILTIN(F_GetPixel)
{
    // The mask drops the alpha byte: 0xFF3366CC is returned as 0x3366CC.
    if (Need(argc, 2)) ScriptValue_SetReal(result, PixelAt(args) & 0xFFFFFFu);
}

QS_BUILTIN(F_GetPixelExt)
{
    // The pixel stays unsigned, so an opaque one comes out as 4278190080 or more and not as a
    // negative number.
    if (Need(argc, 2)) ScriptValue_SetReal(result, PixelAt(args));
}

// The handlers are local to this namespace, so a row here is what connects them to a name in game
// code. The last column is the argument count given at registration.
const BuiltinRow kFunctions[] = {
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_self", F_DrawSelf, 0},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"font_get_texture", F_FontGetTexture, 1},
    {"font_get_uvs", F_FontGetUVs, 2},
    {"draw_getpixel", F_GetPixel, 2},
    {"draw_getpixel_ext", F_GetPixelExt, 2},
};

}  // namespace

int32_t Graphics_CurrentFrame(const CInstance* self)
{
    // The floor is taken before FrameOf truncates: 2.9 gives 2 and -0.25 gives -1, where a bare
    // cast would give 0. Without an instance the frame is 0.
    return self ? FrameOf(std::floor(static_cast<double>(self->image_index))) : 0;
}

float Graphics_RoomWidth()
{
    return Run_Room ? static_cast<float>(Run_Room->width) : 0.0f;
}

float Graphics_RoomHeight()
{
    return Run_Room ? static_cast<float>(Run_Room->height) : 0.0f;
}

void Graphics_ReturnTextureUVs(ScriptValue* result, int32_t handle, int count)
{
    // These defaults describe a whole texture: edges from 0 to 1, no offset, ratios of 1. They are
    // returned for a plain texture index and when the entry or its texture is not available. The
    // array bounds count at 8.
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    // Handles up to the texture count, negative ones included, are not looked up as page entries.
    const STexturePageEntry* e = handle > GR_Texture_Count() ? TPE_FromHandle(handle) : nullptr;
    const STexture* t = e ? GR_Texture_Preload(e->texture) : nullptr;
    if (t) {
        // The texel sizes turn page pixels into the 0 to 1 range. With a texelWidth of 1/1024, an
        // entry at x 256 with cropWidth 128 has its left edge at 0.25 and its right edge at 0.375.
        const float rw = t->texelWidth, rh = t->texelHeight;
        uvs[0] = float(e->x) * rw;
        uvs[1] = float(e->y) * rh;
        uvs[2] = float(e->x + e->cropWidth) * rw;
        uvs[3] = float(e->y + e->cropHeight) * rh;
        uvs[4] = e->xOffset;
        uvs[5] = e->yOffset;
        // The share of the full size that the entry keeps: a width of 48 out of 64 gives 0.75. A
        // full size of 0 gives 0 in place of a division by zero.
        uvs[6] = e->fullWidth ? double(e->width) / double(e->fullWidth) : 0.0;
        uvs[7] = e->fullHeight ? double(e->height) / double(e->fullHeight) : 0.0;
    }
    Function_ReturnRealArray(result, count, uvs);
}

void InitGraphicSpriteFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
