// Object-mode game files (the script object model reached from the file's
// bytecode) run by the real runner without a game module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string Num(const std::string& n) { return "push.d " + n + "\nconv.d.v\n"; }
std::string Str(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
std::string Get(const std::string& name) { return "push.v global.$" + name + "\n"; }
std::string Set(const std::string& name) { return "pop.v.v global.$" + name + "\n"; }
const std::string kShow = "call.i @show_debug_message 1\npopz.v\n";
const std::string kUndefined = "call.i @@@delete@@ 0\n";
// obj.name(arguments): the arguments' pushes (the last argument first), n of them.
std::string Method(const std::string& object, const std::string& name, const std::string& arguments, int n)
{
    return arguments + Get(object) + Get(object) + "push.v -9.$" + name + "\ncall.v 0 " + std::to_string(n) + "\n";
}
// The function object of script index.
std::string ScriptRef(int index) { return Num(std::to_string(100000 + index)) + "call.i @@@script_ref@@ 1\n"; }

// Adds a script running "try { code } catch (e) { show(e.name); show(e.message) }"
// and gives the code that calls it; the catch block is at byte 8, after the
// function's exit and the jump over the block.
std::string CallInTry(testgames::BytecodeGameParts& game, const std::string& code)
{
    const std::string name = "scr_case" + std::to_string(game.scripts.size());
    const int32_t entry = game.code.AddFunction(
        "gml_Script_" + name,
        "b start\ncatch:\ndup.v 0\npush.v -9.$name\n" + kShow + "push.v -9.$message\n" + kShow +
            "call.i @@@finish_catch@@ 0\npopz.v\nb after\nstart:\npush.d 8\nconv.d.v\ncall.i @@@try_hook@@ 1\n"
            "popz.v\n" + code + "call.i @@@try_unhook@@ 0\npopz.v\nafter:\n");
    EXPECT_GE(entry, 0) << code << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return "call.i @" + name + " 0\npopz.v\n";
}

struct GameEnd {
    ProcessRun run;
    std::string log;   // the output log
};

// Runs an object-mode game (one of the other mode when asked) whose create
// event runs code; given step code, the first step runs it.
GameEnd RunCreate(const std::string& code, testgames::BytecodeGameParts& game, bool objectMode = true,
                  const std::string& step = "")
{
    game.objectMode = objectMode;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code);
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    if (!step.empty()) {
        const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
        EXPECT_GE(stepped, 0) << game.code.Error();
        game.events[3] = {{0, stepped}};
    }
    TempFolder dir;
    GameEnd end;
    end.run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
    end.log = dir.Read("out.log");
    return end;
}

// Runs a game whose create event runs body between "begin" and "end" lines,
// then ends the game; returns what was shown in between. Given step code,
// the first step runs it before the "end" line and the game's end, a frame
// after body.
std::string RunBody(const std::string& body, testgames::BytecodeGameParts& game, bool objectMode = true,
                    const std::string& step = "")
{
    const std::string ending = Str("end") + kShow + "call.i @game_end 0\npopz.v";
    const GameEnd ran = step.empty() ? RunCreate(Str("begin") + kShow + body + ending, game, objectMode)
                                     : RunCreate(Str("begin") + kShow + body, game, objectMode, step + ending);
    EXPECT_EQ(ran.run.exitCode, 0) << ran.run.Describe() << ran.log;
    const std::string& log = ran.log;
    const size_t begin = log.find("begin\n");
    const size_t end = log.find("end\n", begin);
    if (begin == std::string::npos || end == std::string::npos) return "<no begin and end in>\n" + log;
    return log.substr(begin + 6, end - begin - 6);
}
}  // namespace

