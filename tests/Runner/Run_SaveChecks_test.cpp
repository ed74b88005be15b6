// Saved games and the buffers under them, as a game meets them through
// quillstep_plain: what game_save and game_load bring back and what they
// leave alone, the queue of loads, the saved file's layout, damaged saves,
// and the typed reads and writes, cursor, kinds and file forms of buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamecode;

namespace {
namespace fs = std::filesystem;

constexpr uint32_t kGameId = 5150;
constexpr int kOther = 1;  // obj_other: no events

std::string Self(const std::string& builtin)
{
    return "push.v self.@" + builtin + "\n";
}

std::string SetSelf(const std::string& builtin, const std::string& value)
{
    return value + "pop.v.v self.@" + builtin + "\n";
}

std::string Minus(const std::string& a, const std::string& b)
{
    return a + b + "sub.v.v\n";
}

// string(v1) + " " + string(v2) ...
std::string Join(const std::vector<std::string>& values)
{
    std::string code;
    for (size_t i = 0; i < values.size(); ++i) {
        code += values[i] + "call.i @string 1\n";
        if (i > 0) code += "add.v.v\n";
        if (i + 1 < values.size()) code += Text(" ") + "add.v.v\n";
    }
    return code;
}

// Prints "RESULT <tag> <values joined>".
std::string Print(const std::string& tag, const std::vector<std::string>& values)
{
    return Show("RESULT " + tag + " ", Join(values));
}

// Values carried across a load in a buffer, which a saved game does not hold.
std::string Keep(int slot, const std::string& value)
{
    return Do("buffer_poke", {Var("qs_keep"), Number(slot * 8), Number(9), value});
}

std::string Kept(int slot)
{
    return Call("buffer_peek", {Var("qs_keep"), Number(slot * 8), Number(9)});
}

std::string Save(const std::string& name)
{
    return Do("game_save", {Text(name)});
}

std::string Load(const std::string& name)
{
    return Do("game_load", {Text(name)});
}

// A save to a.sav, or to a new buffer in global b, and its load.
std::string SaveTo(bool file)
{
    return file ? Save("a.sav")
                : Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) + Do("game_save_buffer", {Var("b")});
}

std::string LoadFrom(bool file)
{
    return file ? Load("a.sav")
                : Do("buffer_seek", {Var("b"), Number(0), Number(0)}) + Do("game_load_buffer", {Var("b")});
}

// A game in which obj_main (index 0, id 100001 in room 0) runs steps[k - 1]
// in its k-th step and ends the game in the step after the last. The step
// count lives in the buffer qs_keep, so a load does not turn it back.
struct SaveGame {
    std::string init;    // global initialiser, after qs_keep is made
    std::string create;  // obj_main's create event
    std::vector<std::string> steps;
    bool layerMode = false;
    bool secondRoom = false;      // an empty room 1; obj_main is then persistent
    bool persistentRoom = false;  // room 0 is persistent
    std::vector<gamedata::RoomInstanceEntry> more;  // room 0's further instances
    std::vector<gamedata::RoomViewEntry> views;
    std::vector<gamedata::RoomTileEntry> tiles;  // with a background 0 to draw from
    bool physics = false;  // room 0 has a physics world
    bool objectMode = false;
    bool noInstanceVariables = false;  // the game's code names no instance variable
};

std::string StepCode(const std::vector<std::string>& steps)
{
    std::string code = Set("qs_n", Call("buffer_peek", {Var("qs_keep"), Number(63), Number(1)}) + Number(1) +
                                       "add.v.v\n") +
                       Do("buffer_poke", {Var("qs_keep"), Number(63), Number(1), Var("qs_n")});
    for (size_t k = 1; k <= steps.size(); ++k) {
        const std::string label = "qs_step" + std::to_string(k);
        code += Var("qs_n") + Number(static_cast<double>(k)) + "set.v.v eq\nbf " + label + "\n" + steps[k - 1] +
                "b qs_out\n" + label + ":\n";
    }
    return code + Do("game_end", {}) + "qs_out:\n";
}

std::vector<uint8_t> WriteGame(const SaveGame& g)
{
    testgames::CodeBuilder code;
    if (g.noInstanceVariables) code.WithoutNumberedInstanceSlots();
    const int32_t init = code.Add("gml_GlobalScript_init",
                                  Set("qs_keep", Call("buffer_create", {Number(64), Number(0), Number(1)})) + g.init);
    const int32_t create = code.Add("gml_Object_obj_main_Create_0", g.create);
    const int32_t step = code.Add("gml_Object_obj_main_Step_0", StepCode(g.steps));
    if (!code.Error().empty()) {
        ADD_FAILURE() << code.Error();
        return {};
    }
    gamedata::FormWriter w;
    for (const std::string& text : code.Strings()) w.AddString(text);
    gamedata::GeneralHeader header;
    header.major = g.layerMode ? 2 : 1;
    header.gameId = kGameId;
    header.objectMode = g.objectMode;
    header.roomOrder = g.secondRoom ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{0};
    w.Gen8(header);
    w.Optn(gamedata::Options{});
    w.Glob({init});
    if (!g.tiles.empty()) {
        gamedata::BackgroundEntry background;
        background.name = "bg";
        w.Bgnd({background});
    }
    gamedata::ObjectEntry main, other;
    main.name = "obj_main";
    main.persistent = g.secondRoom ? 1 : 0;
    main.events = std::vector<std::vector<gamedata::EventEntry>>(14);
    main.events[0] = {{0, create}};
    main.events[3] = {{0, step}};
    other.name = "obj_other";
    other.events = std::vector<std::vector<gamedata::EventEntry>>(14);
    w.Objt({main, other});
    gamedata::RoomEntry room;
    room.name = "room0";
    room.speed = 1000;
    room.persistent = g.persistentRoom ? 1 : 0;
    room.instances = {gamedata::RoomInstanceEntry{}};
    room.instances.insert(room.instances.end(), g.more.begin(), g.more.end());
    room.views = g.views;
    if (!g.views.empty()) room.flags |= 1;
    room.tiles = g.tiles;
    room.physicsWorld = g.physics ? 1 : 0;
    std::vector<std::optional<gamedata::RoomEntry>> rooms = {room};
    if (g.secondRoom) {
        gamedata::RoomEntry empty;
        empty.name = "room1";
        empty.speed = 1000;
        rooms.push_back(empty);
    }
    w.Room(rooms);
    code.Write(w);
    w.Strg();
    return w.Finish();
}

// Runs the game headless from dir; the output carries the run's log.
ProcessRun RunGameIn(const TempFolder& dir, const std::vector<uint8_t>& game, const std::string& environment = "")
{
    ProcessWait wait;
    wait.ceilingSeconds = 90;
    const std::string log = dir / "out.log";
    fs::remove(log);
    ProcessRun run = testgames::RunGame(dir, game,
                                        "-headless -output " + ShellQuote(log) + " -debugoutput " + ShellQuote(log),
                                        QS_RUNNER_PATH,
                                        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " + environment,
                                        wait);
    run.output += dir.Read("out.log");
    return run;
}

