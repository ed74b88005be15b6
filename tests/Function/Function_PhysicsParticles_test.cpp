// The particle built-ins through the function table: without a world, and on
// the current room's world.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Physics.h"
#include "Physics/PhysicsWorld.h"
#include "World/Room_Class.h"

namespace QS_FILE_ID {

namespace {
// Runs the particle built-ins by name, first with no current room and then on a world from
// MakeWorld. The group test follows the staged path: begin sets the common values, a shape is
// added, and end turns the staged definition into a numbered group whose count and data can be
// read. Tear-down detaches the room before freeing it, then drops the buffers and resets the
// physics state, so group and buffer numbers do not lean on an earlier test.
struct PhysicsParticleFunctions : BuiltinCallFixture {
    CGameRoom* room = nullptr;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitPhysicsFunctions();
    }
    void TearDown() override
    {
        Run_Room = nullptr;
        delete room;
        Buffer_DeleteAll();
        Physics_Reset();
        BuiltinCallFixture::TearDown();
    }
    // Call it at most once in a test: a second call would overwrite room, the pointer that the
    // tear-down frees.
    PhysicsWorld* MakeWorld()
    {
        room = new CGameRoom();
        room->physics = new PhysicsWorld(0.1f, 60);
        Run_Room = room;
        return room->physics;
    }
    static std::vector<ScriptValue> Args(std::vector<double> values)
    {
        std::vector<ScriptValue> out;
        for (double v : values) out.push_back(R(v));
        return out;
    }
};
}  // namespace

TEST_F(PhysicsParticleFunctions, WithoutAWorldEachNamesItselfAndGivesItsDefault)
{
    struct Case {
        const char* builtin;
        int args;
        const char* name;  // in the message
        bool minusOne;     // the default result, else none
    };
    const Case cases[] = {
        {"physics_particle_create", 8, "physics_particle_create", true},
        {"physics_particle_delete", 1, "physics_particle_delete", false},
        {"physics_particle_delete_region_poly", 1, "physics_particle_delete_region_poly", false},
        {"physics_particle_draw", 4, "physics_particles_draw", false},
        {"physics_particle_count", 0, "physics_particle_count", true},
        {"physics_particle_get_data", 2, "physics_particle_data", true},
        {"physics_particle_group_end", 0, "physics_particle_group_end", true},
        {"physics_particle_group_get_angle", 1, "physics_particle_group_get_angle", true},
        {"physics_particle_get_radius", 0, "physics_particle_radius", true},
        {"physics_particle_set_gravity_scale", 1, "physics_particle_set_gravity_scale", false},
    };
    for (const Case& c : cases) {
        ScriptValue result = Call(c.builtin, Args(std::vector<double>(static_cast<size_t>(c.args), 0.0)));
        if (c.minusOne) {
            // A result that is not a real counts as 0, so it fails the comparison without its
            // number being read.
            EXPECT_EQ(result.Kind() == VALUE_REAL ? result.real : 0.0, -1.0) << c.builtin;
        }
        ScriptValue_SetUndefined(&result);
        // The newline before the name and the brackets after it pin the whole name. Without the
        // brackets, physics_particle_delete would also match the report of
        // physics_particle_delete_region_poly.
        const std::string message = std::string("\n") + c.name + "() The current room does not have a physics world representation";
        EXPECT_NE(TakeError().find(message), std::string::npos) << c.builtin;
    }
}

TEST_F(PhysicsParticleFunctions, AGroupIsStagedEndedReadAndDeleted)
{
    PhysicsWorld* world = MakeWorld();
    Call("physics_particle_set_radius", Args({10}));
    Call("physics_particle_group_begin", Args({0, 0, 100, 100, 0, 0, 0, 0, 0x0000FF, 1, 1, 5}));
    Call("physics_particle_group_box", Args({32, 17, 99}));
    // Ending a group keeps the staged definition, so the second end makes the same box again as
    // group 1. That gives 30 particles, 15 in each group.
    EXPECT_EQ(Num("physics_particle_group_end"), 0);
    EXPECT_EQ(Num("physics_particle_group_end"), 1);
    EXPECT_EQ(Num("physics_particle_count"), 30);
    EXPECT_EQ(Num("physics_particle_group_count", Args({1})), 15);
    EXPECT_NEAR(Num("physics_particle_get_radius"), 10, 1e-5);

    const int id = Buffer_Create(64, eBuffer_Grow, 1);
    // The second group's colours; the result stays -1.
    EXPECT_EQ(Num("physics_particle_group_get_data", Args({1, static_cast<double>(id), 8})), -1);
    IBuffer* buffer = Buffer_Get(id);
    // One colour takes 4 bytes, so the 15 particles of the group need 60. Offset 56 below is the
    // last of them.
    ASSERT_GE(buffer->UsedSize(), 60);
    uint32_t colour = 0;
    std::memcpy(&colour, buffer->Data() + 56, 4);
    // The 0x0000FF given at begin comes back with its low byte in bits 16 to 23 and full alpha on
    // top.
    EXPECT_EQ(colour, 0xFFFF0000u);
    // The data is written without moving the buffer's own position.
    EXPECT_EQ(buffer->Position(), 0);
    // A successful call gives -1 as well, so it is the report that tells this failure apart.
    EXPECT_EQ(Num("physics_particle_get_data", Args({999, 1})), -1);
    EXPECT_NE(TakeError().find("Illegal Buffer Index"), std::string::npos);

    // Once its particles are gone the slot is empty: values are 0.
    Call("physics_particle_delete_region_box", Args({100, 100, 40, 40}));
    // The world is stepped before anything is counted, so the test does not depend on a deletion
    // showing at once.
    world->Step(60);
    EXPECT_EQ(Num("physics_particle_count"), 0);
    EXPECT_EQ(Num("physics_particle_group_count", Args({0})), 0);
    EXPECT_EQ(Num("physics_particle_get_group_flags", Args({1})), 0);
    EXPECT_EQ(TakeError(), "");
    // The emptied slot is used again: the definition is still staged, and the new group is 0, not
    // 2.
    EXPECT_EQ(Num("physics_particle_group_end"), 0);
}

}  // namespace QS_FILE_ID
