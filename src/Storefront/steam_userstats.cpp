/*
 * Turns service callbacks and call results into console lines, stored scores and async events for
 * the game. Stats calls work only after UserStatsReceived has set g_statsReady; accepted changes
 * raise g_storeRequested, which the per-step update turns into one store call. A leaderboard
 * request first looks its board up by name: a found board is used at once, otherwise the request
 * waits in g_queue until CLeaderboardFindHandler either flushes or drops it. Downloads finish
 * through a request record and ScoresDownloadResult, while uploads post their event straight from
 * their handler. Init must run before the other calls, and Shutdown drops the waiting calls before
 * it empties the lists.
 */
#include "Storefront/steam_userstats.h"

#include <cstring>
#include <string>
#include <vector>

#include "Base/Base64.h"
#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Native.h"
#include "Network/Async_Requests.h"
#include "Storefront/Storefront_Main.h"

namespace {
constexpr int32_t kSteamEvent = 69;
// Upper bound on the entries kept from one download; a larger result is cut to its first 100.
constexpr int32_t kMaxEntries = 100;
constexpr int32_t kMaxDetails = 64;
// Matches kMaxDetails: 64 integers of 4 bytes are 256 bytes, so change both together.
constexpr int32_t kMaxDetailBytes = 256;
// Names keep 127 bytes and a terminator; longer names agree on those.
constexpr size_t kNameSize = 128;

// A download's result, in the data block of its request record.
struct SteamScoresBuffer {
    uint64_t leaderboard;
    char name[kNameSize];
    int32_t count;
    LeaderboardEntry_t entries[kMaxEntries];
    // Runs parallel to entries: blocks[i] holds the detail integers of entries[i], and its count
    // says how many of the 64 are valid.
    struct {
        int32_t count;
        int32_t details[kMaxDetails];
    } blocks[kMaxEntries];
};

void CopyName(char (&out)[kNameSize], const char* name)
{
    // strncpy writes no terminator when the name fills the space, so the next line sets the last
    // byte itself. A null name is stored as an empty one.
    std::strncpy(out, name ? name : "", kNameSize - 1);
    out[kNameSize - 1] = '\0';
}

bool SameName(const char* stored, const char* name)
{
    // Compares the 127 bytes CopyName keeps, so a longer name still matches its own shortened
    // copy.
    return std::strncmp(stored, name ? name : "", kNameSize - 1) == 0;
}

// One board known by name. While found is false the handle means nothing and a call for the board
// is under way; findPending is set only for a create call, not for a plain find. The name has no
// initial value, so whoever makes a record has to fill it with CopyName.
struct SteamLeaderboardRecord {
    uint64_t handle = 0;
    char name[kNameSize];
    bool found = false;
    bool findPending = false;
};

// An upload or download waiting for its board. Uploads use score, postId and details; downloads
// use type, start, end and download, which stays null for uploads. DropRequests relies on that
// null to tell the two apart.
struct SteamLeaderboardRequest {
    char name[kNameSize];
    bool isPost = false;
    int32_t type = 0;
    int32_t score = 0;
    int32_t start = 0;
    int32_t end = 0;
    HTTP_REQ_CONTEXT* download = nullptr;
    int32_t postId = 0;
    std::vector<int32_t> details;
};

// Set only by a successful UserStatsReceived and cleared by Init and Shutdown. A later failed
// receive leaves it as it was.
bool g_statsReady = false;
bool g_storeRequested = false;
int32_t g_nextPostId = 1;
// Appending can move the records and removal puts the last one in the freed place, so pointers
// from FindRecord must not be kept across either.
std::vector<SteamLeaderboardRecord> g_leaderboards;
// Newest first.
std::vector<SteamLeaderboardRequest> g_queue;

StorefrontUserStats* Stats()
{
    return Storefront_UserStats();
}

// Results of other apps are not this game's.
bool ForThisGame(uint64_t gameId)
{
    // The app id sits in the low 32 bits, and an id with anything in the upper half is rejected.
    // With app id 480, game id 480 passes, but 0x1000001E0 does not, although its low half is also
    // 480.
    return (gameId >> 32) == 0 && static_cast<uint32_t>(gameId) == Storefront_ServiceAppId();
}

class UserStatsReceived : public StorefrontHandlerObject {
public:
    void OnResult(void* record, bool) override
    {
        const auto* received = static_cast<UserStatsReceived_t*>(record);
        if (!received || !ForThisGame(received->gameId)) return;
        if (received->result == 1) {
            LogConsole->Output("Received stats and achievements from Steam\n");
            g_statsReady = true;
        } else {
            LogConsole->Output("RequestStats - failed: %d\n", received->result);
        }
    }
};

class UserStatsStored : public StorefrontHandlerObject {
public:
    void OnResult(void* record, bool) override
    {
        const auto* stored = static_cast<UserStatsStored_t*>(record);
        if (!stored || !ForThisGame(stored->gameId)) return;
        if (stored->result == 1)
            LogConsole->Output("StoreStats - success\n");
        else if (stored->result == 8)
            LogConsole->Output("StoreStats - some failed to validate\n");
        else
            LogConsole->Output("Error storing stats\n");
    }
};

class AchievementStored : public StorefrontHandlerObject {
public:
    void OnResult(void* record, bool) override
    {
        const auto* stored = static_cast<UserAchievementStored_t*>(record);
        if (!stored || !ForThisGame(stored->gameId)) return;
        LogConsole->Output("achievement store SUCCESS\n");
    }
};

// Groups the three handlers so that they are created and deleted together. The service is given
// their addresses, so the object must stay in place while they are registered.
struct UserStatCallbacks {
    UserStatsStored stored;
    AchievementStored achievement;
    UserStatsReceived received;
};
UserStatCallbacks* g_callbacks = nullptr;

SteamLeaderboardRecord* FindRecord(const char* name)
{
    for (SteamLeaderboardRecord& record : g_leaderboards)
        if (SameName(record.name, name)) return &record;
    return nullptr;
}

SteamLeaderboardRecord& AppendRecord(const char* name, bool findPending)
{
    SteamLeaderboardRecord& record = g_leaderboards.emplace_back();
    CopyName(record.name, name);
    record.findPending = findPending;
    return record;
}

std::string BoardName(uint64_t handle)
{
    // Gives an empty string when the interface or the name is missing, so callers can log and send
    // the result without a check.
    const char* name = Stats() ? Stats()->functions->GetLeaderboardName(Stats(), handle) : nullptr;
    return name ? name : "";
}

// Walks the shared request list, so the caller should hold the mutex, as the download handler
// does. Null means that the record is no longer on the list.
HTTP_REQ_CONTEXT* FindRequestRecord(int32_t id)
{
    for (HTTP_REQ_CONTEXT* record = AsyncRequestHead; record; record = record->next)
        if (record->id == id) return record;
    return nullptr;
}

// The HTTP status is written before the record is marked finished, because ScoresDownloadResult
// reads it to choose between success and failure. DropRequests calls this under the mutex.
void FinishDownload(HTTP_REQ_CONTEXT* record, int32_t httpStatus)
{
    record->httpStatus = httpStatus;
    record->status = ASYNC_FINISHED;
}

class CLeaderboardDownloadHandler : public StorefrontCallResult {
public:
    explicit CLeaderboardDownloadHandler(int32_t id) : StorefrontCallResult(StorefrontService::UserStats), requestId(id)
    {
    }
    void OnResult(void* data, bool ioFailure) override;
    // An id and not a pointer: the request list owns the record, so OnResult searches for it again
    // and gives up when it is gone.
    int32_t requestId;
};

void CLeaderboardDownloadHandler::OnResult(void* data, bool ioFailure)
{
    // Held through the search and the filling, so that the record can't leave the list or be read
    // half written by other holders of the mutex.
    DsMutexLock lock;
    HTTP_REQ_CONTEXT* record = FindRequestRecord(requestId);
    if (!record) {
        LogConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
        return;
    }
    const auto* result = static_cast<LeaderboardScoresDownloaded_t*>(data);
    if (ioFailure || !result || !record->data) {
        // A negative status makes ScoresDownloadResult send the event with status -1 and no
        // entries.
        record->httpStatus = -1;
        LogConsole->Output("Download leaderboard scores: IO Failure\n");
    } else {
        auto* scores = reinterpret_cast<SteamScoresBuffer*>(record->data);
        // Clears what an earlier use or a shorter result would leave, so unfilled entries and
        // details read as zero.
        std::memset(scores, 0, sizeof *scores);
        record->httpStatus = 1;
        // Keeps the loop inside the fixed arrays: 250 reported entries become 100, and a negative
        // count becomes 0.
        const int32_t count = result->entryCount < 0 ? 0 : std::min(result->entryCount, kMaxEntries);
        scores->leaderboard = result->leaderboard;
        CopyName(scores->name, BoardName(result->leaderboard).c_str());
        scores->count = count;
        LogConsole->Output("got scores for lb:%s %d entries\n", scores->name, count);
        for (int32_t i = 0; i < count; ++i) {
            Stats()->functions->GetDownloadedLeaderboardEntry(Stats(), result->entries, i, &scores->entries[i],
                                                              scores->blocks[i].details, kMaxDetails);
            // The entry carries the service's own detail count, which may not fit the block: 70
            // becomes 64 and -1 becomes 0. EntriesText trusts this count when it encodes the
            // block.
            scores->blocks[i].count = std::min(std::max(scores->entries[i].details, 0), kMaxDetails);
        }
    }
    // Comes last on both paths, since the finished mark tells the request list that the status and
    // scores are complete.
    record->status = ASYNC_FINISHED;
}

class CLeaderboardUploadHandler : public StorefrontCallResult {
public:
    CLeaderboardUploadHandler(int32_t post, int32_t value)
        : StorefrontCallResult(StorefrontService::UserStats), postId(post), score(value)
    {
    }
    void OnResult(void* data, bool ioFailure) override;
    int32_t postId;
    int32_t score;  // reported when the service gives no result
};

void CLeaderboardUploadHandler::OnResult(void* data, bool ioFailure)
{
    const auto* result = static_cast<LeaderboardScoreUploaded_t*>(data);
    // Without a result the score given at construction is reported and the board name stays empty,
    // so the event has the same keys in each case.
    const int32_t reported = result ? result->score : score;
    const std::string name = result ? BoardName(result->leaderboard) : "";
    bool success = false;
    bool updated = false;
    if (ioFailure || !result) {
        LogConsole->Output("IO Error uploading score %d to \"%s\"\n", reported, name.c_str());
    } else if (result->success) {
        // Both texts take the same two arguments in the same order; keep that when changing either
        // one.
        LogConsole->Output(result->scoreChanged ? "uploaded score %d to lb %s - score was updated\n"
                                                : "uploaded score %d to lb %s - score was not updated\n",
                           reported, name.c_str());
        success = true;
        updated = result->scoreChanged != 0;
    } else {
        LogConsole->Output("Failed to upload score %d to \"%s\"\n", reported, name.c_str());
    }
    // The leading 6 counts the groups of key, number and text, so it has to follow when a key is
    // added. A null text marks a numeric value. The post_id is the number Steam_UploadScore
    // returned, which lets the game match event and call.
    const int32_t map = DsMap_CreateFromTriples(6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0,
                                                name.c_str(), "success", success ? 1.0 : 0.0, nullptr, "updated",
                                                updated ? 1.0 : 0.0, nullptr, "post_id", double(postId), nullptr,
                                                "score", double(reported), nullptr);
    PostAsyncEvent(map, kSteamEvent);
}

// Sends a request that had to wait, now that its board has a handle. The post id or record id was
// already returned to the game when the request was queued, so it is passed on unchanged.
void SendRequest(const SteamLeaderboardRequest& request, uint64_t handle)
{
    const std::string name = BoardName(handle);
    if (request.isPost) {
        LogConsole->Output("Sending queued LB post: %s, %d \n", name.c_str(), request.score);
        Storefront_AwaitCall(new CLeaderboardUploadHandler(request.postId, request.score),
                             Stats()->functions->UploadLeaderboardScore(
                                 Stats(), handle, 1, request.score, request.details.data(),
                                 static_cast<int32_t>(request.details.size())));
    } else {
        LogConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name.c_str(), request.download->id,
                           request.type, request.start, request.end);
        Storefront_AwaitCall(new CLeaderboardDownloadHandler(request.download->id),
                             Stats()->functions->DownloadLeaderboardEntries(Stats(), handle, request.type,
                                                                            request.start, request.end));
    }
}