bool Has(const ProcessRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// A run that neither crashed, hung nor tripped a sanitizer: it ended with
// the game's end (0) or a reported fatal error (1). With after, a game that
// ended with 0 said it in the step after its load: the load was made, and the
// game went on.
void ExpectOrderlyEnd(const ProcessRun& run, const std::string& after = "")
{
    EXPECT_FALSE(run.timedOut) << run.Describe();
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.Describe();
    if (run.exitCode == 0 && !after.empty()) {
        EXPECT_TRUE(Has(run, after)) << run.Describe();
    }
    for (const char* crash : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", ": runtime error:"})
        EXPECT_FALSE(Has(run, crash)) << crash << "\n" << run.Describe();
}

struct LoadCase {
    std::string name;
    SaveGame game;
    std::vector<std::string> expected;  // texts the run's output must hold
    int exitCode = 0;
    std::vector<std::string> absent = {};  // texts it must not hold
};

gamedata::RoomInstanceEntry OtherAt(int32_t id, int32_t x)
{
    gamedata::RoomInstanceEntry entry;
    entry.id = id;
    entry.x = x;
    entry.objectIndex = kOther;
    return entry;
}

// Saves state a into a buffer and state b into another, then queues them
// in the order the case gives.
std::string TwoSavedBuffers()
{
    return Set("g", Number(5)) + Set("b1", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
           Do("game_save_buffer", {Var("b1")}) + Do("buffer_seek", {Var("b1"), Number(0), Number(0)}) +
           Set("g", Number(6)) + Set("b2", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
           Do("game_save_buffer", {Var("b2")}) + Do("buffer_seek", {Var("b2"), Number(0), Number(0)}) +
           Set("g", Number(9));
}

std::vector<LoadCase> LoadCases()
{
    std::vector<LoadCase> cases;
    {
        // Globals of each kind come back; a list made before the save keeps
        // what was added after it; the load waits for the next step.
        LoadCase c{"GlobalsComeBackDataStructuresDoNot", {}, {"RESULT queued 9\n", "RESULT after 5 abc 3 7 2\n"}};
        c.game.init = Set("g", Number(5)) + Set("s", Text("abc")) +
                      Set("a", Call("array_create", {Number(3), Number(7)})) + Set("l", Call("ds_list_create", {})) +
                      Do("ds_list_add", {Var("l"), Number(1)});
        c.game.steps = {Save("a.sav") + Set("g", Number(9)) + Set("s", Text("zzz")) + Set("a", Number(0)) +
                            Do("ds_list_add", {Var("l"), Number(2)}) + Load("a.sav") + Print("queued", {Var("g")}),
                        Print("after", {Var("g"), Var("s"), Call("array_length_1d", {Var("a")}),
                                        Call("array_get", {Var("a"), Number(2)}), Call("ds_list_size", {Var("l")})})};
        cases.push_back(c);
    }
    {
        LoadCase c{"InstanceStateComesBack", {}, {"RESULT after 12.50 7.25 2 0.25 -3 0 alive\n"}};
        const auto state = [](double x, double y, double scale, double alpha, double depth, double visible,
                              const std::string& hp) {
            return SetSelf("x", Number(x)) + SetSelf("y", Number(y)) + SetSelf("image_xscale", Number(scale)) +
                   SetSelf("image_alpha", Number(alpha)) + SetSelf("depth", Number(depth)) +
                   SetSelf("visible", Number(visible)) + Text(hp) + "pop.v.v self.$hp\n";
        };
        c.game.create = state(12.5, 7.25, 2, 0.25, -3, 0, "alive");
        c.game.steps = {Save("a.sav") + state(99, 98, 1, 1, 5, 1, "dead") + Load("a.sav"),
                        Print("after", {Self("x"), Self("y"), Self("image_xscale"), Self("image_alpha"),
                                        Self("depth"), Self("visible"), "push.v self.$hp\n"})};
        cases.push_back(c);
    }
    {
        // An instance destroyed after the save returns with its id, one made
        // after it is gone, and the next new id follows the saved counter.
        LoadCase c{"InstancesAsSaved", {}, {"RESULT after 1 0 1\n", "RESULT next 0\n"}};
        c.game.more = {OtherAt(100010, 5)};
        const std::string make = Call("instance_create", {Number(0), Number(0), Number(kOther)});
        c.game.steps = {Save("a.sav") + Keep(0, make) + Do("instance_destroy", {Number(100010)}) + Load("a.sav"),
                        Print("after", {Call("instance_exists", {Number(100010)}), Call("instance_exists", {Kept(0)}),
                                        Call("instance_number", {Number(kOther)})}) +
                            Keep(1, make) + Print("next", {Minus(Kept(1), Kept(0))})};
        cases.push_back(c);
    }
    {
        LoadCase c{"DeactivatedStayDeactivated", {}, {"RESULT loaded 0 0\n", "RESULT activated 1\n"}};
        c.game.more = {OtherAt(100010, 5)};
        c.game.steps = {Do("instance_deactivate_object", {Number(kOther)}),
                        Save("a.sav") + Do("instance_activate_all", {}) + Load("a.sav"),
                        Print("loaded", {Call("instance_exists", {Number(100010)}),
                                         Call("instance_number", {Number(kOther)})}) +
                            Do("instance_activate_object", {Number(kOther)}),
                        Print("activated", {Call("instance_exists", {Number(100010)})})};
        cases.push_back(c);
    }
    {
        LoadCase c{"GameValuesComeBack", {}, {"RESULT after 77 4 42.50 Pts Lv Hp 45 Cap\n"}};
        const auto state = [](double score, double lives, double health, const std::string& caption) {
            return SetSelf("score", Number(score)) + SetSelf("lives", Number(lives)) +
                   SetSelf("health", Number(health)) + SetSelf("caption_score", Text("S" + caption)) +
                   SetSelf("caption_lives", Text("L" + caption)) + SetSelf("caption_health", Text("H" + caption)) +
                   SetSelf("room_speed", Number(score + 44)) + SetSelf("room_caption", Text("C" + caption));
        };
        c.game.create = SetSelf("score", Number(77)) + SetSelf("lives", Number(4)) + SetSelf("health", Number(42.5)) +
                      SetSelf("caption_score", Text("Pts")) + SetSelf("caption_lives", Text("Lv")) +
                      SetSelf("caption_health", Text("Hp")) + SetSelf("room_speed", Number(45)) +
                      SetSelf("room_caption", Text("Cap"));
        c.game.steps = {Save("a.sav") + state(1, 1, 1, "x") + Load("a.sav"),
                        Print("after", {Self("score"), Self("lives"), Self("health"), Self("caption_score"),
                                        Self("caption_lives"), Self("caption_health"), Self("room_speed"),
                                        Self("room_caption")})};
        cases.push_back(c);
    }
    {
        LoadCase c{"CurrentRoomComesBack", {}, {"RESULT moved 1\n", "RESULT after 0 1\n"}};
        c.game.secondRoom = true;
        c.game.steps = {Save("a.sav") + Do("room_goto", {Number(1)}),
                        Print("moved", {Self("room")}) + Load("a.sav"),
                        Print("after", {Self("room"), Call("instance_number", {Number(0)})})};
        cases.push_back(c);
    }
    {
        // A persistent room left earlier is in the file with its instances,
        // which stay out of the current room until it is entered again.
        LoadCase c{"PersistentRoomBesideTheCurrentOne", {}, {"RESULT loaded 1 0\n", "RESULT back 0 50\n"}};
        c.game.secondRoom = true;
        c.game.persistentRoom = true;
        c.game.more = {OtherAt(100010, 5)};
        c.game.steps = {"push.d 50\nconv.d.v\npop.v.v 100010.@x\n" + Do("room_goto", {Number(1)}),
                        Save("p.sav"),
                        Do("room_goto", {Number(0)}),
                        "push.d 70\nconv.d.v\npop.v.v 100010.@x\n" + Load("p.sav"),
                        Print("loaded", {Self("room"), Call("instance_exists", {Number(100010)})}) +
                            Do("room_goto", {Number(0)}),
                        Print("back", {Self("room"), "push.v 100010.@x\n"})};
        cases.push_back(c);
    }
    {
        LoadCase c{"ViewPositionComesBackWhole", {}, {"RESULT after 10\n"}};
        c.game.views = {gamedata::RoomViewEntry{}};
        c.game.steps = {"push.d 10.75\nconv.d.v\npush.i 0\npop.v.v self.@view_xview[]\n" + Save("a.sav") +
                            "push.d 3\nconv.d.v\npush.i 0\npop.v.v self.@view_xview[]\n" + Load("a.sav"),
                        Print("after", {"push.i 0\npush.v self.@view_xview[]\n"})};
        cases.push_back(c);
    }
    {
        // Tile 17 of the room, deleted after the save, returns with its id; the
        // tile added after the save is gone and its id is given again.
        LoadCase c{"TilesKeepTheirIds", {}, {"RESULT after 1 1 0\n", "RESULT next 0\n"}};
        gamedata::RoomTileEntry tile;
        tile.id = 17;
        c.game.tiles = {tile};
        const std::string add = Call("tile_add", {Number(0), Number(0), Number(0), Number(16), Number(16),
                                                  Number(32), Number(32), Number(100)});
        c.game.steps = {Keep(0, add) + Save("a.sav") + Keep(1, add) + Do("tile_delete", {Number(17)}) + Load("a.sav"),
                        Print("after", {Call("tile_exists", {Number(17)}), Call("tile_exists", {Kept(0)}),
                                        Call("tile_exists", {Kept(1)})}) +
                            Keep(2, add) + Print("next", {Minus(Kept(2), Kept(1))})};
        cases.push_back(c);
    }
    {
        // Layers keep their ids and depths but not their names; a layer made
        // after the save is gone; a camera gets its saved view back; an
        // instance goes back onto its layer.
        LoadCase c{"LayersAndCamerasComeBack", {}, {"RESULT after 1 50  0 12\n", "RESULT on layer 0 1\n"}};
        c.game.layerMode = true;
        c.game.create = Set("l1", Call("layer_create", {Number(50), Text("keep")})) +
                        Set("cam", Call("camera_create", {})) +
                        Do("camera_set_view_pos", {Var("cam"), Number(12), Number(34)}) + SetSelf("layer", Var("l1"));
        c.game.steps = {Save("a.sav") + Keep(0, Call("layer_create", {Number(60), Text("gone")})) +
                            Do("camera_set_view_pos", {Var("cam"), Number(99), Number(99)}) + Load("a.sav"),
                        Print("after", {Call("layer_exists", {Var("l1")}), Call("layer_get_depth", {Var("l1")}),
                                        Call("layer_get_name", {Var("l1")}), Call("layer_exists", {Kept(0)}),
                                        Call("camera_get_view_x", {Var("cam")})}) +
                            Print("on layer", {Minus(Self("layer"), Var("l1")),
                                               Call("layer_has_instance", {Var("l1"), Self("id")})})};
        cases.push_back(c);
    }
    {
        LoadCase c{"SecondLoadOfAStepIsIgnored",
                   {},
                   {"Load game being ignored due to load game already queued", "RESULT after 5\n"}};
        c.game.steps = {Set("g", Number(5)) + Save("a.sav") + Set("g", Number(6)) + Save("b.sav") +
                            Set("g", Number(9)) + Load("a.sav") + Load("b.sav"),
                        Print("after", {Var("g")})};
        cases.push_back(c);
    }
    {
        LoadCase c{"MissingFileChangesNothing", {}, {"Game load failed", "not found", "RESULT after 9\n"}};
        c.game.steps = {Set("g", Number(9)) + Load("none.sav"), Print("after", {Var("g")})};
        cases.push_back(c);
    }
    {
        // A buffer that does not start with the marker loads nothing.
        LoadCase c{"WrongMarkerChangesNothing", {}, {"RESULT after 9\n"}};
        c.game.steps = {Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
                            Do("game_save_buffer", {Var("b")}) + Do("buffer_poke", {Var("b"), Number(0), Number(6), Number(850)}) +
                            Do("buffer_seek", {Var("b"), Number(0), Number(0)}) + Set("g", Number(9)) +
                            Do("game_load_buffer", {Var("b")}),
                        Print("after", {Var("g")})};
        cases.push_back(c);
    }
    {
        LoadCase c{"NoSuchBufferWarns", {}, {"No buffer available for 77", "RESULT after 9\n"}};
        c.game.steps = {Set("g", Number(9)) + Do("game_save_buffer", {Number(77)}) +
                            Do("game_load_buffer", {Number(77)}),
                        Print("after", {Var("g")})};
        cases.push_back(c);
    }
    {
        // A later buffer replaces one queued earlier; the game's buffers stay.
        LoadCase c{"LaterBufferReplacesQueuedBuffer", {}, {"RESULT after 6 1 1\n"}};
        c.game.steps = {TwoSavedBuffers() + Do("game_load_buffer", {Var("b1")}) + Do("game_load_buffer", {Var("b2")}),
                        Print("after", {Var("g"), Call("buffer_exists", {Var("b1")}),
                                        Call("buffer_exists", {Var("b2")})})};
        cases.push_back(c);
    }
    {
        LoadCase c{"FileLoadReplacesQueuedBuffer", {}, {"RESULT after 5\n"}};
        c.game.steps = {Set("g", Number(5)) + Save("a.sav") + TwoSavedBuffers() + Do("game_load_buffer", {Var("b2")}) +
                            Load("a.sav"),
                        Print("after", {Var("g")})};
        cases.push_back(c);
    }
    {
        LoadCase c{"BufferAfterQueuedFileIsIgnored",
                   {},
                   {"Load game being ignored due to load game already queued", "RESULT after 5\n"}};
        c.game.steps = {Set("g", Number(5)) + Save("a.sav") + TwoSavedBuffers() + Load("a.sav") +
                            Do("game_load_buffer", {Var("b2")}),
                        Print("after", {Var("g")})};
        cases.push_back(c);
    }
    {
        // game_save_buffer writes what game_save writes, from the buffer's
        // position on. Every global is set before the first save, so that
        // each save holds values of the same sizes.
        LoadCase c{"SavedBufferHoldsTheFileFromItsPosition", {}, {"RESULT same 0 1 851 0\n"}};
        c.game.init = Set("f", Number(0)) + Set("p", Number(0));
        c.game.steps = {
            Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) + Save("x.sav") +
            Do("game_save_buffer", {Var("b")}) + Set("f", Call("buffer_load", {Text("x.sav")})) +
            Set("p", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
            Do("buffer_write", {Var("p"), Number(5), Number(51966)}) + Do("game_save_buffer", {Var("p")}) +
            Print("same", {Minus(Call("buffer_get_size", {Var("f")}), Call("buffer_tell", {Var("b")})),
                           Call("buffer_md5", {Var("f"), Number(0), Number(-1)}) +
                               Call("buffer_md5", {Var("b"), Number(0), Call("buffer_tell", {Var("b")})}) +
                               "set.v.v eq\nconv.b.v\n",
                           Call("buffer_peek", {Var("p"), Number(4), Number(6)}),
                           Minus(Minus(Call("buffer_tell", {Var("p")}), Number(4)),
                                 Call("buffer_tell", {Var("b")}))})};
        cases.push_back(c);
    }
    {
        // The buffer game_load reads the file into is freed once applied, and
        // at once when the load is refused: the next buffer takes the first id
        // after qs_keep's.
        LoadCase c{"FileLoadFreesItsBuffer", {}, {"RESULT after 1\n"}};
        c.game.steps = {Save("a.sav") + Load("a.sav") + Load("a.sav"),
                        Print("after", {Call("buffer_create", {Number(1), Number(1), Number(1)})})};
        cases.push_back(c);
    }
    {
        // A room change asked for before the save is still to come after the
        // load: the loaded game goes on into room 1 without a step in room 0.
        LoadCase c{"PendingRoomChangeComesBack", {}, {"RESULT after 1\n"}};
        c.game.secondRoom = true;
        c.game.steps = {Do("room_goto", {Number(1)}) + Save("a.sav"), Load("a.sav"), Print("after", {Self("room")})};
        cases.push_back(c);
    }
    {
        LoadCase c{"ObjectModeVariablesComeBack", {}, {"RESULT after 5 alive\n"}};
        c.game.objectMode = true;
        c.game.init = Set("g", Number(5));
        c.game.create = Text("alive") + "pop.v.v self.$hp\n";
        c.game.steps = {Save("a.sav") + Set("g", Number(9)) + Text("dead") + "pop.v.v self.$hp\n" + Load("a.sav"),
                        Print("after", {Var("g"), "push.v self.$hp\n"})};
        cases.push_back(c);
    }
    for (const bool file : {true, false}) {
        // Variables made by name at run time, with names the game's code
        // never uses, come back by name with their values at the save; those
        // made after it are gone. The game's own hp comes back as well. The
        // names are more than the slots the game declares without naming.
        const std::string id = Self("id");
        const auto instance = [&](const std::string& name, const std::string& value) {
            return Do("variable_instance_set", {id, name, value});
        };
        const auto global = [](const std::string& name, const std::string& value) {
            return Do("variable_global_set", {name, value});
        };
        const std::string builtName = Text("i") + Text("b") + "add.v.v\n";
        std::string more;
        for (int k = 1; k <= 8; ++k) {
            const std::string n = std::to_string(k);
            more += instance(Text("i" + n), Number(k)) + global(Text("g" + n), Number(10 * k));
        }
        LoadCase c{file ? "VariablesMadeByNameComeBackFromAFile" : "VariablesMadeByNameComeBackFromABuffer",
                   {},
                   {"RESULT instance 2 three 8 0 11 alive\n", "RESULT global 4 gd 80 0\n"}};
        c.game.create = Text("alive") + "pop.v.v self.$hp\n";
        const std::string save = SaveTo(file);
        const std::string load = LoadFrom(file);
        c.game.steps = {more + instance(Text("ia"), Number(2)) + instance(builtName, Text("three")) +
                            global(Text("ga"), Number(4)) + global(Text("gb"), Text("gd")) + save +
                            instance(Text("ia"), Number(9)) + instance(Text("ic"), Number(7)) +
                            global(Text("ga"), Number(99)) + global(Text("gc"), Number(1)) + Text("dead") +
                            "pop.v.v self.$hp\n" + load,
                        Print("instance", {Call("variable_instance_get", {id, Text("ia")}),
                                           Call("variable_instance_get", {id, builtName}),
                                           Call("variable_instance_get", {id, Text("i8")}),
                                           Call("variable_instance_exists", {id, Text("ic")}),
                                           Call("array_length_1d", {Call("variable_instance_get_names", {id})}),
                                           "push.v self.$hp\n"}) +
                            Print("global", {Call("variable_global_get", {Text("ga")}),
                                             Call("variable_global_get", {Text("gb")}),
                                             Call("variable_global_get", {Text("g8")}),
                                             Call("variable_global_exists", {Text("gc")})})};
        cases.push_back(c);
    }
    for (const bool file : {true, false}) {
        for (const bool declared : {true, false}) {
            // Object mode: members made by name on the global object (by
            // variable_global_set, and by a keyed store in the declaring
            // game) and on an instance (of a game that declares hp, or none)
            // come back with their kinds; those made after the save are
            // gone, the instance's built-in variables are still its members,
            // and nothing warns of a name.
            const std::string id = Self("id");
            const auto instance = [&](const std::string& name, const std::string& value) {
                return Do("variable_instance_set", {id, Text(name), value});
            };
            const auto global = [](const std::string& name, const std::string& value) {
                return Do("variable_global_set", {Text(name), value});
            };
            const auto kind = [](const std::string& value) { return Call("typeof", {value}); };
            const std::string name = std::string("ObjectModeVariablesMadeByNameComeBack") +
                                     (declared ? "OnADeclaringGame" : "OnAGameDeclaringNone") +
                                     (file ? "FromAFile" : "FromABuffer");
            LoadCase c{name,
                       {},
                       {"RESULT global 4 number gd string 1234567890123 int64 7 array 0\n",
                        declared ? "RESULT instance 2 number three string 0 3\n"
                                 : "RESULT instance 2 number three string 0 2\n"}};
            c.absent = {"failed to find variable"};
            c.game.objectMode = true;
            c.game.noInstanceVariables = !declared;
            const std::string save = SaveTo(file);
            const std::string load = LoadFrom(file);
            const std::string gi = Call("variable_global_get", {Text("gi")});
            const std::string ga = Call("variable_global_get", {Text("ga")});
            const std::string gn = Call("variable_global_get", {Text("gn")});
            const std::string gt = Call("variable_global_get", {Text("gt")});
            const std::string in = Call("variable_instance_get", {id, Text("in")});
            const std::string it = Call("variable_instance_get", {id, Text("it")});
            // Keyed stores and reads name the instance variable "key": the
            // declaring game's alone.
            const std::string globalObject = "call.i @@@GlobalScope@@ 0\n";
            const std::string self = "call.i @@@This@@ 0\n";
            std::string own, ownChanged, ownShown;
            if (declared) {
                c.expected.push_back("RESULT own alive 12 6\n");
                c.game.create = Text("alive") + "pop.v.v self.$hp\n";
                own = SetSelf("x", Number(12)) + objectcode::SetByKey(globalObject, Text("gk"), Number(6));
                ownChanged = Text("dead") + "pop.v.v self.$hp\n" +
                             objectcode::SetByKey(globalObject, Text("gk"), Number(7));
                ownShown = Print("own", {"push.v self.$hp\n", objectcode::ByKey(self, Text("x")),
                                         Call("variable_global_get", {Text("gk")})});
            }
            c.game.steps = {global("gn", Number(4)) + global("gt", Text("gd")) +
                                global("gi", Call("int64", {Number(1234567890123)})) +
                                global("ga", Call("array_create", {Number(2), Number(7)})) +
                                instance("in", Number(2)) + instance("it", Text("three")) + own + save +
                                global("gn", Text("later")) + global("gt", Number(5)) + global("gz", Number(1)) +
                                instance("in", Text("later")) + instance("iz", Number(7)) +
                                ownChanged + load,
                            Print("global", {gn, kind(gn), gt, kind(gt), gi, kind(gi),
                                             Call("array_get", {ga, Number(1)}), kind(ga),
                                             Call("variable_global_exists", {Text("gz")})}) +
                                Print("instance", {in, kind(in), it, kind(it),
                                                   Call("variable_instance_exists", {id, Text("iz")}),
                                                   Call("array_length_1d", {Call("variable_instance_get_names", {id})})}) +
                                ownShown};
            cases.push_back(c);
        }
    }
    {
        LoadCase c{"NoSaveInAPhysicsRoom", {}, {"ERROR: game_save unavailable for rooms using physics"}, 1};
        c.game.physics = true;
        c.game.steps = {Save("a.sav")};
        cases.push_back(c);
    }
    return cases;
}

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

struct SaveLoadChecks : ::testing::TestWithParam<LoadCase> {};

TEST_P(SaveLoadChecks, RunsAsSaved)
{
    TempFolder dir;
    const std::vector<uint8_t> game = WriteGame(GetParam().game);
    ASSERT_FALSE(game.empty());
    const ProcessRun run = RunGameIn(dir, game);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.Describe();
    for (const std::string& text : GetParam().expected) EXPECT_TRUE(Has(run, text)) << text << "\n" << run.Describe();
    for (const std::string& text : GetParam().absent) EXPECT_FALSE(Has(run, text)) << text << "\n" << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Game, SaveLoadChecks, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return info.param.name; });

// A game saved into a buffer of each alignment, after a byte already in it,
// and loaded back from that position.
SaveGame AlignedRoundTrip(int alignment)
{
    SaveGame g;
    g.steps = {Set("g", Number(5)) +
                   Set("b", Call("buffer_create", {Number(1), Number(1), Number(alignment)})) +
                   Do("buffer_write", {Var("b"), Number(1), Number(7)}) + Do("game_save_buffer", {Var("b")}) +
                   Set("g", Number(9)) + Do("buffer_seek", {Var("b"), Number(0), Number(1)}) +
                   Do("game_load_buffer", {Var("b")}),
               Print("after", {Var("g")})};
    return g;
}

struct AlignedSaves : ::testing::TestWithParam<int> {};

TEST_P(AlignedSaves, LoadBackFromTheirBuffer)
{
    TempFolder dir;
    const ProcessRun run = RunGameIn(dir, WriteGame(AlignedRoundTrip(GetParam())));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(run, "RESULT after 5\n")) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Buffer, AlignedSaves, ::testing::Values(1, 2, 4, 8, 16),
                         [](const auto& info) { return "Alignment" + std::to_string(info.param); });

// Saved games that come back damaged: cut to a length (an expression of the
// full size n), written into buffers that cannot hold them, or freed while
// queued. Whatever the damage, the load ends in order, never crashing or
// hanging. A load that leaves the room without the instance that ends the
// game is no fault: such a game is asked to end.
struct OddSave {
    const char* name;
    std::string queue;  // leaves a buffer queued for loading
    bool objectMode = false;  // an object-mode game that made members by name
};

// The game saved into buffer b (grow, alignment 1), its size in n, and its
// first length bytes copied into c, which is queued.
std::string QueueCut(const std::string& length)
{
    return Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) + Do("game_save_buffer", {Var("b")}) +
           Set("n", Call("buffer_tell", {Var("b")})) +
           Set("c", Call("buffer_create", {length, Number(0), Number(1)})) +
           Do("buffer_copy", {Var("b"), Number(0), length, Var("c"), Number(0)}) + Do("game_load_buffer", {Var("c")});
}

// The game saved into a buffer of that size and kind, queued from its start.
std::string QueueSavedInto(int size, int kind)
{
    return Set("b", Call("buffer_create", {Number(size), Number(kind), Number(1)})) +
           Do("game_save_buffer", {Var("b")}) + Do("buffer_seek", {Var("b"), Number(0), Number(0)}) +
           Do("game_load_buffer", {Var("b")});
}

std::vector<OddSave> OddSaveCases()
{
    const std::string n = Var("n");
    return {
        {"CutInTheMarker", QueueCut(Number(3))},
        {"CutInTheHeader", QueueCut(Number(40))},
        {"CutAtHalf", QueueCut(n + Number(2) + "div.v.v\ncall.i @floor 1\n")},
        {"CutInTheInstance", QueueCut(n + Number(100) + "sub.v.v\n")},
        {"CutEightShort", QueueCut(n + Number(8) + "sub.v.v\n")},
        {"CutOneShort", QueueCut(n + Number(1) + "sub.v.v\n")},
        {"InASmallFixedBuffer", QueueSavedInto(64, 0)},
        {"InASmallWrapBuffer", QueueSavedInto(64, 2)},
        {"InAFastBuffer", QueueSavedInto(64, 3)},
        {"FreedWhileQueued", QueueSavedInto(1, 1) + Do("buffer_delete", {Var("b")})},
        {"FreedAndReplacedWhileQueued",
         QueueSavedInto(1, 1) + Do("buffer_delete", {Var("b")}) +
             Set("d", Call("buffer_create", {Number(8), Number(0), Number(1)}))},
        {"ShrunkWhileQueued", QueueSavedInto(1, 1) + Do("buffer_resize", {Var("b"), Number(16)})},
        {"ObjectModeCutAtHalf", QueueCut(n + Number(2) + "div.v.v\ncall.i @floor 1\n"), true},
        {"ObjectModeCutInTheInstance", QueueCut(n + Number(100) + "sub.v.v\n"), true},
        {"ObjectModeCutOneShort", QueueCut(n + Number(1) + "sub.v.v\n"), true},
    };
}

void PrintTo(const OddSave& o, std::ostream* os)
{
    *os << o.name;
}

struct OddSaves : ::testing::TestWithParam<OddSave> {};

TEST_P(OddSaves, LoadWithoutCrashing)
{
    SaveGame g;
    g.create = Text("alive") + "pop.v.v self.$hp\n";
    g.init = Set("arr", Call("array_create", {Number(4), Text("x")}));
    g.objectMode = GetParam().objectMode;
    const std::string names = Do("variable_global_set", {Text("ga"), Text("made")}) +
                              Do("variable_instance_set", {Self("id"), Text("ia"), Number(2)});
    g.steps = {(g.objectMode ? names : "") + GetParam().queue, Print("alive", {Number(1)})};
    TempFolder dir;
    ExpectOrderlyEnd(RunGameIn(dir, WriteGame(g)), "RESULT alive");
}

INSTANTIATE_TEST_SUITE_P(Game, OddSaves, ::testing::ValuesIn(OddSaveCases()),
                         [](const auto& info) { return info.param.name; });

// The saved file read as its layout gives it, with where its counts lie.
struct SavedInstance {
    int32_t id = 0, object = 0;
    float x = 0, y = 0;
    size_t slotCountAt = 0;  // 0: no slot values
    int32_t slotCount = 0;
    size_t lastValueAt = 0, end = 0;
    std::vector<size_t> valueAt;
    std::vector<std::string> strings;
};

struct SavedRoom {
    int32_t width = 0, speed = 0;
    size_t tileCountAt = 0, layerCountAt = 0, activeCountAt = 0, deactivatedCountAt = 0;
    std::vector<SavedInstance> active;
};

struct SavedGame {
    bool complete = false;  // read through to the last byte and no further
    size_t stoppedAt = 0;
    int32_t marker = 0, gameId = 0, room = 0, pending = 0, score = 0, lives = 0;
    double health = 0;
    std::string captionScore;
    size_t globalCountAt = 0, firstArrayRowsAt = 0, cameraCountAt = 0, slotCountAt = 0, buttonsAt = 0;
    // The names made at run time, between the global-name flags and the
    // cameras when the game made any (recordAt 0 when not).
    size_t recordAt = 0;
    int32_t declaredInstanceVariables = 0, instanceSlotsInUse = 0;
    std::vector<std::string> runTimeInstanceNames, runTimeGlobalNames;
    std::vector<std::string> globalStrings;
    std::vector<double> globalNumbers;
    int32_t lastInstanceId = 0, buttonMarker = 0;
    std::vector<SavedRoom> rooms;
};

class SaveReader {
public:
    explicit SaveReader(const std::string& bytes) : m_bytes(bytes) {}

    bool Ok() const { return m_ok; }
    size_t At() const { return m_at; }
    void Skip(size_t n) { Take(n); }
    void Seek(size_t at) { m_at = at; }

    int32_t S32()
    {
        int32_t v = 0;
        if (const char* p = Take(4)) std::memcpy(&v, p, 4);
        return v;
    }
    float F32()
    {
        float v = 0;
        if (const char* p = Take(4)) std::memcpy(&v, p, 4);
        return v;
    }
    double F64()
    {
        double v = 0;
        if (const char* p = Take(8)) std::memcpy(&v, p, 8);
        return v;
    }
    std::string Str()
    {
        const size_t end = m_bytes.find('\0', m_at);
        if (!m_ok || end == std::string::npos) {
            m_ok = false;
            return "";
        }
        std::string text = m_bytes.substr(m_at, end - m_at);
        m_at = end + 1;
        return text;
    }

    // One value as a saved game writes it; strings and numbers are noted.
    void Value(std::vector<std::string>* strings, std::vector<double>* numbers, size_t* firstArrayRowsAt)
    {
        const uint32_t kind = static_cast<uint32_t>(S32());
        if (!m_ok || kind > 13) return;
        switch (kind) {
        case 0:
        case 13: {
            const double number = F64();
            if (numbers) numbers->push_back(number);
            break;
        }
        case 1: {
            const std::string text = Str();
            if (strings) strings->push_back(text);
            break;
        }
        case 2: {
            if (firstArrayRowsAt && *firstArrayRowsAt == 0) *firstArrayRowsAt = m_at;
            const int32_t rows = S32();
            for (int32_t r = 0; m_ok && r < rows; ++r) {
                const int32_t length = S32();
                for (int32_t i = 0; m_ok && i < length; ++i) Value(strings, numbers, firstArrayRowsAt);
            }
            break;
        }
        case 7: S32(); break;
        case 3:
        case 10: Skip(8); break;
        default: break;
        }
    }

private:
    const char* Take(size_t n)
    {
        if (!m_ok || m_at + n > m_bytes.size()) {
            m_ok = false;
            return nullptr;
        }
        const char* p = m_bytes.data() + m_at;
        m_at += n;
        return p;
    }

    const std::string& m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

SavedInstance ReadInstance(SaveReader& r)
{
    SavedInstance inst;
    inst.id = r.S32();
    r.S32();  // deactivated
    inst.object = r.S32();
    r.Skip(11 * 4);  // sprite .. precise
    inst.x = r.F32();
    inst.y = r.F32();
    r.Skip((64 - 16) * 4);  // xstart .. layer
    inst.slotCountAt = r.At();
    inst.slotCount = r.S32();
    for (int32_t i = 0; r.Ok() && i < inst.slotCount; ++i) {
        inst.lastValueAt = r.At();
        inst.valueAt.push_back(r.At());
        r.Value(&inst.strings, nullptr, nullptr);
    }
    inst.end = r.At();
    return inst;
}

void ReadLayer(SaveReader& r)
{
    r.Skip(11 * 4);
    const int32_t backgrounds = r.S32();
    for (int32_t i = 0; r.Ok() && i < backgrounds; ++i) r.Skip(12 * 4);
    const int32_t tilemaps = r.S32();
    for (int32_t i = 0; r.Ok() && i < tilemaps; ++i) {
        r.Skip(3 * 4);
        const int32_t width = r.S32(), height = r.S32();
        r.Skip(4 + static_cast<size_t>(width) * height * 4 + 4);
    }
    const int32_t sprites = r.S32();
    for (int32_t i = 0; r.Ok() && i < sprites; ++i) r.Skip(10 * 4);
    const int32_t tiles = r.S32();
    for (int32_t i = 0; r.Ok() && i < tiles; ++i) r.Skip(13 * 4);
}

SavedRoom ReadRoom(SaveReader& r)
{
    SavedRoom room;
    r.Str();  // caption
    room.width = r.S32();
    r.S32();  // height
    room.speed = r.S32();
    r.Skip(3 * 4);  // persistent, colour, show colour
    r.Str();        // creation code name
    r.Skip(8 * 13 * 4 + 4 + 8 * 17 * 4);  // backgrounds, enable views, views
    room.tileCountAt = r.At();
    const int32_t tiles = r.S32();
    if (tiles > 0) r.Skip(static_cast<size_t>(tiles) * 14 * 4);
    room.layerCountAt = r.At();
    const int32_t layers = r.S32();
    for (int32_t i = 0; r.Ok() && i < layers; ++i) ReadLayer(r);
    room.activeCountAt = r.At();
    const int32_t active = r.S32();
    for (int32_t i = 0; r.Ok() && i < active; ++i) room.active.push_back(ReadInstance(r));
    room.deactivatedCountAt = r.At();
    const int32_t deactivated = r.S32();
    for (int32_t i = 0; r.Ok() && i < deactivated; ++i) ReadInstance(r);
    return room;
}

SavedGame ReadSavedGame(const std::string& bytes)
{
    SavedGame s;
    SaveReader r(bytes);
    s.marker = r.S32();
    s.gameId = r.S32();
    s.room = r.S32();
    s.pending = r.S32();
    r.S32();  // transition kind
    s.score = r.S32();
    r.Skip(2 * 4);
    s.captionScore = r.Str();
    s.lives = r.S32();
    r.S32();
    r.Str();  // caption_lives
    s.health = r.F64();
    r.S32();
    r.Str();  // caption_health
    r.Skip(3 * 4);  // cursor sprite, step counter, draw-event switch
    s.globalCountAt = r.At();
    const int32_t globals = r.S32();
    for (int32_t i = 0; r.Ok() && i < globals; ++i) r.Value(&s.globalStrings, &s.globalNumbers, &s.firstArrayRowsAt);
    const int32_t flags = r.S32();
    if (flags > 0) r.Skip(static_cast<size_t>(flags) * 4);
    if (const size_t at = r.At(); r.S32() == -851) {
        s.recordAt = at;
        s.declaredInstanceVariables = r.S32();
        s.instanceSlotsInUse = r.S32();
        const int32_t instanceNames = r.S32();
        for (int32_t i = 0; r.Ok() && i < instanceNames; ++i) {
            r.S32();  // the slot
            s.runTimeInstanceNames.push_back(r.Str());
        }
        const int32_t globalNames = r.S32();
        for (int32_t i = 0; r.Ok() && i < globalNames; ++i) {
            s.runTimeGlobalNames.push_back(r.Str());
            r.Value(&s.globalStrings, &s.globalNumbers, nullptr);
        }
    } else {
        r.Seek(at);
    }
    s.cameraCountAt = r.At();
    const int32_t cameras = r.S32();
    for (int32_t i = 0; r.Ok() && i < cameras; ++i)
        if (r.S32() != 0) r.Skip(448);
    s.slotCountAt = r.At();
    const int32_t slots = r.S32();
    s.lastInstanceId = r.S32();
    r.S32();  // last tile id
    for (int32_t i = 0; r.Ok() && i < slots; ++i)
        if (r.S32() != 0) s.rooms.push_back(ReadRoom(r));
    s.buttonsAt = r.At();
    s.buttonMarker = r.S32();
    const int32_t buttons = r.S32();
    if (buttons > 0) r.Skip(static_cast<size_t>(buttons) * 44);
    s.stoppedAt = r.At();
    s.complete = r.Ok() && r.At() == bytes.size();
    return s;
}

// The game of the file checks: run with QS_PHASE=write it saves "c.sav" in
// its first step; otherwise it loads that file in its first step and shows
// its state in the second.
std::vector<uint8_t> FileGame()
{
    SaveGame g;
    g.init = Set("num", Number(12345.5)) + Set("str", Text("save-me")) +
             Set("arr", Call("array_create", {Number(2), Number(3)}));
    // The game's start sets score and lives anew, after the initialisers.
    g.create = SetSelf("score", Number(77)) + SetSelf("lives", Number(4)) + SetSelf("health", Number(42.5)) +
               SetSelf("caption_score", Text("Pts")) + SetSelf("x", Number(12.5)) + SetSelf("y", Number(7.25)) + Text("alive") + "pop.v.v self.$hp\n" +
               Number(0) + "pop.v.v self.$spare\n";
    const std::string writing = Call("environment_get_variable", {Text("QS_PHASE")}) + Text("write") + "set.v.v eq\n";
    g.steps = {writing + "bf qs_read\n" + Save("c.sav") + Do("game_end", {}) + "b qs_done\nqs_read:\n" +
                   Set("num", Number(1)) + SetSelf("x", Number(1)) + Load("c.sav") + "qs_done:\n",
               Print("state", {Var("num"), Var("str"), Self("x"), "push.v self.$hp\n"})};
    return WriteGame(g);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Where the game's save "c.sav" lies, after a writing run.
std::string SavedPath(const TempFolder& dir)
{
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "save", ignored))
        if (entry.path().filename() == "c.sav") return entry.path();
    return "";
}

TEST(SavedGameFile, FollowsTheLayoutAndLoadsBack)
{
    TempFolder dir;
    const std::vector<uint8_t> game = FileGame();
    const ProcessRun writing = RunGameIn(dir, game, "QS_PHASE=write");
    ASSERT_EQ(writing.exitCode, 0) << writing.Describe();
    const std::string path = SavedPath(dir);
    ASSERT_FALSE(path.empty()) << writing.Describe();
    const std::string bytes = ReadFile(path);
    const SavedGame s = ReadSavedGame(bytes);
    EXPECT_TRUE(s.complete) << "read up to " << s.stoppedAt << " of " << bytes.size();
    EXPECT_EQ(s.marker, 851);
    EXPECT_EQ(s.gameId, static_cast<int32_t>(kGameId));
    EXPECT_EQ(s.room, 0);
    EXPECT_EQ(s.pending, -1);
    EXPECT_EQ(s.score, 77);
    EXPECT_EQ(s.lives, 4);
    EXPECT_EQ(s.health, 42.5);
    EXPECT_EQ(s.captionScore, "Pts");
    EXPECT_NE(std::find(s.globalStrings.begin(), s.globalStrings.end(), "save-me"), s.globalStrings.end());
    EXPECT_NE(std::find(s.globalNumbers.begin(), s.globalNumbers.end(), 12345.5), s.globalNumbers.end());
    EXPECT_NE(s.firstArrayRowsAt, 0u);
    EXPECT_EQ(s.lastInstanceId, 100001);
    ASSERT_EQ(s.rooms.size(), 1u);
    EXPECT_EQ(s.rooms[0].width, 640);
    EXPECT_EQ(s.rooms[0].speed, 1000);
    ASSERT_EQ(s.rooms[0].active.size(), 1u);
    const SavedInstance& main = s.rooms[0].active[0];
    EXPECT_EQ(main.id, 100001);
    EXPECT_EQ(main.object, 0);
    EXPECT_EQ(main.x, 12.5f);
    EXPECT_EQ(main.y, 7.25f);
    EXPECT_NE(std::find(main.strings.begin(), main.strings.end(), "alive"), main.strings.end());
    EXPECT_EQ(s.buttonMarker, 851);

    const ProcessRun loading = RunGameIn(dir, game, "QS_PHASE=load");
    EXPECT_EQ(loading.exitCode, 0) << loading.Describe();
    EXPECT_TRUE(Has(loading, "RESULT state 12345.50 save-me 12.50 alive\n")) << loading.Describe();
}

// A change to the saved file's bytes, made where the layout puts a field.
struct Damage {
    const char* name;
    void (*apply)(const SavedGame&, std::string&);
};

void PutS32(std::string& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

const Damage kDamages[] = {
    {"HugeRoomCount", [](const SavedGame& s, std::string& b) { PutS32(b, s.slotCountAt, 0x7fffffff); }},
    {"NegativeRoomCount", [](const SavedGame& s, std::string& b) { PutS32(b, s.slotCountAt, -5); }},
    {"HugeTileCount", [](const SavedGame& s, std::string& b) { PutS32(b, s.rooms[0].tileCountAt, 0x7fffffff); }},
    {"HugeLayerCount", [](const SavedGame& s, std::string& b) { PutS32(b, s.rooms[0].layerCountAt, 0x7fffffff); }},
    {"HugeInstanceCount",
     [](const SavedGame& s, std::string& b) { PutS32(b, s.rooms[0].activeCountAt, 0x7fffffff); }},
    {"HugeDeactivatedCount",
     [](const SavedGame& s, std::string& b) { PutS32(b, s.rooms[0].deactivatedCountAt, 0x7fffffff); }},
    {"HugeCameraCount", [](const SavedGame& s, std::string& b) { PutS32(b, s.cameraCountAt, 0x7fffffff); }},
    {"HugeArrayRows", [](const SavedGame& s, std::string& b) { PutS32(b, s.firstArrayRowsAt, 0x7fffffff); }},
    {"HugeInstanceSlotCount",
     [](const SavedGame& s, std::string& b) { PutS32(b, s.rooms[0].active[0].slotCountAt, 0x7fffffff); }},
    {"HugeButtonCount", [](const SavedGame& s, std::string& b) { PutS32(b, s.buttonsAt + 4, 0x7fffffff); }},
};

void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

struct DamagedSaves : ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSaves, LoadWithoutCrashingOrHanging)
{
    TempFolder dir;
    const std::vector<uint8_t> game = FileGame();
    ASSERT_EQ(RunGameIn(dir, game, "QS_PHASE=write").exitCode, 0);
    const std::string path = SavedPath(dir);
    std::string bytes = ReadFile(path);
    const SavedGame s = ReadSavedGame(bytes);
    ASSERT_TRUE(s.complete && s.rooms.size() == 1 && s.rooms[0].active.size() == 1);
    GetParam().apply(s, bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ExpectOrderlyEnd(RunGameIn(dir, game, "QS_PHASE=load"), "RESULT state");
}

INSTANTIATE_TEST_SUITE_P(Game, DamagedSaves, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return info.param.name; });

// A file saved with another number of globals is refused as a fatal error;
// one with fewer instance variables than the game has only warns and loads.
TEST(SavedGameFile, CountsOtherThanTheGamesAsGiven)
{
    TempFolder dir;
    const std::vector<uint8_t> game = FileGame();
    ASSERT_EQ(RunGameIn(dir, game, "QS_PHASE=write").exitCode, 0);
    const std::string path = SavedPath(dir);
    const std::string saved = ReadFile(path);
    const SavedGame s = ReadSavedGame(saved);
    ASSERT_TRUE(s.complete && s.rooms.size() == 1 && s.rooms[0].active.size() == 1);

    std::string globals = saved;
    int32_t count = 0;
    std::memcpy(&count, globals.data() + s.globalCountAt, 4);
    PutS32(globals, s.globalCountAt, count + 1);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << globals;
    const ProcessRun refused = RunGameIn(dir, game, "QS_PHASE=load");
    EXPECT_EQ(refused.exitCode, 1) << refused.Describe();
    EXPECT_TRUE(Has(refused, "Save game format has changed")) << refused.Describe();

    // The last instance value dropped: one variable fewer than the game has.
    const SavedInstance& main = s.rooms[0].active[0];
    std::string fewer = saved.substr(0, main.lastValueAt) + saved.substr(main.end);
    PutS32(fewer, main.slotCountAt, main.slotCount - 1);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fewer;
    const ProcessRun warned = RunGameIn(dir, game, "QS_PHASE=load");
    EXPECT_EQ(warned.exitCode, 0) << warned.Describe();
    EXPECT_TRUE(Has(warned, "WARNING! game_load variable mismatch - unpredictable results!")) << warned.Describe();
    EXPECT_TRUE(Has(warned, "RESULT state 12345.50 save-me 12.50")) << warned.Describe();
}

// The game of the checks of variables made by name: with QS_PHASE=write it
// names instance variables ia, ib and globals ga, gb at run time and saves
// "c.sav"; otherwise it first names others of its own (zz, gz), so that the
// names take other slots than in the run that saved, then loads the file and
// shows what the variables hold in the next step.
std::vector<uint8_t> NamesGame()
{
    const std::string id = Self("id");
    const auto instance = [&](const std::string& name, const std::string& value) {
        return Do("variable_instance_set", {id, Text(name), value});
    };
    const auto global = [](const std::string& name, const std::string& value) {
        return Do("variable_global_set", {Text(name), value});
    };
    const auto shown = [&](const std::string& name) {
        return Call("variable_instance_exists", {id, Text(name)}) + "conv.v.b\nbf qs_no_" + name + "\n" +
               Call("variable_instance_get", {id, Text(name)}) + "b qs_end_" + name + "\nqs_no_" + name + ":\n" +
               Text("-") + "qs_end_" + name + ":\n";
    };
    SaveGame g;
    g.create = Text("alive") + "pop.v.v self.$hp\n";
    const std::string writing = Call("environment_get_variable", {Text("QS_PHASE")}) + Text("write") + "set.v.v eq\n";
    g.steps = {writing + "bf qs_read\n" + instance("ia", Number(2)) + instance("ib", Text("three")) +
                   global("ga", Number(4)) + global("gb", Text("gd")) + Save("c.sav") + Do("game_end", {}) +
                   "b qs_done\nqs_read:\n" + instance("zz", Number(1)) + global("gz", Number(1)) + Load("c.sav") +
                   "qs_done:\n",
               Print("own", {"push.v self.$hp\n"}) +
                   Print("instance", {shown("ia"), shown("ib"), shown("zz"),
                                      Call("array_length_1d", {Call("variable_instance_get_names", {id})})}) +
                   Print("global", {Call("variable_global_exists", {Text("ga")}),
                                    Call("variable_global_get", {Text("gb")}),
                                    Call("variable_global_exists", {Text("gz")})})};
    return WriteGame(g);
}

// A save of a game that made variables by name carries their names, so that
// a later run puts each value under its name, whatever slots the names have
// there. A save in the layout without the names (none made at run time, or
// an earlier runner's) still loads: the game's own variables come back.
TEST(SavedGameFile, VariablesMadeByNameLoadByNameInALaterRun)
{
    TempFolder dir;
    const std::vector<uint8_t> game = NamesGame();
    ASSERT_EQ(RunGameIn(dir, game, "QS_PHASE=write").exitCode, 0);
    const std::string path = SavedPath(dir);
    const std::string saved = ReadFile(path);
    const SavedGame s = ReadSavedGame(saved);
    ASSERT_TRUE(s.complete && s.rooms.size() == 1 && s.rooms[0].active.size() == 1) << s.stoppedAt;
    EXPECT_EQ(s.runTimeInstanceNames, (std::vector<std::string>{"ia", "ib"}));
    EXPECT_EQ(s.runTimeGlobalNames, (std::vector<std::string>{"ga", "gb"}));
    const SavedInstance& main = s.rooms[0].active[0];
    ASSERT_EQ(main.slotCount, s.instanceSlotsInUse);
    ASSERT_GE(main.slotCount, s.declaredInstanceVariables);

    const ProcessRun loaded = RunGameIn(dir, game, "QS_PHASE=load");
    EXPECT_EQ(loaded.exitCode, 0) << loaded.Describe();
    EXPECT_TRUE(Has(loaded, "RESULT own alive\n")) << loaded.Describe();
    EXPECT_TRUE(Has(loaded, "RESULT instance 2 three - 3\n")) << loaded.Describe();
    EXPECT_TRUE(Has(loaded, "RESULT global 1 gd 0\n")) << loaded.Describe();
    EXPECT_FALSE(Has(loaded, "variable mismatch")) << loaded.Describe();

    // The same save as an earlier runner wrote it: no names, and a value for
    // each declared slot, whose slots the names took in the saving run.
    const size_t recordEnd = s.cameraCountAt;
    const size_t declared = static_cast<size_t>(s.declaredInstanceVariables);
    const size_t valuesEnd = declared < main.valueAt.size() ? main.valueAt[declared] : main.end;
    std::string old = saved.substr(0, s.recordAt) + saved.substr(recordEnd, valuesEnd - recordEnd) +
                      saved.substr(main.end);
    PutS32(old, main.slotCountAt - (recordEnd - s.recordAt), s.declaredInstanceVariables);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << old;
    const ProcessRun earlier = RunGameIn(dir, game, "QS_PHASE=load");
    EXPECT_EQ(earlier.exitCode, 0) << earlier.Describe();
    EXPECT_TRUE(Has(earlier, "RESULT own alive\n")) << earlier.Describe();
    EXPECT_FALSE(Has(earlier, "variable mismatch")) << earlier.Describe();
    EXPECT_FALSE(Has(earlier, "Game load failed")) << earlier.Describe();
}

// The object-mode game of the later-run checks: with QS_PHASE=write it saves
// "n.sav" before it names anything, then makes members ia, ib on its
// instance (the game declares hp, or no instance variable) and ga, gb on the
// global object and saves "c.sav"; otherwise it first makes zz and gz, so
// that the names take other places than in the run that saved, loads the
// file QS_LOAD names, shows the members in the next step and saves
// "after.sav".
std::vector<uint8_t> ObjectNamesGame(bool declared)
{
    const std::string id = Self("id");
    const auto instance = [&](const std::string& name, const std::string& value) {
        return Do("variable_instance_set", {id, Text(name), value});
    };
    const auto global = [](const std::string& name, const std::string& value) {
        return Do("variable_global_set", {Text(name), value});
    };
    SaveGame g;
    g.objectMode = true;
    g.noInstanceVariables = !declared;
    if (declared) g.create = Text("alive") + "pop.v.v self.$hp\n";
    const std::string writing = Call("environment_get_variable", {Text("QS_PHASE")}) + Text("write") + "set.v.v eq\n";
    g.steps = {writing + "bf qs_read\n" + Save("n.sav") + instance("ia", Number(2)) + instance("ib", Text("three")) +
                   global("ga", Number(4)) + global("gb", Text("gd")) + Save("c.sav") + Do("game_end", {}) +
                   "b qs_done\nqs_read:\n" + instance("zz", Number(1)) + global("gz", Number(1)) +
                   Do("game_load", {Call("environment_get_variable", {Text("QS_LOAD")})}) + "qs_done:\n",
               Print("instance", {Call("variable_instance_get", {id, Text("ia")}),
                                  Call("variable_instance_get", {id, Text("ib")}),
                                  Call("variable_instance_exists", {id, Text("zz")})}) +
                   Print("global", {Call("variable_global_get", {Text("ga")}),
                                    Call("variable_global_get", {Text("gb")}),
                                    Call("variable_global_exists", {Text("gz")})}) +
                   Save("after.sav")};
    return WriteGame(g);
}

// In object mode too a later run puts each member made by name back under
// its name; a save of a game that has named nothing yet carries no record
// of names, and a refused load names nothing.
TEST(SavedGameFile, ObjectModeMembersMadeByNameLoadByNameInALaterRun)
{
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "a game that declares hp" : "a game that declares no instance variable");
        TempFolder dir;
        const std::vector<uint8_t> game = ObjectNamesGame(declared);
        const ProcessRun writing = RunGameIn(dir, game, "QS_PHASE=write");
        ASSERT_EQ(writing.exitCode, 0) << writing.Describe();
        EXPECT_EQ(ReadSavedGame(testgames::SavedFile(dir, "n.sav")).recordAt, 0u);
        const SavedGame s = ReadSavedGame(testgames::SavedFile(dir, "c.sav"));
        EXPECT_NE(s.recordAt, 0u);
        EXPECT_EQ(s.runTimeInstanceNames, (std::vector<std::string>{"ia", "ib"}));
        std::vector<std::string> globals = s.runTimeGlobalNames;
        std::sort(globals.begin(), globals.end());
        EXPECT_EQ(globals, (std::vector<std::string>{"ga", "gb"}));

        const ProcessRun loaded = RunGameIn(dir, game, "QS_PHASE=load QS_LOAD=c.sav");
        EXPECT_EQ(loaded.exitCode, 0) << loaded.Describe();
        EXPECT_TRUE(Has(loaded, "RESULT instance 2 three 0\n")) << loaded.Describe();
        EXPECT_TRUE(Has(loaded, "RESULT global 4 gd 0\n")) << loaded.Describe();
        EXPECT_FALSE(Has(loaded, "failed to find variable")) << loaded.Describe();
        EXPECT_FALSE(Has(loaded, "Game load failed")) << loaded.Describe();

        // The same save cut short in its last section is refused, and the
        // names its record lists are not left behind: the next save lists
        // only the game's own.
        const std::string saved = testgames::SavedFile(dir, "c.sav");
        std::ofstream(fs::path(SavedPath(dir)).parent_path() / "cut.sav", std::ios::binary)
            << saved.substr(0, saved.size() - 8);
        const ProcessRun refused = RunGameIn(dir, game, "QS_PHASE=load QS_LOAD=cut.sav");
        EXPECT_EQ(refused.exitCode, 0) << refused.Describe();
        EXPECT_TRUE(Has(refused, "Game load failed")) << refused.Describe();
        EXPECT_EQ(ReadSavedGame(testgames::SavedFile(dir, "after.sav")).runTimeInstanceNames,
                  (std::vector<std::string>{"zz"}));
    }
}

