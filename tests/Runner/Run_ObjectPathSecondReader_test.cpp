// Every path that makes, moves, copies or removes an array element or an
// object property, against every way a game reads them back, as object-mode
// game files run by the real runner. Each path states what its array or
// object must hold; the readings (index, `in`, hasOwnProperty, Object.keys,
// Object.getOwnPropertyNames, getOwnPropertyDescriptor, for-in,
// JSON.stringify, join) derive what each must show from that, so one row is
// one path read one way. Every element a path makes is listed, enumerable,
// writable and configurable; a hole stays a hole (unlisted, reading
// undefined) wherever a method moves or copies it; names that come from data
// are ordinary properties; split("") keeps whole characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
using objectcode::ByKey;
using objectcode::Drop;
using objectcode::kShow;
using objectcode::Member;
using objectcode::Put;
using objectcode::SetMember;
using objectcode::SetByKey;
using objectcode::Shown;
using objectcode::Apply;
using objectcode::Method;
using objectcode::Numbers;
using objectcode::ObjectFn;

std::string DeleteByKey(const std::string& object, const std::string& key)
{
    return Drop(key + object + "pop.v.del -10.$key\n");
}
std::string In(const std::string& key, const std::string& object) { return key + object + "set.v.v 11\nconv.b.v\n"; }
std::string TypeOf(const std::string& value) { return Call("@@typeof@@", {value}); }

std::string Obj(const std::vector<std::string>& pairs = {}) { return Call("@@NewObject@@", pairs); }

