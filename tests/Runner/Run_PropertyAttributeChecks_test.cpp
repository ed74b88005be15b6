// Property attributes of object-mode game files run by the real runner:
// descriptors defined, read back, frozen and sealed on plain objects,
// arrays, function objects and built-in prototypes, and what stores,
// deletes and enumeration then do. Each case of a table prints one line of
// what its game observes; the test compares it with what the case expects.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// Each helper here returns bytecode text that leaves one variant on the stack, so larger snippets
// are built by joining strings. The number is pasted in as written, which is why "-1.5" works, and
// conv.d.v turns the typed literal into a variant.
std::string Num(const std::string& n) { return "push.d " + n + "\nconv.d.v\n"; }
// The text goes between the quotes unescaped, so it must not hold a quote or anything else the
// assembler would read differently.
std::string Str(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
std::string Get(const std::string& name) { return "push.v global.$" + name + "\n"; }
std::string Put(const std::string& name) { return "pop.v.v global.$" + name + "\n"; }
// These constants are code to be run, not values: joining one into a snippet pushes a fresh result
// each time. kNewObject therefore makes a different object at every place it appears.
const std::string kUndefined = "call.i @@@delete@@ 0\n";
const std::string kNull = "call.i @@@Null@@ 0\n";
const std::string kTrue = "push.b true\nconv.b.v\n";
const std::string kFalse = "push.b false\nconv.b.v\n";
const std::string kNewObject = "call.i @@@NewObject@@ 0\n";

// An object literal: {name: value, ...} in the given order.
std::string Literal(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // Arguments are pushed last to first, so the first one ends on top. For {a: 1, b: 2} this
    // emits 2, "b", 1, "a" and then a call with 4 arguments, two per pair. The value goes below
    // its name in each pair, and value code with side effects runs in reverse order.
    std::string code;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) code += it->second + Str(it->first);
    return code + "call.i @@@NewObject@@ " + std::to_string(pairs.size() * 2) + "\n";
}
// [values...] as an array literal.
std::string ArrayLiteral(const std::vector<std::string>& values)
{
    // Built in reverse like Literal, but with one argument per element: {5, 6} pushes 6, then 5,
    // then calls with 2. An empty list gives a call with 0 arguments, an empty array.
    std::string code;
    for (auto it = values.rbegin(); it != values.rend(); ++it) code += *it;
    return code + "call.i @@@NewArray@@ " + std::to_string(values.size()) + "\n";
}
// object.name(arguments) where object is code without side effects (run twice).
std::string Method(const std::string& object, const std::string& name, const std::vector<std::string>& args)
{
    // The stack is built as arguments (last first), the object as the call's instance, then the
    // object again, which push.v -9 consumes and replaces with the function it reads. An object
    // expression such as kNewObject would yield two different objects here, so callers store the
    // object in a global first and pass Get.
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it;
    return code + object + object + "push.v -9.$" + name + "\ncall.v 0 " + std::to_string(args.size()) + "\n";
}
std::string ObjectFn(const std::string& name, const std::vector<std::string>& args)
{
    return Method(Get("Object"), name, args);
}
// Calls game scripts by name; their result stays on the stack.
std::string Script(const std::string& name, const std::vector<std::string>& args)
{
    // Same argument order as Method, but without an instance or a function value, since the script
    // is named in the call itself.
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it;
    return code + "call.i @" + name + " " + std::to_string(args.size()) + "\n";
}
// Drops the one value a snippet leaves. Each statement in a case has to end with an empty stack,
// so calls made only for their effect go through here or through See.
std::string Do(const std::string& valueCode) { return valueCode + "popz.v\n"; }

// A property of global object `o`, reached as a member (a declared variable
// name, kept in a variable slot) or by key only (kept in the named list).
struct Prop {
    // Plain text, used both as an instruction operand and as a string literal. Reading or storing
    // it as a member anywhere would put the name into an operand, so a name meant for key-only
    // use, such as "q" or "nw", must appear only inside Str.
    std::string name;
    bool keyed;
    std::string Read(const std::string& object) const
    {
        // The two forms take different stacks. By key, the key lies below the object and push.v
        // -10 consumes both; as a member, only the object is pushed because the name is in the
        // instruction.
        return keyed ? Str(name) + Get(object) + "push.v -10.$key\n" : Get(object) + "push.v -9.$" + name + "\n";
    }
    std::string Store(const std::string& object, const std::string& value) const
    {
        // The value goes in first, so it lies deepest, under the key and the object. Nothing is
        // left on the stack afterwards, so a store needs no Do around it.
        return keyed ? value + Str(name) + Get(object) + "pop.v.v -10.$key\n"
                     : value + Get(object) + "pop.v.v -9.$" + name + "\n";
    }
    // Leaves delete's answer on the stack.
    std::string Delete(const std::string& object) const
    {
        // Unlike Store, no value is pushed first, and the answer left behind has to be consumed,
        // which the cases do by wrapping this in See.
        return keyed ? Str(name) + Get(object) + "pop.v.del -10.$key\n" : Get(object) + "pop.v.del -9.$" + name + "\n";
    }
    // Returns code that pushes the name, for use as a call argument. Expected texts need the plain
    // name field instead.
    std::string Name() const { return Str(name); }
};

// Observations appended to global out, separated by spaces.
std::string Note(const std::string& text) { return Get("out") + Str(text + " ") + "add.v.v\n" + Put("out"); }
// The script gives back undefined after appending its note, and Do removes that, so a See leaves
// the stack as it was.
std::string See(const std::string& valueCode) { return Do(Script("scr_see", {valueCode})); }
std::string SeeDesc(const std::string& object, const std::string& name) { return Do(Script("scr_desc", {Get(object), name})); }
std::string SeeKeys(const std::string& object) { return Do(Script("scr_keys", {Get(object)})); }
std::string SeeForIn(const std::string& object) { return Do(Script("scr_forin", {Get(object)})); }
std::string SeeOwn(const std::string& object, const std::string& name)  // hasOwnProperty, in, propertyIsEnumerable
{
    // Appends three words in a fixed order: own, in, enumerable. "true true 1" means an own
    // enumerable property, "false true 0" an inherited one. The name code runs three times and the
    // object code five, so both must be repeatable. The conv.b.v after the in test is needed
    // because it yields a raw bool, while scr_see takes a variant.
    return See(Method(Get(object), "hasOwnProperty", {name})) + See(name + Get(object) + "set.v.v 11\nconv.b.v\n") +
           See(Method(Get(object), "propertyIsEnumerable", {name}));
}
std::string Define(const std::string& object, const std::string& name, const std::string& desc)
{
    // defineProperty's result is dropped, so this can stand as a statement. A refusal throws, so a
    // definition expected to fail must be wrapped in Try, or it ends the whole create event.
    return Do(ObjectFn("defineProperty", {Get(object), name, desc}));
}

