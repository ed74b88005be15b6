/*
 * Lets scripts create, change, read and apply cameras, and read or set the eight views of the
 * running room. Most camera calls go through CameraArg, which presets the result to -1, checks the
 * argument count and looks the camera up by id; templates then read or write the field named by a
 * member pointer. View calls go through ViewArg instead, which needs a running room and reports
 * nothing when there is none. Changes to position, size or angle also set the camera's viewChanged
 * flag. The table near the end ties script names to these functions.
 */
#include "Function/Function_Camera.h"

#include <cmath>
#include <cstdio>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Function/Function_RealArray.h"
#include "World/Camera.h"
#include "World/Room_Class.h"

namespace {
void WrongCount(const char* name)
{
    // snprintf cuts an overlong text to fit and still ends it with a null.
    char text[128];
    std::snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
    ShowRuntimeError(text, false);
}

// Sets the result to -1 and checks the count (its message on a mismatch);
// then the camera argument 0 names, or null.
Camera* CameraArg(ScriptValue* result, int argc, ScriptValue* args, int count, const char* name)
{
    // Comes first so that a wrong count and an unknown camera both leave -1. Setters don't touch
    // the result afterwards, so they give -1 even when they succeed.
    ScriptValue_SetReal(result, -1);
    // The count must match exactly, extra arguments included, and argument 0 is read only once it
    // does. An unknown camera, by contrast, gives null without a message.
    if (argc != count) {
        WrongCount(name);
        return nullptr;
    }
    return CameraList::GetCamera(Arg_Int32(args, 0));
}

// These two overloads choose the conversion from the type of the field being set. The pointer is
// only a tag and is never read: a float field leads to Arg_Float, an int32_t field to Arg_Int32. A
// field of another type would not compile in F_CameraSet until it had an overload.
float ReadArg(ScriptValue* args, int n, float*) { return Arg_Float(args, n); }
int32_t ReadArg(ScriptValue* args, int n, int32_t*) { return Arg_Int32(args, n); }

// ------------------------------------------------------------ generic forms

template <const char* Name, auto Field>
QS_BUILTIN(F_CameraGet)
{
    // Field is a pointer to a member, fixed at compile time, so one body serves each readable
    // field.
    if (Camera* camera = CameraArg(result, argc, args, 1, Name)) ScriptValue_SetReal(result, camera->*Field);
}

// One value; Changes marks the view changed (position, size and angle do).
template <const char* Name, auto Field, bool Changes>
QS_BUILTIN(F_CameraSet)
{
    Camera* camera = CameraArg(result, argc, args, 2, Name);
    if (!camera) return;
    // The address is passed for its type alone; the old value plays no part.
    camera->*Field = ReadArg(args, 1, &(camera->*Field));
    if (Changes) camera->viewChanged = 1;
}

// Sets two float fields in one call. viewChanged is raised once after both are stored, and only
// where Changes is true: position and size, but not speed or border.
template <const char* Name, auto FieldX, auto FieldY, bool Changes>
QS_BUILTIN(F_CameraSetPair)
{
    Camera* camera = CameraArg(result, argc, args, 3, Name);
    if (!camera) return;
    camera->*FieldX = Arg_Float(args, 1);
    camera->*FieldY = Arg_Float(args, 2);
    if (Changes) camera->viewChanged = 1;
}

template <const char* Name, auto Field>
QS_BUILTIN(F_CameraGetMatrix)
{
    Camera* camera = CameraArg(result, argc, args, 1, Name);
    if (!camera) return;
    // Passes the address of the first element, with the other 15 values read on from it, so the
    // matrix must stay one unbroken block of 16 floats.
    Function_ReturnFloatArray(result, 16, &(camera->*Field).m[0][0]);
}

// The 16 values of row 0 of an array, with the two reported faults.
template <const char* Name, void (Camera::*Setter)(const float*)>
QS_BUILTIN(F_CameraSetMatrix)
{
    Camera* camera = CameraArg(result, argc, args, 2, Name);
    if (!camera) return;
    char text[128];
    const ScriptValue& value = args[1];
    // The kind is tested before arr is looked at, and arr before its rows; swapping these tests
    // could read a member that doesn't hold an array.
    if (value.Kind() != VALUE_ARRAY || !value.arr) {
        std::snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", Name);
        ReportRuntimeError(text, false);
        return;
    }
    // At least one row must exist before rows[0] is read. Further rows are ignored, but row 0 must
    // have exactly 16 entries, so a nested 4 by 4 array is refused.
    if (value.arr->rowCount < 1 || value.arr->rows[0].length != 16) {
        std::snprintf(text, sizeof text, "%s() - must be 16 entries in array", Name);
        ReportRuntimeError(text, false);
        return;
    }
    float matrix[16];
    // Converted into a local array first, so the camera receives the 16 values in a single call
    // and is never left with part of a matrix.
    for (int32_t k = 0; k < 16; ++k) matrix[k] = DoubleToFloat(ScriptValue_ToReal(&value.arr->rows[0].elements[k]));
    (camera->*Setter)(matrix);
}

// ------------------------------------------------------------ the rest

QS_BUILTIN(F_CameraCreate)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 0) {
        ShowRuntimeError("camera_create() - doesn't take any arguments", false);
        return;
    }
    // If no camera could be created, the -1 set above stands.
    if (const Camera* camera = CameraList::CreateCamera()) ScriptValue_SetReal(result, camera->id);
}

