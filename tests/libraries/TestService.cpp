// A stand-in for the storefront service's library, built as the library's
// file name in a folder of its own and loaded by the runner at run time.
// Asynchronous operations queue their results, and the tests queue callbacks;
// SteamAPI_RunCallbacks delivers what was queued before it ran, in order. It
// counts the calls that reached it, and the TestService_* functions let tests
// steer it and read what it was given. A runner started by a test steers it
// through the environment instead: QS_TEST_SERVICE_LOG names a file it adds
// a line to for each file or folder the runner hands it, with what that held
// then; QS_TEST_SERVICE_CALLS names a file it adds a line to for each path
// or cloud file it is given and for each handler taken back, in order, and
// for its shutdown; QS_TEST_SERVICE_HOLD=1 keeps every call result back, so
// that the calls still wait at shutdown; QS_TEST_SERVICE_INIT_SAFE=0 refuses the start;
// QS_TEST_SERVICE_DOWNLOAD holds the bytes a download writes where it is sent;
// QS_TEST_SERVICE_ITEM names the folder of workshop item 9, subscribed and
// installed; QS_TEST_SERVICE_WARN holds a text the runner's warning hook is
// handed each time the callbacks run, as the library's warnings are.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Storefront/Storefront_Api.h"

// The C linkage keeps each exported name unmangled, so a loader can look it up by its plain name,
// and the visibility attribute exports it even in a build that hides symbols by default. The
// functions in the unnamed namespace below have internal linkage and are reached through the
// interface tables instead.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// One delivery waiting for SteamAPI_RunCallbacks. With callResult set, call picks the one handler
// and callbackId is 0; otherwise callbackId picks the handlers and call is 0. The record is a byte
// copy, so the struct it came from may be gone by the time it is delivered.
struct Pending {
    bool callResult;
    int32_t callbackId;
    StorefrontCall call;
    std::vector<uint8_t> record;
    // Reaches the handler for call results; plain callbacks are run with false whatever stands
    // here.
    bool ioFailure;
};

// The detail integers are kept beside the record because the record itself carries just their
// count. TestService_AddEntry sets both from the same number, and they have to stay in step.
struct Entry {
    LeaderboardEntry_t entry;
    std::vector<int32_t> details;
};

// Overwritten by each UploadLeaderboardScore, so it tells about the latest upload alone; the zeros
// stand until the first one.
struct Upload {
    int32_t method = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
};

// All that tests or calls can change lives in this struct, so TestService_Reset can restore it by
// assigning a fresh one. The initialisers below are therefore also the values after a reset, and a
// new setting belongs here rather than in a global of its own.
struct State {
    std::string missingInterface;
    bool initSafe = true;
    bool loggedOn = true;
    uint32_t appId = 480;
    uint64_t steamId = 76561197960287930ull;
    // Keyed by the name handed to Count, which need not be the function's own: both SetStatFloat
    // and SetStatInt count as "SetStat".
    std::map<std::string, int> calls;
    std::map<std::string, std::string> lastText;
    // Id and handler pairs in the order of registration, which is also the order of delivery. The
    // handlers belong to the caller, and one handler may stand here several times under different
    // ids.
    std::vector<std::pair<int32_t, StorefrontHandler*>> callbacks;
    // At most one handler for each call; it is taken out just before it runs, so a result is
    // delivered once.
    std::map<StorefrontCall, StorefrontHandler*> callResults;
    // The operation behind each call: the last one counted when it queued.
    std::string counting;
    // Filled by QueueResult and read when a handler is taken back, so the trace can name an
    // operation instead of a bare number. Entries stay after delivery, until a reset.
    std::map<StorefrontCall, std::string> callNames;
    std::deque<Pending> queue;
    // Starts at 1, which leaves 0 free as the call number of plain callbacks.
    StorefrontCall nextCall = 1;
    std::map<std::string, float> floatStats;
    std::map<std::string, int32_t> intStats;
    std::set<std::string> achievements;
    // Handles are 100 plus the number of boards at the time of adding: the first gets 100, the
    // second 101. They stay distinct because boards are never removed one by one.
    std::map<std::string, uint64_t> leaderboards;
    // One list shared by all leaderboards; the board a caller names plays no part in reading it.
    std::vector<Entry> entries;
    Upload lastUpload;
    // Each id's name, and whether the service already knows that user; RequestUserInformation
    // answers from the second part.
    std::map<uint64_t, std::pair<std::string, bool>> personas;
    uint32_t nextScreenshot = 1;
    StorefrontWarningHook warningHook = nullptr;
    std::map<std::string, std::vector<uint8_t>> files;
    std::string failingShare;
    uint32_t queryResults = 2;
    int32_t detailsResult = 1;
    struct Item {
        uint32_t state;
        std::string folder;
    };
    std::map<uint64_t, Item> items;
    // Kept apart from items, in the order of adding and with no check for duplicates. It alone
    // decides what GetSubscribedItems lists.
    std::vector<uint64_t> subscribed;
};
// A plain global: unloading the library destroys it with what it holds.
State g_stateObject;
// The pointer never changes: a reset assigns into the object it points to, so code holding the
// pointer goes on working.
State* const g_state = &g_stateObject;

