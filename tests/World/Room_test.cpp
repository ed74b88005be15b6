/*
 * Checks how room records in a game file become a room table and then running rooms. RoomGame
 * builds a small game image in memory, Load reads it, and the tests query the table through the
 * Room_ functions. Tests that need live instances then call Start, which copies a definition into
 * a fresh room and makes that the running one. Many expected numbers come straight from the record
 * that Level returns, so a change there has to be carried into the tests. Tests that load several
 * games in a loop unload each one before the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "Background/Background_Main.h"
#include "World/ChunkBytes.h"
#include "World/Instance.h"
#include "World/Object_Main.h"
#include "Physics/PhysicsWorld.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "GameData/GameData.h"
#include "support/GameFiles.h"
#include "support/LoadedGame.h"

namespace QS_FILE_ID {

namespace {
using namespace chunkbytes;
using gamedata::RoomEntry;

// Builds the bytes of a complete small game around the given rooms; a nullopt entry becomes an
// empty slot in the room table. The default last instance id, 100050, lies above the ids 100001 to
// 100003 that Level uses, so only a test that passes a lower one exercises the clash.
std::vector<uint8_t> RoomGame(const std::vector<std::optional<RoomEntry>>& rooms, std::vector<uint32_t> order = {0},
                              uint32_t lastInstanceId = 100050)
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.roomOrder = std::move(order);
    h.lastInstanceId = lastInstanceId;
    w.Gen8(h);
    gamedata::ObjectEntry o;
    o.name = "obj_thing";
    o.depth = 5;
    // Two objects are needed because Level places instances of object 0 and object 1 and its view
    // follows object 1. Their equal names do not matter here, as they are referred to by index.
    w.Objt({o, o});
    // One 320 x 240 background, which the stretched room background is scaled to.
    gamedata::BackgroundEntry backdrop;
    backdrop.name = "bg_backdrop";
    backdrop.entry = 0;
    backdrop.tileset = gamedata::Tileset{};
    w.Bgnd({backdrop});
    gamedata::TexturePageEntry page;
    page.fullWidth = 320;
    page.fullHeight = 240;
    w.Tpag({page});
    w.Room(rooms);
    return w.Finish();
}

// The standard room of these tests. Its values are chosen so that a conversion shows: a fractional
// gravity, a size twice that of the backdrop, colours with a partial alpha, and one instance
// without an object.
RoomEntry Level()
{
    RoomEntry r;
    r.name = "rm_level";
    r.caption = "Level";
    r.width = 640;
    r.height = 480;
    r.speed = 60;
    r.colour = 0x00FF00;
    // Read back as views enabled, both clear settings off, and a format number of 2, which matches
    // the upper 16 bits.
    r.flags = 0x00020005;
    r.physicsWorld = 1;
    r.gravityX = 0.0f;
    r.gravityY = 9.8f;
    r.pixelsToMetres = 0.05f;
    gamedata::RoomBackgroundEntry stretched;
    stretched.index = 0;
    stretched.x = 12;
    stretched.hspeed = 2;
    stretched.stretch = 1;
    // The second entry keeps its defaults, so slot 1 is present in the record while slot 2 is not;
    // the field test tells the two apart.
    r.backgrounds = {stretched, gamedata::RoomBackgroundEntry{}};
    gamedata::RoomViewEntry view;
    view.viewX = 100;
    view.portWidth = 320;
    view.followObject = 1;
    r.views = {view};
    // The third value is the object index and the fourth the instance id. The middle entry has
    // object -1, so starting the room yields two instances from three definitions.
    r.instances = {{10, 20, 0, 100001, -1, 2.0f, 1.0f, 0x80FF0000u, 45.0f},
                   {30, 40, -1, 100002, -1, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f},
                   {50, 60, 1, 100003, -1, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f}};
    r.tiles = {{5, 6, 0, 0, 0, 16, 16, 100, 10000001, 1.0f, 1.0f, 0x40123456u}};
    return r;
}

// Owns the live room of a test, so that it is released even when an assertion ends the test early.
struct RoomTest : LoadedGameTest {
    CGameRoom* live = nullptr;

    // Starts room index as the room start does: a live copy, instantiated.
    CGameRoom* Start(int32_t index)
    {
        // A test may start several rooms in turn; on the first call live is null and the delete
        // does nothing.
        delete live;
        live = new CGameRoom();
        Room_CopyDefinition(live, Room_Get(index), true);
        Run_Room = live;
        return live;
    }
    void TearDown() override
    {
        // Cleared before the delete so that the global never points at a freed room. The room goes
        // before the base fixture's own TearDown runs.
        Run_Room = nullptr;
        delete live;
        LoadedGameTest::TearDown();
    }
};

TEST_F(RoomTest, NewInstanceIdsStartAboveTheRoomsOwnWhenTheHeaderCountsFewer)
{
    // The header's last id is below the ids of the room's three instances.
    ASSERT_TRUE(Load(RoomGame({Level()}, {0}, 100001))) << GameData_LastError();
    ASSERT_TRUE(Room_Prepare());
    CGameRoom* room = Start(0);
    ASSERT_EQ(room->activeInstances.count, 2);  // one of the three has no object
    const int32_t id = room->CreateInstance(0, 0, 0)->id;
    // Walks the linked list of live instances and leaves out the new one, which would otherwise be
    // compared with itself.
    for (CInstance* i = room->activeInstances.first; i; i = i->m_next) {
        if (i->id != id) {
            EXPECT_LT(i->id, id);
        }
    }
    // One above the highest id in the room, 100003. Counting on from the header's 100001 would
    // give 100002, which a definition of this room already holds.
    EXPECT_EQ(id, 100004);
}

TEST_F(RoomTest, TableSlotsNamesAndRoomsAddedAtRunTime)
{
    ASSERT_TRUE(Load(RoomGame({Level(), std::nullopt, RoomEntry{}}))) << GameData_LastError();
    EXPECT_EQ(Room_Count(), 3);
    // An empty slot counts towards Room_Count but does not exist, and its name reads as
    // "<undefined>". Index 3 is past the end at this point and gives null.
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Get(3), nullptr);
    EXPECT_STREQ(Room_Name(1), "<undefined>");
    EXPECT_STREQ(Room_Name(0), "rm_level");
    EXPECT_EQ(Room_Find("rm_level"), 0);
    EXPECT_EQ(Room_Find("RM_level"), -1);
    // The new room goes to the end, not into the empty slot 1, and takes its name from its index.
    EXPECT_EQ(Room_Add(), 3);
    EXPECT_STREQ(Room_Name(3), "__newroom3");
    EXPECT_EQ(Room_Get(3)->speed, 30);
    EXPECT_EQ(Room_Get(3)->tileDefs.Count(), 0);
    EXPECT_EQ(Room_Get(3)->instanceDefs.Count(), 0);
    // An empty slot can be neither the source of a duplicate nor the target of an assignment.
    EXPECT_EQ(Room_Duplicate(1), -1);
    EXPECT_FALSE(Room_Assign(1, 0));
    EXPECT_TRUE(Room_Prepare());
}

TEST_F(RoomTest, NeighboursInThePlayOrder)
{
    struct Case {
        std::vector<uint32_t> order;
        int32_t room, next, previous;
    };
    // The orders name rooms such as 4 and 7 although the game holds only room 0, so these lookups
    // work on the order list alone. With 5, 5, 6 the next of 5 is 6, found from the second 5, and
    // the previous is the first 5.
    const Case cases[] = {
        {{4, 2, 7}, 2, 7, 4},
        {{4, 2, 7}, 7, 2, 2},  // 7 is only the last entry, 4 only the first
        {{4, 2, 7}, 4, 2, 2},
        {{5, 5, 6}, 5, 6, 5},
        {{3}, 3, -1, -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(RoomGame({Level()}, c.order))) << GameData_LastError();
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
        EXPECT_EQ(Room_First(), static_cast<int32_t>(c.order.front()));
        EXPECT_EQ(Room_Last(), static_cast<int32_t>(c.order.back()));
        testgames::Unload();
    }
}

TEST_F(RoomTest, RecordFieldsAreReadWithoutWritingTheGameData)
{
    const std::vector<uint8_t> made = RoomGame({Level()});
    ASSERT_TRUE(Load(made)) << GameData_LastError();
    // Loading must leave the buffer byte for byte as it was built.
    EXPECT_EQ(game, made);
    const CGameRoom* room = Room_Get(0);
    EXPECT_STREQ(room->caption, "Level");
    EXPECT_EQ(room->speed, 60);
    EXPECT_EQ(room->colour, 0x00FF00u);
    EXPECT_TRUE(room->enableViews);
    EXPECT_FALSE(room->clearViewBackground);
    EXPECT_FALSE(room->clearDisplayBuffer);
    EXPECT_EQ(room->formatNumber, 2);
    EXPECT_EQ(room->gravityX, 0);
    // The record's 9.8 is cut to the integer 9, and the physics world receives 9.0 as well, not
    // 9.8.
    EXPECT_EQ(room->gravityY, 9);
    ASSERT_NE(room->physics, nullptr);
    EXPECT_FLOAT_EQ(room->physics->scale, 0.05f);
    float gx = 1, gy = 0;
    room->physics->GetGravity(&gx, &gy);
    EXPECT_FLOAT_EQ(gx, 0.0f);
    EXPECT_FLOAT_EQ(gy, 9.0f);
    // The stretch scale is room size over backdrop size: 640 / 320 and 480 / 240, both 2.
    EXPECT_FLOAT_EQ(room->backgrounds[0].xscale, 2.0f);
    EXPECT_FLOAT_EQ(room->backgrounds[0].yscale, 2.0f);
    EXPECT_FLOAT_EQ(room->backgrounds[0].x, 12.0f);
    EXPECT_FLOAT_EQ(room->backgrounds[0].hspeed, 2.0f);
    EXPECT_EQ(room->backgrounds[0].blend, 0xFFFFFF);
    EXPECT_TRUE(room->backgrounds[1].visible);
    // Slots beyond those in the record still hold defaults: no background and hidden here, and a
    // border of 32 for view 1 below.
    EXPECT_FALSE(room->backgrounds[2].visible);
    EXPECT_EQ(room->backgrounds[2].index, -1);
    EXPECT_FLOAT_EQ(room->views[0].viewX, 100.0f);
    EXPECT_EQ(room->views[0].portWidth, 320);
    EXPECT_EQ(room->views[0].followObject, 1);
    EXPECT_EQ(room->views[1].borderH, 32);
    EXPECT_EQ(room->instanceDefs.Count(), 3);
    EXPECT_EQ(room->tileDefs.Count(), 1);
}

TEST_F(RoomTest, StartingARoomMakesItsInstancesAndTiles)
{
    ASSERT_TRUE(Load(RoomGame({Level()})));
    CGameRoom* room = Start(0);
    ASSERT_EQ(room->activeInstances.count, 2);  // the definition with object -1 is skipped
    const CInstance* first = Instance_Find(100001);
    ASSERT_NE(first, nullptr);
    // The packed colour 0x80FF0000 is split: the low 24 bits become the blend, and the top byte,
    // 0x80 or 128, becomes an alpha of 128 / 255. The tile's 0x40123456 splits the same way, into
    // 0x123456 and 64 / 255.
    EXPECT_EQ(first->image_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(first->image_alpha, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(first->image_xscale, 2.0f);
    EXPECT_FLOAT_EQ(first->image_angle, 45.0f);
    EXPECT_FLOAT_EQ(first->x, 10.0f);
    EXPECT_EQ(Instance_Find(100002), nullptr);
    EXPECT_EQ(Object_Get(0)->directInstances.count, 1);
    ASSERT_EQ(room->createdIds.length, 2);
    // The skipped definition leaves no gap: 100003 is the third definition but the second created
    // id.
    EXPECT_EQ(room->createdIds.items[1], 100003);
    ASSERT_EQ(room->tileCount, 1);
    EXPECT_EQ(room->tiles[0].blend, 0x123456);
    EXPECT_FLOAT_EQ(room->tiles[0].alpha, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(room->tiles[0].depth, 100.0f);
    EXPECT_TRUE(room->tiles[0].visible);
    EXPECT_NE(room->physics, nullptr);

    // A persistent live room copied again carries its instances with their state.
    Instance_Find(100003)->x = 99;
    CGameRoom copy;
    Room_CopyDefinition(&copy, room, false);
    ASSERT_EQ(copy.activeInstances.count, 2);
    EXPECT_FLOAT_EQ(copy.activeInstances.last->x, 99.0f);
    EXPECT_EQ(copy.tileCount, 1);
    copy.DeleteActiveInstances();
}

TEST_F(RoomTest, DuplicateAndAssign)
{
    RoomEntry other;
    other.name = "rm_other";
    ASSERT_TRUE(Load(RoomGame({Level(), other})));
    const int32_t copy = Room_Duplicate(0);
    EXPECT_EQ(copy, 2);
    EXPECT_TRUE(Room_Get(copy)->runtimeMade);
    EXPECT_EQ(Room_Get(copy)->speed, 60);
    EXPECT_EQ(Room_Next(0), -1);  // not in the play order
    // The instances of a duplicated room keep the ids of the original's definitions.
    CGameRoom* room = Start(copy);
    EXPECT_EQ(room->activeInstances.count, 2);
    EXPECT_NE(Instance_Find(100001), nullptr);
    EXPECT_NE(Instance_Find(100003), nullptr);

    // A room assigned to itself keeps what it has.
    EXPECT_TRUE(Room_Assign(0, 0));
    EXPECT_EQ(Room_Get(0)->speed, 60);
    EXPECT_EQ(Room_Get(0)->instanceDefs.Count(), 3);
    // The target comes first and the source second. Contents are replaced, but room 1 keeps its
    // own name.
    EXPECT_TRUE(Room_Assign(1, copy));
    EXPECT_EQ(Room_Get(1)->speed, 60);
    EXPECT_STREQ(Room_Name(1), "rm_other");
    EXPECT_EQ(Room_Get(1)->instanceDefs.Count(), 3);
}

TEST_F(RoomTest, BrokenRecordsAreRefusedWithAMessage)
{
    RoomEntry nine = Level();
    nine.backgrounds.resize(9);
    RoomEntry garbled = Level();
    // Overrides the stored count with 0x10000000, which is the 268435456 in the expected message.
    garbled.instanceCountOverride = 0x10000000u;
    struct Case {
        RoomEntry room;
        bool truncate;
        const char* message;
    };
    const Case cases[] = {
        {nine, false, "ROOM: room 0: background count 9 is out of range"},
        {garbled, false, "ROOM: room 0: instance count 268435456 is out of range"},
        {Level(), true, "lies outside the chunk"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = RoomGame({c.room});
        // Overwrites the second word of the ROOM payload with a position 60 bytes before the
        // chunk's end. The start is still inside the chunk, but the record read from there does
        // not fit.
        if (c.truncate) PutU32(bytes, Payload(bytes, "ROOM") + 4, PayloadEnd(bytes, "ROOM") - 60);
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(std::string(GameData_LastError()).find(c.message), std::string::npos) << GameData_LastError();
        testgames::Unload();
    }
}
}  // namespace

}  // namespace QS_FILE_ID
