// Values at the edges of what each kind holds, taken out of a game by every
// road it has and brought back in: the data-structure texts
// (ds_*_write / ds_*_read), json_encode / json_decode, the secure map save
// into a file and into a buffer, buffer_write / buffer_read through
// buffer_save / buffer_load and through base64, and saved games. Each table
// is one game run by quillstep_plain; a row shows what came back (the forms
// of support/ValueRows.h) and expects what went out, kind and value, unless
// the README names what the road keeps instead (the row's name says so):
// - a data-structure text keeps numbers, texts, 64-bit integers, booleans,
//   pointers, undefined and arrays of every row whole; a list or map that a
//   structure marks as nested is written as its kind word and reads back
//   undefined;
// - a JSON text (json_encode, and the secure save that holds one) writes a
//   real with six decimals, a 64-bit integer whole, which reads back as a
//   64-bit integer past 2^53 and as a number within it, a boolean as true or
//   false, which reads back as 1 or 0, an array as a list of its elements
//   row after row, undefined as an empty map, and nested lists and maps to
//   any depth up to 256;
// - a buffer keeps every value of its type whole;
// - a saved game keeps every value whole (a pointer is not asked of it here:
//   it comes back null by an earlier choice).
// A structure grown past many growth steps and shrunk again writes the text
// an earlier runner wrote (a queue's text still holds the slots it held
// then), and texts an earlier runner wrote read back. Texts that other
// programs made are read as the JSON library's lenient grammar reads them,
// or refused cleanly (-1); a data-structure text of another kind leaves the
// structure as it was (a map empty), one whose counts its bytes cannot hold
// empties it, and the game goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/TempFolder.h"
#include "support/ValueRows.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
using namespace valuerows;

const double kInf = std::numeric_limits<double>::infinity();
const int64_t kMax64 = std::numeric_limits<int64_t>::max();
const int64_t kMin64 = std::numeric_limits<int64_t>::min();

const std::vector<std::pair<std::string, double>> kReals = {
    {"2^31", 2147483648.0},
    {"-2^31", -2147483648.0},
    {"2^31-1", 2147483647.0},
    {"2^32-1", 4294967295.0},
    {"2^53+2", 9007199254740994.0},
    {"2^63", 9223372036854775808.0},
    {"-2^63", -9223372036854775808.0},
    {"0.1+0.2", 0.1 + 0.2},
    {"1e300", 1e300},
    {"5e-324", 5e-324},
    {"largest", std::numeric_limits<double>::max()},
    {"-0", -0.0},
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
    {"inf", kInf},
    {"-inf", -kInf}};
const std::vector<std::pair<std::string, int64_t>> kInt64s = {
    {"2^31", int64_t{1} << 31}, {"2^32", int64_t{1} << 32}, {"-1", -1},
    {"2^53+1", (int64_t{1} << 53) + 1}, {"max", kMax64}, {"min", kMin64}};
const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"line breaks", "a\nb\r\nc\rd"},
    {"quotes", "'a\"b'"},
    {"brackets", "]x[=y,"},
    {"not UTF-8", "\xFF\xFE" "a\xC3(\xE2\x82"},
    {"wide", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"empty", ""}};

std::vector<Value> Reals()
{
    std::vector<Value> all;
    for (const auto& [name, v] : kReals) all.push_back({"real " + name, Number(v), ShownNumber(v)});
    return all;
}
std::vector<Value> Int64s()
{
    std::vector<Value> all;
    for (const auto& [name, v] : kInt64s) all.push_back({"int64 " + name, Int64(v), ShownInt64(v)});
    return all;
}
std::vector<Value> Texts()
{
    std::vector<Value> all;
    for (const auto& [name, bytes] : kTexts) all.push_back({"text " + name, Bytes(bytes), ShownText(bytes)});
    return all;
}

const std::string kPtr = Call("ptr", {Number(0x123456789A)});

// global.qs_2d: row 0 [1, "x"], row 1 [the int64 2^40, "y"]; global.qs_ptr
// a pointer past 32 bits; global.qs_none an array of no elements.
const std::string kSetup =
    Number(1) + "push.i 0\npop.v.v global.$qs_2d[]\n" + Text("x") + "push.i 1\npop.v.v global.$qs_2d[]\n" +
    Int64(int64_t{1} << 40) + "push.i 32000\npop.v.v global.$qs_2d[]\n" + Text("y") +
    "push.i 32001\npop.v.v global.$qs_2d[]\n" + Set("qs_ptr", kPtr) +
    Set("qs_none", Call("array_create", {Number(0)}));
// A boolean true: buffer_exists gives one.
const std::string kTrue = Call("buffer_exists", {Var("qs_b")});
const std::string kBoolShown = "bool:1";
const std::string k2dRow0 = ShownArray({ShownNumber(1), ShownText("x")});

// Every value a data-structure text or a saved game keeps whole.
std::vector<Value> Whole()
{
    std::vector<Value> all = Reals();
    for (const Value& v : Int64s()) all.push_back(v);
    for (const Value& v : Texts()) all.push_back(v);
    all.push_back({"bool", kTrue, kBoolShown});
    all.push_back({"undefined", kUndefined, "u"});
    all.push_back({"nested array", Var("qs_arr"), kArrayShown});
    all.push_back({"empty array", Var("qs_none"), ShownArray({})});
    return all;
}

