// Arrays closed by Object.preventExtensions, Object.seal and Object.freeze,
// and open ones, against every road that changes their elements, as
// object-mode game files run by the real runner. Each cell makes a fresh
// array of one shape (plain, with holes, with a deleted element, with a
// read-only element, with one that is not configurable), closes it, runs one
// mutator inside try/catch and prints what it then sees: the error's name
// (or "ok", or delete's answer), the length, the sorted Object.keys, and for
// indices 0 to 4 the element where `in` finds one ("_" where it does not,
// "." where it finds one reading undefined), plus member m where `in` finds
// it.
//
// What each cell expects: a frozen array never changes; a sealed array keeps
// every element (values may change, nothing is added or removed); a
// non-extensible array gains no element. The generic methods refuse as their
// standard algorithms do: a TypeError where they put or delete with the
// throw flag (shift, splice, reverse), a silent refusal where they do not
// (push, pop); unshift and sort refuse with a TypeError too. Stores, deletes
// and length stores of game code refuse silently (delete answers false);
// Object.defineProperty and Object.defineProperties raise a TypeError. No
// refusal leaves anything half done: the array is then as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
using namespace objectcode;
using testgames::BytecodeGameParts;

std::string Str(const std::string& value) { return Call("string", {value}); }
// out += text, where text is code that pushes a string.
std::string Note(const std::string& text) { return Put("out", Var("out") + text + "add.v.v\n"); }

const std::string kUnhook = "call.i @@@try_unhook@@ 0\npopz.v\n";
std::string AddScript(BytecodeGameParts& game, const std::string& code)
{
    const std::string name = "scr_cell" + std::to_string(game.scripts.size());
    const int32_t entry = game.code.AddFunction("gml_Script_" + name, code);
    EXPECT_GE(entry, 0) << code << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return "call.i @" + name + " 0\npopz.v\n";
}
// try { code } catch (e) { out += e.name }, as a script of its own: the
// catch block starts at byte 8, after the function's exit and the jump over
// the block. code notes its own outcome when it ends normally.
std::string Tried(BytecodeGameParts& game, const std::string& code)
{
    return AddScript(game, "b start\ncatch:\n" + Put("caught", "") + kUnhook + Note(Member(Var("caught"), "name")) +
                               "call.i @@@finish_catch@@ 0\npopz.v\nb after\nstart:\n" +
                               gamecode::Do("@@try_hook@@", {Number(8), Number(-1)}) + code + kUnhook + "after:\n");
}
// Appends what the game sees of array a: " len=<length> keys=<sorted keys>
// cells=<c0..c4>" and " m=<a.m>" when `"m" in a`; a cell is the element's
// text, "_" when `in` does not find it, "." when it reads undefined.
std::string ShowScript(BytecodeGameParts& game)
{
    const std::string a = Var("a");
    std::string code = Note(Text(" len=") + Str(Member(a, "length")) + "add.v.v\n" + Text(" keys=") + "add.v.v\n" +
                            Join(Method(ObjectFn("keys", {a}), "sort", {})) + "add.v.v\n" +
                            Text(" cells=") + "add.v.v\n");
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        code += Number(i) + a + "set.v.v 11\nbf hole" + n + "\n" + Call("@@typeof@@", {ByKey(a, Number(i))}) +
                Text("undefined") + "set.v.v eq\nbt gone" + n + "\n" + Note(Str(ByKey(a, Number(i)))) + "b next" + n +
                "\ngone" + n + ":\n" + Note(Text(".")) + "b next" + n + "\nhole" + n + ":\n" + Note(Text("_")) +
                "next" + n + ":\n";
    }
    code += Text("m") + a + "set.v.v 11\nbf nom\n" + Note(Text(" m=") + Str(Member(a, "m")) + "add.v.v\n") + "nom:\n";
    return AddScript(game, code);
}