// Besides counting, this leaves the name in counting, where QueueResult picks it up. An operation
// must therefore count itself before it queues its result, with no other Count in between, or the
// result is filed under the wrong name.
void Count(const char* name)
{
    ++g_state->calls[name];
    g_state->counting = name;
}

std::string FileText(const std::string& path)
{
    // Binary mode keeps the bytes as they are. An empty file gives an empty text, which a test can
    // tell from the "<missing>" of a file that could not be opened.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "<missing>";
    std::string text;
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
    return text;
}

// "name=bytes;" for each file of the folder, by name.
std::string FolderText(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return "<missing>";
    std::vector<std::string> names;
    // Skipping names that begin with a dot drops the entries "." and ".." along with hidden files.
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    // readdir promises no order, so without the sort the same folder could give different texts on
    // different runs.
    std::sort(names.begin(), names.end());
    std::string text;
    // A folder with file a holding 1 and file b holding 2 gives "a=1;b=2;".
    for (const std::string& name : names) text += name + "=" + FileText(folder + "/" + name) + ";";
    return text;
}

// One line of what a runner handed over, for the test that started it.
void Report(const std::string& line)
{
    // Unset or empty means no report is wanted. The file is opened for appending and closed again
    // for each line, so earlier lines survive and each one has left this process's buffers even if
    // the runner later ends abruptly.
    const char* path = std::getenv("QS_TEST_SERVICE_LOG");
    if (!path || !*path) return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// One line of the calls a runner made, for the test that started it.
void Trace(const std::string& line)
{
    // A variable of its own keeps the sequence of calls apart from the contents that Report
    // writes; a test can ask for either or both.
    const char* path = std::getenv("QS_TEST_SERVICE_CALLS");
    if (!path || !*path) return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// Where the service looks for the app-id file: beside the executable.
std::string AppIdFile()
{
    char exe[4096];
    // readlink adds no terminator, so the string below is built from the returned length. When the
    // link cannot be read, the bare file name is used, which means the current directory.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "steam_appid.txt";
    const std::string path(exe, static_cast<size_t>(n));
    // The cut keeps the slash: for "/opt/game/runner" the last one is at 9, so the first 10
    // characters, "/opt/game/", go before the file name.
    return path.substr(0, path.rfind('/') + 1) + "steam_appid.txt";
}

// Queues a call result and returns the number its handler is to be registered under. Nothing is
// delivered before the next SteamAPI_RunCallbacks, which gives the caller time to register. The
// record is copied byte by byte, so T has to be a plain struct: anything it points to is not
// copied along.
template <typename T>
StorefrontCall QueueResult(const T& record, bool ioFailure = false)
{
    const StorefrontCall call = g_state->nextCall++;
    g_state->callNames[call] = g_state->counting;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    g_state->queue.push_back({true, 0, call, std::vector<uint8_t>(bytes, bytes + sizeof record), ioFailure});
    return call;
}

// Queues a record for whichever handlers are registered under id at the time of delivery, not at
// the time of queueing. As in QueueResult the bytes are copied raw, but no call number is used up.
template <typename T>
void QueueCallback(int32_t id, const T& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    g_state->queue.push_back({false, id, 0, std::vector<uint8_t>(bytes, bytes + sizeof record), false});
}

// The records carry a 64-bit game id; here it is the app id widened.
uint64_t GameId()
{
    return g_state->appId;
}

// ---- User, friends, utils, apps -------------------------------------------------

bool BLoggedOn(StorefrontUser*) { return g_state->loggedOn; }
uint64_t GetSteamID(StorefrontUser*) { return g_state->steamId; }
// The entries of this and the other tables are positional, so they must follow the member order
// declared in Storefront_Api.h. The compiler rejects a swap of functions with different
// signatures, but two of the same signature, such as AddRequiredTag and AddExcludedTag, would
// change places unnoticed.
constexpr StorefrontUserFunctions kUserFunctions{BLoggedOn, GetSteamID};
StorefrontUser g_user{&kUserFunctions};

const char* GetPersonaName(StorefrontFriends*) { return "Test Player"; }
// A name is returned even when the user is marked as not known; an id never set gives an empty
// text. The pointer leads into the map, so it holds until that persona is set again or the state
// is reset.
const char* GetFriendPersonaName(StorefrontFriends*, uint64_t id)
{
    auto found = g_state->personas.find(id);
    return found == g_state->personas.end() ? "" : found->second.first.c_str();
}
// True means the details are not there yet: the id was never set, or was set with known false. For
// a known user it is false. No callback is queued in either case.
bool RequestUserInformation(StorefrontFriends*, uint64_t id, bool)
{
    Count("RequestUserInformation");
    auto found = g_state->personas.find(id);
    return found == g_state->personas.end() || !found->second.second;
}
// The text is copied into lastText, so a test can read it after the caller's buffer is gone. The
// other overlay functions do the same under their own names.
void ActivateGameOverlay(StorefrontFriends*, const char* dialog)
{
    Count("ActivateGameOverlay");
    g_state->lastText["ActivateGameOverlay"] = dialog;
}
// The user id is not recorded; a test can see the dialog but not whom it was for.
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
// The id is stored as decimal text so that TestService_LastText can return it like any other
// argument.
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
    // The answer is a callback, not a call result: it reaches the handlers registered for this id
    // at the next run, while the function itself returns true at once.
    QueueCallback(kCallbackUserStatsReceived, UserStatsReceived_t{GameId(), 1});
    return true;
}
// Float and integer stats live in separate maps, so a stat set as an integer is not found here. On
// a miss the caller's value is left untouched.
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
// Counts under the same name as SetStatInt, so a test reads the sum of both from "SetStat".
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
// Stores the plain rate in place of any earlier value, where GetStatFloat finds it: a count of 30
// over a length of 2 gives 15. A length of zero or less gives 0 instead of a division by it.
bool UpdateAvgRateStat(StorefrontUserStats*, const char* name, float count, double length)
{
    Count("UpdateAvgRateStat");
    g_state->floatStats[name] = length > 0 ? static_cast<float>(count / length) : 0.0f;
    return true;
}
// An unknown name is not an error: it reads as not achieved, and the function still returns true.
bool GetAchievement(StorefrontUserStats*, const char* name, bool* achieved)
{
    *achieved = g_state->achievements.count(name) != 0;
    return true;
}
// Setting an achievement twice leaves the set as it was, but both calls are counted.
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
// The setters have already changed the maps, so there is nothing left to save; what a caller gets
// from this is the stored callback at the next run.
bool StoreStats(StorefrontUserStats*)
{
    Count("StoreStats");
    QueueCallback(kCallbackUserStatsStored, UserStatsStored_t{GameId(), 1});
    return true;
}
// Clears both stat maps, and the achievements when asked to. Unlike StoreStats it queues no
// callback.
bool ResetAllStats(StorefrontUserStats*, bool achievementsToo)
{
    Count("ResetAllStats");
    g_state->floatStats.clear();
    g_state->intStats.clear();
    if (achievementsToo) g_state->achievements.clear();
    return true;
}
// The shared part of the two find operations. It does not call Count itself, so the name its
// caller counted is the one QueueResult files the call under.
StorefrontCall Find(const char* name, bool create)
{
    auto found = g_state->leaderboards.find(name);
    // The size is read before the new board goes in, so handles start at 100, in step with
    // TestService_AddLeaderboard.
    if (found == g_state->leaderboards.end() && create)
        found = g_state->leaderboards.emplace(name, 100 + g_state->leaderboards.size()).first;
    // The braces zero the record, so a board that was not found is delivered as handle 0 with
    // found 0. That is an ordinary result, not an I/O failure.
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
// Sort order and display type are ignored, and unlike FindLeaderboard the name is not kept in
// lastText.
StorefrontCall FindOrCreateLeaderboard(StorefrontUserStats*, const char* name, int32_t, int32_t)
{
    Count("FindOrCreateLeaderboard");
    return Find(name, true);
}
// Searches by value, as the map is keyed by name. The returned text is the map's own key, which
// adding more boards does not move; it lasts until a reset.
const char* GetLeaderboardName(StorefrontUserStats*, uint64_t leaderboard)
{
    for (const auto& [name, handle] : g_state->leaderboards)
        if (handle == leaderboard) return name.c_str();
    return "";
}
// The requested range is ignored: the record gives the number of all entries added so far. It is
// taken now, so entries added between this call and the delivery are not in the count.
StorefrontCall DownloadLeaderboardEntries(StorefrontUserStats*, uint64_t leaderboard, int32_t, int32_t, int32_t)
{
    Count("DownloadLeaderboardEntries");
    return QueueResult(
        LeaderboardScoresDownloaded_t{leaderboard, 7, static_cast<int32_t>(g_state->entries.size())});
}
// Reads the shared entries by position, whatever handle is passed. An index outside them returns
// false and leaves the outputs alone.
bool GetDownloadedLeaderboardEntry(StorefrontUserStats*, uint64_t, int32_t index, LeaderboardEntry_t* entry,
                                   int32_t* details, int32_t maxDetails)
{
    if (index < 0 || static_cast<size_t>(index) >= g_state->entries.size()) return false;
    const Entry& source = g_state->entries[static_cast<size_t>(index)];
    *entry = source.entry;
    // Copies no more than the caller has room for: with 5 details and maxDetails 3, three are
    // copied while the entry's own count still says 5.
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
    // A negative count is taken as 0, which leaves an empty list.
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
// Path and contents are recorded during the call, so the report shows the file as it was when
// handed over, even if it is removed afterwards. The handles returned count up from 1.
uint32_t AddScreenshotToLibrary(StorefrontScreenshots*, const char* path, const char*, int32_t, int32_t)
{
    Count("AddScreenshotToLibrary");
    g_state->lastText["AddScreenshotToLibrary"] = path;
    Trace(std::string("AddScreenshotToLibrary ") + path);
    Report("AddScreenshotToLibrary " + FileText(path));
    return g_state->nextScreenshot++;
}
constexpr StorefrontScreenshotsFunctions kScreenshotsFunctions{HookScreenshots, AddScreenshotToLibrary};
StorefrontScreenshots g_screenshots{&kScreenshotsFunctions};

// ---- Remote storage ---------------------------------------------------------------------

bool FileWrite(StorefrontRemoteStorage*, const char* name, const void* data, int32_t size)
{
    Count("FileWrite");
    // The line shows the data itself as text, so data containing a line break takes up more than
    // one line of the trace.
    Trace(std::string("FileWrite ") + name + " " + std::string(static_cast<const char*>(data), size > 0 ? size : 0));
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Replaces the earlier contents as a whole. A size of zero or less still creates the entry, so
    // the file then exists and is empty.
    g_state->files[name].assign(bytes, bytes + (size > 0 ? size : 0));
    return true;
}
// Copies the smaller of the file's size and the room given: a 5-byte file read with size 3 gives
// 3, with size 10 it gives 5. A missing file and an empty one both return 0; FileExists tells them
// apart.
int32_t FileRead(StorefrontRemoteStorage*, const char* name, void* data, int32_t size)
{
    auto found = g_state->files.find(name);
    if (found == g_state->files.end()) return 0;
    const auto count = std::min<size_t>(found->second.size(), static_cast<size_t>(size));
    std::memcpy(data, found->second.data(), count);
    return static_cast<int32_t>(count);
}
// Recorded but without effect on the stored files: FileExists still finds the file afterwards,
// unlike after FileDelete.
bool FileForget(StorefrontRemoteStorage*, const char* name)
{
    Count("FileForget");
    Trace(std::string("FileForget ") + name);
    return true;
}
// True when there was a file to remove. It is neither counted nor traced.
bool FileDelete(StorefrontRemoteStorage*, const char* name) { return g_state->files.erase(name) != 0; }
StorefrontCall FileShare(StorefrontRemoteStorage*, const char* name)
{
    Count("FileShare");
    const bool fails = g_state->failingShare == name;
    // nextCall is read before QueueResult takes the number, so the handle is 900 plus the number
    // of this very call: call 4 shares the file as 904. A failing share is still delivered, with
    // code 2 in the record and no I/O failure; whether the file exists is not looked at.
    return QueueResult(RemoteStorageFileShareResult_t{fails ? 2 : 1, 900 + g_state->nextCall});
}
bool SetSyncPlatforms(StorefrontRemoteStorage*, const char* name, int32_t)
{
    Count("SetSyncPlatforms");
    Trace(std::string("SetSyncPlatforms ") + name);
    return true;
}
bool FileExists(StorefrontRemoteStorage*, const char* name) { return g_state->files.count(name) != 0; }
// The same test as FileExists, since a stored file has no separate state for being persisted.
bool FilePersisted(StorefrontRemoteStorage*, const char* name) { return g_state->files.count(name) != 0; }
int32_t GetFileSize(StorefrontRemoteStorage*, const char* name)
{
    auto found = g_state->files.find(name);
    return found == g_state->files.end() ? 0 : static_cast<int32_t>(found->second.size());
}
// Fixed figures, whatever has been written: 1000 of 1000000 bytes appear to be in use.
bool GetQuota(StorefrontRemoteStorage*, uint64_t* total, uint64_t* available)
{
    *total = 1000000;
    *available = 999000;
    return true;
}
bool IsCloudEnabledForAccount(StorefrontRemoteStorage*) { return true; }
bool IsCloudEnabledForApp(StorefrontRemoteStorage*) { return true; }
StorefrontCall PublishWorkshopFile(StorefrontRemoteStorage*, const char* file, const char* preview, uint32_t,
                                   const char*, const char*, int32_t, const SteamParamStringArray_t*, int32_t)
{
    Count("PublishWorkshopFile");
    // Both paths go into one text, "file|preview", because lastText keeps a single entry for each
    // operation.
    g_state->lastText["PublishWorkshopFile"] = std::string(file) + "|" + preview;
    return QueueResult(RemoteStoragePublishFileResult_t{1, 5555, 0});
}
StorefrontCall UGCDownloadToLocation(StorefrontRemoteStorage*, uint64_t file, const char* path, uint32_t)
{
    Count("UGCDownloadToLocation");
    g_state->lastText["UGCDownloadToLocation"] = path;
    Trace(std::string("UGCDownloadToLocation ") + path);
    // The file is written during the call, so it is already in place when the handler gets the
    // result. Without the variable nothing is written, yet the result is the same.
    if (const char* bytes = std::getenv("QS_TEST_SERVICE_DOWNLOAD")) {
        if (std::FILE* out = std::fopen(path, "wb")) {
            std::fputs(bytes, out);
            std::fclose(out);
        }
    }
    RemoteStorageDownloadUGCResult_t result{};
    result.result = 1;
    result.file = file;
    result.appId = g_state->appId;
    // The name in the record is fixed and independent of path, so a caller that mixes up the two
    // shows in a test.
    std::strcpy(result.fileName, "original.dat");
    return QueueResult(result);
}
constexpr StorefrontRemoteStorageFunctions kRemoteStorageFunctions{
    FileWrite,    FileRead,      FileForget,  FileDelete,           FileShare,
    SetSyncPlatforms, FileExists, FilePersisted, GetFileSize,         GetQuota,
    IsCloudEnabledForAccount, IsCloudEnabledForApp, PublishWorkshopFile, UGCDownloadToLocation};
StorefrontRemoteStorage g_remoteStorage{&kRemoteStorageFunctions};

// ---- Workshop items -----------------------------------------------------------------------

SteamUGCDetails_t Details(uint64_t id)
{
    // Starts from zeros, so the fields not set below read as 0 or as empty texts. The same id
    // gives the same details as long as the app id stays.
    SteamUGCDetails_t details{};
    details.publishedFileId = id;
    details.result = 1;
    details.consumerAppId = g_state->appId;
    // The title is derived from the id, so a test can tell items apart: 2001 becomes "Item 2001".
    // snprintf cuts it to the field's size.
    std::snprintf(details.title, sizeof details.title, "Item %llu", static_cast<unsigned long long>(id));
    std::strcpy(details.tags, "maps,large");
    details.steamIdOwner = 0x0000000100000002ull;
    details.score = 0.5f;
    return details;
}
// The page can be read back from the handle: page 2 gives 7002. Account and page are kept as one
// text, so account 5 and page 2 give "5/2".
uint64_t CreateQueryUserUGCRequest(StorefrontUGC*, uint32_t account, int32_t, int32_t, int32_t, uint32_t,
                                   uint32_t, uint32_t page)
{
    Count("CreateQueryUserUGCRequest");
    g_state->lastText["CreateQueryUserUGCRequest"] = std::to_string(account) + "/" + std::to_string(page);
    return 7000 + page;
}
// Numbers its queries as CreateQueryUserUGCRequest does, from the page alone. The recorded text
// begins with the consumer app id instead of the account.
uint64_t CreateQueryAllUGCRequest(StorefrontUGC*, int32_t, int32_t, uint32_t, uint32_t consumer, uint32_t page)
{
    Count("CreateQueryAllUGCRequest");
    g_state->lastText["CreateQueryAllUGCRequest"] = std::to_string(consumer) + "/" + std::to_string(page);
    return 7000 + page;
}
StorefrontCall SendQueryUGCRequest(StorefrontUGC*, uint64_t query)
{
    Count("SendQueryUGCRequest");
    const uint32_t n = g_state->queryResults;
    // The second number is kept 10 above the first, so a query looks as if more items matched than
    // it returned: the default of 2 goes with 12.
    return QueueResult(SteamUGCQueryCompleted_t{query, 1, n, n + 10, 0});
}
// The index is not checked and the query handle is ignored: index 0 is item 2000, index 1 is 2001,
// and so on without end. The caller has to stop at the count in the completion record.
bool GetQueryUGCResult(StorefrontUGC*, uint64_t, uint32_t index, SteamUGCDetails_t* details)
{
    *details = Details(2000 + index);
    return true;
}
bool ReleaseQueryUGCRequest(StorefrontUGC*, uint64_t) { Count("ReleaseQueryUGCRequest"); return true; }
// The shared recorder behind the query and item setters. The handle is not kept, and a later call
// under the same name replaces the value: after adding two required tags the count is 2, but only
// the second tag can be read back.
bool Option(const char* name, const std::string& value)
{
    Count(name);
    g_state->lastText[name] = value;
    return true;
}
bool AddRequiredTag(StorefrontUGC*, uint64_t, const char* tag) { return Option("AddRequiredTag", tag); }
bool AddExcludedTag(StorefrontUGC*, uint64_t, const char* tag) { return Option("AddExcludedTag", tag); }
bool SetReturnLongDescription(StorefrontUGC*, uint64_t, bool flag)
{
    return Option("SetReturnLongDescription", flag ? "1" : "0");
}
bool SetReturnTotalOnly(StorefrontUGC*, uint64_t, bool flag) { return Option("SetReturnTotalOnly", flag ? "1" : "0"); }
bool SetAllowCachedResponse(StorefrontUGC*, uint64_t, uint32_t age)
{
    return Option("SetAllowCachedResponse", std::to_string(age));
}
bool SetCloudFileNameFilter(StorefrontUGC*, uint64_t, const char* name) { return Option("SetCloudFileNameFilter", name); }
bool SetMatchAnyTag(StorefrontUGC*, uint64_t, bool flag) { return Option("SetMatchAnyTag", flag ? "1" : "0"); }
bool SetSearchText(StorefrontUGC*, uint64_t, const char* text) { return Option("SetSearchText", text); }
bool SetRankedByTrendDays(StorefrontUGC*, uint64_t, uint32_t days)
{
    return Option("SetRankedByTrendDays", std::to_string(days));
}
StorefrontCall RequestUGCDetails(StorefrontUGC*, uint64_t item, uint32_t)
{
    Count("RequestUGCDetails");
    SteamUGCRequestUGCDetailsResult_t result{};
    result.details = Details(item);
    // Replaces the success code from Details with the one the tests chose. The failure thus sits
    // inside the details, while the call as such completes normally.
    result.details.result = g_state->detailsResult;
    return QueueResult(result);
}
StorefrontCall CreateItem(StorefrontUGC*, uint32_t, int32_t)
{
    Count("CreateItem");
    return QueueResult(CreateItemResult_t{1, 3001, 1});
}
// Adding 2^32 makes the update handle differ from the item id: item 3001 gives 4294970297. The
// call is not counted.
uint64_t StartItemUpdate(StorefrontUGC*, uint32_t, uint64_t item) { return item + 0x100000000ull; }
bool SetItemTitle(StorefrontUGC*, uint64_t, const char* title) { return Option("SetItemTitle", title); }
bool SetItemDescription(StorefrontUGC*, uint64_t, const char* text) { return Option("SetItemDescription", text); }
bool SetItemVisibility(StorefrontUGC*, uint64_t, int32_t visibility)
{
    return Option("SetItemVisibility", std::to_string(visibility));
}
bool SetItemTags(StorefrontUGC*, uint64_t, const SteamParamStringArray_t* tags)
{
    std::string joined;
    // The comma goes before each tag but the first, so a and b give "a,b" and an empty array gives
    // an empty text.
    for (int32_t i = 0; i < tags->count; ++i) joined += (i ? "," : "") + std::string(tags->strings[i]);
    return Option("SetItemTags", joined);
}
bool SetItemContent(StorefrontUGC*, uint64_t, const char* folder)
{
    // The folder is read here, during the call, so the report holds what it contained when handed
    // over, even if the runner deletes it before the update is submitted.
    Report("SetItemContent " + FolderText(folder));
    Trace(std::string("SetItemContent ") + folder);
    return Option("SetItemContent", folder);
}
bool SetItemPreview(StorefrontUGC*, uint64_t, const char* file)
{
    Report("SetItemPreview " + FileText(file));
    Trace(std::string("SetItemPreview ") + file);
    return Option("SetItemPreview", file);
}
StorefrontCall SubmitItemUpdate(StorefrontUGC*, uint64_t, const char* note)
{
    // Option also counts the operation, so the result queued next is filed under
    // "SubmitItemUpdate" without a separate Count.
    Option("SubmitItemUpdate", note);
    return QueueResult(SubmitItemUpdateResult_t{1, 0});
}
// The same progress for any handle, 50 of 200, which is a quarter done.
int32_t GetItemUpdateProgress(StorefrontUGC*, uint64_t, uint64_t* processed, uint64_t* total)
{
    *processed = 50;
    *total = 200;
    return 3;
}
// The result merely echoes the item: the list behind GetSubscribedItems is not changed, neither
// here nor in UnsubscribeItem. Tests fill that list through TestService_AddItem.
StorefrontCall SubscribeItem(StorefrontUGC*, uint64_t item)
{
    Count("SubscribeItem");
    return QueueResult(RemoteStorageSubscribePublishedFileResult_t{1, item});
}
StorefrontCall UnsubscribeItem(StorefrontUGC*, uint64_t item)
{
    Count("UnsubscribeItem");
    return QueueResult(RemoteStorageUnsubscribePublishedFileResult_t{1, item});
}
uint32_t GetNumSubscribedItems(StorefrontUGC*) { return static_cast<uint32_t>(g_state->subscribed.size()); }
// Fills at most maxItems places and returns how many were written, which may be fewer than
// GetNumSubscribedItems gives.
uint32_t GetSubscribedItems(StorefrontUGC*, uint64_t* items, uint32_t maxItems)
{
    uint32_t n = 0;
    for (uint64_t id : g_state->subscribed)
        if (n < maxItems) items[n++] = id;
    return n;
}
// An item nobody added has state 0.
uint32_t GetItemState(StorefrontUGC*, uint64_t item)
{
    auto found = g_state->items.find(item);
    return found == g_state->items.end() ? 0 : found->second.state;
}
bool GetItemInstallInfo(StorefrontUGC*, uint64_t item, uint64_t* size, char* folder, uint32_t folderSize,
                        uint32_t* stamp)
{
    auto found = g_state->items.find(item);
    // An item without this state bit has no install info even when it has a folder. The outputs
    // are then left untouched.
    if (found == g_state->items.end() || !(found->second.state & 4)) return false;
    *size = 4096;
    *stamp = 1;
    // A folder too long for the buffer is cut to fit, with its terminator.
    std::snprintf(folder, folderSize, "%s", found->second.folder.c_str());
    return true;
}
bool GetItemDownloadInfo(StorefrontUGC*, uint64_t item, uint64_t* downloaded, uint64_t* total)
{
    if (!g_state->items.count(item)) return false;
    *downloaded = 10;
    *total = 20;
    return true;
}
// Positional like the tables above. Several neighbours here share a signature, SetItemTitle and
// SetItemDescription among them, so the compiler would not notice a swapped pair.
constexpr StorefrontUGCFunctions kUGCFunctions{CreateQueryUserUGCRequest,
                                               CreateQueryAllUGCRequest,
                                               SendQueryUGCRequest,
                                               GetQueryUGCResult,
                                               ReleaseQueryUGCRequest,
                                               AddRequiredTag,
                                               AddExcludedTag,
                                               SetReturnLongDescription,
                                               SetReturnTotalOnly,
                                               SetAllowCachedResponse,
                                               SetCloudFileNameFilter,
                                               SetMatchAnyTag,
                                               SetSearchText,
                                               SetRankedByTrendDays,
                                               RequestUGCDetails,
                                               CreateItem,
                                               StartItemUpdate,
                                               SetItemTitle,
                                               SetItemDescription,
                                               SetItemVisibility,
                                               SetItemTags,
                                               SetItemContent,
                                               SetItemPreview,
                                               SubmitItemUpdate,
                                               GetItemUpdateProgress,
                                               SubscribeItem,
                                               UnsubscribeItem,
                                               GetNumSubscribedItems,
                                               GetSubscribedItems,
                                               GetItemState,
                                               GetItemInstallInfo,
                                               GetItemDownloadInfo};
StorefrontUGC g_ugc{&kUGCFunctions};

// Interfaces the runner obtains and never calls.
struct Unused {
    // Stays null, so a call made through such an interface would have no table to go through.
    const void* functions;
};
Unused g_unused{nullptr};

// Resolves an interface by its full version string, so asking for a version other than the listed
// one gives null. The objects are globals, and repeated requests return the same pointer.
void* Interface(const char* version)
{
    // Checked before the lookups, so a test can withhold an interface that is otherwise provided.
    if (g_state->missingInterface == version) return nullptr;
    const std::string name = version;
    if (name == kStorefrontInterfaceVersions[kInterfaceUser]) return &g_user;
    if (name == kStorefrontInterfaceVersions[kInterfaceFriends]) return &g_friends;
    if (name == kStorefrontInterfaceVersions[kInterfaceUtils]) return &g_utils;
    if (name == kStorefrontInterfaceVersions[kInterfaceUserStats]) return &g_userStats;
    if (name == kStorefrontInterfaceVersions[kInterfaceApps]) return &g_apps;
    if (name == kStorefrontInterfaceVersions[kInterfaceScreenshots]) return &g_screenshots;
    if (name == kStorefrontInterfaceVersions[kInterfaceRemoteStorage]) return &g_remoteStorage;
    if (name == kStorefrontInterfaceVersions[kInterfaceUGC]) return &g_ugc;
    // The list also holds the versions matched above, so this loop has to come last; placed
    // earlier, it would answer for them with g_unused.
    for (const char* known : kStorefrontInterfaceVersions)
        if (name == known) return &g_unused;
    return nullptr;
}

// User and pipe are ignored; this and GetUtilsInterface give the same object for the same version.
void* GetInterface(StorefrontClient*, StorefrontUserHandle, StorefrontPipeHandle, const char* version)
{
    return Interface(version);
}
void* GetUtilsInterface(StorefrontClient*, StorefrontPipeHandle, const char* version)
{
    return Interface(version);
}
// One hook at a time: a new one replaces the old, and null turns warnings off, since both places
// that use it test it first.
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
    // Answers from the initSafe setting alone; the environment variables for the start are read in
    // SteamAPI_InitSafe.
    Count("SteamAPI_Init");
    return g_state->initSafe;
}

EXPORT bool SteamAPI_InitSafe()
{
    Count("SteamAPI_InitSafe");
    // Reported before the start can be refused, so a test sees the app-id file's contents in both
    // cases.
    Report("SteamAPI_InitSafe steam_appid.txt=" + FileText(AppIdFile()));
    const char* refuse = std::getenv("QS_TEST_SERVICE_INIT_SAFE");
    // Just the exact text "0" refuses; any other value leaves the decision to initSafe.
    if (refuse && std::strcmp(refuse, "0") == 0) return false;
    if (const char* folder = std::getenv("QS_TEST_SERVICE_ITEM")) {
        // The state 4 is the bit GetItemInstallInfo asks for, so the folder can be read back
        // through it.
        g_state->items[9] = {4, folder};
        g_state->subscribed.push_back(9);
    }
    return g_state->initSafe;
}

// Returns the client whether or not a start was made or succeeded.
EXPORT StorefrontClient* SteamClient()
{
    return &g_client;
}

EXPORT void SteamAPI_RunCallbacks()
{
    Count("SteamAPI_RunCallbacks");
    if (const char* warning = std::getenv("QS_TEST_SERVICE_WARN"); warning && g_state->warningHook)
        g_state->warningHook(1, warning);
    // Results queued while these run wait for the next run.
    std::deque<Pending> due;
    // Emptying the queue first keeps the loop finite and its iterators valid: a handler that
    // starts another operation adds to the queue, not to the list being walked.
    due.swap(g_state->queue);
    const char* hold = std::getenv("QS_TEST_SERVICE_HOLD");
    for (Pending& pending : due) {
        if (pending.callResult && hold && std::strcmp(hold, "1") == 0) {
            // Goes back into the queue, behind anything that handlers have queued earlier in this
            // run. Plain callbacks are not held.
            g_state->queue.push_back(pending);
        } else if (pending.callResult) {
            auto found = g_state->callResults.find(pending.call);
            // A result nobody registered for is dropped, not kept, so a handler must be registered
            // before the first run that follows the operation.
            if (found == g_state->callResults.end()) continue;
            StorefrontHandler* handler = found->second;
            // Removed before the handler runs, so the handler is free to register or take back
            // call results without disturbing this iterator.
            g_state->callResults.erase(found);
            handler->functions->Run(handler, pending.record.data(), pending.ioFailure, pending.call);
        } else {
            // Walks a copy, because a handler may register or unregister others while it runs. A
            // handler taken back by an earlier one in this pass is still called for this record,
            // so its object has to outlive the pass.
            const auto handlers = g_state->callbacks;
            for (const auto& [id, handler] : handlers)
                if (id == pending.callbackId) handler->functions->Run(handler, pending.record.data(), false, 0);
        }
    }
}

EXPORT void SteamAPI_Shutdown()
{
    Count("SteamAPI_Shutdown");
    Trace("SteamAPI_Shutdown");
    // Drops what was not delivered. Registered handlers stay listed, so they can still be taken
    // back after the shutdown, and the trace shows on which side of it that happened.
    g_state->queue.clear();
}

// A fixed number, as is the pipe's below; neither is looked at when an interface is requested.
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
    // The id is written into the caller's handler, where SteamAPI_UnregisterCallback reads it for
    // the trace. A handler registered under two ids carries the later one.
    handler->callbackId = callbackId;
    g_state->callbacks.emplace_back(callbackId, handler);
}

EXPORT void SteamAPI_UnregisterCallback(StorefrontHandler* handler)
{
    Trace("UnregisterCallback " + std::to_string(handler->callbackId));
    auto& list = g_state->callbacks;
    // The index advances only when nothing was erased, since erasing moves the next pair into the
    // same place. All pairs of this handler go, whatever their ids.
    for (size_t i = 0; i < list.size();) {
        if (list[i].second == handler)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// A second handler for the same call replaces the first.
EXPORT void SteamAPI_RegisterCallResult(StorefrontHandler* handler, StorefrontCall call)
{
    g_state->callResults[call] = handler;
}

EXPORT void SteamAPI_UnregisterCallResult(StorefrontHandler*, StorefrontCall call)
{
    // A call number this library never gave out leaves the name empty. The line is written even
    // when the result was already delivered and the erase below finds nothing.
    Trace("UnregisterCallResult " + g_state->callNames[call]);
    g_state->callResults.erase(call);
}

// ---- Steering and reading ---------------------------------------------------------------

EXPORT void TestService_Reset()
{
    // Replaces the whole state: registered handlers, the warning hook and queued results are
    // forgotten, and call numbers start at 1 again. Texts returned earlier by GetLeaderboardName
    // or TestService_LastText are no longer valid, and an old call number may come to mean a new
    // call.
    g_stateObject = State();
}

EXPORT void TestService_SetMissingInterface(const char* version)
{
    // Null takes the setting back.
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
    // Uses find, so asking about an operation that was never called adds no entry.
    auto found = g_state->calls.find(name);
    return found == g_state->calls.end() ? 0 : found->second;
}

// The last text argument an operation was given ("" when none).
EXPORT const char* TestService_LastText(const char* operation)
{
    // The pointer holds until that operation is given another text or the state is reset, so a
    // test that compares two calls must copy the first.
    return g_state->lastText[operation].c_str();
}

// Copies size bytes, so the caller may release the record at once. Nothing checks its layout: it
// must be the struct that handlers of callbackId expect.
EXPORT void TestService_PostCallback(int32_t callbackId, const void* record, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    g_state->queue.push_back({false, callbackId, 0, std::vector<uint8_t>(bytes, bytes + size), false});
}

EXPORT void TestService_AddLeaderboard(const char* name)
{
    // emplace leaves an existing board alone, so adding a name twice keeps its first handle.
    g_state->leaderboards.emplace(name, 100 + g_state->leaderboards.size());
}

// Entries are read back by their order of adding; rank is stored but does not sort them.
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
    // Copies at most room integers, but the return value is the full number: with 4 details and
    // room for 2, two are copied and 4 is returned.
    for (size_t i = 0; i < upload.details.size() && static_cast<int32_t>(i) < room; ++i) details[i] = upload.details[i];
    return static_cast<int32_t>(upload.details.size());
}

EXPORT void TestService_SetPersona(uint64_t steamId, const char* name, bool known)
{
    // Replaces any earlier persona of that id, so a test can first set known to false and later to
    // true, as if the details had arrived.
    g_state->personas[steamId] = {name, known};
}

// Callbacks still registered.
EXPORT int32_t TestService_CallbackCount()
{
    // Counts registrations, not handlers: one handler under two ids counts twice. Handlers waiting
    // for call results are not included.
    return static_cast<int32_t>(g_state->callbacks.size());
}

// Share results of this file report failure (code 2).
EXPORT void TestService_FailShare(const char* name)
{
    // Holds one name at a time, compared exactly; a later call replaces it.
    g_state->failingShare = name;
}

// The number of items a query returns.
EXPORT void TestService_SetQueryResults(uint32_t count)
{
    // Applies to queries sent from now on; a completion already queued keeps its count.
    g_state->queryResults = count;
}

// The result code of details requests.
EXPORT void TestService_SetDetailsResult(int32_t code)
{
    // Applies to requests made from now on. Items read through GetQueryUGCResult are not affected
    // and keep the code 1.
    g_state->detailsResult = code;
}

// A workshop item: its state bits and the folder (or file) it is installed in.
EXPORT void TestService_AddItem(uint64_t id, uint32_t state, const char* folder, bool subscribed)
{
    // Adding an id again replaces its state and folder, but with subscribed set it also puts the
    // id into the subscription list once more.
    g_state->items[id] = {state, folder};
    if (subscribed) g_state->subscribed.push_back(id);
}

// Hands text to the runner's warning hook.
EXPORT void TestService_Warn(const char* text)
{
    // Runs the hook directly, inside this call, with the same first argument as
    // SteamAPI_RunCallbacks uses. Without a hook the text is dropped.
    if (g_state->warningHook) g_state->warningHook(1, text);
}
