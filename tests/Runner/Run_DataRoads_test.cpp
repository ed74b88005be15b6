// Every road by which a game keeps its data, against every kind of value it
// may hold, as game files run by quillstep_plain. A row is one value written
// out by one road and read back, shown whole: a number by its eight bytes
// (so -0, the infinities and numbers past 32 bits show exactly; any NaN
// shows as NaN), a text by the base64 of its bytes, an array element by
// element, a 64-bit integer by its kind and digits. Where a road cannot hold
// a kind, its row expects the road's documented form (the README names it).
// Each game prints one line per row; the test compares them all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/ObjectCode.h"
#include "support/TempFolder.h"
#include "support/ValueRows.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
using namespace valuerows;

const std::string kEscapes = "q\"b\\c/d\te\nf\rg\x01h\x1f";
const std::string kWide = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // 2-, 3- and 4-byte characters
const double kThird = 1.0 / 3.0;

Value Num(const std::string& name, double v) { return {name, Number(v), ShownNumber(v)}; }
Value Txt(const std::string& name, const std::string& bytes) { return {name, Bytes(bytes), ShownText(bytes)}; }

// Numbers a road may keep.
struct NumberValue {
    std::string name;
    double v;
};
const std::vector<NumberValue> kNumbers = {{"3e9", 3e9},
                                           {"4294967296", 4294967296.0},
                                           {"-2147483649", -2147483649.0},
                                           {"2^53", 9007199254740992.0},
                                           {"-0", -0.0},
                                           {"third", kThird},
                                           {"NaN", std::numeric_limits<double>::quiet_NaN()},
                                           {"inf", std::numeric_limits<double>::infinity()},
                                           {"-inf", -std::numeric_limits<double>::infinity()}};
std::vector<Value> Numbers()
{
    std::vector<Value> all;
    for (const NumberValue& n : kNumbers) all.push_back(Num(n.name, n.v));
    return all;
}
std::vector<Value> Texts()
{
    return {Txt("escapes", kEscapes), Txt("wide", kWide), Txt("empty", ""), Txt("marks", "#;=[x] 'y' ")};
}
std::vector<Value> Others()
{
    return {{"int64", Int64(9007199254740993), ShownInt64(9007199254740993)},
            {"-int64", Int64(-9007199254740993), ShownInt64(-9007199254740993)},
            {"undefined", kUndefined, "u"},
            {"array", Var("qs_arr"), kArrayShown}};
}
std::vector<Value> AllValues()
{
    std::vector<Value> all = Numbers();
    for (const Value& v : Texts()) all.push_back(v);
    for (const Value& v : Others()) all.push_back(v);
    return all;
}

// Names that come from data.
const std::vector<std::string> kNames = {"", "01", "[[Class]]", "for", "x", "prototype", kWide, kEscapes};
std::string NameTag(size_t i) { return "name" + std::to_string(i); }

// ---------------------------------------------------------------- roads

// ds_*_write then ds_*_read into a new structure of the kind.
void DataStructureTexts(Table& t)
{
    const std::vector<Value> values = AllValues();
    // List: every value in order.
    t.code += Set("L", Call("ds_list_create", {}));
    for (const Value& v : values) t.code += Do("ds_list_add", {Var("L"), v.make});
    t.code += Set("R", Call("ds_list_create", {})) +
              Do("ds_list_read", {Var("R"), Call("ds_list_write", {Var("L")})});
    for (size_t i = 0; i < values.size(); ++i)
        t.AddDescribed("ds_list/" + values[i].name, Call("ds_list_find_value", {Var("R"), Number(i)}),
                       values[i].shown);
    // A marked nested map writes only its kind word and reads back undefined.
    t.code += Set("L", Call("ds_list_create", {})) +
              Do("ds_list_add", {Var("L"), Call("ds_map_create", {})}) +
              Do("ds_list_mark_as_map", {Var("L"), Number(0)}) + Set("R", Call("ds_list_create", {})) +
              Do("ds_list_read", {Var("R"), Call("ds_list_write", {Var("L")})});
    t.AddDescribed("ds_list/marked map (documented: undefined)", Call("ds_list_find_value", {Var("R"), Number(0)}),
                   "u");

    // Map: every value under its name, and a number under every name from data.
    t.code += Set("M", Call("ds_map_create", {}));
    for (const Value& v : values) t.code += Do("ds_map_add", {Var("M"), Text("k_" + v.name), v.make});
    for (size_t i = 0; i < kNames.size(); ++i)
        t.code += Do("ds_map_add", {Var("M"), Bytes(kNames[i]), Number(static_cast<double>(i + 1))});
    t.code += Set("R", Call("ds_map_create", {})) + Do("ds_map_read", {Var("R"), Call("ds_map_write", {Var("M")})});
    for (const Value& v : values)
        t.AddDescribed("ds_map/" + v.name, Call("ds_map_find_value", {Var("R"), Text("k_" + v.name)}), v.shown);
    for (size_t i = 0; i < kNames.size(); ++i)
        t.AddDescribed("ds_map/key " + NameTag(i), Call("ds_map_find_value", {Var("R"), Bytes(kNames[i])}),
                       ShownNumber(static_cast<double>(i + 1)));
    t.AddDescribed("ds_map/size", Call("ds_map_size", {Var("R")}),
                   ShownNumber(static_cast<double>(values.size() + kNames.size())));

    // Grid: a column of values, read back cell by cell.
    t.code += Set("G", Call("ds_grid_create", {Number(2), Number(values.size())}));
    for (size_t i = 0; i < values.size(); ++i)
        t.code += Do("ds_grid_set", {Var("G"), Number(1), Number(i), values[i].make});
    t.code += Set("R", Call("ds_grid_create", {Number(1), Number(1)})) +
              Do("ds_grid_read", {Var("R"), Call("ds_grid_write", {Var("G")})});
    for (size_t i = 0; i < values.size(); ++i)
        t.AddDescribed("ds_grid/" + values[i].name, Call("ds_grid_get", {Var("R"), Number(1), Number(i)}),
                       values[i].shown);

    // Stack, queue (one value taken before the write) and priority queue.
    t.code += Set("S", Call("ds_stack_create", {})) + Set("Q", Call("ds_queue_create", {})) +
              Set("P", Call("ds_priority_create", {})) + Do("ds_queue_enqueue", {Var("Q"), Text("taken")}) +
              Do("ds_queue_dequeue", {Var("Q")});
    for (size_t i = 0; i < values.size(); ++i)
        t.code += Do("ds_stack_push", {Var("S"), values[i].make}) + Do("ds_queue_enqueue", {Var("Q"), values[i].make}) +
                  Do("ds_priority_add", {Var("P"), values[i].make, Number(i)});
    t.code += Set("RS", Call("ds_stack_create", {})) + Do("ds_stack_read", {Var("RS"), Call("ds_stack_write", {Var("S")})}) +
              Set("RQ", Call("ds_queue_create", {})) + Do("ds_queue_read", {Var("RQ"), Call("ds_queue_write", {Var("Q")})}) +
              Set("RP", Call("ds_priority_create", {})) +
              Do("ds_priority_read", {Var("RP"), Call("ds_priority_write", {Var("P")})});
    for (size_t i = 0; i < values.size(); ++i) {
        t.AddDescribed("ds_stack/" + values[values.size() - 1 - i].name, Call("ds_stack_pop", {Var("RS")}),
                       values[values.size() - 1 - i].shown);
        t.AddDescribed("ds_queue/" + values[i].name, Call("ds_queue_dequeue", {Var("RQ")}), values[i].shown);
        t.AddDescribed("ds_priority/" + values[i].name, Call("ds_priority_delete_min", {Var("RP")}), values[i].shown);
    }
}

