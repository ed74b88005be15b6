// draw_set_*, the 2D shapes and primitives, and the colour built-ins. Each
// converts its arguments and calls one back end; none touches the batch.
#include "Function/Function_GraphicsShapes.h"

#include <cmath>
#include <cstdio>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Draw/Draw_Frame.h"
#include "Font/Font_Text.h"
#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_TextureDraw.h"
#include "Graphics/RenderStateCache.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Sprite/Sprite_Vector.h"

namespace {
using Args = ScriptValue*;

// The count test that handlers run before they read an argument. When it fails they return at
// once, with nothing drawn or set and the result untouched. The name passed on is the general
// "draw", not that of the built-in called.
bool Need(int argc, int count) { return Arg_Need(argc, count, "draw"); }

float F(Args a, int n) { return Arg_Float(a, n); }
// Reads a colour as a signed integer and keeps its bits, so a colour with the top byte set
// survives as a negative number: -1 becomes 0xFFFFFFFF.
uint32_t C(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }
bool B(Args a, int n) { return Arg_Bool(a, n); }
// The outline flag some forms take as a float: any value above 0 outlines.
bool FloatFlag(Args a, int n) { return Arg_Float(a, n) > 0.0f; }

void SetReal(ScriptValue* r, double d) { ScriptValue_SetReal(r, d); }

// ---------------------------------------------------------------- state

QS_BUILTIN(F_SetColour)
{
    if (Need(argc, 1)) GR_Draw_SetColour(C(args, 0));
}
// Drops the top byte, so a stored 0xFF0000FF is answered as 255 and game code sees only the three
// colour bytes.
QS_BUILTIN(F_GetColour) { SetReal(result, GR_Draw_GetColour() & 0xFFFFFFu); }
QS_BUILTIN(F_SetAlpha)
{
    if (Need(argc, 1)) GR_Draw_SetAlpha(F(args, 0));
}
QS_BUILTIN(F_GetAlpha) { SetReal(result, GR_Draw_GetAlpha()); }
QS_BUILTIN(F_SetAlphaTest)
{
    if (Need(argc, 1)) GR_SetAlphaTest(B(args, 0));
}
QS_BUILTIN(F_GetAlphaTest) { SetReal(result, GR_GetAlphaTest() ? 1 : 0); }
QS_BUILTIN(F_SetAlphaTestRef)
{
    if (Need(argc, 1)) GR_SetAlphaTestRef(Arg_Int32(args, 0));
}
QS_BUILTIN(F_GetAlphaTestRef)
{
    // Made unsigned before it turns into a double, so the answer can't be negative.
    SetReal(result, static_cast<uint32_t>(GR_GetAlphaTestRef()));
}
QS_BUILTIN(F_SetBlendMode)
{
    if (Need(argc, 1)) GR_SetBlendMode(Arg_Int32(args, 0));
}
QS_BUILTIN(F_SetBlendModeExt)
{
    if (Need(argc, 2)) GR_SetBlendModeExt(Arg_Int32(args, 0), Arg_Int32(args, 1));
}
QS_BUILTIN(F_SetColourWriteEnable)
{
    if (Need(argc, 4)) GR_SetColourWriteEnable(B(args, 0), B(args, 1), B(args, 2), B(args, 3));
}
QS_BUILTIN(F_SetCirclePrecision)
{
    if (Need(argc, 1)) GR_SetCirclePrecision(Arg_Int32(args, 0));
}
QS_BUILTIN(F_SetFont)
{
    // The font and the two alignments are text state, so these three handlers call the Text_
    // functions and not the GR_ ones.
    if (Need(argc, 1)) Text_SetFont(Arg_Int32(args, 0));
}
QS_BUILTIN(F_SetHAlign)
{
    if (Need(argc, 1)) Text_SetHAlign(Arg_Int32(args, 0));
}
QS_BUILTIN(F_SetVAlign)
{
    if (Need(argc, 1)) Text_SetVAlign(Arg_Int32(args, 0));
}
QS_BUILTIN(F_EnableCornerId)
{
    // Writes a global flag directly instead of calling a back end. The draw event and vector
    // anti-alias switches below work the same way.
    if (Need(argc, 1)) GR_CornerIdEnabled = B(args, 0);
}
QS_BUILTIN(F_EnableDrawEvent)
{
    if (Need(argc, 1)) DrawEventsEnabled = B(args, 0);
}
QS_BUILTIN(F_EnableSwfAA)
{
    if (Need(argc, 1)) VectorAntiAliasEnabled = B(args, 0);
}
QS_BUILTIN(F_SetSwfAALevel)
{
    if (!Need(argc, 1)) return;
    const float level = F(args, 0);
    // Clamped instead of refused: -0.5 is stored as 0, 1.7 as 1, and 0.3 is kept. F_GetSwfAALevel
    // therefore may answer a different number from the one set.
    VectorAntiAliasLevel = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
}
QS_BUILTIN(F_GetSwfAALevel) { SetReal(result, VectorAntiAliasLevel); }
// Answers for the four windows_* display names, setters included. It reads no argument and stores
// nothing, so the getters say 0 whatever was set before.
QS_BUILTIN(F_Zero) { SetReal(result, 0); }

// ---------------------------------------------------------------- shapes

QS_BUILTIN(F_Point)
{
    if (Need(argc, 2)) GR_Draw_Point(F(args, 0), F(args, 1));
}
QS_BUILTIN(F_PointColour)
{
    if (Need(argc, 3)) GR_Draw_PointColour(F(args, 0), F(args, 1), C(args, 2));
}
QS_BUILTIN(F_Line)
{
    if (Need(argc, 4)) GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
QS_BUILTIN(F_LineColour)
{
    if (Need(argc, 6)) GR_Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5));
}
QS_BUILTIN(F_LineWidth)
{
    if (Need(argc, 5)) GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
QS_BUILTIN(F_LineWidthColour)
{
    // The width sits at argument 4, which moves the two colours to 5 and 6; in F_LineColour they
    // are at 4 and 5.
    if (Need(argc, 7)) GR_Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), C(args, 6));
}
QS_BUILTIN(F_Arrow)
{
    if (Need(argc, 5)) GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
QS_BUILTIN(F_Rectangle)
{
    if (Need(argc, 5)) GR_Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
QS_BUILTIN(F_RectangleColour)
{
    // Nine arguments: four coordinates, four colours and the outline flag last.
    if (Need(argc, 9))
        GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), C(args, 6), C(args, 7), B(args, 8));
}
QS_BUILTIN(F_RoundRect)
{
    // The corner size is fixed at 10 by 10 here, and also in F_RoundRectColour; neither form takes
    // it from game code.
    if (Need(argc, 5)) GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10, 10, B(args, 4));
}
QS_BUILTIN(F_RoundRectExt)
{
    if (Need(argc, 7)) GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), FloatFlag(args, 6));
}
QS_BUILTIN(F_RoundRectColour)
{
    if (Need(argc, 7)) GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10, 10, C(args, 4), C(args, 5), B(args, 6));
}
QS_BUILTIN(F_RoundRectColourExt)
{
    if (Need(argc, 9))
        GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6), C(args, 7), B(args, 8));
}
QS_BUILTIN(F_Circle)
{
    if (Need(argc, 4)) GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3));
}
QS_BUILTIN(F_CircleColour)
{
    // The two colours stand between the radius and the outline flag, so the flag moves from
    // argument 3 in the plain form to 5.
    if (Need(argc, 6)) GR_Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), C(args, 3), C(args, 4), B(args, 5));
}
QS_BUILTIN(F_Ellipse)
{
    if (Need(argc, 5)) GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
QS_BUILTIN(F_EllipseColour)
{
    if (Need(argc, 7)) GR_Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), B(args, 6));
}
QS_BUILTIN(F_Triangle)
{
    // The flag goes through FloatFlag, so 0.4 outlines while 0 and -1 do not. The coloured form
    // below reads its flag with Arg_Bool instead.
    if (Need(argc, 7)) GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), FloatFlag(args, 6));
}
QS_BUILTIN(F_TriangleColour)
{
    // Ten arguments: six coordinates, a colour for each of the three corners, then the outline
    // flag.
    if (Need(argc, 10))
        GR_Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6), C(args, 7), C(args, 8),
                               B(args, 9));
}
QS_BUILTIN(F_Button)
{
    if (Need(argc, 5)) GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
QS_BUILTIN(F_Healthbar)
{
    if (!Need(argc, 11)) return;
    // Both end colours are read up front because each is used twice: passed on as it is, and mixed
    // for the middle of the bar.
    const uint32_t minColour = C(args, 6), maxColour = C(args, 7);
    // Game code gives no middle colour, so the halfway blend of the two ends is passed between
    // them. With 0x0000FF and 0x00FF00 as the ends, the middle argument is an even mix of both.
    // The colour at argument 5 is separate and takes no part in the blend.
    GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), minColour, Colour_Merge(minColour, maxColour, 0.5f),
                      maxColour, Arg_Int32(args, 8), B(args, 9), B(args, 10));
}
QS_BUILTIN(F_Clear)
{
    // Forces the top byte to 0xFF, so 0x112233 clears with 0xFF112233 and any top byte given by
    // game code is overridden.
    if (Need(argc, 1)) GR_Draw_Clear(C(args, 0) | 0xFF000000u);
}
QS_BUILTIN(F_ClearAlpha)
{
    // The colour goes on unchanged here, since the alpha travels as its own argument.
    if (Need(argc, 2)) GR_Draw_ClearAlpha(C(args, 0), F(args, 1));
}
QS_BUILTIN(F_Path)
{
    if (!Need(argc, 4)) return;
    const int32_t index = Arg_Int32(args, 0);
    const float x = F(args, 1), y = F(args, 2);
    const bool absolute = B(args, 3);
    // Tested before Path_Get, whose result is dereferenced straight away below. A missing path is
    // reported and nothing is drawn.
    if (!Path_Exists(index)) {
        ReportRuntimeError("Trying to drawn non-existing path.", false);
        return;
    }
    // In the absolute case the x and y from game code are ignored and 0, 0 is passed; otherwise
    // they go on to the path with the flag off.
    if (absolute) Path_Get(index)->Draw(0, 0, true);
    else Path_Get(index)->Draw(x, y, false);
}
QS_BUILTIN(F_PrimitiveBegin)
{
    // Passes -1 where the textured form passes its handle. That form lets -1 through as well, so
    // both can start a primitive in the same way.
    if (Need(argc, 1)) GR_Draw_PrimitiveBegin(Arg_Int32(args, 0), -1);
}
QS_BUILTIN(F_PrimitiveBeginTexture)
{
    if (!Need(argc, 2)) return;
    const int kind = Arg_Int32(args, 0);
    // A handle outside the int range can name no texture; the back end refuses it.
    const intptr_t handle = Arg_NumberOrPointer(args, 1);
    // The range is tested before narrowing. With a 64-bit intptr_t, 4294967297 would be cut down
    // to 1 and could pick an unrelated texture; here it becomes -2. Handles from -1 up to
    // INT32_MAX go through unchanged.
    GR_Draw_PrimitiveBegin(kind, handle < -1 || handle > INT32_MAX ? -2 : static_cast<int>(handle));
}
// Takes no arguments and so needs no count test. Nothing is kept in these handlers between begin,
// vertex and end; whatever links the calls is in the GR_Draw functions.
QS_BUILTIN(F_PrimitiveEnd) { GR_Draw_PrimitiveEnd(); }
QS_BUILTIN(F_Vertex)
{
    if (Need(argc, 2)) GR_Draw_Vertex(F(args, 0), F(args, 1));
}
QS_BUILTIN(F_VertexColour)
{
    // The colour comes before the alpha, at 2 and 3.
    if (Need(argc, 4)) GR_Draw_VertexColour(F(args, 0), F(args, 1), C(args, 2), F(args, 3));
}
QS_BUILTIN(F_VertexTexture)
{
    if (Need(argc, 4)) GR_Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
QS_BUILTIN(F_VertexTextureColour)
{
    // The texture position takes arguments 2 and 3, which pushes the colour and alpha back to 4
    // and 5.
    if (Need(argc, 6)) GR_Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5));
}

