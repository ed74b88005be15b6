// The joint built-ins through the function table: instances that are not
// there, bodies that are missing, unknown joint ids and a room without a world.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Physics.h"
#include "Physics/PhysicsBody.h"
#include "Physics/PhysicsFixture.h"
#include "Physics/PhysicsJoint.h"
#include "Physics/PhysicsWorld.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/Room_Physics.h"

namespace QS_FILE_ID {

namespace {
// Runs the joint built-ins by name in a room that set-up makes current but leaves without a world;
// a test that needs one assigns room->physics itself. Instances are inserted under fixed ids, get
// bodies by binding a fixture, and are then joined; the number a creator returns is how later
// calls address the joint. The last test walks the function table instead of a list and steps the
// world after each call. Instances leave the lookup before their storage goes, and tear-down frees
// the room before Physics_Reset.
struct PhysicsJointFunctions : BuiltinCallFixture {
    CGameRoom* room = nullptr;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitPhysicsFunctions();
        Object_Init();
        room = new CGameRoom();
        Run_Room = room;
    }
    void TearDown() override
    {
        Run_Room = nullptr;
        delete room;
        Physics_Reset();
        BuiltinCallFixture::TearDown();
    }
    // Taking the report also clears it, so each report can be asked about once; a second question
    // about the same call would find nothing.
    bool Reported(const char* text) { return TakeError().find(text) != std::string::npos; }
    static std::vector<ScriptValue> Args(std::vector<double> values)
    {
        std::vector<ScriptValue> out;
        for (double v : values) out.push_back(R(v));
        return out;
    }
};
}  // namespace

TEST_F(PhysicsJointFunctions, CreatorsNameWhatIsMissing)
{
    struct Case {
        const char* builtin;
        int args;
        // The name the message carries. It has its own column because the rope creator reports
        // itself as physics_rope_distance_create.
        const char* name;
    };
    const Case creators[] = {
        {"physics_joint_distance_create", 7, "physics_joint_distance_create"},
        {"physics_joint_rope_create", 8, "physics_rope_distance_create"},
        {"physics_joint_revolute_create", 11, "physics_joint_revolute_create"},
        {"physics_joint_prismatic_create", 13, "physics_joint_prismatic_create"},
        {"physics_joint_pulley_create", 12, "physics_joint_pulley_create"},
        {"physics_joint_wheel_create", 12, "physics_joint_wheel_create"},
        {"physics_joint_gear_create", 5, "physics_joint_gear_create"},
        {"physics_joint_weld_create", 8, "physics_joint_weld_create"},
        {"physics_joint_friction_create", 7, "physics_joint_friction_create"},
    };
    const int32_t object = Object_CreateEmpty();
    CInstance a(0, 0, 100001, object, true), b(50, 0, 100002, object, true);
    Instance_Insert(100001, &a);
    Instance_Insert(100002, &b);
    for (const Case& c : creators) {
        // Arguments past the two instances stay 0, as each call here is refused before they count.
        // Even the gear creator, whose joint ids are then 0, reports the missing body first. The
        // shortest row has 5 arguments, so args[0] and args[1] exist.
        std::vector<double> args(static_cast<size_t>(c.args), 0.0);
        args[0] = 100001;
        // The first instance is there and the second is not, so the id in the message shows that
        // the second argument is looked up too.
        args[1] = 123456;
        EXPECT_EQ(Num(c.builtin, Args(args)), -1) << c.builtin;
        EXPECT_TRUE(Reported("Unable to find instance: 123456")) << c.builtin;
        args[1] = 100002;
        // No bodies and no world, then no bodies in a world.
        EXPECT_EQ(Num(c.builtin, Args(args)), -1) << c.builtin;
        // The bodies are missing as well at this point, so this fixes the order of the checks:
        // instances first, then the world, then the bodies.
        EXPECT_TRUE(Reported("The current room does not have a physics world representation")) << c.builtin;
        room->physics = new PhysicsWorld(0.1f, 60);
        EXPECT_EQ(Num(c.builtin, Args(args)), -1) << c.builtin;
        EXPECT_TRUE(Reported((std::string(c.name) + ": An instance does not have an associated physics representation").c_str()))
            << c.builtin;
        // The world is taken away again because the next creator must first be refused for having
        // none.
        delete room->physics;
        room->physics = nullptr;
    }
    // Both instances are locals, so the lookup has to drop them before they go out of scope.
    Instance_Delete(100001);
    Instance_Delete(100002);
}

