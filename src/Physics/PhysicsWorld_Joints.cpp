// Joints of the nine kinds made from room units. Every value the library
// would assert on is checked first.
#include <cmath>
#include <initializer_list>

#include "Physics/PhysicsJoint.h"
#include "Physics/Physics_Box2D.h"
#include "Physics/PhysicsWorld.h"

namespace {
constexpr float kPi = 3.1415927f;

// A single NaN or infinity in the list makes this false, so each method passes all its numbers at
// once and refuses the joint before a definition is filled.
bool Finite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

namespace {
// Both bodies in this world and distinct, the world not stepping: then both
// are woken and filled into the definition.
bool Prepare(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, b2JointDef* def, bool collide)
{
    // The null tests come first because the later terms read through a and b.
    if (!PHYSICS_CHECK(a && b && a->world == world && b->world == world && a->body && b->body)) return false;
    if (!PHYSICS_CHECK(a->body != b->body)) return false;
    // No body has been touched up to here, so a refusal leaves both as they were.
    if (!Physics_Unlocked(&world->engine->world)) return false;
    // The callers hand def.bodyA and def.bodyB to Initialize or to the point conversions, so
    // Prepare has to succeed before any anchor is worked out.
    def->bodyA = LibBody(a->body);
    def->bodyB = LibBody(b->body);
    // Box2D does not wake bodies when a joint is created, so a sleeping pair would ignore the new
    // joint until something else woke them.
    def->bodyA->SetAwake(true);
    def->bodyB->SetAwake(true);
    def->collideConnected = collide;
    return true;
}

// Creates the joint and registers it under its kind, giving the id that the Create methods return.
// Only the wheel and weld joints pass a frequency and damping ratio; the rest leave both at 0.
int32_t File(PhysicsWorld* world, const b2JointDef& def, PhysicsJointKind kind, float frequency = 0,
             float dampingRatio = 0)
{
    return Physics_FileJoint(world, world->engine->world.CreateJoint(&def), kind, frequency, dampingRatio);
}
}  // namespace

int32_t PhysicsWorld::CreateDistanceJoint(PhysicsBody* a, PhysicsBody* b, float x1, float y1, float x2, float y2,
                                          bool collide)
{
    b2DistanceJointDef def;
    // The numbers are tested before Prepare runs, so a bad coordinate wakes no body.
    if (!PHYSICS_CHECK(Finite({x1, y1, x2, y2})) || !Prepare(this, a, b, &def, collide)) return -1;
    // Initialize takes world points, stores them as local anchors and uses their present distance
    // as the rest length. The joint therefore keeps the bodies as far apart as the two points are
    // now.
    def.Initialize(def.bodyA, def.bodyB, b2Vec2(x1 * scale, y1 * scale), b2Vec2(x2 * scale, y2 * scale));
    return File(this, def, PHYSICS_JOINT_DISTANCE);
}

int32_t PhysicsWorld::CreateRopeJoint(PhysicsBody* a, PhysicsBody* b, float x1, float y1, float x2, float y2,
                                      float maxLength, bool collide)
{
    b2DistanceJointDef def;
    // A maximum of 0 is accepted here and raised to the library's smallest length below; only a
    // negative one is refused.
    if (!PHYSICS_CHECK(Finite({x1, y1, x2, y2, maxLength}) && maxLength >= 0) || !Prepare(this, a, b, &def, collide))
        return -1;
    // Initialize is not used because it would take the length from the points' present distance.
    // The rope's length comes from maxLength, so the anchors are converted to each body's frame by
    // hand.
    def.localAnchorA = def.bodyA->GetLocalPoint(b2Vec2(x1 * scale, y1 * scale));
    def.localAnchorB = def.bodyB->GetLocalPoint(b2Vec2(x2 * scale, y2 * scale));
    // Slack below the maximum, taut at it.
    def.maxLength = std::max(maxLength * scale, b2_linearSlop);
    def.length = def.maxLength;
    // Having the minimum below the maximum is what leaves the distance free between them. With
    // maxLength 100 and a scale of 0.1 the points may be anything from the slop to 10 apart; equal
    // limits would make a rigid rod.
    def.minLength = b2_linearSlop;
    return File(this, def, PHYSICS_JOINT_ROPE);
}

int32_t PhysicsWorld::CreateRevoluteJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float lowerAngle,
                                          float upperAngle, bool enableLimit, float maxMotorTorque, float motorSpeed,
                                          bool enableMotor, bool collide)
{
    b2RevoluteJointDef def;
    if (!PHYSICS_CHECK(Finite({x, y, lowerAngle, upperAngle, maxMotorTorque, motorSpeed}))) return -1;
    // The limits must be in order even when enableLimit is false, since they are stored in the
    // definition either way. Equal limits are allowed.
    if (!PHYSICS_CHECK(lowerAngle <= upperAngle) || !Prepare(this, a, b, &def, collide)) return -1;
    def.Initialize(def.bodyA, def.bodyB, b2Vec2(x * scale, y * scale));
    // Degrees become radians with their sign kept: 90 gives about 1.5708.
    def.lowerAngle = lowerAngle * kPi / 180.0f;
    def.upperAngle = upperAngle * kPi / 180.0f;
    def.enableLimit = enableLimit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    return File(this, def, PHYSICS_JOINT_REVOLUTE);
}