// Splits the queue into requests whose board is found and those still waiting, keeping the order
// within each part. With boards A found and B not, A's requests are sent and B's stay queued.
void FlushQueue()
{
    std::vector<SteamLeaderboardRequest> waiting;
    std::vector<SteamLeaderboardRequest> ready;
    for (SteamLeaderboardRequest& request : g_queue) {
        const SteamLeaderboardRecord* record = FindRecord(request.name);
        (record && record->found ? ready : waiting).push_back(std::move(request));
    }
    g_queue = std::move(waiting);
    // FindRecord can't return null here: a request reaches this list only if its record exists and
    // is found, and nothing in between removes records.
    for (const SteamLeaderboardRequest& request : ready) SendRequest(request, FindRecord(request.name)->handle);
}

// Takes the board's requests out of the queue once the board could not be found. Downloads are
// finished with status -1 so that their records don't stay open; uploads have no record to finish.
void DropRequests(const char* name)
{
    std::vector<SteamLeaderboardRequest> kept;
    for (SteamLeaderboardRequest& request : g_queue) {
        if (!SameName(request.name, name)) {
            kept.push_back(std::move(request));
        } else if (request.download) {
            DsMutexLock lock;
            FinishDownload(request.download, -1);
        }
    }
    g_queue = std::move(kept);
}

