// matrix_ and frustum_ built-ins: matrix arithmetic for game code, the
// renderer's three matrices, the matrix stack and the view frustum.
#include "Function/Function_Matrix.h"

#include <cmath>
#include <cstdio>

#include "Base/ErrorReport.h"
#include "Base/Matrix.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Function/Function_RealArray.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/VertexBuilderM.h"

namespace {
// Highest usable index, not a count: with the base there are 51 entries, so 50 pushes fit.
constexpr int kStackLast = 50;
// Entry 0 is the base; top indexes the current entry.
struct {
    // Entries above top are stale and get overwritten by the next push; entry 0 is set to identity
    // at registration and on reset.
    Matrix entries[kStackLast + 1];
    int top = 0;
} MatrixStack;
// left, right, top, bottom, near, far: {a, b, c, d}; none until the first update.
struct Frustum {
    // A point is on the inner side of a plane when a*x + b*y + c*z + d is not negative.
    float planes[6][4];
};
constexpr Frustum kNoFrustum = {{
    {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0},
    {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0},
}};
// Written by frustum_build and Matrix_Reset; frustum_test_sphere reads it with no check that a
// build has taken place.
Frustum g_Frustum = kNoFrustum;

// True when the value is an array whose first row holds exactly 16 values.
bool IsMatrix(const ScriptValue& value)
{
    // The order matters: kind, then pointer, then row count, so each test reads only what the
    // earlier ones have established. Element kinds are not checked here; ToMatrix converts them.
    return value.Kind() == VALUE_ARRAY && value.arr && value.arr->rowCount >= 1 && value.arr->rows[0].length == 16;
}

// The caller must have passed the value through IsMatrix first, because the row is read without
// any bounds check.
Matrix ToMatrix(const ScriptValue& value)
{
    Matrix m;
    // Elements fill the matrix row by row: element k lands in m[k / 4][k % 4], so element 13
    // becomes m[3][1], the y translation.
    float* out = &m.m[0][0];
    for (int k = 0; k < 16; ++k) out[k] = DoubleToFloat(ScriptValue_ToReal(&value.arr->rows[0].elements[k]));
    return m;
}

// Writes the same row-by-row order that ToMatrix reads, so a returned matrix can be passed
// straight back in.
void ReturnMatrix(ScriptValue* result, const Matrix& m) { Function_ReturnFloatArray(result, 16, &m.m[0][0]); }

// Callers return right after this, so none of them relies on the report ending the script.
void Fatal(const char* message) { ReportRuntimeError(message, true); }

QS_BUILTIN(F_BuildIdentity)
{
    Matrix m;
    Matrix_Identity(&m);
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_Build)
{
    if (argc != 9) {
        Fatal("Illegal argument count or type");
        return;
    }
    float a[9];
    // 0 to 2 are the translation, 3 to 5 the X, Y and Z rotations, 6 to 8 the scales.
    for (int i = 0; i < 9; ++i) a[i] = Arg_Float(args, i);
    Matrix ry, rx, rz, m;
    Matrix_RotationY(&ry, a[4]);
    Matrix_RotationX(&rx, a[3]);
    Matrix_RotationZ(&rz, a[5]);
    Matrix_Multiply(&m, &ry, &rx);
    // The output is also an input here, so Matrix_Multiply has to keep working in place.
    Matrix_Multiply(&m, &m, &rz);
    // Scaling the columns applies the scale after the rotation, along the output axes. Row 3 is
    // left out and filled in afterwards, so the translation is not scaled: a rotated x of 3 with
    // scale 2 and translation 10 ends at 16.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= a[6 + c];
    m.m[3][0] = a[0];
    m.m[3][1] = a[1];
    m.m[3][2] = a[2];
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_BuildLookAt)
{
    Matrix m;
    Matrix_LookAt(&m, {Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2)},
                  {Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5)},
                  {Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8)});
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_BuildOrtho)
{
    Matrix m;
    Matrix_Ortho(&m, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3));
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_BuildPerspective)
{
    const float w = Arg_Float(args, 0), h = Arg_Float(args, 1);
    // Tested on the floats that are handed on, before any matrix is built; the last two arguments
    // are not checked.
    if (w == 0.0f || h == 0.0f) {
        Fatal("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    Matrix m;
    Matrix_Perspective(&m, w, h, Arg_Float(args, 2), Arg_Float(args, 3));
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_BuildPerspectiveFov)
{
    const float fov = Arg_Float(args, 0), aspect = Arg_Float(args, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        Fatal("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    Matrix m;
    // The script gives degrees and the factor turns them into radians: 60 becomes about 1.047.
    Matrix_PerspectiveFov(&m, fov * 0.017453292f, aspect, Arg_Float(args, 2), Arg_Float(args, 3));
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_Multiply)
{
    if (argc != 2) return Fatal("Illegal argument count");
    // Kind is checked apart from shape only to give a more exact message; IsMatrix would refuse
    // both.
    if (args[0].Kind() != VALUE_ARRAY || args[1].Kind() != VALUE_ARRAY) return Fatal("Illegal argument type");
    if (!IsMatrix(args[0]) || !IsMatrix(args[1])) return Fatal("Illegal matrix");
    const Matrix a = ToMatrix(args[0]), b = ToMatrix(args[1]);
    Matrix m;
    Matrix_Multiply(&m, &a, &b);
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_TransformVertex)
{
    if (argc < 4 || args[0].Kind() != VALUE_ARRAY) return Fatal("Illegal argument type");
    // A short first row would be read past its end.
    if (!IsMatrix(args[0])) return Fatal("Illegal matrix");
    const Matrix m = ToMatrix(args[0]);
    const float x = Arg_Float(args, 1), y = Arg_Float(args, 2), z = Arg_Float(args, 3);
    float out[3];
    // The vertex is a row vector with w = 1, which is why row 3 is added unscaled. Column 3 is not
    // used, so there is no perspective divide. With identity rotation and translation (10, 0, 0),
    // vertex (1, 2, 3) gives (11, 2, 3).
    for (int c = 0; c < 3; ++c) out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
    Function_ReturnFloatArray(result, 3, out);
}

QS_BUILTIN(F_Get)
{
    // A missing argument becomes -1 and so fails the same range check as a bad slot.
    const int slot = argc >= 1 ? Arg_Int32(args, 0) : -1;
    if (slot < 0 || slot > 2) return Fatal("Illegal matrix type");
    Matrix m;
    GR_D3D_GetMatrix(slot, &m.m[0][0]);
    ReturnMatrix(result, m);
}

QS_BUILTIN(F_Set)
{
    const int slot = argc >= 1 ? Arg_Int32(args, 0) : -1;
    if (slot < 0 || slot > 2) return Fatal("Illegal matrix type");
    if (argc != 2 || !IsMatrix(args[1])) return Fatal("Illegal matrix");
    const Matrix m = ToMatrix(args[1]);
    GR_D3D_SetMatrix(slot, &m.m[0][0]);
    // The cull rectangle depends on the world matrix, so it is dropped once the new one is in
    // place; the other two slots leave it alone.
    if (slot == MATRIX_WORLD) GR_InvalidateCullRect();
}

// Without an argument the current entry is duplicated; with one, the matrix is combined with the
// current entry. The full check comes first and covers both forms.
QS_BUILTIN(F_StackPush)
{
    if (MatrixStack.top >= kStackLast) return Fatal("matrix_stack_push() - stack is full");
    if (argc == 0) {
        MatrixStack.entries[MatrixStack.top + 1] = MatrixStack.entries[MatrixStack.top];
        ++MatrixStack.top;
        return;
    }
    // A refused argument leaves the stack as it was (the top is not raised).
    if (args[0].Kind() != VALUE_ARRAY) {
        ReportRuntimeError("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    if (!IsMatrix(args[0])) return Fatal("matrix_stack_multiply() - matrix not valid");
    const Matrix a = ToMatrix(args[0]);
    // The new entry carries the whole chain below it, so the top alone is the complete transform.
    // top is raised only afterwards, since it still names the source entry here.
    Matrix_Multiply(&MatrixStack.entries[MatrixStack.top + 1], &a, &MatrixStack.entries[MatrixStack.top]);
    ++MatrixStack.top;
}

QS_BUILTIN(F_StackPop)
{
    // Popping at the base is no error: top goes to -1, is put back to 0, and the base becomes
    // identity again, which also discards anything matrix_stack_set stored there.
    if (--MatrixStack.top < 0) {
        MatrixStack.top = 0;
        Matrix_Identity(&MatrixStack.entries[0]);
    }
}

QS_BUILTIN(F_StackSet)
{
    if (argc != 1 || args[0].Kind() != VALUE_ARRAY) {
        ReportRuntimeError("matrix_stack_set() - expects matrix", false);
        return;
    }
    if (!IsMatrix(args[0])) return Fatal("matrix_stack_set() - Illegal matrix");
    // Replaces the current entry without combining it with the one below, unlike a push; the depth
    // stays the same.
    MatrixStack.entries[MatrixStack.top] = ToMatrix(args[0]);
}

QS_BUILTIN(F_StackClear)
{
    MatrixStack.top = 0;
    Matrix_Identity(&MatrixStack.entries[0]);
}

QS_BUILTIN(F_StackTop)
{
    // Needs no empty check, because entry 0 always exists. The renderer's world matrix is
    // untouched by the stack; a script passes this result to matrix_set.
    ReturnMatrix(result, MatrixStack.entries[MatrixStack.top]);
}

QS_BUILTIN(F_StackIsEmpty)
{
    // Only depth counts: a base changed by matrix_stack_set still reads as empty.
    ScriptValue_SetReal(result, MatrixStack.top == 0 ? 1 : 0);
}

QS_BUILTIN(F_FrustumBuild)
{
    Matrix view, projection, m;
    GR_D3D_GetMatrix(MATRIX_VIEW, &view.m[0][0]);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection.m[0][0]);
    // Planes taken from the combined view and projection are in world space, so spheres can be
    // tested without transforming them. They are a snapshot: a later matrix_set does not move them
    // until the next build.
    Matrix_Multiply(&m, &view, &projection);
    auto column = [&](int c, int r) { return m.m[r][c]; };
    // left C0 + C3, right C3 - C0, top C3 - C1, bottom C1 + C3, near C2, far C3 - C2.
    const int first[6] = {0, 3, 3, 1, 2, 3};
    // The column combined with first[p] under sign[p]; -1 means none, as for near, which is column
    // 2 alone. For right, p = 1 gives C3 - C0.
    const int second[6] = {3, 0, 1, 3, -1, 2};
    const float sign[6] = {1, -1, -1, 1, 0, -1};
    for (int p = 0; p < 6; ++p) {
        float* plane = g_Frustum.planes[p];
        for (int r = 0; r < 4; ++r)
            plane[r] = column(first[p], r) + (second[p] >= 0 ? sign[p] * column(second[p], r) : 0.0f);
        // Dividing by the normal's length makes d a true distance, comparable with a radius: (0,
        // 3, 4, 10) has length 5 and becomes (0, 0.6, 0.8, 2). A zero normal is left as it is to
        // avoid dividing by zero.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0.0f)
            for (int r = 0; r < 4; ++r) plane[r] /= length;
    }
    ScriptValue_SetReal(result, 0);
}

QS_BUILTIN(F_FrustumTestSphere)
{
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1), z = Arg_Float(args, 2), r = Arg_Float(args, 3);
    for (const auto& p : g_Frustum.planes) {
        // Rejects only a sphere wholly outside one plane; touching counts as inside. For plane (1,
        // 0, 0, 5) and x = -7, radius 1 gives -1 and fails, radius 3 gives 1 and passes. Near a
        // corner a sphere outside the frustum can still pass.
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + r < 0.0f) {
            ScriptValue_SetReal(result, 0);
            return;
        }
    }
    ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_DrawFlush)
{
    ScriptValue_SetReal(result, 0);
    GR_VertexBuilder_Flush();
}

QS_BUILTIN(F_DrawTextureFlush)
{
    ScriptValue_SetReal(result, 0);
    // Pending vertices go first, as they may still draw with the images flushed next.
    GR_VertexBuilder_Flush();
    GR_Texture_FlushImages();
}

}  // namespace

void Matrix_RegisterFunctions()
{
    const BuiltinRow kFunctions[] = {
        {"matrix_get", F_Get, 1},
        {"matrix_set", F_Set, 2},
        {"matrix_build_identity", F_BuildIdentity, 0},
        {"matrix_build", F_Build, 9},
        {"matrix_build_lookat", F_BuildLookAt, 9},
        {"matrix_build_projection_ortho", F_BuildOrtho, 4},
        {"matrix_build_projection_perspective", F_BuildPerspective, 4},
        {"matrix_build_projection_perspective_fov", F_BuildPerspectiveFov, 4},
        {"matrix_multiply", F_Multiply, 2},
        {"matrix_transform_vertex", F_TransformVertex, 4},
        {"frustum_build", F_FrustumBuild, 0},
        {"frustum_test_sphere", F_FrustumTestSphere, 4},
        {"draw_texture_flush", F_DrawTextureFlush, 0},
        {"draw_flush", F_DrawFlush, 0},
    };
    CodeFunction_RegisterTable(kFunctions, 1);
}

// Leaves the renderer's own three matrices alone.
void Matrix_Reset()
{
    MatrixStack.top = 0;
    Matrix_Identity(&MatrixStack.entries[0]);
    g_Frustum = kNoFrustum;
}

void Matrix_RegisterStackFunctions()
{
    const BuiltinRow kFunctions[] = {
        {"matrix_stack_push", F_StackPush, 0},   {"matrix_stack_pop", F_StackPop, 0},
        {"matrix_stack_set", F_StackSet, 1},     {"matrix_stack_clear", F_StackClear, 0},
        {"matrix_stack_top", F_StackTop, 0},     {"matrix_stack_is_empty", F_StackIsEmpty, 0},
    };
    CodeFunction_RegisterTable(kFunctions, 1);
    // The base must be identity before the first push, which copies or multiplies it.
    MatrixStack.top = 0;
    Matrix_Identity(&MatrixStack.entries[0]);
}
