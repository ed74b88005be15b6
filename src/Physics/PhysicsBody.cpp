/*
 * Wraps one library body for an instance: readings pass straight through, while new values are
 * checked before they reach the library. The constructor files the wrapper in its world's list and
 * in the library body's user data, so that each can be found from the other; the destructor undoes
 * both. Calls that move, rebuild or enable the body also ask Physics_Unlocked, since the library
 * cannot take them during a step. Fixtures are reached by binding id through FindBinding. The
 * position is kept a second time in placeX and placeY, whose sides swap meaning with the world's
 * previousSide.
 */
#include "Physics/PhysicsBody.h"

#include <cmath>

#include "Physics/Physics_Box2D.h"

namespace {
constexpr float kPi = 3.1415927f;

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }
// A place in the world: a far one leaves the library's sums without precision,
// and the torque of a force there beyond what a float holds.
bool Place(float x, float y) { return Physics_CoordinateUsable(x) && Physics_CoordinateUsable(y); }
}  // namespace

PhysicsBody::PhysicsBody(PhysicsWorld* owner, PhysicsLibBody* libraryBody, void* owningInstance, int32_t categoryIndex,
                         float bindOffsetX, float bindOffsetY)
    : world(owner),
      body(libraryBody),
      instance(owningInstance),
      offsetX(bindOffsetX),
      offsetY(bindOffsetY),
      category(categoryIndex)
{
    // Both sides start at the present place, so a new body reads as having stood still whichever
    // side previousSide picks.
    GetPosition(&placeX[0], &placeY[0]);
    placeX[1] = placeX[0];
    placeY[1] = placeY[0];
    LibBody(body)->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    // Destroyed bodies leave null slots. The list is closed up once more than half of it is gaps:
    // of 10 slots, 6 gaps (12 > 10) close it and 5 do not. This comes before the new slot is
    // taken, because the slot is the list's size at that moment.
    if (world->bodyGaps * size_t{2} > world->bodies.size()) world->CloseBodyGaps();
    slotInWorld = static_cast<int32_t>(world->bodies.size());
    world->bodies.push_back(this);
}

PhysicsBody::~PhysicsBody()
{
    // Without a world the library body is gone as well, so nothing below may touch either.
    if (!world) return;
    // The slot is emptied, not erased, so that the slotInWorld of the bodies after it stays right;
    // walks over the list must skip nulls.
    world->bodies[static_cast<size_t>(slotInWorld)] = nullptr;
    ++world->bodyGaps;
    b2Body* b = LibBody(body);
    // Records of this frame's contacts must not keep the fixtures.
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) world->ForgetFixture(OurFixture(f));
    // Cleared ahead of the early return below, so that a library body left in place never leads
    // back to a freed wrapper.
    b->GetUserData().pointer = 0;
    b2World* libraryWorld = b->GetWorld();
    if (!Physics_Unlocked(libraryWorld)) return;
    // The library destroys a body's joints along with it, so our records of them have to go while
    // the joints still exist.
    Physics_ForgetBodyJoints(b);
    libraryWorld->DestroyBody(b);
}

int32_t PhysicsBody::AddBinding(PhysicsLibFixture* fixture)
{
    // Ids count up and are not reused: after 0, 1 and 2, removing 1 still makes the next one 3. An
    // id is spent even when the fixture is not on this body; no binding is filed then, and
    // FindBinding answers null for it.
    const int32_t id = nextBindingId++;
    bool found = fixture == nullptr;
    for (b2Fixture* f = LibBody(body)->GetFixtureList(); f && !found; f = f->GetNext()) found = OurFixture(f) == fixture;
    if (found) bindings.push_back({id, fixture});
    return id;
}

PhysicsLibFixture* PhysicsBody::FindBinding(int32_t bindingId) const
{
    for (const PhysicsBinding& b : bindings)
        if (b.id == bindingId) return b.fixture;
    // Null stands for an unknown id as well as for a binding filed without a fixture; callers
    // treat the two alike.
    return nullptr;
}

