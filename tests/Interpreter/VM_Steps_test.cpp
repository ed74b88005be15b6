// The interpreter's pre-decoded steps (joined instructions, branch targets
// copied from the test they go to, the end of the code, the local-slot rule)
// against the plain reading of the same code, one instruction at a time
// through each opcode's own handler.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Code/Code_Main.h"
#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Stack.h"
#include "Script/Script_Main.h"
#include "gamedata/Assembler.h"
#include "support/RandomEntries.h"
#include "support/StepsCheck.h"

namespace QS_FILE_ID {

namespace {
// Entries run from the first, and what a clean run shows of its result
// (empty for a run that ends in an error).
struct AgreeingCase {
    std::string name;
    std::vector<std::string> entries;
    std::string result;
};
struct VMStepsTest : ::testing::Test {
    stepscheck::Game game;

    // Each case's entries (every one with this many locals) run alike both
    // ways, and as the case says.
    void ExpectAgreeing(const std::vector<AgreeingCase>& cases, uint16_t locals)
    {
        for (const AgreeingCase& c : cases) {
            SCOPED_TRACE(c.name);
            randomentries::Program program;
            program.entries = c.entries;
            program.strings = {"text"};
            program.locals = locals;
            ASSERT_TRUE(game.Load(program)) << game.Error();
            EXPECT_EQ(game.Mismatch(0), "");
            const std::string run = game.Run(0, true);
            EXPECT_EQ(game.LastRanClean(), !c.result.empty()) << run;
            if (!c.result.empty()) {
                EXPECT_NE(run.find(c.result), std::string::npos) << run;
            }
        }
    }
};

// Random entries of every statement form, nested, ending in any of them,
// with 0 to 6 locals on the stack or in a locals object, some in object
// mode: both readings must leave the same value, output, error, stack,
// locals and variables.
TEST_F(VMStepsTest, RandomEntriesRunAlikeBothWays)
{
    constexpr uint32_t kPrograms = 600;
    int entries = 0, clean = 0, failures = 0;
    std::set<int> kinds;  // the step kinds the entries were prepared with
    for (uint32_t seed = 1; seed <= kPrograms && failures < 3; ++seed) {
        randomentries::Choices choices(seed);
        const randomentries::Program program = randomentries::Generate(choices, game.Names());
        ASSERT_TRUE(game.Load(program)) << game.Error();
        for (int entry = 0; entry < program.mains; ++entry, ++entries) {
            const std::string mismatch = game.Mismatch(entry);
            clean += game.LastRanClean();
            if (mismatch.empty()) continue;
            ++failures;
            std::string sources;
            for (size_t i = 0; i < program.entries.size(); ++i)
                sources += "entry " + std::to_string(i) + ":\n" + program.entries[i] + "\n";
            ADD_FAILURE() << "seed " << seed << ", " << program.locals << " locals"
                          << (program.localsObject ? " in an object" : "") << (program.objectMode ? ", object mode" : "")
                          << "\n" << mismatch << "\n" << sources;
        }
        // The main entries' steps and those of the scripts they called (the
        // steps of a script's arguments are only made there).
        for (size_t entry = 0; entry < program.entries.size(); ++entry) {
            const CCode code(static_cast<int32_t>(entry), 0);
            if (const VMStep* step = code.m_bytecode ? code.m_bytecode->m_steps : nullptr) {
                for (; step->kind != VM_STEP_END; ++step) kinds.insert(step->kind);
            }
        }
    }
    // Enough entries, most of them run to their end rather than to an error,
    // and among them and their scripts every kind of step (a pre-decoder that changes its steps
    // must keep the generator writing the code they are made from).
    EXPECT_GT(entries, 2000);
    std::string missing;
    for (int kind = 0; kind < VM_STEP_KINDS; ++kind)
        if (kind != VM_STEP_END && !kinds.count(kind)) missing += " " + std::to_string(kind);
    EXPECT_EQ(missing, "") << "step kinds no entry was prepared with";
    EXPECT_GT(clean, entries / 2);
    std::printf("%d entries, %d ran without an error\n", entries, clean);
}

// One entry per step kind, whose last instruction ends that step: the run
// reaches the end of the code through it (taken and not taken, for the
// branches) and stops there, whether the entry has locals or not.
struct EndCase {
    const char* name;
    VMStepKind kind;
    uint16_t locals;
    std::string source;
    std::string expected;  // a line of the run's description
};

std::string LocalsFourFive() { return "push.d 4\nconv.d.v\npop.v.v local.100000\npush.d 5\nconv.d.v\npop.v.v local.100001\n"; }

std::vector<EndCase> EndCases(int32_t print)
{
    const std::string set = LocalsFourFive();
    const std::string ifElse = "push.d 1\nconv.d.v\npush.d 1\nconv.d.v\nset.v.v eq\nbf else\npush.d 5\nconv.d.v\n"
                               "pop.v.v global.100000\nb end\nelse:\npush.d 6\nconv.d.v\npop.v.v global.100000\nend:\n";
    return {
        {"a handler", VM_STEP_HANDLER, 0, "push.i 7\nconv.i.v", "result: real 7"},
        {"a branch over an else, no locals", VM_STEP_BRANCH, 0, ifElse, "print(real 5, "},
        {"a branch over an else, with locals", VM_STEP_BRANCH, 2, ifElse, "print(real 5, "},
        {"a number", VM_STEP_PUSH_NUMBER, 0, "push.d 2.5\nconv.d.v", "result: real 2.5"},
        {"a local", VM_STEP_PUSH_LOCAL, 2, set + "pushl 100000", "result: real 4"},
        {"a local and a number", VM_STEP_PUSH_LOCAL_NUMBER, 2, set + "pushl 100000\npush.d 3\nconv.d.v",
         "stack: [real 3][real 4]"},
        {"two locals", VM_STEP_PUSH_TWO_LOCALS, 2, set + "pushl 100000\npushl 100001", "stack: [real 5][real 4]"},
        {"a store", VM_STEP_POP_LOCAL, 2, "push.d 4\nconv.d.v\npop.v.v local.100001", "locals: unset real 4"},
        {"arithmetic", VM_STEP_ARITH, 0, "push.d 4\nconv.d.v\npush.d 3\nconv.d.v\nmul.v.v", "result: real 12"},
        {"arithmetic stored", VM_STEP_ARITH_STORE, 2, "push.d 4\nconv.d.v\npush.d 3\nconv.d.v\nmul.v.v\npop.v.v local.100000",
         "locals: real 12 unset"},
        {"a local and a number, computed", VM_STEP_LOCAL_NUMBER_ARITH, 2, set + "pushl 100000\npush.d 3\nconv.d.v\nsub.v.v",
         "result: real 1"},
        {"a local and a number, stored", VM_STEP_LOCAL_NUMBER_STORE, 2,
         set + "pushl 100000\npush.d 3\nconv.d.v\nsub.v.v\npop.v.v local.100001", "locals: real 4 real 1"},
        {"two locals, computed", VM_STEP_LOCALS_ARITH, 2, set + "pushl 100000\npushl 100001\nadd.v.v", "result: real 9"},
        {"two locals, stored", VM_STEP_LOCALS_STORE, 2, set + "pushl 100000\npushl 100001\nadd.v.v\npop.v.v local.100000",
         "locals: real 9 real 5"},
        {"a test taken", VM_STEP_COMPARE_BRANCH, 0,
         "push.d 9\nconv.d.v\npush.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v lt\nbt end\nend:", "stack: [real 9]"},
        {"a test not taken", VM_STEP_COMPARE_BRANCH, 0,
         "push.d 9\nconv.d.v\npush.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v gt\nbt end\nend:", "stack: [real 9]"},
        {"a local and a number tested", VM_STEP_LOCAL_NUMBER_BRANCH, 2,
         set + "push.d 9\nconv.d.v\npushl 100000\npush.d 3\nconv.d.v\nset.v.v gt\nbf end\nend:", "stack: [real 9]"},
        {"two locals tested", VM_STEP_LOCALS_BRANCH, 2,
         set + "push.d 9\nconv.d.v\npushl 100000\npushl 100001\nset.v.v eq\nbt end\nend:", "stack: [real 9]"},
        {"a built-in", VM_STEP_CALL_BUILTIN, 0, "push.d 9\nconv.d.v\ncall.i " + std::to_string(print) + " 1",
         "result: real 1"},
        {"a script", VM_STEP_CALL_SCRIPT, 0, "push.d 2\nconv.d.v\ncall.i 100001 1", "result: real 2"},
        {"a return", VM_STEP_RETURN, 0, "push.d 3\nconv.d.v\nret.v", "result: real 3"},
        {"three operands", VM_STEP_OPERATE_TWICE, 0,
         "push.v global.100000\npush.v global.100003\npush.d 4\nconv.d.v\nmul.v.v\nadd.v.v", "result: real 11"},
        {"an update in place", VM_STEP_UPDATE, 0, "push.v global.100000\npushi 2\nadd.i.v\npop.v.v global.100000",
         "print(real 3, real -1"},
        {"an update by a product", VM_STEP_UPDATE_TWICE, 0,
         "push.v global.100000\npush.v global.100003\npush.d 2\nconv.d.v\nmul.v.v\nadd.v.v\npop.v.v global.100000",
         "print(real 6, real -1"},
        {"a count tested, falling through", VM_STEP_COUNT_TEST, 2,
         set + "pushl 100000\npushi 1\nadd.i.v\npop.v.v local.100000\npushl 100000\npushi 5\nset.i.v lt\nbt end\nend:",
         "locals: real 5 real 5"},
        {"a count tested, branching to the end", VM_STEP_COUNT_TEST, 2,
         set + "pushl 100000\npushi 1\nadd.i.v\npop.v.v local.100000\npushl 100000\npushi 5\nset.i.v ge\nbt end\nend:",
         "locals: real 5 real 5"},
    };
}

// Whether some step of the code is of the kind and leads to its end.
bool EndsWithStep(const std::string& source, VMStepKind kind)
{
    const gamedata::Assembled code = gamedata::Assemble(source);
    VMBuffer buffer;
    buffer.m_code = code.words.data();
    buffer.m_size = static_cast<int32_t>(code.words.size() * 4);
    if (!buffer.Prepare(VM_HandlerSet())) return false;
    int32_t count = 0;
    while (buffer.m_steps[count].kind != VM_STEP_END) ++count;
    for (int32_t i = 0; i < count; ++i) {
        const VMStep& step = buffer.m_steps[i];
        // A step of one instruction through a handler leaves its next index unset.
        const int32_t next = step.next > i ? step.next : i + 1;
        if (step.kind == kind && (next == count || (step.kind == VM_STEP_BRANCH && step.target == count))) return true;
    }
    return false;
}

TEST_F(VMStepsTest, EveryStepKindEndsTheCodeAtItsEnd)
{
    // Script 1 returns its first argument (called by the script case).
    const std::string script = "pushb " + std::to_string(game.Names().argument0) + "\nret.v";
    for (const EndCase& c : EndCases(game.Names().print)) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(EndsWithStep(c.source, c.kind));
        for (const bool inObject : {false, true}) {
            randomentries::Program program;
            program.entries = {c.source, script};
            program.strings = {"text"};
            program.locals = c.locals;
            program.localsObject = inObject;
            ASSERT_TRUE(game.Load(program)) << game.Error();
            const std::string stepped = game.Run(0, true);
            EXPECT_NE(stepped.find("\nerror: \n"), std::string::npos) << stepped;
            if (inObject || c.expected.rfind("locals:", 0) != 0) {
                EXPECT_NE(stepped.find(c.expected), std::string::npos) << stepped;
            }
            EXPECT_EQ(game.Mismatch(0), "");
        }
    }
}

// A script that runs off its end returns 0, whatever its last step.
TEST_F(VMStepsTest, AScriptRunningOffItsEndReturnsZero)
{
    for (const char* body : {"push.d 5\nconv.d.v\npop.v.v global.100000", "pushi 1\npushenv end\nbody:\nend:\npopenv body",
                             "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v lt\nbf end\nend:"}) {
        SCOPED_TRACE(body);
        randomentries::Program program;
        program.entries = {"call.i 100001 0", body};
        program.strings = {"text"};
        for (const uint16_t locals : {0, 2}) {
            program.locals = locals;
            ASSERT_TRUE(game.Load(program)) << game.Error();
            EXPECT_NE(game.Run(0, true).find("result: real 0\nerror: \n"), std::string::npos);
            EXPECT_EQ(game.Mismatch(0), "");
        }
    }
}

// A script call keeps its callee from its first run: when the scripts are
// bound anew (their old code entries deleted), the next run finds the new
// one (the sanitizers watch the old one go unread), and calls from either
// reading leave the caller's arguments and locals as they were.
TEST_F(VMStepsTest, ACallFindsItsScriptAgainOnceTheScriptsAreBoundAnew)
{
    const std::string argument0 = "pushb " + std::to_string(game.Names().argument0);
    randomentries::Program program;
    program.entries = {"push.d 4\nconv.d.v\npop.v.v local.100001\npush.d 2\nconv.d.v\ncall.i 100001 1\n"
                       "push.d 3\nconv.d.v\ncall.i 100001 1\nadd.v.v\npushl 100001\nadd.v.v",
                       "push.d 7\nconv.d.v\npop.v.v local.100001\n" + argument0 + "\n" + argument0 + "\nmul.v.v\nret.v"};
    program.strings = {"text"};
    program.locals = 2;
    ASSERT_TRUE(game.Load(program)) << game.Error();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            const uint32_t before = Script_Generation;
            ASSERT_TRUE(Script_Prepare());
            EXPECT_NE(Script_Generation, before);
        }
        EXPECT_NE(game.Run(0, true).find("result: real 17\nerror: \n"), std::string::npos) << game.Run(0, true);
        EXPECT_EQ(game.Mismatch(0), "");
    }
}

