// The services the runner connects to the layers below: here the memory
// trace's view of the running built-in and bytecode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Base/MemoryManager.h"
#include "Base/Thread.h"
#include "Code/Code_Function.h"
#include "Interpreter/VMFixture.h"
#include "Script/Script_Main.h"

namespace QS_FILE_ID {

namespace {
uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// A built-in that takes a block from the memory manager and gives it back.
QS_BUILTIN(AllocateOnce)
{
    QS_FREE(QS_ALLOC(16, false));
    ScriptValue_SetReal(result, 0);
}

struct TracedRun : VMTest {
    std::string path = ::testing::TempDir() + "qs_traced_run_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    void TearDown() override
    {
        MemoryManager::DetachTraceFile();
        std::remove(path.c_str());
        VMTest::TearDown();
    }
    // The traced allocations: the labels they were made under and their
    // bytecode calls, innermost first.
    void ReadTrace(std::set<std::string>* labels, std::vector<std::vector<std::string>>* stacks) const
    {
        std::ifstream f(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<std::string> names;
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const std::string tag = bytes.substr(at, 4);
            const std::string payload = bytes.substr(at + 8, U32(bytes, at + 4));
            at += 8 + payload.size();
            if (tag == "NAME") names.push_back(payload);
            if (tag != "ALLC") continue;
            const uint32_t label = U32(payload, 16);
            if (label < names.size()) labels->insert(names[label]);
            std::vector<std::string> stack;
            for (uint32_t i = 0; i < U32(payload, 20); ++i) stack.push_back(names.at(U32(payload, 24 + 8 * i)));
            stacks->push_back(stack);
        }
    }
    // Registers the built-in that allocates; the instruction that calls it.
    static std::string CallAllocate()
    {
        CodeFunction_Register("trace_allocate", AllocateOnce, 0, 0);
        int32_t allocate = -1;
        EXPECT_TRUE(CodeFunction_Find("trace_allocate", &allocate));
        return "call.i " + std::to_string(allocate) + " 0\npopz.v";
    }
};

// An allocation by a built-in that a script calls is labelled with the
// built-in and carries both calls of the bytecode, innermost first.
TEST_F(TracedRun, AnAllocationInABuiltInNamesTheBuiltInAndTheBytecodeCalls)
{
    // Entry 0 calls script 0 (id 100000), which is entry 1.
    Load({"call.i 100000 0\npopz.v", CallAllocate()}, {1});
    Thread_MarkMainThread();
    ASSERT_TRUE(MemoryManager::AttachTraceFile(path.c_str(), 0));
    Run(0);
    MemoryManager::DetachTraceFile();

    std::set<std::string> labels;
    std::vector<std::vector<std::string>> stacks;
    ReadTrace(&labels, &stacks);
    EXPECT_EQ(labels.count("trace_allocate"), 1u);
    const std::vector<std::string> calls{"code_1", "code_0"};
    EXPECT_NE(std::find(stacks.begin(), stacks.end(), calls), stacks.end());
}

// Code without a name is "<script>" where a call runs it and "<code>" at the
// bottom of its run, also as a caller that a call record keeps.
TEST_F(TracedRun, UnnamedCodeIsNamedByWhereItRuns)
{
    // Entry 0 calls script 0 (entry 1), which calls script 1 (entry 2).
    Load({"call.i 100000 0\npopz.v", "call.i 100001 0\npopz.v", CallAllocate()}, {1, 2});
    Script_Get(0)->GetCode()->m_name = nullptr;
    Thread_MarkMainThread();
    ASSERT_TRUE(MemoryManager::AttachTraceFile(path.c_str(), 0));
    CCode bottom(0, 0);
    bottom.m_name = nullptr;
    ScriptValue result = ScriptValue_Undefined();
    Code_Run(nullptr, nullptr, &bottom, &result, 0);
    MemoryManager::DetachTraceFile();

    std::set<std::string> labels;
    std::vector<std::vector<std::string>> stacks;
    ReadTrace(&labels, &stacks);
    const std::vector<std::string> calls{"code_2", "<script>", "<code>"};
    EXPECT_NE(std::find(stacks.begin(), stacks.end(), calls), stacks.end());
}
}  // namespace

}  // namespace QS_FILE_ID
