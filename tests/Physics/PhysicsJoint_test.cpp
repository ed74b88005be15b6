// Joints and the joint registry: ids, values by key, refusals before the
// library could assert, and ids that leave with their bodies and worlds.
#include "Physics/PhysicsJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Physics/PhysicsWorld.h"
#include "support/ReportCapture.h"

namespace QS_FILE_ID {

namespace {
// Stands in for the owner of a body: its address identifies the owner, and binding stores the new
// body in the member. The destructor deletes that body, so a test that deletes it earlier must
// null the pointer.
struct Tag {
    PhysicsBody* body = nullptr;
    ~Tag() { delete body; }
};

// One world with three bodies: ground without density, box 100 pixels along x and wheel 100 along
// y. The tags are declared after the world, so their bodies are deleted before it unless a test
// resets the world itself.
struct JointTest : ::testing::Test {
    std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>(0.1f, 60);
    ReportCapture reports;
    Tag ground, box, wheel;

    void SetUp() override
    {
        Bind(world.get(), ground, 0, 0, 0);
        Bind(world.get(), box, 100, 0, 1);
        Bind(world.get(), wheel, 0, 100, 1);
    }
    // Runs before the members are destroyed, so the reset happens while bodies may still exist.
    void TearDown() override { Physics_Reset(); }