// Rows for what came back: back(i) leaves value i of WholeMakes() on the
// stack (those of Whole(), then the 2D array and the pointer).
void WholeRows(Table& t, const std::string& road, const std::function<std::string(size_t)>& back,
               bool pointer = true)
{
    const std::vector<Value> values = Whole();
    for (size_t i = 0; i < values.size(); ++i) t.AddDescribed(road + "/" + values[i].name, back(i), values[i].shown);
    const std::string array = back(values.size());
    t.AddDescribed(road + "/2D array row 0", array, k2dRow0);
    t.Add(road + "/2D array rows", Str(Call("array_height_2d", {array})), "2");
    t.AddDescribed(road + "/2D array [1][0]", Call("array_get", {array, Number(32000)}),
                   ShownInt64(int64_t{1} << 40));
    t.AddDescribed(road + "/2D array [1][1]", Call("array_get", {array, Number(32001)}), ShownText("y"));
    if (pointer) t.Add(road + "/pointer", Str(back(values.size() + 1) + kPtr + "set.v.v eq\nconv.b.v\n"), "1");
}
// The values of WholeRows in order, then the 2D array and the pointer.
std::vector<std::string> WholeMakes()
{
    std::vector<std::string> makes;
    for (const Value& v : Whole()) makes.push_back(v.make);
    makes.push_back(Var("qs_2d"));
    makes.push_back(Var("qs_ptr"));
    return makes;
}

std::string Hex32(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return text;
}

void RunRows(const std::string& code, const Table& t, const std::string& step = "")
{
    TempFolder dir;
    const std::string log = RunTable(dir, TableGame(kSetup + code + (step.empty() ? Do("game_end", {}) : ""), false, step));
    Check(log, t.rows);
}

// ---------------------------------------------------------------- data-structure texts

TEST(RunValueRoads, DataStructureTextsKeepEveryValue)
{
    Table t;
    const std::vector<std::string> makes = WholeMakes();
    const double n = static_cast<double>(makes.size());
    // List, grid column, stack, queue (after one value has left) and
    // priority queue (each value at the priority of its position).
    t.code += Set("L", Call("ds_list_create", {})) + Set("G", Call("ds_grid_create", {Number(2), Number(n)})) +
              Set("S", Call("ds_stack_create", {})) + Set("Q", Call("ds_queue_create", {})) +
              Set("P", Call("ds_priority_create", {})) + Set("M", Call("ds_map_create", {})) +
              Do("ds_queue_enqueue", {Var("Q"), Text("gone")}) + Do("ds_queue_dequeue", {Var("Q")});
    for (size_t i = 0; i < makes.size(); ++i)
        t.code += Do("ds_list_add", {Var("L"), makes[i]}) +
                  Do("ds_grid_set", {Var("G"), Number(1), Number(i), makes[i]}) +
                  Do("ds_stack_push", {Var("S"), makes[i]}) + Do("ds_queue_enqueue", {Var("Q"), makes[i]}) +
                  Do("ds_priority_add", {Var("P"), makes[i], Number(i)}) +
                  Do("ds_map_add", {Var("M"), Text("k" + std::to_string(i)), makes[i]});
    const auto readBack = [&](const std::string& kind, const std::string& from, const std::string& into,
                              const std::vector<std::string>& create) {
        return Set(into, Call("ds_" + kind + "_create", create)) +
               Do("ds_" + kind + "_read", {Var(into), Call("ds_" + kind + "_write", {Var(from)})});
    };
    t.code += readBack("list", "L", "RL", {}) + readBack("grid", "G", "RG", {Number(1), Number(1)}) +
              readBack("stack", "S", "RS", {}) + readBack("queue", "Q", "RQ", {}) +
              readBack("priority", "P", "RP", {}) + readBack("map", "M", "RM", {});
    // Taken out in order into global arrays, so that rows may ask in any order.
    for (size_t i = 0; i < makes.size(); ++i) {
        const std::string at = "push.i " + std::to_string(i) + "\n";
        t.code += Call("ds_stack_pop", {Var("RS")}) + "push.i " + std::to_string(makes.size() - 1 - i) +
                  "\npop.v.v global.$qs_stack[]\n" + Call("ds_queue_dequeue", {Var("RQ")}) + at +
                  "pop.v.v global.$qs_queue[]\n" + Call("ds_priority_delete_min", {Var("RP")}) + at +
                  "pop.v.v global.$qs_priority[]\n";
    }
    const auto element = [](const std::string& array) {
        return [array](size_t i) { return "push.i " + std::to_string(i) + "\npush.v global.$" + array + "[]\n"; };
    };
    WholeRows(t, "ds_list", [](size_t i) { return Call("ds_list_find_value", {Var("RL"), Number(i)}); });
    WholeRows(t, "ds_grid", [](size_t i) { return Call("ds_grid_get", {Var("RG"), Number(1), Number(i)}); });
    WholeRows(t, "ds_map", [](size_t i) { return Call("ds_map_find_value", {Var("RM"), Text("k" + std::to_string(i))}); });
    WholeRows(t, "ds_stack", element("qs_stack"));
    WholeRows(t, "ds_queue", element("qs_queue"));
    WholeRows(t, "ds_priority", element("qs_priority"));

    // Keys of every kind but NaN (which never equals itself) come back as
    // keys: -0 and 0 are two keys. A 64-bit integer and a real that converts
    // to the same double are one key, so only integers apart from the reals
    // are used.
    std::vector<Value> keys = Reals();
    for (const Value& v : Int64s())
        if (v.name == "int64 2^32" || v.name == "int64 -1" || v.name == "int64 2^53+1") keys.push_back(v);
    for (const Value& v : Texts()) keys.push_back(v);
    keys.push_back({"real 0", Number(0), ShownNumber(0)});
    t.code += Set("K", Call("ds_map_create", {}));
    size_t keyCount = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].name == "real NaN") continue;
        ++keyCount;
        t.code += Do("ds_map_add", {Var("K"), keys[i].make, Number(i)});
    }
    t.code += readBack("map", "K", "RK", {});
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name != "real NaN")
            t.AddDescribed("ds_map key/" + keys[i].name, Call("ds_map_find_value", {Var("RK"), keys[i].make}),
                           ShownNumber(i));
    t.Add("ds_map key/count", Str(Call("ds_map_size", {Var("RK")})), std::to_string(keyCount));

    // A nested list or map marked as such is written as its kind word and
    // reads back undefined (documented), in a list and in a map alike.
    t.code += Set("NL", Call("ds_list_create", {})) + Set("NM", Call("ds_map_create", {})) +
              Do("ds_list_add", {Var("NL"), Call("ds_list_create", {})}) + Do("ds_list_mark_as_list", {Var("NL"), Number(0)}) +
              Do("ds_map_add_map", {Var("NM"), Text("m"), Call("ds_map_create", {})}) +
              readBack("list", "NL", "RNL", {}) + readBack("map", "NM", "RNM", {});
    t.AddDescribed("ds_list/marked list (documented: undefined)", Call("ds_list_find_value", {Var("RNL"), Number(0)}), "u");
    t.AddDescribed("ds_map/marked map (documented: undefined)", Call("ds_map_find_value", {Var("RNM"), Text("m")}), "u");
    // The shown forms of a boolean and of the pointer, outside every road.
    t.AddDescribed("direct/bool", kTrue, kBoolShown);
    t.Add("direct/pointer", Str(Var("qs_ptr") + kPtr + "set.v.v eq\nconv.b.v\n"), "1");
    RunRows(t.code, t);
}

