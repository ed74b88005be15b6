// One table of every reader of which cells an array or an array-like holds
// (presence, listing, visiting) against the ways a cell becomes a hole or an
// element, for each kind of receiver, as object-mode game files run by the
// real runner: one game per receiver kind makes each case in turn and prints
// one line "<case> / <reader>: <what it saw>" per cell.
//
// Each case states what the receiver then holds: its length and, per index,
// an element (its value, "~" for undefined, and its attributes) or nothing.
// Every reader's line is worked out from that statement alone, so that the
// readers have to agree on one idea of an absent cell:
// - `in`, hasOwnProperty: a hole is absent, whatever made it: new Array(n),
//   a longer length, a store or definition past the end, a delete (of an
//   arguments object's element as of an array's), a method that moved or
//   copied a hole; so is an index at or past an array's length, or a String
//   object's. A present element holding undefined is there.
//   propertyIsEnumerable also wants the element enumerable, and
//   getOwnPropertyDescriptor gives undefined for an absent cell, else its
//   value and attributes (w, e, c).
// - Object.keys and for-in list the enumerable elements in index order (the
//   order is part of the answer: elements list by index), then the
//   enumerable named members; getOwnPropertyNames lists every element, then
//   the named members ("length", an arguments object's "callee"). Named
//   members come in no set order among themselves or against the elements
//   (one kept in a variable slot lists first), and a plain object's
//   members, its index names included, in none at all: those are compared
//   sorted.
// - JSON.stringify writes an Array as a JSON array, a hole as null and an
//   undefined element as { }; any other object as its own enumerable members
//   (a String object's is left out: whether it is written as its text is
//   not settled).
// - The reading array methods, called through Array.prototype with .call,
//   work on every receiver through its "length" and its indices: they visit
//   (forEach, map, filter, some, every, reduce and reduceRight with a start
//   value) and search (indexOf, lastIndexOf, strict equality) the present
//   elements below the length, in order, and pass over the absent ones. An
//   indexOf of -1 for data an arguments object, a plain object or a text
//   holds would be a plainly wrong answer, so these expect what is there.
// - join writes an absent cell's place empty; whether it keeps the separator
//   after the cell or drops it ("a,,c" or "a,c") is left open, but every
//   cell of a run has to write holes the same one way.
// - The length is read as a member.
// A text receiver is read only by the array methods and its length; `in`
// and the Object functions take no text. includes, find and findIndex are
// left out: Array.prototype has no such methods. Each reader runs inside
// try/catch, so a reader that throws shows "threw <name>" in its cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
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

// ---------------------------------------------------------------------------
// What a case holds, and what each reader is to see of it.

enum class Kind { Array, Arguments, Object, StringObject, Text };

struct Element {
    std::string value;       // "~" for undefined
    std::string attributes;  // "wec" with "-" for each that is off
};

struct Holding {
    unsigned length = 0;
    std::map<unsigned, Element> elements;
};

// "a _ ~ b:w-c": one word per index, "_" absent, "~" undefined, ":" then the
// element's attributes when they are not the case's own.
Holding Parse(const std::string& cells, const std::string& attributes, int length)
{
    Holding h;
    unsigned index = 0;
    for (size_t at = 0; at < cells.size();) {
        size_t end = cells.find(' ', at);
        if (end == std::string::npos) end = cells.size();
        const std::string word = cells.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (word != "_") {
            const size_t colon = word.find(':');
            h.elements[index] = colon == std::string::npos ? Element{word, attributes}
                                                           : Element{word.substr(0, colon), word.substr(colon + 1)};
        }
        ++index;
    }
    h.length = length < 0 ? index : static_cast<unsigned>(length);
    return h;
}

constexpr unsigned kProbes = 7;  // the indices the presence readers ask for: 0 to 6
const std::vector<std::string> kSearched = {"a", "b", "c", "~"};

std::string ValueText(const std::string& value) { return value == "~" ? "undefined" : value; }
std::string JsonText(const std::string& value) { return value == "~" ? "{ }" : "\"" + value + "\""; }
bool IsIndex(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    for (size_t at = 0;;) {
        const size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return parts;
        at = end + separator.size();
    }
}
std::string Joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
    return text;
}

