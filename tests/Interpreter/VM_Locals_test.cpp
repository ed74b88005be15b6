// A call's locals: cells on the value stack, released when the call ends,
// moved into an object when something takes them by reference, and seen by
// the collector while they live.
#include <string>

#include "Code/Code_Function.h"
#include "Code/GCRegistry.h"
#include "Code/VM_Main.h"
#include "Interpreter/VMFixture.h"

namespace QS_FILE_ID {

namespace {
KVObjectBase* s_taken = nullptr;
KVObjectBase* s_made[3] = {};
int s_madeCount = 0;

QS_BUILTIN(TakeLocals)
{
    s_taken = VM_LocalsObject(VM_CurrentFrame);
    *result = ScriptValue_Real(0);
}
// Slot 0 of the taken object, read through the object.
QS_BUILTIN(ReadTaken)
{
    *result = s_taken ? *s_taken->SlotAt(0) : ScriptValue_Real(-1);
}
QS_BUILTIN(ArgumentZero)
{
    *result = VM_ArgumentCount > 0 ? VM_ArgumentBase[0] : ScriptValue_Real(-1);
}
QS_BUILTIN(MakeObject)
{
    ScriptValue_NewObject(result);
    s_made[s_madeCount++ % 3] = result->obj;
}
QS_BUILTIN(Collect)
{
    GC_CollectNow();
    *result = ScriptValue_Real(0);
}

bool Registered(const KVObjectBase* object)
{
    return object && object->m_registryIndex >= 0 && GCRegistry::At(object->m_registryIndex) == object;
}

struct VMLocalsTest : VMTest {
    std::string argument, take, read, make, collect;
    void SetUp() override
    {
        VMTest::SetUp();
        CodeFunction_Register("vm_test_argument_zero", ArgumentZero, 0, 0);
        CodeFunction_Register("vm_test_take_locals", TakeLocals, 0, 0);
        CodeFunction_Register("vm_test_read_taken", ReadTaken, 0, 0);
        CodeFunction_Register("vm_test_make_object", MakeObject, 0, 0);
        CodeFunction_Register("vm_test_collect", Collect, 0, 0);
        argument = Call("vm_test_argument_zero");
        take = Call("vm_test_take_locals");
        read = Call("vm_test_read_taken");
        make = Call("vm_test_make_object");
        collect = Call("vm_test_collect");
        s_taken = nullptr;
        s_madeCount = 0;
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        VMTest::TearDown();
    }
    static std::string Call(const char* name)
    {
        int32_t id = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &id));
        return "call.i " + std::to_string(id) + " 0\n";
    }
};

TEST_F(VMLocalsTest, EachCallKeepsItsOwnLocalsAcrossStackGrowth)
{
    // script 0: n <= 0 ? 0 : script0(n - 1) + a[0] + a[1], with a[0] = n set
    // before the call and a[1] = n after it (when the stack has grown under
    // the array), and a string local that each call releases.
    const std::string script =
        argument + "pop.v.v local.100000\n"
        "push.s 0\nconv.s.v\npop.v.v local.100001\n"
        "pushl 100000\npush.i 0\npop.v.v local.100002[]\n"
        "pushl 100000\npush.d 0\nconv.d.v\nset.v.v le\nbf recurse\n"
        "push.d 0\nconv.d.v\nret.v\n"
        "recurse:\npushl 100000\npush.d 1\nconv.d.v\nsub.v.v\ncall.i 100000 1\n"
        "pushl 100000\npush.i 1\npop.v.v local.100002[]\n"
        "push.i 0\npush.v local.100002[]\nadd.v.v\n"
        "push.i 1\npush.v local.100002[]\nadd.v.v\nret.v";
    Load({"push.d 300\nconv.d.v\ncall.i 100000 1", script}, {1}, {"ab"});
    const ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    EXPECT_DOUBLE_EQ(r.real, 300.0 * 301);
}

TEST_F(VMLocalsTest, LocalsTakenAsAnObjectStayTheCallsOwn)
{
    // Script 0 (entry 1) sets its locals, has them taken, then writes one:
    // the write reaches the object, the caller's local is untouched, and the
    // object goes when the call ends. Entry 2 has the run's own locals taken.
    const std::string script = "push.d 5\nconv.d.v\npop.v.v local.100000\n"
                               "push.s 0\nconv.s.v\npop.v.v local.100001\n" +
                               take + "popz.v\n"
                               "pushl 100000\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local.100000\n" +
                               read + "pushl 100000\nadd.v.v\nret.v";
    Load({"push.d 100\nconv.d.v\npop.v.v local.100000\ncall.i 100000 0\npushl 100000\nadd.v.v", script,
          "push.d 3\nconv.d.v\npop.v.v local.100000\n" + take + "popz.v\npushl 100000\n" + read + "add.v.v"},
         {1}, {"text"});
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    EXPECT_DOUBLE_EQ(r.real, 6 + 6 + 100);
    EXPECT_FALSE(Registered(s_taken));

    s_taken = nullptr;
    r = Run(2);
    EXPECT_EQ(Error(), "");
    EXPECT_DOUBLE_EQ(r.real, 6);
    EXPECT_FALSE(Registered(s_taken));
}

TEST_F(VMLocalsTest, ACollectionDuringARunKeepsWhatOpenCallsHold)
{
    // The run holds object 0 in a local while script 0 holds object 1 in its
    // own and drops object 2 before collecting.
    Load({make + "pop.v.v local.100000\ncall.i 100000 0\npopz.v\npush.d 1\nconv.d.v",
          make + "pop.v.v local.100000\n" + make + "popz.v\n" + collect + "popz.v\npush.d 0\nconv.d.v\nret.v"},
         {1});
    Run(0);
    EXPECT_EQ(Error(), "");
    ASSERT_EQ(s_madeCount, 3);
    EXPECT_TRUE(Registered(s_made[0]));
    EXPECT_TRUE(Registered(s_made[1]));
    EXPECT_FALSE(Registered(s_made[2]));
}
}  // namespace

}  // namespace QS_FILE_ID
