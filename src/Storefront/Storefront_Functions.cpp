#include "Storefront/Storefront_Functions.h"

#include <string>

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Storefront/Storefront_Friends.h"
#include "Storefront/Storefront_Main.h"
#include "Storefront/steam_userstats.h"

namespace {
using Args = ScriptValue*;

void SetInt64(ScriptValue* r, int64_t value)
{
    ScriptValue_SetUndefined(r);
    r->i64 = value;
    r->kind = VALUE_INT64;
}

void SetText(ScriptValue* r, const std::string& text)
{
    ScriptValue_SetString(r, text.c_str());
}

// The off value of most routines.
bool Off(ScriptValue* r)
{
    if (Steam_IsInitialised()) return false;
    ScriptValue_SetReal(r, -1);
    return true;
}

bool OffZero(ScriptValue* r)
{
    if (Steam_IsInitialised()) return false;
    ScriptValue_SetReal(r, 0);
    return true;
}

bool OffNoText(ScriptValue* r)
{
    if (Steam_IsInitialised()) return false;
    ScriptValue_SetString(r, nullptr);
    return true;
}

// ---- Overlay, user and app --------------------------------------------------

void F_ActivateOverlay(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    const int32_t index = Arg_Int32(a, 0);
    if (!Off(r)) ScriptValue_SetReal(r, Steam_ActivateOverlay(index));
}

void F_IsOverlayEnabled(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_IsOverlayEnabled());
}

void F_IsOverlayActivated(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_IsOverlayActivated());
}

void F_GetPersonaName(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!OffNoText(r)) SetText(r, Steam_GetPersonaName());
}

void F_Initialised(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    ScriptValue_SetReal(r, Steam_IsInitialised() ? 1 : 0);
}

void F_IsUserLoggedOn(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_IsUserLoggedOn());
}

void F_GetUserSteamId(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    SetInt64(r, Steam_IsInitialised() ? Steam_GetUserSteamId() : -1);
}

void F_CurrentGameLanguage(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!OffNoText(r)) SetText(r, Steam_CurrentGameLanguage());
}

void F_AvailableLanguages(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!OffNoText(r)) SetText(r, Steam_AvailableLanguages());
}

void F_ActivateOverlayBrowser(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!OffZero(r)) ScriptValue_SetReal(r, Steam_ActivateOverlayWebPage(Arg_String(a, 0)));
}

void F_ActivateOverlayUser(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!OffZero(r)) ScriptValue_SetReal(r, Steam_ActivateOverlayUser(Arg_String(a, 0), Arg_Int64(a, 1)));
}

void F_ActivateOverlayStore(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!OffZero(r)) ScriptValue_SetReal(r, Steam_ActivateOverlayStore(Arg_Int32(a, 0)));
}

void F_GetUserPersonaName(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!OffZero(r)) ScriptValue_SetReal(r, Steam_GetUserPersonaName(Arg_Int64(a, 0)));
}

void F_GetAppId(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetAppId());
}

void F_GetUserAccountId(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetUserAccountId());
}

// ---- Screenshots --------------------------------------------------------------

void F_IsScreenshotRequested(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_IsScreenshotRequested());
}

void F_SendScreenshot(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SendScreenshot(Arg_String(a, 0), Arg_Int32(a, 1), Arg_Int32(a, 2)));
}

// ---- Stats and achievements ---------------------------------------------------

void F_SetAchievement(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetAchievement(Arg_String(a, 0)));
}

void F_GetAchievement(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetAchievement(Arg_String(a, 0)));
}

void F_ClearAchievement(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_ClearAchievement(Arg_String(a, 0)));
}

void F_SetStatInt(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetStatInt(Arg_String(a, 0), Arg_Int32(a, 1)));
}

// The value is read as an integer: 1.5 sets 1.
void F_SetStatFloat(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetStatFloat(Arg_String(a, 0), Arg_Int32(a, 1)));
}

void F_SetStatAvgRate(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetStatAvgRate(Arg_String(a, 0), Arg_Real(a, 1), Arg_Real(a, 2)));
}

void F_GetStatInt(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetStatInt(Arg_String(a, 0)));
}

void F_GetStatFloat(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetStatFloat(Arg_String(a, 0)));
}

// The two resets never set their result.
void F_ResetAllStats(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    if (Steam_IsInitialised()) Steam_ResetAllStats(false);
}

void F_ResetAllStatsAchievements(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    if (Steam_IsInitialised()) Steam_ResetAllStats(true);
}