bool PhysicsBody::RemoveFixture(int32_t bindingId)
{
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        if (it->id != bindingId) continue;
        if (!it->fixture || !world) return false;
        b2Body* b = LibBody(body);
        if (!Physics_Unlocked(b->GetWorld())) return false;
        // Destroying a fixture makes the library work out the mass again from those that remain,
        // so that result is tested before anything is changed.
        PhysicsMassChange change;
        change.removed = LibFixture(it->fixture);
        if (!PHYSICS_CHECK(Physics_MassResetSafe(b, change))) return false;
        // Contact records, the one whose events are running included, hold raw fixture pointers
        // and must drop this one before it is destroyed.
        world->ForgetFixture(it->fixture);
        b->DestroyFixture(LibFixture(it->fixture));
        // Erasing invalidates the iterator, so the loop must not go on after this.
        bindings.erase(it);
        return true;
    }
    return false;
}

bool PhysicsBody::IsDynamic() const { return LibBody(body)->GetType() == b2_dynamicBody; }
bool PhysicsBody::IsStatic() const { return LibBody(body)->GetType() == b2_staticBody; }
bool PhysicsBody::IsAwake() const { return LibBody(body)->IsAwake(); }

void PhysicsBody::GetPosition(float* x, float* y) const
{
    const b2Vec2& p = LibBody(body)->GetPosition();
    *x = p.x;
    *y = p.y;
}

void PhysicsBody::GetPreviousPosition(float* x, float* y) const
{
    // Without a world there is no side to ask for, and side 0 is answered.
    const int32_t side = world ? world->previousSide : 0;
    *x = placeX[side];
    *y = placeY[side];
}

float PhysicsBody::GetAngle() const { return LibBody(body)->GetAngle(); }

void PhysicsBody::GetLinearVelocity(float* x, float* y) const
{
    const b2Vec2& v = LibBody(body)->GetLinearVelocity();
    *x = v.x;
    *y = v.y;
}

float PhysicsBody::GetAngularVelocity() const { return LibBody(body)->GetAngularVelocity(); }

float PhysicsBody::GetMass() const { return LibBody(body)->GetMass(); }

void PhysicsBody::SetPosition(float x, float y)
{
    b2Body* b = LibBody(body);
    if (!PHYSICS_CHECK(Place(x, y)) || !Physics_Unlocked(b->GetWorld())) return;
    b->SetTransform(b2Vec2(x, y), b->GetAngle());
    // Moving a body does not wake it; a sleeping one would otherwise stay hanging where it was
    // put.
    b->SetAwake(true);
    // Only the latest side is written: with previousSide 0 that is side 1. The previous place
    // stays what it was before the last step.
    const int32_t latest = 1 - world->previousSide;
    placeX[latest] = x;
    placeY[latest] = y;
}

void PhysicsBody::SetRotation(float degrees)
{
    b2Body* b = LibBody(body);
    // The check below is made on the converted angle, which is also not finite when the degrees
    // are not. The place is unchanged by a turn, so placeX and placeY need no note.
    const float angle = degrees * kPi / 180.0f;
    if (!PHYSICS_CHECK(std::isfinite(angle)) || !Physics_Unlocked(b->GetWorld())) return;
    b->SetTransform(b->GetPosition(), angle);
    b->SetAwake(true);
}

void PhysicsBody::SetLinearVelocity(float vx, float vy)
{
    b2Body* b = LibBody(body);
    if (!PHYSICS_CHECK(Finite(vx, vy))) return;
    const b2Vec2 v(vx, vy);
    // The library ignores a velocity on a static body, so a non-zero one, such as (3, 4) with a
    // square of 25, first makes the body kinematic. If the world is locked the call ends with
    // nothing set. A later zero velocity does not make the body static again.
    if (b2Dot(v, v) > 0.0f && b->GetType() == b2_staticBody) {
        if (!Physics_Unlocked(b->GetWorld())) return;
        b->SetType(b2_kinematicBody);
    }
    b->SetLinearVelocity(v);  // ignored by a static body
    b->SetAwake(true);
}

