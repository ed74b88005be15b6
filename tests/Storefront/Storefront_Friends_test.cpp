// The overlay, persona names, screenshots and user queries against the
// stand-in service.
#include "Storefront/Storefront_Friends.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Storefront/ServiceFixture.h"

namespace QS_FILE_ID {

namespace {
using StorefrontFriendsTest = ServiceFixture;

void Post(ServiceFixture& f, int32_t id, const void* record, int32_t size)
{
    f.Fn<void (*)(int32_t, const void*, int32_t)>("TestService_PostCallback")(id, record, size);
}

TEST_F(StorefrontFriendsTest, OverlayDialogsByIndex)
{
    Start(480);
    ASSERT_TRUE(Steam_IsInitialised());
    // Valid indices run from 0 to 5. 4294967295 has the bit pattern of -1 in 32 bits, and none of
    // the three may reach the service.
    for (double index : {6.0, -1.0, 4294967295.0}) EXPECT_EQ(Num("steam_activate_overlay", {R(index)}), 0) << index;
    EXPECT_EQ(Calls("ActivateGameOverlay"), 0);
    EXPECT_EQ(Num("steam_activate_overlay", {R(5)}), 1);
    EXPECT_EQ(LastText("ActivateGameOverlay"), "Achievements");
    EXPECT_EQ(Num("steam_activate_overlay", {R(0)}), 1);
    EXPECT_EQ(LastText("ActivateGameOverlay"), "Friends");
    EXPECT_EQ(Num("steam_activate_overlay_browser", {S("https://example.org/")}), 1);
    EXPECT_EQ(LastText("ActivateGameOverlayToWebPage"), "https://example.org/");
    // The store takes an unsigned 32-bit app id, so -1 arrives as 4294967295.
    EXPECT_EQ(Num("steam_activate_overlay_store", {R(-1)}), 1);
    EXPECT_EQ(LastText("ActivateGameOverlayToStore"), "4294967295");

    EXPECT_EQ(Num("steam_is_overlay_enabled"), 1);
    EXPECT_EQ(Num("steam_is_overlay_activated"), 0);
    const GameOverlayActivated_t shown{1};
    Post(*this, kCallbackOverlayActivated, &shown, sizeof shown);
    Step();
    EXPECT_EQ(Num("steam_is_overlay_activated"), 1);
    EXPECT_TRUE(log.Has("Steam overlay now active\n"));
}

TEST_F(StorefrontFriendsTest, ScreenshotRequestsAreReportedOnce)
{
    Start(480);
    EXPECT_EQ(Calls("HookScreenshots"), 1);
    const ScreenshotRequested_t request{};
    Post(*this, kCallbackScreenshotRequested, &request, sizeof request);
    // Two requests before one Step still give a single report, since reading the flag clears it.
    Post(*this, kCallbackScreenshotRequested, &request, sizeof request);
    Step();
    EXPECT_EQ(Num("steam_is_screenshot_requested"), 1);
    EXPECT_EQ(Num("steam_is_screenshot_requested"), 0);

    std::ofstream(root / "save/shot.png") << "png";
    EXPECT_EQ(Num("steam_send_screenshot", {S("shot.png"), R(64.7), R(32)}), 1);
    EXPECT_EQ(LastText("AddScreenshotToLibrary"), root / "save/shot.png");
    EXPECT_EQ(Num("steam_send_screenshot", {S("none.png"), R(64), R(32)}), -1);
    EXPECT_TRUE(log.Has("steam_send_screenshot: failed to find file none.png\n"));
}

TEST_F(StorefrontFriendsTest, AKnownPersonaNameArrivesAsAnEvent)
{
    Start(480);
    Fn<void (*)(uint64_t, const char*, bool)>("TestService_SetPersona")(77, "Known One", true);
    const double known = Num("steam_get_user_persona_name", {R(77)});
    const double unknown = Num("steam_get_user_persona_name", {R(78)});
    // Both requests get an id of their own, though the name for 78 is not known and raises no
    // event.
    EXPECT_NE(known, unknown);
    Step();
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 1u) << "no event for a name not known yet";
    EXPECT_EQ(events[0].at("event_type"), "user_persona_name");
    EXPECT_EQ(events[0].at("id"), std::to_string(int(known)));
    EXPECT_EQ(events[0].at("persona_name"), "Known One");
    EXPECT_EQ(events[0].at("steamid"), "77");
}

TEST_F(StorefrontFriendsTest, UserAndAppQueries)
{
    Start(480);
    EXPECT_EQ(Str("steam_get_persona_name"), "Test Player");
    EXPECT_EQ(Num("steam_is_user_logged_on"), 1);
    ScriptValue id = Call("steam_get_user_steam_id", {});
    // As a real the id would lose its last digits: it lies above 2^53, where doubles no longer
    // hold every integer.
    EXPECT_EQ(id.Kind(), VALUE_INT64);
    EXPECT_EQ(id.i64, 76561197960287930ll);
    // The account id is the low 32 bits, here 22202.
    EXPECT_EQ(Num("steam_get_user_account_id"), 76561197960287930ull & 0xffffffffu);
    EXPECT_EQ(Str("steam_current_game_language", {R(0)}), "english");
    EXPECT_EQ(Str("steam_available_languages", {R(0)}), "english,german");
}
}  // namespace

}  // namespace QS_FILE_ID
