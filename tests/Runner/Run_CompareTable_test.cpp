// One table of every comparer of two values against the values at the
// edges, as game files run by the real runner: each pair of values goes
// through each comparer, and every cell is worked out from the pair's real
// values alone (long double holds every 64-bit integer and every double
// exactly), so that the comparers have to agree on one comparison:
// - numbers, bools and 64-bit integers order by their real values: an
//   integer is never rounded, a number past the 64-bit range (±infinity,
//   2^63, 1e19, below -2^63) lies beyond every integer, and a NaN lies
//   neither below, at nor above anything: every order is false for it and
//   only != holds;
// - != is the negation of == everywhere;
// - the game's operators and switch read a pointer by its payload (a null
//   pointer as 0) and give a pair of kinds without an order (a number
//   against a text, undefined against a number) false for all but !=;
// - the searches of the data structures, array_equals and
//   action_if_variable find nothing equal across kinds, and
//   action_if_variable orders such a pair below when its first value is a
//   number, above otherwise;
// - object mode's ==, ===, indexOf and relations keep its language's rules
//   (a 64-bit integer equals nothing, NaN !== NaN, a text compares as its
//   number), its relations ordering a 64-bit integer exactly too.
// Sorts and the least and greatest place a NaN after every number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/CellTables.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

enum class Kind { Number, Int64, Text, Undefined, Bool, Pointer };

struct Value {
    std::string name;
    Kind kind;
    long double real;  // numbers, bools and integers; NaN for a NaN
    std::string make;  // code that pushes it as a value
};

std::string Int64(int64_t v) { return "push.l " + std::to_string(v) + "\nconv.l.v\n"; }

constexpr double k2p53 = 9007199254740992.0;
constexpr double k2p63 = 9223372036854775808.0;

const std::vector<Value>& Values()
{
    static const std::vector<Value> values = {
        {"i32max", Kind::Number, 2147483647.0L, Number(2147483647.0)},
        {"i32min", Kind::Number, -2147483648.0L, Number(-2147483648.0)},
        {"i64max", Kind::Int64, static_cast<long double>(INT64_MAX), Int64(INT64_MAX)},
        {"i64min", Kind::Int64, static_cast<long double>(INT64_MIN), Int64(INT64_MIN)},
        {"i64_0", Kind::Int64, 0.0L, Int64(0)},
        {"i2p53", Kind::Int64, k2p53, Int64(9007199254740992)},
        {"i2p53+1", Kind::Int64, k2p53 + 1.0L, Int64(9007199254740993)},
        {"2p53", Kind::Number, k2p53, Number(k2p53)},
        {"2p63", Kind::Number, k2p63, Number(k2p63)},
        {"-2p63", Kind::Number, -k2p63, Number(-k2p63)},
        {"below-2p63", Kind::Number, -k2p63 - 2048.0L, Number(-k2p63 - 2048.0)},
        {"1e19", Kind::Number, 1e19L, Number(1e19)},
        {"inf", Kind::Number, INFINITY, Number(INFINITY)},
        {"-inf", Kind::Number, -INFINITY, Number(-INFINITY)},
        {"nan", Kind::Number, NAN, Number(NAN)},
        {"0", Kind::Number, 0.0L, Number(0.0)},
        {"-0", Kind::Number, -0.0L, Number(-0.0)},
        {"1", Kind::Number, 1.0L, Number(1.0)},
        {"5", Kind::Number, 5.0L, Number(5.0)},
        {"5.5", Kind::Number, 5.5L, Number(5.5)},
        {"i64_5", Kind::Int64, 5.0L, Int64(5)},
        {"text5", Kind::Text, NAN, Text("5")},
        {"undefined", Kind::Undefined, NAN, "pushb @undefined\n"},
        {"true", Kind::Bool, 1.0L, "push.i 1\nconv.i.b\nconv.b.v\n"},
        {"pointer", Kind::Pointer, 0.0L, "pushb @pointer_null\n"},
    };
    return values;
}

constexpr int kLess = -1, kEqual = 0, kGreater = 1, kUnordered = 2;

int RealOrder(long double a, long double b)
{
    if (std::isnan(a) || std::isnan(b)) return kUnordered;
    return a < b ? kLess : a > b ? kGreater : kEqual;
}

// The order the game's operators give; none for a pair of kinds they do
// not order.
std::optional<int> OperatorOrder(const Value& a, const Value& b)
{
    const auto numeric = [](Kind k) { return k != Kind::Text && k != Kind::Undefined; };
    if (numeric(a.kind) && numeric(b.kind)) return RealOrder(a.real, b.real);
    if (a.kind == Kind::Text && b.kind == Kind::Text) return kEqual;  // the one text
    if (a.kind == Kind::Undefined && b.kind == Kind::Undefined) return kEqual;
    return std::nullopt;
}

