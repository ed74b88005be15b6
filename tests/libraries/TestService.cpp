// A stand-in for the storefront service's library, built as the library's
// file name in a folder of its own and loaded by the runner at run time.
// Asynchronous operations queue their results, and the tests queue callbacks;
// SteamAPI_RunCallbacks delivers what was queued before it ran, in order. It
// counts the calls that reached it, and the TestService_* functions let tests
// steer it and read what it was given.
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Storefront/Storefront_Api.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Pending {
    bool callResult;
    int32_t callbackId;
    StorefrontCall call;
    std::vector<uint8_t> record;
    bool ioFailure;
};

struct Entry {
    LeaderboardEntry_t entry;
    std::vector<int32_t> details;
};

struct Upload {
    int32_t method = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
};

struct State {
    std::string missingInterface;
    bool initSafe = true;
    bool loggedOn = true;
    uint32_t appId = 480;
    uint64_t steamId = 76561197960287930ull;
    std::map<std::string, int> calls;
    std::map<std::string, std::string> lastText;
    std::vector<std::pair<int32_t, StorefrontHandler*>> callbacks;
    std::map<StorefrontCall, StorefrontHandler*> callResults;
    std::deque<Pending> queue;
    StorefrontCall nextCall = 1;
    std::map<std::string, float> floatStats;
    std::map<std::string, int32_t> intStats;
    std::set<std::string> achievements;
    std::map<std::string, uint64_t> leaderboards;
    std::vector<Entry> entries;
    Upload lastUpload;
    std::map<uint64_t, std::pair<std::string, bool>> personas;
    uint32_t nextScreenshot = 1;
    StorefrontWarningHook warningHook = nullptr;
};
// A plain global: unloading the library destroys it with what it holds.
State g_stateObject;
State* const g_state = &g_stateObject;

void Count(const char* name)
{
    ++g_state->calls[name];
}

template <typename T>
StorefrontCall QueueResult(const T& record, bool ioFailure = false)
{
    const StorefrontCall call = g_state->nextCall++;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    g_state->queue.push_back({true, 0, call, std::vector<uint8_t>(bytes, bytes + sizeof record), ioFailure});
    return call;
}

template <typename T>
void QueueCallback(int32_t id, const T& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    g_state->queue.push_back({false, id, 0, std::vector<uint8_t>(bytes, bytes + sizeof record), false});
}

uint64_t GameId()
{
    return g_state->appId;
}

// ---- User, friends, utils, apps -------------------------------------------------

bool BLoggedOn(StorefrontUser*) { return g_state->loggedOn; }
uint64_t GetSteamID(StorefrontUser*) { return g_state->steamId; }
constexpr StorefrontUserFunctions kUserFunctions{BLoggedOn, GetSteamID};
StorefrontUser g_user{&kUserFunctions};

const char* GetPersonaName(StorefrontFriends*) { return "Test Player"; }
const char* GetFriendPersonaName(StorefrontFriends*, uint64_t id)
{
    auto found = g_state->personas.find(id);
    return found == g_state->personas.end() ? "" : found->second.first.c_str();
}
bool RequestUserInformation(StorefrontFriends*, uint64_t id, bool)
{
    Count("RequestUserInformation");
    auto found = g_state->personas.find(id);
    return found == g_state->personas.end() || !found->second.second;
}
void ActivateGameOverlay(StorefrontFriends*, const char* dialog)
{
    Count("ActivateGameOverlay");
    g_state->lastText["ActivateGameOverlay"] = dialog;
}
void ActivateGameOverlayToUser(StorefrontFriends*, const char* dialog, uint64_t)
{
    Count("ActivateGameOverlayToUser");
    g_state->lastText["ActivateGameOverlayToUser"] = dialog;
}
void ActivateGameOverlayToWebPage(StorefrontFriends*, const char* url)
{
    Count("ActivateGameOverlayToWebPage");
    g_state->lastText["ActivateGameOverlayToWebPage"] = url;
}
void ActivateGameOverlayToStore(StorefrontFriends*, uint32_t appId, int32_t)
{
    Count("ActivateGameOverlayToStore");
    g_state->lastText["ActivateGameOverlayToStore"] = std::to_string(appId);
}
constexpr StorefrontFriendsFunctions kFriendsFunctions{GetPersonaName,
                                                       GetFriendPersonaName,
                                                       RequestUserInformation,
                                                       ActivateGameOverlay,
                                                       ActivateGameOverlayToUser,
                                                       ActivateGameOverlayToWebPage,
                                                       ActivateGameOverlayToStore};