// Structures grown past many growth steps and shrunk to three values write
// the texts an earlier runner wrote and read back whole; empty structures
// too; texts an earlier runner wrote (the older magic numbers) read back.
TEST(RunValueRoads, GrownShrunkAndEmptyStructuresWriteTheirEarlierTexts)
{
    Table t;
    const auto fill = [](const std::string& counter, const std::string& body) { return For(counter, 0, Number(100), body); };
    t.code += Set("L", Call("ds_list_create", {})) + Set("S", Call("ds_stack_create", {})) +
              Set("Q", Call("ds_queue_create", {})) + Set("P", Call("ds_priority_create", {})) +
              Set("M", Call("ds_map_create", {})) + Set("G", Call("ds_grid_create", {Number(50), Number(50)})) +
              fill("i", Do("ds_list_add", {Var("L"), Var("i")}) + Do("ds_stack_push", {Var("S"), Var("i")}) +
                            Do("ds_queue_enqueue", {Var("Q"), Var("i")}) +
                            Do("ds_priority_add", {Var("P"), Var("i"), Var("i")}) +
                            Do("ds_map_add", {Var("M"), Var("i"), Var("i")})) +
              For("i", 0, Number(97), Do("ds_list_delete", {Var("L"), Number(0)}) + Do("ds_stack_pop", {Var("S")}) +
                                          Do("ds_queue_dequeue", {Var("Q")}) + Do("ds_priority_delete_min", {Var("P")}) +
                                          Do("ds_map_delete", {Var("M"), Var("i")})) +
              Do("ds_grid_set", {Var("G"), Number(1), Number(1), Text("g")}) +
              Do("ds_grid_resize", {Var("G"), Number(2), Number(2)});
    // The list and stack texts hold their three values only; the queue's
    // holds its 112 slots (grown 16 at a time) with tail 7 and head 4 after
    // its compactions at heads 51, 25 and 17.
    const std::string real = "00000000";
    const auto realHex = [&](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return real + Hex32(static_cast<uint32_t>(bits)) + Hex32(static_cast<uint32_t>(bits >> 32));
    };
    const std::string three = realHex(97) + realHex(98) + realHex(99);
    t.Add("grown list text", Call("ds_list_write", {Var("L")}), Hex32(302) + Hex32(3) + three);
    t.Add("grown stack text", Call("ds_stack_write", {Var("S")}), Hex32(102) + Hex32(3) + realHex(0) + realHex(1) + realHex(2));
    t.Add("grown queue text header", Call("string_copy", {Call("ds_queue_write", {Var("Q")}), Number(1), Number(32)}),
          Hex32(202) + Hex32(7) + Hex32(4) + Hex32(112));
    t.Add("grown queue text length", Str(Call("string_length", {Call("ds_queue_write", {Var("Q")})})),
          std::to_string(32 + 112 * 24));
    // The priority queue's last entry fills each place the least one leaves.
    const std::string left = realHex(99) + realHex(98) + realHex(97);
    t.Add("grown priority text", Call("ds_priority_write", {Var("P")}), Hex32(502) + Hex32(3) + left + left);
    t.Add("shrunk grid text", Call("ds_grid_write", {Var("G")}),
          Hex32(602) + Hex32(2) + Hex32(2) + realHex(0) + realHex(0) + realHex(0) + Hex32(1) + Hex32(1) + "67");
    // Read back into structures that held something.
    t.code += Set("RL", Call("ds_list_create", {})) + Do("ds_list_add", {Var("RL"), Text("old")}) +
              Do("ds_list_read", {Var("RL"), Call("ds_list_write", {Var("L")})}) +
              Set("RQ", Call("ds_queue_create", {})) + Do("ds_queue_enqueue", {Var("RQ"), Text("old")}) +
              Do("ds_queue_read", {Var("RQ"), Call("ds_queue_write", {Var("Q")})}) +
              Set("RS", Call("ds_stack_create", {})) + Do("ds_stack_read", {Var("RS"), Call("ds_stack_write", {Var("S")})}) +
              Set("RP", Call("ds_priority_create", {})) +
              Do("ds_priority_read", {Var("RP"), Call("ds_priority_write", {Var("P")})}) +
              Set("RM", Call("ds_map_create", {})) + Do("ds_map_read", {Var("RM"), Call("ds_map_write", {Var("M")})}) +
              Set("RG", Call("ds_grid_create", {Number(9), Number(9)})) +
              Do("ds_grid_read", {Var("RG"), Call("ds_grid_write", {Var("G")})});
    const auto three3 = [](const std::string& a, const std::string& b, const std::string& c) {
        return Cat({Str(a), Text(","), Str(b), Text(","), Str(c)});
    };
    t.Add("grown list read", three3(Call("ds_list_size", {Var("RL")}), Call("ds_list_find_value", {Var("RL"), Number(0)}),
                                    Call("ds_list_find_value", {Var("RL"), Number(2)})),
          "3,97,99");
    t.Add("grown queue read", three3(Call("ds_queue_size", {Var("RQ")}), Call("ds_queue_dequeue", {Var("RQ")}),
                                     Call("ds_queue_tail", {Var("RQ")})),
          "3,97,99");
    t.Add("grown stack read", three3(Call("ds_stack_size", {Var("RS")}), Call("ds_stack_pop", {Var("RS")}),
                                     Call("ds_stack_pop", {Var("RS")})),
          "3,2,1");
    t.Add("grown priority read", three3(Call("ds_priority_size", {Var("RP")}), Call("ds_priority_delete_max", {Var("RP")}),
                                        Call("ds_priority_delete_min", {Var("RP")})),
          "3,99,97");
    t.Add("grown map read", three3(Call("ds_map_size", {Var("RM")}), Call("ds_map_find_value", {Var("RM"), Number(97)}),
                                   Call("ds_map_find_value", {Var("RM"), Number(99)})),
          "3,97,99");
    t.Add("shrunk grid read", three3(Call("ds_grid_width", {Var("RG")}), Call("ds_grid_height", {Var("RG")}),
                                     Call("ds_grid_get", {Var("RG"), Number(1), Number(1)})),
          "2,2,g");

    // Empty structures: their texts, and reading them empties a structure.
    const struct {
        const char* kind;
        std::string text;
        std::string size;  // code giving the size of global.E after the read
    } empties[] = {
        {"list", Hex32(302) + Hex32(0), Call("ds_list_size", {Var("E")})},
        {"stack", Hex32(102) + Hex32(0), Call("ds_stack_size", {Var("E")})},
        {"queue", Hex32(202) + Hex32(0) + Hex32(0) + Hex32(0), Call("ds_queue_size", {Var("E")})},
        {"priority", Hex32(502) + Hex32(0), Call("ds_priority_size", {Var("E")})},
        {"map", Hex32(402) + Hex32(0), Call("ds_map_size", {Var("E")})},
    };
    for (const auto& e : empties) {
        const std::string k = e.kind;
        const std::string add = k == "list"    ? Do("ds_list_add", {Var("E"), Number(1)})
                                : k == "stack" ? Do("ds_stack_push", {Var("E"), Number(1)})
                                : k == "queue" ? Do("ds_queue_enqueue", {Var("E"), Number(1)})
                                : k == "map"   ? Do("ds_map_add", {Var("E"), Number(1), Number(1)})
                                               : Do("ds_priority_add", {Var("E"), Number(1), Number(1)});
        t.code += Set("E", Call("ds_" + k + "_create", {}));
        t.Add("empty " + k + " text", Call("ds_" + k + "_write", {Var("E")}), e.text);
        t.code += add + Do("ds_" + k + "_read", {Var("E"), Call("ds_" + k + "_write", {Call("ds_" + k + "_create", {})})});
        t.Add("empty " + k + " read", Str(e.size), "0");
    }

    // Texts of the earlier format: list 301 and stack 101 hold reals and
    // texts; a map 401 text reads as the current one.
    const std::string one = real + realHex(1).substr(8), a = Hex32(1) + Hex32(1) + "61";
    t.code += Set("OL", Call("ds_list_create", {})) +
              Do("ds_list_read", {Var("OL"), Text(Hex32(301) + Hex32(2) + one + a)}) +
              Set("OS", Call("ds_stack_create", {})) +
              Do("ds_stack_read", {Var("OS"), Text(Hex32(101) + Hex32(2) + one + a)}) +
              Set("OM", Call("ds_map_create", {})) + Do("ds_map_read", {Var("OM"), Text(Hex32(401) + Hex32(1) + a + one)});
    t.Add("earlier list text", three3(Call("ds_list_size", {Var("OL")}), Call("ds_list_find_value", {Var("OL"), Number(0)}),
                                      Call("ds_list_find_value", {Var("OL"), Number(1)})),
          "2,1,a");
    t.Add("earlier stack text", three3(Call("ds_stack_size", {Var("OS")}), Call("ds_stack_pop", {Var("OS")}),
                                       Call("ds_stack_pop", {Var("OS")})),
          "2,a,1");
    t.Add("earlier map text", Cat({Str(Call("ds_map_size", {Var("OM")})), Text(","),
                                   Str(Call("ds_map_find_value", {Var("OM"), Text("a")}))}),
          "1,1");
    RunRows(t.code, t);
}

