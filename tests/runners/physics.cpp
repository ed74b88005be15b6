// A runner for the end-to-end physics tests: the engine with a small game
// module whose code entries write what the collision events see.
#include <cstdio>
#include <vector>

#include "Code/Code_Function.h"
#include "Physics/PhysicsWorld.h"
#include "Runner/Run_Globals.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "TestModule.h"
#include "physics_codes.h"

namespace {
// A built-in through the function table, as compiled code calls it.
double Builtin(const char* name, std::vector<double> values, CInstance* self = nullptr)
{
    int32_t index = -1;
    // A missing built-in gives -9999, which stays distinct from the 0 returned when the result is
    // not a real.
    if (!CodeFunction_Find(name, &index)) return -9999;
    std::vector<ScriptValue> args;
    for (double v : values) args.push_back(ScriptValue_Real(v));
    // Pointers are taken only once args is complete, because push_back may move its elements and
    // leave earlier pointers dangling.
    std::vector<ScriptValue*> pointers;
    for (ScriptValue& a : args) pointers.push_back(&a);
    ScriptValue result = ScriptValue_Real(0);
    CallBuiltinFunction(self, self, &result, static_cast<int>(args.size()), index, pointers.data());
    return result.Kind() == VALUE_REAL ? result.real : 0;
}

void Hit(CInstance* self, CInstance* other, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Hit", 1);
    PhysicsWorld* world = Run_Room->physics;
    float x = 0, y = 0;
    const int points = world->GetCollisionPointCount(self);
    // Takes the last point, index points - 1. Without points y stays 0, so the line then reads
    // py=0.0.
    if (points > 0) world->GetCollisionPoint(self, points - 1, &x, &y);
    std::printf("Hit id=%d other=%d step=%lld points=%d py=%.1f y=%.2f\n", self->id, other->id,
                static_cast<long long>(StepCounter), points, y, self->y);
}

void End(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("End", 1);
    // Earlier events return without output, which gives the bodies and the water time to move
    // before their places are written.
    if (StepCounter < 220) return;
    const double particles = Builtin("physics_particle_count", {});
    // Asks for group 0 by number, so it relies on the water being the first particle group made.
    const double waterY = Builtin("physics_particle_group_get_centre_y", {0});
    std::printf("End id=%d x=%.2f y=%.2f angle=%.2f particles=%.0f water_y=%.2f\n", self->id, self->x, self->y,
                self->image_angle, particles, waterY);
    RequestGameEnd();
}

// Acts on the current speed each time it runs: 60 becomes 30, and a second run would make it 15.
void HalfSpeed(CInstance*, CInstance*, ScriptValue*, int, ScriptValue**) { Run_Room->speed /= 2; }

void Change(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Change", 1);
    std::printf("Change id=%d step=%lld\n", self->id, static_cast<long long>(StepCounter));
    self->ChangeObject(3);
}

void Water(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Water", 1);
    // The radius is set before the group is built, since it decides how many particles fill the
    // box.
    Builtin("physics_particle_set_radius", {2});
    // Begin, shape and end form one sequence: begin holds the settings, the box gives the area to
    // fill, and end creates the particles and returns the group's index.
    Builtin("physics_particle_group_begin", {0, 0, self->x + 60, 170, 0, 0, 0, 0, 0xFF0000, 1, 1, 0});
    Builtin("physics_particle_group_box", {40, 20});
    const double group = Builtin("physics_particle_group_end", {});
    std::printf("Water group=%.0f particles=%.0f\n", group, Builtin("physics_particle_count", {}));
}

// A circle of radius 2 pixels bound to self.
void BindCircle(CInstance* self, double density)
{
    // The density decides the kind of body: Anchor passes 0 for a static one, Bob passes 1 for one
    // that moves.
    const double fixture = Builtin("physics_fixture_create", {});
    Builtin("physics_fixture_set_circle_shape", {fixture, 2});
    Builtin("physics_fixture_set_density", {fixture, density});
    // Here -1 stands for the calling instance, so this call needs self while the other fixture
    // calls do not.
    Builtin("physics_fixture_bind", {fixture, -1}, self);
    // The fixture is only a template; binding gives the instance its own copy, so it can be
    // deleted straight away.
    Builtin("physics_fixture_delete", {fixture});
}

// Handle of the joint Bob creates, kept for Swing to read in later steps.
double s_revolute = -1;

void Anchor(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Anchor", 1);
    // The world must exist before a fixture is bound, so this entry has to run before Bob. At 0.1
    // metres a pixel, the circle's radius of 2 pixels is 0.2 metres.
    Builtin("physics_world_create", {0.1});
    Builtin("physics_world_gravity", {0, 10});
    BindCircle(self, 0);
}

void Bob(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Bob", 1);
    BindCircle(self, 1);
    // Hung from the anchor (object 0) at its centre; pulled along the rod,
    // which the joint takes up.
    s_revolute = Builtin("physics_joint_revolute_create", {0, -1, 100, 100, 0, 0, 0, 0, 0, 0, 0}, self);
    // The force is applied at the instance's own position and points along x only.
    Builtin("physics_apply_force", {self->x, self->y, 1, 0}, self);
}

void Swing(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Swing", 1);
    // Leaves the pendulum 60 steps to swing before anything is measured.
    if (StepCounter < 60) return;
    // Made only now, so it does not constrain the swing being measured; it serves as the second
    // joint for the gear call below.
    const double distance = Builtin("physics_joint_distance_create", {0, -1, 100, 100, self->x, self->y, 0}, self);
    std::printf("Swing joint=%.0f angle=%.4f x=%.2f y=%.2f a1x=%.2f a1y=%.2f a2x=%.2f a2y=%.2f gear=%.0f\n", s_revolute,
                Builtin("physics_joint_get_value", {s_revolute, 8}), self->x, self->y,
                Builtin("physics_joint_get_value", {s_revolute, 0}), Builtin("physics_joint_get_value", {s_revolute, 1}),
                Builtin("physics_joint_get_value", {s_revolute, 2}), Builtin("physics_joint_get_value", {s_revolute, 3}),
                Builtin("physics_joint_gear_create", {0, -1, s_revolute, distance, 1}, self));
    RequestGameEnd();
}

// Entries stand in the order of PhysicsCode, whose values index this table; a new code needs its
// place in both.
CompiledCodeEntry s_code[PHYSICS_CODE_COUNT] = {
    {"Hit", Hit},       {"End", End}, {"HalfSpeed", HalfSpeed}, {"Change", Change}, {"Water", Water},
    {"Anchor", Anchor}, {"Bob", Bob}, {"Swing", Swing},
};
}  // namespace

QS_TEST_MODULE(physics, s_code)