// A keyed read of an object that is no array reads the member the key
// names: a plain object's, a string's character, an arguments object's element.
TEST(RunObjectModeGame, KeyedReadsOfObjectsThatAreNoArraysReadTheNamedMember)
{
    testgames::BytecodeGameParts game;
    // scr_second(a, b) gives arguments[1].
    const int32_t second =
        game.code.AddFunction("gml_Script_scr_second", Num("1") + "push.v local.100000\npush.v -10.$key\nret.v", 1);
    ASSERT_GE(second, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_second", static_cast<uint32_t>(second)}};
    const std::string body =
        // o = {}; o.b = "x"; o["b"]
        "call.i @@@NewObject@@ 0\n" + Set("o") + Str("x") + Get("o") + "pop.v.v -9.$b\n" + Str("b") + Get("o") +
        "push.v -10.$key\n" + kShow +
        // o["k"] = "y"; o.k; o["k"]
        Str("y") + Str("k") + Get("o") + "pop.v.v -10.$key\n" + Get("o") + "push.v -9.$k\n" + kShow + Str("k") +
        Get("o") + "push.v -10.$key\n" + kShow +
        // o[1] = "one"; o["1"]
        Str("one") + Num("1") + Get("o") + "pop.v.v -10.$key\n" + Str("1") + Get("o") + "push.v -10.$key\n" + kShow +
        // "héllo"[1]
        Num("1") + Str("héllo") + "push.v -10.$key\n" + kShow +
        // scr_second("a", "b") with this an object
        Str("b") + Str("a") + "call.i @@@NewObject@@ 0\n" + ScriptRef(0) + "call.v 0 2\n" + kShow +
        // An array's elements read as before: [4, 5][1]
        Num("1") + Num("5") + Num("4") + "call.i @@@NewArray@@ 2\npush.v -10.$key\n" + kShow;
    EXPECT_EQ(RunBody(body, game), "x\ny\ny\none\né\nb\n5\n");
}

// Callbacks of the array methods are called with no this: they still read
// their arguments by name and count.
TEST(RunObjectModeGame, CallbacksCalledWithNoThisReadTheirArguments)
{
    testgames::BytecodeGameParts game;
    // scr_order(a, b) gives a - b; scr_scaled(value, index, array) gives value * 10 + its argument count.
    const int32_t order = game.code.AddFunction("gml_Script_scr_order",
                                        "push.v self.@argument0\npush.v self.@argument1\nsub.v.v\nret.v");
    const int32_t scaled = game.code.AddFunction("gml_Script_scr_scaled", "push.v self.@argument0\n" + Num("10") +
                                                                       "mul.v.v\npush.v self.@argument_count\n"
                                                                       "add.v.v\nret.v");
    ASSERT_GE(order, 0) << game.code.Error();
    ASSERT_GE(scaled, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_order", static_cast<uint32_t>(order)},
                    gamedata::Script{"scr_scaled", static_cast<uint32_t>(scaled)}};
    const std::string body =
        // a = [10, 9, 1]; a.sort(scr_order); a.join(",")
        Num("1") + Num("9") + Num("10") + "call.i @@@NewArray@@ 3\n" + Set("a") + Method("a", "sort", ScriptRef(0), 1) +
        "popz.v\n" + Method("a", "join", Str(","), 1) + kShow +
        // a.map(scr_scaled).join(",")
        Method("a", "map", ScriptRef(1), 1) + Set("m") + Method("m", "join", Str(","), 1) + kShow;
    EXPECT_EQ(RunBody(body, game), "1,9,10\n13,93,103\n");
}

// What a game reaches of the object model, end to end: scopes, objects,
// arrays, strings, Math, JSON and exceptions.
TEST(RunObjectModeGame, AGameReachesTheObjectModel)
{
    testgames::BytecodeGameParts game;
    // scr_try: throw "boom" inside try, caught; the catch block (at byte 72)
    // starts with the thrown value on the stack.
    const int32_t caught = game.code.AddFunction("gml_Script_scr_try",
                                         "push.d 72\nconv.d.v\ncall.i @@@try_hook@@ 1\npopz.v\n" + Str("boom") +
                                             "call.i @@@throw@@ 1\npopz.v\ncall.i @@@try_unhook@@ 0\npopz.v\n"
                                             "b after\n" + kShow + "call.i @@@finish_catch@@ 0\npopz.v\nafter:\n");
    ASSERT_GE(caught, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_try", static_cast<uint32_t>(caught)}};
    const std::string body =
        // A global variable and a with block over an object value: o = {}; with (o) n = 4; o.n
        "call.i @@@NewObject@@ 0\n" + Set("o") + Get("o") + "pushenv done object\nbody:\n" + Num("4") +
        "pop.v.v self.$n\ndone:\npopenv body\n" + Get("o") + "push.v -9.$n\n" + kShow +
        // typeof o, and of a number
        Get("o") + "call.i @@@typeof@@ 1\n" + kShow + Num("1") + "call.i @@@typeof@@ 1\n" + kShow +
        // [3, 4].length and .concat([5]).join("-")
        Num("4") + Num("3") + "call.i @@@NewArray@@ 2\n" + Set("a") + Get("a") + "push.v -9.$length\n" + kShow +
        Num("5") + "call.i @@@NewArray@@ 1\n" + Set("b") + Method("a", "concat", Get("b"), 1) + Set("c") +
        Method("c", "join", Str("-"), 1) + kShow +
        // "héllo".length, "abc".toUpperCase(), "a,b".split(",").length
        Str("héllo") + "push.v -9.$length\n" + kShow + Str("abc") + Set("s") + Method("s", "toUpperCase", "", 0) +
        kShow + Str("a,b") + Set("t") + Method("t", "split", Str(","), 1) + "push.v -9.$length\n" + kShow +
        // Math.max(3, 7), Math.floor(2.5)
        Method("Math", "max", Num("7") + Num("3"), 2) + kShow + Method("Math", "floor", Num("2.5"), 1) + kShow +
        // p = {}; p.n = 4; JSON.stringify(p), JSON.parse("[4,5]")[1]
        "call.i @@@NewObject@@ 0\n" + Set("p") + Num("4") + Get("p") + "pop.v.v -9.$n\n" +
        Method("JSON", "stringify", Get("p"), 1) + kShow + Num("1") + Method("JSON", "parse", Str("[4,5]"), 1) +
        "push.v -10.$key\n" + kShow + "call.i @scr_try 0\npopz.v\n";
    EXPECT_EQ(RunBody(body, game), "4\nobject\nnumber\n2\n3-4-5\n5\nABC\n2\n7\n2\n{ \"n\": 4.000000 }\n5\nboom\n");
}

// Members stored inside a with block over an object are members like any
// other: a new one is enumerable, one that was there stays so, for
// JSON.stringify, for-in and Object.keys alike.
TEST(RunObjectModeGame, MembersSetInsideAWithBlockOverAnObjectAreEnumerable)
{
    testgames::BytecodeGameParts game;
    const std::string forInNext = Get("it") + "call.i @@@ForInIteratorGetNext@@ 1\n" + kShow;
    const std::string body =
        // o = {}; o.x = 1; with (o) { y = 7; s = "t"; x = x + 1 }
        "call.i @@@NewObject@@ 0\n" + Set("o") + Num("1") + Get("o") + "pop.v.v -9.$x\n" + Get("o") +
        "pushenv done object\nbody:\n" + Num("7") + "pop.v.v self.$y\n" + Str("t") + "pop.v.v self.$s\n" +
        "push.v self.$x\n" + Num("1") + "add.v.v\npop.v.v self.$x\ndone:\npopenv body\n" +
        // JSON.stringify(o); Object.keys(o).length; for (k in o) show(k)
        Method("JSON", "stringify", Get("o"), 1) + kShow + Method("Object", "keys", Get("o"), 1) +
        "push.v -9.$length\n" + kShow + Get("o") + "call.i @@@ForInIterator@@ 1\n" + Set("it") + forInNext +
        forInNext + forInNext + forInNext + Get("it") + "call.i @@@ForInIteratorDelete@@ 1\npopz.v\n";
    const std::string shown = RunBody(body, game);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(shown.substr(at, end - at));
    ASSERT_EQ(lines.size(), 6u) << shown;
    for (const char* member : {"\"x\": 2.000000", "\"y\": 7.000000", "\"s\": \"t\""})
        EXPECT_NE(lines[0].find(member), std::string::npos) << member << "\n" << shown;
    EXPECT_EQ(lines[1], "3") << shown;
    std::vector<std::string> names(lines.begin() + 2, lines.begin() + 5);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"s", "x", "y"})) << shown;
    EXPECT_EQ(lines[5], "undefined") << shown;
}

namespace {
// Object[function](global object).join(","), e.g. Object.keys(o).join(",").
std::string Names(const std::string& function, const std::string& object)
{
    return Method("Object", function, Get(object), 1) + Set("n") + Method("n", "join", Str(","), 1);
}
// global name = {}; name.k = 3, the member's name a variable name of the game.
std::string ObjectWithK(const std::string& name)
{
    return "call.i @@@NewObject@@ 0\n" + Set(name) + Num("3") + Get(name) + "pop.v.v -9.$k\n";
}
const std::string kSelf = "call.i @@@This@@ 0\n";

// Scripts whose locals objects a game leaves behind: scr_plain(); scr_locals()
// sets a local; scr_nested() calls scr_locals(); scr_args(a, b) shows
// Object.keys(arguments).join(",").
void AddCalledScripts(testgames::BytecodeGameParts& game)
{
    const std::pair<const char*, int32_t> scripts[] = {
        {"scr_plain", game.code.AddFunction("gml_Script_scr_plain", "")},
        {"scr_locals", game.code.AddFunction("gml_Script_scr_locals", Num("1") + "pop.v.v local.100001\n", 2)},
        {"scr_nested", game.code.AddFunction("gml_Script_scr_nested", "call.i @scr_locals 0\npopz.v\n", 1)},
        {"scr_args", game.code.AddFunction("gml_Script_scr_args",
                                           "push.v local.100000\n" + Set("g") + Names("keys", "g") + kShow, 1)},
    };
    for (const auto& [name, entry] : scripts) {
        EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
        game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    }
}
}  // namespace