// The mutators; each ends by noting "ok", or delete's answer. With
// borrowed, the array methods are called as Array.prototype's methods on a
// (an object that has none of its own): [].push.call(a, 9).
struct Mutator {
    const char* name;
    std::string code;
};
std::vector<Mutator> Mutators(bool borrowed)
{
    const std::string a = Var("a");
    const std::string ok = Note(Text("ok"));
    const auto call = [&](const std::string& name, const std::vector<std::string>& arguments) {
        return Drop(borrowed ? Apply(Member(Numbers({}), name), a, arguments) : Method(a, name, arguments)) + ok;
    };
    const auto remove = [&](int index) {
        const std::string n = std::to_string(index);
        return Number(index) + a + "pop.v.del -10.$key\nconv.v.b\nbf refused" + n + "\n" + Note(Text("true")) +
               "b deleted" + n + "\nrefused" + n + ":\n" + Note(Text("false")) + "deleted" + n + ":\n";
    };
    return {
        {"nothing", ok},
        {"push(9)", call("push", {Number(9)})},
        {"pop()", call("pop", {})},
        {"shift()", call("shift", {})},
        {"unshift(u)", call("unshift", {Text("u")})},
        {"splice(0,1)", call("splice", {Number(0), Number(1)})},
        {"splice(1,1,x)", call("splice", {Number(1), Number(1), Text("x")})},
        {"reverse()", call("reverse", {})},
        {"sort()", call("sort", {})},
        {"length=1", SetMember(a, "length", Number(1)) + ok},
        {"a[0]=9", SetByKey(a, Number(0), Number(9)) + ok},
        {"a[3]=9", SetByKey(a, Number(3), Number(9)) + ok},
        {"a.m=9", SetMember(a, "m", Number(9)) + ok},
        {"delete a[0]", remove(0)},
        {"delete a[2]", remove(2)},
        {"defineProperty 0 {value:7}",
         Drop(ObjectFn("defineProperty", {a, Text("0"), Obj({{"value", Number(7)}})})) + ok},
        {"defineProperty 3 {value:7, all on}",
         Drop(ObjectFn("defineProperty",
                       {a, Text("3"), Obj({{"value", Number(7)}, {"writable", Number(1)}, {"enumerable", Number(1)},
                                           {"configurable", Number(1)}})})) +
             ok},
        {"defineProperties {1:{value:7}}",
         Drop(ObjectFn("defineProperties", {a, Obj({{"1", Obj({{"value", Number(7)}})}})})) + ok},
    };
}

const std::vector<std::pair<const char*, std::string>> kStates = {
    {"open", ""},
    {"non-extensible", Drop(ObjectFn("preventExtensions", {Var("a")}))},
    {"sealed", Drop(ObjectFn("seal", {Var("a")}))},
    {"frozen", Drop(ObjectFn("freeze", {Var("a")}))},
};

// A cell's expectation: "=" (ok, the array as made), "T=" (TypeError, as
// made), "f=" (delete answers false, as made), or "<outcome> <length>
// <cells>" where cells are the five characters shown for indices 0 to 4 ("."
// a deleted element, or a hole a method moved, which is never listed), then
// "k=<keys>" when the keys are not the indices holding a value, and "m" when
// member m holds 9. " | " separates outcomes that are equally right.
struct Shape {
    const char* name;
    std::string make;     // leaves the array in global a
    std::string base;     // what it holds as made: "<length> <cells>"
    std::map<std::string, std::vector<std::string>> rows;  // state -> one expectation per mutator
    bool borrowed = false;  // a holds no array methods: they are called through Array.prototype
};

std::string Expected(const std::string& cell, const std::string& base)
{
    std::vector<std::string> words;
    size_t at = 0;
    const std::string text = cell == "=" ? "ok " + base : cell == "T=" ? "TypeError " + base
                                                       : cell == "f=" ? "false " + base
                                                                      : cell;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() < 3) return "<bad expectation " + cell + ">";
    const std::string& cells = words[2];
    std::string keys;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != '_' && cells[i] != '.') keys += (keys.empty() ? "" : ",") + std::to_string(i);
    bool member = false;
    for (size_t i = 3; i < words.size(); ++i) {
        if (words[i].rfind("k=", 0) == 0) keys = words[i].substr(2);
        if (words[i] == "m") member = true;
    }
    if (member) keys += keys.empty() ? "m" : ",m";
    return words[0] + " len=" + words[1] + " keys=" + keys + " cells=" + cells + (member ? " m=9" : "");
}

// A deleted element shows as "." where `in` finds it and as "_" where it does
// not: which of the two is left open, so "." expects either.
bool Matches(const std::string& expected, const std::string& seen)
{
    if (expected.size() != seen.size()) return false;
    for (size_t i = 0; i < seen.size(); ++i)
        if (expected[i] != seen[i] && !(expected[i] == '.' && seen[i] == '_')) return false;
    return true;
}

