// The path built-ins: argument checks around the path table and CGamePath.
// Every operation on a missing path does nothing and reports nothing, except
// where a message is named.
#include "Function/Function_Path.h"

#include <iterator>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

namespace {
using Args = ScriptValue*;

// Passes the same word, path, for each routine here, so it doesn't name the built-in that was
// called.
bool Need(int argc, int count) { return Arg_Need(argc, count, "path"); }
int I(Args a, int n) { return Arg_Int32(a, n); }
// Reads the number as a double and narrows it to float, the type in which CGamePath gets
// positions, speeds and factors here.
float F(Args a, int n) { return static_cast<float>(Arg_Real(a, n)); }
// Reporting doesn't leave the calling routine. Each caller has to return by itself and set
// whatever result it wants after a failure.
void Error(const char* message) { ReportRuntimeError(message, false); }

// Used by the routines that edit a path. The count includes the path index in argument 0, and null
// means too few arguments or no such path; either way the edit is skipped.
CGamePath* Target(int argc, Args a, int count)
{
    if (!Need(argc, count)) return nullptr;
    return Path_Get(I(a, 0));
}

// A getter whose missing path gives -1; argument 1 (when count is 2) goes to the field too.
template <typename Field>
void Query(ScriptValue* r, int argc, Args a, int count, Field field)
{
    // With too few arguments the result is left unwritten; the -1 is for a missing path only.
    if (!Need(argc, count)) return;
    const CGamePath* p = Path_Get(I(a, 0));
    ScriptValue_SetReal(r, p ? field(p) : -1.0);
}

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Path_Exists(I(args, 0)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetString(result, Path_Name(I(args, 0)));
}
QS_BUILTIN(F_GetLength)
{
    Query(result, argc, args, 1, [](const CGamePath* p) { return double(p->GetLength()); });
}
QS_BUILTIN(F_GetKind)
{
    Query(result, argc, args, 1, [](const CGamePath* p) { return double(p->GetKind()); });
}
QS_BUILTIN(F_GetPrecision)
{
    Query(result, argc, args, 1, [](const CGamePath* p) { return double(p->GetPrecision()); });
}
QS_BUILTIN(F_GetNumber)
{
    Query(result, argc, args, 1, [](const CGamePath* p) { return double(p->GetPointCount()); });
}
// Doesn't go through Query because a missing path should read as not closed, 0, and not as -1.
QS_BUILTIN(F_GetClosed)
{
    if (!Need(argc, 1)) return;
    const CGamePath* p = Path_Get(I(args, 0));
    ScriptValue_SetReal(result, p && p->GetClosed() ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetTime)
{
    // The product is rounded to float before it is stored, so the result has float precision
    // although the argument is read as a double.
    Query(result, argc, args, 2, [args](const CGamePath* p) { return double(static_cast<float>(p->GetTime() * Arg_Real(args, 1))); });
}

// A control point's field; 0 for an index outside the points.
template <typename Field>
void PointField(ScriptValue* r, int argc, Args a, Field field)
{
    Query(r, argc, a, 2, [a, field](const CGamePath* p) {
        const int32_t n = I(a, 1);
        // The range is tested before GetPoint is called: with 3 points, indexes 0 to 2 are read,
        // while -1 and 3 give 0. A missing path still gives -1, because Query deals with it first.
        return n >= 0 && n < p->GetPointCount() ? double(field(p->GetPoint(n))) : 0.0;
    });
}
QS_BUILTIN(F_GetPointX)
{
    PointField(result, argc, args, [](const PathPoint& q) { return q.x; });
}
QS_BUILTIN(F_GetPointY)
{
    PointField(result, argc, args, [](const PathPoint& q) { return q.y; });
}
QS_BUILTIN(F_GetPointSpeed)
{
    PointField(result, argc, args, [](const PathPoint& q) { return q.speed; });
}
// This and the next two take a position along the path in argument 1, where the PointField getters
// take the index of a control point.
QS_BUILTIN(F_GetX)
{
    Query(result, argc, args, 2, [args](const CGamePath* p) { return double(p->GetXAt(F(args, 1))); });
}
QS_BUILTIN(F_GetY)
{
    Query(result, argc, args, 2, [args](const CGamePath* p) { return double(p->GetYAt(F(args, 1))); });
}
QS_BUILTIN(F_GetSpeed)
{
    Query(result, argc, args, 2, [args](const CGamePath* p) { return double(p->GetSpeedAt(F(args, 1))); });
}

QS_BUILTIN(F_Add) { ScriptValue_SetReal(result, Path_Add()); }

// A missing source is reported and gives 0, unlike the getters, which give -1 without a message.
QS_BUILTIN(F_Duplicate)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (!Path_Exists(index)) {
        Error("Trying to duplicate non-existing path.");
        return ScriptValue_SetReal(result, 0.0);
    }
    ScriptValue_SetReal(result, Path_Duplicate(index));
}

QS_BUILTIN(F_Assign)
{
    if (!Need(argc, 2)) return;
    // Neither path is looked up here; Path_Assign does that, so one message stands for any
    // failure.
    if (!Path_Assign(I(args, 0), I(args, 1))) Error("Error assigning a path.");
}

QS_BUILTIN(F_Append)
{
    if (!Need(argc, 2)) return;
    CGamePath* path = Path_Get(I(args, 0));
    // The target is checked before the path to be appended, so if both are missing only the first
    // message appears.
    if (!path) return Error("Appending to non-existing path.");
    const CGamePath* appended = Path_Get(I(args, 1));
    if (!appended) return Error("Appending a non-existing path.");
    path->Append(appended);
}

QS_BUILTIN(F_Delete)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (!Path_Exists(index)) {
        Error("Trying to delete non-existing path.");
        return ScriptValue_SetReal(result, 0.0);
    }
    // The result is 1 only when Path_Delete says that it succeeded; the index having existed is
    // not enough.
    ScriptValue_SetReal(result, Path_Delete(index) ? 1.0 : 0.0);
}

