/*
 * Makes the storefront callable from game scripts. A wrapper here checks that the service is
 * running, reads its script arguments, passes them to a Steam_ function and stores the answer as a
 * script value; the service work itself is done elsewhere. When the service is off, the Off
 * helpers write the fallback value themselves, and which helper a wrapper uses decides what the
 * script then sees. Ids and handles of 64 bits travel as integers through SetInt64 and Handle.
 * InitSteamFunctions starts the service and then registers kBuiltins, the table that ties script
 * names to wrappers.
 */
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

// Keeps all 64 bits of an id or handle. Stored as a real it would be rounded above 2^53, and a
// rounded handle no longer names the same object.
void SetInt64(ScriptValue* r, int64_t value)
{
    // The payload and the kind are written by hand below, past the usual setters, so the value is
    // first brought to a known state.
    ScriptValue_SetUndefined(r);
    r->i64 = value;
    r->kind = VALUE_INT64;
}

void SetText(ScriptValue* r, const std::string& text)
{
    // Passes a C string, so a text with a zero byte inside ends there.
    ScriptValue_SetString(r, text.c_str());
}

// The off value of most routines.
bool Off(ScriptValue* r)
{
    // A true return means the service is off and the result is already written, so a caller must
    // not touch the result again. That is why the wrappers read as "if not Off, then set".
    if (Steam_IsInitialised()) return false;
    ScriptValue_SetReal(r, -1);
    return true;
}

// For the routines whose off value is 0 rather than -1: the overlay openers for a page, a user or
// the store, and the persona name request.
bool OffZero(ScriptValue* r)
{
    if (Steam_IsInitialised()) return false;
    ScriptValue_SetReal(r, 0);
    return true;
}

// Gives a null text, so that text routines do not hand the script a number when the service is
// off.
bool OffNoText(ScriptValue* r)
{
    if (Steam_IsInitialised()) return false;
    ScriptValue_SetString(r, nullptr);
    return true;
}

// ---- Overlay, user and app --------------------------------------------------

QS_BUILTIN(F_ActivateOverlay)
{
    // The argument is read before the check, so it is converted even when the service is off. The
    // wrappers below read theirs only once the service is known to be on.
    const int32_t index = Arg_Int32(args, 0);
    if (!Off(result)) ScriptValue_SetReal(result, Steam_ActivateOverlay(index));
}

QS_BUILTIN(F_IsOverlayEnabled)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_IsOverlayEnabled());
}

QS_BUILTIN(F_IsOverlayActivated)
{
    // Reads the flag kept by the overlay callback, so the answer is only as fresh as the last run
    // of callbacks.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_IsOverlayActivated());
}

QS_BUILTIN(F_GetPersonaName)
{
    // A script can meet two fallbacks here: a null text when the service is off, and "Unknown"
    // when it is on but has no friends interface.
    if (!OffNoText(result)) SetText(result, Steam_GetPersonaName());
}

QS_BUILTIN(F_Initialised)
{
    // Has no off value, since the state itself is the answer. It always gives 0 or 1, so a script
    // can use it to tell a -1 from another routine apart from a real result.
    ScriptValue_SetReal(result, Steam_IsInitialised() ? 1 : 0);
}

QS_BUILTIN(F_IsUserLoggedOn)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_IsUserLoggedOn());
}

QS_BUILTIN(F_GetUserSteamId)
{
    // Off would store -1 as a real, so the check is written out to keep the result a 64-bit
    // integer either way. A 0 means the service is on but has no user interface.
    SetInt64(result, Steam_IsInitialised() ? Steam_GetUserSteamId() : -1);
}

QS_BUILTIN(F_CurrentGameLanguage)
{
    if (!OffNoText(result)) SetText(result, Steam_CurrentGameLanguage());
}

QS_BUILTIN(F_AvailableLanguages)
{
    if (!OffNoText(result)) SetText(result, Steam_AvailableLanguages());
}

