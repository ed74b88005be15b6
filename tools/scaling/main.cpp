// Writes a game file that does one piece of everyday data work at the given
// sizes in turn, timing the work alone with get_timer and showing, per size,
// "time <size> <microseconds>" and "result <size> <what the work gave>": the
// game bench/scaling.py runs headless to see that the cost grows in step
// with the data, and that every build gives the same results.
//   quillstep_scaling_gen <out.win> <row> <size>...
//   quillstep_scaling_gen --rows     (each row's name, mode and first size)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/ObjectCode.h"

namespace {
using gamecode::Call;
using gamecode::Do;
using gamecode::Number;
using gamecode::Set;
using gamecode::Text;
using gamecode::Var;
using objectcode::ByKey;
using objectcode::Method;
using objectcode::Obj;
using objectcode::SetByKey;

struct Row {
    const char* name;
    bool objectMode;
    int firstSize;      // n of the table's n, 4n and 16n
    std::string setup;  // not timed; global n holds the size (started and took are the timer's)
    std::string work;   // timed
    std::string result; // a value shown after the work
};

// var = var + value.
std::string Add(const std::string& var, const std::string& value)
{
    return Set(var, Var(var) + value + "add.v.v\n");
}

// for (i = 0; i < count; i++) body, with count code that pushes the count.
std::string For(const std::string& i, const std::string& count, const std::string& body)
{
    return gamecode::For(i, 0, count, body);
}

std::string Key(const std::string& i) { return Text("k") + Call("string", {Var(i)}) + "add.v.v\n"; }

// o = {} with members "k0" .. "k<n-1>" holding 0 .. n - 1.
std::string Members()
{
    return Set("o", Obj({})) + For("i", Var("n"), SetByKey(Var("o"), Key("i"), Var("i")));
}

std::vector<Row> Rows()
{
    const std::string n = Var("n");
    const std::string zero = Set("x", Number(0));
    return {
        {"array_store", false, 2000, Set("a", Number(0)),
         For("i", n, Var("i") + Var("i") + "conv.v.i\npop.v.v global.$a[]\n"),
         Call("array_length_1d", {Var("a")})},
        {"string_byte_at", false, 20000, zero + Set("s", Call("string_repeat", {Text("a"), n})),
         For("i", n, Add("x", Call("string_byte_at", {Var("s"), Number(1)}))), Var("x")},
        {"string_char_at", false, 2000,
         zero + Set("s", Call("string_repeat", {Text("a\xC3\xA9"), n + Number(2) + "div.v.v\n"})),
         For("i", n,
             Set("c", Call("string_char_at", {Var("s"), Var("i") + Number(1) + "add.v.v\n"})) +
                 Add("x", Call("string_length", {Var("c")}) + Call("ord", {Var("c")}) + "add.v.v\n")),
         Var("x")},
        {"member_read", true, 2000, zero + Members(), For("i", n, Add("x", ByKey(Var("o"), Text("k5")))),
         Var("x")},
        {"member_read_each", true, 2000, zero + Members(), For("i", n, Add("x", ByKey(Var("o"), Key("i")))),
         Var("x")},
        {"member_store", true, 2000, "", Members(), ByKey(Var("o"), Text("k5"))},
        {"array_push", true, 2000, Set("a", objectcode::Numbers({})),
         For("i", n, Method(Var("a"), "push", {Var("i")}) + "popz.v\n"), objectcode::Member(Var("a"), "length")},
        {"json_stringify", true, 2000, Members(),
         For("j", Number(10), Set("t", Method(Var("JSON"), "stringify", {Var("o")}))),
         Call("string_length", {Var("t")})},
        {"object_keys", true, 2000, Members(),
         For("j", Number(10), Set("t", objectcode::ObjectFn("keys", {Var("o")}))),
         objectcode::Member(Var("t"), "length")},
        {"ds_stack_push", false, 5000, Set("d", Call("ds_stack_create", {})),
         For("i", n, Do("ds_stack_push", {Var("d"), Var("i")})), Call("ds_stack_top", {Var("d")})},
        {"ds_queue_enqueue", false, 5000, Set("d", Call("ds_queue_create", {})),
         For("i", n, Do("ds_queue_enqueue", {Var("d"), Var("i")})), Call("ds_queue_tail", {Var("d")})},
        {"ds_priority_add", false, 2000, Set("d", Call("ds_priority_create", {})),
         For("i", n, Do("ds_priority_add", {Var("d"), Var("i"), Var("i")})),
         Call("ds_priority_find_max", {Var("d")})},
        {"ds_list_sort", false, 2000,
         Do("random_set_seed", {Number(7)}) + Set("d", Call("ds_list_create", {})) +
             For("i", n, Do("ds_list_add", {Var("d"), Var("i")})) + Do("ds_list_shuffle", {Var("d")}),
         Do("ds_list_sort", {Var("d"), Number(1)}),
         Call("ds_list_find_value", {Var("d"), Number(1)}) +
             Call("ds_list_find_value", {Var("d"), n + Number(1) + "sub.v.v\n"}) + "add.v.v\n"},
        // Work that scaled right before: it must stay so.
        {"ds_list_add", false, 5000, Set("d", Call("ds_list_create", {})),
         For("i", n, Do("ds_list_add", {Var("d"), Var("i")})), Call("ds_list_size", {Var("d")})},
        {"element_store", true, 2000, Set("a", objectcode::Numbers({})),
         For("i", n, SetByKey(Var("a"), Var("i"), Var("i"))), objectcode::Member(Var("a"), "length")},
    };
}

// The row's code is made anew for each size: every copy has labels of its own.
std::vector<uint8_t> BuildGame(const std::string& name, const std::vector<int>& sizes)
{
    std::string code;
    bool objectMode = false;
    for (int size : sizes) {
        for (const Row& row : Rows()) {
            if (row.name != name) continue;
            const std::string shown = std::to_string(size) + " ";
            objectMode = row.objectMode;
            code += Set("n", Number(size)) + row.setup + Set("started", Call("get_timer", {})) + row.work +
                    Set("took", Call("get_timer", {}) + Var("started") + "sub.v.v\n") +
                    gamecode::Show("time " + shown, Var("took")) + gamecode::Show("result " + shown, row.result);
        }
    }
    testgames::BytecodeGameParts game;
    game.objectMode = objectMode;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    if (create < 0) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), game.code.Error().c_str());
        return {};
    }
    game.events[0] = {{0, create}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<Row> rows = Rows();
    if (argc == 2 && std::string(argv[1]) == "--rows") {
        for (const Row& row : rows) std::printf("%s %s %d\n", row.name, row.objectMode ? "object" : "plain", row.firstSize);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <out.win> <row> <size>... | --rows\n", argv[0]);
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end || size < 1 || size > 10000000) {
            std::fprintf(stderr, "%s: sizes are 1 to 10000000\n", argv[0]);
            return 2;
        }
        sizes.push_back(static_cast<int>(size));
    }
    for (const Row& row : rows) {
        if (row.name != std::string(argv[2])) continue;
        const std::vector<uint8_t> bytes = BuildGame(row.name, sizes);
        if (bytes.empty()) return 1;
        gamedata::WriteFile(argv[1], bytes);
        return 0;
    }
    std::fprintf(stderr, "%s: no row %s (--rows lists them)\n", argv[0], argv[2]);
    return 2;
}
