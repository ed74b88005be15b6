// The platform group as the runner registers it: every name with its
// argument count, the names registered twice sharing one routine, and the
// neutral answers and messages of the service stubs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Base/Console.h"
#include "Code/Code_Function.h"
#include "Function/BuiltinCallFixture.h"
#include "Runner/Runner_StartUp.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

namespace {
using ::testing::HasSubstr;
using NameCount = std::pair<const char*, int32_t>;

// The "Kivo.." names in registration order, with the argument counts.
const NameCount kKivoNames[] = {
    {"Kivo_AddVirtualKey", 5}, {"Kivo_DeleteVirtualKey", 1}, {"Kivo_ShowVirtualKey", 1},
    {"Kivo_HideVirtualKey", 1}, {"virtual_key_add", 5}, {"virtual_key_delete", 1}, {"virtual_key_show", 1},
    {"virtual_key_hide", 1}, {"Kivo_LoginAchievements", 0}, {"Kivo_LogoutAchievements", 0},
    {"Kivo_PostAchievement", 2}, {"Kivo_PostScore", 2}, {"Kivo_AchievementsAvailable", 0},
    {"achievement_available", 0}, {"achievement_post_score", 2}, {"achievement_post", 2},
    {"achievement_increment", 2}, {"achievement_event", 1}, {"achievement_login", 0}, {"achievement_logout", 0},
    {"achievement_reset", 0}, {"achievement_show_achievements", 0}, {"achievement_show", 2},
    {"achievement_show_leaderboards", 0}, {"achievement_load_friends", 0}, {"achievement_load_leaderboard", 4},
    {"achievement_get_pic", 1}, {"achievement_get_info", 1}, {"achievement_load_progress", 0},
    {"achievement_send_challenge", 5}, {"achievement_get_challenges", 0},
    {"achievement_show_challenge_notifications", 3}, {"cloud_file_save", 2}, {"cloud_string_save", 2},
    {"cloud_synchronise", 0}, {"Kivo_OpenURL", 1}, {"Kivo_OpenURL_ext", 2}, {"Kivo_OpenURL_full", 3},
    {"url_open", 1}, {"url_open_ext", 2}, {"url_open_full", 3}, {"url_get_domain", 1}, {"Kivo_EnableAds", 5},
    {"Kivo_DisableAds", 0}, {"Kivo_LeaveRating", 4}, {"ads_enable", 3}, {"ads_disable", 1}, {"ads_event", 1},
    {"ads_event_preload", 1}, {"ads_get_display_width", 1}, {"ads_get_display_height", 1}, {"ads_move", 3},
    {"ads_interstitial_available", 0}, {"ads_interstitial_display", 0}, {"ads_engagement_available", 1},
    {"ads_engagement_launch", 1}, {"ads_engagement_active", 1}, {"ads_setup", 2},
    {"ads_set_reward_callback", 1}, {"clickable_add", 6}, {"clickable_add_ext", 8}, {"clickable_change", 4},
    {"clickable_change_ext", 5}, {"clickable_delete", 1}, {"clickable_exists", 1}, {"clickable_set_style", 2},
    {"shop_leave_rating", 4}, {"Kivo_GetTimer", 0}, {"Kivo_GetPlatform", 0}, {"Kivo_GetDevice", 0},
    {"Kivo_GetCPUDetails", 0}, {"Kivo_GetConfig", 0}, {"Kivo_GetSessionKey", 0}, {"get_timer", 0},
    {"os_get_config", 0}, {"os_get_info", 0}, {"os_get_language", 0}, {"os_get_region", 0},
    {"os_request_permission", 1}, {"os_check_permission", 1}, {"code_is_compiled", 0}, {"display_get_dpi_x", 0},
    {"display_get_dpi_y", 0}, {"display_set_gui_size", 2}, {"display_get_gui_width", 0},
    {"display_get_gui_height", 0}, {"display_set_gui_maximise", 2}, {"Kivo_OF_StartDashboard", 0},
    {"Kivo_OF_AddAchievement", 2}, {"Kivo_OF_AddLeaderboard", 3}, {"Kivo_OF_SendChallenge", 3},
    {"Kivo_OF_SendInvite", 1}, {"Kivo_OF_SendSocial", 3}, {"Kivo_OF_SetURL", 1}, {"Kivo_OF_AcceptChallenge", 0},
    {"Kivo_OF_IsOnline", 0}, {"Kivo_OF_SendChallengeResult", 2}, {"openfeint_start", 0},
    {"achievement_map_achievement", 2}, {"achievement_map_leaderboard", 3}, {"openfeint_send_challenge", 3},
    {"openfeint_send_invite", 1}, {"openfeint_send_social", 3}, {"openfeint_set_url", 1},
    {"openfeint_accept_challenge", 0}, {"achievement_login_status", 0}, {"openfeint_send_result", 2},
    {"Kivo_MouseCheckButton", 2}, {"Kivo_MouseCheckButtonPressed", 2}, {"Kivo_MouseCheckButtonReleased", 2},
    {"Kivo_MouseX", 1}, {"Kivo_MouseY", 1}, {"Kivo_MouseXRaw", 1}, {"Kivo_MouseYRaw", 1}, {"Kivo_GetTiltX", 0},
    {"Kivo_GetTiltY", 0}, {"Kivo_GetTiltZ", 0}, {"Kivo_IsKeypadOpen", 0}, {"device_mouse_check_button", 2},
    {"device_mouse_check_button_pressed", 2}, {"device_mouse_check_button_released", 2}, {"device_mouse_x", 1},
    {"device_mouse_y", 1}, {"device_mouse_raw_x", 1}, {"device_mouse_raw_y", 1}, {"device_mouse_x_to_gui", 1},
    {"device_mouse_y_to_gui", 1}, {"device_get_tilt_x", 0}, {"device_get_tilt_y", 0}, {"device_get_tilt_z", 0},
    {"device_is_keypad_open", 0}, {"facebook_init", 0}, {"facebook_login", 2}, {"facebook_status", 0},
    {"facebook_graph_request", 4}, {"facebook_dialog", 3}, {"facebook_logout", 0}, {"facebook_user_id", 0},
    {"facebook_accesstoken", 0}, {"facebook_launch_offerwall", 1}, {"facebook_post_message", 7},
    {"facebook_send_invite", 5}, {"facebook_check_permission", 1}, {"facebook_request_read_permissions", 1},
    {"facebook_request_publish_permissions", 1}, {"Kivo_OSPauseEvent", 0}, {"os_is_paused", 0},
    {"window_has_focus", 0}, {"base64_encode", 1}, {"base64_decode", 1}, {"md5_string_unicode", 1},
    {"md5_string_utf8", 1}, {"md5_file", 1}, {"sha1_string_unicode", 1}, {"sha1_string_utf8", 1},
    {"sha1_file", 1}, {"os_is_network_connected", 0}, {"os_powersave_enable", 1}, {"os_lock_orientation", 1},
    {"analytics_event", 1}, {"analytics_event_ext", -1}, {"winphone_tile_title", 1}, {"winphone_tile_count", 1},
    {"winphone_tile_back_title", 1}, {"winphone_tile_back_content", 1}, {"winphone_tile_back_content_wide", 1},
    {"winphone_tile_front_image", 1}, {"winphone_tile_front_image_small", 1},
    {"winphone_tile_front_image_wide", 1}, {"winphone_tile_back_image", 1},
    {"winphone_tile_back_image_wide", 1}, {"winphone_tile_background_color", 1},
    {"winphone_tile_background_colour", 1}, {"winphone_tile_icon_image", 1},
    {"winphone_tile_small_icon_image", 1}, {"winphone_tile_wide_content", 2},
    {"winphone_tile_cycle_images", -1}, {"winphone_tile_small_background_image", 1}, {"hollowmintLogin", 2},
    {"hollowmintSave", 2}, {"hollowmintLoad", 1}, {"hollowmintIsLoggedIn", 0}, {"hollowmintIsLoaded", 0},
    {"immersion_play_effect", 1}, {"immersion_stop", 0}, {"qsc_release_mode", 1},
    {"application_surface_draw_enable", 1}, {"application_get_position", 0}, {"application_surface_enable", 1},
    {"application_surface_is_enabled", 0}, {"kvw_player_run", 4}, {"kvw_player_restarted", 0},
    {"kvw_player_launch_args", 0}, {"extension_stubfunc_real", 0}, {"extension_stubfunc_string", 0}
};
// The console and store services that answer -1.
const NameCount kGenericStubs[] = {
    {"ps4_share_screenshot_enable", 1}, {"ps4_share_video_enable", 1}, {"xboxone_get_user_count", 0},
    {"xboxone_get_user", 1}, {"xboxone_get_activating_user", 1}, {"xboxone_user_is_active", 1},
    {"xboxone_user_is_guest", 1}, {"xboxone_user_is_signed_in", 1}, {"xboxone_user_is_remote", 1},
    {"xboxone_gamedisplayname_for_user", 1}, {"xboxone_appdisplayname_for_user", 1},
    {"xboxone_user_id_for_user", 1}, {"xboxone_agegroup_for_user", 1}, {"xboxone_gamerscore_for_user", 1},
    {"xboxone_reputation_for_user", 1}, {"xboxone_user_for_pad", 1}, {"xboxone_pad_count_for_user", 1},
    {"xboxone_pad_for_user", 2}, {"xboxone_sponsor_for_user", 2}, {"xboxone_show_account_picker", 2},
    {"xboxone_sprite_add_from_gamerpicture", 4}, {"xboxone_show_profile_card_for_user", 2},
    {"xboxone_generate_player_session_id", 0}, {"xboxone_set_savedata_user", 1},
    {"xboxone_get_savedata_user", 0}, {"xboxone_get_file_error", 0}, {"xboxone_was_terminated", 0},
    {"xboxone_is_suspending", 0}, {"xboxone_is_constrained", 0}, {"xboxone_suspend", 0},
    {"xboxone_show_help", 1}, {"xboxone_check_privilege", 3}, {"xboxone_fire_event", -1},
    {"xboxone_get_stats_for_user", -1}, {"xboxone_stats_setup", 2}, {"xboxone_set_rich_presence", 3},
    {"xboxone_matchmaking_create", 4}, {"xboxone_matchmaking_find", 3}, {"xboxone_matchmaking_start", 1},
    {"xboxone_matchmaking_stop", 1}, {"xboxone_matchmaking_session_get_users", 1},
    {"xboxone_matchmaking_session_leave", 1}, {"xboxone_matchmaking_send_invites", 3},
    {"xboxone_matchmaking_set_joinable_session", 2}, {"xboxone_matchmaking_join_invite", 4},
    {"xboxone_chat_add_user_to_channel", 2}, {"xboxone_chat_remove_user_from_channel", 2},
    {"xboxone_chat_set_muted", 1}, {"xboxone_set_service_configuration_id", 1},
    {"xboxone_read_player_leaderboard", 4}, {"xboxlive_get_user_count", 0}, {"xboxlive_get_user", 1},
    {"xboxlive_get_activating_user", 1}, {"xboxlive_user_is_active", 1}, {"xboxlive_user_is_guest", 1},
    {"xboxlive_user_is_signed_in", 1}, {"xboxlive_user_is_remote", 1}, {"xboxlive_gamedisplayname_for_user", 1},
    {"xboxlive_appdisplayname_for_user", 1}, {"xboxlive_user_id_for_user", 1},
    {"xboxlive_agegroup_for_user", 1}, {"xboxlive_gamerscore_for_user", 1}, {"xboxlive_reputation_for_user", 1},
    {"xboxlive_user_for_pad", 1}, {"xboxlive_pad_count_for_user", 1}, {"xboxlive_pad_for_user", 2},
    {"xboxlive_sponsor_for_user", 2}, {"xboxlive_show_account_picker", 2},
    {"xboxlive_sprite_add_from_gamerpicture", 4}, {"xboxlive_show_profile_card_for_user", 2},
    {"xboxlive_generate_player_session_id", 0}, {"xboxlive_read_player_leaderboard", 4},
    {"xboxlive_set_savedata_user", 1}, {"xboxlive_get_savedata_user", 0}, {"xboxlive_get_file_error", 0},
    {"uwp_was_terminated", 0}, {"uwp_is_suspending", 0}, {"uwp_is_constrained", 0}, {"uwp_suspend", 0},
    {"uwp_show_help", 1}, {"uwp_check_privilege", 3}, {"xboxlive_fire_event", -1},
    {"xboxlive_get_stats_for_user", -1}, {"xboxlive_stats_setup", 2}, {"xboxlive_set_rich_presence", 3},
    {"xboxlive_matchmaking_create", 4}, {"xboxlive_matchmaking_find", 3}, {"xboxlive_matchmaking_start", 1},
    {"xboxlive_matchmaking_stop", 1}, {"xboxlive_matchmaking_session_get_users", 1},
    {"xboxlive_matchmaking_session_leave", 1}, {"xboxlive_matchmaking_send_invites", 3},
    {"xboxlive_matchmaking_set_joinable_session", 2}, {"xboxlive_matchmaking_join_invite", 4},
    {"xboxlive_chat_add_user_to_channel", 2}, {"xboxlive_chat_remove_user_from_channel", 2},
    {"xboxlive_chat_set_muted", 2}, {"xboxlive_set_service_configuration_id", 1},
    {"psn_get_leaderboard_score_range", 4}, {"psn_default_user_name", 0}, {"psn_name_for_pad", 1},
    {"psn_unlock_trophy", 2}, {"psn_init_np_libs", 3}, {"psn_exit_np_libs", 0},
    {"psn_get_leaderboard_score", 2}, {"psn_post_leaderboard_score", 3},
    {"psn_post_leaderboard_score_comment", 4}, {"psn_check_np_availability", 2}, {"psn_tick_error_dialog", 0},
    {"psn_get_friends_scores", 4}, {"psn_name_for_user", 1}, {"psn_default_user", 0}, {"psn_user_for_pad", 1},
    {"matchmaking_reset_create_params", 0}, {"matchmaking_add_create_param", 2},
    {"matchmaking_session_create", 2}, {"matchmaking_session_get_users", 1},
    {"matchmaking_session_get_owner", 1}, {"matchmaking_session_set_closed", 1},
    {"matchmaking_session_set_open", 1}, {"matchmaking_reset_find_params", 0},
    {"matchmaking_add_find_param", 3}, {"matchmaking_session_find", 0}, {"matchmaking_session_join", 1},
    {"matchmaking_session_leave", 1}, {"matchmaking_session_update", 1}, {"matchmaking_start", 2},
    {"matchmaking_stop", 0}, {"matchmaking_send_invites", 3}, {"matchmaking_tick_invites", 0},
    {"matchmaking_join_invite", 1}, {"psn_np_commerce_dialog_open", 3}, {"psn_np_commerce_dialog_tick", 0},
    {"psn_np_notify_plus_feature", 3}, {"psn_set_content_restriction", 1}, {"psn_load_modules", 0},
    {"psn_get_avatar_url", 1}, {"psn_get_tus_data", 2}, {"psn_set_tus_data", 4}, {"psn_get_tus_variable", 2},
    {"psn_set_tus_variable", 3}, {"psn_delete_tus_data", 2}, {"psn_content_restriction_add", 2},
    {"psn_net_check", 1}, {"psn_setup_trophies", 0}, {"psn_tick", 0}, {"psn_init_trophy", 1},
    {"psn_np_status", 1}, {"psn_show_error_dialog", 1}, {"psn_check_free_space", 2}, {"video_open", 1},
    {"video_close", 0}, {"video_draw", 0}, {"video_set_volume", 1}
};
// These are kept apart from the stubs that answer -1, because this group behaves differently: the
// one sampled below, win8_share_url, answers 0 and writes a line to the console.
const NameCount kWin8Names[] = {
    {"win8_livetile_tile_notification", 4}, {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1}, {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1}, {"win8_appbar_enable", 1}, {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1}, {"win8_share_image", 3}, {"win8_share_screenshot", 2},
    {"win8_share_file", 3}, {"win8_share_url", 3}, {"win8_share_text", 3}, {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3}, {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4}, {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1}, {"win8_search_enable", 1}, {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1}, {"win8_device_touchscreen_available", 0}, {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1}, {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1}, {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1}, {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1}, {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0}
};
// The answers differ within this group. Asking for the first notification gives -1, while posting
// one gives 0 and logs that push is not supported, so the names cannot join the table of stubs
// that answer -1.
const NameCount kPushNames[] = {
    {"push_local_notification", 4}, {"push_get_first_local_notification", 1},
    {"push_get_next_local_notification", 1}, {"push_cancel_local_notification", 1}
};
// Plain names without counts: the test below checks that they are registered and says nothing
// about how many arguments they take.
const char* const kIapNames[] = {"iap_activate", "iap_status", "iap_enumerate_products", "iap_restore_all",
                                 "iap_acquire", "iap_consume", "iap_product_details", "iap_purchase_details",
                                 "iap_is_purchased", "iap_store_status", "iap_event_queue", "iap_product_status",
                                 "iap_is_downloaded", "iap_product_files", "iap_files_purchased"};

// Sets up the whole built-in table as the runner does and captures console output. The saved
// console is read when the fixture is constructed, before SetUp swaps in the recorder, and the
// recorder is a member so that it lives at least as long as LogConsole points to it.
struct KivoFunctions : BuiltinCallFixture {
    RecordingConsole log;
    tagIConsole* saved = LogConsole;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        // Registration comes before the recorder is installed, so anything it might print stays
        // out of the log that the tests compare as a whole.
        InitQSCFunctions();
        LogConsole = &log;
    }
    void TearDown() override
    {
        // The old console goes back first, so the base teardown no longer writes into this
        // fixture's recorder, which is destroyed soon afterwards.
        LogConsole = saved;
        BuiltinCallFixture::TearDown();
    }
    // Gives the table entry for a name, or null if the name is not registered, so callers check
    // for null before reading its fields. It is static, which lets the lambda in the first test
    // call it without capturing the fixture.
    static const BuiltinFunction* Find(const char* name)
    {
        int32_t index = -1;
        return CodeFunction_Find(name, &index) ? CodeFunction_At(index) : nullptr;
    }
    // Copies the log and then empties it, so each check sees just the lines written since the last
    // one. Calling it twice in a row gives an empty text the second time.
    std::string TakeLog()
    {
        std::string text = log.text;
        log.text.clear();
        return text;
    }
};