// json_encode then json_decode of a map holding every value a JSON text
// keeps, nested maps and lists, and names from data.
void JsonOfMaps(Table& t)
{
    std::vector<Value> kept;
    for (const NumberValue& n : kNumbers)
        if (std::isfinite(n.v)) kept.push_back(Num(n.name, n.v));
    for (const Value& v : Texts()) kept.push_back(v);
    t.code += Set("M", Call("ds_map_create", {}));
    for (const Value& v : kept) t.code += Do("ds_map_add", {Var("M"), Text("k_" + v.name), v.make});
    for (size_t i = 0; i < kNames.size(); ++i)
        t.code += Do("ds_map_add", {Var("M"), Bytes(kNames[i]), Number(static_cast<double>(i + 1))});
    // nest: { list: [ { deep: "yes" }, [ 1, 2 ] ] }
    t.code += Set("N", Call("ds_map_create", {})) + Set("NL", Call("ds_list_create", {})) +
              Set("NM", Call("ds_map_create", {})) + Set("NN", Call("ds_list_create", {})) +
              Do("ds_map_add", {Var("NM"), Text("deep"), Text("yes")}) + Do("ds_list_add", {Var("NN"), Number(1)}) +
              Do("ds_list_add", {Var("NN"), Number(2)}) + Do("ds_list_add", {Var("NL"), Var("NM")}) +
              Do("ds_list_mark_as_map", {Var("NL"), Number(0)}) + Do("ds_list_add", {Var("NL"), Var("NN")}) +
              Do("ds_list_mark_as_list", {Var("NL"), Number(1)}) + Do("ds_map_add_list", {Var("N"), Text("list"), Var("NL")}) +
              Do("ds_map_add_map", {Var("M"), Text("nest"), Var("N")}) +
              Do("ds_map_add", {Var("M"), Text("k_int64"), Int64(3000000001)}) +
              Do("ds_map_add", {Var("M"), Text("k_int64 past 2^53"), Int64(9007199254740993)}) +
              Do("ds_map_add", {Var("M"), Text("k_array"), Var("qs_arr")}) +
              Do("ds_map_add", {Var("M"), Text("k_undefined"), kUndefined}) +
              Set("D", Call("json_decode", {Call("json_encode", {Var("M")})}));
    for (const Value& v : kept) {
        // A double is written with six decimals.
        const std::string expected = v.name == "third" ? ShownNumber(0.333333) : v.shown;
        t.AddDescribed("json_encode/" + v.name + (v.name == "third" ? " (documented: six decimals)" : ""),
                       Call("ds_map_find_value", {Var("D"), Text("k_" + v.name)}), expected);
    }
    for (size_t i = 0; i < kNames.size(); ++i)
        t.AddDescribed("json_encode/key " + NameTag(i), Call("ds_map_find_value", {Var("D"), Bytes(kNames[i])}),
                       ShownNumber(static_cast<double>(i + 1)));
    const std::string nest = Call("ds_map_find_value", {Call("ds_map_find_value", {Var("D"), Text("nest")}), Text("list")});
    t.AddDescribed("json_encode/map in list in map",
                   Call("ds_map_find_value", {Call("ds_list_find_value", {nest, Number(0)}), Text("deep")}),
                   ShownText("yes"));
    t.AddDescribed("json_encode/list in list",
                   Call("ds_list_find_value", {Call("ds_list_find_value", {nest, Number(1)}), Number(1)}),
                   ShownNumber(2));
    t.Add("json_encode/int64 3000000001", Str(Call("ds_map_find_value", {Var("D"), Text("k_int64")})), "3000000001");
    t.Add("json_encode/int64 past 2^53", Str(Call("ds_map_find_value", {Var("D"), Text("k_int64 past 2^53")})),
          "9007199254740993");
    // An engine array is written as a JSON array, read back as a list.
    const std::string array = Call("ds_map_find_value", {Var("D"), Text("k_array")});
    t.AddDescribed("json_encode/array (documented: a list) [0][1]",
                   Call("ds_list_find_value", {Call("ds_list_find_value", {array, Number(0)}), Number(1)}),
                   ShownText("x"));
    t.AddDescribed("json_encode/array (documented: a list) [1]", Call("ds_list_find_value", {array, Number(1)}),
                   ShownNumber(3e9));
    // undefined is written as an empty object, read back as an empty map.
    const std::string undefinedMember = Call("ds_map_find_value", {Var("D"), Text("k_undefined")});
    t.Add("json_encode/undefined (documented: an empty map)",
          Cat({Str(Call("ds_exists", {undefinedMember, Number(1)})), Text(" "), Str(Call("ds_map_size", {undefinedMember}))}),
          "1 0");
    // NaN and the infinities, each in a map of its own.
    for (const NumberValue& n : kNumbers) {
        if (std::isfinite(n.v)) continue;
        t.code += Set("M", Call("ds_map_create", {})) + Do("ds_map_add", {Var("M"), Text("v"), Number(n.v)});
        t.AddDescribed("json_encode/" + n.name,
                       Call("ds_map_find_value", {Call("json_decode", {Call("json_encode", {Var("M")})}), Text("v")}),
                       ShownNumber(n.v));
    }
}

