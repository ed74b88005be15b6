/*
 * Loads small game images made in memory, checks the object table read from them and changes it at
 * run time. A test fills ObjectEntry records, ObjectGame turns them into image bytes, and Load
 * parses these into CGameObject entries that Object_Get and the other lookups reach by index. The
 * instance tests then build CInstance objects on top, whose constructor and destructor keep the
 * per-object lists. The last test damages the records or the finished bytes and expects Load to
 * fail with a message.
 */
#include "World/Object_Main.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/Code_Main.h"
#include "World/ChunkBytes.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Object_Instances.h"
#include "GameData/GameData.h"
#include "support/GameFiles.h"
#include "support/LoadedGame.h"

namespace QS_FILE_ID {

namespace {
using namespace chunkbytes;
using gamedata::EventEntry;
using gamedata::ObjectEntry;

// The format goes both into the header and to the object writer, because the record layout depends
// on it; the two have to agree for the loader to find the event table.
std::vector<uint8_t> ObjectGame(const std::vector<std::optional<ObjectEntry>>& objects, uint8_t format = 15)
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.formatVersion = format;
    w.Gen8(h);
    w.Objt(objects, format);
    return w.Finish();
}

ObjectEntry Named(const char* name)
{
    ObjectEntry o;
    o.name = name;
    return o;
}

struct ObjectTest : LoadedGameTest {};

TEST_F(ObjectTest, EmptySlotsNamesAndObjectsMadeAtRunTime)
{
    // Index 2 is an empty slot and index 4 an object without a name. The lookups below tell them
    // apart: "<undefined>" for the first, null for the second.
    ASSERT_TRUE(Load(ObjectGame({Named("obj_a"), Named("obj_b"), std::nullopt, Named("obj_d"), ObjectEntry{}})))
        << GameData_LastError();
    EXPECT_TRUE(Object_IsValid(3));
    EXPECT_FALSE(Object_IsValid(2));
    EXPECT_STREQ(Object_NameOf(2), "<undefined>");
    EXPECT_STREQ(Object_NameOf(1), "obj_b");
    EXPECT_EQ(Object_NameOf(4), nullptr);
    EXPECT_EQ(Object_FindByName("obj_d"), 3);
    EXPECT_EQ(Object_FindByName("OBJ_D"), -1);
    EXPECT_EQ(Object_CreateEmpty(), 5);
    EXPECT_STREQ(Object_NameOf(5), "__newobject5");
    EXPECT_TRUE(Object_Remove(5));
    // Removing an object twice still succeeds, and its index is not handed out again: the next
    // object is 6, not 5.
    EXPECT_TRUE(Object_Remove(5));
    EXPECT_FALSE(Object_IsValid(5));
    EXPECT_EQ(Object_CreateEmpty(), 6);
    const CGameObject* made = Object_Get(6);
    EXPECT_EQ(made->flags, 0x12u);
    EXPECT_FALSE(made->usesPhysics);
    EXPECT_EQ(made->events[EVENT_STEP].count, 0);
}

TEST_F(ObjectTest, SpriteMarkerAndFlags)
{
    ObjectEntry plain = Named("plain");
    ObjectEntry marked = Named("marked");
    // The top bit is split off into ObjectDataMarker and the rest is the sprite index: 0x80000003
    // gives the marker 0x80000000 and sprite 3.
    marked.sprite = 0x80000003u;
    marked.solid = 1;
    marked.visible = 0;
    // 7 counts as plain true and sets one flag bit: the 0x15 below is 0x10 + 0x04 + 0x01, one bit
    // for each of three properties.
    marked.persistent = 7;
    marked.depth = -20;
    marked.mask = 4;
    // The marker is a global, so it is cleared here and again at the end to keep the tests apart.
    ObjectDataMarker = 0;
    ASSERT_TRUE(Load(ObjectGame({plain})));
    EXPECT_EQ(Object_Get(0)->sprite, -1);
    EXPECT_EQ(ObjectDataMarker, 0u);
    ASSERT_TRUE(Load(ObjectGame({plain, marked})));
    const CGameObject* o = Object_Get(1);
    EXPECT_EQ(o->sprite, 3);
    EXPECT_EQ(ObjectDataMarker, 0x80000000u);
    EXPECT_EQ(o->flags, 0x15u);  // solid, persistent, collision-indexed; not visible
    EXPECT_EQ(o->depth, -20);
    EXPECT_EQ(o->mask, 4);
    ObjectDataMarker = 0;
}

TEST_F(ObjectTest, PhysicsFieldsByFormatVersion)
{
    ObjectEntry o = Named("body");
    o.usesPhysics = 1;
    o.sensor = 2;
    o.shape = 1;
    o.density = 0.8f;
    o.friction = 0.6f;
    o.awake = 0;
    o.kinematic = 1;
    o.shapePoints = {{1, 2}, {3, 4}, {5, 6}};
    o.events[EVENT_STEP] = {EventEntry{0, 1}};
    struct Case {
        uint8_t format;
        bool physics;
        float friction;
        bool awake;
        bool kinematic;
    };
    // Format 5 yields no physics values, format 8 reads physics but leaves friction, awake and
    // kinematic at the defaults 0.2, true and false, and format 15 takes those three from the
    // record too.
    for (const Case& c : {Case{5, false, 0.2f, true, false}, Case{8, true, 0.2f, true, false},
                          Case{15, true, 0.6f, false, true}}) {
        ASSERT_TRUE(Load(ObjectGame({o}, c.format))) << GameData_LastError();
        const CGameObject* body = Object_Get(0);
        EXPECT_EQ(body->usesPhysics, c.physics) << int(c.format);
        EXPECT_FLOAT_EQ(body->friction, c.friction);
        EXPECT_EQ(body->awake, c.awake);
        EXPECT_EQ(body->kinematic, c.kinematic);
        EXPECT_EQ(body->shapePointCount, c.physics ? 3 : 0);
        if (c.physics) {
            EXPECT_TRUE(body->sensor);
            EXPECT_FLOAT_EQ(body->density, 0.8f);
            EXPECT_FLOAT_EQ(body->shapePoints[2].y, 6.0f);
        }
        // The event table was found after the physics fields.
        EXPECT_EQ(body->events[EVENT_STEP].count, 1) << int(c.format);
        testgames::Unload();
    }
}

TEST_F(ObjectTest, EventListsGrowToTheSubKindAndRepeatsReloadTheSameSlot)
{
    ObjectEntry o = Named("stepper");
    // Entries are sub-kind and code. The highest sub-kind, 2, makes the list 3 long, slot 1 stays
    // null, and the second entry for sub-kind 2 replaces code 4 with code 6.
    o.events[EVENT_STEP] = {EventEntry{2, 4}, EventEntry{0, 5}, EventEntry{2, 6}};
    o.events[EVENT_ALARM] = {EventEntry{1, std::nullopt}};
    ASSERT_TRUE(Load(ObjectGame({o})));
    CGameObject* object = Object_Get(0);
    ASSERT_EQ(object->events[EVENT_STEP].count, 3);
    EXPECT_EQ(object->events[EVENT_STEP].events[1], nullptr);
    ASSERT_NE(object->GetEvent(EVENT_STEP, 2), nullptr);
    EXPECT_EQ(object->GetEvent(EVENT_STEP, 2)->m_code->m_index, 6);
    EXPECT_EQ(object->GetEvent(EVENT_STEP, 0)->m_code->m_index, 5);
    // An event without actions has no code and counts as absent.
    EXPECT_EQ(object->events[EVENT_ALARM].count, 2);
    EXPECT_EQ(object->GetEvent(EVENT_ALARM, 1), nullptr);
    EXPECT_TRUE(object->Prepare());
    EXPECT_TRUE(Object_Prepare());
    EXPECT_NE(log.Text().find("Preparing 1 objects:\n\tObjects 0: stepper\n"), std::string::npos) << log.Text();
}

TEST_F(ObjectTest, InstanceListsAcrossThreeGenerations)
{
    ObjectEntry a = Named("a"), b = Named("b"), c = Named("c");
    // A chain: c descends from b and b from a, so one instance of c has to be counted in three
    // objects but sits in the direct list of c alone.
    b.parent = 0;
    c.parent = 1;
    ASSERT_TRUE(Load(ObjectGame({a, b, c})));
    EXPECT_EQ(Object_Get(2)->parentObject, Object_Get(1));
    EXPECT_TRUE(Object_Get(2)->HasAncestor(0));
    EXPECT_FALSE(Object_Get(0)->HasAncestor(2));
    auto* instance = new CInstance(0, 0, 100001, 2, true);
    EXPECT_EQ(Object_Get(2)->directInstances.count, 1);
    EXPECT_EQ(Object_Get(1)->directInstances.count, 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Object_Get(i)->AllInstanceCount(), 1) << i;
    delete instance;
    EXPECT_EQ(Object_Get(2)->directInstances.count, 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Object_Get(i)->AllInstanceCount(), 0) << i;
}

// An object without children walks its direct list as its all-instances list;
// once it gains a child at run time and a child's instance joins, its own list
// starts from the direct one, so the walk keeps the joining order throughout.
TEST_F(ObjectTest, AChildlessObjectGainingAChildKeepsItsInstancesInJoiningOrder)
{
    ASSERT_TRUE(Load(ObjectGame({Named("p"), Named("c")})));
    CGameObject* parent = Object_Get(0);
    auto walk = [](const CGameObject* object) {
        std::vector<int32_t> ids;
        for (ObjectInstanceCursor c(object); CInstance* instance = c.Get(); c.Next()) ids.push_back(instance->id);
        return ids;
    };
    auto* first = new CInstance(0, 0, 100001, 0, true);
    auto* second = new CInstance(0, 0, 100002, 0, true);
    EXPECT_FALSE(parent->allInstancesKept);
    EXPECT_EQ(walk(parent), (std::vector<int32_t>{100001, 100002}));
    // Only the parent pointer changes here. The parent still has just its direct list; the switch
    // comes with the next line, when an instance of the child joins.
    Object_Get(1)->parentObject = parent;
    auto* child = new CInstance(0, 0, 100003, 1, true);
    auto* third = new CInstance(0, 0, 100004, 0, true);
    // The new list took over 100001 and 100002 first, then got 100003; 100004, an instance of the
    // parent itself, joins both of the parent's lists.
    EXPECT_EQ(walk(parent), (std::vector<int32_t>{100001, 100002, 100003, 100004}));
    EXPECT_EQ(parent->AllInstanceCount(), 4);
    EXPECT_EQ(walk(Object_Get(1)), (std::vector<int32_t>{100003}));
    delete first;
    delete child;
    EXPECT_EQ(walk(parent), (std::vector<int32_t>{100002, 100004}));
    EXPECT_EQ(parent->directInstances.count, 2);
    delete second;
    delete third;
    EXPECT_EQ(parent->AllInstanceCount(), 0);
}

TEST_F(ObjectTest, BrokenRecordsAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        // Changes the record before it is written, for values the writer can express.
        std::function<void(ObjectEntry&)> edit;
        // Patches the finished bytes, for damage that a record cannot describe. Either function
        // may be null.
        std::function<void(std::vector<uint8_t>&)> garble;
        const char* message;
    };
    const auto record = [](const std::vector<uint8_t>& g) { return Record(g, "OBJT", 0); };
    const Case cases[] = {
        {"fifteen kinds", [](ObjectEntry& o) { o.events.resize(15); }, nullptr,
         "OBJT: object 0: event kind count 15 is above 14"},
        {"huge sub-kind", [](ObjectEntry& o) { o.events[EVENT_KEYBOARD] = {EventEntry{200000, 1}}; }, nullptr,
         "OBJT: object 0: sub-kind 200000 of event kind 5 is out of range"},
        {"shape points", nullptr, [&](std::vector<uint8_t>& g) { PutU32(g, record(g) + 64, 0x40000000u); },
         "OBJT: object 0: shape point count 1073741824 is out of range"},
        {"event count",
         [](ObjectEntry& o) { o.events[EVENT_STEP] = {EventEntry{0, 1}}; },
         [&](std::vector<uint8_t>& g) {
             const uint32_t table = record(g) + 80;
             // The event table holds a count and then one offset per kind, hence 4 + 4 * kind: for
             // kind 3 the word at table + 16. It leads to the kind's list, whose first word is the
             // event count.
             PutU32(g, U32At(g, table + 4 + 4 * EVENT_STEP), 0x01000000u);
         },
         "OBJT: object 0: event count 16777216 of kind 3 does not fit the chunk"},
        {"truncated record", nullptr,
         [](std::vector<uint8_t>& g) { PutU32(g, Payload(g, "OBJT") + 4, PayloadEnd(g, "OBJT") - 40); },
         "lies outside the chunk"},
        {"action outside", [](ObjectEntry& o) { o.events[EVENT_CREATE] = {EventEntry{0, 1}}; },
         [&](std::vector<uint8_t>& g) {
             const uint32_t list = U32At(g, record(g) + 80 + 4);
             const uint32_t event = U32At(g, list + 4);
             // The create list is the first of the table, its first event's offset follows the
             // count, and the word at 8 in the event is the offset of its action.
             PutU32(g, event + 8, 0xFFFFFF00u);
         },
         "lies outside the chunk"},
    };
    for (const Case& c : cases) {
        ObjectEntry o = Named("broken");
        if (c.edit) c.edit(o);
        std::vector<uint8_t> bytes = ObjectGame({o});
        if (c.garble) c.garble(bytes);
        EXPECT_FALSE(Load(bytes)) << c.name;
        EXPECT_NE(std::string(GameData_LastError()).find(c.message), std::string::npos)
            << c.name << ": " << GameData_LastError();
        testgames::Unload();
    }
}
}  // namespace

}  // namespace QS_FILE_ID