// A text of another kind (or none) leaves a structure as it was, a map
// empty; a text of the kind whose counts its bytes cannot hold empties the
// structure (a read empties it before the counts), where the missing
// values would read as 0: a count near 2^31 must not take gigabytes. So
// does a text whose last string is cut short. The game goes on to its next
// row.
TEST(RunValueRoads, DamagedDataStructureTextsAreRefused)
{
    Table t;
    const std::string big = Hex32(0x7FFFFFFF), minus = Hex32(0xFFFFFFFF);
    const struct Case {
        std::string name, text, shown = "0 undefined";
    } lists[] = {{"not hex", "ZZ!?2E01", "1 kept"},
                 {"count past the text", Hex32(302) + big},
                 {"negative count", Hex32(302) + minus},
                 {"text length past the text", Hex32(302) + Hex32(1) + Hex32(1) + big + "61"},
                 {"array rows past the text", Hex32(302) + Hex32(1) + Hex32(2) + big},
                 {"array row past the text", Hex32(302) + Hex32(1) + Hex32(2) + Hex32(1) + big},
                 {"odd length", Hex32(302) + Hex32(1) + "000"}};
    for (const Case& c : lists) {
        t.code += Set("D", Call("ds_list_create", {})) + Do("ds_list_add", {Var("D"), Text("kept")}) +
                  Do("ds_list_read", {Var("D"), Text(c.text)});
        t.Add("ds_list/" + c.name,
              Cat({Str(Call("ds_list_size", {Var("D")})), Text(" "), Str(Call("ds_list_find_value", {Var("D"), Number(0)}))}),
              c.shown);
    }
    const struct Other {
        std::string kind, text, shown;
    } others[] = {
        {"stack", Hex32(302) + Hex32(0), "1 kept"},  // a list's text
        {"stack", Hex32(102) + big, "0 undefined"},
        {"stack", Hex32(102) + minus, "0 undefined"},
        {"queue", Hex32(202) + Hex32(5) + Hex32(0) + Hex32(2), "0 undefined"},  // tail past the slots
        {"queue", Hex32(202) + Hex32(1) + Hex32(2) + Hex32(2), "0 undefined"},  // head past tail
        {"queue", Hex32(202) + minus + minus + minus, "0 undefined"},
        {"queue", Hex32(202) + Hex32(0) + Hex32(0) + big, "0 undefined"},
        {"priority", Hex32(502) + big, "0 undefined"},
        {"priority", Hex32(502) + minus, "0 undefined"},
        {"map", Hex32(402) + big, "0 u"},
        {"map", Hex32(402) + minus, "0 u"},
        {"map", "ZZ!?", "0 u"},
        {"grid", Hex32(502) + Hex32(0), "1 kept"},  // a priority queue's text
        {"grid", Hex32(602) + Hex32(0xFFFF) + Hex32(0xFFFF), "0 undefined"},
        {"grid", Hex32(602) + minus + Hex32(2), "0 undefined"},
        {"grid", Hex32(602) + Hex32(0x10000) + Hex32(0x10000), "0 undefined"},  // 2^32 cells
    };
    int n = 0;
    for (const Other& o : others) {
        const std::string d = Var("D");
        std::string make, shown;
        if (o.kind == "stack")
            make = Do("ds_stack_push", {d, Text("kept")}),
            shown = Cat({Str(Call("ds_stack_size", {d})), Text(" "), Str(Call("ds_stack_top", {d}))});
        if (o.kind == "queue")
            make = Do("ds_queue_enqueue", {d, Text("kept")}),
            shown = Cat({Str(Call("ds_queue_size", {d})), Text(" "), Str(Call("ds_queue_head", {d}))});
        if (o.kind == "priority")
            make = Do("ds_priority_add", {d, Text("kept"), Number(1)}),
            shown = Cat({Str(Call("ds_priority_size", {d})), Text(" "), Str(Call("ds_priority_find_max", {d}))});
        if (o.kind == "map")
            make = Do("ds_map_add", {d, Text("k"), Text("kept")}),
            shown = Cat({Str(Call("ds_map_size", {d})), Text(" "), Call("describe", {Call("ds_map_find_value", {d, Text("k")})})});
        if (o.kind == "grid")
            make = Do("ds_grid_set", {d, Number(0), Number(0), Text("kept")}),
            shown = Cat({Str(Call("ds_grid_width", {d})), Text(" "), Str(Call("ds_grid_get", {d, Number(0), Number(0)}))});
        const std::vector<std::string> create =
            o.kind == "grid" ? std::vector<std::string>{Number(1), Number(1)} : std::vector<std::string>{};
        t.code += Set("D", Call("ds_" + o.kind + "_create", create)) + make +
                  Do("ds_" + o.kind + "_read", {d, Text(o.text)});
        t.Add("ds_" + o.kind + "/damaged " + std::to_string(++n), shown, o.shown);
    }
    RunRows(t.code, t);
}

