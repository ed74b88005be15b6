/*
 * Keeps a record for each filed library joint under an integer id and also writes that id into the
 * joint's user data, so the lookup works from either side. Filing a joint stores its spring
 * settings and hands the library the stiffness made from them. Deleting one removes the gears
 * coupled to it, then the record, then the library joint. Values are read and set by a numeric key
 * whose meaning depends on the joint's kind, with lengths converted through the world's scale. The
 * two forget functions walk the library's own joint lists, so they must run before the library
 * destroys the body or world.
 */
#include "Physics/PhysicsJoint.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "Physics/Physics_Box2D.h"

namespace {
constexpr float kPi = 3.1415927f;

// An unordered_map leaves its elements where they are when it grows, so a record pointer stays
// good until that record is erased or the registry is reset.
std::unordered_map<int32_t, PhysicsJointRecord> s_joints;
int32_t s_lastId = 0;

// The joint as its kind's class; only after the kind was checked.
template <typename T>
T* As(b2Joint* joint)
{
    return static_cast<T*>(joint);
}

b2Joint* Lib(const PhysicsJointRecord* r) { return reinterpret_cast<b2Joint*>(r->joint); }
int32_t IdOf(const b2Joint* joint) { return static_cast<int32_t>(const_cast<b2Joint*>(joint)->GetUserData().pointer); }

void Wake(b2Joint* joint)
{
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// Gear joints keep pointers to the joints they couple: they must go first.
std::vector<b2Joint*> GearsOn(b2World* world, const std::vector<b2Joint*>& joints)
{
    // The gears are collected first and destroyed later, because destroying one during the walk
    // would free the node the walk stands on.
    std::vector<b2Joint*> gears;
    for (b2Joint* j = world->GetJointList(); j; j = j->GetNext()) {
        if (j->GetType() != e_gearJoint) continue;
        auto* gear = static_cast<b2GearJoint*>(j);
        for (b2Joint* coupled : joints)
            if (gear->GetJoint1() == coupled || gear->GetJoint2() == coupled) {
                // One match is enough. A gear coupling two joints of the list would otherwise be
                // entered twice and then destroyed twice.
                gears.push_back(j);
                break;
            }
    }
    return gears;
}

void DestroyGears(b2World* world, const std::vector<b2Joint*>& joints)
{
    for (b2Joint* gear : GearsOn(world, joints)) {
        // The id is read out of the gear itself, so the record has to go before the gear is
        // destroyed.
        s_joints.erase(IdOf(gear));
        world->DestroyJoint(gear);
    }
}

// Spring settings the library takes as stiffness and damping.
void ApplySpring(PhysicsJointRecord* r)
{
    // Runs when a joint is filed and again when its frequency, damping ratio or length is set.
    // Kinds without a spring pass through unchanged.
    b2Joint* j = Lib(r);
    float stiffness = 0, damping = 0;
    switch (r->kind) {
    case PHYSICS_JOINT_DISTANCE: {
        auto* d = static_cast<b2DistanceJoint*>(j);
        // The library derives both numbers from the bodies' masses as they are now. Two 1 kg
        // bodies at 1 Hz have a reduced mass of 0.5 kg, giving a stiffness of about 0.5 * 6.283 *
        // 6.283 = 19.7. A later change of mass is not felt until this runs again.
        b2LinearStiffness(stiffness, damping, r->frequency, r->dampingRatio, j->GetBodyA(), j->GetBodyB());
        d->SetStiffness(r->frequency > 0 ? stiffness : 0.0f);
        d->SetDamping(r->frequency > 0 ? damping : 0.0f);
        // A rod holds its length; a spring swings about it.
        if (r->frequency > 0) {
            d->SetMaxLength(b2_maxFloat);
            d->SetMinLength(0);
        } else {
            d->SetMinLength(d->GetLength());
            d->SetMaxLength(d->GetLength());
        }
        break;
    }
    case PHYSICS_JOINT_WHEEL:
        b2LinearStiffness(stiffness, damping, r->frequency, r->dampingRatio, j->GetBodyA(), j->GetBodyB());
        static_cast<b2WheelJoint*>(j)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(j)->SetDamping(damping);
        break;
    // A weld's spring resists turning, so it is made from the bodies' rotational inertia instead
    // of their mass. At frequency 0 the stiffness is 0, which the library takes as a rigid weld.
    case PHYSICS_JOINT_WELD:
        b2AngularStiffness(stiffness, damping, r->frequency, r->dampingRatio, j->GetBodyA(), j->GetBodyB());
        static_cast<b2WeldJoint*>(j)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(j)->SetDamping(damping);
        break;
    default:
        break;
    }
}
}  // namespace

// Takes a joint that the library has already created and returns its new id, the first being 1.
// The record is filled before the spring is applied, since that step reads the kind, the joint and
// both spring settings from it.
int32_t Physics_FileJoint(PhysicsWorld* world, b2Joint* joint, PhysicsJointKind kind, float frequency,
                          float dampingRatio)
{
    const int32_t id = ++s_lastId;
    joint->GetUserData().pointer = static_cast<uintptr_t>(id);
    PhysicsJointRecord& r = s_joints[id];
    r = {world, reinterpret_cast<PhysicsLibJoint*>(joint), id, kind, frequency, dampingRatio};
    ApplySpring(&r);
    return id;
}

// Call this before destroying the body. The library destroys the attached joints along with it, so
// only their records are dropped here, while gears that depend on them are destroyed at once.
void Physics_ForgetBodyJoints(b2Body* body)
{
    std::vector<b2Joint*> attached;
    for (b2JointEdge* e = body->GetJointList(); e; e = e->next) attached.push_back(e->joint);
    // A gear on a joint of this body may hang on other bodies.
    DestroyGears(body->GetWorld(), attached);
    // The list is walked afresh instead of using the collected one, which may now hold pointers to
    // gears just destroyed.
    for (b2JointEdge* e = body->GetJointList(); e; e = e->next) s_joints.erase(IdOf(e->joint));
}

void Physics_ForgetWorldJoints(b2World* world)
{
    // Only records go. The joints stay linked in the world, so the walk can continue and gears
    // need no special order.
    for (b2Joint* j = world->GetJointList(); j; j = j->GetNext()) s_joints.erase(IdOf(j));
}

PhysicsJointRecord* PhysicsJoint_Find(int32_t id)
{
    auto it = s_joints.find(id);
    return it == s_joints.end() ? nullptr : &it->second;
}

bool PhysicsJoint_Delete(PhysicsWorld* world, int32_t id)
{
    PhysicsJointRecord* r = PhysicsJoint_Find(id);
    // An id that belongs to another world is refused just like an unknown one, and nothing is
    // changed.
    if (!r || r->world != world) return false;
    b2Joint* joint = Lib(r);
    b2World* library = joint->GetBodyA()->GetWorld();
    // The library does not allow a joint to be destroyed during its step. The test comes before
    // the first removal, so a refused call leaves the record and the joint intact.
    if (!Physics_Unlocked(library)) return false;
    DestroyGears(library, {joint});
    // This ends the life of r. From here on only the id and the pointers copied earlier may be
    // used.
    s_joints.erase(id);
    library->DestroyJoint(joint);
    return true;
}

void PhysicsJoint_EnableMotor(PhysicsJointRecord* r, bool enable)
{
    b2Joint* j = Lib(r);
    switch (r->kind) {
    case PHYSICS_JOINT_REVOLUTE: static_cast<b2RevoluteJoint*>(j)->EnableMotor(enable); break;
    case PHYSICS_JOINT_PRISMATIC: static_cast<b2PrismaticJoint*>(j)->EnableMotor(enable); break;
    case PHYSICS_JOINT_WHEEL: static_cast<b2WheelJoint*>(j)->EnableMotor(enable); break;
    // Returning here instead of breaking keeps the bodies of a motorless joint asleep.
    default: return;
    }
    // Both bodies wake whatever the flag was: the library's own call wakes
    // them only when it changes.
    Wake(j);
}

double PhysicsJoint_GetValue(const PhysicsJointRecord* r, int32_t key)
{
    b2Joint* j = Lib(r);
    // The library works in metres, and dividing by the scale gives the caller's units: at a scale
    // of 0.1, an anchor at 2 m reads as 20.
    const float s = r->world->scale;
    // The library multiplies the last step's impulse by this to get a force, so it stands for
    // steps per second: an impulse of 0.5 at 60 reads as 30.
    const float inverseStep = static_cast<float>(r->world->updateSpeed);
    const PhysicsJointKind kind = r->kind;
    const bool motorised = kind == PHYSICS_JOINT_REVOLUTE || kind == PHYSICS_JOINT_PRISMATIC || kind == PHYSICS_JOINT_WHEEL;
    const bool sprung = kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD;
    switch (key) {
    case 0: return j->GetAnchorA().x / s;
    case 1: return j->GetAnchorA().y / s;
    case 2: return j->GetAnchorB().x / s;
    case 3: return j->GetAnchorB().y / s;
    case 4: return j->GetReactionForce(inverseStep).x;
    case 5: return j->GetReactionForce(inverseStep).y;
    case 6: return j->GetReactionTorque(inverseStep);
    case 7:
        if (!motorised) return 0;
        return kind == PHYSICS_JOINT_REVOLUTE    ? As<b2RevoluteJoint>(j)->GetMotorSpeed()
               : kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(j)->GetMotorSpeed()
                                                 : As<b2WheelJoint>(j)->GetMotorSpeed();
    case 8:
        // This angle is in radians, unlike the limits under keys 19 and 20. A weld gives the fixed
        // angle it was made with, not its current bend.
        if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(j)->GetJointAngle();
        if (kind == PHYSICS_JOINT_WELD) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
        return 0;
    case 9:
        if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(j)->GetMotorTorque(inverseStep);
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetMotorTorque(inverseStep);
        return 0;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(j)->GetMaxMotorTorque();
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetMaxMotorTorque();
        return 0;
    case 11:
        if (kind == PHYSICS_JOINT_PRISMATIC) return As<b2PrismaticJoint>(j)->GetJointTranslation() / s;
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetJointTranslation() / s;
        return 0;
    case 12:
        if (kind == PHYSICS_JOINT_PRISMATIC) return As<b2PrismaticJoint>(j)->GetJointSpeed();
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetJointLinearSpeed();
        return 0;
    case 13: return kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(j)->GetMotorForce(inverseStep) : 0;
    case 14: return kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(j)->GetMaxMotorForce() : 0;
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE) return As<b2DistanceJoint>(j)->GetLength() / s;
        if (kind == PHYSICS_JOINT_PULLEY) return As<b2PulleyJoint>(j)->GetLengthA() / s;
        return 0;
    case 16: return kind == PHYSICS_JOINT_PULLEY ? As<b2PulleyJoint>(j)->GetLengthB() / s : 0;
    // Read from the record, because the library holds only the derived stiffness and damping.
    case 17: return sprung ? r->dampingRatio : 0;
    case 18: return sprung ? r->frequency : 0;
    case 19: return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(j)->GetLowerLimit() * 180.0f / kPi : 0;
    case 20: return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(j)->GetUpperLimit() * 180.0f / kPi : 0;
    case 21: return kind == PHYSICS_JOINT_REVOLUTE && As<b2RevoluteJoint>(j)->IsLimitEnabled() ? 1 : 0;
    // A rope is a b2DistanceJoint underneath, so only the recorded kind tells the two apart.
    case 22: return kind == PHYSICS_JOINT_ROPE ? As<b2DistanceJoint>(j)->GetMaxLength() / s : 0;
    case 23: return kind == PHYSICS_JOINT_FRICTION ? As<b2FrictionJoint>(j)->GetMaxTorque() : 0;
    case 24: return kind == PHYSICS_JOINT_FRICTION ? As<b2FrictionJoint>(j)->GetMaxForce() : 0;
    default: return 0;
    }
}