// The order of the data structures, array_equals and action_if_variable.
int ValueOrder(const Value& a, const Value& b)
{
    const auto numeric = [](Kind k) { return k == Kind::Number || k == Kind::Bool || k == Kind::Int64; };
    if (numeric(a.kind) && numeric(b.kind)) return RealOrder(a.real, b.real);
    if (a.kind == b.kind && (a.kind == Kind::Text || a.kind == Kind::Undefined || a.kind == Kind::Pointer))
        return kEqual;
    return a.kind == Kind::Number ? kLess : kGreater;
}

// Form 1..6: <, <=, ==, !=, >=, >.
bool Holds(std::optional<int> order, int form)
{
    if (!order) return form == 4;
    switch (form) {
    case 1: return *order == kLess;
    case 2: return *order == kLess || *order == kEqual;
    case 3: return *order == kEqual;
    case 4: return *order != kEqual;
    case 5: return *order == kGreater || *order == kEqual;
    default: return *order == kGreater;
    }
}

const char* const kForms[] = {"", "lt", "le", "eq", "ne", "ge", "gt"};
std::string Bit(bool b) { return b ? "1" : "0"; }

const std::string kA = Var("a"), kB = Var("b");

// a <form> b as a value, and as the test of an if (a branch on it).
std::string Operator(int form) { return kA + kB + "set.v.v " + kForms[form] + "\nconv.b.v\n"; }
std::string Branch(int form)
{
    const std::string skip = NewLabel("skip");
    return Set("r", Number(0)) + kA + kB + "set.v.v " + kForms[form] + "\nbf " + skip + "\n" + Set("r", Number(1)) +
           skip + ":\n" + Var("r");
}
// switch (a) { case b: 1 } else 0.
std::string Switch()
{
    const std::string hit = NewLabel("case"), end = NewLabel("end");
    return kA + "dup.v 0\n" + kB + "set.v.v eq\nbt " + hit + "\npopz.v\n" + Set("r", Number(0)) + "b " + end +
           "\n" + hit + ":\npopz.v\n" + Set("r", Number(1)) + end + ":\n" + Var("r");
}

// The comparers of one pair (a, b) in the order of PairCell's words.
std::string PairCode()
{
    std::vector<std::string> shown;
    for (int form = 1; form <= 6; ++form) shown.push_back(Operator(form));
    for (int form = 1; form <= 6; ++form) shown.push_back(Branch(form));
    shown.push_back(Switch());
    shown.push_back(Call("array_equals", {Call("array_create", {Number(1), kA}), Call("array_create", {Number(1), kB})}));
    shown.push_back(Call("ds_list_find_index", {Var("l"), kB}));
    shown.push_back(Call("ds_map_exists", {Var("m"), kB}));
    shown.push_back(Call("ds_grid_value_exists", {Var("g"), Number(0), Number(0), Number(0), Number(0), kB}));
    shown.push_back(Call("ds_grid_value_disk_exists", {Var("g"), Number(0), Number(0), Number(1), kB}));
    shown.push_back(Call("is_undefined", {Call("ds_priority_find_priority", {Var("p"), kB})}));
    for (int op = 0; op <= 4; ++op) shown.push_back(Call("action_if_variable", {kA, kB, Number(op)}));
    const std::string setUp = Set("l", Call("ds_list_create", {})) + Do("ds_list_add", {Var("l"), kA}) +
                              Set("m", Call("ds_map_create", {})) + Do("ds_map_add", {Var("m"), kA, Number(1)}) +
                              Set("g", Call("ds_grid_create", {Number(1), Number(1)})) +
                              Do("ds_grid_set", {Var("g"), Number(0), Number(0), kA}) +
                              Set("p", Call("ds_priority_create", {})) + Do("ds_priority_add", {Var("p"), kA, Number(7)});
    const std::string key = Var("i") + "call.i @string 1\n" + Text("_") + "add.v.v\n" + Var("j") +
                            "call.i @string 1\nadd.v.v\n";
    const std::string line = Text("CELL ") + key + "add.v.v\n" + Text(" ") + "add.v.v\n" + SpaceJoined(shown) +
                             "add.v.v\n";
    return setUp + Do("show_debug_message", {line}) + Do("ds_list_destroy", {Var("l")}) +
           Do("ds_map_destroy", {Var("m")}) + Do("ds_grid_destroy", {Var("g")}) + Do("ds_priority_destroy", {Var("p")});
}