// The steps of a script's argument (alone, returned, or with a number)
// against the handlers of the same code: a real argument runs inline (below,
// at and above the number of every comparison), anything else (a string, an
// argument not passed) goes to the handler, and both readings leave the same
// value, output and error.
TEST_F(VMStepsTest, ArgumentStepsAgreeWithTheirHandlers)
{
    const std::string argument0 = "pushb " + std::to_string(game.Names().argument0);
    struct Case {
        std::string name;
        VMStepKind kind;
        std::string body;
    };
    std::vector<Case> cases = {
        {"returned", VM_STEP_RETURN_ARGUMENT, argument0 + "\nret.v"},
        {"pushed", VM_STEP_PUSH_ARGUMENT, argument0 + "\npop.v.v global.100000\npush.v global.100000\nret.v"},
        {"less an int", VM_STEP_ARGUMENT_NUMBER_ARITH, argument0 + "\npushi 1\nsub.i.v\nret.v"},
        {"times a real", VM_STEP_ARGUMENT_NUMBER_ARITH, argument0 + "\npush.d 0.5\nmul.d.v\nret.v"},
        {"over a value", VM_STEP_ARGUMENT_NUMBER_ARITH, argument0 + "\npush.d 4\nconv.d.v\ndiv.v.v\nret.v"},
    };
    for (const char* form : {"lt", "le", "eq", "ne", "ge", "gt"}) {
        for (const char* branch : {"bt", "bf"}) {
            cases.push_back({std::string(form) + " " + branch, VM_STEP_ARGUMENT_NUMBER_BRANCH,
                             argument0 + "\npushi 2\nset.i.v " + form + "\n" + branch +
                                 " no\npush.d 1\nconv.d.v\nret.v\nno:\npush.d 0\nconv.d.v\nret.v"});
        }
    }
    const std::vector<std::string> reals = {"push.d 1.5\nconv.d.v\ncall.i 100001 1", "pushi 2\nconv.i.v\ncall.i 100001 1",
                                            "push.d 2.5\nconv.d.v\ncall.i 100001 1"};
    const std::vector<std::string> others = {"push.s 0\nconv.s.v\ncall.i 100001 1", "call.i 100001 0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<std::string>* callers : {&reals, &others}) {
            for (const std::string& caller : *callers) {
                SCOPED_TRACE(caller);
                randomentries::Program program;
                program.entries = {caller, c.body};
                program.strings = {"text"};
                ASSERT_TRUE(game.Load(program)) << game.Error();
                EXPECT_EQ(game.Mismatch(0), "");
                if (callers != &reals) continue;
                EXPECT_TRUE(game.LastRanClean());
                const CCode script(1, 0);
                bool found = false;
                for (const VMStep* step = script.m_bytecode->m_steps; step->kind != VM_STEP_END; ++step)
                    found = found || step->kind == c.kind;
                EXPECT_TRUE(found);
            }
        }
    }
}

