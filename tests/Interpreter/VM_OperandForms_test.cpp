// Code as a game's compiler writes it: constants pushed as typed items,
// mixed-type arithmetic and comparisons, globals, the instance's own
// variables and arguments as operands. The loop runs these forms inline; what
// it cannot take (other kinds, missing cells) goes to the handlers, whose
// results and error texts must come out the same.
#include <string>

#include "Code/Code_Variable.h"
#include "Code/VM_Main.h"
#include "Interpreter/VMFixture.h"
#include "Variable/Variable_BuiltIn.h"
#include "World/Instance.h"

namespace QS_FILE_ID {

namespace {
struct Case {
    const char* name;
    const char* source;
    double expected;
};

// Each program leaves one real on top.
const Case kForms[] = {
    {"int constant added to a global in place",
     "pushi 5\npop.v.i global.100000\npush.v global.100000\npushi 3\nadd.i.v\npop.v.v global.100000\npushg 100000", 8},
    {"real constant times a local, pushed as a value",
     "push.d 2\npop.v.d local.100000\npushl 100000\npush.d 1.5\nmul.d.v", 3},
    {"int item and real item give a real item", "push.i 3\npush.d 0.5\nadd.d.i\nconv.d.v", 3.5},
    {"int item divided by a real value", "push.i 7\npush.d 2\nconv.d.v\ndiv.v.i", 3.5},
    {"value on the stack minus an int constant", "push.d 10\nconv.d.v\npushi 4\nsub.i.v", 6},
    {"real value minus a value on the stack", "push.d 10\nconv.d.v\npush.d 4\nconv.d.v\npop.v.v global.100001\n"
                                              "push.v global.100001\nsub.v.v",
     6},
    {"stored int and real items", "push.i -4\npop.v.i local.100000\npush.d 2.5\npop.v.d global.100000\n"
                                  "pushl 100000\npushg 100000\nadd.v.v",
     -1.5},
    {"two variables into a third", "pushi 6\npop.v.i global.100000\npushi 7\npop.v.i local.100000\n"
                                   "push.v global.100000\npushl 100000\nmul.v.v\npop.v.v global.100001\npushg 100001",
     42},
    {"loop on a global counter",
     "pushi 0\npop.v.i global.100001\nloop:\npush.v global.100001\npush.i 10\nset.i.v lt\nbf end\n"
     "push.v global.100001\npushi 1\nadd.i.v\npop.v.v global.100001\nb loop\nend:\npushg 100001",
     10},
    {"int constant equal to a real within epsilon",
     "push.d 1.00000000001\npop.v.d local.100000\npushl 100000\npush.i 1\nset.i.v eq\nbt yes\npushi 1\nconv.i.v\n"
     "exit.i\nyes:\npushi 2\nconv.i.v",
     2},
    {"int item above a real item", "push.i 3\npush.d 2.5\nset.d.i gt\nbf no\npushi 1\nconv.i.v\nexit.i\nno:\npushi 2\n"
                                   "conv.i.v",
     1},
    {"not below a real constant", "push.d 4\nconv.d.v\npush.d 4\nset.d.v lt\nbt yes\npushi 1\nconv.i.v\nexit.i\nyes:\n"
                                  "pushi 2\nconv.i.v",
     1},
};

class VMOperandForms : public VMTest, public ::testing::WithParamInterface<Case> {};

TEST_P(VMOperandForms, LeaveTheExpectedValue)
{
    Load({GetParam().source});
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_DOUBLE_EQ(r.real, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, VMOperandForms, ::testing::ValuesIn(kForms), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST_F(VMTest, OperandFormsOfOtherKindsTakeTheHandlersErrors)
{
    Load({"push.s 0\nconv.s.v\npop.v.v global.100000\npush.v global.100000\npushi 1\nadd.i.v",
          "push.v global.100003\npushi 1\nadd.i.v",
          "pushi 1\npush.v global.100003\nset.v.i lt\nbf end\nend:",
          // A string global: a sum stored over it releases it (ASan checks).
          "push.s 0\nconv.s.v\npop.v.v global.100002\npushi 1\npushi 2\nconv.i.v\nadd.v.i\npop.v.v global.100002\n"
          "pushg 100002",
          // A string item where a value should be.
          "pushi 1\nconv.i.v\npush.s 0\npush.d 1\nadd.d.v"},
         {}, {"text"});
    Run(0);
    EXPECT_TRUE(ErrorHas("DoAdd :: Execution Error")) << Error();
    Run(1);
    EXPECT_TRUE(ErrorHas("not set before reading it")) << Error();
    Run(2);
    EXPECT_TRUE(ErrorHas("not set before reading it")) << Error();
    ScriptValue r = Run(3);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_DOUBLE_EQ(r.real, 3);
    Run(4);
    EXPECT_TRUE(ErrorHas("DoAdd :2: Malformed variable")) << Error();
}

TEST_F(VMTest, StoresIntoGlobalsKeepTheFlagsOfTheGlobalsOwnStore)
{
    // The first store gives a new global its flags; later stores of any form keep them.
    Load({"pushi 1\npop.v.i global.100000",
          "push.v global.100000\npushi 1\nadd.i.v\npop.v.v global.100000\npush.d 0.5\npop.v.d global.100000\n"
          "pushi 2\nconv.i.v\npop.v.v global.100000"});
    Run(0);
    const uint32_t flags = Variable_GlobalObject()->SlotAt(0)->flags;
    Run(1);
    EXPECT_EQ(Error(), "");
    const ScriptValue* global = Variable_GlobalObject()->SlotAt(0);
    EXPECT_EQ(global->flags, flags);
    EXPECT_DOUBLE_EQ(global->real, 2);
}

TEST_F(VMTest, InstanceVariablesAsOperands)
{
    Load({"push.v self.100000\npushi 1\nadd.i.v\npop.v.v self.100000\n"
          "pushi 0\npop.v.i global.100000\npush.v global.100000\npush.v self.100000\npush.d 0.5\nmul.d.v\nadd.v.v\n"
          "pop.v.v global.100000\npushg 100000\npush.v self.100001\nadd.v.v",
          "push.v self.100002\npushi 1\nadd.i.v"});
    CInstance self(0, 0, 100001, -1, false);
    *self.SlotAt(0) = ScriptValue_Real(4);
    *self.SlotAt(1) = ScriptValue_Real(10);
    ScriptValue r = Run(0, &self);
    EXPECT_EQ(Error(), "");
    EXPECT_DOUBLE_EQ(r.real, 12.5);
    EXPECT_DOUBLE_EQ(self.SlotAt(0)->real, 5);
    // No cell yet, and no instance at all.
    Run(1, &self);
    EXPECT_TRUE(ErrorHas("not set before reading it")) << Error();
    Run(0);
    EXPECT_TRUE(ErrorHas("Variable self.")) << Error();
}

TEST_F(VMTest, ArgumentsAsOperandsOfARecursiveScript)
{
    Variable_BuiltIn_Init();
    const std::string arg = std::to_string(Variable_BuiltIn_Find("argument0"));
    // fib(n) with n read as argument0; a call without the argument reads undefined.
    Load({"pushi 15\nconv.i.v\ncall.i 100000 1",
          "pushb " + arg + "\npushi 2\nset.i.v lt\nbf rec\npushb " + arg + "\nret.v\nrec:\npushb " + arg +
              "\npushi 1\nsub.i.v\ncall.i 100000 1\npushb " + arg + "\npushi 2\nsub.i.v\ncall.i 100000 1\nadd.v.v\nret.v",
          "call.i 100000 0"},
         {1});
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    EXPECT_DOUBLE_EQ(r.real, 610);
    Run(2);
    EXPECT_TRUE(ErrorHas("DoSub :2: undefined value")) << Error();
    Variable_BuiltIn_Free();
}
}  // namespace

}  // namespace QS_FILE_ID