// Names in the order a reader may give them: a plain object's and a String
// object's all sorted; otherwise the elements in the order given, then the
// named members sorted (a member kept in a variable slot lists before the
// elements, any other after them).
std::string Ordered(std::vector<std::string> names, Kind kind)
{
    if (kind == Kind::Object || kind == Kind::StringObject) {
        std::sort(names.begin(), names.end());
    } else {
        const auto named = std::stable_partition(names.begin(), names.end(), IsIndex);
        std::sort(named, names.end());
    }
    return Joined(names, ",");
}
std::string OrderedJson(const std::string& json, Kind kind)
{
    if (kind != Kind::Object || json.size() < 4 || json.rfind("{ ", 0) != 0) return json;
    std::vector<std::string> members = Split(json.substr(2, json.size() - 4), ", ");
    std::sort(members.begin(), members.end());
    return "{ " + Joined(members, ", ") + " }";
}

bool Enumerable(const Element& e) { return e.attributes.size() == 3 && e.attributes[1] == 'e'; }

// The elements the reading array methods visit: those below the length.
std::vector<std::pair<unsigned, Element>> Visited(const Holding& h)
{
    std::vector<std::pair<unsigned, Element>> visited;
    for (const auto& [index, element] : h.elements)
        if (index < h.length) visited.emplace_back(index, element);
    return visited;
}

// join("-"): an absent cell's place empty, its separator kept or, with
// dropped, left out with it.
std::string JoinOf(const Holding& h, bool dropped)
{
    std::string text;
    bool lastAbsent = false;
    for (unsigned k = 0; k < h.length; ++k) {
        if (k > 0 && !(dropped && lastAbsent)) text += "-";
        const auto found = h.elements.find(k);
        lastAbsent = found == h.elements.end();
        if (!lastAbsent && found->second.value != "~") text += found->second.value;
    }
    return text;
}

// The names a kind holds besides its elements, and the enumerable ones.
std::vector<std::string> NamedMembers(Kind kind, bool enumerableOnly)
{
    switch (kind) {
    case Kind::Array:
    case Kind::StringObject:
        return enumerableOnly ? std::vector<std::string>{} : std::vector<std::string>{"length"};
    case Kind::Arguments:
        return enumerableOnly ? std::vector<std::string>{} : std::vector<std::string>{"callee", "length"};
    case Kind::Object:
        return {"length"};
    case Kind::Text:
        break;
    }
    return {};
}

std::string Listed(const Holding& h, Kind kind, bool enumerableOnly)
{
    std::vector<std::string> names;
    for (const auto& [index, element] : h.elements)
        if (!enumerableOnly || Enumerable(element)) names.push_back(std::to_string(index));
    for (const std::string& name : NamedMembers(kind, enumerableOnly)) names.push_back(name);
    return Ordered(names, kind);
}

std::string JsonOf(const Holding& h, Kind kind)
{
    std::vector<std::string> items;
    if (kind == Kind::Array) {
        for (unsigned k = 0; k < h.length; ++k) {
            const auto found = h.elements.find(k);
            items.push_back(found == h.elements.end() ? "null" : JsonText(found->second.value));
        }
        return items.empty() ? "[ ]" : "[ " + Joined(items, ", ") + " ]";
    }
    for (const auto& [index, element] : h.elements)
        if (Enumerable(element)) items.push_back("\"" + std::to_string(index) + "\": " + JsonText(element.value));
    if (kind == Kind::Object) items.push_back("\"length\": " + std::to_string(h.length) + ".000000");
    return OrderedJson(items.empty() ? "{ }" : "{ " + Joined(items, ", ") + " }", kind);
}

// ---------------------------------------------------------------------------
// The game code of the readers. Each reader is a script that reads global a
// and leaves its answer in global out.

std::string Str(const std::string& value) { return Call("string", {value}); }
std::string Note(const std::string& text) { return Put("out", Var("out") + text + "add.v.v\n"); }
// Notes yes or no by a value's truth; label is unique in its script.
std::string NoteIf(const std::string& value, const char* yes, const char* no, const std::string& label)
{
    return value + "conv.v.b\nbf " + label + "_no\n" + Note(Text(yes)) + "b " + label + "_end\n" + label + "_no:\n" +
           Note(Text(no)) + label + "_end:\n";
}
// Branches to label when value is undefined.
std::string IfUndefined(const std::string& value, const std::string& label)
{
    return Call("@@typeof@@", {value}) + Text("undefined") + "set.v.v eq\nbt " + label + "\n";
}
std::string Undefined() { return Call("@@delete@@", {Number(0)}); }
std::string Value(const std::string& value) { return value == "~" ? Undefined() : Text(value); }