// The edits below share one form: Target checks the count and finds the path, and the remaining
// arguments go to the CGamePath method in their order. Here the 4 are the path and three numbers
// for the point.
QS_BUILTIN(F_AddPoint)
{
    if (CGamePath* p = Target(argc, args, 4)) p->AddPoint(F(args, 1), F(args, 2), F(args, 3));
}
// The point index is passed on as given, without the range test that PointField makes. The same
// goes for F_ChangePoint and F_DeletePoint.
QS_BUILTIN(F_InsertPoint)
{
    if (CGamePath* p = Target(argc, args, 5)) p->InsertPoint(I(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
QS_BUILTIN(F_ChangePoint)
{
    if (CGamePath* p = Target(argc, args, 5)) p->ChangePoint(I(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
QS_BUILTIN(F_DeletePoint)
{
    if (CGamePath* p = Target(argc, args, 2)) p->DeletePoint(I(args, 1));
}
QS_BUILTIN(F_ClearPoints)
{
    if (CGamePath* p = Target(argc, args, 1)) p->Clear();
}
QS_BUILTIN(F_Reverse)
{
    if (CGamePath* p = Target(argc, args, 1)) p->Reverse();
}
QS_BUILTIN(F_Mirror)
{
    if (CGamePath* p = Target(argc, args, 1)) p->Mirror();
}
QS_BUILTIN(F_Flip)
{
    if (CGamePath* p = Target(argc, args, 1)) p->Flip();
}
QS_BUILTIN(F_Rotate)
{
    if (CGamePath* p = Target(argc, args, 2)) p->Rotate(F(args, 1));
}
QS_BUILTIN(F_Rescale)
{
    if (CGamePath* p = Target(argc, args, 3)) p->Rescale(F(args, 1), F(args, 2));
}
QS_BUILTIN(F_Shift)
{
    if (CGamePath* p = Target(argc, args, 3)) p->Shift(F(args, 1), F(args, 2));
}
QS_BUILTIN(F_SetKind)
{
    // The cast makes a negative kind a large unsigned number: -1 arrives as 4294967295.
    if (CGamePath* p = Target(argc, args, 2)) p->SetKind(static_cast<uint32_t>(I(args, 1)));
}
QS_BUILTIN(F_SetClosed)
{
    if (CGamePath* p = Target(argc, args, 2)) p->SetClosed(Arg_Bool(args, 1));
}
QS_BUILTIN(F_SetPrecision)
{
    if (CGamePath* p = Target(argc, args, 2)) p->SetPrecision(I(args, 1));
}

// Rows of name, routine and argument count, the path index included. The count should equal the
// one the routine itself asks for.
const BuiltinRow kPath[] = {
    {"path_name", F_GetName, 1},
    {"path_exists", F_Exists, 1},
    {"path_get_name", F_GetName, 1},
    {"path_get_length", F_GetLength, 1},
    {"path_get_time", F_GetTime, 2},
    {"path_get_kind", F_GetKind, 1},
    {"path_get_closed", F_GetClosed, 1},
    {"path_get_precision", F_GetPrecision, 1},
    {"path_get_number", F_GetNumber, 1},
    {"path_get_point_x", F_GetPointX, 2},
    {"path_get_point_y", F_GetPointY, 2},
    {"path_get_point_speed", F_GetPointSpeed, 2},
    {"path_get_x", F_GetX, 2},
    {"path_get_y", F_GetY, 2},
    {"path_get_speed", F_GetSpeed, 2},
    {"path_set_kind", F_SetKind, 2},
    {"path_set_closed", F_SetClosed, 2},
    {"path_set_precision", F_SetPrecision, 2},
    {"path_add", F_Add, 0},
    {"path_duplicate", F_Duplicate, 1},
    {"path_assign", F_Assign, 2},
    {"path_append", F_Append, 2},
    {"path_delete", F_Delete, 1},
    {"path_add_point", F_AddPoint, 4},
    {"path_insert_point", F_InsertPoint, 5},
    {"path_change_point", F_ChangePoint, 5},
    {"path_delete_point", F_DeletePoint, 2},
    {"path_clear_points", F_ClearPoints, 1},
    {"path_reverse", F_Reverse, 1},
    {"path_mirror", F_Mirror, 1},
    {"path_flip", F_Flip, 1},
    {"path_rotate", F_Rotate, 2},
    {"path_rescale", F_Rescale, 3},
    {"path_shift", F_Shift, 3},
};
// Stops the build when a row is added or lost until this number is changed to match.
static_assert(std::size(kPath) == 34);
}  // namespace

void InitPathFunctions()
{
    CodeFunction_RegisterTable(kPath);
}