// A loop's count and the test after it (directly, or through the "b" of a
// loop that tests first) as one step: with a real counter it runs inline,
// for every comparison and branch; a counter that holds anything else goes
// to the handlers. Both readings agree on the passes, the counter and the
// error (a loop that never ends stops both at their budget of branches).
TEST_F(VMStepsTest, ALoopsCountAndTestAgreeWithTheirHandlers)
{
    struct Loop {
        std::string start, count, bound, form, branch;
        bool testFirst;
    };
    auto source = [](const Loop& l) {
        const std::string counted = "pushl 100000\n" + l.count + "\npop.v.v local.100000\n";
        const std::string test = "pushl 100000\n" + l.bound + " " + l.form + "\n";
        const std::string passed = "pushl 100001\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local.100001\n";
        const std::string begin = l.start + "\npop.v.v local.100000\npush.d 0\nconv.d.v\npop.v.v local.100001\n";
        if (l.testFirst)  // while (test) { pass; count }, leaving on the branch
            return begin + "top:\n" + test + (l.branch == "bt" ? "bt body\nb end\nbody:\n" : "bf end\n") + passed +
                   counted + "b top\nend:\npushl 100001";
        // do { pass; count } until (!test), going back on the branch
        return begin + "top:\n" + passed + counted + test + l.branch + " top\npushl 100001";
    };
    const std::string real = "push.d 0.5\nconv.d.v", one = "pushi 1\nadd.i.v";
    std::vector<Loop> loops;
    for (const char* form : {"lt", "le", "eq", "ne", "ge", "gt"})
        for (const char* branch : {"bt", "bf"})
            for (const bool testFirst : {false, true})
                loops.push_back({real, one, "pushi 3\nset.i.v", form, branch, testFirst});
    const std::vector<std::string> starts = {real, "pushi 2\nconv.i.v", "push.s 0\nconv.s.v", "push.b 1\nconv.b.v",
                                             "push.i 7\npop.v.i local.100001\npushl 100001"};
    const std::vector<std::string> counts = {one, "push.d 0.75\nconv.d.v\nadd.v.v", "push.d 2\nmul.d.v",
                                             "push.i 1\nsub.i.v"};
    for (const std::string& start : starts)
        for (const std::string& count : counts)
            for (const bool testFirst : {false, true})
                loops.push_back({start, count, "push.d 2.5\nconv.d.v\nset.v.v", "lt", "bt", testFirst});
    for (const Loop& l : loops) {
        SCOPED_TRACE(source(l));
        randomentries::Program program;
        program.entries = {source(l)};
        program.strings = {"text"};
        program.locals = 2;
        ASSERT_TRUE(game.Load(program)) << game.Error();
        EXPECT_EQ(game.Mismatch(0), "");
        const CCode code(0, 0);
        bool found = false;
        for (const VMStep* step = code.m_bytecode->m_steps; step->kind != VM_STEP_END; ++step)
            found = found || step->kind == VM_STEP_COUNT_TEST;
        EXPECT_TRUE(found);
    }
}