// buffer_save of each buffer kind, then buffer_load (a grow buffer) and
// buffer_load_ext into a new buffer of the same kind.
void Buffers(Table& t)
{
    struct Item {
        std::string name;
        int type;  // buffer_u64 12, buffer_f64 9, buffer_string 11, buffer_text 13, ...
        std::string make, shown;
    };
    std::vector<Item> items = {{"int64", 12, Int64(9007199254740993), ShownInt64(9007199254740993)},
                               {"-int64", 12, Int64(-9007199254740993), ShownInt64(-9007199254740993)}};
    // The narrower number types: u8, s8, u16, s16, u32, s32, f32 and bool.
    const struct {
        int type;
        double value;
    } narrow[] = {{1, 200}, {2, -100}, {3, 60000}, {4, -30000}, {5, 4e9}, {6, -2e9}, {8, 1.5}, {10, 1}};
    for (const auto& n : narrow)
        items.push_back({"type " + std::to_string(n.type), n.type, Number(n.value), ShownNumber(n.value)});
    for (const Value& v : Numbers()) items.push_back({v.name, 9, v.make, v.shown});
    for (const Value& v : Texts()) items.push_back({"string " + v.name, 11, v.make, v.shown});
    items.push_back({"text wide", 13, Bytes(kWide), ShownText(kWide)});
    const char* kinds[] = {"fixed", "grow", "wrap"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string file = std::string("b_") + kinds[kind] + ".bin";
        t.code += Set("B", Call("buffer_create", {Number(256), Number(kind), Number(1)})) +
                  Set("P", Call("buffer_create", {Number(256), Number(kind), Number(1)}));
        // Each value is also poked into P where the write put it in B.
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            const std::string at = "at" + std::to_string(i);
            t.code += Set(at, Call("buffer_tell", {Var("B")})) +
                      Do("buffer_write", {Var("B"), Number(item.type), item.make}) +
                      Do("buffer_poke", {Var("P"), Var(at), Number(item.type), item.make});
        }
        // A peek at the bytes a write made gives what a read of them gives,
        // and reads of the poked bytes give the values whole.
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            t.AddDescribed(std::string("buffer ") + kinds[kind] + "/peek/" + item.name,
                           Call("buffer_peek", {Var("B"), Var("at" + std::to_string(i)), Number(item.type)}),
                           item.shown);
            t.AddDescribed(std::string("buffer ") + kinds[kind] + "/poke/" + item.name,
                           Call("buffer_read", {Var("P"), Number(item.type)}), item.shown);
        }
        t.code += Do("buffer_save", {Var("B"), Text(file)}) + Set("R", Call("buffer_load", {Text(file)})) +
                  Set("E", Call("buffer_create", {Number(256), Number(kind), Number(1)})) +
                  Do("buffer_load_ext", {Var("E"), Text(file), Number(0)});
        for (const char* into : {"R", "E"})
            for (const Item& item : items)
                t.AddDescribed(std::string("buffer ") + kinds[kind] + (into[0] == 'R' ? "/load/" : "/load_ext/") + item.name,
                               Call("buffer_read", {Var(into), Number(item.type)}), item.shown);
    }
    // A fast buffer holds bytes only.
    const std::string bytes = kWide + std::string("\x00\xFF\x7F", 3) + "\"\\";
    t.code += Set("B", Call("buffer_create", {Number(bytes.size()), Number(3), Number(1)}));
    for (unsigned char c : bytes) t.code += Do("buffer_write", {Var("B"), Number(1), Number(c)});
    t.code += Do("buffer_save", {Var("B"), Text("b_fast.bin")}) + Set("R", Call("buffer_load", {Text("b_fast.bin")})) +
              Set("E", Call("buffer_create", {Number(bytes.size()), Number(3), Number(1)})) +
              Do("buffer_load_ext", {Var("E"), Text("b_fast.bin"), Number(0)}) + Set("F", Text(""));
    t.code += Set("G", Text("")) + Set("P", Call("buffer_create", {Number(bytes.size()), Number(3), Number(1)}));
    for (size_t i = 0; i < bytes.size(); ++i)
        t.code += Set("F", Cat({Var("F"), Str(Call("buffer_read", {Var("E"), Number(1)})), Text(",")})) +
                  Set("G", Cat({Var("G"), Str(Call("buffer_peek", {Var("E"), Number(i), Number(1)})), Text(",")})) +
                  Do("buffer_poke", {Var("P"), Number(i), Number(1), Number(static_cast<unsigned char>(bytes[i]))});
    std::string listed;
    for (unsigned char c : bytes) listed += std::to_string(c) + ",";
    t.Add("buffer fast/load", Call("buffer_base64_encode", {Var("R"), Number(0), Number(bytes.size())}),
          Base64(bytes));
    t.Add("buffer fast/load_ext", Var("F"), listed);
    t.Add("buffer fast/peek", Var("G"), listed);
    t.Add("buffer fast/poke", Call("buffer_base64_encode", {Var("P"), Number(0), Number(bytes.size())}),
          Base64(bytes));
}

