/*
 * Answers the built-ins of services this platform lacks: advertising, social networks, analytics,
 * phone tiles, console services and push messages. A handler at most reads its arguments, reports
 * or logs a complaint and gives a fixed answer; nothing is kept from one call to the next. Tables
 * pair script names with handlers and argument counts, and one Init function per table hands it to
 * CodeFunction_RegisterTable. Many names share a handler, so a change to one handler reaches every
 * row that uses it.
 */
#include "Platform/Kivo_Stubs.h"

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Platform/Platform_Main.h"

namespace {
using Args = ScriptValue*;


// Arguments are read only as far as they were given.
void ReadTexts(int argc, Args a, int count)
{
    // Both bounds matter: argc keeps the loop inside the arguments given, count inside those that
    // are meant as texts. Given 2 of 4 texts, it reads 2. The texts themselves are dropped, so
    // whatever Arg_String makes of a wrong type is the whole check.
    for (int i = 0; i < argc && i < count; ++i) Arg_String(a, i);
}
// The same for whole numbers. ReadTexts and this one both start at argument 0, so a handler with
// mixed types reads its later arguments by itself.
void ReadInts(int argc, Args a, int count)
{
    for (int i = 0; i < argc && i < count; ++i) Arg_Int32(a, i);
}

// A string value without a text.
void SetNoText(ScriptValue* r)
{
    // The old value is let go before the fields are written by hand; writing kind and str straight
    // away would lose track of what it held.
    ScriptValue_SetUndefined(r);
    r->kind = VALUE_STRING;
    // This differs from F_EmptyText, whose result has a text of length zero. Code that takes str
    // from such a value has to expect null.
    r->str = nullptr;
}

// Does not touch result, so the script sees whatever value the caller had put there. Use F_Zero
// where a number must come back.
QS_BUILTIN(F_Nothing) {}
// Ignores its arguments, whatever their count or type, which lets rows with 0, 1 or 2 arguments
// share it.
QS_BUILTIN(F_Zero) { ScriptValue_SetReal(result, 0); }
QS_BUILTIN(F_One) { ScriptValue_SetReal(result, 1); }
// The answer of the console services and of most push calls; it is a different answer from the 0
// of F_Zero, so the two are not interchangeable in the tables.
QS_BUILTIN(F_MinusOne) { ScriptValue_SetReal(result, -1); }
QS_BUILTIN(F_EmptyText) { ScriptValue_SetString(result, ""); }
QS_BUILTIN(F_NoText) { SetNoText(result); }
// This and the next three differ just in how many leading arguments are read as texts. None of
// them sets a result.
QS_BUILTIN(F_ReadText) { ReadTexts(argc, args, 1); }
QS_BUILTIN(F_ReadTwoTexts) { ReadTexts(argc, args, 2); }
QS_BUILTIN(F_ReadThreeTexts) { ReadTexts(argc, args, 3); }
QS_BUILTIN(F_ReadFourTexts) { ReadTexts(argc, args, 4); }
// Passing argc as the count makes the loop read every argument given, so the five numbers of
// Kivo_EnableAds and the three of ads_enable go through the same handler.
QS_BUILTIN(F_ReadInts) { ReadInts(argc, args, argc); }

// ---- advertising ------------------------------------------------------------

// False, after the report, for a slot outside 0..4.
bool SlotValid(Args a, int n)
{
    // The caller must have checked that argument n exists; there is no argc here to test against.
    const int32_t slot = Arg_Int32(a, n);
    if (slot >= 0 && slot <= 4) return true;
    ReportRuntimeError("Illegal advertising slot number", false);
    return false;
}

// Kivo_DisableAds is registered without arguments: with none there is no slot to check.
QS_BUILTIN(F_AdsDisable)
{
    if (argc >= 1) SlotValid(args, 0);
}
// The slot is the third argument; the two before it are not read. With fewer than three there is
// nothing to check and no report.
QS_BUILTIN(F_AdsMove)
{
    // The outcome is not needed, since there is no advert to move: the call is made for its error
    // report.
    if (argc >= 3) SlotValid(args, 2);
}
// Serves both width and height, as an advert that is not there measures 0 either way.
QS_BUILTIN(F_AdsDisplaySize)
{
    // The count is tested first, so args[0] is not read when the call has no arguments. After a
    // bad slot the report has been made and result is left as it was.
    if (argc >= 1 && SlotValid(args, 0)) ScriptValue_SetReal(result, 0);
}

// Each row holds the script name, the handler and the argument count. Old and new names can share
// a handler with different counts: Kivo_DisableAds has 0 and ads_disable has 1, which is why
// F_AdsDisable looks at argc before it reads.
const BuiltinRow kAds[] = {
    {"Kivo_EnableAds", F_ReadInts, 5},
    {"Kivo_DisableAds", F_AdsDisable, 0},
    {"Kivo_LeaveRating", F_ReadFourTexts, 4},
    {"ads_enable", F_ReadInts, 3},
    {"ads_disable", F_AdsDisable, 1},
    {"ads_event", F_ReadText, 1},
    {"ads_event_preload", F_ReadText, 1},
    {"ads_get_display_width", F_AdsDisplaySize, 1},
    {"ads_get_display_height", F_AdsDisplaySize, 1},
    {"ads_move", F_AdsMove, 3},
    {"ads_interstitial_available", F_Zero, 0},
    {"ads_interstitial_display", F_Zero, 0},
    {"ads_engagement_available", F_Zero, 1},
    {"ads_engagement_launch", F_Nothing, 1},
    {"ads_engagement_active", F_Zero, 1},
    {"ads_setup", F_ReadTwoTexts, 2},
    {"ads_set_reward_callback", F_Nothing, 1},
    {"clickable_add", F_Nothing, 6},
    {"clickable_add_ext", F_Nothing, 8},
    {"clickable_change", F_Nothing, 4},
    {"clickable_change_ext", F_Nothing, 5},
    {"clickable_delete", F_Nothing, 1},
    {"clickable_exists", F_Nothing, 1},
    {"clickable_set_style", F_Nothing, 2},
    {"shop_leave_rating", F_ReadFourTexts, 4},
};

// Fixed answers about the system. Both permission calls give 0 without looking at the permission
// named, while code_is_compiled is the one row here that answers 1.
const BuiltinRow kQueries[] = {
    {"Kivo_GetPlatform", F_Zero, 0},
    {"Kivo_GetCPUDetails", F_Zero, 0},
    {"Kivo_GetSessionKey", F_Zero, 0},
    {"os_request_permission", F_Zero, 1},
    {"os_check_permission", F_Zero, 1},
    {"code_is_compiled", F_One, 0},
};

// ---- social networks ---------------------------------------------------------

QS_BUILTIN(F_MapLeaderboard)
{
    // Two texts, then a number. The limit of 2 keeps the number from being read as a text.
    ReadTexts(argc, args, 2);
    // Read when there are exactly three arguments, the count both of its rows are registered with.
    if (argc == 3) Arg_Int32(args, 2);
}
// The number comes first and the text second, so ReadTexts, which starts at argument 0, does not
// fit here.
QS_BUILTIN(F_SendResult)
{
    if (argc >= 1) Arg_Int32(args, 0);
    if (argc >= 2) Arg_String(args, 1);
}

// Two sets of names for the same calls: the handlers of the older Kivo_OF_ names also serve the
// openfeint_ and achievement_ ones. A change of behaviour for one set therefore needs its own
// handler. Accepting a challenge gives an empty text, and the online and login queries give 0.
const BuiltinRow kOldSocial[] = {
    {"Kivo_OF_StartDashboard", F_Nothing, 0},
    {"Kivo_OF_AddAchievement", F_ReadTwoTexts, 2},
    {"Kivo_OF_AddLeaderboard", F_MapLeaderboard, 3},
    {"Kivo_OF_SendChallenge", F_ReadThreeTexts, 3},
    {"Kivo_OF_SendInvite", F_ReadText, 1},
    {"Kivo_OF_SendSocial", F_ReadThreeTexts, 3},
    {"Kivo_OF_SetURL", F_ReadText, 1},
    {"Kivo_OF_AcceptChallenge", F_EmptyText, 0},
    {"Kivo_OF_IsOnline", F_Zero, 0},
    {"Kivo_OF_SendChallengeResult", F_SendResult, 2},
    {"openfeint_start", F_Nothing, 0},
    {"achievement_map_achievement", F_ReadTwoTexts, 2},
    {"achievement_map_leaderboard", F_MapLeaderboard, 3},
    {"openfeint_send_challenge", F_ReadThreeTexts, 3},
    {"openfeint_send_invite", F_ReadText, 1},
    {"openfeint_send_social", F_ReadThreeTexts, 3},
    {"openfeint_set_url", F_ReadText, 1},
    {"openfeint_accept_challenge", F_EmptyText, 0},
    {"achievement_login_status", F_Zero, 0},
    {"openfeint_send_result", F_SendResult, 2},
};

// No request goes out, so the answer is 0 whatever was passed.
QS_BUILTIN(F_GraphRequest)
{
    ReadTexts(argc, args, 2);
    // Arguments 2 and 3 are numbers, and both are optional: a call with three arguments reads just
    // args[2], one with two skips the loop.
    for (int i = 2; i < argc && i < 4; ++i) Arg_Int32(args, i);
    ScriptValue_SetReal(result, 0);
}
// One text, then up to two numbers. It has the shape of F_GraphRequest, with the numbers starting
// one place earlier.
QS_BUILTIN(F_Dialog)
{
    ReadTexts(argc, args, 1);
    for (int i = 1; i < argc && i < 3; ++i) Arg_Int32(args, i);
    ScriptValue_SetReal(result, 0);
}
QS_BUILTIN(F_PostMessage)
{
    // Seven is an upper limit, not a demand: a shorter call has the texts it gave read and still
    // gets 0.
    ReadTexts(argc, args, 7);
    ScriptValue_SetReal(result, 0);
}
QS_BUILTIN(F_SendInvite)
{
    ReadTexts(argc, args, 4);
    // The fifth argument is a number and may be left out; the four texts before it are read on
    // their own count.
    if (argc >= 5) Arg_Int32(args, 4);
    ScriptValue_SetReal(result, 0);
}
// The one status a script can see, since no login ever moves it on. A script that waits for
// another status will go on waiting.
QS_BUILTIN(F_Idle) { ScriptValue_SetString(result, "IDLE"); }

// The calls that would start something answer 0, and the user id and access token are empty texts.
// F_Zero rows such as facebook_login do not read their arguments, unlike the rows with a handler
// of their own.
const BuiltinRow kFacebook[] = {
    {"facebook_init", F_Zero, 0},
    {"facebook_login", F_Zero, 2},
    {"facebook_status", F_Idle, 0},
    {"facebook_graph_request", F_GraphRequest, 4},
    {"facebook_dialog", F_Dialog, 3},
    {"facebook_logout", F_Zero, 0},
    {"facebook_user_id", F_EmptyText, 0},
    {"facebook_accesstoken", F_EmptyText, 0},
    {"facebook_launch_offerwall", F_Zero, 1},
    {"facebook_post_message", F_PostMessage, 7},
    {"facebook_send_invite", F_SendInvite, 5},
    {"facebook_check_permission", F_Zero, 1},
    {"facebook_request_read_permissions", F_Zero, 1},
    {"facebook_request_publish_permissions", F_Zero, 1},
};

// ---- analytics, tiles, online saves, haptics -------------------------------

// Pairs after the name: a string key and a real value each; a last unpaired
// argument is ignored. One malformed pair refuses the whole event.
QS_BUILTIN(F_AnalyticsEventExt)
{
    // Argument 0 is the event's name, so the pairs start at 1.
    if (argc >= 1) Arg_String(args, 0);
    // Starts as true so that an event with a name and no pairs passes: with argc 1 the loop below
    // does not run. With argc 5 it checks the pairs at 1 and 3; with argc 4 it checks the one at
    // 1, and argument 3 has no partner.
    bool wellFormed = true;
    for (int i = 1; i + 1 < argc; i += 2)
        wellFormed &= args[i].Kind() == VALUE_STRING && args[i + 1].Kind() == VALUE_REAL;
    // One message however many pairs are wrong, as the loop gathers the verdict before anything is
    // shown. A good event ends quietly here, with nothing sent.
    if (!wellFormed) ShowRuntimeError("malformed analytics parameter must be string, number pair", false);
}

// Shared by all the tile handlers, so that they log the same line. It carries its own line break,
// which the "%s" calls do not add.
constexpr char kPhoneUnsupported[] = "Windows Phone functionality not supported on this platform\n";

// A one-argument tile: well formed with exactly one string argument.
template <const char* Usage>
QS_BUILTIN(F_Tile)
{
    // The count is tested before the type, so args[0] is not touched when there are no arguments.
    // Two strings are as wrong as none.
    const bool wellFormed = argc == 1 && args[0].Kind() == VALUE_STRING;
    // A wrong call gets the usage line and a right one the line about the platform. Passing the
    // text through "%s" keeps it from being taken as a format, should a message ever hold a
    // percent sign.
    LogConsole->Output("%s", wellFormed ? kPhoneUnsupported : Usage);
    ScriptValue_SetReal(result, 0);
}

// For tile calls whose arguments are not looked at. Result is left as it was, which is the
// difference from the handler below.
QS_BUILTIN(F_TileUnsupported) { LogConsole->Output("%s", kPhoneUnsupported); }
QS_BUILTIN(F_TileUnsupportedZero)
{
    LogConsole->Output("%s", kPhoneUnsupported);
    ScriptValue_SetReal(result, 0);
}

// Takes a list of varying length, hence the -1 in its table row and the check of the count made
// here.
QS_BUILTIN(F_TileCycleImages)
{
    // Set before the check, so the early return also answers 0.
    ScriptValue_SetReal(result, 0);
    // One to nine names are accepted. The count is tested first, so args[0] is read only when it
    // exists.
    if (argc < 1 || argc > 9 || args[0].Kind() != VALUE_STRING) {
        LogConsole->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
                           "filename9 )\n");
        // Besides the usage line in the log, a wrong call raises a runtime error report; the
        // F_Tile handlers stop at the log line.
        ReportRuntimeError("Illegal argument count", false);
        return;
    }
    LogConsole->Output("%s", kPhoneUnsupported);
}

