/*
 * Checks how the misc group of built-ins registers, and what its debug and game speed functions do
 * when called by name. Registration is tested for relative order, argument counts and flags, and
 * again with external calls switched off. The behaviour tests look at side effects: text sent to a
 * console, bits in DebugFlags, the rate in GameFrameTimer. All of these are process-wide, so each
 * test that changes one saves it first and puts it back, for consoles through a scoped capture
 * object.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base/Console.h"
#include "Base/Timing.h"
#include "Code/Code_Function.h"
#include "Function/MiscFunctionFixture.h"
#include "Options/Options_Runner.h"

namespace QS_FILE_ID {

namespace {
// Collects what a console is given while alive.
struct ConsoleCapture {
    // Address of the global console pointer, not the console itself, so that the destructor can
    // restore that same pointer.
    tagIConsole** console;
    tagIConsole* saved;
    TErrStreamConsole stream;
    // saved is read in the initialiser list, before the body redirects the pointer to stream.
    // Captures of the same console must therefore end in reverse order of their creation.
    explicit ConsoleCapture(tagIConsole** which) : console(which), saved(*which) { *console = &stream; }
    ~ConsoleCapture() { *console = saved; }
    // The stream may hand back null, from which a std::string must not be built, so null becomes
    // the empty string.
    std::string Text() const { return stream.Text() ? stream.Text() : ""; }
};

TEST_F(MiscFunctions, TheGroupRegistersInItsOrderWithItsCountsAndFlags)
{
    const struct {
        const char* name;
        // -1 marks functions that accept a varying number of arguments.
        int32_t count;
        uint8_t flag;
    } order[] = {
        {"event_inherited", 0, 0},     {"event_perform", 2, 0},        {"event_perform_object", 3, 0},
        {"external_define", -1, 1},    {"external_call", -1, 1},       {"external_free", 1, 1},
        {"external_define0", 3, 1},    {"external_call0", 1, 1},       {"external_define4", 7, 1},
        {"external_define5", 3, 1},    {"external_call8", 9, 1},       {"window_handle", 0, 0},
        {"show_debug_message", 1, 0},  {"alarm_set", 2, 0},            {"variable_instance_get_names", 1, 0},
        {"clipboard_get_text", 0, 0},  {"date_current_datetime", 0, 0}, {"date_create_datetime", 6, 0},
        {"date_get_timezone", 0, 0},   {"game_set_speed", 2, 1},       {"game_get_speed", 1, 1},
    };
    // Lower than any index, so the first entry passes. Each later one only has to lie above its
    // predecessor, not right after it, so the list can be a sample of the group.
    int32_t previous = -1;
    for (const auto& entry : order) {
        int32_t index = -1;
        // An assertion rather than an expectation, because the index is used to fetch the entry on
        // the next line.
        ASSERT_TRUE(CodeFunction_Find(entry.name, &index)) << entry.name;
        const BuiltinFunction* f = CodeFunction_At(index);
        EXPECT_GT(index, previous) << entry.name;
        EXPECT_EQ(f->argumentCount, entry.count) << entry.name;
        EXPECT_EQ(f->flag, entry.flag) << entry.name;
        previous = index;
    }
    EXPECT_EQ(Num("clipboard_has_text"), 0);
    EXPECT_EQ(Str("clipboard_get_text"), "");
}

TEST_F(MiscFunctions, WithExternalCallsSwitchedOffTheirNamesAreLeftOut)
{
    // The fixture has already registered the group with external calls included, so the table is
    // emptied and filled again with the switch on.
    CodeFunction_FreeAll();
    NoExternalCalls = true;
    InitMiscFunctions(Platform_MiscRoutines());
    // Reset at once, since only the registration above needs it and a failing assertion below
    // would leave the test early.
    NoExternalCalls = false;
    int32_t id = -1;
    EXPECT_FALSE(CodeFunction_Find("external_define", &id));
    EXPECT_FALSE(CodeFunction_Find("external_call8", &id));
    int32_t event = -1;
    int32_t window = -1;
    ASSERT_TRUE(CodeFunction_Find("event_perform_object", &event));
    ASSERT_TRUE(CodeFunction_Find("window_handle", &window));
    // In the full table the external functions sit between these two. Adjacent indices show that
    // they were left out without leaving gaps.
    EXPECT_EQ(window, event + 1);
}

TEST_F(MiscFunctions, DebugMessagesGoToTheOutputConsoleAsText)
{
    ConsoleCapture output(&OutputConsole);
    Call("show_debug_message", {R(3)});
    Call("show_debug_message", {R(0.5)});
    // The text must not be treated as a format string, so its percent signs have to come out
    // unchanged.
    Call("show_debug_message", {S("%s 100% as is")});
    Call("show_debug_message", {A({1, 2})});
    // Whole numbers print without decimals, 0.5 prints with two, an array prints its row inside
    // nested braces, and each message ends in a line break.
    EXPECT_EQ(output.Text(), "3\n0.50\n%s 100% as is\n{ { 1,2 },  }\n");
}

TEST_F(MiscFunctions, DebugEventsReportMemoryForDumpMemory)
{
    ConsoleCapture log(&LogConsole);
    // This text and the next share only the start "DumpMe", and both give a report, while "Dump"
    // alone does not. The match is on the beginning of the text, and what follows is ignored.
    Call("debug_event", {S("DumpMemoryNow")});
    Call("debug_event", {S("DumpMeX")});
    const std::string two = log.Text();
    Call("debug_event", {S("Dump")});
    Call("debug_event", {S("%s%n")});
    EXPECT_EQ(log.Text(), two) << "no report for other texts";
    size_t reports = 0;
    // Each search resumes one character after the last hit, so the loop ends and counts one report
    // per accepted call.
    for (size_t at = two.find("Total memory used = "); at != std::string::npos; at = two.find("Total memory used = ", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << two;
}

TEST_F(MiscFunctions, TheDebugOverlaySwitchTouchesOnlyTheFrameRateLine)
{
    const uint32_t saved = DebugFlags;
    // Two unrelated bits are set beforehand. Switching on adds 0x02, giving 0x13, and switching
    // off removes only that bit, giving 0x11 again.
    DebugFlags = 0x11;
    Call("show_debug_overlay", {R(1)});
    EXPECT_EQ(DebugFlags, 0x13u);
    Call("show_debug_overlay", {R(0)});
    EXPECT_EQ(DebugFlags, 0x11u);
    DebugFlags = saved;
}

TEST_F(MiscFunctions, GameSpeedInFramesOrMicroseconds)
{
    const FrameTimer saved = GameFrameTimer;
    // Unit 0 is frames per second and unit 1 is microseconds per frame. 30 frames per second read
    // back in unit 1 is 1000000 / 30, or 33333.33.
    Call("game_set_speed", {R(30), R(0)});
    EXPECT_EQ(Num("game_get_speed", {R(0)}), 30);
    EXPECT_DOUBLE_EQ(Num("game_get_speed", {R(1)}), 33333.333333333336);
    // The timer keeps a rate, so microseconds are converted when set: 1000000 / 16666 is about
    // 60.0024, and the fraction is kept.
    Call("game_set_speed", {R(16666), R(1)});
    EXPECT_NEAR(Num("game_get_speed", {R(0)}), 60.0024, 1e-4);
    Call("game_set_speed", {R(60), R(2)});
    EXPECT_NEAR(GameFrameTimer.targetRate, 60.0024, 1e-4) << "another unit changes nothing";
    EXPECT_EQ(TakeError(), "");
    // A negative speed is refused with a message, and the rate set earlier stays in force.
    Call("game_set_speed", {R(-1), R(0)});
    EXPECT_EQ(TakeError(), "game_set_speed() - game time can't run backwards");
    EXPECT_NEAR(GameFrameTimer.targetRate, 60.0024, 1e-4);
    // Zero is handled apart in both directions: zero microseconds becomes rate 0, and rate 0 reads
    // back as 0 microseconds, with no division by zero.
    Call("game_set_speed", {R(0), R(1)});
    EXPECT_EQ(Num("game_get_speed", {R(0)}), 0);
    EXPECT_EQ(Num("game_get_speed", {R(1)}), 0);
    GameFrameTimer = saved;
}
}  // namespace

}  // namespace QS_FILE_ID