// The branch steps decide by the outcome of a comparison and the outcomes
// each branch goes on: for every form and branch, that must be the
// comparison's own answer, at the tolerance's edges, for infinities and for
// a NaN (for which only != holds).
TEST(VMBranchOutcomes, AgreeWithTheComparisonOfEveryForm)
{
    const double eps = MathEpsilon, inf = std::numeric_limits<double>::infinity();
    const double values[] = {0, 1, -1, eps / 2, -eps / 2, eps, -eps, 2 * eps, -2 * eps, inf, -inf, std::nan("")};
    for (uint32_t form = 1; form <= 6; ++form)
        for (const bool onTrue : {false, true})
            for (const double left : values)
                for (const double right : values) {
                    const bool taken = (VM_BranchOutcomes(form, onTrue) >> VM_RealsOutcome(left, right)) & 1;
                    EXPECT_EQ(taken, VM_CompareRealsForm(form, left, right) == onTrue)
                        << "form " << form << (onTrue ? " bt " : " bf ") << left << " against " << right;
                }
    // Like infinities are equal; opposite ones and a NaN are not.
    EXPECT_TRUE(VM_CompareRealsForm(3, inf, inf));
    EXPECT_TRUE(VM_CompareRealsForm(3, -inf, -inf));
    EXPECT_TRUE(VM_CompareRealsForm(6, inf, -inf));
    EXPECT_FALSE(VM_CompareRealsForm(3, std::nan(""), std::nan("")));
    EXPECT_TRUE(VM_CompareRealsForm(4, std::nan(""), std::nan("")));
    EXPECT_TRUE(VM_CompareRealsForm(4, std::nan(""), 1.0));
}