// What is made right after a call (whose locals object the pool may hand
// out again) lists its members like anything else: an object's members whose
// names are variable names of the game, an array's elements, the arguments
// of the next call, through Object.keys, for-in, getOwnPropertyNames and
// JSON.stringify alike.
TEST(RunObjectModeGame, WhatIsMadeRightAfterACallListsItsMembers)
{
    testgames::BytecodeGameParts game;
    AddCalledScripts(game);
    const struct {
        const char* call;
        std::string code;
    } calls[] = {
        {"a script", "call.i @scr_plain 0\npopz.v\n"},
        {"a script with locals", "call.i @scr_locals 0\npopz.v\n"},
        {"nested scripts", "call.i @scr_nested 0\npopz.v\n"},
    };
    const std::string o = ObjectWithK("o");
    const std::string forInNext = Get("it") + "call.i @@@ForInIteratorGetNext@@ 1\n" + kShow;
    const struct {
        const char* listing;
        std::string code;
        std::string shown;
    } listings[] = {
        {"Object.keys", o + Names("keys", "o") + kShow, "k\n"},
        {"for-in", o + Get("o") + "call.i @@@ForInIterator@@ 1\n" + Set("it") + forInNext + forInNext +
                       Get("it") + "call.i @@@ForInIteratorDelete@@ 1\npopz.v\n", "k\nundefined\n"},
        {"getOwnPropertyNames", o + Names("getOwnPropertyNames", "o") + kShow, "k\n"},
        {"JSON.stringify", o + Method("JSON", "stringify", Get("o"), 1) + kShow, "{ \"k\": 3.000000 }\n"},
        // a = [5, 6]
        {"an array's elements", Num("6") + Num("5") + "call.i @@@NewArray@@ 2\n" + Set("a") +
                                    Names("getOwnPropertyNames", "a") + kShow, "0,1,length\n"},
        // args(5, 6), args the function value of scr_args made before
        {"the arguments of a function value's call", Num("6") + Num("5") + kSelf + Get("args") + "call.v 0 2\npopz.v\n",
         "0,1\n"},
    };
    std::string body = ScriptRef(3) + Set("args");
    std::string expected;
    for (const auto& call : calls) {
        for (const auto& listing : listings) {
            const std::string what = std::string(listing.listing) + " after " + call.call;
            body += Str(what) + kShow + call.code + listing.code;
            expected += what + "\n" + listing.shown;
        }
    }
    EXPECT_EQ(RunBody(body, game), expected);
}

// The records the collector frees (the locals of a function value's call,
// left to it, an array's element store) make objects again on the next frame
// that list their members.
TEST(RunObjectModeGame, ObjectsMadeFromWhatTheCollectorFreedListTheirMembers)
{
    testgames::BytecodeGameParts game;
    AddCalledScripts(game);
    // Create: f = scr_locals as a function value; f(); a = [1, 2]; then both dropped.
    const std::string garbage = ScriptRef(1) + Set("f") + kSelf + Get("f") + "call.v 0 0\npopz.v\n" + Num("2") +
                                Num("1") + "call.i @@@NewArray@@ 2\n" + Set("a") + Num("0") + Set("f") + Num("0") +
                                Set("a");
    // Step: four objects o0..o3 made one after the other, each with o.k = 3;
    // then Object.keys of each.
    std::string made, listed, expected;
    for (int i = 0; i < 4; ++i) {
        const std::string o = "o" + std::to_string(i);
        made += ObjectWithK(o);
        listed += Str(o) + kShow + Names("keys", o) + kShow;
        expected += o + "\nk\n";
    }
    EXPECT_EQ(RunBody(garbage, game, true, made + listed), expected);
}