// The usage lines are named arrays because a string literal cannot be a template argument. Every
// array gives F_Tile its own instance, and with it a plain function pointer for the table. A new
// tile call of this kind needs an array here and a row in kServices.
constexpr char kTitle[] = "incorrect arguments to winphone_tile_title( title )\n";
constexpr char kBackTitle[] = "incorrect arguments to winphone_tile_back_title( title )\n";
constexpr char kBackContent[] = "incorrect arguments to winphone_tile_back_content( content )\n";
constexpr char kBackContentWide[] = "incorrect arguments to winphone_tile_back_content_wide( content )\n";
constexpr char kFrontImage[] = "incorrect arguments to winphone_tile_front_image( filename )\n";
constexpr char kFrontImageSmall[] = "incorrect arguments to winphone_tile_front_image_small( filename )\n";
constexpr char kFrontImageWide[] = "incorrect arguments to winphone_tile_front_image_wide( filename )\n";
constexpr char kBackImage[] = "incorrect arguments to winphone_tile_back_image( filename )\n";
constexpr char kBackImageWide[] = "incorrect arguments to winphone_tile_back_image_wide( filename )\n";
constexpr char kIconImage[] = "incorrect arguments to winphone_tile_icon_image( filename )\n";
constexpr char kSmallIconImage[] = "incorrect arguments to winphone_tile_small_icon_image( filename )\n";
constexpr char kSmallBackgroundImage[] = "incorrect arguments to winphone_tile_small_background_image( filename )\n";