class CLeaderboardFindHandler : public StorefrontCallResult {
public:
    CLeaderboardFindHandler(const char* board, bool creating, int32_t sort, int32_t display)
        : StorefrontCallResult(StorefrontService::UserStats), create(creating), sortMethod(sort), displayType(display)
    {
        CopyName(name, board);
    }
    void OnResult(void* data, bool ioFailure) override;
    // Also called from OnResult for a retry. The same object is handed in again, so the name, sort
    // method and display type of the first attempt are kept.
    void Issue()
    {
        Storefront_AwaitCall(this, create ? Stats()->functions->FindOrCreateLeaderboard(Stats(), name, sortMethod,
                                                                                         displayType)
                                          : Stats()->functions->FindLeaderboard(Stats(), name));
    }
    char name[kNameSize];
    bool create;
    int32_t sortMethod;
    int32_t displayType;
};

// Ends in one of four ways: the record is gone and nothing happens, an I/O error repeats the call,
// a found board gets its handle and releases its waiting requests, or the board is given up
// together with them.
void CLeaderboardFindHandler::OnResult(void* data, bool ioFailure)
{
    SteamLeaderboardRecord* record = FindRecord(name);
    if (!record) {
        LogConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name);
        return;
    }
    const auto* result = static_cast<LeaderboardFindResult_t*>(data);
    // A call that failed at once is not retried: it would fail again at once.
    if (ioFailure && result) {
        LogConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name);
        Issue();
        return;
    }
    if (result && result->found) {
        LogConsole->Output("found leaderboard: %s\n", name);
        // The record must be marked found and given its handle before FlushQueue, which reads both
        // to decide what to send and where.
        record->found = true;
        record->handle = result->leaderboard;
        FlushQueue();
        return;
    }
    LogConsole->Output("Failed to find leaderboard \"%s\"\n", name);
    // The record goes too, so a later request for this name starts a new search instead of waiting
    // for an answer that has already come. The last record takes its place, as the order of the
    // list has no meaning.
    DropRequests(name);
    *record = g_leaderboards.back();
    g_leaderboards.pop_back();
}

