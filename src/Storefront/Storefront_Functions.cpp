#include "Storefront/Storefront_Functions.h"

#include <cstring>
#include <string>
#include <vector>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Storefront/Storefront_Friends.h"
#include "Storefront/Storefront_Main.h"
#include "Storefront/Storefront_Ugc.h"
#include "Storefront/steam_remotestorage.h"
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

// ---- Cloud files --------------------------------------------------------------

void F_IsCloudEnabledForApp(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_IsCloudEnabledForApp());
}

void F_IsCloudEnabledForAccount(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_IsCloudEnabledForAccount());
}

void F_FilePersisted(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_FilePersisted(Arg_String(a, 0)));
}

void F_GetQuotaTotal(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_QuotaTotal());
}

void F_GetQuotaFree(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_QuotaFree());
}

void F_FileWrite(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (Off(r)) return;
    const char* data = Arg_String(a, 1);
    const int32_t length = data ? static_cast<int32_t>(std::strlen(data)) : 0;
    ScriptValue_SetReal(r, Steam_FileWrite(Arg_String(a, 0), data, length, Arg_Int32(a, 2)));
}

void F_FileWriteFile(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_FileWriteFile(Arg_String(a, 0), Arg_String(a, 1)));
}

void F_FileRead(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    std::string text;
    if (Steam_IsInitialised() && Steam_FileRead(Arg_String(a, 0), &text))
        SetText(r, text);
    else
        ScriptValue_SetString(r, nullptr);
}

void F_FileDelete(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_FileDelete(Arg_String(a, 0)));
}

void F_FileExists(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_FileExists(Arg_String(a, 0)));
}

void F_FileSize(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_FileSize(Arg_String(a, 0)));
}

void F_FileShare(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_FileShare(Arg_String(a, 0)));
}

void F_PublishWorkshopFile(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r))
        ScriptValue_SetReal(r, Steam_PublishWorkshopFile(Arg_String(a, 0), Arg_String(a, 1), Arg_String(a, 2),
                                                         Arg_String(a, 3)));
}

// ---- Workshop items -------------------------------------------------------------

uint64_t Handle(Args a, int n)
{
    return static_cast<uint64_t>(Arg_Int64(a, n));
}

void F_UgcDownload(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_DownloadUGC(Handle(a, 0), Arg_String(a, 1)));
}

void F_UgcCreateItem(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_CreateItem(static_cast<uint32_t>(Arg_Int32(a, 0)), Arg_Int32(a, 1)));
}

// Off, the result is left as it was.
void F_UgcStartItemUpdate(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (Steam_IsInitialised())
        SetInt64(r, static_cast<int64_t>(Steam_StartItemUpdate(static_cast<uint32_t>(Arg_Int32(a, 0)), Handle(a, 1))));
}

void F_UgcSetItemTitle(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetItemTitle(Handle(a, 0), Arg_String(a, 1)));
}

void F_UgcSetItemDescription(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetItemDescription(Handle(a, 0), Arg_String(a, 1)));
}

void F_UgcSetItemVisibility(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetItemVisibility(Handle(a, 0), Arg_Int32(a, 1)));
}

// The texts of the array's first row; elements of other kinds are skipped,
// and an argument that is no array is reported and sends nothing.
void F_UgcSetItemTags(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (Off(r)) return;
    const uint64_t update = Handle(a, 0);
    ScriptValue_SetReal(r, 0);
    if (a[1].Kind() != VALUE_ARRAY) {
        ReportRuntimeError("steam_ugc_set_item_tags: argument 2 is not an array; no tags were sent", false);
        return;
    }
    std::vector<const char*> tags;
    const RefArray* array = a[1].arr;
    if (array && array->rowCount >= 1) {
        const RefArrayRow& row = array->rows[0];
        for (int32_t i = 0; i < row.length; ++i) {
            const char* text = row.elements[i].Kind() == VALUE_STRING ? ScriptValue_StringText(&row.elements[i])
                                                                      : nullptr;
            if (text) tags.push_back(text);
        }
    }
    if (!tags.empty()) ScriptValue_SetReal(r, Steam_SetItemTags(update, tags));
}

