// The arguments object of a call and the paths that make, remove and make
// again the elements of arrays, as object-mode game files run by the real
// runner see them: what each element reads, and whether Object.keys, for-in
// and JSON.stringify list it. Each table runs as one game, every check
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
using gamecode::Number;
using gamecode::Text;
using gamecode::Var;
using testgames::BytecodeGameParts;
using objectcode::Drop;
using objectcode::kShow;
using objectcode::Member;
using objectcode::Put;
using objectcode::SetMember;
using objectcode::Shown;
using objectcode::Apply;
using objectcode::Join;
using objectcode::Method;
using objectcode::Numbers;
using objectcode::ObjectFn;

// Returns assembly text, not a value: the index is pushed first and the object above it, and the
// push instruction then replaces both with the element read. DeleteAt and In stack their operands
// in the same order, so keep it when adding a helper. The value left on the stack must be shown,
// stored or dropped by the caller.
std::string At(const std::string& object, double index) { return Number(index) + object + "push.v -10.$key\n"; }
// The value goes on the stack first, beneath the index and the object. The store takes all three
// and leaves nothing, so callers append this text without wrapping it in Drop.
std::string SetAt(const std::string& object, double index, const std::string& value)
{
    return value + Number(index) + object + "pop.v.v -10.$key\n";
}
// Unlike SetAt, this leaves a result on the stack, which shows as 1 when an argument is deleted.
// Callers must therefore wrap it in Shown or Drop.
std::string DeleteAt(const std::string& object, double index)
{
    return Number(index) + object + "pop.v.del -10.$key\n";
}
// Tells a hole from an element that exists. Reading by At gives undefined for a hole as well as
// for an element that holds undefined, while this shows 0 for a hole and 1 for an element that is
// there.
std::string In(double index, const std::string& object)
{
    // The test leaves a boolean, and the conversion turns it into the variable type so that Shown
    // can take it as it takes the results of the other helpers.
    return Number(index) + object + "set.v.v 11\nconv.b.v\n";
}
// Used where a read is expected to give undefined: the checks show the name of the type instead of
// the value itself.
std::string TypeOf(const std::string& value) { return Call("@@typeof@@", {value}); }
const std::string kNull = "call.i @@@Null@@ 0\n";

// Creates a new empty object each time the text runs. The checks use it as the this of script
// calls, as a plain object to define properties on, and as a way to reach Object.prototype.
std::string Obj() { return Call("@@NewObject@@", {}); }

// What a game sees listed of an object: Object.keys(o).join(","), the
// names for-in gives (up to n, then undefined), JSON.stringify(o).
std::string Keys(const std::string& object) { return Shown(Join(ObjectFn("keys", {object}))); }
// Walks the object with a fixed number of steps instead of looping until the end. Pass one step
// more than the names expected, so that the closing undefined proves the walk stopped: n = 2 over
// a single element shows 0, then undefined.
std::string ForIn(const std::string& object, int n)
{
    // The iterator lives in the game variable it, so two walks cannot overlap, and a check that
    // steps an iterator by hand under that name must be done with it before calling this.
    std::string code = Put("it", Call("@@ForInIterator@@", {object}));
    for (int i = 0; i < n; ++i) code += Shown(Call("@@ForInIteratorGetNext@@", {Var("it")}));
    // The delete call leaves a result, which is dropped to keep the stack level for the code that
    // follows.
    return code + Drop(Call("@@ForInIteratorDelete@@", {Var("it")}));
}
// The expected texts follow the runner's own layout: a space inside the brackets, numbers with six
// decimals, and a hole in an array written as null, as in [ 1.000000, null, 3.000000 ].
std::string Json(const std::string& object) { return Shown(Method(Var("JSON"), "stringify", {object})); }
// Array.prototype's method name called with this = self.
std::string ArrayProto(const std::string& name, const std::string& self, const std::vector<std::string>& arguments)
{
    // The method is looked up on the prototype of a throwaway array and then applied to self. This
    // lets an arguments object, which is no array, go through join or slice, which read it by its
    // length.
    return Apply(Member(ObjectFn("getPrototypeOf", {Call("@@NewArray@@", {})}), name), self, arguments);
}
// The key is passed as text even for an element, so "1" asks about element 1. It shows 1 if the
// property is enumerable, and 0 if it is not or if there is no such property.
std::string Enumerable(const std::string& object, const char* name)
{
    return Shown(Method(object, "propertyIsEnumerable", {Text(name)}));
}

// One row of a table. All rows of a table run in the same game one after the other, so variables
// and changed arrays carry over: a row must set up whatever it reads, and its code must leave
// nothing on the stack.
struct Check {
    const char* what;
    std::string code;
    // Compared exactly with what the row logs, including the newline that ends every shown value.
    // An empty text, such as the joined keys of an array with nothing listed, therefore appears as
    // an empty line.
    std::string shown;
};