QS_BUILTIN(F_ActivateOverlayBrowser)
{
    // A 0 means the service is off. Otherwise the answer is 1, which says that the call went
    // through and not that a page was shown.
    if (!OffZero(result)) ScriptValue_SetReal(result, Steam_ActivateOverlayWebPage(Arg_String(args, 0)));
}

QS_BUILTIN(F_ActivateOverlayUser)
{
    // The Steam id is read as a 64-bit integer, because going through a real would lose its last
    // digits.
    if (!OffZero(result)) ScriptValue_SetReal(result, Steam_ActivateOverlayUser(Arg_String(args, 0), Arg_Int64(args, 1)));
}

QS_BUILTIN(F_ActivateOverlayStore)
{
    if (!OffZero(result)) ScriptValue_SetReal(result, Steam_ActivateOverlayStore(Arg_Int32(args, 0)));
}

QS_BUILTIN(F_GetUserPersonaName)
{
    // The number returned is a request id, to be matched with the "id" entry of the later event;
    // the name itself does not come back here.
    if (!OffZero(result)) ScriptValue_SetReal(result, Steam_GetUserPersonaName(Arg_Int64(args, 0)));
}

QS_BUILTIN(F_GetAppId)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetAppId());
}

QS_BUILTIN(F_GetUserAccountId)
{
    // The account id fits in 32 bits, so a real holds it exactly, unlike the full Steam id above.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetUserAccountId());
}

// ---- Screenshots --------------------------------------------------------------

QS_BUILTIN(F_IsScreenshotRequested)
{
    // The call also clears the request, so a script that asks twice in a row gets 1 and then 0. It
    // should ask once and keep the answer.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_IsScreenshotRequested());
}

QS_BUILTIN(F_SendScreenshot)
{
    // Width and height are cut to integers here although the function takes doubles: 640.9 is
    // passed on as 640.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SendScreenshot(Arg_String(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2)));
}

// ---- Stats and achievements ---------------------------------------------------

QS_BUILTIN(F_SetAchievement)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetAchievement(Arg_String(args, 0)));
}

QS_BUILTIN(F_GetAchievement)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetAchievement(Arg_String(args, 0)));
}

QS_BUILTIN(F_ClearAchievement)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_ClearAchievement(Arg_String(args, 0)));
}

QS_BUILTIN(F_SetStatInt)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetStatInt(Arg_String(args, 0), Arg_Int32(args, 1)));
}

// The value is read as an integer: 1.5 sets 1.
QS_BUILTIN(F_SetStatFloat)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetStatFloat(Arg_String(args, 0), Arg_Int32(args, 1)));
}

QS_BUILTIN(F_SetStatAvgRate)
{
    // Both numbers are read as reals, so fractions survive here, unlike in F_SetStatFloat.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetStatAvgRate(Arg_String(args, 0), Arg_Real(args, 1), Arg_Real(args, 2)));
}

QS_BUILTIN(F_GetStatInt)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetStatInt(Arg_String(args, 0)));
}

QS_BUILTIN(F_GetStatFloat)
{
    // Serves two script names: steam_get_stat_avg_rate has its own row in kBuiltins but points
    // here too, so a change affects both.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetStatFloat(Arg_String(args, 0)));
}

// The two resets never set their result.
QS_BUILTIN(F_ResetAllStats)
{
    // The false leaves achievements out of the reset; the variant below passes true to clear them
    // as well.
    if (Steam_IsInitialised()) Steam_ResetAllStats(false);
}

QS_BUILTIN(F_ResetAllStatsAchievements)
{
    if (Steam_IsInitialised()) Steam_ResetAllStats(true);
}

QS_BUILTIN(F_StatsReady)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_StatsReady());
}

// ---- Leaderboards -------------------------------------------------------------