// Runs every cell of a shape in one game, one line "<state> / <mutator>:
// <seen>" each, and names every cell that saw something else.
void RunTable(const Shape& shape)
{
    BytecodeGameParts game;
    const std::vector<Mutator> mutators = Mutators(shape.borrowed);
    const std::string show = ShowScript(game);
    // Global keep_arguments: a function that leaves its arguments object in global a.
    const int32_t arguments = game.code.AddFunction("gml_Script_scr_arguments", Put("a", "push.v local.100000\n"), 1);
    ASSERT_GE(arguments, 0) << game.code.Error();
    game.scripts.push_back(gamedata::Script{"scr_arguments", static_cast<uint32_t>(arguments)});
    std::string body = Put("keep_arguments", Number(100000.0 + static_cast<double>(game.scripts.size() - 1)) +
                                                  "call.i @@@script_ref@@ 1\n");
    std::vector<std::pair<std::string, std::string>> cells;  // name, expectation
    for (const auto& [state, close] : kStates) {
        const auto row = shape.rows.find(state);
        ASSERT_TRUE(row != shape.rows.end() && row->second.size() == mutators.size()) << shape.name << " " << state;
        for (size_t m = 0; m < mutators.size(); ++m) {
            const std::string name = std::string(state) + " / " + mutators[m].name;
            cells.emplace_back(name, row->second[m]);
            body += shape.make + close + Put("out", Text("")) + Tried(game, mutators[m].code) + show +
                    Text(name + ": ") + Var("out") + "add.v.v\n" + kShow;
        }
    }
    const std::map<std::string, std::string> seen = testgames::RunCells(game, body);
    std::string wrong;
    for (const auto& [name, cell] : cells) {
        const auto found = seen.find(name);
        const std::string got = found == seen.end() ? "<no line>" : found->second;
        std::vector<std::string> allowed;
        std::string rest = cell;
        for (size_t bar; (bar = rest.find(" | ")) != std::string::npos; rest = rest.substr(bar + 3))
            allowed.push_back(Expected(rest.substr(0, bar), shape.base));
        allowed.push_back(Expected(rest, shape.base));
        bool match = false;
        for (const std::string& text : allowed) match = match || Matches(text, got);
        if (!match) {
            wrong += "\n  " + std::string(shape.name) + ", " + name + ": expected " + allowed.front();
            for (size_t i = 1; i < allowed.size(); ++i) wrong += " or " + allowed[i];
            wrong += "; seen " + got;
        }
    }
    EXPECT_TRUE(wrong.empty()) << "cells that differ:" << wrong;
}

const std::string kArray = Put("a", Numbers({3, 1, 2}));
std::string DefineAttribute(const char* index, const char* attribute)
{
    return Drop(ObjectFn("defineProperty", {Var("a"), Text(index), Obj({{attribute, Number(0)}})}));
}
}  // namespace

// Columns, in every row: nothing, push(9), pop(), shift(), unshift(u),
// splice(0,1), splice(1,1,x), reverse(), sort(), length=1, a[0]=9, a[3]=9,
// a.m=9, delete a[0], delete a[2], defineProperty 0 {value:7},
// defineProperty 3 {value:7, all on}, defineProperties {1:{value:7}}.

// [3, 1, 2]
TEST(RunClosedArrays, PlainArray)
{
    RunTable({"plain [3,1,2]", kArray, "3 312__",
              {{"open",
                {"=", "ok 4 3129_", "ok 2 31___", "ok 2 12___", "ok 4 u312_", "ok 2 12___", "ok 3 3x2__", "ok 3 213__",
                 "ok 3 123__", "ok 1 3____", "ok 3 912__", "ok 4 3129_", "ok 3 312__ m", "true 3 .12__",
                 "true 3 31.__", "ok 3 712__", "ok 4 3127_", "ok 3 372__"}},
               {"non-extensible",
                {"=", "=", "ok 2 31___", "ok 2 12___", "T=", "ok 2 12___", "ok 3 3x2__", "ok 3 213__", "ok 3 123__",
                 "ok 1 3____", "ok 3 912__", "=", "=", "true 3 .12__", "true 3 31.__", "ok 3 712__", "T=",
                 "ok 3 372__"}},
               {"sealed",
                {"=", "=", "=", "T=", "T=", "T=", "ok 3 3x2__", "ok 3 213__", "ok 3 123__", "=", "ok 3 912__", "=",
                 "=", "f=", "f=", "ok 3 712__", "T=", "ok 3 372__"}},
               {"frozen",
                {"=", "=", "=", "T=", "T=", "T=", "T=", "T=", "T=", "=", "=", "=", "=", "f=", "f=", "T=", "T=",
                 "T="}}}});
}