    static void Bind(PhysicsWorld* w, Tag& tag, float x, float y, float density)
    {
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(1, 1);
        f->density = density;
        PhysicsBindTarget target{&tag, &tag.body, x, y, 0, "thing", 1, nullptr, 0};
        w->AddFixture(f, target, 0, 0);
        // The template is needed only for binding; the body goes on without it.
        PhysicsFixture_Delete(f->id);
    }
    // Joins ground and box at the origin with limits in degrees, switched on, and no motor.
    int32_t Revolute(float lower = -45, float upper = 45)
    {
        return world->CreateRevoluteJoint(ground.body, box.body, 0, 0, lower, upper, true, 0, 0, false, false);
    }
    double Value(int32_t id, int32_t key) { return PhysicsJoint_GetValue(PhysicsJoint_Find(id), key); }
};
}  // namespace

TEST_F(JointTest, IdsCountFromOneAcrossWorldsAndAreNotReused)
{
    EXPECT_EQ(Revolute(), 1);
    // Declared before its tags, so that their bodies go first at the end of the test.
    PhysicsWorld other(0.1f, 60);
    Tag a, b;
    Bind(&other, a, 0, 0, 1);
    Bind(&other, b, 50, 0, 1);
    EXPECT_EQ(other.CreateDistanceJoint(a.body, b.body, 0, 0, 50, 0, false), 2);
    EXPECT_FALSE(world->DeleteJoint(2));  // another world's
    EXPECT_TRUE(other.DeleteJoint(2));
    EXPECT_EQ(PhysicsJoint_Find(2), nullptr);
    EXPECT_FALSE(other.DeleteJoint(2));
    // Id 2 was deleted but is not given out again, and both worlds draw on the same counter.
    EXPECT_EQ(Revolute(), 3);
}

TEST_F(JointTest, ValuesReadAndWriteInRoomUnitsByKey)
{
    const int32_t distance = world->CreateDistanceJoint(ground.body, box.body, 0, 0, 100, 0, false);
    const int32_t revolute = Revolute();
    const int32_t weld = world->CreateWeldJoint(ground.body, wheel.body, 0, 50, 90, 2, 0.5f, false);
    const int32_t rope = world->CreateRopeJoint(box.body, wheel.body, 100, 0, 0, 100, 200, false);
    struct Case {
        int32_t joint, key;
        double expected;
    };
    // Limits read back in degrees (keys 19 and 20), but the weld's angle (key 8) is in radians: 90
    // degrees comes back as -1.5707964. A key the joint type does not have, such as 15 on the rope
    // or 99, reads as 0.
    const Case reads[] = {
        {distance, 15, 100},  {distance, 11, 0},      {distance, 2, 100},     {distance, 18, 0},
        {revolute, 19, -45},  {revolute, 20, 45},     {revolute, 21, 1},      {revolute, 8, 0},
        {weld, 8, -1.5707964}, {weld, 18, 2},         {weld, 17, 0.5},        {weld, 15, 0},
        {rope, 22, 200},      {rope, 15, 0},          {revolute, 99, 0},
    };
    for (const Case& c : reads) EXPECT_NEAR(Value(c.joint, c.key), c.expected, 1e-4) << c.joint << " key " << c.key;
    struct Write {
        int32_t joint, key;
        float value;
        double expected;
    };
    // Order matters, because each write starts from the state the last one left. The upper limit
    // drops to 30 and the lower rises to -10, so 60 would cross the upper limit and -10 stays. Key
    // 21 is a switch, and 0.4 turns it off.
    const Write writes[] = {
        {distance, 15, 50, 50}, {revolute, 20, 30, 30}, {revolute, 19, -10, -10},
        {revolute, 19, 60, -10},  // above the upper limit: refused
        {revolute, 21, 0.4f, 0},  {rope, 22, 120, 120}, {weld, 18, 4, 4}, {distance, 18, 1, 1},
    };
    for (const Write& w : writes) {
        PhysicsJoint_SetValue(PhysicsJoint_Find(w.joint), w.key, w.value);
        EXPECT_NEAR(Value(w.joint, w.key), w.expected, 1e-4) << w.joint << " key " << w.key;
    }
}

TEST_F(JointTest, GearsCoupleOnlyRevoluteAndPrismaticJoints)
{
    const int32_t revolute = Revolute();
    const int32_t distance = world->CreateDistanceJoint(ground.body, wheel.body, 0, 0, 0, 100, false);
    const int32_t prismatic =
        world->CreatePrismaticJoint(ground.body, wheel.body, 0, 100, 0, 1, -10, 10, true, 0, 0, false, false);
    ASSERT_GT(prismatic, 0);
    EXPECT_EQ(world->CreateGearJoint(box.body, wheel.body, PhysicsJoint_Find(revolute), PhysicsJoint_Find(distance), 1),
              -1);
    // The gear joins the moving bodies of the two joints, box from the revolute and wheel from the
    // prismatic one.
    const int32_t gear =
        world->CreateGearJoint(box.body, wheel.body, PhysicsJoint_Find(revolute), PhysicsJoint_Find(prismatic), 2);
    // The refused gear used up no id, so this one directly follows the prismatic joint.
    EXPECT_EQ(gear, prismatic + 1);
    // The gear goes before the joint it couples.
    EXPECT_TRUE(world->DeleteJoint(revolute));
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    // Box2D's gear joint keeps pointers to the joints it couples, so a gear left behind would be
    // read here after its joint was freed.
    world->Step(60);
}

TEST_F(JointTest, ValuesTheLibraryWouldAssertOnAreRefused)
{
    // These lambdas capture the fixture, so they are held as std::function rather than plain
    // pointers.
    const std::vector<std::function<int32_t()>> refused = {
        [this] { return Revolute(45, -45); },
        [this] {
            // The ratio, the last number, is 0 here; Box2D asserts that it is positive.
            return world->CreatePulleyJoint(box.body, wheel.body, 0, -100, 100, -100, 0, 0, 0, 0, 0, false);
        },
        [this] {
            return world->CreatePulleyJoint(box.body, wheel.body, 0, -100, 100, -100, 0, 0, 0, 0, -1, false);
        },
        [this] {
            // The lower limit of 10 lies above the upper limit of -10.
            return world->CreatePrismaticJoint(ground.body, box.body, 0, 0, 1, 0, 10, -10, true, 0, 0, false, false);
        },
        [this] { return world->CreateWheelJoint(ground.body, box.body, 0, 0, 0, 0, false, 0, 0, 1, 1, false); },
        [this] { return world->CreateDistanceJoint(box.body, box.body, 0, 0, 10, 0, false); },
        [this] { return world->CreateFrictionJoint(ground.body, box.body, 0, 0, -1, 0, false); },
        [this] { return world->CreateRevoluteJoint(ground.body, nullptr, 0, 0, 0, 0, false, 0, 0, false, false); },
    };
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(refused[i](), -1) << i;
    EXPECT_EQ(PhysicsJoint_Count(), 0);
    // The same pulley with ratio 1 succeeds, so the ratio was what got it refused, and id 1 shows
    // that the refusals consumed no ids.
    EXPECT_EQ(world->CreatePulleyJoint(box.body, wheel.body, 0, -100, 100, -100, 0, 0, 0, 0, 1, false), 1);
}

TEST_F(JointTest, IdsLeaveWithTheirBodiesAndTheirWorld)
{
    const int32_t revolute = Revolute();
    const int32_t prismatic =
        world->CreatePrismaticJoint(ground.body, wheel.body, 0, 100, 0, 1, -10, 10, true, 0, 0, false, false);
    const int32_t gear =
        world->CreateGearJoint(box.body, wheel.body, PhysicsJoint_Find(revolute), PhysicsJoint_Find(prismatic), 1);
    const int32_t kept = world->CreateDistanceJoint(ground.body, wheel.body, 0, 0, 0, 100, false);
    // The box goes with the revolute joint; the gear on it goes too.
    delete box.body;
    // Keeps the tag's destructor from deleting the body a second time.
    box.body = nullptr;
    EXPECT_EQ(PhysicsJoint_Find(revolute), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    // Ground and wheel are both still alive, so the prismatic joint outlives the gear that used
    // it.
    ASSERT_NE(PhysicsJoint_Find(prismatic), nullptr);
    world->Step(60);
    // The surviving distance joint still answers after a step: key 3 gives the y of its anchor on
    // the wheel, 100.
    EXPECT_NEAR(Value(kept, 3), 100, 1e-3);
    // Takes the remaining joints with it, and their ids must leave the registry too.
    world.reset();
    EXPECT_EQ(PhysicsJoint_Find(prismatic), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(kept), nullptr);
    EXPECT_EQ(PhysicsJoint_Count(), 0);
}

}  // namespace QS_FILE_ID