QS_BUILTIN(F_CreateLeaderboard)
{
    if (!Off(result))
        ScriptValue_SetReal(result, Steam_CreateLeaderboardCall(Arg_String(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_UploadScore)
{
    // The four upload wrappers meet in Steam_UploadScore and differ only in what they fill in. A
    // form without a buffer passes -1 in its place, and a form without the flag passes false, so a
    // score of 500 for "Daily" goes on as "Daily", 500, -1, false.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_UploadScore(Arg_String(args, 0), Arg_Int32(args, 1), -1, false));
}

QS_BUILTIN(F_UploadScoreBuffer)
{
    // The third script argument is the buffer here, but in F_UploadScoreExt the same position
    // holds the flag.
    if (!Off(result))
        ScriptValue_SetReal(result, Steam_UploadScore(Arg_String(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), false));
}

QS_BUILTIN(F_UploadScoreExt)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_UploadScore(Arg_String(args, 0), Arg_Int32(args, 1), -1, Arg_Bool(args, 2)));
}

QS_BUILTIN(F_UploadScoreBufferExt)
{
    // The full form, with nothing filled in: name, score, buffer and flag all come from the
    // script.
    if (!Off(result))
        ScriptValue_SetReal(result,
                            Steam_UploadScore(Arg_String(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), Arg_Bool(args, 3)));
}

QS_BUILTIN(F_DownloadScores)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_DownloadScores(Arg_String(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_DownloadScoresAroundUser)
{
    if (!Off(result))
        ScriptValue_SetReal(result, Steam_DownloadScoresAroundUser(Arg_String(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_DownloadFriendsScores)
{
    // Takes only the board's name, while the two downloads above also pass two integers from the
    // script.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_DownloadFriendsScores(Arg_String(args, 0)));
}

// ---- Cloud files --------------------------------------------------------------

QS_BUILTIN(F_IsCloudEnabledForApp)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_IsCloudEnabledForApp());
}

QS_BUILTIN(F_IsCloudEnabledForAccount)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_IsCloudEnabledForAccount());
}

QS_BUILTIN(F_FilePersisted)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_FilePersisted(Arg_String(args, 0)));
}

QS_BUILTIN(F_GetQuotaTotal)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_QuotaTotal());
}

QS_BUILTIN(F_GetQuotaFree)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_QuotaFree());
}

QS_BUILTIN(F_FileWrite)
{
    // Returns early instead of nesting, because the length has to be worked out before the call.
    if (Off(result)) return;
    const char* data = Arg_String(args, 1);
    // The length is counted up to the first zero byte, without that byte: "abc" gives 3. A null
    // text counts as 0, since strlen must not be given null.
    const int32_t length = data ? static_cast<int32_t>(std::strlen(data)) : 0;
    ScriptValue_SetReal(result, Steam_FileWrite(Arg_String(args, 0), data, length, Arg_Real(args, 2)));
}

QS_BUILTIN(F_FileWriteFile)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_FileWriteFile(Arg_String(args, 0), Arg_String(args, 1)));
}

QS_BUILTIN(F_FileRead)
{
    std::string text;
    // The service being off and a failed read both end in a null text, so a script cannot tell
    // them apart by the result. A file that was read but is empty gives an empty text instead.
    if (Steam_IsInitialised() && Steam_FileRead(Arg_String(args, 0), &text))
        SetText(result, text);
    else
        ScriptValue_SetString(result, nullptr);
}

QS_BUILTIN(F_FileDelete)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_FileDelete(Arg_String(args, 0)));
}

QS_BUILTIN(F_FileExists)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_FileExists(Arg_String(args, 0)));
}

QS_BUILTIN(F_FileSize)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_FileSize(Arg_String(args, 0)));
}

QS_BUILTIN(F_FileShare)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_FileShare(Arg_String(args, 0)));
}

QS_BUILTIN(F_PublishWorkshopFile)
{
    if (!Off(result))
        ScriptValue_SetReal(result, Steam_PublishWorkshopFile(Arg_String(args, 0), Arg_String(args, 1), Arg_String(args, 2),
                                                         Arg_String(args, 3)));
}

// ---- Workshop items -------------------------------------------------------------

uint64_t Handle(Args a, int n)
{
    // Undoes the cast made when a handle was given to the script, and no bits are lost on the way.
    // A handle with its top bit set looks negative in the script, yet -1 comes back as
    // 0xFFFFFFFFFFFFFFFF, the very value it started from.
    return static_cast<uint64_t>(Arg_Int64(a, n));
}