std::string PairCell(const Value& a, const Value& b)
{
    const std::optional<int> op = OperatorOrder(a, b);
    const int value = ValueOrder(a, b);
    const bool equal = value == kEqual;
    std::string cell;
    for (int form = 1; form <= 6; ++form) cell += Bit(Holds(op, form)) + " ";
    for (int form = 1; form <= 6; ++form) cell += Bit(Holds(op, form)) + " ";
    cell += Bit(Holds(op, 3)) + " ";
    // A map hashes a key's number by its bytes: 0 and -0 are two keys.
    const bool sameKey = equal && !(a.real == 0 && b.real == 0 && std::signbit(a.real) != std::signbit(b.real));
    cell += Bit(equal) + " " + (equal ? "0" : "-1") + " " + Bit(sameKey) + " " + Bit(equal) + " " + Bit(equal) +
            " " + Bit(!equal);
    static const int kActionForms[] = {3, 1, 6, 2, 5};  // operations 0-4: ==, <, >, <=, >=
    for (int form : kActionForms) cell += " " + Bit(Holds(value, form));
    return cell;
}

// Typed items of the game's code (not values): a 64-bit integer, an int or
// a double item against a double item, either way round.
struct Item {
    std::string name, type, text;
    long double real;
};

std::string TypedCells(std::vector<testgames::ExpectedCell>* expected)
{
    const std::vector<Item> integers = {
        {"l_i64max", "l", std::to_string(INT64_MAX), static_cast<long double>(INT64_MAX)},
        {"l_i64min", "l", std::to_string(INT64_MIN), static_cast<long double>(INT64_MIN)},
        {"l_2p53+1", "l", "9007199254740993", k2p53 + 1.0L},
        {"i_i32max", "i", "2147483647", 2147483647.0L},
        {"i_i32min", "i", "-2147483648", -2147483648.0L},
    };
    const std::vector<Item> doubles = {
        {"d_2p63", "d", "9223372036854775808", k2p63}, {"d_-2p63", "d", "-9223372036854775808", -k2p63},
        {"d_1e19", "d", "1e19", 1e19L},                 {"d_2p53", "d", "9007199254740992", k2p53},
        {"d_inf", "d", "inf", INFINITY},                {"d_-inf", "d", "-inf", -INFINITY},
        {"d_nan", "d", "nan", NAN},                     {"d_2p31", "d", "2147483648", 2147483648.0L},
    };
    std::string code;
    int n = 0;
    const auto add = [&](const Item& left, const Item& right) {
        for (int form = 1; form <= 6; ++form) {
            const std::string key = "t" + std::to_string(n++);
            code += Do("show_debug_message", {Text("CELL " + key + " ") + "push." + left.type + " " + left.text +
                                              "\npush." + right.type + " " + right.text + "\nset." + right.type +
                                              "." + left.type + " " + kForms[form] + "\nconv.b.v\n" +
                                              "call.i @string 1\nadd.v.v\n"});
            expected->push_back({key, left.name + " " + kForms[form] + " " + right.name,
                                 Bit(Holds(RealOrder(left.real, right.real), form))});
        }
    };
    for (const Item& i : integers)
        for (const Item& d : doubles) {
            add(i, d);
            add(d, i);
        }
    return code;
}

// The sorts and the least and greatest of numbers and integers at the edges.
struct Sorted {
    std::string make, shown;  // shown: is_int64, ":", string()
    long double real;
};