// ---------------------------------------------------------------- colours

QS_BUILTIN(F_GetRed)
{
    // Red is the lowest byte. Taking 0x112233, which is 1122867, the remainder by 256 is 51, or
    // 0x33.
    if (Need(argc, 1)) SetReal(result, Arg_Int32(args, 0) % 256);
}
QS_BUILTIN(F_GetGreen)
{
    // Dividing by 256 first drops the red byte: 1122867 / 256 is 4386, and 4386 % 256 is 34, or
    // 0x22.
    if (Need(argc, 1)) SetReal(result, (Arg_Int32(args, 0) / 256) % 256);
}
QS_BUILTIN(F_GetBlue)
{
    // Dividing by 65536 drops red and green, so 1122867 gives 17, or 0x11. The remainder then
    // removes a top byte if the number has one.
    if (Need(argc, 1)) SetReal(result, (Arg_Int32(args, 0) / 65536) % 256);
}
QS_BUILTIN(F_GetHue)
{
    // Hue, saturation and value are entries 0, 1 and 2 of one converted triple. Each of the three
    // built-ins converts the colour afresh and picks its own entry.
    if (Need(argc, 1)) SetReal(result, Colour_GetHSV(C(args, 0)).b[0]);
}
QS_BUILTIN(F_GetSaturation)
{
    if (Need(argc, 1)) SetReal(result, Colour_GetHSV(C(args, 0)).b[1]);
}
QS_BUILTIN(F_GetValue)
{
    if (Need(argc, 1)) SetReal(result, Colour_GetHSV(C(args, 0)).b[2]);
}
QS_BUILTIN(F_MakeRGB)
{
    if (!Need(argc, 3)) return;
    // 32-bit wrap-around, as the colour word would have it; no clamping.
    const uint32_t sum = C(args, 0) + C(args, 1) * 256u + C(args, 2) * 65536u;
    // Arguments 255, 128 and 0 give 255 + 32768 = 33023. A part above 255 carries into the next
    // one: red 300 alone gives 300, which reads back as red 44 and green 1. The signed cast means
    // a sum with the top bit set is answered as a negative number.
    SetReal(result, static_cast<int32_t>(sum));
}
QS_BUILTIN(F_MakeHSV)
{
    if (!Need(argc, 3)) return;
    // Each part is cut to a byte on its own, so 300 becomes 44 and -1 becomes 255. Unlike in
    // F_MakeRGB, an excess doesn't spill into the neighbouring part.
    const ColourBytes hsv{{static_cast<uint8_t>(Arg_Int32(args, 0)), static_cast<uint8_t>(Arg_Int32(args, 1)),
                           static_cast<uint8_t>(Arg_Int32(args, 2))}};
    SetReal(result, Colour_FromHSV(hsv));
}
QS_BUILTIN(F_Merge)
{
    // The third argument is the amount of the blend, the same one F_Healthbar fixes at 0.5. It is
    // passed on here without clamping.
    if (Need(argc, 3)) SetReal(result, Colour_Merge(C(args, 0), C(args, 1), F(args, 2)));
}