// Array(4) with 3 at 0 and 1 at 2: holes at 1 and 3. Sealed, its length
// still falls over the trailing hole; a length store that stops at the first
// element it may not delete leaves that length or, done whole or not at all,
// the old one.
TEST(RunClosedArrays, ArrayWithHoles)
{
    const std::string a = Var("a");
    RunTable({"holes [3,,1,,]",
              Put("a", Apply(Var("Array"), Var("Array"), {Number(4)})) + SetByKey(a, Number(0), Number(3)) +
                  SetByKey(a, Number(2), Number(1)),
              "4 3_1__",
              {{"open",
                {"=", "ok 5 3_1_9", "ok 3 3_1__", "ok 3 .1.__", "ok 5 u3.1.", "ok 3 .1.__", "ok 4 3x1__",
                 "ok 4 .1.3_", "ok 4 13.._", "ok 1 3____", "ok 4 9_1__", "ok 4 3_19_", "ok 4 3_1__ m",
                 "true 4 ._1__", "true 4 3_.__", "ok 4 7_1__", "ok 4 3_17_", "ok 4 371__ k=0,2"}},
               {"non-extensible",
                {"=", "=", "ok 3 3_1__", "T=", "T=", "T=", "T=", "T=", "T=", "ok 1 3____", "ok 4 9_1__", "=", "=",
                 "true 4 ._1__", "true 4 3_.__", "ok 4 7_1__", "T=", "T="}},
               {"sealed",
                {"=", "=", "ok 3 3_1__", "T=", "T=", "T=", "T=", "T=", "T=", "ok 3 3_1__ | =", "ok 4 9_1__", "=",
                 "=", "f=", "f=", "ok 4 7_1__", "T=", "T="}},
               {"frozen",
                {"=", "=", "=", "T=", "T=", "T=", "T=", "T=", "T=", "=", "=", "=", "=", "f=", "f=", "T=", "T=",
                 "T="}}}});
}

// [3, 1, 2] with element 1 deleted before it is closed. A deleted element
// reads undefined, unlisted, and stays writable and configurable until the
// array is closed; whether a non-extensible or sealed array then takes a
// store into it (an element it had) or refuses it (a new one) is left open,
// so those cells take either.
TEST(RunClosedArrays, ArrayWithADeletedElement)
{
    RunTable({"deleted [3,,2]", kArray + Drop(Number(1) + Var("a") + "pop.v.del -10.$key\n"), "3 3.2__",
              {{"open",
                {"=", "ok 4 3.29_", "ok 2 3.___", "ok 2 .2___", "ok 4 u3.2_", "ok 2 .2___", "ok 3 3x2__",
                 "ok 3 2.3__", "ok 3 23.__", "ok 1 3____", "ok 3 9.2__", "ok 4 3.29_", "ok 3 3.2__ m",
                 "true 3 ..2__", "true 3 3..__", "ok 3 7.2__", "ok 4 3.27_", "ok 3 372__ k=0,2"}},
               {"non-extensible",
                {"=", "=", "ok 2 3.___", "T= | ok 2 .2___", "T=", "T= | ok 2 .2___", "T= | ok 3 3x2__",
                 "ok 3 2.3__", "T= | ok 3 23.__", "ok 1 3____", "ok 3 9.2__", "=", "=", "true 3 ..2__",
                 "true 3 3..__", "ok 3 7.2__", "T=", "T= | ok 3 372__ k=0,2"}},
               {"sealed",
                {"=", "=", "=", "T=", "T=", "T=", "T= | ok 3 3x2__", "ok 3 2.3__", "T=", "=", "ok 3 9.2__", "=", "=",
                 "f=", "f=", "ok 3 7.2__", "T=", "T= | ok 3 372__ k=0,2"}},
               {"frozen",
                {"=", "=", "=", "T=", "T=", "T=", "T=", "T=", "T=", "=", "=", "=", "=", "f=", "f=", "T=", "T=",
                 "T="}}}});
}