// A saved game from game_save_buffer whose s32 at a header field or at the
// global count is changed by game code before game_load_buffer. A save that
// does not begin with the marker is no saved game: a warning, and the game
// goes on as it was. A save whose global count is not the game's is of
// another format: a fatal error ends the run with 1 before the next step.
TEST(SavedGameBuffer, AnotherGlobalCountEndsTheRunAndAnotherMarkerIsNoSave)
{
    // Reads the header from the start of b: the cursor then stands at the global count.
    std::string header = Do("buffer_seek", {Var("b"), Number(0), Number(0)});
    for (int type : {6, 6, 6, 6, 6, 6, 6, 6, 11, 6, 6, 11, 9, 6, 11, 6, 6, 6})
        header += Do("buffer_read", {Var("b"), Number(type)});
    struct Case {
        const char* name;
        std::string at;  // where the changed s32 lies
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {"global count", header + Call("buffer_tell", {Var("b")}), 1, "Save game format has changed"},
        {"marker", Number(0), 0, "WARNING: Game load failed, not a saved game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveGame g;
        g.init = Set("g", Number(5));
        g.steps = {Set("b", Call("buffer_create", {Number(1), Number(1), Number(1)})) +
                       Do("game_save_buffer", {Var("b")}) + Set("at", c.at) + Set("g", Number(9)) +
                       Do("buffer_poke", {Var("b"), Var("at"), Number(6),
                                          Call("buffer_peek", {Var("b"), Var("at"), Number(6)}) + Number(1) +
                                              "add.v.v\n"}) +
                       Do("buffer_seek", {Var("b"), Number(0), Number(0)}) + Do("game_load_buffer", {Var("b")}),
                   Print("went on", {Var("g")})};
        TempFolder dir;
        const ProcessRun run = RunGameIn(dir, WriteGame(g));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
        EXPECT_TRUE(Has(run, c.said)) << run.Describe();
        EXPECT_EQ(Has(run, "RESULT went on 9\n"), c.exitCode == 0) << run.Describe();
    }
}

// Buffer built-ins, each case printing "RESULT <tag> ..." from one game.
struct BufferCase {
    const char* tag;
    std::string code;
    const char* expected;
};

std::string B(const std::string& name)
{
    return Var(name);
}

std::string Make(const std::string& name, int size, int kind, int alignment)
{
    return Set(name, Call("buffer_create", {Number(size), Number(kind), Number(alignment)}));
}

std::string Write(const std::string& b, int type, const std::string& value)
{
    return Do("buffer_write", {B(b), Number(type), value});
}

std::string Peek(const std::string& b, int offset, int type)
{
    return Call("buffer_peek", {B(b), Number(offset), Number(type)});
}

std::string Poke(const std::string& b, int offset, int type, const std::string& value)
{
    return Do("buffer_poke", {B(b), Number(offset), Number(type), value});
}

std::string Tell(const std::string& b)
{
    return Call("buffer_tell", {B(b)});
}

std::string SeekTo(const std::string& b, int base, int offset)
{
    return Call("buffer_seek", {B(b), Number(base), Number(offset)});
}

std::string Read(const std::string& b, int type)
{
    return Call("buffer_read", {B(b), Number(type)});
}

std::string SizeOf(const std::string& b)
{
    return Call("buffer_get_size", {B(b)});
}

// Bytes 1, 2, 3, 4 in a fixed buffer d of 4, saved as "f.bin".
std::string FourBytes()
{
    return Make("d", 4, 0, 1) + Poke("d", 0, 1, Number(1)) + Poke("d", 1, 1, Number(2)) + Poke("d", 2, 1, Number(3)) +
           Poke("d", 3, 1, Number(4)) + Do("buffer_save", {B("d"), Text("f.bin")});
}

std::vector<BufferCase> BufferCases()
{
    enum { Fixed = 0, Grow = 1, Wrap = 2, Fast = 3 };
    enum { U8 = 1, S8 = 2, U16 = 3, S16 = 4, U32 = 5, S32 = 6, F16 = 7, F32 = 8, F64 = 9, Bool = 10, Str = 11,
           U64 = 12, TextT = 13 };
    return {
        {"grow", Make("b", 1, Grow, 1) + Write("b", S32, Number(7)) + Print("grow", {SizeOf("b"), Tell("b")}), "4 4"},
        {"aligned",
         Make("b", 8, Fixed, 4) + Write("b", U8, Number(1)) + Write("b", U16, Number(515)) +
             Set("t", Tell("b")) + Do("buffer_seek", {B("b"), Number(0), Number(0)}) +
             Print("aligned", {Peek("b", 4, U16), Var("t"), Read("b", U8), Read("b", U16)}),
         "515 6 1 515"},
        // The u32 at 4 of a wrap buffer of 6 ends at 2; the grid goes on across the wrap.
        {"wrap",
         Make("b", 6, Wrap, 4) + Do("buffer_seek", {B("b"), Number(0), Number(4)}) +
             Write("b", U32, Number(67305985)) + Set("t", Tell("b")) + Write("b", U8, Number(9)) +
             Set("t2", Tell("b")) + Set("back", Call("buffer_peek", {B("b"), Number(4), Number(U32)})) +
             Do("buffer_seek", {B("b"), Number(0), Number(4)}) +
             Print("wrap", {Peek("b", 4, U8), Peek("b", 5, U8), Peek("b", 0, U8), Peek("b", 1, U8), Var("t"),
                            Peek("b", 2, U8), Var("t2"), Var("back"), Read("b", U32)}),
         "1 2 3 4 2 9 3 67305985 67305985"},
        // Past the end of a fixed or wrap buffer nothing is written.
        {"full",
         Make("b", 3, Fixed, 1) + Make("w", 10, Wrap, 1) + Set("r1", Call("buffer_write", {B("b"), Number(U32), Number(1)})) +
             Set("r2", Call("buffer_write", {B("b"), Number(Str), Text("abcd")})) + Set("t", Tell("b")) +
             Do("buffer_seek", {B("b"), Number(0), Number(20)}) +
             Set("r3", Call("buffer_write", {B("b"), Number(U8), Number(1)})) +
             Do("buffer_seek", {B("w"), Number(0), Number(25)}) +
             Set("r4", Call("buffer_write", {B("w"), Number(U8), Number(1)})) +
             Print("full", {Var("r1"), Var("r2"), Peek("b", 0, U8), Var("t"), Var("r3"), Var("r4"),
                            Peek("w", 5, U8)}),
         "-2 -2 0 0 -2 -2 0"},
        // A grow buffer written far past its end grows to hold the write;
        // a poke or peek there does nothing.
        {"grow far",
         Make("b", 4, Grow, 1) + Do("buffer_seek", {B("b"), Number(0), Number(20)}) + Write("b", U8, Number(9)) +
             Make("g", 4, Grow, 1) + Poke("g", 10, U8, Number(5)) +
             Print("grow far", {SizeOf("b") + Number(21) + "set.v.v ge\nconv.b.v\n", Peek("b", 20, U8), SizeOf("g"),
                                Peek("g", 10, U8), Peek("g", -1, U8)}),
         "1 9 4 0 0"},
        {"read end",
         Make("b", 2, Fixed, 1) + Do("buffer_seek", {B("b"), Number(2), Number(0)}) + Set("r", Read("b", U8)) +
             Do("buffer_seek", {B("b"), Number(0), Number(0)}) + Set("h", Read("b", F16)) +
             Print("read end", {Var("r"), Var("h"), Tell("b")}),
         "0 0 2"},
        {"strings",
         Make("b", 8, Grow, 1) + Write("b", Str, Text("ab")) + Set("t1", Tell("b")) + Write("b", TextT, Text("ab")) +
             Set("t2", Tell("b")) + Do("buffer_seek", {B("b"), Number(0), Number(0)}) + Set("s", Read("b", Str)) +
             Print("strings", {Var("t1"), Var("t2"), Var("s"), Tell("b")}),
         "3 5 ab 3"},
        {"seek",
         Make("b", 10, Fixed, 1) + Make("w", 10, Wrap, 1) + Set("e", SeekTo("b", 2, 1)) +
             Set("far", SeekTo("b", 0, 20)) + Do("buffer_seek", {B("b"), Number(0), Number(3)}) +
             Set("back", SeekTo("b", 1, -5)) + Set("end", SeekTo("b", 2, -3)) + Set("start", SeekTo("b", 0, -4)) +
             Do("buffer_seek", {B("w"), Number(0), Number(3)}) + Set("w1", SeekTo("w", 1, -5)) +
             Set("w2", SeekTo("w", 1, 25)) +
             Print("seek", {Var("e"), Var("far"), Var("back"), Var("end"), Var("start"), Var("w1"), Var("w2")}),
         "9 20 0 10 0 8 3"},
        {"poke edge",
         Make("b", 8, Fixed, 1) + Make("w", 8, Wrap, 1) + Poke("b", 6, U32, Number(67305985)) +
             Poke("w", 6, U32, Number(67305985)) +
             Print("poke edge", {Peek("b", 6, U8), Peek("w", 6, U8), Peek("w", 7, U8), Peek("w", 0, U8),
                                 Peek("w", 1, U8)}),
         "0 1 2 3 4"},
        {"u64",
         Make("b", 8, Fixed, 1) + Write("b", U64, Number(1099511627781.0)) +
             Do("buffer_seek", {B("b"), Number(0), Number(0)}) + Print("u64", {Peek("b", 0, U64), Read("b", U64)}),
         "1099511627781 1099511627781"},
        {"digests",
         Make("b", 3, Fixed, 1) + Write("b", TextT, Text("abc")) + Make("w", 4, Wrap, 1) +
             Poke("w", 0, U8, Number(98)) + Poke("w", 1, U8, Number(99)) + Poke("w", 2, U8, Number(120)) +
             Poke("w", 3, U8, Number(97)) +
             Print("digests", {Call("buffer_md5", {B("b"), Number(0), Number(3)}),
                               Call("buffer_sha1", {B("b"), Number(0), Number(3)}),
                               Call("buffer_md5", {B("w"), Number(3), Number(3)})}),
         "900150983cd24fb0d6963f7d28e17f72 a9993e364706816aba3e25717850c26c9cd0d89d "
         "900150983cd24fb0d6963f7d28e17f72"},
        {"alignments",
         Make("a", 4, Fixed, 1024) + Make("b", 4, Fixed, 600) + Make("c", 4, Fixed, 3) +
             Print("alignments", {Call("buffer_get_alignment", {B("a")}), Call("buffer_get_alignment", {B("b")}),
                                  Call("buffer_get_alignment", {B("c")})}),
         "1 128 4"},
        {"sizes",
         [] {
             std::vector<std::string> sizes;
             for (int type = 1; type <= 14; ++type) sizes.push_back(Call("buffer_sizeof", {Number(type)}));
             return Print("sizes", sizes);
         }(),
         "1 1 2 2 4 4 2 4 8 1 0 8 0 0"},
        {"numbers",
         Make("b", 16, Fixed, 1) + Poke("b", 0, U8, Number(300)) + Poke("b", 1, U8, Number(-1)) +
             Poke("b", 2, U16, Number(65535)) + Poke("b", 4, U32, Number(4294967295.0)) +
             Poke("b", 8, Bool, Number(5)) + Poke("b", 9, U8, Number(200)) + Poke("b", 12, F32, Number(0.1)) +
             Print("numbers", {Peek("b", 0, U8), Peek("b", 1, U8), Peek("b", 1, S8), Peek("b", 2, S16),
                               Peek("b", 4, U32), Peek("b", 4, S32), Peek("b", 8, U8), Peek("b", 9, Bool),
                               Call("round", {Minus(Peek("b", 12, F32), Number(0.1)) + Number(1e10) + "mul.v.v\n"})}),
         "44 255 -1 -1 4294967295 -1 1 200 15"},
        {"file",
         FourBytes() + Set("c", Call("buffer_load", {Text("f.bin")})) +
             Print("file", {SizeOf("c"), Call("buffer_get_type", {B("c")}), Peek("c", 3, U8)}),
         "4 1 4"},
        // A range past the end is cut to it; an offset past the end is taken as the last byte.
        {"save ext",
         FourBytes() + Do("buffer_save_ext", {B("d"), Text("g.bin"), Number(1), Number(2)}) +
             Do("buffer_save_ext", {B("d"), Text("h.bin"), Number(10), Number(-1)}) +
             Set("c", Call("buffer_load", {Text("g.bin")})) + Set("e", Call("buffer_load", {Text("h.bin")})) +
             Print("save ext", {SizeOf("c"), Peek("c", 0, U8), SizeOf("e"), Peek("e", 0, U8)}),
         "2 2 1 4"},
        {"load ext",
         FourBytes() + Make("x", 4, Fixed, 1) + Do("buffer_load_ext", {B("x"), Text("f.bin"), Number(2)}) +
             Make("g", 2, Grow, 1) + Do("buffer_load_ext", {B("g"), Text("f.bin"), Number(1)}) +
             Make("w", 4, Wrap, 1) + Do("buffer_load_ext", {B("w"), Text("f.bin"), Number(2)}) +
             Print("load ext", {Peek("x", 2, U8), Peek("x", 3, U8), SizeOf("x"), SizeOf("g"), Peek("g", 4, U8),
                                Peek("w", 0, U8)}),
         "1 2 4 5 4 3"},
        {"load partial",
         FourBytes() + Make("x", 4, Fixed, 1) +
             Do("buffer_load_partial", {B("x"), Text("f.bin"), Number(1), Number(2), Number(0)}) +
             Make("y", 4, Fixed, 1) +
             Do("buffer_load_partial", {B("y"), Text("f.bin"), Number(10), Number(2), Number(1)}) +
             Print("load partial", {Peek("x", 0, U8), Peek("x", 1, U8), Peek("x", 2, U8), Peek("y", 1, U8),
                                    Peek("y", 2, U8)}),
         "2 3 0 4 0"},
        {"resize",
         Make("b", 8, Fixed, 1) + Write("b", U32, Number(1234)) + Write("b", U32, Number(5)) +
             Do("buffer_resize", {B("b"), Number(4)}) + Set("s", SizeOf("b")) + Set("t", Tell("b")) +
             Do("buffer_resize", {B("b"), Number(12)}) +
             Print("resize", {Var("s"), Var("t"), Peek("b", 0, U32), SizeOf("b"), Peek("b", 4, U32)}),
         "4 0 1234 12 0"},
        {"grow bytes",
         Make("b", 5, Grow, 1) + Write("b", U8, Number(1)) + Write("b", U8, Number(2)) + Write("b", U8, Number(3)) +
             Write("b", U8, Number(4)) + Write("b", U8, Number(5)) + Write("b", U8, Number(6)) +
             Print("grow bytes", {SizeOf("b"), Tell("b"), Peek("b", 5, U8)}),
         "10 6 6"},
        {"fast",
         Make("b", 4, Fast, 8) + Set("r", Call("buffer_write", {B("b"), Number(U16), Number(1)})) +
             Set("w1", Call("buffer_write", {B("b"), Number(U8), Number(7)})) +
             Set("w2", Call("buffer_write", {B("b"), Number(U8), Number(8)})) +
             Print("fast", {Var("r"), Var("w1"), Tell("b"), Peek("b", 1, U8), Call("buffer_get_type", {B("b")})}),
         "-4 0 2 8 3"},
        // From offset 1 on a grid of 4: zeros up to 4, then an element every 4 bytes.
        {"fill",
         Make("b", 12, Fixed, 4) + Poke("b", 0, U8, Number(255)) + Poke("b", 2, U8, Number(255)) +
             Poke("b", 11, U8, Number(255)) +
             Do("buffer_fill", {B("b"), Number(1), Number(U16), Number(258), Number(11)}) +
             Print("fill", {Peek("b", 0, U8), Peek("b", 2, U8), Peek("b", 4, U16), Peek("b", 8, U16),
                            Peek("b", 11, U8)}),
         "255 0 258 258 0"},
        {"copy",
         FourBytes() + Make("g", 1, Grow, 1) +
             Do("buffer_copy", {B("d"), Number(1), Number(3), B("g"), Number(2)}) +
             Make("w", 4, Wrap, 1) + Do("buffer_copy", {B("d"), Number(0), Number(4), B("w"), Number(0)}) +
             Make("x", 4, Fixed, 1) + Do("buffer_copy", {B("w"), Number(3), Number(3), B("x"), Number(0)}) +
             Print("copy", {SizeOf("g"), Peek("g", 2, U8), Peek("g", 4, U8), Peek("x", 0, U8), Peek("x", 1, U8),
                            Peek("x", 2, U8)}),
         "5 2 4 4 1 2"},
        {"base64",
         Make("b", 3, Fixed, 1) + Write("b", TextT, Text("abc")) +
             Set("c", Call("buffer_base64_decode", {Text("YWJj")})) + Make("x", 4, Fixed, 1) +
             Do("buffer_base64_decode_ext", {B("x"), Text("YWJj"), Number(2)}) +
             Print("base64", {Call("buffer_base64_encode", {B("b"), Number(0), Number(3)}), Peek("c", 0, U8),
                              Peek("c", 2, U8), Peek("x", 2, U8), Peek("x", 3, U8)}),
         "YWJj 97 99 97 98"},
        {"exists",
         Make("b", 4, Fixed, 1) +
             Print("exists", {Call("buffer_exists", {B("b") + "call.i @string 1\n"}),
                              Call("buffer_exists", {Call("array_create", {Number(1), B("b")})})}),
         "1 0"},
    };
}

TEST(BufferChecks, TypedAccessKindsAndFiles)
{
    std::string code;
    const std::vector<BufferCase> cases = BufferCases();
    for (const BufferCase& c : cases) code += c.code;
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const BufferCase& c : cases)
        EXPECT_TRUE(Has(run, std::string("RESULT ") + c.tag + " " + c.expected + "\n"))
            << c.tag << ": expected " << c.expected << "\n" << run.Describe();
    EXPECT_TRUE(Has(run, "Attempting to read from outside the buffer, returning 0")) << run.Describe();
}

