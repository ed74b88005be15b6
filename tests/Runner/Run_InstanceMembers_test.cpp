// An instance's members in object mode, as object-mode game files run by
// the real runner: every road that stores one (the plain name, this.m,
// self.m, this["m"], other.m, variable_instance_set, Object.defineProperty),
// on a variable the game's code declares and never set, one set before, and a
// name the code never declares, against every reader (the plain name,
// this.m, this["m"], `in`, hasOwnProperty, Object.keys,
// variable_instance_exists and _get, JSON.stringify) and a saved game
// loaded back; and an instance written by JSON.stringify.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCells.h"
#include "support/ObjectCode.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
using namespace objectcode;
using testgames::BytecodeGameParts;

const std::string kThis = "call.i @@@This@@ 0\n";
const std::string kId = "push.v self.@id\n";
std::string Str(const std::string& value) { return Call("string", {value}); }
std::string In(const std::string& key, const std::string& object) { return key + object + "set.v.v 11\nconv.b.v\n"; }
std::string Stringify(const std::string& value) { return Method(Var("JSON"), "stringify", {value}); }
// out += " label=" + string(value).
std::string Field(const std::string& label, const std::string& value)
{
    return Put("out", Var("out") + Text(" " + label + "=") + "add.v.v\n" + Str(value) + "add.v.v\n");
}
// Shows "<name>: " and the fields gathered in out (each after a space).
std::string ShowFields(const std::string& name) { return Shown(Text(name + ":") + Var("out") + "add.v.v\n"); }

// A road that stores value as member n of the running instance.
struct Road {
    const char* name;
    bool declares;  // names n in the code, which then declares it
    std::string (*store)(const std::string& n, const std::string& value);
};
const Road kRoads[] = {
    {"plain", true, [](const std::string& n, const std::string& v) { return v + "pop.v.v self.$" + n + "\n"; }},
    {"this.m", true, [](const std::string& n, const std::string& v) { return SetMember(kThis, n, v); }},
    // self.m: the instance's number as the scope.
    {"self.m", true,
     [](const std::string& n, const std::string& v) { return v + "pushi -1\npop.v.v stack.$" + n + "\n"; }},
    {"this[m]", false, [](const std::string& n, const std::string& v) { return SetByKey(kThis, Text(n), v); }},
    {"other.m", true, [](const std::string& n, const std::string& v) { return v + "pop.v.v other.$" + n + "\n"; }},
    {"variable_instance_set", false,
     [](const std::string& n, const std::string& v) { return Do("variable_instance_set", {kId, Text(n), v}); }},
    {"defineProperty", false,
     [](const std::string& n, const std::string& v) {
         return Drop(ObjectFn("defineProperty", {kThis, Text(n), Obj({{"value", v},
                                                                     {"writable", Number(1)},
                                                                     {"enumerable", Number(1)},
                                                                     {"configurable", Number(1)}})}));
     }},
};

// A game of obj_main whose create event runs create, whose first step loads
// "a.sav" and whose second runs then and ends the game (the step count kept
// in a buffer, which a load does not turn back). With allNamed, every
// instance slot the game declares is named, as a compiler names them: a
// name given at run time takes a slot past them.
ProcessRun RunSavedAndLoaded(const TempFolder& dir, const std::string& create, const std::string& then,
                             bool allNamed = false)
{
    BytecodeGameParts game;
    game.objectMode = true;
    if (allNamed) game.code.WithoutNumberedInstanceSlots();
    const std::string phase = Call("buffer_peek", {Var("steps"), Number(0), Number(1)});
    const std::string step = Do("buffer_poke", {Var("steps"), Number(0), Number(1), phase + Number(1) + "add.v.v\n"}) +
                             phase + Number(1) + "set.v.v eq\nbf second\n" + Do("game_load", {Text("a.sav")}) +
                             "b done\nsecond:\n" + then + Do("game_end", {}) + "done:\n";
    game.initialisers = {
        game.code.Add("gml_GlobalScript_init", Put("steps", Call("buffer_create", {Number(8), Number(0), Number(1)})))};
    const int32_t createCode = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepCode = game.code.Add("gml_Object_obj_main_Step_0", step);
    if (createCode < 0 || stepCode < 0) {
        ADD_FAILURE() << game.code.Error();
        return {};
    }
    game.events[0] = {{0, createCode}};
    game.events[3] = {{0, stepCode}};
    return testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                              "-headless -output " + ShellQuote(dir / "out.log"));
}
}  // namespace

