// The object built-ins: argument checks around the objects table. A missing
// object gives -1 from the index getters, false from the flag getters, and
// no change from the setters.
#include "Function/Function_Object.h"

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "GameData/GameHeader.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"

namespace {
using Args = ScriptValue*;

// The bits of CGameObject::flags that the routines below test and change. They combine, so an
// object whose flags are 5 is both solid and persistent.
constexpr uint32_t kSolid = 1, kVisible = 2, kPersistent = 4, kCollisions = 16;

bool Need(int argc, int count) { return Arg_Need(argc, count, "object"); }
int I(Args a, int n) { return Arg_Int32(a, n); }

// Checks the argument count before it reads argument 0, so a short call never gets to the argument
// array here. Null stands for both too few arguments and no such object, and the callers treat the
// two alike.
CGameObject* Target(int argc, Args a, int count)
{
    if (!Need(argc, count)) return nullptr;
    return Object_Get(I(a, 0));
}

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Object_IsValid(I(args, 0)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetString(result, Object_NameOf(I(args, 0)));
}

// Writes -1 for a null target. A field that really holds -1 reads the same, so a depth of -1 can't
// be told from a missing object without object_exists.
template <typename Field>
void Index(ScriptValue* r, int argc, Args a, Field field)
{
    const CGameObject* o = Target(argc, a, 1);
    ScriptValue_SetReal(r, o ? field(o) : -1.0);
}
QS_BUILTIN(F_GetSprite)
{
    Index(result, argc, args, [](const CGameObject* o) { return double(o->sprite); });
}
QS_BUILTIN(F_GetDepth)
{
    Index(result, argc, args, [](const CGameObject* o) { return double(o->depth); });
}
QS_BUILTIN(F_GetParent)
{
    Index(result, argc, args, [](const CGameObject* o) { return double(o->parent); });
}
QS_BUILTIN(F_GetMask)
{
    Index(result, argc, args, [](const CGameObject* o) { return double(o->mask); });
}

void FlagOf(ScriptValue* r, int argc, Args a, uint32_t bit)
{
    const CGameObject* o = Target(argc, a, 1);
    ScriptValue_SetReal(r, o && (o->flags & bit) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetSolid) { FlagOf(result, argc, args, kSolid); }
QS_BUILTIN(F_GetVisible) { FlagOf(result, argc, args, kVisible); }
QS_BUILTIN(F_GetPersistent) { FlagOf(result, argc, args, kPersistent); }
// The physics mark is a member of its own and not a bit of flags, so FlagOf can't serve it.
QS_BUILTIN(F_GetPhysics)
{
    const CGameObject* o = Target(argc, args, 1);
    ScriptValue_SetReal(result, o && o->usesPhysics ? 1.0 : 0.0);
}

QS_BUILTIN(F_IsAncestor)
{
    const CGameObject* o = Target(argc, args, 2);
    ScriptValue_SetReal(result, o && o->HasAncestor(I(args, 1)) ? 1.0 : 0.0);
}

QS_BUILTIN(F_SetSprite)
{
    if (CGameObject* o = Target(argc, args, 2)) o->sprite = I(args, 1);
}
QS_BUILTIN(F_SetDepth)
{
    if (CGameObject* o = Target(argc, args, 2)) o->depth = I(args, 1);
}
QS_BUILTIN(F_SetMask)
{
    if (CGameObject* o = Target(argc, args, 2)) o->mask = I(args, 1);
}

// Changes one bit and leaves the others alone: from flags 5, turning kVisible on gives 7, and
// turning kSolid off gives 4.
void SetFlag(int argc, Args a, uint32_t bit)
{
    CGameObject* o = Target(argc, a, 2);
    if (!o) return;
    if (Arg_Bool(a, 1))
        o->flags |= bit;
    else
        o->flags &= ~bit;
}
QS_BUILTIN(F_SetSolid) { SetFlag(argc, args, kSolid); }
QS_BUILTIN(F_SetVisible) { SetFlag(argc, args, kVisible); }
QS_BUILTIN(F_SetPersistent) { SetFlag(argc, args, kPersistent); }
QS_BUILTIN(F_SetCollisions) { SetFlag(argc, args, kCollisions); }

QS_BUILTIN(F_SetParent)
{
    if (!Need(argc, 2)) return;
    const int32_t index = I(args, 0), parent = I(args, 1);
    CGameObject* o = Object_Get(index);
    // Naming an object as its own parent is ignored without a message, and so is a missing child.
    if (index == parent || !o) return;
    // A negative parent detaches the object. This comes before the parent lookup, so it never
    // counts as a non-existing parent.
    if (parent < 0) {
        o->SetParent(-1);
        Object_BuildEventLists();
        return;
    }
    CGameObject* p = Object_Get(parent);
    if (!p) return ReportRuntimeError("Setting a non-existing parent.", false);
    // Refuses a link that would close a loop: if object 3 already descends from object 2, giving 2
    // the parent 3 would make each an ancestor of the other, and a walk up the parents would not
    // end.
    if (p->HasAncestor(index)) return ReportRuntimeError("Creating a cycle in the parent relation.", false);
    o->SetParent(parent);
    Object_BuildEventLists();
}

QS_BUILTIN(F_Add) { ScriptValue_SetReal(result, Object_CreateEmpty()); }

QS_BUILTIN(F_Delete)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (!Object_IsValid(index)) {
        ReportRuntimeError("Trying to delete non-existing object.", false);
        return ScriptValue_SetReal(result, 0.0);
    }
    Object_Remove(index);
    ScriptValue_SetReal(result, 1.0);
}

// Only logs a line; none of the four arguments is read and the result is not written.
QS_BUILTIN(F_EventAdd)
{
    LogConsole->Output("object_event_add :: deprecated function\n");
}

// The event and its code stay; the per-event lists are rebuilt.
QS_BUILTIN(F_EventClear)
{
    CGameObject* o = Target(argc, args, 3);
    if (o && o->GetEvent(I(args, 1), I(args, 2))) Object_BuildEventLists();
}

// Rows of name, routine and argument count. They are split in three so that the depth pair can be
// left out between head and tail without changing the order of the rest.
const BuiltinRow kHead[] = {
    {"object_name", F_GetName, 1},       {"object_exists", F_Exists, 1},         {"object_get_name", F_GetName, 1},
    {"object_get_sprite", F_GetSprite, 1}, {"object_get_solid", F_GetSolid, 1}, {"object_get_visible", F_GetVisible, 1},
};
// Depth is an object setting only in games without layers.
const BuiltinRow kDepth[] = {
    {"object_get_depth", F_GetDepth, 1},
    {"object_set_depth", F_SetDepth, 2},
};
const BuiltinRow kTail[] = {
    {"object_get_persistent", F_GetPersistent, 1},
    {"object_get_mask", F_GetMask, 1},
    {"object_get_parent", F_GetParent, 1},
    {"object_get_physics", F_GetPhysics, 1},
    {"object_is_ancestor", F_IsAncestor, 2},
    {"object_set_sprite", F_SetSprite, 2},
    {"object_set_solid", F_SetSolid, 2},
    {"object_set_visible", F_SetVisible, 2},
    {"object_set_persistent", F_SetPersistent, 2},
    {"object_set_mask", F_SetMask, 2},
    {"object_set_parent", F_SetParent, 2},
    {"object_set_collisions", F_SetCollisions, 2},
    {"object_add", F_Add, 0},
    {"object_delete", F_Delete, 1},
    {"object_event_clear", F_EventClear, 3},
    {"object_event_add", F_EventAdd, 4},
};
}  // namespace

void InitObjectFunctions()
{
    CodeFunction_RegisterTable(kHead);
    // LayerMode is read once, here, so it must have its final value before this runs; a later
    // change neither adds nor removes the depth pair.
    if (!LayerMode)
        CodeFunction_RegisterTable(kDepth);
    CodeFunction_RegisterTable(kTail);
}
