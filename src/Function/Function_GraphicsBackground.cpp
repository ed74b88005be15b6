// draw_background and its variants, background_get_texture and
// background_get_uvs. In games of the newer format the draw forms take a
// sprite index and draw its first frame.
#include "Background/Background_Main.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_GraphicsSprite.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Primitive.h"
#include "Sprite/Sprite_Main.h"

namespace {
using Args = ScriptValue*;

float F(Args a, int n) { return Arg_Float(a, n); }
// The cast keeps the bits of a negative number, so -1 becomes 0xFFFFFFFF.
uint32_t C(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }

// The image a draw form names: a sprite in newer games, else a background;
// false (reported) when there is none. Exactly one of the two is set.
bool Target(int argc, int count, Args a, BackgroundResource** background, CSprite** sprite)
{
    *background = nullptr;
    *sprite = nullptr;
    // The count is tested before the index is read. Callers pass the full number of arguments they
    // use, so a true return also covers their later reads.
    if (!Arg_Need(argc, count, "draw_background")) return false;
    const int32_t index = Arg_Int32(a, 0);
    // The mode alone picks the table; an index missing from one is not tried in the other.
    if (LayerMode) *sprite = Sprite_Get(index);
    else *background = Background_Get(index);
    if (*sprite || *background) return true;
    ReportRuntimeError("Trying to draw non-existing background.", false);
    return false;
}

QS_BUILTIN(F_Draw)
{
    BackgroundResource* b;
    CSprite* s;
    // On false both pointers may be null, so every draw form has to stop here.
    if (!Target(argc, 3, args, &b, &s)) return;
    if (s) s->Draw(0, F(args, 1), F(args, 2));
    else b->Draw(F(args, 1), F(args, 2));
}

QS_BUILTIN(F_DrawExt)
{
    BackgroundResource* b;
    CSprite* s;
    if (!Target(argc, 8, args, &b, &s)) return;
    // The sprite call differs only by its leading frame number 0; the arguments after it are the
    // same, in the same order.
    if (s) s->DrawExt(0, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6), F(args, 7));
    else b->DrawExt(F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6), F(args, 7));
}

QS_BUILTIN(F_DrawGeneral)
{
    BackgroundResource* b;
    CSprite* s;
    // Fifteen is the index, nine floats, four colours and the alpha: 1 + 9 + 4 + 1.
    if (!Target(argc, 15, args, &b, &s)) return;
    if (s)
        s->DrawGeneral(0, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9), C(args, 10),
                       C(args, 11), C(args, 12), C(args, 13), F(args, 14));
    else
        b->DrawGeneral(F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9), C(args, 10),
                       C(args, 11), C(args, 12), C(args, 13), F(args, 14));
}

// Shared by the plain and extended forms, which agree on arguments 1 to 6 and differ in where
// scale, colour and alpha come from. Call it only after Target has returned true, as b is used
// whenever s is null.
void DrawPart(BackgroundResource* b, CSprite* s, Args a, float xscale, float yscale, uint32_t colour, float alpha)
{
    if (s) s->DrawPart(0, F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), xscale, yscale, colour, alpha);
    else b->DrawPart(F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), xscale, yscale, colour, alpha);
}