std::string New(const std::string& constructor, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = {Var(constructor)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Call("@@new@@", all);
}
std::string Join(const std::string& array) { return Method(array, "join", {Text(",")}); }
std::string SortedJoin(const std::string& array) { return Join(Method(array, "sort", {})); }
std::string Descriptor(const std::vector<std::string>& pairs) { return Obj(pairs); }
std::string Define(const std::string& object, const std::string& name, const std::vector<std::string>& pairs)
{
    return Drop(ObjectFn("defineProperty", {object, Text(name), Descriptor(pairs)}));
}
const std::vector<std::string> kAllOn = {Text("enumerable"), Number(1), Text("writable"), Number(1),
                                          Text("configurable"), Number(1)};
std::vector<std::string> WithValue(const std::string& value, std::vector<std::string> rest)
{
    rest.insert(rest.begin(), {Text("value"), value});
    return rest;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
    return text;
}

// One cell of an array, or one property of an object, as a path must leave
// it. Present cells hold a value with attributes; a hole is an unset cell
// (`in` and hasOwnProperty say no, no descriptor, join writes it empty);
// an unlisted undefined cell is what delete or a longer length leaves in
// place (join writes it empty); a moved hole is what a method makes of
// either when it moves or copies it: unlisted and reading undefined, the
// only things this table asks of it.
enum class Kind { Present, Hole, Unlisted, Moved };
struct Cell {
    Kind kind;
    std::string shown;  // what show_debug_message prints of the value
    std::string json;   // how JSON.stringify writes it
    bool enumerable = true, writable = true, configurable = true;
};
Cell N(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    char json[64];
    std::snprintf(json, sizeof json, "%f", v);
    return {Kind::Present, text, json};
}
Cell S(const std::string& text) { return {Kind::Present, text, "\"" + text + "\""}; }
Cell Attr(Cell c, bool e, bool w, bool cf)
{
    c.enumerable = e;
    c.writable = w;
    c.configurable = cf;
    return c;
}
const Cell kHole = {Kind::Hole, "", ""};
const Cell kUnlisted = {Kind::Unlisted, "", ""};
const Cell kMoved = {Kind::Moved, "", ""};
bool Listed(const Cell& c) { return c.kind == Kind::Present && c.enumerable; }
bool Owned(const Cell& c) { return c.kind == Kind::Present; }
std::string Bit(bool b) { return b ? "1\n" : "0\n"; }

// Shows the value and attributes of the descriptor that code gives, or
// "no descriptor" when it gives none, so that one row missing its property
// leaves the rows after it to run.
std::string ShowDescriptor(const std::string& descriptor)
{
    static int labels = 0;
    const std::string other = "nodesc" + std::to_string(labels), done = "desc" + std::to_string(labels++);
    const std::string d = Var("d");
    return Put("d", descriptor) + TypeOf(d) + Text("object") + "set.v.v eq\nbf " + other + "\n" +
           Shown(Member(d, "value")) + Shown(Member(d, "enumerable")) + Shown(Member(d, "writable")) +
           Shown(Member(d, "configurable")) + "b " + done + "\n" + other + ":\n" + Shown(Text("no descriptor")) +
           done + ":\n";
}
std::string DescriptorShown(const Cell& c)
{
    return c.shown + "\n" + Bit(c.enumerable) + Bit(c.writable) + Bit(c.configurable);
}

struct Row {
    std::string what;
    std::string code;
    std::string shown;
};

// An array path: its code leaves the array in global a; cells are what a
// must then hold; names are its own properties other than elements.
struct ArrayPath {
    std::string what;
    std::string make;
    std::vector<Cell> cells;
    std::vector<std::string> names = {"length"};
    bool isArray = true;  // else an array-like, joined by Array.prototype.join
};

std::string Key(size_t i) { return Text(std::to_string(i)); }

// The readings of an array path, one row each.
void ArrayRows(const ArrayPath& p, std::vector<Row>& rows)
{
    const std::string a = Var("a");
    const auto row = [&](const std::string& reading, const std::string& code, const std::string& shown) {
        rows.push_back({p.what + " / " + reading, p.make + code, shown});
    };
    std::string code, shown, cut;
    std::vector<std::string> listed, owned = p.names;
    bool moved = false;
    for (size_t i = 0; i < p.cells.size(); ++i) {
        if (Listed(p.cells[i])) listed.push_back(std::to_string(i));
        if (Owned(p.cells[i])) owned.push_back(std::to_string(i));
        moved = moved || p.cells[i].kind == Kind::Moved;
    }
    std::sort(owned.begin(), owned.end());

    code = Shown(Member(a, "length"));
    shown = std::to_string(p.cells.size()) + "\n";
    for (size_t i = 0; i < p.cells.size(); ++i) {
        const bool value = Owned(p.cells[i]);
        code += Shown(value ? ByKey(a, Number(double(i))) : TypeOf(ByKey(a, Number(double(i)))));
        shown += (value ? p.cells[i].shown : "undefined") + "\n";
    }
    row("index read and length", code, shown);

    for (const bool own : {false, true}) {
        code.clear();
        shown.clear();
        for (size_t i = 0; i <= p.cells.size(); ++i) {
            const Kind k = i < p.cells.size() ? p.cells[i].kind : Kind::Hole;
            if (k == Kind::Unlisted || k == Kind::Moved) continue;
            code += Shown(own ? Method(a, "hasOwnProperty", {Key(i)}) : In(Number(double(i)), a));
            shown += Bit(k == Kind::Present);
        }
        row(own ? "hasOwnProperty" : "in", code, shown);
    }

    row("Object.keys", Shown(Join(ObjectFn("keys", {a}))), Joined(listed) + "\n");
    row("Object.getOwnPropertyNames", Shown(SortedJoin(ObjectFn("getOwnPropertyNames", {a}))),
        Joined(owned) + "\n");

    code.clear();
    shown.clear();
    for (size_t i = 0; i < p.cells.size(); ++i) {
        const Cell& c = p.cells[i];
        const std::string d = ObjectFn("getOwnPropertyDescriptor", {a, Key(i)});
        if (c.kind == Kind::Hole) {
            code += Shown(TypeOf(d));
            shown += "undefined\n";
        } else if (c.kind == Kind::Present) {
            code += ShowDescriptor(d);
            shown += DescriptorShown(c);
        }
    }
    row("getOwnPropertyDescriptor", code, shown);

    code = Put("it", Call("@@ForInIterator@@", {a}));
    shown.clear();
    for (size_t i = 0; i <= listed.size(); ++i) {
        code += Shown(Call("@@ForInIteratorGetNext@@", {Var("it")}));
        shown += (i < listed.size() ? listed[i] : "undefined") + "\n";
    }
    row("for-in", code + Drop(Call("@@ForInIteratorDelete@@", {Var("it")})), shown);

    // An array: every cell below the length, anything but a value as null;
    // an array-like: its listed elements as members.
    shown = p.isArray ? "[" : "{";
    for (size_t i = 0, n = 0; i < p.cells.size(); ++i) {
        const Cell& c = p.cells[i];
        if (p.isArray)
            shown += std::string(i ? ", " : " ") + (c.kind == Kind::Present ? c.json : "null");
        else if (Listed(c))
            shown += std::string(n++ ? "," : "") + " \"" + std::to_string(i) + "\": " + c.json;
    }
    shown += p.isArray ? " ]\n" : " }\n";
    row("JSON.stringify", Shown(Method(Var("JSON"), "stringify", {a})), shown);

    // How join writes a moved hole depends on what the move made of it,
    // which is left open: such paths are read by join no further.
    if (moved) return;
    shown.clear();
    for (size_t i = 0; i < p.cells.size(); ++i) {
        if (i > 0) shown += ",";
        if (Owned(p.cells[i])) shown += p.cells[i].shown;
    }
    const std::string join = Member(ObjectFn("getPrototypeOf", {Numbers({})}), "join");
    row("join", Shown(p.isArray ? Join(a) : Apply(join, a, {Text(",")})), shown + "\n");
}

// An object path: its code leaves the object in global o, each named
// property as stated (a Kind::Hole one absent); className is what
// Object.prototype.toString calls it.
struct ObjectPath {
    std::string what;
    std::string make;
    std::vector<std::pair<std::string, Cell>> props;
    std::string className = "Object";
};

void ObjectRows(const ObjectPath& p, std::vector<Row>& rows)
{
    const std::string o = Var("o");
    const auto row = [&](const std::string& reading, const std::string& code, const std::string& shown) {
        rows.push_back({p.what + " / " + reading, p.make + code, shown});
    };
    // Object.prototype's own methods, called on the object whatever its
    // prototype has become.
    const std::string objectProto = ObjectFn("getPrototypeOf", {Obj()});
    const std::string hasOwn = Member(objectProto, "hasOwnProperty");
    std::string read, in, own, desc, shownRead, shownIn, shownOwn, shownDesc;
    std::vector<std::string> listed, owned;
    std::string json = "{";
    for (const auto& [name, c] : p.props) {
        const bool present = Owned(c);
        read += Shown(present ? ByKey(o, Text(name)) : TypeOf(ByKey(o, Text(name))));
        shownRead += (present ? c.shown : "undefined") + "\n";
        in += Shown(In(Text(name), o));
        own += Shown(Apply(hasOwn, o, {Text(name)}));
        shownIn += Bit(present);
        shownOwn += Bit(present);
        const std::string d = ObjectFn("getOwnPropertyDescriptor", {o, Text(name)});
        if (present) {
            desc += ShowDescriptor(d);
            shownDesc += DescriptorShown(c);
            owned.push_back(name);
        } else {
            desc += Shown(TypeOf(d));
            shownDesc += "undefined\n";
        }
        if (Listed(c)) {
            json += std::string(listed.empty() ? "" : ",") + " \"" + name + "\": " + c.json;
            listed.push_back(name);
        }
    }
    std::sort(listed.begin(), listed.end());
    std::sort(owned.begin(), owned.end());
    row("read by name", read, shownRead);
    row("in", in, shownIn);
    row("hasOwnProperty", own, shownOwn);
    row("Object.keys", Shown(SortedJoin(ObjectFn("keys", {o}))), Joined(listed) + "\n");
    row("Object.getOwnPropertyNames", Shown(SortedJoin(ObjectFn("getOwnPropertyNames", {o}))),
        Joined(owned) + "\n");
    row("getOwnPropertyDescriptor", desc, shownDesc);
    // for-in names gathered and sorted; the undefined that ends the walk
    // sorts last and joins empty.
    std::string forIn = Put("it", Call("@@ForInIterator@@", {o})) + Put("seen", Numbers({}));
    for (size_t i = 0; i <= listed.size(); ++i)
        forIn += Drop(Method(Var("seen"), "push", {Call("@@ForInIteratorGetNext@@", {Var("it")})}));
    row("for-in", forIn + Drop(Call("@@ForInIteratorDelete@@", {Var("it")})) + Shown(SortedJoin(Var("seen"))),
        Joined(listed) + (listed.empty() ? "\n" : ",\n"));
    // With several listed members the written order is the object's own.
    if (listed.size() <= 1)
        row("JSON.stringify", Shown(Method(Var("JSON"), "stringify", {o})), json + " }\n");
    const std::string objectToString = Member(objectProto, "toString");
    row("keeps its class, prototype and extensibility",
        Shown(Apply(objectToString, o, {})) + Shown(TypeOf(o)) + Shown(Call("@@instanceof@@", {Var("Object"), o})) +
            SetByKey(o, Text("zz"), Number(2)) + Shown(ByKey(o, Text("zz"))),
        "[object " + p.className + "]\nobject\n1\n2\n");
}

// A row's output on one line, for the summary of a failing row.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

// Runs the rows one after the other in one object-mode game's create event
// and expects of each what it shows; a row the run never finished shows the
// rest of the log, and those after it show that they never started.
void Expect(BytecodeGameParts& game, const std::vector<Row>& rows)
{
    const auto mark = [&](size_t i) { return i < rows.size() ? "#" + std::to_string(i) : std::string("#end"); };
    std::string body;
    for (size_t i = 0; i <= rows.size(); ++i) body += Shown(Text(mark(i))) + (i < rows.size() ? rows[i].code : "");
    game.objectMode = true;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", body + "call.i @game_end 0\npopz.v\n");
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    size_t from = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string open = mark(i) + "\n", close = mark(i + 1) + "\n";
        const size_t begin = log.find(open, from);
        const size_t end = begin == std::string::npos ? begin : log.find(close, begin);
        const std::string shown =
            begin == std::string::npos ? "<not started>\n"
            : end == std::string::npos ? "<not finished>\n" + log.substr(begin + open.size())
                                       : log.substr(begin + open.size(), end - begin - open.size());
        if (end != std::string::npos) from = end;
        EXPECT_EQ(shown, rows[i].shown) << "row: " << rows[i].what << "\nshows:    " << OneLine(shown)
                                        << "\nexpected: " << OneLine(rows[i].shown);
    }
}

