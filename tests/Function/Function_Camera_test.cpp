/*
 * Runs the camera and view built-ins by looking up each routine by name in the function table and
 * calling it directly with script values. Their effect is then read from the camera list, the
 * room's views, the renderer's rectangle and the last error text. Many routines give -1 both when
 * they succeed and when they refuse, so the state and the error text decide a check more often
 * than the result. Error state is global and stays until ForgetErrors, which has to run before a
 * call whose message is examined.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Graphics/Graphics_Display.h"
#include "World/CameraFixture.h"
#include "Function/Function_Camera.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "Options/Options_Runner.h"
#include "support/EngineReset.h"

namespace QS_FILE_ID {

namespace {

// Turns off console output and error dialogs, so a reported error ends up as text that the tests
// can read, and no window waits for a user.
struct CameraFunctionsTest : CameraWorld {
    void SetUp() override
    {
        CameraWorld::SetUp();
        Console_SetStdoutSuppressed(true);
        ShowErrorDialogs = false;
        HeadlessMode.noDialogs = true;
        InitCameraFunctions();
    }
    // There may be no last error, in which case the pointer is null. An empty string makes both
    // cases comparable.
    static std::string LastError() { return ErrorLast_Get() ? ErrorLast_Get() : ""; }

    // Calls a built-in's routine by name; the result starts as the real 1234.
    static ScriptValue Call(const char* name, std::vector<ScriptValue> args)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        const char* found = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0;
        uint8_t flag = 0;
        CodeFunction_GetInfo(index, &found, &routine, &count, &flag);
        // The start value shows whether a routine wrote a result: 1234 coming back means that it
        // left the result alone.
        ScriptValue result = ScriptValue_Real(1234);
        if (routine) routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        // Gives up the arguments, so an array passed in must not be used afterwards. A test that
        // still needs it passes Shared(value) and keeps its own count.
        for (ScriptValue& arg : args) ScriptValue_SetUndefined(&arg);
        return result;
    }
    static double Real(const char* name, std::initializer_list<double> values)
    {
        std::vector<ScriptValue> args;
        for (double v : values) args.push_back(ScriptValue_Real(v));
        ScriptValue result = Call(name, args);
        // The start value is a real as well, so this check also lets through a routine that sets
        // no result.
        EXPECT_EQ(result.Kind(), VALUE_REAL) << name;
        return result.real;
    }
    // Another count of a value that Call releases with the arguments.
    static ScriptValue Shared(const ScriptValue& value)
    {
        ScriptValue_AddRef(&value);
        return value;
    }
    // An array of one row of n reals 0, 1, 2 ...
    static ScriptValue Row(int n)
    {
        ScriptValue array = ScriptValue_Undefined();
        // Goes from the highest index down, so the first write gives the row its full length and
        // the others find their place ready. The first write also turns the undefined value into
        // an array.
        for (int k = n - 1; k >= 0; --k) ScriptValue_SetReal(ScriptValue_ArrayElementForWrite(&array, k), k);
        return array;
    }
};

TEST_F(CameraFunctionsTest, AllAreRegisteredWithFlagOne)
{
    // Made up of the 28 built-ins in the argument count table, camera_create and
    // camera_create_view, the 3 for the active and default camera, and 14 for views. A new
    // built-in changes this number.
    EXPECT_EQ(CodeFunction_Count(), 47);
    for (int32_t i = 0; i < CodeFunction_Count(); ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = -2;
        uint8_t flag = 0;
        CodeFunction_GetInfo(i, &name, &routine, &count, &flag);
        EXPECT_EQ(flag, 1) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
}

TEST_F(CameraFunctionsTest, WrongArgumentCountsShowTheBuiltInsOwnText)
{
    // The exact number of arguments for each routine, which is tried with one fewer and one more.
    // For a count of 1 the lower try passes none.
    const struct {
        const char* name;
        int count;
    } checked[] = {
        {"camera_destroy", 1}, {"camera_apply", 1}, {"camera_set_view_mat", 2}, {"camera_set_proj_mat", 2},
        {"camera_set_update_script", 2}, {"camera_set_begin_script", 2}, {"camera_set_end_script", 2},
        {"camera_set_view_pos", 3}, {"camera_set_view_size", 3}, {"camera_set_view_speed", 3},
        {"camera_set_view_border", 3}, {"camera_set_view_angle", 2}, {"camera_set_view_target", 2},
        {"camera_get_view_mat", 1}, {"camera_get_proj_mat", 1}, {"camera_get_update_script", 1},
        {"camera_get_begin_script", 1}, {"camera_get_end_script", 1}, {"camera_get_view_x", 1},
        {"camera_get_view_y", 1}, {"camera_get_view_width", 1}, {"camera_get_view_height", 1},
        {"camera_get_view_speed_x", 1}, {"camera_get_view_speed_y", 1}, {"camera_get_view_border_x", 1},
        {"camera_get_view_border_y", 1}, {"camera_get_view_angle", 1}, {"camera_get_view_target", 1},
    };
    CameraList::CreateCamera();  // camera 0 exists: only the count is wrong
    for (const auto& c : checked) {
        for (int argc : {c.count - 1, c.count + 1}) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(argc));
            // Without this the text of the previous round could satisfy or spoil the check.
            ForgetErrors();
            std::vector<ScriptValue> args(static_cast<size_t>(argc), ScriptValue_Real(0));
            const ScriptValue result = Call(c.name, args);
            EXPECT_EQ(result.real, -1.0);
            // This is the telling check: a setter that does its work also gives -1, so the result
            // does not show that the call was refused.
            EXPECT_EQ(LastError(), std::string(c.name) + "() - wrong number of arguments");
            EXPECT_FALSE(FatalErrorShown);
        }
    }
    EXPECT_EQ(CameraList::GetCount(), 1);  // camera_destroy with a wrong count destroyed nothing
    ForgetErrors();
    EXPECT_EQ(Real("camera_create", {1}), -1.0);
    EXPECT_EQ(LastError(), "camera_create() - doesn't take any arguments");
    ForgetErrors();
    // Three arguments are one short of the minimum. More than four are allowed, so this routine
    // has a lower limit where the others have an exact count.
    EXPECT_EQ(Real("camera_create_view", {0, 0, 640}), -1.0);
    EXPECT_EQ(LastError(), "camera_create_view() - must have at least 4 arguments");
    EXPECT_EQ(CameraList::GetCount(), 1);
}

TEST_F(CameraFunctionsTest, UnknownCameraGivesMinusOneWithoutMessage)
{
    // The list is empty here, so 5 names no camera, and there is no active or default one either.
    // Unlike a wrong count, this leaves no error behind.
    EXPECT_EQ(Real("camera_get_view_x", {5}), -1.0);
    EXPECT_EQ(Real("camera_set_view_pos", {5, 1, 2}), -1.0);
    EXPECT_EQ(Real("camera_apply", {5}), -1.0);
    EXPECT_EQ(Real("camera_get_active", {}), -1.0);
    EXPECT_EQ(Real("camera_get_default", {}), -1.0);
    EXPECT_FALSE(error_occurred);
}

TEST_F(CameraFunctionsTest, SettersAndGettersAsATable)
{
    const double id = Real("camera_create", {});
    // The loop works on camera 0 directly, so another id would make setters and checks refer to
    // different cameras.
    ASSERT_EQ(id, 0.0);
    // A null getterB marks a setter with one value, whose b is unused. The field changes says
    // whether the setter has to flag the view as changed, which position, size and angle do. The
    // numbers are exact in single precision, so they can be compared without a tolerance.
    const struct {
        const char* setter;
        double a, b;
        const char* getterA;
        const char* getterB;
        bool changes;
    } cases[] = {
        {"camera_set_view_speed", 4.5, -1, "camera_get_view_speed_x", "camera_get_view_speed_y", false},
        {"camera_set_view_border", 16, 24, "camera_get_view_border_x", "camera_get_view_border_y", false},
        {"camera_set_update_script", 3, 0, "camera_get_update_script", nullptr, false},
        {"camera_set_begin_script", 4, 0, "camera_get_begin_script", nullptr, false},
        {"camera_set_end_script", 5, 0, "camera_get_end_script", nullptr, false},
        {"camera_set_view_target", 100007, 0, "camera_get_view_target", nullptr, false},
        {"camera_set_view_pos", 10.5, 20.25, "camera_get_view_x", "camera_get_view_y", true},
        {"camera_set_view_size", 320, 180, "camera_get_view_width", "camera_get_view_height", true},
        {"camera_set_view_angle", 33, 0, "camera_get_view_angle", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setter);
        Camera* camera = CameraList::GetCamera(0);
        // Cleared in each round, so the flag seen at the end comes from this setter and not from
        // an earlier one.
        camera->viewChanged = 0;
        const double result = c.getterB ? Real(c.setter, {id, c.a, c.b}) : Real(c.setter, {id, c.a});
        EXPECT_EQ(result, -1.0);
        EXPECT_EQ(Real(c.getterA, {id}), c.a);
        if (c.getterB) {
            EXPECT_EQ(Real(c.getterB, {id}), c.b);
        }
        EXPECT_EQ(camera->IsViewChanged(), c.changes);
    }
    EXPECT_FALSE(error_occurred);
}

TEST_F(CameraFunctionsTest, CreateViewMakesACentredFreeCamera)
{
    const double id = Real("camera_create_view", {0, 0, 640, 480});
    const Camera* camera = CameraList::GetCamera(static_cast<int32_t>(id));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->target, -1);
    EXPECT_EQ(camera->speedX, -1.0f);
    EXPECT_EQ(camera->speedY, -1.0f);
    EXPECT_EQ(camera->borderX, 0.0f);
    EXPECT_EQ(camera->angle, 0.0f);
    // The view moves the centre of the rectangle to the origin: 0 + 640 / 2 = 320 and 0 + 480 / 2
    // = 240, both with the sign turned.
    EXPECT_NEAR(camera->view.m[3][0], -320.0f, 1e-3f);
    EXPECT_NEAR(camera->view.m[3][1], -240.0f, 1e-3f);
    EXPECT_TRUE(camera->Is2D());
    // The distinct numbers show which argument goes where: the fifth is the angle, the sixth the
    // target, then come two speeds and two borders. An eleventh is accepted without an error.
    const double full = Real("camera_create_view", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    camera = CameraList::GetCamera(static_cast<int32_t>(full));
    EXPECT_EQ(camera->angle, 5.0f);
    EXPECT_EQ(camera->target, 6);
    EXPECT_EQ(camera->speedX, 7.0f);
    EXPECT_EQ(camera->speedY, 8.0f);
    EXPECT_EQ(camera->borderX, 9.0f);
    EXPECT_EQ(camera->borderY, 10.0f);
}

TEST_F(CameraFunctionsTest, DestroyingTheActiveCameraLeavesNone)
{
    Real("camera_create", {});
    Real("camera_create", {});
    CameraList::SetActiveCamera(1);
    EXPECT_EQ(Real("camera_get_active", {}), 1.0);
    // The -1 is the normal result and not a refusal. The active camera and the count below show
    // that the camera is gone.
    EXPECT_EQ(Real("camera_destroy", {1}), -1.0);
    EXPECT_EQ(Real("camera_get_active", {}), -1.0);
    EXPECT_EQ(CameraList::GetCount(), 1);
}

TEST_F(CameraFunctionsTest, DefaultCameraMustExist)
{
    Real("camera_create", {});
    // The unknown id is turned down without a result or a change, so the default is still -1
    // afterwards.
    EXPECT_EQ(Real("camera_set_default", {9}), 1234.0);  // result left as the caller set it
    EXPECT_EQ(Real("camera_get_default", {}), -1.0);
    Real("camera_set_default", {0});
    EXPECT_EQ(Real("camera_get_default", {}), 0.0);
    // Destroyed through the list and not the built-in, so forgetting the default belongs to the
    // list itself.
    CameraList::DestroyCamera(0);
    EXPECT_EQ(Real("camera_get_default", {}), -1.0);
}

TEST_F(CameraFunctionsTest, MatricesGoOutAndComeBackAsArrays)
{
    Real("camera_create_view", {0, 0, 640, 480});
    ScriptValue view = Call("camera_get_view_mat", {ScriptValue_Real(0)});
    ASSERT_EQ(view.Kind(), VALUE_ARRAY);
    ASSERT_EQ(view.arr->rowCount, 1);
    ASSERT_EQ(view.arr->rows[0].length, 16);
    // The 16 numbers lie row after row, so element 12 is row 3, column 0, since 3 * 4 + 0 = 12. It
    // holds the horizontal shift.
    EXPECT_EQ(view.arr->rows[0].elements[12].real, -320.0);
    EXPECT_EQ(view.arr->rows[0].elements[15].real, 1.0);
    Real("camera_create", {});
    // Call releases its arguments, so the view goes in with an extra count and stays valid until
    // the test releases its own at the end.
    EXPECT_EQ(Call("camera_set_view_mat", {ScriptValue_Real(1), Shared(view)}).real, -1.0);
    EXPECT_EQ(CameraList::GetCamera(1)->view.m[3][0], -320.0f);
    ScriptValue projection = Call("camera_get_proj_mat", {ScriptValue_Real(0)});
    Call("camera_set_proj_mat", {ScriptValue_Real(1), Shared(projection)});
    EXPECT_EQ(CameraList::GetCamera(1)->projection.m[0][0], 2.0f / 640);
    // Nothing here sets the inverse, so the new projection must have renewed it. The scale 2 / 640
    // turns into 640 / 2 = 320.
    EXPECT_NEAR(CameraList::GetCamera(1)->invViewProjection.m[0][0], 320.0f, 1e-3f);
    EXPECT_FALSE(error_occurred);
    ScriptValue_SetUndefined(&view);
    ScriptValue_SetUndefined(&projection);
}

TEST_F(CameraFunctionsTest, BadMatrixArraysAreReportedAndChangeNothing)
{
    Real("camera_create_view", {0, 0, 640, 480});
    const Matrix before = CameraList::GetCamera(0)->view;
    // One entry too few is reported through the error text. It is not fatal, and the result is -1
    // as in the good case.
    EXPECT_EQ(Call("camera_set_view_mat", {ScriptValue_Real(0), Row(15)}).real, -1.0);
    EXPECT_NE(LastError().find("camera_set_view_mat() - must be 16 entries in array"), std::string::npos);
    EXPECT_FALSE(FatalErrorShown);
    ForgetErrors();
    Call("camera_set_proj_mat", {ScriptValue_Real(0), ScriptValue_Real(3)});
    EXPECT_NE(LastError().find("camera_set_proj_mat() - array invalid (has it been created properly?)"),
              std::string::npos);
    ForgetErrors();
    ScriptValue twoRows = Row(16);
    // An index of one full stride addresses the first element of row 1. The array now has two
    // rows, and the call must accept it because row 0 still has 16 entries.
    ScriptValue_ArrayElementForWrite(&twoRows, ARRAY_ROW_STRIDE);  // row 1 exists, row 0 keeps 16
    Call("camera_set_view_mat", {ScriptValue_Real(0), twoRows});
    EXPECT_FALSE(error_occurred);
    // Row 0 counts up from 0, so the entry for row 3, column 0 is the 12.
    EXPECT_EQ(CameraList::GetCamera(0)->view.m[3][0], 12.0f);  // row 0 taken: 0, 1, 2 ...
    CameraList::GetCamera(0)->SetViewMat(&before.m[0][0]);
}

TEST_F(CameraFunctionsTest, ViewBuiltInsReadAndWriteTheCurrentRoomsViews)
{
    room.views[3].camera = 7;
    EXPECT_EQ(Real("view_get_camera", {3}), 7.0);
    EXPECT_EQ(Real("view_set_xport", {2, 10.5}), 1234.0);  // result left as the caller set it
    // Together with the 11.5 that becomes 12, this tells the rounding apart from rounding halves
    // up, which would give 11 here.
    EXPECT_EQ(room.views[2].portX, 10);  // ties to even
    Real("view_set_xport", {2, 11.5});
    EXPECT_EQ(Real("view_get_xport", {2}), 12.0);
    Real("view_set_yport", {1, 5});
    Real("view_set_wport", {1, 300});
    Real("view_set_hport", {1, 200});
    EXPECT_EQ(Real("view_get_yport", {1}), 5.0);
    EXPECT_EQ(Real("view_get_wport", {1}), 300.0);
    EXPECT_EQ(Real("view_get_hport", {1}), 200.0);
    // Index 9 is too high and the -1 two lines below too low. Both fall back to view 0, so the
    // value written through one is read back through the other.
    Real("view_set_camera", {9, 4});  // outside 0..7: view 0
    EXPECT_EQ(room.views[0].camera, 4);
    EXPECT_EQ(Real("view_get_camera", {-1}), 4.0);
    // Visibility is given as a number and switches between 0.4 and 0.6. The test leaves open what
    // exactly 0.5 does.
    Real("view_set_visible", {5, 0.6});
    EXPECT_TRUE(room.views[5].visible);
    EXPECT_EQ(Real("view_get_visible", {5}), 1.0);
    Real("view_set_visible", {5, 0.4});
    EXPECT_FALSE(room.views[5].visible);
    EXPECT_EQ(Real("view_get_surface_id", {4}), -1.0);
    Real("view_set_surface_id", {4, 3});
    EXPECT_EQ(Real("view_get_surface_id", {4}), 3.0);
    // Without a room the getter gives 0 and the setter must do nothing. The pointer is global, so
    // it is put back before the test ends.
    Run_Room = nullptr;
    EXPECT_EQ(Real("view_get_camera", {0}), 0.0);  // no room runs
    Real("view_set_xport", {0, 1});
    Run_Room = &room;
    EXPECT_FALSE(error_occurred);
}

TEST_F(CameraFunctionsTest, ApplyWritesTheRendererRectangle)
{
    Real("camera_create_view", {100, 50, 640, 480});
    EXPECT_EQ(Real("camera_apply", {0}), -1.0);
    // The centre lies at 100 + 640 / 2 = 420, and half the width back from it is 100 again. The
    // tolerance leaves room for rounding on the way through the matrices.
    EXPECT_NEAR(RendererViewRect.x, 100.0f, 1e-2f);
    EXPECT_NEAR(RendererViewRect.width, 640.0f, 1e-2f);
}

}  // namespace

}  // namespace QS_FILE_ID