// Each cell stores 3.5 as a member of its own name by one road, on a
// declared variable never set, one set to 1 before, or a name the code
// never declares (read by name only), and shows what each reader sees;
// the game is saved, every member set to 0, and the save loaded: each
// member reads 3.5 again.
TEST(RunInstanceMembers, AMemberStoredByAnyRoadIsReadByEveryReaderAndSaved)
{
    std::string create, loaded;
    std::map<std::string, std::string> expected;
    int k = 0;
    for (const Road& road : kRoads) {
        for (const std::string state : {"never set", "set before", "undeclared"}) {
            const bool declared = state != "undeclared";
            if (!declared && road.declares) continue;
            const std::string n = "m" + std::to_string(k++) + "z";  // no name holds another
            const std::string cell = std::string(road.name) + ", " + state;
            const std::string plain = "push.v self.$" + n + "\n";
            const std::string common = Field("key", ByKey(kThis, Text(n))) +
                                       Field("get", Call("variable_instance_get", {kId, Text(n)}));
            create += Put("out", Text(""));
            if (state == "set before") create += Number(1) + "pop.v.v self.$" + n + "\n";
            create += road.store(n, Number(3.5));
            if (declared)
                create += Field("plain", Call("@@typeof@@", {plain})) + Field("sum", plain + Number(1) + "add.v.v\n") +
                          Field("member", Member(kThis, n));
            // Object.prototype.hasOwnProperty: an instance has no prototype.
            create += common + Field("in", In(Text(n), kThis)) +
                      Field("own", Apply(Member(Obj({}), "hasOwnProperty"), kThis, {Text(n)})) +
                      Field("keys", Method(ObjectFn("keys", {kThis}), "indexOf", {Text(n)}) + Number(0) +
                                        "set.v.v ge\nconv.b.v\n") +
                      Field("exists", Call("variable_instance_exists", {kId, Text(n)})) +
                      Field("json", Call("string_pos", {Text(n) + Call("chr", {Number(34)}) + "add.v.v\n" +
                                                            Text(": 3.500000") + "add.v.v\n",
                                                        Stringify(kThis)}) +
                                        Number(0) + "set.v.v gt\nconv.b.v\n") +
                      ShowFields(cell);
            loaded += Put("out", Text("")) + (declared ? Field("plain", plain) : "") + common +
                      ShowFields(cell + ", loaded");
            expected[cell] = std::string(declared ? "plain=number sum=4.50 member=3.50 " : "") +
                             "key=3.50 get=3.50 in=1 own=1 keys=1 exists=1 json=1";
            expected[cell + ", loaded"] = std::string(declared ? "plain=3.50 " : "") + "key=3.50 get=3.50";
        }
    }
    create += Shown(Text("extensible: ") + Str(ObjectFn("isExtensible", {kThis})) + "add.v.v\n") +
              Do("game_save", {Text("a.sav")});
    // Every member changed after the save.
    for (int i = 0; i < k; ++i)
        create += Do("variable_instance_set", {kId, Text("m" + std::to_string(i) + "z"), Number(0)});
    expected["extensible"] = "1";
    TempFolder dir;
    const ProcessRun run = RunSavedAndLoaded(dir, create, loaded);
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::map<std::string, std::string> seen = testgames::NamedLines(log);
    for (const auto& [cell, fields] : expected) {
        const auto found = seen.find(cell);
        EXPECT_EQ(found == seen.end() ? "<no line>" : found->second, fields) << cell << "\n" << log;
    }
}

// Whether the instance's JSON text holds the text.
std::string JSONHolds(const std::string& text)
{
    return Call("string_pos", {Bytes(text), Stringify(kThis)}) + Number(0) + "set.v.v gt\nconv.b.v\n";
}