const std::string kA = Var("a");
// Array.prototype.name.call(a, arguments...), Object.prototype's likewise.
std::string ArrayMethod(const std::string& name, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), kA);
    return Method(Member(Var("array_proto"), name), "call", arguments);
}
std::string ObjectMethod(const std::string& name, const std::string& argument)
{
    return Method(Member(Var("object_proto"), name), "call", {kA, argument});
}

const std::string kUnhook = "call.i @@@try_unhook@@ 0\npopz.v\n";
// Adds a script running code inside try/catch (a caught error notes
// "threw <name>") and gives the code that calls it. The catch block starts
// at byte 8, after the function's exit and the jump over the block.
std::string Tried(BytecodeGameParts& game, const std::string& code)
{
    const std::string name = "scr_cell" + std::to_string(game.scripts.size());
    const int32_t entry = game.code.AddFunction(
        "gml_Script_" + name, "b start\ncatch:\n" + Put("caught", "") + kUnhook +
                                  Note(Text("threw ") + Member(Var("caught"), "name") + "add.v.v\n") +
                                  "call.i @@@finish_catch@@ 0\npopz.v\nb after\nstart:\n" +
                                  Do("@@try_hook@@", {Number(8), Number(-1)}) + code + kUnhook + "after:\n");
    EXPECT_GE(entry, 0) << code << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return "call.i @" + name + " 0\npopz.v\n";
}
// The function value of a script of code with that many parameters.
std::string Function(BytecodeGameParts& game, const std::string& name, const std::string& code,
                     uint16_t parameters = 4)
{
    const int32_t entry = game.code.AddFunction("gml_Script_" + name, code, 1, parameters);
    EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return Number(100000.0 + static_cast<double>(game.scripts.size() - 1)) + "call.i @@@script_ref@@ 1\n";
}
std::string Argument(int n) { return "push.v self.@argument" + std::to_string(n) + "\n"; }

std::string EachProbe(const std::string& body) { return Repeat("i", kProbes, body, "probe"); }

// A callback's visits, "<index><value>," each, kept in global seen.
std::string Visits(const std::string& call)
{
    return Put("seen", Text("")) + Drop(call) + Note(Var("seen"));
}

struct Reader {
    const char* name;
    std::string code;
};

std::vector<Reader> Readers()
{
    const std::string d = Var("d");
    const std::string descriptor =
        Put("d", ObjectFn("getOwnPropertyDescriptor", {kA, Str(Var("i"))})) + IfUndefined(d, "absent") +
        Note(Str(Member(d, "value"))) + NoteIf(Member(d, "writable"), "w", "-", "w") +
        NoteIf(Member(d, "enumerable"), "e", "-", "e") + NoteIf(Member(d, "configurable"), "c", "-", "c") +
        "b next\nabsent:\n" + Note(Text("_")) + "next:\n" + Note(Text(" "));
    const std::string forIn = Put("it", Call("@@ForInIterator@@", {kA})) + Put("k", Number(0)) + "names:\n" +
                              Put("n", Call("@@ForInIteratorGetNext@@", {Var("it")})) + IfUndefined(Var("n"), "done") +
                              Note(Var("n") + Text(",") + "add.v.v\n") + Put("k", Var("k") + Number(1) + "add.v.v\n") +
                              Var("k") + Number(64) + "set.v.v lt\nbt names\ndone:\n" +
                              Drop(Call("@@ForInIteratorDelete@@", {Var("it")}));
    const auto searches = [&](const char* method) {
        std::string code;
        for (const std::string& value : kSearched)
            code += Note(Str(ArrayMethod(method, {Value(value)})) + Text(" ") + "add.v.v\n");
        return code;
    };
    const auto visits = [&](const char* method, const char* callback) {
        return Visits(ArrayMethod(method, {Var(callback)}));
    };
    return {
        {"in", EachProbe(NoteIf(Var("i") + kA + "set.v.v 11\nconv.b.v\n", "1", "0", "p"))},
        {"hasOwnProperty", EachProbe(NoteIf(ObjectMethod("hasOwnProperty", Var("i")), "1", "0", "p"))},
        {"propertyIsEnumerable", EachProbe(NoteIf(ObjectMethod("propertyIsEnumerable", Var("i")), "1", "0", "p"))},
        {"getOwnPropertyDescriptor", EachProbe(descriptor)},
        {"Object.keys", Note(Join(ObjectFn("keys", {kA})))},
        {"getOwnPropertyNames", Note(Join(ObjectFn("getOwnPropertyNames", {kA})))},
        {"for-in", forIn},
        {"JSON.stringify", Note(Method(Var("JSON"), "stringify", {kA}))},
        {"indexOf", searches("indexOf")},
        {"lastIndexOf", searches("lastIndexOf")},
        {"forEach", visits("forEach", "cb_no")},
        {"map", visits("map", "cb_no")},
        {"filter", visits("filter", "cb_no")},
        {"some", visits("some", "cb_no")},
        {"every", visits("every", "cb_yes")},
        {"reduce", Visits(ArrayMethod("reduce", {Var("cb_reduce"), Text("start")}))},
        {"reduceRight", Visits(ArrayMethod("reduceRight", {Var("cb_reduce"), Text("start")}))},
        {"join", Note(ArrayMethod("join", {Text("-")}))},
        {"length", Note(Str(Member(kA, "length")))},
    };
}