QS_BUILTIN(F_UgcDownload)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_DownloadUGC(Handle(args, 0), Arg_String(args, 1)));
}

QS_BUILTIN(F_UgcCreateItem)
{
    // The app id is read as a signed integer and cast, so its 32 bits arrive unchanged.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_CreateItem(static_cast<uint32_t>(Arg_Int32(args, 0)), Arg_Int32(args, 1)));
}

// Off, the result is left as it was.
QS_BUILTIN(F_UgcStartItemUpdate)
{
    if (Steam_IsInitialised())
        SetInt64(result, static_cast<int64_t>(Steam_StartItemUpdate(static_cast<uint32_t>(Arg_Int32(args, 0)), Handle(args, 1))));
}

QS_BUILTIN(F_UgcSetItemTitle)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetItemTitle(Handle(args, 0), Arg_String(args, 1)));
}

QS_BUILTIN(F_UgcSetItemDescription)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetItemDescription(Handle(args, 0), Arg_String(args, 1)));
}

QS_BUILTIN(F_UgcSetItemVisibility)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetItemVisibility(Handle(args, 0), Arg_Int32(args, 1)));
}

// The texts of the array's first row; elements of other kinds are skipped,
// and an argument that is no array is reported and sends nothing.
QS_BUILTIN(F_UgcSetItemTags)
{
    if (Off(result)) return;
    const uint64_t update = Handle(args, 0);
    // Set in advance, so that both the early return for a wrong argument and an array without
    // usable texts leave 0 as the answer.
    ScriptValue_SetReal(result, 0);
    // The kind is tested before arr is read, because arr is meaningful only when the value holds
    // an array.
    if (args[1].Kind() != VALUE_ARRAY) {
        ReportRuntimeError("steam_ugc_set_item_tags: argument 2 is not an array; no tags were sent", false);
        return;
    }
    // Holds pointers to the script's own texts, not copies, so the array's elements must stay
    // unchanged until Steam_SetItemTags has returned.
    std::vector<const char*> tags;
    const RefArray* array = args[1].arr;
    // Covers both an absent array body and one without rows; either way no tags are collected.
    if (array && array->rowCount >= 1) {
        const RefArrayRow& row = array->rows[0];
        // An array of "Map", 3 and "Co-op" gives two tags, "Map" and "Co-op", in that order. A
        // string element whose text pointer is null is passed over as well.
        for (int32_t i = 0; i < row.length; ++i) {
            const char* text = row.elements[i].Kind() == VALUE_STRING ? ScriptValue_StringText(&row.elements[i])
                                                                      : nullptr;
            if (text) tags.push_back(text);
        }
    }
    // With nothing collected no call is made, so an empty array does not clear an item's tags; it
    // just returns 0.
    if (!tags.empty()) ScriptValue_SetReal(result, Steam_SetItemTags(update, tags));
}

QS_BUILTIN(F_UgcSetItemContent)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetItemContent(Handle(args, 0), Arg_String(args, 1)));
}

QS_BUILTIN(F_UgcSetItemPreview)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetItemPreview(Handle(args, 0), Arg_String(args, 1)));
}

QS_BUILTIN(F_UgcSubmitItemUpdate)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SubmitItemUpdate(Handle(args, 0), Arg_String(args, 1)));
}

QS_BUILTIN(F_UgcGetItemUpdateProgress)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetItemUpdateProgress(Handle(args, 0), Arg_Int32(args, 1)));
}

QS_BUILTIN(F_UgcSubscribeItem)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SubscribeItem(Handle(args, 0)));
}

QS_BUILTIN(F_UgcUnsubscribeItem)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_UnsubscribeItem(Handle(args, 0)));
}

QS_BUILTIN(F_UgcNumSubscribedItems)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_NumSubscribedItems());
}

QS_BUILTIN(F_UgcGetSubscribedItems)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetSubscribedItems(Arg_Int32(args, 0)));
}