void PhysicsJoint_SetValue(PhysicsJointRecord* r, int32_t key, float value)
{
    // Infinities and NaN are stopped before a setter is reached. Keys that can only be read, such
    // as the anchors, fall through to the default and do nothing.
    if (!PHYSICS_CHECK(std::isfinite(value))) return;
    b2Joint* j = Lib(r);
    const float s = r->world->scale;
    const PhysicsJointKind kind = r->kind;
    const bool sprung = kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD;
    // The motor setters wake both bodies, whether the value changed or not
    // (the library's own wake only on a change); a kind without a motor is
    // left alone, asleep or not.
    switch (key) {
    case 7:
        if (kind == PHYSICS_JOINT_REVOLUTE) As<b2RevoluteJoint>(j)->SetMotorSpeed(value);
        else if (kind == PHYSICS_JOINT_PRISMATIC) As<b2PrismaticJoint>(j)->SetMotorSpeed(value);
        else if (kind == PHYSICS_JOINT_WHEEL) As<b2WheelJoint>(j)->SetMotorSpeed(value);
        else break;
        Wake(j);
        break;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE) As<b2RevoluteJoint>(j)->SetMaxMotorTorque(value);
        else if (kind == PHYSICS_JOINT_WHEEL) As<b2WheelJoint>(j)->SetMaxMotorTorque(value);
        else break;
        Wake(j);
        break;
    case 14:
        if (kind != PHYSICS_JOINT_PRISMATIC) break;
        As<b2PrismaticJoint>(j)->SetMaxMotorForce(value);
        Wake(j);
        break;
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE) {
            As<b2DistanceJoint>(j)->SetLength(value * s);
            ApplySpring(r);
        }
        break;
    case 17:
    case 18:
        // The kind is tested first, so the check is not made for a joint without a spring. The
        // damping depends on both settings, hence both results are rebuilt whichever one changed.
        if (!sprung || !PHYSICS_CHECK(value >= 0)) break;
        (key == 17 ? r->dampingRatio : r->frequency) = value;
        ApplySpring(r);
        break;
    case 19:
    case 20:
        if (kind == PHYSICS_JOINT_REVOLUTE) {
            // One limit is set and the other is read back, so the order of calls matters. To go
            // from 0..45 to 90..180 degrees, set the upper limit first: a lower limit of 90
            // against an upper of 45 fails the check and changes nothing.
            const float lower = key == 19 ? value * kPi / 180.0f : As<b2RevoluteJoint>(j)->GetLowerLimit();
            const float upper = key == 20 ? value * kPi / 180.0f : As<b2RevoluteJoint>(j)->GetUpperLimit();
            if (PHYSICS_CHECK(lower <= upper)) As<b2RevoluteJoint>(j)->SetLimits(lower, upper);
        }
        break;
    case 21:
        if (kind == PHYSICS_JOINT_REVOLUTE) As<b2RevoluteJoint>(j)->EnableLimit(value > 0.5f);
        break;
    case 22:
        if (kind == PHYSICS_JOINT_ROPE && PHYSICS_CHECK(value >= 0)) {
            As<b2DistanceJoint>(j)->SetMaxLength(value * s);
            // The maximum is read back because the library does not let it fall below the joint's
            // minimum length.
            As<b2DistanceJoint>(j)->SetLength(As<b2DistanceJoint>(j)->GetMaxLength());
        }
        break;
    case 23:
        if (kind == PHYSICS_JOINT_FRICTION && PHYSICS_CHECK(value >= 0)) As<b2FrictionJoint>(j)->SetMaxTorque(value);
        break;
    case 24:
        if (kind == PHYSICS_JOINT_FRICTION && PHYSICS_CHECK(value >= 0)) As<b2FrictionJoint>(j)->SetMaxForce(value);
        break;
    default:
        break;
    }
}

int32_t PhysicsJoint_Count() { return static_cast<int32_t>(s_joints.size()); }

void PhysicsJoint_Reset()
{
    // Library joints are not touched. One that is still alive would keep its old number in its
    // user data and could then be taken for a new joint filed under the same id.
    s_joints.clear();
    s_lastId = 0;
}