const std::string kArguments = "push.v local.100000\n";

// The callbacks: scr_times10(v) gives v * 10, scr_same(v) gives v, and
// scr_args(a, b) gives its arguments object.
struct Callbacks {
    std::string times10, same, args;
};
std::string AddScript(BytecodeGameParts& game, const std::string& name, const std::string& code, uint16_t arguments)
{
    const int32_t entry = game.code.AddFunction("gml_Script_" + name, code, 1, arguments);
    EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return Number(100000.0 + static_cast<double>(game.scripts.size() - 1)) + "call.i @@@script_ref@@ 1\n";
}
Callbacks AddCallbacks(BytecodeGameParts& game)
{
    const std::string first = ByKey(kArguments, Number(0));
    return {AddScript(game, "scr_times10", first + Number(10) + "mul.v.v\nret.v\n", 1),
            AddScript(game, "scr_same", first + "ret.v\n", 1), AddScript(game, "scr_args", kArguments + "ret.v\n", 2)};
}

std::vector<Row> RowsOf(const std::vector<ArrayPath>& paths)
{
    std::vector<Row> rows;
    for (const ArrayPath& p : paths) ArrayRows(p, rows);
    return rows;
}

const std::string a = Var("a");
std::string Fresh(const std::vector<double>& values) { return Put("a", Numbers(values)); }
std::string Keep(const std::string& value) { return Put("a", value); }
}  // namespace

