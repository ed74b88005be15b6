// The physics built-ins of the world, fixture templates, binding and the
// calling instance's body.
#include <cmath>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/Timing.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_Physics.h"
#include "GameData/GameHeader.h"
#include "Physics/PhysicsFixture.h"
#include "Physics/PhysicsWorld.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "World/Room_Physics.h"
#include "World/WithIterator.h"

namespace {
// Turns the degrees of game code into radians in F_TestOverlap.
constexpr float kPi = 3.1415927f;

void Real(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// Gives the current room's world or reports that there is none. Callers must stop on null, since
// the report doesn't leave the routine for them.
PhysicsWorld* NeedWorld()
{
    PhysicsWorld* world = Physics_CurrentWorld();
    if (!world) ReportRuntimeError("The current room does not have a physics world representation", false);
    return world;
}

// The world settings need a room first, then its world.
PhysicsWorld* NeedRoomWorld()
{
    // Physics_CurrentWorld gives null for a missing room as well; testing the room first lets the
    // message say which of the two is absent.
    if (!Run_Room) {
        ReportRuntimeError("No room is available to create a physics world for", false);
        return nullptr;
    }
    return NeedWorld();
}

PhysicsBody* NeedBody(CInstance* self)
{
    PhysicsBody* body = self ? self->Extra().physicsBody : nullptr;
    // An instance counts as having no physics in three cases beyond a null self: no record, a
    // record without a world, or a record whose inner body is null. Code that gets a pointer from
    // here can use all of them without testing again.
    if (!body || !body->world || !body->body) {
        ReportRuntimeError("The instance does not have an associated physics representation", false);
        return nullptr;
    }
    return body;
}

// Takes the fixture id from argument 0, so it fits only routines that have it there, and only
// after their count check. An id that isn't found is reported and gives null.
PhysicsFixture* NeedFixture(ScriptValue* args)
{
    PhysicsFixture* fixture = PhysicsFixture_Find(Arg_Int32(args, 0));
    if (!fixture) ReportRuntimeError("The physics fixture does not exist", false);
    return fixture;
}

// The update rate for a new or reset world: the game's frame rate in layer mode, else the room's
// own speed. The cast drops the fraction, so 59.94 becomes 59.
int32_t UpdateSpeed(const CGameRoom* room)
{
    return LayerMode ? static_cast<int32_t>(GameFrameTimer.GetFPS()) : room->speed;
}

// ---- world

QS_BUILTIN(F_WorldCreate)
{
    if (!Arg_Need(argc, 1, "physics_world_create")) return;
    if (!Run_Room) {
        ReportRuntimeError("No room is available to create a physics world for", false);
        return;
    }
    // The scale is the factor from room units to world units. With 0.1, a circle radius of 50
    // reaches the fixture as 5, and F_DrawDebug goes back with 1 / 0.1 = 10.
    const float scale = Arg_Float(args, 0);
    // The isfinite test is needed beside the comparison, because NaN <= 0 is false and would pass.
    // A refused scale leaves any existing world as it was and gives no message.
    if (!std::isfinite(scale) || scale <= 0.0f) return;  // every conversion divides by it
    // A second call keeps the world and resets just its scale and update speed, so pointers to it
    // stay valid and gravity, iterations and the pause flag are not touched here. Sizes that were
    // converted earlier are not converted again by this routine.
    if (PhysicsWorld* world = Run_Room->physics) {
        world->scale = scale;
        world->updateSpeed = UpdateSpeed(Run_Room);
        return;
    }
    // From here on Physics_CurrentWorld finds the world through the room, which is what the other
    // built-ins depend on; until then they report that it is missing.
    Run_Room->physics = new PhysicsWorld(scale, UpdateSpeed(Run_Room));
}

QS_BUILTIN(F_WorldGravity)
{
    if (!Arg_Need(argc, 2, "physics_world_gravity")) return;
    // Gravity is passed on without the scale, unlike the sizes and positions further down.
    if (PhysicsWorld* world = NeedRoomWorld()) world->SetGravity(Arg_Float(args, 0), Arg_Float(args, 1));
}

QS_BUILTIN(F_WorldUpdateSpeed)
{
    if (!Arg_Need(argc, 1, "physics_world_update_speed")) return;
    // Replaces the rate that F_WorldCreate worked out. Calling physics_world_create again puts the
    // worked-out rate back, so the order of the two calls matters.
    if (PhysicsWorld* world = NeedRoomWorld()) world->updateSpeed = Arg_Int32(args, 0);
}

QS_BUILTIN(F_WorldUpdateIterations)
{
    if (!Arg_Need(argc, 1, "physics_world_update_iterations")) return;
    PhysicsWorld* world = NeedRoomWorld();
    if (!world) return;
    world->iterations = Arg_UInt32(args, 0);
    // The number is stored first and cut afterwards, so the log line can show what was asked for.
    // When the routine ends, the world holds at most kMaxIterations.
    if (world->iterations > PhysicsWorld::kMaxIterations) {
        LogConsole->Output("physics_world_update_iterations: %u iterations are cut to %u\n", world->iterations,
                           PhysicsWorld::kMaxIterations);
        world->iterations = PhysicsWorld::kMaxIterations;
    }
}

QS_BUILTIN(F_WorldDrawDebug)
{
    if (!Arg_Need(argc, 1, "physics_world_draw_debug")) return;
    // Uses NeedWorld and not NeedRoomWorld, so a missing room is reported here as a missing world.
    if (PhysicsWorld* world = NeedWorld()) world->DrawDebug(Arg_UInt32(args, 0));
}

QS_BUILTIN(F_PauseEnable)
{
    if (!Arg_Need(argc, 1, "physics_pause_enable")) return;
    // Looks the world up without NeedWorld because its message carries the name of the built-in.
    // The routine just sets a flag on the world and stops nothing by itself.
    PhysicsWorld* world = Physics_CurrentWorld();
    if (!world) {
        ReportRuntimeError("physics_pause_enable() The current room does not have a physics world representation",
                           false);
        return;
    }
    world->paused = Arg_Bool(args, 0);
}

// ---- fixture templates

QS_BUILTIN(F_FixtureCreate) { Real(result, PhysicsFixture_Create()->id); }

// Makes a routine that checks the count, finds the fixture and then runs the statement with f and
// args in scope. The statement is a macro argument, so a comma in it must stand inside
// parentheses. A failed check ends the routine before the fixture is touched, and the result is
// not written in any case.
#define FIXTURE_SETTER(routine, count, name, statement) \
    QS_BUILTIN(routine)                                    \
    {                                                   \
        if (!Arg_Need(argc, count, name)) return;       \
        PhysicsFixture* f = NeedFixture(args);          \
        if (!f) return;                                 \
        statement;                                      \
    }
// Takes the fixture id alone and can only turn the setting on. Among the rows that follow, the
// collision group keeps the low 16 bits as a signed number: -1 stays -1, and 70000 becomes 4464.
FIXTURE_SETTER(F_FixtureKinematic, 1, "physics_fixture_set_kinematic", f->kinematic = true)
FIXTURE_SETTER(F_FixtureAwake, 2, "physics_fixture_set_awake", f->awake = Arg_Bool(args, 1))
FIXTURE_SETTER(F_FixtureDensity, 2, "physics_fixture_set_density", f->density = Arg_Float(args, 1))
FIXTURE_SETTER(F_FixtureRestitution, 2, "physics_fixture_set_restitution", f->restitution = Arg_Float(args, 1))
FIXTURE_SETTER(F_FixtureFriction, 2, "physics_fixture_set_friction", f->friction = Arg_Float(args, 1))
FIXTURE_SETTER(F_FixtureGroup, 2, "physics_fixture_set_collision_group",
               f->collisionGroup = static_cast<int16_t>(Arg_Int32(args, 1) & 0xFFFF))
FIXTURE_SETTER(F_FixtureSensor, 2, "physics_fixture_set_sensor", f->sensor = Arg_Bool(args, 1))
FIXTURE_SETTER(F_FixtureLinearDamping, 2, "physics_fixture_set_linear_damping", f->linearDamping = Arg_Float(args, 1))
FIXTURE_SETTER(F_FixtureAngularDamping, 2, "physics_fixture_set_angular_damping",
               f->angularDamping = Arg_Float(args, 1))
FIXTURE_SETTER(F_FixturePolygon, 1, "physics_fixture_set_polygon_shape", f->SetPolygonShape())
FIXTURE_SETTER(F_FixtureChain, 2, "physics_fixture_set_chain_shape", f->SetChainShape(Arg_Bool(args, 1)))

// The scaled shape setters need the world's scale, asked for after the fixture.
#define SCALED_SETTER(routine, count, name, statement) \
    QS_BUILTIN(routine)                                   \
    {                                                  \
        if (!Arg_Need(argc, count, name)) return;      \
        PhysicsFixture* f = NeedFixture(args);         \
        if (!f) return;                                \
        PhysicsWorld* world = NeedWorld();             \
        if (!world) return;                            \
        const float s = world->scale;                  \
        statement;                                     \
    }
SCALED_SETTER(F_FixtureCircle, 2, "physics_fixture_set_circle_shape", f->SetCircleShape(Arg_Float(args, 1) * s))
SCALED_SETTER(F_FixtureBox, 3, "physics_fixture_set_box_shape",
              f->SetBoxShape(Arg_Float(args, 1) * s, Arg_Float(args, 2) * s))
SCALED_SETTER(F_FixtureEdge, 5, "physics_fixture_set_edge_shape",
              f->SetEdgeShape(Arg_Float(args, 1) * s, Arg_Float(args, 2) * s, Arg_Float(args, 3) * s,
                              Arg_Float(args, 4) * s))
SCALED_SETTER(F_FixtureAddPoint, 3, "physics_fixture_add_point",
              if (!f->AddPoint(Arg_Float(args, 1) * s, Arg_Float(args, 2) * s)) ReportRuntimeError(
                  "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points",
                  false))

QS_BUILTIN(F_FixtureDelete)
{
    // Goes straight to PhysicsFixture_Delete without NeedFixture, so this routine gives no message
    // of its own about an id that isn't there. It needs no room or world either.
    if (Arg_Need(argc, 1, "physics_fixture_delete")) PhysicsFixture_Delete(Arg_Int32(args, 0));
}

// ---- binding

// Instances a target addresses (none marked for destruction or deactivated).
template <typename Visit>
void ForTarget(int32_t target, CInstance* self, CInstance* other, Visit visit)
{
    WithIterator it;
    // The target is resolved against self and other, so what those two are decides whom a relative
    // target means. If it addresses nothing, visit is not called and the result that the caller
    // set beforehand stands.
    it.Init(target, self, other, false);
    while (CInstance* instance = it.Current()) {
        visit(instance);
        it.Advance();
    }
}

// Binds one fixture template to each instance of the target. The fixture is looked up before the
// world, so with both missing only the fixture is reported.
void Bind(ScriptValue* result, CInstance* self, ScriptValue* args, float offsetX, float offsetY)
{
    // Set before the checks, so a missing fixture, a missing world and a target without instances
    // all give -1.
    Real(result, -1);
    PhysicsFixture* fixture = NeedFixture(args);
    if (!fixture) return;
    PhysicsWorld* world = Physics_CurrentWorld();
    if (!world) {
        ReportRuntimeError("Cannot bind a fixture if no physics world exists for the current room", false);
        return;
    }
    // The calling instance is both self and other here.
    ForTarget(Arg_Int32(args, 1), self, self, [&](CInstance* instance) {
        // Each visit overwrites the result. With three instances all three are bound, but game
        // code receives only the value from the last one.
        Real(result, Instance_BindPhysicsFixture(instance, world, fixture, offsetX, offsetY));
    });
}

QS_BUILTIN(F_FixtureBind)
{
    // With too few arguments Bind isn't reached, so the result is left unwritten and not set to
    // -1.
    if (Arg_Need(argc, 2, "physics_fixture_bind")) Bind(result, self, args, 0, 0);
}

QS_BUILTIN(F_FixtureBindExt)
{
    // The offsets are handed on without the scale; this routine leaves them in the units in which
    // game code gave them.
    if (Arg_Need(argc, 4, "physics_fixture_bind_ext")) Bind(result, self, args, Arg_Float(args, 2), Arg_Float(args, 3));
}

QS_BUILTIN(F_RemoveFixture)
{
    // Stands when the arguments are too few, when there is no world, and when no addressed
    // instance has a physics body.
    Real(result, -1);
    if (!Arg_Need(argc, 2, "physics_remove_fixture")) return;
    // The world is required but not used any further; the removal goes through each instance's
    // body.
    if (!Physics_CurrentWorld()) {
        ReportRuntimeError("Cannot bind a fixture if no physics world exists for the current room", false);
        return;
    }
    // The order is the reverse of binding: the target comes first here and the binding id second,
    // while physics_fixture_bind has the fixture first and the target second.
    const int32_t binding = Arg_Int32(args, 1);
    ForTarget(Arg_Int32(args, 0), self, other, [&](CInstance* instance) {
        // Instances without a body are passed over and leave the result alone. Of the others the
        // last one decides: if the first had the binding and the second did not, it is removed
        // from the first and the result is 0.
        if (PhysicsBody* body = instance->Extra().physicsBody) Real(result, body->RemoveFixture(binding) ? 1 : 0);
    });
}

// ---- the calling instance's body

#define BODY_FORCE(routine, count, name, statement)   \
    QS_BUILTIN(routine)                                  \
    {                                                 \
        if (!Arg_Need(argc, count, name)) return;     \
        PhysicsBody* body = NeedBody(self);           \
        if (!body) return;                            \
        PhysicsWorld* world = NeedWorld();            \
        if (!world) return;                           \
        const float s = world->scale;                 \
        statement;                                    \
    }
// Short for the routines down to F_TestOverlap; it needs a variable named args in scope and is
// undefined again after them.
#define F(n) Arg_Float(args, n)
// Arguments 0 and 1 are a position and get the scale; the force or impulse in 2 and 3 doesn't.
// With a scale of 0.1, the point 100, 50 becomes 10, 5. The body is checked before the world, so
// if both are missing the message is about the instance. The angular impulse has no position, and
// its (void)s only keeps the unused scale from causing a warning. The mass properties scale the
// middle two arguments.
BODY_FORCE(F_ApplyForce, 4, "physics_apply_force", body->ApplyForce(F(0) * s, F(1) * s, F(2), F(3)))
BODY_FORCE(F_ApplyImpulse, 4, "physics_apply_impulse", body->ApplyImpulse(F(0) * s, F(1) * s, F(2), F(3)))
BODY_FORCE(F_ApplyLocalForce, 4, "physics_apply_local_force", body->ApplyLocalForce(F(0) * s, F(1) * s, F(2), F(3)))
BODY_FORCE(F_ApplyLocalImpulse, 4, "physics_apply_local_impulse",
           body->ApplyLocalImpulse(F(0) * s, F(1) * s, F(2), F(3)))
BODY_FORCE(F_ApplyAngularImpulse, 1, "physics_apply_angular_impulse", (void)s; body->ApplyAngularImpulse(F(0)))
BODY_FORCE(F_MassProperties, 4, "physics_mass_properties", body->SetMassProperties(F(0), F(1) * s, F(2) * s, F(3)))

QS_BUILTIN(F_ApplyTorque)
{
    if (!Arg_Need(argc, 1, "physics_apply_torque")) return;
    // Written without BODY_FORCE because a torque has nothing to scale, so the current room's
    // world isn't asked for. NeedBody has already made sure that the body has a world of its own.
    if (PhysicsBody* body = NeedBody(self)) body->ApplyTorque(F(0));
}

QS_BUILTIN(F_DrawDebug)
{
    // A missing world is reported, but an instance without a body is passed over in silence, which
    // is why NeedBody isn't used.
    PhysicsWorld* world = NeedWorld();
    PhysicsBody* body = self ? self->Extra().physicsBody : nullptr;
    // The inverse of the scale brings world units back to room units for drawing. F_WorldCreate
    // refuses a scale of 0, which would make this division meaningless.
    if (world && body && body->body) body->DrawDebug(1.0f / world->scale);
}

QS_BUILTIN(F_TestOverlap)
{
    // Set first, so each early return below gives 0, the same as no overlap.
    Real(result, 0);
    if (!Arg_Need(argc, 4, "physics_test_overlap")) return;
    PhysicsBody* body = NeedBody(self);
    if (!body) return;
    PhysicsWorld* world = NeedWorld();
    if (!world) return;
    // The position gets the scale and the angle goes from degrees to radians: 90 becomes about
    // 1.5708.
    const float x = F(0) * world->scale, y = F(1) * world->scale, angle = F(2) * kPi / 180.0f;
    bool found = false;
    ForTarget(Arg_Int32(args, 3), self, other, [&](CInstance* instance) {
        // Once an overlap is found, the remaining instances are still stepped through, but the
        // test on found keeps TestOverlap from being called for them.
        if (!found && world->TestOverlap(body, instance->Extra().physicsBody, x, y, angle)) found = true;
    });
    if (found) Real(result, 1);
}
#undef F

// Makes a routine that reads one value from the calling instance's body. The -1 is written before
// the count check, so it stands for too few arguments as well as for a missing body. No world
// scale is involved, so the current room's world isn't asked for.
#define BODY_GETTER(routine, name, getter)                                         \
    QS_BUILTIN(routine)                                                               \
    {                                                                              \
        Real(result, -1);                                                          \
        if (!Arg_Need(argc, 1, name)) return;                                      \
        if (PhysicsBody* body = NeedBody(self)) Real(result, body->getter(Arg_Int32(args, 0))); \
    }
// These read the body of the calling instance, while the physics_fixture_set routines further up
// write to a fixture template found by its id. The matching setters below give 0 once the body is
// found and leave the result unwritten before that.
BODY_GETTER(F_GetFriction, "physics_get_friction", GetFriction)
BODY_GETTER(F_GetDensity, "physics_get_density", GetDensity)
BODY_GETTER(F_GetRestitution, "physics_get_restitution", GetRestitution)

#define BODY_SETTER(routine, name, setter)                                                   \
    QS_BUILTIN(routine)                                                                         \
    {                                                                                        \
        if (!Arg_Need(argc, 2, name)) return;                                                \
        PhysicsBody* body = NeedBody(self);                                                  \
        if (!body) return;                                                                   \
        Real(result, 0);                                                                     \
        body->setter(Arg_Int32(args, 0), Arg_Float(args, 1));                                \
    }
BODY_SETTER(F_SetFriction, "physics_set_friction", SetFriction)
BODY_SETTER(F_SetDensity, "physics_set_density", SetDensity)
BODY_SETTER(F_SetRestitution, "physics_set_restitution", SetRestitution)
}  // namespace

void InitPhysicsBodyFunctions()
{
    // Static, so the rows outlive this call even if the registry keeps pointers to them. The names
    // and counts repeat those that the routines pass to Arg_Need, so a change to one belongs in
    // both places.
    static const BuiltinRow kFunctions[] = {
        {"physics_world_create", F_WorldCreate, 1, 1},
        {"physics_world_gravity", F_WorldGravity, 2, 1},
        {"physics_world_update_speed", F_WorldUpdateSpeed, 1, 1},
        {"physics_world_update_iterations", F_WorldUpdateIterations, 1, 1},
        {"physics_world_draw_debug", F_WorldDrawDebug, 1, 1},
        {"physics_pause_enable", F_PauseEnable, 1, 1},
        {"physics_fixture_create", F_FixtureCreate, 0, 1},
        {"physics_fixture_set_kinematic", F_FixtureKinematic, 1, 1},
        {"physics_fixture_set_awake", F_FixtureAwake, 2, 1},
        {"physics_fixture_set_density", F_FixtureDensity, 2, 1},
        {"physics_fixture_set_restitution", F_FixtureRestitution, 2, 1},
        {"physics_fixture_set_friction", F_FixtureFriction, 2, 1},
        {"physics_fixture_set_collision_group", F_FixtureGroup, 2, 1},
        {"physics_fixture_set_sensor", F_FixtureSensor, 2, 1},
        {"physics_fixture_set_linear_damping", F_FixtureLinearDamping, 2, 1},
        {"physics_fixture_set_angular_damping", F_FixtureAngularDamping, 2, 1},
        {"physics_fixture_set_circle_shape", F_FixtureCircle, 2, 1},
        {"physics_fixture_set_box_shape", F_FixtureBox, 3, 1},
        {"physics_fixture_set_edge_shape", F_FixtureEdge, 5, 1},
        {"physics_fixture_set_polygon_shape", F_FixturePolygon, 1, 1},
        {"physics_fixture_set_chain_shape", F_FixtureChain, 2, 1},
        {"physics_fixture_add_point", F_FixtureAddPoint, 3, 1},
        {"physics_fixture_bind", F_FixtureBind, 2, 1},
        {"physics_fixture_bind_ext", F_FixtureBindExt, 4, 1},
        {"physics_fixture_delete", F_FixtureDelete, 1, 1},
        {"physics_apply_force", F_ApplyForce, 4, 1},
        {"physics_apply_impulse", F_ApplyImpulse, 4, 1},
        {"physics_apply_angular_impulse", F_ApplyAngularImpulse, 1, 1},
        {"physics_apply_local_force", F_ApplyLocalForce, 4, 1},
        {"physics_apply_local_impulse", F_ApplyLocalImpulse, 4, 1},
        {"physics_apply_torque", F_ApplyTorque, 1, 1},
        {"physics_mass_properties", F_MassProperties, 4, 1},
        {"physics_draw_debug", F_DrawDebug, 0, 1},
        {"physics_test_overlap", F_TestOverlap, 4, 1},
        {"physics_remove_fixture", F_RemoveFixture, 2, 1},
        {"physics_get_friction", F_GetFriction, 1, 1},
        {"physics_get_density", F_GetDensity, 1, 1},
        {"physics_get_restitution", F_GetRestitution, 1, 1},
        {"physics_set_friction", F_SetFriction, 2, 1},
        {"physics_set_density", F_SetDensity, 2, 1},
        {"physics_set_restitution", F_SetRestitution, 2, 1},
    };
    CodeFunction_RegisterTable(kFunctions);
}
