/*
 * Each test builds a small graph of objects, runs GC_Collect and asks the registry which ones are
 * left. Whatever can be reached from the global object or from a data structure stays registered;
 * other plain objects are emptied and go to a pool, while instances are deleted. Because pooled
 * objects keep their memory, the tests may still look at a collected object through its old
 * pointer, but not at a collected instance. Collection runs only in object mode, which the fixture
 * turns on first.
 */
#include "Code/GCRegistry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "GameData/GameHeader.h"
#include "Variable/Variable_Value.h"
#include "World/Instance.h"

namespace QS_FILE_ID {

namespace {
// Object mode with a global object whose named properties are the roots.
class GCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectMode = true;
        Variable_CreateGlobalObject();
        global = Variable_GlobalObject();
        ASSERT_NE(global, nullptr);
    }
    void TearDown() override
    {
        // Everything the test made goes back to the pool that the reset frees.
        Variable_FreeGlobalObject();
        // With the global object gone, what only it reached is no longer held. This needs
        // ObjectMode still on, or the pass does nothing.
        GC_Collect();
    }

    // The pointer returned does not keep the object alive: unless a test links it to a root, the
    // next GC_Collect takes it.
    static KVObjectBase* NewObject()
    {
        ScriptValue v = ScriptValue_Undefined();
        return ScriptValue_NewObject(&v);
    }
    // A map (a root of the collection) whose values are these objects; its handle.
    static int32_t MapHolding(std::initializer_list<KVObjectBase*> objects)
    {
        auto* map = new DsMap();
        const int32_t handle = DsMapTable.Store(map);
        double number = 0;
        for (KVObjectBase* object : objects) {
            // Keys count up from 1, so every object gets an entry of its own.
            ScriptValue key = ScriptValue_Real(++number);
            ScriptValue value = ScriptValue_Undefined();
            value.obj = object;
            value.kind = VALUE_OBJECT;
            map->Add(&key, &value);
        }
        return handle;
    }
    static bool Registered(KVObjectBase* object)
    {
        // The entry must also point back at the object, since an index alone could by now belong
        // to another one. The sign is tested first to keep a negative index away from At.
        return object->m_registryIndex >= 0 && GCRegistry::At(object->m_registryIndex) == object;
    }

    KVObjectBase* global = nullptr;
};
}  // namespace

TEST_F(GCTest, OutsideObjectModeNothingIsCollected)
{
    KVObjectBase* loose = NewObject();
    ObjectMode = false;
    const uint32_t pass = GC_PassNumber();
    // A completed pass returns false as well in the next test, so the unchanged pass number is
    // what proves that none ran.
    EXPECT_FALSE(GC_Collect());
    EXPECT_EQ(GC_PassNumber(), pass);
    EXPECT_TRUE(Registered(loose));
    // TearDown collects, and it can do so only in object mode.
    ObjectMode = true;
}

TEST_F(GCTest, ReachedObjectsStayAndAnUnreachedCycleIsPooledInOnePass)
{
    KVObjectBase* kept = NewObject();
    global->AddObject("kept", kept, 7);
    KVObjectBase* a = NewObject();
    KVObjectBase* b = NewObject();
    // The two objects hold each other, so counting references would never free them; only
    // reachability from a root can.
    a->AddObject("next", b, 7);
    b->AddObject("next", a, 7);
    a->AddString("name", "a", 7);
    const int32_t pooled = KVObjectBase::PoolCount();

    EXPECT_FALSE(GC_Collect());
    EXPECT_TRUE(Registered(kept));
    EXPECT_FALSE(Registered(a));
    EXPECT_FALSE(Registered(b));
    EXPECT_EQ(KVObjectBase::PoolCount(), pooled + 2);
    EXPECT_EQ(a->m_properties->Count(), 0) << "a pooled object is emptied";
    // The pool hands the freed object out again, registered anew.
    KVObjectBase* again = NewObject();
    // Either object will do: the test does not depend on the order in which the pool hands them
    // out.
    EXPECT_TRUE(again == a || again == b);
    EXPECT_TRUE(Registered(again));
}

TEST_F(GCTest, ObjectsHeldInNestedArraysAndDeepChainsAreReached)
{
    // global.list = [0, [[], [], [0, 0, 0, obj]]]
    ScriptValue outer = ScriptValue_Undefined();
    ScriptValue* inner = ScriptValue_ArrayElementForWrite(&outer, 1);
    KVObjectBase* inArray = ScriptValue_NewObject(ScriptValue_ArrayElementForWrite(inner, 32000 * 2 + 3));
    global->AddValue("list", &outer, 7);
    // Drops the local reference, leaving the property of the global object as the only holder of
    // the arrays.
    ScriptValue_SetUndefined(&outer);

    // A chain far deeper than any machine stack would allow by recursion.
    KVObjectBase* head = NewObject();
    KVObjectBase* tail = head;
    for (int i = 0; i < 100000; ++i) {
        KVObjectBase* next = NewObject();
        tail->AddObject("next", next, 7);
        tail = next;
    }
    global->AddObject("chain", head, 7);

    GC_Collect();
    EXPECT_TRUE(Registered(inArray));
    EXPECT_TRUE(Registered(head));
    EXPECT_TRUE(Registered(tail));

    // Overwriting the properties cuts the only paths to the chain and the arrays, so the next pass
    // must take all of it, down to the tail.
    global->AddNull("chain", 7);
    global->AddNull("list", 7);
    GC_Collect();
    EXPECT_FALSE(Registered(head));
    EXPECT_FALSE(Registered(tail));
    EXPECT_FALSE(Registered(inArray));
}

