// What a game sees of data it grows one piece at a time, past the sizes
// where the runner's stores change how they grow or find things: arrays and
// their copies, walks over long texts (UTF-8 included) beside other texts,
// stacks, queues, priority queues with equal priorities, sorts of equal and
// near values, and in object mode many members (their listing order, their
// look-ups, deletes) and arrays grown by push. Each table runs as one game
// through the runner, every check showing its values with
// show_debug_message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Base/CRC32.h"
#include "Base/MemoryManager.h"
#include "DataStructure/DS_List.h"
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
using gamecode::For;
using gamecode::Number;
using gamecode::Set;
using gamecode::Text;
using gamecode::Var;
using objectcode::ByKey;
using objectcode::Member;
using objectcode::Method;
using objectcode::SetByKey;
using objectcode::Shown;

// One row of a test's table. The code of all rows runs in a single game, so globals set by one row
// are still there for the next, and each row sets up the variables it reads.
struct Check {
    const char* what;
    // Stack code as text. It must leave nothing on the stack, since the next row's code follows
    // directly.
    std::string code;
    // Exactly what the row logs, with a newline after each shown value, the last one included; a
    // row showing 5 and then 0 expects "5\n0\n".
    std::string shown;
};

// Operands are pushed left to right and then added, so for texts a comes first in the joined
// result. Calls nest, because each result is again code that leaves one value.
std::string Plus(const std::string& a, const std::string& b) { return a + b + "add.v.v\n"; }
// Reads the variable before the new value is pushed, so the value lands at the end of the text
// gathered so far.
std::string Append(const std::string& var, const std::string& value) { return Set(var, Plus(Var(var), value)); }
// Turns a number into text inside the game, so that the following add joins texts rather than
// summing.
std::string Str(const std::string& value) { return Call("string", {value}); }
// a[index] = value and a[index] of a global array outside object mode.
std::string Store(const std::string& array, const std::string& index, const std::string& value)
{
    // The value is pushed first and lies under the index. The index is made an integer on top of
    // the stack, where the indexed pop takes it before the value.
    return value + index + "conv.v.i\npop.v.v global.$" + array + "[]\n";
}
std::string At(const std::string& array, const std::string& index)
{
    // Only the index is needed on the stack here; the array is named by the instruction itself,
    // and the element is left as the result.
    return index + "conv.v.i\npush.v global.$" + array + "[]\n";
}

// Runs the checks one after the other in one game and expects of each what
// it shows; a check the run never finished shows the rest of the log.
void Expect(const std::vector<Check>& checks, bool objectMode)
{
    // Gives #0, #1 and so on, and #end for the position after the last check, so every check has a
    // marker on both sides.
    const auto mark = [&](size_t i) { return "#" + (i < checks.size() ? std::to_string(i) : std::string("end")); };
    std::string body;
    // Goes one step past the last check to show the closing marker, without which the last check
    // would count as not finished.
    for (size_t i = 0; i <= checks.size(); ++i)
        body += Shown(Text(mark(i))) + (i < checks.size() ? checks[i].code : "");
    testgames::BytecodeGameParts game;
    game.objectMode = objectMode;
    TempFolder dir;
    // The whole body runs as one create script, and game_end comes last so that the process exits
    // by itself.
    const ProcessRun run = testgames::RunWithCreate(dir, game, body + Do("game_end", {}));
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    for (size_t i = 0; i < checks.size(); ++i) {
        // The newline is part of the search text: without it, #1 would also be found at the start
        // of #10. No check may show a line that is itself a marker.
        const std::string from = mark(i) + "\n", to = mark(i + 1) + "\n";
        const size_t begin = log.find(from);
        // Searches from the opening marker onwards. If that was never logged, end stays npos too
        // and the check counts as not finished.
        const size_t end = begin == std::string::npos ? begin : log.find(to, begin);
        // With no opening marker begin is npos, and the min turns it into the log's length, so
        // substr gives an empty text instead of throwing.
        const std::string shown = end == std::string::npos
                                      ? "<not finished>\n" + log.substr(std::min(begin, log.size()))
                                      : log.substr(begin + from.size(), end - begin - from.size());
        // A mismatch does not stop the loop, so one run reports each check that differs.
        EXPECT_EQ(shown, checks[i].shown) << checks[i].what;
    }
}