// What reader is to see of a case, none where it does not read such a
// receiver. join's line is checked apart (JoinOf).
std::optional<std::string> Expected(const std::string& reader, Kind kind, const Holding& h)
{
    const bool objects = kind != Kind::Text;
    std::string text;
    if (reader == "in" || reader == "hasOwnProperty" || reader == "propertyIsEnumerable") {
        if (!objects) return std::nullopt;
        for (unsigned k = 0; k < kProbes; ++k) {
            const auto found = h.elements.find(k);
            const bool there =
                found != h.elements.end() && (reader != "propertyIsEnumerable" || Enumerable(found->second));
            text += there ? "1" : "0";
        }
        return text;
    }
    if (reader == "getOwnPropertyDescriptor") {
        if (!objects) return std::nullopt;
        for (unsigned k = 0; k < kProbes; ++k) {
            const auto found = h.elements.find(k);
            text += (found == h.elements.end() ? "_" : ValueText(found->second.value) + found->second.attributes) + " ";
        }
        return text;
    }
    if (reader == "Object.keys" || reader == "for-in")
        return objects ? std::optional(Listed(h, kind, true)) : std::nullopt;
    if (reader == "getOwnPropertyNames") return objects ? std::optional(Listed(h, kind, false)) : std::nullopt;
    if (reader == "JSON.stringify")
        return kind == Kind::Array || kind == Kind::Arguments || kind == Kind::Object ? std::optional(JsonOf(h, kind))
                                                                                       : std::nullopt;
    const auto visited = Visited(h);
    if (reader == "indexOf" || reader == "lastIndexOf") {
        for (const std::string& value : kSearched) {
            long found = -1;
            for (const auto& [index, element] : visited)
                if (element.value == value && (found < 0 || reader == "lastIndexOf")) found = index;
            text += std::to_string(found) + " ";
        }
        return text;
    }
    if (reader == "length") return std::to_string(h.length);
    if (reader == "join") return JoinOf(h, false);
    std::vector<std::string> visits;
    for (const auto& [index, element] : visited) visits.push_back(std::to_string(index) + ValueText(element.value));
    if (reader == "reduceRight") std::reverse(visits.begin(), visits.end());
    for (const std::string& visit : visits) text += visit + ",";
    return text;
}

// What the line seen says once put in the order Expected uses.
std::string Normalised(const std::string& reader, Kind kind, std::string seen)
{
    if (reader == "for-in" && !seen.empty() && seen.back() == ',') seen.pop_back();
    if (reader == "Object.keys" || reader == "getOwnPropertyNames" || reader == "for-in")
        return Ordered(Split(seen, ","), kind);
    if (reader == "JSON.stringify") return OrderedJson(seen, kind);
    return seen;
}

// ---------------------------------------------------------------------------
// The cases and their run.

struct Case {
    std::string name;
    Kind kind;
    std::string make;              // leaves the receiver in global a
    std::string cells;             // what it then holds (Parse)
    int length = -1;               // its length, when not the number of cells
    std::string attributes = "wec";  // its elements' attributes
};