TEST_F(GCTest, LocalsObjectsKeepWhatTheyHoldAndTheScopeOfObjectsMadeInThem)
{
    KVObjectBase* locals = AllocLocalsObject(3);
    ASSERT_NE(locals->m_slots, nullptr);
    EXPECT_EQ(locals->m_parentScope, nullptr);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(locals->m_slots[i].Kind(), VALUE_UNSET);
    KVObjectBase* onlyInLocals = ScriptValue_NewObject(&locals->m_slots[2]);
    KVObjectBase* closure = NewObject();
    // The path under test is global, closure, m_parentScope, locals, m_slots[2]. Nothing else
    // leads to locals or to the object in its slot.
    closure->m_parentScope = locals;
    global->AddObject("closure", closure, 7);

    GC_Collect();
    EXPECT_TRUE(Registered(locals));
    EXPECT_TRUE(Registered(onlyInLocals));

    global->AddNull("closure", 7);
    GC_Collect();
    EXPECT_FALSE(Registered(locals));
    EXPECT_FALSE(Registered(onlyInLocals));
    // Undefined, not unset as after AllocLocalsObject: emptying the object resets each slot but
    // does not free the array.
    EXPECT_EQ(locals->m_slots[2].Kind(), VALUE_UNDEFINED) << "the slot array is kept, its values undefined";
}

TEST_F(GCTest, AnObjectOnlyADataStructureHoldsLivesUntilTheStructureIsDestroyed)
{
    KVObjectBase* held = NewObject();
    const int32_t handle = MapHolding({held});

    // No property of the global object leads here; the map alone has to count as a root.
    GC_Collect();
    EXPECT_TRUE(Registered(held));
    ASSERT_TRUE(DsMap_Destroy(handle));
    GC_Collect();
    EXPECT_FALSE(Registered(held));
}

TEST_F(GCTest, AnUnreachedInstanceIsDeletedNotPooled)
{
    auto* instance = new CInstance(0, 0, 0, -1, false);
    // Saved beforehand, because the instance itself must not be touched once the pass has deleted
    // it.
    const int32_t entry = instance->m_registryIndex;
    ASSERT_GE(entry, 0);
    const int32_t pooled = KVObjectBase::PoolCount();
    GC_Collect();  // ASan reports it if the instance were leaked or pooled and deleted twice
    EXPECT_EQ(GCRegistry::At(entry), nullptr);
    EXPECT_EQ(KVObjectBase::PoolCount(), pooled);
}

TEST_F(GCTest, TheRegistryGrowsByHalfAndKeepsEveryIndex)
{
    std::vector<KVObjectBase*> made;
    const int32_t capacity = GCRegistry::Capacity();
    std::vector<int32_t> indices;
    // Runs until the first growth. No pass happens in between, so the unreached objects stay
    // registered.
    while (GCRegistry::Capacity() == capacity) {
        made.push_back(NewObject());
        indices.push_back(made.back()->m_registryIndex);
    }
    // Integer arithmetic: a capacity of 100 would become 150.
    EXPECT_EQ(GCRegistry::Capacity(), capacity * 3 / 2);
    for (size_t i = 0; i < made.size(); ++i) {
        // Objects find their entry through m_registryIndex, so growing must not move any entry to
        // another index.
        EXPECT_EQ(made[i]->m_registryIndex, indices[i]);
        EXPECT_EQ(GCRegistry::At(indices[i]), made[i]);
    }
}

TEST_F(GCTest, FreeingTheGlobalObjectFreesWhatOnlyItHeld)
{
    KVObjectBase* own = NewObject();
    KVObjectBase* ownChild = NewObject();
    own->AddObject("child", ownChild, 7);
    global->AddObject("own", own, 7);
    // Held by a root too: a data structure, which also holds the global object.
    KVObjectBase* shared = NewObject();
    global->AddObject("shared", shared, 7);
    // The global object is itself reached through this map, and freeing it must still go through.
    const int32_t handle = MapHolding({shared, global});
    // Reached by nothing at all (as an object a caller keeps by pointer): not the global object's to free.
    KVObjectBase* loose = NewObject();

    Variable_FreeGlobalObject();
    EXPECT_EQ(Variable_GlobalObject(), nullptr);
    // No GC_Collect comes before these checks: freeing the global object has to release what only
    // it held, at any depth.
    EXPECT_FALSE(Registered(own));
    EXPECT_FALSE(Registered(ownChild));
    EXPECT_TRUE(Registered(shared));
    EXPECT_TRUE(Registered(loose));
    // Removes the root, so that the pass in TearDown can take the shared object too. TearDown also
    // frees the global object a second time, which must do no harm when there is none.
    ASSERT_TRUE(DsMap_Destroy(handle));
}

}  // namespace QS_FILE_ID
