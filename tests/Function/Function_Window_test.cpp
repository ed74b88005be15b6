// The clipboard built-ins through SDL's clipboard (SDL's dummy driver keeps
// it in the process) and through the host's stand-in before video is up.
#include "Function/Function_Window.h"

#include <SDL2/SDL.h>

#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Misc.h"
#include "Host/Host_Clipboard.h"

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
}  // namespace