QS_BUILTIN(F_DrawPart)
{
    BackgroundResource* b;
    CSprite* s;
    // The plain form fills in scale 1, white and the current draw alpha, so draw_set_alpha affects
    // it while the extended form uses the alpha it is given.
    if (Target(argc, 7, args, &b, &s)) DrawPart(b, s, args, 1, 1, 0xFFFFFF, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawPartExt)
{
    BackgroundResource* b;
    CSprite* s;
    if (Target(argc, 11, args, &b, &s)) DrawPart(b, s, args, F(args, 7), F(args, 8), C(args, 9), F(args, 10));
}

// Works like DrawPart, with arguments 1 to 4 common to both forms and no scale, since the
// stretched call takes none.
void DrawStretched(BackgroundResource* b, CSprite* s, Args a, uint32_t colour, float alpha)
{
    if (s) s->DrawStretched(0, F(a, 1), F(a, 2), F(a, 3), F(a, 4), colour, alpha);
    else b->DrawStretched(F(a, 1), F(a, 2), F(a, 3), F(a, 4), colour, alpha);
}

QS_BUILTIN(F_DrawStretched)
{
    BackgroundResource* b;
    CSprite* s;
    if (Target(argc, 5, args, &b, &s)) DrawStretched(b, s, args, 0xFFFFFF, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawStretchedExt)
{
    BackgroundResource* b;
    CSprite* s;
    // Colour and alpha follow the four common arguments, at 5 and 6.
    if (Target(argc, 7, args, &b, &s)) DrawStretched(b, s, args, C(args, 5), F(args, 6));
}

// The plain and extended forms share only arguments 1 and 2 here; the scale is passed in because
// the extended form alone reads it from game code.
void DrawTiled(BackgroundResource* b, CSprite* s, Args a, float xscale, float yscale, uint32_t colour, float alpha)
{
    // The room size is asked for on each call, so the tiled area follows the room rather than a
    // size kept from earlier.
    const float w = Graphics_RoomWidth(), h = Graphics_RoomHeight();
    if (s) s->DrawTiled(0, F(a, 1), F(a, 2), xscale, yscale, true, true, 0, 0, w, h, colour, alpha);
    else b->DrawTiled(F(a, 1), F(a, 2), xscale, yscale, true, true, 0, 0, w, h, colour, alpha);
}

QS_BUILTIN(F_DrawTiled)
{
    BackgroundResource* b;
    CSprite* s;
    if (Target(argc, 3, args, &b, &s)) DrawTiled(b, s, args, 1, 1, 0xFFFFFF, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawTiledExt)
{
    BackgroundResource* b;
    CSprite* s;
    if (Target(argc, 7, args, &b, &s)) DrawTiled(b, s, args, F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}

// The texture queries always look in the background table.
BackgroundResource* TextureBackground(int argc, Args a)
{
    // Both a short argument list and an unknown index come back as null, and the two callers then
    // leave the result as they found it.
    if (!Arg_Need(argc, 1, "background_get_texture")) return nullptr;
    BackgroundResource* b = Background_Get(Arg_Int32(a, 0));
    if (!b) ReportRuntimeError("Trying to get texture from non-existing background.", false);
    return b;
}

QS_BUILTIN(F_GetTexture)
{
    if (const BackgroundResource* b = TextureBackground(argc, args)) {
        ScriptValue_SetUndefined(result);
        // The texture number itself is stored as the pointer value, not an address: 5 becomes a
        // pointer with the value 5. It must not be dereferenced. Going through intptr_t makes the
        // number pointer-sized before the cast.
        result->ptr = reinterpret_cast<void*>(static_cast<intptr_t>(b->GetTexture()));
        // The kind is set by hand to match the pointer just stored; without it the value would
        // still read as undefined.
        result->kind = VALUE_PTR;
    }
}

QS_BUILTIN(F_GetUVs)
{
    if (const BackgroundResource* b = TextureBackground(argc, args)) Graphics_ReturnTextureUVs(result, b->GetTexture(), 8);
}

// In the draw rows the third column repeats the count that the handler passes to Target, so the
// two must be changed together.
const BuiltinRow kFunctions[] = {
    {"draw_background", F_Draw, 3},
    {"draw_background_ext", F_DrawExt, 8},
    {"draw_background_general", F_DrawGeneral, 15},
    {"draw_background_part", F_DrawPart, 7},
    {"draw_background_part_ext", F_DrawPartExt, 11},
    {"draw_background_stretched", F_DrawStretched, 5},
    {"draw_background_stretched_ext", F_DrawStretchedExt, 7},
    {"draw_background_tiled", F_DrawTiled, 3},
    {"draw_background_tiled_ext", F_DrawTiledExt, 7},
    {"background_get_texture", F_GetTexture, 1},
    {"background_get_uvs", F_GetUVs, 2},
};

}  // namespace

void InitGraphicBackgroundFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