// Expressions of three operands none of which is on the stack (two
// operations, run as one step) and variables of self or of the global object
// updated in place: with reals they run inline; with a string, a bool, an
// int or an unset variable in any place they go to the handlers. Both
// readings agree on the value, the error and the variables.
TEST_F(VMStepsTest, ExpressionsOfThreeOperandsAndUpdatesInPlaceAgreeWithTheirHandlers)
{
    struct Case {
        const char* name;
        VMStepKind kind;
        std::string body;  // {s} names a variable of self, {g} a global
    };
    const std::vector<Case> cases = {
        {"a global plus a product, pushed", VM_STEP_OPERATE_TWICE,
         "push.v global.{g}\npush.v self.{s}\npush.d 0.5\nmul.d.v\nadd.v.v"},
        {"a product plus an int, into another global", VM_STEP_OPERATE_TWICE,
         "push.v self.{s}\npush.d 3\nmul.d.v\npushi 1\nadd.i.v\npop.v.v global.100001\npush.v global.100001"},
        {"an int item less a product, an item", VM_STEP_OPERATE_TWICE,
         "push.i 7\npush.v self.{s}\npush.v global.{g}\nmul.v.v\nsub.v.i"},
        {"a self variable less an int", VM_STEP_UPDATE,
         "push.v self.{s}\npushi 4\nsub.i.v\npop.v.v self.{s}\npush.v self.{s}"},
        {"a global plus a self variable", VM_STEP_UPDATE,
         "push.v global.{g}\npush.v self.{s}\nadd.v.v\npop.v.v global.{g}\npush.v global.{g}"},
        {"a self variable plus a product", VM_STEP_UPDATE_TWICE,
         "push.v self.{s}\npush.v global.{g}\npush.d 2\nmul.d.v\nadd.v.v\npop.v.v self.{s}\npush.v self.{s}"},
        {"a global less a product", VM_STEP_UPDATE_TWICE,
         "push.v global.{g}\npush.v self.{s}\npushi 3\nmul.i.v\nsub.v.v\npop.v.v global.{g}\npush.v global.{g}"},
    };
    // Variables as every run starts: self 100000 and 100001 and globals 100000
    // and 100003 hold reals; self 100002 a string, self 100003 a bool, global
    // 100002 an int; global 100005 is unset.
    const std::vector<std::string> selves = {"100000", "100001", "100002", "100003"};
    const std::vector<std::string> globals = {"100000", "100003", "100002", "100005"};
    auto with = [](std::string body, const std::string& s, const std::string& g) {
        for (size_t at; (at = body.find("{s}")) != std::string::npos;) body.replace(at, 3, s);
        for (size_t at; (at = body.find("{g}")) != std::string::npos;) body.replace(at, 3, g);
        return body;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t s = 0; s < selves.size(); ++s) {
            for (size_t g = 0; g < globals.size(); ++g) {
                SCOPED_TRACE(selves[s] + " " + globals[g]);
                randomentries::Program program;
                program.entries = {with(c.body, selves[s], globals[g])};
                program.strings = {"text"};
                ASSERT_TRUE(game.Load(program)) << game.Error();
                EXPECT_EQ(game.Mismatch(0), "");
                if (s > 1 || g > 1) continue;
                const std::string run = game.Run(0, true);
                EXPECT_TRUE(game.LastRanClean()) << run;
                EXPECT_NE(run.find("result: real"), std::string::npos) << run;
                const CCode code(0, 0);
                bool found = false;
                for (const VMStep* step = code.m_bytecode->m_steps; step->kind != VM_STEP_END; ++step)
                    found = found || step->kind == c.kind;
                EXPECT_TRUE(found);
            }
        }
    }
}

