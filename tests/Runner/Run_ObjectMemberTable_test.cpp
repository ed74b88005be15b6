// Tables of what every reader of an object's members sees where two readers
// of one state could disagree: objects with more members than their lookup
// index starts at (128), crossing it both ways; names that look like array
// indices; array-likes whose length is odd or read through a getter; array
// methods whose callbacks change the array they visit; JSON of arrays with
// holes, shared and cyclic records and instances; and saved games holding
// records inside records. Each table is one object-mode game run by the
// real runner: a case makes its objects once, then each reader runs inside
// try/catch and shows one line "<case> / <reader>: <value>" (a reader that
// throws shows "threw <name>"), and every line that differs from what the
// case states is named in one failure.
//
// Member names of a plain object list in no set order, so listings are
// sorted in the game before they are shown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCells.h"
#include "support/ObjectCode.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
using namespace objectcode;
using objectcells::Argument;
using objectcells::Function;
using objectcells::Note;
using objectcells::Tried;
using testgames::BytecodeGameParts;

// ---------------------------------------------------------------------------
// Readers' code: each pushes one value, shown with string().

std::string Str(const std::string& value) { return Call("string", {value}); }
// Operands here are code, not values: a runs and leaves its value on the stack, b does the same,
// and add.v.v replaces both with one. Two numbers are summed and two texts are joined, so a number
// has to go through Str before it is joined to a text, as MemberName does with its counter.
std::string Plus(const std::string& a, const std::string& b) { return a + b + "add.v.v\n"; }
std::string Yes(const std::string& value) { return Str(value + "conv.v.b\nconv.b.v\n"); }
// The key is pushed before the object, the reverse of the parameter order, and the comparison
// depends on that order. It leaves a boolean, which conv.b.v makes a value that string() can take;
// the tables state it as 1 or 0. Inherited members count: with m50 only on the prototype, In gives
// 1 where Has gives 0.
std::string In(const std::string& object, const std::string& key)
{
    return Str(key + object + "set.v.v 11\nconv.b.v\n");
}
std::string Has(const std::string& object, const std::string& key)
{
    // The method's answer goes through Yes, which converts it to a boolean and back, so that the
    // text compared is that of a truth value, whatever kind of value the method returned.
    return Yes(Method(object, "hasOwnProperty", {key}));
}
std::string Enumerable(const std::string& object, const std::string& key)
{
    return Yes(Method(object, "propertyIsEnumerable", {key}));
}
// delete object[key], which pushes its answer.
std::string Delete(const std::string& object, const std::string& key) { return key + object + "pop.v.del -10.$key\n"; }
// The answer is already a text, so it needs no Str before it is joined or compared. Readers use it
// for members that may be absent: after m150 is deleted the table expects "undefined" here, not
// the text of some value.
std::string TypeOf(const std::string& value) { return Call("@@typeof@@", {value}); }
// The sort works in place, so the array handed in is reordered. That does no harm to the callers
// here, which pass a list made for the purpose. With no comparator the order is that of the texts,
// which is why the tables state "0,01,1,2" and "-0,0,1,2".
std::string Sorted(const std::string& array) { return Join(Method(array, "sort", {})); }
std::string Keys(const std::string& object) { return Sorted(ObjectFn("keys", {object})); }
std::string Names(const std::string& object) { return Sorted(ObjectFn("getOwnPropertyNames", {object})); }
std::string Length(const std::string& object) { return Str(Member(object, "length")); }
// This counts own enumerable members only. Readers set it beside the length of getOwnPropertyNames
// to tell a hidden member from a missing one: after x is defined and m150 hidden among 200, the
// keys number 199 and the names 201.
std::string KeyCount(const std::string& object) { return Length(ObjectFn("keys", {object})); }
std::string Json(const std::string& value) { return Method(Var("JSON"), "stringify", {value}); }
std::string Parse(const std::string& text) { return Method(Var("JSON"), "parse", {text}); }
std::string List(const std::vector<std::string>& items) { return Call("@@NewArray@@", items); }
std::string Texts(const std::vector<std::string>& texts)
{
    std::vector<std::string> items;
    // List takes code for its items, so each plain text is first turned into the code that pushes
    // it.
    for (const std::string& t : texts) items.push_back(Text(t));
    return List(items);
}
// The result of this call serves as the undefined value. The saved records store it as member u
// and expect typeof to say "undefined" while "in" still finds the name.
std::string Undefined() { return Call("@@delete@@", {Number(0)}); }
// Works as a statement: the object that defineProperty returns is dropped, so nothing is left on
// the stack. Attributes left out of the descriptor are kept on a member that exists and are false
// on a new one. Hiding m150 therefore gives "150:w-c", while a new x with only a value gives
// "1:---".
std::string Define(const std::string& object, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& descriptor)
{
    return Drop(ObjectFn("defineProperty", {object, Text(name), Obj(descriptor)}));
}
// The argument how is the name of the Object function to call, "freeze" or "seal" in these tables.
// The returned object is dropped, so the code can stand between other statements.
std::string Close(const char* how, const std::string& object) { return Drop(ObjectFn(how, {object})); }
std::string NewArray(const std::string& length) { return Call("@@new@@", {Var("Array"), length}); }
// Array.prototype.name.call(receiver, arguments...).
std::string ArrayMethod(const std::string& name, const std::string& receiver, std::vector<std::string> arguments)
{
    // The receiver goes in front because the first argument of call is what the method sees as
    // this. The vector was taken by value, so the caller's list is not changed.
    arguments.insert(arguments.begin(), receiver);
    return Method(Member(Var("array_proto"), name), "call", arguments);
}
// "<value>:<wec>" of a member's descriptor, "accessor" for its value when it
// is one, "none" without a member (the script describe, set up by RunTable).
std::string Described(const std::string& object, const std::string& name)
{
    return Apply(Var("describe"), Var("describe"), {object, Text(name)});
}

// for (n in object) body, with at most 5000 turns; each loop's labels are
// its own.
std::string ForIn(const std::string& object, const std::string& body)
{
    // Only the labels are separate for each loop. The iterator, the current name and the turn
    // count live in the globals it, n and turns, so a body that ran another ForIn would overwrite
    // the state of the loop around it.
    const std::string loop = NewLabel("forin");
    // A name is fetched first, and a typeof of "undefined" ends the loop, so an empty object runs
    // no body and leaves turns at 0. Turns goes up after the body, so a body sees 0 on its first
    // visit; the JSON table uses that to act once. At 5000 turns the code falls through to the
    // done label, so the iterator is deleted on either way out.
    return Put("it", Call("@@ForInIterator@@", {object})) + Put("turns", Number(0)) + loop + ":\n" +
           Put("n", Call("@@ForInIteratorGetNext@@", {Var("it")})) + TypeOf(Var("n")) + Text("undefined") +
           "set.v.v eq\nbt " + loop + "_done\n" + body + Put("turns", Plus(Var("turns"), Number(1))) + Var("turns") +
           Number(5000) + "set.v.v lt\nbt " + loop + "\n" + loop + "_done:\n" +
           Drop(Call("@@ForInIteratorDelete@@", {Var("it")}));
}
// ForIn leaves the stack as it found it, so the one value pushed is the count. A loop that never
// ran out of names would show 5000 here and fail its line, where otherwise the game would hang.
std::string ForInCount(const std::string& object) { return ForIn(object, "") + Str(Var("turns")); }
std::string ForInNames(const std::string& object)
{
    // The names are gathered in an array of their own and sorted only after the loop. Pushing
    // returns the new length, which is dropped. Nothing removes duplicates, so a name that for-in
    // listed twice would show twice.
    return Put("listed", List({})) + ForIn(object, Drop(Method(Var("listed"), "push", {Var("n")}))) +
           Sorted(Var("listed"));
}

// object["m<from>"] = from, ... up to to - 1; a loop's counter is global
// counter.
std::string MemberName(const std::string& prefix, const std::string& counter)
{
    // The number is joined on in the game, not here, so the same code names another member at each
    // turn: with the counter at 7 and prefix "m" it gives "m7".
    return Plus(Text(prefix), Str(Var(counter)));
}
// The range includes from and leaves out to: Fill(kO, 0, 200) makes m0 to m199, and m200 is
// expected to be absent. The counter is a global, so a Fill that runs inside a loop over i needs
// another counter, or it would move the outer loop as well.
std::string Fill(const std::string& object, int from, int to, const std::string& prefix = "m",
                 const std::string& counter = "i")
{
    return For(counter, from, Number(to), SetByKey(object, MemberName(prefix, counter), Var(counter)));
}
std::string DeleteRange(const std::string& object, int from, int to)
{
    // Delete pushes its answer at each turn, and Drop takes it off again; without that the stack
    // would grow with the loop. The loop uses the global i, so this code must not run inside
    // another loop over i.
    return For("i", from, Number(to), Drop(Delete(object, MemberName("m", "i"))));
}
// Builds the expected text in number order, whereas the game's lists are sorted as texts. The two
// agree only while the numbers have the same count of digits, as m190 to m199 do. Over 9 and 10
// they would part: the sorted list puts m10 before m9.
std::string Seq(const std::string& prefix, int from, int to)
{
    std::string text;
    // The comma is put in front of an item only when something is there already, so the text has
    // no comma at either end, and an empty range gives an empty text.
    for (int i = from; i < to; ++i) text += (text.empty() ? "" : ",") + prefix + std::to_string(i);
    return text;
}

