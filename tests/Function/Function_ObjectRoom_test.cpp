// The object, room and asset built-ins as game code calls them: queries and
// setters of live and missing definitions, the parent relation and its
// refusals, room slots, viewports and tiles, and the two name look-ups.
#include <gtest/gtest.h>

#include <vector>

#include "Function/Function_Asset.h"
#include "Function/Function_Object.h"
#include "Function/Function_Room.h"
#include "Function/ResourceFunctionFixture.h"
#include "Sprite/Sprite_Main.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "support/TestBackgrounds.h"

namespace QS_FILE_ID {

namespace {

// Runs the object, room and asset groups together in layer mode; tests for games without layers
// register their group again themselves.
struct ObjectRoomFunctions : ResourceFunctions {
    void SetUp() override
    {
        // Must be set before the groups register, because the mode decides which names enter the
        // table: viewports and cameras with layers, object depth without them.
        LayerMode = true;
        Room_Init();
        SetUpWith({InitObjectFunctions, InitRoomFunctions, InitAssetFunctions});
    }
    void TearDown() override
    {
        // Rooms, sprites and backgrounds live in global tables that the tests add to, so they are
        // emptied here to keep indices predictable for the next test.
        Room_FreeAll();
        Sprite_Init();
        Background_DeleteAll();
        LayerMode = false;
        ResourceFunctions::TearDown();
    }
    // The reals of row 0 of an array result; empty when it is not an array.
    static std::vector<double> Row(const char* name, std::vector<ScriptValue> args)
    {
        ScriptValue value = Call(name, std::move(args));
        std::vector<double> out;
        // Kind, pointer and row count are tested in that order before row 0 is read. The numbers
        // are copied out before the array is released.
        if (value.Kind() == VALUE_ARRAY && value.arr && value.arr->rowCount > 0)
            for (int32_t k = 0; k < value.arr->rows[0].length; ++k) out.push_back(value.arr->rows[0].elements[k].real);
        ScriptValue_SetUndefined(&value);
        return out;
    }
};

TEST_F(ObjectRoomFunctions, ObjectQueriesAndSettersOfLiveAndMissingObjects)
{
    const double o = Num("object_add", {});
    // Far enough past the only object added here to stay without a definition.
    const double missing = o + 10;
    Call("object_set_sprite", {R(o), R(4)});
    Call("object_set_mask", {R(o), R(5)});
    Call("object_set_solid", {R(o), R(1)});
    Call("object_set_visible", {R(o), R(0)});
    Call("object_set_persistent", {R(o), R(1)});
    Call("object_set_collisions", {R(o), R(0)});
    // Solid and persistent were switched on, visible and collisions off, so exactly two bits
    // remain. Comparing the whole field also shows that no setter disturbed another's bit.
    EXPECT_EQ(Object_Get(int32_t(o))->flags, 1u | 4u);

    const struct {
        const char* name;
        // For a missing object, getters that return an index give -1 and yes/no getters give 0.
        double live, missing;
    } cases[] = {
        {"object_exists", 1, 0},       {"object_get_sprite", 4, -1},   {"object_get_mask", 5, -1},
        {"object_get_parent", -1, -1}, {"object_get_solid", 1, 0},     {"object_get_visible", 0, 0},
        {"object_get_persistent", 1, 0}, {"object_get_physics", 0, 0},
    };
    for (const auto& c : cases) {
        // Both checks read the same for every row, so the trace tells which built-in failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Num(c.name, {R(o)}), c.live);
        EXPECT_EQ(Num(c.name, {R(missing)}), c.missing);
    }
    // The answer is a string with this text, not a value of the undefined kind.
    EXPECT_EQ(Str("object_get_name", {R(missing)}), "<undefined>");
    // A setter given a missing object does nothing and stays silent, while the same setter given
    // too few arguments is reported with both counts.
    EXPECT_TRUE(NoResult("object_set_sprite", {R(missing), R(1)}));
    EXPECT_EQ(TakeError(), "");
    EXPECT_TRUE(NoResult("object_set_sprite", {R(o)}));
    EXPECT_EQ(TakeError(), "object_set_sprite: 1 arguments given, 2 needed");

    // Deleting answers 1 when there was something to delete. The second attempt finds nothing,
    // answers 0 and leaves an error.
    EXPECT_EQ(Num("object_delete", {R(o)}), 1);
    EXPECT_EQ(Num("object_exists", {R(o)}), 0);
    EXPECT_EQ(Num("object_delete", {R(o)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing object.");
    // The name is still registered for old games, but the call only writes a log line and sets no
    // result.
    EXPECT_TRUE(NoResult("object_event_add", {R(0), R(0), R(0), R(0)}));
    EXPECT_EQ(TakeLog(), "object_event_add :: deprecated function\n");

    // Depth is an object setting only in games without layers.
    int32_t id = -1;
    EXPECT_FALSE(CodeFunction_Find("object_get_depth", &id));
    // The mode is read at registration, so changing it has no effect on a filled table; the table
    // is emptied and the object group registered again.
    CodeFunction_FreeAll();
    LayerMode = false;
    InitObjectFunctions();
    const double old = Num("object_add", {});
    Call("object_set_depth", {R(old), R(-7)});
    EXPECT_EQ(Num("object_get_depth", {R(old)}), -7);
}

TEST_F(ObjectRoomFunctions, ParentsCannotBeMissingOrMakeACycle)
{
    // Three objects without parents; the test builds a chain from them and then tries to close it
    // into a loop.
    const double a = Num("object_add", {}), b = Num("object_add", {}), c = Num("object_add", {});
    // Naming an object as its own parent is ignored without an error, unlike the longer cycle
    // further down.
    Call("object_set_parent", {R(a), R(a)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Num("object_get_parent", {R(a)}), -1);

    Call("object_set_parent", {R(b), R(a)});
    Call("object_set_parent", {R(c), R(b)});
    // The definition holds a direct pointer to its parent as well, which has to agree with the
    // index that scripts see.
    EXPECT_EQ(Object_Get(int32_t(c))->parentObject, Object_Get(int32_t(b)));
    // Reached in two steps, from c to b to a. An object is not its own ancestor, and a missing
    // object has none.
    EXPECT_EQ(Num("object_is_ancestor", {R(c), R(a)}), 1);
    EXPECT_EQ(Num("object_is_ancestor", {R(a), R(a)}), 0);
    EXPECT_EQ(Num("object_is_ancestor", {R(99), R(a)}), 0);

    // a under c would give a, c, b, a again, and a walk up the parents would never end. The
    // request is refused and a stays without a parent.
    Call("object_set_parent", {R(a), R(c)});
    EXPECT_EQ(TakeError(), "Creating a cycle in the parent relation.");
    EXPECT_EQ(Num("object_get_parent", {R(a)}), -1);
    // A positive index without an object is an error, whereas the negative index below is a valid
    // way to remove the parent.
    Call("object_set_parent", {R(a), R(50)});
    EXPECT_EQ(TakeError(), "Setting a non-existing parent.");
    // Reads back as -1, not -3: the link is gone and the given number is not kept. With c cut off
    // from b, a is no longer its ancestor.
    Call("object_set_parent", {R(c), R(-3)});
    EXPECT_EQ(Num("object_get_parent", {R(c)}), -1);
    EXPECT_EQ(Num("object_is_ancestor", {R(c), R(a)}), 0);
    // Clearing an event the object does not have changes nothing; a bad kind is reported.
    Call("object_event_clear", {R(a), R(0), R(0)});
    EXPECT_EQ(TakeError(), "");
    Call("object_event_clear", {R(a), R(99), R(0)});
    EXPECT_EQ(TakeError(), "Invalid event argument");
}

TEST_F(ObjectRoomFunctions, RoomSettersSlotsAndViewports)
{
    const double r = Num("room_add", {});
    const double missing = r + 5;
    // The setters are checked directly on the definition, so the test stops here if the room
    // cannot be found.
    CGameRoom* room = Room_Get(int32_t(r));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(Num("room_exists", {R(r)}), 1);
    EXPECT_EQ(Num("room_exists", {R(missing)}), 0);
    EXPECT_EQ(Str("room_get_name", {R(missing)}), "<undefined>");

    Call("room_set_width", {R(r), R(320)});
    Call("room_set_height", {R(r), R(200)});
    Call("room_set_persistent", {R(r), R(1)});
    Call("room_set_caption", {R(r), S("Hello")});
    // Set twice to show that the second caption replaces the first.
    Call("room_set_caption", {R(r), S("Again")});
    // The text is stored as given in creationCodeName; nothing is compiled or run at this point.
    Call("room_set_code", {R(r), S("x = 1")});
    // The last argument decides whether the colour is shown. The colour is stored even when it is
    // switched off.
    Call("room_set_background_colour", {R(r), R(0x123456), R(0)});
    Call("room_set_view_enabled", {R(r), R(1)});
    EXPECT_EQ(room->width, 320);
    EXPECT_EQ(room->height, 200);
    EXPECT_TRUE(room->persistent);
    EXPECT_STREQ(room->caption, "Again");
    EXPECT_STREQ(room->creationCodeName, "x = 1");
    EXPECT_EQ(room->colour, 0x123456u);
    EXPECT_FALSE(room->showColour);
    EXPECT_TRUE(room->enableViews);

    // In order: room, slot, visible, foreground, background index, x, y, the two tiling switches,
    // the two speeds and alpha. Index 7 is kept although this test adds no background.
    Call("room_set_background", {R(r), R(2), R(1), R(1), R(7), R(1.5), R(2.5), R(0), R(1), R(3), R(4), R(0.5)});
    const RoomBackground& b = room->backgrounds[2];
    EXPECT_TRUE(b.visible && b.foreground);
    EXPECT_EQ(b.index, 7);
    EXPECT_EQ(b.x, 1.5f);
    EXPECT_FALSE(b.tileX);
    EXPECT_TRUE(b.tileY);
    EXPECT_EQ(b.vspeed, 4.0f);
    EXPECT_EQ(b.alpha, 0.5f);
    Call("room_set_background", {R(r), R(8), R(1), R(1), R(7), R(0), R(0), R(0), R(0), R(0), R(0), R(1)});
    EXPECT_EQ(TakeError(), "") << "a slot outside 0-7 does nothing";

    Call("room_set_viewport", {R(r), R(1), R(1), R(10), R(20), R(300), R(200)});
    // The row holds visibility, x, y, width and height, in the order the setter took them.
    EXPECT_EQ(Row("room_get_viewport", {R(r), R(1)}), (std::vector<double>{1, 10, 20, 300, 200}));
    // A missing room or a port outside 0 to 7 still gives five entries, all zero, so a script can
    // read the elements without testing the result first.
    EXPECT_EQ(Row("room_get_viewport", {R(missing), R(1)}), (std::vector<double>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Row("room_get_viewport", {R(r), R(8)}), (std::vector<double>{0, 0, 0, 0, 0}));
    // The camera number is stored as given, with no camera made in this test. -1 is the answer for
    // a bad port or room.
    Call("room_set_camera", {R(r), R(3), R(42)});
    EXPECT_EQ(Num("room_get_camera", {R(r), R(3)}), 42);
    EXPECT_EQ(Num("room_get_camera", {R(r), R(8)}), -1);
    EXPECT_EQ(Num("room_get_camera", {R(missing), R(0)}), -1);

    // The copy takes the next free index, r + 1, and carries the settings over, here the width.
    const double copy = Num("room_duplicate", {R(r)});
    EXPECT_EQ(copy, r + 1);
    EXPECT_EQ(Room_Get(int32_t(copy))->width, 320);
    // Ten further than missing, to stay clear of rooms that exist now that the copy has been
    // added.
    EXPECT_EQ(Num("room_duplicate", {R(missing + 10)}), -1);
    Call("room_assign", {R(missing + 10), R(r)});
    EXPECT_EQ(TakeError(), "Error assigning a room.");
    EXPECT_TRUE(NoResult("room_set_width", {R(missing), R(1)}));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ObjectRoomFunctions, InstanceAndTileDefinitions)
{
    const double r = Num("room_add", {});
    CGameRoom* room = Room_Get(int32_t(r));
    // Tiles need a background that exists; index back + 1 is used below as one that does not.
    const int32_t back = TestBackground_Add(32, 32);
    // Positions are cut towards zero: 10.7 becomes 10, where rounding would give 11, and -3.2
    // becomes -3, where rounding down would give -4.
    const double first = Num("room_instance_add", {R(r), R(10.7), R(-3.2), R(0)});
    EXPECT_GT(first, 0);
    EXPECT_EQ(Num("room_instance_add", {R(r + 9), R(0), R(0), R(0)}), -1);
    ASSERT_EQ(room->instanceDefs.Count(), 1);
    EXPECT_EQ(room->instanceDefs.At(0).x, 10);
    EXPECT_EQ(room->instanceDefs.At(0).y, -3);
    // Unlike room_tile_clear at the end of this test, which does empty its list.
    Call("room_instance_clear", {R(r)});
    EXPECT_EQ(room->instanceDefs.Count(), 1) << "the definitions stay";

    // In order: room, background, left, top, width and height of the part used, then x, y and
    // depth.
    const double tile = Num("room_tile_add", {R(r), R(back), R(0), R(0), R(16), R(16), R(5), R(6), R(100)});
    EXPECT_GT(tile, 0);
    EXPECT_EQ(Num("room_tile_add", {R(r), R(back + 1), R(0), R(0), R(16), R(16), R(5), R(6), R(100)}), -1);
    EXPECT_EQ(TakeError(), "Background does not exist.");
    EXPECT_EQ(Num("room_tile_add", {R(r + 9), R(back), R(0), R(0), R(16), R(16), R(5), R(6), R(100)}), -1);
    // The alpha is clamped to 0..1 before it becomes the colour's top byte.
    const struct {
        // 2 is clamped to 1 and gives top byte FF; -1 is clamped to 0 and gives 00; 0.5 * 255 is
        // 127.5, cut to 127, which is 7F. The lower three bytes are FF because no colour is
        // passed.
        double alpha;
        uint32_t colour;
    } alphas[] = {{2, 0xFFFFFFFFu}, {-1, 0x00FFFFFFu}, {0.5, 0x7FFFFFFFu}};
    for (const auto& c : alphas) {
        Call("room_tile_add_ext",
             {R(r), R(back), R(0), R(0), R(8), R(8), R(0), R(0), R(10), R(2), R(3), R(c.alpha)});
        // New tiles are appended, so the last definition is the one this round added.
        const RoomTileDef def = room->tileDefs.At(room->tileDefs.Count() - 1);
        EXPECT_EQ(def.colour, c.colour) << c.alpha;
        EXPECT_EQ(def.xscale, 2.0f);
    }
    // Definition 0 came from the plain room_tile_add, which has no scale or colour arguments: it
    // gets scale 1 and opaque white.
    EXPECT_EQ(room->tileDefs.At(0).xscale, 1.0f);
    EXPECT_EQ(room->tileDefs.At(0).colour, 0xFFFFFFFFu);
    Call("room_tile_clear", {R(r)});
    EXPECT_EQ(room->tileDefs.Count(), 0);
}

TEST_F(ObjectRoomFunctions, AssetLookupsSearchInTheirOwnOrders)
{
    // A filler that pushes the named object to another index than the sprite. With equal indices
    // the look-up below could not show which of the two it had found.
    Object_CreateEmpty();
    const int32_t object = Object_CreateEmpty();
    Object_Get(object)->SetName("__newsprite0");
    const int32_t sprite = Sprite_AddEmpty();  // named "__newsprite0" too
    ASSERT_NE(object, sprite);
    // For a name shared by both, the index look-up returns the sprite while the type look-up
    // reports the object, so the two answers can belong to different assets.
    EXPECT_EQ(Num("asset_get_index", {S("__newsprite0")}), sprite);
    EXPECT_EQ(Num("asset_get_type", {S("__newsprite0")}), 0) << "objects come first for the kind";
    Sprite_AddEmpty();
    // This name belongs to a sprite alone, so the kind is the sprite's own, 1. Rooms give 3, and
    // an unknown name gives -1 from both look-ups.
    EXPECT_EQ(Num("asset_get_type", {S("__newsprite1")}), 1);
    const double r = Num("room_add", {});
    EXPECT_EQ(Num("asset_get_type", {S(Room_Name(int32_t(r)))}), 3);
    EXPECT_EQ(Num("asset_get_index", {S(Room_Name(int32_t(r)))}), r);
    EXPECT_EQ(Num("asset_get_index", {S("nothing")}), -1);
    EXPECT_EQ(Num("asset_get_type", {S("nothing")}), -1);
}

}  // namespace

namespace {

TEST_F(ObjectRoomFunctions, GamesWithoutLayersSetWholeViewsAndHaveNoCameras)
{
    // SetUp registered everything in layer mode, so the table is emptied and only the room group
    // registered again with layers off.
    CodeFunction_FreeAll();
    LayerMode = false;
    InitRoomFunctions();
    int32_t id = -1;
    for (const char* name : {"room_set_viewport", "room_get_viewport", "room_get_camera", "room_set_camera"})
        EXPECT_FALSE(CodeFunction_Find(name, &id)) << name;
    const double r = Num("room_add", {});
    // In order: room, view slot, visible, the view's x, y, width and height, the same four for the
    // port, two borders, two speeds and the followed object. Slot 7 is the last valid one, and
    // mostly distinct numbers make a swapped pair show up.
    Call("room_set_view", {R(r), R(7), R(1), R(10), R(20), R(320), R(240), R(1), R(2), R(640), R(480), R(16), R(24),
                           R(-1), R(5), R(3)});
    const RoomView& v = Room_Get(int32_t(r))->views[7];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.viewX, 10.0f);
    EXPECT_EQ(v.viewHeight, 240.0f);
    EXPECT_EQ(v.portY, 2);
    EXPECT_EQ(v.portWidth, 640);
    EXPECT_EQ(v.borderV, 24);
    EXPECT_EQ(v.hspeed, -1);
    EXPECT_EQ(v.vspeed, 5);
    EXPECT_EQ(v.followObject, 3);
    // Slot 8 is one past the end, and the call is ignored without an error.
    Call("room_set_view", {R(r), R(8), R(1), R(0), R(0), R(1), R(1), R(0), R(0), R(1), R(1), R(0), R(0), R(0), R(0),
                           R(0)});
    EXPECT_EQ(TakeError(), "");
}

}  // namespace

}  // namespace QS_FILE_ID