void F_UgcSetItemContent(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetItemContent(Handle(a, 0), Arg_String(a, 1)));
}

void F_UgcSetItemPreview(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetItemPreview(Handle(a, 0), Arg_String(a, 1)));
}

void F_UgcSubmitItemUpdate(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SubmitItemUpdate(Handle(a, 0), Arg_String(a, 1)));
}

void F_UgcGetItemUpdateProgress(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetItemUpdateProgress(Handle(a, 0), Arg_Int32(a, 1)));
}

void F_UgcSubscribeItem(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SubscribeItem(Handle(a, 0)));
}

void F_UgcUnsubscribeItem(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_UnsubscribeItem(Handle(a, 0)));
}

void F_UgcNumSubscribedItems(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_NumSubscribedItems());
}

void F_UgcGetSubscribedItems(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetSubscribedItems(Arg_Int32(a, 0)));
}

void F_UgcGetItemInstallInfo(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetItemInstallInfo(Handle(a, 0), Arg_Int32(a, 1)));
}

void F_UgcGetItemUpdateInfo(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_GetItemUpdateInfo(Handle(a, 0), Arg_Int32(a, 1)));
}

void F_UgcRequestItemDetails(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r))
        ScriptValue_SetReal(r, Steam_RequestItemDetails(Handle(a, 0), static_cast<uint32_t>(Arg_Int32(a, 1))));
}

uint32_t U(Args a, int n)
{
    return static_cast<uint32_t>(Arg_Int32(a, n));
}

void F_UgcCreateQueryUser(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    SetInt64(r, Steam_IsInitialised() ? static_cast<int64_t>(Steam_CreateQueryUser(Arg_Int32(a, 0), Arg_Int32(a, 1),
                                                                                   Arg_Int32(a, 2), U(a, 3)))
                                      : -1);
}

void F_UgcCreateQueryUserEx(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    SetInt64(r, Steam_IsInitialised()
                    ? static_cast<int64_t>(Steam_CreateQueryUserEx(Arg_Int32(a, 0), Arg_Int32(a, 1), Arg_Int32(a, 2),
                                                                   U(a, 3), U(a, 4), U(a, 5), U(a, 6)))
                    : -1);
}

void F_UgcCreateQueryAll(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    SetInt64(r, Steam_IsInitialised()
                    ? static_cast<int64_t>(Steam_CreateQueryAll(Arg_Int32(a, 0), Arg_Int32(a, 1), U(a, 2)))
                    : -1);
}

void F_UgcCreateQueryAllEx(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    SetInt64(r, Steam_IsInitialised() ? static_cast<int64_t>(Steam_CreateQueryAllEx(
                                            Arg_Int32(a, 0), Arg_Int32(a, 1), U(a, 2), U(a, 3), U(a, 4)))
                                      : -1);
}

// A query option whose value is a text.
template <UgcQueryOption option>
void F_QueryText(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetQueryOption(option, Handle(a, 0), Arg_String(a, 1), 0));
}

// A query option whose value is a number (a flag when not 0).
template <UgcQueryOption option>
void F_QueryNumber(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SetQueryOption(option, Handle(a, 0), nullptr, Arg_Int32(a, 1)));
}

void F_UgcSendQuery(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    if (!Off(r)) ScriptValue_SetReal(r, Steam_SendQuery(Handle(a, 0)));
}

