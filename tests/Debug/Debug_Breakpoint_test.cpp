// Breakpoints and watches on assembled bytecode, driven through the link.
#include <gtest/gtest.h>

#include <thread>

#include "Base/Console.h"
#include "Code/CodeChunks.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Profiler.h"
#include "Debug/DebugClient.h"
#include "Debug/Debug_Main.h"
#include "Debug/Profiler.h"
#include "Interpreter/VMFixture.h"
#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Stack.h"
#include "World/Instance.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

namespace {
using W = DebugClient;

// push.d 1 / conv.d.v / popz.v / push.d 2 / conv.d.v: instructions at 0, 12, 16, 20, 32.
const char* const kProgram = "push.d 1\nconv.d.v\npopz.v\npush.d 2\nconv.d.v";
// Sets local 100000 to 7, then (push.d 1 at 24) returns it.
const char* const kLocalsProgram =
    "push.d 7\nconv.d.v\npop.v.v local.100000\npush.d 1\nconv.d.v\npopz.v\npushl 100000";

QS_BUILTIN(WatchProbe)
{
    *result = ScriptValue_Real(self ? self->id : -1);
}

struct DebugBreakpointTest : VMTest {
    RecordingConsole output;
    tagIConsole* savedOutput = nullptr;
    DebugClient client;

    void SetUp() override
    {
        VMTest::SetUp();
        savedOutput = OutputConsole;
        OutputConsole = &output;
        client.pump = Debug_Update;
        CodeFunction_Register("watch_probe", WatchProbe, 0, 0);
        Load({kProgram, kLocalsProgram});
        const int port = Debug_OpenLink(0, 0);
        ASSERT_GT(port, 0);
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Handshake());
    }
    void TearDown() override
    {
        client.Close();
        Debug_Reset();
        OutputConsole = savedOutput;
        VMTest::TearDown();
    }
    static uint32_t* Words()
    {
        const VMBuffer* buffer = CodeChunk_GetBuffer(0);
        return buffer ? const_cast<uint32_t*>(buffer->m_code) : nullptr;
    }
    static int SlotsInUse()
    {
        int n = 0;
        for (const BreakpointSlot& slot : VM_Breakpoints) n += slot.address != nullptr;
        return n;
    }
    static std::string Breakpoints(std::initializer_list<std::pair<uint32_t, uint32_t>> list)
    {
        std::string out = W::Words({uint32_t(list.size())});
        for (const auto& [offset, set] : list) out += W::U64((uint64_t(1) << 32) + offset) + W::Words({set});
        return out;
    }
};

TEST_F(DebugBreakpointTest, AddingTwiceTakesOneSlotAndRemovingPutsTheWordBack)
{
    uint32_t* words = Words();
    ASSERT_NE(words, nullptr);
    const uint32_t original = words[3];
    // Twice at 12, once inside push.d's operand (4), once past the end.
    client.Send(9, Breakpoints({{12, 1}, {12, 1}, {4, 1}, {36, 1}}));
    ASSERT_TRUE(client.Quiet());
    EXPECT_EQ(SlotsInUse(), 1);
    EXPECT_EQ(words[3], VM_BREAK_WORD);  // patched between services
    EXPECT_EQ(words[1], 0u);             // the operand is untouched
    client.Send(9, Breakpoints({{12, 0}}));
    ASSERT_TRUE(client.Quiet());
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(words[3], original);
}