// Builders of the cases' code.
std::string List(const std::vector<std::string>& values)
{
    std::vector<std::string> items;
    for (const std::string& v : values) items.push_back(Value(v));
    return Call("@@NewArray@@", items);
}
std::string MakeA(const std::string& value) { return Put("a", value); }
std::string Delete(unsigned index) { return Drop(Number(index) + kA + "pop.v.del -10.$key\n"); }
std::string Store(unsigned index, const std::string& value) { return SetByKey(kA, Number(index), Text(value)); }
std::string Length(double n) { return SetMember(kA, "length", Number(n)); }
// a.name(arguments...) as an Array's own method, and through Array.prototype.
std::string Own(const std::string& name, const std::vector<std::string>& arguments = {})
{
    return Drop(Method(kA, name, arguments));
}
std::string Borrowed(const std::string& name, const std::vector<std::string>& arguments = {})
{
    return Drop(ArrayMethod(name, arguments));
}
// a = a.name(arguments...), a method's result.
std::string Result(const std::string& name, const std::vector<std::string>& arguments)
{
    return Put("a", Method(kA, name, arguments));
}
std::string Define(unsigned index, const std::vector<std::pair<std::string, std::string>>& descriptor)
{
    return Drop(ObjectFn("defineProperty", {kA, Text(std::to_string(index)), Obj(descriptor)}));
}
std::string Close(const char* how) { return Drop(ObjectFn(how, {kA})); }
std::string NewArray(double n) { return Call("@@new@@", {Var("Array"), Number(n)}); }

// Runs every case of a table in one game and names every cell that saw
// something else than its case states.
void RunTable(const char* table, const std::vector<Case>& cases)
{
    BytecodeGameParts game;
    std::string body = Put("array_proto", ObjectFn("getPrototypeOf", {Call("@@NewArray@@", {})})) +
                       Put("object_proto", ObjectFn("getPrototypeOf", {Obj({})}));
    const std::string record =
        Put("seen", Var("seen") + Str(Argument(1)) + "add.v.v\n" + Str(Argument(0)) + "add.v.v\n" + Text(",") +
                        "add.v.v\n");
    body += Put("cb_no", Function(game, "scr_visit_no", record + Number(0) + "ret.v\n"));
    body += Put("cb_yes", Function(game, "scr_visit_yes", record + Number(1) + "ret.v\n"));
    body += Put("cb_reduce", Function(game, "scr_visit_reduce",
                                      Put("seen", Var("seen") + Str(Argument(2)) + "add.v.v\n" + Str(Argument(1)) +
                                                      "add.v.v\n" + Text(",") + "add.v.v\n") +
                                          Argument(0) + "ret.v\n"));
    body += Put("cb_same", Function(game, "scr_same", Argument(0) + "ret.v\n"));
    // keep(...) leaves its arguments object in global a; it declares no
    // parameter, so the object holds exactly the arguments given.
    body += Put("keep", Function(game, "scr_keep", Put("a", "push.v local.100000\n"), 0));

    const std::vector<Reader> readers = Readers();
    std::vector<std::string> calls;
    for (const Reader& reader : readers) calls.push_back(Tried(game, reader.code));
    for (const Case& c : cases) {
        body += Put("out", Text("")) + Tried(game, c.make + Note(Text("ok"))) + Text(c.name + " / setup: ") +
                Var("out") + "add.v.v\n" + kShow;
        for (size_t r = 0; r < readers.size(); ++r) {
            if (!Expected(readers[r].name, c.kind, Parse(c.cells, c.attributes, c.length))) continue;
            body += Put("out", Text("")) + calls[r] + Text(c.name + " / " + readers[r].name + ": ") + Var("out") +
                    "add.v.v\n" + kShow;
        }
    }
    const std::map<std::string, std::string> seen = testgames::RunCells(game, body);
    std::string wrong;
    std::map<std::string, std::vector<std::string>> joinForms;  // "kept" / "dropped" -> cells
    for (const Case& c : cases) {
        const Holding h = Parse(c.cells, c.attributes, c.length);
        const auto line = [&](const std::string& reader) {
            const auto found = seen.find(c.name + " / " + reader);
            return found == seen.end() ? std::string("<no line>") : found->second;
        };
        const auto differs = [&](const std::string& reader, const std::string& expected, const std::string& got) {
            wrong += "\n  " + c.name + " / " + reader + ": expected [" + expected + "] seen [" + got + "]";
        };
        if (line("setup") != "ok") differs("setup", "ok", line("setup"));
        for (const Reader& reader : readers) {
            const std::string name = reader.name;
            const std::optional<std::string> expected = Expected(name, c.kind, h);
            if (!expected) continue;
            const std::string got = line(name);
            if (name == "join") {
                const std::string kept = JoinOf(h, false), dropped = JoinOf(h, true);
                if (got == kept && kept != dropped) joinForms["kept"].push_back(c.name);
                if (got == dropped && kept != dropped) joinForms["dropped"].push_back(c.name);
                if (got != kept && got != dropped)
                    differs(name, kept == dropped ? kept : kept + "] or [" + dropped, got);
                continue;
            }
            if (Normalised(name, c.kind, got) != *expected) differs(name, *expected, got);
        }
    }
    if (joinForms.size() > 1)
        wrong += "\n  join writes holes two ways: their separator kept in " + Joined(joinForms["kept"], ", ") +
                 "; dropped in " + Joined(joinForms["dropped"], ", ");
    EXPECT_TRUE(wrong.empty()) << table << ", cells that differ:" << wrong;
}

