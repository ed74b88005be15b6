// The script argument variables over the running call's arguments.
#include <gtest/gtest.h>

#include <string>

#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Main.h"
#include "Options/Options_Runner.h"
#include "Runner/Runner_Entry.h"
#include "Variable/Variable_Value.h"
#include "Variable/Variable_BuiltIn.h"

namespace QS_FILE_ID {

namespace {
// Acts as a running script call: the VM's argument pointer and count are set to the fixture's own
// two values, 10 and 20, with no script executed.
struct ArgumentVariables : ::testing::Test {
    ScriptValue args[2] = {ScriptValue_Real(10), ScriptValue_Real(20)};

    void SetUp() override
    {
        // Variable_BuiltIn_Find in the helpers below needs the table this fills.
        Variable_BuiltIn_Init();
        // A fatal error ends a child game instead of the process.
        ChildGame = true;
        HeadlessMode.noDialogs = true;
        VM_ArgumentBase = args;
        VM_ArgumentCount = 2;
    }
    void TearDown() override
    {
        // The pointer leads into this fixture, which is about to be destroyed, so it must not stay
        // in the global.
        VM_ArgumentBase = nullptr;
        VM_ArgumentCount = 0;
        // A test may have turned an argument into an array, so the values are released here.
        for (ScriptValue& v : args) ScriptValue_SetUndefined(&v);
    }
    // Without an index the plain variable is read, such as argument1; with one, an element, such
    // as argument[0].
    static ScriptValue Get(const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        ScriptValue out = ScriptValue_Undefined();
        Variable_GetValue(nullptr, Variable_BuiltIn_Find(name), index, &out);
        return out;
    }
    static void Set(const char* name, double value, int32_t index = ARRAY_INDEX_NONE)
    {
        ScriptValue v = ScriptValue_Real(value);
        Variable_SetValue(nullptr, Variable_BuiltIn_Find(name), index, &v);
    }
};
}  // namespace

TEST_F(ArgumentVariables, ReadTheCallsArgumentsAndOnlyThose)
{
    EXPECT_EQ(Get("argument_count").real, 2);
    EXPECT_EQ(Get("argument1").real, 20);
    EXPECT_EQ(Get("argument", 0).real, 10);
    // Two arguments were passed, so indices 0 and 1 exist and 2 is the first beyond them. Both
    // spellings give undefined and no stray memory.
    EXPECT_EQ(Get("argument2").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Get("argument", 2).Kind(), VALUE_UNDEFINED);
    // ErrorLast_Get may return null, from which a std::string must not be built.
    EXPECT_NE(std::string(ErrorLast_Get() ? ErrorLast_Get() : "")
                  .find("illegal access of argument, argument is not provided to script"),
              std::string::npos);
}

TEST_F(ArgumentVariables, WritesChangeTheArgumentAndPassNothingBeyondIt)
{
    Set("argument0", 7);
    EXPECT_EQ(Get("argument0").real, 7);
    // argument0 and argument[0] name the same place, so a write through one shows in the other.
    EXPECT_EQ(Get("argument", 0).real, 7);
    Set("argument", 8, 1);
    EXPECT_EQ(Get("argument1").real, 8);
    // An element of argument 1 makes it an array.
    Set("argument1", 5, 1);
    EXPECT_EQ(Get("argument1", 1).real, 5);
    // Arguments that were not passed have no place to write to.
    Set("argument5", 3);
    EXPECT_EQ(Get("argument5").Kind(), VALUE_UNDEFINED);
    // The refused write has not raised the count.
    EXPECT_EQ(Get("argument_count").real, 2);
}

}  // namespace QS_FILE_ID
