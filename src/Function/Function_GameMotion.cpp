// The motion-planning built-ins: step and path forms give 1 or 0; the plain
// forms test against every instance (checkall) or only solid ones, the
// _object forms against the instances of one object. A path argument that
// names no path is reported and leaves the result unset.
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Function/Function_Game.h"
#include "Motion/Motion_Grid.h"
#include "Motion/Motion_Planning.h"
#include "Path/Path_Main.h"
#include "World/Instance.h"
#include "World/WithIterator.h"

namespace {
void SetFlag(ScriptValue* r, bool flag) { ScriptValue_SetReal(r, flag ? 1.0 : 0.0); }

// The path an argument names, or null after the report.
CGamePath* TargetPath(ScriptValue* a, int n)
{
    // The index is checked before Path_Get is called, so callers need only a null test and can
    // return at once, before converting their remaining arguments.
    const int32_t index = Arg_Int32(a, n);
    if (!Path_Exists(index)) {
        ReportRuntimeError("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Get(index);
}

// Step forms: goal, step size, then checkall (plain) or an object (_object).
void LinearStep(ScriptValue* r, CInstance* self, ScriptValue* a, bool byObject)
{
    const float gx = Arg_Float(a, 0), gy = Arg_Float(a, 1), step = Arg_Float(a, 2);
    // The plain form has no object argument and uses -3, which stands for every instance.
    const int32_t target = byObject ? Arg_Int32(a, 3) : -3;
    // In the object form argument 3 is the object, and the short circuit keeps it from being read
    // as a flag; all is then true, so non-solid instances of that object count too. For example,
    // arguments 100, 50, 4, false in the plain form give target -3 and all false, while 100, 50,
    // 4, 7 in the object form give target 7 and all true.
    const bool all = byObject || Arg_Bool(a, 3);
    SetFlag(r, MP_LinearStep(self, gx, gy, step, target, all));
}

// Reads its arguments exactly as LinearStep does; only the planner called at the end differs.
void PotentialStep(ScriptValue* r, CInstance* self, ScriptValue* a, bool byObject)
{
    const float gx = Arg_Float(a, 0), gy = Arg_Float(a, 1), step = Arg_Float(a, 2);
    const int32_t target = byObject ? Arg_Int32(a, 3) : -3;
    const bool all = byObject || Arg_Bool(a, 3);
    SetFlag(r, MP_PotentialStep(self, gx, gy, step, target, all));
}

// Path forms: path, goal, step size, then checkall or an object.
void LinearPath(ScriptValue* r, CInstance* self, ScriptValue* a, bool byObject)
{
    // The path is resolved first, and a failure ends the call before the planner can touch
    // anything.
    CGamePath* path = TargetPath(a, 0);
    if (!path) return;
    const float gx = Arg_Float(a, 1), gy = Arg_Float(a, 2), step = Arg_Float(a, 3);
    // The leading path moves everything up by one against the step forms, so checkall or the
    // object sits at index 4.
    const int32_t target = byObject ? Arg_Int32(a, 4) : -3;
    const bool all = byObject || Arg_Bool(a, 4);
    SetFlag(r, MP_LinearPath(self, path, gx, gy, step, target, all));
}

// Path forms with a length factor before checkall or the object.
void PotentialPath(ScriptValue* r, CInstance* self, ScriptValue* a, bool byObject)
{
    CGamePath* path = TargetPath(a, 0);
    if (!path) return;
    const float gx = Arg_Float(a, 1), gy = Arg_Float(a, 2), step = Arg_Float(a, 3), factor = Arg_Float(a, 4);
    // The factor takes index 4, which pushes checkall or the object to index 5; hence the 6
    // arguments in the registration table against 5 for the linear path.
    const int32_t target = byObject ? Arg_Int32(a, 5) : -3;
    const bool all = byObject || Arg_Bool(a, 5);
    SetFlag(r, MP_PotentialPath(self, path, gx, gy, step, factor, target, all));
}

}  // namespace

// Each pair of built-ins shares one helper, and the last argument says whether the final script
// argument is an object or the checkall flag.
QS_BUILTIN(F_MpLinearStep) { LinearStep(result, self, args, false); }
QS_BUILTIN(F_MpLinearStepObject) { LinearStep(result, self, args, true); }
QS_BUILTIN(F_MpLinearPath) { LinearPath(result, self, args, false); }
QS_BUILTIN(F_MpLinearPathObject) { LinearPath(result, self, args, true); }
QS_BUILTIN(F_MpPotentialStep) { PotentialStep(result, self, args, false); }
QS_BUILTIN(F_MpPotentialStepObject) { PotentialStep(result, self, args, true); }
QS_BUILTIN(F_MpPotentialPath) { PotentialPath(result, self, args, false); }
QS_BUILTIN(F_MpPotentialPathObject) { PotentialPath(result, self, args, true); }

QS_BUILTIN(F_MpPotentialSettings)
{
    MP_PotentialSettings(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Bool(args, 3));
}

QS_BUILTIN(F_MpGridCreate)
{
    // The returned number is the handle that the other grid built-ins expect as their grid
    // argument. All six inputs are converted to integers.
    ScriptValue_SetReal(result, MP_Grid_Create(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3),
                                          Arg_Int32(args, 4), Arg_Int32(args, 5)));
}
QS_BUILTIN(F_MpGridDestroy) { MP_Grid_Destroy(Arg_Int32(args, 0)); }
QS_BUILTIN(F_MpGridClearAll) { MP_Grid_ClearAll(Arg_Int32(args, 0)); }
QS_BUILTIN(F_MpGridClearCell) { MP_Grid_ClearCell(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2)); }
QS_BUILTIN(F_MpGridClearRectangle)
{
    MP_Grid_ClearRectangle(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3), Arg_Int32(args, 4));
}
QS_BUILTIN(F_MpGridAddCell) { MP_Grid_AddCell(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2)); }
QS_BUILTIN(F_MpGridGetCell)
{
    // The cell's value is passed on as it is, not reduced to 1 or 0 as in the step and path forms.
    ScriptValue_SetReal(result, MP_Grid_GetCell(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2)));
}
QS_BUILTIN(F_MpGridAddRectangle)
{
    MP_Grid_AddRectangle(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3), Arg_Int32(args, 4));
}

