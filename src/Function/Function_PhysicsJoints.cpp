// The physics joint built-ins: the nine creators between two instances'
// bodies, and the motor, value and delete operations on joint ids.
#include <cstdio>
#include <cstring>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_Physics.h"
#include "Physics/PhysicsJoint.h"
#include "Physics/PhysicsWorld.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/WithIterator.h"

namespace {
// Lets scripts join two physics bodies and then work on the joint by its id. A creator call turns
// its first two arguments into instances, takes each one's body and the current world, and hands
// them with the remaining arguments to the world, whose return value becomes the script's result.
// Later calls pass that id back to look up the joint's record, or to have the world delete it. No
// state is kept here: the world and the records are fetched anew on each call. Failures are
// reported and the routine then returns, so lookups that can fail are tested before use.
void Real(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

void NoWorld() { ReportRuntimeError("The current room does not have a physics world representation", false); }

// -1 self, -2 other, an id of 100000 or more that instance, else the first
// instance of that object that a target built-in finds; null after "Unable
// to find instance: %d".
CInstance* Resolve(CInstance* self, CInstance* other, int32_t value)
{
    // Starts null so that a value matching no branch, such as -5, ends in the same message as a
    // failed lookup. The boundary matters: 99999 is still treated as an object index, 100000 as an
    // instance id.
    CInstance* found = nullptr;
    if (value == -1) {
        found = self;
    } else if (value == -2) {
        found = other;
    } else if (value >= 100000) {
        found = Instance_Find(value);
    } else if (value >= 0) {
        WithIterator it;
        // Only the iterator's first instance is used, so naming an object with many instances
        // joins just that one.
        it.Init(value, self, other, false);
        found = it.Current();
    }
    if (!found) {
        char text[256];
        std::snprintf(text, sizeof text, "Unable to find instance: %d", value);
        ReportRuntimeError(text, false);
    }
    // May still be null after the report, so callers must test it.
    return found;
}

// The two instances' bodies and the world, or false after the message.
bool Bodies(CInstance* self, CInstance* other, ScriptValue* args, const char* name, PhysicsBody** a, PhysicsBody** b,
            PhysicsWorld** world)
{
    CInstance* first = Resolve(self, other, Arg_Int32(args, 0));
    // The second instance is looked up only once the first is found, so a call with two bad
    // targets gives one message, not two.
    CInstance* second = first ? Resolve(self, other, Arg_Int32(args, 1)) : nullptr;
    if (!first || !second) return false;
    *world = Physics_CurrentWorld();
    // A missing body is blamed on the instance only while a world exists. Without a world the room
    // is named as the cause instead.
    if (!first->Extra().physicsBody || !second->Extra().physicsBody) {
        if (*world) {
            char text[256];
            std::snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
            ReportRuntimeError(text, false);
        } else {
            NoWorld();
        }
        return false;
    }
    // Both instances can hold a body while there is no current world, so the world needs its own
    // test before a creator calls through it. The body outputs are written only past this point.
    if (!*world) {
        NoWorld();
        return false;
    }
    *a = first->Extra().physicsBody;
    *b = second->Extra().physicsBody;
    return true;
}

// Writes -1 first, so each early return leaves that as the result. The call text is pasted after
// "world->" and relies on the locals a, b and args, so those names must stay as they are.
#define JOINT_CREATOR(routine, count, name, call)                                                       \
    QS_BUILTIN(routine)                                                                                 \
    {                                                                                                   \
        Real(result, -1);                                                                               \
        if (!Arg_Need(argc, count, name)) return;                                                       \
        PhysicsBody *a = nullptr, *b = nullptr;                                                         \
        PhysicsWorld* world = nullptr;                                                                  \
        if (!Bodies(self, other, args, name, &a, &b, &world)) return;                                   \
        Real(result, world->call);                                                                      \
    }

// Shorthands for the creators' argument lists, needed only while the JOINT_CREATOR lines are
// expanded and undefined right after them.
#define F(n) Arg_Float(args, n)
#define B(n) Arg_Bool(args, n)
// Arguments 0 and 1 are the instances, so the rest start at index 2 and the last index is the
// count minus one: distance takes 7 and ends at B(6), prismatic takes 13 and ends at B(12).
JOINT_CREATOR(F_Distance, 7, "physics_joint_distance_create",
              CreateDistanceJoint(a, b, F(2), F(3), F(4), F(5), B(6)))
JOINT_CREATOR(F_Rope, 8, "physics_rope_distance_create",
              CreateRopeJoint(a, b, F(2), F(3), F(4), F(5), F(6), B(7)))
JOINT_CREATOR(F_Revolute, 11, "physics_joint_revolute_create",
              CreateRevoluteJoint(a, b, F(2), F(3), F(4), F(5), B(6), F(7), F(8), B(9), B(10)))
JOINT_CREATOR(F_Prismatic, 13, "physics_joint_prismatic_create",
              CreatePrismaticJoint(a, b, F(2), F(3), F(4), F(5), F(6), F(7), B(8), F(9), F(10), B(11), B(12)))
JOINT_CREATOR(F_Pulley, 12, "physics_joint_pulley_create",
              CreatePulleyJoint(a, b, F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), B(11)))
JOINT_CREATOR(F_Wheel, 12, "physics_joint_wheel_create",
              CreateWheelJoint(a, b, F(2), F(3), F(4), F(5), B(6), F(7), F(8), F(9), F(10), B(11)))
JOINT_CREATOR(F_Weld, 8, "physics_joint_weld_create", CreateWeldJoint(a, b, F(2), F(3), F(4), F(5), F(6), B(7)))
JOINT_CREATOR(F_Friction, 7, "physics_joint_friction_create",
              CreateFrictionJoint(a, b, F(2), F(3), F(4), F(5), B(6)))
#undef F
#undef B

PhysicsJointRecord* Joint(int32_t id)
{
    PhysicsJointRecord* record = PhysicsJoint_Find(id);
    // The message does not end the routine, so callers check for null before using the record.
    if (!record) ReportRuntimeError("A joint does not exist", false);
    return record;
}

QS_BUILTIN(F_Gear)
{
    // Written out instead of using JOINT_CREATOR because two existing joints must be looked up
    // between finding the bodies and creating the gear. An unknown joint leaves the result at -1.
    Real(result, -1);
    if (!Arg_Need(argc, 5, "physics_joint_gear_create")) return;
    PhysicsBody *a = nullptr, *b = nullptr;
    PhysicsWorld* world = nullptr;
    if (!Bodies(self, other, args, "physics_joint_gear_create", &a, &b, &world)) return;
    const PhysicsJointRecord* first = Joint(Arg_Int32(args, 2));
    // Skipped when the first joint is unknown, so a single message is given.
    const PhysicsJointRecord* second = first ? Joint(Arg_Int32(args, 3)) : nullptr;
    if (!first || !second) return;
    Real(result, world->CreateGearJoint(a, b, first, second, Arg_Float(args, 4)));
}

QS_BUILTIN(F_EnableMotor)
{
    if (!Arg_Need(argc, 2, "physics_joint_enable_motor")) return;
    if (PhysicsJointRecord* record = Joint(Arg_Int32(args, 0))) PhysicsJoint_EnableMotor(record, Arg_Bool(args, 1));
}

QS_BUILTIN(F_GetValue)
{
    if (!Arg_Need(argc, 2, "physics_joint_get_value")) return;
    if (const PhysicsJointRecord* record = Joint(Arg_Int32(args, 0)))
        Real(result, PhysicsJoint_GetValue(record, Arg_Int32(args, 1)));
}

QS_BUILTIN(F_SetValue)
{
    if (!Arg_Need(argc, 3, "physics_joint_set_value")) return;
    if (PhysicsJointRecord* record = Joint(Arg_Int32(args, 0)))
        PhysicsJoint_SetValue(record, Arg_Int32(args, 1), Arg_Float(args, 2));
}

QS_BUILTIN(F_Delete)
{
    if (!Arg_Need(argc, 1, "physics_joint_delete")) return;
    PhysicsWorld* world = Physics_CurrentWorld();
    if (!world) {
        NoWorld();
        return;
    }
    // The id goes straight to the world without passing through Joint, so this routine itself
    // gives no message for an unknown id.
    world->DeleteJoint(Arg_Int32(args, 0));
}
}  // namespace

void InitPhysicsJointFunctions()
{
    // The routines above are private to this file, so a row here is what makes one reachable. The
    // third column repeats the count each routine checks; change both together.
    static const BuiltinRow kFunctions[] = {
        {"physics_joint_distance_create", F_Distance, 7, 1},
        {"physics_joint_rope_create", F_Rope, 8, 1},
        {"physics_joint_revolute_create", F_Revolute, 11, 1},
        {"physics_joint_prismatic_create", F_Prismatic, 13, 1},
        {"physics_joint_pulley_create", F_Pulley, 12, 1},
        {"physics_joint_wheel_create", F_Wheel, 12, 1},
        {"physics_joint_gear_create", F_Gear, 5, 1},
        {"physics_joint_weld_create", F_Weld, 8, 1},
        {"physics_joint_friction_create", F_Friction, 7, 0},
        {"physics_joint_enable_motor", F_EnableMotor, 2, 1},
        {"physics_joint_get_value", F_GetValue, 2, 1},
        {"physics_joint_set_value", F_SetValue, 3, 1},
        {"physics_joint_delete", F_Delete, 1, 1},
    };
    CodeFunction_RegisterTable(kFunctions);
}