TEST_F(KivoFunctions, EveryNameIsRegisteredWithItsArgumentCount)
{
    // A fatal assertion inside a lambda leaves the lambda, not the test. A missing name therefore
    // ends the check of its own table before the null entry is read, and the remaining tables are
    // still checked. A wrong count is not fatal, so one run can report several.
    auto check = [](const NameCount* names, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const BuiltinFunction* function = Find(names[i].first);
            ASSERT_NE(function, nullptr) << names[i].first;
            EXPECT_EQ(function->argumentCount, names[i].second) << names[i].first;
        }
    };
    // The sizes come from the arrays themselves, so a new row is checked without further changes.
    // A count of -1 is compared like any other value. It marks names such as analytics_event_ext,
    // which the tests below call with one, three, four and five arguments.
    check(kKivoNames, std::size(kKivoNames));
    check(kGenericStubs, std::size(kGenericStubs));
    check(kWin8Names, std::size(kWin8Names));
    check(kPushNames, std::size(kPushNames));
    for (const char* name : kIapNames) EXPECT_NE(Find(name), nullptr) << name;
}

// An older "Kivo_" name and its current twin are one routine.
TEST_F(KivoFunctions, TwinNamesShareTheirRoutine)
{
    // Twins share a routine but not always a count: Kivo_DisableAds is registered with 0 arguments
    // and ads_disable with 1. The shared routine therefore has to look at how many arguments it
    // was given before it reads a slot.
    const std::pair<const char*, const char*> twins[] = {
        {"Kivo_AddVirtualKey", "virtual_key_add"},   {"Kivo_PostAchievement", "achievement_post"},
        {"Kivo_AchievementsAvailable", "achievement_available"}, {"Kivo_OpenURL", "url_open"},
        {"Kivo_OpenURL_ext", "url_open_ext"},       {"Kivo_DisableAds", "ads_disable"},
        {"Kivo_LeaveRating", "shop_leave_rating"},  {"Kivo_GetTimer", "get_timer"},
        {"Kivo_GetConfig", "os_get_config"},        {"Kivo_OF_AddLeaderboard", "achievement_map_leaderboard"},
        {"Kivo_OF_IsOnline", "achievement_login_status"}, {"Kivo_MouseXRaw", "device_mouse_raw_x"},
        {"Kivo_GetTiltZ", "device_get_tilt_z"},     {"Kivo_OSPauseEvent", "os_is_paused"},
    };
    for (const auto& [old, current] : twins) {
        // Both names are checked before either entry is read, since Find gives null for an unknown
        // name and the comparison below follows both pointers. Here the assertion stands in the
        // test body, so a missing name ends the whole test.
        ASSERT_NE(Find(old), nullptr) << old;
        ASSERT_NE(Find(current), nullptr) << current;
        // Comparing the routine pointers shows more than equal answers would: two separate stubs
        // that both return 0 would pass a comparison of results but fail this one.
        EXPECT_EQ(Find(old)->routine, Find(current)->routine) << old;
    }
}