// The game's helper scripts: scr_see(v) appends v as text (typeof for
// objects, functions and undefined), scr_desc(o, name) o's own descriptor
// as [value writable enumerable configurable get set] or "none",
// scr_keys(o) and scr_forin(o) the names Object.keys and for-in give,
// getter scr_get (gives global gv), setter scr_set (sets global sv), and
// scr_get2 (gives gv + 100).
void AddHelpers(testgames::BytecodeGameParts& game)
{
    // Takes the typeof first and branches to "plain" for object, function and undefined, where the
    // type name itself is the note. Null therefore shows as "object". Other values are turned into
    // text with string. Both branches add one trailing space, which keeps the notes apart, and
    // join at "done".
    const std::string see =
        "push.v self.@argument0\ncall.i @@@typeof@@ 1\npop.v.v global.$ty\n" + Get("ty") + Str("object") +
        "set.v.v eq\nbt plain\n" + Get("ty") + Str("function") + "set.v.v eq\nbt plain\n" + Get("ty") +
        Str("undefined") + "set.v.v eq\nbt plain\n" + Get("out") +
        "push.v self.@argument0\ncall.i @string 1\nadd.v.v\n" + Str(" ") + "add.v.v\n" + Put("out") +
        "b done\nplain:\n" + Get("out") + Get("ty") + "add.v.v\n" + Str(" ") + "add.v.v\n" + Put("out") +
        "done:\n" + kUndefined + "ret.v\n";
    const std::string field = "push.v -9.$";
    // A missing property gives undefined rather than an object, which leads to the "none" branch.
    // The opening bracket is added without a space so that it sticks to the first field. The
    // descriptor stays in global d, so a case that keeps its own descriptor there must not call
    // SeeDesc before it has finished with it.
    std::string desc = ObjectFn("getOwnPropertyDescriptor", {"push.v self.@argument0\n", "push.v self.@argument1\n"}) +
                       Put("d") + Get("d") + "call.i @@@typeof@@ 1\n" + Str("object") + "set.v.v eq\nbf none\n" +
                       Get("out") + Str("[") + "add.v.v\n" + Put("out");
    // Each of the four fields goes through scr_see and so brings its own trailing space. A field
    // absent from the descriptor reads as undefined and is noted as such, which is why accessors
    // show "undefined" for value and writable.
    for (const char* name : {"value", "writable", "enumerable", "configurable"})
        desc += See(Get("d") + field + name + "\n");
    // Only the typeof of get and set is shown, "function" or "undefined", since two functions
    // could not be told apart as text. The space is added after get but not after set, so the
    // closing bracket follows directly: "[1 true true true undefined undefined]".
    for (const char* name : {"get", "set"})
        desc += Get("out") + Get("d") + field + name + "\ncall.i @@@typeof@@ 1\nadd.v.v\n" + Put("out") +
                (std::string(name) == "get" ? Note("") : "");
    desc += Note("]") + "b done\nnone:\n" + Note("none") + "done:\n" + kUndefined + "ret.v\n";
    // The names are joined with commas and no trailing one, so elements 0 and 1 give "k=0,1" and
    // an object with no enumerable own names gives a bare "k=".
    const std::string keysCode = ObjectFn("keys", {"push.v self.@argument0\n"}) + Put("ks") + Get("out") + Str("k=") +
                                 "add.v.v\n" + Method(Get("ks"), "join", {Str(",")}) + "add.v.v\n" + Str(" ") +
                                 "add.v.v\n" + Put("out") + kUndefined + "ret.v\n";
    // Steps the iterator until it returns undefined, then deletes it. A comma follows each name
    // here, so the same elements that give "k=0,1" give "f=0,1,", and no names give "f=". Names
    // are gathered in global fl first and added to out only after the loop. The loop state lives
    // in globals, so two walks cannot overlap.
    const std::string forIn =
        Str("") + Put("fl") + "push.v self.@argument0\ncall.i @@@ForInIterator@@ 1\n" + Put("it") + "next:\n" +
        Get("it") + "call.i @@@ForInIteratorGetNext@@ 1\n" + Put("nm") + Get("nm") + "call.i @@@typeof@@ 1\n" +
        Str("undefined") + "set.v.v eq\nbt over\n" + Get("fl") + Get("nm") + "add.v.v\n" + Str(",") + "add.v.v\n" +
        Put("fl") + "b next\nover:\n" + Get("it") + "call.i @@@ForInIteratorDelete@@ 1\npopz.v\n" + Get("out") +
        Str("f=") + "add.v.v\n" + Get("fl") + "add.v.v\n" + Str(" ") + "add.v.v\n" + Put("out") + kUndefined +
        "ret.v\n";
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"scr_see", see},
        {"scr_desc", desc},
        {"scr_keys", keysCode},
        {"scr_forin", forIn},
        {"scr_get", Get("gv") + "ret.v\n"},
        {"scr_set", "push.v self.@argument0\n" + Put("sv") + kUndefined + "ret.v\n"},
        {"scr_get2", Get("gv") + Num("100") + "add.v.v\nret.v\n"},
    };
    for (const auto& [name, code] : scripts) {
        // A script that fails to assemble is reported with its assembler error but is still added,
        // so the tables keep their order and the test goes on to show what else fails.
        const int32_t entry = game.code.AddFunction("gml_Script_" + name, code, 2);
        EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
        game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    }
}
int ScriptIndex(const testgames::BytecodeGameParts& game, const std::string& name)
{
    // The position found here is what Fn turns into a function value, so scripts may be appended
    // later but not inserted or removed once a case has been built. Entries may be empty and are
    // tested before their name is read. An unknown name gives -1.
    for (size_t i = 0; i < game.scripts.size(); ++i)
        if (game.scripts[i] && game.scripts[i]->name == name) return static_cast<int>(i);
    return -1;
}