// The constructor forms and literals: every element they make is listed; a
// count alone makes holes.
TEST(RunObjectPathSecondReader, ConstructorsAndLiteralsListWhatTheyMake)
{
    BytecodeGameParts game;
    const Callbacks f = AddCallbacks(game);
    const std::string array = Var("Array");
    const std::vector<ArrayPath> paths = {
        {"literal [1, 2, 3]", Fresh({1, 2, 3}), {N(1), N(2), N(3)}},
        {"empty literal []", Fresh({}), {}},
        {"Array(1, 2, 3)", Keep(Apply(array, array, {Number(1), Number(2), Number(3)})), {N(1), N(2), N(3)}},
        {"new Array(1, 2, 3)", Keep(New("Array", {Number(1), Number(2), Number(3)})), {N(1), N(2), N(3)}},
        {"Array(\"x\")", Keep(Apply(array, array, {Text("x")})), {S("x")}},
        {"new Array(\"x\")", Keep(New("Array", {Text("x")})), {S("x")}},
        {"Array()", Keep(Apply(array, array, {})), {}},
        {"Array(3)", Keep(Apply(array, array, {Number(3)})), {kHole, kHole, kHole}},
        {"new Array(3)", Keep(New("Array", {Number(3)})), {kHole, kHole, kHole}},
        {"new Array(3); a[1] = 5", Keep(New("Array", {Number(3)})) + SetByKey(a, Number(1), Number(5)),
         {kHole, N(5), kHole}},
        {"the arguments object of f(1, 2)", Keep(Apply(f.args, Obj(), {Number(1), Number(2)})), {N(1), N(2)},
         {"callee", "length"}, false},
        {"the arguments object of f(1, 2), then delete arguments[0]",
         Keep(Apply(f.args, Obj(), {Number(1), Number(2)})) + DeleteByKey(a, Number(0)), {kUnlisted, N(2)},
         {"callee", "length"}, false},
    };
    Expect(game, RowsOf(paths));
}

