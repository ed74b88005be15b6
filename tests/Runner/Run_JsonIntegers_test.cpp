// json_decode of integer literals, as a game file run by quillstep_plain
// reads them: an integer a double does not hold, within 64 bits, comes back
// whole as a 64-bit integer, both ends included; one past 64 bits is the
// double nearest to it, and so is every literal with a fraction or an
// exponent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/ValueRows.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// A value as the game shows it: "int64 <digits>", or "number <high>:<low>"
// of its eight bytes, so that every double shows exactly.
std::string AsInt64(const std::string& digits) { return "int64 " + digits; }
std::string AsNumber(double d)
{
    uint32_t halves[2];
    std::memcpy(halves, &d, 8);
    return "number " + std::to_string(halves[1]) + ":" + std::to_string(halves[0]);
}

// Shows global.v on a line "ROW <label> = <shown>"; global.bits is an
// eight-byte buffer.
std::string ShowValue(const std::string& label)
{
    const std::string v = Var("v");
    const std::string str = "call.i @string 1\n";
    return Set("t", Call("typeof", {v})) + Var("t") + Text("number") + "set.v.v eq\nbf text_" + label + "\n" +
           Do("buffer_poke", {Var("bits"), Number(0), Number(9), v}) +
           Set("t", Text("number ") + Call("buffer_peek", {Var("bits"), Number(4), Number(5)}) + str + "add.v.v\n" +
                        Text(":") + "add.v.v\n" + Call("buffer_peek", {Var("bits"), Number(0), Number(5)}) + str +
                        "add.v.v\n") +
           "b show_" + label + "\ntext_" + label + ":\n" + Set("t", Var("t") + Text(" ") + "add.v.v\n" + v + str +
                                                            "add.v.v\n") +
           "show_" + label + ":\n" + Show("ROW " + label + " = ", Var("t"));
}

struct Literal {
    std::string text, shown;
};

TEST(RunJsonIntegers, IntegersComeBackWholeWithin64BitsAndAsTheNearestDoubleBeyond)
{
    const auto whole = [](const std::string& digits) { return Literal{digits, AsInt64(digits)}; };
    const auto real = [](const std::string& text, double d) { return Literal{text, AsNumber(d)}; };
    const std::vector<Literal> literals = {
        real("9007199254740992", 9007199254740992.0),  // 2^53: a double holds every integer up to it
        real("-9007199254740992", -9007199254740992.0),
        whole("9007199254740993"),
        whole("-9007199254740993"),
        whole("576460752303423489"),   // 2^59 + 1, 18 digits
        whole("1152921504606846977"),  // 2^60 + 1, 19 digits
        whole("-1152921504606846977"),
        whole("1000000000000000001"),
        whole("-1000000000000000001"),
        whole("1000000000000000000"),
        whole("9223372036854775806"),
        whole("9223372036854775807"),   // the largest 64-bit integer
        whole("-9223372036854775808"),  // the smallest
        real("9223372036854775808", 9223372036854775808.0),  // past 64 bits
        real("-9223372036854775809", -9223372036854775808.0),
        real("18446744073709551615", 18446744073709551616.0),
        real("99999999999999999999", 1e20),
        real("-123456789012345678901234567890", -123456789012345678901234567890.0),
        // A fraction or an exponent makes a double.
        real("1000000000000000001.0", 1e18),
        real("1000000000000000001e0", 1e18),
        real("9223372036854775807.5", 9223372036854775808.0),
        real("1e18", 1e18),
        real("-9.007199254740993e15", -9007199254740992.0),
    };
    std::string code = Set("bits", Call("buffer_create", {Number(8), Number(0), Number(1)}));
    std::vector<std::string> labels;
    for (size_t i = 0; i < literals.size(); ++i) {
        // Each literal as a member, alone and in an array, and in the text
        // json_decode wraps itself.
        const std::string& text = literals[i].text;
        const std::string n = std::to_string(i);
        code += Set("d", Call("json_decode", {Bytes("{\"a\": " + text + ", \"l\": [0, " + text + "]}")})) +
                Set("v", Call("ds_map_find_value", {Var("d"), Text("a")})) + ShowValue("member" + n) +
                Set("v", Call("ds_list_find_value", {Call("ds_map_find_value", {Var("d"), Text("l")}), Number(1)})) +
                ShowValue("element" + n) + Set("d", Call("json_decode", {Bytes("[" + text + "]")})) +
                Set("v", Call("ds_list_find_value", {Call("ds_map_find_value", {Var("d"), Text("default")}), Number(0)})) +
                ShowValue("wrapped" + n);
    }
    // 64-bit integers json_encode wrote.
    const std::vector<int64_t> written = {1000000000000000001, -1000000000000000001, INT64_MAX, INT64_MIN};
    for (size_t i = 0; i < written.size(); ++i) {
        const std::string int64 = "push.l " + std::to_string(written[i]) + "\nconv.l.v\n";
        code += Set("m", Call("ds_map_create", {})) + Do("ds_map_add", {Var("m"), Text("a"), int64}) +
                Set("v", Call("ds_map_find_value",
                              {Call("json_decode", {Call("json_encode", {Var("m")})}), Text("a")})) +
                ShowValue("encoded" + std::to_string(i));
    }
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    for (size_t i = 0; i < literals.size(); ++i)
        for (const char* where : {"member", "element", "wrapped"})
            EXPECT_EQ(valuerows::RowText(run.output, where + std::to_string(i)), literals[i].shown)
                << where << " " << literals[i].text;
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(valuerows::RowText(run.output, "encoded" + std::to_string(i)), AsInt64(std::to_string(written[i])))
            << "json_encode then json_decode of " << written[i];
}
}  // namespace

}  // namespace QS_FILE_ID