// True with the handle when the board is found. False means that the caller must queue its
// request; the first call for an unknown name also starts the search, and later ones join it.
bool LookupLeaderboard(const char* name, uint64_t* handle)
{
    if (SteamLeaderboardRecord* record = FindRecord(name)) {
        if (!record->found) return false;
        *handle = record->handle;
        return true;
    }
    // The record has to exist before the call goes out, because the handler looks it up by name
    // and stops with an error when there is none.
    AppendRecord(name, false);
    (new CLeaderboardFindHandler(name, false, 0, 0))->Issue();
    return false;
}

void CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType)
{
    SteamLeaderboardRecord* record = FindRecord(name);
    // Nothing to do when the board is found or a create is already under way. A plain find in
    // progress does not count, since it would not create a missing board; the create is then sent
    // beside it on the same record.
    if (record && (record->found || record->findPending)) return;
    if (record)
        record->findPending = true;
    else
        AppendRecord(name, true);
    (new CLeaderboardFindHandler(name, true, sortMethod, displayType))->Issue();
}

int32_t ScoresDownloadResult(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap);

// Common path of the three download calls; type is 0 for a plain range, 1 for a range around the
// user and 2 for friends. Returns the record's id, which comes back as "id" in the event, or -1
// before any record is made.
double Download(const char* name, int32_t type, int32_t start, int32_t end)
{
    if (!Storefront_LoggedOn()) {
        LogConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    // Reserves room for the whole SteamScoresBuffer in the record and names ScoresDownloadResult
    // as the function that turns it into an event. The record belongs to the request list, so it
    // is not deleted here.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, sizeof(SteamScoresBuffer), ScoresDownloadResult, nullptr,
                                        nullptr, false);
    const int32_t id = record->id;
    uint64_t handle = 0;
    if (LookupLeaderboard(name, &handle)) {
        Storefront_AwaitCall(new CLeaderboardDownloadHandler(id),
                             Stats()->functions->DownloadLeaderboardEntries(Stats(), handle, type, start, end));
    } else {
        SteamLeaderboardRequest request;
        CopyName(request.name, name);
        request.type = type;
        request.start = start;
        request.end = end;
        request.download = record;
        // Goes in at the front to keep the queue newest first.
        g_queue.insert(g_queue.begin(), std::move(request));
    }
    return id;
}