const std::string kFour = List({"a", "b", "c", "d"});
const std::string kGap = Put("a", kFour) + Delete(1);  // [a, <deleted>, c, d]
}  // namespace

TEST(RunHoleTable, Arrays)
{
    const std::string four = MakeA(kFour);
    RunTable("arrays",
             {
                 {"[a,b,c,d]", Kind::Array, four, "a b c d"},
                 {"[a,undefined,c]", Kind::Array, MakeA(List({"a", "~", "c"})), "a ~ c"},
                 {"delete a[1]", Kind::Array, kGap, "a _ c d"},
                 {"pop", Kind::Array, four + Own("pop"), "a b c"},
                 {"pop then push", Kind::Array, four + Own("pop") + Own("push", {Text("e")}), "a b c e"},
                 {"shift over a deleted element", Kind::Array, four + Delete(2) + Own("shift"), "b _ d"},
                 {"unshift over a deleted element", Kind::Array, kGap + Own("unshift", {Text("z")}), "z a _ c d"},
                 {"splice removing over a deleted element", Kind::Array,
                  four + Delete(2) + Own("splice", {Number(0), Number(1)}), "b _ d"},
                 {"splice inserting over a deleted element", Kind::Array,
                  kGap + Own("splice", {Number(0), Number(0), Text("z")}), "z a _ c d"},
                 {"a longer length", Kind::Array, four + Length(6), "a b c d _ _"},
                 {"a shorter then a longer length", Kind::Array, four + Length(1) + Length(3), "a _ _"},
                 {"sort over deleted elements", Kind::Array,
                  MakeA(List({"d", "x", "b", "y", "a"})) + Delete(1) + Delete(3) + Own("sort"), "a b d _ _"},
                 {"sort over undefined and a deleted element", Kind::Array,
                  MakeA(List({"c", "~", "x", "a"})) + Delete(2) + Own("sort"), "a c ~ _"},
                 {"sort over a longer length", Kind::Array, MakeA(List({"d", "c"})) + Length(4) + Own("sort"),
                  "c d _ _"},
                 {"reverse over a deleted element", Kind::Array, four + Delete(0) + Own("reverse"), "d c b _"},
                 {"a store past the end", Kind::Array, MakeA(List({})) + Store(2, "z"), "_ _ z"},
                 {"new Array(3)", Kind::Array, MakeA(NewArray(3)), "_ _ _"},
                 {"new Array(3) and a store", Kind::Array, MakeA(NewArray(3)) + Store(1, "b"), "_ b _"},
                 {"a deleted element stored again", Kind::Array, kGap + Store(1, "x"), "a x c d"},
                 {"slice over a deleted element", Kind::Array, kGap + Result("slice", {Number(0), Number(3)}),
                  "a _ c"},
                 {"slice over a longer length", Kind::Array,
                  MakeA(List({"a", "b"})) + Length(4) + Result("slice", {Number(0)}), "a b _ _"},
                 {"concat over a deleted element", Kind::Array, kGap + Result("concat", {List({"e"})}),
                  "a _ c d e"},
                 {"concat over a longer length", Kind::Array,
                  MakeA(List({"a"})) + Length(2) + Result("concat", {List({"c"})}), "a _ c"},
                 {"map over a deleted element", Kind::Array, kGap + Result("map", {Var("cb_same")}), "a _ c d"},
                 {"filter over a deleted element", Kind::Array, kGap + Result("filter", {Var("cb_yes")}), "a c d"},
                 {"splice's result over a deleted element", Kind::Array,
                  kGap + Result("splice", {Number(0), Number(3)}), "a _ c"},
                 {"defineProperty past the end", Kind::Array,
                  four + Define(5, {{"value", Text("f")},
                                    {"writable", Number(1)},
                                    {"enumerable", Number(1)},
                                    {"configurable", Number(1)}}),
                  "a b c d _ f"},
                 {"defineProperty of a value into a hole", Kind::Array,
                  MakeA(NewArray(3)) + Define(1, {{"value", Text("b")}}), "_ b:--- _"},
                 {"defineProperty hiding an element", Kind::Array, four + Define(1, {{"enumerable", Number(0)}}),
                  "a b:w-c c d"},
             });
}

