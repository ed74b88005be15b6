/*
 * Checks the built-ins that create, find, describe, move and destroy layers, calling them by name
 * through the built-in table. The tests set up layers either directly in the fixture's room or
 * through layer_create, then compare results, messages and the room's layer list. Results alone
 * are not enough, since setters return -1 on success too. Several tests change shared state such
 * as Run_Room, the depth queue or the target room, and they set it to a known value before relying
 * on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Function/LayerFunctionFixture.h"
#include "World/Instance_Lookup.h"
#include "World/Room_Main.h"

namespace QS_FILE_ID {

namespace {

using LayerProperties = LayerFunctions;

// Pins the size of the table and the position of nine entries spread over it, then checks
// properties that must hold for the whole table. Adding, removing or reordering a built-in means
// changing these numbers.
TEST_F(LayerProperties, AllAreRegisteredInOrderWithFlagOne)
{
    ASSERT_EQ(CodeFunction_Count(), 148);
    const struct {
        int32_t index;
        const char* name;
        int32_t count;
    } spots[] = {
        {0, "layer_get_id", 1},         {3, "layer_create", 2},          {38, "layer_background_get_id", 1},
        {64, "layer_sprite_create", 4}, {86, "instance_activate_layer", 1}, {90, "layer_tilemap_create", 6},
        {110, "draw_tile", 5},          {127, "layer_tile_create", 8},   {147, "layer_instance_get_instance", 1},
    };
    for (const auto& s : spots) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        // These starting values differ from what is expected, so a lookup that writes nothing
        // fails the checks. The null name and the flag of 0 serve the same end.
        int32_t count = -2;
        uint8_t flag = 0;
        CodeFunction_GetInfo(s.index, &name, &routine, &count, &flag);
        EXPECT_STREQ(name, s.name);
        EXPECT_EQ(count, s.count) << s.name;
    }
    // The sampled entries above check names and counts. This pass covers the full table, so an
    // entry without a routine is found wherever it stands.
    for (int32_t i = 0; i < CodeFunction_Count(); ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = -2;
        uint8_t flag = 0;
        CodeFunction_GetInfo(i, &name, &routine, &count, &flag);
        EXPECT_EQ(flag, 1) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
}

// The kind of the argument decides the search: a string is looked up as a name, a number as an id,
// and neither is tried as the other.
TEST_F(LayerProperties, LayersAreFoundByNameIgnoringCaseOrById)
{
    RoomLayer* background = Layer_Create(&room, 300, "background");
    RoomLayer* seven = Layer_Create(&room, 10, "7");
    EXPECT_EQ(Call("layer_get_id", {Text("Background")}).real, background->id);
    EXPECT_EQ(Call("layer_get_id", {Text("nothing")}).real, -1.0);
    // A string is a name even when it spells a number.
    EXPECT_EQ(Call("layer_exists", {Text("7")}).real, 1.0);
    EXPECT_EQ(Call("layer_get_depth", {Text("7")}).real, 10.0);
    EXPECT_EQ(Real("layer_get_depth", {static_cast<double>(seven->id)}), 10.0);
    // The id written as text matches no layer name, so the answer is 0 although a layer with that
    // id exists.
    EXPECT_EQ(Call("layer_exists", {Text(std::to_string(background->id).c_str())}).real, 0.0);
    EXPECT_EQ(Real("layer_exists", {static_cast<double>(background->id)}), 1.0);
    EXPECT_EQ(Real("layer_exists", {999}), 0.0);
    EXPECT_EQ(Log(), "");
    // layer_exists is silent about a missing layer, since that is a normal answer for it.
    // layer_get_depth reports the same id.
    EXPECT_EQ(Real("layer_get_depth", {999}), -1.0);
    EXPECT_EQ(Log(), "layer_get_depth() - layer not found in current room\n");
}

// The layer list runs from low depth to high, and layers of equal depth keep their order of
// creation, so the expected order is c at 50, then a and b at 100.
TEST_F(LayerProperties, ListsOfLayersAreArraysInListOrder)
{
    RoomLayer* a = Layer_Create(&room, 100, "a");
    RoomLayer* b = Layer_Create(&room, 100, "b");
    RoomLayer* c = Layer_Create(&room, 50, "c");
    // This layer sits at 75, between c and a, so it would show up in the middle of layer_get_all
    // if dynamic layers were not left out.
    Layer_CreateDynamic(&room, 75);
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(100)})), (std::vector<double>{1.0 * a->id, 1.0 * b->id}));
    // No match gives an array holding a single -1, not an empty array and not a plain number.
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(80)})), (std::vector<double>{-1}));
    EXPECT_EQ(Row(Call("layer_get_all", {})), (std::vector<double>{1.0 * c->id, 1.0 * a->id, 1.0 * b->id}));
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(100), R(1)})), (std::vector<double>{-1}));
    EXPECT_EQ(LastReport(), "layer_get_id_at_depth() - takes a single argument");

    CGameRoom onlyDynamic;
    // A room with only a dynamic layer gives an empty array, which scripts can tell from the plain
    // -1 they get when there is no room at all.
    Run_Room = &onlyDynamic;
    Layer_CreateDynamic(&onlyDynamic, 0);
    EXPECT_EQ(Row(Call("layer_get_all", {})), std::vector<double>{});
    Run_Room = nullptr;
    EXPECT_EQ(Real("layer_get_all", {}), -1.0);
    // With no room, this built-in still returns its array with -1 inside, unlike layer_get_all
    // just above.
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(100)})), (std::vector<double>{-1}));
    Run_Room = &room;
}

TEST_F(LayerProperties, NamesReadBackAsStrings)
{
    const double named = Call("layer_create", {R(5), Text("Trees")}).real;
    const double plain = Real("layer_create", {6});
    const double third = Call("layer_create", {R(7), Text("x"), R(99)}).real;  // a third argument is ignored
    // Ids grow with each layer created, with or without a name.
    EXPECT_GT(plain, named);
    ScriptValue name = Call("layer_get_name", {R(named)});
    ASSERT_EQ(name.Kind(), VALUE_STRING);
    EXPECT_STREQ(ScriptValue_StringText(&name), "Trees");
    ScriptValue_SetUndefined(&name);
    name = Call("layer_get_name", {R(plain)});
    // A layer created without a name gives back an empty string, so the result is a string
    // whenever the layer exists.
    EXPECT_STREQ(ScriptValue_StringText(&name), "");
    ScriptValue_SetUndefined(&name);
    EXPECT_EQ(Real("layer_get_depth", {third}), 7.0);
    EXPECT_EQ(Real("layer_get_name", {999}), -1.0);
    EXPECT_EQ(Real("layer_get_name", {}), -1.0);
    EXPECT_EQ(LastReport(), "layer_get_name() - takes a layer name or ID");
    // Layers made through layer_create are not dynamic, so layer_get_all lists them.
    EXPECT_FALSE(Layer_FindByID(&room, static_cast<int32_t>(plain))->dynamic);
}

// Runs the same check over a table of setter and getter pairs, then treats visibility separately
// because it is stored as a yes or no.
TEST_F(LayerProperties, SettersReturnMinusOneAndGettersReadBack)
{
    const double id = Real("layer_create", {0});
    const struct {
        const char* setter;
        const char* getter;
        // The fractions used, 12.5 and -0.25, are exact in binary, so the values can be compared
        // for equality even after passing through a float.
        double value;
    } cases[] = {
        {"layer_x", "layer_get_x", 12.5},         {"layer_y", "layer_get_y", -3},
        {"layer_hspeed", "layer_get_hspeed", 2},  {"layer_vspeed", "layer_get_vspeed", -0.25},
        {"layer_script_begin", "layer_get_script_begin", 4},
        {"layer_script_end", "layer_get_script_end", 99},  // not a script: stored anyway
        {"layer_shader", "layer_get_shader", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setter);
        EXPECT_EQ(Real(c.setter, {id, c.value}), -1.0);
        EXPECT_EQ(Real(c.getter, {id}), c.value);
    }
    EXPECT_EQ(Real("layer_get_visible", {id}), 1.0);
    // The number becomes a boolean by comparing it with 0.5, and exactly 0.5 counts as false. The
    // layer started visible, so the 0 read next comes from this call.
    EXPECT_EQ(Real("layer_set_visible", {id, 0.5}), -1.0);  // not above 0.5
    EXPECT_EQ(Real("layer_get_visible", {id}), 0.0);
    EXPECT_EQ(Log(), "");

    // A missing layer: the defaults, silent except for the visibility pair.
    for (const char* getter : {"layer_get_x", "layer_get_y", "layer_get_hspeed", "layer_get_vspeed"})
        EXPECT_EQ(Real(getter, {999}), 0.0) << getter;
    // These defaults are -1 rather than 0, because 0 could be a real index.
    for (const char* getter : {"layer_get_script_begin", "layer_get_script_end", "layer_get_shader"})
        EXPECT_EQ(Real(getter, {999}), -1.0) << getter;
    EXPECT_EQ(Real("layer_x", {999, 1}), -1.0);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Real("layer_set_visible", {999, 1}), -1.0);
    EXPECT_EQ(Real("layer_get_visible", {999}), 0.0);
    EXPECT_EQ(Log(), "layer_set_visible() - could not find specified layer in current room\n"
                     "layer_get_visible() - could not find specified layer in current room\n");
}

// Each built-in checks its argument count before doing anything, shows its own message and returns
// its own failure value. The wording differs between them, so the messages are compared in full.
TEST_F(LayerProperties, WrongCountsShowTheirMessageAndChangeNothing)
{
    RoomLayer* layer = Layer_Create(&room, 0, "l");
    const double id = layer->id;
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
        // The failure value is not the same for all: questions answered with yes or no give 0, and
        // the instance lookup gives -4.
        double result;
    } cases[] = {
        {"layer_get_depth", {}, "layer_get_depth() - wrong number of arguments", -1},
        {"layer_x", {id}, "layer_x() - wrong number of arguments", -1},
        {"layer_exists", {id, 1}, "layer_exists() - wrong number of arguments", 0},
        {"layer_get_visible", {}, "layer_get_visible() - wrong number of arguments", 0},
        {"layer_get_all", {1}, "layer_get_all() - doesn't take any arguments", -1},
        {"layer_create", {}, "layer_create() - must have at least 1 argument", -1},
        {"layer_destroy", {id, 1}, "layer_destroy() - wrong number of arguments", -1},
        {"layer_depth", {id}, "layer_depth() - wrong number of parameters", -1},
        {"layer_get_all_elements", {}, "layer_get_all_elements() - takes one argument", -1},
        {"layer_get_element_layer", {}, "layer_get_element_layer() - takes a single parameter", -1},
        {"layer_get_element_type", {1, 2}, "layer_get_element_type() - takes a single parameter", -1},
        {"layer_element_move", {1}, "layer_element_move() - takes two parameters", -1},
        {"layer_destroy_instances", {}, "layer_destroy_instances() - takes one argument", -1},
        {"layer_add_instance", {id}, "layer_add_instance() - wrong number of arguments", -1},
        {"instance_deactivate_layer", {}, "instance_deactivate_layer() - wrong number of arguments", 0},
        {"layer_instance_get_instance", {}, "layer_instance_get_instance() - wrong number of arguments", -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's message, so that a built-in which reports nothing cannot pass
        // on an old one.
        ForgetErrors();
        std::vector<ScriptValue> args;
        for (double v : c.args) args.push_back(R(v));
        const ScriptValue result = Call(c.name, args);
        EXPECT_EQ(result.real, c.result);
        EXPECT_EQ(LastReport(), c.message);
        // A wrong count is reported without ending the game.
        EXPECT_FALSE(FatalErrorShown);
    }
    // The rows include layer_destroy with one argument too many, so finding the layer still there
    // shows that the call stopped before acting.
    EXPECT_EQ(Layer_FindByID(&room, layer->id), layer);
    EXPECT_EQ(room.layers.count, 1);
    // The force built-in leaves its result undefined, also after its message.
    ForgetErrors();
    EXPECT_EQ(Call("layer_force_draw_depth", {R(1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(LastReport(), "layer_force_draw_depth() - takes two parameters");
    EXPECT_FALSE(LayerForceDrawDepth);
}

// Only part of each message is compared. It names the built-in and the argument, which is counted
// from 1, so the second value passed is argument 2.
TEST_F(LayerProperties, WrongArgumentKindsAreReportedByTheGetters)
{
    const double id = Real("layer_create", {0});
    Call("layer_x", {R(id), Text("far")});
    EXPECT_NE(LastReport().find("layer_x argument 2 incorrect type"), std::string::npos) << LastReport();
    ForgetErrors();
    Call("layer_get_id", {R(id)});  // a name only
    EXPECT_NE(LastReport().find("layer_get_id argument 1 incorrect type"), std::string::npos) << LastReport();
    ForgetErrors();
    ScriptValue none = ScriptValue_Undefined();
    Call("layer_depth", {R(id), none});
    EXPECT_NE(LastReport().find("layer_depth argument 2 incorrect type"), std::string::npos) << LastReport();
}

// Changing a layer's depth has to do three things: put the layer in its new place in the list,
// give the depth to its instances, and queue those instances once each.
TEST_F(LayerProperties, DepthMovesTheLayerAndItsInstances)
{
    RoomLayer* layer = Layer_Create(&room, 100, "things");
    RoomLayer* other = Layer_Create(&room, 50, "other");
    CInstance* a = room.CreateInstanceOnLayerId(0, 0, layer->id, -1);
    CInstance* b = room.CreateInstanceOnLayerId(0, 0, layer->id, -1);
    // Creating the instances may already have put entries in the queue, so it is emptied to make
    // the later counts exact.
    DepthChangeQueue.count = 0;
    EXPECT_EQ(Real("layer_depth", {1.0 * layer->id, 100}), -1.0);  // unchanged: nothing happens
    EXPECT_EQ(DepthChangeQueue.count, 0);
    EXPECT_EQ(Real("layer_depth", {1.0 * layer->id, 10}), -1.0);
    // At 100 the layer came after the other one at 50. At 10 it has to come first.
    EXPECT_EQ(room.layers.first, layer);
    EXPECT_EQ(room.layers.last, other);
    EXPECT_FLOAT_EQ(a->depth, 10.0f);
    EXPECT_FLOAT_EQ(b->depth, 10.0f);
    EXPECT_EQ(DepthChangeQueue.count, 2);
    Real("layer_depth", {1.0 * layer->id, 20});
    EXPECT_EQ(DepthChangeQueue.count, 2);  // each instance queued once
    DepthChangeQueue.count = 0;
    EXPECT_EQ(Real("layer_depth", {999, 1}), -1.0);
    EXPECT_EQ(Log(), "layer_depth() - can't find specified layer\n");
}

TEST_F(LayerProperties, DestroyRemovesTheLayerAndItsInstances)
{
    RoomLayer* layer = Layer_Create(&room, 100, "things");
    CInstance* a = room.CreateInstanceOnLayerId(0, 0, layer->id, -1);
    // The id is copied because the layer must not be read through its pointer once it has been
    // destroyed.
    const int32_t id = layer->id;
    EXPECT_EQ(Call("layer_destroy", {Text("THINGS")}).real, -1.0);
    EXPECT_EQ(Layer_FindByID(&room, id), nullptr);
    EXPECT_TRUE(a->m_marked);
    // A second destroy finds nothing. It returns the same -1 as the first, so only the log shows
    // the difference.
    EXPECT_EQ(Real("layer_destroy", {1.0 * id}), -1.0);
    EXPECT_EQ(Log(), "layer_destroy() - layer not found in current room\n");
}

TEST_F(LayerProperties, ForcedDepthAndTargetRoomAreProcessState)
{
    EXPECT_EQ(Call("layer_force_draw_depth", {R(1), R(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Real("layer_is_draw_depth_forced", {}), 1.0);
    EXPECT_EQ(Real("layer_get_forced_depth", {}), 0.0);
    // The depth is stored even when forcing is switched off, so reading it back gives -7 while the
    // forced flag reads 0.
    Call("layer_force_draw_depth", {R(0), R(-7)});
    EXPECT_EQ(Real("layer_is_draw_depth_forced", {}), 0.0);
    EXPECT_EQ(Real("layer_get_forced_depth", {}), -7.0);

    // A target index that names no room: the built-ins keep to the current room.
    const double id = Real("layer_create", {3});
    EXPECT_EQ(Call("layer_set_target_room", {R(99)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Real("layer_get_target_room", {}), 99.0);
    // Room 99 does not exist, so the lookup uses the current room and finds the layer at depth 3,
    // although the target still reads back as 99.
    EXPECT_EQ(Real("layer_get_depth", {id}), 3.0);
    EXPECT_EQ(Call("layer_set_target_room", {}).Kind(), VALUE_UNDEFINED);  // nothing to store
    EXPECT_EQ(Real("layer_get_target_room", {}), 99.0);
    EXPECT_EQ(Call("layer_reset_target_room", {}).Kind(), VALUE_UNDEFINED);
    // After a reset the target reads -1, which stands for no target chosen.
    EXPECT_EQ(Real("layer_get_target_room", {}), -1.0);
    EXPECT_FALSE(error_occurred);
}

// With no room to search, the lookups and setters give their usual failure values without logging.
// A missing layer in a real room would have been reported by layer_get_depth and layer_destroy.
TEST_F(LayerProperties, WithoutARoomNothingChangesButCreateHandsOutAnId)
{
    Run_Room = nullptr;
    const int32_t before = Layer_LastCreatedId;
    // The id counter moves on even though no layer can be stored, so two calls give two different
    // ids.
    EXPECT_EQ(Real("layer_create", {0}), before + 1.0);
    EXPECT_EQ(Real("layer_create", {0}), before + 2.0);
    EXPECT_EQ(Real("layer_get_depth", {1}), -1.0);
    EXPECT_EQ(Real("layer_exists", {1}), 0.0);
    EXPECT_EQ(Real("layer_x", {1, 2}), -1.0);
    EXPECT_EQ(Real("layer_destroy", {1}), -1.0);
    EXPECT_EQ(Log(), "");
    Run_Room = &room;
}

}  // namespace

}  // namespace QS_FILE_ID
