// Holders inside the runner of a handle a game sees (the result map of an
// asynchronous event, an HTTP request's header map and the buffer its reply
// is to go into, the networking event's map and buffer, a load waiting for
// its buffer, a nested mark in a list or a map, a download waiting for its
// background, a saved game's load waiting for its buffer, an instance
// following a path, the particle systems and types of the effects and of the
// particle actions), as games run by
// quillstep_plain: the game destroys the held thing and makes a new one that
// takes its number; the new one is left alone, and the holder finds nothing.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"
#include "support/ImageFixtures.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

const std::string kAsyncLoad = "pushb @async_load\n";
constexpr double kTypeMap = 1, kTypeList = 2;

std::string Field(const char* key)
{
    return Call("ds_map_find_value", {kAsyncLoad, Text(key)});
}

// "HELD <name> = <values joined by spaces>".
std::string Held(const std::string& name, const std::vector<std::string>& values)
{
    return Show("HELD " + name + " = ", SpaceJoined(values));
}

std::string NewMapOfMine(const std::string& var)
{
    return Set(var, Call("ds_map_create", {})) + Do("ds_map_add", {Var(var), Text("mine"), Number(1)});
}

// A holder (a list or a map) whose nested structure the game destroys
// itself; a new one of that kind, holding "mine", takes its slot; then the
// holder goes (release: the code given the holder's variable) and the line
// shows whether the new one is still there and what it holds.
std::string Nested(const std::string& name, bool holderIsMap, bool nestedIsMap, const std::string& release)
{
    const std::string kind = nestedIsMap ? "ds_map" : "ds_list";
    std::string code = Set("h", Call(holderIsMap ? "ds_map_create" : "ds_list_create", {})) +
                       Set("n", Call(kind + "_create", {}));
    if (holderIsMap) {
        code += Do(nestedIsMap ? "ds_map_add_map" : "ds_map_add_list", {Var("h"), Text("k"), Var("n")});
    } else {
        code += Do("ds_list_add", {Var("h"), Var("n")}) +
                Do(nestedIsMap ? "ds_list_mark_as_map" : "ds_list_mark_as_list", {Var("h"), Number(0)});
    }
    code += Do(kind + "_destroy", {Var("n")});
    code += nestedIsMap ? NewMapOfMine("x")
                        : Set("x", Call("ds_list_create", {})) + Do("ds_list_add", {Var("x"), Text("mine")});
    code += release;
    const std::string mine = nestedIsMap ? Call("ds_map_find_value", {Var("x"), Text("mine")})
                                         : Call("ds_list_find_value", {Var("x"), Number(0)});
    code += Held(name, {Call("ds_exists", {Var("x"), Number(nestedIsMap ? kTypeMap : kTypeList)}), mine,
                        Var("x") + Var("n") + "sub.v.v\n"});
    return code + Do(kind + "_destroy", {Var("x")});
}

struct Row {
    const char* holder;
    std::string create, http, saveLoad, network, step;  // step runs once global.done is 1
    std::map<std::string, std::string> lines;     // HELD lines by name
    std::string imageLoaded{};                    // the image-loaded event
    std::string everyStep{};                      // runs at each step before step's check
    // What the holder's failing use reports, as the use of a destroyed
    // thing would; a row without it reports no missing thing.
    std::string report{};
};

std::vector<uint8_t> RowGame(const Row& row)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const std::string end = Do("game_end", {});
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    Set("done", Number(0)) + row.create + (row.step.empty() ? end : ""));
    EXPECT_GE(create, 0) << row.holder << ": " << code.Error();
    game.events[0] = {{0, create}};
    if (!row.step.empty()) {
        const int32_t step = code.Add("gml_Object_obj_main_Step_0",
                                      row.everyStep + IfEqual(Var("done"), Number(1), row.step + end));
        EXPECT_GE(step, 0) << row.holder << ": " << code.Error();
        game.events[3] = {{0, step}};
    }
    std::vector<gamedata::EventEntry> others;
    if (!row.imageLoaded.empty()) others.push_back({60, code.Add("gml_Object_obj_main_Other_60", row.imageLoaded)});
    if (!row.http.empty()) others.push_back({62, code.Add("gml_Object_obj_main_Other_62", row.http)});
    if (!row.saveLoad.empty()) others.push_back({72, code.Add("gml_Object_obj_main_Other_72", row.saveLoad)});
    if (!row.network.empty()) others.push_back({68, code.Add("gml_Object_obj_main_Other_68", row.network)});
    for (const auto& other : others) EXPECT_GE(*other.codeIndex, 0) << row.holder << ": " << code.Error();
    game.events[7] = others;
    return testgames::WriteBytecodeGame(game);
}