// Every member an instance holds, one made by variable_instance_set under a
// name no code uses too, is written by JSON.stringify and comes back from a
// saved game, records (an Array, an object) whole; and
// Object.prototype.hasOwnProperty answers for an instance, which has no
// prototype of its own.
TEST(RunInstanceMembers, EveryMemberGoesThroughJSONAndASavedGame)
{
    const std::string own = Member(ObjectFn("getPrototypeOf", {Obj({})}), "hasOwnProperty");
    const std::string a = Member(kThis, "m_a");
    const std::string members = Field("zq", JSONHolds("\"zq\": 42.000000")) +
                                Field("n", JSONHolds("\"m_n\": 3.500000")) +
                                Field("a", JSONHolds("\"m_a\": [ 1.000000, 2.000000 ]")) +
                                Field("o", JSONHolds("\"m_o\": { \"k\": [ 3.000000 ] }"));
    const std::string create =
        Do("variable_instance_set", {kId, Text("zq"), Number(42)}) + SetMember(kThis, "m_n", Number(3.5)) +
        SetMember(kThis, "m_s", Text("s")) + SetMember(kThis, "m_a", Numbers({1, 2})) +
        SetMember(kThis, "m_o", Obj({{"k", Numbers({3})}})) + Put("out", Text("")) + members +
        Field("own", Apply(own, kThis, {Text("m_n")})) + Field("ownzq", Apply(own, kThis, {Text("zq")})) +
        Field("none", Apply(own, kThis, {Text("m_x")})) +
        ShowFields("made") + Do("game_save", {Text("a.sav")}) + SetMember(kThis, "m_n", Number(0)) +
        SetMember(kThis, "m_a", Number(0)) + SetMember(kThis, "m_o", Number(0)) +
        Do("variable_instance_set", {kId, Text("zq"), Number(0)});
    const std::string loaded = Put("out", Text("")) + members + ShowFields("loaded") + Put("out", Text("")) +
                               Field("length", Member(a, "length")) + Field("second", ByKey(a, Number(1))) +
                               Field("isArray", Method(Var("Array"), "isArray", {a})) + ShowFields("array");
    TempFolder dir;
    const ProcessRun run = RunSavedAndLoaded(dir, create, loaded, true);
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    const std::map<std::string, std::string> seen = testgames::NamedLines(log);
    const std::map<std::string, std::string> expected = {
        {"made", "zq=1 n=1 a=1 o=1 own=1 ownzq=1 none=0"},
        {"loaded", "zq=1 n=1 a=1 o=1"},
        {"array", "length=2 second=2 isArray=1"},
    };
    for (const auto& [cell, fields] : expected) {
        const auto found = seen.find(cell);
        EXPECT_EQ(found == seen.end() ? "<no line>" : found->second, fields) << cell << "\n" << log;
    }
}

// A member an instance took by name before any slot was named for it stays
// one variable when another instance's variable_instance_set names a slot
// so: stores by key and by name reach it, and it is listed once.
TEST(RunInstanceMembers, AMemberTakenByNameStaysOneVariableWhenASlotIsNamedForIt)
{
    BytecodeGameParts game;
    gamedata::ObjectEntry other;
    other.name = "obj_other";
    other.events = std::vector<std::vector<gamedata::EventEntry>>(14);
    game.moreObjects = {other};
    const std::string d = Text("d"), o = Var("o");  // o: the id of an obj_other
    const std::string keys = ObjectFn("keys", {kThis});
    const std::string body =
        SetByKey(kThis, d, Number(4)) +
        Put("o", Member(Call("instance_create", {Number(0), Number(0), Number(1)}), "id")) +
        Do("variable_instance_set", {o, d, Number(1)}) + SetByKey(kThis, d, Number(5)) + Shown(ByKey(kThis, d)) +
        Shown(Call("variable_instance_get", {kId, d})) + Do("variable_instance_set", {kId, d, Number(6)}) +
        Shown(ByKey(kThis, d)) + Shown(Call("variable_instance_get", {o, d})) +
        Shown(Method(keys, "indexOf", {d}) + Method(keys, "lastIndexOf", {d}) + "set.v.v eq\nconv.b.v\n") +
        "call.i @game_end 0\npopz.v\n";
    TempFolder dir;
    const ProcessRun run = testgames::RunObjectModeCreate(dir, game, body);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_NE(log.find("5\n5\n6\n1\n1\n"), std::string::npos) << log;
}

