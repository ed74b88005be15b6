// Checks of what a game reaches of the object model's members and arrays
// (attributes, the Object functions, Array and its methods, exceptions no
// code catches) and of the built-ins that reach variables by name, in both
// modes: each table runs as one game file through the runner, every check
// showing its values with show_debug_message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using gamecode::Call;
using gamecode::Do;
using gamecode::Number;
using gamecode::Text;
using gamecode::Var;
using testgames::BytecodeGameParts;
using objectcode::ByKey;
using objectcode::Drop;
using objectcode::kShow;
using objectcode::Member;
using objectcode::Put;
using objectcode::SetByKey;
using objectcode::SetMember;
using objectcode::Shown;
using objectcode::Apply;
using objectcode::Join;
using objectcode::Method;
using objectcode::Numbers;
using objectcode::Obj;
using objectcode::ObjectFn;

// Deletes of object.name and object[key].
std::string Delete(const std::string& object, const std::string& name)
{
    // The object's code runs first and leaves the object on the stack for the instruction to take.
    // The answer stays on the stack as one value, which shows as 1 or 0, so a caller has to wrap
    // the result in Shown or Drop, or add popz.v, to keep the stack even.
    return object + "pop.v.del -9.$" + name + "\n";
}
std::string DeleteAt(const std::string& object, const std::string& key)
{
    // The key is pushed before the object, in the same order as In uses; swapped, the instruction
    // would take the object for the key. DeleteAt(a, Number(7)) becomes the code of 7, then the
    // code of a, then the delete, and it leaves one answer on the stack as Delete does.
    return key + object + "pop.v.del -10.$key\n";
}
// key in object, as a value.
std::string In(const std::string& key, const std::string& object) { return key + object + "set.v.v 11\nconv.b.v\n"; }
// The kind of a value can differ where its shown text does not: the 3 that concat adds shows as 3
// whether it is a number or a text, and only typeof tells that it became a string.
std::string TypeOf(const std::string& value) { return Call("@@typeof@@", {value}); }
// Undefined is had here as the result of a built-in called with 0. The text is code, so the call
// runs again at each place the text is put.
std::string Undefined() { return Call("@@delete@@", {Number(0)}); }
const std::string kNull = "call.i @@@Null@@ 0\n";

// [items...].
std::string List(const std::vector<std::string>& items) { return Call("@@NewArray@@", items); }

// Array(arguments...), the constructor called.
std::string ArrayOf(const std::vector<std::string>& arguments) { return Apply(Var("Array"), Var("Array"), arguments); }

// Adds a script of code to the game and gives its name; one that declares
// parameters has a local slot, where its arguments object lies.
std::string AddScript(BytecodeGameParts& game, const std::string& code, uint16_t parameters = 0)
{
    // The number is the count of scripts before this one is pushed, so it equals the index the
    // script gets: the first is scr_check0, the next scr_check1. Names stay unique within one game
    // as long as scripts are just appended.
    const std::string name = "scr_check" + std::to_string(game.scripts.size());
    // The code is assembled here, while the test is still building its texts, and not when the
    // game runs. A negative entry means that the code did not assemble; the expectation then
    // prints the code beside the builder's error, which is the quickest way to find a mistyped
    // instruction.
    const int32_t entry = game.code.AddFunction("gml_Script_" + name, code, parameters > 0 ? 1 : 0, parameters);
    EXPECT_GE(entry, 0) << code << ": " << game.code.Error();
    // The script's entry in the game's table pairs the bare name, as call.i uses it, with the
    // function that was added under the name with gml_Script_ before it.
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return name;
}
// The function object of a script of code.
std::string Function(BytecodeGameParts& game, const std::string& code, uint16_t parameters = 0)
{
    // The returned name is not needed, because the function object is reached through the script's
    // index. The code argument is complete before this runs, so scripts made inside it by nested
    // Function or Caught calls are already in the table and this one comes last.
    AddScript(game, code, parameters);
    // The script just added is the last of the table, so its reference is 100000 plus size minus
    // one: 100000 for the first script, 100002 for the third. The text holds that number, so it
    // fits only the game it was made for and must not be reused in another BytecodeGameParts.
    return Number(100000.0 + static_cast<double>(game.scripts.size() - 1)) + "call.i @@@script_ref@@ 1\n";
}
// The arguments object of the running function.
const std::string kArguments = "push.v local.100000\n";
// The argument is read by its name, which works whether or not the script declares parameters:
// callbacks such as even and descending below declare none and still read theirs.
std::string Argument(int n) { return "push.v self.@argument" + std::to_string(n) + "\n"; }

// The handler of a try block is unhooked as its block ends and as its catch
// or finally block starts, so that an exception there goes further out.
const std::string kUnhook = "call.i @@@try_unhook@@ 0\npopz.v\n";

// A script called by name.
std::string CallScript(const std::string& name) { return "call.i @" + name + " 0\npopz.v\n"; }

// try { code; show("no exception") } catch (e) { show(e.toString()) }, run
// as a script of its own: the catch block starts at byte 8, after the
// function's exit and the jump over the block.
std::string Caught(BytecodeGameParts& game, const std::string& code)
{
    // The catch block is placed ahead of the guarded code so that its offset stays 8 however long
    // that code is. The first operand of try_hook is the catch block and the second the finally
    // block, with -1 for none. The block starts with the exception on the stack, so Put with an
    // empty value only emits the store. Adding an instruction before the label catch would move
    // the block and make the 8 wrong.
    const std::string name = AddScript(
        game, "b start\ncatch:\n" + Put("caught", "") + kUnhook + Shown(Method(Var("caught"), "toString", {})) +
                  "call.i @@@finish_catch@@ 0\npopz.v\nb after\nstart:\n" +
                  Do("@@try_hook@@", {Number(8), Number(-1)}) + code + Shown(Text("no exception")) + kUnhook +
                  "after:\n");
    // Only the call is returned, so the guarded code runs where the caller puts this text and not
    // where the C++ call stands. As the code runs in a script of its own, it shares values with
    // the create event through globals such as o, a and total.
    return CallScript(name);
}
// try { code } finally { show("finally") }, run as a script of its own: the
// finally block at byte 8 drops the exception it is given.
std::string Finally(BytecodeGameParts& game, const std::string& code)
{
    // The layout is that of Caught with the operands of try_hook the other way round: -1 for no
    // catch, 8 for the finally block. The first popz.v must stay at byte 8, since the exception is
    // on the stack when the block starts. After finish_finally the exception travels on, so code
    // after the call to this script does not run.
    const std::string name = AddScript(
        game, "b start\nfinally:\npopz.v\n" + kUnhook + Shown(Text("finally")) +
                  "call.i @@@finish_finally@@ 0\npopz.v\nb after\nstart:\n" +
                  Do("@@try_hook@@", {Number(-1), Number(8)}) + code + kUnhook + "after:\n");
    // Because a call is returned, a Finally can be handed to Caught as its code. The inner script
    // then throws through its finally block into the catch block of the outer one, which is how
    // the test of exceptions below nests them.
    return CallScript(name);
}

// One row of a table: code is put into the create event between two marks, and what it shows
// between them is compared with shown. Expect runs the rows in order in one game, so a row sees
// the globals and instance variables that earlier rows left. Tables that depend on this must keep
// their order.
struct Check {
    // This is printed when the check fails. The pointer is borrowed, so it has to outlive the call
    // to Expect; the tables give it string literals, also where rows are added in a loop.
    const char* what;
    // The code should leave the stack as it found it, since the code of the next row follows
    // directly after it in the same event.
    std::string code;
    // The match is exact. Each Shown gives one line ending in a newline, and a true answer shows
    // as 1, a false one as 0, so a check with three Shown calls expects something like
    // "3\n0\nundefined\n".
    std::string shown;
};

// The log of a game whose create event runs body and then ends the game.
ProcessRun RunCreate(BytecodeGameParts& game, const std::string& body, bool objectMode, std::string* log)
{
    // The mode is set on the caller's game, and it stays set there after the run. A test that
    // wants both modes therefore makes a game for each of them.
    game.objectMode = objectMode;
    // The call to game_end comes last in the event, so a body that ends early through an uncaught
    // exception never reaches it. Tests tell the two endings apart by the exit code and by the
    // text in the log.
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", body + "call.i @game_end 0\npopz.v\n");
    EXPECT_GE(create, 0) << game.code.Error();
    // The list at index 0 is replaced, not added to, so this create event is the one entry there,
    // whatever the caller had set before.
    game.events[0] = {{0, create}};
    // The folder belongs to this call and holds both the game file and the log. That is why the
    // log is copied into the caller's string before the function returns.
    TempFolder dir;
    ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                        "-headless -output " + ShellQuote(dir / "out.log"));
    *log = dir.Read("out.log");
    // The result is handed back without any judgement, because some tests expect 0 and others a
    // failure. Callers have to check exitCode themselves.
    return run;
}

// Runs the checks one after the other in one game and expects of each what
// it gives; a check the run never finished shows the rest of the log.
void Expect(BytecodeGameParts& game, const std::vector<Check>& checks, bool objectMode = true)
{
    // The newline is part of the mark, so that "#1\n" does not match at the start of "#10\n" or
    // "#12\n". For the index one past the last check the mark is "#end\n", which closes the last
    // check in the same way as the next number closes the others.
    const auto mark = [&](size_t i) { return i < checks.size() ? "#" + std::to_string(i) + "\n" : "#end\n"; };
    std::string body;
    // The loop goes one step past the last check to show the end mark, for which there is no code
    // to add. The mark loses its newline here, since show_debug_message writes one itself: "#3\n"
    // is put into the code as "#3".
    for (size_t i = 0; i <= checks.size(); ++i) body += Shown(Text(mark(i).substr(0, mark(i).size() - 1))) +
                                                        (i < checks.size() ? checks[i].code : "");
    std::string log;
    // One run serves the whole table. An exception that escapes from one check therefore ends the
    // game, and the later checks fail as well, with no output of their own; the first check
    // reported as not finished is the one to look at.
    const ProcessRun run = RunCreate(game, body, objectMode, &log);
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    for (size_t i = 0; i < checks.size(); ++i) {
        // For a log holding "#0\n1\n1\n#1\n" and i = 0, begin is 0 and end is 7, so the text taken
        // starts at 3 and is 4 long: "1\n1\n". The search for the next mark starts at begin, which
        // keeps end from falling before it.
        const size_t begin = log.find(mark(i));
        // When the check's own mark is missing, end becomes npos as well, and both cases go the
        // same way below. There the start is limited to the size of the log, because substr throws
        // for a start past the end; the rest is then simply empty.
        const size_t end = begin == std::string::npos ? begin : log.find(mark(i + 1), begin);
        const std::string shown = end == std::string::npos
                                      ? "<not finished>\n" + log.substr(std::min(begin, log.size()))
                                      : log.substr(begin + mark(i).size(), end - begin - mark(i).size());
        // A mismatch does not stop the loop, so one run reports every check that differs. The mode
        // is named only for normal mode, the one that callers have to ask for.
        EXPECT_EQ(shown, checks[i].shown) << checks[i].what << (objectMode ? "" : " (normal mode)");
    }
}

// The attributes a descriptor object reports, one line each.
std::string Attributes(const std::string& descriptor)
{
    // The descriptor is code and is put in three times, so an expression such as a
    // getOwnPropertyDescriptor call is run once for each line. The order is writable, enumerable,
    // configurable: "0\n1\n0\n" is a member that is listed but neither takes stores nor can be
    // deleted.
    return Shown(Member(descriptor, "writable")) + Shown(Member(descriptor, "enumerable")) +
           Shown(Member(descriptor, "configurable"));
}
std::string Define(const std::string& object, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& descriptor)
{
    // Only the pairs given become members of the descriptor. What is left out is really absent and
    // not false, and many checks rest on that difference. Attributes are passed as the numbers 1
    // and 0. The object that defineProperty returns is dropped, so this can stand as a statement.
    return ObjectFn("defineProperty", {object, Text(name), Obj(descriptor)}) + "popz.v\n";
}
std::string KeyCount(const std::string& object)
{
    // A count is enough where the question is whether a member is listed at all. It does not
    // depend on the order of the names, unlike a joined list of keys.
    return Shown(Member(ObjectFn("keys", {object}), "length"));
}
// The first n names a for-in loop over object gives (undefined past the last).
std::string ForIn(const std::string& object, int n)
{
    // The iterator lies in the global it, so two of these loops cannot be nested. The text of the
    // object is run once, when the iterator is made.
    std::string code = Put("it", Call("@@ForInIterator@@", {object}));
    // GetNext is called n times whatever it gives, so asking for one name more than there are
    // proves the end of the list: ForIn over two elements with n = 3 shows 0, 1 and undefined.
    for (int i = 0; i < n; ++i) code += Shown(Call("@@ForInIteratorGetNext@@", {Var("it")}));
    return code + Do("@@ForInIteratorDelete@@", {Var("it")});
}
// This is what toString gives for the caught error when the refusal carries no text of its own.
// Other refusals have their own message, as the callbacks and the strict deletes below do, so the
// two kinds cannot be mistaken for each other.
const std::string kNoMessage = "TypeError: NoMessage\n";
}  // namespace