StorefrontFriends g_friends{&kFriendsFunctions};

uint32_t GetAppID(StorefrontUtils*) { return g_state->appId; }
bool IsOverlayEnabled(StorefrontUtils*) { return true; }
constexpr StorefrontUtilsFunctions kUtilsFunctions{GetAppID, IsOverlayEnabled};
StorefrontUtils g_utils{&kUtilsFunctions};

const char* GetCurrentGameLanguage(StorefrontApps*) { return "english"; }
const char* GetAvailableGameLanguages(StorefrontApps*) { return "english,german"; }
constexpr StorefrontAppsFunctions kAppsFunctions{GetCurrentGameLanguage, GetAvailableGameLanguages};
StorefrontApps g_apps{&kAppsFunctions};

// ---- User stats -------------------------------------------------------------------

bool RequestCurrentStats(StorefrontUserStats*)
{
    Count("RequestCurrentStats");
    QueueCallback(kCallbackUserStatsReceived, UserStatsReceived_t{GameId(), 1});
    return true;
}
bool GetStatFloat(StorefrontUserStats*, const char* name, float* value)
{
    auto found = g_state->floatStats.find(name);
    if (found == g_state->floatStats.end()) return false;
    *value = found->second;
    return true;
}
bool GetStatInt(StorefrontUserStats*, const char* name, int32_t* value)
{
    auto found = g_state->intStats.find(name);
    if (found == g_state->intStats.end()) return false;
    *value = found->second;
    return true;
}
bool SetStatFloat(StorefrontUserStats*, const char* name, float value)
{
    Count("SetStat");
    g_state->floatStats[name] = value;
    return true;
}
bool SetStatInt(StorefrontUserStats*, const char* name, int32_t value)
{
    Count("SetStat");
    g_state->intStats[name] = value;
    return true;
}
bool UpdateAvgRateStat(StorefrontUserStats*, const char* name, float count, double length)
{
    Count("UpdateAvgRateStat");
    g_state->floatStats[name] = length > 0 ? static_cast<float>(count / length) : 0.0f;
    return true;
}
bool GetAchievement(StorefrontUserStats*, const char* name, bool* achieved)
{
    *achieved = g_state->achievements.count(name) != 0;
    return true;
}
bool SetAchievement(StorefrontUserStats*, const char* name)
{
    Count("SetAchievement");
    g_state->achievements.insert(name);
    return true;
}
bool ClearAchievement(StorefrontUserStats*, const char* name)
{
    Count("ClearAchievement");
    g_state->achievements.erase(name);
    return true;
}
bool StoreStats(StorefrontUserStats*)
{
    Count("StoreStats");
    QueueCallback(kCallbackUserStatsStored, UserStatsStored_t{GameId(), 1});
    return true;
}
bool ResetAllStats(StorefrontUserStats*, bool achievementsToo)
{
    Count("ResetAllStats");
    g_state->floatStats.clear();
    g_state->intStats.clear();
    if (achievementsToo) g_state->achievements.clear();
    return true;
}
StorefrontCall Find(const char* name, bool create)
{
    auto found = g_state->leaderboards.find(name);
    if (found == g_state->leaderboards.end() && create)
        found = g_state->leaderboards.emplace(name, 100 + g_state->leaderboards.size()).first;
    LeaderboardFindResult_t result{};
    if (found != g_state->leaderboards.end()) {
        result.leaderboard = found->second;
        result.found = 1;
    }
    return QueueResult(result);
}
StorefrontCall FindLeaderboard(StorefrontUserStats*, const char* name)
{
    Count("FindLeaderboard");
    g_state->lastText["FindLeaderboard"] = name;
    return Find(name, false);
}
StorefrontCall FindOrCreateLeaderboard(StorefrontUserStats*, const char* name, int32_t, int32_t)
{
    Count("FindOrCreateLeaderboard");
    return Find(name, true);
}
const char* GetLeaderboardName(StorefrontUserStats*, uint64_t leaderboard)
{
    for (const auto& [name, handle] : g_state->leaderboards)
        if (handle == leaderboard) return name.c_str();
    return "";
}
StorefrontCall DownloadLeaderboardEntries(StorefrontUserStats*, uint64_t leaderboard, int32_t, int32_t, int32_t)
{
    Count("DownloadLeaderboardEntries");
    return QueueResult(
        LeaderboardScoresDownloaded_t{leaderboard, 7, static_cast<int32_t>(g_state->entries.size())});
}
bool GetDownloadedLeaderboardEntry(StorefrontUserStats*, uint64_t, int32_t index, LeaderboardEntry_t* entry,
                                   int32_t* details, int32_t maxDetails)
{
    if (index < 0 || static_cast<size_t>(index) >= g_state->entries.size()) return false;
    const Entry& source = g_state->entries[static_cast<size_t>(index)];
    *entry = source.entry;
    for (size_t i = 0; i < source.details.size() && static_cast<int32_t>(i) < maxDetails; ++i)
        details[i] = source.details[i];
    return true;
}
StorefrontCall UploadLeaderboardScore(StorefrontUserStats*, uint64_t leaderboard, int32_t method, int32_t score,
                                      const int32_t* details, int32_t count)
{
    Count("UploadLeaderboardScore");
    g_state->lastUpload.method = method;
    g_state->lastUpload.score = score;
    g_state->lastUpload.details.assign(details, details + (count > 0 ? count : 0));
    return QueueResult(LeaderboardScoreUploaded_t{1, leaderboard, score, 1});
}
constexpr StorefrontUserStatsFunctions kUserStatsFunctions{RequestCurrentStats,
                                                           GetStatFloat,
                                                           GetStatInt,
                                                           SetStatFloat,
                                                           SetStatInt,
                                                           UpdateAvgRateStat,
                                                           GetAchievement,
                                                           SetAchievement,
                                                           ClearAchievement,
                                                           StoreStats,
                                                           ResetAllStats,
                                                           FindLeaderboard,
                                                           FindOrCreateLeaderboard,
                                                           GetLeaderboardName,
                                                           DownloadLeaderboardEntries,
                                                           GetDownloadedLeaderboardEntry,
                                                           UploadLeaderboardScore};