// ini_write_* into a file, ini_close, ini_open again and ini_read_*.
void IniFiles(Table& t)
{
    t.code += Do("ini_open", {Text("roads.ini")});
    for (const Value& v : Texts()) t.code += Do("ini_write_string", {Text("texts"), Text(v.name), v.make});
    for (const Value& v : Numbers()) t.code += Do("ini_write_real", {Text("numbers"), Text(v.name), v.make});
    for (size_t i = 0; i < kNames.size(); ++i)
        t.code += Do("ini_write_string", {Bytes(kNames[i]), Bytes(kNames[i]), Text(NameTag(i))});
    t.code += Do("ini_write_real", {Text("numbers"), Text("int64"), Int64(9007199254740993)}) + Do("ini_close", {}) +
              Do("ini_open", {Text("roads.ini")});
    // A 64-bit integer is written as a number.
    t.AddDescribed("ini/int64 (documented: a number)",
                   Call("ini_read_real", {Text("numbers"), Text("int64"), Number(12345)}),
                   ShownNumber(9007199254740992.0));
    for (const Value& v : Texts()) {
        std::string expected = v.shown;
        std::string note;
        // A value ends at a line break and loses its trailing spaces.
        if (v.name == "escapes")
            expected = ShownText(kEscapes.substr(0, kEscapes.find('\n'))), note = " (documented: ends at a line break)";
        if (v.name == "marks") expected = ShownText("#;=[x] 'y'"), note = " (documented: trailing spaces cut)";
        t.AddDescribed("ini/" + v.name + note, Call("ini_read_string", {Text("texts"), Text(v.name), Text("missing")}),
                       expected);
    }
    for (const Value& v : Numbers()) {
        // Written with "%f": six decimals.
        const bool third = v.name == "third";
        t.AddDescribed("ini/" + v.name + (third ? " (documented: six decimals)" : ""),
                       Call("ini_read_real", {Text("numbers"), Text(v.name), Number(12345)}),
                       third ? ShownNumber(0.333333) : v.shown);
    }
    for (size_t i = 0; i < kNames.size(); ++i) {
        std::string expected = ShownText(NameTag(i)), note;
        // A section's name ends at its first "]".
        if (kNames[i] == "[[Class]]") expected = ShownText("missing"), note = " (documented: name ends at ])";
        t.AddDescribed("ini/section and key " + NameTag(i) + note,
                       Call("ini_read_string", {Bytes(kNames[i]), Bytes(kNames[i]), Text("missing")}), expected);
    }
    t.code += Do("ini_close", {});
}

// file_text_write_* then file_text_read_* of one text file.
void TextFiles(Table& t)
{
    t.code += Set("W", Call("file_text_open_write", {Text("roads.txt")}));
    for (const Value& v : Texts())
        t.code += Do("file_text_write_string", {Var("W"), v.make}) + Do("file_text_writeln", {Var("W")});
    for (const Value& v : Numbers())
        t.code += Do("file_text_write_real", {Var("W"), v.make}) + Do("file_text_writeln", {Var("W")});
    t.code += Do("file_text_write_real", {Var("W"), Int64(9007199254740993)}) + Do("file_text_close", {Var("W")}) +
              Set("F", Call("file_text_open_read", {Text("roads.txt")}));
    for (const Value& v : Texts()) {
        std::string expected = v.shown, note;
        // A line ends at a CR or LF: a text holding one is cut there.
        if (v.name == "escapes") expected = ShownText(kEscapes.substr(0, kEscapes.find('\n'))),
                                 note = " (documented: a line ends at a line break)";
        t.AddDescribed("text file/" + v.name + note, Call("file_text_read_string", {Var("F")}), expected);
        t.code += Do("file_text_readln", {Var("F")});
        if (!note.empty()) t.code += Do("file_text_readln", {Var("F")});
    }
    for (const NumberValue& n : kNumbers) {
        // Written with "%g": six significant digits.
        char text[64];
        std::snprintf(text, sizeof text, "%g", n.v);
        const double back = std::strtod(text, nullptr);
        const bool cut = !std::isnan(n.v) && back != n.v;
        t.AddDescribed("text file/" + n.name + (cut ? " (documented: six digits)" : ""),
                       Call("file_text_read_real", {Var("F")}), ShownNumber(back));
        t.code += Do("file_text_readln", {Var("F")});
    }
    t.AddDescribed("text file/int64 (documented: six digits)", Call("file_text_read_real", {Var("F")}),
                   ShownNumber(9.0072e15));
    t.code += Do("file_text_close", {Var("F")});
}

