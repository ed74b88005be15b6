// The matrix, frustum and matrix-stack built-ins and the "3D.." registration.
#include "Function/Function_3D.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/VertexBuilderM.h"
#include "Options/Options_Runner.h"
#include "Runner/Runner_Entry.h"
#include "World/Room_Main.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// Runs the built-ins by name through the function table, so registration, argument checks and
// results are tested together. The table, the error state, the renderer's matrices and the draw
// colour are global, so SetUp and TearDown both have to bring them to a known state.
class MatrixFunctionsTest : public ::testing::Test {
protected:
    GpuTestFrame frame{16, 16};  // the renderer keeps its matrices only with a device
    // Read when the fixture is constructed, before SetUp overwrites the global, so TearDown can
    // put it back.
    bool layerMode = LayerMode;

    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(frame.ok);
        Console_SetStdoutSuppressed(true);
        ShowErrorDialogs = false;
        HeadlessMode.noDialogs = true;
        ResetErrors();
        Register(true);  // also empties the matrix stack another test may have left
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        ResetErrors();
        ShowErrorDialogs = true;
        HeadlessMode = HeadlessModeFlags{};
        Console_Reset();
        LayerMode = layerMode;
        DrawColour = 0xFF000000u;
        // Slots 0 to 2 are view, projection and world. They are reset while the frame member, and
        // with it the device, still exists.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int slot = 0; slot < 3; ++slot) GR_D3D_SetMatrix(slot, identity);
    }
    // Empties the table first, so names from the other format can't still be found. LayerMode must
    // be set before Init3DFunctions, which chooses the names and the starting colour by it.
    static void Register(bool newFormat)
    {
        CodeFunction_FreeAll();
        LayerMode = newFormat;
        Init3DFunctions();
    }
    static void ResetErrors()
    {
        FatalErrorShown = AllErrorsFatal = error_occurred = CodeErrorFlag = false;
        PendingRoomCode = -1;
        ErrorLast_Set(nullptr);
        Runner_DiscardMessages();
    }
    // Copies the text before ResetErrors clears it. Clearing means the next check sees only a
    // newer error; an empty string means none was raised.
    static std::string TakeError()
    {
        const std::string text = ErrorLast_Get() ? ErrorLast_Get() : "";
        ResetErrors();
        return text;
    }
    static bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

    // Finds the routine by name and runs it with null for the two pointers after the result. The
    // routine pointer starts null, so if the lookup fills in nothing, the test fails and the
    // result stays undefined. The arguments are released here; the result is left to the caller.
    static ScriptValue Call(const char* name, std::vector<ScriptValue> args)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        const char* found = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0;
        uint8_t flag = 0;
        CodeFunction_GetInfo(index, &found, &routine, &count, &flag);
        ScriptValue result = ScriptValue_Undefined();
        if (routine) routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (ScriptValue& arg : args) ScriptValue_SetUndefined(&arg);
        return result;
    }
    static std::vector<ScriptValue> Reals(std::initializer_list<double> values)
    {
        std::vector<ScriptValue> args;
        for (double v : values) args.push_back(ScriptValue_Real(v));
        return args;
    }
    // The reals of row 0 of an array result (released here).
    static std::vector<double> Values(ScriptValue value)
    {
        std::vector<double> out;
        // Anything but an array with a row gives an empty vector, so a call that returned no
        // matrix shows up as a size mismatch in ExpectNear.
        if (value.Kind() == VALUE_ARRAY && value.arr && value.arr->rowCount > 0)
            for (int i = 0; i < value.arr->rows[0].length; ++i) out.push_back(value.arr->rows[0].elements[i].real);
        ScriptValue_SetUndefined(&value);
        return out;
    }
    // Writes from the last index down, so the first write already asks for the full length. Lists
    // shorter than 16 make the malformed matrices for the argument checks; an empty list gives
    // undefined.
    static ScriptValue MatrixValue(const std::vector<double>& values)
    {
        ScriptValue array = ScriptValue_Undefined();
        for (int k = static_cast<int>(values.size()) - 1; k >= 0; --k)
            ScriptValue_SetReal(ScriptValue_ArrayElementForWrite(&array, k), values[static_cast<size_t>(k)]);
        return array;
    }
    static std::vector<double> Transform(const std::vector<double>& m, double x, double y, double z)
    {
        std::vector<ScriptValue> args = {MatrixValue(m), ScriptValue_Real(x), ScriptValue_Real(y), ScriptValue_Real(z)};
        return Values(Call("matrix_transform_vertex", args));
    }
    // The size assertion leaves only this helper, not the calling test, and keeps the loop from
    // reading past a shorter expected list.
    static void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << i;
    }
};