// An object names its first instance that the target built-ins find: not
// one destroyed or deactivated in this event, though still on its list.
TEST_F(PhysicsJointFunctions, AnObjectNamesTheFirstInstanceTargetsFind)
{
    const int32_t object = Object_CreateEmpty();
    CInstance gone(0, 0, 100001, object, true), off(50, 0, 100002, object, true);
    Instance_Insert(100001, &gone);
    Instance_Insert(100002, &off);
    Room_LastInstanceId = 100002;  // made before the target is walked
    // One instance for each reason to be passed over. Both remain in the lookup, so a search that
    // ignored these flags would find one of them.
    gone.m_marked = true;
    off.m_deactivated = true;
    // The object index goes in the first place and an instance id in the second. The message names
    // the object index, so it was the object that yielded no instance.
    EXPECT_EQ(Num("physics_joint_distance_create", Args({double(object), 100002, 0, 0, 0, 0, 0})), -1);
    EXPECT_TRUE(Reported(("Unable to find instance: " + std::to_string(object)).c_str()));
    Instance_Delete(100001);
    Instance_Delete(100002);
}

TEST_F(PhysicsJointFunctions, JointsBetweenBoundInstancesAnswerByIdUntilDeleted)
{
    room->physics = new PhysicsWorld(0.1f, 60);
    const int32_t object = Object_CreateEmpty();
    // This instance is on the heap because the test frees it halfway, while the other lives to the
    // end of the scope.
    auto* a = new CInstance(0, 0, 100001, object, true);
    CInstance b(100, 0, 100002, object, true);
    Instance_Insert(100001, a);
    Instance_Insert(100002, &b);
    for (CInstance* i : {a, &b}) {
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(1, 1);
        f->density = 1;
        Instance_BindPhysicsFixture(i, room->physics, f, 0, 0);
        // The fixture is needed only for the bind. It is deleted at once, and the joints made
        // below still find both bodies.
        PhysicsFixture_Delete(f->id);
    }
    const double revolute = Num("physics_joint_revolute_create", Args({100001, 100002, 50, 0, -45, 45, 1, 0, 0, 0, 0}));
    // Joint ids start at 1 here and count up: the distance joint below gets 2.
    EXPECT_EQ(revolute, 1);
    // Selector 20 gives back the 45 passed at creation, and selector 19 gives back the -30 written
    // next. The tolerance allows for rounding on the way in and out.
    EXPECT_NEAR(Num("physics_joint_get_value", Args({revolute, 20})), 45, 1e-4);
    Call("physics_joint_set_value", Args({revolute, 19, -30}));
    EXPECT_NEAR(Num("physics_joint_get_value", Args({revolute, 19})), -30, 1e-4);
    const double distance = Num("physics_joint_distance_create", Args({100001, 100002, 0, 0, 100, 0, 0}));
    EXPECT_EQ(distance, 2);
    // The anchors are (0, 0) and (100, 0), so the length read back is 100 in room units, whatever
    // scale the world uses.
    EXPECT_NEAR(Num("physics_joint_get_value", Args({distance, 15})), 100, 1e-3);
    // Both joints exist, so this refusal is about the pair itself, a revolute and a distance
    // joint. The next call fails because 77 was never handed out.
    EXPECT_EQ(Num("physics_joint_gear_create", Args({100001, 100002, revolute, distance, 1})), -1);
    EXPECT_EQ(Num("physics_joint_gear_create", Args({100001, 100002, revolute, 77, 1})), -1);
    EXPECT_TRUE(Reported("A joint does not exist"));
    Call("physics_joint_delete", Args({revolute}));
    Call("physics_joint_delete", Args({revolute}));  // unknown: ignored
    EXPECT_EQ(TakeError(), "");
    // Deleting an unknown id is silent, but reading or driving one is reported: the same id that
    // was ignored just above now gives an error.
    ScriptValue none = Call("physics_joint_get_value", Args({revolute, 0}));
    ScriptValue_SetUndefined(&none);
    EXPECT_TRUE(Reported("A joint does not exist"));
    Call("physics_joint_enable_motor", Args({99, 1}));
    EXPECT_TRUE(Reported("A joint does not exist"));
    // The body goes with its instance; so does the id of its joint.
    Instance_Delete(100001);
    delete a;
    // The distance joint was never deleted by its id, so its absence comes from losing one of its
    // two bodies.
    EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(distance)), nullptr);
    delete room->physics;
    room->physics = nullptr;
    // This id is already unknown and would be ignored in a room with a world. The report shows
    // that the world is checked before the id.
    Call("physics_joint_delete", Args({distance}));
    EXPECT_TRUE(Reported("The current room does not have a physics world representation"));
    Instance_Delete(100002);
}

