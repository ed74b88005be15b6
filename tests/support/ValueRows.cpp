/*
 * Builds a game's code as assembly text, runs the game and compares the rows it logs with expected
 * texts. Each code piece is a string of instructions that leaves one value on the stack, so pieces
 * nest by joining strings. Table collects the printing code and the expected rows together,
 * TableGame wraps the code in a game, RunTable returns its log, and Check looks up each row in
 * that log. The Shown functions here and the script from DescribeScript must produce the same text
 * for the same value, so a change to one needs the same change in the other.
 */
#include "support/ValueRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"

namespace valuerows {

using namespace gamecode;

std::string Base64(const std::string& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make a 24-bit group, cut into four 6-bit digits; missing bytes count as zero
        // and their digits become '='. The text "x" (0x78) gives 30 and 0, so "eA==".
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

const std::string kNaN = "nNaN";

std::string ShownNumber(double v)
{
    if (std::isnan(v)) return kNaN;
    // On a little-endian machine halves[1] is the high word, so 1.0 shows as "n1072693248:0".
    uint32_t halves[2];
    std::memcpy(halves, &v, 8);
    return "n" + std::to_string(halves[1]) + ":" + std::to_string(halves[0]);
}
std::string ShownText(const std::string& bytes) { return "s" + Base64(bytes); }
std::string ShownInt64(int64_t v) { return "int64:" + std::to_string(v); }
std::string ShownArray(const std::vector<std::string>& items)
{
    std::string text = "a" + std::to_string(items.size()) + "[";
    // The comma follows the last item too, as in describe(): an empty array is "a0[]".
    for (const std::string& item : items) text += item + ",";
    return text + "]";
}

// A number shown as bits reads "n<high word>:<low word>"; any NaN matches kNaN.
bool Matches(const std::string& shown, const std::string& expected)
{
    if (shown == expected) return true;
    // Only an expected NaN gets past here; other values must match as text, which keeps -0 apart
    // from 0.
    if (expected != kNaN || shown.size() < 2 || shown[0] != 'n') return false;
    const size_t colon = shown.find(':');
    if (colon == std::string::npos) return false;
    // Puts the two words back into one double, since a NaN has many bit patterns: "n2146959360:0"
    // is one of them.
    const uint64_t bits = std::stoull(shown.substr(1, colon - 1)) << 32 | std::stoull(shown.substr(colon + 1));
    double v;
    std::memcpy(&v, &bits, 8);
    return std::isnan(v);
}

// describe()'s argument.
const std::string kArg = "pushb @argument0\n";
// Locals are numbered from 100000 in the assembly text; describe() uses 0 to 2.
std::string Local(int n) { return "push.v local." + std::to_string(100000 + n) + "\n"; }
std::string SetLocal(int n, const std::string& value)
{
    return value + "pop.v.v local." + std::to_string(100000 + n) + "\n";
}
std::string Str(const std::string& value) { return value + "call.i @string 1\n"; }
std::string Cat(const std::vector<std::string>& parts)
{
    std::string code;
    // The add comes after each part but the first, so the parts join from left to right. Numbers
    // must go through Str first, or add would not join them as text.
    for (size_t i = 0; i < parts.size(); ++i) code += parts[i] + (i ? "add.v.v\n" : "");
    return code;
}
std::string Is(const std::string& a, const std::string& b) { return a + b + "set.v.v eq\n"; }
std::string Returned(const std::string& value) { return value + "ret.v\n"; }

// describe(v): the shown form above, made in the game; numbers pass through
// the buffer global.qs_b.
std::string DescribeScript()
{
    // Local 0 holds the type name, and each failed test jumps to the label of the next one. A
    // number is written to the buffer as eight bytes and read back as two words, the high one at
    // offset 4 first. An array builds its text in local 1 with the index in local 2, calling
    // describe() on each element: [1, "x"] gives "a2[n1072693248:0,seA==,]". Kinds without a
    // branch of their own end at d_other.
    return SetLocal(0, Call("typeof", {kArg})) + Is(Local(0), Text("number")) + "bf d_text\n" +
           Do("buffer_poke", {Var("qs_b"), Number(0), Number(9), kArg}) +
           Returned(Cat({Text("n"), Str(Call("buffer_peek", {Var("qs_b"), Number(4), Number(5)})), Text(":"),
                         Str(Call("buffer_peek", {Var("qs_b"), Number(0), Number(5)}))})) +
           "d_text:\n" + Is(Local(0), Text("string")) + "bf d_array\n" +
           Returned(Cat({Text("s"), Call("base64_encode", {kArg})})) + "d_array:\n" + Is(Local(0), Text("array")) +
           "bf d_undefined\n" + SetLocal(1, Cat({Text("a"), Str(Call("array_length_1d", {kArg})), Text("[")})) +
           SetLocal(2, Number(0)) + "d_loop:\n" + Local(2) + Call("array_length_1d", {kArg}) + "set.v.v lt\nbf d_end\n" +
           SetLocal(1, Cat({Local(1), Call("describe", {Call("array_get", {kArg, Local(2)})}), Text(",")})) +
           SetLocal(2, Local(2) + Number(1) + "add.v.v\n") + "b d_loop\nd_end:\n" + Returned(Cat({Local(1), Text("]")})) +
           "d_undefined:\n" + Is(Local(0), Text("undefined")) + "bf d_other\n" + Returned(Text("u")) + "d_other:\n" +
           Returned(Cat({Local(0), Text(":"), Str(kArg)}));
}

const std::string kUndefined = "pushb @undefined\n";

// The conversion turns the raw 64-bit integer into a value, which the other pieces work on.
std::string Int64(int64_t v) { return "push.l " + std::to_string(v) + "\nconv.l.v\n"; }

// One printed row: "ROW <name> = <shown>".
std::string Print(const std::string& name, const std::string& shown) { return Show("ROW " + name + " = ", shown); }

// [[1, "x"], 3000000000], kept in global.qs_arr by kArraySetup.
const std::string kArraySetup = Number(1) + "push.i 0\npop.v.v global.$qs_in[]\n" + Text("x") +
                                "push.i 1\npop.v.v global.$qs_in[]\n" + Var("qs_in") +
                                "push.i 0\npop.v.v global.$qs_arr[]\n" + Number(3e9) +
                                "push.i 1\npop.v.v global.$qs_arr[]\n";
// Must follow kArraySetup: a change to the array there needs the same change here.
const std::string kArrayShown = ShownArray({ShownArray({ShownNumber(1), ShownText("x")}), ShownNumber(3e9)});

void Table::Add(const std::string& name, const std::string& shownCode, const std::string& expected)
{
    code += Print(name, shownCode);
    // The name ties the printed line to its expected text. Names must differ within a table, as
    // RowText takes the first match.
    rows.push_back({name, expected});
}

void Table::AddDescribed(const std::string& name, const std::string& value, const std::string& expected)
{
    // Needs a game with the describe script, so not one in object mode.
    Add(name, Call("describe", {value}), expected);
}

std::string RowText(const std::string& log, const std::string& name)
{
    // The " = " belongs to the mark, so that looking for row "a" does not find row "ab".
    const std::string mark = "ROW " + name + " = ";
    const size_t at = log.find(mark);
    if (at == std::string::npos) return "<missing>";
    const size_t from = at + mark.size();
    // When the last line has no line break, the length is huge and substr stops at the end of the
    // log.
    return log.substr(from, log.find('\n', from) - from);
}

void Check(const std::string& log, const std::vector<Row>& rows)
{
    std::string differing;
    size_t count = 0;
    for (const Row& row : rows) {
        const std::string shown = RowText(log, row.name);
        // A row the log lacks reads "<missing>" and so counts as differing.
        if (Matches(shown, row.expected)) continue;
        ++count;
        differing += "row " + row.name + "\n  shows    " + shown + "\n  expected " + row.expected + "\n";
    }
    EXPECT_EQ(count, 0u) << count << " of " << rows.size() << " rows differ:\n" << differing;
}

// The game of one object whose create event runs code, with describe() as
// a script, global.qs_b its buffer and global.qs_arr the array above; an
// object-mode game runs code alone.
std::vector<uint8_t> TableGame(const std::string& code, bool objectMode, const std::string& step)
{
    testgames::BytecodeGameParts game;
    game.objectMode = objectMode;
    std::string setup;
    if (!objectMode) {
        const int32_t describe = game.code.Add("gml_Script_describe", DescribeScript(), 1, 3);
        EXPECT_GE(describe, 0) << game.code.Error();
        game.scripts = {gamedata::Script{"describe", static_cast<uint32_t>(describe)}};
        // Runs ahead of the table's code, whose rows may use the buffer and the array.
        setup = Set("qs_b", Call("buffer_create", {Number(16), Number(0), Number(1)})) + kArraySetup;
    }
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", setup + code);
    // A negative id means the code did not assemble; the message says why.
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    if (!step.empty()) {
        const int32_t stepCode = game.code.Add("gml_Object_obj_main_Step_0", step);
        EXPECT_GE(stepCode, 0) << game.code.Error();
        game.events[3] = {{0, stepCode}};
    }
    return testgames::WriteBytecodeGame(game);
}

std::string RunTable(const TempFolder& dir, const std::vector<uint8_t>& game)
{
    const ProcessRun run = testgames::RunGame(dir, game, "-headless -output " + ShellQuote(dir / "out.log"));
    // Read before the exit code is checked, so that a failure can show the last 4000 characters of
    // the log. The log is returned even then.
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    return log;
}

}  // namespace valuerows