TEST_F(MatrixFunctionsTest, BuildRotatesAboutYThenXThenZThenScalesAlongWorldAxes)
{
    const auto turn = Values(Call("matrix_build", Reals({0, 0, 0, 0, 0, 90, 1, 1, 1})));
    ASSERT_EQ(turn.size(), 16u);
    ExpectNear(Transform(turn, 1, 0, 0), {0, -1, 0});
    const auto move = Values(Call("matrix_build", Reals({10, 20, 30, 0, 0, 0, 1, 1, 1})));
    ExpectNear(Transform(move, 1, 2, 3), {11, 22, 33});
    // Scale after the turn: the object's y axis, turned onto world x, is stretched by the x scale.
    const auto turnScale = Values(Call("matrix_build", Reals({0, 0, 0, 0, 0, 90, 2, 1, 1})));
    // The turn takes (0, 1, 0) to (1, 0, 0), and the x scale of 2 then makes it (2, 0, 0).
    ExpectNear(Transform(turnScale, 0, 1, 0), {2, 0, 0});
    // Scaling before the turn would give (0, -2, 0) here.
    ExpectNear(Transform(turnScale, 1, 0, 0), {0, -1, 0});
    Call("matrix_build", Reals({1, 2, 3}));
    EXPECT_TRUE(Has(TakeError(), "Illegal argument count or type"));
}

TEST_F(MatrixFunctionsTest, ProjectionsRefuseZeroSizesAsTheirRulesSay)
{
    // A zero width makes the orthographic projection fall back to the identity without an error,
    // while the perspective ones report one.
    const auto ortho = Values(Call("matrix_build_projection_ortho", Reals({0, 100, 1, 10})));
    ExpectNear(ortho, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(TakeError(), "");
    Call("matrix_build_projection_perspective", Reals({0, 100, 1, 10}));
    EXPECT_TRUE(Has(TakeError(), "can't have width or height of zero"));
    Call("matrix_build_projection_perspective_fov", Reals({60, 0, 1, 10}));
    EXPECT_TRUE(Has(TakeError(), "can't have fov or aspect of zero"));
    const auto fov = Values(Call("matrix_build_projection_perspective_fov", Reals({90, 2, 1, 10})));
    EXPECT_NEAR(fov[5], 1.0, 1e-5) << "s = 1 / tan(45 degrees)";
    EXPECT_NEAR(fov[0], 0.5, 1e-5);
    // Element 11 carries z into w, so the later divide by w is a divide by depth.
    EXPECT_EQ(fov[11], 1.0);
}

TEST_F(MatrixFunctionsTest, MultiplyAndRendererSlotsCheckTheirArguments)
{
    const auto a = Values(Call("matrix_build", Reals({5, 0, 0, 0, 0, 0, 2, 2, 2})));
    const auto b = Values(Call("matrix_build", Reals({0, 7, 0, 0, 0, 0, 1, 1, 1})));
    const auto ab = Values(Call("matrix_multiply", {MatrixValue(a), MatrixValue(b)}));
    // a takes (1, 1, 1) to (7, 2, 2), then b adds 7 to y. The other order would give (7, 16, 2).
    ExpectNear(Transform(ab, 1, 1, 1), {7, 9, 2});  // a first, then b
    Call("matrix_multiply", {MatrixValue(a)});
    EXPECT_TRUE(Has(TakeError(), "Illegal argument count"));
    Call("matrix_multiply", {MatrixValue(a), ScriptValue_Real(1)});
    EXPECT_TRUE(Has(TakeError(), "Illegal argument type"));
    Call("matrix_multiply", {MatrixValue(a), MatrixValue({1, 2, 3})});
    EXPECT_TRUE(Has(TakeError(), "Illegal matrix"));
    Call("matrix_transform_vertex", {MatrixValue({1, 2}), ScriptValue_Real(1), ScriptValue_Real(1), ScriptValue_Real(1)});
    EXPECT_TRUE(Has(TakeError(), "Illegal matrix")) << "a short row is never read past";

    // -1 here and 3 below lie just outside the valid slots 0 to 2.
    Call("matrix_get", Reals({-1}));
    EXPECT_TRUE(Has(TakeError(), "Illegal matrix type"));
    Call("matrix_set", {ScriptValue_Real(3), MatrixValue(a)});
    EXPECT_TRUE(Has(TakeError(), "Illegal matrix type"));
    Call("matrix_set", {ScriptValue_Real(2), MatrixValue({1})});
    EXPECT_TRUE(Has(TakeError(), "Illegal matrix"));
    // Clears the stale flag, so finding it set below can only be the work of matrix_set.
    GR_UpdateCullRect();
    Call("matrix_set", {ScriptValue_Real(2), MatrixValue(a)});
    EXPECT_TRUE(GR_CullRect.stale) << "a world change marks the culling rectangle";
    ExpectNear(Values(Call("matrix_get", Reals({2}))), a);
    GR_UpdateCullRect();
    Call("matrix_set", {ScriptValue_Real(0), MatrixValue(b)});
    EXPECT_FALSE(GR_CullRect.stale) << "view changes do not";
}

TEST_F(MatrixFunctionsTest, StackHolds50PushesAndARefusedPushLeavesTheTop)
{
    EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 1.0);
    // The fifty pushes go on top of a base entry, which is not counted as one of them.
    for (int i = 0; i < 50; ++i) Call("matrix_stack_push", {});
    EXPECT_EQ(TakeError(), "");
    Call("matrix_stack_push", {});
    EXPECT_TRUE(Has(TakeError(), "matrix_stack_push() - stack is full"));
    Call("matrix_stack_clear", {});

    const auto scale = Values(Call("matrix_build", Reals({0, 0, 0, 0, 0, 0, 2, 2, 2})));
    const auto move = Values(Call("matrix_build", Reals({3, 0, 0, 0, 0, 0, 1, 1, 1})));
    // Replaces the base itself without adding an entry, so the stack still counts as empty with
    // this matrix in it.
    Call("matrix_stack_set", {MatrixValue(move)});
    // The new top scales and then applies the old top: x goes from 1 to 2, then to 2 + 3 = 5. The
    // other order would give (1 + 3) * 2 = 8.
    Call("matrix_stack_push", {MatrixValue(scale)});
    ExpectNear(Transform(Values(Call("matrix_stack_top", {})), 1, 0, 0), {5, 0, 0});  // the argument applies first
    Call("matrix_stack_push", {ScriptValue_Real(4)});
    EXPECT_TRUE(Has(TakeError(), "argument must be matrix"));
    Call("matrix_stack_pop", {});
    EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 1.0) << "the refused push did not raise the top";
    Call("matrix_stack_push", {MatrixValue({1, 2})});
    EXPECT_TRUE(Has(TakeError(), "matrix_stack_multiply() - matrix not valid"));
    Call("matrix_stack_set", {ScriptValue_Real(1)});
    EXPECT_TRUE(Has(TakeError(), "matrix_stack_set() - expects matrix"));
    // Popping the base makes it identity even after it was set.
    Call("matrix_stack_pop", {});
    EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 1.0);
    // Had the push of the short matrix added an entry, the pop would have stopped at the base,
    // which moves by 3, and x would be 4.
    ExpectNear(Transform(Values(Call("matrix_stack_top", {})), 1, 0, 0), {1, 0, 0});
}