// A comparison whose operand has no primitive value (its toString and
// valueOf both give objects) throws a TypeError that a catch takes, worded
// by the side that failed; the game goes on after the catch.
TEST(RunObjectModeGame, AComparisonThatCannotConvertAnOperandThrowsATypeErrorACatchTakes)
{
    const std::string left = "TypeError\nFailed to convert left-hand-side of == to a primitive.\n";
    const std::string right = "TypeError\nFailed to convert right-hand-side of == to a primitive.\n";
    const std::string relational = "TypeError\nComparison failed to convert left argument to primitive value.\n";
    const struct {
        const char* expression;
        std::string code;
        std::string shown;
    } cases[] = {
        {"bad == 1", Get("bad") + Num("1") + "set.v.v 12\n", left},
        {"1 == bad", Num("1") + Get("bad") + "set.v.v 12\n", right},
        {"'a' != bad", Str("a") + Get("bad") + "set.v.v 13\n", right},
        {"bad < 1", Get("bad") + Num("1") + "set.v.v 7\n", relational},
        {"1 < bad", Num("1") + Get("bad") + "set.v.v 7\n", relational},
        {"bad > 1", Get("bad") + Num("1") + "set.v.v 8\n", relational},
        {"1 >= bad", Num("1") + Get("bad") + "set.v.v 10\n", relational},
    };
    testgames::BytecodeGameParts game;
    // scr_object() gives a new object.
    const int32_t object = game.code.AddFunction("gml_Script_scr_object", "call.i @@@NewObject@@ 0\nret.v");
    ASSERT_GE(object, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_object", static_cast<uint32_t>(object)}};
    // bad = {}; bad.toString = scr_object; bad.valueOf = scr_object
    std::string body = "call.i @@@NewObject@@ 0\n" + Set("bad") + ScriptRef(0) + Get("bad") + "pop.v.v -9.$toString\n" +
                       ScriptRef(0) + Get("bad") + "pop.v.v -9.$valueOf\n";
    std::string expected;
    for (const auto& c : cases) {
        // try { show(expression) } catch (e) { show(e.name); show(e.message) }
        body += Str(c.expression) + kShow + CallInTry(game, c.code + "conv.b.v\n" + kShow);
        expected += c.expression + std::string("\n") + c.shown;
    }
    EXPECT_EQ(RunBody(body, game), expected);
}

// `in` on an array finds its elements, its own properties and inherited
// ones, but no index at or past its length and no hole.
TEST(RunObjectModeGame, AnArrayHoldsNoIndexPastItsLengthNorAHole)
{
    testgames::BytecodeGameParts game;
    const auto in = [](const std::string& key, const std::string& array) {
        return key + Get(array) + "set.v.v 11\nconv.b.v\n" + kShow;
    };
    const std::string body =
        // a = [7]; h = Array(3); h[1] = 5
        Num("7") + "call.i @@@NewArray@@ 1\n" + Set("a") + Num("3") + Get("Array") + Get("Array") + "call.v 0 1\n" +
        Set("h") + Num("5") + Num("1") + Get("h") + "pop.v.v -10.$key\n" +
        // 0 in a, "0" in a, "length" in a, "push" in a; 1 in a, "1" in a, 5 in a
        in(Num("0"), "a") + in(Str("0"), "a") + in(Str("length"), "a") + in(Str("push"), "a") +
        in(Num("1"), "a") + in(Str("1"), "a") + in(Num("5"), "a") +
        // 1 in h; 0 in h, 2 in h (holes), 3 in h
        in(Num("1"), "h") + in(Num("0"), "h") + in(Num("2"), "h") + in(Num("3"), "h");
    EXPECT_EQ(RunBody(body, game), "1\n1\n1\n1\n0\n0\n0\n1\n0\n0\n0\n");
}

// A keyed store on an array under a key that is no index (a fraction, a
// negative number, a text) makes a named property that the same key reads
// back, and leaves the elements and the length alone; a digits text still
// stores an element. A name given twice in an object literal, like a key
// stored twice, is one property holding the later value.
TEST(RunObjectModeGame, KeysThatAreNoIndexStoreNamedPropertiesOnAnArrayAndANameIsOneProperty)
{
    testgames::BytecodeGameParts game;
    const auto store = [](const std::string& value, const std::string& key) {
        return value + key + Get("a") + "pop.v.v -10.$key\n";
    };
    const auto read = [](const std::string& key) { return key + Get("a") + "push.v -10.$key\n" + kShow; };
    const std::string body =
        // a = [1, 2, 3]; a[1.5] = "x"; a[-1] = "m"; a["k"] = "t"; a["2"] = 9
        Num("3") + Num("2") + Num("1") + "call.i @@@NewArray@@ 3\n" + Set("a") + store(Str("x"), Num("1.5")) +
        store(Str("m"), Num("-1")) + store(Str("t"), Str("k")) + store(Num("9"), Str("2")) +
        // a[1.5], a["1.5"], a[-1], a["k"], a[1], a[2], a.length, a["length"]
        read(Num("1.5")) + read(Str("1.5")) + read(Num("-1")) + read(Str("k")) + read(Num("1")) + read(Num("2")) +
        Get("a") + "push.v -9.$length\n" + kShow + read(Str("length")) +
        // o = {dup: 1, dup: 2}; Object.keys(o).join(","); o["dup"]; JSON.stringify(o)
        Num("2") + Str("dup") + Num("1") + Str("dup") + "call.i @@@NewObject@@ 4\n" + Set("o") +
        Method("Object", "keys", Get("o"), 1) + Set("names") + Method("names", "join", Str(","), 1) + kShow +
        Str("dup") + Get("o") + "push.v -10.$key\n" + kShow + Method("JSON", "stringify", Get("o"), 1) + kShow +
        // p = {}; p["k"] = 1; p["k"] = 2; Object.keys(p).join(",")
        "call.i @@@NewObject@@ 0\n" + Set("p") + Num("1") + Str("k") + Get("p") + "pop.v.v -10.$key\n" + Num("2") +
        Str("k") + Get("p") + "pop.v.v -10.$key\n" + Method("Object", "keys", Get("p"), 1) + Set("names") +
        Method("names", "join", Str(","), 1) + kShow;
    EXPECT_EQ(RunBody(body, game), "x\nx\nm\nt\n2\n9\n3\n3\ndup\n2\n{ \"dup\": 2.000000 }\nk\n");
}

// Every way to a global sees the one variable, whichever way wrote it:
// global.name in code, a bare name, a member of the global object and the
// variable_global_ built-ins, code run on the global object; one the built-in
// makes is enumerable, configurable and writable. The game of the other mode
// sees the same through the ways it has.
TEST(RunObjectModeGame, EveryWayToAGlobalSeesTheSameVariable)
{
    const auto call = [](const std::string& name, const std::string& arguments, int n) {
        return arguments + "call.i @" + name + " " + std::to_string(n) + "\n";
    };
    const auto get = [&](const std::string& name) { return call("variable_global_get", Str(name), 1); };
    const auto set = [&](const std::string& name, const std::string& value) {
        return call("variable_global_set", value + Str(name), 2) + "popz.v\n";
    };
    const std::string global = "call.i @@@GlobalScope@@ 0\n";
    const std::string bothModes =
        // global.gx = 5; variable_global_exists("gx"), variable_global_get("gx")
        Num("5") + Set("gx") + call("variable_global_exists", Str("gx"), 1) + kShow + get("gx") + kShow +
        // variable_global_set("gy", 7); global.gy + 1; a name never set does not exist
        set("gy", Num("7")) + Get("gy") + Num("1") + "add.v.v\n" + kShow +
        call("variable_global_exists", Str("never"), 1) + kShow;
    testgames::BytecodeGameParts other;
    EXPECT_EQ(RunBody(bothModes, other, false), "1\n5\n8\n0\n");

    std::string flags;
    for (const char* attribute : {"enumerable", "configurable", "writable"})
        flags += Get("d") + "push.v -9.$" + attribute + "\n" + kShow;
    const std::string objectMode =
        bothModes +
        // gy, a bare name; gz = 3 bare, then variable_global_get("gz"), global.gz
        "push.v -11.$gy\n" + kShow + Num("3") + "pop.v.v -11.$gz\n" + get("gz") + kShow + Get("gz") + kShow +
        // members of the global object: gx read, gw written
        global + "push.v -9.$gx\n" + kShow + Num("9") + global + "pop.v.v -9.$gw\n" + get("gw") + kShow +
        // variable_global_set("gx", 6), then gx as a bare name
        set("gx", Num("6")) + "push.v -11.$gx\n" + kShow +
        // variable_global_set("gv", 1) of a name no code declares: a member with all three attributes
        set("gv", Num("1")) + global + "push.v -9.$gv\n" + kShow +
        Method("Object", "getOwnPropertyDescriptor", Str("gv") + global, 2) + Set("d") + flags +
        // what the global initialiser, run on the global object, set as self.gi and self.gj
        get("gi") + kShow + Get("gi") + kShow + get("gj") + kShow + "push.v -11.$gj\n" + kShow;
    testgames::BytecodeGameParts game;
    game.initialisers = {game.code.Add("gml_GlobalScript_init", Num("4") + "pop.v.v self.$gi\n" + Num("2") +
                                                                    "pop.v.v self.$gj\n")};
    EXPECT_EQ(RunBody(objectMode, game), "1\n5\n8\n0\n7\n3\n3\n5\n9\n6\n1\n1\n1\n1\n4\n4\n2\n2\n");
}


// A raw pointer (made by ptr(), or read back from a data-structure text) is
// never followed as an object: used as one it is a value with no object form.
// A member read throws the TypeError a catch takes, a member store stores
// nothing and a delete deletes nothing, in a game of either mode.
TEST(RunObjectModeGame, ARawPointerUsedAsAnObjectIsNeverFollowed)
{
    const std::string noObject = "TypeError\nunable to convert to object\n";
    const struct {
        const char* form;
        std::string code;
        std::string shown;
    } cases[] = {
        {"p.x", Get("p") + "push.v -9.$x\n" + kShow, noObject},
        {"p['x']", Str("x") + Get("p") + "push.v -10.$key\n" + kShow, noObject},
        {"q.x", Get("q") + "push.v -9.$x\n" + kShow, noObject},
        {"p.toString()", Method("p", "toString", "", 0) + kShow, noObject},
        {"p.x = 1", Num("1") + Get("p") + "pop.v.v -9.$x\n", ""},
        {"p['x'] = 1", Num("1") + Str("x") + Get("p") + "pop.v.v -10.$key\n", ""},
        {"q.x = 1", Num("1") + Get("q") + "pop.v.v -9.$x\n", ""},
        {"delete p.x", Get("p") + "pop.v.del -9.$x\n" + kShow, "0\n"},
    };
    // p = ptr(77); q: the pointer a list's text holds, read back into another list
    const std::string pointers = Num("77") + "call.i @ptr 1\n" + Set("p") + "call.i @ds_list_create 0\n" + Set("l") +
                                 Get("p") + Get("l") + "call.i @ds_list_add 2\npopz.v\n" +
                                 "call.i @ds_list_create 0\n" + Set("m") + Get("l") +
                                 "call.i @ds_list_write 1\n" + Get("m") + "call.i @ds_list_read 2\npopz.v\n" +
                                 Num("0") + Get("m") + "call.i @ds_list_find_value 2\n" + Set("q") + Get("q") +
                                 "call.i @typeof 1\n" + kShow;
    for (const bool objectMode : {true, false}) {
        testgames::BytecodeGameParts game;
        std::string body = pointers;
        std::string expected = "ptr\n";
        for (const auto& c : cases) {
            // try { form } catch (e) { show(e.name); show(e.message) }
            body += Str(c.form) + kShow + CallInTry(game, c.code);
            expected += c.form + std::string("\n") + c.shown;
        }
        EXPECT_EQ(RunBody(body, game, objectMode), expected) << "object mode " << objectMode;
    }
}

// A call whose this is a raw pointer is the error of a this that has no
// object form: the called code never runs on the pointer as its self.
TEST(RunObjectModeGame, ACallWithARawPointerAsThisIsAnErrorAndNeverRunsOnIt)
{
    for (const bool objectMode : {true, false}) {
        testgames::BytecodeGameParts game;
        game.objectMode = objectMode;
        // scr_self() shows self.n
        const int32_t self = game.code.AddFunction("gml_Script_scr_self", "push.v self.$n\n" + kShow);
        ASSERT_GE(self, 0) << game.code.Error();
        game.scripts = {gamedata::Script{"scr_self", static_cast<uint32_t>(self)}};
        // scr_self called with this = ptr(77)
        const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                             Num("77") + "call.i @ptr 1\n" + ScriptRef(0) + "call.v 0 0\n" + kShow +
                                                 "call.i @game_end 0\npopz.v");
        ASSERT_GE(create, 0) << game.code.Error();
        game.events[0] = {{0, create}};
        TempFolder dir;
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                                  "-headless -output " + ShellQuote(dir / "out.log"));
        const std::string log = dir.Read("out.log");
        EXPECT_NE(log.find("could not convert rvalue of kind=3 to object"), std::string::npos)
            << objectMode << "\n" << log << run.Describe();
        // The runner's own end after the error, not a crash.
        EXPECT_EQ(run.exitCode, 255) << objectMode << "\n" << run.Describe();
    }
}