// Members: the attributes assignment and defineProperty give, what they
// refuse, accessors, and the Object functions that fix or list members.
TEST(RunObjectModelChecks, MembersKeepTheAttributesTheyWereDefinedWith)
{
    // The game has to exist before the texts below, because Function and Caught add their scripts
    // to it while the texts and the table are being built. Expect adds the create event last and
    // then writes the file.
    BytecodeGameParts game;
    const std::string o = Var("o"), c = Var("c");
    // The getter gives 42 whatever was stored, so a read that shows 42 after a store of 7 proves
    // that the getter answered and that the store did not replace the accessor.
    const std::string getter = Function(game, Number(42) + "ret.v\n");
    // The setter puts its argument into the global stored. The check reads that global, which
    // shows that the setter ran and got the value 7.
    const std::string setter = Function(game, Put("stored", Argument(0)));
    // Each check that starts with this gets a new object in the global o, so attributes set by an
    // earlier check cannot reach it.
    const std::string fresh = Put("o", Obj({}));
    // Two defaults are told apart. A member made by assignment has 1 for its three attributes,
    // while one made by defineProperty has 0 for each attribute not named. With only value 1
    // given, a store of 2 is ignored, keys has length 0, delete answers 0 and the value is still
    // 1. Plain stores are refused silently, whereas defineProperty raises a TypeError, which is
    // why only the latter is wrapped in Caught.
    const std::vector<Check> checks = {
        {"an assigned member is writable, enumerable and configurable",
         fresh + SetMember(o, "k", Number(1)) + Put("d", ObjectFn("getOwnPropertyDescriptor", {o, Text("k")})) +
             Shown(Member(Var("d"), "value")) + Attributes(Var("d")),
         "1\n1\n1\n1\n"},
        {"a member defined by its value alone is fixed, hidden and kept",
         fresh + Define(o, "k", {{"value", Number(1)}}) + SetMember(o, "k", Number(2)) + Shown(Member(o, "k")) +
             KeyCount(o) + Shown(Delete(o, "k")) + Shown(Member(o, "k")) +
             Attributes(ObjectFn("getOwnPropertyDescriptor", {o, Text("k")})),
         "1\n0\n0\n1\n0\n0\n0\n"},
        {"a fixed member takes its own value again but no other",
         fresh + Define(o, "k", {{"value", Number(1)}}) +
             Caught(game, Define(o, "k", {{"value", Number(1)}})) +
             Caught(game, Define(o, "k", {{"value", Number(2)}})) + Shown(Member(o, "k")),
         "no exception\n" + kNoMessage + "1\n"},
        {"a member that is not configurable is neither hidden nor shown again",
         fresh + Define(o, "k", {{"value", Number(1)}, {"writable", Number(1)}, {"enumerable", Number(1)}}) +
             KeyCount(o) + Caught(game, Define(o, "k", {{"enumerable", Number(0)}})) +
             Caught(game, Define(o, "k", {{"value", Number(1)}, {"enumerable", Number(0)}})) + KeyCount(o) +
             Define(o, "h", {{"value", Number(1)}}) +
             Caught(game, Define(o, "h", {{"value", Number(1)}, {"enumerable", Number(1)}})) + KeyCount(o) +
             Caught(game, Define(o, "k", {{"value", Number(2)}, {"enumerable", Number(1)}})) + Shown(Member(o, "k")),
         "1\n" + kNoMessage + kNoMessage + "1\n" + kNoMessage + "1\nno exception\n2\n"},
        {"one holding undefined keeps its enumerable too",
         fresh + Define(o, "u", {{"value", Undefined()}, {"enumerable", Number(1)}}) +
             Caught(game, Define(o, "u", {{"enumerable", Number(0)}})) + KeyCount(o) +
             Define(o, "v", {{"value", Undefined()}}) + Caught(game, Define(o, "v", {{"enumerable", Number(1)}})) +
             KeyCount(o),
         kNoMessage + "1\n" + kNoMessage + "1\n"},
        {"a getter and a setter stand for the member",
         fresh + Define(o, "k", {{"get", getter}, {"set", setter}}) + Shown(Member(o, "k")) +
             SetMember(o, "k", Number(7)) + Shown(Var("stored")) + Shown(Member(o, "k")) + KeyCount(o),
         "42\n7\n42\n0\n"},
        {"an accessor without a getter reads undefined; without a setter it ignores writes",
         fresh + Define(o, "w", {{"set", setter}}) + Shown(TypeOf(Member(o, "w"))) +
             Define(o, "r", {{"get", getter}}) + SetMember(o, "r", Number(5)) + Shown(Member(o, "r")),
         "undefined\n42\n"},
        {"a getter that is no function, or a getter beside a value, is refused",
         fresh + Caught(game, Define(o, "k", {{"get", Number(5)}})) +
             Caught(game, Define(o, "k", {{"value", Number(1)}, {"get", getter}})) + Shown(TypeOf(Member(o, "k"))),
         kNoMessage + kNoMessage + "undefined\n"},
        {"the Object functions refuse a first argument that is no object",
         Caught(game, ObjectFn("defineProperty", {Number(5), Text("k"), Obj({})})) +
             Caught(game, ObjectFn("keys", {Text("ab")})) + Caught(game, ObjectFn("freeze", {Number(1)})),
         kNoMessage + kNoMessage + kNoMessage},
        {"defineProperties converts every descriptor before it defines any",
         fresh +
             Caught(game, ObjectFn("defineProperties",
                                   {o, Obj({{"m", Obj({{"value", Number(1)}})}, {"n", Obj({{"get", Number(5)}})}})})) +
             Shown(TypeOf(Member(o, "m"))) + Shown(TypeOf(Member(o, "n"))) +
             ObjectFn("defineProperties", {o, Obj({{"m", Obj({{"value", Number(1)}, {"enumerable", Number(1)}})},
                                                   {"n", Obj({{"value", Number(2)}})}})}) +
             "popz.v\n" + Shown(Join(ObjectFn("keys", {o}))) + Shown(Member(o, "n")),
         kNoMessage + "undefined\nundefined\nm\n2\n"},
        {"a frozen object keeps its members and takes no new ones",
         Put("o", Obj({{"k", Number(1)}})) + ObjectFn("freeze", {o}) + "popz.v\n" + SetMember(o, "k", Number(2)) +
             SetMember(o, "m", Number(3)) + Shown(Member(o, "k")) + Shown(TypeOf(Member(o, "m"))) +
             Shown(Delete(o, "k")) + Shown(ObjectFn("isFrozen", {o})) + Shown(ObjectFn("isSealed", {o})) +
             Shown(ObjectFn("isExtensible", {o})),
         "1\nundefined\n0\n1\n1\n0\n"},
        {"a sealed object's members change but stay",
         Put("o", Obj({{"k", Number(1)}})) + ObjectFn("seal", {o}) + "popz.v\n" + SetMember(o, "k", Number(2)) +
             Shown(Member(o, "k")) + Shown(Delete(o, "k")) + SetMember(o, "m", Number(3)) +
             Shown(TypeOf(Member(o, "m"))) + Shown(ObjectFn("isSealed", {o})) + Shown(ObjectFn("isFrozen", {o})),
         "2\n0\nundefined\n1\n0\n"},
        {"an object kept from growing still changes and loses members",
         Put("o", Obj({{"k", Number(1)}})) + ObjectFn("preventExtensions", {o}) + "popz.v\n" +
             SetMember(o, "m", Number(3)) + Shown(TypeOf(Member(o, "m"))) + SetMember(o, "k", Number(5)) +
             Shown(Member(o, "k")) + Shown(Delete(o, "k")) + Shown(TypeOf(Member(o, "k"))) +
             Shown(ObjectFn("isExtensible", {o})) + Shown(ObjectFn("isFrozen", {o})),
         "undefined\n5\n1\nundefined\n0\n1\n"},
        {"keys lists the enumerable own members, getOwnPropertyNames all of them, no internal ones",
         fresh + SetMember(o, "k", Number(1)) + Define(o, "h", {{"value", Number(2)}}) +
             Shown(Join(ObjectFn("keys", {o}))) + Put("names", ObjectFn("getOwnPropertyNames", {o})) +
             Shown(Join(Method(Var("names"), "sort", {}))) +
             Shown(Join(ObjectFn("keys", {List({Number(5), Number(6)})}))) +
             Shown(Join(ObjectFn("getOwnPropertyNames", {List({Number(5), Number(6)})}))) +
             Shown(TypeOf(ObjectFn("getOwnPropertyDescriptor", {o, Text("none")}))),
         // "length" is a variable name of this game's code, so an array keeps it
         // among its variables, which are listed before its elements.
         "k\nh,k\n0,1\nlength,0,1\nundefined\n"},
        {"for-in lists own members, then inherited ones not shadowed, and a literal's elements",
         Put("p", Obj({{"k", Number(1)}, {"m", Number(2)}})) + Put("c", ObjectFn("create", {Var("p")})) +
             SetMember(c, "k", Number(5)) + ForIn(c, 3) + ForIn(Numbers({5, 6}), 3) +
             Shown(TypeOf(Call("@@ForInIterator@@", {kNull}))),
         "k\nm\nundefined\n0\n1\nundefined\nundefined\n"},
        {"the own-member tests answer a bool or a number as each is made to",
         Put("o", Obj({{"k", Number(1)}})) + SetMember(o, "u", Undefined()) +
             Shown(TypeOf(Method(o, "hasOwnProperty", {Text("k")}))) + Shown(Method(o, "hasOwnProperty", {Text("u")})) +
             Shown(Method(o, "hasOwnProperty", {Text("toString")})) +
             Shown(TypeOf(Method(o, "propertyIsEnumerable", {Text("k")}))) +
             Shown(Method(o, "propertyIsEnumerable", {Text("k")})) +
             Shown(Method(o, "propertyIsEnumerable", {Text("none")})) +
             Shown(TypeOf(Method(o, "isPrototypeOf", {Number(5)}))),
         "boolean\n1\n0\nnumber\n1\n0\nnumber\n"},
        {"Object.create chains to its first argument and defines the second",
         Put("p", Obj({{"k", Number(1)}})) + Put("c", ObjectFn("create", {Var("p")})) + Shown(Member(c, "k")) +
             Shown(Method(Var("p"), "isPrototypeOf", {c})) +
             Shown(TypeOf(Member(ObjectFn("create", {kNull}), "toString"))) +
             Put("c", ObjectFn("create", {Var("p"), Obj({{"m", Obj({{"value", Number(2)}})}})})) +
             Shown(Member(c, "m")) + KeyCount(c) + Shown(TypeOf(Member(Var("p"), "m"))) +
             Caught(game, ObjectFn("create", {Number(5)})),
         "1\n1\nundefined\n2\n0\nundefined\n" + kNoMessage},
    };
    Expect(game, checks);
}

// Array objects: the constructor, stores past the end, the length accessor.
TEST(RunObjectModelChecks, ArraysGrowAndShrinkByTheirLength)
{
    BytecodeGameParts game;
    const std::string a = Var("a");
    // The range error is caught as an ordinary error and shown by its toString. No array is stored
    // in those checks, since the constructor throws before giving one.
    const std::string rangeError = "RangeError: NoMessage\n";
    // A hole counts in the length but is not found by the in test. Five elements cut to length 2
    // join as 1,2; set to length 4 they join as "1,2,," with two empty places, and index 3 is not
    // in the array. Deleting index 7 of a two-element array answers 0, while deleting a missing
    // member of a plain object answers 1, so the two answers must not be unified in the expected
    // text.
    const std::vector<Check> checks = {
        {"Array(n) makes n holes",
         Put("a", ArrayOf({Number(3)})) + Shown(Member(a, "length")) + Shown(In(Number(0), a)) +
             Shown(TypeOf(ByKey(a, Number(0)))),
         "3\n0\nundefined\n"},
        {"Array of one text holds the text; of two numbers holds both",
         Put("a", ArrayOf({Text("3")})) + Shown(Member(a, "length")) + Shown(TypeOf(ByKey(a, Number(0)))) +
             Shown(Join(ArrayOf({Number(1), Number(2)}))),
         "1\nstring\n1,2\n"},
        {"Array of a length that is negative, fractional or past 32 bits is a RangeError",
         Caught(game, ArrayOf({Number(-1)})) + Caught(game, ArrayOf({Number(1.5)})) +
             Caught(game, ArrayOf({Number(4294967296.0)})),
         rangeError + rangeError + rangeError},
        {"a store past the end leaves holes that read undefined",
         Put("a", List({})) + SetByKey(a, Number(10), Text("v")) + Shown(Member(a, "length")) +
             Shown(In(Number(5), a)) + Shown(TypeOf(ByKey(a, Number(5)))) + Shown(ByKey(a, Number(10))),
         "11\n0\nundefined\nv\n"},
        {"setting the length drops elements and adds holes",
         Put("a", List({Number(1), Number(2), Number(3), Number(4), Number(5)})) +
             SetMember(a, "length", Number(2)) + Shown(Member(a, "length")) + Shown(Join(a)) +
             SetMember(a, "length", Number(4)) + Shown(Member(a, "length")) + Shown(Join(a)) +
             Shown(In(Number(3), a)),
         "2\n1,2\n4\n1,2,,\n0\n"},
        {"deleting an element leaves undefined and the length; a missing element is not deleted",
         Put("a", Numbers({1, 2})) + Shown(DeleteAt(a, Number(7))) + Shown(DeleteAt(a, Number(0))) +
             Shown(TypeOf(ByKey(a, Number(0)))) +
             Shown(Member(a, "length")) + Shown(Delete(Obj({}), "none")),
         "0\n1\nundefined\n2\n1\n"},
        {"Array.isArray knows arrays only, not Array.prototype",
         Shown(Method(Var("Array"), "isArray", {List({})})) +
             Shown(Method(Var("Array"), "isArray", {ArrayOf({Number(2)})})) +
             Shown(Method(Var("Array"), "isArray", {Obj({})})) +
             Shown(Method(Var("Array"), "isArray", {ObjectFn("getPrototypeOf", {List({})})})),
         "1\n1\n0\n0\n"},
    };
    Expect(game, checks);
}

// The methods of arrays that work through the length and index names.
TEST(RunObjectModelChecks, TheGenericArrayMethodsWorkThroughLengthAndIndices)
{
    BytecodeGameParts game;
    // Both names are globals: a is the array worked on, r keeps what a method returned. A store
    // through r that shows up in a proves that reverse gives back the array itself and no copy.
    const std::string a = Var("a"), r = Var("r");
    // h = Array(3); h[0] = 1; h[2] = 3: a hole between two elements.
    const std::string holed = Put("a", ArrayOf({Number(3)})) + SetByKey(a, Number(0), Number(1)) +
                              SetByKey(a, Number(2), Number(3));
    // Negative positions count from the end and are then limited to the array. For 1,2,3,4,
    // slice(-9, -3) starts at 0 and ends at 1, giving 1. For 1,p,q,2,3, splice(-2, 9) starts at 3
    // and can take only the two elements left there. Given undefined as its separator, join writes
    // the text undefined, so 1 and 2 become 1undefined2.
    const std::vector<Check> checks = {
        {"join writes a hole, null and undefined as empty texts between their separators",
         holed + Shown(Method(a, "join", {})) + Shown(Join(List({Number(1), kNull, Number(3)}), "-")) +
             Shown(Method(Numbers({1, 2}), "join", {Undefined()})) + Shown(Method(List({}), "join", {})),
         "1,,3\n1--3\n1undefined2\n\n"},
        {"toString joins, nested arrays too",
         Shown(Method(List({Number(1), Numbers({2, 3})}), "toString", {})), "1,2,3\n"},
        {"push stores at the end and gives the new length",
         Put("a", Numbers({1})) + Shown(Method(a, "push", {Number(2), Number(3)})) + Shown(Join(a)) +
             Shown(Member(a, "length")),
         "3\n1,2,3\n3\n"},
        {"pop gives the last element and shortens the length",
         Put("a", Numbers({1, 2, 3})) + Shown(Method(a, "pop", {})) + Shown(Member(a, "length")) + Shown(Join(a)) +
             Shown(TypeOf(Method(List({}), "pop", {}))),
         "3\n2\n1,2\nundefined\n"},
        {"shift gives the first element and moves the others down",
         Put("a", Numbers({1, 2, 3})) + Shown(Method(a, "shift", {})) + Shown(Join(a)) + Shown(Member(a, "length")) +
             Shown(TypeOf(Method(List({}), "shift", {}))),
         "1\n2,3\n2\nundefined\n"},
        {"unshift puts its arguments first and gives the new length",
         Put("a", Numbers({1, 2})) + Shown(Method(a, "unshift", {Number(-1), Number(0)})) + Shown(Join(a)) +
             Shown(Member(a, "length")) + Shown(Method(a, "unshift", {})),
         "4\n-1,0,1,2\n4\n4\n"},
        {"reverse swaps the elements in place",
         Put("a", Numbers({1, 2, 3, 4})) + Put("r", Method(a, "reverse", {})) + Shown(Join(a)) +
             SetByKey(Var("r"), Number(0), Number(9)) + Shown(Join(a)) +
             Shown(Join(Method(Numbers({1, 2, 3}), "reverse", {}))),
         "4,3,2,1\n9,3,2,1\n3,2,1\n"},
        {"reverse moves an element whose partner is missing and leaves a missing one behind",
         Put("a", ArrayOf({Number(3)})) + SetByKey(a, Number(0), Number(1)) +
             Shown(Member(Method(a, "reverse", {}), "length")) + Shown(Join(a)) + Shown(ByKey(a, Number(2))),
         "3\n,,1\n1\n"},
        {"slice counts a negative start and end from the end",
         Put("a", Numbers({1, 2, 3, 4})) + Shown(Join(Method(a, "slice", {Number(1), Number(3)}))) +
             Shown(Join(Method(a, "slice", {Number(-2)}))) +
             Shown(Join(Method(a, "slice", {Number(-9), Number(-3)}))) +
             Shown(Member(Method(a, "slice", {Number(3), Number(1)}), "length")) + Shown(Join(a)),
         "2,3\n3,4\n1\n0\n1,2,3,4\n"},
        {"splice removes, inserts and gives what it removed",
         Put("a", Numbers({1, 2, 3, 4, 5})) + Put("r", Method(a, "splice", {Number(1), Number(2), Text("x")})) +
             Shown(Join(r)) + Shown(Join(a)) + Shown(Member(a, "length")) + Put("a", Numbers({1, 2, 3})) +
             Shown(Member(Method(a, "splice", {Number(1), Number(0), Text("p"), Text("q")}), "length")) +
             Shown(Join(a)) + Shown(Member(Method(a, "splice", {Number(-2), Number(9)}), "length")) + Shown(Join(a)),
         "2,3\n1,x,4,5\n4\n0\n1,p,q,2,3\n2\n1,p,q\n"},
        {"splice without a count removes nothing",
         Put("a", Numbers({1, 2, 3})) + Shown(Member(Method(a, "splice", {Number(-1)}), "length")) + Shown(Join(a)),
         "0\n1,2,3\n"},
    };
    Expect(game, checks);
}