// A script's result taken straight into the arithmetic that follows its
// call, and calls of scripts that lay no local cells (their code reaches
// none) between callers and callees that have locals: the steps and the
// handlers agree on the value (operands in their order), the error of a
// value below that is no real or of nothing below, and the caller's locals.
TEST_F(VMStepsTest, ResultsTakenIntoArithmeticAndCallsWithoutLocalsAgreeWithTheHandlers)
{
    const std::string argument0 = "pushb " + std::to_string(game.Names().argument0);
    const std::string returned = argument0 + "\nret.v";
    const std::string computed = argument0 + "\npushi 1\nsub.i.v\nret.v";
    const std::string withLocals =
        argument0 + "\npop.v.v local.100001\npushl 100001\npushl 100001\nmul.v.v\nret.v";
    const std::string call = "push.d 2\nconv.d.v\ncall.i 100001 1\n";
    const std::vector<AgreeingCase> cases = {
        {"less a returned argument", {"push.d 3\nconv.d.v\n" + call + "sub.v.v", returned}, "result: real 1\n"},
        {"over a computed result", {"push.d 3\nconv.d.v\n" + call + "div.v.v", computed}, "result: real 3\n"},
        {"a sum of two calls",
         {call + "push.d 5\nconv.d.v\ncall.i 100001 1\nadd.v.v\npush.d 10\nconv.d.v\nmul.v.v", computed},
         "result: real 50\n"},
        {"a string below", {"push.s 0\nconv.s.v\n" + call + "mul.v.v", returned}, ""},
        {"nothing below", {call + "add.v.v", returned}, ""},
        {"a typed item below", {"push.d 3\n" + call + "add.v.d", returned}, "result: real 5\n"},
        {"callers and callees with locals",
         {"push.d 4\nconv.d.v\npop.v.v local.100000\n" + call + "pushl 100000\nadd.v.v",
          argument0 + "\ncall.i 100002 1\nret.v", withLocals},
         "result: real 8\n"},
    };
    ExpectAgreeing(cases, 2);
}