// Runs the checks one after the other in one object-mode game's create
// event and expects of each what it shows; a check the run never finished
// shows the rest of the log.
void Expect(BytecodeGameParts& game, const std::vector<Check>& checks)
{
    // The line that introduces check i in the log, with #end standing after the last one. The
    // newline is part of the mark so that a search for check 1 does not stop at the mark of check
    // 10. No check may show a line that ends like a mark, or the log would be cut in the wrong
    // place.
    const auto mark = [&](size_t i) { return i < checks.size() ? "#" + std::to_string(i) + "\n" : "#end\n"; };
    std::string body;
    // Runs one step past the last check to write #end, which gives the last check a mark to stop
    // at like the others. The mark's own newline is cut off before it is shown, because Shown ends
    // the line itself.
    for (size_t i = 0; i <= checks.size(); ++i)
        body += Shown(Text(mark(i).substr(0, mark(i).size() - 1))) + (i < checks.size() ? checks[i].code : "");
    TempFolder dir;
    // The game ends itself after #end has been shown, and popz.v discards the result of that call.
    // The scripts a check calls must be in game by now, since this is where the game is put
    // together and run.
    const ProcessRun run = testgames::RunObjectModeCreate(dir, game, body + "call.i @game_end 0\npopz.v\n");
    const std::string log = dir.Read("out.log");
    // An expectation instead of an assertion, so a run that dies halfway still has its finished
    // checks compared below, and the log shows where it stopped.
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    for (size_t i = 0; i < checks.size(); ++i) {
        // For check 0 in a log of "#0\n0\n#1\n", begin is 0, the mark is 3 characters long and end
        // is 5, so the text compared is the 2 characters "0\n".
        const size_t begin = log.find(mark(i));
        // The next mark is looked for from begin onwards. When this check's own mark was not
        // found, end stays npos as well, so both cases fall into the not finished branch below.
        const size_t end = begin == std::string::npos ? begin : log.find(mark(i + 1), begin);
        // A check without a closing mark gets a first line that no expected text has, followed by
        // the rest of the log, so it cannot pass by chance. The min is needed because begin may be
        // npos, for which substr would throw; it then gives an empty rest.
        const std::string shown = end == std::string::npos
                                      ? "<not finished>\n" + log.substr(std::min(begin, log.size()))
                                      : log.substr(begin + mark(i).size(), end - begin - mark(i).size());
        EXPECT_EQ(shown, checks[i].shown) << checks[i].what;
    }
}

// Adds a script whose function object has length `arguments` and gives the
// script's name; its function value is made by FunctionOf.
std::string AddScript(BytecodeGameParts& game, const std::string& name, const std::string& code, uint16_t arguments)
{
    // A negative entry means the code was not accepted; the expectation below then fails with the
    // reason the code builder gives.
    const int32_t entry = game.code.AddFunction("gml_Script_" + name, code, 1, arguments);
    EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
    // The position in game.scripts is the number by which FunctionOf refers to the script, so
    // scripts may be appended but not reordered or removed once a reference has been made.
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    // Returning the name allows FunctionOf(game, AddScript(game, ...)): the argument is evaluated
    // before FunctionOf starts, so the script is already in the list when it searches.
    return name;
}
// Gives code that makes the function value when it runs, built from 100000 plus the script's
// position: the second script added has position 1 and is referred to as 100001. Because the
// result is text, a check that needs the same function twice, for example to put a property on it,
// first stores it in a variable.
std::string FunctionOf(const BytecodeGameParts& game, const std::string& name)
{
    // Entries of the list can be empty, so each is tested before its name is read. If two scripts
    // share a name, the first one is found.
    for (size_t i = 0; i < game.scripts.size(); ++i)
        if (game.scripts[i] && game.scripts[i]->name == name)
            return Number(100000.0 + static_cast<double>(i)) + "call.i @@@script_ref@@ 1\n";
    // A misspelt name fails the test here, with the name in the message, instead of showing up
    // later as an odd result in the game.
    ADD_FAILURE() << "no script " << name;
    return "";
}
// Pushes the arguments object of the function that is running, so it belongs inside script code.
// The create event gets hold of the object through scripts that return it.
const std::string kArguments = "push.v local.100000\n";
}  // namespace