// A persona name inside the JSON text: quotes and backslashes escaped.
void AppendEscaped(std::string& out, const char* text)
{
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
}

// Builds the JSON text of the "entries" key. A result without entries still gives a complete
// object with an empty array.
std::string EntriesText(const SteamScoresBuffer& scores)
{
    StorefrontFriends* friends = Storefront_Friends();
    std::string text = "{\n\"entries\": [\n";
    char number[96];
    for (int32_t i = 0; i < scores.count; ++i) {
        const LeaderboardEntry_t& entry = scores.entries[i];
        const char* persona = friends ? friends->functions->GetFriendPersonaName(friends, entry.steamId) : nullptr;
        text += "{ \"name\":\"";
        AppendEscaped(text, persona ? persona : "");
        // Begins with the quote that closes the persona name. Only the two integers pass through
        // the fixed buffer, and at 11 characters each at most they fit in 96 bytes; the name,
        // whose length is unknown, is appended directly.
        std::snprintf(number, sizeof number, "\" , \"score\":%d , \"rank\":%d", entry.score, entry.globalRank);
        text += number;
        const int32_t details = scores.blocks[i].count;
        if (details > 0) {
            // Encodes the integers as raw memory, 4 bytes each in the machine's byte order: 3
            // details are 12 bytes and give 16 characters. The returned text is ours to release
            // with QS_FREE.
            char* data = Base64_Encode(reinterpret_cast<const uint8_t*>(scores.blocks[i].details),
                                       static_cast<size_t>(details) * 4);
            text += ", \"data\":\"";
            text += data ? data : "";
            text += "\"";
            QS_FREE(data);
        }
        // JSON allows no comma after the last element, so only entries with a successor get one.
        text += i + 1 < scores.count ? " },\n" : " }\n";
    }
    text += "]}";
    return text;
}