TEST_F(KivoFunctions, GenericStubsAnswerMinusOneWhateverTheyAreGiven)
{
    for (const auto& [name, count] : kGenericStubs) {
        std::vector<ScriptValue> args;
        // Numbers and texts alternate, so a stub that checked its argument types would be likely
        // to show it. A count of 4 gives 0, "x", 2, "x". A name with a variable count (-1) gets
        // three arguments: 0, "x", 2.
        for (int i = 0; i < (count < 0 ? 3 : count); ++i) args.push_back(i % 2 ? S("x") : R(i));
        EXPECT_EQ(Num(name, args), -1) << name;
        // Besides its answer, each of these entries must carry flag 1 in the function table, so a
        // new stub for this list has to be registered with that flag too.
        EXPECT_EQ(Find(name)->flag, 1) << name;
    }
    // The loop hands names with a variable count three arguments. This covers the other end, an
    // empty list, which must give the same -1.
    EXPECT_EQ(Num("xboxone_fire_event", {}), -1);
}

TEST_F(KivoFunctions, NeutralAnswersOfTheServiceStubs)
{
    const std::pair<const char*, double> reals[] = {
        {"code_is_compiled", 1},        {"Kivo_GetPlatform", 0},         {"Kivo_GetSessionKey", 0},
        {"os_check_permission", 0},     {"ads_interstitial_available", 0}, {"achievement_login_status", 0},
        {"facebook_init", 0},           {"extension_stubfunc_real", 0},  {"push_get_first_local_notification", -1},
    };
    // Each name gets one number, even those registered with no arguments, such as
    // code_is_compiled. The routines have to ignore the extra value and still give their fixed
    // answer.
    for (const auto& [name, value] : reals) EXPECT_EQ(Num(name, {R(0)}), value) << name;
    EXPECT_EQ(Str("facebook_status"), "IDLE");
    EXPECT_EQ(Str("facebook_user_id"), "");
    EXPECT_EQ(Str("openfeint_accept_challenge"), "");
    EXPECT_EQ(Str("url_get_domain", {S("x")}), "localhost");
    // The result is of string kind but its pointer is null, which is not the same as an empty
    // text. Code that reads such a result has to allow for the null, so the test looks at the raw
    // value instead of going through Str.
    for (const char* name : {"hollowmintIsLoaded", "extension_stubfunc_string"}) {
        ScriptValue result = Call(name, {});
        EXPECT_EQ(result.Kind(), VALUE_STRING) << name;
        EXPECT_EQ(result.str, nullptr) << name;
    }
    EXPECT_EQ(Num("win8_share_url", {S("a"), S("b"), S("c")}), 0);
    // The log is compared as a whole and has not been emptied since SetUp, so this also shows that
    // the calls before win8_share_url printed nothing. Adding a message to one of those stubs
    // would make this line fail.
    EXPECT_EQ(TakeLog(), "Windows8 functionality not supported\n");
    EXPECT_EQ(Num("push_local_notification", {R(0), R(1), S("t"), S("m")}), 0);
    // The log was emptied by the check before, so the text has to be this single line. The call
    // itself still answers 0, like the Windows one.
    EXPECT_EQ(TakeLog(), "Push notification functionality not supported on this platform\n");
}

