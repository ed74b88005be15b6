// The movement, place, position and collision built-ins of the instance and
// motion group.
#include "Code/Code_Arguments.h"
#include "Code/Code_Value.h"
#include "Function/Function_Game.h"
#include "World/Instance.h"
#include "World/World_Command.h"

namespace {
// A double, so that choosing between it and an id gives the real that the result needs.
constexpr double kNoInstance = -4;

// Writes the id as a real whatever the mode, unlike the creation built-ins, which can hand out an
// object value.
void SetInstance(ScriptValue* result, const CInstance* instance)
{
    ScriptValue_SetReal(result, instance ? instance->id : kNoInstance);
}

void SetFlag(ScriptValue* result, bool flag) { ScriptValue_SetReal(result, flag ? 1.0 : 0.0); }

// -1 and -2 name self and other by id; -2 stays when there is no other.
int32_t MeetingTarget(int32_t target, CInstance* self, CInstance* other)
{
    // Without a self the target stays -1. With a self whose id is 100001, for example, -1 becomes
    // 100001, and a target of 5 passes through untouched.
    if (target == -1 && self) return self->id;
    if (target == -2 && other) return other->id;
    return target;
}
}  // namespace

QS_BUILTIN(F_MoveRandom)
{
    Move_Random(self, Arg_Int32(args, 0), Arg_Int32(args, 1));
}

QS_BUILTIN(F_PlaceFree)
{
    SetFlag(result, Place_Free(self, Arg_Float(args, 0), Arg_Float(args, 1)));
}

QS_BUILTIN(F_PlaceEmpty)
{
    SetFlag(result, Place_Empty(self, Arg_Float(args, 0), Arg_Float(args, 1)));
}

QS_BUILTIN(F_PlaceMeeting)
{
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1);
    // Instance_Place is handed self but not other, so -2 has to be turned into an id beforehand.
    const int32_t target = MeetingTarget(Arg_Int32(args, 2), self, other);
    // The target -4 means no instance and is answered with 0 before any search. A script can thus
    // pass on the result of a failed query unchecked.
    SetFlag(result, target != -4 && Instance_Place(self, x, y, target) != nullptr);
}

QS_BUILTIN(F_PlaceSnapped)
{
    SetFlag(result, Place_Snapped(self, Arg_Real(args, 0), Arg_Real(args, 1)));
}

QS_BUILTIN(F_MoveSnap)
{
    Move_Snap(self, Arg_Float(args, 0), Arg_Float(args, 1));
}

