// Operands the arithmetic and logic instructions refuse, in a game file's
// bytecode run by the real runner: each instruction words its refusal with
// its own name and its own marker of the operand's side, and the run ends.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// Pushes of one 16-byte value of each kind.
const std::string kNumber = "push.d 1\nconv.d.v\n";
const std::string kString = "push.s \"a\"\nconv.s.v\n";
const std::string kArray = "push.d 1\nconv.d.v\ncall.i @array_create 1\n";
const std::string kPointer = "pushb @pointer_null\n";
// A missing key of a new map.
const std::string kUndefined =
    "push.d 0\nconv.d.v\ncall.i @ds_map_create "
    "0\ncall.i @ds_map_find_value 2\n";
// Two doubles where the instruction reads one value: a slot that holds none.
const std::string kMalformed = "push.d 1\npush.d 1\n";
// A string item (not a value).
const std::string kStringItem = "push.s \"a\"\n";

struct Case {
    std::string code;
    std::string message;
};

// op with a value on the right and one on the left (the left is pushed first).
Case Binary(const std::string& op, const std::string& left, const std::string& right, const std::string& message)
{
    return {left + right + op + ".v.v\npopz.v\n", message};
}
// op with a string item on one side and a number value on the other.
Case ItemRight(const std::string& op, const std::string& message)
{
    return {kNumber + kStringItem + op + ".s.v\npopz.v\n", message};
}
Case ItemLeft(const std::string& op, const std::string& message)
{
    return {kStringItem + kNumber + op + ".v.s\npopz.v\n", message};
}
Case Unary(const std::string& op, const std::string& operand, const std::string& message)
{
    return {operand + op + ".v\npopz.v\n", message};
}

const std::string kStringText = "Execution Engine - Cannot operate on string type";
}  // namespace

