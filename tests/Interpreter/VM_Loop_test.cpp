// Planned runs, as a walk makes them: one code over many instances, one run
// after another, each starting as the first did, whatever the run before it
// left behind.
#include <new>

#include "Code/VM_Main.h"
#include "Interpreter/VMFixture.h"
#include "World/Instance.h"

namespace QS_FILE_ID {

namespace {
double Own(CInstance& instance) { return instance.SlotAt(0)->real; }

TEST_F(VMTest, PlannedRunsStartAfreshAfterRunsThatEndedOtherwiseThanTheyBegan)
{
    const std::string addOne = "push.v self.100000\npushi 1\nadd.i.v\npop.v.v self.100000\n";
    Load({addOne,
          // Adds 10 and leaves a string on the stack.
          "push.v self.100000\npushi 10\nadd.i.v\npop.v.v self.100000\npush.s 0\nconv.s.v",
          // Keeps a string in a local, adds 100.
          "push.s 0\nconv.s.v\npop.v.v local.100000\npush.v self.100000\npushi 100\nadd.i.v\npop.v.v self.100000",
          // Calls a script that fails reading an unset variable.
          "call.i 100000 0\npopz.v\n" + addOne, "push.v self.100001\npushi 1\nadd.i.v\npop.v.v self.100000"},
         {4}, {"text"});
    CCode codes[] = {CCode(0, 0), CCode(1, 0), CCode(2, 0), CCode(3, 0)};
    VMRunPlan plans[4];
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(VM_PlanRun(&codes[i], &plans[i]));
    CInstance a(0, 0, 100001, -1, false), b(0, 0, 100002, -1, false);
    *a.SlotAt(0) = *b.SlotAt(0) = ScriptValue_Real(0);
    struct Run {
        int plan;
        CInstance* self;
        bool fails;
    };
    const Run runs[] = {{0, &a, false}, {0, &b, false}, {1, &a, false}, {0, &b, false}, {0, &a, false},
                        {2, &a, false}, {2, &b, false}, {2, &a, false}, {3, &a, true},  {0, &b, false},
                        {0, &a, false}, {1, &b, false}, {1, &b, false}, {0, &b, false}};
    for (size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(i);
        ErrorLast_Set(nullptr);
        FatalErrorShown = false;
        VM_RunPlanned(plans[runs[i].plan], runs[i].self, runs[i].self);
        EXPECT_EQ(!Error().empty(), runs[i].fails) << Error();
        EXPECT_EQ(VM_CurrentFrame, nullptr);
    }
    EXPECT_DOUBLE_EQ(Own(a), 1 + 10 + 1 + 100 + 100 + 1);
    EXPECT_DOUBLE_EQ(Own(b), 1 + 1 + 100 + 1 + 10 + 10 + 1);
}

TEST_F(VMTest, APlannedRunOfCodeWhoseBufferWasMadeAnewInItsPlaceRunsTheNewCode)
{
    Load({"push.d 3\nconv.d.v\npop.v.v self.100000",
          "push.d 5\nconv.d.v\npop.v.v self.100001\npush.v self.100001\npush.d 2\nconv.d.v\nadd.v.v\n"
          "pop.v.v self.100000"});
    CInstance self(0, 0, 100001, -1, false);
    CCode code(0, 0);
    VMRunPlan plan;
    ASSERT_TRUE(VM_PlanRun(&code, &plan));
    VM_RunPlanned(plan, &self, &self);
    VM_RunPlanned(plan, &self, &self);
    EXPECT_DOUBLE_EQ(Own(self), 3);
    // As a game loaded anew may leave it: the buffer freed and another made
    // at its address, holding other code.
    const CCode other(1, 0);
    VMBuffer* buffer = code.m_bytecode;
    buffer->~VMBuffer();
    new (buffer) VMBuffer();
    buffer->m_code = other.m_bytecode->m_code;
    buffer->m_size = other.m_bytecode->m_size;
    ASSERT_TRUE(VM_PlanRun(&code, &plan));
    VM_RunPlanned(plan, &self, &self);
    EXPECT_EQ(Error(), "");
    EXPECT_DOUBLE_EQ(Own(self), 7);
}
}  // namespace

}  // namespace QS_FILE_ID