// The written form of a list holding these values in this order.
std::string ListText(const std::vector<ScriptValue>& values)
{
    // The expected text comes from the list's own writer, so a check that compares it tests the
    // order of the values and not the written format.
    CDS_List list;
    for (const ScriptValue& v : values) list.Add(&v);
    char* text = list.Write();
    const std::string written = text ? text : "";
    // The writer's buffer belongs to the caller; its characters are already copied into written.
    QS_FREE(text);
    return written;
}
ScriptValue Real(double d) { return ScriptValue_Real(d); }
}  // namespace

TEST(RunGrowingData, ArraysTextsAndDataStructuresShowWhatWasStored)
{
    // A text of 1- to 4-byte characters, long enough to be walked with a
    // cursor, beside another long one and the short ones taken from both.
    const std::vector<std::string> characters = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    // s becomes 30 rounds of four characters: 120 characters in 30 * (1 + 2 + 3 + 4) = 300 bytes.
    std::string s, walked;
    for (int i = 0; i < 30; ++i)
        for (const std::string& c : characters) s += c;
    // Models the walk in plain C++. It runs five steps past the 120 characters of s, where the
    // character is empty but the byte at that position still exists.
    for (int i = 1; i <= 125; ++i) {
        // The second text is read backwards from 125 to 1. It has 100 characters, so the first 25
        // steps read past its end and add nothing.
        const int j = 126 - i;
        // Bytes are expected as signed numbers, so 0xC3 shows as -61. Positions count bytes, not
        // characters: step 1 gives "a:97,", step 2 the two-byte character and ":-61,", and step 26
        // that character again, then "y:-126,".
        const int byte = static_cast<signed char>(s[static_cast<size_t>(std::min<int>(i, static_cast<int>(s.size())) - 1)]);
        walked += (i <= 120 ? characters[static_cast<size_t>((i - 1) % 4)] : "") +
                  (j <= 100 ? std::string(j % 2 ? "x" : "y") : "") + ":" + std::to_string(byte) + ",";
    }
    // Each step reads s by character, t by character from the other end and s by byte, so a
    // position remembered for one text or unit must not leak into another. n adds up the lengths
    // of the characters read: 120, as the five steps past the end add 0.
    const std::string walk =
        Set("out", Text("")) +
        For("i", 1, Number(126),
            Set("c", Call("string_char_at", {Var("s"), Var("i")})) +
                Append("out", Plus(Plus(Plus(Var("c"), Call("string_char_at", {Var("t"), Number(126) + Var("i") +
                                                                                           "sub.v.v\n"})),
                                         Text(":")),
                                    Plus(Str(Call("string_byte_at", {Var("s"), Var("i")})), Text(",")))) +
                Set("n", Plus(Var("n"), Call("string_length", {Var("c")}))));

    // Priorities i mod 4 of values 0..39: the least first, the earliest of
    // equal ones, the last entry moved into the place of each removed one.
    std::vector<int> values(40);
    // The entry's value is also its insertion number, and its priority is worked out as value mod
    // 4 when needed.
    for (int i = 0; i < 40; ++i) values[static_cast<size_t>(i)] = i;
    std::string least, greatest;
    // Ten removals of the least priority, then five of the greatest from what is left.
    for (int k = 0; k < 15; ++k) {
        size_t best = 0;
        // The comparison is strict, so among equal priorities the lowest slot wins. That is the
        // earliest added only until moved entries fill earlier slots.
        for (size_t i = 1; i < values.size(); ++i)
            if ((k < 10 ? values[i] % 4 < values[best] % 4 : values[i] % 4 > values[best] % 4)) best = i;
        (k < 10 ? least : greatest) += std::to_string(values[best]) + ",";
        // This move shapes the order: taking 0, 4, 8 and 12 puts 39, 38, 37 and 36 in their slots.
        // 36 has priority 0 and now sits in slot 12, so it is taken next, before 16.
        values[best] = values.back();
        values.pop_back();
    }
    // The entry is i and its priority i mod 4, matching the model above.
    std::string priority = Set("d", Call("ds_priority_create", {})) +
                           For("i", 0, Number(40),
                               Do("ds_priority_add", {Var("d"), Var("i"), Var("i") + Number(4) + "mod.v.v\n"})) +
                           Set("out", Text(""));
    for (int k = 0; k < 15; ++k) {
        priority += Append("out", Plus(Str(Call(k < 10 ? "ds_priority_delete_min" : "ds_priority_delete_max", {Var("d")})),
                                       Text(",")));
        // Shows the ten least and starts afresh for the greatest; the last five are shown by the
        // table's own code.
        if (k == 9) priority += Shown(Var("out")) + Set("out", Text(""));
    }

    // Equal values of two signs, numbers within the precision of each
    // other, and texts, sorted both ways.
    const std::vector<std::string> unsorted = {Number(2),      Text("b"),          Number(0),          Number(1),
                                               Number(-0.0),   Text("a"),          Number(1 + 4e-9),   Number(1),
                                               Text("b"),      Number(1 - 4e-9)};
    std::string sort = Set("d", Call("ds_list_create", {}));
    for (const std::string& v : unsorted) sort += Do("ds_list_add", {Var("d"), v});
    // The second sort works on the list already sorted ascending, not on the order of adding, so
    // the equal and near values come out exactly reversed.
    sort += Do("ds_list_sort", {Var("d"), Number(1)}) + Shown(Call("ds_list_write", {Var("d")})) +
            Do("ds_list_sort", {Var("d"), Number(0)}) + Shown(Call("ds_list_write", {Var("d")}));
    ScriptValue a = ScriptValue_Undefined(), b = ScriptValue_Undefined();
    ScriptValue_InitString(&a, "a");
    ScriptValue_InitString(&b, "b");
    // 0 and -0.0 count as equal, as do 1, 1 + 4e-9, 1 and 1 - 4e-9, so each group keeps its order
    // of adding. Numbers come before texts.
    const std::string ascending =
        ListText({Real(0), Real(-0.0), Real(1), Real(1 + 4e-9), Real(1), Real(1 - 4e-9), Real(2), a, b, b});
    const std::string descending =
        ListText({b, b, a, Real(2), Real(1 - 4e-9), Real(1), Real(1 + 4e-9), Real(1), Real(-0.0), Real(0)});
    // The two texts are needed until both expected lists are written, so they are released only
    // here.
    ScriptValue_SetUndefined(&a);
    ScriptValue_SetUndefined(&b);

    // Storing at index 4 first makes the length 5 with 0 in the gap. Later b[150] lengthens only b
    // to 151, a staying at 100. The stack pops 99 down to 40, 60 * 139 / 2 = 4170, leaving 40
    // entries plus the pushed -5. The queue gives 0 to 59, summing to 1770, so 60 is its head and
    // -5 its tail.
    Expect(
        {
            {"an array grown element by element holds what was stored, and its copy grows apart",
             Set("a", Number(0)) + Store("a", Number(4), Number(7)) + Shown(Call("array_length_1d", {Var("a")})) +
                 Shown(At("a", Number(0))) +
                 For("i", 5, Number(100), Store("a", Var("i"), Var("i") + Number(2) + "mul.v.v\n")) +
                 Shown(Call("array_length_1d", {Var("a")})) + Shown(At("a", Number(4))) + Shown(At("a", Number(99))) +
                 Set("b", Var("a")) + Store("b", Number(150), Number(1)) + Shown(Call("array_length_1d", {Var("a")})) +
                 Shown(Call("array_length_1d", {Var("b")})) + Shown(At("b", Number(120))) +
                 Shown(At("b", Number(98))),
             "5\n0\n100\n7\n198\n100\n151\n0\n196\n"},
            {"walks over two long texts in turn, short ones between, read each character and byte",
             Set("s", Call("string_repeat", {Text(characters[0] + characters[1] + characters[2] + characters[3]),
                                             Number(30)})) +
                 Set("t", Call("string_repeat", {Text("xy"), Number(50)})) + Set("n", Number(0)) + walk +
                 Shown(Var("out")) + Shown(Var("n")) + Shown(Call("string_length", {Var("s")})) +
                 Shown(Call("string_byte_length", {Var("s")})) +
                 Shown(Call("string_ord_at", {Var("s"), Number(120)})) +
                 Shown(Call("string_char_at", {Var("s"), Number(2)})) +
                 Shown(Call("string_byte_at", {Var("s"), Number(0)})) +
                 Shown(Call("string_byte_at", {Var("s"), Number(400)})),
             walked + "\n120\n120\n300\n128512\n" + characters[1] + "\n97\n-128\n"},
            {"a stack and a queue grown past many steps give back what they took",
             Set("d", Call("ds_stack_create", {})) + For("i", 0, Number(100), Do("ds_stack_push", {Var("d"), Var("i")})) +
                 Set("x", Number(0)) +
                 For("i", 0, Number(60), Set("x", Plus(Var("x"), Call("ds_stack_pop", {Var("d")})))) +
                 Do("ds_stack_push", {Var("d"), Number(-5)}) + Shown(Var("x")) +
                 Shown(Call("ds_stack_size", {Var("d")})) + Shown(Call("ds_stack_top", {Var("d")})) +
                 Set("q", Call("ds_queue_create", {})) +
                 For("i", 0, Number(100), Do("ds_queue_enqueue", {Var("q"), Var("i")})) + Set("x", Number(0)) +
                 For("i", 0, Number(60), Set("x", Plus(Var("x"), Call("ds_queue_dequeue", {Var("q")})))) +
                 Do("ds_queue_enqueue", {Var("q"), Number(-5)}) + Shown(Var("x")) +
                 Shown(Call("ds_queue_size", {Var("q")})) + Shown(Call("ds_queue_head", {Var("q")})) +
                 Shown(Call("ds_queue_tail", {Var("q")})),
             "4170\n41\n-5\n1770\n41\n60\n-5\n"},
            {"a priority queue gives the earliest of equal priorities", priority + Shown(Var("out")),
             least + "\n" + greatest + "\n"},
            {"a sort keeps equal and near values in their order ascending and reverses them descending", sort,
             ascending + "\n" + descending + "\n"},
        },
        false);
}