TEST(RunArithmeticRefusals, EachInstructionWordsItsRefusalsWithItsOwnSideMarkers)
{
    const std::vector<Case> cases = {
        // The common form: the name, the side (":1:" right, ":2:" left), the
        // kind.
        Binary("add", kNumber, kArray, "DoAdd :1: illegal array use"),
        Binary("add", kUndefined, kNumber, "DoAdd :2: undefined value"),
        Binary("add", kString, kNumber, "DoAdd :: Execution Error"),
        Binary("sub", kNumber, kPointer, "DoSub :1: illegal pointer use"),
        Binary("sub", kMalformed, kNumber, "DoSub :2: Malformed variable"),
        Binary("sub", kNumber, kString, "DoSub :: " + kStringText),
        ItemLeft("sub", "DoSub :: " + kStringText),
        {kNumber + "push.i 1\nsub.i.v\npopz.v\n", ""},  // an int and a number value: computed
        // mul names neither itself nor the side.
        Binary("mul", kNumber, kArray, "illegal array use"),
        Binary("mul", kPointer, kNumber, "illegal pointer use"),
        Binary("mul", kNumber, kUndefined, "undefined value"),
        Binary("mul", kMalformed, kNumber, "Variable is malformed"),
        Binary("mul", kString, kNumber, "DoMul :: Execution Error"),
        // div, rem and mod mark only a string value on the right.
        Binary("div", kNumber, kArray, "DoDiv :1: illegal array use"),
        Binary("div", kPointer, kNumber, "DoDiv :2: illegal pointer use"),
        Binary("div", kNumber, kString, "DoDiv :1: " + kStringText),
        Binary("div", kString, kNumber, "DoDiv :: " + kStringText),
        ItemRight("div", "DoDiv :: " + kStringText),
        ItemLeft("div", "DoDiv :: " + kStringText),
        Binary("rem", kNumber, kUndefined, "DoRem :1: undefined value"),
        Binary("rem", kMalformed, kNumber, "DoRem :2: Malformed variable"),
        Binary("rem", kNumber, kString, "DoRem :1: " + kStringText),
        Binary("rem", kString, kNumber, "DoRem :: " + kStringText),
        ItemRight("rem", "DoRem :: " + kStringText),
        Binary("mod", kNumber, kPointer, "DoMod :1: illegal pointer use"),
        Binary("mod", kArray, kNumber, "DoMod :2: illegal array use"),
        Binary("mod", kNumber, kString, "DoMod :1: " + kStringText),
        Binary("mod", kString, kNumber, "DoMod :: " + kStringText),
        ItemLeft("mod", "DoMod :: " + kStringText),
        // and marks string values on either side, items on neither.
        Binary("and", kNumber, kMalformed, "DoAnd :1: Malformed variable"),
        Binary("and", kUndefined, kNumber, "DoAnd :2: undefined value"),
        Binary("and", kNumber, kString, "DoAnd :1: " + kStringText),
        Binary("and", kString, kNumber, "DoAnd :2: " + kStringText),
        ItemRight("and", "DoAnd :: " + kStringText),
        ItemLeft("and", "DoAnd :: " + kStringText),
        // or leaves only an item on the right unmarked.
        Binary("or", kNumber, kArray, "DoOr :1: illegal array use"),
        Binary("or", kPointer, kNumber, "DoOr :2: illegal pointer use"),
        Binary("or", kNumber, kString, "DoOr :1: " + kStringText),
        ItemRight("or", "DoOr :: " + kStringText),
        Binary("or", kString, kNumber, "DoOr :2: " + kStringText),
        ItemLeft("or", "DoOr :2: " + kStringText),
        // xor and shr mark every string by its side.
        Binary("xor", kNumber, kUndefined, "DoXor :1: undefined value"),
        Binary("xor", kMalformed, kNumber, "DoXor :2: Malformed variable"),
        ItemRight("xor", "DoXor :1: " + kStringText),
        Binary("xor", kString, kNumber, "DoXor :2: " + kStringText),
        Binary("shr", kNumber, kPointer, "DoShr :1: illegal pointer use"),
        Binary("shr", kArray, kNumber, "DoShr :2: illegal array use"),
        Binary("shr", kNumber, kString, "DoShr :1: " + kStringText),
        ItemLeft("shr", "DoShr :2: " + kStringText),
        // shl marks nothing on the right, ":2:" on the left.
        Binary("shl", kNumber, kArray, "DoShl :: illegal array use"),
        Binary("shl", kNumber, kPointer, "DoShl :: illegal pointer use"),
        Binary("shl", kNumber, kUndefined, "DoShl :: undefined value"),
        Binary("shl", kNumber, kMalformed, "DoShl :: Malformed variable"),
        Binary("shl", kUndefined, kNumber, "DoShl :2: undefined value"),
        Binary("shl", kNumber, kString, "DoShl :: " + kStringText),
        ItemLeft("shl", "DoShl :2: " + kStringText),
        // A string on the right is refused before a bad left operand is seen.
        Binary("div", kArray, kString, "DoDiv :1: " + kStringText),
        // neg marks its one operand; a string item is unmarked.
        Unary("neg", kArray, "DoNeg :1: illegal array use"),
        Unary("neg", kUndefined, "DoNeg :1: undefined value"),
        Unary("neg", kMalformed, "DoNeg :1: Malformed variable"),
        Unary("neg", kString, "DoNeg :1: " + kStringText),
        {kStringItem + "neg.s\npopz.v\n", "DoNeg :: " + kStringText},
        // not marks nothing and calls every refused kind but an array malformed.
        Unary("not", kArray, "DoNot :: illegal array use"),
        Unary("not", kPointer, "DoNot :: Malformed variable"),
        Unary("not", kUndefined, "DoNot :: Malformed variable"),
        Unary("not", kString, "DoNot :: " + kStringText),
    };
    // One run per case, as a refusal ends the run; four at a time.
    std::vector<std::vector<uint8_t>> games;
    for (const Case& c : cases) {
        testgames::BytecodeGameParts game;
        // The instruction runs in the create event; then the game ends.
        const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", c.code + "call.i @game_end 0\npopz.v\n");
        ASSERT_GE(create, 0) << c.code << game.code.Error();
        game.events[0] = {{0, create}};
        games.push_back(testgames::WriteBytecodeGame(game));
    }
    std::deque<TempFolder> dirs(cases.size());
    const std::vector<ProcessRun> runs =
        testgames::RunSideBySide(cases.size(), [&](size_t i) { return testgames::RunGame(dirs[i], games[i], "-headless"); });
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].code);
        const ProcessRun& run = runs[i];
        if (cases[i].message.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.Describe();
            continue;
        }
        EXPECT_EQ(run.exitCode, 255) << run.Describe();
        // The message is the report's line of its own.
        EXPECT_NE(run.output.find("\n" + cases[i].message + "\n"), std::string::npos) << run.Describe();
    }
}

}  // namespace QS_FILE_ID