namespace {
// The array literal of numbers.
std::string Literal(const std::vector<std::string>& numbers)
{
    std::string code;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) code += Num(*n);
    return code + "call.i @@@NewArray@@ " + std::to_string(numbers.size()) + "\n";
}

// Shows attributes (by default writable, enumerable and configurable) of property name of object.
std::string ShowAttributes(const std::string& object, const std::string& name,
                           const std::vector<const char*>& attributes = {"writable", "enumerable", "configurable"})
{
    std::string code = Method("Object", "getOwnPropertyDescriptor", Str(name) + Get(object), 2) + Set("d");
    for (const char* attribute : attributes)
        code += Get("d") + "push.v -9.$" + attribute + "\n" + kShow;
    return code;
}

// Object.defineProperty(object, name, {fields}): fields pushes n (value, field name) pairs.
std::string Define(const std::string& object, const std::string& name, const std::string& fields, int n)
{
    return Method("Object", "defineProperty",
                  fields + "call.i @@@NewObject@@ " + std::to_string(2 * n) + "\n" + Str(name) + Get(object), 3) +
           "popz.v\n";
}

// Adds the scripts (name, code) of a game, in order: script i is ScriptRef(i).
void AddScripts(testgames::BytecodeGameParts& game, const std::vector<std::pair<std::string, std::string>>& scripts)
{
    for (const auto& [name, code] : scripts) {
        const int32_t entry = game.code.AddFunction("gml_Script_" + name, code);
        EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
        game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    }
}
}  // namespace

// Every cell an array method makes is an element like any other: a later
// write takes, and the methods that move elements move it. Each is
// enumerable, writable and configurable, as a literal's are, and keeps that
// when a method stores into it (sort, reverse, splice's replaced cell).
TEST(RunObjectModeGame, EveryCellAnArrayMethodMakesTakesLaterWrites)
{
    const std::string literal = "1\n1\n1\n";
    const struct {
        const char* made;
        std::string code;   // leaves the array in r
        std::string shown;  // its element 0's attributes; then r[0] = 8, r.join(); r.reverse(), r.shift(), r.join()
    } cases[] = {
        {"[1, 2, 3]", Literal({"1", "2", "3"}) + Set("r"), literal + "8,2,3\n3\n2,8\n"},
        {"Array(1, 2, 3)", Num("3") + Num("2") + Num("1") + Get("Array") + Get("Array") + "call.v 0 3\n" + Set("r"),
         literal + "8,2,3\n3\n2,8\n"},
        {"Array('x')", Str("x") + Get("Array") + Get("Array") + "call.v 0 1\n" + Set("r"), literal + "8\n8\n\n"},
        {"push", "call.i @@@NewArray@@ 0\n" + Set("r") + Method("r", "push", Num("3") + Num("2") + Num("1"), 3) +
                     "popz.v\n",
         literal + "8,2,3\n3\n2,8\n"},
        {"unshift", Literal({"1", "2", "3"}) + Set("r") + Method("r", "unshift", Num("-1"), 1) + "popz.v\n",
         literal + "8,1,2,3\n3\n2,1,8\n"},
        {"splice's inserted cell",
         Literal({"1", "2", "3"}) + Set("r") + Method("r", "splice", Str("x") + Num("1") + Num("0"), 3) + "popz.v\n",
         literal + "8,2,3\n3\n2,8\n"},
        {"splice's result", Literal({"1", "2", "3"}) + Set("s") + Method("s", "splice", Num("2") + Num("0"), 2) + Set("r"),
         literal + "8,2\n2\n8\n"},
        {"concat", Literal({"1"}) + Set("s") + Method("s", "concat", Num("3") + Literal({"2"}), 2) + Set("r"),
         literal + "8,2,3\n3\n2,8\n"},
        {"slice", Literal({"1", "2", "3"}) + Set("s") + Method("s", "slice", Num("1"), 1) + Set("r"),
         literal + "8,3\n3\n8\n"},
        {"map", Literal({"1", "-2", "3"}) + Set("s") + Method("s", "map", Get("Math") + "push.v -9.$abs\n", 1) + Set("r"),
         literal + "8,2,3\n3\n2,8\n"},
        {"filter", Literal({"0", "1", "2", "3"}) + Set("s") + Method("s", "filter", Get("Boolean"), 1) + Set("r"),
         literal + "8,2,3\n3\n2,8\n"},
        {"sort", Literal({"3", "1", "2"}) + Set("r") + Method("r", "sort", "", 0) + "popz.v\n",
         literal + "8,2,3\n3\n2,8\n"},
        {"reverse", Literal({"3", "2", "1"}) + Set("r") + Method("r", "reverse", "", 0) + "popz.v\n",
         literal + "8,2,3\n3\n2,8\n"},
    };
    const std::string check = ShowAttributes("r", "0") + Num("8") + Num("0") + Get("r") + "pop.v.v -10.$key\n" +
                              Method("r", "join", Str(","), 1) + kShow + Method("r", "reverse", "", 0) + "popz.v\n" +
                              Method("r", "shift", "", 0) + kShow + Method("r", "join", Str(","), 1) + kShow;
    testgames::BytecodeGameParts game;
    std::string body, expected;
    for (const auto& c : cases) {
        body += Str(c.made) + kShow + c.code + check;
        expected += c.made + std::string("\n") + c.shown;
    }
    EXPECT_EQ(RunBody(body, game), expected);
}