TEST(RunGrowingData, ManyMembersAreListedFoundAndDeletedAsFew)
{
    // Members k0..k299, every seventh deleted, then k0 made again: listed by
    // bucket (the key's hash mod 64), each bucket's newest first. A log line
    // holds some 4,000 characters: the JSON text is shown in two parts.
    std::vector<std::string> made;
    // Multiples of 7, 0 included, are left out: 43 of the 300 are deleted and 257 remain, in order
    // of creation.
    for (int i = 0; i < 300; ++i)
        if (i % 7) made.push_back("k" + std::to_string(i));
    // Added last because making a deleted member again counts as new: k0 is listed as the newest
    // of its bucket, not in its old place.
    made.push_back("k0");
    std::string keys, json;
    for (uint32_t bucket = 0; bucket < 64; ++bucket) {
        // Walks from the newest member to the oldest, which gives the order within a bucket.
        for (auto key = made.rbegin(); key != made.rend(); ++key) {
            // Masking with 63 is the same as mod 64. The expected listing holds only while the
            // runner hashes names as CRC32_String does.
            if ((CRC32_String(key->c_str()) & 63) != bucket) continue;
            keys += (keys.empty() ? "" : ",") + *key;
            // Numbers are written with six decimals, and the value is the digits of the name: k12
            // gives "k12": 12.000000. Only k0 differs, holding -1 from its second making.
            json += (json.empty() ? "{ \"" : ", \"") + *key + "\": " + (*key == "k0" ? "-1" : key->substr(1)) +
                    ".000000";
        }
    }
    json += " }";
    // Both are code, not values: key is worked out anew wherever it is inserted, from the loop
    // variable i at that moment.
    const std::string o = Var("o"), key = Plus(Text("k"), Str(Var("i")));
    const auto members = [&] {
        // Two checks use this code within one script, so a fixed label would be defined twice. The
        // counter hides the outer list of names.
        static int made = 0;  // each copy's label is its own
        const std::string keep = "keep" + std::to_string(made++);
        // Fills all 300 first, then deletes. The branch skips the delete when i mod 7 is not 0,
        // and the popz drops what the delete leaves, so the stack does not grow with each round.
        // k0 is set last, after its own delete.
        return Set("o", objectcode::Obj({})) + For("i", 0, Number(300), SetByKey(o, key, Var("i"))) +
               For("i", 0, Number(300),
                   Var("i") + Number(7) + "mod.v.v\n" + Number(0) + "set.v.v eq\nbf " + keep + "\n" + key + o +
                       "pop.v.del -10.$key\npopz.v\n" + keep + ":\n") +
               SetByKey(o, Text("k0"), Number(-1));
    };
    // Keys 0.5 to 199.5 hold 0 to 199. Deleting 3.5 leaves 199 members, and 150.5 must still find
    // 150.
    const std::string numbers = Set("p", objectcode::Obj({})) +
                                For("i", 0, Number(200), SetByKey(Var("p"), Plus(Var("i"), Number(0.5)), Var("i"))) +
                                Number(3.5) + Var("p") + "pop.v.del -10.$key\npopz.v\n";
    // The JSON text has 4,973 characters, so both parts fit a log line; string_copy counts from 1
    // where substr counts from 0. In the look-ups, k8 is present and shows 1, while the deleted
    // k14 shows 0. In the last check the pop frees index 199 and the next push fills it again, so
    // the length and the number of keys both stay 200.
    Expect(
        {
            {"members are listed by bucket, newest first, through many adds and deletes",
             members() + Shown(objectcode::Join(objectcode::ObjectFn("keys", {o}))) +
                 Set("json", Method(Var("JSON"), "stringify", {o})) +
                 Shown(Call("string_copy", {Var("json"), Number(1), Number(2500)})) +
                 Shown(Call("string_copy", {Var("json"), Number(2501), Number(5000)})),
             keys + "\n" + json.substr(0, 2500) + "\n" + json.substr(2500) + "\n"},
            {"members are found by name after many adds and deletes",
             members() + Shown(ByKey(o, Text("k150"))) + Shown(ByKey(o, Text("k0"))) +
                 Shown(Call("@@typeof@@", {ByKey(o, Text("k7"))})) +
                 Shown(Text("k8") + o + "set.v.v 11\nconv.b.v\n") + Shown(Text("k14") + o + "set.v.v 11\nconv.b.v\n"),
             "150\n-1\nundefined\n1\n0\n"},
            {"members keyed by numbers are found and deleted",
             numbers + Shown(ByKey(Var("p"), Number(150.5))) + Shown(Call("@@typeof@@", {ByKey(Var("p"), Number(3.5))})) +
                 Shown(Member(objectcode::ObjectFn("keys", {Var("p")}), "length")),
             "150\nundefined\n199\n"},
            {"an array grown by push holds each value once",
             Set("a", objectcode::Numbers({})) +
                 For("i", 0, Number(200), Method(Var("a"), "push", {Var("i")}) + "popz.v\n") +
                 Shown(Member(Var("a"), "length")) + Shown(ByKey(Var("a"), Number(199))) +
                 Shown(Method(Var("a"), "pop", {})) + Method(Var("a"), "push", {Number(-1)}) + "popz.v\n" +
                 Shown(ByKey(Var("a"), Number(199))) + Shown(Member(Var("a"), "length")) +
                 Shown(Member(objectcode::ObjectFn("keys", {Var("a")}), "length")),
             "200\n199\n199\n-1\n200\n200\n"},
        },
        true);
}

}  // namespace QS_FILE_ID