// What a write wraps round the end of a wrap buffer reads back whole from
// where it began, for every type: "<tell after the write> <read> <tell after
// the read> <peek>". A text is read up to the NUL after it and past that
// NUL; one that fills the buffer with no NUL stops where it began. A peek
// gives what the read gives.
TEST(BufferChecks, ElementsWrittenRoundTheEndOfAWrapBufferReadBackWhole)
{
    enum { U8 = 1, S8 = 2, U16 = 3, S16 = 4, U32 = 5, S32 = 6, F32 = 8, F64 = 9, Bool = 10, Str = 11, U64 = 12,
           TextT = 13 };
    struct Case {
        const char* tag;
        int size, offset, type;
        std::string value;
        const char* expected;
    };
    const Case cases[] = {
        {"u8", 10, 9, U8, Number(200), "0 200 0 200"},
        {"s8", 10, 9, S8, Number(-5), "0 -5 0 -5"},
        {"bool", 10, 9, Bool, Number(5), "0 1 0 1"},
        {"u16", 10, 9, U16, Number(65000), "1 65000 1 65000"},
        {"s16", 10, 9, S16, Number(-1234), "1 -1234 1 -1234"},
        {"u32", 10, 8, U32, Number(4000000000.0), "2 4000000000 2 4000000000"},
        {"s32", 10, 7, S32, Number(-123456), "1 -123456 1 -123456"},
        {"f32", 10, 8, F32, Number(0.5), "2 0.50 2 0.50"},
        {"f64", 10, 5, F64, Number(-2.25), "3 -2.25 3 -2.25"},
        {"u64", 10, 6, U64, Number(1099511627781.0), "4 1099511627781 4 1099511627781"},
        {"string", 6, 4, Str, Text("abc"), "2 abc 2 abc"},
        {"string at the last byte", 10, 9, Str, Text("xyz"), "3 xyz 3 xyz"},
        {"text", 10, 8, TextT, Text("abc"), "1 abc 2 abc"},
        {"text filling the buffer", 4, 2, TextT, Text("wxyz"), "2 wxyz 3 wxyz"},
    };
    std::string code;
    for (const Case& c : cases) {
        code += Make("w", c.size, 2, 1) + Do("buffer_seek", {B("w"), Number(0), Number(c.offset)}) +
                Write("w", c.type, c.value) + Set("t", Tell("w")) +
                Do("buffer_seek", {B("w"), Number(0), Number(c.offset)}) +
                Print(c.tag, {Var("t"), Read("w", c.type), Tell("w"), Peek("w", c.offset, c.type)});
    }
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const Case& c : cases)
        EXPECT_TRUE(Has(run, std::string("RESULT ") + c.tag + " " + c.expected + "\n"))
            << c.tag << ": expected " << c.expected << "\n" << run.Describe();
}

