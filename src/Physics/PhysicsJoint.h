#pragma once
// The joint registry: joints between instances' bodies under ids that count
// from 1 for the whole run and are never reused. A joint leaves the registry
// when it is deleted, when the library destroys it with one of its bodies,
// and when its world goes, so an id never leads to a destroyed joint.
#include <cstdint>

class PhysicsWorld;
struct PhysicsLibJoint;  // the library's joint (opaque outside src/Physics)

// The kinds, numbered as game code sees them in joint values.
enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,  // a distance joint with only a maximum length
};

struct PhysicsJointRecord {
    PhysicsWorld* world;
    PhysicsLibJoint* joint;
    int32_t id;
    PhysicsJointKind kind;
    // Springs are kept as frequency (Hz) and damping ratio; the library
    // takes the stiffness and damping made from them.
    float frequency;
    float dampingRatio;
};

PhysicsJointRecord* PhysicsJoint_Find(int32_t id);
// Removes the record and destroys the joint (gears built on it first);
// false for an unknown id or a joint of another world.
bool PhysicsJoint_Delete(PhysicsWorld* world, int32_t id);
void PhysicsJoint_EnableMotor(PhysicsJointRecord* record, bool enable);
// Keys 0..24; 0 for a key the joint's kind does not have.
double PhysicsJoint_GetValue(const PhysicsJointRecord* record, int32_t key);
void PhysicsJoint_SetValue(PhysicsJointRecord* record, int32_t key, float value);
int32_t PhysicsJoint_Count();
// Empties the registry and restarts the ids.
void PhysicsJoint_Reset();