// variable_instance_set / variable_global_set by name, then the getters;
// every value under a name never used by the game's code, and a number
// under every name from data.
void VariablesByName(Table& t)
{
    const std::vector<Value> values = AllValues();
    const std::string self = "push.v self.@id\n";
    for (const Value& v : values)
        t.code += Do("variable_instance_set", {self, Text("made_" + v.name), v.make}) +
                  Do("variable_global_set", {Text("gmade_" + v.name), v.make});
    for (const Value& v : values) {
        t.AddDescribed("variable_instance/" + v.name, Call("variable_instance_get", {self, Text("made_" + v.name)}),
                       v.shown);
        t.AddDescribed("variable_global/" + v.name, Call("variable_global_get", {Text("gmade_" + v.name)}), v.shown);
    }
    for (size_t i = 0; i < kNames.size(); ++i) {
        const double n = static_cast<double>(100 + i);
        t.code += Do("variable_instance_set", {self, Bytes(kNames[i]), Number(n)}) +
                  Do("variable_global_set", {Bytes(kNames[i]), Number(n + 100)});
        t.AddDescribed("variable_instance/name " + NameTag(i), Call("variable_instance_get", {self, Bytes(kNames[i])}),
                       ShownNumber(n));
        t.AddDescribed("variable_global/name " + NameTag(i), Call("variable_global_get", {Bytes(kNames[i])}),
                       ShownNumber(n + 100));
    }
    // Every name made is listed but the built-in variable's.
    t.Add("variable_instance/names listed",
          Str(Call("array_length_1d", {Call("variable_instance_get_names", {self})})),
          std::to_string(values.size() + kNames.size() - 1));
}

TEST(RunDataRoads, PlainGameStoresKeepEveryValue)
{
    Table t;
    DataStructureTexts(t);
    JsonOfMaps(t);
    Buffers(t);
    IniFiles(t);
    TextFiles(t);
    VariablesByName(t);
    TempFolder dir;
    const std::string log = RunTable(dir, TableGame(t.code + Do("game_end", {})));
    Check(log, t.rows);
}

// Each structure's text of every value, read whole, then cut at every
// character past its magic number and read into a structure of its kind
// that holds a value: each cut text leaves it empty (the sizes after the
// reads, a grid's width and height, add up to 0).
TEST(RunDataRoads, ATextCutAnywhereEmptiesTheStructureItIsReadInto)
{
    const std::vector<Value> values = AllValues();
    const std::string n = ShownNumber(static_cast<double>(values.size()));
    struct Kind {
        std::string name;
        std::string fill;  // code that puts value i into S
        std::string hold;  // code that gives R a value
        std::string size;  // code that pushes R's size
    };
    std::vector<Kind> kinds = {
        {"ds_list", "", Do("ds_list_add", {Var("R"), Number(42)}), Call("ds_list_size", {Var("R")})},
        {"ds_map", "", Do("ds_map_add", {Var("R"), Text("k"), Number(42)}), Call("ds_map_size", {Var("R")})},
        {"ds_stack", "", Do("ds_stack_push", {Var("R"), Number(42)}), Call("ds_stack_size", {Var("R")})},
        {"ds_queue", "", Do("ds_queue_enqueue", {Var("R"), Number(42)}), Call("ds_queue_size", {Var("R")})},
        {"ds_priority", "", Do("ds_priority_add", {Var("R"), Number(42), Number(1)}),
         Call("ds_priority_size", {Var("R")})},
        {"ds_grid", "", Do("ds_grid_resize", {Var("R"), Number(2), Number(2)}),
         Call("ds_grid_width", {Var("R")}) + Call("ds_grid_height", {Var("R")}) + "add.v.v\n"}};
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i].make;
        const std::string at = Number(static_cast<double>(i));
        kinds[0].fill += Do("ds_list_add", {Var("S"), v});
        kinds[1].fill += Do("ds_map_add", {Var("S"), Text("k_" + values[i].name), v});
        kinds[2].fill += Do("ds_stack_push", {Var("S"), v});
        kinds[3].fill += Do("ds_queue_enqueue", {Var("S"), v});
        kinds[4].fill += Do("ds_priority_add", {Var("S"), v, at});
        kinds[5].fill += Do("ds_grid_set", {Var("S"), Number(0), at, v});
    }
    Table t;
    for (const Kind& k : kinds) {
        const std::string create =
            k.name == "ds_grid" ? Call("ds_grid_create", {Number(1), Number(static_cast<double>(values.size()))})
                                : Call(k.name + "_create", {});
        const std::string read = Do(k.name + "_read", {Var("R"), Call("string_copy", {Var("T"), Number(1), Var("cut")})});
        t.code += Set("S", create) + k.fill + Set("T", Call(k.name + "_write", {Var("S")})) +
                  Set("R", k.name == "ds_grid" ? Call("ds_grid_create", {Number(2), Number(2)}) : create) +
                  Set("left", Number(0)) +
                  For("cut", 8, Call("string_length", {Var("T")}),
                      k.hold + read + Set("left", Var("left") + k.size + "add.v.v\n")) +
                  Do(k.name + "_read", {Var("R"), Var("T")});
        t.AddDescribed(k.name + "/cut texts: values left", Var("left"), ShownNumber(0));
        t.AddDescribed(k.name + "/whole text: size", k.size, k.name == "ds_grid" ? ShownNumber(1 + values.size()) : n);
    }
    TempFolder dir;
    const std::string log = RunTable(dir, TableGame(t.code + Do("game_end", {})));
    Check(log, t.rows);
}

// ---------------------------------------------------------------- saved games

// Every value in a global and in an instance variable of the code, and in
// variables made by name, then saved, changed and loaded back.
std::string SetAll(const std::vector<Value>& values, bool changed)
{
    std::string code;
    const std::string self = "push.v self.@id\n";
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string v = changed ? Number(-1) : values[i].make;
        const std::string n = std::to_string(i);
        code += Set("g" + n, v) + v + "pop.v.v self.$i" + n + "\n" +
                Do("variable_instance_set", {self, Text("made_" + n), v}) +
                Do("variable_global_set", {Text("gmade_" + n), v});
    }
    return code;
}