// The arguments object holds the arguments given, elements 0 to count - 1,
// listed and written like an array literal's; the function's further
// parameters read undefined and are listed nowhere; "length" and "callee"
// are there but not listed.
TEST(RunElementPathChecks, TheArgumentsObjectListsTheArgumentsGivenOnly)
{
    BytecodeGameParts game;
    // scr_three(a, b, c) and scr_one(a) give their arguments object;
    // scr_copies(a) sets its parameter and one element and shows both.
    AddScript(game, "scr_three", kArguments + "ret.v\n", 3);
    // Has a single parameter, so the checks that delete argument 0 and store it again work on an
    // object with no parameters left over.
    AddScript(game, "scr_one", kArguments + "ret.v\n", 1);
    // Called with 3, it shows 3, 7, 9 and 1. Setting the parameter to 7 leaves element 0 at 3,
    // setting the element to 9 leaves the parameter at 7, the element then reads 9, and the length
    // is still 1.
    AddScript(game, "scr_copies",
              Number(7) + "pop.v.v self.@argument0\n" +
                  Shown(At(kArguments, 0)) + SetAt(kArguments, 0, Number(9)) + Shown("push.v self.@argument0\n") +
                  Shown(At(kArguments, 0)) + Shown(Member(kArguments, "length")),
              1);
    // scr_seen(value) keeps Object.keys(arguments).join(",") in seen.
    AddScript(game, "scr_seen", Put("seen", Join(ObjectFn("keys", {kArguments}))), 1);
    // Most checks leave the arguments object they look at in the variable g, and this is the code
    // that reads it back.
    const std::string g = Var("g");
    const std::string three = FunctionOf(game, "scr_three");
    // Calls scr_three with as many arguments as the check gives, fewer or more than its three
    // parameters, and keeps the returned arguments object in g. Checks call it anew instead of
    // reusing g, so a store or delete made by an earlier check does not leak into them.
    const auto callThree = [&](const std::vector<std::string>& arguments) {
        return Put("f", three) + Put("g", Apply(Var("f"), Obj(), arguments));
    };
    // Object.prototype's own toString, taken from the prototype of a new object. Applied to
    // another object it names that object's class, which is how a check tells an arguments object
    // from an array.
    const std::string objectToString = Member(ObjectFn("getPrototypeOf", {Obj()}), "toString");
    // Length and listing are checked apart because they can differ. After a call with one
    // argument, a store to element 2 reads back as 5 and the keys become 0,2, yet the length stays
    // 1. The callback rows show what the built-ins pass: forEach gives value, index and array,
    // listed as 0,1,2; reduce puts the running result in front, giving 0,1,2,3; a setter gets the
    // new value alone. scr_seen declares one parameter, so these lists come from the arguments
    // passed and not from its declaration.
    const std::vector<Check> checks = {
        {"one argument of three: length 1, the others read undefined",
         callThree({Text("a")}) + Shown(Member(g, "length")) + Shown(At(g, 0)) + Shown(TypeOf(At(g, 1))) +
             Shown(TypeOf(At(g, 2))) + Enumerable(g, "0") + Enumerable(g, "1") + Enumerable(g, "2"),
         "1\na\nundefined\nundefined\n1\n0\n0\n"},
        {"one argument of three: Object.keys lists 0 only", callThree({Text("a")}) + Keys(g), "0\n"},
        {"one argument of three: for-in gives 0 only", callThree({Text("a")}) + ForIn(g, 2), "0\nundefined\n"},
        {"one argument of three: JSON.stringify writes 0 only", callThree({Text("a")}) + Json(g),
         "{ \"0\": \"a\" }\n"},
        {"no argument of three: nothing listed",
         callThree({}) + Shown(Member(g, "length")) + Keys(g) + Json(g) + Shown(TypeOf(At(g, 0))),
         "0\n\n{ }\nundefined\n"},
        {"four arguments of three: all four read and listed",
         callThree({Number(1), Number(2), Number(3), Text("d")}) + Shown(Member(g, "length")) + Shown(At(g, 3)) +
             Keys(g) + ForIn(g, 5),
         "4\nd\n0,1,2,3\n0\n1\n2\n3\nundefined\n"},
        {"apply gives the array's elements as arguments",
         Put("g", Method(three, "apply", {kNull, Numbers({4, 5})})) + Shown(Member(g, "length")) + Keys(g) +
             Shown(At(g, 1)),
         "2\n0,1\n5\n"},
        {"length and callee are there but not listed, callee the function called",
         Put("f", three) + SetMember(Var("f"), "tag", Number(7)) + Put("g", Apply(Var("f"), Obj(), {Number(1)})) +
             Shown(Member(Member(g, "callee"), "tag")) + Shown(Method(g, "hasOwnProperty", {Text("callee")})) +
             Enumerable(g, "callee") + Enumerable(g, "length"),
         "7\n1\n0\n0\n"},
        {"its class is Arguments and it is no array",
         callThree({Number(1)}) + Shown(Apply(objectToString, g, {})) +
             Shown(Method(Var("Array"), "isArray", {g})),
         "[object Arguments]\n0\n"},
        {"the generic array methods read it by its length",
         callThree({Text("a"), Text("b"), Text("c"), Text("d")}) + Shown(ArrayProto("join", g, {Text("-")})) +
             callThree({Text("a")}) + Put("s", ArrayProto("slice", g, {Number(0)})) +
             Shown(Member(Var("s"), "length")) + Shown(Join(Var("s"))),
         "a-b-c-d\n1\na\n"},
        {"a callback of an array method and a setter list the arguments they are given",
         Drop(Method(Numbers({5}), "forEach", {FunctionOf(game, "scr_seen")})) + Shown(Var("seen")) +
             Drop(Method(Numbers({5, 6}), "reduce", {FunctionOf(game, "scr_seen")})) + Shown(Var("seen")) +
             Put("o", Obj()) +
             Drop(ObjectFn("defineProperty",
                           {Var("o"), Text("k"), Call("@@NewObject@@", {Text("set"), FunctionOf(game, "scr_seen")})})) +
             SetMember(Var("o"), "k", Number(1)) + Shown(Var("seen")),
         "0,1,2\n0,1,2,3\n0\n"},
        {"elements are copies: the parameter and the element change apart",
         Drop(Apply(FunctionOf(game, "scr_copies"), Obj(), {Number(3)})), "3\n7\n9\n1\n"},
        {"a deleted argument reads undefined, keeps the length and is not listed",
         Put("g", Apply(FunctionOf(game, "scr_one"), Obj(), {Number(3)})) + Shown(DeleteAt(g, 0)) +
             Shown(TypeOf(At(g, 0))) + Shown(Member(g, "length")) + Keys(g),
         "1\nundefined\n1\n\n"},
        {"a parameter left out takes a store, listed past the length",
         callThree({Text("a")}) + SetAt(g, 2, Number(5)) + Shown(At(g, 2)) + Keys(g) + Json(g) +
             Shown(Member(g, "length")),
         "5\n0,2\n{ \"0\": \"a\", \"2\": 5.000000 }\n1\n"},
        {"an argument given as undefined is listed and takes a store",
         callThree({Number(1), Call("@@delete@@", {Number(0)})}) + Keys(g) + SetAt(g, 1, Number(5)) + Json(g) +
             Shown(ArrayProto("join", g, {Text("-")})),
         "0,1\n{ \"0\": 1.000000, \"1\": 5.000000 }\n1-5\n"},
        {"a deleted argument given a value again is listed again",
         Put("g", Apply(FunctionOf(game, "scr_one"), Obj(), {Number(3)})) + Drop(DeleteAt(g, 0)) +
             SetAt(g, 0, Number(5)) + Shown(At(g, 0)) + Keys(g) + Json(g),
         "5\n0\n{ \"0\": 5.000000 }\n"},
    };
    Expect(game, checks);
}