TEST_F(KivoFunctions, AdvertisingSlotsAreChecked)
{
    // 5 and -1 lie just outside the accepted slots. The calls after the loop use 4 and 0, the
    // values just inside, so a bound that moved by one in either direction would show up here.
    for (double slot : {5.0, -1.0}) {
        Call("ads_disable", {R(slot)});
        EXPECT_THAT(TakeError(), HasSubstr("Illegal advertising slot number")) << slot;
    }
    Call("ads_disable", {R(4)});
    // For ads_move the slot is the third argument, after the two numbers of the position. Here 10
    // and 10 are positions and must not be taken for slots, and 0 is the lowest slot.
    Call("ads_move", {R(10), R(10), R(0)});
    // Registered without arguments, the old name has no slot to check.
    Call("Kivo_DisableAds", {});
    // No error was taken since the loop, so this one check covers the three calls before it: slot
    // 4, slot 0 and the old name without a slot.
    EXPECT_EQ(TakeError(), "");
    // The same call as before with slot 9 in place of 0. It shows that ads_move does check its
    // third argument, so the silence above is not for want of a check.
    Call("ads_move", {R(10), R(10), R(9)});
    EXPECT_THAT(TakeError(), HasSubstr("Illegal advertising slot number"));
    // A valid slot still has no advert behind it, so its width is 0.
    EXPECT_EQ(Num("ads_get_display_width", {R(2)}), 0);
}