void F_StatsReady(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_StatsReady());
}

// ---- Leaderboards -------------------------------------------------------------

void F_CreateLeaderboard(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r))
        ScriptValue_SetReal(r, Steam_CreateLeaderboardCall(Arg_String(a, 0), Arg_Int32(a, 1), Arg_Int32(a, 2)));
}

void F_UploadScore(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_UploadScore(Arg_String(a, 0), Arg_Int32(a, 1), -1, false));
}

void F_UploadScoreBuffer(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r))
        ScriptValue_SetReal(r, Steam_UploadScore(Arg_String(a, 0), Arg_Int32(a, 1), Arg_Int32(a, 2), false));
}

void F_UploadScoreExt(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_UploadScore(Arg_String(a, 0), Arg_Int32(a, 1), -1, Arg_Bool(a, 2)));
}

void F_UploadScoreBufferExt(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r))
        ScriptValue_SetReal(r,
                            Steam_UploadScore(Arg_String(a, 0), Arg_Int32(a, 1), Arg_Int32(a, 2), Arg_Bool(a, 3)));
}

void F_DownloadScores(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_DownloadScores(Arg_String(a, 0), Arg_Int32(a, 1), Arg_Int32(a, 2)));
}

void F_DownloadScoresAroundUser(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r))
        ScriptValue_SetReal(r, Steam_DownloadScoresAroundUser(Arg_String(a, 0), Arg_Int32(a, 1), Arg_Int32(a, 2)));
}

void F_DownloadFriendsScores(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_DownloadFriendsScores(Arg_String(a, 0)));
}

struct Builtin {
    const char* name;
    BuiltinRoutine routine;
    int32_t argc;
};

const Builtin kBuiltins[] = {
    {"steam_activate_overlay", F_ActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_IsOverlayEnabled, 0},
    {"steam_is_overlay_activated", F_IsOverlayActivated, 0},
    {"steam_get_persona_name", F_GetPersonaName, 0},
    {"steam_initialised", F_Initialised, 0},
    {"steam_is_user_logged_on", F_IsUserLoggedOn, 0},
    {"steam_get_user_steam_id", F_GetUserSteamId, 0},
    {"steam_current_game_language", F_CurrentGameLanguage, 1},
    {"steam_available_languages", F_AvailableLanguages, 1},
    {"steam_activate_overlay_browser", F_ActivateOverlayBrowser, 1},
    {"steam_activate_overlay_user", F_ActivateOverlayUser, 2},
    {"steam_activate_overlay_store", F_ActivateOverlayStore, 1},
    {"steam_get_user_persona_name", F_GetUserPersonaName, 1},
    {"steam_get_app_id", F_GetAppId, 0},
    {"steam_get_user_account_id", F_GetUserAccountId, 0},
    {"steam_is_screenshot_requested", F_IsScreenshotRequested, 0},
    {"steam_send_screenshot", F_SendScreenshot, 3},
    {"steam_set_achievement", F_SetAchievement, 1},
    {"steam_get_achievement", F_GetAchievement, 1},
    {"steam_clear_achievement", F_ClearAchievement, 1},
    {"steam_set_stat_int", F_SetStatInt, 2},
    {"steam_set_stat_float", F_SetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_SetStatAvgRate, 3},
    {"steam_get_stat_int", F_GetStatInt, 1},
    {"steam_get_stat_float", F_GetStatFloat, 1},
    {"steam_get_stat_avg_rate", F_GetStatFloat, 1},
    {"steam_reset_all_stats", F_ResetAllStats, 0},
    {"steam_reset_all_stats_achievements", F_ResetAllStatsAchievements, 0},
    {"steam_stats_ready", F_StatsReady, 0},
    {"steam_create_leaderboard", F_CreateLeaderboard, 3},
    {"steam_upload_score", F_UploadScore, 2},
    {"steam_upload_score_buffer", F_UploadScoreBuffer, 3},
    {"steam_upload_score_ext", F_UploadScoreExt, 3},
    {"steam_upload_score_buffer_ext", F_UploadScoreBufferExt, 4},
    {"steam_download_scores", F_DownloadScores, 3},
    {"steam_download_scores_around_user", F_DownloadScoresAroundUser, 3},
    {"steam_download_friends_scores", F_DownloadFriendsScores, 1},
};
}  // namespace

void InitSteamFunctions()
{
    Steam_Init();
    for (const Builtin& builtin : kBuiltins) CodeFunction_Register(builtin.name, builtin.routine, builtin.argc, 0);
}