// What the built-ins give and say for ids and arguments they refuse.
TEST(BufferChecks, RefusedArguments)
{
    const std::string code =
        Print("create", {Call("buffer_create", {Number(0), Number(0), Number(1)}),
                         Call("buffer_create", {Number(4), Number(0), Number(0)}),
                         Call("buffer_create", {Number(4), Number(0), Number(1025)})}) +
        Print("bad id", {Call("buffer_read", {Number(99), Number(1)}), Call("buffer_tell", {Number(99)}),
                         Call("buffer_get_size", {Number(99)}), Call("buffer_exists", {Number(99)}),
                         Call("buffer_get_type", {Number(99)})}) +
        Print("missing", {Call("buffer_load", {Text("none.bin")})}) + Make("b", 4, 0, 1) +
        Print("same", {Call("buffer_copy", {B("b"), Number(0), Number(4), B("b"), Number(0)})}) +
        Do("game_end", {});
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* text : {"RESULT create -1 -1 -1\n", "RESULT bad id 0 -1 -1 0 -1\n", "RESULT missing -1\n",
                             "buffer_create: Illegal size", "buffer_create: Illegal alignment size",
                             "Illegal Buffer Index", "Cannot load buffer file",
                             "Source and Destination buffers can't be the same"})
        EXPECT_TRUE(Has(run, text)) << text << "\n" << run.Describe();
}