std::string SortCells(std::vector<testgames::ExpectedCell>* expected)
{
    const std::vector<Sorted> items = {
        {Number(NAN), "0:NaN", NAN},
        {Number(1e19), "0:10000000000000000000.00", 1e19L},
        {Int64(INT64_MAX), "1:9223372036854775807", static_cast<long double>(INT64_MAX)},
        {Number(k2p63), "0:9223372036854775808.00", k2p63},
        {Number(INFINITY), "0:inf", INFINITY},
        {Number(-INFINITY), "0:-inf", -INFINITY},
        {Int64(INT64_MIN), "1:" + std::to_string(INT64_MIN), static_cast<long double>(INT64_MIN)},
        {Number(-1e19), "0:-10000000000000000000.00", -1e19L},
        {Int64(9007199254740993), "1:9007199254740993", k2p53 + 1.0L},
        {Number(k2p53), "0:9007199254740992", k2p53},
        {Number(5), "0:5", 5.0L},
    };
    const auto n = static_cast<double>(items.size());
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // By real value, a NaN last.
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const long double a = items[x].real, b = items[y].real;
        if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
        return a < b;
    });
    std::string ascending, descending;
    for (size_t k = 0; k < order.size(); ++k) {
        ascending += (k ? " " : "") + items[order[k]].shown;
        descending += (k ? " " : "") + items[order[order.size() - 1 - k]].shown;
    }
    const auto shown = [](const std::string& value) {
        return Call("is_int64", {value}) + "call.i @string 1\n" + Text(":") + "add.v.v\n" + value +
               "call.i @string 1\nadd.v.v\n";
    };
    const auto line = [](const std::string& key, const std::string& text) {
        return Do("show_debug_message", {Text("CELL " + key + " ") + text + "add.v.v\n"});
    };
    std::string code = Set("l", Call("ds_list_create", {})) +
                       Set("g", Call("ds_grid_create", {Number(1), Number(n)})) + Set("p", Call("ds_priority_create", {}));
    for (size_t i = 0; i < items.size(); ++i) {
        code += Do("ds_list_add", {Var("l"), items[i].make}) +
                Do("ds_grid_set", {Var("g"), Number(0), Number(static_cast<double>(i)), items[i].make}) +
                Do("ds_priority_add", {Var("p"), Number(static_cast<double>(i)), items[i].make});
    }
    // Each sort's values joined with spaces, one line per direction.
    const auto joined = [&](const std::string& key, const std::string& read) {
        return Set("s", Text("")) + For("k", 0, Number(n), Set("s", Var("s") + shown(read) + "add.v.v\n" + Text(" ") +
                                                                       "add.v.v\n")) +
               line(key, Call("string_copy", {Var("s"), Number(1), Call("string_length", {Var("s")}) + Number(1) +
                                                                     "sub.v.v\n"}));
    };
    const std::string listItem = Call("ds_list_find_value", {Var("l"), Var("k")});
    const std::string gridItem = Call("ds_grid_get", {Var("g"), Number(0), Var("k")});
    for (const bool up : {true, false}) {
        const std::string dir = up ? "up" : "down";
        const std::string flag = Number(up ? 1 : 0);
        code += Do("ds_list_sort", {Var("l"), flag}) + joined("list_sort_" + dir, listItem) +
                Do("ds_grid_sort", {Var("g"), Number(0), flag}) + joined("grid_sort_" + dir, gridItem);
        expected->push_back({"list_sort_" + dir, "ds_list_sort " + dir, up ? ascending : descending});
        expected->push_back({"grid_sort_" + dir, "ds_grid_sort " + dir, up ? ascending : descending});
    }
    const std::vector<std::pair<std::string, std::string>> extremes = {
        {"priority_min", Call("ds_priority_find_min", {Var("p")})},
        {"priority_max", Call("ds_priority_find_max", {Var("p")})},
        {"grid_min", Call("ds_grid_get_min", {Var("g"), Number(0), Number(0), Number(0), Number(n - 1)})},
        {"grid_max", Call("ds_grid_get_max", {Var("g"), Number(0), Number(0), Number(0), Number(n - 1)})},
    };
    for (const auto& [key, read] : extremes) code += line(key, key.rfind("priority", 0) == 0 ? read + "call.i @string 1\n" : shown(read));
    expected->push_back({"priority_min", "ds_priority_find_min", std::to_string(order.front())});
    expected->push_back({"priority_max", "ds_priority_find_max", std::to_string(order.back())});
    expected->push_back({"grid_min", "ds_grid_get_min", items[order.front()].shown});
    expected->push_back({"grid_max", "ds_grid_get_max", items[order.back()].shown});
    return code;
}

// Object mode's comparers of one pair (a, b): ==, !=, ===, !==, <, >, <=,
// >= (comparison kinds 12-15 and 7-10) and [a].indexOf(b).
std::string ObjectPairCode()
{
    std::vector<std::string> shown;
    for (const int kind : {12, 13, 14, 15, 7, 8, 9, 10})
        shown.push_back(kA + kB + "set.v.v " + std::to_string(kind) + "\nconv.b.v\n");
    shown.push_back(objectcode::Method(Call("@@NewArray@@", {kA}), "indexOf", {kB}));
    const std::string key = Var("i") + "call.i @string 1\n" + Text("_") + "add.v.v\n" + Var("j") +
                            "call.i @string 1\nadd.v.v\n";
    return Do("show_debug_message",
              {Text("CELL ") + key + "add.v.v\n" + Text(" ") + "add.v.v\n" + SpaceJoined(shown) + "add.v.v\n"});
}