TEST_F(DebugBreakpointTest, AWatchAtABreakpointRunsInThePausedFrameAndTheGameResumes)
{
    client.Send(9, Breakpoints({{12, 1}}));
    ASSERT_TRUE(client.Quiet());
    ASSERT_EQ(SlotsInUse(), 1);

    // The debugger's side runs on a thread of its own while the game's code
    // waits at the breakpoint: a watch calling watch_probe (its function
    // fix-up at 0), the paused state, then resume.
    const gamedata::Assembled watch = gamedata::Assemble("call.i 0 0");
    ASSERT_EQ(watch.error, "");
    std::string program(reinterpret_cast<const char*>(watch.words.data()), watch.words.size() * 4);
    const std::string request = W::Words({2, 21}) + W::Text("probe") + W::Words({uint32_t(program.size())}) +
                                program + W::Words({0}) + W::Words({1}) + W::Text("watch_probe") +
                                W::Words({1, 0}) + W::Words({0, 0}) +
                                // a second watch whose code fails
                                W::Words({22}) + W::Text("bad") + W::Words({4, 0xFF0FFFFFu}) +
                                W::Words({0, 0, 0, 0});
    std::string watchReply, stateReply;
    // A frame measured in the debugger's mode: the stop pauses the profiler,
    // so the time the game waits for its debugger counts in no frame.
    CProfiler::Init(nullptr, 0);
    CProfiler::SetEnabled(true);
    CProfiler::FrameStart();
    ASSERT_TRUE(Code_ProfilerActive);
    bool measuredAtTheStop = true;
    client.pump = nullptr;
    std::thread debugger([&] {
        client.Send(10, request);
        watchReply = client.Reply();
        measuredAtTheStop = Code_ProfilerActive;
        client.Send(11, W::Words({32}));
        stateReply = client.Reply();
        client.Send(4);
    });
    auto* self = new CInstance(0, 0, 100777, -2, false);
    ScriptValue result = Run(0, self);
    debugger.join();
    client.pump = Debug_Update;
    CProfiler::Free();

    EXPECT_FALSE(measuredAtTheStop);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.real, 2.0);  // the code went on after the resume
    ReplyReader w{watchReply};
    EXPECT_EQ(w.Raw(12), W::Words({0xBE11C0DE, uint32_t(watchReply.size()), 10}));
    EXPECT_EQ(w.U32(), 2u);
    EXPECT_EQ(w.U32(), 21u);
    EXPECT_EQ(w.U32(), uint32_t(VALUE_REAL));
    EXPECT_EQ(w.F64(), 100777.0);
    EXPECT_EQ(w.U32(), 22u);
    EXPECT_EQ(w.U32(), uint32_t(VALUE_STRING));
    EXPECT_EQ(w.Text(), "Unable to evaluate");
    EXPECT_TRUE(w.AtEnd());

    ReplyReader s{stateReply};
    s.at = 12;
    EXPECT_EQ(s.U32(), 1u);  // paused
    s.U32(), s.U64();
    EXPECT_EQ(s.U64(), uint64_t(1) << 32);  // the paused code
    EXPECT_EQ(s.U32(), 12u);                // its position
    EXPECT_EQ(s.U32(), 100777u);            // self
    EXPECT_EQ(s.U32(), 100777u);            // other
    EXPECT_EQ(s.U32(), 0u);                 // locals not asked
    EXPECT_EQ(s.U32(), 1u);                 // the self record follows
    EXPECT_EQ(s.U32(), 100777u);
    EXPECT_FALSE(Debug_IsPaused());
    delete self;
}

// Locals on the value stack, and in an object the caller gives the run.
TEST_F(DebugBreakpointTest, ThePausedCallsLocalsAreShownAndAWatchWritesThem)
{
    for (const bool inObject : {false, true}) {
        SCOPED_TRACE(inObject ? "locals object" : "locals on the stack");
        client.Send(9, W::Words({1}) + W::U64((uint64_t(2) << 32) + 24) + W::Words({1}));
        ASSERT_TRUE(client.Quiet());
        ASSERT_EQ(SlotsInUse(), 1);

        // The paused state with its locals, then a watch that adds 2 to local
        // 100000 and reads it back, then resume.
        const gamedata::Assembled watch =
            gamedata::Assemble("pushl 100000\npush.d 2\nconv.d.v\nadd.v.v\npop.v.v local.100000\npushl 100000");
        ASSERT_EQ(watch.error, "");
        const std::string program(reinterpret_cast<const char*>(watch.words.data()), watch.words.size() * 4);
        std::string watchReply, stateReply;
        client.pump = nullptr;
        std::thread debugger([&] {
            client.Send(11, W::Words({16}));
            stateReply = client.Reply();
            client.Send(10, W::Words({1, 21}) + W::Text("w") + W::Words({uint32_t(program.size())}) + program +
                                W::Words({0, 0, 0, 0}));
            watchReply = client.Reply();
            client.Send(4);
        });
        ScriptValue result = ScriptValue_Undefined();
        if (inObject) {
            KVObjectBase* locals = VM_AllocLocals(1);
            CCode code(1, 0);
            VM_Interpret(&code, nullptr, nullptr, &result, locals, 0, nullptr, nullptr);
            VM_FreeLocals(locals);
        } else {
            result = Run(1);
        }
        debugger.join();
        client.pump = Debug_Update;
        client.Send(9, W::Words({1}) + W::U64((uint64_t(2) << 32) + 24) + W::Words({0}));
        ASSERT_TRUE(client.Quiet());

        ReplyReader s{stateReply};
        s.at = 12;
        EXPECT_EQ(s.U32(), 1u);  // paused
        s.U32(), s.U64(), s.U64();
        EXPECT_EQ(s.U32(), 24u);  // its position
        s.U32(), s.U32();
        EXPECT_EQ(s.U32(), 1u);       // one local is set
        EXPECT_EQ(s.U32(), 200000u);  // the slot as the debugger numbers locals
        EXPECT_EQ(s.U32(), uint32_t(VALUE_REAL));
        EXPECT_EQ(s.F64(), 7.0);

        ReplyReader w{watchReply};
        w.at = 12;
        EXPECT_EQ(w.U32(), 1u);
        EXPECT_EQ(w.U32(), 21u);
        EXPECT_EQ(w.U32(), uint32_t(VALUE_REAL));
        EXPECT_EQ(w.F64(), 9.0);
        // The call went on with the local the watch wrote.
        EXPECT_EQ(result.Kind(), VALUE_REAL);
        EXPECT_EQ(result.real, 9.0);
        ScriptValue_SetUndefined(&result);
    }
}
}  // namespace

}  // namespace QS_FILE_ID