// ---------------------------------------------------------------- JSON and the secure save

TEST(RunValueRoads, JsonAndSecureSavesKeepWhatJsonHolds)
{
    Table t;
    // One map of every value, with nesting five deep and empty nested
    // structures: { deep: [ { deep: [ { deep: "bottom" } ] } ], el: [], em: {} }.
    std::vector<Value> values;
    for (const auto& [name, v] : kReals) {
        char text[400];
        std::snprintf(text, sizeof text, "%f", v);
        const double back = std::isfinite(v) ? std::strtod(text, nullptr) : v;
        const bool cut = std::isfinite(v) && std::memcmp(&back, &v, 8) != 0;
        values.push_back({"real " + name + (cut ? " (documented: six decimals)" : ""), Number(v), ShownNumber(back)});
    }
    for (const auto& [name, v] : kInt64s) {
        const bool doubleHolds = v > -(int64_t{1} << 53) && v < (int64_t{1} << 53);
        values.push_back({"int64 " + name + (doubleHolds ? " (documented: a number)" : ""), Int64(v),
                          doubleHolds ? ShownNumber(static_cast<double>(v)) : ShownInt64(v)});
    }
    for (const Value& v : Texts()) values.push_back(v);
    values.push_back({"bool (documented: 1)", kTrue, ShownNumber(1)});
    t.code += Set("M", Call("ds_map_create", {}));
    for (size_t i = 0; i < values.size(); ++i)
        t.code += Do("ds_map_add", {Var("M"), Text("k" + std::to_string(i)), values[i].make});
    t.code += Set("N1", Call("ds_map_create", {})) + Set("N2", Call("ds_list_create", {})) +
              Set("N3", Call("ds_map_create", {})) + Set("N4", Call("ds_list_create", {})) +
              Set("N5", Call("ds_map_create", {})) + Do("ds_map_add", {Var("N5"), Text("deep"), Text("bottom")}) +
              Do("ds_list_add", {Var("N4"), Var("N5")}) + Do("ds_list_mark_as_map", {Var("N4"), Number(0)}) +
              Do("ds_map_add_list", {Var("N3"), Text("deep"), Var("N4")}) + Do("ds_list_add", {Var("N2"), Var("N3")}) +
              Do("ds_list_mark_as_map", {Var("N2"), Number(0)}) + Do("ds_map_add_list", {Var("N1"), Text("deep"), Var("N2")}) +
              Do("ds_map_add_map", {Var("M"), Text("nest"), Var("N1")}) +
              Do("ds_map_add_list", {Var("M"), Text("el"), Call("ds_list_create", {})}) +
              Do("ds_map_add_map", {Var("M"), Text("em"), Call("ds_map_create", {})}) +
              Do("ds_map_add", {Var("M"), Text("2d"), Var("qs_2d")}) +
              Do("ds_map_add", {Var("M"), Text("none"), Var("qs_none")}) +
              Do("ds_map_add", {Var("M"), Text("undefined"), kUndefined});
    // The three roads: json_encode, the secure save to a file, to a buffer.
    t.code += Set("J", Call("json_decode", {Call("json_encode", {Var("M")})})) +
              Do("ds_map_secure_save", {Var("M"), Text("secure.dat")}) +
              Set("F", Call("ds_map_secure_load", {Text("secure.dat")})) +
              Set("SB", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
              Do("ds_map_secure_save_buffer", {Var("M"), Var("SB")}) + Do("buffer_seek", {Var("SB"), Number(0), Number(0)}) +
              Set("B", Call("ds_map_secure_load_buffer", {Var("SB")}));
    for (const char* road : {"J", "F", "B"}) {
        const std::string name = road[0] == 'J' ? "json" : road[0] == 'F' ? "secure file" : "secure buffer";
        const std::string m = Var(road);
        for (size_t i = 0; i < values.size(); ++i)
            t.AddDescribed(name + "/" + values[i].name, Call("ds_map_find_value", {m, Text("k" + std::to_string(i))}),
                           values[i].shown);
        std::string deep = Call("ds_map_find_value", {m, Text("nest")});
        for (int level = 0; level < 2; ++level)
            deep = Call("ds_list_find_value", {Call("ds_map_find_value", {deep, Text("deep")}), Number(0)});
        t.AddDescribed(name + "/five levels deep", Call("ds_map_find_value", {deep, Text("deep")}), ShownText("bottom"));
        t.Add(name + "/empty list and map", Cat({Str(Call("ds_list_size", {Call("ds_map_find_value", {m, Text("el")})})),
                                                 Text(" "), Str(Call("ds_map_size", {Call("ds_map_find_value", {m, Text("em")})}))}),
              "0 0");
        const std::string flat = Call("ds_map_find_value", {m, Text("2d")});
        t.Add(name + "/2D array (documented: a list of its rows' elements)",
              Cat({Str(Call("ds_list_size", {flat})), Text(" "), Str(Call("ds_list_find_value", {flat, Number(1)})), Text(" "),
                   Str(Call("ds_list_find_value", {flat, Number(2)})), Text(" "),
                   Str(Call("ds_list_find_value", {flat, Number(3)}))}),
              "4 x 1099511627776 y");
        t.Add(name + "/empty array (documented: an empty list)",
              Str(Call("ds_list_size", {Call("ds_map_find_value", {m, Text("none")})})), "0");
        t.Add(name + "/undefined (documented: an empty map)",
              Str(Call("ds_map_size", {Call("ds_map_find_value", {m, Text("undefined")})})), "0");
        t.Add(name + "/size", Str(Call("ds_map_size", {m})), std::to_string(values.size() + 6));
    }
    // A secure save whose header or body was changed, cut or is missing
    // loads as -1.
    t.code += Set("R", Call("buffer_load", {Text("secure.dat")})) +
              Do("buffer_poke", {Var("R"), Number(0), Number(1), Number('z')}) +
              Do("buffer_save", {Var("R"), Text("header.dat")}) + Set("R", Call("buffer_load", {Text("secure.dat")})) +
              Do("buffer_save_ext", {Var("R"), Text("cut.dat"), Number(0), Number(100)}) +
              Do("buffer_poke", {Var("R"), Number(90), Number(1), Number('!')}) + Do("buffer_save", {Var("R"), Text("body.dat")}) +
              Do("buffer_save_ext", {Var("R"), Text("short.dat"), Number(0), Number(40)});
    for (const char* file : {"header.dat", "cut.dat", "body.dat", "short.dat", "missing.dat"})
        t.Add(std::string("secure load/damaged ") + file, Str(Call("ds_map_secure_load", {Text(file)})), "-1");

    // JSON that other programs write is read by the JSON library's lenient
    // grammar: trailing commas, comments between tokens and single quotes
    // read, and a second document after the first is not looked at. A text
    // that neither begins with { and ends with } nor reads once wrapped as
    // a text (a comment after the close, a text cut short) is refused (-1),
    // and so is one nested past 256 levels; 200 levels read.
    const std::string deep300 = "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}";
    const std::string deep200 = "{\"a\":" + std::string(200, '[') + "\"b\"" + std::string(200, ']') + "}";
    const auto member = [](const std::string& text) {
        return Call("ds_map_find_value", {Call("json_decode", {Bytes(text)}), Text("a")});
    };
    t.Add("json_decode reads/trailing comma in an object", Str(member("{\"a\":1,}")), "1");
    t.Add("json_decode reads/trailing comma in an array", Str(Call("ds_list_size", {member("{\"a\":[1,2,]}")})), "2");
    t.Add("json_decode reads/block comment", Str(member("{\"a\":/* note */1}")), "1");
    t.Add("json_decode reads/single quotes", Str(member("{\"a\":'x'}")), "x");
    t.Add("json_decode reads/the first of two documents",
          Str(Call("ds_map_size", {Call("json_decode", {Bytes("{\"a\":1}{\"b\":2}")})})), "1");
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"line comment after the close", "{\"a\":1} // note"},
        {"comment line before the open", "// note\n{\"a\":1}"},
        {"no end", "{\"a\":\"b"},
        {"301 levels", deep300}};
    for (const auto& [name, text] : refused)
        t.Add("json_decode refuses/" + name, Str(Call("json_decode", {Bytes(text)})), "-1");
    std::string down = Call("ds_map_find_value", {Call("json_decode", {Bytes(deep200)}), Text("a")});
    t.code += Set("DL", down);
    t.Add("json_decode/200 levels", Str(Call("ds_list_size", {Var("DL")})), "1");
    RunRows(t.code, t);
}