int32_t ScoresDownloadResult(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap)
{
    // Covers I/O errors and requests dropped because their board was not found, both of which set
    // -1. The failure event has the same six keys, so the game can read them without testing for
    // each.
    const bool failed = record->httpStatus < 0 || !record->data;
    if (failed) {
        *outMap = DsMap_CreateFromTriples(6, "event_type", 0.0, "leaderboard_download", "id", double(record->id),
                                          nullptr, "status", -1.0, nullptr, "lb_name", 0.0, nullptr, "num_entries",
                                          0.0, nullptr, "entries", 0.0, nullptr);
        return kSteamEvent;
    }
    const auto* scores = reinterpret_cast<const SteamScoresBuffer*>(record->data);
    const std::string entries = EntriesText(*scores);
    *outMap = DsMap_CreateFromTriples(6, "event_type", 0.0, "leaderboard_download", "id", double(record->id),
                                      nullptr, "status", 0.0, nullptr, "lb_name", 0.0, scores->name, "num_entries",
                                      double(scores->count), nullptr, "entries", 0.0, entries.c_str());
    return kSteamEvent;
}

// Detail integers from a buffer: at most 256 bytes, the last integer padded
// with zero bytes.
std::vector<int32_t> DetailsFromBuffer(int32_t bufferIndex)
{
    std::vector<int32_t> details;
    // A negative index is the normal way to upload without details, so it is not logged, unlike an
    // index with no buffer behind it.
    if (bufferIndex < 0) return details;
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (!buffer) {
        LogConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        return details;
    }
    int32_t size = buffer->Size();
    if (size < 1) return details;
    if (size > kMaxDetailBytes) {
        LogConsole->Output("steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 "
                           "bytes\n",
                           size);
        size = kMaxDetailBytes;
    }
    // Zeroed first, because the copy into details below is rounded up to whole integers and reads
    // past the buffer's own bytes.
    uint8_t area[kMaxDetailBytes] = {};
    std::memcpy(area, buffer->Data(), static_cast<size_t>(size));
    // Rounds up to whole integers: 5 bytes give (5 + 3) / 4 = 2, with the last three bytes zero,
    // and 256 bytes give exactly the 64 allowed.
    details.resize(static_cast<size_t>((size + 3) / 4));
    std::memcpy(details.data(), area, details.size() * 4);
    return details;
}
}  // namespace

void Steam_UserStats_Init()
{
    g_callbacks = new UserStatCallbacks();
    // Registered before the stats are requested, so the answer finds its handler in place.
    Storefront_RegisterCallback(&g_callbacks->stored, kCallbackUserStatsStored);
    Storefront_RegisterCallback(&g_callbacks->achievement, kCallbackAchievementStored);
    Storefront_RegisterCallback(&g_callbacks->received, kCallbackUserStatsReceived);
    g_leaderboards.clear();
    g_leaderboards.reserve(64);
    // Cleared before the request below, so stats count as ready only after an answer to this
    // session's request.
    g_statsReady = false;
    g_storeRequested = false;
    if (Stats()) Stats()->functions->RequestCurrentStats(Stats());
}

void Steam_UserStats_Update()
{
    if (!g_statsReady || !g_storeRequested) return;
    LogConsole->Output("StoreStats called\n");
    // The request stays raised when the service refuses the store, so the next step tries again.
    // Several changes within one step lead to a single call.
    g_storeRequested = !Stats()->functions->StoreStats(Stats());
}

void Steam_UserStats_Shutdown()
{
    if (g_callbacks) {
        // The service must let go of the handlers before they are deleted, or it would call into
        // freed memory.
        Storefront_UnregisterCallback(&g_callbacks->stored);
        Storefront_UnregisterCallback(&g_callbacks->achievement);
        Storefront_UnregisterCallback(&g_callbacks->received);
        delete g_callbacks;
        g_callbacks = nullptr;
    }
    // Done before the lists are emptied, so no late result arrives for a board that is no longer
    // recorded.
    Storefront_DropWaitingCalls(StorefrontService::UserStats);
    g_leaderboards.clear();
    // Their download records stay on the request list, which frees them.
    g_queue.clear();
    g_statsReady = false;
    g_storeRequested = false;
    g_nextPostId = 1;
}

double Steam_GetAchievement(const char* name)
{
    bool achieved = false;
    // Gives 1 only when the stats are ready, the service knows the name and the achievement is
    // unlocked; a failed query looks the same as a locked one.
    return g_statsReady && Stats()->functions->GetAchievement(Stats(), name ? name : "", &achieved) && achieved ? 1
                                                                                                              : 0;
}

