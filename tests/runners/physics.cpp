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
double Builtin(const char* name, std::vector<double> values)
{
    int32_t index = -1;
    if (!CodeFunction_Find(name, &index)) return -9999;
    std::vector<ScriptValue> args;
    for (double v : values) args.push_back(ScriptValue_Real(v));
    std::vector<ScriptValue*> pointers;
    for (ScriptValue& a : args) pointers.push_back(&a);
    ScriptValue result = ScriptValue_Real(0);
    CallBuiltinFunction(nullptr, nullptr, &result, static_cast<int>(args.size()), index, pointers.data());
    return result.Kind() == VALUE_REAL ? result.real : 0;
}

void Hit(CInstance* self, CInstance* other, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Hit", 1);
    PhysicsWorld* world = Run_Room->physics;
    float x = 0, y = 0;
    const int points = world->GetCollisionPointCount(self);
    if (points > 0) world->GetCollisionPoint(self, points - 1, &x, &y);
    std::printf("Hit id=%d other=%d step=%lld points=%d py=%.1f y=%.2f\n", self->id, other->id,
                static_cast<long long>(StepCounter), points, y, self->y);
}

void End(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("End", 1);
    if (StepCounter < 220) return;
    const double particles = Builtin("physics_particle_count", {});
    const double waterY = Builtin("physics_particle_group_get_centre_y", {0});
    std::printf("End id=%d x=%.2f y=%.2f angle=%.2f particles=%.0f water_y=%.2f\n", self->id, self->x, self->y,
                self->image_angle, particles, waterY);
    RequestGameEnd();
}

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
    Builtin("physics_particle_set_radius", {2});
    Builtin("physics_particle_group_begin", {0, 0, self->x + 60, 170, 0, 0, 0, 0, 0xFF0000, 1, 1, 0});
    Builtin("physics_particle_group_box", {40, 20});
    const double group = Builtin("physics_particle_group_end", {});
    std::printf("Water group=%.0f particles=%.0f\n", group, Builtin("physics_particle_count", {}));
}

CompiledCodeEntry s_code[PHYSICS_CODE_COUNT] = {
    {"Hit", Hit}, {"End", End}, {"HalfSpeed", HalfSpeed}, {"Change", Change}, {"Water", Water},
};
}  // namespace

GameLinkRecord* GameModule_GetLinkRecord(GameLinkRecord* record)
{
    return TestModule_LinkRecord(record, s_code);
}

int main(int argc, char** argv)
{
    return TestModule_Main(argc, argv);
}