// The built-ins that return a new array or fill one: each element they make
// is listed.
TEST(RunObjectPathSecondReader, MethodsThatReturnArraysListTheirElements)
{
    BytecodeGameParts game;
    const Callbacks f = AddCallbacks(game);
    const std::string parsed = Method(Var("JSON"), "parse", {Text("{'k': 1}")});
    const std::vector<ArrayPath> paths = {
        {"[1, 2].concat([3])", Keep(Method(Numbers({1, 2}), "concat", {Numbers({3})})), {N(1), N(2), N(3)}},
        {"[1].concat([2])", Keep(Method(Numbers({1}), "concat", {Numbers({2})})), {N(1), N(2)}},
        {"[1].concat(2, [3])", Keep(Method(Numbers({1}), "concat", {Number(2), Numbers({3})})),
         {N(1), S("2"), N(3)}},
        {"[1, 2, 3].map(v => v * 10)", Keep(Method(Numbers({1, 2, 3}), "map", {f.times10})), {N(10), N(20), N(30)}},
        {"[1, 0, 3].filter(v => v)", Keep(Method(Numbers({1, 0, 3}), "filter", {f.same})), {N(1), N(3)}},
        {"[1, 2, 3].slice(1)", Keep(Method(Numbers({1, 2, 3}), "slice", {Number(1)})), {N(2), N(3)}},
        {"[1, 2, 3, 4].splice(1, 2), what it gives",
         Keep(Method(Numbers({1, 2, 3, 4}), "splice", {Number(1), Number(2)})), {N(2), N(3)}},
        {"\"1,2,3\".split(\",\")", Keep(Method(Text("1,2,3"), "split", {Text(",")})), {S("1"), S("2"), S("3")}},
        {"\"a,b,c\".split(\",\", 2)", Keep(Method(Text("a,b,c"), "split", {Text(","), Number(2)})), {S("a"), S("b")}},
        {"\"abc\".split(\"\")", Keep(Method(Text("abc"), "split", {Text("")})), {S("a"), S("b"), S("c")}},
        {"\"\\u00e9\\u20ac\".split(\"\")", Keep(Method(Text("\xC3\xA9\xE2\x82\xAC"), "split", {Text("")})),
         {S("\xC3\xA9"), S("\xE2\x82\xAC")}},
        {"\"a\\U0001F600b\".split(\"\")", Keep(Method(Text("a\xF0\x9F\x98\x80" "b"), "split", {Text("")})),
         {S("a"), S("\xF0\x9F\x98\x80"), S("b")}},
        {"\"abc\".split()", Keep(Method(Text("abc"), "split", {})), {S("abc")}},
        {"Object.keys({k: 1})", Keep(ObjectFn("keys", {Obj({Text("k"), Number(1)})})), {S("k")}},
        {"Object.keys(JSON.parse(\"{'k': 1}\"))", Keep(ObjectFn("keys", {parsed})), {S("k")}},
        {"Object.getOwnPropertyNames({k: 1})", Keep(ObjectFn("getOwnPropertyNames", {Obj({Text("k"), Number(1)})})),
         {S("k")}},
        {"Object.keys(JSON.parse(...)).map(v => v)", Keep(Method(ObjectFn("keys", {parsed}), "map", {f.same})),
         {S("k")}},
    };
    Expect(game, RowsOf(paths));
}