std::string HeldLine(const std::string& log, const std::string& name)
{
    const std::string mark = "HELD " + name + " = ";
    const size_t at = log.find(mark);
    if (at == std::string::npos) return "<missing>";
    const size_t from = at + mark.size();
    return log.substr(from, log.find('\n', from) - from);
}

TEST(RunHeldHandles, AHolderLeavesAloneWhatTookTheNumberOfWhatItHeld)
{
    // The new structure took the old one's slot: the last value of each
    // nested line (new handle - old handle) is 0.
    const std::string destroyHolderList = Do("ds_list_destroy", {Var("h")});
    const std::string destroyHolderMap = Do("ds_map_destroy", {Var("h")});
    // A 2 x 2 image at /held.png, else a text.
    const ImageFixtures::Bytes png = ImageFixtures::EncodeRgbaPng(2, 2, ImageFixtures::Bytes(16, 0xFF));
    HttpTestServer server([&png](const HttpTestRequest& request) {
        HttpTestResponse response;
        if (request.target == "/held.png") response.body.assign(png.begin(), png.end());
        else response.body = "reply";
        return response;
    });
    // The effects' first star makes their systems 0 (below) and 1 (above)
    // and their types 0 to 34, the small star's being 21.
    const auto effect = [](const char* where) {
        return Do(std::string("effect_create_") + where,
                  {Number(6), Number(10), Number(10), Number(0), Number(0xFFFFFF)});
    };
    const std::vector<Row> rows = {
        {"the HTTP request's header map",
         Do("http_get", {Text(server.Url("/held"))}),
         // The last event destroys the response_headers map and makes its
         // own in that slot.
         IfEqual(Field("status"), Number(0),
                 Set("was", Field("response_headers")) + Do("ds_map_destroy", {Var("was")}) + NewMapOfMine("m") +
                     Set("done", Number(1))),
         "",
         "",
         Held("http headers", {Call("ds_exists", {Var("m"), Number(kTypeMap)}),
                               Call("ds_map_find_value", {Var("m"), Text("mine")}), Var("m") + Var("was") + "sub.v.v\n"}),
         {{"http headers", "1 1 0"}}},
        {"an HTTP reply waiting for its buffer",
         // The buffer the reply is to go into is deleted and a new one takes its id.
         Set("b", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
             Do("http_request", {Text(server.Url("/held")), Text("GET"), Number(-1), Var("b")}) +
             Do("buffer_delete", {Var("b")}) + Set("c", Call("buffer_create", {Number(16), Number(1), Number(1)})),
         Field("status") + Number(1) + "set.v.v ne\nbf progress\n" + Set("status", Field("status")) +
             Set("done", Number(1)) + "progress:\n",
         "",
         "",
         Held("http buffer", {Call("buffer_tell", {Var("c")}), Var("status"), Var("c") + Var("b") + "sub.v.v\n"}),
         {{"http buffer", "0 -1 0"}}},
        {"the save-load event's result map",
         Set("b", Call("buffer_create", {Number(8), Number(0), Number(1)})) +
             Do("buffer_save_async", {Var("b"), Text("held.bin"), Number(0), Number(8)}),
         "",
         // The event destroys async_load and makes its own map in that slot.
         Set("was", kAsyncLoad) + Do("ds_map_destroy", {kAsyncLoad}) + NewMapOfMine("m") + Set("done", Number(1)),
         "",
         Held("save-load map", {Call("ds_exists", {Var("m"), Number(kTypeMap)}),
                                Call("ds_map_find_value", {Var("m"), Text("mine")}), Var("m") + Var("was") + "sub.v.v\n"}),
         {{"save-load map", "1 1 0"}}},
        {"a load waiting for its buffer",
         // The file holds 7; the buffer the load names is deleted and a new
         // one takes its id before the load runs.
         Set("b", Call("buffer_create", {Number(1), Number(0), Number(1)})) +
             Do("buffer_poke", {Var("b"), Number(0), Number(1), Number(7)}) +
             Do("buffer_save", {Var("b"), Text("held.bin")}) +
             Do("buffer_load_async", {Var("b"), Text("held.bin"), Number(0), Number(1)}) +
             Do("buffer_delete", {Var("b")}) + Set("c", Call("buffer_create", {Number(1), Number(0), Number(1)})),
         "",
         Set("status", Field("status")) + Set("done", Number(1)),
         "",
         Held("load buffer", {Call("buffer_peek", {Var("c"), Number(0), Number(1)}), Var("status"),
                              Var("c") + Var("b") + "sub.v.v\n"}),
         {{"load buffer", "0 0 0"}}},
        {"the networking event's map and buffer",
         // A server of its own, a socket connected to it, a packet sent.
         OwnServer(false, 4, "self.100009") + Set("s", Call("network_create_socket", {Number(0)})) +
             Do("network_connect", {Var("s"), Text("127.0.0.1"), "push.v self.100009\n"}) +
             Set("p", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
             Do("buffer_write", {Var("p"), Number(11), Text("ping")}) +
             Do("network_send_packet", {Var("s"), Var("p"), Number(5)}),
         "",
         "",
         // The connect event destroys async_load and makes its own map in
         // that slot; the data event deletes the payload's buffer and makes
         // its own in that id.
         IfEqual(Field("type"), Number(1),
                 Set("was", kAsyncLoad) + Do("ds_map_destroy", {kAsyncLoad}) + NewMapOfMine("m")) +
             IfEqual(Field("type"), Number(3),
                     Held("network map", {Call("ds_map_size", {Var("m")}),
                                          Call("ds_map_find_value", {Var("m"), Text("mine")}), Field("type"),
                                          Var("m") + Var("was") + "sub.v.v\n"}) +
                         Set("d", Field("buffer")) + Do("buffer_delete", {Var("d")}) +
                         Set("c", Call("buffer_create", {Number(4), Number(0), Number(1)})) + Set("done", Number(1))),
         Held("network buffer", {Call("buffer_exists", {Var("c")}), Var("c") + Var("d") + "sub.v.v\n"}),
         {{"network map", "1 1 3 0"}, {"network buffer", "1 0"}}},
        {"nested marks",
         Nested("list in list, list cleared", false, false, Do("ds_list_clear", {Var("h")}) + destroyHolderList) +
             Nested("list in list, list destroyed", false, false, destroyHolderList) +
             Nested("map in list, list destroyed", false, true, destroyHolderList) +
             Nested("list in map, map destroyed", true, false, destroyHolderMap) +
             Nested("map in map, map cleared", true, true, Do("ds_map_clear", {Var("h")}) + destroyHolderMap) +
             // JSON of a holder whose nested map is gone writes none of the map in its slot.
             Set("h", Call("ds_map_create", {})) + Set("n", Call("ds_map_create", {})) +
             Do("ds_map_add_map", {Var("h"), Text("k"), Var("n")}) + Do("ds_map_destroy", {Var("n")}) +
             NewMapOfMine("x") +
             Held("json of a holder", {Call("string_pos", {Text("mine"), Call("json_encode", {Var("h")})}),
                                       Var("x") + Var("n") + "sub.v.v\n"}),
         "",
         "",
         "",
         "",
         {{"list in list, list cleared", "1 mine 0"},
          {"list in list, list destroyed", "1 mine 0"},
          {"map in list, list destroyed", "1 1 0"},
          {"list in map, map destroyed", "1 mine 0"},
          {"map in map, map cleared", "1 1 0"},
          {"json of a holder", "0 0"}}},
        {.holder = "a download waiting for its background",
         // The background the image is to go into is deleted, and a 4 x 4 one
         // of the game's is put in its index before the reply comes.
         .create = Set("s", Call("background_create_colour", {Number(4), Number(4), Number(255)})) +
                   Set("b", Call("background_add", {Text(server.Url("/held.png")), Number(0), Number(0)})) +
                   Do("background_delete", {Var("b")}) + Do("background_assign", {Var("b"), Var("s")}),
         .step = Held("background download", {Call("background_exists", {Var("b")}),
                                              Call("background_get_width", {Var("b")}), Var("status")}),
         .lines = {{"background download", "1 4 200"}},
         .imageLoaded = Set("status", Field("http_status")) + Set("done", Number(1))},
        {.holder = "an instance following a path",
         // The game's instance starts along path p (to the right), which is
         // deleted; path_assign puts a copy of q (downward) in its slot.
         .create = Set("p", Call("path_add", {})) + Do("path_add_point", {Var("p"), Number(0), Number(0), Number(100)}) +
                   Do("path_add_point", {Var("p"), Number(100), Number(0), Number(100)}) +
                   Set("q", Call("path_add", {})) + Do("path_add_point", {Var("q"), Number(0), Number(0), Number(100)}) +
                   Do("path_add_point", {Var("q"), Number(0), Number(100), Number(100)}) +
                   Do("path_start", {Var("p"), Number(10), Number(0), Number(1)}) + Do("path_delete", {Var("p")}) +
                   Do("path_assign", {Var("p"), Var("q")}) + Set("n", Number(0)),
         .step = Held("path follower", {"push.v self.@x\n", "push.v self.@y\n",
                                        "push.v self.@path_index\n" + Var("p") + "sub.v.v\n",
                                        Call("path_get_number", {Var("p")})}),
         .lines = {{"path follower", "0 0 0 2"}},
         .everyStep = Set("n", Var("n") + Number(1) + "add.v.v\n") + IfEqual(Var("n"), Number(3), Set("done", Number(1)))},
        {.holder = "the effects' particle systems and types",
         // The game destroys the effects' below system and makes its own,
         // which takes id 0; the next effect below and the clearing of the
         // effects leave it alone. It then destroys the small star's type
         // and makes its own, which takes id 21: the next star has no type.
         .create = effect("below") + Do("part_system_destroy", {Number(0)}) +
                   Set("g", Call("part_system_create", {})) + Set("gt", Call("part_type_create", {})) + effect("below") +
                   Set("after", Call("part_particles_count", {Var("g")})) +
                   Do("part_particles_create", {Var("g"), Number(0), Number(0), Var("gt"), Number(1)}) +
                   Do("effect_clear", {}) +
                   Held("effect system", {Var("g"), Var("after"), Call("part_particles_count", {Var("g")})}) +
                   Do("part_type_destroy", {Number(21)}) + Set("t", Call("part_type_create", {})) +
                   effect("above") +
                   Held("effect type", {Var("t"), Call("part_type_exists", {Var("t")}),
                                        Call("part_particles_count", {Number(1)})}),
         .lines = {{"effect system", "0 0 1"}, {"effect type", "21 1 0"}},
         .report = "particle type does not exist"},
        {.holder = "the particle actions' system and types",
         // The game destroys the actions' system and their type of slot 0
         // and makes its own, which take ids 0; clearing the actions'
         // system leaves the game's alone, and setting slot 0's type makes
         // a type of its own (id 1).
         .create = Do("action_partsyst_create", {Number(0)}) +
                   Do("action_parttype_life", {Number(0), Number(5), Number(5)}) +
                   Do("part_system_destroy", {Number(0)}) + Set("g", Call("part_system_create", {})) +
                   Do("part_type_destroy", {Number(0)}) + Set("gt", Call("part_type_create", {})) +
                   Do("part_particles_create", {Var("g"), Number(0), Number(0), Var("gt"), Number(1)}) +
                   Do("action_partsyst_clear", {}) + Do("action_parttype_life", {Number(0), Number(5), Number(5)}) +
                   Held("action system", {Var("g"), Var("gt"), Call("part_particles_count", {Var("g")}),
                                          Call("part_type_exists", {Number(1)})}),
         .lines = {{"action system", "0 0 1 1"}}},
        {.holder = "a saved game's load waiting for its buffer",
         // The buffer a load is queued from is deleted, and a new one holding
         // a save with x = 2 takes its id before the step ends.
         .create = Set("done", Number(1)) + Set("x", Number(1)) +
                   Set("b", Call("buffer_create", {Number(1024), Number(1), Number(1)})) +
                   Do("game_save_buffer", {Var("b")}) + Do("game_load_buffer", {Var("b")}) +
                   Do("buffer_delete", {Var("b")}) + Set("x", Number(2)) +
                   Set("c", Call("buffer_create", {Number(1024), Number(1), Number(1)})) +
                   Do("game_save_buffer", {Var("c")}) + Do("buffer_seek", {Var("c"), Number(0), Number(0)}) +
                   Set("x", Number(3)),
         .step = Held("queued load", {Var("x"), Var("c") + Var("b") + "sub.v.v\n",
                                      Call("buffer_exists", {Var("c")})}),
         .lines = {{"queued load", "3 0 1"}}},
    };
    std::vector<std::vector<uint8_t>> games;
    for (const Row& row : rows) games.push_back(RowGame(row));
    std::deque<TempFolder> dirs(rows.size());
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(
        rows.size(), [&](size_t i) { return testgames::RunLogged(dirs[i], games[i]); });
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(runs[i].exitCode, 0) << rows[i].holder << "\n" << runs[i].Describe();
        for (const auto& [name, expected] : rows[i].lines)
            EXPECT_EQ(HeldLine(runs[i].output, name), expected) << rows[i].holder << ": " << name;
        if (rows[i].report.empty())
            EXPECT_EQ(runs[i].output.find("does not exist"), std::string::npos) << rows[i].holder << "\n"
                                                                                  << runs[i].output;
        else
            EXPECT_NE(runs[i].output.find(rows[i].report), std::string::npos) << rows[i].holder << "\n"
                                                                               << runs[i].output;
    }
}
}  // namespace

}  // namespace QS_FILE_ID