double Steam_GetStatFloat(const char* name)
{
    float value = 0;
    // The && binds tighter than the ?:, so value is used only when the stats are ready and the
    // query succeeded.
    return g_statsReady && Stats()->functions->GetStatFloat(Stats(), name ? name : "", &value) ? value : 0;
}

double Steam_GetStatInt(const char* name)
{
    int32_t value = 0;
    return g_statsReady && Stats()->functions->GetStatInt(Stats(), name ? name : "", &value) ? value : 0;
}

namespace {
// A change the service accepted is stored at the next step.
double Changed(bool accepted)
{
    if (!accepted) return 0;
    g_storeRequested = true;
    return 1;
}
}  // namespace

double Steam_SetAchievement(const char* name)
{
    // Before the stats are ready the && stops here: the service is not asked, no store is
    // requested and the answer is 0. The other setters work the same way.
    return g_statsReady && Changed(Stats()->functions->SetAchievement(Stats(), name ? name : ""));
}

double Steam_ClearAchievement(const char* name)
{
    return g_statsReady && Changed(Stats()->functions->ClearAchievement(Stats(), name ? name : ""));
}

double Steam_SetStatFloat(const char* name, double value)
{
    return g_statsReady &&
           Changed(Stats()->functions->SetStatFloat(Stats(), name ? name : "", static_cast<float>(value)));
}

double Steam_SetStatInt(const char* name, int32_t value)
{
    return g_statsReady && Changed(Stats()->functions->SetStatInt(Stats(), name ? name : "", value));
}

double Steam_SetStatAvgRate(const char* name, double count, double length)
{
    return g_statsReady && Changed(Stats()->functions->UpdateAvgRateStat(Stats(), name ? name : "",
                                                                         static_cast<float>(count), length));
}

double Steam_ResetAllStats(bool achievementsToo)
{
    if (!g_statsReady) return 0;
    // The service's answer is not looked at, so this gives 1 and requests a store whenever the
    // stats are ready.
    Stats()->functions->ResetAllStats(Stats(), achievementsToo);
    g_storeRequested = true;
    return 1;
}

double Steam_StatsReady()
{
    return g_statsReady ? 1 : 0;
}

double Steam_CreateLeaderboardCall(const char* name, int32_t sortMethod, int32_t displayType)
{
    if (!Storefront_LoggedOn()) {
        LogConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    // Gives 1 also when the board is already found or being created, in which case no new call is
    // made.
    CreateLeaderboard(name, sortMethod, displayType);
    return 1;
}

double Steam_DownloadScores(const char* name, int32_t start, int32_t end)
{
    return Download(name, 0, start, end);
}

double Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end)
{
    return Download(name, 1, start, end);
}

double Steam_DownloadFriendsScores(const char* name)
{
    // Takes no range from the game and passes 0 for both ends.
    return Download(name, 2, 0, 0);
}

// Details are copied out of the buffer now, so the game may change or delete it while the request
// waits for its board.
double Steam_UploadScore(const char* name, double score, int32_t bufferIndex, bool forceUpdate)
{
    if (!Storefront_LoggedOn()) {
        LogConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    std::vector<int32_t> details = DetailsFromBuffer(bufferIndex);
    const int32_t value = DoubleToInt32(score);
    // Taken only after the logon check, so a refused upload uses up no id. Sent and queued uploads
    // share the one counter, which keeps ids distinct until Shutdown sets it back to 1.
    const int32_t postId = g_nextPostId++;
    uint64_t handle = 0;
    if (LookupLeaderboard(name, &handle)) {
        Storefront_AwaitCall(new CLeaderboardUploadHandler(postId, value),
                             Stats()->functions->UploadLeaderboardScore(Stats(), handle, forceUpdate ? 2 : 1, value,
                                                                        details.data(),
                                                                        static_cast<int32_t>(details.size())));
    } else {
        SteamLeaderboardRequest request;
        CopyName(request.name, name);
        request.isPost = true;
        request.score = value;
        request.postId = postId;
        request.details = std::move(details);
        g_queue.insert(g_queue.begin(), std::move(request));
    }
    return postId;
}