// The colour and color spellings are separate rows that share one handler, so a change to one row
// must be made to its twin. The make_colour and make_color names are further aliases of the RGB
// form.
const BuiltinRow kFunctions[] = {
    {"draw_set_colour", F_SetColour, 1},
    {"draw_set_color", F_SetColour, 1},
    {"draw_get_colour", F_GetColour, 0},
    {"draw_get_color", F_GetColour, 0},
    {"draw_set_alpha", F_SetAlpha, 1},
    {"draw_get_alpha", F_GetAlpha, 0},
    {"draw_set_alpha_test", F_SetAlphaTest, 1},
    {"draw_get_alpha_test", F_GetAlphaTest, 0},
    {"draw_set_alpha_test_ref_value", F_SetAlphaTestRef, 1},
    {"draw_get_alpha_test_ref_value", F_GetAlphaTestRef, 0},
    {"draw_set_blend_mode", F_SetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_SetBlendModeExt, 2},
    {"draw_set_colour_write_enable", F_SetColourWriteEnable, 4},
    {"draw_set_color_write_enable", F_SetColourWriteEnable, 4},
    {"draw_set_circle_precision", F_SetCirclePrecision, 1},
    {"draw_set_font", F_SetFont, 1},
    {"draw_set_halign", F_SetHAlign, 1},
    {"draw_set_valign", F_SetVAlign, 1},
    {"shader_enable_corner_id", F_EnableCornerId, 1},
    {"draw_enable_drawevent", F_EnableDrawEvent, 1},
    {"draw_enable_swf_aa", F_EnableSwfAA, 1},
    {"draw_set_swf_aa_level", F_SetSwfAALevel, 1},
    {"draw_get_swf_aa_level", F_GetSwfAALevel, 0},
    {"display_get_windows_alternate_sync", F_Zero, 0},
    {"display_set_windows_alternate_sync", F_Zero, 1},
    {"display_get_windows_vertex_buffer_method", F_Zero, 0},
    {"display_set_windows_vertex_buffer_method", F_Zero, 1},

    {"draw_point", F_Point, 2},
    {"draw_point_colour", F_PointColour, 3},
    {"draw_point_color", F_PointColour, 3},
    {"draw_line", F_Line, 4},
    {"draw_line_colour", F_LineColour, 6},
    {"draw_line_color", F_LineColour, 6},
    {"draw_line_width", F_LineWidth, 5},
    {"draw_line_width_colour", F_LineWidthColour, 7},
    {"draw_line_width_color", F_LineWidthColour, 7},
    {"draw_arrow", F_Arrow, 5},
    {"draw_rectangle", F_Rectangle, 5},
    {"draw_rectangle_colour", F_RectangleColour, 9},
    {"draw_rectangle_color", F_RectangleColour, 9},
    {"draw_roundrect", F_RoundRect, 5},
    {"draw_roundrect_ext", F_RoundRectExt, 5},
    {"draw_roundrect_colour", F_RoundRectColour, 7},
    {"draw_roundrect_color", F_RoundRectColour, 7},
    {"draw_roundrect_colour_ext", F_RoundRectColourExt, 7},
    {"draw_roundrect_color_ext", F_RoundRectColourExt, 7},
    {"draw_circle", F_Circle, 4},
    {"draw_circle_colour", F_CircleColour, 6},
    {"draw_circle_color", F_CircleColour, 6},
    {"draw_ellipse", F_Ellipse, 5},
    {"draw_ellipse_colour", F_EllipseColour, 7},
    {"draw_ellipse_color", F_EllipseColour, 7},
    {"draw_triangle", F_Triangle, 7},
    {"draw_triangle_colour", F_TriangleColour, 10},
    {"draw_triangle_color", F_TriangleColour, 10},
    {"draw_button", F_Button, 5},
    {"draw_healthbar", F_Healthbar, 11},
    {"draw_clear", F_Clear, 1},
    {"draw_clear_alpha", F_ClearAlpha, 2},
    {"draw_path", F_Path, 4},
    {"draw_primitive_begin", F_PrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_PrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_PrimitiveEnd, 0},
    {"draw_vertex", F_Vertex, 2},
    {"draw_vertex_colour", F_VertexColour, 4},
    {"draw_vertex_color", F_VertexColour, 4},
    {"draw_vertex_texture", F_VertexTexture, 4},
    {"draw_vertex_texture_colour", F_VertexTextureColour, 6},
    {"draw_vertex_texture_color", F_VertexTextureColour, 6},

    {"colour_get_red", F_GetRed, 1},
    {"color_get_red", F_GetRed, 1},
    {"colour_get_green", F_GetGreen, 1},
    {"color_get_green", F_GetGreen, 1},
    {"colour_get_blue", F_GetBlue, 1},
    {"color_get_blue", F_GetBlue, 1},
    {"colour_get_hue", F_GetHue, 1},
    {"color_get_hue", F_GetHue, 1},
    {"colour_get_saturation", F_GetSaturation, 1},
    {"color_get_saturation", F_GetSaturation, 1},
    {"colour_get_value", F_GetValue, 1},
    {"color_get_value", F_GetValue, 1},
    {"make_colour_rgb", F_MakeRGB, 3},
    {"make_color_rgb", F_MakeRGB, 3},
    {"make_colour", F_MakeRGB, 3},
    {"make_color", F_MakeRGB, 3},
    {"make_colour_hsv", F_MakeHSV, 3},
    {"make_color_hsv", F_MakeHSV, 3},
    {"merge_colour", F_Merge, 3},
    {"merge_color", F_Merge, 3},
};

}  // namespace

void InitGraphicShapeFunctions()
{
    // Enters the state, shape and colour built-ins in one go, so a new handler can be reached from
    // game code only after it has a row in the table.
    CodeFunction_RegisterTable(kFunctions, 1);
}