// Object.defineProperty with a descriptor that names attributes only (no
// value, get or set) changes those attributes of an existing property and keeps
// what it holds: a data property's value, an accessor's getter, an array's
// element. Making a read-only property writable that way is refused.
TEST(RunObjectModeGame, ADescriptorOfAttributesOnlyKeepsWhatThePropertyHolds)
{
    testgames::BytecodeGameParts game;
    // scr_four() gives 4.
    const int32_t four = game.code.AddFunction("gml_Script_scr_four", Num("4") + "ret.v");
    ASSERT_GE(four, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_four", static_cast<uint32_t>(four)}};
    const std::string body =
        // o = {}; o.k = 5; Object.defineProperty(o, "k", {enumerable: false}); Object.keys(o).length, o.k, attributes
        "call.i @@@NewObject@@ 0\n" + Set("o") + Num("5") + Get("o") + "pop.v.v -9.$k\n" +
        Define("o", "k", Num("0") + Str("enumerable"), 1) + Method("Object", "keys", Get("o"), 1) +
        "push.v -9.$length\n" + kShow + Get("o") + "push.v -9.$k\n" + kShow + ShowAttributes("o", "k") +
        // g = {}; Object.defineProperty(g, "v", {get: scr_four, configurable: true}), then {enumerable: true}
        "call.i @@@NewObject@@ 0\n" + Set("g") + Define("g", "v", Num("1") + Str("configurable") + ScriptRef(0) + Str("get"), 2) +
        Define("g", "v", Num("1") + Str("enumerable"), 1) + Method("Object", "keys", Get("g"), 1) + Set("names") +
        Method("names", "join", Str(","), 1) + kShow + Get("g") + "push.v -9.$v\n" + kShow +
        // a = [1, 2]; Object.defineProperty(a, "0", {enumerable: false}); a.join(",")
        Literal({"1", "2"}) + Set("a") + Define("a", "0", Num("0") + Str("enumerable"), 1) +
        Method("a", "join", Str(","), 1) + kShow +
        // f = {}; Object.defineProperty(f, "n", {value: 1}); try { ...(f, "n", {writable: true}) } catch; f.n
        "call.i @@@NewObject@@ 0\n" + Set("f") + Define("f", "n", Num("1") + Str("value"), 1) +
        CallInTry(game, Define("f", "n", Num("1") + Str("writable"), 1)) + Get("f") + "push.v -9.$n\n" + kShow +
        // u = {}; u.k = 5; Object.defineProperty(u, "k", {value: undefined}); u.m = 5; u.m = undefined; u.k, u.m
        "call.i @@@NewObject@@ 0\n" + Set("u") + Num("5") + Get("u") + "pop.v.v -9.$k\n" +
        Define("u", "k", kUndefined + Str("value"), 1) + Num("5") + Get("u") + "pop.v.v -9.$m\n" + kUndefined +
        Get("u") + "pop.v.v -9.$m\n" + Get("u") + "push.v -9.$k\n" + kShow + Get("u") + "push.v -9.$m\n" + kShow;
    EXPECT_EQ(RunBody(body, game), "0\n5\n1\n0\n1\nv\n4\n1,2\nTypeError\nNoMessage\n1\nundefined\nundefined\n");
}

// A descriptor changes the attributes it names on an existing property and
// keeps the others (a value alone keeps them all); a new property gets
// those it does not name off. Shown: o.k after o.k = 6, then o.k's writable,
// enumerable and configurable.
TEST(RunObjectModeGame, ADescriptorNamingSomeAttributesKeepsTheOthers)
{
    const std::string fresh = "call.i @@@NewObject@@ 0\n" + Set("o");
    const std::string assigned = fresh + Num("5") + Get("o") + "pop.v.v -9.$k\n";
    const struct {
        const char* form;
        std::string made;    // leaves o
        std::string fields;  // the descriptor's (value, name) pushes
        int n;
        const char* shown;
    } cases[] = {
        {"o.k = 5; {enumerable: false}", assigned, Num("0") + Str("enumerable"), 1, "6\n1\n0\n1\n"},
        {"o.k = 5; {configurable: false}", assigned, Num("0") + Str("configurable"), 1, "6\n1\n1\n0\n"},
        {"o.k = 5; {writable: false}", assigned, Num("0") + Str("writable"), 1, "5\n0\n1\n1\n"},
        {"o.k = 5; {value: 9}", assigned, Num("9") + Str("value"), 1, "6\n1\n1\n1\n"},
        {"{value: 5, writable: true}; {value: 9}", fresh + Define("o", "k", Num("1") + Str("writable") + Num("5") + Str("value"), 2),
         Num("9") + Str("value"), 1, "6\n1\n0\n0\n"},
        {"no k; {value: 9}", fresh, Num("9") + Str("value"), 1, "9\n0\n0\n0\n"},
        {"no k; {value: 9, enumerable: true}", fresh, Num("1") + Str("enumerable") + Num("9") + Str("value"), 2,
         "9\n0\n1\n0\n"},
    };
    testgames::BytecodeGameParts game;
    std::string body, expected;
    for (const auto& c : cases) {
        body += Str(c.form) + kShow + c.made + Define("o", "k", c.fields, c.n) + Num("6") + Get("o") +
                "pop.v.v -9.$k\n" + Get("o") + "push.v -9.$k\n" + kShow + ShowAttributes("o", "k");
        expected += c.form + std::string("\n") + c.shown;
    }
    EXPECT_EQ(RunBody(body, game), expected);
}

// Object.freeze and Object.seal close an object whose properties include
// accessors: accessors become non-configurable and keep calling their
// functions, frozen data properties become read-only, and the game goes on.
// An object-mode instance, whose built-in variables are accessor members,
// freezes the same way.
TEST(RunObjectModeGame, FreezeAndSealCloseObjectsWithAccessors)
{
    testgames::BytecodeGameParts game;
    // scr_four() gives 4; scr_store(v) sets global.stored.
    AddScripts(game, {{"scr_four", Num("4") + "ret.v"}, {"scr_store", "push.v self.@argument0\n" + Set("stored")}});
    // stored = 0; g = {n: 1};
    // Object.defineProperty(g, "v", {get: scr_four, set: scr_store, configurable: true, enumerable: true})
    const std::string made = Num("0") + Set("stored") + Num("1") + Str("n") + "call.i @@@NewObject@@ 2\n" + Set("g") +
                             Define("g", "v",
                                    Num("1") + Str("enumerable") + Num("1") + Str("configurable") + ScriptRef(1) +
                                        Str("set") + ScriptRef(0) + Str("get"),
                                    4);
    // Object.isFrozen(g), Object.isSealed(g); g.v = 8, stored, g.v; g.n = 2, g.n;
    // v's enumerable and configurable; n's writable, enumerable and configurable
    const std::string check = Method("Object", "isFrozen", Get("g"), 1) + kShow +
                              Method("Object", "isSealed", Get("g"), 1) + kShow + Num("8") + Get("g") +
                              "pop.v.v -9.$v\n" + Get("stored") + kShow + Get("g") + "push.v -9.$v\n" + kShow +
                              Num("2") + Get("g") + "pop.v.v -9.$n\n" + Get("g") + "push.v -9.$n\n" + kShow +
                              ShowAttributes("g", "v", {"enumerable", "configurable"}) + ShowAttributes("g", "n");
    // me = self; a = 1; Object.freeze(me); Object.isFrozen(me); me.a = 2, a;
    // me.x = 7, x; x's configurable
    const std::string instance =
        "call.i @@@This@@ 0\n" + Set("me") + Num("1") + "pop.v.v self.$a\n" +
        Method("Object", "freeze", Get("me"), 1) + "popz.v\n" + Method("Object", "isFrozen", Get("me"), 1) + kShow +
        Num("2") + Get("me") + "pop.v.v -9.$a\npush.v self.$a\n" + kShow + Num("7") + Get("me") +
        "pop.v.v -9.$x\npush.v self.@x\n" + kShow +
        Method("Object", "getOwnPropertyDescriptor", Str("x") + Get("me"), 2) + "push.v -9.$configurable\n" + kShow;
    const std::string body = made + Method("Object", "freeze", Get("g"), 1) + "popz.v\n" + check + made +
                             Method("Object", "seal", Get("g"), 1) + "popz.v\n" + check + instance;
    const std::string frozen = "1\n1\n8\n4\n1\n" "1\n0\n" "0\n1\n0\n";
    const std::string sealed = "0\n1\n8\n4\n2\n" "1\n0\n" "1\n1\n0\n";
    EXPECT_EQ(RunBody(body, game), frozen + sealed + "1\n1\n7\n0\n");
}

// A game keeps an instance in a global, an array or an object member and
// reads it after the instance is gone: at once when the game ends, and after
// a room restart destroyed it. The record lives while the game can reach it;
// the collector frees it once nothing does, and no step of the game's end
// reads freed memory.
TEST(RunObjectModeGame, AnInstanceKeptByTheGameOutlivesItsRoom)
{
    const std::string self = "call.i @@@This@@ 0\n";
    const struct {
        const char* where;
        std::string keep;  // keeps self
        std::string read;  // leaves what was kept on the stack
    } kept[] = {
        {"global", self + Set("me"), Get("me")},
        {"array", self + "call.i @@@NewArray@@ 1\n" + Set("list"), Num("0") + Get("list") + "push.v -10.$key\n"},
        {"member", self + Str("i") + "call.i @@@NewObject@@ 2\n" + Set("holder"), Get("holder") + "push.v -9.$i\n"},
    };
    const std::string show = "push.v -9.$a\n" + kShow;
    const std::string end = Str("end") + kShow + "call.i @game_end 0\npopz.v\n";
    for (const auto& k : kept) {
        for (const bool restart : {false, true}) {
            testgames::BytecodeGameParts game;
            game.initialisers = {game.code.Add("gml_GlobalScript_init", Num("0") + Set("visit"))};
            // visit += 1; on the first visit a = 5 and the instance is kept; then
            // either the game ends or the room restarts and the next visit ends it.
            const std::string first = Str("begin") + kShow + Num("5") + "pop.v.v self.$a\n" + k.keep + k.read + show +
                                      (restart ? "call.i @room_restart 0\npopz.v\n" : end);
            const std::string code = Get("visit") + Num("1") + "add.v.v\n" + Set("visit") + Get("visit") + Num("1") +
                                     "set.v.v eq\nbf later\n" + first + "b done\nlater:\n" + k.read + show + end +
                                     "done:\n";
            const GameEnd ran = RunCreate(code, game);
            EXPECT_EQ(ran.run.exitCode, 0) << k.where << " " << restart << "\n" << ran.run.Describe() << ran.log;
            const size_t begin = ran.log.find("begin\n"), stop = ran.log.find("end\n", begin);
            const bool marked = begin != std::string::npos && stop != std::string::npos;
            EXPECT_EQ(marked ? ran.log.substr(begin, stop + 4 - begin) : ran.log,
                      restart ? "begin\n5\n5\nend\n" : "begin\n5\nend\n")
                << k.where << " " << restart << "\n" << ran.run.Describe();
        }
    }
}

// Object.defineProperty with get or set alone on a configurable accessor
// replaces that function and keeps the other and the attributes; undefined
// removes it. A non-configurable accessor takes its own functions again but
// refuses others with a TypeError and keeps them.
TEST(RunObjectModeGame, RedefiningAnAccessorReplacesOnlyTheFunctionsNamed)
{
    testgames::BytecodeGameParts game;
    // scr_four() gives 4, scr_five() 5; scr_store(v) sets global.stored.
    AddScripts(game, {{"scr_four", Num("4") + "ret.v"},
                      {"scr_five", Num("5") + "ret.v"},
                      {"scr_store", "push.v self.@argument0\n" + Set("stored")}});
    // g.v = value, then stored and g.v
    const auto write = [](const std::string& value) {
        return value + Get("g") + "pop.v.v -9.$v\n" + Get("stored") + kShow + Get("g") + "push.v -9.$v\n" + kShow;
    };
    const std::string body =
        // four = scr_four; five = scr_five; store = scr_store; stored = 0
        ScriptRef(0) + Set("four") + ScriptRef(1) + Set("five") + ScriptRef(2) + Set("store") + Num("0") +
        Set("stored") +
        // g = {}; Object.defineProperty(g, "v", {get: four, set: store, configurable: true})
        "call.i @@@NewObject@@ 0\n" + Set("g") +
        Define("g", "v", Num("1") + Str("configurable") + Get("store") + Str("set") + Get("four") + Str("get"), 3) +
        // {get: five}: g.v = 3
        Define("g", "v", Get("five") + Str("get"), 1) + write(Num("3")) +
        // {set: undefined}: g.v = 9 calls nothing
        Define("g", "v", kUndefined + Str("set"), 1) + write(Num("9")) +
        // {set: store} again, then {get: undefined}: g.v = 6
        Define("g", "v", Get("store") + Str("set"), 1) + Define("g", "v", kUndefined + Str("get"), 1) +
        write(Num("6")) + ShowAttributes("g", "v", {"enumerable", "configurable"}) +
        // h = {}; Object.defineProperty(h, "v", {get: four}); then {get: four} again, {get: five}, {set: store}
        "call.i @@@NewObject@@ 0\n" + Set("h") + Define("h", "v", Get("four") + Str("get"), 1) +
        CallInTry(game, Define("h", "v", Get("four") + Str("get"), 1) + Str("same taken") + kShow) +
        CallInTry(game, Define("h", "v", Get("five") + Str("get"), 1)) +
        CallInTry(game, Define("h", "v", Get("store") + Str("set"), 1)) + Get("h") + "push.v -9.$v\n" + kShow;
    EXPECT_EQ(RunBody(body, game),
              "3\n5\n" "3\n5\n" "6\nundefined\n" "0\n1\n"
              "same taken\nTypeError\nNoMessage\nTypeError\nNoMessage\n4\n");
}

// Object.defineProperty turns a configurable data property into an accessor
// and an accessor into a data property: the property then holds only what
// the descriptor names (no value; no getter or setter, a value left out
// undefined) and keeps its enumerable and configurable unless named, with
// writable off unless named. A non-configurable property refuses either
// change with a TypeError and keeps what it was, and so does an array's
// element an accessor; the game goes on.
TEST(RunObjectModeGame, DefinePropertyConvertsBetweenDataAndAccessor)
{
    testgames::BytecodeGameParts game;
    // scr_four() gives 4; scr_store(v) sets global.stored.
    AddScripts(game, {{"scr_four", Num("4") + "ret.v"}, {"scr_store", "push.v self.@argument0\n" + Set("stored")}});
    const std::string fresh = "call.i @@@NewObject@@ 0\n";
    // name.k = value, then name.k shown
    const auto write = [](const std::string& name, const std::string& value) {
        return value + Get(name) + "pop.v.v -9.$k\n" + Get(name) + "push.v -9.$k\n" + kShow;
    };
    const std::string body =
        ScriptRef(0) + Set("four") + ScriptRef(1) + Set("store") + Num("0") + Set("stored") +
        // o = {}; o.k = 5; {get: four}: o.k = 9 keeps 4; no value, enumerable and configurable kept
        fresh + Set("o") + Num("5") + Get("o") + "pop.v.v -9.$k\n" + Define("o", "k", Get("four") + Str("get"), 1) +
        write("o", Num("9")) + ShowAttributes("o", "k", {"value", "enumerable", "configurable"}) +
        // s = {}; s.k = 5; {set: store, configurable: false}: s.k = 6 reaches the setter, s.k reads undefined
        fresh + Set("s") + Num("5") + Get("s") + "pop.v.v -9.$k\n" +
        Define("s", "k", Num("0") + Str("configurable") + Get("store") + Str("set"), 2) + write("s", Num("6")) +
        Get("stored") + kShow + ShowAttributes("s", "k", {"enumerable", "configurable"}) +
        // g = {}; {get: four, configurable: true}, then {value: 7}: read-only, not enumerable, configurable
        fresh + Set("g") + Define("g", "k", Num("1") + Str("configurable") + Get("four") + Str("get"), 2) +
        Define("g", "k", Num("7") + Str("value"), 1) + write("g", Num("8")) + ShowAttributes("g", "k") +
        // w = {}; {get: four, set: store, configurable: true, enumerable: true}, then {writable: true}:
        // undefined, then w.k = 3 stores 3 and calls no setter
        fresh + Set("w") +
        Define("w", "k",
               Num("1") + Str("enumerable") + Num("1") + Str("configurable") + Get("store") + Str("set") + Get("four") +
                   Str("get"),
               4) +
        Define("w", "k", Num("1") + Str("writable"), 1) + Get("w") + "push.v -9.$k\n" + kShow + write("w", Num("3")) +
        Get("stored") + kShow + ShowAttributes("w", "k") +
        // n = {}; {value: 1}, then {get: four} refused; h = {}; {get: four}, then {value: 2} and {writable: false} refused
        fresh + Set("n") + Define("n", "k", Num("1") + Str("value"), 1) +
        CallInTry(game, Define("n", "k", Get("four") + Str("get"), 1)) + Get("n") + "push.v -9.$k\n" + kShow +
        fresh + Set("h") + Define("h", "k", Get("four") + Str("get"), 1) +
        CallInTry(game, Define("h", "k", Num("2") + Str("value"), 1)) +
        CallInTry(game, Define("h", "k", Num("0") + Str("writable"), 1)) + Get("h") + "push.v -9.$k\n" + kShow +
        // a = [1, 2]; an element, which holds data only, refuses {get: four}
        Literal({"1", "2"}) + Set("a") + CallInTry(game, Define("a", "0", Get("four") + Str("get"), 1)) +
        Method("a", "join", Str(","), 1) + kShow;
    EXPECT_EQ(RunBody(body, game), "4\nundefined\n1\n1\n"
                                   "undefined\n6\n1\n0\n"
                                   "7\n0\n0\n1\n"
                                   "undefined\n3\n6\n1\n1\n1\n"
                                   "TypeError\nNoMessage\n1\n"
                                   "TypeError\nNoMessage\nTypeError\nNoMessage\n4\n"
                                   "TypeError\nNoMessage\n1,2\n");
}

// An exception that nothing catches is a fatal error of the game: its text
// is reported and the process ends with exit code 1.
TEST(RunObjectModeGame, AnExceptionNothingCatchesEndsTheProcessWithExitCode1)
{
    const struct {
        const char* form;
        std::string code;
        const char* reported;
    } cases[] = {
        {"throw in an event", Str("boom") + "call.i @@@throw@@ 1\npopz.v\n", "boom"},
        {"throw in a script", "call.i @scr_throw 0\npopz.v\n", "deep"},
        {"TypeError of a built-in", Method("Object", "create", Num("5"), 1) + "popz.v\n", "TypeError: NoMessage"},
    };
    for (const auto& c : cases) {
        testgames::BytecodeGameParts game;
        const int32_t thrower = game.code.AddFunction("gml_Script_scr_throw", Str("deep") + "call.i @@@throw@@ 1\npopz.v\n");
        ASSERT_GE(thrower, 0) << game.code.Error();
        game.scripts = {gamedata::Script{"scr_throw", static_cast<uint32_t>(thrower)}};
        const GameEnd ran = RunCreate(c.code + Str("not reached") + kShow + "call.i @game_end 0\npopz.v", game);
        EXPECT_EQ(ran.run.exitCode, 1) << c.form << "\n" << ran.run.Describe() << ran.log;
        EXPECT_NE(ran.log.find(std::string("Unable to find a handler for exception ") + c.reported), std::string::npos)
            << c.form << "\n" << ran.log;
        EXPECT_EQ(ran.log.find("not reached"), std::string::npos) << c.form << "\n" << ran.log;
    }
}

// variable_instance_get_names lists the instance's own variables and never
// the built-in ones, which an instance of an object-mode game carries as
// members: the same names in either mode.
TEST(RunObjectModeGame, VariableInstanceGetNamesListsNoBuiltInVariable)
{
    for (const bool objectMode : {false, true}) {
        testgames::BytecodeGameParts game;
        // a = 1; b = "t"; x = 5; variable_instance_get_names(id)
        const std::string body = Num("1") + "pop.v.v self.$a\n" + Str("t") + "pop.v.v self.$b\n" + Num("5") +
                                 "pop.v.v self.@x\npush.v self.@id\ncall.i @variable_instance_get_names 1\n" + kShow;
        EXPECT_EQ(RunBody(body, game, objectMode), "{ { a,b },  }\n") << "object mode " << objectMode;
    }
}

}  // namespace QS_FILE_ID