// An instance is written as the record of its variables, those stored by
// name included, its built-in variables left out, and reads back through
// JSON.parse; inside another record too. One that holds itself is refused
// as any record that does.
TEST(RunInstanceMembers, JSONWritesAnInstanceAsTheRecordOfItsVariables)
{
    BytecodeGameParts game;
    // scr_loop: try { JSON.stringify(me) } catch (e) { show(e.name) }, its
    // catch block at byte 8.
    const int32_t tried = game.code.AddFunction(
        "gml_Script_scr_loop", "b start\ncatch:\n" + Put("caught", "") + "call.i @@@try_unhook@@ 0\npopz.v\n" +
                                   Shown(Member(Var("caught"), "name")) +
                                   "call.i @@@finish_catch@@ 0\npopz.v\nb after\nstart:\n" +
                                   Do("@@try_hook@@", {Number(8), Number(-1)}) + Drop(Stringify(Var("me"))) +
                                   Shown(Text("no error")) + "call.i @@@try_unhook@@ 0\npopz.v\nafter:\n");
    ASSERT_GE(tried, 0) << game.code.Error();
    game.scripts.push_back(gamedata::Script{"scr_loop", static_cast<uint32_t>(tried)});
    const std::string p = Var("p");
    // hp = 3; this.nm = "x" (declared, never set); this["extra"] = [1] (never declared)
    const std::string body =
        Put("me", kThis) + Number(3) + "pop.v.v self.$hp\n" + SetMember(kThis, "nm", Text("x")) +
        SetByKey(kThis, Text("extra"), Numbers({1})) + Shown(Stringify(kThis)) +
        Shown(Stringify(Obj({{"who", kThis}}))) + Put("p", Method(Var("JSON"), "parse", {Stringify(kThis)})) +
        Shown(Member(p, "hp")) + Shown(Member(p, "nm")) + Shown(Call("@@typeof@@", {Member(p, "x")})) +
        SetMember(kThis, "loop", kThis) + "call.i @scr_loop 0\npopz.v\ncall.i @game_end 0\npopz.v\n";
    TempFolder dir;
    const ProcessRun run = testgames::RunObjectModeCreate(dir, game, body);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const std::string record = "{ \"hp\": 3.000000, \"nm\": \"x\", \"extra\": [ 1.000000 ] }";
    const std::string shown = record + "\n{ \"who\": " + record + " }\n3\nx\nundefined\nTypeError\n";
    EXPECT_NE(log.find(shown), std::string::npos) << log;
}

// In a room's creation code this is the global object: it is written as
// the record of its members, the game's variables and the resource names,
// without the runner's built-ins object (whose built-in variables, as
// argument, have no value there) or its own name; holding itself, it
// throws a TypeError that a catch takes.
TEST(RunInstanceMembers, JSONWritesTheGlobalObjectAsTheRecordOfItsVariables)
{
    BytecodeGameParts game;
    game.objectMode = true;
    // global.hp = 3; this.nm = "x"; this["extra"] = [1] (never declared)
    const std::string room =
        Number(3) + "pop.v.v global.$hp\n" + SetMember(kThis, "nm", Text("x")) +
        SetByKey(kThis, Text("extra"), Numbers({1})) + Shown(Stringify(kThis)) +
        Shown(Stringify(Obj({{"g", kThis}}))) + Shown(Member(Method(Var("JSON"), "parse", {Stringify(kThis)}), "hp")) +
        Put("out", Text("")) + Put("me", kThis) + objectcells::Tried(game, objectcells::Note(Stringify(Var("me")))) +
        Shown(Var("out")) + "call.i @game_end 0\npopz.v\n";
    game.roomCode = game.code.Add("gml_Room_room0_Create", room);
    ASSERT_GE(game.roomCode, 0) << game.code.Error();
    TempFolder dir;
    const ProcessRun run = testgames::RunObjectModeCreate(dir, game, "");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const std::string record = "{ \"hp\": 3.000000, \"nm\": \"x\", \"extra\": [ 1.000000 ], \"resource\": "
                               "{ \"room0\": 0.000000, \"obj_main\": 0.000000, \"scr_cell0\": 0.000000 } }";
    EXPECT_NE(log.find(record + "\n{ \"g\": " + record + " }\n3\nthrew TypeError\n"), std::string::npos) << log;
}

}  // namespace QS_FILE_ID