int32_t PhysicsWorld::CreatePrismaticJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float axisX,
                                           float axisY, float lower, float upper, bool enableLimit,
                                           float maxMotorForce, float motorSpeed, bool enableMotor, bool collide)
{
    b2PrismaticJointDef def;
    if (!PHYSICS_CHECK(Finite({x, y, axisX, axisY, lower, upper, maxMotorForce, motorSpeed}))) return -1;
    // The axis gives a direction, so it needs at least one component that is not 0. Its length
    // does not matter, which is why it is not multiplied by scale below.
    if (!PHYSICS_CHECK(lower <= upper && (axisX != 0 || axisY != 0)) || !Prepare(this, a, b, &def, collide))
        return -1;
    def.Initialize(def.bodyA, def.bodyB, b2Vec2(x * scale, y * scale), b2Vec2(axisX, axisY));
    // The limits are distances along the axis in room units: a lower limit of -50 with a scale of
    // 0.1 becomes -5.
    def.lowerTranslation = lower * scale;
    def.upperTranslation = upper * scale;
    def.enableLimit = enableLimit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    return File(this, def, PHYSICS_JOINT_PRISMATIC);
}

int32_t PhysicsWorld::CreatePulleyJoint(PhysicsBody* a, PhysicsBody* b, float groundX1, float groundY1,
                                        float groundX2, float groundY2, float localX1, float localY1, float localX2,
                                        float localY2, float ratio, bool collide)
{
    b2PulleyJointDef def;
    if (!PHYSICS_CHECK(Finite({groundX1, groundY1, groundX2, groundY2, localX1, localY1, localX2, localY2, ratio})))
        return -1;
    // Initialize asserts that the ratio is above b2_epsilon, so 0 and negative ratios have to stop
    // here.
    if (!PHYSICS_CHECK(ratio > b2_epsilon) || !Prepare(this, a, b, &def, collide)) return -1;
    // These anchors arrive in each body's own frame while Initialize expects world points, so each
    // goes through its body's transform. That needs the bodies Prepare has just filled in.
    const b2Vec2 anchorA = b2Mul(def.bodyA->GetTransform(), b2Vec2(localX1, localY1));
    const b2Vec2 anchorB = b2Mul(def.bodyB->GetTransform(), b2Vec2(localX2, localY2));
    def.Initialize(def.bodyA, def.bodyB, b2Vec2(groundX1 * scale, groundY1 * scale),
                   b2Vec2(groundX2 * scale, groundY2 * scale), anchorA, anchorB, ratio);
    return File(this, def, PHYSICS_JOINT_PULLEY);
}