// ---------------------------------------------------------------- buffers

TEST(RunValueRoads, BuffersKeepEveryValueOfTheirTypesThroughFilesAndBase64)
{
    struct Item {
        std::string name;
        int type;
        std::string make, shown;
    };
    std::vector<Item> items;
    const struct {
        int type;
        double v;
    } limits[] = {{1, 255}, {1, 0}, {2, -128}, {2, 127}, {3, 65535}, {4, -32768}, {4, 32767},
                  {5, 4294967295.0}, {5, 2147483648.0}, {6, -2147483648.0}, {6, 2147483647.0},
                  {8, 16777216.0}, {8, std::numeric_limits<float>::max()}, {8, -0.0}, {8, kInf}, {8, -kInf},
                  {8, std::numeric_limits<float>::denorm_min()}, {10, 1}, {10, 0}};
    for (const auto& l : limits) {
        char name[64];
        std::snprintf(name, sizeof name, "type %d %.9g", l.type, l.v);
        items.push_back({name, l.type, Number(l.v), ShownNumber(l.v)});
    }
    items.push_back({"type 8 NaN", 8, Number(std::numeric_limits<double>::quiet_NaN()), kNaN});
    for (const Value& v : Reals()) items.push_back({"f64 " + v.name, 9, v.make, v.shown});
    for (const Value& v : Int64s()) items.push_back({"u64 " + v.name, 12, v.make, v.shown});
    for (const Value& v : Texts()) {
        items.push_back({"string " + v.name, 11, v.make, v.shown});
        items.push_back({"text " + v.name, 13, v.make, v.shown});
    }
    // A text is written without a NUL and read up to the next NUL, past
    // which the read goes on: each one is followed by a byte 0 of its own.
    // An aligned buffer would put that byte on the next grid point, where
    // the read does not look for it: texts go into packed buffers only.
    Table t;
    const auto writeAll = [&](const std::string& b, bool texts) {
        std::string code;
        for (const Item& item : items) {
            if (item.type == 13 && !texts) continue;
            code += Do("buffer_write", {b, Number(item.type), item.make});
            if (item.type == 13) code += Do("buffer_write", {b, Number(1), Number(0)});
        }
        return code;
    };
    const auto readAll = [&](const std::string& road, const std::string& b, bool texts) {
        for (const Item& item : items)
            if (item.type != 13 || texts)
                t.AddDescribed(road + "/" + item.name, Call("buffer_read", {b, Number(item.type)}), item.shown);
    };
    t.code += Set("W", Call("buffer_create", {Number(8), Number(1), Number(1)})) + writeAll(Var("W"), true) +
              Do("buffer_save", {Var("W"), Text("all.bin")}) + Set("F", Call("buffer_load", {Text("all.bin")})) +
              Set("E", Call("buffer_base64_encode", {Var("W"), Number(0), Call("buffer_tell", {Var("W")})})) +
              Set("D", Call("buffer_base64_decode", {Var("E")})) +
              Set("X", Call("buffer_create", {Call("buffer_tell", {Var("W")}), Number(0), Number(1)})) +
              Do("buffer_base64_decode_ext", {Var("X"), Var("E"), Number(0)});
    readAll("buffer_save", Var("F"), true);
    readAll("base64", Var("D"), true);
    readAll("base64 into a fixed buffer", Var("X"), true);
    // Aligned to 8, a wrap buffer round its end.
    t.code += Set("A", Call("buffer_create", {Number(4096), Number(2), Number(8)})) +
              Do("buffer_seek", {Var("A"), Number(0), Number(4000)}) + writeAll(Var("A"), false) +
              Do("buffer_seek", {Var("A"), Number(0), Number(4000)});
    readAll("wrap aligned", Var("A"), false);
    RunRows(t.code, t);
}