StorefrontUserStats g_userStats{&kUserStatsFunctions};

// ---- Screenshots --------------------------------------------------------------------

void HookScreenshots(StorefrontScreenshots*, bool) { Count("HookScreenshots"); }
uint32_t AddScreenshotToLibrary(StorefrontScreenshots*, const char* path, const char*, int32_t, int32_t)
{
    Count("AddScreenshotToLibrary");
    g_state->lastText["AddScreenshotToLibrary"] = path;
    return g_state->nextScreenshot++;
}
constexpr StorefrontScreenshotsFunctions kScreenshotsFunctions{HookScreenshots, AddScreenshotToLibrary};
StorefrontScreenshots g_screenshots{&kScreenshotsFunctions};

// Interfaces the runner obtains and never calls.
struct Unused {
    const void* functions;
};
Unused g_unused{nullptr};

void* Interface(const char* version)
{
    if (g_state->missingInterface == version) return nullptr;
    const std::string name = version;
    if (name == kStorefrontInterfaceVersions[kInterfaceUser]) return &g_user;
    if (name == kStorefrontInterfaceVersions[kInterfaceFriends]) return &g_friends;
    if (name == kStorefrontInterfaceVersions[kInterfaceUtils]) return &g_utils;
    if (name == kStorefrontInterfaceVersions[kInterfaceUserStats]) return &g_userStats;
    if (name == kStorefrontInterfaceVersions[kInterfaceApps]) return &g_apps;
    if (name == kStorefrontInterfaceVersions[kInterfaceScreenshots]) return &g_screenshots;
    for (const char* known : kStorefrontInterfaceVersions)
        if (name == known) return &g_unused;
    return nullptr;
}

void* GetInterface(StorefrontClient*, StorefrontUserHandle, StorefrontPipeHandle, const char* version)
{
    return Interface(version);
}
void* GetUtilsInterface(StorefrontClient*, StorefrontPipeHandle, const char* version)
{
    return Interface(version);
}
void SetWarningMessageHook(StorefrontClient*, StorefrontWarningHook hook)
{
    g_state->warningHook = hook;
}
constexpr StorefrontClientFunctions kClientFunctions{GetInterface, GetUtilsInterface, SetWarningMessageHook};
StorefrontClient g_client{&kClientFunctions};
}  // namespace

// ---- Entry points -----------------------------------------------------------------------

EXPORT bool SteamAPI_Init()
{
    Count("SteamAPI_Init");
    return g_state->initSafe;
}

