/*
 * Carries out the d3d_ drawing calls of game code by passing them on to the D3DPrim_ and D3D_Draw
 * functions. A handler that takes arguments first asks Arg_Need about their count, then converts
 * them and makes one graphics call; when Arg_Need says no, nothing is drawn. A primitive is spread
 * over several script calls, begin, vertices and end, and no handler here keeps anything between
 * them. A ready-made shape needs only one call. The table at the end ties script names to
 * handlers, and InitD3DDrawFunctions registers it.
 */
#include "Function/Function_D3DDraw.h"

#include <cstdint>

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_D3DPrim.h"

namespace {
using Args = ScriptValue*;

float F(Args a, int n) { return Arg_Float(a, n); }
// The cast keeps the 32 bits as they are, so a script value of -1 becomes 0xFFFFFFFF.
uint32_t Colour(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }

QS_BUILTIN(F_Begin)
{
    // The untextured form passes -1 itself, a value D3D_TextureArgument also lets through for
    // d3d_primitive_begin_texture.
    if (Arg_Need(argc, 1, "d3d_primitive_begin")) D3DPrim_Begin(Arg_Int32(args, 0), -1);
}

QS_BUILTIN(F_BeginTexture)
{
    if (!Arg_Need(argc, 2, "d3d_primitive_begin_texture")) return;
    const int kind = Arg_Int32(args, 0);
    D3DPrim_Begin(kind, D3D_TextureArgument(args, 1));
}

QS_BUILTIN(F_End) { D3DPrim_End(); }

QS_BUILTIN(F_Vertex)
{
    if (Arg_Need(argc, 3, "d3d_vertex")) D3DPrim_Vertex(F(args, 0), F(args, 1), F(args, 2));
}

QS_BUILTIN(F_VertexColour)
{
    if (Arg_Need(argc, 5, "d3d_vertex_colour")) D3DPrim_VertexColour(F(args, 0), F(args, 1), F(args, 2), Colour(args, 3), F(args, 4));
}

QS_BUILTIN(F_VertexTexture)
{
    if (Arg_Need(argc, 5, "d3d_vertex_texture")) D3DPrim_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

QS_BUILTIN(F_VertexTextureColour)
{
    if (!Arg_Need(argc, 7, "d3d_vertex_texture_colour")) return;
    D3DPrim_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Colour(args, 5), F(args, 6));
}

QS_BUILTIN(F_VertexNormal)
{
    if (Arg_Need(argc, 6, "d3d_vertex_normal"))
        D3DPrim_VertexNormal(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

QS_BUILTIN(F_VertexNormalColour)
{
    if (!Arg_Need(argc, 8, "d3d_vertex_normal_colour")) return;
    D3DPrim_VertexNormalColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6), F(args, 7));
}

QS_BUILTIN(F_VertexNormalTexture)
{
    if (!Arg_Need(argc, 8, "d3d_vertex_normal_texture")) return;
    D3DPrim_VertexNormalTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7));
}

QS_BUILTIN(F_VertexNormalTextureColour)
{
    if (!Arg_Need(argc, 10, "d3d_vertex_normal_texture_colour")) return;
    D3DPrim_VertexNormalTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                                      Colour(args, 8), F(args, 9));
}

// Block, wall and floor: two corners, texture, repeats.
template <void (*Shape)(float, float, float, float, float, float, int, float, float)>
QS_BUILTIN(F_BoxShape)
{
    if (!Arg_Need(argc, 9, "d3d_draw")) return;
    // Reading into locals fixes the order, argument 0 first. Inside one call's argument list C++
    // leaves the order of evaluation open.
    const float x1 = F(args, 0), y1 = F(args, 1), z1 = F(args, 2), x2 = F(args, 3), y2 = F(args, 4), z2 = F(args, 5);
    const int texture = D3D_TextureArgument(args, 6);
    const float hrep = F(args, 7), vrep = F(args, 8);
    Shape(x1, y1, z1, x2, y2, z2, texture, hrep, vrep);
}