// The number a value converts to (ToNumber), exact for an integer.
long double ToNumber(const Value& v)
{
    switch (v.kind) {
    case Kind::Text: return 5.0L;
    case Kind::Undefined: return NAN;
    default: return v.real;
    }
}

// Values of one kind that compare as themselves: an integer never does.
bool StrictlyEqual(const Value& a, const Value& b)
{
    if (a.kind != b.kind || a.kind == Kind::Int64) return false;
    return a.kind == Kind::Text || a.kind == Kind::Undefined || RealOrder(a.real, b.real) == kEqual;
}

bool LooselyEqual(const Value& a, const Value& b)
{
    if (a.kind == b.kind) return StrictlyEqual(a, b);
    const auto numberish = [](Kind k) { return k == Kind::Number || k == Kind::Text || k == Kind::Bool; };
    return numberish(a.kind) && numberish(b.kind) && RealOrder(ToNumber(a), ToNumber(b)) == kEqual;
}

std::string ObjectPairCell(const Value& a, const Value& b)
{
    const bool loose = LooselyEqual(a, b);
    const bool strict = StrictlyEqual(a, b);
    // Two texts compare as texts: the one text is not below itself.
    const int order = a.kind == Kind::Text && b.kind == Kind::Text ? kEqual : RealOrder(ToNumber(a), ToNumber(b));
    const bool ordered = order != kUnordered;
    return Bit(loose) + " " + Bit(!loose) + " " + Bit(strict) + " " + Bit(!strict) + " " + Bit(order == kLess) + " " +
           Bit(order == kGreater) + " " + Bit(ordered && order != kGreater) + " " + Bit(ordered && order != kLess) +
           " " + (strict ? "0" : "-1");
}
}  // namespace

TEST(RunCompareTable, EveryComparerOrdersTheEdgeValuesByTheirRealValues)
{
    const std::vector<Value>& values = Values();
    std::vector<testgames::ExpectedCell> expected;
    std::string code;
    for (size_t i = 0; i < values.size(); ++i)
        code += values[i].make + "push.i " + std::to_string(i) + "\npop.v.v global.$vals[]\n";
    code += For("i", 0, Number(static_cast<double>(values.size())),
                For("j", 0, Number(static_cast<double>(values.size())),
                    Set("a", Call("array_get", {Var("vals"), Var("i")})) +
                        Set("b", Call("array_get", {Var("vals"), Var("j")})) + PairCode()));
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = 0; j < values.size(); ++j)
            expected.push_back({std::to_string(i) + "_" + std::to_string(j), values[i].name + " against " +
                                                                                   values[j].name,
                                PairCell(values[i], values[j])});
    code += TypedCells(&expected) + SortCells(&expected);
    code += Do("show_debug_message", {Text("CELLS DONE")}) + "call.i @game_end 0\npopz.v\n";
    TempFolder dir;
    testgames::ExpectCells(testgames::RunCreateCode(dir, code), expected);
}

TEST(RunCompareTable, ObjectModeKeepsItsRulesAndOrdersIntegersExactly)
{
    // Texts and undefined compare as themselves; NaN is unequal even to
    // itself, a 64-bit integer equal to nothing, not even itself.
    std::vector<Value> values;
    for (const Value& v : Values())
        if (v.kind != Kind::Pointer) values.push_back(v);
    std::vector<std::string> made;
    for (const Value& v : values) made.push_back(v.make);
    std::string code = Set("vals", Call("@@NewArray@@", made));
    const auto count = Number(static_cast<double>(values.size()));
    code += For("i", 0, count,
                For("j", 0, count,
                    Set("a", objectcode::ByKey(Var("vals"), Var("i"))) +
                        Set("b", objectcode::ByKey(Var("vals"), Var("j"))) + ObjectPairCode()));
    code += Do("show_debug_message", {Text("CELLS DONE")}) + "call.i @game_end 0\npopz.v\n";
    std::vector<testgames::ExpectedCell> expected;
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = 0; j < values.size(); ++j)
            expected.push_back({std::to_string(i) + "_" + std::to_string(j),
                                values[i].name + " against " + values[j].name, ObjectPairCell(values[i], values[j])});
    TempFolder dir;
    testgames::BytecodeGameParts game;
    ProcessRun run = testgames::RunObjectModeCreate(dir, game, code);
    run.output += dir.Read("out.log");
    testgames::ExpectCells(run, expected);
}

}  // namespace QS_FILE_ID