int32_t PhysicsWorld::CreateWheelJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float axisX, float axisY,
                                       bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                                       float dampingRatio, bool collide)
{
    b2WheelJointDef def;
    if (!PHYSICS_CHECK(Finite({x, y, axisX, axisY, maxMotorTorque, motorSpeed, frequency, dampingRatio}))) return -1;
    if (!PHYSICS_CHECK((axisX != 0 || axisY != 0) && frequency >= 0 && dampingRatio >= 0)) return -1;
    if (!Prepare(this, a, b, &def, collide)) return -1;
    def.Initialize(def.bodyA, def.bodyB, b2Vec2(x * scale, y * scale), b2Vec2(axisX, axisY));
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    // The frequency and damping ratio are not put in the definition; they travel with the created
    // joint to Physics_FileJoint.
    return File(this, def, PHYSICS_JOINT_WHEEL, frequency, dampingRatio);
}

int32_t PhysicsWorld::CreateWeldJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float referenceAngle,
                                      float frequency, float dampingRatio, bool collide)
{
    b2WeldJointDef def;
    if (!PHYSICS_CHECK(Finite({x, y, referenceAngle, frequency, dampingRatio}))) return -1;
    if (!PHYSICS_CHECK(frequency >= 0 && dampingRatio >= 0) || !Prepare(this, a, b, &def, collide)) return -1;
    def.Initialize(def.bodyA, def.bodyB, b2Vec2(x * scale, y * scale));
    // Initialize sets the reference angle from the bodies' present angles, so this has to come
    // after it to take effect. The sign is turned as well: 90 degrees is stored as about -1.5708.
    def.referenceAngle = -referenceAngle * kPi / 180.0f;
    return File(this, def, PHYSICS_JOINT_WELD, frequency, dampingRatio);
}

int32_t PhysicsWorld::CreateFrictionJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float maxForce,
                                          float maxTorque, bool collide)
{
    b2FrictionJointDef def;
    if (!PHYSICS_CHECK(Finite({x, y, maxForce, maxTorque}) && maxForce >= 0 && maxTorque >= 0)) return -1;
    if (!Prepare(this, a, b, &def, collide)) return -1;
    def.Initialize(def.bodyA, def.bodyB, b2Vec2(x * scale, y * scale));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    return File(this, def, PHYSICS_JOINT_FRICTION);
}

int32_t PhysicsWorld::CreateGearJoint(PhysicsBody* a, PhysicsBody* b, const PhysicsJointRecord* joint1,
                                      const PhysicsJointRecord* joint2, float ratio)
{
    // Box2D builds a gear only on revolute and prismatic joints. The null test comes first, as the
    // other terms read the record.
    auto coupled = [this](const PhysicsJointRecord* r) {
        return r && r->world == this && (r->kind == PHYSICS_JOINT_REVOLUTE || r->kind == PHYSICS_JOINT_PRISMATIC);
    };
    // A gear needs two different joints, so the same record given twice is refused along with a
    // ratio that is not finite.
    if (!coupled(joint1) || !coupled(joint2) || joint1 == joint2 || !std::isfinite(ratio)) return -1;
    b2GearJointDef def;
    if (!Prepare(this, a, b, &def, false)) return -1;
    // The gear keeps pointers to both joints, and Box2D requires it to be destroyed before either
    // of them.
    def.joint1 = reinterpret_cast<b2Joint*>(joint1->joint);
    def.joint2 = reinterpret_cast<b2Joint*>(joint2->joint);
    def.ratio = ratio;
    return File(this, def, PHYSICS_JOINT_GEAR);
}

bool PhysicsWorld::DeleteJoint(int32_t id) { return PhysicsJoint_Delete(this, id); }
