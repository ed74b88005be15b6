// The phy_ variables over an instance's body in the current room's world.
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "GameData/GameHeader.h"
#include "Physics/PhysicsFixture.h"
#include "Variable/Variable_Value.h"
#include "Variable/Variable_BuiltIn.h"
#include "World/InstanceFixture.h"
#include "World/Room_Physics.h"

namespace QS_FILE_ID {

namespace {
// Two instances of the same object: one bound to a body in the room's world, the other without
// one, for the cases where nothing can be read.
struct PhysicsVariables : InstanceWorld {
    CInstance* instance = nullptr;
    CInstance* plain = nullptr;

    void SetUp() override
    {
        InstanceWorld::SetUp();
        Variable_BuiltIn_Init();
        // With the layer system off, the room's own speed of 30 steps a second is used to convert
        // between speed per second and speed per step.
        LayerMode = false;
        room.speed = 30;
        CGameObject* object = NewObject(-1, 0);
        instance = new CInstance(30, 0, 100001, object->index, true);
        plain = new CInstance(0, 0, 100002, object->index, true);
        PhysicsFixture* fixture = PhysicsFixture_Create();
        fixture->SetBoxShape(1, 1);
        fixture->density = 1;
        ASSERT_EQ(Instance_BindPhysicsFixture(instance, &world, fixture, 0, 0), 0);
        // The fixture can go straight after binding, as the body keeps its own shape and density;
        // the mass read later still comes out as 4.
        PhysicsFixture_Delete(fixture->id);
        world.SetGravity(0, 0);
    }
    void TearDown() override
    {
        delete instance;
        delete plain;
        Physics_Reset();
        InstanceWorld::TearDown();
    }
    static bool Set(CInstance* self, const char* name, double value)
    {
        ScriptValue v = ScriptValue_Real(value);
        return Variable_SetValue(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &v);
    }
    // NAN when the read fails.
    static double Get(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        ScriptValue out = ScriptValue_Undefined();
        // NAN is the failure value because it is equal to nothing, so a failed read can never pass
        // a comparison with an expected number.
        if (!Variable_GetValue(self, Variable_BuiltIn_Find(name), index, &out)) return NAN;
        return out.Kind() == VALUE_REAL ? out.real : NAN;
    }
};
}  // namespace

TEST_F(PhysicsVariables, ReadsAndWritesConvertBetweenRoomAndWorldUnits)
{
    struct Case {
        const char* set;  // null: read only
        double value;
        const char* read;
        double expected;
    };
    // The rows run in order on one body, so later rows see what earlier ones wrote: phy_com_x is
    // 50 because phy_position_x was set to 50. The linear velocity is in pixels per second and
    // phy_speed in pixels per step, so at 30 steps a second 30 reads as 1, and a step speed of 2
    // reads as 60. For phy_bullet one half is still off.
    const Case cases[] = {
        {nullptr, 0, "phy_position_x", 30},
        {"phy_position_x", 50, "phy_position_x", 50},
        {nullptr, 0, "phy_position_y", 0},
        {"phy_linear_velocity_x", 30, "phy_speed_x", 1},  // 3 m/s at room speed 30
        {nullptr, 0, "phy_linear_velocity_y", 0},
        {"phy_speed_y", 2, "phy_linear_velocity_y", 60},
        {"phy_rotation", 90, "phy_rotation", 90},
        {"phy_bullet", 0.6, "phy_bullet", 1},
        {"phy_bullet", 0.5, "phy_bullet", 0},
        {"phy_linear_damping", 0.25, "phy_linear_damping", 0.25},
        {"phy_fixed_rotation", 1, "phy_fixed_rotation", 1},
        {nullptr, 0, "phy_dynamic", 1},
        {nullptr, 0, "phy_kinematic", 0},
        {nullptr, 0, "phy_mass", 4},  // a 2 × 2 m box of density 1
        {nullptr, 0, "phy_com_x", 50},
        {nullptr, 0, "phy_collision_points", 0},
    };
    for (const Case& c : cases) {
        if (c.set) {
            EXPECT_TRUE(Set(instance, c.set, c.value)) << c.set;
        }
        // The tolerance is needed because values pass through the body's single-precision metres
        // and radians and back.
        EXPECT_NEAR(Get(instance, c.read), c.expected, 1e-4) << c.read;
    }
    float x, y;
    instance->Extra().physicsBody->GetPosition(&x, &y);
    // The body works in metres. At 0.1 m to the pixel, the x of 50 written above is 5 m.
    EXPECT_NEAR(x, 5.0f, 1e-5f);
    // The variable is in degrees and the body in radians, with the same sign.
    EXPECT_NEAR(instance->Extra().physicsBody->GetAngle(), 3.1415927f / 2, 1e-6f);
    // The overall speed is the length of the step velocity left by the rows above, 1 across and 2
    // down.
    EXPECT_NEAR(Get(instance, "phy_speed"), std::hypot(1.0, 2.0), 1e-4);
}

TEST_F(PhysicsVariables, WithoutABodyOrOutsideACollisionNothingIsRead)
{
    for (const char* name : {"phy_position_x", "phy_rotation", "phy_mass", "phy_bullet", "phy_speed"}) {
        EXPECT_TRUE(std::isnan(Get(plain, name))) << name;
        // Writes are refused as well, so game code can tell that the value went nowhere.
        EXPECT_FALSE(Set(plain, name, 1)) << name;
    }
    // The number of points is the exception: without a body it is a valid 0 and not a failed read.
    EXPECT_EQ(Get(plain, "phy_collision_points"), 0);
    // Contact points exist only while a collision is being handled, so even index 0 fails outside
    // one.
    EXPECT_TRUE(std::isnan(Get(instance, "phy_collision_x", 0)));
    EXPECT_TRUE(std::isnan(Get(instance, "phy_col_normal_y", 0)));
    // Without a world the values in pixels have no scale.
    room.physics = nullptr;
    EXPECT_TRUE(std::isnan(Get(instance, "phy_position_x")));
    // Although it is a plain count, this one fails without a world too, for an instance that has a
    // body.
    EXPECT_TRUE(std::isnan(Get(instance, "phy_collision_points")));
    // Mass contains no length in pixels, so the body alone is enough to answer.
    EXPECT_NEAR(Get(instance, "phy_mass"), 4, 1e-5);
}

}  // namespace QS_FILE_ID