// [3, 1, 2] with element 0 made read-only (still configurable) before it is
// closed: every road that would write element 0 refuses.
TEST(RunClosedArrays, ArrayWithAReadOnlyElement)
{
    RunTable({"read-only 0 [3,1,2]", kArray + DefineAttribute("0", "writable"), "3 312__",
              {{"open",
                {"=", "ok 4 3129_", "ok 2 31___", "T=", "T=", "T=", "ok 3 3x2__", "T=", "T=", "ok 1 3____", "=",
                 "ok 4 3129_", "ok 3 312__ m", "true 3 .12__", "true 3 31.__", "ok 3 712__", "ok 4 3127_",
                 "ok 3 372__"}},
               {"non-extensible",
                {"=", "=", "ok 2 31___", "T=", "T=", "T=", "ok 3 3x2__", "T=", "T=", "ok 1 3____", "=", "=", "=",
                 "true 3 .12__", "true 3 31.__", "ok 3 712__", "T=", "ok 3 372__"}},
               {"sealed",
                {"=", "=", "=", "T=", "T=", "T=", "ok 3 3x2__", "T=", "T=", "=", "=", "=", "=", "f=", "f=", "T=", "T=",
                 "ok 3 372__"}},
               {"frozen",
                {"=", "=", "=", "T=", "T=", "T=", "T=", "T=", "T=", "=", "=", "=", "=", "f=", "f=", "T=", "T=",
                 "T="}}}});
}

// [3, 1, 2] with element 2 made not configurable (still writable) before it
// is closed: every road that would remove element 2 refuses.
TEST(RunClosedArrays, ArrayWithANonConfigurableElement)
{
    RunTable({"fixed 2 [3,1,2]", kArray + DefineAttribute("2", "configurable"), "3 312__",
              {{"open",
                {"=", "ok 4 3129_", "=", "T=", "ok 4 u312_", "T=", "ok 3 3x2__", "ok 3 213__", "ok 3 123__", "=",
                 "ok 3 912__", "ok 4 3129_", "ok 3 312__ m", "true 3 .12__", "f=", "ok 3 712__", "ok 4 3127_",
                 "ok 3 372__"}},
               {"non-extensible",
                {"=", "=", "=", "T=", "T=", "T=", "ok 3 3x2__", "ok 3 213__", "ok 3 123__", "=", "ok 3 912__", "=",
                 "=", "true 3 .12__", "f=", "ok 3 712__", "T=", "ok 3 372__"}},
               {"sealed",
                {"=", "=", "=", "T=", "T=", "T=", "ok 3 3x2__", "ok 3 213__", "ok 3 123__", "=", "ok 3 912__", "=",
                 "=", "f=", "f=", "ok 3 712__", "T=", "ok 3 372__"}},
               {"frozen",
                {"=", "=", "=", "T=", "T=", "T=", "T=", "T=", "T=", "=", "=", "=", "=", "f=", "f=", "T=", "T=",
                 "T="}}}});
}

// The arguments object of a call with 3, 1 and 2, its array methods called
// through Array.prototype: its elements close with it as an array's do, and
// every road meets the refusals an array closed the same way meets, a
// refused method changing nothing. Its "length" is an ordinary property of
// its own, as its own elements are: a length store changes no element, and
// an element stored past the end leaves the length as it was. pop, shift
// and splice delete the element they take off the end, and a deleted
// element of an arguments object is found by `in` ("." takes either).
TEST(RunClosedArrays, ArgumentsObject)
{
    const std::string keep = Var("keep_arguments");
    RunTable({"arguments (3,1,2)", Drop(Apply(keep, keep, {Number(3), Number(1), Number(2)})), "3 312__",
              {{"open",
                {"=", "ok 4 3129_", "ok 2 31.__", "ok 2 12.__", "ok 4 u312_", "ok 2 12.__", "ok 3 3x2__", "ok 3 213__",
                 "ok 3 123__", "ok 1 312__", "ok 3 912__", "ok 3 3129_", "ok 3 312__ m", "true 3 .12__",
                 "true 3 31.__", "ok 3 712__", "ok 3 3127_", "ok 3 372__"}},
               {"non-extensible",
                {"=", "=", "ok 2 31.__", "ok 2 12.__", "T=", "ok 2 12.__", "ok 3 3x2__", "ok 3 213__", "ok 3 123__",
                 "ok 1 312__", "ok 3 912__", "=", "=", "true 3 .12__", "true 3 31.__", "ok 3 712__", "T=",
                 "ok 3 372__"}},
               {"sealed",
                {"=", "=", "=", "T=", "T=", "T=", "ok 3 3x2__", "ok 3 213__", "ok 3 123__", "ok 1 312__", "ok 3 912__",
                 "=", "=", "f=", "f=", "ok 3 712__", "T=", "ok 3 372__"}},
               {"frozen",
                {"=", "=", "=", "T=", "T=", "T=", "T=", "T=", "T=", "=", "=", "=", "=", "f=", "f=", "T=", "T=",
                 "T="}}},
              true});
}

}  // namespace QS_FILE_ID