// Each path that makes, moves, removes or makes again an element of an
// array literal: what the array then holds, and that the elements the
// literal made stay listed (Object.keys, for-in, JSON.stringify) wherever
// they move, and a removed one is no longer listed.
TEST(RunElementPathChecks, ElementsStayListedAcrossThePathsThatMoveThem)
{
    BytecodeGameParts game;
    const std::string a = Var("a"), r = Var("r");
    // Puts a new [1, 2, 3] into a. Rows start with it because the row before may have cut, sorted
    // or even frozen its array; a new array carries none of that over.
    const std::string fresh = Put("a", Numbers({1, 2, 3}));
    // A single step of the iterator in it. Rows that change the array in the middle of a walk use
    // this instead of ForIn, which takes all its steps in one go.
    const std::string next = Call("@@ForInIteratorGetNext@@", {Var("it")});
    // Array called with one number makes that many holes, so rows on holes start from Array(3) and
    // store only some places. Removing the first element of 1, hole, hole, 4 leaves ",,4" with
    // length 3. In the last for-in row but one about growth, 200 elements are pushed after the
    // first step; the walk still gives just 0, 1 and 2 before undefined, while the length reads 3
    // + 200 = 203. Where the length is cut to 1 and raised to 3 again, the old values do not
    // return: join gives "1,," and element 2 is not there.
    const std::vector<Check> checks = {
        {"a deleted element given a value again is listed and written again",
         fresh + Drop(DeleteAt(a, 1)) + SetAt(a, 1, Number(8)) + Shown(Join(a)) + Keys(a) + Json(a),
         "1,8,3\n0,1,2\n[ 1.000000, 8.000000, 3.000000 ]\n"},
        {"a deleted element defined enumerable with a value is listed again",
         fresh + Drop(DeleteAt(a, 1)) +
             Drop(ObjectFn("defineProperty",
                           {a, Text("1"), Call("@@NewObject@@", {Text("value"), Number(8), Text("enumerable"),
                                                                 Number(1)})})) +
             Shown(Join(a)) + Keys(a) + Json(a),
         "1,8,3\n0,1,2\n[ 1.000000, 8.000000, 3.000000 ]\n"},
        {"a deleted element is written empty by join, passed over by for-in",
         fresh + Drop(DeleteAt(a, 1)) + Shown(Join(a)) + ForIn(a, 3) + Json(a) + Shown(Member(a, "length")),
         "1,,3\n0\n2\nundefined\n[ 1.000000, null, 3.000000 ]\n3\n"},
        {"shift keeps the rest listed",
         fresh + Shown(Method(a, "shift", {})) + Shown(Member(a, "length")) + Shown(Join(a)) + Keys(a) + Json(a),
         "1\n2\n2,3\n0,1\n[ 2.000000, 3.000000 ]\n"},
        {"pop keeps the rest listed",
         fresh + Shown(Method(a, "pop", {})) + Shown(Join(a)) + Keys(a) + Json(a),
         "3\n1,2\n0,1\n[ 1.000000, 2.000000 ]\n"},
        {"splice keeps what stays listed and lists what it gives",
         Put("a", Numbers({1, 2, 3, 4, 5})) + Put("r", Method(a, "splice", {Number(1), Number(2)})) +
             Shown(Join(a)) + Keys(a) + Json(a) + Keys(r) + Json(r),
         "1,4,5\n0,1,2\n[ 1.000000, 4.000000, 5.000000 ]\n0,1\n"
         "[ 2.000000, 3.000000 ]\n"},
        {"splice inserting keeps the literal's places listed",
         fresh + Drop(Method(a, "splice", {Number(1), Number(0), Text("p")})) + Shown(Join(a)) +
             Shown(Member(a, "length")) + Enumerable(a, "0") + Enumerable(a, "1") + Enumerable(a, "2"),
         "1,p,2,3\n4\n1\n1\n1\n"},
        {"reverse keeps every element listed",
         fresh + Drop(Method(a, "reverse", {})) + Shown(Join(a)) + Keys(a) + Json(a),
         "3,2,1\n0,1,2\n[ 3.000000, 2.000000, 1.000000 ]\n"},
        {"sort keeps every element listed",
         Put("a", Numbers({3, 1, 2})) + Drop(Method(a, "sort", {})) + Shown(Join(a)) + Keys(a) + Json(a),
         "1,2,3\n0,1,2\n[ 1.000000, 2.000000, 3.000000 ]\n"},
        {"unshift keeps the old elements listed in their new places",
         Put("a", Numbers({1, 2})) + Shown(Method(a, "unshift", {Number(0)})) + Shown(Join(a)) +
             Enumerable(a, "1") + Enumerable(a, "2"),
         "3\n0,1,2\n1\n1\n"},
        {"slice lists what it copied and keeps a hole a hole",
         Put("h", Apply(Var("Array"), Var("Array"), {Number(3)})) + SetAt(Var("h"), 0, Number(1)) +
             SetAt(Var("h"), 2, Number(3)) + Put("r", Method(Var("h"), "slice", {Number(0)})) +
             Shown(Member(r, "length")) + Keys(r) + Shown(In(1, r)) + Shown(Join(r)),
         "3\n0,2\n0\n1,,3\n"},
        {"splice gives the holes of what it removes as holes",
         Put("h", Apply(Var("Array"), Var("Array"), {Number(3)})) + SetAt(Var("h"), 0, Number(1)) +
             SetAt(Var("h"), 2, Number(3)) + Put("r", Method(Var("h"), "splice", {Number(0), Number(3)})) +
             Shown(Member(r, "length")) + Keys(r) + Shown(In(1, r)) + Shown(Join(r)) +
             Shown(Member(Var("h"), "length")),
         "3\n0,2\n0\n1,,3\n0\n"},
        {"splice moves holes down without refusing their deletion",
         Put("h", Apply(Var("Array"), Var("Array"), {Number(4)})) + SetAt(Var("h"), 0, Number(1)) +
             SetAt(Var("h"), 3, Number(4)) + Shown(Join(Method(Var("h"), "splice", {Number(0), Number(1)}))) +
             Shown(Member(Var("h"), "length")) + Shown(Join(Var("h"))),
         "1\n3\n,,4\n"},
        {"shift over a hole gives undefined and moves the rest down",
         Put("h", Apply(Var("Array"), Var("Array"), {Number(3)})) + SetAt(Var("h"), 1, Number(2)) +
             Shown(TypeOf(Method(Var("h"), "shift", {}))) + Shown(Member(Var("h"), "length")) +
             Shown(Join(Var("h"))),
         "undefined\n2\n2,\n"},
        {"unshift keeps a hole a hole",
         Put("h", Apply(Var("Array"), Var("Array"), {Number(2)})) + SetAt(Var("h"), 1, Number(5)) +
             Shown(Method(Var("h"), "unshift", {Number(0)})) + Shown(In(1, Var("h"))) + Shown(In(2, Var("h"))) +
             Shown(Join(Var("h"))),
         "3\n0\n1\n0,,5\n"},
        {"concat copies a deleted element as a hole",
         fresh + Drop(DeleteAt(a, 1)) + Put("r", Method(a, "concat", {})) + Shown(Member(r, "length")) +
             Shown(Join(r)) + Shown(In(1, r)),
         "3\n1,,3\n0\n"},
        {"freeze fixes a deleted element too",
         fresh + Drop(DeleteAt(a, 1)) + Drop(ObjectFn("freeze", {a})) + SetAt(a, 1, Number(5)) +
             Shown(TypeOf(At(a, 1))) + Shown(ObjectFn("isFrozen", {a})) + Keys(a),
         "undefined\n1\n0,2\n"},
        {"pop then push: the element pushed where one was popped is listed",
         fresh + Drop(Method(a, "pop", {})) + Drop(Method(a, "push", {Number(9)})) + Shown(Join(a)) + Keys(a) +
             Json(a),
         "1,2,9\n0,1,2\n[ 1.000000, 2.000000, 9.000000 ]\n"},
        {"shift then push: the element pushed into the freed cell is listed",
         fresh + Drop(Method(a, "shift", {})) + Drop(Method(a, "push", {Number(9)})) + Shown(Join(a)) + Keys(a) +
             Json(a),
         "2,3,9\n0,1,2\n[ 2.000000, 3.000000, 9.000000 ]\n"},
        {"a length cut then a store: the element stored past the cut is listed",
         fresh + SetMember(a, "length", Number(1)) + SetAt(a, 1, Number(5)) + Shown(Join(a)) + Keys(a) + Json(a) +
             Enumerable(a, "1"),
         "1,5\n0,1\n[ 1.000000, 5.000000 ]\n1\n"},
        {"splice then push: the element pushed where one was cut is listed",
         fresh + Drop(Method(a, "splice", {Number(1), Number(2)})) + Drop(Method(a, "push", {Number(9)})) +
             Shown(Join(a)) + Keys(a) + Json(a),
         "1,9\n0,1\n[ 1.000000, 9.000000 ]\n"},
        {"sort moves a deleted element last, still unlisted",
         Put("a", Numbers({3, 1, 2})) + Drop(DeleteAt(a, 0)) + Drop(Method(a, "sort", {})) + Shown(Join(a)) +
             Keys(a) + Json(a),
         "1,2,\n0,1\n[ 1.000000, 2.000000, null ]\n"},
        {"a hole defined enumerable is listed alone",
         Put("h", Apply(Var("Array"), Var("Array"), {Number(3)})) +
             Drop(ObjectFn("defineProperty",
                           {Var("h"), Text("1"), Call("@@NewObject@@", {Text("value"), Number(2), Text("enumerable"),
                                                                        Number(1)})})) +
             Keys(Var("h")) + Shown(Member(Var("h"), "length")) + Shown(In(0, Var("h"))) + Json(Var("h")),
         "1\n3\n0\n[ null, 2.000000, null ]\n"},
        {"a key that is a text of digits stores an element",
         Put("a", Numbers({})) + Number(5) + Text("2") + a + "pop.v.v -10.$key\n" + Shown(Member(a, "length")) +
             Shown(At(a, 2)) + Shown(TypeOf(At(a, 1))),
         "3\n5\nundefined\n"},
        {"the names Object.keys gives are listed in turn",
         Put("o", Call("@@NewObject@@", {Text("k"), Number(1)})) + Json(ObjectFn("keys", {Var("o")})),
         "[ \"k\" ]\n"},
        {"after pop and shift the length follows later stores",
         fresh + Drop(Method(a, "pop", {})) + SetAt(a, 5, Number(1)) + Shown(Member(a, "length")) +
             Shown(Method(a, "push", {Number(7)})) + Shown(Member(a, "length")) + fresh +
             Drop(Method(a, "shift", {})) + Shown(Method(a, "push", {Number(9)})) + Shown(Join(a)) +
             SetMember(a, "length", Number(1)) + Shown(Join(a)) + Shown(TypeOf(At(a, 2))),
         "6\n7\n7\n3\n2,3,9\n2\nundefined\n"},
        {"for-in passes over elements cut off while it runs",
         fresh + Put("it", Call("@@ForInIterator@@", {a})) + Shown(next) + SetMember(a, "length", Number(1)) +
             Shown(next) + Drop(Call("@@ForInIteratorDelete@@", {Var("it")})),
         "0\nundefined\n"},
        {"for-in goes on over an array grown while it runs",
         fresh + Put("it", Call("@@ForInIterator@@", {a})) + Shown(next) +
             gamecode::Repeat("i", 200, Drop(Method(a, "push", {Var("i")})), "grow") + Shown(next) + Shown(next) +
             Shown(next) + Drop(Call("@@ForInIteratorDelete@@", {Var("it")})) + Shown(Member(a, "length")),
         "0\n1\n2\nundefined\n203\n"},
        {"a shorter length drops elements; a longer one makes holes",
         fresh + SetMember(a, "length", Number(1)) + SetMember(a, "length", Number(3)) + Shown(Join(a)) +
             Shown(In(2, a)) + Shown(TypeOf(At(a, 2))) + Keys(a) + Json(a),
         "1,,\n0\nundefined\n0\n[ 1.000000, null, null ]\n"},
        {"a store past a shortened length makes the array long again",
         fresh + SetMember(a, "length", Number(1)) + SetAt(a, 2, Number(9)) + Shown(Member(a, "length")) +
             Shown(Join(a)) + Shown(TypeOf(At(a, 1))),
         "3\n1,,9\nundefined\n"},
        {"a cleared array takes new elements from 0",
         fresh + SetMember(a, "length", Number(0)) + Keys(a) + Shown(Method(a, "push", {Number(5)})) +
             Shown(Join(a)) + Shown(In(1, a)),
         "\n1\n5\n0\n"},
    };
    Expect(game, checks);
}