// Runs code in a script wrapped in try/catch and notes "ok", or the name of
// what was thrown.
std::string Try(testgames::BytecodeGameParts& game, const std::string& code)
{
    // The number of scripts so far makes the name unique, because each call also appends one: with
    // seven scripts present the name is scr_try7, and the next is scr_try8. Building a case thus
    // changes the game, so all cases must be built before RunCases runs it.
    const std::string name = "scr_try" + std::to_string(game.scripts.size());
    // Execution jumps over the handler to "start", installs the hook, runs the code, notes "ok"
    // and removes the hook. If the code throws, control arrives at "catch" with the thrown value
    // on the stack: its name is noted, the catch is finished and the rest is skipped. So each Try
    // adds exactly one result word of its own, either "ok" or an error name such as "TypeError".
    // Notes made by the code before it throws stay in out.
    const int32_t entry = game.code.AddFunction(
        "gml_Script_" + name,
        "b start\ncatch:\npush.v -9.$name\n" + Put("err") + Get("out") + Get("err") + "add.v.v\n" + Str(" ") +
            "add.v.v\n" + Put("out") + "call.i @@@finish_catch@@ 0\npopz.v\nb after\nstart:\npush.d 8\nconv.d.v\n"
            "call.i @@@try_hook@@ 1\npopz.v\n" + code + Note("ok") + "call.i @@@try_unhook@@ 0\npopz.v\nafter:\n");
    EXPECT_GE(entry, 0) << code << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    // What is returned is only the call, with its result dropped. The code itself lives in the new
    // script, so it can reach the case's objects through globals but not through the stack.
    return "call.i @" + name + " 0\npopz.v\n";
}

// The game shows a bool as its number: "true" and "false" in what a case
// expects stand for 1 and 0.
std::string GameText(const std::string& expected)
{
    // Splits at single spaces and swaps whole words only, so "true" inside a longer word is left
    // alone. A leading bracket is taken off for the comparison and put back: "[true false" becomes
    // "[1 0". The loop also takes the empty word of an empty text, so that comes back empty. A
    // bracket at the end of a word is not stripped, which is enough because descriptors end with a
    // typeof.
    std::string text;
    size_t at = 0;
    while (at <= expected.size()) {
        size_t end = expected.find(' ', at);
        if (end == std::string::npos) end = expected.size();
        std::string word = expected.substr(at, end - at);
        const bool bracket = !word.empty() && word.front() == '[';
        if (bracket) word.erase(0, 1);
        if (word == "true") word = "1";
        if (word == "false") word = "0";
        text += (at ? " " : "") + std::string(bracket ? "[" : "") + word;
        at = end + 1;
    }
    return text;
}

// One row of a table: bytecode text to run and the words it should leave in global out. The name
// labels the printed line and is the key by which that line is found again.
struct Case {
    std::string name;
    std::string code;      // observations appended to global out
    std::string expected;  // what the case should see
};

// Runs every case in one game's create event, one line "name: seen" each,
// and checks each line.
void RunCases(testgames::BytecodeGameParts& game, const std::vector<Case>& cases)
{
    // Every case starts with an empty out and ends by printing it after its name. They all run one
    // after another in the same event, so globals and changed built-ins carry over from one case
    // to the next. An exception outside Try stops the event, and that case and the ones after it
    // then have no line.
    std::string body;
    for (const Case& c : cases)
        body += Str("") + Put("out") + c.code + Str(c.name + ": ") + Get("out") + "add.v.v\n" +
                "call.i @show_debug_message 1\npopz.v\n";
    // The marker is printed last, so finding it in the log proves that the event ran to its end
    // rather than stopping in some case. game_end then lets the process exit by itself.
    body += Str("cases done") + "call.i @show_debug_message 1\npopz.v\ncall.i @game_end 0\npopz.v\n";
    TempFolder dir;
    // The folder has to live until the log has been read from it below. The checks on exit code
    // and marker are EXPECT rather than ASSERT, so after a failed run the lines that were printed
    // are still compared, which shows where it stopped.
    const ProcessRun run = testgames::RunObjectModeCreate(dir, game, body);
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    EXPECT_NE(log.find("cases done\n"), std::string::npos) << run.Describe() << log;
    std::map<std::string, std::string> seen = testgames::NamedLines(log);
    // The notes each end in a space.
    for (auto& [name, rest] : seen)
        while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    // Compares the whole line, not parts of it, so a missing or extra note fails the case. A case
    // with no line at all is reported as "<no line>", which tells a run that stopped early from a
    // wrong answer.
    for (const Case& c : cases) {
        const auto found = seen.find(c.name);
        const std::string expected = GameText(c.expected);
        EXPECT_TRUE(found != seen.end() && found->second == expected)
            << c.name << "\n  expected: " << expected
            << "\n  seen:     " << (found == seen.end() ? std::string("<no line>") : found->second);
    }
}

// Puts a new empty object in the named global. Objects are kept in globals because helpers push
// them repeatedly and need the same object each time.
std::string Fresh(const std::string& object) { return kNewObject + Put(object); }
std::string Fn(const testgames::BytecodeGameParts& game, const std::string& script)
{
    // Function values are made from 100000 plus the script's position in the game's list, so a
    // script at index 4 is 100004. The script has to be in the list before this is called, as the
    // position is fixed into the text at that moment.
    return Num(std::to_string(100000 + ScriptIndex(game, script))) + "call.i @@@script_ref@@ 1\n";
}
}  // namespace