// For the haptic effect number: it is read and dropped, and result is not set.
QS_BUILTIN(F_ReadOne)
{
    if (argc >= 1) Arg_Int32(args, 0);
}

// Calls with exactly one text use an F_Tile instance, whose usage line has to belong to the name
// in the same row, as nothing checks that the two agree. A count of -1 marks the two handlers that
// take lists and sort out argc themselves. The hollowmint rows answer with a string value that has
// no text, even the two whose names ask a question.
const BuiltinRow kServices[] = {
    {"analytics_event", F_ReadText, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"winphone_tile_title", F_Tile<kTitle>, 1},
    {"winphone_tile_count", F_TileUnsupported, 1},
    {"winphone_tile_back_title", F_Tile<kBackTitle>, 1},
    {"winphone_tile_back_content", F_Tile<kBackContent>, 1},
    {"winphone_tile_back_content_wide", F_Tile<kBackContentWide>, 1},
    {"winphone_tile_front_image", F_Tile<kFrontImage>, 1},
    {"winphone_tile_front_image_small", F_Tile<kFrontImageSmall>, 1},
    {"winphone_tile_front_image_wide", F_Tile<kFrontImageWide>, 1},
    {"winphone_tile_back_image", F_Tile<kBackImage>, 1},
    {"winphone_tile_back_image_wide", F_Tile<kBackImageWide>, 1},
    {"winphone_tile_background_color", F_TileUnsupported, 1},
    {"winphone_tile_background_colour", F_TileUnsupported, 1},
    {"winphone_tile_icon_image", F_Tile<kIconImage>, 1},
    {"winphone_tile_small_icon_image", F_Tile<kSmallIconImage>, 1},
    {"winphone_tile_wide_content", F_TileUnsupportedZero, 2},
    {"winphone_tile_cycle_images", F_TileCycleImages, -1},
    {"winphone_tile_small_background_image", F_Tile<kSmallBackgroundImage>, 1},
    {"hollowmintLogin", F_NoText, 2},
    {"hollowmintSave", F_NoText, 2},
    {"hollowmintLoad", F_NoText, 1},
    {"hollowmintIsLoggedIn", F_NoText, 0},
    {"hollowmintIsLoaded", F_NoText, 0},
    {"immersion_play_effect", F_ReadOne, 1},
    {"immersion_stop", F_Nothing, 0},
};