TEST_F(MatrixFunctionsTest, FrustumOfAnOrthographicViewTestsSpheres)
{
    // With the identity as view, the visible box reaches 50 to each side of the z axis, from z = 1
    // to z = 1000.
    const auto projection = Values(Call("matrix_build_projection_ortho", Reals({100, 100, 1, 1000})));
    const auto identity = Values(Call("matrix_build_identity", {}));
    Call("matrix_set", {ScriptValue_Real(0), MatrixValue(identity)});
    Call("matrix_set", {ScriptValue_Real(1), MatrixValue(projection)});
    // Takes no arguments: it works from the view and projection slots, so both must be set before
    // it.
    EXPECT_EQ(Call("frustum_build", {}).real, 0.0);
    EXPECT_EQ(Call("frustum_test_sphere", Reals({0, 0, 500, 1})).real, 1.0);
    EXPECT_EQ(Call("frustum_test_sphere", Reals({200, 0, 500, 1})).real, 0.0);
    // The centre is outside, but the sphere reaches in to x = 60 - 20 = 40.
    EXPECT_EQ(Call("frustum_test_sphere", Reals({60, 0, 500, 20})).real, 1.0);
    EXPECT_EQ(Call("frustum_test_sphere", Reals({0, 0, -5, 1})).real, 0.0) << "before the near plane";
}

TEST_F(MatrixFunctionsTest, RegistrationDependsOnTheGameFormat)
{
    int32_t index = -1;
    EXPECT_TRUE(CodeFunction_Find("matrix_stack_push", &index));
    EXPECT_FALSE(CodeFunction_Find("d3d_start", &index));
    EXPECT_EQ(DrawColour, 0xFFFFFFFFu) << "new-format games start drawing in white";
    // Starts from black, so the check after Register(false) shows that the old format leaves the
    // colour alone.
    DrawColour = 0xFF000000u;
    Register(false);
    EXPECT_FALSE(CodeFunction_Find("matrix_stack_push", &index));
    EXPECT_TRUE(CodeFunction_Find("d3d_transform_stack_push", &index));
    EXPECT_TRUE(CodeFunction_Find("matrix_build", &index));
    EXPECT_EQ(DrawColour, 0xFF000000u);
    // The legacy built-ins reach their back ends.
    EXPECT_EQ(Call("d3d_transform_stack_pop", {}).real, 0.0);
    Call("d3d_transform_set_translation", Reals({4, 5, 6}));
    ExpectNear(Values(Call("d3d_transform_vertex", Reals({1, 1, 1}))), {5, 6, 7});
    Call("d3d_transform_set_identity", {});
}

}  // namespace

}  // namespace QS_FILE_ID
