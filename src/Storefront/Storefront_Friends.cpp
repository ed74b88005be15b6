/*
 * Turns the runner's overlay, persona, screenshot, user and language queries into calls on the
 * storefront's interface objects. Most functions fetch their interface afresh and fall back to a
 * fixed value when it is null. Two handler objects, created by the Init functions and freed by the
 * Shutdown functions, store what callbacks report, and the polling functions read those stored
 * flags later. A persona name comes back as an asynchronous event instead, tied to the request id
 * that the call returned.
 */
#include "Storefront/Storefront_Friends.h"

#include "Base/Console.h"
#include "DataStructure/DS_Native.h"
#include "Host/Host_SafeFile.h"
#include "IO/LoadSave.h"
#include "Network/Async_Requests.h"
#include "Storefront/Storefront_Main.h"

namespace {
constexpr int32_t kSteamEvent = 69;
// The position is the index scripts pass, and the bound 5 in Steam_ActivateOverlay is the last
// position here, so the two change together.
constexpr const char* kOverlayDialogs[] = {"Friends",  "Community",         "Players",
                                           "Settings", "OfficialGameGroup", "Achievements"};

class ScreenshotCallbacks : public StorefrontHandlerObject {
public:
    // Only sets the flag; Steam_IsScreenshotRequested clears it.
    void OnResult(void*, bool) override { requested = true; }
    bool requested = false;
};

class CSteamFriendsCallbacks : public StorefrontHandlerObject {
public:
    void OnResult(void* record, bool) override
    {
        // Without a record the last known state stands.
        if (!record) return;
        active = static_cast<GameOverlayActivated_t*>(record)->active != 0;
        LogConsole->Output(active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    bool active = false;
};

ScreenshotCallbacks* g_screenshots = nullptr;
CSteamFriendsCallbacks* g_friends = nullptr;

// Building a std::string from a null pointer is undefined, so null becomes an empty text.
std::string Text(const char* text)
{
    return text ? text : "";
}
}  // namespace

void Steam_Screenshots_Init()
{
    g_screenshots = new ScreenshotCallbacks();
    Storefront_RegisterCallback(g_screenshots, kCallbackScreenshotRequested);
    // The handler is registered before the hook goes on, so a request has somewhere to arrive.
    if (StorefrontScreenshots* screenshots = Storefront_Screenshots())
        screenshots->functions->HookScreenshots(screenshots, true);
}

void Steam_Screenshots_Shutdown()
{
    if (!g_screenshots) return;
    // Unregistering comes before the delete, or the library would be left holding a freed handler.
    Storefront_UnregisterCallback(g_screenshots);
    delete g_screenshots;
    g_screenshots = nullptr;
}

void Steam_Friends_Init()
{
    g_friends = new CSteamFriendsCallbacks();
    Storefront_RegisterCallback(g_friends, kCallbackOverlayActivated);
}

void Steam_Friends_Shutdown()
{
    if (!g_friends) return;
    Storefront_UnregisterCallback(g_friends);
    delete g_friends;
    g_friends = nullptr;
}

double Steam_IsScreenshotRequested()
{
    if (!g_screenshots || !g_screenshots->requested) return 0;
    // Reading uses up the request: three requests between two polls give a single 1.
    g_screenshots->requested = false;
    return 1;
}

double Steam_SendScreenshot(const char* fileName, double width, double height)
{
    char path[1024];
    path[0] = '\0';
    // The save area is tried first, so a saved file hides a bundled one of the same name. If
    // neither has it, path stays empty and is caught below.
    if (fileName && LoadSave_SaveFileExists(fileName))
        LoadSave_FindSavePath(path, sizeof path, fileName);
    else if (fileName && LoadSave_BundleFileExists(fileName))
        LoadSave_MakeBundlePath(path, sizeof path, fileName);
    StorefrontScreenshots* screenshots = Storefront_Screenshots();
    if (!path[0] || !screenshots) {
        LogConsole->Output("steam_send_screenshot: failed to find file %s\n", fileName ? fileName : "");
        return -1;
    }
    // The library reads the file: the game's last save of it is there first.
    Host_SafeFile_Settle(path);
    return screenshots->functions->AddScreenshotToLibrary(screenshots, path, nullptr, static_cast<int32_t>(width),
                                                          static_cast<int32_t>(height));
}

double Steam_ActivateOverlay(int32_t index)
{
    StorefrontFriends* friends = Storefront_Friends();
    // The cast folds both bounds into one test: -1 becomes 4294967295, which is above 5.
    if (!friends || static_cast<uint32_t>(index) > 5) return 0;
    friends->functions->ActivateGameOverlay(friends, kOverlayDialogs[index]);
    return 1;
}

double Steam_ActivateOverlayWebPage(const char* url)
{
    // The 1 returned below does not depend on this call having been made.
    if (StorefrontFriends* friends = Storefront_Friends())
        friends->functions->ActivateGameOverlayToWebPage(friends, url ? url : "");
    return 1;
}

double Steam_ActivateOverlayStore(int32_t appId)
{
    if (StorefrontFriends* friends = Storefront_Friends())
        friends->functions->ActivateGameOverlayToStore(friends, static_cast<uint32_t>(appId), 0);
    return 1;
}

double Steam_ActivateOverlayUser(const char* dialog, int64_t steamId)
{
    if (StorefrontFriends* friends = Storefront_Friends())
        friends->functions->ActivateGameOverlayToUser(friends, dialog ? dialog : "", static_cast<uint64_t>(steamId));
    return 1;
}

double Steam_IsOverlayActivated()
{
    // Reports the state from the last overlay callback, so it changes only when callbacks are run.
    return g_friends && g_friends->active ? 1 : 0;
}

double Steam_IsOverlayEnabled()
{
    StorefrontUtils* utils = Storefront_Utils();
    return utils && utils->functions->IsOverlayEnabled(utils) ? 1 : 0;
}

std::string Steam_GetPersonaName()
{
    StorefrontFriends* friends = Storefront_Friends();
    return friends ? Text(friends->functions->GetPersonaName(friends)) : "Unknown";
}

double Steam_GetUserPersonaName(int64_t steamId)
{
    StorefrontFriends* friends = Storefront_Friends();
    const auto id = static_cast<uint64_t>(steamId);
    // True means the name is not available yet, so the caller gets a fresh id and no event is
    // posted here.
    if (!friends || friends->functions->RequestUserInformation(friends, id, true)) return AsyncId_Take();
    const std::string name = Text(friends->functions->GetFriendPersonaName(friends, id));
    const int32_t request = AsyncId_Take();
    // Three triples of key, number and text: "id" has a number and a null text, the other two a
    // text and 0.0.
    const int32_t map = DsMap_CreateFromTriples(3, "id", double(request), nullptr, "event_type", 0.0,
                                                "user_persona_name", "persona_name", 0.0, name.c_str());
    // Added as a 64-bit integer because a double holds whole numbers exactly only up to 2^53, and
    // Steam ids are larger.
    DsMap_AddInt64Value(map, "steamid", steamId);
    PostAsyncEvent(map, kSteamEvent);
    return request;
}

double Steam_IsUserLoggedOn()
{
    return Storefront_LoggedOn() ? 1 : 0;
}

int64_t Steam_GetUserSteamId()
{
    StorefrontUser* user = Storefront_User();
    return user ? static_cast<int64_t>(user->functions->GetSteamID(user)) : 0;
}

double Steam_GetUserAccountId()
{
    // Cuts the id to its low 32 bits, so 0x0110000100000005 gives 5. Without a user interface the
    // id is 0 and so is the result.
    return static_cast<uint32_t>(static_cast<uint64_t>(Steam_GetUserSteamId()));
}

double Steam_GetAppId()
{
    return Storefront_ServiceAppId();
}

std::string Steam_CurrentGameLanguage()
{
    StorefrontApps* apps = Storefront_Apps();
    return apps ? Text(apps->functions->GetCurrentGameLanguage(apps)) : "";
}

std::string Steam_AvailableLanguages()
{
    StorefrontApps* apps = Storefront_Apps();
    return apps ? Text(apps->functions->GetAvailableGameLanguages(apps)) : "";
}