// ---------------------------------------------------------------------------
// Cases and their run.

struct Read {
    // Together with the case's name this forms the key "<case> / <name>" under which the shown
    // line is looked up. Two reads of one case with the same name would share that key, so names
    // must differ within a case.
    std::string name;
    // May start with statements that change the object, as in a delete followed by a read, so long
    // as exactly one value is left on the stack at the end.
    std::string code;      // pushes the value shown
    std::string expected;  // its text
    std::string also = {};  // a second text that is as sound, when not empty
};

// One make serves all the reads of its case, and they run in the order listed. A read that changes
// the object is therefore seen by those after it: with length -1, "pop" comes first and "length
// after pop" expects 4294967294, one less than 4294967295. Reordering the reads can change what
// they should show.
struct Case {
    std::string name;
    std::string make;
    std::vector<Read> reads;
};

// The script describe(object, name) and the globals the readers use.
std::string Setup(BytecodeGameParts& game)
{
    const std::string d = Var("d");
    // Collects the code for the three attribute letters, in the order writable, enumerable,
    // configurable. The code runs inside describe and appends to its result r.
    std::string flags;
    for (const std::string flag : {"writable", "enumerable", "configurable"}) {
        // Each attribute has its own pair of labels, as the three blocks stand one after another
        // in one function and their jumps must not meet.
        const std::string off = flag + "_off", done = flag + "_done";
        // The typeof test comes before the conversion to a boolean because an accessor's
        // descriptor has no writable at all. An absent attribute and a false one both take the off
        // branch and show "-", so m20 with a getter reads "accessor:-ec". A true one adds the
        // first letter of its name.
        flags += TypeOf(Member(d, flag)) + Text("undefined") + "set.v.v eq\nbt " + off + "\n" + Member(d, flag) +
                 "conv.v.b\nbf " + off + "\n" + Put("r", Plus(Var("r"), Text(flag.substr(0, 1)))) + "b " + done +
                 "\n" + off + ":\n" + Put("r", Plus(Var("r"), Text("-"))) + done + ":\n";
    }
    // A name with no descriptor jumps straight to "none". Otherwise r starts as the text of value,
    // is replaced with "accessor" when get is a function, and then receives ":" and the three
    // letters. A plain member holding 42 ends as "42:wec". The descriptor and the result are kept
    // in the globals d and r, so a case must not count on its own values in them.
    const std::string describe =
        Put("d", ObjectFn("getOwnPropertyDescriptor", {Argument(0), Argument(1)})) + TypeOf(d) + Text("undefined") +
        "set.v.v eq\nbt none\n" + Put("r", Str(Member(d, "value"))) + TypeOf(Member(d, "get")) + Text("function") +
        "set.v.v eq\nbf data\n" + Put("r", Text("accessor")) + "data:\n" + Put("r", Plus(Var("r"), Text(":"))) +
        flags + Var("r") + "ret.v\nnone:\n" + Text("none") + "ret.v\n";
    // Both globals have to exist before the first case runs: Described calls describe, and
    // ArrayMethod looks its method up in array_proto. The prototype is taken from an empty array
    // made only for this.
    return Put("describe", Function(game, describe, 2)) +
           Put("array_proto", ObjectFn("getPrototypeOf", {List({})}));
}

// Joins the line's name to whatever the global out holds and shows the result. Names go through
// Bytes, as the JSON texts do, since some of them contain quotation marks, such as array, a["01"]
// = x.
std::string Line(const std::string& name) { return Bytes(name + ": ") + Var("out") + "add.v.v\n" + kShow; }

// The code that makes each case (its line "<case> / made" shows "ok"),
// and the code that shows its reads.
struct Built {
    // Has to run ahead of everything in makes and reads, because they use the globals it sets.
    std::string setup;
    // Both lists run parallel to the cases: entry i of each belongs to case i. Keeping them apart
    // lets one runner interleave them and the other put a save and a load between them.
    std::vector<std::string> makes, reads;
};
// Turns the cases into code and adds the functions that code needs to game, so the same game must
// be the one that is run. Making and reading are wrapped separately, and each read has its own
// Tried, so one that throws costs its own line and the following ones still run.
Built Build(BytecodeGameParts& game, const std::vector<Case>& cases)
{
    Built b{Setup(game), {}, {}};
    for (const Case& c : cases) {
        // The note "ok" stands after the case's code and is reached only if nothing there threw. A
        // failed make thus shows on its own line, ahead of the reads that suffer from it.
        b.makes.push_back(Put("out", Text("")) + Tried(game, c.make + Note(Text("ok"))) + Line(c.name + " / made"));
        std::string reads;
        // The global out is emptied before each read, so a read that stores nothing shows an empty
        // value and not the one left by the read before it.
        for (const Read& r : c.reads)
            reads += Put("out", Text("")) + Tried(game, Put("out", Str(r.code))) + Line(c.name + " / " + r.name);
        // Pushed even when the case has no reads, as with "callbacks" in the array-like table;
        // skipping it would shift the later entries away from their cases.
        b.reads.push_back(reads);
    }
    return b;
}

// Looks up each stated line among those the game showed and gathers the differences. It goes by
// the cases, not by the lines seen, so a line that no case names is passed over.
void Compare(const char* table, const std::vector<Case>& cases, const std::map<std::string, std::string>& seen)
{
    std::string wrong;
    const auto check = [&](const std::string& name, const std::string& expected, const std::string& also) {
        const auto found = seen.find(name);
        // A line that never appeared, for instance because the game ended early, is reported as
        // such and is not mistaken for an empty value, which some reads expect.
        const std::string got = found == seen.end() ? "<no line>" : found->second;
        // An empty also means that there is no second answer, and must not be compared: otherwise
        // a read that wrongly showed nothing would pass. The sorts with a changing comparator do
        // have one, and pass with either "ok" or "threw TypeError".
        if (got != expected && (also.empty() || got != also))
            wrong += "\n  " + name + ": expected [" + expected + (also.empty() ? "" : "] or [" + also) + "] seen [" +
                     got + "]";
    };
    for (const Case& c : cases) {
        // The made line comes first, so in the failure text a case that could not be built stands
        // above the reads that went wrong because of it.
        check(c.name + " / made", "ok", "");
        for (const Read& r : c.reads) check(c.name + " / " + r.name, r.expected, r.also);
    }
    EXPECT_TRUE(wrong.empty()) << table << ", cells that differ:" << wrong;
}

// Each case is made and read before the next one is made, all in a single run of the game. Cases
// may therefore reuse the globals o, a and p, but whatever they leave behind, such as functions
// put in globals or variables of the instance, is still there for later cases.
void RunTable(const char* table, BytecodeGameParts& game, const std::vector<Case>& cases)
{
    const Built b = Build(game, cases);
    std::string body = b.setup;
    // The order matters: a case's reads directly follow its make, before the next case stores a
    // new object in the same global.
    for (size_t i = 0; i < cases.size(); ++i) body += b.makes[i] + b.reads[i];
    Compare(table, cases, testgames::RunCells(game, body));
}

// As RunTable, with every case made, the game saved, spoil run and the save
// loaded in the first step, and the reads shown in the second.
void RunSavedTable(const char* table, BytecodeGameParts& game, const std::vector<Case>& cases,
                   const std::string& spoil)
{
    const Built b = Build(game, cases);
    std::string makes = b.setup, reads;
    // Unlike in RunTable, all makes run before any read. Cases must keep their records in
    // different globals here, or a later make would replace what an earlier case is to read.
    for (size_t i = 0; i < cases.size(); ++i) makes += b.makes[i], reads += b.reads[i];
    // The step counter is a byte in a buffer made by the create event. The step adds one before it
    // looks: the first step turns 0 into 1 and takes the making branch, the next finds 2 and goes
    // to the reads.
    const std::string stage = Call("buffer_peek", {Var("qs_stage"), Number(0), Number(1)});
    // Shown after the last read. An exit code of 0 alone would not tell whether the second step
    // ran to its end; this text in the log does.
    const std::string done = "cells done";
    // The save comes before spoil, so the values spoil stores are not in the file. After the load,
    // a variable that was restored shows its saved record, and one that the save left out still
    // shows what spoil gave it. The reads wait for the following step, and game_end comes last so
    // that they have all been shown.
    const std::string step =
        Do("buffer_poke", {Var("qs_stage"), Number(0), Number(1), Plus(stage, Number(1))}) + stage + Number(1) +
        "set.v.v eq\nbf second\n" + makes + Do("game_save", {Text("records.sav")}) + spoil +
        Do("game_load", {Text("records.sav")}) + "b end\nsecond:\n" + reads + Shown(Text(done)) +
        Do("game_end", {}) + "end:\n";
    // The code is assembled here, and a negative result means it was refused. The assertion then
    // leaves the function with the assembler's message, as there would be nothing to run.
    const int32_t stepCode = game.code.Add("gml_Object_obj_main_Step_0", step);
    ASSERT_GE(stepCode, 0) << game.code.Error();
    // Binds the assembled code as the step event of the object, so that it runs once in each step
    // and the counter can tell the two apart.
    game.events[3] = {{0, stepCode}};
    TempFolder dir;
    // The create event makes the buffer, since the step code reads it from its first line on. The
    // folder dir has to outlive the run because the log is read from it afterwards.
    const ProcessRun run = testgames::RunObjectModeCreate(
        dir, game, Put("qs_stage", Call("buffer_create", {Number(1), Number(0), Number(1)})));
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // Only the last 3000 characters of the log go into the message. The size is compared first
    // because an unsigned subtraction on a shorter log would wrap round to a huge offset: 5000
    // characters start at 2000, 1000 characters at 0.
    EXPECT_NE(log.find(done + "\n"), std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    // The two expectations above do not leave the function, so the cells are compared even after a
    // bad exit, and the failure shows how far the game came.
    Compare(table, cases, testgames::NamedLines(log));
}

// These hold the code that reads the globals o, a and p, not any object. Each use reads the global
// anew, so the same constant serves case after case as the object behind it changes.
const std::string kO = Var("o"), kA = Var("a"), kP = Var("p");

// A function whose result is value, counting its calls in global calls.
std::string Counting(BytecodeGameParts& game, const std::string& value)
{
    // The count goes up before the value is worked out, and the value's code runs anew at each
    // call. The global calls needs a number before the first call, since the function adds to it.
    return Function(game, Put("calls", Plus(Var("calls"), Number(1))) + value + "ret.v\n");
}
}  // namespace