namespace {
// Globals every case may use: g, s (getter and setter), g2 (another getter), gv = 5, sv = 0.
std::string Start(const testgames::BytecodeGameParts& game)
{
    // Callers put this in front of the first case only. That is enough because globals last for
    // the whole event. It notes nothing, so it does not disturb what that first case prints.
    return Fn(game, "scr_get") + Put("g") + Fn(game, "scr_set") + Put("s") + Fn(game, "scr_get2") + Put("g2") +
           Num("5") + Put("gv") + Num("0") + Put("sv");
}
// Cases change gv and sv through accessors or directly, so the plain cases restore both before
// each one. Without this, "getter alone" could not expect sv to be 0 nor the getter to give 5.
std::string Reset() { return Num("5") + Put("gv") + Num("0") + Put("sv"); }

// A descriptor object with the given fields, in order.
std::string Desc(const std::vector<std::pair<std::string, std::string>>& fields) { return Literal(fields); }

// The cases on a property of a plain object made each way, for a property
// named p (a member, in a variable slot) or q (reached by key only).
std::vector<Case> PlainCases(testgames::BytecodeGameParts& game, const Prop& P)
{
    // n is code that pushes the name and id is the bare name for expected texts; mixing them up
    // would put bytecode into an expectation. The tag keeps the two variants of a case apart in
    // failure messages.
    const std::string n = P.Name();
    const std::string id = P.name;
    const std::string tag = P.keyed ? " (by key)" : " (member)";
    std::vector<Case> cases;
    // Every case begins with restored globals and an empty object in o, so the code passed in
    // describes only what happens after that. Global c and d are not cleared; cases that use them
    // set them first.
    auto add = [&](const std::string& name, const std::string& code, const std::string& expected) {
        cases.push_back({name + tag, Reset() + Fresh("o") + code, expected});
    };
    // The baseline the later cases differ from: plain assignment turns all three attributes on.
    // "true" and "1" in the expected text mean the same once GameText has run.
    add("assigned", P.Store("o", Num("1")) + SeeDesc("o", n) + SeeOwn("o", n) + SeeKeys("o") + SeeForIn("o"),
        "[1 true true true undefined undefined] true true 1 k=" + id + " f=" + id + ",");
    // Values of every kind, assigned and defined with every attribute on (the
    // game writes a fraction with two decimals).
    const std::vector<std::pair<std::string, std::string>> values = {
        {kUndefined, "undefined"}, {kNull, "object"},   {Str("text"), "text"}, {Num("0"), "0"},
        {Num("-1.5"), "-1.50"},     {kNewObject, "object"}, {Get("g"), "function"}, {kTrue, "true"},
    };
    // Assigning and defining with all attributes on must give the same line, so both share one
    // tail and one expected text. The value is seen twice, once in the descriptor and once by a
    // plain read at the end.
    for (const auto& [value, text] : values) {
        const std::string tail = SeeDesc("o", n) + SeeOwn("o", n) + SeeKeys("o") + See(P.Read("o"));
        const std::string expected = "[" + text + " true true true undefined undefined] true true 1 k=" + id + " " + text;
        add("assigned " + text, P.Store("o", value) + tail, expected);
        add("defined " + text,
            Define("o", n, Desc({{"value", value}, {"writable", kTrue}, {"enumerable", kTrue}, {"configurable", kTrue}})) +
                tail,
            expected);
    }
    // A new property: what the descriptor does not name is off.
    const std::string probe = SeeDesc("o", n) + P.Store("o", Num("2")) + See(P.Read("o")) + See(P.Delete("o")) +
                              SeeOwn("o", n) + SeeKeys("o");
    // Store, delete and the later checks all run on the same property. Here the store of 2 is
    // silently ignored, so the read gives 1, delete answers false, and the property is still there
    // but not listed: "1 false true true 0 k=".
    add("value alone", Define("o", n, Desc({{"value", Num("1")}})) + probe,
        "[1 false false false undefined undefined] 1 false true true 0 k=");
    // Only the store differs from the case above: with writable on, the read gives 2, while delete
    // is still refused.
    add("value writable", Define("o", n, Desc({{"value", Num("1")}, {"writable", kTrue}})) + probe,
        "[1 true false false undefined undefined] 2 false true true 0 k=");
    add("value enumerable", Define("o", n, Desc({{"value", Num("1")}, {"enumerable", kTrue}})) + probe,
        "[1 false true false undefined undefined] 1 false true true 1 k=" + id);
    // Configurable governs the delete and not the store: the read still gives 1, then delete
    // succeeds, so own and in both turn false.
    add("value configurable", Define("o", n, Desc({{"value", Num("1")}, {"configurable", kTrue}})) + probe,
        "[1 false false true undefined undefined] 1 true false false 0 k=");
    // Naming an attribute as false must end the same as leaving it out, so the expected line
    // equals that of "value enumerable".
    add("value writable false", Define("o", n, Desc({{"value", Num("1")}, {"writable", kFalse}, {"enumerable", kTrue}, {"configurable", kFalse}})) + probe,
        "[1 false true false undefined undefined] 1 false true true 1 k=" + id);
    // A descriptor without value, get or set still creates a data property, whose value is
    // undefined.
    add("enumerable alone", Define("o", n, Desc({{"enumerable", kTrue}})) + probe,
        "[undefined false true false undefined undefined] undefined false true true 1 k=" + id);
    add("empty descriptor", Define("o", n, kNewObject) + probe,
        "[undefined false false false undefined undefined] undefined false true true 0 k=");
    // An existing property keeps what a descriptor does not name.
    add("assigned then enumerable off",
        P.Store("o", Num("1")) + Define("o", n, Desc({{"enumerable", kFalse}})) + probe,
        "[1 true false true undefined undefined] 2 true false false 0 k=");
    // Writable can be turned back on here because the assigned property is still configurable. The
    // store of 2 in between is dropped, the store of 3 takes effect.
    add("assigned then writable off and on",
        P.Store("o", Num("1")) + Define("o", n, Desc({{"writable", kFalse}})) + SeeDesc("o", n) +
            P.Store("o", Num("2")) + See(P.Read("o")) + Define("o", n, Desc({{"writable", kTrue}})) +
            P.Store("o", Num("3")) + See(P.Read("o")),
        "[1 false true true undefined undefined] 1 3");
    add("assigned then new value",
        P.Store("o", Num("1")) + Define("o", n, Desc({{"enumerable", kFalse}})) +
            Define("o", n, Desc({{"value", Num("5")}})) + SeeDesc("o", n),
        "[5 true false true undefined undefined]");
    // What a property that is not configurable still takes.
    const auto tryDefine = [&](const std::string& desc) { return Try(game, Define("o", n, desc)); };
    // The seven tries in order: the same value passes as no change; a new value, writable on,
    // enumerable on and configurable on are each refused; enumerable false passes because it is
    // already false; turning it into an accessor is refused. The final descriptor shows that no
    // refused try left a partial change.
    add("locked redefinitions",
        Define("o", n, Desc({{"value", Num("1")}})) + tryDefine(Desc({{"value", Num("1")}})) +
            tryDefine(Desc({{"value", Num("2")}})) + tryDefine(Desc({{"writable", kTrue}})) +
            tryDefine(Desc({{"enumerable", kTrue}})) + tryDefine(Desc({{"configurable", kTrue}})) +
            tryDefine(Desc({{"enumerable", kFalse}})) + tryDefine(Desc({{"get", Get("g")}})) + SeeDesc("o", n),
        "ok TypeError TypeError TypeError TypeError ok TypeError [1 false false false undefined undefined]");
    // While writable is on, a property that is not configurable still takes a new value and may be
    // made read-only, but that step is one way. The value 2 goes in, writable goes off, and then
    // both writable on and the value 3 are refused, leaving 2.
    add("locked but writable",
        Define("o", n, Desc({{"value", Num("1")}, {"writable", kTrue}})) + tryDefine(Desc({{"value", Num("2")}})) +
            tryDefine(Desc({{"writable", kFalse}})) + tryDefine(Desc({{"writable", kTrue}})) +
            tryDefine(Desc({{"value", Num("3")}})) + SeeDesc("o", n),
        "ok ok TypeError TypeError [2 false false false undefined undefined]");
    // Accessors.
    add("getter and setter",
        Define("o", n, Desc({{"get", Get("g")}, {"set", Get("s")}, {"enumerable", kTrue}, {"configurable", kTrue}})) +
            See(P.Read("o")) + P.Store("o", Num("7")) + See(Get("sv")) + See(P.Read("o")) + SeeOwn("o", n) +
            SeeKeys("o") + See(P.Delete("o")) + SeeOwn("o", n),
        "5 7 5 true true 1 k=" + id + " true false false 0");
    // The descriptor of an accessor holds its functions, not a value read
    // through the getter, so a game can copy or redefine the accessor with it.
    add("accessor descriptor holds the getter",
        Define("o", n, Desc({{"get", Get("g")}, {"enumerable", kTrue}, {"configurable", kTrue}})) +
            ObjectFn("getOwnPropertyDescriptor", {Get("o"), n}) + Put("d") + See(Get("d") + "push.v -9.$value\n") +
            See(Get("d") + "push.v -9.$get\n") + Fresh("c") +
            Do(ObjectFn("defineProperty", {Get("c"), n, Get("d")})) + Num("6") + Put("gv") + See(P.Read("c")),
        "undefined function 6");
    // Without a setter the store of 7 is dropped without an error: sv stays 0 and the getter still
    // gives 5.
    add("getter alone", Define("o", n, Desc({{"get", Get("g")}, {"configurable", kTrue}})) +
                            P.Store("o", Num("7")) + See(Get("sv")) + See(P.Read("o")),
        "0 5");
    // Without a getter a read gives undefined, while the store still reaches the setter and leaves
    // 9 in sv.
    add("setter alone", Define("o", n, Desc({{"set", Get("s")}, {"configurable", kTrue}})) + See(P.Read("o")) +
                            P.Store("o", Num("9")) + See(Get("sv")),
        "undefined 9");
    // A descriptor naming only get leaves the setter in place. The new getter gives 5 + 100 = 105,
    // and the store of 8 still arrives in sv.
    add("getter replaced, setter kept",
        Define("o", n, Desc({{"get", Get("g")}, {"set", Get("s")}, {"configurable", kTrue}})) +
            tryDefine(Desc({{"get", Get("g2")}})) + See(P.Read("o")) + P.Store("o", Num("8")) + See(Get("sv")),
        "ok 105 8");
    // Passing the getter it already has counts as no change. Another getter, adding a setter where
    // there was none, and turning it into data are all refused, and the property survives the
    // delete.
    add("locked accessor",
        Define("o", n, Desc({{"get", Get("g")}})) + tryDefine(Desc({{"get", Get("g")}})) +
            tryDefine(Desc({{"get", Get("g2")}})) + tryDefine(Desc({{"set", Get("s")}})) +
            tryDefine(Desc({{"value", Num("1")}})) + See(P.Delete("o")) + See(P.Read("o")),
        "ok TypeError TypeError TypeError false 5");
    // The change keeps enumerable and configurable from the assignment, so the name is still
    // listed and can be deleted.
    add("data to accessor",
        P.Store("o", Num("1")) + tryDefine(Desc({{"get", Get("g")}})) + See(P.Read("o")) + SeeKeys("o") +
            See(P.Delete("o")),
        "ok 5 k=" + id + " true");
    // Enumerable and configurable carry over, but an accessor has no writable to keep, so it
    // starts as false. That is why the store of 4 is ignored and the read gives 3.
    add("accessor to data with a value",
        Define("o", n, Desc({{"get", Get("g")}, {"enumerable", kTrue}, {"configurable", kTrue}})) +
            tryDefine(Desc({{"value", Num("3")}})) + SeeDesc("o", n) + P.Store("o", Num("4")) + See(P.Read("o")),
        "ok [3 false true true undefined undefined] 3");
    // Naming writable alone is enough to turn an accessor into data. The value becomes undefined
    // and the getter's result is not carried over.
    add("accessor to data without a value",
        Define("o", n, Desc({{"get", Get("g")}, {"configurable", kTrue}})) + tryDefine(Desc({{"writable", kTrue}})) +
            SeeDesc("o", n),
        "ok [undefined true false true undefined undefined]");
    // A getter or setter that is not a function, and a value combined with a getter, are refused
    // before anything is created, so the object has no such property afterwards.
    add("bad descriptors",
        tryDefine(Desc({{"get", Num("5")}})) + tryDefine(Desc({{"value", Num("1")}, {"get", Get("g")}})) +
            tryDefine(Desc({{"set", Str("x")}})) + See(Method(Get("o"), "hasOwnProperty", {n})),
        "TypeError TypeError TypeError false");
    // Deletes.
    add("deleted", See(P.Delete("o")) + P.Store("o", Num("1")) + See(P.Delete("o")) + SeeOwn("o", n) +
                       See(P.Read("o")),
        "true true false false 0 undefined");
    // Integrity levels.
    const Prop added{"nw", true};
    // The extra name is reached by key in both variants. The store is expected to be dropped
    // without an error on an object that takes no new properties, and only hasOwnProperty reveals
    // it.
    const std::string addNew = added.Store("o", Num("3")) + See(Method(Get("o"), "hasOwnProperty", {added.Name()}));
    // Appends three words in the order frozen, sealed, extensible; "false true false" therefore
    // reads as sealed but not frozen.
    const std::string levels = See(ObjectFn("isFrozen", {Get("o")})) + See(ObjectFn("isSealed", {Get("o")})) +
                               See(ObjectFn("isExtensible", {Get("o")}));
    // Freezing turns writable and configurable off but leaves enumerable on. Stores and deletes
    // fail quietly, whereas defining a new property throws.
    add("frozen", P.Store("o", Num("1")) + Do(ObjectFn("freeze", {Get("o")})) + P.Store("o", Num("2")) +
                      See(P.Read("o")) + addNew + See(P.Delete("o")) + SeeDesc("o", n) + levels +
                      Try(game, Define("o", Str("nw2"), Desc({{"value", Num("1")}}))),
        "1 false false [1 false true false undefined undefined] true true false TypeError");
    // Sealing turns off configurable only, so the store of 2 still works, and it is this remaining
    // writable property that keeps isFrozen false.
    add("sealed", P.Store("o", Num("1")) + Do(ObjectFn("seal", {Get("o")})) + P.Store("o", Num("2")) +
                      See(P.Read("o")) + addNew + See(P.Delete("o")) + SeeDesc("o", n) + levels,
        "2 false false [2 true true false undefined undefined] false true false");
    // The delete succeeds before the levels are read, so the object is empty by then. An empty
    // object that is not extensible counts as both frozen and sealed, hence "true true false"
    // although nothing was frozen.
    add("not extensible", P.Store("o", Num("1")) + Do(ObjectFn("preventExtensions", {Get("o")})) +
                              P.Store("o", Num("2")) + See(P.Read("o")) + addNew + See(P.Delete("o")) + levels,
        "2 false true true true false");
    add("redefined when not extensible",
        P.Store("o", Num("1")) + Do(ObjectFn("preventExtensions", {Get("o")})) +
            tryDefine(Desc({{"value", Num("3")}})) + See(P.Read("o")) + SeeDesc("o", n),
        "ok 3 [3 true true true undefined undefined]");
    // Only new names are barred: the existing property still takes attribute changes. Once
    // writable is off the store of 2 is dropped, once enumerable is off the key list is empty, and
    // nw2 is refused.
    add("attributes changed when not extensible",
        P.Store("o", Num("1")) + Do(ObjectFn("preventExtensions", {Get("o")})) +
            tryDefine(Desc({{"enumerable", kFalse}})) + SeeDesc("o", n) + tryDefine(Desc({{"writable", kFalse}})) +
            P.Store("o", Num("2")) + See(P.Read("o")) + SeeKeys("o") +
            Try(game, Define("o", Str("nw2"), Desc({{"value", Num("1")}}))),
        "ok [1 true false true undefined undefined] ok 1 k= TypeError");
    // Freezing fixes which functions the accessor has but does not stop them from running, so the
    // store of 6 still reaches sv through the setter while replacing the getter throws.
    add("frozen accessor",
        Define("o", n, Desc({{"get", Get("g")}, {"set", Get("s")}, {"enumerable", kTrue}, {"configurable", kTrue}})) +
            Do(ObjectFn("freeze", {Get("o")})) + tryDefine(Desc({{"get", Get("g2")}})) + P.Store("o", Num("6")) +
            See(Get("sv")) + See(P.Read("o")) + See(P.Delete("o")) + levels,
        "TypeError 6 5 false true true false");
    // The property stays writable and configurable throughout. The expected answers still turn to
    // frozen and sealed after preventExtensions, because a name that is not enumerable is not
    // counted.
    add("integrity levels skip names that are not enumerable",
        Define("o", n, Desc({{"value", Num("1")}, {"writable", kTrue}, {"configurable", kTrue}})) + levels +
            Do(ObjectFn("preventExtensions", {Get("o")})) + levels,
        "false false true true true false");
    // Inheritance.
    add("inherited", P.Store("o", Num("1")) + ObjectFn("create", {Get("o")}) + Put("c") + SeeOwn("c", n) +
                         SeeKeys("c") + SeeForIn("c") + See(P.Read("c")),
        "false true 0 k= f=" + id + ", 1");
    // The child's own property hides the parent's enumerable one from for-in even though it is not
    // enumerable itself, so the list is empty rather than showing the parent's name.
    add("shadowed by one not enumerable",
        P.Store("o", Num("1")) + ObjectFn("create", {Get("o")}) + Put("c") +
            Define("c", n, Desc({{"value", Num("2")}})) + SeeForIn("c") + See(P.Read("c")) + SeeOwn("c", n),
        "f= 2 true true 0");
    // A read-only property on the parent blocks the store on the child: it is dropped, no own
    // property appears, and the read still gives the parent's 1.
    add("store on an inherited read-only one",
        Define("o", n, Desc({{"value", Num("1")}})) + ObjectFn("create", {Get("o")}) + Put("c") +
            P.Store("c", Num("2")) + See(P.Read("c")) + See(Method(Get("c"), "hasOwnProperty", {n})),
        "1 false");
    // The parent's setter runs for a store on the child, so sv becomes 4 and the child gains no
    // property of its own.
    add("store on an inherited setter",
        Define("o", n, Desc({{"set", Get("s")}})) + ObjectFn("create", {Get("o")}) + Put("c") +
            P.Store("c", Num("4")) + See(Get("sv")) + See(Method(Get("c"), "hasOwnProperty", {n})),
        "4 false");
    return cases;
}
}  // namespace