// Closed arrays keep their holes absent and their elements fixed as they
// were closed.
TEST(RunHoleTable, ClosedArrays)
{
    const std::string longer = MakeA(List({"a", "b"})) + Length(4);
    RunTable("closed arrays",
             {
                 {"frozen over a deleted element", Kind::Array, kGap + Close("freeze"), "a _ c d", -1, "-e-"},
                 {"sealed over a deleted element", Kind::Array, kGap + Close("seal"), "a _ c d", -1, "we-"},
                 {"non-extensible over a deleted element", Kind::Array, kGap + Close("preventExtensions"),
                  "a _ c d"},
                 {"frozen over a longer length", Kind::Array, longer + Close("freeze"), "a b _ _", -1, "-e-"},
                 {"sealed over a longer length", Kind::Array, longer + Close("seal"), "a b _ _", -1, "we-"},
                 {"frozen, a store into its hole refused", Kind::Array, kGap + Close("freeze") + Store(1, "x"),
                  "a _ c d", -1, "-e-"},
                 {"new Array(3) frozen", Kind::Array, MakeA(NewArray(3)) + Close("freeze"), "_ _ _", -1, "-e-"},
             });
}

// The arguments object of keep(c, a, b, a), a function that declares no
// parameter, its array methods called through Array.prototype. Its length
// is a member of its own: a length store changes no element, and an element
// stored past the end leaves the length as it was.
TEST(RunHoleTable, ArgumentsObjects)
{
    const auto called = [](const std::vector<std::string>& values) {
        std::vector<std::string> arguments;
        for (const std::string& v : values) arguments.push_back(Value(v));
        return Drop(Apply(Var("keep"), Var("keep"), arguments));
    };
    const std::string caba = called({"c", "a", "b", "a"});
    const std::string gap = caba + Delete(1);
    RunTable("arguments objects",
             {
                 {"(c,a,b,a)", Kind::Arguments, caba, "c a b a"},
                 {"(a,undefined)", Kind::Arguments, called({"a", "~"}), "a ~"},
                 {"()", Kind::Arguments, called({}), ""},
                 {"delete arguments[1]", Kind::Arguments, gap, "c _ b a"},
                 {"pop", Kind::Arguments, caba + Borrowed("pop"), "c a b"},
                 {"shift", Kind::Arguments, caba + Borrowed("shift"), "a b a"},
                 {"unshift(z,y)", Kind::Arguments, caba + Borrowed("unshift", {Text("z"), Text("y")}),
                  "z y c a b a"},
                 {"(c,a,b) unshift(z,y)", Kind::Arguments,
                  called({"c", "a", "b"}) + Borrowed("unshift", {Text("z"), Text("y")}), "z y c a b"},
                 {"splice(1,1)", Kind::Arguments, caba + Borrowed("splice", {Number(1), Number(1)}), "c b a"},
                 {"splice(1,0,z)", Kind::Arguments, caba + Borrowed("splice", {Number(1), Number(0), Text("z")}),
                  "c z a b a"},
                 {"reverse", Kind::Arguments, caba + Borrowed("reverse"), "a b a c"},
                 {"sort", Kind::Arguments, caba + Borrowed("sort"), "a a b c"},
                 {"reverse over a deleted element", Kind::Arguments, gap + Borrowed("reverse"), "a b _ c"},
                 {"shift over a deleted element", Kind::Arguments, gap + Borrowed("shift"), "_ b a"},
                 {"length = 2", Kind::Arguments, caba + Length(2), "c a b a", 2},
                 {"length = 6", Kind::Arguments, caba + Length(6), "c a b a", 6},
                 {"a store past the end", Kind::Arguments, caba + Store(5, "f"), "c a b a _ f", 4},
                 {"defineProperty hiding an element", Kind::Arguments, caba + Define(1, {{"enumerable", Number(0)}}),
                  "c a:w-c b a"},
                 {"frozen", Kind::Arguments, caba + Close("freeze"), "c a b a", -1, "-e-"},
                 {"frozen over a deleted element", Kind::Arguments, gap + Close("freeze"), "c _ b a", -1, "-e-"},
                 {"slice of it over a deleted element", Kind::Array, gap + Put("a", ArrayMethod("slice", {})),
                  "c _ b a"},
                 {"map of it over a deleted element", Kind::Array,
                  gap + Put("a", ArrayMethod("map", {Var("cb_same")})), "c _ b a"},
                 {"filter of it over a deleted element", Kind::Array,
                  gap + Put("a", ArrayMethod("filter", {Var("cb_yes")})), "c b a"},
                 {"splice's result of it over a deleted element", Kind::Array,
                  gap + Put("a", ArrayMethod("splice", {Number(0), Number(2)})), "c _"},
             });
}