// ---------------------------------------------------------------------------

// Objects of 200 members, past the size at which their lookup index starts,
// and back below it; every reader of a member against adds, deletes,
// attributes, accessors, closing, a prototype of the same size, and names
// given twice, as numbers or like internal ones.
TEST(RunObjectMemberTable, ManyMembers)
{
    // Functions are added to this object while the table below is written out, and RunTable adds
    // describe to it, so one object has to serve the whole test.
    BytecodeGameParts game;
    // This is code, so each case that starts with it builds a fresh object of its own, and deletes
    // or a freeze in one case do not reach the next. Member mN holds N, so a value read also tells
    // which member it came from.
    const std::string big = Put("o", Obj({})) + Fill(kO, 0, 200);
    const std::string getter = Function(game, Text("got") + "ret.v\n");
    // Keeps its argument in the global stored, which is how a read can see that storing to g
    // called the setter: stored is set to 0, g is given 5, and stored must then be 5.
    const std::string setter = Function(game, Put("stored", Argument(0)) + Undefined() + "ret.v\n", 1);
    // Becomes one literal of 152 pairs but 151 names. The name a is given last, past the 128
    // members at which the index starts, and twice: the later value 2 must win, and one delete
    // must remove the name entirely. An entry left over from the first pair would show in the "in"
    // after it or as a 151st turn of for-in.
    std::vector<std::pair<std::string, std::string>> literal;
    for (int i = 0; i < 150; ++i) literal.emplace_back("m" + std::to_string(i), Number(i));
    literal.emplace_back("a", Number(1));
    literal.emplace_back("a", Number(2));
    // The counts follow from the makes. 200 less 190 plus 200 others plus m5 gives 211. Over the
    // prototype, o owns m100 to m299 and m0, so 201 keys, while for-in joins them with m0 to m199
    // and gives 300. Deleting the own m150 uncovers the inherited 150 in place of -150 and leaves
    // the 300 as it was. The three names in double brackets are ordinary members: they make 203
    // keys and leave prototype, extensibility and isArray alone.
    RunTable(
        "many members", game,
        {
            {"200 members",
             big,
             {
                 {"read m0", ByKey(kO, Text("m0")), "0"},
                 {"read m150", Member(kO, "m150"), "150"},
                 {"read m199", ByKey(kO, Text("m199")), "199"},
                 {"in m199", In(kO, Text("m199")), "1"},
                 {"in m200", In(kO, Text("m200")), "0"},
                 {"hasOwnProperty m77", Has(kO, Text("m77")), "1"},
                 {"hasOwnProperty m200", Has(kO, Text("m200")), "0"},
                 {"propertyIsEnumerable m5", Enumerable(kO, Text("m5")), "1"},
                 {"Object.keys", KeyCount(kO), "200"},
                 {"getOwnPropertyNames", Length(ObjectFn("getOwnPropertyNames", {kO})), "200"},
                 {"for-in", ForInCount(kO), "200"},
                 {"JSON read back", Member(Parse(Json(kO)), "m123"), "123"},
                 {"JSON read back, members", KeyCount(Parse(Json(kO))), "200"},
                 {"descriptor m42", Described(kO, "m42"), "42:wec"},
             }},
            {"200 members, m150 deleted",
             big + Drop(Delete(kO, Text("m150"))),
             {
                 {"in m150", In(kO, Text("m150")), "0"},
                 {"hasOwnProperty m150", Has(kO, Text("m150")), "0"},
                 {"read m150", TypeOf(Member(kO, "m150")), "undefined"},
                 {"read m151", ByKey(kO, Text("m151")), "151"},
                 {"descriptor m150", Described(kO, "m150"), "none"},
                 {"Object.keys", KeyCount(kO), "199"},
                 {"for-in", ForInCount(kO), "199"},
                 {"JSON read back, members", KeyCount(Parse(Json(kO))), "199"},
                 {"delete m150 again", Yes(Delete(kO, Text("m150"))), "1"},
             }},
            {"200 members, 190 deleted",
             big + DeleteRange(kO, 0, 190),
             {
                 {"Object.keys", Keys(kO), Seq("m", 190, 200)},
                 {"getOwnPropertyNames", Names(kO), Seq("m", 190, 200)},
                 {"for-in", ForInNames(kO), Seq("m", 190, 200)},
                 {"JSON read back", Keys(Parse(Json(kO))), Seq("m", 190, 200)},
                 {"read m195", ByKey(kO, Text("m195")), "195"},
                 {"read m5", TypeOf(ByKey(kO, Text("m5"))), "undefined"},
                 {"in m5", In(kO, Text("m5")), "0"},
                 {"hasOwnProperty m199", Has(kO, Text("m199")), "1"},
             }},
            {"200 members, 190 deleted, 200 others added and m5 again",
             big + DeleteRange(kO, 0, 190) + Fill(kO, 0, 200, "n") + SetByKey(kO, Text("m5"), Text("again")),
             {
                 {"Object.keys", KeyCount(kO), "211"},
                 {"for-in", ForInCount(kO), "211"},
                 {"JSON read back, members", KeyCount(Parse(Json(kO))), "211"},
                 {"read m5", ByKey(kO, Text("m5")), "again"},
                 {"read m100", TypeOf(ByKey(kO, Text("m100"))), "undefined"},
                 {"read n150", ByKey(kO, Text("n150")), "150"},
                 {"in m195", In(kO, Text("m195")), "1"},
                 {"in m6", In(kO, Text("m6")), "0"},
             }},
            {"one name added and deleted 300 times among 200",
             big + For("j", 0, Number(300), SetMember(kO, "x", Var("j")) + Drop(Delete(kO, Text("x")))) +
                 SetMember(kO, "x", Text("last")),
             {
                 {"read x", Member(kO, "x"), "last"},
                 {"Object.keys", KeyCount(kO), "201"},
                 {"for-in", ForInCount(kO), "201"},
                 {"delete x, then in", Drop(Delete(kO, Text("x"))) + In(kO, Text("x")), "0"},
             }},
            {"defineProperty among 200",
             big + Define(kO, "m150", {{"enumerable", Number(0)}}) + Define(kO, "x", {{"value", Number(1)}}) +
                 Define(kO, "m10", {{"value", Text("ten")}, {"writable", Number(0)}}),
             {
                 {"descriptor m150", Described(kO, "m150"), "150:w-c"},
                 {"descriptor x", Described(kO, "x"), "1:---"},
                 {"descriptor m10", Described(kO, "m10"), "ten:-ec"},
                 {"Object.keys", KeyCount(kO), "199"},
                 {"getOwnPropertyNames", Length(ObjectFn("getOwnPropertyNames", {kO})), "201"},
                 {"for-in", ForInCount(kO), "199"},
                 {"propertyIsEnumerable m150", Enumerable(kO, Text("m150")), "0"},
                 {"JSON read back, members", KeyCount(Parse(Json(kO))), "199"},
                 {"store x, then read", SetMember(kO, "x", Number(2)) + Member(kO, "x"), "1"},
                 {"store m10, then read", SetMember(kO, "m10", Number(2)) + Member(kO, "m10"), "ten"},
                 {"delete x", Yes(Delete(kO, Text("x"))), "0"},
             }},
            {"accessors among 200",
             big + Put("g", getter) + Put("s", setter) + Define(kO, "g", {{"get", Var("g")}, {"set", Var("s")}}) +
                 Define(kO, "m20", {{"get", Var("g")}}),
             {
                 {"read g", Member(kO, "g"), "got"},
                 {"store g", Put("stored", Number(0)) + SetMember(kO, "g", Number(5)) + Var("stored"), "5"},
                 {"read m20", ByKey(kO, Text("m20")), "got"},
                 {"descriptor m20", Described(kO, "m20"), "accessor:-ec"},
                 {"descriptor g", Described(kO, "g"), "accessor:---"},
                 {"in g", In(kO, Text("g")), "1"},
                 {"Object.keys", KeyCount(kO), "200"},
                 {"JSON read back m20", Member(Parse(Json(kO)), "m20"), "got"},
             }},
            {"frozen with 200",
             big + Close("freeze", kO),
             {
                 {"store m5, then read", SetByKey(kO, Text("m5"), Number(9)) + ByKey(kO, Text("m5")), "5"},
                 {"add, then in", SetMember(kO, "fresh", Number(1)) + In(kO, Text("fresh")), "0"},
                 {"delete m6", Yes(Delete(kO, Text("m6"))), "0"},
                 {"delete m6, then read", Drop(Delete(kO, Text("m6"))) + ByKey(kO, Text("m6")), "6"},
                 {"isFrozen", Yes(ObjectFn("isFrozen", {kO})), "1"},
                 {"descriptor m199", Described(kO, "m199"), "199:-e-"},
                 {"Object.keys", KeyCount(kO), "200"},
             }},
            {"sealed with 200",
             big + Close("seal", kO),
             {
                 {"store m5, then read", SetByKey(kO, Text("m5"), Number(9)) + ByKey(kO, Text("m5")), "9"},
                 {"add, then in", SetMember(kO, "fresh", Number(1)) + In(kO, Text("fresh")), "0"},
                 {"delete m6, then read", Drop(Delete(kO, Text("m6"))) + ByKey(kO, Text("m6")), "6"},
                 {"isSealed", Yes(ObjectFn("isSealed", {kO})), "1"},
                 {"isFrozen", Yes(ObjectFn("isFrozen", {kO})), "0"},
                 {"descriptor m199", Described(kO, "m199"), "199:we-"},
             }},
            // p holds m0..m199 = i; o, made from p, m100..m299 = -i and m0 = 0,
            // the value it inherits.
            {"200 members over a prototype of 200",
             Put("p", Obj({})) + Fill(kP, 0, 200) + Put("o", ObjectFn("create", {kP})) +
                 For("i", 100, Number(300), SetByKey(kO, MemberName("m", "i"), Number(0) + Var("i") + "sub.v.v\n")) +
                 SetByKey(kO, Text("m0"), Number(0)),
             {
                 {"read m50", ByKey(kO, Text("m50")), "50"},
                 {"read m150", ByKey(kO, Text("m150")), "-150"},
                 {"in m50", In(kO, Text("m50")), "1"},
                 {"hasOwnProperty m50", Has(kO, Text("m50")), "0"},
                 {"hasOwnProperty m150", Has(kO, Text("m150")), "1"},
                 {"Object.keys", KeyCount(kO), "201"},
                 {"for-in", ForInCount(kO), "300"},
                 {"JSON read back, members", KeyCount(Parse(Json(kO))), "201"},
                 {"delete m150, then read", Drop(Delete(kO, Text("m150"))) + ByKey(kO, Text("m150")), "150"},
                 {"for-in after the delete", ForInCount(kO), "300"},
             }},
            // for-in lists a name once: an own member hides an inherited one of
            // the same name whatever it holds, and lists only when it is
            // enumerable itself.
            {"an object over its prototype, names shared",
             Put("p", Obj({{"a", Number(1)}, {"b", Number(2)}, {"c", Number(3)}, {"d", Number(4)}})) +
                 Put("o", ObjectFn("create", {kP})) + SetMember(kO, "a", Number(1)) + SetMember(kO, "b", Number(9)) +
                 Define(kO, "c", {{"value", Number(3)}}),
             {
                 {"for-in", ForInNames(kO), "a,b,d"},
                 {"Object.keys", Keys(kO), "a,b"},
             }},
            {"a name given twice in a literal of 150",
             Put("o", Obj(literal)),
             {
                 {"read a", Member(kO, "a"), "2"},
                 {"Object.keys", KeyCount(kO), "151"},
                 {"delete a, then in", Drop(Delete(kO, Text("a"))) + In(kO, Text("a")), "0"},
                 {"for-in", ForInCount(kO), "150"},
             }},
            // A number key names the member its text names.
            {"a number key among 200",
             big + SetByKey(kO, Number(7), Text("n")) + SetByKey(kO, Number(7), Text("n2")),
             {
                 {"read \"7\"", ByKey(kO, Text("7")), "n2"},
                 {"in \"7\"", In(kO, Text("7")), "1"},
                 {"hasOwnProperty \"7\"", Has(kO, Text("7")), "1"},
                 {"Object.keys", KeyCount(kO), "201"},
                 {"delete \"7\", then read 7", Drop(Delete(kO, Text("7"))) + TypeOf(ByKey(kO, Number(7))),
                  "undefined"},
             }},
            {"names like internal ones among 200",
             big + SetByKey(kO, Text("[[Prototype]]"), Number(5)) + SetByKey(kO, Text("[[Extensible]]"), Number(0)) +
                 SetByKey(kO, Text("[[Class]]"), Text("Array")),
             {
                 {"read [[Prototype]]", ByKey(kO, Text("[[Prototype]]")), "5"},
                 {"prototype", Str(ObjectFn("getPrototypeOf", {kO}) + ObjectFn("getPrototypeOf", {Obj({})}) +
                                   "set.v.v eq\nconv.b.v\n"),
                  "1"},
                 {"isExtensible", Yes(ObjectFn("isExtensible", {kO})), "1"},
                 {"isArray", Yes(Method(Var("Array"), "isArray", {kO})), "0"},
                 {"Object.keys", KeyCount(kO), "203"},
                 {"add, then read", SetMember(kO, "fresh", Number(1)) + Member(kO, "fresh"), "1"},
             }},
        });
}