// The built-ins that change an array in place, stores, length and delete:
// what they make is listed, what they remove is gone.
TEST(RunObjectPathSecondReader, InPlaceChangesListWhatTheyMake)
{
    BytecodeGameParts game;
    const std::vector<ArrayPath> paths = {
        {"a = [1]; a.push(2, 3)", Fresh({1}) + Drop(Method(a, "push", {Number(2), Number(3)})), {N(1), N(2), N(3)}},
        {"a = [2]; a.unshift(\"x\", \"y\")", Fresh({2}) + Drop(Method(a, "unshift", {Text("x"), Text("y")})),
         {S("x"), S("y"), N(2)}},
        {"a = []; a.unshift(1)", Fresh({}) + Drop(Method(a, "unshift", {Number(1)})), {N(1)}},
        {"a = [1, 2, 3]; a.pop()", Fresh({1, 2, 3}) + Drop(Method(a, "pop", {})), {N(1), N(2)}},
        {"a = [1, 2, 3]; a.shift()", Fresh({1, 2, 3}) + Drop(Method(a, "shift", {})), {N(2), N(3)}},
        {"a = [1, 2, 3]; a.reverse()", Fresh({1, 2, 3}) + Drop(Method(a, "reverse", {})), {N(3), N(2), N(1)}},
        {"a = [3, 1, 2]; a.sort()", Fresh({3, 1, 2}) + Drop(Method(a, "sort", {})), {N(1), N(2), N(3)}},
        {"a = [1, 2, 3, 4]; a.splice(1, 2)", Fresh({1, 2, 3, 4}) + Drop(Method(a, "splice", {Number(1), Number(2)})),
         {N(1), N(4)}},
        {"a = [1, 2]; a.splice(1, 0, \"p\", \"q\")",
         Fresh({1, 2}) + Drop(Method(a, "splice", {Number(1), Number(0), Text("p"), Text("q")})),
         {N(1), S("p"), S("q"), N(2)}},
        {"a = []; a[0] = 1", Fresh({}) + SetByKey(a, Number(0), Number(1)), {N(1)}},
        {"a = []; a[2] = 5", Fresh({}) + SetByKey(a, Number(2), Number(5)), {kUnlisted, kUnlisted, N(5)}},
        {"a = []; a[\"1\"] = 5", Fresh({}) + SetByKey(a, Text("1"), Number(5)), {kUnlisted, N(5)}},
        {"a = [1, 2, 3]; a.length = 1", Fresh({1, 2, 3}) + SetMember(a, "length", Number(1)), {N(1)}},
        {"a = [1]; a.length = 3", Fresh({1}) + SetMember(a, "length", Number(3)), {N(1), kUnlisted, kUnlisted}},
        {"a = [1, 2]; a.length = 0; a.push(7)",
         Fresh({1, 2}) + SetMember(a, "length", Number(0)) + Drop(Method(a, "push", {Number(7)})), {N(7)}},
        {"a = [1, 2, 3]; delete a[1]", Fresh({1, 2, 3}) + DeleteByKey(a, Number(1)), {N(1), kUnlisted, N(3)}},
        {"a = [1, 2, 3]; delete a[1]; a[1] = 8",
         Fresh({1, 2, 3}) + DeleteByKey(a, Number(1)) + SetByKey(a, Number(1), Number(8)), {N(1), N(8), N(3)}},
        {"a = []; defineProperty(a, \"0\", {value: 5})", Fresh({}) + Define(a, "0", {Text("value"), Number(5)}),
         {Attr(N(5), false, false, false)}},
        {"a = []; defineProperty(a, \"0\", {value: 5, all on})",
         Fresh({}) + Define(a, "0", WithValue(Number(5), kAllOn)),
         {N(5)}},
        {"a = [1]; defineProperty(a, \"0\", {value: 5})", Fresh({1}) + Define(a, "0", {Text("value"), Number(5)}),
         {N(5)}},
        {"a = []; defineProperties(a, {0: {value: 5, enumerable: true}})",
         Fresh({}) + Drop(ObjectFn("defineProperties",
                                   {a, Obj({Text("0"), Descriptor({Text("value"), Number(5), Text("enumerable"),
                                                                   Number(1)})})})),
         {Attr(N(5), true, false, false)}},
    };
    Expect(game, RowsOf(paths));
}