// Every built-in that makes elements makes them listed, as a literal's are:
// Object.keys, for-in and JSON.stringify see each one, while join and the
// length were right all along. Array(n) makes holes only.
TEST(RunElementPathChecks, EveryBuiltInThatMakesElementsListsThem)
{
    BytecodeGameParts game;
    // Returns its first argument unchanged and ignores the index and array that map also passes,
    // so map must give back equal elements and a difference can only come from how the new array
    // was made.
    const std::string same = FunctionOf(game, AddScript(game, "same", "push.v self.@argument0\nret.v\n", 1));
    // Accepts whatever it is given, so filter keeps every element it visits and the result shows
    // which ones it visited and how it stored them.
    const std::string yes = FunctionOf(game, AddScript(game, "yes", Number(1) + "ret.v\n", 1));
    const std::string r = Var("r");
    // Looks at r in the three ways a game can list it. Four for-in steps are one more than the
    // three elements, so the walk is also shown to end.
    const std::string seen = Keys(r) + ForIn(r, 4) + Json(r);
    // What seen shows for an array of 1, 2 and 3: a line of keys, four lines of for-in, a line of
    // JSON. The two belong together, so a change to what seen shows must be made here too.
    const std::string threeSeen = "0,1,2\n0\n1\n2\nundefined\n[ 1.000000, 2.000000, 3.000000 ]\n";
    const std::string parsed = Method(Var("JSON"), "parse", {Text("[1,2,3]")});
    // Array and new Array treat one argument by its type: the text x becomes an element, while the
    // number 2 becomes a length, which shows as 2, an empty line for the keys and two nulls. The
    // expected texts record the runner's behaviour, including concat turning a bare number into
    // its text, hence the quoted "2" between two numbers.
    const std::vector<Check> checks = {
        {"Array(1, 2, 3)", Put("r", Apply(Var("Array"), Var("Array"), {Number(1), Number(2), Number(3)})) + seen,
         threeSeen},
        {"new Array(1, 2, 3)", Put("r", Call("@@new@@", {Var("Array"), Number(1), Number(2), Number(3)})) + seen,
         threeSeen},
        {"Array('x') and new Array('x'); Array(2) makes holes only",
         Put("r", Apply(Var("Array"), Var("Array"), {Text("x")})) + Keys(r) + Json(r) +
             Put("r", Call("@@new@@", {Var("Array"), Text("x")})) + Json(r) +
             Put("r", Apply(Var("Array"), Var("Array"), {Number(2)})) + Shown(Member(r, "length")) + Keys(r) +
             Json(r),
         "0\n[ \"x\" ]\n[ \"x\" ]\n2\n\n[ null, null ]\n"},
        {"[1, 2].concat([3])", Put("r", Method(Numbers({1, 2}), "concat", {Numbers({3})})) + seen, threeSeen},
        {"[1].concat(2, [3]) adds the number as its text",
         Put("r", Method(Numbers({1}), "concat", {Number(2), Numbers({3})})) + Keys(r) + Json(r),
         "0,1,2\n[ 1.000000, \"2\", 3.000000 ]\n"},
        {"map", Put("r", Method(Numbers({1, 2, 3}), "map", {same})) + seen, threeSeen},
        {"map over what JSON.parse made", Put("r", Method(parsed, "map", {same})) + seen, threeSeen},
        {"filter", Put("r", Method(Numbers({1, 2, 3}), "filter", {yes})) + seen, threeSeen},
        {"split", Put("r", Method(Text("a,b"), "split", {Text(",")})) + Keys(r) + ForIn(r, 3) + Json(r),
         "0,1\n0\n1\nundefined\n[ \"a\", \"b\" ]\n"},
        {"the elements unshift adds",
         Put("r", Numbers({2})) + Shown(Method(r, "unshift", {Text("x"), Text("y")})) + Shown(Join(r)) + Keys(r) +
             Json(r),
         "3\nx,y,2\n0,1,2\n[ \"x\", \"y\", 2.000000 ]\n"},
        {"unshift on an empty array", Put("r", Numbers({})) + Drop(Method(r, "unshift", {Number(5)})) + Json(r),
         "[ 5.000000 ]\n"},
    };
    Expect(game, checks);
}