// Names that look like indices: only an index's own text (digits without a
// leading zero, below 4294967295) names an array's element; "01", "-0",
// "1.0" and "4294967295" are named members, and a number key names the
// member its text names (-0's text is "0").
TEST(RunObjectMemberTable, NamesLikeIndices)
{
    BytecodeGameParts game;
    // Three elements whose texts differ from their indices, so a value read shows which element
    // was reached. Each case runs this code again and gets an array of its own.
    const std::string abc = Put("a", Texts({"a", "b", "c"}));
    // Pairs the code that makes the changed array with four reads that hold whatever named member
    // was added: three elements, b still at index 1, and JSON of the elements alone. Only the list
    // of keys differs by case. A name wrongly taken for an index would disturb one of them; "01"
    // read as 1 would replace b.
    const auto array = [&](const std::string& change, const std::string& keys, const std::vector<Read>& more) {
        std::vector<Read> reads = {
            {"length", Length(kA), "3"},
            {"a[1]", ByKey(kA, Number(1)), "b"},
            {"Object.keys", Keys(kA), keys},
            {"JSON", Json(kA), "[ \"a\", \"b\", \"c\" ]"},
        };
        // The case's own reads come after the shared ones, so the shared four see the array just
        // as the change left it.
        reads.insert(reads.end(), more.begin(), more.end());
        return std::make_pair(abc + change, reads);
    };
    // Adds a name to what array gives. It does not suit a change that reaches an element itself,
    // such as storing under "1" or under the number -0, because the shared reads would then be
    // false; those cases are written out in the table with reads of their own.
    const auto arrayCase = [&](const std::string& name, const std::string& change, const std::string& keys,
                               const std::vector<Read>& more) {
        auto [make, reads] = array(change, keys, more);
        return Case{name, make, reads};
    };
    // The largest index is 4294967294, so "4294967295" is a named member and length stays 3. The
    // number -0 has the text "0" and stores to element 0, while the text "-0" is a name apart. For
    // the arguments object the function is called with c and a, so its length is 2 and index 1
    // holds a, which storing and deleting "01" must not touch.
    RunTable(
        "names like indices", game,
        {
            arrayCase("array, a[\"01\"] = x", SetByKey(kA, Text("01"), Text("x")), "0,01,1,2",
                      {{"a[\"01\"]", ByKey(kA, Text("01")), "x"},
                       {"hasOwnProperty 01", Has(kA, Text("01")), "1"},
                       {"descriptor 1", Described(kA, "1"), "b:wec"}}),
            arrayCase("array, delete a[\"01\"]", Drop(Delete(kA, Text("01"))), "0,1,2",
                      {{"in 1", In(kA, Number(1)), "1"}}),
            arrayCase("array, \"01\" asked", "", "0,1,2",
                      {{"in 01", In(kA, Text("01")), "0"},
                       {"hasOwnProperty 01", Has(kA, Text("01")), "0"},
                       {"descriptor 01", Described(kA, "01"), "none"},
                       {"a[\"01\"]", TypeOf(ByKey(kA, Text("01"))), "undefined"}}),
            arrayCase("array, defineProperty 01", Define(kA, "01", {{"value", Text("n")}, {"enumerable", Number(1)}}),
                      "0,01,1,2", {{"a[\"01\"]", ByKey(kA, Text("01")), "n"}}),
            arrayCase("array, a[\"-0\"] = z", SetByKey(kA, Text("-0"), Text("z")), "-0,0,1,2",
                      {{"a[0]", ByKey(kA, Number(0)), "a"}, {"a[\"-0\"]", ByKey(kA, Text("-0")), "z"}}),
            arrayCase("array, a[\"1.0\"] = z", SetByKey(kA, Text("1.0"), Text("z")), "0,1,1.0,2",
                      {{"a[\"1.0\"]", ByKey(kA, Text("1.0")), "z"}}),
            arrayCase("array, a[1.5] = z", SetByKey(kA, Number(1.5), Text("z")), "0,1,1.5,2",
                      {{"a[\"1.5\"]", ByKey(kA, Text("1.5")), "z"}, {"in \"1.5\"", In(kA, Text("1.5")), "1"}}),
            arrayCase("array, a[\"4294967295\"] = z", SetByKey(kA, Text("4294967295"), Text("z")),
                      "0,1,2,4294967295", {{"a[4294967295]", ByKey(kA, Number(4294967295.0)), "z"}}),
            arrayCase("array, a[4294967295] = z", SetByKey(kA, Number(4294967295.0), Text("z")), "0,1,2,4294967295",
                      {{"a[\"4294967295\"]", ByKey(kA, Text("4294967295")), "z"}}),
            {"array, a[\"1\"] = q",
             abc + SetByKey(kA, Text("1"), Text("q")),
             {{"length", Length(kA), "3"},
              {"a[1]", ByKey(kA, Number(1)), "q"},
              {"Object.keys", Keys(kA), "0,1,2"}}},
            {"array, a[-0] = z",
             abc + SetByKey(kA, Number(-0.0), Text("z")),
             {{"length", Length(kA), "3"},
              {"a[0]", ByKey(kA, Number(0)), "z"},
              {"Object.keys", Keys(kA), "0,1,2"}}},
            {"object, o[\"1\"] = a",
             Put("o", Obj({})) + SetByKey(kO, Text("1"), Text("a")),
             {{"o[1]", ByKey(kO, Number(1)), "a"},
              {"in 1", In(kO, Number(1)), "1"},
              {"in \"1\"", In(kO, Text("1")), "1"},
              {"Object.keys", Keys(kO), "1"}}},
            {"object, o[1] = a, o[\"1\"] = b",
             Put("o", Obj({})) + SetByKey(kO, Number(1), Text("a")) + SetByKey(kO, Text("1"), Text("b")),
             {{"o[1]", ByKey(kO, Number(1)), "b"},
              {"o[\"1\"]", ByKey(kO, Text("1")), "b"},
              {"hasOwnProperty 1", Has(kO, Number(1)), "1"},
              {"Object.keys", Keys(kO), "1"},
              {"JSON", Json(kO), "{ \"1\": \"b\" }"},
              {"delete o[\"1\"], then in 1", Drop(Delete(kO, Text("1"))) + In(kO, Number(1)), "0"}}},
            {"object, o[\"01\"] = x, o[\"1\"] = y",
             Put("o", Obj({})) + SetByKey(kO, Text("01"), Text("x")) + SetByKey(kO, Text("1"), Text("y")),
             {{"o[1]", ByKey(kO, Number(1)), "y"},
              {"o[\"01\"]", ByKey(kO, Text("01")), "x"},
              {"Object.keys", Keys(kO), "01,1"}}},
            {"object, o[-0] = z",
             Put("o", Obj({})) + SetByKey(kO, Number(-0.0), Text("z")),
             {{"o[\"0\"]", ByKey(kO, Text("0")), "z"},
              {"o[\"-0\"]", TypeOf(ByKey(kO, Text("-0"))), "undefined"},
              {"Object.keys", Keys(kO), "0"}}},
            {"object, o[\"4294967295\"] = a",
             Put("o", Obj({})) + SetByKey(kO, Text("4294967295"), Text("a")),
             {{"o[4294967295]", ByKey(kO, Number(4294967295.0)), "a"}, {"Object.keys", Keys(kO), "4294967295"}}},
            {"arguments object, a[\"01\"] = x",
             Put("keep", Function(game, Put("a", "push.v local.100000\n"), 0)) +
                 Drop(Apply(Var("keep"), Var("keep"), {Text("c"), Text("a")})) + SetByKey(kA, Text("01"), Text("x")),
             {{"length", Length(kA), "2"},
              {"a[1]", ByKey(kA, Number(1)), "a"},
              {"a[\"01\"]", ByKey(kA, Text("01")), "x"},
              {"Object.keys", Keys(kA), "0,01,1"},
              {"delete a[\"01\"], then a[1]", Drop(Delete(kA, Text("01"))) + ByKey(kA, Number(1)), "a"}}},
            {"object from JSON with 1 and 01",
             Put("o", Parse(Bytes("{\"1\":\"a\",\"01\":\"b\"}"))),
             {{"o[1]", ByKey(kO, Number(1)), "a"},
              {"o[\"01\"]", ByKey(kO, Text("01")), "b"},
              {"Object.keys", Keys(kO), "01,1"}}},
        });
}

