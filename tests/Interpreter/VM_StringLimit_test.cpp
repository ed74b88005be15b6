// Joins in the interpreter add their operands' recorded lengths: a sum past
// the string limit is refused with the instruction's error before anything
// is allocated or copied. The long operands are short texts whose records
// claim those lengths, so no test needs gigabytes.
#include <cstdint>
#include <string>

#include "Code/Code_Function.h"
#include "Interpreter/VMFixture.h"

namespace QS_FILE_ID {

namespace {
int32_t s_claimed = 0;

// A string of one byte whose record claims s_claimed bytes.
QS_BUILTIN(LongString)
{
    ScriptValue_SetString(result, "x");
    result->str->length = s_claimed;
}

struct VMStringLimitTest : VMTest {
    std::string longString;
    void SetUp() override
    {
        VMTest::SetUp();
        CodeFunction_Register("vm_test_long_string", LongString, 0, 0);
        int32_t id = -1;
        EXPECT_TRUE(CodeFunction_Find("vm_test_long_string", &id));
        longString = "call.i " + std::to_string(id) + " 0\n";
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        VMTest::TearDown();
    }
};
}  // namespace

TEST_F(VMStringLimitTest, JoinsAndRepeatsPastTheLimitAreRefusedByEachForm)
{
    const std::string shortString = "push.s 0\nconv.s.v\n";
    const struct {
        std::string source;
        int32_t claimed;
        const char* error;
    } cases[] = {
        {longString + shortString + "add.v.v", INT32_MAX, "DoAdd :: Execution Error - string too long"},
        {shortString + longString + "add.v.v", INT32_MAX, "DoAdd :: Execution Error - string too long"},
        // Two lengths of 2^30: their sum is 2^31, negative as a 32-bit count.
        {longString + longString + "add.v.v", 1 << 30, "DoAdd :: Execution Error - string too long"},
        {longString + shortString + "add.v.v 0x100", INT32_MAX, "string too long"},
        {"push.d 2\nconv.d.v\n" + longString + "mul.v.v", 1 << 30, "DoMul :: Execution Error - string too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        s_claimed = c.claimed;
        ScriptValue result = RunSource(c.source, {"a"});
        EXPECT_TRUE(ErrorHas(c.error)) << Error();
        Release(result);
        Script_DeleteAll();
        testgames::Unload();
    }
}

}  // namespace QS_FILE_ID
