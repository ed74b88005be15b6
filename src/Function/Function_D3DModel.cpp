/*
 * Gives game code its d3d_model_ calls, each passed on to a Model_ function that works on a model
 * named by its id. The id comes from d3d_model_create and is argument 0 of every other call, so
 * the remaining arguments start at 1. Most handlers go through Need, which turns away a bad
 * argument count or an unknown id before anything else is read. Loading is handled apart because
 * it has to answer 0 for an unknown model. The models themselves live behind the Model_ functions;
 * nothing is stored here.
 */
#include "Function/Function_D3DModel.h"

#include <cstdint>

#include "Base/Console.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_D3DDraw.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_3D_Model.h"
#include "IO/LoadSave.h"

namespace {
using Args = ScriptValue*;

float F(Args a, int n) { return Arg_Float(a, n); }

// The model id of argument 0; a number that names no model (never made, or
// destroyed) does nothing, quietly.
bool Model(Args a, int* id)
{
    *id = Arg_Int32(a, 0);
    // The id is written even when the answer is false, so callers must go by the return value and
    // not by the id.
    return Model_Exists(*id);
}

// The argument count, then the model: both must be there.
bool Need(int argc, int count, const char* name, Args a, int* id)
{
    // The order matters: Model reads args[0], which may only be touched once the count has been
    // accepted.
    return Arg_Need(argc, count, name) && Model(a, id);
}

// The id leaves as a real, and the other built-ins turn it back into an integer with Arg_Int32.
QS_BUILTIN(F_Create) { ScriptValue_SetReal(result, Model_Create()); }

QS_BUILTIN(F_Destroy)
{
    int id;
    if (Need(argc, 1, "d3d_model_destroy", args, &id)) Model_Destroy(id);
}

QS_BUILTIN(F_Clear)
{
    int id;
    if (Need(argc, 1, "d3d_model_clear", args, &id)) Model_Clear(id);
}

// 1 when the file was found in the save area or the bundle and read as a
// model; why a found file was refused is logged by the loader.
QS_BUILTIN(F_Load)
{
    // Need is not used here, since it would leave without writing a result when the model is
    // unknown. Once the count is accepted, every path below sets result to 0 or 1.
    if (!Arg_Need(argc, 2, "d3d_model_load")) return;
    int id;
    // An unknown model does not end the call yet. The file is still looked up, so a missing file
    // is logged whether or not the model exists.
    const bool exists = Model(args, &id);
    const char* name = Arg_String(args, 1);
    char path[LOADSAVE_PATH_SIZE];
    if (!LoadSave_ResolvePath(name, path, sizeof path)) {
        ScriptValue_SetReal(result, 0);
        // A null name is printed as empty text, because %s needs a string.
        LogConsole->Output("d3d_model_load - unable to find file %s\n", name ? name : "");
        return;
    }
    // The && keeps Model_Load from running with an id that names no model; that case answers 0
    // even though the file was found.
    ScriptValue_SetReal(result, exists && Model_Load(id, path) ? 1 : 0);
}

QS_BUILTIN(F_Save)
{
    int id;
    if (!Need(argc, 2, "d3d_model_save", args, &id)) return;
    const char* name = Arg_String(args, 1);
    char path[LOADSAVE_PATH_SIZE];
    // Saving builds its path with LoadSave_MakeSavePath, while loading resolves one among existing
    // files, so the two paths need not be the same for one name.
    LoadSave_MakeSavePath(path, sizeof path, name);
    // The directory is prepared before the model is written into it. An empty path has no
    // directory to prepare, and Model_Save is still called with it.
    if (path[0]) EnsureFileDirectory(path);
    // A save that fails is logged where it fails, as every save is.
    Model_Save(id, path);
}

QS_BUILTIN(F_Draw)
{
    int id;
    if (!Need(argc, 5, "d3d_model_draw", args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3);
    // The texture is given at draw time and follows the same rules as in the d3d_draw_ calls: a
    // number that names none becomes -2.
    Model_Draw(id, x, y, z, D3D_TextureArgument(args, 4));
}

QS_BUILTIN(F_PrimitiveBegin)
{
    int id;
    // Unlike d3d_primitive_begin_texture there is no texture here; the model only gets one when it
    // is drawn.
    if (Need(argc, 2, "d3d_model_primitive_begin", args, &id)) Model_PrimitiveBegin(id, Arg_Int32(args, 1));
}

QS_BUILTIN(F_PrimitiveEnd)
{
    int id;
    if (Need(argc, 1, "d3d_model_primitive_end", args, &id)) Model_PrimitiveEnd(id);
}

QS_BUILTIN(F_Vertex)
{
    int id;
    if (Need(argc, 4, "d3d_model_vertex", args, &id)) Model_Vertex(id, F(args, 1), F(args, 2), F(args, 3));
}

QS_BUILTIN(F_VertexColour)
{
    int id;
    if (!Need(argc, 6, "d3d_model_vertex_colour", args, &id)) return;
    // Locals make the reads run from argument 1 upwards, since C++ does not fix the order inside a
    // call's argument list. The last argument can stay inline, as everything else has been read by
    // then.
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3);
    // Kept as a signed 32-bit number, which is how the Model_ functions are given it; the
    // d3d_vertex_ calls pass an unsigned one.
    const int32_t colour = Arg_Int32(args, 4);
    Model_VertexColour(id, x, y, z, colour, F(args, 5));
}

QS_BUILTIN(F_VertexTexture)
{
    int id;
    if (Need(argc, 6, "d3d_model_vertex_texture", args, &id))
        Model_VertexTexture(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

QS_BUILTIN(F_VertexTextureColour)
{
    int id;
    if (!Need(argc, 8, "d3d_model_vertex_texture_colour", args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3), u = F(args, 4), v = F(args, 5);
    const int32_t colour = Arg_Int32(args, 6);
    Model_VertexTextureColour(id, x, y, z, u, v, colour, F(args, 7));
}

QS_BUILTIN(F_VertexNormal)
{
    int id;
    if (Need(argc, 7, "d3d_model_vertex_normal", args, &id))
        Model_VertexNormal(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6));
}

QS_BUILTIN(F_VertexNormalColour)
{
    int id;
    if (!Need(argc, 9, "d3d_model_vertex_normal_colour", args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3), nx = F(args, 4), ny = F(args, 5), nz = F(args, 6);
    const int32_t colour = Arg_Int32(args, 7);
    Model_VertexNormalColour(id, x, y, z, nx, ny, nz, colour, F(args, 8));
}

QS_BUILTIN(F_VertexNormalTexture)
{
    int id;
    if (!Need(argc, 9, "d3d_model_vertex_normal_texture", args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3), nx = F(args, 4), ny = F(args, 5), nz = F(args, 6);
    const float u = F(args, 7), v = F(args, 8);
    Model_VertexNormalTexture(id, x, y, z, nx, ny, nz, u, v);
}

QS_BUILTIN(F_VertexNormalTextureColour)
{
    int id;
    // The longest vertex form: id, three for the position, three for the normal, u and v, the
    // colour and one last float make 11.
    if (!Need(argc, 11, "d3d_model_vertex_normal_texture_colour", args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3), nx = F(args, 4), ny = F(args, 5), nz = F(args, 6);
    const float u = F(args, 7), v = F(args, 8);
    const int32_t colour = Arg_Int32(args, 9);
    Model_VertexNormalTextureColour(id, x, y, z, nx, ny, nz, u, v, colour, F(args, 10));
}

// Block, wall and floor: two corners and the repeats.
template <void (*Shape)(int, float, float, float, float, float, float, float, float)>
QS_BUILTIN(F_BoxShape)
{
    int id;
    // Nine arguments, as for d3d_draw_block, but laid out differently: the id comes first and
    // there is no texture, so the corners sit at 1 to 6 instead of 0 to 5. The repeats are at 7
    // and 8 in both.
    if (!Need(argc, 9, "d3d_model", args, &id)) return;
    const float x1 = F(args, 1), y1 = F(args, 2), z1 = F(args, 3), x2 = F(args, 4), y2 = F(args, 5), z2 = F(args, 6);
    const float hrep = F(args, 7), vrep = F(args, 8);
    Shape(id, x1, y1, z1, x2, y2, z2, hrep, vrep);
}

// Cone and cylinder: the same, then the closed flag and the steps.
template <void (*Shape)(int, float, float, float, float, float, float, float, float, bool, int32_t)>
QS_BUILTIN(F_RoundShape)
{
    int id;
    if (!Need(argc, 11, "d3d_model", args, &id)) return;
    const float x1 = F(args, 1), y1 = F(args, 2), z1 = F(args, 3), x2 = F(args, 4), y2 = F(args, 5), z2 = F(args, 6);
    const float hrep = F(args, 7), vrep = F(args, 8);
    // The id in front makes up for the missing texture, so the closed flag and the steps are at 9
    // and 10, just as in the d3d_draw_ forms.
    const bool closed = Arg_Bool(args, 9);
    Shape(id, x1, y1, z1, x2, y2, z2, hrep, vrep, closed, Arg_Int32(args, 10));
}

QS_BUILTIN(F_Ellipsoid)
{
    int id;
    if (!Need(argc, 10, "d3d_model_ellipsoid", args, &id)) return;
    const float x1 = F(args, 1), y1 = F(args, 2), z1 = F(args, 3), x2 = F(args, 4), y2 = F(args, 5), z2 = F(args, 6);
    const float hrep = F(args, 7), vrep = F(args, 8);
    // An ellipsoid has no closed flag, so the steps move up to argument 9 and the count is 10
    // instead of 11.
    Model_Ellipsoid(id, x1, y1, z1, x2, y2, z2, hrep, vrep, Arg_Int32(args, 9));
}

// The counts include the model id, so a vertex row is one higher than its d3d_vertex row: 4
// against 3 for the plain vertex. Each count must match the number its handler passes to Need. A
// template row names the Model_ function to build with, which gives every shape a handler of its
// own from a shared body.
const BuiltinRow kModelFunctions[] = {
    {"d3d_model_create", F_Create, 0},
    {"d3d_model_destroy", F_Destroy, 1},
    {"d3d_model_clear", F_Clear, 1},
    {"d3d_model_load", F_Load, 2},
    {"d3d_model_save", F_Save, 2},
    {"d3d_model_draw", F_Draw, 5},
    {"d3d_model_primitive_begin", F_PrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_PrimitiveEnd, 1},
    {"d3d_model_vertex", F_Vertex, 4},
    {"d3d_model_vertex_colour", F_VertexColour, 6},
    {"d3d_model_vertex_color", F_VertexColour, 6},
    {"d3d_model_vertex_texture", F_VertexTexture, 6},
    {"d3d_model_vertex_texture_colour", F_VertexTextureColour, 8},
    {"d3d_model_vertex_texture_color", F_VertexTextureColour, 8},
    {"d3d_model_vertex_normal", F_VertexNormal, 7},
    {"d3d_model_vertex_normal_colour", F_VertexNormalColour, 9},
    {"d3d_model_vertex_normal_color", F_VertexNormalColour, 9},
    {"d3d_model_vertex_normal_texture", F_VertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_colour", F_VertexNormalTextureColour, 11},
    {"d3d_model_vertex_normal_texture_color", F_VertexNormalTextureColour, 11},
    {"d3d_model_block", F_BoxShape<Model_Block>, 9},
    {"d3d_model_cylinder", F_RoundShape<Model_Cylinder>, 11},
    {"d3d_model_cone", F_RoundShape<Model_Cone>, 11},
    {"d3d_model_ellipsoid", F_Ellipsoid, 10},
    {"d3d_model_wall", F_BoxShape<Model_Wall>, 9},
    {"d3d_model_floor", F_BoxShape<Model_Floor>, 9},
};

}  // namespace

void InitD3DModelFunctions()
{
    // The same LayerMode test guards the d3d_ drawing table, so both sets are registered or left
    // out together.
    if (LayerMode) return;
    CodeFunction_RegisterTable(kModelFunctions, 1);
}