// Array-likes whose length is no integer, negative or past 32 bits read as
// its 32-bit unsigned value, through one read of "length"; the reading
// methods and join visit only what is there, however large that length, and
// read an index through its getter, while the methods that walk every index
// refuse a length past what an Array holds.
TEST(RunObjectMemberTable, ArrayLikes)
{
    BytecodeGameParts game;
    // Appends the index and then the element to the global seen, so visiting a at 0 and b at 1
    // gives "0a,1b,". The trail shows which indices were visited, in which order, and what was
    // found there.
    const std::string record = Put("seen", Plus(Plus(Var("seen"), Str(Argument(1))), Plus(Str(Argument(0)), Text(","))));
    // Returns 0, which keeps some going to the end. A true answer would stop it at the first
    // element and cut the trail short.
    const std::string no = Function(game, record + Number(0) + "ret.v\n");
    // Returns 1, which keeps every going and makes filter keep each element it visits, so the
    // filtered text is also a list of what was visited.
    const std::string yes = Function(game, record + Number(1) + "ret.v\n");
    // A reducing callback gets the running result first, so element and index each stand one place
    // later than in record. It returns the result so far with the element joined on: starting from
    // "s", two visits give "sab".
    const std::string reduce = Function(
        game, Put("seen", Plus(Plus(Var("seen"), Str(Argument(2))), Plus(Str(Argument(1)), Text(",")))) +
                  Plus(Argument(0), Argument(1)) + "ret.v\n");
    // Throws an object whose name is Boom, so a line reads "threw Boom" only when this very getter
    // was reached. The return behind the throw is not reached.
    const std::string thrower =
        Function(game, Do("@@throw@@", {Obj({{"name", Text("Boom")}})}) + Number(0) + "ret.v\n");
    // Empties seen, runs the call, drops its result and pushes the trail. Without the reset the
    // visits of the read before would still be in front.
    const auto visits = [](const std::string& call) { return Put("seen", Text("")) + Drop(call) + Var("seen"); };
    // Builds one case for a given length over the same three elements. The expected texts all
    // follow from how many indices lie below the converted length: the trail, the index of b or -1
    // when index 1 is out of reach, and the elements joined.
    const auto likes = [&](const std::string& name, const std::string& length, const std::string& seen,
                           const std::string& indexB, const std::string& filtered) {
        return Case{name,
                    Put("o", Obj({{"0", Text("a")}, {"1", Text("b")}, {"2", Text("c")}, {"length", length}})),
                    {
                        {"forEach", visits(ArrayMethod("forEach", kO, {Var("no")})), seen},
                        {"every", visits(ArrayMethod("every", kO, {Var("yes")})), seen},
                        {"some", visits(ArrayMethod("some", kO, {Var("no")})), seen},
                        {"reduce", ArrayMethod("reduce", kO, {Var("reduce"), Text("s")}), "s" + filtered},
                        {"indexOf b", ArrayMethod("indexOf", kO, {Text("b")}), indexB},
                        {"lastIndexOf b", ArrayMethod("lastIndexOf", kO, {Text("b")}), indexB},
                        {"filter", Join(ArrayMethod("filter", kO, {Var("yes")}), ""), filtered},
                    }};
    };
    const std::string ab = "0a,1b,", abc = "0a,1b,2c,";
    // The product goes beyond the range of a double and becomes infinity in the game. Its 32-bit
    // value is 0, so nothing is expected to be visited.
    const std::string huge = Number(1e300) + Number(1e300) + "mul.v.v\n";
    // As an unsigned 32-bit number, -1 is 4294967295. Only three indices exist below that, so a
    // method that looks for what is there ends quickly, while one that walks them all would take
    // over four thousand million steps.
    const std::string minusOne =
        Put("o", Obj({{"0", Text("a")}, {"1", Text("b")}, {"2", Text("c")}, {"length", Number(-1)}}));
    // The case "callbacks" has no reads and only fills the globals that later cases use, so it
    // must stay first. Lengths are cut to a whole number and taken modulo 2^32: 2.7 gives 2, -0.5
    // gives 0, 2^32 + 1 gives 1, and 1e10 gives 1410065408, still past all three elements. The
    // global calls is first set in the reads of "length through a getter", and the getter in the
    // case after it goes on counting there.
    RunTable("array-likes", game,
             {
                 {"callbacks",
                  Put("no", no) + Put("yes", yes) + Put("reduce", reduce) + Put("thrower", thrower) +
                      Put("same", Function(game, Argument(0) + "ret.v\n")) +
                      Put("length_getter", Counting(game, Number(2))),
                  {}},
                 likes("length 2.7", Number(2.7), ab, "1", "ab"),
                 likes("length \"2\"", Text("2"), ab, "1", "ab"),
                 likes("length -1", Number(-1), abc, "1", "abc"),
                 likes("length 1e10", Number(1e10), abc, "1", "abc"),
                 likes("length 2^32", Number(4294967296.0), "", "-1", ""),
                 likes("length 2^32 + 1", Number(4294967297.0), "0a,", "-1", "a"),
                 likes("length -0.5", Number(-0.5), "", "-1", ""),
                 likes("length not a number", Text("x"), "", "-1", ""),
                 likes("length infinite", huge, "", "-1", ""),
                 // The methods that change the receiver walk it index by
                 // index: one whose length lies past what an Array holds is
                 // refused whole.
                 {"length -1, joined and cut",
                  minusOne,
                  {
                      {"join \"\"", ArrayMethod("join", kO, {Text("")}), "abc"},
                      {"join -", ArrayMethod("join", kO, {Text("-")}), ""},
                      {"slice(1, 3)", Join(ArrayMethod("slice", kO, {Number(1), Number(3)}), ""), "bc"},
                      {"pop", ArrayMethod("pop", kO, {}), "undefined"},
                      {"length after pop", Length(kO), "4294967294"},
                  }},
                 {"length -1, changed whole",
                  minusOne,
                  {
                      {"reverse", Drop(ArrayMethod("reverse", kO, {})) + Text("done"), "threw RangeError"},
                      {"shift", ArrayMethod("shift", kO, {}), "threw RangeError"},
                      {"unshift", ArrayMethod("unshift", kO, {Text("z")}), "threw RangeError"},
                      {"slice", Drop(ArrayMethod("slice", kO, {})) + Text("done"), "threw RangeError"},
                      {"splice", Drop(ArrayMethod("splice", kO, {Number(0), Number(1)})) + Text("done"),
                       "threw RangeError"},
                      {"sort", Drop(ArrayMethod("sort", kO, {})) + Text("done"), "threw RangeError"},
                      {"unchanged", Plus(Keys(kO), Plus(Text(" "), Length(kO))), "0,1,2,length -1"},
                  }},
                 {"length through a getter",
                  Put("o", Obj({{"0", Text("a")}, {"1", Text("b")}, {"2", Text("c")}})) +
                      Define(kO, "length", {{"get", Var("length_getter")}}),
                  {
                      {"forEach, calls", Put("calls", Number(0)) + visits(ArrayMethod("forEach", kO, {Var("no")})) +
                                             Text(" ") + "add.v.v\n" + Str(Var("calls")) + "add.v.v\n",
                       "0a,1b, 1"},
                      {"lastIndexOf c, calls",
                       Put("calls", Number(0)) + Str(ArrayMethod("lastIndexOf", kO, {Text("c")})) + Text(" ") +
                           "add.v.v\n" + Str(Var("calls")) + "add.v.v\n",
                       "-1 1"},
                  }},
                 {"an index through a getter",
                  Put("o", Obj({{"0", Text("a")}, {"length", Number(3)}})) +
                      Define(kO, "1", {{"get", Var("length_getter")}, {"enumerable", Number(1)}}),
                  {
                      {"forEach", visits(ArrayMethod("forEach", kO, {Var("no")})), "0a,12,"},
                      {"indexOf 2", ArrayMethod("indexOf", kO, {Number(2)}), "1"},
                      {"map", Json(ArrayMethod("map", kO, {Var("same")})), "[ \"a\", 2.000000, null ]"},
                  }},
                 {"an index whose getter throws",
                  Put("o", Obj({{"0", Text("a")}, {"length", Number(3)}})) + Define(kO, "1", {{"get", Var("thrower")}}),
                  {
                      {"forEach", visits(ArrayMethod("forEach", kO, {Var("no")})), "threw Boom"},
                      {"indexOf", ArrayMethod("indexOf", kO, {Text("x")}), "threw Boom"},
                      {"then read 0", ByKey(kO, Text("0")), "a"},
                  }},
             });
}