// Cone and cylinder: the same, then the closed flag and the steps.
template <void (*Shape)(float, float, float, float, float, float, int, float, float, bool, int)>
QS_BUILTIN(F_RoundShape)
{
    // The count is six coordinates, a texture, two repeats, the closed flag and the steps, 11 in
    // all. The cylinder and the cone share this body, so Arg_Need gets one common name for both.
    if (!Arg_Need(argc, 11, "d3d_draw")) return;
    const float x1 = F(args, 0), y1 = F(args, 1), z1 = F(args, 2), x2 = F(args, 3), y2 = F(args, 4), z2 = F(args, 5);
    const int texture = D3D_TextureArgument(args, 6);
    const float hrep = F(args, 7), vrep = F(args, 8);
    const bool closed = Arg_Bool(args, 9);
    Shape(x1, y1, z1, x2, y2, z2, texture, hrep, vrep, closed, Arg_Int32(args, 10));
}

QS_BUILTIN(F_Ellipsoid)
{
    if (!Arg_Need(argc, 10, "d3d_draw_ellipsoid")) return;
    const float x1 = F(args, 0), y1 = F(args, 1), z1 = F(args, 2), x2 = F(args, 3), y2 = F(args, 4), z2 = F(args, 5);
    const int texture = D3D_TextureArgument(args, 6);
    const float hrep = F(args, 7), vrep = F(args, 8);
    D3D_DrawEllipsoid(x1, y1, z1, x2, y2, z2, texture, hrep, vrep, Arg_Int32(args, 9));
}

// Each row holds the script name, the handler and its argument count. The count repeats the number
// the handler gives Arg_Need, so change both together. Both spellings of colour share one handler,
// which always passes the "colour" spelling to Arg_Need.
const BuiltinRow kDrawFunctions[] = {
    {"d3d_primitive_begin", F_Begin, 1},
    {"d3d_primitive_begin_texture", F_BeginTexture, 2},
    {"d3d_primitive_end", F_End, 0},
    {"d3d_vertex", F_Vertex, 3},
    {"d3d_vertex_colour", F_VertexColour, 5},
    {"d3d_vertex_color", F_VertexColour, 5},
    {"d3d_vertex_texture", F_VertexTexture, 5},
    {"d3d_vertex_texture_colour", F_VertexTextureColour, 7},
    {"d3d_vertex_texture_color", F_VertexTextureColour, 7},
    {"d3d_vertex_normal", F_VertexNormal, 6},
    {"d3d_vertex_normal_colour", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_color", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_VertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_colour", F_VertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_color", F_VertexNormalTextureColour, 10},
    {"d3d_draw_block", F_BoxShape<D3D_DrawBlock>, 9},
    {"d3d_draw_cylinder", F_RoundShape<D3D_DrawCylinder>, 11},
    {"d3d_draw_cone", F_RoundShape<D3D_DrawCone>, 11},
    {"d3d_draw_ellipsoid", F_Ellipsoid, 10},
    {"d3d_draw_wall", F_BoxShape<D3D_DrawWall>, 9},
    {"d3d_draw_floor", F_BoxShape<D3D_DrawFloor>, 9},
};

}  // namespace

int D3D_TextureArgument(ScriptValue* args, int n)
{
    const intptr_t handle = Arg_NumberOrPointer(args, n);
    // The range is tested before the cast because narrowing could turn a bad number into a real
    // index: with a 64-bit intptr_t, 4294967296 would become 0. As written it gives -2, and so
    // does -5, while -1 and 12 pass unchanged.
    return handle < -1 || handle > INT32_MAX ? -2 : static_cast<int>(handle);
}

void InitD3DDrawFunctions()
{
    // In LayerMode none of these names is registered from here.
    if (LayerMode) return;
    CodeFunction_RegisterTable(kDrawFunctions, 1);
}