const BuiltinRow kExtensionPlaceholders[] = {
    {"extension_stubfunc_real", F_Zero, 0},
    {"extension_stubfunc_string", F_NoText, 0},
};

// The services that answer -1.
const BuiltinRow kGeneric[] = {
    {"ps4_share_screenshot_enable", F_MinusOne, 1}, {"ps4_share_video_enable", F_MinusOne, 1},
    {"xboxone_get_user_count", F_MinusOne, 0}, {"xboxone_get_user", F_MinusOne, 1},
    {"xboxone_get_activating_user", F_MinusOne, 1}, {"xboxone_user_is_active", F_MinusOne, 1},
    {"xboxone_user_is_guest", F_MinusOne, 1}, {"xboxone_user_is_signed_in", F_MinusOne, 1},
    {"xboxone_user_is_remote", F_MinusOne, 1}, {"xboxone_gamedisplayname_for_user", F_MinusOne, 1},
    {"xboxone_appdisplayname_for_user", F_MinusOne, 1}, {"xboxone_user_id_for_user", F_MinusOne, 1},
    {"xboxone_agegroup_for_user", F_MinusOne, 1}, {"xboxone_gamerscore_for_user", F_MinusOne, 1},
    {"xboxone_reputation_for_user", F_MinusOne, 1}, {"xboxone_user_for_pad", F_MinusOne, 1},
    {"xboxone_pad_count_for_user", F_MinusOne, 1}, {"xboxone_pad_for_user", F_MinusOne, 2},
    {"xboxone_sponsor_for_user", F_MinusOne, 2}, {"xboxone_show_account_picker", F_MinusOne, 2},
    {"xboxone_sprite_add_from_gamerpicture", F_MinusOne, 4}, {"xboxone_show_profile_card_for_user", F_MinusOne, 2},
    {"xboxone_generate_player_session_id", F_MinusOne, 0}, {"xboxone_set_savedata_user", F_MinusOne, 1},
    {"xboxone_get_savedata_user", F_MinusOne, 0}, {"xboxone_get_file_error", F_MinusOne, 0},
    {"xboxone_was_terminated", F_MinusOne, 0}, {"xboxone_is_suspending", F_MinusOne, 0},
    {"xboxone_is_constrained", F_MinusOne, 0}, {"xboxone_suspend", F_MinusOne, 0},
    {"xboxone_show_help", F_MinusOne, 1}, {"xboxone_check_privilege", F_MinusOne, 3},
    {"xboxone_fire_event", F_MinusOne, -1}, {"xboxone_get_stats_for_user", F_MinusOne, -1},
    {"xboxone_stats_setup", F_MinusOne, 2}, {"xboxone_set_rich_presence", F_MinusOne, 3},
    {"xboxone_matchmaking_create", F_MinusOne, 4}, {"xboxone_matchmaking_find", F_MinusOne, 3},
    {"xboxone_matchmaking_start", F_MinusOne, 1}, {"xboxone_matchmaking_stop", F_MinusOne, 1},
    {"xboxone_matchmaking_session_get_users", F_MinusOne, 1}, {"xboxone_matchmaking_session_leave", F_MinusOne, 1},
    {"xboxone_matchmaking_send_invites", F_MinusOne, 3}, {"xboxone_matchmaking_set_joinable_session", F_MinusOne, 2},
    {"xboxone_matchmaking_join_invite", F_MinusOne, 4}, {"xboxone_chat_add_user_to_channel", F_MinusOne, 2},
    {"xboxone_chat_remove_user_from_channel", F_MinusOne, 2}, {"xboxone_chat_set_muted", F_MinusOne, 1},
    {"xboxone_set_service_configuration_id", F_MinusOne, 1}, {"xboxone_read_player_leaderboard", F_MinusOne, 4},
    {"xboxlive_get_user_count", F_MinusOne, 0}, {"xboxlive_get_user", F_MinusOne, 1},
    {"xboxlive_get_activating_user", F_MinusOne, 1}, {"xboxlive_user_is_active", F_MinusOne, 1},
    {"xboxlive_user_is_guest", F_MinusOne, 1}, {"xboxlive_user_is_signed_in", F_MinusOne, 1},
    {"xboxlive_user_is_remote", F_MinusOne, 1}, {"xboxlive_gamedisplayname_for_user", F_MinusOne, 1},
    {"xboxlive_appdisplayname_for_user", F_MinusOne, 1}, {"xboxlive_user_id_for_user", F_MinusOne, 1},
    {"xboxlive_agegroup_for_user", F_MinusOne, 1}, {"xboxlive_gamerscore_for_user", F_MinusOne, 1},
    {"xboxlive_reputation_for_user", F_MinusOne, 1}, {"xboxlive_user_for_pad", F_MinusOne, 1},
    {"xboxlive_pad_count_for_user", F_MinusOne, 1}, {"xboxlive_pad_for_user", F_MinusOne, 2},
    {"xboxlive_sponsor_for_user", F_MinusOne, 2}, {"xboxlive_show_account_picker", F_MinusOne, 2},
    {"xboxlive_sprite_add_from_gamerpicture", F_MinusOne, 4}, {"xboxlive_show_profile_card_for_user", F_MinusOne, 2},
    {"xboxlive_generate_player_session_id", F_MinusOne, 0}, {"xboxlive_read_player_leaderboard", F_MinusOne, 4},
    {"xboxlive_set_savedata_user", F_MinusOne, 1}, {"xboxlive_get_savedata_user", F_MinusOne, 0},
    {"xboxlive_get_file_error", F_MinusOne, 0}, {"uwp_was_terminated", F_MinusOne, 0},
    {"uwp_is_suspending", F_MinusOne, 0}, {"uwp_is_constrained", F_MinusOne, 0}, {"uwp_suspend", F_MinusOne, 0},
    {"uwp_show_help", F_MinusOne, 1}, {"uwp_check_privilege", F_MinusOne, 3}, {"xboxlive_fire_event", F_MinusOne, -1},
    {"xboxlive_get_stats_for_user", F_MinusOne, -1}, {"xboxlive_stats_setup", F_MinusOne, 2},
    {"xboxlive_set_rich_presence", F_MinusOne, 3}, {"xboxlive_matchmaking_create", F_MinusOne, 4},
    {"xboxlive_matchmaking_find", F_MinusOne, 3}, {"xboxlive_matchmaking_start", F_MinusOne, 1},
    {"xboxlive_matchmaking_stop", F_MinusOne, 1}, {"xboxlive_matchmaking_session_get_users", F_MinusOne, 1},
    {"xboxlive_matchmaking_session_leave", F_MinusOne, 1}, {"xboxlive_matchmaking_send_invites", F_MinusOne, 3},
    {"xboxlive_matchmaking_set_joinable_session", F_MinusOne, 2}, {"xboxlive_matchmaking_join_invite", F_MinusOne, 4},
    {"xboxlive_chat_add_user_to_channel", F_MinusOne, 2}, {"xboxlive_chat_remove_user_from_channel", F_MinusOne, 2},
    {"xboxlive_chat_set_muted", F_MinusOne, 2}, {"xboxlive_set_service_configuration_id", F_MinusOne, 1},
    {"psn_get_leaderboard_score_range", F_MinusOne, 4}, {"psn_default_user_name", F_MinusOne, 0},
    {"psn_name_for_pad", F_MinusOne, 1}, {"psn_unlock_trophy", F_MinusOne, 2}, {"psn_init_np_libs", F_MinusOne, 3},
    {"psn_exit_np_libs", F_MinusOne, 0}, {"psn_get_leaderboard_score", F_MinusOne, 2},
    {"psn_post_leaderboard_score", F_MinusOne, 3}, {"psn_post_leaderboard_score_comment", F_MinusOne, 4},
    {"psn_check_np_availability", F_MinusOne, 2}, {"psn_tick_error_dialog", F_MinusOne, 0},
    {"psn_get_friends_scores", F_MinusOne, 4}, {"psn_name_for_user", F_MinusOne, 1},
    {"psn_default_user", F_MinusOne, 0}, {"psn_user_for_pad", F_MinusOne, 1},
    {"matchmaking_reset_create_params", F_MinusOne, 0}, {"matchmaking_add_create_param", F_MinusOne, 2},
    {"matchmaking_session_create", F_MinusOne, 2}, {"matchmaking_session_get_users", F_MinusOne, 1},
    {"matchmaking_session_get_owner", F_MinusOne, 1}, {"matchmaking_session_set_closed", F_MinusOne, 1},
    {"matchmaking_session_set_open", F_MinusOne, 1}, {"matchmaking_reset_find_params", F_MinusOne, 0},
    {"matchmaking_add_find_param", F_MinusOne, 3}, {"matchmaking_session_find", F_MinusOne, 0},
    {"matchmaking_session_join", F_MinusOne, 1}, {"matchmaking_session_leave", F_MinusOne, 1},
    {"matchmaking_session_update", F_MinusOne, 1}, {"matchmaking_start", F_MinusOne, 2},
    {"matchmaking_stop", F_MinusOne, 0}, {"matchmaking_send_invites", F_MinusOne, 3},
    {"matchmaking_tick_invites", F_MinusOne, 0}, {"matchmaking_join_invite", F_MinusOne, 1},
    {"psn_np_commerce_dialog_open", F_MinusOne, 3}, {"psn_np_commerce_dialog_tick", F_MinusOne, 0},
    {"psn_np_notify_plus_feature", F_MinusOne, 3}, {"psn_set_content_restriction", F_MinusOne, 1},
    {"psn_load_modules", F_MinusOne, 0}, {"psn_get_avatar_url", F_MinusOne, 1}, {"psn_get_tus_data", F_MinusOne, 2},
    {"psn_set_tus_data", F_MinusOne, 4}, {"psn_get_tus_variable", F_MinusOne, 2},
    {"psn_set_tus_variable", F_MinusOne, 3}, {"psn_delete_tus_data", F_MinusOne, 2},
    {"psn_content_restriction_add", F_MinusOne, 2}, {"psn_net_check", F_MinusOne, 1},
    {"psn_setup_trophies", F_MinusOne, 0}, {"psn_tick", F_MinusOne, 0}, {"psn_init_trophy", F_MinusOne, 1},
    {"psn_np_status", F_MinusOne, 1}, {"psn_show_error_dialog", F_MinusOne, 1},
    {"psn_check_free_space", F_MinusOne, 2}, {"video_open", F_MinusOne, 1}, {"video_close", F_MinusOne, 0},
    {"video_draw", F_MinusOne, 0}, {"video_set_volume", F_MinusOne, 1},
};