// Callbacks that change the array they are visiting: the methods read the
// length once, before the first visit, and each index as they reach it, so
// an element changed or deleted before its visit is seen so, one added is
// not visited, and one moved is seen at its new index. A comparator that
// changes the array leaves an order no one can foretell, but the game goes
// on.
TEST(RunObjectMemberTable, CallbacksThatChangeTheArray)
{
    // The callbacks are made while the table is being written out, each as a new function in this
    // object, so it must be the one handed to RunTable.
    BytecodeGameParts game;
    // Index, then element, then a comma, as the callback received them. It runs ahead of any
    // change, so the trail shows what was there on arrival.
    const std::string record = Put("seen", Plus(Plus(Var("seen"), Str(Argument(1))), Plus(Str(Argument(0)), Text(","))));
    // A callback that records its visit, does change at the visit of index
    // at, and returns result.
    const auto changing = [&](int at, const std::string& change, const std::string& result) {
        // The steps are in a fixed order: record, change, result. The result's code therefore runs
        // after the change, and may be a change itself: "filter pushing at each" passes an empty
        // change and a push as its result. The push returns the new length, which is true, so
        // filter keeps all four elements while the array grows from 4 to 8.
        return Function(game, record + IfEqual(Argument(1), Number(at), change) + result + "ret.v\n");
    };
    const auto reducing = [&](int at, const std::string& change) {
        // The element was handed over before the change, so the sum still includes it even if the
        // change removes it. In reduceRight the visit of d at 3 cuts the length to 1; indices 2
        // and 1 are then gone, a at 0 remains, and "s" becomes "sda".
        return Function(game,
                        Put("seen", Plus(Plus(Var("seen"), Str(Argument(2))), Plus(Str(Argument(1)), Text(",")))) +
                            IfEqual(Argument(2), Number(at), change) + Plus(Argument(0), Argument(1)) + "ret.v\n");
    };
    const std::string abcd = Put("a", Texts({"a", "b", "c", "d"}));
    // Starts a new trail, runs the method on the global a with the callback, and pushes the trail
    // in place of the method's own result. The read after it, where there is one, sees the array
    // as the callback left it.
    const auto visits = [&](const std::string& method, const std::string& callback) {
        return Put("seen", Text("")) + Drop(Method(kA, method, {callback})) + Var("seen");
    };
    // Answers -1 for any pair, which is no consistent order, and makes its change at each call.
    // The sorted array can therefore not be stated, and the table asks only whether the sort came
    // to an end.
    const auto comparator = [&](const std::string& change) {
        return Function(game, change + Number(-1) + "ret.v\n", 2);
    };
    // Stands after the sort, so it is pushed only when the sort returned. A sort that threw shows
    // its error's name instead, and the table accepts a TypeError.
    const std::string survived = Text("ok");
    // Two results traced: map shifting at 0 takes a, then finds b, c, d, so index 1 gives c, 2
    // gives d and 3 is missing, a hole that JSON writes as null. Unshifting at 0 moves a to index
    // 1, so a is visited twice and the trail is "0a,1a,2b,3c,", with d, now at 4, beyond the
    // length read at the start.
    RunTable(
        "callbacks that change the array", game,
        {
            {"forEach pushing at 0", abcd,
             {{"visits", visits("forEach", changing(0, Drop(Method(kA, "push", {Text("e")})), Number(0))),
               "0a,1b,2c,3d,"},
              {"length after", Length(kA), "5"}}},
            {"forEach popping twice at 0", abcd,
             {{"visits", visits("forEach", changing(0, Drop(Method(kA, "pop", {})) + Drop(Method(kA, "pop", {})),
                                                    Number(0))),
               "0a,1b,"}}},
            {"forEach storing a[2] at 0", abcd,
             {{"visits", visits("forEach", changing(0, SetByKey(kA, Number(2), Text("X")), Number(0))),
               "0a,1b,2X,3d,"}}},
            {"forEach deleting a[1] at 0", abcd,
             {{"visits", visits("forEach", changing(0, Drop(Delete(kA, Number(1))), Number(0))), "0a,2c,3d,"}}},
            {"forEach emptying at 0", abcd,
             {{"visits", visits("forEach", changing(0, SetMember(kA, "length", Number(0)), Number(0))), "0a,"}}},
            {"map shifting at 0", abcd,
             {{"result", Json(Method(kA, "map", {changing(0, Drop(Method(kA, "shift", {})), Argument(0))})),
               "[ \"a\", \"c\", \"d\", null ]"}}},
            {"filter pushing at each", abcd,
             {{"result", Join(Method(kA, "filter", {changing(1, "", Method(kA, "push", {Text("e")}))}), ""),
               "abcd"},
              {"length after", Length(kA), "8"}}},
            {"every unshifting at 0", abcd,
             {{"visits", visits("every", changing(0, Drop(Method(kA, "unshift", {Text("z")})), Number(1))),
               "0a,1a,2b,3c,"}}},
            {"some splicing at 0", abcd,
             {{"visits",
               visits("some", changing(0, Drop(Method(kA, "splice", {Number(1), Number(2)})), Number(0))),
               "0a,1d,"}}},
            {"reduce popping at 1", abcd,
             {{"result", Put("seen", Text("")) +
                             Method(kA, "reduce", {reducing(1, Drop(Method(kA, "pop", {})))}) + Text(" ") +
                             "add.v.v\n" + Var("seen") + "add.v.v\n",
               "abc 1b,2c,"}}},
            {"reduceRight shortening at 3", abcd,
             {{"result", Put("seen", Text("")) +
                             Method(kA, "reduceRight",
                                    {reducing(3, SetMember(kA, "length", Number(1))), Text("s")}) +
                             Text(" ") + "add.v.v\n" + Var("seen") + "add.v.v\n",
               "sda 3d,0a,"}}},
            {"indexOf after 100 pushes", abcd + For("i", 0, Number(100), Drop(Method(kA, "push", {Var("i")}))),
             {{"indexOf 99", Str(Method(kA, "indexOf", {Number(99)})), "103"}}},
            {"sort whose comparator empties it", abcd,
             {{"sorted", Drop(Method(kA, "sort", {comparator(SetMember(kA, "length", Number(0)))})) + survived,
               "ok", "threw TypeError"}}},
            {"sort whose comparator pushes 100", abcd,
             {{"sorted",
               Drop(Method(kA, "sort",
                           {comparator(For("k", 0, Number(100), Drop(Method(kA, "push", {Var("k")}))))})) +
                   survived,
               "ok", "threw TypeError"}}},
            {"sort whose comparator deletes", abcd,
             {{"sorted", Drop(Method(kA, "sort", {comparator(Drop(Delete(kA, Number(1))) + Drop(Delete(kA, Number(2))))})) +
                             survived,
               "ok", "threw TypeError"}}},
        });
}