// Plain objects with a length member, read and changed through
// Array.prototype.
TEST(RunHoleTable, ArrayLikeObjects)
{
    const auto object = [](const std::vector<std::string>& values, double length) {
        std::vector<std::pair<std::string, std::string>> members;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] != "_") members.emplace_back(std::to_string(i), Value(values[i]));
        members.emplace_back("length", Number(length));
        return MakeA(Obj(members));
    };
    const std::string cab = object({"c", "a", "b"}, 3);
    const std::string sparse = object({"c", "_", "b"}, 4);
    RunTable("array-like objects",
             {
                 {"{0:c,1:a,2:b,length:3}", Kind::Object, cab, "c a b"},
                 {"{0:c,2:b,length:4}", Kind::Object, sparse, "c _ b _"},
                 {"{0:c,1:a,2:b,3:a,length:2}", Kind::Object, object({"c", "a", "b", "a"}, 2), "c a b a", 2},
                 {"{length:3}", Kind::Object, object({}, 3), "", 3},
                 {"{0:c,1:undefined,length:2}", Kind::Object, object({"c", "~"}, 2), "c ~"},
                 {"delete o[1]", Kind::Object, cab + Delete(1), "c _ b", 3},
                 {"pop", Kind::Object, cab + Borrowed("pop"), "c a"},
                 {"push(d)", Kind::Object, cab + Borrowed("push", {Text("d")}), "c a b d"},
                 {"shift", Kind::Object, cab + Borrowed("shift"), "a b"},
                 {"unshift(z)", Kind::Object, cab + Borrowed("unshift", {Text("z")}), "z c a b"},
                 {"splice(1,0,z)", Kind::Object, cab + Borrowed("splice", {Number(1), Number(0), Text("z")}),
                  "c z a b"},
                 {"reverse over holes", Kind::Object, sparse + Borrowed("reverse"), "_ b _ c"},
                 {"sort", Kind::Object, cab + Borrowed("sort"), "a b c"},
                 {"defineProperty hiding an element", Kind::Object, cab + Define(1, {{"enumerable", Number(0)}}),
                  "c a:w-c b"},
                 {"frozen", Kind::Object, cab + Close("freeze"), "c a b", -1, "-e-"},
             });
}

// A String object and a text: their characters are read-only enumerable
// elements.
TEST(RunHoleTable, Texts)
{
    RunTable("texts",
             {
                 {"new String(caba)", Kind::StringObject, MakeA(Call("@@new@@", {Var("String"), Text("caba")})),
                  "c a b a", -1, "-e-"},
                 {"new String()", Kind::StringObject, MakeA(Call("@@new@@", {Var("String")})), "", -1, "-e-"},
                 {"text caba", Kind::Text, MakeA(Text("caba")), "c a b a", -1, "-e-"},
                 {"empty text", Kind::Text, MakeA(Text("")), "", -1, "-e-"},
             });
}

}  // namespace QS_FILE_ID