EXPORT bool SteamAPI_InitSafe()
{
    Count("SteamAPI_InitSafe");
    return g_state->initSafe;
}

EXPORT StorefrontClient* SteamClient()
{
    return &g_client;
}

EXPORT void SteamAPI_RunCallbacks()
{
    Count("SteamAPI_RunCallbacks");
    // Results queued while these run wait for the next run.
    std::deque<Pending> due;
    due.swap(g_state->queue);
    for (Pending& pending : due) {
        if (pending.callResult) {
            auto found = g_state->callResults.find(pending.call);
            if (found == g_state->callResults.end()) continue;
            StorefrontHandler* handler = found->second;
            g_state->callResults.erase(found);
            handler->functions->Run(handler, pending.record.data(), pending.ioFailure, pending.call);
        } else {
            const auto handlers = g_state->callbacks;
            for (const auto& [id, handler] : handlers)
                if (id == pending.callbackId) handler->functions->Run(handler, pending.record.data(), false, 0);
        }
    }
}

EXPORT void SteamAPI_Shutdown()
{
    Count("SteamAPI_Shutdown");
    g_state->queue.clear();
}

EXPORT StorefrontUserHandle SteamAPI_GetHSteamUser()
{
    return 1;
}

EXPORT StorefrontPipeHandle SteamAPI_GetHSteamPipe()
{
    return 1;
}

EXPORT void SteamAPI_RegisterCallback(StorefrontHandler* handler, int32_t callbackId)
{
    handler->callbackId = callbackId;
    g_state->callbacks.emplace_back(callbackId, handler);
}

EXPORT void SteamAPI_UnregisterCallback(StorefrontHandler* handler)
{
    auto& list = g_state->callbacks;
    for (size_t i = 0; i < list.size();) {
        if (list[i].second == handler)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

EXPORT void SteamAPI_RegisterCallResult(StorefrontHandler* handler, StorefrontCall call)
{
    g_state->callResults[call] = handler;
}

EXPORT void SteamAPI_UnregisterCallResult(StorefrontHandler*, StorefrontCall call)
{
    g_state->callResults.erase(call);
}

// ---- Steering and reading ---------------------------------------------------------------

EXPORT void TestService_Reset()
{
    g_stateObject = State();
}

EXPORT void TestService_SetMissingInterface(const char* version)
{
    g_state->missingInterface = version ? version : "";
}

EXPORT void TestService_SetInitSafe(bool ok)
{
    g_state->initSafe = ok;
}

EXPORT void TestService_SetLoggedOn(bool loggedOn)
{
    g_state->loggedOn = loggedOn;
}

EXPORT int TestService_Calls(const char* name)
{
    auto found = g_state->calls.find(name);
    return found == g_state->calls.end() ? 0 : found->second;
}

// The last text argument an operation was given ("" when none).
EXPORT const char* TestService_LastText(const char* operation)
{
    return g_state->lastText[operation].c_str();
}

EXPORT void TestService_PostCallback(int32_t callbackId, const void* record, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    g_state->queue.push_back({false, callbackId, 0, std::vector<uint8_t>(bytes, bytes + size), false});
}

EXPORT void TestService_AddLeaderboard(const char* name)
{
    g_state->leaderboards.emplace(name, 100 + g_state->leaderboards.size());
}

EXPORT void TestService_AddEntry(uint64_t steamId, int32_t score, int32_t rank, const int32_t* details,
                                 int32_t count)
{
    Entry entry{};
    entry.entry.steamId = steamId;
    entry.entry.score = score;
    entry.entry.globalRank = rank;
    entry.entry.details = count;
    entry.details.assign(details, details + count);
    g_state->entries.push_back(entry);
}

// The last upload: its method and score, and its detail integers (at most
// room of them) into details; the number of details it had.
EXPORT int32_t TestService_LastUpload(int32_t* method, int32_t* score, int32_t* details, int32_t room)
{
    const Upload& upload = g_state->lastUpload;
    *method = upload.method;
    *score = upload.score;
    for (size_t i = 0; i < upload.details.size() && static_cast<int32_t>(i) < room; ++i) details[i] = upload.details[i];
    return static_cast<int32_t>(upload.details.size());
}

EXPORT void TestService_SetPersona(uint64_t steamId, const char* name, bool known)
{
    g_state->personas[steamId] = {name, known};
}

// Callbacks still registered.
EXPORT int32_t TestService_CallbackCount()
{
    return static_cast<int32_t>(g_state->callbacks.size());
}