// The helpers must be added before the cases are built, since Fn looks scripts up by name and Try
// appends its scripts after them. Start is put in front of the first case once the table is
// complete.
TEST(RunPropertyAttributeChecks, PlainObjectMembers)
{
    testgames::BytecodeGameParts game;
    AddHelpers(game);
    std::vector<Case> cases = PlainCases(game, Prop{"p", false});
    cases.front().code = Start(game) + cases.front().code;
    RunCases(game, cases);
}

// Runs the same table as the member test, so both kinds of storage have to give the same answers.
// The name differs because "p" appears as an instruction operand in the other test, while "q" is
// only ever a string here.
TEST(RunPropertyAttributeChecks, PlainObjectPropertiesReachedByKey)
{
    testgames::BytecodeGameParts game;
    AddHelpers(game);
    std::vector<Case> cases = PlainCases(game, Prop{"q", true});
    cases.front().code = Start(game) + cases.front().code;
    RunCases(game, cases);
}

// Elements of arrays: every one a literal, a store or the constructor makes
// is enumerable, and a descriptor gives an element the attributes it names.
TEST(RunPropertyAttributeChecks, ArrayElements)
{
    testgames::BytecodeGameParts game;
    AddHelpers(game);
    const std::string literal = ArrayLiteral({Num("5"), Num("6")}) + Put("a");
    // Reads, stores and deletes use a number as the key, while descriptor calls below name the
    // element by a string such as "0"; both have to reach the same element.
    const auto element = [](const std::string& index) { return Num(index) + Get("a") + "push.v -10.$key\n"; };
    const auto store = [](const std::string& index, const std::string& value) {
        return value + Num(index) + Get("a") + "pop.v.v -10.$key\n";
    };
    const auto remove = [](const std::string& index) { return Num(index) + Get("a") + "pop.v.del -10.$key\n"; };
    const std::string length = See(Get("a") + "push.v -9.$length\n");
    const std::string levels = See(ObjectFn("isFrozen", {Get("a")})) + See(ObjectFn("isSealed", {Get("a")})) +
                               See(ObjectFn("isExtensible", {Get("a")}));
    // Elements differ from plain properties in a few expected results. An accessor is refused with
    // a TypeError even on a configurable element. Defining element 4 of a two-element array makes
    // the length 5 and leaves 3 reading as undefined. Deleting element 0 keeps the length at 2,
    // and deleting index 7, past the end, answers false.
    std::vector<Case> cases = {
        {"literal elements",
         literal + SeeDesc("a", Str("0")) + SeeOwn("a", Str("1")) + SeeKeys("a") + SeeForIn("a") +
             See(Method(Get("a"), "hasOwnProperty", {Str("2")})) + See(Str("2") + Get("a") + "set.v.v 11\nconv.b.v\n"),
         "[5 true true true undefined undefined] true true 1 k=0,1 f=0,1, false false"},
        {"constructed elements",
         Num("6") + Num("5") + Get("Array") + Get("Array") + "call.v 0 2\n" + Put("a") + SeeDesc("a", Str("0")) +
             SeeOwn("a", Str("1")) + SeeKeys("a") + SeeForIn("a"),
         "[5 true true true undefined undefined] true true 1 k=0,1 f=0,1,"},
        {"stored elements", ArrayLiteral({}) + Put("a") + store("0", Num("1")) + SeeDesc("a", Str("0")) + SeeKeys("a"),
         "[1 true true true undefined undefined] k=0"},
        {"element made read-only",
         literal + Define("a", Str("0"), Desc({{"writable", kFalse}})) + store("0", Num("99")) + See(element("0")) +
             SeeDesc("a", Str("0")),
         "5 [5 false true true undefined undefined]"},
        {"element made not enumerable",
         literal + Define("a", Str("1"), Desc({{"enumerable", kFalse}})) + SeeKeys("a") + SeeDesc("a", Str("1")) +
             See(Method(Get("a"), "propertyIsEnumerable", {Str("1")})),
         "k=0 [6 true false true undefined undefined] 0"},
        {"element given a value and made read-only",
         literal + Define("a", Str("0"), Desc({{"value", Num("7")}, {"writable", kFalse}})) + SeeDesc("a", Str("0")) +
             store("0", Num("8")) + See(element("0")) + SeeKeys("a"),
         "[7 false true true undefined undefined] 7 k=0,1"},
        {"element locked",
         literal + Define("a", Str("0"), Desc({{"configurable", kFalse}, {"writable", kFalse}})) +
             Try(game, Define("a", Str("0"), Desc({{"value", Num("9")}}))) +
             Try(game, Define("a", Str("0"), Desc({{"writable", kTrue}}))) + See(element("0")),
         "TypeError TypeError 5"},
        {"element given an accessor",
         literal + Try(game, Define("a", Str("0"), Desc({{"get", Get("g")}}))) + See(element("0")),
         "TypeError 5"},
        {"element defined past the end",
         literal + Define("a", Str("4"), Desc({{"value", Num("1")}, {"writable", kTrue}, {"enumerable", kTrue},
                                              {"configurable", kTrue}})) +
             length + See(element("4")) + See(element("3")) + SeeDesc("a", Str("4")),
         "5 1 undefined [1 true true true undefined undefined]"},
        {"elements deleted",
         literal + See(remove("0")) + length + See(element("0")) + See(remove("7")) + length,
         "true 2 undefined false 2"},
        {"frozen array",
         literal + Do(ObjectFn("freeze", {Get("a")})) + store("0", Num("9")) + See(element("0")) +
             SeeDesc("a", Str("0")) + levels,
         "5 [5 false true false undefined undefined] true true false"},
        {"sealed array",
         literal + Do(ObjectFn("seal", {Get("a")})) + SeeDesc("a", Str("0")) + store("0", Num("9")) +
             See(element("0")) + levels,
         "[5 true true false undefined undefined] 9 false true false"},
    };
    cases.front().code = Start(game) + cases.front().code;
    RunCases(game, cases);
}

