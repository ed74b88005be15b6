// draw_surface and its eight variants: each checks the surface, fills in the
// defaults of its short form and calls one surface drawer.
#include "Function/Function_GraphicsSurface.h"

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Surface.h"
#include "World/Room_Class.h"

namespace {
using Args = ScriptValue*;

// The short forms pass this colour where their ext forms pass the one from game code.
constexpr uint32_t kWhite = 0xFFFFFF;

float F(Args a, int n) { return Arg_Float(a, n); }
// The conversion to unsigned keeps the bits of a negative colour: -1 becomes 0xFFFFFFFF.
uint32_t C(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }

// The surface of argument 0, with the shared report when there is none.
bool Surface(int argc, int count, Args a, int32_t* id)
{
    // On this exit the id is never written. The callers declare it without a value, so they may
    // read it only after a true result.
    if (!Arg_Need(argc, count, "draw_surface")) return false;
    *id = Arg_Int32(a, 0);
    // True means that the count was right and the surface existed at the time of the call; the
    // callers draw at once and keep no id.
    if (GR_Surface_Exists(*id)) return true;
    ReportRuntimeError("Trying to use non-existing surface.", false);
    return false;
}

// Both outputs are written in either case, 0 without a room, which lets the tiled forms leave
// their variables uninitialised.
void RoomSize(float* width, float* height)
{
    *width = Run_Room ? static_cast<float>(Run_Room->width) : 0.0f;
    *height = Run_Room ? static_cast<float>(Run_Room->height) : 0.0f;
}

QS_BUILTIN(F_Draw)
{
    int32_t id;
    // The position is converted inside the if, so a refused call reads no argument beyond the id.
    if (Surface(argc, 3, args, &id)) GR_Surface_Draw(id, F(args, 1), F(args, 2));
}

QS_BUILTIN(F_DrawExt)
{
    int32_t id;
    if (Surface(argc, 8, args, &id))
        GR_Surface_DrawExt(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6), F(args, 7));
}

QS_BUILTIN(F_DrawStretched)
{
    int32_t id;
    // White and the current draw alpha stand where the ext form reads arguments 5 and 6.
    if (Surface(argc, 5, args, &id))
        GR_Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), kWhite, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawStretchedExt)
{
    int32_t id;
    if (Surface(argc, 7, args, &id)) GR_Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}

// The part forms leave the check to the drawer, which reports a missing surface.
QS_BUILTIN(F_DrawPart)
{
    if (!Arg_Need(argc, 7, "draw_surface_part")) return;
    // The short form draws at scale 1 by 1 in white with the current draw alpha; the id is passed
    // on unchecked.
    GR_Surface_DrawPart(Arg_Int32(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), 1, 1, kWhite,
                        GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawPartExt)
{
    if (!Arg_Need(argc, 11, "draw_surface_part_ext")) return;
    // Arguments 7 and 8 are the scale, 9 the colour and 10 the alpha, in the places the short form
    // fills with constants.
    GR_Surface_DrawPart(Arg_Int32(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8),
                        C(args, 9), F(args, 10));
}

QS_BUILTIN(F_DrawGeneral)
{
    int32_t id;
    // One argument fewer than draw_sprite_general, because a surface has no frame: the colours sit
    // at 10 to 13 and the closing float at 14.
    if (Surface(argc, 15, args, &id))
        GR_Surface_DrawGeneral(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9),
                               C(args, 10), C(args, 11), C(args, 12), C(args, 13), F(args, 14));
}

QS_BUILTIN(F_DrawTiled)
{
    int32_t id;
    // Leaving here is needed for correctness, as the id may still be unset.
    if (!Surface(argc, 3, args, &id)) return;
    float width, height;
    RoomSize(&width, &height);
    // Tiling uses the origin 0, 0 and the room size just read, so without a room the size passed
    // is 0 by 0.
    GR_Surface_DrawTiled(id, F(args, 1), F(args, 2), 1, 1, true, true, 0, 0, width, height, kWhite, GR_Draw_GetAlpha());
}

QS_BUILTIN(F_DrawTiledExt)
{
    int32_t id;
    if (!Surface(argc, 7, args, &id)) return;
    float width, height;
    RoomSize(&width, &height);
    // The scale comes from arguments 3 and 4, the colour from 5 and the alpha from 6; the room
    // size is used just as in the short form.
    GR_Surface_DrawTiled(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), true, true, 0, 0, width, height, C(args, 5), F(args, 6));
}

// The table and its handlers live in an unnamed namespace, so short names such as F_DrawExt or
// kFunctions can be used again in other source files without clashing.
const BuiltinRow kFunctions[] = {
    {"draw_surface", F_Draw, 3},
    {"draw_surface_ext", F_DrawExt, 8},
    {"draw_surface_general", F_DrawGeneral, 15},
    {"draw_surface_part", F_DrawPart, 7},
    {"draw_surface_part_ext", F_DrawPartExt, 11},
    {"draw_surface_stretched", F_DrawStretched, 5},
    {"draw_surface_stretched_ext", F_DrawStretchedExt, 7},
    {"draw_surface_tiled", F_DrawTiled, 3},
    {"draw_surface_tiled_ext", F_DrawTiledExt, 7},
};

}  // namespace

void InitGraphicSurfaceDrawFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
