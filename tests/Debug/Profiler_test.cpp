// The call-tree profiler: its tree, its report and its status poll.
#include "Debug/Profiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Buffer/Buffer_Main.h"
#include "Code/Code_Function.h"
#include "Code/Code_Profiler.h"
#include "IO/LoadSave.h"
#include "support/FileWorld.h"

namespace QS_FILE_ID {

namespace {
// Feeds the profiler hand-made frames and checks what it measured in two ways: the text report
// that FinalDump saves, and the words that WriteToBuffer puts into a buffer. The fixture registers
// one built-in that does nothing, so the shape of the call tree is known beforehand. Init comes
// first in each test, then the frames, then the reading; a poll empties the tree, so a second poll
// without a new frame yields a lone zero.
QS_BUILTIN(Noop) {}

struct Profiler : ::testing::Test, FileWorld {
    int32_t builtin = -1;

    void SetUp() override
    {
        ASSERT_TRUE(Enter(false));
        CodeFunction_FreeAll();
        CodeFunction_Register("probe_builtin", Noop, 0, 0);
        ASSERT_TRUE(CodeFunction_Find("probe_builtin", &builtin));
    }
    void TearDown() override
    {
        CProfiler::Free();
        CodeFunction_FreeAll();
        EXPECT_TRUE(Leave());
    }
    // A frame in which code entries 3 and 5 each call the built-in once.
    void Frame() const
    {
        CProfiler::FrameStart();
        CProfiler::StepStart();
        for (int32_t entry : {3, 5}) {
            Code_ProfilerBegin(PROFILE_CODE, entry);
            Code_ProfilerBegin(PROFILE_BUILTIN, builtin);
            // An end call names no entry, so calls must nest: this one closes the built-in, the
            // next the code entry around it.
            Code_ProfilerEnd();
            Code_ProfilerEnd();
        }
        CProfiler::StepEnd();
        CProfiler::FrameEnd();
    }
    // The s32 words of the status poll up to the node list's end.
    static std::vector<int64_t> Poll()
    {
        IBuffer buffer;
        CProfiler::WriteToBuffer(&buffer);
        const int32_t size = buffer.UsedSize();
        std::vector<int64_t> words;
        BufferElement element;
        // Stops at the last whole word, so one to three trailing bytes would be left unread.
        for (int32_t at = 0; at + 4 <= size; at += 4) {
            buffer.PeekElement(at, eBuffer_S32, &element);
            words.push_back(static_cast<int64_t>(element.real));
        }
        return words;
    }
};

TEST_F(Profiler, TheSameBuiltInUnderTwoEntriesIsTwoNodesAndOneRow)
{
    CProfiler::Init("profile.txt", 0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(LoadSave_SaveFileExists("profile.txt")) << "with interval 0 nothing is written before the end";
    CProfiler::FinalDump();
    const std::string report = Saved("profile.txt");
    EXPECT_NE(report.find("Frame Count:                   3\n"), std::string::npos) << report;
    const size_t row = report.find("\nprobe_builtin ");
    ASSERT_NE(row, std::string::npos) << report;
    EXPECT_EQ(report.find("\nprobe_builtin ", row + 1), std::string::npos) << report;
    // The match starts at the newline before the row, hence the + 1; with newlines at 10 and 40
    // this takes the 29 characters from 11 to 39.
    const std::string line = report.substr(row + 1, report.find('\n', row + 1) - row - 1);
    // Two calls in each of three frames make 6, and 6 / 3 is 2.000. The leading space rules out
    // 12.000.
    EXPECT_EQ(line.substr(line.size() - 6), " 2.000") << "two calls a frame: " << line;
    // Code entries this game has no names for, and the step.
    EXPECT_NE(report.find("\n<?>  "), std::string::npos) << report;
    EXPECT_NE(report.find("\n[DoAStep] "), std::string::npos) << report;

    // The tree: the root, the step, entry 3 and its call, entry 5 and its call.
    const std::vector<int64_t> words = Poll();
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[0], 3) << "frames";
    EXPECT_EQ(words[4], 6) << "nodes";
    ASSERT_GE(words.size(), 5u + 6 * 5);
    std::vector<int64_t> names;
    // Five header words come first, then five per node, so the names sit at words 5, 10, 15 and so
    // on to 30.
    for (int node = 0; node < 6; ++node) names.push_back(words[5 + 5 * node]);
    EXPECT_EQ(names, (std::vector<int64_t>{0, 600021, 100003, builtin, 100005, builtin}));
    // Node 3 starts at word 20. Its count is 3, not 6, because the calls under entry 5 belong to
    // another node.
    EXPECT_EQ(words[5 + 5 * 3 + 1], 3) << "calls of the first call node";
}

TEST_F(Profiler, APollBeforeAnyFrameSendsZeroAndKeepsTheTree)
{
    CProfiler::Init(nullptr, 0);
    CProfiler::SetEnabled(true);
    EXPECT_EQ(Poll(), std::vector<int64_t>{0});
    Frame();
    CProfiler::FrameStart();
    EXPECT_EQ(Poll(), std::vector<int64_t>{0}) << "a frame is being measured";
    CProfiler::FrameEnd();
    const std::vector<int64_t> words = Poll();
    ASSERT_GE(words.size(), 5u);
    // The empty frame just ended counts too, and the refused poll has not discarded the first.
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(Poll(), std::vector<int64_t>{0}) << "the poll empties the tree";
}

TEST_F(Profiler, PausedOrDisabledFramesAreNotMeasured)
{
    CProfiler::Init("profile.txt", 0);
    CProfiler::SetPaused(true);
    Frame();
    EXPECT_FALSE(Code_ProfilerActive);
    CProfiler::SetPaused(false);
    Frame();
    CProfiler::SetEnabled(false);
    Frame();
    CProfiler::FinalDump();
    // Of three frames, just the second ran neither paused nor disabled.
    EXPECT_NE(Saved("profile.txt").find("Frame Count:                   1\n"), std::string::npos);
}
}  // namespace

}  // namespace QS_FILE_ID
