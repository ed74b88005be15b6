// The clipboard built-ins through SDL's clipboard (SDL's dummy driver keeps
// it in the process) and through the host's stand-in before video is up, and
// the program's priority.
#include "Function/Function_Window.h"

#include <SDL2/SDL.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Misc.h"
#include "Host/Host_Clipboard.h"
#include "support/GameFiles.h"
#include "support/OtherUser.h"

namespace QS_FILE_ID {

namespace {
struct Clipboard : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitMiscFunctions(MiscPlatformRoutines{nullptr});
    }
    void RoundTrip()
    {
        Call("clipboard_set_text", {S("caf\xC3\xA9 \xE2\x82\xAC")});
        EXPECT_EQ(Num("clipboard_has_text"), 1);
        EXPECT_EQ(Str("clipboard_get_text"), "caf\xC3\xA9 \xE2\x82\xAC");
        // The empty text empties the clipboard.
        Call("clipboard_set_text", {S("")});
        EXPECT_EQ(Num("clipboard_has_text"), 0);
        EXPECT_EQ(Str("clipboard_get_text"), "");
        // A value that gives no text answers 0 and leaves the clipboard.
        Call("clipboard_set_text", {S("kept")});
        ScriptValue result = CallFrom(ScriptValue_Real(9), "clipboard_set_text", {ScriptValue_Undefined()});
        EXPECT_EQ(result.real, 0);
        EXPECT_NE(TakeError(), "");
        EXPECT_EQ(Str("clipboard_get_text"), "kept");
    }
};

TEST_F(Clipboard, RoundTripsThroughSdl)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    RoundTrip();
    // Text another program put there.
    SDL_SetClipboardText("\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(Str("clipboard_get_text"), "\xE6\x97\xA5\xE6\x9C\xAC");
    SDL_SetClipboardText("");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(Clipboard, RoundTripsWithoutVideo)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "SDL video is held up by an earlier test";
    RoundTrip();
}

// Run in a child process: a priority once lowered stays lowered for the
// process that runs the tests. Every thread takes the level; raising it again
// is refused without the privilege (dropped here when the tests run as root),
// and the refusal is logged once however often it comes.
struct Priority : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitMiscFunctions(MiscPlatformRoutines{nullptr});
    }
};

TEST_F(Priority, LoweringReachesEveryThreadAndARefusedRaiseIsLoggedOnce)
{
    EXPECT_EXIT(
        {
            std::atomic<pid_t> other{0};
            std::atomic<bool> done{false};
            std::thread worker([&] {
                other = static_cast<pid_t>(syscall(SYS_gettid));
                while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            while (other == 0) std::this_thread::yield();
            Call("set_program_priority", {R(-2)});
            const bool lowered = getpriority(PRIO_PROCESS, 0) == 10 &&
                                 getpriority(PRIO_PROCESS, static_cast<id_t>(other.load())) == 10;
            done = true;
            worker.join();
            if (geteuid() == 0 && setuid(kOtherUser) != 0) std::_Exit(3);
            testgames::CapturedLog log;
            Call("set_program_priority", {R(1)});
            Call("set_program_priority", {R(0)});
            const std::string text = log.Text();
            const bool once = text.find("set_program_priority: the system refused priority 1: ") == 0 &&
                              text.find("refused", text.find('\n')) == std::string::npos;
            std::_Exit(!lowered ? 1 : !once ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
}  // namespace

}  // namespace QS_FILE_ID