void PhysicsBody::SetAngularVelocity(float degreesPerSecond)
{
    b2Body* b = LibBody(body);
    // Degrees come in here, though GetAngularVelocity answers radians.
    const float w = degreesPerSecond * kPi / 180.0f;
    if (!PHYSICS_CHECK(std::isfinite(w))) return;
    b->SetAngularVelocity(w);  // ignored by a static body
    b->SetAwake(true);
}

void PhysicsBody::ApplyForce(float x, float y, float fx, float fy)
{
    if (!PHYSICS_CHECK(Place(x, y) && Finite(fx, fy))) return;
    // The point is in world metres; a force off the centre of mass also turns the body. The last
    // argument wakes a sleeping body, which would otherwise ignore the force.
    LibBody(body)->ApplyForce(b2Vec2(fx, fy), b2Vec2(x, y), true);
}

void PhysicsBody::ApplyImpulse(float x, float y, float jx, float jy)
{
    if (!PHYSICS_CHECK(Place(x, y) && Finite(jx, jy))) return;
    LibBody(body)->ApplyLinearImpulse(b2Vec2(jx, jy), b2Vec2(x, y), true);
}

void PhysicsBody::ApplyLocalForce(float x, float y, float fx, float fy)
{
    b2Body* b = LibBody(body);
    // A point is turned and shifted with the body, a force only turned. For a body at (10, 0)
    // turned by 90 degrees, the local point (1, 0) becomes (10, 1) and the local force (5, 0)
    // becomes (0, 5). ApplyForce then checks the converted values.
    const b2Vec2 point = b->GetWorldPoint(b2Vec2(x, y));
    const b2Vec2 force = b->GetWorldVector(b2Vec2(fx, fy));
    ApplyForce(point.x, point.y, force.x, force.y);
}