// A script recursing on its argument: a call whose nearest argument the
// argument's arithmetic just pushed looks only at the tags of the others,
// and a sum of two calls that is returned at once leaves without its return
// step. Reals run inline; a string argument, a typed item among the
// arguments, strings in the sum (joined, fib(5) of them) and a sum returned
// by the run's own code (no call to leave) go to the handlers; both
// readings agree.
TEST_F(VMStepsTest, RecursionOnAnArgumentAndASumReturnedAgreeWithTheHandlers)
{
    const std::string argument0 = "pushb " + std::to_string(game.Names().argument0);
    const std::string argument1 = "pushb " + std::to_string(game.Names().argument0 + 1);
    // fib(argument0), or argument0 itself below 2 (returned is what it
    // returns there; sum what it does with the sum of the two calls)
    auto fib = [&](const std::string& returned, const std::string& sum = "add.v.v\nret.v") {
        return argument0 + "\npushi 2\nset.i.v lt\nbf rec\n" + returned + "\nret.v\nrec:\n" + argument0 +
               "\npushi 1\nsub.i.v\ncall.i 100001 1\n" + argument0 + "\npushi 2\nsub.i.v\ncall.i 100001 1\n" + sum;
    };
    // argument1 plus argument0 ones, counted down with a second argument pushed first
    auto countDown = [&](const std::string& second) {
        return argument0 + "\npushi 1\nset.i.v lt\nbf rec\n" + argument1 + "\nret.v\nrec:\n" + second + "\n" +
               argument0 + "\npushi 1\nsub.i.v\ncall.i 100001 2\nret.v";
    };
    const std::string five = "push.d 5\nconv.d.v\ncall.i 100001 1";
    const std::vector<AgreeingCase> cases = {
        {"fib", {"push.d 10\nconv.d.v\ncall.i 100001 1", fib(argument0)}, "result: real 55\n"},
        {"fib of a string", {"push.s 0\nconv.s.v\ncall.i 100001 1", fib(argument0)}, ""},
        {"fib with a string returned", {five, fib("push.s 0\nconv.s.v")},
         "result: string \"texttexttexttexttexttexttexttext\"\n"},
        {"the sum times ten returned", {five, fib(argument0, "add.v.v\npush.d 10\nconv.d.v\nmul.v.v\nret.v")},
         "result: real 13100\n"},
        {"a second argument that is a value",
         {"push.d 1\nconv.d.v\npush.d 3\nconv.d.v\ncall.i 100001 2",
          countDown(argument1 + "\npush.d 1\nconv.d.v\nadd.v.v")},
         "result: real 4\n"},
        {"a second argument that is a typed item", {"pushi 1\nconv.i.v\npush.d 3\nconv.d.v\ncall.i 100001 2",
                                                     countDown("pushi 7")}, ""},
        {"a sum returned by the run's own code",
         {"push.d 6\nconv.d.v\ncall.i 100001 1\npush.d 7\nconv.d.v\ncall.i 100001 1\nadd.v.v\nret.v",
          fib(argument0)},
         "result: real 21\n"},
    };
    ExpectAgreeing(cases, 0);
}
}  // namespace

}  // namespace QS_FILE_ID
