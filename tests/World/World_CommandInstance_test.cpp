// Creating, changing, destroying, counting and (de)activating instances: the
// events each runs, and what the room's lists hold afterwards.
#include "Code/Code_Value.h"
#include "Function/Function_Game.h"
#include "World/Instance_Destroy.h"
#include "World/Instance_Lookup.h"
#include "GameData/GameHeader.h"
#include "World/Room_Main.h"
#include "World/World_CommandInstance.h"
#include "World/WorldFixture.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
// Runs the instance commands in a room driven by hand and checks both the trace of events and the
// counts in the room's lists. Object a answers create, destroy and clean-up, while b answers only
// create, with its own code, so a code in the trace also tells whose handler ran. Events() empties
// the trace as it reads it, so each expectation covers just the calls since the one before. Flags
// and counts change at once, but the lists follow only when UpdateActiveLists or
// RemoveMarkedInstances is called, which the tests do themselves.
enum Code { CREATE, DESTROY, CLEANUP, CREATE_OTHER };

struct InstanceCommands : WorldFixture {
    int32_t a = -1, b = -1;

    void SetUp() override
    {
        // The base goes first: it sets up the objects table that NewObject adds to, and makes room
        // the current one.
        WorldFixture::SetUp();
        a = NewObject();
        b = NewObject();
        eventmodule::SetHandler(Object_Get(a), EVENT_CREATE, 0, CREATE);
        eventmodule::SetHandler(Object_Get(a), EVENT_DESTROY, 0, DESTROY);
        eventmodule::SetHandler(Object_Get(a), EVENT_CLEANUP, 0, CLEANUP);
        eventmodule::SetHandler(Object_Get(b), EVENT_CREATE, 0, CREATE_OTHER);
    }
    // (code, self) of every event run since the last call.
    static std::vector<std::pair<int32_t, int32_t>> Events()
    {
        std::vector<std::pair<int32_t, int32_t>> events;
        for (const auto& call : eventmodule::Trace) {
            // These events run with the instance as both self and other, so the pair needs to keep
            // only self.
            EXPECT_EQ(call.self, call.other);
            events.emplace_back(call.code, call.self);
        }
        // Without this a later call would see the old events again; a test may also call Events()
        // just to discard what its setup ran.
        eventmodule::Trace.clear();
        return events;
    }
    using Events_t = std::vector<std::pair<int32_t, int32_t>>;
};

TEST_F(InstanceCommands, DestroyAndCleanUpEventsRunOnceWhicheverWayAnInstanceIsDestroyed)
{
    CInstance* first = Instance_Create(a, 0, 0);
    CInstance* second = Instance_Create(a, 0, 0);
    EXPECT_EQ(Events(), (Events_t{{CREATE, first->id}, {CREATE, second->id}}));
    // Three ways to reach one instance: as the caller through target -1, by its id, and by
    // pointer. Only the first finds events left to run.
    Instance_DestroyByTarget(first, nullptr, -1, true);
    Instance_DestroyByTarget(first, nullptr, first->id, true);
    Instance_Destroy(first);
    EXPECT_EQ(Events(), (Events_t{{DESTROY, first->id}, {CLEANUP, first->id}}));
    // Without events only the clean-up runs, and a later destroy finds nothing left to run.
    Instance_DestroyByTarget(nullptr, nullptr, second->id, false);
    Instance_Destroy(second);
    EXPECT_EQ(Events(), (Events_t{{CLEANUP, second->id}}));
    // Destroying only marks an instance. The counter stands at 2 although five calls were made, so
    // repeated destroys are not counted again, and Instance_Count already skips the marked ones
    // before they leave the list.
    EXPECT_EQ(MarkedInstanceCount, 2);
    EXPECT_EQ(Instance_Count(a), 0);
    room.RemoveMarkedInstances();
    EXPECT_EQ(room.activeInstances.count, 0);
    EXPECT_EQ(Instance_Count(-3), 0);
}

TEST_F(InstanceCommands, ChangeRunsTheOldObjectsEndAndTheNewObjectsCreateAndCountsAtOnce)
{
    CInstance* instance = Instance_Create(a, 0, 0);
    // Drops the create event of the setup, so that the next check can expect an empty trace.
    Events();
    Instance_Change(instance, a, true);  // its own object: nothing at all
    EXPECT_TRUE(Events().empty());
    Instance_Change(instance, b, true);
    EXPECT_EQ(Events(), (Events_t{{DESTROY, instance->id}, {CLEANUP, instance->id}, {CREATE_OTHER, instance->id}}));
    // Still in a's lists until the event pass ends, yet counted as b already.
    EXPECT_EQ(Instance_Count(b), 1);
    UpdateActiveLists();
    EXPECT_EQ(Instance_Count(b), 1);
    // A change to a missing object is reported and leaves the instance as it was, still of object
    // b.
    Instance_Change(instance, 999, true);
    EXPECT_NE(LastReport().find("Asking to change into non-existing object: 999"), std::string::npos);
    EXPECT_EQ(instance->object_index, b);
}