// ---------------------------------------------------------------- saved games

TEST(RunValueRoads, SavedGamesKeepEveryValueHeldInVariables)
{
    Table t;
    const std::vector<std::string> makes = WholeMakes();
    std::string save, change;
    for (size_t i = 0; i < makes.size(); ++i) {
        const std::string n = std::to_string(i);
        save += Set("v" + n, makes[i]) + makes[i] + "pop.v.v self.$iv" + n + "\n";
        change += Set("v" + n, Number(-1)) + Number(-1) + "pop.v.v self.$iv" + n + "\n";
    }
    // A list held in a variable: its handle comes back, and the list with it.
    save += Set("list", Call("ds_list_create", {})) + Do("ds_list_add", {Var("list"), Text("in the list")});
    WholeRows(t, "game_save global", [](size_t i) { return Var("v" + std::to_string(i)); }, false);
    WholeRows(t, "game_save instance", [](size_t i) { return "push.v self.$iv" + std::to_string(i) + "\n"; }, false);
    t.AddDescribed("game_save/list held in a variable", Call("ds_list_find_value", {Var("list"), Number(0)}),
                   ShownText("in the list"));
    const std::string stage = Call("buffer_peek", {Var("qs_keep"), Number(0), Number(1)});
    const auto at = [&](int n, const std::string& code) {
        const std::string label = "stage" + std::to_string(n);
        return stage + Number(n) + "set.v.v eq\nbf " + label + "\n" + code + label + ":\n";
    };
    const std::string step =
        Do("buffer_poke", {Var("qs_keep"), Number(0), Number(1), stage + Number(1) + "add.v.v\n"}) +
        at(1, save + Do("game_save", {Text("values.sav")}) + change + Do("game_load", {Text("values.sav")})) +
        at(2, t.code + Do("game_end", {}));
    t.code.clear();
    RunRows(Set("qs_keep", Call("buffer_create", {Number(1), Number(0), Number(1)})), t, step);
}

}  // namespace

}  // namespace QS_FILE_ID