// The methods of arrays that read the elements themselves, with callbacks
// that are scripts of the game.
TEST(RunObjectModelChecks, TheElementArrayMethodsVisitEveryElementThatIsThere)
{
    BytecodeGameParts game;
    const std::string a = Var("a");
    // The callback turns its comparison into a value with conv.b.v before returning it. every,
    // some and filter take this answer for yes or no.
    const std::string even =
        Function(game, Argument(0) + Number(2) + "mod.v.v\n" + Number(0) + "set.v.v eq\nconv.b.v\nret.v\n");
    const std::string twice = Function(game, Argument(0) + Number(2) + "mul.v.v\nret.v\n");
    // The running result is the left operand and the element the right one. For numbers the order
    // makes no difference, but for texts it shows the direction: reduceRight over a, b, c gives
    // cba, and xcba with x as the first value.
    const std::string sum = Function(game, Argument(0) + Argument(1) + "add.v.v\nret.v\n");
    // The comparison gives the second argument minus the first. For 1 and 3 that is 2, above zero,
    // so 1 belongs after 3 and the array comes out as 3,2,1.
    const std::string descending = Function(game, Argument(1) + Argument(0) + "sub.v.v\nret.v\n");
    // The answer is a fraction below zero, not a whole number. It says that the first argument
    // belongs before the second, and 2,1 is expected to come out unchanged.
    const std::string nearlyLess = Function(game, Number(-0.5) + "ret.v\n");
    // The callback reads tag from its this. The object given as map's second argument holds tag 5,
    // so both elements become 5, and the elements themselves play no part.
    const std::string tag = Function(game, "push.v self.$tag\nret.v\n");
    // Each visited value is added to the global total, so the sum tells which elements were
    // visited: over 1,2,3 a full visit gives 6, one that ends after the first gives 1, and one
    // that ends at 2 gives 3.
    const std::string tally = Put("total", Var("total") + Argument(0) + "add.v.v\n");
    const std::string count = Function(game, tally);
    // Counts the value, then cuts the array it is given to one element.
    const std::string shrink = Function(game, tally + SetMember(Argument(2), "length", Number(1)));
    // Counts the value, then throws "stop" at 2.
    const std::string stopAt2 = Function(game, tally + Argument(0) + Number(2) +
                                                   "set.v.v eq\nbf done\n" + Text("stop") +
                                                   "call.i @@@throw@@ 1\npopz.v\ndone:\n");
    // This has to run before each check that uses total, because the global keeps its sum from the
    // check before and a later check would start from there.
    const std::string zero = Put("total", Number(0));
    // The table is not const, as rows for the refused callbacks are added below. indexOf takes a
    // negative start differently from slice: on 1, 2, "2", 2 the call indexOf(2, -1) gives -1
    // although element 3 is a 2. Strict comparison keeps the text 2 at index 2 apart from the
    // numbers. The default sort compares texts, so 10 comes before 9.
    std::vector<Check> checks = {
        {"every and some, on empty arrays too",
         Shown(Method(Numbers({2, 4}), "every", {even})) + Shown(Method(Numbers({2, 3}), "every", {even})) +
             Shown(Method(List({}), "every", {even})) + Shown(Method(Numbers({1, 3}), "some", {even})) +
             Shown(Method(Numbers({1, 2}), "some", {even})) + Shown(Method(List({}), "some", {even})),
         "1\n0\n1\n0\n1\n0\n"},
        {"map, filter and forEach",
         Shown(Join(Method(Numbers({1, 2, 3}), "map", {twice}))) +
             Shown(Join(Method(Numbers({1, 2, 3, 4}), "filter", {even}))) + zero +
             Shown(TypeOf(Method(Numbers({1, 2, 3}), "forEach", {count}))) + Shown(Var("total")),
         "2,4,6\n2,4\nundefined\n6\n"},
        {"a callback's this is the second argument",
         Shown(Join(Method(Numbers({1, 2}), "map", {tag, Obj({{"tag", Number(5)}})}))), "5,5\n"},
        {"map keeps a hole a hole",
         Put("a", ArrayOf({Number(2)})) + SetByKey(a, Number(1), Number(5)) +
             Put("m", Method(a, "map", {twice})) + Shown(Member(Var("m"), "length")) + Shown(Join(Var("m"))) +
             Shown(In(Number(0), Var("m"))),
         "2\n,10\n0\n"},
        {"reduce and reduceRight, with and without a first value",
         Shown(Method(Numbers({1, 2, 3}), "reduce", {sum})) +
             Shown(Method(Numbers({1, 2, 3}), "reduce", {sum, Number(10)})) +
             Shown(Method(List({Text("a"), Text("b"), Text("c")}), "reduceRight", {sum})) +
             Shown(Method(List({Text("a"), Text("b"), Text("c")}), "reduceRight", {sum, Text("x")})),
         "6\n16\ncba\nxcba\n"},
        {"a callback that shortens the array ends the visit at the new end",
         zero + Method(Numbers({1, 2, 3}), "forEach", {shrink}) + "popz.v\n" + Shown(Var("total")), "1\n"},
        {"an exception in a callback ends the method",
         zero + Caught(game, Method(Numbers({1, 2, 3}), "forEach", {stopAt2})) + Shown(Var("total")), "stop\n3\n"},
        {"indexOf and lastIndexOf compare strictly and take a start",
         Put("a", List({Number(1), Number(2), Text("2"), Number(2)})) + Shown(Method(a, "indexOf", {Number(2)})) +
             Shown(Method(a, "indexOf", {Text("2")})) + Shown(Method(a, "indexOf", {Number(2), Number(2)})) +
             Shown(Method(a, "indexOf", {Number(2), Number(-1)})) + Shown(Method(a, "indexOf", {Number(9)})) +
             Shown(Method(a, "lastIndexOf", {Number(2)})) + Shown(Method(a, "lastIndexOf", {Number(2), Number(99)})) +
             Shown(Method(a, "lastIndexOf", {Number(2), Number(2)})) +
             Shown(Method(a, "lastIndexOf", {Number(2), Number(-1)})),
         "1\n2\n3\n-1\n-1\n3\n3\n1\n-1\n"},
        {"concat spreads arrays, keeping their holes in place, and adds anything else as text",
         Put("c", Method(Numbers({1, 2}), "concat", {Number(3), Numbers({4})})) + Shown(Join(Var("c"))) +
             Shown(TypeOf(ByKey(Var("c"), Number(2)))) + Put("a", ArrayOf({Number(3)})) +
             SetByKey(a, Number(0), Number(1)) + SetByKey(a, Number(2), Number(3)) +
             Put("c", Method(List({}), "concat", {a})) + Shown(Join(Var("c"))) + Shown(Member(Var("c"), "length")) +
             Shown(ByKey(Var("c"), Number(2))),
         "1,2,3,4\nstring\n1,,3\n3\n3\n"},
        {"sort orders texts, with undefined last, or by a comparison",
         Shown(Join(Method(List({Text("b"), Undefined(), Text("a")}), "sort", {}))) +
             Shown(Join(Method(Numbers({10, 9, 1}), "sort", {}))) +
             Shown(Join(Method(Numbers({3, 1, 2}), "sort", {descending}))) +
             Shown(Join(Method(Numbers({2, 1}), "sort", {nearlyLess}))),
         "a,b,\n1,10,9\n3,2,1\n2,1\n"},
    };
    // Each method that calls a callback refuses one that is no function.
    for (const char* method : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight", "sort"})
        checks.push_back({method, Caught(game, Method(Numbers({1}), method, {Number(5)})),
                          std::string("TypeError: Could not call comparison function from Array.prototype.") + method +
                              "\n"});
    Expect(game, checks);
}

// Exceptions: one thrown in a called script reaches the caller's catch,
// through a finally block on the way.
TEST(RunObjectModelChecks, AnExceptionRunsTheFinallyBlocksOnItsWayToACatch)
{
    BytecodeGameParts game;
    // The line that shows "on" follows the throw and must not appear: the exception leaves the
    // called script at once, without returning to the next instruction.
    const std::string thrower = AddScript(game, Text("deep") + "call.i @@@throw@@ 1\npopz.v\n" + Shown(Text("on")));
    // In the second check two scripts lie inside each other: the inner one throws and runs its
    // finally block, the outer one catches. The log must hold finally before the error text, and
    // the "on" between the two scripts must be missing, which shows that the exception went on
    // after the finally block.
    const std::vector<Check> checks = {
        {"a throw in a called script", Caught(game, CallScript(thrower)), "deep\n"},
        {"a finally block on the way",
         Caught(game, Finally(game, Method(List({}), "every", {Number(5)})) + Shown(Text("on"))),
         "finally\nTypeError: Could not call comparison function from Array.prototype.every\n"},
    };
    Expect(game, checks);
}

// An exception no code catches ends the game with its text, after the
// finally blocks it passed.
TEST(RunObjectModelChecks, AnExceptionNoCodeCatchesEndsTheGameWithItsText)
{
    BytecodeGameParts game;
    // No Caught is wrapped around this body, so after its finally block the exception leaves the
    // create event. The last text stands where the game would go on if the exception had been lost
    // on the way.
    const std::string body =
        Finally(game, Method(List({}), "every", {Number(5)})) + Shown(Text("after the finally"));
    std::string log;
    const ProcessRun run = RunCreate(game, body, true, &log);
    // Positions in the log are compared to prove the order. Both are checked against npos first: a
    // missing error text would have the largest position there is, and the comparison alone would
    // accept it as coming after the finally block.
    const size_t finally = log.find("finally\n");
    const size_t error =
        log.find("Unable to find a handler for exception TypeError: Could not call comparison function from "
                 "Array.prototype.every");
    EXPECT_NE(finally, std::string::npos) << log;
    EXPECT_NE(error, std::string::npos) << log;
    EXPECT_LT(finally, error) << log;
    // The absence of this line shows that the create event did not resume after the call to the
    // script whose finally block had run.
    EXPECT_EQ(log.find("after the finally"), std::string::npos) << log;
    // Here it is enough that the exit code is not 0. That it is exactly 1 is held by
    // AnExceptionNoCodeCatchesEndsTheRunnerWithOne.
    EXPECT_NE(run.exitCode, 0) << run.Describe();
}

// The variable built-ins, in a game of each mode.
TEST(RunObjectModelChecks, VariablesReachedByNameInEitherMode)
{
    // The running instance's own id is read at run time. variable_instance_get answers only for an
    // id, so the number -1 for self, which variable_instance_exists accepts, cannot take its
    // place.
    const std::string id = "push.v self.@id\n";
    const auto exists = [](const std::string& target, const char* name) {
        return Shown(Call("variable_instance_exists", {target, Text(name)}));
    };
    const auto get = [](const std::string& target, const char* name) {
        return Call("variable_instance_get", {target, Text(name)});
    };
    const auto set = [](const std::string& target, const char* name, const std::string& value) {
        return Do("variable_instance_set", {target, Text(name), value});
    };
    // This number is used as an id that no instance in the game has. For it, exists answers 0, get
    // gives undefined, set makes nothing and the list of names is empty.
    const std::string missing = Number(123456);
    // The order of these rows matters. The third makes hp, and the next two need it; the row with
    // ghost shows that a set on a missing instance reached no other one, by asking -3, all
    // instances. The row that destroys the instance has to stay last, since after it neither self
    // nor all instances find a variable.
    const std::vector<Check> checks = {
        {"a global never set reads undefined; one set to undefined exists",
         Shown(TypeOf(Call("variable_global_get", {Text("gnever")}))) +
             Shown(Call("variable_global_exists", {Text("gundef")})) +
             Do("variable_global_set", {Text("gundef"), Undefined()}) +
             Shown(Call("variable_global_exists", {Text("gundef")})),
         "undefined\n0\n1\n"},
        {"a built-in instance variable exists for any instance",
         exists(Number(-1), "x") + exists(id, "x") + exists(Number(0), "speed"), "1\n1\n1\n"},
        {"variable_instance_set makes a variable the instance's code reads",
         exists(Number(-1), "hp") + set(id, "hp", Number(3)) + exists(Number(-1), "hp") + Shown(get(id, "hp")) +
             Shown("push.v self.$hp\n"),
         "0\n1\n3\n3\n"},
        {"exists looks at self, the object's instances, every instance and an id",
         exists(Number(-1), "hp") + exists(Number(0), "hp") + exists(Number(-3), "hp") + exists(id, "hp") +
             exists(missing, "hp") + exists(Number(0), "none"),
         "1\n1\n1\n1\n0\n0\n"},
        {"get takes only an instance id, and a name the instance has",
         Shown(TypeOf(get(Number(-1), "hp"))) + Shown(TypeOf(get(missing, "hp"))) + Shown(TypeOf(get(id, "none"))),
         "undefined\nundefined\nundefined\n"},
        {"set of a built-in variable goes through its setter",
         set(id, "x", Number(40)) + Shown(get(id, "x")) + Shown("push.v self.@x\n"), "40\n40\n"},
        {"an instance variable set to undefined exists",
         set(id, "hu", Undefined()) + exists(Number(-1), "hu") + Shown(TypeOf(get(id, "hu"))), "1\nundefined\n"},
        {"a missing instance takes nothing and has no names",
         set(missing, "ghost", Number(1)) + exists(Number(-3), "ghost") +
             Shown(Call("array_length_1d", {Call("variable_instance_get_names", {missing})})),
         "0\n0\n"},
        {"an instance being destroyed is passed over",
         Do("instance_destroy", {}) + exists(Number(-1), "x") + exists(Number(-3), "hp"), "0\n0\n"},
    };
    // The table can serve both modes because it holds neither Function nor Caught, so its code
    // refers to no script of one certain game. The game itself is made anew each time, as Expect
    // adds the create event to it and sets its mode.
    for (const bool objectMode : {false, true}) {
        BytecodeGameParts game;
        Expect(game, checks, objectMode);
    }
}

namespace {
// The names of an instance's own variables, set by code or by name, after
// first ran: the count, then the first two names and "end", the names sorted.
std::vector<std::string> InstanceNames(bool objectMode, const std::string& first = "")
{
    // The game is made in here, so first has to be code that needs no scripts. It also must leave
    // the stack as it was, because the body goes on right after it.
    BytecodeGameParts game;
    const std::string names = Var("names");
    // One variable is set by an instruction, the other by its name as data, so both ways of making
    // one are covered. The count is shown before the two names: a third name would not be printed
    // by the loop, but the count would give it away.
    const std::string body = first + Number(1) + "pop.v.v self.$na\n" +
                             Do("variable_instance_set", {"push.v self.@id\n", Text("nb"), Number(2)}) +
                             Put("names", Call("variable_instance_get_names", {"push.v self.@id\n"})) +
                             Shown(Text("count")) + Shown(Call("array_length_1d", {names})) +
                             gamecode::Repeat("i", 2, Shown(Call("array_get", {names, Var("i")})), "loop") +
                             Shown(Text("end"));
    std::string log;
    const ProcessRun run = RunCreate(game, body, objectMode, &log);
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    // Only the part of the log from count to end is kept, so whatever the runner writes around it
    // does not matter.
    std::vector<std::string> lines;
    // Each turn takes the text from at up to the next newline and then steps past that newline.
    // Without count in the log the loop does not start, and a last line that has no newline is
    // left out.
    for (size_t at = log.find("count\n"), end;
         at != std::string::npos && (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(log.substr(at, end - at));
        if (lines.back() == "end") break;
    }
    // The names come in no promised order, so what follows the count is sorted. The closing "end"
    // is sorted along with them and lands before na, which is why callers expect count, 2, end,
    // na, nb. The test of the size keeps the iterator within a short or empty list.
    if (lines.size() > 2) std::sort(lines.begin() + 2, lines.end());
    return lines;
}
}  // namespace

TEST(RunObjectModelChecks, AnInstanceNamesItsOwnVariablesOnlyInNormalMode)
{
    // The same list is expected in object mode by AnInstanceNamesItsOwnVariablesInObjectMode, so
    // the two modes are meant to agree.
    EXPECT_EQ(InstanceNames(false), (std::vector<std::string>{"count", "2", "end", "na", "nb"}));
}

// An object made right after a script returns may take the slots its call
// freed: it still lists every member.
TEST(RunObjectModelChecks, TheFirstObjectAfterAScriptCallListsItsMembers)
{
    BytecodeGameParts game;
    const std::string o = Var("o");
    // AddScript runs while this text is built, and the text itself holds only the call. What is
    // returned is dropped, so nothing from the call stays on the stack.
    const std::string plain = "call.i @" + AddScript(game, Shown(Text("called"))) + " 0\npopz.v\n";
    // The new object must come straight after the call. Anything else made in between could take
    // the freed slots instead, and the check would no longer cover the case. The member is then
    // looked for in three ways: the count of keys, a for-in loop and a round through JSON text.
    const std::vector<Check> checks = {
        {"the first object made after a script call lists its members",
         plain + Put("o", Obj({})) + SetMember(o, "k", Number(3)) + KeyCount(o) + ForIn(o, 1) +
             Shown(Member(Method(Var("JSON"), "parse", {Method(Var("JSON"), "stringify", {o})}), "k")),
         "called\n1\nk\n3\n"},
    };
    Expect(game, checks);
}

// Names that come from data (JSON text, keys, member names in code, the
// Object functions, variables reached by name) are ordinary members: an
// object keeps its class, prototype, extensibility and callability whatever
// names it is given, and lists, reads, writes and deletes them as any other.
TEST(RunObjectModelChecks, NamesFromDataNeverReachAnObjectsInternals)
{
    const std::string o = Var("o"), p = Var("p");
    // The prototype is found by asking a new empty object, not by a name. The text is code and
    // makes such an object at each use, which does no harm because the prototype is the same one
    // each time.
    const std::string prototype = ObjectFn("getPrototypeOf", {Obj({})});
    // Object.prototype.toString's [object ...], and whether Object.prototype is on the chain.
    const auto classOf = [&](const std::string& x) { return Shown(Apply(Member(prototype, "toString"), x, {})); };
    // isPrototypeOf answers from the real chain. A member that merely looks like [[Prototype]]
    // must leave this at 1.
    const auto inherits = [&](const std::string& x) { return Shown(Method(prototype, "isPrototypeOf", {x})); };
    // JSON text written with ' for its quotes.
    const auto parse = [](const std::string& json) {
        return Method(Var("JSON"), "parse",
                      {Call("string_replace_all", {Text(json), Text("'"), Call("chr", {Number(34)})})});
    };
    const auto stringify = [](const std::string& x) { return Method(Var("JSON"), "stringify", {x}); };
    // The names are sorted so that the expected text does not depend on the order in which members
    // are listed. An uppercase letter or a bracket sorts before the lowercase letters, so
    // [[Class]] comes before a and zz.
    const auto sortedKeys = [](const std::string& x) {
        return Shown(Join(Method(ObjectFn("keys", {x}), "sort", {})));
    };
    // This one lists hidden members too. It is needed where a member may have been defined without
    // enumerable, which keys would pass over.
    const auto sortedNames = [](const std::string& x) {
        return Shown(Join(Method(ObjectFn("getOwnPropertyNames", {x}), "sort", {})));
    };
    // After the names: a store takes, the class and the prototype are Object's.
    const auto stillPlain = [&](const std::string& x) {
        // The store of zz would be lost if a member named [[Extensible]] with the value 0 could
        // close the object. The member stays afterwards, so lists of keys taken after this step
        // must include zz.
        return SetMember(x, "zz", Number(7)) + Shown(Member(x, "zz")) + classOf(x) + inherits(x) +
               Shown(TypeOf(x));
    };
    // These are the four lines that stillPlain gives for an untouched object: the stored 7, the
    // class text, 1 for the prototype and the typeof. Checks put this into their expected text
    // wherever stillPlain stands in their code.
    const std::string plain = "7\n[object Object]\n1\nobject\n";
    const std::string fresh = Put("o", Obj({}));
    const std::string id = "push.v self.@id\n";
    const std::vector<Check> checks = {
        {"JSON text's internal-looking members are members, written back under their names",
         Put("o", parse("{'[[Prototype]]': 5, '[[Class]]': 'Array', '[[Extensible]]': 0, '[[Call_Cpp]]': 3, "
                        "'[[GetOwnProperty]]': 4, 'a': 1}")) +
             Shown(Member(o, "a")) + Shown(ByKey(o, Text("[[Class]]"))) + Shown(ByKey(o, Text("[[Prototype]]"))) +
             stillPlain(o) + sortedKeys(o) + Put("p", Method(Var("JSON"), "parse", {stringify(o)})) +
             Shown(ByKey(p, Text("[[Extensible]]"))) + Shown(ByKey(p, Text("[[Call_Cpp]]"))) + sortedKeys(p),
         "1\nArray\n5\n" + plain + "[[Call_Cpp]],[[Class]],[[Extensible]],[[GetOwnProperty]],[[Prototype]],a,zz\n"
             "0\n3\n[[Call_Cpp]],[[Class]],[[Extensible]],[[GetOwnProperty]],[[Prototype]],a,zz\n"},
        {"for-in gives a JSON member's name as it was written",
         Put("o", parse("{'[[Class]]': 1}")) + ForIn(o, 2), "[[Class]]\nundefined\n"},
        {"a computed key reads, writes, tests and deletes a member of its own",
         fresh + Shown(In(Text("[[Extensible]]"), o)) + Shown(Method(o, "hasOwnProperty", {Text("[[Class]]")})) +
             Shown(TypeOf(ByKey(o, Text("[[Class]]")))) + SetByKey(o, Text("[[Class]]"), Number(1)) +
             SetByKey(o, Text("[[Extensible]]"), Number(0)) + SetByKey(o, Text("[[Prototype]]"), kNull) +
             SetByKey(o, Text("[[Call_Script]]"), Number(2)) + Shown(ByKey(o, Text("[[Class]]"))) +
             Shown(In(Text("[[Extensible]]"), o)) + Shown(Method(o, "hasOwnProperty", {Text("[[Prototype]]")})) +
             Shown(Method(o, "propertyIsEnumerable", {Text("[[Class]]")})) + stillPlain(o) + sortedKeys(o) +
             Shown(DeleteAt(o, Text("[[Class]]"))) + Shown(In(Text("[[Class]]"), o)) + classOf(o),
         "0\n0\nundefined\n1\n1\n1\n1\n" + plain + "[[Call_Script]],[[Class]],[[Extensible]],[[Prototype]],zz\n"
             "1\n0\n[object Object]\n"},
        {"member names in code and in an object literal are members too",
         fresh + SetMember(o, "{[[Class]]}", Text("Array")) + SetMember(o, "{[[Extensible]]}", Number(0)) +
             Shown(Member(o, "{[[Class]]}")) + stillPlain(o) + Shown(Delete(o, "{[[Extensible]]}")) + sortedKeys(o) +
             Put("p", Obj({{"[[Class]]", Text("Date")}, {"[[Call_Cpp]]", Number(1)}})) + stillPlain(p) +
             sortedKeys(p),
         "Array\n" + plain + "1\n[[Class]],zz\n" + plain + "[[Call_Cpp]],[[Class]],zz\n"},
        {"defineProperty, its descriptors and defineProperties name members",
         fresh + Shown(TypeOf(ObjectFn("getOwnPropertyDescriptor", {o, Text("[[Class]]")}))) +
             Define(o, "[[Extensible]]", {{"value", Number(0)}, {"enumerable", Number(1)}}) +
             Shown(Member(ObjectFn("getOwnPropertyDescriptor", {o, Text("[[Extensible]]")}), "value")) +
             ObjectFn("defineProperties", {o, Obj({{"[[Prototype]]", Obj({{"value", Number(5)}, {"enumerable", Number(1)}})}})}) +
             "popz.v\n" + Shown(ByKey(o, Text("[[Prototype]]"))) + stillPlain(o) + sortedNames(o),
         "undefined\n0\n5\n" + plain + "[[Extensible]],[[Prototype]],zz\n"},
        {"Object.create's property map names members",
         Put("o", ObjectFn("create", {prototype, Obj({{"[[Class]]", Obj({{"value", Text("Array")},
                                                                              {"enumerable", Number(1)}})}})})) +
             Shown(ByKey(o, Text("[[Class]]"))) + stillPlain(o) + sortedKeys(o),
         "Array\n" + plain + "[[Class]],zz\n"},
        {"a name beginning with the escape mark stays apart from the one without it",
         Put("o", parse("{'\\u0001[[Class]]': 1, '[[Class]]': 2, '\\u0001a': 3, 'a': 4}")) +
             Shown(ByKey(o, Text("\x01[[Class]]"))) + Shown(ByKey(o, Text("[[Class]]"))) + Shown(ByKey(o, Text("\x01" "a"))) +
             Shown(Member(o, "a")) + Put("p", Method(Var("JSON"), "parse", {stringify(o)})) +
             Shown(Member(ObjectFn("keys", {p}), "length")) + Shown(ByKey(p, Text("\x01[[Class]]"))) +
             Shown(ByKey(p, Text("\x01" "a"))) + classOf(p),
         "1\n2\n3\n4\n4\n1\n3\n[object Object]\n"},
        {"a global reached by name is a member of the global object, not one of its internals",
         Shown(Call("variable_global_exists", {Text("[[Class]]")})) +
             Shown(TypeOf(Call("variable_global_get", {Text("[[Prototype]]")}))) +
             Do("variable_global_set", {Text("[[Extensible]]"), Number(0)}) +
             Do("variable_global_set", {Text("[[Class]]"), Number(3)}) + Do("variable_global_set", {Text("gk"), Number(8)}) +
             Shown(Call("variable_global_get", {Text("gk")})) + Shown(Call("variable_global_get", {Text("[[Class]]")})) +
             Shown(Var("{[[Class]]}")),
         "0\nundefined\n8\n3\n3\n"},
        {"an instance variable named by data is the instance's alone",
         Do("variable_instance_set", {id, Text("[[Class]]"), Text("x")}) +
             Do("variable_instance_set", {id, Text("[[Extensible]]"), Number(0)}) +
             Shown(Call("variable_instance_get", {id, Text("[[Class]]")})) +
             Shown(Call("variable_instance_exists", {id, Text("[[Extensible]]")})) + fresh + stillPlain(o) +
             Shown(Join(List({Number(1), Number(2)}))) + classOf(List({})) + sortedKeys(o),
         "x\n1\n" + plain + "1,2\n[object Array]\nzz\n"},
    };
    // Each road in a game of its own: one that breaks an object hides none of the others.
    for (const Check& check : checks) {
        // A new game for each check is possible because the texts refer to no scripts. It is also
        // needed: the row on globals and the row on instance variables would otherwise leave their
        // members behind for the rows after them.
        BytecodeGameParts game;
        Expect(game, {check});
    }
}

// New cells take writes, and a descriptor of attributes alone keeps what a
// member holds.
TEST(RunObjectModelChecks, CellsAndAttributesKeepWhatTheyHold)
{
    BytecodeGameParts game;
    const std::string o = Var("o"), a = Var("a");
    // unshift puts 0 before 1,2 and the store then changes that new cell to 9, giving 9,1,2. In
    // the second check the member is made by assignment, so defineProperty finds it there; it
    // disappears from keys, but its value 1 is still read.
    const std::vector<Check> checks = {
        {"unshift's new cells take writes",
         Put("a", Numbers({1, 2})) + Method(a, "unshift", {Number(0)}) + "popz.v\n" + SetByKey(a, Number(0), Number(9)) +
             Shown(Join(a)),
         "9,1,2\n"},
        {"defineProperty with attributes alone keeps the value",
         Put("o", Obj({})) + SetMember(o, "k", Number(1)) + Define(o, "k", {{"enumerable", Number(0)}}) +
             KeyCount(o) + Shown(Member(o, "k")),
         "0\n1\n"},
    };
    Expect(game, checks);
}

namespace {
// The attributes of object's own member name, one line each.
std::string OwnAttributes(const std::string& object, const char* name)
{
    // The name is passed as text even for an element, so index 0 is asked for as "0". The
    // descriptor is fetched anew for each of the three lines that Attributes shows.
    return Attributes(ObjectFn("getOwnPropertyDescriptor", {object, Text(name)}));
}
}  // namespace

// Array elements hold their attributes as members do: a descriptor gives an
// element those it names and keeps the others, stores keep them, and stores,
// deletes, the listings and freeze and seal abide by them.
TEST(RunObjectModelChecks, ArrayElementsHoldTheAttributesTheyAreGiven)
{
    BytecodeGameParts game;
    const std::string a = Var("a");
    // The elements of a literal start with writable, enumerable and configurable at 1. A 0 seen
    // later in a check therefore comes from what that check did.
    const std::string fresh = Put("a", Numbers({5, 6}));
    // This is code and not a result: it lists the keys of whatever a holds at the place where it
    // is put, so one text can be used before and after a change.
    const std::string keys = Shown(Join(ObjectFn("keys", {a})));
    // What a descriptor leaves out is kept for an element that exists, and is 0 for one that does
    // not. Naming writable 0 on element 0 gives 0, 1, 1; defining a new element 2 with value 3 and
    // enumerable 1 gives 0, 1, 0 and lengthens the array to 3. A deleted element stored again by
    // assignment starts over with three ones. Reversing 5,6,7 after deleting the 5 gives "7,6,"
    // with the hole now last.
    const std::vector<Check> checks = {
        {"writable false refuses stores and keeps the other attributes",
         fresh + Define(a, "0", {{"writable", Number(0)}}) + SetByKey(a, Number(0), Number(99)) +
             Shown(ByKey(a, Number(0))) + OwnAttributes(a, "0"),
         "5\n0\n1\n1\n"},
        {"enumerable false hides the element from keys, for-in and propertyIsEnumerable",
         fresh + Define(a, "1", {{"enumerable", Number(0)}}) + keys + ForIn(a, 2) +
             Shown(Method(a, "propertyIsEnumerable", {Text("1")})) + OwnAttributes(a, "1") +
             SetByKey(a, Number(1), Number(99)) + Shown(ByKey(a, Number(1))),
         "0\n0\nundefined\n0\n1\n0\n1\n99\n"},
        {"a value with writable false changes nothing else",
         fresh + Define(a, "0", {{"value", Number(7)}, {"writable", Number(0)}}) + SetByKey(a, Number(0), Number(99)) +
             Shown(ByKey(a, Number(0))) + OwnAttributes(a, "0") + keys,
         "7\n0\n1\n1\n0,1\n"},
        {"a store changes the value only",
         fresh + SetByKey(a, Number(0), Number(1)) + OwnAttributes(a, "0") + keys, "1\n1\n1\n0,1\n"},
        {"configurable false refuses delete and configurable again, not a new value",
         fresh + Define(a, "0", {{"configurable", Number(0)}}) + Shown(DeleteAt(a, Number(0))) +
             Caught(game, Define(a, "0", {{"configurable", Number(1)}})) +
             Define(a, "0", {{"value", Number(8)}}) + Shown(ByKey(a, Number(0))) + OwnAttributes(a, "0"),
         "0\n" + kNoMessage + "8\n1\n1\n0\n"},
        {"a fixed element takes its own value again but no other, nor writable",
         fresh + Define(a, "0", {{"writable", Number(0)}, {"configurable", Number(0)}}) +
             Caught(game, Define(a, "0", {{"value", Number(5)}})) +
             Caught(game, Define(a, "0", {{"value", Number(9)}})) +
             Caught(game, Define(a, "0", {{"writable", Number(1)}})) + Shown(ByKey(a, Number(0))),
         "no exception\n" + kNoMessage + kNoMessage + "5\n"},
        {"a new element gets the attributes named and no others",
         fresh + Define(a, "2", {{"value", Number(3)}, {"enumerable", Number(1)}}) + Shown(Member(a, "length")) +
             OwnAttributes(a, "2") + SetByKey(a, Number(2), Number(99)) + Shown(ByKey(a, Number(2))),
         "3\n0\n1\n0\n3\n"},
        {"defineProperties gives each element what it names",
         fresh +
             ObjectFn("defineProperties", {a, Obj({{"0", Obj({{"enumerable", Number(0)}})},
                                                   {"1", Obj({{"writable", Number(0)}})}})}) +
             "popz.v\n" + SetByKey(a, Number(0), Number(98)) + SetByKey(a, Number(1), Number(99)) + Shown(Join(a)) + keys,
         "98,6\n1\n"},
        {"a deleted element reads undefined, is not listed and takes stores",
         fresh + Shown(DeleteAt(a, Number(0))) + Shown(TypeOf(ByKey(a, Number(0)))) + keys +
             Shown(Member(a, "length")) + SetByKey(a, Number(0), Number(3)) + Shown(Join(a)),
         "1\nundefined\n1\n2\n3,6\n"},
        {"a deleted element stored again is listed and written by JSON as the others are",
         Put("a", Numbers({1, 2, 3})) + DeleteAt(a, Number(1)) + "popz.v\n" + SetByKey(a, Number(1), Number(8)) + keys +
             Shown(Method(Var("JSON"), "stringify", {a})) + OwnAttributes(a, "1") + ForIn(a, 3),
         "0,1,2\n[ 1.000000, 8.000000, 3.000000 ]\n1\n1\n1\n0\n1\n2\n"},
        {"so is one stored again under a text key, by splice or by reverse",
         Put("a", Numbers({5, 6})) + DeleteAt(a, Number(0)) + "popz.v\n" + SetByKey(a, Text("0"), Number(3)) + keys +
             Put("a", Numbers({5, 6, 7})) + DeleteAt(a, Number(1)) + "popz.v\n" +
             Method(a, "splice", {Number(1), Number(1), Number(9)}) + "popz.v\n" + keys + Shown(Join(a)) +
             Put("a", Numbers({5, 6, 7})) + DeleteAt(a, Number(0)) + "popz.v\n" + Method(a, "reverse", {}) +
             "popz.v\n" + keys + Shown(Join(a)),
         "0,1\n0,1,2\n5,9,7\n0,1\n7,6,\n"},
        {"a deleted element defined again gets what the descriptor names",
         Put("a", Numbers({5, 6})) + DeleteAt(a, Number(0)) + "popz.v\n" +
             Define(a, "0", {{"value", Number(3)}, {"enumerable", Number(1)}}) + keys + Shown(Join(a)),
         "0,1\n3,6\n"},
        {"a fixed element keeps its enumerable either way",
         fresh + Define(a, "0", {{"configurable", Number(0)}}) + Caught(game, Define(a, "0", {{"enumerable", Number(0)}})) +
             keys + Define(a, "1", {{"enumerable", Number(0)}, {"configurable", Number(0)}}) +
             Caught(game, Define(a, "1", {{"value", Number(6)}, {"enumerable", Number(1)}})) + keys,
         kNoMessage + "0,1\n" + kNoMessage + "0\n"},
        {"a store past the end leaves holes that take stores",
         Put("a", List({})) + SetByKey(a, Number(3), Number(1)) + SetByKey(a, Number(1), Number(7)) + Shown(Join(a)) +
             OwnAttributes(a, "1") + Shown(TypeOf(ObjectFn("getOwnPropertyDescriptor", {a, Text("0")}))),
         ",7,,1\n1\n1\n1\nundefined\n"},
        {"freeze fixes the elements",
         fresh + ObjectFn("freeze", {a}) + "popz.v\n" + SetByKey(a, Number(0), Number(99)) +
             Shown(DeleteAt(a, Number(1))) + Shown(Join(a)) + OwnAttributes(a, "0") + Shown(ObjectFn("isFrozen", {a})),
         "0\n5,6\n0\n1\n0\n1\n"},
        {"seal keeps the elements writable but not deletable",
         fresh + ObjectFn("seal", {a}) + "popz.v\n" + SetByKey(a, Number(0), Number(99)) +
             Shown(DeleteAt(a, Number(1))) + Shown(Join(a)) + Shown(ObjectFn("isSealed", {a})) +
             Shown(ObjectFn("isFrozen", {a})),
         "0\n99,6\n1\n0\n"},
    };
    Expect(game, checks);
}

// The arguments object lists the arguments a call gave, not the parameters
// left out, whichever way the function is called; a store to one of those,
// or to an argument deleted, makes it an element like the others, until
// Object.freeze or Object.seal closes it.
TEST(RunObjectModelChecks, TheArgumentsObjectListsTheArgumentsGiven)
{
    BytecodeGameParts game;
    // The function leaves its arguments object in the global args, so a check can go on examining
    // it after the call has returned. Each call replaces it.
    const std::string args = Var("args"), f = Var("f");
    // The same text is used inside the function and in the checks after the call. The function
    // shows its keys first, so the first expected line of each check that calls f is the one
    // printed during the call.
    const std::string keys = Shown(Join(ObjectFn("keys", {args})));
    // f(p, q, r) shows the names Object.keys gives of its arguments object.
    const std::string function = Function(game, Put("args", kArguments) + keys, 3);
    // The first row stores the function in the global f and the later ones use it, so it must stay
    // first. With three parameters and one argument, keys is 0 and the length 1. In the call row
    // the first argument is the this object and is not counted, and the getter is called without
    // arguments, which gives an empty line. After seal, a store to the missing index 2 is ignored,
    // but index 0 still takes 8.
    const std::vector<Check> checks = {
        {"one argument of three parameters",
         Put("f", function) + Apply(f, f, {Number(5)}) + "popz.v\n" + Shown(Member(args, "length")) +
             Shown(TypeOf(ByKey(args, Number(2)))) + Shown(Method(args, "propertyIsEnumerable", {Text("1")})) +
             Shown(Method(Var("JSON"), "stringify", {args})) + ForIn(args, 2),
         "0\n1\nundefined\n0\n{ \"0\": 5.000000 }\n0\nundefined\n"},
        {"more arguments than parameters", Apply(f, f, {Number(1), Number(2), Number(3), Number(4)}) + "popz.v\n",
         "0,1,2,3\n"},
        {"call, new and a getter",
         Method(f, "call", {Obj({}), Number(5)}) + "popz.v\n" + Call("@@new@@", {f, Number(5)}) + "popz.v\n" +
             Put("o", Obj({})) + Define(Var("o"), "g", {{"get", f}}) + Member(Var("o"), "g") + "popz.v\n",
         "0\n0\n\n"},
        {"a parameter left out, stored, and an argument deleted and stored again",
         Apply(f, f, {Number(5)}) + "popz.v\n" + SetByKey(args, Number(2), Number(7)) + keys +
             Shown(DeleteAt(args, Number(0))) + keys + SetByKey(args, Number(0), Number(9)) + keys + Shown(ByKey(args, Number(0))),
         "0\n0,2\n1\n2\n0,2\n9\n"},
        {"frozen, it says so and names each element once",
         Apply(f, f, {Number(5), Number(6), Number(7)}) + "popz.v\n" + Drop(ObjectFn("freeze", {args})) +
             Shown(ObjectFn("isFrozen", {args})) + Shown(ObjectFn("isSealed", {args})) +
             Shown(ObjectFn("isExtensible", {args})) +
             Shown(Join(Method(ObjectFn("getOwnPropertyNames", {args}), "sort", {}))) +
             Shown(Method(Var("JSON"), "stringify", {args})),
         "0,1,2\n1\n1\n0\n0,1,2,callee,length\n{ \"0\": 5.000000, \"1\": 6.000000, \"2\": 7.000000 }\n"},
        {"sealed, a parameter left out stays out and takes no store",
         Apply(f, f, {Number(5)}) + "popz.v\n" + Drop(ObjectFn("seal", {args})) + SetByKey(args, Number(2), Number(7)) +
             SetByKey(args, Number(0), Number(8)) + Shown(ObjectFn("isSealed", {args})) +
             Shown(ObjectFn("isFrozen", {args})) +
             Shown(Join(Method(ObjectFn("getOwnPropertyNames", {args}), "sort", {}))) +
             Shown(TypeOf(ByKey(args, Number(2)))) + Shown(ByKey(args, Number(0))),
         "0\n1\n0\n0,callee,length\nundefined\n8\n"},
    };
    Expect(game, checks);
}

// Shows, for indices 0 to 5 of global a, what `in` and hasOwnProperty say
// ("11" both find an element, "00" neither), then a's Object.keys.
std::string PresenceScript(BytecodeGameParts& game)
{
    // The global a is read when the script runs, so one script serves each check of the table
    // below: a check puts its array into a and then calls this.
    const std::string a = Var("a");
    // The line starts as an empty text so that each add.v.v appends to a text. The answers are
    // made texts by string first; as numbers they could be added up instead of being written side
    // by side.
    std::string line = Text("");
    // Six indices are always shown, also past the end of the array, where both answers must be 0.
    // For an array with elements 0 and 2 the line is "11 00 11 00 00 00 keys=0,2". A pair such as
    // 10 or 01 would mean that in and hasOwnProperty disagree.
    for (int i = 0; i < 6; ++i)
        line += Call("string", {In(Number(i), a)}) + "add.v.v\n" +
                Call("string", {Method(a, "hasOwnProperty", {Number(i)})}) + "add.v.v\n" + Text(" ") + "add.v.v\n";
    // The script is added here once, and the returned text only calls it. It must be called in the
    // game that was passed in.
    return CallScript(AddScript(game, Shown(line + Text("keys=") + "add.v.v\n" + Join(ObjectFn("keys", {a})) +
                                            "add.v.v\n")));
}

// A hole is one thing to every reader: whichever way a cell became one
// (delete, a longer length, a store past the end, a method moving or
// copying one, a call leaving a parameter out), `in` and hasOwnProperty do
// not find it, as Object.keys does not list it.
TEST(RunObjectModelChecks, EveryReaderTakesAHoleForNoElement)
{
    BytecodeGameParts game;
    const std::string a = Var("a"), b = Var("b");
    const std::string shows = PresenceScript(game);
    const std::string abcd = Put("a", List({Text("a"), Text("b"), Text("c"), Text("d")}));
    // b = ["a", "b", "c"] with element 1 deleted.
    const std::string holed = Put("b", List({Text("a"), Text("b"), Text("c")})) + Drop(DeleteAt(b, Number(1)));
    // The callback returns its element unchanged, so a difference between the array and the result
    // of map can only come from map itself.
    const std::string same = Function(game, Argument(0) + "ret.v\n", 1);
    // f(p, q, r) called with two arguments deletes its first and leaves its arguments object in a.
    const std::string twoOfThree =
        Put("f", Function(game, Drop(DeleteAt(kArguments, Number(0))) + Put("a", kArguments), 3)) +
        Drop(Apply(Var("f"), Var("f"), {Text("x"), Text("y")}));
    // The four copying methods start from a, hole, c and must give the same line. A method that
    // filled the hole with undefined would show 11 in the second place and list 1 among the keys.
    const std::string copied = "11 00 11 00 00 00 keys=0,2\n";
    // Methods that move elements must move holes as holes. With a, hole, c, d, a splice or unshift
    // of z at the front gives z, a, hole, c, d, so index 2 is now the empty one. A shift of a, b,
    // hole, d leaves the hole at index 1. indexOf(undefined) gives -1 after a store past the end,
    // because a hole is passed over and not compared as undefined.
    const std::vector<Check> checks = {
        {"delete", abcd + Drop(DeleteAt(a, Number(1))) + shows, "11 00 11 11 00 00 keys=0,2,3\n"},
        {"a shorter, then a longer length",
         abcd + SetMember(a, "length", Number(1)) + SetMember(a, "length", Number(3)) + shows,
         "11 00 00 00 00 00 keys=0\n"},
        {"a store past the end", Put("a", List({})) + SetByKey(a, Number(2), Text("z")) + shows +
                                     Shown(Method(a, "indexOf", {Undefined()})),
         "00 00 11 00 00 00 keys=2\n-1\n"},
        {"reverse moves a deleted element", abcd + Drop(DeleteAt(a, Number(1))) + Drop(Method(a, "reverse", {})) + shows,
         "11 11 00 11 00 00 keys=0,1,3\n"},
        {"splice moves a deleted element up",
         abcd + Drop(DeleteAt(a, Number(1))) + Drop(Method(a, "splice", {Number(0), Number(0), Text("z")})) + shows,
         "11 11 00 11 11 00 keys=0,1,3,4\n"},
        {"unshift moves a deleted element up",
         abcd + Drop(DeleteAt(a, Number(1))) + Drop(Method(a, "unshift", {Text("z")})) + shows,
         "11 11 00 11 11 00 keys=0,1,3,4\n"},
        {"shift moves a deleted element down",
         abcd + Drop(DeleteAt(a, Number(2))) + Drop(Method(a, "shift", {})) + shows, "11 00 11 00 00 00 keys=0,2\n"},
        {"sort leaves its holes last",
         Put("a", List({Text("d"), Text("x"), Text("b"), Text("y"), Text("a")})) + Drop(DeleteAt(a, Number(1))) +
             Drop(DeleteAt(a, Number(3))) + Drop(Method(a, "sort", {})) + shows + Shown(Join(a)),
         "11 11 11 00 00 00 keys=0,1,2\na,b,d,,\n"},
        {"sort after a longer length",
         Put("a", Numbers({5, 4})) + SetMember(a, "length", Number(4)) + Drop(Method(a, "sort", {})) + shows,
         "11 11 00 00 00 00 keys=0,1\n"},
        {"slice copies a hole", holed + Put("a", Method(b, "slice", {Number(0)})) + shows, copied},
        {"concat copies a hole", holed + Put("a", Method(b, "concat", {})) + shows, copied},
        {"map copies a hole", holed + Put("a", Method(b, "map", {same})) + shows, copied},
        {"splice's result copies a hole", holed + Put("a", Method(b, "splice", {Number(0), Number(3)})) + shows,
         copied},
        {"an arguments object: a parameter left out, an argument deleted", twoOfThree + shows + Shown(Member(a, "length")),
         "00 11 00 00 00 00 keys=1\n2\n"},
    };
    Expect(game, checks);
}

// The reading array methods called through Array.prototype on any
// array-like receiver (an arguments object, an object with a length, a
// sparse one, a text, a String object) read it through its length and
// indices, as the changing methods do, passing over the indices it lacks.
TEST(RunObjectModelChecks, TheReadingArrayMethodsReadAnyArrayLike)
{
    BytecodeGameParts game;
    const std::string r = Var("r");
    // The method is taken from an empty array and applied with r as its this. That way it also
    // runs on a receiver that has no such method, and the checks only need to put the receiver
    // into the global r.
    const auto borrowed = [&](const char* method, const std::vector<std::string>& arguments) {
        return Apply(Member(List({}), method), r, arguments);
    };
    // Each call adds a script that compares the element with the given text; kind is the
    // comparison, eq or ne. The script declares one parameter.
    const auto is = [&](const char* text, const char* kind) {
        return Function(game, Argument(0) + Text(text) + "set.v.v " + kind + "\nconv.b.v\nret.v\n", 1);
    };
    const std::string bang = Function(game, Argument(0) + Text("!") + "add.v.v\nret.v\n", 1);
    const std::string join = Function(game, Argument(0) + Argument(1) + "add.v.v\nret.v\n", 2);
    // The callback appends the index it is given to the global visits. Visiting 0 and 2 of a
    // sparse object leaves 02, so a skipped index shows as a missing digit.
    const std::string visit = Function(game, Put("visits", Var("visits") + Call("string", {Argument(1)}) + "add.v.v\n"), 2);
    // The label and the value are both added to a text that must already be on the stack. The
    // chain therefore has to begin with a plain text, as it does with indexOf= below.
    const auto field = [](const std::string& label, const std::string& value) {
        return Text(" " + label + "=") + "add.v.v\n" + Call("string", {value}) + "add.v.v\n";
    };
    // The forEach runs first, because its result, the global visits, is only shown at the end of
    // the line. visits is emptied at the start so that the receivers do not add to each other's
    // digits. As a script of its own it is built once and called for each receiver.
    const std::string reads = CallScript(AddScript(
        game, Put("visits", Text("")) + Drop(borrowed("forEach", {visit})) +
                  Shown(Text("indexOf=") + Call("string", {borrowed("indexOf", {Text("a")})}) + "add.v.v\n" +
                        field("last", borrowed("lastIndexOf", {Text("a")})) +
                        field("map", Join(borrowed("map", {bang}))) +
                        field("filter", Join(borrowed("filter", {is("a", "ne")}))) +
                        field("reduce", borrowed("reduce", {join})) +
                        field("right", borrowed("reduceRight", {join})) +
                        field("some", borrowed("some", {is("b", "eq")})) +
                        field("every", borrowed("every", {is("a", "eq")})) + field("each", Var("visits")))));
    // f(...) leaves its arguments object in r.
    const std::string f = Function(game, Put("r", kArguments), 1);
    // The text abc and the String object made from it must read alike, so they share this line:
    // three indices, each found once, with the result of every at 0 because b and c are not a.
    const std::string abc = "indexOf=0 last=0 map=a!,b!,c! filter=b,c reduce=abc right=cba some=1 every=0 each=012\n";
    // For the sparse object with c at 0, a at 2 and length 4, map keeps four places and joins as
    // "c!,,a!,". The others pass over what is missing: filter gives c, reduce ca, reduceRight ac
    // and the visits are 02. In the first row, unshift of z and y onto a, b, c must also list the
    // five keys in index order.
    const std::vector<Check> checks = {
        {"unshift on an arguments object lists its elements in order",
         Drop(Apply(f, f, {Text("a"), Text("b"), Text("c")})) + Drop(borrowed("unshift", {Text("z"), Text("y")})) +
             Shown(Join(ObjectFn("keys", {r}))) + Shown(Join(borrowed("slice", {Number(0)}))),
         "0,1,2,3,4\nz,y,a,b,c\n"},
        {"an arguments object",
         Drop(Apply(f, f, {Text("c"), Text("a"), Text("b"), Text("a")})) + reads,
         "indexOf=1 last=3 map=c!,a!,b!,a! filter=c,b reduce=caba right=abac some=1 every=0 each=0123\n"},
        {"an object with a length",
         Put("r", Obj({{"0", Text("c")}, {"1", Text("a")}, {"2", Text("b")}, {"length", Number(3)}})) + reads,
         "indexOf=1 last=1 map=c!,a!,b! filter=c,b reduce=cab right=bac some=1 every=0 each=012\n"},
        {"a sparse one", Put("r", Obj({{"0", Text("c")}, {"2", Text("a")}, {"length", Number(4)}})) + reads,
         "indexOf=2 last=2 map=c!,,a!, filter=c reduce=ca right=ac some=0 every=0 each=02\n"},
        {"a text", Put("r", Text("abc")) + reads, abc},
        {"a String object", Put("r", Call("@@new@@", {Var("String"), Text("abc")})) + reads, abc},
    };
    Expect(game, checks);
}

// A member or element holding undefined is there for every path: it is
// described, listed and enumerable as its attributes say, and its writable
// and configurable hold for stores, deletes and descriptors.
TEST(RunObjectModelChecks, AMemberHoldingUndefinedIsThereForEveryPath)
{
    BytecodeGameParts game;
    const std::string o = Var("o"), d = Var("d");
    const std::string fresh = Put("o", Obj({}));
    const std::string keys = Shown(Join(ObjectFn("keys", {o})));
    // The question in these rows is whether a member is there, which its value cannot tell. The
    // descriptor of a member holding undefined must be an object that has a member value, although
    // reading that gives undefined too. Defined with enumerable alone, a member exists with the
    // attributes 0, 1, 0, so a store of 5 is ignored and delete answers 0.
    const std::vector<Check> checks = {
        {"an assigned undefined is a member like any other",
         fresh + SetMember(o, "v", Undefined()) + Shown(Method(o, "hasOwnProperty", {Text("v")})) +
             Shown(In(Text("v"), o)) + keys + Shown(Method(o, "propertyIsEnumerable", {Text("v")})) +
             Put("d", ObjectFn("getOwnPropertyDescriptor", {o, Text("v")})) + Shown(TypeOf(d)) +
             Shown(In(Text("value"), d)) + Shown(TypeOf(Member(d, "value"))) + Attributes(d) +
             SetMember(o, "v", Number(5)) + Shown(Member(o, "v")) + Shown(Delete(o, "v")) + Shown(In(Text("v"), o)),
         "1\n1\nv\n1\nobject\n1\nundefined\n1\n1\n1\n5\n1\n0\n"},
        {"undefined defined enumerable is listed, read-only and kept",
         fresh + Define(o, "u", {{"value", Undefined()}, {"enumerable", Number(1)}}) +
             Shown(Method(o, "propertyIsEnumerable", {Text("u")})) + keys + OwnAttributes(o, "u") +
             SetMember(o, "u", Number(5)) + Shown(TypeOf(Member(o, "u"))) + Shown(Delete(o, "u")) +
             Caught(game, Define(o, "u", {{"value", Undefined()}})) +
             Caught(game, Define(o, "u", {{"value", Number(5)}})),
         "1\nu\n0\n1\n0\nundefined\n0\nno exception\n" + kNoMessage},
        {"a member defined by enumerable alone gets no other attribute",
         fresh + Define(o, "g", {{"enumerable", Number(1)}}) + Shown(Method(o, "hasOwnProperty", {Text("g")})) +
             OwnAttributes(o, "g") + SetMember(o, "g", Number(5)) + Shown(TypeOf(Member(o, "g"))) +
             Shown(Delete(o, "g")) + keys,
         "1\n0\n1\n0\nundefined\n0\ng\n"},
        {"one made writable and configurable takes stores and goes",
         fresh + Define(o, "w", {{"writable", Number(1)}, {"configurable", Number(1)}}) +
             SetMember(o, "w", Number(5)) + Shown(Member(o, "w")) + Shown(Delete(o, "w")) +
             Shown(Method(o, "hasOwnProperty", {Text("w")})),
         "5\n1\n0\n"},
        {"freeze fixes a member holding undefined",
         fresh + SetMember(o, "v", Undefined()) + ObjectFn("freeze", {o}) + "popz.v\n" +
             SetMember(o, "v", Number(5)) + Shown(TypeOf(Member(o, "v"))) + OwnAttributes(o, "v") +
             Shown(ObjectFn("isFrozen", {o})),
         "undefined\n0\n1\n0\n1\n"},
        {"an array's undefined element is described and enumerable",
         Put("a", List({Undefined()})) + OwnAttributes(Var("a"), "0") +
             Shown(Method(Var("a"), "propertyIsEnumerable", {Text("0")})),
         "1\n1\n1\n1\n"},
    };
    Expect(game, checks);
}

// An exception no code catches ends the runner with 1, as any fatal error does.
TEST(RunObjectModelChecks, AnExceptionNoCodeCatchesEndsTheRunnerWithOne)
{
    BytecodeGameParts game;
    std::string log;
    // What is thrown is a plain text and no error object, and the message then carries that text
    // itself. The throw is the last thing before game_end, so reaching a normal end would give 0.
    const ProcessRun run = RunCreate(game, Text("boom") + "call.i @@@throw@@ 1\npopz.v\n", true, &log);
    EXPECT_NE(log.find("Unable to find a handler for exception boom"), std::string::npos) << log;
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
}

// A frozen array never changes, a sealed one keeps every element, a
// non-extensible one gains none, by whatever road the change comes; a
// method refused raises a TypeError that the game's catch takes, with holes
// as without, and leaves nothing half done. Each case shows what the try
// block gave, then the length, Object.keys and the elements.
TEST(RunObjectModelChecks, ClosedArraysRefuseEveryChangeWhole)
{
    BytecodeGameParts game;
    const std::string a = Var("a");
    // The name of the Object function to call is given: freeze, seal or preventExtensions. The
    // result is dropped, as the array stays in a.
    const auto close = [](const std::string& how) { return Drop(ObjectFn(how, {Var("a")})); };
    const std::string frozen = Put("a", Numbers({1, 2})) + close("freeze");
    // new Array(4) with "p" at 0 and "s" at 3, then frozen.
    const std::string frozenHoles = Put("a", ArrayOf({Number(4)})) + SetByKey(a, Number(0), Text("p")) +
                                    SetByKey(a, Number(3), Text("s")) + close("freeze");
    // The values are out of order on purpose of the later sort: storing 5 at index 1 makes 9,5,3,
    // sort gives 3,5,9 and reverse 9,5,3 again, so each step can be seen.
    const std::string sealed = Put("a", Numbers({9, 2, 3})) + close("seal");
    // Element 1 is there, while 0 and 2 are holes. On a closed array, filling a hole would be
    // gaining an element, so the store at 0 and the defineProperty at 2 must both leave it as it
    // was.
    const std::string closedHoles = Put("a", ArrayOf({Number(3)})) + SetByKey(a, Number(1), Text("m")) +
                                    close("preventExtensions");
    // The separator is a slash, so that holes can be counted: length 4 with p first and s last
    // joins as p///s. Length, keys and elements together show a half-done change, such as elements
    // moved while the length stayed.
    const std::string state =
        Shown(Member(a, "length")) + Shown(Join(ObjectFn("keys", {a}))) + Shown(Join(a, "/"));
    // What the method returns is dropped, so the lines of a check come from the try block's end
    // and from state only.
    const auto call = [&](const std::string& method, const std::vector<std::string>& arguments) {
        return Drop(Method(a, method, arguments));
    };
    // A refused removal carries this text, while a refused store or length gives the plain
    // NoMessage. The rows keep the two apart: shifting the sealed array ends in this one, shifting
    // the frozen array without holes in the other.
    const std::string deleteRefused =
        "TypeError: Trying to delete a non-configurable variable in a strict mode script.\n";
    const std::string refused = kNoMessage;
    const std::string fine = "no exception\n";
    // These are the length, keys and elements of the two frozen arrays as they were made. Their
    // rows all end with one of the two, whatever was tried before.
    const std::string frozenState = "2\n0,1\n1/2\n", holesState = "4\n0,3\np///s\n";
    // Which calls raise and which are silent is part of what is held here. push and pop on a
    // closed array give no exception and change nothing, and so does a plain store, also one to
    // length. shift, unshift, splice and reverse raise on the frozen arrays. A splice that removes
    // nothing raises as well, because it still stores the length, while a sort of 1,2 that has
    // nothing to move does not.
    const std::vector<Check> checks = {
        {"frozen: push and pop, refused silently",
         frozen + Caught(game, call("push", {Number(9)}) + call("pop", {}) + call("push", {})) + state,
         fine + frozenState},
        {"frozen: shift", frozen + Caught(game, call("shift", {})) + state, refused + frozenState},
        {"frozen: unshift", frozen + Caught(game, call("unshift", {Number(0)})) + state, refused + frozenState},
        {"frozen: splice", frozen + Caught(game, call("splice", {Number(0), Number(1), Number(5)})) + state,
         refused + frozenState},
        {"frozen: reverse", frozen + Caught(game, call("reverse", {})) + state, refused + frozenState},
        {"frozen: splice of nothing still puts the length",
         frozen + Caught(game, call("splice", {Number(0), Number(0)})) + state, refused + frozenState},
        {"frozen: a sort that moves nothing", frozen + Caught(game, call("sort", {})) + state, fine + frozenState},
        {"frozen: length store", frozen + Caught(game, SetMember(a, "length", Number(0))) + state,
         fine + frozenState},
        {"frozen: keyed store, delete and defineProperty",
         frozen + Caught(game, SetByKey(a, Number(0), Number(7)) + SetByKey(a, Number(2), Number(7)) +
                                   Shown(DeleteAt(a, Number(1)))) +
             Caught(game, Define(a, "0", {{"value", Number(7)}})) +
             Caught(game, Define(a, "length", {{"value", Number(0)}})) + state,
         "0\n" + fine + refused + refused + frozenState},
        {"frozen with holes: pop and push",
         frozenHoles + Caught(game, call("pop", {}) + call("push", {Text("x")})) + state, fine + holesState},
        {"frozen with holes: unshift", frozenHoles + Caught(game, call("unshift", {Text("u")})) + state,
         refused + holesState},
        {"frozen with holes: sort", frozenHoles + Caught(game, call("sort", {})) + state, refused + holesState},
        {"frozen with holes: shift is caught", frozenHoles + Caught(game, call("shift", {})) + state,
         deleteRefused + holesState},
        {"frozen with holes: splice is caught",
         frozenHoles + Caught(game, call("splice", {Number(0), Number(1)})) + state, deleteRefused + holesState},
        {"sealed: push and pop", sealed + Caught(game, call("push", {Number(4)}) + call("pop", {})) + state,
         fine + "3\n0,1,2\n9/2/3\n"},
        {"sealed: a shorter length keeps the elements",
         sealed + Caught(game, SetMember(a, "length", Number(1))) + state, fine + "3\n0,1,2\n9/2/3\n"},
        {"sealed: shift and splice remove nothing",
         sealed + Caught(game, call("shift", {})) + Caught(game, call("splice", {Number(1), Number(1)})) + state,
         deleteRefused + deleteRefused + "3\n0,1,2\n9/2/3\n"},
        {"sealed: stores, sort and reverse change values",
         sealed + SetByKey(a, Number(1), Number(5)) + Caught(game, call("sort", {})) + state +
             Caught(game, call("reverse", {})) + state,
         fine + "3\n0,1,2\n3/5/9\n" + fine + "3\n0,1,2\n9/5/3\n"},
        {"open, its last element fixed: shift refused whole",
         Put("a", Numbers({1, 2, 3})) + Define(a, "2", {{"configurable", Number(0)}}) +
             Caught(game, call("shift", {})) + state,
         deleteRefused + "3\n0,1,2\n1/2/3\n"},
        {"non-extensible after a pop: push",
         Put("a", Numbers({8, 2})) + close("preventExtensions") + call("pop", {}) +
             Caught(game, call("push", {Number(7)})) + state,
         fine + "1\n0\n8\n"},
        {"non-extensible with holes: unshift, a store into a hole, defineProperty",
         closedHoles + Caught(game, call("unshift", {Text("u")})) + SetByKey(a, Number(0), Text("x")) +
             Caught(game, Define(a, "2", {{"value", Text("d")}})) + state,
         refused + refused + "3\n1\n/m/\n"},
    };
    Expect(game, checks);
}

// sort puts the elements first, undefined last among them, and leaves holes
// after them: an element that leaves its cell leaves no deleted element
// there for `in` or hasOwnProperty to find, with the default order or a
// comparator. Each case shows, for indices 0 to 6, whether `in` and
// hasOwnProperty find one, then Object.keys, the length and the elements.
TEST(RunObjectModelChecks, SortLeavesHolesAfterTheElements)
{
    BytecodeGameParts game;
    const std::string a = Var("a");
    // (x, y) => string(x) < string(y) ? -1 : 1: undefined ("undefined") after the digits.
    const std::string byText = Function(game,
                                        Call("string", {Argument(0)}) + Call("string", {Argument(1)}) +
                                            "set.v.v lt\nbf after\n" + Number(-1) + "ret.v\nafter:\n" + Number(1) +
                                            "ret.v\n",
                                        2);
    // "1" or "0" for indices 0 to 6: `in`, or hasOwnProperty.
    const auto found = [&](bool own) {
        // The text starts empty so that the seven answers are joined as digits: 1111100 means that
        // indices 0 to 4 are found and 5 and 6 are not.
        std::string code = Text("");
        for (int i = 0; i < 7; ++i) {
            // hasOwnProperty is asked with the index as text and in with the index as a number, so
            // the two lines also cover both ways of naming an element.
            const std::string test = own ? Method(a, "hasOwnProperty", {Text(std::to_string(i))}) : In(Number(i), a);
            code += Call("string", {test}) + "add.v.v\n";
        }
        return Shown(code);
    };
    // The first two lines must be equal in each case. Both are needed, since an element left
    // behind as deleted might be seen by one of the tests and not by the other.
    const std::string state = found(false) + found(true) + Shown(Join(ObjectFn("keys", {a}))) +
                              Shown(Member(a, "length")) + Shown(Join(a, "/"));
    // new Array(n) with the values stored at their indices.
    const auto holes = [&](int n, const std::vector<std::pair<int, std::string>>& values) {
        // The array starts as n holes, and only the given indices are stored. An index that is not
        // listed stays a hole, which is different from one listed with u, where undefined is
        // stored as an element.
        std::string code = Put("a", ArrayOf({Number(n)}));
        for (const auto& [index, value] : values) code += SetByKey(a, Number(index), value);
        return code;
    };
    const std::string u = Undefined();
    // The first case is undefined, 3, hole, 1, undefined, hole, 2. Sorted it is 1, 2, 3, then the
    // two undefined, then the two holes. In the joined text the last four places look alike,
    // 1/2/3////, so only the digits 1111100 and the keys 0 to 4 tell undefined from a hole.
    const struct {
        const char* what;
        std::string make;
        std::string shown;  // after the sort
    } cases[] = {
        {"1, 2, 3, two undefined and two holes, mixed",
         holes(7, {{0, u}, {1, Number(3)}, {3, Number(1)}, {4, u}, {6, Number(2)}}),
         "1111100\n1111100\n0,1,2,3,4\n7\n1/2/3////\n"},
        {"two holes and undefined", holes(3, {{2, u}}), "1000000\n1000000\n0\n3\n//\n"},
        {"a deleted element between two",
         Put("a", Numbers({3, 5, 1})) + Drop(Number(1) + a + "pop.v.del -10.$key\n"),
         "1100000\n1100000\n0,1\n3\n1/3/\n"},
    };
    std::vector<Check> checks;
    // Each case is sorted twice, with the default order and with the comparator, against the same
    // expected text. The code in make builds the array anew for both, so the second sort does not
    // start from the result of the first.
    for (const auto& c : cases) {
        checks.push_back({c.what, c.make + Drop(Method(a, "sort", {})) + state, c.shown});
        checks.push_back({c.what, c.make + Drop(Method(a, "sort", {byText})) + state, c.shown});
    }
    Expect(game, checks);
}

// A refusal no code catches ends the game as any uncaught exception does.
TEST(RunObjectModelChecks, AnArrayMethodRefusedOutsideATryEndsTheGame)
{
    BytecodeGameParts game;
    std::string log;
    // The refused shift stands outside a try block, so its TypeError leaves the create event. The
    // text after it must be missing from the log, and the message is the one for a refusal without
    // a text of its own.
    const ProcessRun run = RunCreate(game,
                                     Put("a", Numbers({1, 2})) + Drop(ObjectFn("freeze", {Var("a")})) +
                                         Drop(Method(Var("a"), "shift", {})) + Shown(Text("went on")),
                                     true, &log);
    EXPECT_NE(log.find("Unable to find a handler for exception TypeError: NoMessage"), std::string::npos) << log;
    EXPECT_EQ(log.find("went on"), std::string::npos) << log;
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
}

// Only an index's own text names an array's element: other names of digits
// ("01", "00", "") are named properties, listed after the elements.
TEST(RunObjectModelChecks, DigitNamesThatAreNoIndexNeverMeetAnElement)
{
    BytecodeGameParts game;
    const std::string a = Var("a");
    const std::string fresh = Put("a", Numbers({5, 6}));
    // The names are joined with a space, so that the empty name can be seen: the sorted list of
    // "", 0, 00 and 02 begins with a space.
    const std::string keys = Shown(Join(ObjectFn("keys", {a}), " "));
    // A store under 01 must leave element 1 and the length alone and add a name of its own after
    // the elements. Deleting 01 when there is no such name answers 1, as for a missing member and
    // unlike a missing index. The last row is the counterpart: the texts 1 and 0 are indices, so
    // they change the elements and add no names.
    const std::vector<Check> checks = {
        {"a keyed store under 01 leaves element 1",
         fresh + SetByKey(a, Text("01"), Number(9)) + Shown(Join(a)) + Shown(ByKey(a, Text("01"))) +
             Shown(Member(a, "length")) + keys,
         "5,6\n9\n2\n0 1 01\n"},
        {"delete of 01 leaves element 1",
         fresh + Shown(DeleteAt(a, Text("01"))) + Shown(Join(a)) + keys, "1\n5,6\n0 1\n"},
        {"02, 00 and the empty name are named properties after the elements",
         Put("a", Numbers({1})) + SetByKey(a, Text("02"), Number(2)) + SetByKey(a, Text("00"), Number(3)) +
             SetByKey(a, Text(""), Number(4)) + Shown(Member(a, "length")) + Shown(Join(a)) +
             Shown(ByKey(ObjectFn("keys", {a}), Number(0))) +
             Shown(Join(Method(ObjectFn("keys", {a}), "sort", {}), " ")) + Shown(ByKey(a, Text("00"))) + ForIn(a, 1),
         "1\n1\n0\n 0 00 02\n3\n0\n"},
        {"defineProperty and hasOwnProperty of 01 and 001",
         fresh + Define(a, "001", {{"value", Number(7)}, {"enumerable", Number(1)}}) +
             Shown(Method(a, "hasOwnProperty", {Text("01")})) + Shown(Method(a, "hasOwnProperty", {Text("001")})) +
             Shown(Join(a)) + keys,
         "0\n1\n5,6\n0 1 001\n"},
        {"an index's own text still names its element",
         fresh + SetByKey(a, Text("1"), Number(8)) + SetByKey(a, Text("0"), Number(4)) + Shown(Join(a)) + keys,
         "4,8\n0 1\n"},
    };
    Expect(game, checks);
}

// In object mode too an instance names its own variables only.
TEST(RunObjectModelChecks, AnInstanceNamesItsOwnVariablesInObjectMode)
{
    EXPECT_EQ(InstanceNames(true), (std::vector<std::string>{"count", "2", "end", "na", "nb"}));
}

// A built-in variable whose name the game's code also uses (so that it has a
// slot of the instance's, though that code never runs) is still no variable
// of the instance's own.
TEST(RunObjectModelChecks, AnInstanceNamesNoBuiltInVariableItsCodeAlsoNames)
{
    for (const bool objectMode : {false, true})
        EXPECT_EQ(InstanceNames(objectMode, "b named\npush.v self.$id\npopz.v\nnamed:\n"),
                  (std::vector<std::string>{"count", "2", "end", "na", "nb"}))
            << (objectMode ? "object mode" : "normal mode");
}

namespace {
// A text made by code, its ' turned into double quotes (the code builder's
// texts hold none), and JSON text written so.
std::string Quotes(const std::string& text)
{
    // The argument is code that gives a text, not the text itself. The replacement happens when
    // the game runs, with chr(34) for the double quote.
    return Call("string_replace_all", {text, Text("'"), Call("chr", {Number(34)})});
}
// The argument is again code, so a text held in a variable can be parsed, as the save's text in t
// is below. ParseJSON takes a C++ string instead and does the quoting itself.
std::string ParseText(const std::string& text) { return Method(Var("JSON"), "parse", {text}); }
std::string ParseJSON(const std::string& json) { return ParseText(Quotes(Text(json))); }
std::string Stringify(const std::string& value) { return Method(Var("JSON"), "stringify", {value}); }
std::string IsArray(const std::string& value) { return Method(Var("Array"), "isArray", {value}); }
std::string SortedKeys(const std::string& object)
{
    // The result is already wrapped in Shown, so it is a statement and must not be put inside
    // another Shown.
    return Shown(Join(Method(ObjectFn("keys", {object}), "sort", {})));
}
}  // namespace

// A game's save through JSON: a record of players (objects, each with an
// array of items) and flags, loaded, changed, written and loaded again,
// comes back whole, every array an array, in the layout texts had before.
TEST(RunObjectModelChecks, ASavedRecordGoesThroughJSONWholeAndComesBack)
{
    BytecodeGameParts game;
    const std::string s = Var("s"), p = Var("p");
    // record is code for an object; the result is code for the player at index n of its array
    // players. It can be read from or used as the object of a store.
    const auto player = [](const std::string& record, int n) { return ByKey(Member(record, "players"), Number(n)); };
    const std::string load =
        Put("s", ParseJSON("{'name': 'slot one', 'players': [{'name': 'ann', 'score': 10, 'items': ['sword', "
                           "'shield']}, {'name': 'bob', 'score': 20, 'items': []}, {'name': 'cy', 'score': 5, "
                           "'items': ['bow']}], 'flags': {'door': true, 'boss': false}, 'version': 3}"));
    // The changes touch each level of the record: a number in a player, an element pushed to the
    // empty items of bob, one player removed and one added. cy at index 2 goes and dee takes that
    // place, so three players remain: ann, bob and dee.
    const std::string change =
        SetMember(player(s, 0), "score", Number(15)) +
        Drop(Method(Member(player(s, 1), "items"), "push", {Text("key")})) +
        Drop(Method(Member(s, "players"), "splice", {Number(2), Number(1)})) +
        Drop(Method(Member(s, "players"), "push",
                    {Obj({{"name", Text("dee")}, {"score", Number(1)}, {"items", List({Text("gem"), Text("orb")})}})}));
    // The text is kept in t, so the one that is shown is also the one that is parsed again.
    const std::string saved = Put("t", Stringify(s)) + Shown(Var("t"));
    // Writing the loaded record again must give the same text, which is why the expected output
    // holds record twice. isArray is asked separately, as an object with the keys 0 and 1 could
    // pass for an array when only its elements are read. Holes have no form in JSON and are
    // written as null: length 3 with 7 in the middle gives null, 7, null.
    const std::string reload =
        Put("p", ParseText(Var("t"))) + Shown(Stringify(p)) +
        Shown(IsArray(Member(p, "players"))) + Shown(Member(Member(p, "players"), "length")) +
        Shown(Join(Method(Member(p, "players"), "map", {Function(game, Member(Argument(0), "name") + "ret.v\n", 1)}))) +
        Shown(IsArray(Member(player(p, 1), "items"))) + Shown(Join(Member(player(p, 1), "items"))) +
        Shown(Member(player(p, 0), "score")) + Shown(Member(Member(p, "flags"), "door")) +
        Shown(IsArray(ParseJSON("[[1], {'a': [2, [3]]}]"))) + Shown(Stringify(ParseJSON("[[1], {'a': [2, [3]]}]"))) +
        Shown(Stringify(List({Number(1), Text("x")}))) + Shown(Stringify(List({}))) + Shown(Stringify(Obj({}))) +
        Put("h", ArrayOf({Number(3)})) + SetByKey(Var("h"), Number(1), Number(7)) + Shown(Stringify(Var("h")));
    // Members come in the order every listing has (the buckets of their names).
    const std::string record =
        "{ \"name\": \"slot one\", \"players\": [ { \"name\": \"ann\", \"score\": 15.000000, \"items\": [ "
        "\"sword\", \"shield\" ] }, { \"name\": \"bob\", \"score\": 20.000000, \"items\": [ \"key\" ] }, { "
        "\"name\": \"dee\", \"score\": 1.000000, \"items\": [ \"gem\", \"orb\" ] } ], \"flags\": { \"door\": "
        "true, \"boss\": false }, \"version\": 3.000000 }\n";
    Expect(game, {{"load, change, write, load again", load + change + saved + reload,
                   record + record + "1\n3\nann,bob,dee\n1\nkey\n15\n1\n1\n"
                   "[ [ 1.000000 ], { \"a\": [ 2.000000, [ 3.000000 ] ] } ]\n[ 1.000000, \"x\" ]\n[ ]\n{ }\n"
                   "[ null, 7.000000, null ]\n"}});
}

// Any JSON value is a JSON text, at the top as inside, with white space
// around it: each reads as its kind and writes back (in an array) as it was.
// A text that is no JSON value, or holds more, stays a SyntaxError.
TEST(RunObjectModelChecks, JSONParseReadsEveryValueAtTheTop)
{
    BytecodeGameParts game;
    // Each value is wrapped in an array before it is written, so a value at the top is tested for
    // reading and not for being written alone. A null element is written as null, while the last
    // row expects the member a, which is null, to be left out of the text.
    const struct {
        const char* text;  // ' stands for a double quote
        const char* shown;  // typeof, then JSON.stringify([value])
    } values[] = {
        {"null", "object [ null ]"},
        {" null ", "object [ null ]"},
        {"\t\r\n null\n", "object [ null ]"},
        {"true", "boolean [ true ]"},
        {" false ", "boolean [ false ]"},
        {"0", "number [ 0.000000 ]"},
        {" 42 ", "number [ 42.000000 ]"},
        {"-0.25", "number [ -0.250000 ]"},
        {"123e-2", "number [ 1.230000 ]"},
        {"1E22", "number [ 10000000000000000000000.000000 ]"},
        {"'s'", "string [ 's' ]"},
        {" '' ", "string [ '' ]"},
        {"'\\u00e9\\ud834\\udd1e'", "string [ '\xc3\xa9\xf0\x9d\x84\x9e' ]"},
        {"'\\'\\\\\\/\\b\\f\\n\\r\\t'", "string [ '\\'\\\\\\/\\b\\u000c\\n\\r\\t' ]"},
        {"[]", "object [ [ ] ]"},
        {"{}", "object [ { } ]"},
        {" [null, 1, true, [[ ]], {'': 0}] ", "object [ [ null, 1.000000, true, [ [ ] ], { '': 0.000000 } ] ]"},
        {"{'a': null, 'b': [null]}", "object [ { 'b': [ null ] } ]"},
    };
    // The text as code: its ' as double quotes, tab, CR and LF by chr(),
    // which the code builder's texts cannot hold.
    const auto json = [](const std::string& text) {
        // run gathers characters that can stand in a text of the code. It is emptied into code
        // whenever one comes that cannot.
        std::string code = Text(""), run;
        for (const char c : text) {
            // Only tab, CR and LF need the detour. For " null" followed by LF, the code adds "
            // null", then chr(10), then an empty text for what is left after it.
            if (c != '\t' && c != '\r' && c != '\n') {
                run += c;
                continue;
            }
            // An empty run is added as an empty text, which changes nothing and spares a special
            // case for two control characters in a row.
            code += Quotes(Text(run)) + "add.v.v\n" + Call("chr", {Number(c)}) + "add.v.v\n";
            run.clear();
        }
        // The last run is added after the loop, as it has no control character behind it. For an
        // empty input the result is still a text, the empty one, which the error rows need.
        return code + Quotes(Text(run)) + "add.v.v\n";
    };
    std::vector<Check> checks;
    for (const auto& v : values) {
        std::string shown = v.shown;
        // This replacement is made in C++ and not in the game, because the expected text is
        // compared here and never becomes code.
        std::replace(shown.begin(), shown.end(), '\'', '"');
        // The parsed value is kept in v, so typeof and stringify look at the same value and the
        // text is parsed just once.
        checks.push_back({v.text,
                          Put("v", ParseText(json(v.text))) +
                              Shown(Call("@@typeof@@", {Var("v")}) + Text(" ") + "add.v.v\n" +
                                    Stringify(List({Var("v")})) + "add.v.v\n"),
                          shown + "\n"});
    }
    // The position in the message counts from 0: in "null x" the x is at 5, in "nullnull" the
    // second word starts at 4. A text without a value, or with only part of one, gets the general
    // message without a position.
    const struct {
        const char* text;
        const char* error;
    } errors[] = {
        {"", "JSON.parse - error parsing input data"},
        {"  ", "JSON.parse - error parsing input data"},
        {"nul", "JSON.parse - error parsing input data"},
        {"null x", "JSON.parse - unexpected non-whitespace character at pos 5 of input"},
        {"nullnull", "JSON.parse - unexpected non-whitespace character at pos 4 of input"},
    };
    // The parse stands inside Caught, and its result is dropped, so a text that is wrongly
    // accepted would show "no exception" in place of the error.
    for (const auto& e : errors)
        checks.push_back(
            {e.text, Caught(game, Drop(ParseText(json(e.text)))), std::string("SyntaxError: ") + e.error + "\n"});
    Expect(game, checks);
}

// Numbers past 32 bits, and past 64, read whole and are written back with
// every digit.
TEST(RunObjectModelChecks, JSONReadsAndWritesNumbersPastThirtyTwoBitsWhole)
{
    BytecodeGameParts game;
    const std::string o = Var("o"), p = Var("p");
    // The numbers lie at and past the limits: 2147483648 is 2 to the 31st, one more than a signed
    // 32-bit number holds, -2147483649 is one below its least, and 1e20 is past 64 bits. They are
    // compared as numbers after a second parse, in addition to the written text, so a digit lost
    // in reading or in writing is found either way. json_decode and json_encode are put through
    // the same.
    const std::string body =
        Put("o", ParseJSON("{'a': 2147483648, 'b': 3000000000, 'c': 4294967296, 'd': -2147483649, "
                           "'e': 9007199254740992, 'f': [3000000000, -4294967296], 'g': 100000000000000000000}")) +
        Shown(Stringify(o)) + Put("p", ParseText(Stringify(o))) +
        Shown(Member(p, "b") + Number(3000000000.0) + "set.v.v eq\nconv.b.v\n") +
        Shown(Member(p, "d") + Number(-2147483649.0) + "set.v.v eq\nconv.b.v\n") +
        Shown(Member(p, "e") + Number(9007199254740992.0) + "set.v.v eq\nconv.b.v\n") +
        Shown(ByKey(Member(p, "f"), Number(1)) + Number(-4294967296.0) + "set.v.v eq\nconv.b.v\n") +
        Shown(Member(p, "g") + Number(1e20) + "set.v.v eq\nconv.b.v\n") +
        Shown(Call("json_encode", {Call("json_decode", {Quotes(Text("{ 'n': 100000000000000000000, 'm': 3000000000 }"))})}));
    Expect(game, {{"numbers past 32 bits", body,
                   "{ \"b\": 3000000000.000000, \"d\": -2147483649.000000, \"e\": 9007199254740992.000000, \"f\": [ "
                   "3000000000.000000, -4294967296.000000 ], \"g\": 100000000000000000000.000000, \"c\": "
                   "4294967296.000000, \"a\": 2147483648.000000 }\n1\n1\n1\n1\n1\n"
                   "{ \"n\": 100000000000000000000.000000, \"m\": 3000000000.000000 }\n"}});
}

// In a game whose code keeps "prototype" in slot 0, as compilers do, a
// member of that name from data (and of the names of other declared slots,
// slot 1 among them, and of built-in variables) is listed, written and read
// back as any other.
TEST(RunObjectModelChecks, AMemberNamedLikeADeclaredSlotIsListedAndWritten)
{
    BytecodeGameParts game;
    // Both names are given their slots before any code is added to this game, so the scripts and
    // the create event are built with prototype in slot 0 and flags in slot 1.
    game.code.NameInstanceSlot("prototype", 0);
    game.code.NameInstanceSlot("flags", 1);
    const std::string o = Var("o"), p = Var("p");
    // The names come from JSON text, so they reach the object as data although the code has slots
    // for some of them. The later lines look from the other side: a function, an array and a
    // Number object keep values of their own in such slots, and those must not appear among the
    // keys. For f the list is empty, although its prototype can be read and leads back to f.
    const std::string body =
        Put("o", ParseJSON("{'prototype': 'orc', 'constructor': 'c', 'length': 3, '__proto__': 'p', 'x': 5, "
                           "'id': 6, 'a': 1}")) +
        Shown(Member(o, "prototype")) + Shown(Method(o, "hasOwnProperty", {Text("prototype")})) + SortedKeys(o) +
        ForIn(o, 1) + Put("p", ParseText(Stringify(o))) + SortedKeys(p) +
        Shown(Member(p, "prototype")) + Shown(Member(p, "constructor")) + Shown(Member(p, "length")) +
        // What the runner keeps in slot 0 and 1 stays unlisted.
        Put("f", Function(game, Number(1) + "ret.v\n")) + Shown(Member(Member(Var("f"), "prototype"), "constructor") +
                                                               Var("f") + "set.v.v eq\nconv.b.v\n") +
        SortedKeys(Var("f")) + SortedKeys(List({Number(5), Number(6)})) +
        SortedKeys(Call("@@new@@", {Var("Number"), Number(1)})) +
        // An object held in slot 1 is a member, not an element store.
        Put("o", ParseJSON("{'flags': {'x': 1, 'y': [2]}}")) + SortedKeys(o) + Shown(Stringify(o)) +
        Shown(Stringify(Member(ParseText(Stringify(o)), "flags")));
    // The sorted list is expected twice, before and after the round through JSON. __proto__ comes
    // first because the underscore sorts before the lowercase letters.
    const std::string names = "__proto__,a,constructor,id,length,prototype,x\n";
    // The empty lines in the expected text are the key lists of the function and of the Number
    // object. After them, flags must be listed as one member and written as an object, with its
    // inner array still an array.
    Expect(game, {{"names of declared slots", body,
                   "orc\n1\n" + names + "prototype\n" + names + "orc\nc\n3\n1\n\n0,1\n\nflags\n"
                   "{ \"flags\": { \"y\": [ 2.000000 ], \"x\": 1.000000 } }\n{ \"y\": [ 2.000000 ], \"x\": 1.000000 }\n"}});
}

// A record that holds itself, or is nested too deep, is an error the game's
// catch takes, never a crash; so is a text nested too deep.
TEST(RunObjectModelChecks, JSONRefusesCyclesAndTooDeepNestingWithErrors)
{
    BytecodeGameParts game;
    const std::string o = Var("o"), a = Var("a");
    const std::string deep = Put("o", Obj({})) +
                             gamecode::Repeat("i", 100000, Put("o", Obj({{"c", o}})), "deepen");
    // The first two values hold themselves, one directly and one through an object inside an
    // array. The pair with s twice must be written in full, so a check for cycles has to look at
    // the path from the top and not at all objects seen so far. The last text is built exactly as
    // stringify would write it, with spaces and 1.000000, so that plain equality can compare the
    // two.
    const std::string body =
        Put("o", Obj({{"k", Number(1)}})) + SetMember(o, "self", o) + Caught(game, Shown(Stringify(o))) +
        Put("a", List({Number(1)})) + Drop(Method(a, "push", {Obj({{"back", a}})})) + Caught(game, Shown(Stringify(a))) +
        // The same object twice, side by side, is no cycle.
        Put("s", Obj({{"n", Number(2)}})) + Shown(Stringify(List({Var("s"), Var("s")}))) + deep +
        Caught(game, Shown(Stringify(o))) +
        Caught(game, Shown(ParseText(Call("string_repeat", {Text("["), Number(100000)}) +
                                     Call("string_repeat", {Text("]"), Number(100000)}) + "add.v.v\n"))) +
        // 200 levels, well within the bound, go through whole.
        Put("t", Quotes(Call("string_repeat", {Text("{ 'c': "), Number(200)}) + Text("1.000000") + "add.v.v\n" +
                        Call("string_repeat", {Text(" }"), Number(200)}) + "add.v.v\n")) +
        Shown(Stringify(ParseText(Var("t"))) + Var("t") + "set.v.v eq\nconv.b.v\n") + Shown(Text("alive"));
    // The object and the array that hold themselves give the same message, so it is expected
    // twice.
    const std::string cycle = "TypeError: JSON.stringify - the value holds itself, so it has no JSON text\n";
    // Both limits are reached with 100000 levels, far past the 256 that the messages name, while
    // the 200 levels must pass and show 1. The closing alive proves that the game was still
    // running after the refusals.
    Expect(game, {{"cycles and depth", body,
                   cycle + cycle + "[ { \"n\": 2.000000 }, { \"n\": 2.000000 } ]\n"
                   "RangeError: JSON.stringify - the value is nested deeper than 256 levels\n"
                   "SyntaxError: JSON.parse - the text nests more than 256 levels\n1\nalive\n"}});
}

// JSON text details: a form feed is \u000c, and members named like
// internal properties come in the buckets of their names.
TEST(RunObjectModelChecks, JSONWritesAFormFeedAsItsCodeAndInternalLookingNamesInBucketOrder)
{
    BytecodeGameParts game;
    // The form feed is made by chr(12), and the expected text has it as an escape of six
    // characters. In the second object the names are written in another order than they had in the
    // source text.
    const std::string body = Shown(Stringify(Obj({{"f", Call("chr", {Number(12)})}}))) +
                             Shown(Stringify(ParseJSON("{'[[Class]]': 1, '[[Prototype]]': 2, 'a': 3, 'b': 4}")));
    // The buckets of b, [[Prototype]], [[Class]] and a, as the names' own.
    Expect(game, {{"text details", body,
                   "{ \"f\": \"\\u000c\" }\n"
                   "{ \"b\": 4.000000, \"[[Prototype]]\": 2.000000, \"[[Class]]\": 1.000000, \"a\": 3.000000 }\n"}});
}

}  // namespace QS_FILE_ID
