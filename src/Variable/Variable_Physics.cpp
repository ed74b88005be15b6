/*
 * Script names are paired with getter and setter functions in one table, which Variable_AddPhysics
 * hands to the built-in variable registry. Body quantities go through the Get and Set templates,
 * which look up the body and the room's world, then call a small function that converts between
 * world units and script units. The contact variables skip the body and ask the world about the
 * instance instead. Nothing is cached here: body, scale and frame rate are looked up again on each
 * access.
 */
#include "Variable/Variable_Physics.h"

#include <cmath>

#include "Base/Timing.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_Variable.h"
#include "GameData/GameHeader.h"
#include "Physics/PhysicsWorld.h"
#include "World/Instance.h"
#include "World/Room_Class.h"

namespace {
constexpr float kPi = 3.1415927f;

// A body that still lives in a world.
PhysicsBody* Body(CInstance* self)
{
    // A null self is accepted and ends up as no body, so callers need no check of their own.
    PhysicsBody* body = self ? self->Extra().physicsBody : nullptr;
    return body && body->world && body->body ? body : nullptr;
}

// Null both before a room runs and in a room without physics.
PhysicsWorld* World() { return Run_Room ? Run_Room->physics : nullptr; }

float Rate()
{
    // The same choice of source as the room_speed variable makes, so per-step speeds follow the
    // rate a script reads there.
    if (LayerMode) return static_cast<float>(GameFrameTimer.GetFPS());
    return Run_Room ? static_cast<float>(Run_Room->speed) : 0.0f;
}

bool Real(ScriptValue* out, double value)
{
    ScriptValue_SetReal(out, value);
    return true;
}

float Value(ScriptValue* value) { return static_cast<float>(ScriptValue_ToReal(value)); }

// Readers and writers of one quantity: body and world are there.
using Reader = float (*)(PhysicsBody* body, float scale);
using Writer = void (*)(PhysicsBody* body, float scale, float value);

// kScaled marks a quantity that needs the pixel scale and so fails without a world. Unscaled ones
// need only the body; they may be handed the fallback scale of 1, which their readers ignore.
template <Reader read, bool kScaled>
bool Get(CInstance* self, int32_t, ScriptValue* out)
{
    PhysicsBody* body = Body(self);
    PhysicsWorld* world = World();
    if (!body || (kScaled && !world)) return false;
    return Real(out, read(body, world ? world->scale : 1.0f));
}

// The script value is converted only after both checks pass, so a refused write leaves the body
// untouched.
template <Writer write, bool kScaled>
bool Set(CInstance* self, int32_t, ScriptValue* value)
{
    PhysicsBody* body = Body(self);
    PhysicsWorld* world = World();
    if (!body || (kScaled && !world)) return false;
    write(body, world ? world->scale : 1.0f, Value(value));
    return true;
}

// The body hands out and takes both coordinates together. These helpers pick one, in world units,
// so that a setter for one axis can pass the other back unchanged and unscaled.
float X(PhysicsBody* b) { float x, y; b->GetPosition(&x, &y); return x; }
float Y(PhysicsBody* b) { float x, y; b->GetPosition(&x, &y); return y; }
float PreviousX(PhysicsBody* b) { float x, y; b->GetPreviousPosition(&x, &y); return x; }
float PreviousY(PhysicsBody* b) { float x, y; b->GetPreviousPosition(&x, &y); return y; }
float VX(PhysicsBody* b) { float x, y; b->GetLinearVelocity(&x, &y); return x; }
float VY(PhysicsBody* b) { float x, y; b->GetLinearVelocity(&x, &y); return y; }
float Flag(bool on) { return on ? 1.0f : 0.0f; }

// World units per second become pixels per step: with a velocity of 6, a scale of 0.1 and a rate
// of 60, 6 / 0.1 is 60 pixels per second, and 60 / 60 is 1 pixel per step. The setters multiply by
// the same two factors.
float SpeedX(PhysicsBody* b, float s) { return VX(b) / s / Rate(); }
float SpeedY(PhysicsBody* b, float s) { return VY(b) / s / Rate(); }

// A contact point's coordinate or normal component at the array index, for
// the collision event being run.
using ContactRead = bool (PhysicsWorld::*)(const void* instance, int32_t n, float* x, float* y) const;
// kComponent picks x (0) or y (1) from the pair that the world's method fills in.
template <ContactRead read, int kComponent>
bool Contact(CInstance* self, int32_t index, ScriptValue* out)
{
    PhysicsWorld* world = World();
    float xy[2];
    // The order of the && chain matters: xy is uninitialised until the read succeeds, and a failed
    // read leaves out unwritten and makes the getter fail.
    return world && (world->*read)(self, index, &xy[0], &xy[1]) && Real(out, xy[kComponent]);
}

// A null setter marks a variable as read-only. The lambdas capture nothing, which lets them serve
// as template arguments. Switches read as 0 or 1 and turn on only above 0.5, so writing 0.5 turns
// one off.
const struct {
    const char* name;
    BuiltinGetter get;
    BuiltinSetter set;
} kVariables[] = {
    {"phy_rotation", Get<[](PhysicsBody* b, float) { return b->GetAngle() * 180.0f / kPi; }, false>,
     Set<[](PhysicsBody* b, float, float v) { b->SetRotation(v); }, false>},
    {"phy_position_x", Get<[](PhysicsBody* b, float s) { return X(b) / s; }, true>,
     Set<[](PhysicsBody* b, float s, float v) { b->SetPosition(v * s, Y(b)); }, true>},
    {"phy_position_y", Get<[](PhysicsBody* b, float s) { return Y(b) / s; }, true>,
     Set<[](PhysicsBody* b, float s, float v) { b->SetPosition(X(b), v * s); }, true>},
    {"phy_angular_velocity", Get<[](PhysicsBody* b, float) { return b->GetAngularVelocity() * 180.0f / kPi; }, false>,
     Set<[](PhysicsBody* b, float, float v) { b->SetAngularVelocity(v); }, false>},
    {"phy_linear_velocity_x", Get<[](PhysicsBody* b, float s) { return VX(b) / s; }, true>,
     Set<[](PhysicsBody* b, float s, float v) { b->SetLinearVelocity(v * s, VY(b)); }, true>},
    {"phy_linear_velocity_y", Get<[](PhysicsBody* b, float s) { return VY(b) / s; }, true>,
     Set<[](PhysicsBody* b, float s, float v) { b->SetLinearVelocity(VX(b), v * s); }, true>},
    {"phy_speed_x", Get<SpeedX, true>,
     Set<[](PhysicsBody* b, float s, float v) { b->SetLinearVelocity(v * s * Rate(), VY(b)); }, true>},
    {"phy_speed_y", Get<SpeedY, true>,
     Set<[](PhysicsBody* b, float s, float v) { b->SetLinearVelocity(VX(b), v * s * Rate()); }, true>},
    {"phy_angular_damping", Get<[](PhysicsBody* b, float) { return b->GetAngularDamping(); }, false>,
     Set<[](PhysicsBody* b, float, float v) { b->SetAngularDamping(v); }, false>},
    {"phy_linear_damping", Get<[](PhysicsBody* b, float) { return b->GetLinearDamping(); }, false>,
     Set<[](PhysicsBody* b, float, float v) { b->SetLinearDamping(v); }, false>},
    {"phy_bullet", Get<[](PhysicsBody* b, float) { return Flag(b->IsBullet()); }, false>,
     Set<[](PhysicsBody* b, float, float v) { b->SetBullet(v > 0.5f); }, false>},
    {"phy_fixed_rotation", Get<[](PhysicsBody* b, float) { return Flag(b->IsFixedRotation()); }, false>,
     Set<[](PhysicsBody* b, float, float v) { b->SetFixedRotation(v > 0.5f); }, false>},
    {"phy_active", Get<[](PhysicsBody* b, float) { return Flag(b->IsActive()); }, false>,
     Set<[](PhysicsBody* b, float, float v) { b->SetActive(v > 0.5f); }, false>},
    // Read-only.
    {"phy_mass", Get<[](PhysicsBody* b, float) { return b->GetMass(); }, false>, nullptr},
    {"phy_inertia", Get<[](PhysicsBody* b, float) { return b->GetInertiaAboutOrigin(); }, false>, nullptr},
    {"phy_com_x", Get<[](PhysicsBody* b, float s) { float x, y; b->GetWorldCentre(&x, &y); return x / s; }, true>,
     nullptr},
    {"phy_com_y", Get<[](PhysicsBody* b, float s) { float x, y; b->GetWorldCentre(&x, &y); return y / s; }, true>,
     nullptr},
    {"phy_speed",
     Get<[](PhysicsBody* b, float s) { return std::sqrt(SpeedX(b, s) * SpeedX(b, s) + SpeedY(b, s) * SpeedY(b, s)); },
         true>,
     nullptr},
    {"phy_dynamic", Get<[](PhysicsBody* b, float) { return Flag(b->IsDynamic()); }, false>, nullptr},
    {"phy_kinematic", Get<[](PhysicsBody* b, float) { return Flag(b->IsKinematic()); }, false>, nullptr},
    {"phy_sleeping", Get<[](PhysicsBody* b, float) { return Flag(!b->IsAwake()); }, false>, nullptr},
    {"phy_position_xprevious", Get<[](PhysicsBody* b, float s) { return PreviousX(b) / s; }, true>, nullptr},
    {"phy_position_yprevious", Get<[](PhysicsBody* b, float s) { return PreviousY(b) / s; }, true>, nullptr},
    {"phy_collision_points",
     [](CInstance* self, int32_t, ScriptValue* out) {
         PhysicsWorld* world = World();
         // Needs a world but no body; the instance pointer itself is the key for the count.
         return world && Real(out, world->GetCollisionPointCount(self));
     },
     nullptr},
    {"phy_collision_x", Contact<&PhysicsWorld::GetCollisionPoint, 0>, nullptr},
    {"phy_collision_y", Contact<&PhysicsWorld::GetCollisionPoint, 1>, nullptr},
    {"phy_col_normal_x", Contact<&PhysicsWorld::GetCollisionNormal, 0>, nullptr},
    {"phy_col_normal_y", Contact<&PhysicsWorld::GetCollisionNormal, 1>, nullptr},
};
}  // namespace

void Variable_AddPhysics()
{
    for (const auto& v : kVariables) Variable_BuiltIn_Add(v.name, v.get, v.set);
}
