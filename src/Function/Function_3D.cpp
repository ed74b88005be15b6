// The legacy d3d_ built-ins of 3D mode, depth, projections and the world
// transform stack, and the registration of the whole "3D.." group.
#include "Function/Function_3D.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_Matrix.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/RenderStateCache.h"

namespace {
// Reads argument n as a float without checking how many were passed; the counts are declared in
// kLegacyFunctions.
float F(ScriptValue* args, int n) { return Arg_Float(args, n); }

// The value GR_3D_SetMode returns goes back to the script as a real.
QS_BUILTIN(F_Start) { ScriptValue_SetReal(result, GR_3D_SetMode(true)); }
QS_BUILTIN(F_End) { ScriptValue_SetReal(result, GR_3D_SetMode(false)); }
QS_BUILTIN(F_SetPerspective) { GR_SetPerspective(Arg_Bool(args, 0)); }
QS_BUILTIN(F_SetDepth) { GR_3D_SetDepth(F(args, 0)); }

QS_BUILTIN(F_SetProjection)
{
    // The nine values are passed on in script order, so the indices, the count in the table row
    // and the parameters of GR_3D_SetProjection have to change together.
    GR_3D_SetProjection(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8));
}

QS_BUILTIN(F_SetProjectionExt)
{
    GR_3D_SetProjectionExt(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9),
                           F(args, 10), F(args, 11), F(args, 12));
}

QS_BUILTIN(F_SetProjectionOrtho)
{
    GR_3D_SetProjectionOrtho(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

QS_BUILTIN(F_SetProjectionPerspective)
{
    GR_3D_SetProjectionPerspective(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

// The graphics function is a template argument, so each instantiation is an ordinary built-in
// whose address fits a table row. A new operation of one of these shapes needs only a row, no
// wrapper.
template <void (*Op)()>
QS_BUILTIN(F_Op0) { Op(); }
template <void (*Op)(float)>
QS_BUILTIN(F_Op1) { Op(F(args, 0)); }
// Arguments 0, 1 and 2 become the three parameters: d3d_transform_add_scaling(2, 3, 4) calls
// GR_3D_TransformAddScaling(2, 3, 4).
template <void (*Op)(float, float, float)>
QS_BUILTIN(F_Op3) { Op(F(args, 0), F(args, 1), F(args, 2)); }
template <void (*Op)(float, float, float, float)>
QS_BUILTIN(F_Op4) { Op(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
// For operations that report a bool, which the script receives as 1 or 0.
template <bool (*Op)()>
QS_BUILTIN(F_Bool) { ScriptValue_SetReal(result, Op() ? 1 : 0); }

// Returns the transformed point to the script as an array of three reals. The array is built in a
// local value and then moved into result.
QS_BUILTIN(F_TransformVertex)
{
    float out[3];
    GR_3D_TransformVertex(F(args, 0), F(args, 1), F(args, 2), out);
    ScriptValue array = ScriptValue_Undefined();
    // Counts down so that the highest index is requested first and the other two already lie
    // within the array.
    for (int32_t k = 2; k >= 0; --k) {
        ScriptValue* element = ScriptValue_ArrayElementForWrite(&array, k);
        // Without an element to write to, the loop ends and whatever has been built so far is
        // returned.
        if (!element) break;
        ScriptValue_SetReal(element, out[k]);
    }
    // Lets go of what result held before, since the plain copy that follows would simply overwrite
    // it.
    ScriptValue_SetUndefined(result);
    *result = array;
    // The array was built under the address of the local variable, which is gone after the return,
    // so its owner must become result. The kind is tested because a failed first write may have
    // left no array.
    if (result->Kind() == VALUE_ARRAY && result->arr) result->arr->owner = result;
}

// Each row gives the script name, the routine and its argument count. The count must cover the
// highest index the routine reads: F_SetProjectionExt reads up to 12 and declares 13.
const BuiltinRow kLegacyFunctions[] = {
    {"d3d_start", F_Start, 0},
    {"d3d_end", F_End, 0},
    {"d3d_set_perspective", F_SetPerspective, 1},
    {"d3d_set_depth", F_SetDepth, 1},
    {"d3d_set_projection", F_SetProjection, 9},
    {"d3d_set_projection_ext", F_SetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_SetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_SetProjectionPerspective, 5},
    {"d3d_transform_set_identity", F_Op0<GR_3D_TransformSetIdentity>, 0},
    {"d3d_transform_set_translation", F_Op3<GR_3D_TransformSetTranslation>, 3},
    {"d3d_transform_set_scaling", F_Op3<GR_3D_TransformSetScaling>, 3},
    {"d3d_transform_set_rotation_x", F_Op1<GR_3D_TransformSetRotationX>, 1},
    {"d3d_transform_set_rotation_y", F_Op1<GR_3D_TransformSetRotationY>, 1},
    {"d3d_transform_set_rotation_z", F_Op1<GR_3D_TransformSetRotationZ>, 1},
    {"d3d_transform_set_rotation_axis", F_Op4<GR_3D_TransformSetRotationAxis>, 4},
    {"d3d_transform_add_translation", F_Op3<GR_3D_TransformAddTranslation>, 3},
    {"d3d_transform_add_scaling", F_Op3<GR_3D_TransformAddScaling>, 3},
    {"d3d_transform_add_rotation_x", F_Op1<GR_3D_TransformAddRotationX>, 1},
    {"d3d_transform_add_rotation_y", F_Op1<GR_3D_TransformAddRotationY>, 1},
    {"d3d_transform_add_rotation_z", F_Op1<GR_3D_TransformAddRotationZ>, 1},
    {"d3d_transform_add_rotation_axis", F_Op4<GR_3D_TransformAddRotationAxis>, 4},
    {"d3d_transform_stack_clear", F_Op0<GR_3D_TransformStackClear>, 0},
    {"d3d_transform_stack_empty", F_Bool<GR_3D_TransformStackEmpty>, 0},
    {"d3d_transform_stack_push", F_Bool<GR_3D_TransformStackPush>, 0},
    {"d3d_transform_stack_pop", F_Bool<GR_3D_TransformStackPop>, 0},
    {"d3d_transform_stack_top", F_Bool<GR_3D_TransformStackTop>, 0},
    {"d3d_transform_stack_discard", F_Bool<GR_3D_TransformStackDiscard>, 0},
    {"d3d_transform_vertex", F_TransformVertex, 3},
};

}  // namespace

void Init3DFunctions()
{
    // The d3d_ names are registered only outside LayerMode; the matrix functions below are
    // registered in both cases.
    if (!LayerMode)
        CodeFunction_RegisterTable(kLegacyFunctions, 1);
    Matrix_RegisterFunctions();
    if (LayerMode) {
        // All four channels are at 255, so drawing also starts fully opaque.
        DrawColour = 0xFFFFFFFFu;
        Matrix_RegisterStackFunctions();
    }
}