// JSON.stringify takes the value alone: a replacer, a list of names and an
// indentation are passed over, and a member named toJSON is written as the
// function it holds (null). An Array is written as a JSON array of all its
// indices below its length (a hole as null, undefined as { }, named
// members left out); a record reached twice is written twice, one that
// holds itself is a TypeError. An instance is written as the record of the
// variables the game stored in it. JSON.parse takes the text alone.
TEST(RunObjectMemberTable, Json)
{
    BytecodeGameParts game;
    // Pushes the instance the code runs in. All cases of this table share it, so variables stored
    // by one case are still there in the next: q and r are listed before the later case adds me,
    // after which the instance holds itself and can no longer be written.
    const std::string self = "call.i @@@This@@ 0\n";
    // Returns undefined for whatever it is given, so a stringify that did call it would lose the
    // members, and unchanged text shows that it did not. The first case stores it in a global, and
    // later cases use that as their sample function, so that case has to come before them.
    const std::string replacer = Function(game, Undefined() + "ret.v\n", 2);
    const std::string holes = "[ 1.000000, null, 3.000000 ]";
    // Deleting element 1 leaves the length at 3, which makes a true hole and not an element
    // holding undefined. JSON tells them apart: the hole is null, undefined is { }.
    const auto withHoles = [] {
        return Put("a", Numbers({1, 2, 3})) + Drop(Delete(kA, Number(1)));
    };
    // Where a getter changes the object being written, only its own member is checked, as no order
    // of members is promised. The getter that adds 200 leaves a, g and those, so 202. In for-in,
    // the first body deletes all 200 members, so one turn is left. The other loop starts with 100
    // and gains 200; added names may or may not be visited, so the read asks only for fewer than
    // 301 turns.
    RunTable(
        "JSON", game,
        {
            {"an object holding an array with a hole",
             withHoles() + Put("o", Obj({{"a", kA}})) + Put("replacer", replacer),
             {
                 {"alone", Json(kO), "{ \"a\": " + holes + " }"},
                 {"with a replacer", Method(Var("JSON"), "stringify", {kO, Var("replacer")}), "{ \"a\": " + holes + " }"},
                 {"with names", Method(Var("JSON"), "stringify", {kO, Texts({"b"})}), "{ \"a\": " + holes + " }"},
                 {"indented", Method(Var("JSON"), "stringify", {kA, "call.i @@@Null@@ 0\n", Number(2)}), holes},
             }},
            {"toJSON", Put("o", Obj({{"toJSON", Var("replacer")}})),
             {{"written", Json(kO), "{ \"toJSON\": null }"}}},
            {"holes at the end", Put("a", Numbers({1})) + SetMember(kA, "length", Number(3)),
             {{"written", Json(kA), "[ 1.000000, null, null ]"}}},
            {"new Array(2)", Put("a", NewArray(Number(2))), {{"written", Json(kA), "[ null, null ]"}}},
            {"a named member", Put("a", Numbers({1})) + SetMember(kA, "x", Number(2)),
             {{"written", Json(kA), "[ 1.000000 ]"}}},
            {"an element not enumerable", Put("a", Numbers({1, 2})) + Define(kA, "0", {{"enumerable", Number(0)}}),
             {{"written", Json(kA), "[ 1.000000, 2.000000 ]"}}},
            {"undefined and a function", Put("a", List({Undefined(), Var("replacer")})),
             {{"written", Json(kA), "[ { }, null ]"}}},
            {"nested", Put("a", List({Numbers({1}), Obj({{"a", List({})}})})),
             {{"written", Json(kA), "[ [ 1.000000 ], { \"a\": [ ] } ]"},
              {"read back", Json(Parse(Json(kA))), "[ [ 1.000000 ], { \"a\": [ ] } ]"}}},
            {"shared", Put("s", Numbers({1})) + Put("a", List({Var("s"), Obj({{"t", Var("s")}})})),
             {{"written", Json(kA), "[ [ 1.000000 ], { \"t\": [ 1.000000 ] } ]"}}},
            {"an array holding itself", Put("a", Numbers({1})) + Drop(Method(kA, "push", {kA})),
             {{"written", Json(kA), "threw TypeError"}, {"then", Json(Numbers({2})), "[ 2.000000 ]"}}},
            {"an object holding itself in an array",
             Put("o", Obj({})) + SetMember(kO, "a", List({Obj({{"b", kO}})})),
             {{"written", Json(kO), "threw TypeError"}, {"array", Json(Member(kO, "a")), "threw TypeError"}}},
            {"an instance", withHoles() + SetMember(self, "q", Number(5)) +
                                SetMember(self, "r", kA),
             {{"members", Keys(Parse(Json(self))), "q,r"},
              {"q", Member(Parse(Json(self)), "q"), "5"},
              {"r", Json(ByKey(Parse(Json(self)), Text("r"))), "[ 1.000000, null, 3.000000 ]"}}},
            {"an instance holding itself", SetMember(self, "me", self),
             {{"written", Json(self), "threw TypeError"}}},
            {"an object whose getter deletes its members",
             Put("o", Obj({{"a", Number(1)}, {"b", Number(2)}})) + Fill(kO, 0, 200) +
                 Put("g", Function(game, DeleteRange(kO, 0, 200) + Drop(Delete(kO, Text("a"))) +
                                             Drop(Delete(kO, Text("b"))) + Text("got") + "ret.v\n")) +
                 Define(kO, "g", {{"get", Var("g")}, {"enumerable", Number(1)}}),
             {{"g read back", Member(Parse(Json(kO)), "g"), "got"}}},
            {"an object whose getter adds 200 members",
             Put("o", Obj({{"a", Number(1)}})) +
                 Put("g", Function(game, Fill(kO, 0, 200, "n", "k") + Text("got") + "ret.v\n")) +
                 Define(kO, "g", {{"get", Var("g")}, {"enumerable", Number(1)}}),
             {{"g read back", Member(Parse(Json(kO)), "g"), "got"}, {"members after", KeyCount(kO), "202"}}},
            {"for-in deleting the members it has not reached", Put("o", Obj({})) + Fill(kO, 0, 200),
             {{"visits", ForIn(kO, IfEqual(Var("turns"), Number(0), DeleteRange(kO, 0, 200))) + Str(Var("turns")),
               "1"}}},
            {"for-in adding members", Put("o", Obj({})) + Fill(kO, 0, 100),
             {{"ends", ForIn(kO, IfEqual(Var("turns"), Number(0), Fill(kO, 0, 200, "n", "k"))) + Var("turns") +
                           Number(301) + "set.v.v lt\nconv.b.v\n",
               "1"}}},
            {"JSON.parse with a reviver that deletes",
             Put("reviver", Function(game, Drop(Delete("call.i @@@This@@ 0\n", Argument(0))) + Undefined() + "ret.v\n", 2)),
             {{"members", Keys(Method(Var("JSON"), "parse", {Bytes("{\"a\":1,\"b\":[1,2]}"), Var("reviver")})), "a,b"},
              {"b", Json(Member(Method(Var("JSON"), "parse", {Bytes("{\"a\":1,\"b\":[1,2]}"), Var("reviver")}), "b")),
               "[ 1.000000, 2.000000 ]"}}},
            {"JSON.parse of a name given twice", Put("o", Parse(Bytes("{\"a\":1,\"a\":2}"))),
             {{"a", Member(kO, "a"), "2"},
              {"members", Keys(kO), "a"},
              {"delete a, then in", Drop(Delete(kO, Text("a"))) + In(kO, Text("a")), "0"}}},
        });
}