// Shared by the whole table below, so the log line does not tell which built-in was called.
// Arguments are not read, and the answer is 0 even for the calls that ask something.
QS_BUILTIN(F_Win8)
{
    ScriptValue_SetReal(result, 0);
    LogConsole->Output("Windows8 functionality not supported\n");
}

// The counts run from 0 to 8, yet one handler serves them all because it does not look at argc or
// args.
const BuiltinRow kWin8[] = {
    {"win8_livetile_tile_notification", F_Win8, 4}, {"win8_livetile_tile_clear", F_Win8, 0},
    {"win8_livetile_badge_notification", F_Win8, 1}, {"win8_livetile_badge_clear", F_Win8, 0},
    {"win8_livetile_queue_enable", F_Win8, 1}, {"win8_appbar_enable", F_Win8, 1},
    {"win8_appbar_add_element", F_Win8, 6}, {"win8_appbar_remove_element", F_Win8, 1},
    {"win8_share_image", F_Win8, 3}, {"win8_share_screenshot", F_Win8, 2}, {"win8_share_file", F_Win8, 3},
    {"win8_share_url", F_Win8, 3}, {"win8_share_text", F_Win8, 3}, {"win8_settingscharm_add_entry", F_Win8, 2},
    {"win8_settingscharm_add_html_entry", F_Win8, 3}, {"win8_settingscharm_add_xaml_entry", F_Win8, 4},
    {"win8_settingscharm_set_xaml_property", F_Win8, 4}, {"win8_settingscharm_get_xaml_property", F_Win8, 3},
    {"win8_settingscharm_remove_entry", F_Win8, 1}, {"win8_search_enable", F_Win8, 1},
    {"win8_search_disable", F_Win8, 0}, {"win8_search_add_suggestions", F_Win8, 1},
    {"win8_device_touchscreen_available", F_Win8, 0}, {"win8_secondarytile_pin", F_Win8, 8},
    {"win8_secondarytile_delete", F_Win8, 1}, {"win8_secondarytile_badge_notification", F_Win8, 2},
    {"win8_livetile_notification_begin", F_Win8, 1}, {"win8_livetile_notification_secondary_begin", F_Win8, 2},
    {"win8_livetile_notification_expiry", F_Win8, 1}, {"win8_livetile_notification_tag", F_Win8, 1},
    {"win8_livetile_notification_text_add", F_Win8, 1}, {"win8_livetile_notification_image_add", F_Win8, 1},
    {"win8_livetile_notification_end", F_Win8, 0},
};