void PhysicsBody::ApplyLocalImpulse(float x, float y, float jx, float jy)
{
    b2Body* b = LibBody(body);
    const b2Vec2 point = b->GetWorldPoint(b2Vec2(x, y));
    const b2Vec2 impulse = b->GetWorldVector(b2Vec2(jx, jy));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void PhysicsBody::ApplyTorque(float torque)
{
    if (!PHYSICS_CHECK(std::isfinite(torque))) return;
    LibBody(body)->ApplyTorque(torque, true);
}

void PhysicsBody::ApplyAngularImpulse(float impulse)
{
    if (!PHYSICS_CHECK(std::isfinite(impulse))) return;
    LibBody(body)->ApplyAngularImpulse(impulse, true);
}

void PhysicsBody::SetMassProperties(float mass, float centreX, float centreY, float inertia)
{
    b2Body* b = LibBody(body);
    if (!PHYSICS_CHECK(Finite(mass, inertia) && Place(centreX, centreY)) || !Physics_Unlocked(b->GetWorld())) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    // The inertia is about the body origin, as the library's mass data holds
    // it (phy_inertia reads it back unchanged); the library moves it to the
    // centre of mass and requires what remains to be positive.
    if (b->GetType() == b2_dynamicBody && inertia > 0.0f && !b->IsFixedRotation()) {
        // The library counts a mass of zero or less as 1, so the test must too. With mass 2 and
        // centre (1, 0), an inertia of 3 leaves 3 - 2 = 1 and passes, while 2 leaves 0 and is
        // refused.
        const float used = mass > 0.0f ? mass : 1.0f;
        if (!PHYSICS_CHECK(inertia - used * b2Dot(data.center, data.center) > 0.0f)) return;
    }
    b->SetMassData(&data);
}

float PhysicsBody::GetDensity(int32_t bindingId) const
{
    PhysicsLibFixture* f = FindBinding(bindingId);
    return f ? LibFixture(f)->GetDensity() : 0.0f;
}

float PhysicsBody::GetFriction(int32_t bindingId) const
{
    PhysicsLibFixture* f = FindBinding(bindingId);
    return f ? LibFixture(f)->GetFriction() : 0.0f;
}

float PhysicsBody::GetRestitution(int32_t bindingId) const
{
    PhysicsLibFixture* f = FindBinding(bindingId);
    return f ? LibFixture(f)->GetRestitution() : 0.0f;
}

void PhysicsBody::SetDensity(int32_t bindingId, float value)
{
    PhysicsLibFixture* f = FindBinding(bindingId);
    if (!f || !PHYSICS_CHECK(std::isfinite(value) && value >= 0.0f)) return;
    b2Body* b = LibBody(body);
    PhysicsMassChange change;
    // Describes the mass as it would be with the new density, so that a bad result is refused
    // while the fixture still has its old one.
    change.changed = LibFixture(f);
    change.changedDensity = value;
    if (!Physics_Unlocked(b->GetWorld()) || !PHYSICS_CHECK(Physics_MassResetSafe(b, change))) return;
    LibFixture(f)->SetDensity(value);
    // Setting a density does not touch the body's mass by itself. Working it out again from the
    // fixtures also replaces a mass given through SetMassProperties.
    b->ResetMassData();
}

void PhysicsBody::SetFriction(int32_t bindingId, float value)
{
    PhysicsLibFixture* f = FindBinding(bindingId);
    if (f && PHYSICS_CHECK(std::isfinite(value) && value >= 0.0f)) LibFixture(f)->SetFriction(value);
}

void PhysicsBody::SetRestitution(int32_t bindingId, float value)
{
    PhysicsLibFixture* f = FindBinding(bindingId);
    if (f && PHYSICS_CHECK(std::isfinite(value))) LibFixture(f)->SetRestitution(value);
}

bool PhysicsBody::IsKinematic() const { return LibBody(body)->GetType() == b2_kinematicBody; }
bool PhysicsBody::IsBullet() const { return LibBody(body)->IsBullet(); }
bool PhysicsBody::IsFixedRotation() const { return LibBody(body)->IsFixedRotation(); }
// A suspended body is disabled in the library, so its own answer would be wrong here; the
// remembered one is given.
bool PhysicsBody::IsActive() const { return suspended ? activeWhenResumed : LibBody(body)->IsEnabled(); }
float PhysicsBody::GetLinearDamping() const { return LibBody(body)->GetLinearDamping(); }
float PhysicsBody::GetAngularDamping() const { return LibBody(body)->GetAngularDamping(); }

// The library keeps the inertia about the centre of mass and answers it
// moved to the body origin.
float PhysicsBody::GetInertiaAboutOrigin() const { return LibBody(body)->GetInertia(); }

void PhysicsBody::GetWorldCentre(float* x, float* y) const
{
    const b2Vec2& c = LibBody(body)->GetWorldCenter();
    *x = c.x;
    *y = c.y;
}

void PhysicsBody::SetBullet(bool bullet) { LibBody(body)->SetBullet(bullet); }
void PhysicsBody::SetFixedRotation(bool fixed) { LibBody(body)->SetFixedRotation(fixed); }

void PhysicsBody::SetActive(bool active)
{
    if (suspended) {
        // Enabling the body now would bring it back into the simulation too early; the value waits
        // until SetSuspended(false) applies it.
        activeWhenResumed = active;
        return;
    }
    b2Body* b = LibBody(body);
    if (Physics_Unlocked(b->GetWorld())) b->SetEnabled(active);
}

void PhysicsBody::SetSuspended(bool on)
{
    // A repeated call must stop here: a second suspension would store the disabled state as
    // activeWhenResumed, and the body would come back inactive.
    if (on == suspended || !body) return;
    b2Body* b = LibBody(body);
    if (!Physics_Unlocked(b->GetWorld())) return;
    // The library keeps a disabled body's place, velocities and sleep as
    // they were; its contacts go, and come again from where it then is.
    if (on) {
        activeWhenResumed = b->IsEnabled();
        b->SetEnabled(false);
    } else {
        b->SetEnabled(activeWhenResumed);
    }
    // Noted only after the library has taken the change, so a call refused by a locked world can
    // simply be made again.
    suspended = on;
}

void PhysicsBody::SetLinearDamping(float damping)
{
    if (PHYSICS_CHECK(std::isfinite(damping) && damping >= 0.0f)) LibBody(body)->SetLinearDamping(damping);
}

void PhysicsBody::SetAngularDamping(float damping)
{
    if (PHYSICS_CHECK(std::isfinite(damping) && damping >= 0.0f)) LibBody(body)->SetAngularDamping(damping);
}
