// The world, fixture, binding and body built-ins through the function table:
// no room, no world, unknown fixtures and callers without a body.
#include <gtest/gtest.h>

#include <string>

#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Physics.h"
#include "Physics/PhysicsFixture.h"
#include "Physics/PhysicsWorld.h"
#include "World/Room_Class.h"

namespace QS_FILE_ID {

namespace {
// Calls the built-ins by name in states where something is missing and checks the text each
// reports, then creates a fixture and a world and checks that values reach them in the right
// scale. Set-up registers the physics functions on top of the base fixture. The test makes its own
// room and switches Run_Room between it and null, since the current room is what the built-ins
// look at. Reports are taken after a step, so that one step's text cannot satisfy the next check.
struct PhysicsBodyFunctions : BuiltinCallFixture {
    CGameRoom* room = nullptr;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitPhysicsFunctions();
    }
    void TearDown() override
    {
        // Run_Room is cleared before the room is freed, so the rest of the tear-down cannot reach
        // a deleted room.
        Run_Room = nullptr;
        delete room;
        Physics_Reset();
        BuiltinCallFixture::TearDown();
    }
    // The zeros also stand in for ids. The fixture rows run before any fixture has been created,
    // so id 0 is unknown there.
    static std::vector<ScriptValue> Zeros(int n) { return std::vector<ScriptValue>(static_cast<size_t>(n), R(0)); }
};

constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
}  // namespace

TEST_F(PhysicsBodyFunctions, EachReportsWhatItLacks)
{
    struct Case {
        const char* builtin;
        int args;
        bool withRoom;
        const char* message;
    };
    const Case cases[] = {
        {"physics_world_create", 1, false, kNoRoom},
        {"physics_world_gravity", 2, false, kNoRoom},
        {"physics_world_update_speed", 1, true, kNoWorld},
        {"physics_world_update_iterations", 1, true, kNoWorld},
        {"physics_world_draw_debug", 1, true, kNoWorld},
        {"physics_pause_enable", 1, true, "physics_pause_enable() The current room does not have"},
        {"physics_fixture_set_density", 2, true, kNoFixture},
        {"physics_fixture_set_box_shape", 3, true, kNoFixture},
        {"physics_fixture_add_point", 3, true, kNoFixture},
        {"physics_fixture_bind", 2, true, kNoFixture},
        {"physics_remove_fixture", 2, true, "Cannot bind a fixture if no physics world exists for the current room"},
        {"physics_apply_force", 4, true, kNoBody},
        {"physics_apply_torque", 1, true, kNoBody},
        {"physics_mass_properties", 4, true, kNoBody},
        {"physics_test_overlap", 4, true, kNoBody},
        {"physics_get_density", 1, true, kNoBody},
        {"physics_set_restitution", 2, true, kNoBody},
    };
    room = new CGameRoom();
    for (const Case& c : cases) {
        // Rows without a room see a null Run_Room. The others share one room, which must stay
        // without a world for the whole loop, and it does because physics_world_create runs here
        // only without a room.
        Run_Room = c.withRoom ? room : nullptr;
        ScriptValue result = Call(c.builtin, Zeros(c.args));
        ScriptValue_SetUndefined(&result);
        // A substring is enough, as a report may put more text around the message.
        EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.builtin;
    }
    // A fixture exists, but the scaled shapes and binding need a world.
    Run_Room = room;
    const double fixture = Num("physics_fixture_create");
    Call("physics_fixture_set_circle_shape", {R(fixture), R(5)});
    EXPECT_NE(TakeError().find(kNoWorld), std::string::npos);
    // Binding needs the world as well as the fixture: the fixture id is good here, yet the answer
    // is -1.
    EXPECT_EQ(Num("physics_fixture_bind", {R(fixture), R(-1)}), -1);
    EXPECT_NE(TakeError().find("Cannot bind a fixture"), std::string::npos);
    // physics_world_create makes the world; a second call rescales it.
    Call("physics_world_create", {R(0.5)});
    ASSERT_NE(room->physics, nullptr);
    Call("physics_world_create", {R(0.25)});
    // 0.25 has an exact float form, so the scale can be compared without a tolerance.
    EXPECT_EQ(room->physics->scale, 0.25f);
    Call("physics_fixture_set_circle_shape", {R(fixture), R(8)});
    // The radius is stored in world units: 8 times the scale 0.25 is 2. With the first scale of
    // 0.5 it would be 4, so this also shows that the second create took effect.
    EXPECT_EQ(PhysicsFixture_Find(static_cast<int32_t>(fixture))->radius, 2.0f);
    Call("physics_world_update_iterations", {R(4)});
    EXPECT_EQ(room->physics->iterations, 4u);
    EXPECT_EQ(TakeError(), "");
}

}  // namespace QS_FILE_ID