void PrintAll(Table& t, const std::string& road, const std::vector<Value>& values)
{
    const std::string self = "push.v self.@id\n";
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string n = std::to_string(i), name = values[i].name;
        t.AddDescribed(road + "/global " + name, Var("g" + n), values[i].shown);
        t.AddDescribed(road + "/instance " + name, "push.v self.$i" + n + "\n", values[i].shown);
        t.AddDescribed(road + "/made by name " + name, Call("variable_instance_get", {self, Text("made_" + n)}),
                       values[i].shown);
        t.AddDescribed(road + "/global made by name " + name, Call("variable_global_get", {Text("gmade_" + n)}),
                       values[i].shown);
    }
}

TEST(RunDataRoads, SavedGamesKeepEveryValue)
{
    const std::vector<Value> values = AllValues();
    Table file, buffer;
    PrintAll(file, "game_save", values);
    PrintAll(buffer, "game_save_buffer", values);
    // The stage lives in a buffer, which a load does not turn back; a load
    // is applied at the end of the step that asks for it.
    const std::string stage = Call("buffer_peek", {Var("qs_keep"), Number(0), Number(1)});
    const auto at = [&](int n, const std::string& code) {
        const std::string label = "stage" + std::to_string(n);
        return stage + Number(n) + "set.v.v eq\nbf " + label + "\n" + code + label + ":\n";
    };
    const std::string create = Set("qs_keep", Call("buffer_create", {Number(1), Number(0), Number(1)}));
    const std::string step =
        Do("buffer_poke", {Var("qs_keep"), Number(0), Number(1), stage + Number(1) + "add.v.v\n"}) +
        at(1, SetAll(values, false) + Do("game_save", {Text("roads.sav")}) + SetAll(values, true) +
                  Do("game_load", {Text("roads.sav")})) +
        at(2, file.code + SetAll(values, false) +
                  Set("SB", Call("buffer_create", {Number(1024), Number(1), Number(1)})) +
                  Do("game_save_buffer", {Var("SB")}) + SetAll(values, true) +
                  Do("buffer_seek", {Var("SB"), Number(0), Number(0)}) + Do("game_load_buffer", {Var("SB")})) +
        at(3, buffer.code + Do("game_end", {}));
    TempFolder dir;
    const std::string log = RunTable(dir, TableGame(create, false, step));
    Check(log, file.rows);
    Check(log, buffer.rows);
}

// ---------------------------------------------------------------- a game change

// A game started by another keeps its files in a folder of the caller's
// save area: the caller writes a buffer file there, the started game reads
// it and writes it back through its own save area, the caller, resumed,
// reads that.
TEST(RunDataRoads, AGameChangeCarriesEveryValueThroughTheFilesItLeaves)
{
    std::vector<Value> values;
    for (const Value& v : Numbers()) values.push_back(v);
    for (const Value& v : Texts()) values.push_back(v);
    const auto writeAll = [&](const std::string& file) {
        std::string code = Set("B", Call("buffer_create", {Number(64), Number(1), Number(1)}));
        for (size_t i = 0; i < values.size(); ++i)
            code += Do("buffer_write", {Var("B"), Number(i < kNumbers.size() ? 9 : 11), values[i].make});
        return code + Do("buffer_save", {Var("B"), Text(file)});
    };
    Table t;
    t.code = Set("R", Call("buffer_load", {Text("kid/back.bin")}));
    for (size_t i = 0; i < values.size(); ++i)
        t.AddDescribed("game change/" + values[i].name,
                       Call("buffer_read", {Var("R"), Number(i < kNumbers.size() ? 9 : 11)}), values[i].shown);
    std::string child = Set("R", Call("buffer_load", {Text("there.bin")})) +
                        Set("B", Call("buffer_create", {Number(64), Number(1), Number(1)}));
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string type = Number(i < kNumbers.size() ? 9 : 11);
        child += Do("buffer_write", {Var("B"), type, Call("buffer_read", {Var("R"), type})});
    }
    child += Do("buffer_save", {Var("B"), Text("back.bin")}) + Do("game_end", {});
    const std::string caller = Call("kvw_player_restarted", {}) + "conv.v.b\nbt back\n" + writeAll("kid/there.bin") +
                               Do("kvw_player_run", {Text("child.win"), Text("kid"), Number(0), Number(0)}) +
                               "b done\nback:\n" + t.code + Do("game_end", {}) + "done:\n";
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "child.win", TableGame(child)));
    const std::string log = RunTable(dir, TableGame(caller));
    Check(log, t.rows);
}

// ---------------------------------------------------------------- object mode

using objectcode::ByKey;
using objectcode::Join;
using objectcode::Member;
using objectcode::Method;
using objectcode::ObjectFn;
using objectcode::SetByKey;

std::string Stringify(const std::string& value) { return Method(Var("JSON"), "stringify", {value}); }
std::string Parse(const std::string& text) { return Method(Var("JSON"), "parse", {text}); }
std::string Obj(const std::vector<std::string>& pairs) { return Call("@@NewObject@@", pairs); }
std::string Arr(const std::vector<std::string>& items) { return Call("@@NewArray@@", items); }
std::string SortedKeys(const std::string& object) { return Join(Method(ObjectFn("keys", {object}), "sort", {})); }
std::string Keys(const std::string& object) { return Join(ObjectFn("keys", {object})); }
// "1" or "0": a value's truth, or a comparison's result.
std::string Yes(const std::string& value) { return Str(value + "conv.v.b\nconv.b.v\n"); }
std::string Holds(const std::string& comparison) { return Str(comparison + "conv.b.v\n"); }

