// The instance built-ins of the instance and motion group: creation, copy,
// change, destruction, counting and finding, activation.
#include "Code/Code_Arguments.h"
#include "Code/Code_Value.h"
#include "Function/Function_Game.h"
#include "GameData/GameHeader.h"
#include "World/Instance.h"
#include "World/Instance_Destroy.h"
#include "World/World_CommandInstance.h"

namespace {
// The instance's id; in object mode the instance itself as an object value.
void SetId(ScriptValue* result, CInstance* instance, double none)
{
    // A null instance takes the real-number path in both modes, so a script can compare a failed
    // result with a number. For example, a failed layer creation in object mode still gives the
    // real -4, not an object value.
    if (!instance || !ObjectMode) {
        ScriptValue_SetReal(result, instance ? instance->id : none);
        return;
    }
    // Must come before obj is overwritten: a payload the result still owns could no longer be
    // reached for release afterwards.
    if (result->MayOwn()) ScriptValue_FreePayload(result);
    // The value points at the instance itself; nothing is copied, so changes made through it reach
    // the live instance.
    result->obj = instance;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}
}  // namespace

// Scripts pass x, y, object, whereas Instance_Create wants the object first.
QS_BUILTIN(F_InstanceCreate)
{
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1);
    SetId(result, Instance_Create(Arg_Int32(args, 2), x, y), -1);
}

QS_BUILTIN(F_InstanceCreateDepth)
{
    // Separate statements fix the order in which the arguments are converted; C++ leaves that
    // order open inside a single call.
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1);
    const int32_t depth = Arg_Int32(args, 2);
    SetId(result, Instance_CreateDepth(Arg_Int32(args, 3), x, y, depth), -1);
}

QS_BUILTIN(F_InstanceCreateLayer)
{
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1);
    const int32_t object = Arg_Int32(args, 3);
    // The kind of the third argument picks the lookup: a string such as "Walls" is taken as a
    // layer name, and anything else is converted to an integer layer id.
    CInstance* created = args[2].Kind() == VALUE_STRING ? Instance_CreateOnLayerName(object, x, y, Arg_String(args, 2))
                                                        : Instance_CreateOnLayerId(object, x, y, Arg_Int32(args, 2));
    SetId(result, created, -4);
}

QS_BUILTIN(F_InstanceCopy)
{
    SetId(result, Instance_Copy(self, Arg_Bool(args, 0)), -4);
}

QS_BUILTIN(F_InstanceChange)
{
    const int32_t object = Arg_Int32(args, 0);
    Instance_Change(self, object, Arg_Bool(args, 1));
}

QS_BUILTIN(F_InstanceDestroy)
{
    // Without arguments the target is -1, the calling instance. One argument replaces the target
    // and keeps events on; a second one decides about the events.
    const int32_t target = argc > 0 ? Arg_Int32(args, 0) : -1;
    const bool runEvents = argc > 1 ? Arg_Bool(args, 1) : true;
    Instance_DestroyByTarget(self, other, target, runEvents);
}

QS_BUILTIN(F_PositionDestroy)
{
    Instance_DestroyAtPoint(Arg_Float(args, 0), Arg_Float(args, 1));
}

QS_BUILTIN(F_PositionChange)
{
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1);
    const int32_t object = Arg_Int32(args, 2);
    Instance_ChangeAtPoint(x, y, object, Arg_Bool(args, 3));
}

QS_BUILTIN(F_InstanceExists)
{
    ScriptValue_SetReal(result, Instance_AnyActive(self, other, Arg_Int32(args, 0)) ? 1.0 : 0.0);
}

QS_BUILTIN(F_InstanceNumber)
{
    const int32_t target = Arg_Int32(args, 0);
    // Instance_Count receives neither self nor other, so these two targets have to be answered
    // here.
    if (target == -1 || target == -2) {
        const CInstance* instance = target == -1 ? self : other;
        // The count for a single instance is 1 or 0: a null one, one that is marked and one that
        // is deactivated each count as 0.
        ScriptValue_SetReal(result, instance && !instance->m_marked && !instance->m_deactivated ? 1.0 : 0.0);
        return;
    }
    ScriptValue_SetReal(result, Instance_Count(target));
}

QS_BUILTIN(F_InstanceFind)
{
    const int32_t target = Arg_Int32(args, 0);
    // Goes through SetId, so object mode yields the instance itself, unlike F_InstanceIdGet, which
    // writes a plain real in both modes.
    SetId(result, Instance_FindNth(self, other, target, Arg_Int32(args, 1)), -4);
}

QS_BUILTIN(F_InstanceIdGet)
{
    ScriptValue_SetReal(result, Instance_IdAt(Arg_Int32(args, 0)));
}

QS_BUILTIN(F_InstanceSprite)
{
    Instance_SetSprite(self, Arg_Int32(args, 0));
}

QS_BUILTIN(F_InstanceDeactivateAll)
{
    Instance_DeactivateAll(self, Arg_Bool(args, 0));
}

QS_BUILTIN(F_InstanceDeactivateObject)
{
    Instance_DeactivateObject(self, other, Arg_Int32(args, 0));
}

QS_BUILTIN(F_InstanceDeactivateRegion)
{
    const float left = Arg_Float(args, 0), top = Arg_Float(args, 1), width = Arg_Float(args, 2), height = Arg_Float(args, 3);
    const bool inside = Arg_Bool(args, 4);
    // Deactivation is given self along with the region, while F_InstanceActivateRegion passes the
    // region alone.
    Instance_DeactivateRegion(self, left, top, width, height, inside, Arg_Bool(args, 5));
}

QS_BUILTIN(F_InstanceActivateAll) { Instance_ActivateAll(); }

QS_BUILTIN(F_InstanceActivateObject)
{
    Instance_ActivateObject(self, other, Arg_Int32(args, 0));
}

QS_BUILTIN(F_InstanceActivateRegion)
{
    const float left = Arg_Float(args, 0), top = Arg_Float(args, 1), width = Arg_Float(args, 2), height = Arg_Float(args, 3);
    Instance_ActivateRegion(left, top, width, height, Arg_Bool(args, 4));
}