QS_BUILTIN(F_MpGridAddInstances)
{
    // The arguments are converted once, ahead of the loop, and serve for every instance visited.
    const int32_t grid = Arg_Int32(args, 0);
    const int32_t target = Arg_Int32(args, 1);
    const bool precise = Arg_Bool(args, 2);
    WithIterator it;
    // The iterator gets self and other so that it can resolve targets relative to the caller.
    it.Init(target, self, other, false);
    while (CInstance* instance = it.Current()) {
        // Despite its plural name, this call is given one instance at a time; the loop supplies
        // the rest.
        MP_Grid_AddInstances(grid, instance, precise);
        // Without this step Current would keep giving the same instance and the loop would not
        // end. It ends when Current gives null, so a target without instances adds nothing.
        it.Advance();
    }
}

QS_BUILTIN(F_MpGridPath)
{
    const int32_t grid = Arg_Int32(args, 0);
    // Here the grid comes first and the path second, so the path is looked up at index 1. An
    // invalid path ends the call before the grid is searched.
    CGamePath* path = TargetPath(args, 1);
    if (!path) return;
    SetFlag(result, MP_Grid_Path(grid, path, Arg_Int32(args, 2), Arg_Int32(args, 3), Arg_Int32(args, 4), Arg_Int32(args, 5),
                            Arg_Bool(args, 6)));
}

QS_BUILTIN(F_MpGridDraw) { MP_Grid_Draw(Arg_Int32(args, 0)); }
QS_BUILTIN(F_MpGridToDsGrid) { MP_Grid_ToDsGrid(Arg_Int32(args, 0), Arg_Int32(args, 1)); }