// Function objects and the built-in prototypes: "length" is fixed, methods
// are writable and configurable but not enumerable, and a function takes
// properties like any object.
TEST(RunPropertyAttributeChecks, FunctionsAndBuiltInPrototypes)
{
    testgames::BytecodeGameParts game;
    AddHelpers(game);
    // The prototypes are fetched from a fresh object and a fresh array. They are shared by
    // everything in the running game, so a case that managed to change one would affect the cases
    // after it.
    const std::string objectProto = ObjectFn("getPrototypeOf", {kNewObject}) + Put("op");
    const std::string arrayProto = ObjectFn("getPrototypeOf", {ArrayLiteral({})}) + Put("ap");
    // f holds a native function here and a script function in the next snippet, so that both kinds
    // go through the same checks. The cases that use f begin by setting it.
    const std::string push = arrayProto + Get("ap") + "push.v -9.$push\n" + Put("f");
    const std::string script = Fn(game, "scr_set") + Put("f");
    // Only the second half of a store: the value has to be pushed first, as in Num("3") + tagged.
    const std::string tagged = Get("f") + "pop.v.v -9.$tag\n";
    // In the refusal case, da has a valid descriptor and db a bad getter, yet da must not exist
    // afterwards, so the descriptors have to be checked before the first property is defined. In
    // the last case an empty object becomes frozen and sealed as soon as it stops being
    // extensible, without a call to freeze or seal.
    std::vector<Case> cases = {
        {"Object.prototype methods",
         objectProto + SeeDesc("op", Str("hasOwnProperty")) +
             See(Method(Get("op"), "propertyIsEnumerable", {Str("toString")})) + SeeKeys("op") + Fresh("o") +
             SeeForIn("o"),
         "[function true false true undefined undefined] 0 k= f="},
        {"Array.prototype constructor",
         arrayProto + SeeDesc("ap", Str("constructor")) + Num("5") + Get("ap") + "pop.v.v -9.$constructor\n" +
             See(Get("ap") + "push.v -9.$constructor\n") + See(Get("ap") + "pop.v.del -9.$constructor\n") +
             SeeDesc("ap", Str("push")) + SeeKeys("ap"),
         "[function false false false undefined undefined] function false "
         "[function true false true undefined undefined] k="},
        {"native function length",
         push + SeeDesc("f", Str("length")) + Num("9") + Get("f") + "pop.v.v -9.$length\n" +
             See(Get("f") + "push.v -9.$length\n") + See(Get("f") + "pop.v.del -9.$length\n") + SeeKeys("f"),
         "[1 false false false undefined undefined] 1 false k="},
        {"script function length",
         script + See(Method(Get("f"), "propertyIsEnumerable", {Str("length")})) +
             See(Method(Get("f"), "hasOwnProperty", {Str("length")})) +
             See(Get("f") + "pop.v.del -9.$length\n") + SeeKeys("f"),
         "0 true false k="},
        {"function given properties",
         script + Num("3") + tagged + SeeDesc("f", Str("tag")) + SeeKeys("f") +
             Define("f", Str("ft"), Desc({{"value", Num("1")}, {"enumerable", kTrue}})) + Num("2") + Get("f") +
             "pop.v.v -9.$ft\n" + See(Get("f") + "push.v -9.$ft\n") + SeeDesc("f", Str("ft")),
         "[3 true true true undefined undefined] k=tag 1 [1 false true false undefined undefined]"},
        {"frozen function",
         script + Num("3") + tagged + Do(ObjectFn("freeze", {Get("f")})) + Num("4") + tagged +
             See(Get("f") + "push.v -9.$tag\n") + SeeDesc("f", Str("tag")) + See(ObjectFn("isFrozen", {Get("f")})) +
             See(ObjectFn("isExtensible", {Get("f")})),
         "3 [3 false true false undefined undefined] true false"},
        {"defineProperties",
         Fresh("o") +
             Do(ObjectFn("defineProperties",
                         {Get("o"), Literal({{"da", Desc({{"value", Num("1")}, {"enumerable", kTrue}})},
                                             {"db", Desc({{"value", Num("2")}})}})})) +
             SeeDesc("o", Str("da")) + SeeDesc("o", Str("db")) + SeeKeys("o"),
         "[1 false true false undefined undefined] [2 false false false undefined undefined] k=da"},
        {"defineProperties refuses all for one bad descriptor",
         Fresh("o") +
             Try(game, Do(ObjectFn("defineProperties",
                                   {Get("o"), Literal({{"da", Desc({{"value", Num("1")}})},
                                                       {"db", Desc({{"get", Num("5")}})}})}))) +
             See(Method(Get("o"), "hasOwnProperty", {Str("da")})),
         "TypeError false"},
        {"Object.create with descriptors",
         Fresh("o") + ObjectFn("create", {Get("o"), Literal({{"cx", Desc({{"value", Num("1")}})}})}) + Put("c") +
             SeeDesc("c", Str("cx")) + See(Method(Get("o"), "hasOwnProperty", {Str("cx")})),
         "[1 false false false undefined undefined] false"},
        {"empty object's integrity levels",
         Fresh("o") + See(ObjectFn("isFrozen", {Get("o")})) + See(ObjectFn("isSealed", {Get("o")})) +
             Do(ObjectFn("preventExtensions", {Get("o")})) + See(ObjectFn("isFrozen", {Get("o")})) +
             See(ObjectFn("isSealed", {Get("o")})) + See(ObjectFn("isExtensible", {Get("o")})),
         "false false true true false"},
    };
    cases.front().code = Start(game) + cases.front().code;
    RunCases(game, cases);
}

}  // namespace QS_FILE_ID