QS_BUILTIN(F_MoveTowardsPoint)
{
    Move_TowardsPoint(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}

QS_BUILTIN(F_MoveContact)
{
    const float direction = Arg_Float(args, 0);
    // The position is read through self on the next line, so a call without an instance has to
    // stop here.
    if (!self) return;
    // The current position decides the direction of work: if it is free, the instance moves until
    // it touches something; if it is already blocked, it moves until it is clear. Both calls pass
    // -1 where move_contact_solid and move_outside_solid pass their second script argument, and
    // false to consider solid instances only.
    if (Place_Free(self, self->x, self->y))
        Move_Contact(self, direction, -1, false);
    else
        Move_Outside(self, direction, -1, false);
}

QS_BUILTIN(F_MoveContactSolid)
{
    // The final false limits the test to solid instances; F_MoveContactAll differs only in passing
    // true.
    Move_Contact(self, Arg_Float(args, 0), Arg_Float(args, 1), false);
}

QS_BUILTIN(F_MoveContactAll)
{
    Move_Contact(self, Arg_Float(args, 0), Arg_Float(args, 1), true);
}

QS_BUILTIN(F_MoveOutsideSolid)
{
    Move_Outside(self, Arg_Float(args, 0), Arg_Float(args, 1), false);
}

QS_BUILTIN(F_MoveOutsideAll)
{
    Move_Outside(self, Arg_Float(args, 0), Arg_Float(args, 1), true);
}

QS_BUILTIN(F_MoveBounceSolid)
{
    // The script's flag comes first; the trailing false selects solid instances, where
    // F_MoveBounceAll passes true.
    Move_Bounce(self, Arg_Bool(args, 0), false);
}

QS_BUILTIN(F_MoveBounceAll)
{
    Move_Bounce(self, Arg_Bool(args, 0), true);
}

QS_BUILTIN(F_MoveWrap)
{
    Move_Wrap(self, Arg_Bool(args, 0), Arg_Bool(args, 1), Arg_Float(args, 2));
}

QS_BUILTIN(F_DistanceToPoint)
{
    // Uses Arg_Real where most movement built-ins use Arg_Float, as F_PlaceSnapped does.
    ScriptValue_SetReal(result, Distance_ToPoint(self, Arg_Real(args, 0), Arg_Real(args, 1)));
}

QS_BUILTIN(F_DistanceToObject)
{
    ScriptValue_SetReal(result, Distance_ToObject(self, other, Arg_Int32(args, 0)));
}

QS_BUILTIN(F_CollisionPoint)
{
    // The object follows the coordinates, and two flags follow the object; the other collision
    // built-ins keep this order with more coordinates in front.
    SetInstance(result, Collision_FindAtPoint(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Int32(args, 2),
                                              Arg_Bool(args, 3), Arg_Bool(args, 4)));
}

QS_BUILTIN(F_CollisionRectangle)
{
    SetInstance(result, Collision_FindInRectangle(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                                  Arg_Float(args, 3), Arg_Int32(args, 4), Arg_Bool(args, 5), Arg_Bool(args, 6)));
}

QS_BUILTIN(F_CollisionCircle)
{
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1), r = Arg_Float(args, 2);
    // A circle is searched as an ellipse given by its bounding box. Centre 50, 40 with radius 10
    // becomes the box from 40, 30 to 60, 50. The radius fills one place instead of two, so the
    // object is at index 3 and not at 4 as for the ellipse.
    SetInstance(result, Collision_FindInEllipse(self, x - r, y - r, x + r, y + r, Arg_Int32(args, 3), Arg_Bool(args, 4),
                                                Arg_Bool(args, 5)));
}

QS_BUILTIN(F_CollisionEllipse)
{
    SetInstance(result, Collision_FindInEllipse(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                                Arg_Float(args, 3), Arg_Int32(args, 4), Arg_Bool(args, 5), Arg_Bool(args, 6)));
}

QS_BUILTIN(F_CollisionLine)
{
    SetInstance(result, Collision_FindOnLine(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                             Arg_Float(args, 3), Arg_Int32(args, 4), Arg_Bool(args, 5), Arg_Bool(args, 6)));
}

QS_BUILTIN(F_InstancePosition)
{
    // Needs no self, since the test concerns a point in the room; the target is passed on without
    // MeetingTarget.
    SetInstance(result, Instance_Position(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_InstanceNearest)
{
    SetInstance(result, Instance_Nearest(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_InstanceFurthest)
{
    SetInstance(result, Instance_Furthest(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_InstancePlace)
{
    // Runs the same search as F_PlaceMeeting but gives the id found, and it hands the target over
    // as the script wrote it.
    SetInstance(result, Instance_Place(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_PositionEmpty)
{
    // The target -3 covers every instance, so the position is empty exactly when this search finds
    // none.
    SetFlag(result, Instance_Position(Arg_Float(args, 0), Arg_Float(args, 1), -3) == nullptr);
}

QS_BUILTIN(F_PositionMeeting)
{
    const float x = Arg_Float(args, 0), y = Arg_Float(args, 1);
    // Instance_PositionMeeting receives neither self nor other, so -1 and -2 are replaced by ids
    // first.
    SetFlag(result, Instance_PositionMeeting(x, y, MeetingTarget(Arg_Int32(args, 2), self, other)));
}