// Makes a camera and fills its view in one call. Four arguments are required and up to six more
// are optional, in fixed order, so leaving one out means leaving out those after it as well.
QS_BUILTIN(F_CameraCreateView)
{
    ScriptValue_SetReal(result, -1);
    if (argc < 4) {
        ShowRuntimeError("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    Camera* camera = CameraList::CreateCamera();
    if (!camera) return;
    camera->viewX = Arg_Float(args, 0);
    camera->viewY = Arg_Float(args, 1);
    camera->viewWidth = Arg_Float(args, 2);
    camera->viewHeight = Arg_Float(args, 3);
    // Each optional argument is read only if argc reaches it. With argc 6, angle and target come
    // from the script, both speeds are -1 and both borders are 0.
    camera->angle = argc > 4 ? Arg_Float(args, 4) : 0.0f;
    camera->target = argc > 5 ? Arg_Int32(args, 5) : -1;
    camera->speedX = argc > 6 ? Arg_Float(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? Arg_Float(args, 7) : -1.0f;
    camera->borderX = argc > 8 ? Arg_Float(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? Arg_Float(args, 9) : 0.0f;
    // Takes the centre of the view, not its corner: x 100 with width 640 gives 420. It must follow
    // the assignments above, since the centre is worked out from the stored fields.
    camera->BuildOrthoMatrices(camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
    ScriptValue_SetReal(result, camera->id);
}

// The camera is looked up first, so DestroyCamera is called only with the id of one that exists.
// The result is -1 either way.
QS_BUILTIN(F_CameraDestroy)
{
    // Destroying clears the active camera when it is this one.
    if (const Camera* camera = CameraArg(result, argc, args, 1, "camera_destroy"))
        CameraList::DestroyCamera(camera->id);
}

QS_BUILTIN(F_CameraApply)
{
    if (Camera* camera = CameraArg(result, argc, args, 1, "camera_apply")) camera->Apply();
}

QS_BUILTIN(F_CameraGetActive)
{
    // No arguments are checked here; extra ones are ignored, and -1 means that no camera is
    // active.
    const Camera* camera = CameraList::GetActiveCamera();
    ScriptValue_SetReal(result, camera ? camera->id : -1);
}

QS_BUILTIN(F_CameraGetDefault)
{
    // The stored id is looked up on each call, so it reads as -1 once no camera has that id.
    ScriptValue_SetReal(result, CameraList::GetCamera(DefaultCameraId) ? DefaultCameraId : -1);
}

QS_BUILTIN(F_CameraSetDefault)
{
    if (argc < 1) return;
    const int32_t id = Arg_Int32(args, 0);
    // An unknown id is ignored without a message and the earlier default stays. The result isn't
    // set.
    if (CameraList::GetCamera(id)) DefaultCameraId = id;
}

// ------------------------------------------------------------ views

// Views outside 0..7 address view 0; null before a room runs or without the index.
RoomView* ViewArg(int argc, ScriptValue* args, int count)
{
    // The count covers the value argument of the setters too, so they can read argument 1 as soon
    // as they get a view.
    if (!Run_Room || argc < count) return nullptr;
    const int32_t index = Arg_Int32(args, 0);
    return &Run_Room->views[index >= 0 && index < ROOM_VIEWS ? index : 0];
}

// Rounds to the nearest whole number, with halves going to the even one in the default rounding
// mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundedArg(ScriptValue* args, int n) { return DoubleToInt32(std::nearbyint(Arg_Real(args, n))); }

template <int32_t RoomView::*Field>
QS_BUILTIN(F_ViewGet)
{
    RoomView* view = ViewArg(argc, args, 1);
    // Without a view the answer is 0, not the -1 of the camera built-ins.
    ScriptValue_SetReal(result, view ? view->*Field : 0);
}

template <int32_t RoomView::*Field>
QS_BUILTIN(F_ViewSet)
{
    // With no room or too few arguments, nothing is changed or reported.
    if (RoomView* view = ViewArg(argc, args, 2)) view->*Field = RoundedArg(args, 1);
}

QS_BUILTIN(F_ViewGetVisible)
{
    RoomView* view = ViewArg(argc, args, 1);
    ScriptValue_SetReal(result, view && view->visible ? 1 : 0);
}

QS_BUILTIN(F_ViewSetVisible)
{
    // The value is rounded before the comparison, so 0.6 becomes 1 and shows the view, while 0.5
    // becomes 0 and hides it, as do negative values.
    if (RoomView* view = ViewArg(argc, args, 2)) view->visible = RoundedArg(args, 1) > 0.5;
}

// These names are named arrays because a string literal can't be a template argument. Each is used
// twice in its table row, as the registered name and inside the error messages, which keeps the
// two alike.
constexpr char kSetViewMat[] = "camera_set_view_mat";
constexpr char kSetProjMat[] = "camera_set_proj_mat";
constexpr char kSetUpdateScript[] = "camera_set_update_script";
constexpr char kSetBeginScript[] = "camera_set_begin_script";
constexpr char kSetEndScript[] = "camera_set_end_script";
constexpr char kSetViewPos[] = "camera_set_view_pos";
constexpr char kSetViewSize[] = "camera_set_view_size";
constexpr char kSetViewSpeed[] = "camera_set_view_speed";
constexpr char kSetViewBorder[] = "camera_set_view_border";
constexpr char kSetViewAngle[] = "camera_set_view_angle";
constexpr char kSetViewTarget[] = "camera_set_view_target";
constexpr char kGetViewMat[] = "camera_get_view_mat";
constexpr char kGetProjMat[] = "camera_get_proj_mat";
constexpr char kGetUpdateScript[] = "camera_get_update_script";
constexpr char kGetBeginScript[] = "camera_get_begin_script";
constexpr char kGetEndScript[] = "camera_get_end_script";
constexpr char kGetViewX[] = "camera_get_view_x";
constexpr char kGetViewY[] = "camera_get_view_y";
constexpr char kGetViewWidth[] = "camera_get_view_width";
constexpr char kGetViewHeight[] = "camera_get_view_height";
constexpr char kGetViewSpeedX[] = "camera_get_view_speed_x";
constexpr char kGetViewSpeedY[] = "camera_get_view_speed_y";
constexpr char kGetViewBorderX[] = "camera_get_view_border_x";
constexpr char kGetViewBorderY[] = "camera_get_view_border_y";
constexpr char kGetViewAngle[] = "camera_get_view_angle";
constexpr char kGetViewTarget[] = "camera_get_view_target";

// The last column is the argument count. For camera_create_view it is the minimum of 4, as the
// function itself accepts more. In each templated row, the name, the member and the Changes flag
// must belong together; a wrong member of a fitting type would still compile.
const BuiltinRow kFunctions[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {kSetViewMat, F_CameraSetMatrix<kSetViewMat, &Camera::SetViewMat>, 2},
    {kSetProjMat, F_CameraSetMatrix<kSetProjMat, &Camera::SetProjMat>, 2},
    {kSetUpdateScript, F_CameraSet<kSetUpdateScript, &Camera::updateScript, false>, 2},
    {kSetBeginScript, F_CameraSet<kSetBeginScript, &Camera::beginScript, false>, 2},
    {kSetEndScript, F_CameraSet<kSetEndScript, &Camera::endScript, false>, 2},
    {kSetViewPos, F_CameraSetPair<kSetViewPos, &Camera::viewX, &Camera::viewY, true>, 3},
    {kSetViewSize, F_CameraSetPair<kSetViewSize, &Camera::viewWidth, &Camera::viewHeight, true>, 3},
    {kSetViewSpeed, F_CameraSetPair<kSetViewSpeed, &Camera::speedX, &Camera::speedY, false>, 3},
    {kSetViewBorder, F_CameraSetPair<kSetViewBorder, &Camera::borderX, &Camera::borderY, false>, 3},
    {kSetViewAngle, F_CameraSet<kSetViewAngle, &Camera::angle, true>, 2},
    {kSetViewTarget, F_CameraSet<kSetViewTarget, &Camera::target, false>, 2},
    {kGetViewMat, F_CameraGetMatrix<kGetViewMat, &Camera::view>, 1},
    {kGetProjMat, F_CameraGetMatrix<kGetProjMat, &Camera::projection>, 1},
    {kGetUpdateScript, F_CameraGet<kGetUpdateScript, &Camera::updateScript>, 1},
    {kGetBeginScript, F_CameraGet<kGetBeginScript, &Camera::beginScript>, 1},
    {kGetEndScript, F_CameraGet<kGetEndScript, &Camera::endScript>, 1},
    {kGetViewX, F_CameraGet<kGetViewX, &Camera::viewX>, 1},
    {kGetViewY, F_CameraGet<kGetViewY, &Camera::viewY>, 1},
    {kGetViewWidth, F_CameraGet<kGetViewWidth, &Camera::viewWidth>, 1},
    {kGetViewHeight, F_CameraGet<kGetViewHeight, &Camera::viewHeight>, 1},
    {kGetViewSpeedX, F_CameraGet<kGetViewSpeedX, &Camera::speedX>, 1},
    {kGetViewSpeedY, F_CameraGet<kGetViewSpeedY, &Camera::speedY>, 1},
    {kGetViewBorderX, F_CameraGet<kGetViewBorderX, &Camera::borderX>, 1},
    {kGetViewBorderY, F_CameraGet<kGetViewBorderY, &Camera::borderY>, 1},
    {kGetViewAngle, F_CameraGet<kGetViewAngle, &Camera::angle>, 1},
    {kGetViewTarget, F_CameraGet<kGetViewTarget, &Camera::target>, 1},
    {"view_get_camera", F_ViewGet<&RoomView::camera>, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGet<&RoomView::portX>, 1},
    {"view_get_yport", F_ViewGet<&RoomView::portY>, 1},
    {"view_get_wport", F_ViewGet<&RoomView::portWidth>, 1},
    {"view_get_hport", F_ViewGet<&RoomView::portHeight>, 1},
    {"view_get_surface_id", F_ViewGet<&RoomView::spare>, 1},
    {"view_set_camera", F_ViewSet<&RoomView::camera>, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSet<&RoomView::portX>, 2},
    {"view_set_yport", F_ViewSet<&RoomView::portY>, 2},
    {"view_set_wport", F_ViewSet<&RoomView::portWidth>, 2},
    {"view_set_hport", F_ViewSet<&RoomView::portHeight>, 2},
    {"view_set_surface_id", F_ViewSet<&RoomView::spare>, 2},
};
// Adding or removing a row stops the build until this number is changed with it.
static_assert(sizeof kFunctions / sizeof kFunctions[0] == 47);
}  // namespace

void InitCameraFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