// An object-mode game saves objects and a number in its globals, then puts
// other objects and a number there. Loaded, the number and the object of
// data come back; a variable holding an object that is no record of data
// (one holding the built-in JSON) keeps the object it holds at the load, and
// the built-in JSON that the game's code names stays usable.
TEST(RunDataRoads, ObjectModeSavedGameKeepsTheObjectsItHolds)
{
    const std::string stage = Call("buffer_peek", {Var("qs_keep"), Number(0), Number(1)});
    const auto at = [&](int n, const std::string& code) {
        const std::string label = "stage" + std::to_string(n);
        return stage + Number(n) + "set.v.v eq\nbf " + label + "\n" + code + label + ":\n";
    };
    const auto setAll = [](bool changed) {
        return Set("o", Obj({Text("a"), Number(changed ? 2 : 1)})) + Set("n", Number(changed ? -1 : 3e9)) +
               Set("g", Obj({Text("json"), Var("JSON"), Text("a"), Number(changed ? 2 : 1)}));
    };
    Table t;
    t.Add("object game_save/object of data (the one saved)", Str(Member(Var("o"), "a")), "1");
    t.Add("object game_save/object holding JSON (the one held at the load)", Str(Member(Var("g"), "a")), "2");
    t.Add("object game_save/number", Str(Var("n")), "3000000000");
    t.Add("object game_save/JSON after the load", Stringify(Obj({Text("b"), Number(1)})), "{ \"b\": 1.000000 }");
    const std::string create = Set("qs_keep", Call("buffer_create", {Number(1), Number(0), Number(1)}));
    const std::string step =
        Do("buffer_poke", {Var("qs_keep"), Number(0), Number(1), stage + Number(1) + "add.v.v\n"}) +
        at(1, setAll(false) + Stringify(Obj({})) + "popz.v\n" + Do("game_save", {Text("roads.sav")}) + setAll(true) +
                  Do("game_load", {Text("roads.sav")})) +
        at(2, t.code + Do("game_end", {}));
    TempFolder dir;
    const std::string log = RunTable(dir, TableGame(create, true, step));
    Check(log, t.rows);
}

// An object-mode game loads its save with JSON.parse, changes it, writes it
// with JSON.stringify, and reads that back.
TEST(RunDataRoads, ObjectModeSaveFileReadsBackWhole)
{
    Table t;
    // A save file: loaded, changed, written, loaded and written again.
    const std::string save =
        "{\"name\":\"slot one\",\"players\":[{\"name\":\"ann\",\"score\":10,\"items\":[\"sword\",\"shield\"]},"
        "{\"name\":\"bob\",\"score\":3000000000,\"items\":[]}],\"flags\":{\"seen\":true,\"level\":2.5},\"version\":3}";
    // Members are reached by key: the code declares no variable of their names.
    const std::string players = ByKey(Var("R"), Text("players"));
    const std::string ann = ByKey(players, Number(0));
    t.code += Set("R", Parse(Bytes(save))) + SetByKey(ann, Text("score"), Number(11)) +
              Method(ByKey(ann, Text("items")), "push", {Text("bow")}) + "popz.v\n" +
              Method(players, "push", {Obj({Text("name"), Text("cy"), Text("score"), Number(-2147483649.0), Text("items"),
                                            Arr({Number(1), Arr({Number(2)})})})}) + "popz.v\n" +
              Set("T1", Stringify(Var("R"))) + Set("T2", Stringify(Parse(Var("T1"))));
    // Members of an object are listed in the order of their names' hash
    // buckets, so the record is checked member by member.
    const std::string p = Var("P");
    const auto player = [&](int i) { return ByKey(ByKey(p, Text("players")), Number(i)); };
    t.code += Set("P", Parse(Var("T1")));
    t.Add("JSON/save file read and written again", Holds(Var("T1") + Var("T2") + "set.v.v eq\n"), "1");
    t.Add("JSON/save file members", SortedKeys(p), "flags,name,players,version");
    t.Add("JSON/save file players an Array", Yes(Method(Var("Array"), "isArray", {ByKey(p, Text("players"))})), "1");
    t.Add("JSON/save file players", Str(Member(ByKey(p, Text("players")), "length")), "3");
    t.Add("JSON/save file changed score", Str(ByKey(player(0), Text("score"))), "11");
    t.Add("JSON/save file pushed item", Method(ByKey(player(0), Text("items")), "join", {Text(",")}), "sword,shield,bow");
    t.Add("JSON/save file score past 32 bits", Holds(ByKey(player(1), Text("score")) + Number(3e9) + "set.v.v eq\n"),
          "1");
    t.Add("JSON/save file empty items an Array", Yes(Method(Var("Array"), "isArray", {ByKey(player(1), Text("items"))})),
          "1");
    t.Add("JSON/save file added record",
          Holds(ByKey(player(2), Text("score")) + Number(-2147483649.0) + "set.v.v eq\n"), "1");
    t.Add("JSON/save file array in an array",
          Str(ByKey(ByKey(ByKey(player(2), Text("items")), Number(1)), Number(0))), "2");
    t.Add("JSON/save file boolean", Call("@@typeof@@", {ByKey(ByKey(p, Text("flags")), Text("seen"))}), "boolean");
    t.Add("JSON/save file fraction", Holds(ByKey(ByKey(p, Text("flags")), Text("level")) + Number(2.5) + "set.v.v eq\n"),
          "1");
    t.Add("JSON/save file text", ByKey(p, Text("name")), "slot one");
    TempFolder dir;
    const std::string log = RunTable(dir, TableGame(t.code + Do("game_end", {}), true));
    Check(log, t.rows);
}