// A hole, whether a delete or a longer length left it, stays a hole wherever
// a method moves or copies it: never listed, never written by JSON.stringify
// as an empty object; a present element moved into a hole's place is listed.
TEST(RunElementPathChecks, AHoleStaysAHoleWhereverAMethodMovesOrCopiesIt)
{
    BytecodeGameParts game;
    const std::string same = FunctionOf(game, AddScript(game, "same", "push.v self.@argument0\nret.v\n", 1));
    const std::string yes = FunctionOf(game, AddScript(game, "yes", Number(1) + "ret.v\n", 1));
    // scr_count(v) counts its calls in global.visits.
    const std::string count = FunctionOf(
        game, AddScript(game, "count",
                        Put("visits", Var("visits") + Number(1) + "add.v.v\n") + "push.v self.@argument0\nret.v\n", 1));
    const std::string a = Var("a"), r = Var("r");
    // An array of 1, 2, 3 with the element at one place deleted. The length stays 3, so gap(1) is
    // 1, hole, 3 and gap(0) begins with the hole.
    const auto gap = [&](double at) { return Put("a", Numbers({1, 2, 3})) + Drop(DeleteAt(a, at)); };
    // An array of 1 stretched to length 3, which leaves two holes at its end that no delete made.
    // Rows use it beside gap so that both origins of a hole are covered.
    const std::string longer = Put("a", Numbers({1})) + SetMember(a, "length", Number(3));
    // In the sort row, z and a are stretched to length 3, z is deleted and b is pushed at place 3,
    // giving hole, a, hole, b; sorted, that is a and b followed by two holes, or "a,b,,". Its
    // second half sorts 1, hole, 3 with count as the comparison: a single visit means only 1 was
    // compared with 3. The value count returns is no sensible order, so that half checks the
    // visits and the keys but not the order of the elements.
    const std::vector<Check> checks = {
        {"reverse puts the present element and deletes its old place",
         gap(0) + Drop(Method(a, "reverse", {})) + Shown(Join(a)) + Keys(a) + Json(a),
         "3,2,\n0,1\n[ 3.000000, 2.000000, null ]\n"},
        {"reverse over cells a longer length left",
         longer + Drop(Method(a, "reverse", {})) + Shown(Join(a)) + Keys(a) + Json(a),
         ",,1\n2\n[ null, null, 1.000000 ]\n"},
        {"slice copies a hole as a hole and keeps a trailing one",
         gap(0) + Put("r", Method(a, "slice", {Number(0), Number(2)})) + Shown(Member(r, "length")) + Keys(r) +
             Json(r) + longer + Put("r", Method(a, "slice", {Number(0)})) + Shown(Member(r, "length")) + Keys(r) +
             Json(r),
         "2\n1\n[ null, 2.000000 ]\n3\n0\n[ 1.000000, null, null ]\n"},
        {"splice gives a removed hole as a hole",
         gap(0) + Put("r", Method(a, "splice", {Number(0), Number(1)})) + Shown(Member(r, "length")) + Keys(r) +
             Json(r) + Keys(a) + Json(a),
         "1\n\n[ null ]\n0,1\n[ 2.000000, 3.000000 ]\n"},
        {"splice inserting moves a hole up as a hole",
         gap(0) + Drop(Method(a, "splice", {Number(0), Number(0), Text("x")})) + Shown(Join(a)) + Keys(a) + Json(a),
         "x,,2,3\n0,2,3\n[ \"x\", null, 2.000000, 3.000000 ]\n"},
        {"splice removing moves a hole down as a hole",
         gap(1) + Drop(Method(a, "splice", {Number(0), Number(1)})) + Shown(Join(a)) + Keys(a) + Json(a),
         ",3\n1\n[ null, 3.000000 ]\n"},
        {"shift moves a hole down as a hole",
         gap(1) + Shown(Method(a, "shift", {})) + Shown(Join(a)) + Keys(a) + Json(a),
         "1\n,3\n1\n[ null, 3.000000 ]\n"},
        {"unshift moves a hole up as a hole",
         gap(0) + Drop(Method(a, "unshift", {Number(0)})) + Shown(Join(a)) + Keys(a) + Json(a),
         "0,,2,3\n0,2,3\n[ 0.000000, null, 2.000000, 3.000000 ]\n"},
        {"concat keeps a hole in its place and a trailing one in the length",
         gap(0) + Put("r", Method(a, "concat", {Numbers({4})})) + Shown(Member(r, "length")) + Shown(Join(r)) +
             Keys(r) + Json(r) + longer + Put("r", Method(a, "concat", {})) + Shown(Member(r, "length")) + Keys(r),
         "4\n,2,3,4\n1,2,3\n[ null, 2.000000, 3.000000, 4.000000 ]\n3\n0\n"},
        {"sort puts the holes last without comparing them",
         Put("a", Call("@@NewArray@@", {Text("z"), Text("a")})) + SetMember(a, "length", Number(3)) +
             Drop(DeleteAt(a, 0)) + Drop(Method(a, "push", {Text("b")})) + Drop(Method(a, "sort", {})) +
             Shown(Join(a)) + Keys(a) + Json(a) + Put("visits", Number(0)) + gap(1) +
             Drop(Method(a, "sort", {count})) + Shown(Var("visits")) + Keys(a),
         "a,b,,\n0,1\n[ \"a\", \"b\", null, null ]\n1\n0,1\n"},
        {"map keeps a hole a hole",
         gap(1) + Put("r", Method(a, "map", {same})) + Shown(Member(r, "length")) + Shown(Join(r)) + Keys(r) +
             Json(r),
         "3\n1,,3\n0,2\n[ 1.000000, null, 3.000000 ]\n"},
        {"filter, forEach and indexOf pass over a hole",
         gap(1) + Shown(Join(Method(a, "filter", {yes}))) + Put("visits", Number(0)) +
             Drop(Method(a, "forEach", {count})) + Shown(Var("visits")) +
             Shown(Method(a, "indexOf", {Call("@@delete@@", {Number(0)})})),
         "1,3\n2\n-1\n"},
    };
    Expect(game, checks);
}