// After a load the elements of a layer come back, sprites restarting at
// frame 0, in the reverse of the order they had.
TEST(SavedLayers, ElementsComeBackReversed)
{
    SaveGame g;
    g.layerMode = true;
    const auto sprite = [](int x) {
        return Call("layer_sprite_create", {Var("l1"), Number(x), Number(0), Number(-1)}) + "popz.v\n";
    };
    const auto xs = [](const std::string& tag) {
        const std::string all = Call("layer_get_all_elements", {Var("l1")});
        return Print(tag, {Call("array_length_1d", {all}),
                           Call("layer_sprite_get_x", {Call("array_get", {all, Number(0)})}),
                           Call("layer_sprite_get_x", {Call("array_get", {all, Number(1)})})});
    };
    g.create = Set("l1", Call("layer_create", {Number(50), Text("keep")})) + sprite(10) + sprite(30);
    g.steps = {xs("before") + Save("a.sav") + sprite(50) + Load("a.sav"), xs("after")};
    TempFolder dir;
    const ProcessRun run = RunGameIn(dir, WriteGame(g));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const bool firstTen = Has(run, "RESULT before 2 10 30\n");
    EXPECT_TRUE(firstTen || Has(run, "RESULT before 2 30 10\n")) << run.Describe();
    EXPECT_TRUE(Has(run, firstTen ? "RESULT after 2 30 10\n" : "RESULT after 2 10 30\n")) << run.Describe();
}