const BuiltinRow kBuiltins[] = {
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
    {"steam_is_cloud_enabled_for_app", F_IsCloudEnabledForApp, 0},
    {"steam_is_cloud_enabled_for_account", F_IsCloudEnabledForAccount, 0},
    {"steam_file_persisted", F_FilePersisted, 1},
    {"steam_get_quota_total", F_GetQuotaTotal, 0},
    {"steam_get_quota_free", F_GetQuotaFree, 0},
    {"steam_file_write", F_FileWrite, 3},
    {"steam_file_write_file", F_FileWriteFile, 2},
    {"steam_file_read", F_FileRead, 1},
    {"steam_file_delete", F_FileDelete, 1},
    {"steam_file_exists", F_FileExists, 1},
    {"steam_file_size", F_FileSize, 1},
    {"steam_file_share", F_FileShare, 1},
    {"steam_publish_workshop_file", F_PublishWorkshopFile, 4},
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
    {"steam_ugc_download", F_UgcDownload, 2},
    {"steam_ugc_create_item", F_UgcCreateItem, 2},
    {"steam_ugc_start_item_update", F_UgcStartItemUpdate, 2},
    {"steam_ugc_set_item_title", F_UgcSetItemTitle, 2},
    {"steam_ugc_set_item_description", F_UgcSetItemDescription, 2},
    {"steam_ugc_set_item_visibility", F_UgcSetItemVisibility, 2},
    {"steam_ugc_set_item_tags", F_UgcSetItemTags, 2},
    {"steam_ugc_set_item_content", F_UgcSetItemContent, 2},
    {"steam_ugc_set_item_preview", F_UgcSetItemPreview, 2},
    {"steam_ugc_submit_item_update", F_UgcSubmitItemUpdate, 2},
    {"steam_ugc_get_item_update_progress", F_UgcGetItemUpdateProgress, 2},
    {"steam_ugc_subscribe_item", F_UgcSubscribeItem, 1},
    {"steam_ugc_unsubscribe_item", F_UgcUnsubscribeItem, 1},
    {"steam_ugc_num_subscribed_items", F_UgcNumSubscribedItems, 0},
    {"steam_ugc_get_subscribed_items", F_UgcGetSubscribedItems, 1},
    {"steam_ugc_get_item_install_info", F_UgcGetItemInstallInfo, 2},
    {"steam_ugc_get_item_update_info", F_UgcGetItemUpdateInfo, 2},
    {"steam_ugc_request_item_details", F_UgcRequestItemDetails, 2},
    {"steam_ugc_create_query_user", F_UgcCreateQueryUser, 4},
    {"steam_ugc_create_query_user_ex", F_UgcCreateQueryUserEx, 7},
    {"steam_ugc_create_query_all", F_UgcCreateQueryAll, 3},
    {"steam_ugc_create_query_all_ex", F_UgcCreateQueryAllEx, 5},
    {"steam_ugc_query_set_cloud_filename_filter", F_QueryText<UgcQueryOption::CloudFileNameFilter>, 2},
    {"steam_ugc_query_set_match_any_tag", F_QueryNumber<UgcQueryOption::MatchAnyTag>, 2},
    {"steam_ugc_query_set_search_text", F_QueryText<UgcQueryOption::SearchText>, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", F_QueryNumber<UgcQueryOption::RankedByTrendDays>, 2},
    {"steam_ugc_query_add_required_tag", F_QueryText<UgcQueryOption::RequiredTag>, 2},
    {"steam_ugc_query_add_excluded_tag", F_QueryText<UgcQueryOption::ExcludedTag>, 2},
    {"steam_ugc_query_set_return_long_description", F_QueryNumber<UgcQueryOption::ReturnLongDescription>, 2},
    {"steam_ugc_query_set_return_total_only", F_QueryNumber<UgcQueryOption::ReturnTotalOnly>, 2},
    {"steam_ugc_query_set_allow_cached_response", F_QueryNumber<UgcQueryOption::AllowCachedResponse>, 2},
    {"steam_ugc_send_query", F_UgcSendQuery, 1},
};
}  // namespace

void InitSteamFunctions()
{
    Steam_Init();
    CodeFunction_RegisterTable(kBuiltins);
}