// split("") cuts a text into whole characters, as string_char_at counts
// them, never into the bytes of one.
TEST(RunElementPathChecks, SplitByNothingGivesWholeCharacters)
{
    BytecodeGameParts game;
    const std::string r = Var("r");
    // The length gives a split into bytes away: the first text is 2 + 3 bytes, so it would give 5
    // pieces instead of 2, and the second 1 + 4 + 1, so 6 instead of 3. The bar in join marks
    // where the pieces meet. With a limit of 2, counting bytes would end after the first
    // character, while counting characters gives the first two.
    const std::vector<Check> checks = {
        {"two- and three-byte characters",
         Put("r", Method(Text("é€"), "split", {Text("")})) + Shown(Member(r, "length")) + Shown(At(r, 0)) +
             Shown(At(r, 1)) + Json(r),
         "2\né\n€\n[ \"é\", \"€\" ]\n"},
        {"a four-byte character among one-byte ones",
         Put("r", Method(Text("a😀b"), "split", {Text("")})) + Shown(Member(r, "length")) + Shown(Join(r, "|")),
         "3\na|😀|b\n"},
        {"a limit counts characters",
         Put("r", Method(Text("é€x"), "split", {Text(""), Number(2)})) + Shown(Join(r, "|")), "é|€\n"},
    };
    Expect(game, checks);
}

}  // namespace QS_FILE_ID
