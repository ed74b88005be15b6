// The timeline built-ins: argument checks around the timeline table and
// CTimeLine. A missing timeline changes nothing.
#include "Function/Function_Timeline.h"

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "World/TimeLine_Main.h"

namespace {
using Args = ScriptValue*;

// All checks here pass the same label, so a wrong count is reported for the group and not for the
// single built-in.
bool Need(int argc, int count) { return Arg_Need(argc, count, "timeline"); }
int I(Args a, int n) { return Arg_Int32(a, n); }

// Null stands for a wrong argument count as well as for a missing timeline, so callers need a
// single test before they change anything.
CTimeLine* Target(int argc, Args a, int count)
{
    if (!Need(argc, count)) return nullptr;
    return TimeLine_Get(I(a, 0));
}

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, TimeLine_Exists(I(args, 0)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetString(result, TimeLine_Name(I(args, 0)));
}
QS_BUILTIN(F_Add) { ScriptValue_SetReal(result, TimeLine_Add()); }
QS_BUILTIN(F_Delete)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    // Existence is tested first so that a missing timeline gives an error and 0, apart from a
    // deletion that TimeLine_Delete itself turns down, which gives only 0.
    if (!TimeLine_Exists(index)) {
        ReportRuntimeError("Trying to delete non-existing timeline.", false);
        return ScriptValue_SetReal(result, 0.0);
    }
    ScriptValue_SetReal(result, TimeLine_Delete(index) ? 1.0 : 0.0);
}
QS_BUILTIN(F_Clear)
{
    if (CTimeLine* t = Target(argc, args, 1)) t->Clear();
}
// Target is not used here because its null would hide the difference between a wrong count, which
// sets no result, and a missing timeline, which gives -1.
QS_BUILTIN(F_Size)
{
    if (!Need(argc, 1)) return;
    const CTimeLine* t = TimeLine_Get(I(args, 0));
    ScriptValue_SetReal(result, t ? t->GetMomentCount() : -1.0);
}
QS_BUILTIN(F_MaxMoment)
{
    if (!Need(argc, 1)) return;
    const CTimeLine* t = TimeLine_Get(I(args, 0));
    if (!t) return ScriptValue_SetReal(result, -1.0);
    const int32_t count = t->GetMomentCount();
    // Takes the last moment as the latest, which holds only while CTimeLine keeps its moments in
    // order of time. An empty timeline gives 0, the same as one whose last moment is at step 0;
    // timeline_size tells them apart.
    ScriptValue_SetReal(result, count > 0 ? t->GetMomentTime(count - 1) : 0.0);
}
QS_BUILTIN(F_MomentAddScript)
{
    CTimeLine* t = Target(argc, args, 3);
    if (!t) return;
    const int32_t step = I(args, 1), script = I(args, 2);
    // A step holds one moment: adding script 5 at step 30 and then script 8 at step 30 replaces
    // the script and adds no second moment.
    if (t->FindMoment(step) < 0)
        t->AddMoment(step, script);
    else
        t->SetMomentScript(step, script);
}
QS_BUILTIN(F_MomentClear)
{
    if (CTimeLine* t = Target(argc, args, 2)) t->DeleteMoment(I(args, 1));
}
QS_BUILTIN(F_MomentAdd)
{
    // The arguments are not even read; the call leaves a console line and changes no timeline.
    LogConsole->Output("timeline_moment_add :: deprecated function\n");
}

// F_GetName stands under two names. The counts must match those the routines pass to Need or
// Target.
const BuiltinRow kTimeline[] = {
    {"timeline_name", F_GetName, 1},
    {"timeline_exists", F_Exists, 1},
    {"timeline_get_name", F_GetName, 1},
    {"timeline_add", F_Add, 0},
    {"timeline_delete", F_Delete, 1},
    {"timeline_moment_clear", F_MomentClear, 2},
    {"timeline_clear", F_Clear, 1},
    {"timeline_moment_add", F_MomentAdd, 3},
    {"timeline_moment_add_script", F_MomentAddScript, 3},
    {"timeline_size", F_Size, 1},
    {"timeline_max_moment", F_MaxMoment, 1},
};
}  // namespace

void InitTimelineFunctions()
{
    CodeFunction_RegisterTable(kTimeline);
}