TEST(RunDataRoads, ObjectModeJsonKeepsEveryValue)
{
    Table t;
    // Arrays at the top, holes and deleted elements.
    t.code += Set("A", Arr({Number(1), Text("a"), Arr({Number(2), Arr({})}), Obj({})})) +
              Set("H", Arr({})) + SetByKey(Var("H"), Number(0), Number(1)) + SetByKey(Var("H"), Number(2), Number(3)) +
              Set("X", Arr({Number(1), Number(2), Number(3)})) + "push.d 1\nconv.d.v\n" + Var("X") +
              "pop.v.del -10.$key\n";
    const std::string top = "[ 1.000000, \"a\", [ 2.000000, [ ] ], { } ]";
    t.Add("JSON/array at the top", Stringify(Var("A")), top);
    t.Add("JSON/array at the top read back", Stringify(Parse(Stringify(Var("A")))), top);
    t.Add("JSON/hole", Stringify(Var("H")), "[ 1.000000, null, 3.000000 ]");
    t.Add("JSON/deleted element", Stringify(Var("X")), "[ 1.000000, null, 3.000000 ]");
    // Numbers past 32 bits, read and written whole.
    for (double n : {3e9, -2147483649.0, 4294967296.0, 9007199254740992.0, 2147483648.0}) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", n);
        t.Add(std::string("JSON/number read ") + text,
              Holds(Member(Parse(Bytes("{\"a\":" + std::string(text) + "}")), "a") + Number(n) + "set.v.v eq\n"), "1");
        t.Add(std::string("JSON/number written ") + text, Stringify(Obj({Text("a"), Number(n)})),
              "{ \"a\": " + std::string(text) + ".000000 }");
    }
    t.Add("JSON/-0", Stringify(Obj({Text("z"), Number(-0.0)})), "{ \"z\": -0.000000 }");
    t.Add("JSON/-0 read back",
          Holds(Number(1) + Member(Parse(Stringify(Obj({Text("z"), Number(-0.0)}))), "z") + "div.v.v\n" + Number(0) +
                "set.v.v lt\n"),
          "1");
    // NaN and the infinities are written as the JSON library writes them,
    // and read back.
    for (const NumberValue& n : kNumbers) {
        if (std::isfinite(n.v)) continue;
        const std::string text = std::isnan(n.v) ? "NaN" : n.v > 0 ? "Infinity" : "-Infinity";
        const std::string object = Obj({Text("n"), Number(n.v)});
        t.Add("JSON/" + n.name + " written", Stringify(object), "{ \"n\": " + text + " }");
        t.Add("JSON/" + n.name + " read back", Stringify(Parse(Stringify(object))), "{ \"n\": " + text + " }");
    }
    // Texts: quotes, escapes and 2-, 3- and 4-byte characters. A text ends
    // at a NUL, in object mode too: what follows one is not part of it.
    const std::string rest = "\"\\/\t\n\r\x01" + kWide;
    t.code += Set("S", Method(Method(Var("String"), "fromCharCode", {Number(97), Number(0), Number(98)}), "concat",
                              {Bytes(rest)})) +
              Set("ST", Stringify(Obj({Text("s"), Var("S")})));
    t.Add("JSON/text (documented: ends at a NUL) written", Var("ST"),
          "{ \"s\": \"a\\\"\\\\\\/\\t\\n\\r\\u0001" + kWide + "\" }");
    t.Add("JSON/text read back", Holds(Member(Parse(Var("ST")), "s") + Var("S") + "set.v.v eq\n"), "1");
    t.Add("JSON/text read back length", Str(Member(Member(Parse(Var("ST")), "s"), "length")), "12");
    // Names from data, among them names the code declares (prototype,
    // constructor, length, x) and a built-in variable's.
    const std::string names =
        "{\"\":1,\"01\":2,\"[[Class]]\":3,\"prototype\":4,\"constructor\":5,\"length\":6,\"__proto__\":7,\"x\":8,"
        "\"for\":9,\"alarm\":10}";
    t.code += Set("O", Parse(Bytes(names))) + Set("unused", Member(Var("O"), "prototype") + Member(Var("O"), "constructor") +
                                                            "add.v.v\n" + Member(Var("O"), "length") + "add.v.v\n" +
                                                            Member(Var("O"), "x") + "add.v.v\n");
    const std::string sortedNames = ",01,[[Class]],__proto__,alarm,constructor,for,length,prototype,x";
    t.Add("JSON/names from data listed", SortedKeys(Var("O")), sortedNames);
    t.Add("JSON/names from data written and read back", SortedKeys(Parse(Stringify(Var("O")))), sortedNames);
    t.Add("JSON/declared slot written and read back", Str(Member(Parse(Stringify(Var("O"))), "constructor")), "5");
    t.Add("JSON/declared slot read", Str(Member(Var("O"), "prototype")), "4");
    // Digit names that are not an index's own text, on an Array.
    t.code += Set("D", Arr({Number(1), Number(2)})) + SetByKey(Var("D"), Text("01"), Number(5));
    t.Add("Array/01 keeps element 1", Str(ByKey(Var("D"), Number(1))), "2");
    t.Add("Array/01 reads its own", Str(ByKey(Var("D"), Text("01"))), "5");
    t.Add("Array/01 listed after the elements", Keys(Var("D")), "0,1,01");
    // Documented forms: undefined is written as an empty object, a null
    // member is written but not read back.
    t.Add("JSON/undefined (documented: { })", Stringify(Obj({Text("u"), kUndefined})),
          "{ \"u\": { } }");
    t.Add("JSON/null (documented: not read back)", Keys(Parse(Stringify(Obj({Text("n"), "call.i @@@Null@@ 0\n"})))),
          "");
    // Variables made by name whose names come from data.
    const std::string self = "push.v self.@id\n";
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == kEscapes) continue;
        t.code += Do("variable_instance_set", {self, Bytes(kNames[i]), Number(200.0 + i)});
        t.Add("object variable_instance/name " + NameTag(i), Str(Call("variable_instance_get", {self, Bytes(kNames[i])})),
              std::to_string(200 + i));
    }
    TempFolder dir;
    const std::string log = RunTable(dir, TableGame(t.code + Do("game_end", {}), true));
    Check(log, t.rows);
}

}  // namespace

}  // namespace QS_FILE_ID