// A hole, whether a deleted element, a cell a longer length left or one
// the Array constructor left, stays a hole wherever a method moves or copies
// it, and the elements around it stay listed.
TEST(RunObjectPathSecondReader, HolesStayHolesWhereverMethodsMoveThem)
{
    BytecodeGameParts game;
    const Callbacks f = AddCallbacks(game);
    struct Base {
        std::string what, make;
        std::vector<Cell> cells;
    };
    const Cell X = kMoved;
    // [_, 2, 3], [1, _, 3] and [1, _, 3] with the hole made three ways.
    const std::vector<Base> bases = {
        {"a = [1, 2, 3]; delete a[0]", Fresh({1, 2, 3}) + DeleteByKey(a, Number(0)), {kUnlisted, N(2), N(3)}},
        {"a = [1, 2, 3]; a.length = 1; a.length = 3; a[2] = 3",
         Fresh({1, 2, 3}) + SetMember(a, "length", Number(1)) + SetMember(a, "length", Number(3)) +
             SetByKey(a, Number(2), Number(3)),
         {N(1), kUnlisted, N(3)}},
        {"a = new Array(3); a[0] = 1; a[2] = 3",
         Keep(New("Array", {Number(3)})) + SetByKey(a, Number(0), Number(1)) + SetByKey(a, Number(2), Number(3)),
         {N(1), kHole, N(3)}},
    };
    struct Move {
        std::string what, code;
        std::vector<Cell> front, middle;  // the result for a hole at 0, at 1
    };
    const std::vector<Move> moves = {
        {"reverse()", Drop(Method(a, "reverse", {})), {N(3), N(2), X}, {N(3), X, N(1)}},
        {"sort()", Drop(Method(a, "sort", {})), {N(2), N(3), X}, {N(1), N(3), X}},
        {"slice(0, 2)", Keep(Method(a, "slice", {Number(0), Number(2)})), {X, N(2)}, {N(1), X}},
        {"concat()", Keep(Method(a, "concat", {})), {X, N(2), N(3)}, {N(1), X, N(3)}},
        {"[0].concat(a)", Keep(Method(Numbers({0}), "concat", {a})), {N(0), X, N(2), N(3)}, {N(0), N(1), X, N(3)}},
        {"splice(0, 2), what it gives", Keep(Method(a, "splice", {Number(0), Number(2)})), {X, N(2)}, {N(1), X}},
        {"splice(0, 2), what stays", Drop(Method(a, "splice", {Number(0), Number(2)})), {N(3)}, {N(3)}},
        {"splice(1, 0, \"p\")", Drop(Method(a, "splice", {Number(1), Number(0), Text("p")})), {X, S("p"), N(2), N(3)},
         {N(1), S("p"), X, N(3)}},
        {"splice(0, 1)", Drop(Method(a, "splice", {Number(0), Number(1)})), {N(2), N(3)}, {X, N(3)}},
        {"shift()", Drop(Method(a, "shift", {})), {N(2), N(3)}, {X, N(3)}},
        {"unshift(0)", Drop(Method(a, "unshift", {Number(0)})), {N(0), X, N(2), N(3)}, {N(0), N(1), X, N(3)}},
        {"map(v => v)", Keep(Method(a, "map", {f.same})), {X, N(2), N(3)}, {N(1), X, N(3)}},
        {"filter(v => v)", Keep(Method(a, "filter", {f.same})), {N(2), N(3)}, {N(1), N(3)}},
    };
    std::vector<ArrayPath> paths;
    for (const Base& b : bases) {
        paths.push_back({b.what, b.make, b.cells});
        for (const Move& m : moves)
            paths.push_back({b.what + "; " + m.what, b.make + m.code,
                             b.cells[0].kind == Kind::Present ? m.middle : m.front});
    }
    Expect(game, RowsOf(paths));
}