QS_BUILTIN(F_UgcGetItemInstallInfo)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetItemInstallInfo(Handle(args, 0), Arg_Int32(args, 1)));
}

QS_BUILTIN(F_UgcGetItemUpdateInfo)
{
    if (!Off(result)) ScriptValue_SetReal(result, Steam_GetItemUpdateInfo(Handle(args, 0), Arg_Int32(args, 1)));
}

QS_BUILTIN(F_UgcRequestItemDetails)
{
    if (!Off(result))
        ScriptValue_SetReal(result, Steam_RequestItemDetails(Handle(args, 0), static_cast<uint32_t>(Arg_Int32(args, 1))));
}

uint32_t U(Args a, int n)
{
    // Keeps the 32 bits and reads them as unsigned, so a script's -1 becomes 4294967295.
    return static_cast<uint32_t>(Arg_Int32(a, n));
}

QS_BUILTIN(F_UgcCreateQueryUser)
{
    // The result is an integer in both cases: the query handle, or -1 when off. The script must
    // pass the handle back unchanged to the option routines and to steam_ugc_send_query.
    SetInt64(result, Steam_IsInitialised() ? static_cast<int64_t>(Steam_CreateQueryUser(Arg_Int32(args, 0), Arg_Int32(args, 1),
                                                                                   Arg_Int32(args, 2), U(args, 3)))
                                      : -1);
}

QS_BUILTIN(F_UgcCreateQueryUserEx)
{
    // Reads seven arguments where the shorter form reads four; the first three are signed and the
    // last four unsigned.
    SetInt64(result, Steam_IsInitialised()
                    ? static_cast<int64_t>(Steam_CreateQueryUserEx(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2),
                                                                   U(args, 3), U(args, 4), U(args, 5), U(args, 6)))
                    : -1);
}

QS_BUILTIN(F_UgcCreateQueryAll)
{
    // The first two arguments are signed numbers and the third is unsigned, as in the longer form
    // below, which reads two more.
    SetInt64(result, Steam_IsInitialised()
                    ? static_cast<int64_t>(Steam_CreateQueryAll(Arg_Int32(args, 0), Arg_Int32(args, 1), U(args, 2)))
                    : -1);
}

QS_BUILTIN(F_UgcCreateQueryAllEx)
{
    SetInt64(result, Steam_IsInitialised() ? static_cast<int64_t>(Steam_CreateQueryAllEx(
                                            Arg_Int32(args, 0), Arg_Int32(args, 1), U(args, 2), U(args, 3), U(args, 4)))
                                      : -1);
}

// A query option whose value is a text.
template <UgcQueryOption option>
QS_BUILTIN(F_QueryText)
{
    // The option is fixed at compile time, so each table row that names this template gets its own
    // function with the ordinary wrapper signature. The number is not used for a text option and
    // goes in as 0.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetQueryOption(option, Handle(args, 0), Arg_String(args, 1), 0));
}

// A query option whose value is a number (a flag when not 0).
template <UgcQueryOption option>
QS_BUILTIN(F_QueryNumber)
{
    // The mirror of F_QueryText: the text is null and the value travels as an integer, so a
    // fraction is dropped before the option is set.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SetQueryOption(option, Handle(args, 0), nullptr, Arg_Int32(args, 1)));
}

QS_BUILTIN(F_UgcSendQuery)
{
    // Takes the handle from one of the four create routines. Options are meant to be set before
    // this call, since they shape the request that goes out.
    if (!Off(result)) ScriptValue_SetReal(result, Steam_SendQuery(Handle(args, 0)));
}

// Each row holds the script name, the wrapper and an argument count. The wrappers are local to
// this file, so one without a row cannot be reached from a script. The count has to cover the
// highest argument a wrapper reads: F_UploadScoreBufferExt reads args 0 to 3 and is listed with 4.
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

// The only function here visible to the rest of the program.
void InitSteamFunctions()
{
    // Registration below does not depend on how this turns out. Scripts that name these routines
    // therefore still find them when the service did not start, and get the off values.
    Steam_Init();
    CodeFunction_RegisterTable(kBuiltins);
}