// Buffers resized to nothing, or asked for a size below it: every
// operation on them must return (a wrap buffer of size 0 has nothing to
// wrap around), and a grow buffer written to grows again.
TEST(BufferChecks, EmptiedBuffers)
{
    std::string code;
    for (const char* name : {"w", "g", "f", "n"})
        code += Make(name, 8, std::string(name) == "w" ? 2 : std::string(name) == "g" ? 1 : 0, 4);
    for (const char* name : {"w", "g", "f"}) code += Do("buffer_resize", {B(name), Number(0)});
    code += Do("buffer_resize", {B("n"), Number(-4)});
    code += Set("r1", Call("buffer_write", {B("w"), Number(1), Number(1)})) +
            Set("r2", Call("buffer_peek", {B("w"), Number(3), Number(1)})) +
            Do("buffer_poke", {B("w"), Number(3), Number(5), Number(7)}) +
            Set("r3", Call("buffer_seek", {B("w"), Number(1), Number(5)})) +
            Do("buffer_fill", {B("w"), Number(0), Number(1), Number(1), Number(-1)}) +
            Do("buffer_md5", {B("w"), Number(2), Number(4)}) +
            Do("buffer_copy", {B("f"), Number(0), Number(4), B("w"), Number(0)}) +
            Do("buffer_write", {B("g"), Number(1), Number(5)}) +
            Set("r4", Call("buffer_write", {B("f"), Number(5), Number(1)})) +
            Set("r5", Call("buffer_read", {B("f"), Number(1)})) +
            Do("buffer_write", {B("n"), Number(1), Number(1)}) +
            Do("buffer_poke", {B("n"), Number(0), Number(1), Number(1)}) +
            Print("emptied", {Var("r1"), Var("r2"), Call("buffer_get_size", {B("g")}) + Number(1) + "set.v.v ge\nconv.b.v\n",
                              Call("buffer_peek", {B("g"), Number(0), Number(1)}), Var("r4"), Var("r5")}) +
            Print("seek", {Var("r3")}) + Do("game_end", {});
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code);
    ExpectOrderlyEnd(run);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(run, "RESULT emptied -2 0 1 5 -2 0\n")) << run.Describe();
    EXPECT_TRUE(Has(run, "RESULT seek ")) << run.Describe();
}

}  // namespace
}  // namespace QS_FILE_ID