// The paths that make, change or remove a property of a plain object; a
// name that comes from data, double brackets and all, is an ordinary
// property and leaves the object's class, prototype and extensibility alone.
TEST(RunObjectPathSecondReader, ObjectPropertiesAndNamesFromData)
{
    BytecodeGameParts game;
    const std::string o = Var("o");
    const Cell absent = kHole;
    const std::string enumerableOne = Descriptor({Text("value"), Number(1), Text("enumerable"), Number(1)});
    const auto parse = [](const std::string& text) { return Put("o", Method(Var("JSON"), "parse", {Text(text)})); };
    const std::string copy = Put("src", Method(Var("JSON"), "parse", {Text("{'[[Class]]': 'Array'}")})) +
                             Put("o", Obj()) + Put("it", Call("@@ForInIterator@@", {Var("src")})) +
                             Put("n", Call("@@ForInIteratorGetNext@@", {Var("it")})) +
                             SetByKey(o, Var("n"), ByKey(Var("src"), Var("n"))) +
                             Drop(Call("@@ForInIteratorDelete@@", {Var("it")}));
    const std::vector<ObjectPath> paths = {
        {"literal {k: 1}", Put("o", Obj({Text("k"), Number(1)})), {{"k", N(1)}}},
        {"o = {}; o.k = 1", Put("o", Obj()) + SetMember(o, "k", Number(1)), {{"k", N(1)}}},
        {"o = {}; o[\"k\"] = 1", Put("o", Obj()) + SetByKey(o, Text("k"), Number(1)), {{"k", N(1)}}},
        {"o = {}; defineProperty(o, \"k\", {value: 1})", Put("o", Obj()) + Define(o, "k", {Text("value"), Number(1)}),
         {{"k", Attr(N(1), false, false, false)}}},
        {"o = {}; defineProperty(o, \"k\", {value: 1, all on})",
         Put("o", Obj()) + Define(o, "k", WithValue(Number(1), kAllOn)), {{"k", N(1)}}},
        {"o = {}; defineProperties(o, {k: {value: 1, enumerable: true}})",
         Put("o", Obj()) +
             Drop(ObjectFn("defineProperties",
                           {o, Obj({Text("k"), enumerableOne})})),
         {{"k", Attr(N(1), true, false, false)}}},
        {"Object.create({}, {k: {value: 1, enumerable: true}})",
         Put("o", ObjectFn("create",
                           {Obj(), Obj({Text("k"), enumerableOne})})),
         {{"k", Attr(N(1), true, false, false)}}},
        {"JSON.parse(\"{'k': 1}\")", parse("{'k': 1}"), {{"k", N(1)}}},
        {"JSON.parse(\"{'k': 'x', 'n': null}\")", parse("{'k': 'x', 'n': null}"), {{"k", S("x")}, {"n", absent}}},
        {"o = {k: 1}; delete o.k", Put("o", Obj({Text("k"), Number(1)})) + Drop("push.v global.$o\npop.v.del -9.$k\n"),
         {{"k", absent}}},
        {"o = {k: 1}; delete o[\"k\"]", Put("o", Obj({Text("k"), Number(1)})) + DeleteByKey(o, Text("k")),
         {{"k", absent}}},
        {"new String(\"a\")", Put("o", New("String", {Text("a")})),
         {{"0", Attr(S("a"), true, false, false)}, {"length", Attr(N(1), false, false, false)}},
         "String"},
        {"JSON.parse(\"{'[[Class]]': 'Array'}\")", parse("{'[[Class]]': 'Array'}"), {{"[[Class]]", S("Array")}}},
        {"JSON.parse(\"{'[[Prototype]]': 5}\")", parse("{'[[Prototype]]': 5}"), {{"[[Prototype]]", N(5)}}},
        {"JSON.parse(\"{'[[Extensible]]': 0}\")", parse("{'[[Extensible]]': 0}"), {{"[[Extensible]]", N(0)}}},
        {"JSON.parse(\"{'[[Call_Cpp]]': 3}\")", parse("{'[[Call_Cpp]]': 3}"), {{"[[Call_Cpp]]", N(3)}}},
        {"JSON.parse(\"{'[[Class]]': 'Array', 'a': 1}\")", parse("{'[[Class]]': 'Array', 'a': 1}"),
         {{"[[Class]]", S("Array")}, {"a", N(1)}}},
        {"o = {}; o[\"[[Class]]\"] = \"Array\"", Put("o", Obj()) + SetByKey(o, Text("[[Class]]"), Text("Array")),
         {{"[[Class]]", S("Array")}}},
        {"o = {}; o[\"[[Extensible]]\"] = 0", Put("o", Obj()) + SetByKey(o, Text("[[Extensible]]"), Number(0)),
         {{"[[Extensible]]", N(0)}}},
        {"literal {\"[[Class]]\": \"Array\"}", Put("o", Obj({Text("[[Class]]"), Text("Array")})),
         {{"[[Class]]", S("Array")}}},
        {"a for-in copy of JSON.parse(\"{'[[Class]]': 'Array'}\")", copy, {{"[[Class]]", S("Array")}}},
        {"o = {}; defineProperty(o, \"[[Class]]\", {value: \"Array\", all on})",
         Put("o", Obj()) + Define(o, "[[Class]]", WithValue(Text("Array"), kAllOn)), {{"[[Class]]", S("Array")}}},
    };
    std::vector<Row> rows;
    for (const ObjectPath& p : paths) ObjectRows(p, rows);
    Expect(game, rows);
}

}  // namespace QS_FILE_ID