TEST_F(InstanceCommands, CreationOfMissingObjectsAndOnMissingLayersGivesNoInstance)
{
    ScriptValue args[4]{}, result{};
    // The 5s serve as the x and y of every creation below; only slots 2 and 3 are rewritten
    // between calls.
    for (ScriptValue& arg : args) ScriptValue_SetReal(&arg, 5);
    ScriptValue_SetReal(&args[2], 77);
    F_InstanceCreate(&result, nullptr, nullptr, 3, args);
    EXPECT_EQ(result.real, -1.0);
    EXPECT_NE(LastReport().find("Creating instance for non-existing object: 77"), std::string::npos);
    ScriptValue_SetReal(&args[2], 12345);  // no such layer
    ScriptValue_SetReal(&args[3], a);
    F_InstanceCreateLayer(&result, nullptr, nullptr, 4, args);
    // The failures differ in value: a missing object gives -1, a missing layer -4. Neither leaves
    // an instance in the room.
    EXPECT_EQ(result.real, -4.0);
    EXPECT_EQ(room.activeInstances.count, 0);
    // Slot 2 is now read as the depth, while slot 3 still holds object a from the layer call.
    ScriptValue_SetReal(&args[2], -7);
    F_InstanceCreateDepth(&result, nullptr, nullptr, 4, args);
    CInstance* made = Instance_Find(static_cast<int32_t>(result.real));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->depth, -7.0f);
    EXPECT_EQ(made->x, 5.0f);
    ObjectMode = true;  // the creating built-ins give the instance itself
    F_InstanceCreateDepth(&result, nullptr, nullptr, 4, args);
    // ObjectMode is a global, so it is put back at once, before the copy below and before other
    // tests.
    ObjectMode = false;
    EXPECT_EQ(result.kind, VALUE_OBJECT);
    // The pointer has to be taken before result is reset on the next line.
    CInstance* object = static_cast<CInstance*>(result.obj);
    result = ScriptValue{};
    EXPECT_EQ(Instance_Find(object->id), object);
    CInstance* copy = Instance_Copy(made, true);
    EXPECT_NE(copy->id, made->id);
    EXPECT_EQ(copy->depth, -7.0f);
    // Three creates in all: the failed creations ran no event, and the copy, made with true, ran
    // its own.
    EXPECT_EQ(Events(), (Events_t{{CREATE, made->id}, {CREATE, object->id}, {CREATE, copy->id}}));
}

TEST_F(InstanceCommands, DeactivationKeepsTheCallerAndRegionsTakeTouchingBoxes)
{
    const int32_t sprite = TestSprite_Add({1, 10, 10, 0, nullptr});
    CInstance* caller = Instance_Create(a, 0, 0);
    CInstance* near = Instance_Create(a, 20, 0);
    CInstance* far = Instance_Create(a, 100, 0);
    for (CInstance* i : {caller, near, far}) i->SetSpriteIndex(sprite);
    Instance_DeactivateAll(caller, true);
    EXPECT_FALSE(caller->m_deactivated);
    EXPECT_TRUE(near->m_deactivated && far->m_deactivated);
    // The lists have not been updated yet, so the search itself must pass over deactivated
    // instances: the caller is number 0 and there is no number 1.
    EXPECT_EQ(Instance_FindNth(caller, nullptr, a, 0), caller);
    EXPECT_EQ(Instance_FindNth(caller, nullptr, a, 1), nullptr);
    // Only this pass moves the two flagged instances from the active list to the deactivated one.
    UpdateActiveLists();
    EXPECT_EQ(room.activeInstances.count, 1);
    EXPECT_EQ(room.deactivatedInstances.count, 2);
    // near's box is 20..29: a region ending at 20 touches it.
    Instance_ActivateRegion(0, 0, 20, 5, true);
    EXPECT_FALSE(near->m_deactivated);
    EXPECT_TRUE(far->m_deactivated);
    Instance_DeactivateRegion(caller, 0, 0, 20, 5, false, true);  // outside: far is already out, caller stays
    EXPECT_FALSE(caller->m_deactivated);
    // All three instances are of object a, so activating by object wakes far as well, and the pass
    // brings the active count back to 3.
    Instance_ActivateObject(caller, nullptr, a);
    UpdateActiveLists();
    EXPECT_EQ(room.activeInstances.count, 3);
    EXPECT_EQ(Instance_Count(-3), 3);
}
}  // namespace

}  // namespace QS_FILE_ID