// A saved game keeps records inside records: arrays in objects in arrays,
// holes, named members, attributes, many members, a record reached twice
// (back as two); a record that holds itself, or holds one that does, is no
// record of data, and its variable keeps what it holds at the load.
TEST(RunObjectMemberTable, SavedRecords)
{
    BytecodeGameParts game;
    const std::string s1 = Var("s1"), s2 = Var("s2"), s3 = Var("s3"), s4 = Var("s4"), s5 = Var("s5"),
                      s6 = Var("s6"), s7 = Var("s7"), s8 = Var("s8"), s9 = Var("s9");
    // Reaches the array a inside the object at index 0 of s1. It is code that walks the path at
    // each use, so after the load it finds the restored array and not the one stored before the
    // save.
    const std::string inner = ByKey(ByKey(s1, Number(0)), Text("a"));
    std::string spoil;
    // Gives s1 to s12 the value -1 after the save. A case that expects "-1" thus states that its
    // record was not saved, and any other value must have come from the file. A new case needs its
    // variable within this range, or its reads could pass without the load having done anything.
    for (int i = 1; i <= 12; ++i) spoil += Put("s" + std::to_string(i), Number(-1));
    // The same for a variable of the instance: v150 was 150 when saved, so reading 150 again shows
    // that the load put it back.
    spoil += SetByKey("call.i @@@This@@ 0\n", Text("v150"), Number(-1));
    const std::string s10 = Var("s10"), s11 = Var("s11");
    // The globals h and sh are not spoiled, but the reads go through s1, s2 and s3. A record
    // reached twice comes back as two: after 9 is stored in p, q must still be "1,2". For s6, 200
    // members less the deleted m150 leave 199 names, and less the hidden m5 leave 198 keys. In the
    // joined text "1--3-4" the gap is the hole, kept through the load and through the push.
    RunSavedTable(
        "saved records", game,
        {
            {"arrays in objects in arrays",
             Put("h", Numbers({1, 2, 3})) + Drop(Delete(Var("h"), Number(1))) +
                 Put("s1", List({Obj({{"a", Var("h")}, {"b", Text("x")}}), List({List({})})})),
             {
                 {"a[2]", ByKey(inner, Number(2)), "3"},
                 {"a length", Length(inner), "3"},
                 {"in a 1", In(inner, Number(1)), "0"},
                 {"b", ByKey(ByKey(s1, Number(0)), Text("b")), "x"},
                 {"inner array", Yes(Method(Var("Array"), "isArray", {ByKey(ByKey(s1, Number(1)), Number(0))})), "1"},
                 {"JSON of a", Json(inner), "[ 1.000000, null, 3.000000 ]"},
                 {"push then read", Drop(Method(inner, "push", {Number(4)})) + Join(inner, "-"), "1--3-4"},
             }},
            {"a record reached twice",
             Put("sh", Numbers({1, 2})) + Put("s2", Obj({{"p", Var("sh")}, {"q", Var("sh")}})) +
                 Put("s3", List({Var("sh"), Var("sh")})),
             {
                 {"p", Join(Member(s2, "p")), "1,2"},
                 {"q", Join(Member(s2, "q")), "1,2"},
                 {"array", Join(ByKey(s3, Number(1))), "1,2"},
                 {"q after a store to p", SetByKey(Member(s2, "p"), Number(0), Number(9)) + Join(Member(s2, "q")),
                  "1,2"},
             }},
            {"cyclic records",
             Put("s4", Numbers({1})) + Drop(Method(s4, "push", {s4})) + Put("s5", Obj({})) +
                 SetMember(s5, "a", List({Obj({{"b", s5}})})) + Put("s9", List({Obj({{"c", s4}})})),
             {
                 {"an array holding itself", Str(s4), "-1"},
                 {"an object holding itself", Str(s5), "-1"},
                 {"a record holding one of them", Str(s9), "-1"},
             }},
            {"200 members, one deleted, one hidden",
             Put("s6", Obj({})) + Fill(s6, 0, 200) + Drop(Delete(s6, Text("m150"))) +
                 Define(s6, "m5", {{"enumerable", Number(0)}}),
             {
                 {"Object.keys", KeyCount(s6), "198"},
                 {"getOwnPropertyNames", Length(ObjectFn("getOwnPropertyNames", {s6})), "199"},
                 {"in m150", In(s6, Text("m150")), "0"},
                 {"read m199", ByKey(s6, Text("m199")), "199"},
                 {"descriptor m5", Described(s6, "m5"), "5:w-c"},
                 {"delete m10, then in", Drop(Delete(s6, Text("m10"))) + In(s6, Text("m10")), "0"},
                 {"add, then read", SetMember(s6, "fresh", Number(1)) + Member(s6, "fresh"), "1"},
             }},
            {"an array with names like indices",
             Put("s7", Texts({"a", "b", "c"})) + SetByKey(s7, Text("01"), Text("x")) + SetMember(s7, "y", Number(2)),
             {
                 {"a[1]", ByKey(s7, Number(1)), "b"},
                 {"a[\"01\"]", ByKey(s7, Text("01")), "x"},
                 {"y", Member(s7, "y"), "2"},
                 {"length", Length(s7), "3"},
                 {"Object.keys", Keys(s7), "0,01,1,2,y"},
             }},
            {"a frozen array and a hole-only array",
             Put("s8", List({Numbers({1, 2}), NewArray(Number(2))})) + Close("freeze", ByKey(s8, Number(0))),
             {
                 {"descriptor 0", Described(ByKey(s8, Number(0)), "0"), "1:-e-"},
                 {"store, then read", SetByKey(ByKey(s8, Number(0)), Number(0), Number(5)) +
                                          ByKey(ByKey(s8, Number(0)), Number(0)),
                  "1"},
                 {"holes length", Length(ByKey(s8, Number(1))), "2"},
                 {"in holes 1", In(ByKey(s8, Number(1)), Number(1)), "0"},
             }},
            {"members of every kind of data",
             Put("s10", Obj({{"u", Undefined()},
                             {"n", "call.i @@@Null@@ 0\n"},
                             {"[[Class]]", Text("Array")},
                             {"[[Prototype]]", Number(2)}})) +
                 SetMember(s10, "t", Member(Parse(Bytes("{\"t\":true}")), "t")),
             {
                 {"u", TypeOf(Member(s10, "u")), "undefined"},
                 {"in u", In(s10, Text("u")), "1"},
                 {"n", TypeOf(Member(s10, "n")), "object"},
                 {"t", TypeOf(Member(s10, "t")), "boolean"},
                 {"[[Class]]", ByKey(s10, Text("[[Class]]")), "Array"},
                 {"[[Prototype]]", ByKey(s10, Text("[[Prototype]]")), "2"},
                 {"isArray", Yes(Method(Var("Array"), "isArray", {s10})), "0"},
                 {"prototype", Str(ObjectFn("getPrototypeOf", {s10}) + ObjectFn("getPrototypeOf", {Obj({})}) +
                                   "set.v.v eq\nconv.b.v\n"),
                  "1"},
             }},
            {"a record holding an accessor deeper in",
             Put("s11", List({Obj({{"a", Number(1)}})})) +
                 Define(ByKey(s11, Number(0)), "g", {{"get", Function(game, Text("got") + "ret.v\n")}}),
             {
                 {"kept at the load", Str(s11), "-1"},
             }},
            // The instance running the game, given 200 members by name.
            {"an instance of 200 members",
             Fill("call.i @@@This@@ 0\n", 0, 200, "v"),
             {
                 {"v150", ByKey("call.i @@@This@@ 0\n", Text("v150")), "150"},
                 {"in v199", In("call.i @@@This@@ 0\n", Text("v199")), "1"},
                 {"JSON members", KeyCount(Parse(Json("call.i @@@This@@ 0\n"))), "200"},
             }},
            // An object made from another prototype is no plain record.
            {"an object over a prototype",
             Put("s12", ObjectFn("create", {Obj({{"a", Number(1)}})})) + SetMember(Var("s12"), "b", Number(2)),
             {
                 {"kept at the load", Str(Var("s12")), "-1"},
             }},
        },
        spoil);
}

// An Array holds at most 2^26 elements: a length, a store or a constructor
// past that is refused with a RangeError and changes nothing, rather than
// taking room no game could fill.
TEST(RunObjectMemberTable, HugeLengths)
{
    BytecodeGameParts game;
    // Run again for each case that needs it, so a refused change is judged on a fresh array of
    // length 1 and not on what an earlier case left.
    const std::string one = Put("a", Numbers({1}));
    // The limit is 67108864 elements. 4294967294 is the largest index there is, and storing there
    // would make the length 4294967295; 4294967296 does not fit a 32-bit length at all. Each
    // "stored" code goes on to read the length, so a store that was let through would show a
    // number in place of the error. The reads after it check that nothing moved: length 1, and a
    // push that returns 2.
    RunTable("huge lengths", game,
             {
                 {"length = 4294967295", one,
                  {{"stored", SetMember(kA, "length", Number(4294967295.0)) + Length(kA), "threw RangeError"},
                   {"length after", Length(kA), "1"},
                   {"push after", Method(kA, "push", {Number(2)}), "2"}}},
                 {"a[4294967294] = w", one,
                  {{"stored", SetByKey(kA, Text("4294967294"), Text("w")) + Length(kA), "threw RangeError"},
                   {"length after", Length(kA), "1"},
                   {"Object.keys after", Keys(kA), "0"}}},
                 {"constructors", "",
                  {{"new Array(4294967295)", Length(NewArray(Number(4294967295.0))), "threw RangeError"},
                   {"new Array(4294967296)", Length(NewArray(Number(4294967296.0))), "threw RangeError"}}},
             });
}

}  // namespace QS_FILE_ID