TEST_F(KivoFunctions, AnalyticsPairsMustBeTextAndNumber)
{
    // The first argument is the event's name, and pairs follow it. "score" with 3 is a proper
    // pair, but 1 with 2 begins with a number, so the error comes from the second pair: a good
    // first pair does not end the checking.
    Call("analytics_event_ext", {S("level"), S("score"), R(3), R(1), R(2)});
    EXPECT_THAT(TakeError(), HasSubstr("malformed analytics parameter must be string, number pair"));
    // A last unpaired argument is ignored.
    Call("analytics_event_ext", {S("level"), S("score"), R(3), S("extra")});
    EXPECT_EQ(TakeError(), "");
    // An event name with no pairs after it is complete in itself and raises no error.
    Call("analytics_event_ext", {S("level")});
    EXPECT_EQ(TakeError(), "");
}

// The phone tile routines are checked on two points: the exact line they log and whether they set
// the result to 0. Wrong arguments are reported through the log with the expected call form, and
// the result is 0 there as well.
TEST_F(KivoFunctions, PhoneTilesLogAndAnswer)
{
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        const char* line;
        // True when the routine is expected to answer the number 0. For false the result must be
        // something else, so a routine that starts to return 0 fails the test just as one that
        // stops doing so.
        bool setsZero;
    };
    const char* unsupported = "Windows Phone functionality not supported on this platform\n";
    // The title routine appears twice, with a text and with a number, so the same name shows both
    // its normal line and its complaint. The back image fails on the number of arguments instead:
    // two texts where it takes one. The count and the background colour are the two rows whose
    // result is not 0.
    const Case cases[] = {
        {"winphone_tile_title", {S("Hi")}, unsupported, true},
        {"winphone_tile_title", {R(5)}, "incorrect arguments to winphone_tile_title( title )\n", true},
        {"winphone_tile_back_image", {S("a"), S("b")}, "incorrect arguments to winphone_tile_back_image( filename )\n",
         true},
        {"winphone_tile_count", {R(3)}, unsupported, false},
        {"winphone_tile_background_colour", {R(3)}, unsupported, false},
        {"winphone_tile_wide_content", {S("a"), R(1)}, unsupported, true},
        {"winphone_tile_cycle_images", {S("a"), S("b")}, unsupported, true},
    };
    for (const Case& c : cases) {
        ScriptValue result = Call(c.name, c.args);
        // TakeLog empties the recorder in each round, so a case is compared with its own line and
        // a second line from the same call would fail it.
        EXPECT_EQ(TakeLog(), c.line) << c.name;
        // The kind is tested first, so the number is read from the result when it holds one. The
        // outcome of the whole condition is then compared with the flag, which checks both
        // directions in one line.
        EXPECT_EQ(result.Kind() == VALUE_REAL && result.real == 0, c.setsZero) << c.name;
    }
    // This call stands outside the table because it has two effects to check: a line in the log
    // and a script error. One argument is too few for this routine, while the table's row with two
    // texts is accepted.
    Call("winphone_tile_cycle_images", {R(1)});
    EXPECT_EQ(TakeLog(),
              "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    // The log line and the error are separate channels, and taking the log does not clear the
    // error, so the message can still be read here.
    EXPECT_THAT(TakeError(), HasSubstr("Illegal argument count"));
}
}  // namespace

}  // namespace QS_FILE_ID