// Scheduling answers 0 and leaves a log line, while the other three push calls answer -1 silently
// through F_MinusOne.
QS_BUILTIN(F_PushLocal)
{
    ScriptValue_SetReal(result, 0);
    LogConsole->Output("Push notification functionality not supported on this platform\n");
}

// The argument of the two calls that walk the notifications is left untouched, and -1 comes back
// from the first of them already, so a loop that runs until a negative answer ends at once.
const BuiltinRow kPush[] = {
    {"push_local_notification", F_PushLocal, 4},
    {"push_get_first_local_notification", F_MinusOne, 1},
    {"push_get_next_local_notification", F_MinusOne, 1},
    {"push_cancel_local_notification", F_MinusOne, 1},
};
}  // namespace

// This and the five functions after it register one table each. They are separate so that
// InitKivoFunctions can place other families between them: the system queries, for example, go in
// after the query stubs and before the older social names.
void InitKivoAdFunctions() { CodeFunction_RegisterTable(kAds); }
void InitKivoQueryStubs() { CodeFunction_RegisterTable(kQueries); }
void InitKivoOldSocialFunctions() { CodeFunction_RegisterTable(kOldSocial); }
void InitKivoFacebookFunctions() { CodeFunction_RegisterTable(kFacebook); }
void InitKivoServiceStubs() { CodeFunction_RegisterTable(kServices); }
void InitKivoExtensionPlaceholders() { CodeFunction_RegisterTable(kExtensionPlaceholders); }

void InitKivoGenericStubs()
{
    // Of the tables in this file, this is the one registered with a second argument; keep it if
    // the table is ever split.
    CodeFunction_RegisterTable(kGeneric, 1);
}

// Not among the calls InitKivoFunctions makes, so start-up code that wants these names has to call
// it separately.
void InitWin8Functions()
{
    CodeFunction_RegisterTable(kWin8);
}

// Also separate from InitKivoFunctions. Registration is all it does: there is no service to open
// and no state to prepare for Push_Update.
void InitPushFunctions()
{
    VerboseConsole->Output("InitPushFunctions...");
    CodeFunction_RegisterTable(kPush);
}

// No push service: nothing arrives.
void Push_Update() {}