// Numbers no world can hold, fed to every argument of every physics built-in
// in turn, with the other arguments naming the bodies, fixture and joint
// there are: each call is refused or clamped, and after each call the world
// steps and both bodies are still where numbers can say.
TEST_F(PhysicsJointFunctions, NumbersNoWorldCanHoldLeaveEveryBodyFinite)
{
    room->physics = new PhysicsWorld(0.1f, 60);
    const int32_t object = Object_CreateEmpty();
    auto* a = new CInstance(0, 0, 100001, object, true);
    auto* b = new CInstance(100, 0, 100002, object, true);
    Instance_Insert(100001, a);
    Instance_Insert(100002, b);
    for (CInstance* i : {a, b}) {
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(1, 1);
        f->density = 1;
        Instance_BindPhysicsFixture(i, room->physics, f, 0, 0);
        PhysicsFixture_Delete(f->id);
    }
    const double joint = Num("physics_joint_revolute_create", Args({100001, 100002, 50, 0, -45, 45, 1, 0, 0, 0, 0}));
    ASSERT_GE(joint, 0);
    const double fixture = Num("physics_fixture_create");
    Call("physics_fixture_set_box_shape", Args({fixture, 4, 4}));
    // Drops whatever the preparation reported, so that the probing starts with nothing pending.
    TakeError();
    // Each value gets past a different kind of check. NaN makes ordered comparisons false, so a
    // test for being too large or too small lets it through. 1e300 is finite as a double but
    // beyond the range of a float. 1e30 fits in a float, whose limit is about 3.4e38, but its
    // square does not.
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1e30};
    const auto finite = [](const CInstance* i) {
        const PhysicsBody* body = i->Extra().physicsBody;
        // An instance without a body passes, as it has no position to spoil. The body is looked up
        // afresh on each check because the calls in between may have changed it.
        if (!body || !body->body) return true;
        float x, y, vx, vy;
        body->GetPosition(&x, &y);
        body->GetLinearVelocity(&vx, &vy);
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(vx) && std::isfinite(vy) &&
               std::isfinite(body->GetAngle()) && std::isfinite(body->GetAngularVelocity());
    };
    int probed = 0;
    // Walking the table covers a newly registered physics built-in without a change here, provided
    // its name starts with physics_.
    for (int32_t index = 0; index < CodeFunction_Count(); ++index) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0;
        uint8_t flag = 0;
        CodeFunction_GetInfo(index, &name, &routine, &count, &flag);
        const std::string builtin = name ? name : "";
        // The world's own making and the deletions only take ids; the rest take numbers.
        if (builtin.rfind("physics_", 0) != 0 || builtin == "physics_world_create") continue;
        // A negative count gives no fixed number of arguments, so eight are passed.
        const size_t n = count < 0 ? 8 : static_cast<size_t>(count);
        std::vector<double> base(n, 0.0);
        // The creators must be picked out before the physics_joint_ branch: they start with two
        // instance ids, where the other joint built-ins start with a joint id. The checks on n
        // keep built-ins with few or no arguments from being written past their end.
        if (builtin.find("joint") != std::string::npos && builtin.find("_create") != std::string::npos && n >= 2) {
            base[0] = 100001;
            base[1] = 100002;
        } else if (n > 0 && builtin.rfind("physics_fixture_", 0) == 0) {
            base[0] = fixture;
        } else if (n > 0 && builtin.rfind("physics_joint_", 0) == 0) {
            base[0] = joint;
        }
        // One argument is spoiled at a time while the rest stay plausible, so the call gets as far
        // as using the bad value. A built-in with 8 arguments is called 48 times.
        for (size_t at = 0; at < n; ++at) {
            for (const double value : hostile) {
                std::vector<double> args = base;
                args[at] = value;
                ScriptValue result = Call(builtin.c_str(), Args(args), a);
                ScriptValue_SetUndefined(&result);
                TakeError();
                // A bad force or speed may reach the position only when the world moves on, so it
                // is stepped before the check.
                if (room->physics) room->physics->Step(60);
                // The bodies are shared by all the calls, so a spoiled one would fail each later
                // check too. Stopping here keeps the message on the call that did it.
                ASSERT_TRUE(finite(a) && finite(b)) << builtin << " with " << value << " as argument " << at;
            }
        }
        ++probed;
    }
    // Guards against a loop that tests nothing: if registration or the name filter matched no
    // built-in, the checks above would not run at all.
    EXPECT_GT(probed, 50);
    // The instances go while the world still exists; the room that holds it is freed in the
    // tear-down.
    Instance_Delete(100001);
    Instance_Delete(100002);
    delete a;
    delete b;
}

}  // namespace QS_FILE_ID
