/*
 * Fixes, slot by slot, the function tables and records that the runner and the library read from
 * each other's memory. The way in runs from an entry point through SteamClient to the client's
 * table, whose two getters return untyped interface objects that the caller casts to the struct
 * matching the version string. Quick questions are answered by the return value or through out
 * pointers. Slow ones return a StorefrontCall, and their record arrives later at the Run function
 * of the handler registered for that call. Nothing here lets either side detect a mismatch, so
 * member order, types and version strings must change on both sides together.
 */
#pragma once
// The binary interface between the runner and the storefront service's
// library, which the runner loads at run time and never links against. Both
// sides build from this header (the tests' stand-in library does too), so it
// holds only fixed-width types and plain records.
//
// The library exports eleven C entry points (StorefrontEntryNames below).
// SteamClient hands out interface objects by version string; every interface
// object starts with a pointer to its table of functions, and each function
// takes the object itself first. Callbacks (by id) and call results (by the
// 64-bit call handle an asynchronous operation returns) reach handler objects
// during SteamAPI_RunCallbacks.
#include <cstdint>

using StorefrontCall = uint64_t;  // 0: the call failed at once
using StorefrontUserHandle = int32_t;
using StorefrontPipeHandle = int32_t;

// ---- Handlers -------------------------------------------------------------

struct StorefrontHandler;
// A table with a single hand-written slot does the work of a virtual method, so the two sides need
// not agree on how a compiler lays out C++ classes.
struct StorefrontHandlerFunctions {
    // record: the callback's or call result's record; ioFailure: the result
    // could not be fetched (the record then holds nothing to read).
    void (*Run)(StorefrontHandler* self, void* record, bool ioFailure, StorefrontCall call);
};
// The library works with the address of this struct, not with a copy, so a registered handler must
// neither move nor be freed until it is unregistered.
struct StorefrontHandler {
    // Stays the first member, because the library finds Run by reading a pointer at the very start
    // of the object.
    const StorefrontHandlerFunctions* functions;
    int32_t callbackId;  // set by the library when registered as a callback
    // Run gets only the handler, so this pointer is the way back from the plain record to the
    // runner's C++ object.
    void* owner;         // the runner's own object behind the handler
};

// ---- Entry points ---------------------------------------------------------

struct StorefrontClient;
using StorefrontWarningHook = void (*)(int32_t severity, const char* text);

extern "C" {
using SteamAPI_Init_t = bool (*)();
using SteamAPI_InitSafe_t = bool (*)();
using SteamClient_t = StorefrontClient* (*)();
using SteamAPI_RunCallbacks_t = void (*)();
using SteamAPI_Shutdown_t = void (*)();
using SteamAPI_GetHSteamUser_t = StorefrontUserHandle (*)();
using SteamAPI_GetHSteamPipe_t = StorefrontPipeHandle (*)();
using SteamAPI_RegisterCallback_t = void (*)(StorefrontHandler* handler, int32_t callbackId);
using SteamAPI_UnregisterCallback_t = void (*)(StorefrontHandler* handler);
using SteamAPI_RegisterCallResult_t = void (*)(StorefrontHandler* handler, StorefrontCall call);
using SteamAPI_UnregisterCallResult_t = void (*)(StorefrontHandler* handler, StorefrontCall call);
}

// Slots are found by position: a slot inserted or moved here shifts every later one, and calls
// would then land in the wrong function without any error.
struct StorefrontClientFunctions {
    // The returned pointer carries no type. The version string alone decides the cast:
    // "SteamUser018" goes with StorefrontUser, and casting it to another struct would call through
    // slots of the wrong table.
    void* (*GetInterface)(StorefrontClient* self, StorefrontUserHandle user, StorefrontPipeHandle pipe,
                          const char* version);
    // The utils interface belongs to the pipe, not to a user.
    void* (*GetUtilsInterface)(StorefrontClient* self, StorefrontPipeHandle pipe, const char* version);
    // The hook takes no context pointer, so whatever it needs to reach must be global.
    void (*SetWarningMessageHook)(StorefrontClient* self, StorefrontWarningHook hook);
};
struct StorefrontClient {
    const StorefrontClientFunctions* functions;
};

// ---- Interfaces -----------------------------------------------------------

struct StorefrontUser;
struct StorefrontUserFunctions {
    bool (*BLoggedOn)(StorefrontUser* self);
    // The id fills 64 bits; Steam_GetUserAccountId keeps the low 32 of them.
    uint64_t (*GetSteamID)(StorefrontUser* self);
};
struct StorefrontUser {
    const StorefrontUserFunctions* functions;
};

struct StorefrontFriends;
// The name functions return plain char pointers with no length and no release call.
// Storefront_Friends.cpp copies each text into a std::string at once and turns null into an empty
// text.
struct StorefrontFriendsFunctions {
    const char* (*GetPersonaName)(StorefrontFriends* self);
    // Meant to follow a RequestUserInformation call that returned false; after a true the name is
    // still on its way.
    const char* (*GetFriendPersonaName)(StorefrontFriends* self, uint64_t steamId);
    // True when the name is not known yet and a request went out.
    bool (*RequestUserInformation)(StorefrontFriends* self, uint64_t steamId, bool nameOnly);
    void (*ActivateGameOverlay)(StorefrontFriends* self, const char* dialog);
    void (*ActivateGameOverlayToUser)(StorefrontFriends* self, const char* dialog, uint64_t steamId);
    void (*ActivateGameOverlayToWebPage)(StorefrontFriends* self, const char* url);
    void (*ActivateGameOverlayToStore)(StorefrontFriends* self, uint32_t appId, int32_t flag);
};
struct StorefrontFriends {
    const StorefrontFriendsFunctions* functions;
};

struct StorefrontUtils;
struct StorefrontUtilsFunctions {
    uint32_t (*GetAppID)(StorefrontUtils* self);
    bool (*IsOverlayEnabled)(StorefrontUtils* self);
};
struct StorefrontUtils {
    const StorefrontUtilsFunctions* functions;
};

// With uint64_t aligned to 8 bytes, the three 32-bit members end at offset 20 and 4 bytes of
// padding put ugcHandle at 24, for 32 bytes in all. Both sides must be built with the same
// packing.
struct LeaderboardEntry_t {
    uint64_t steamId;
    int32_t globalRank;
    int32_t score;
    // This is only a count. The integers themselves are written to the separate details array of
    // GetDownloadedLeaderboardEntry, which holds no more than maxDetails.
    int32_t details;  // detail integers the entry carries
    uint64_t ugcHandle;
};

struct StorefrontUserStats;
// Stats and achievements go by name and answer at once with a bool. Leaderboards take several
// calls: a find call yields the leaderboard handle, a download with that handle yields an entries
// handle, and GetDownloadedLeaderboardEntry then reads the rows by index from 0 to entryCount - 1.
struct StorefrontUserStatsFunctions {
    bool (*RequestCurrentStats)(StorefrontUserStats* self);
    bool (*GetStatFloat)(StorefrontUserStats* self, const char* name, float* value);
    bool (*GetStatInt)(StorefrontUserStats* self, const char* name, int32_t* value);
    bool (*SetStatFloat)(StorefrontUserStats* self, const char* name, float value);
    bool (*SetStatInt)(StorefrontUserStats* self, const char* name, int32_t value);
    // Count and length go in separately, not as a finished rate. Swapping them still compiles,
    // since float and double convert to each other silently.
    bool (*UpdateAvgRateStat)(StorefrontUserStats* self, const char* name, float count, double length);
    bool (*GetAchievement)(StorefrontUserStats* self, const char* name, bool* achieved);
    bool (*SetAchievement)(StorefrontUserStats* self, const char* name);
    bool (*ClearAchievement)(StorefrontUserStats* self, const char* name);
    bool (*StoreStats)(StorefrontUserStats* self);
    bool (*ResetAllStats)(StorefrontUserStats* self, bool achievementsToo);
    StorefrontCall (*FindLeaderboard)(StorefrontUserStats* self, const char* name);
    StorefrontCall (*FindOrCreateLeaderboard)(StorefrontUserStats* self, const char* name, int32_t sortMethod,
                                              int32_t displayType);
    const char* (*GetLeaderboardName)(StorefrontUserStats* self, uint64_t leaderboard);
    StorefrontCall (*DownloadLeaderboardEntries)(StorefrontUserStats* self, uint64_t leaderboard, int32_t type,
                                                 int32_t start, int32_t end);
    // Takes the entries handle from LeaderboardScoresDownloaded_t, not the leaderboard handle;
    // both are uint64_t, so the compiler won't catch a mix-up.
    bool (*GetDownloadedLeaderboardEntry)(StorefrontUserStats* self, uint64_t entries, int32_t index,
                                          LeaderboardEntry_t* entry, int32_t* details, int32_t maxDetails);
    // method 1 keeps the best score, 2 forces the update.
    StorefrontCall (*UploadLeaderboardScore)(StorefrontUserStats* self, uint64_t leaderboard, int32_t method,
                                             int32_t score, const int32_t* details, int32_t detailCount);
};
struct StorefrontUserStats {
    const StorefrontUserStatsFunctions* functions;
};

struct StorefrontApps;
struct StorefrontAppsFunctions {
    const char* (*GetCurrentGameLanguage)(StorefrontApps* self);
    const char* (*GetAvailableGameLanguages)(StorefrontApps* self);
};
struct StorefrontApps {
    const StorefrontAppsFunctions* functions;
};

// A list of texts handed to the service (tags).
struct SteamParamStringArray_t {
    // Points to an array of count pointers. The struct owns neither the array nor the texts, so
    // the caller keeps both alive for the call.
    const char** strings;
    int32_t count;
};

struct StorefrontRemoteStorage;
struct StorefrontRemoteStorageFunctions {
    // Sizes are signed 32-bit here and in FileRead, so one call moves at most 2147483647 bytes.
    bool (*FileWrite)(StorefrontRemoteStorage* self, const char* name, const void* data, int32_t size);
    int32_t (*FileRead)(StorefrontRemoteStorage* self, const char* name, void* data, int32_t size);
    bool (*FileForget)(StorefrontRemoteStorage* self, const char* name);
    bool (*FileDelete)(StorefrontRemoteStorage* self, const char* name);
    StorefrontCall (*FileShare)(StorefrontRemoteStorage* self, const char* name);
    bool (*SetSyncPlatforms)(StorefrontRemoteStorage* self, const char* name, int32_t platforms);
    bool (*FileExists)(StorefrontRemoteStorage* self, const char* name);
    bool (*FilePersisted)(StorefrontRemoteStorage* self, const char* name);
    int32_t (*GetFileSize)(StorefrontRemoteStorage* self, const char* name);
    bool (*GetQuota)(StorefrontRemoteStorage* self, uint64_t* total, uint64_t* available);
    bool (*IsCloudEnabledForAccount)(StorefrontRemoteStorage* self);
    bool (*IsCloudEnabledForApp)(StorefrontRemoteStorage* self);
    StorefrontCall (*PublishWorkshopFile)(StorefrontRemoteStorage* self, const char* file, const char* preview,
                                          uint32_t appId, const char* title, const char* description,
                                          int32_t visibility, const SteamParamStringArray_t* tags, int32_t fileType);
    StorefrontCall (*UGCDownloadToLocation)(StorefrontRemoteStorage* self, uint64_t file, const char* path,
                                            uint32_t priority);
};
struct StorefrontRemoteStorage {
    const StorefrontRemoteStorageFunctions* functions;
};

struct StorefrontScreenshots;
struct StorefrontScreenshotsFunctions {
    // With hook true the library leaves the capture to the game and sends
    // kCallbackScreenshotRequested instead, so the handler should be registered as well.
    void (*HookScreenshots)(StorefrontScreenshots* self, bool hook);
    uint32_t (*AddScreenshotToLibrary)(StorefrontScreenshots* self, const char* path, const char* thumbnail,
                                       int32_t width, int32_t height);
};
struct StorefrontScreenshots {
    const StorefrontScreenshotsFunctions* functions;
};

// One workshop item as a query or a details request reports it.
struct SteamUGCDetails_t {
    uint64_t publishedFileId;
    int32_t result;
    int32_t fileType;
    uint32_t creatorAppId;
    uint32_t consumerAppId;
    // The texts lie inside the record, so it can be copied whole without following pointers, but
    // it is large: with 8-byte alignment it takes 9776 bytes. Title starts at offset 24 and
    // description ends at 8153, so 7 bytes of padding come before steamIdOwner.
    char title[129];
    char description[8000];
    uint64_t steamIdOwner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    bool banned;
    bool acceptedForUse;
    // Set when the item's tags did not all fit into the buffer below.
    bool tagsTruncated;
    char tags[1025];
    uint64_t file;
    uint64_t previewFile;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};

struct StorefrontUGC;
// Query handles, update handles and item ids are all uint64_t, so only care keeps them apart. A
// query is created, given its options, sent, read by index once its completion record has arrived,
// and then released.
struct StorefrontUGCFunctions {
    uint64_t (*CreateQueryUserUGCRequest)(StorefrontUGC* self, uint32_t accountId, int32_t listType,
                                          int32_t matchingType, int32_t sortOrder, uint32_t creatorAppId,
                                          uint32_t consumerAppId, uint32_t page);
    uint64_t (*CreateQueryAllUGCRequest)(StorefrontUGC* self, int32_t queryType, int32_t matchingType,
                                         uint32_t creatorAppId, uint32_t consumerAppId, uint32_t page);
    StorefrontCall (*SendQueryUGCRequest)(StorefrontUGC* self, uint64_t query);
    bool (*GetQueryUGCResult)(StorefrontUGC* self, uint64_t query, uint32_t index, SteamUGCDetails_t* details);
    // Ends the life of the query handle, so the results have to be read out before this call.
    bool (*ReleaseQueryUGCRequest)(StorefrontUGC* self, uint64_t query);
    bool (*AddRequiredTag)(StorefrontUGC* self, uint64_t query, const char* tag);
    bool (*AddExcludedTag)(StorefrontUGC* self, uint64_t query, const char* tag);
    bool (*SetReturnLongDescription)(StorefrontUGC* self, uint64_t query, bool flag);
    bool (*SetReturnTotalOnly)(StorefrontUGC* self, uint64_t query, bool flag);
    bool (*SetAllowCachedResponse)(StorefrontUGC* self, uint64_t query, uint32_t maxAgeSeconds);
    bool (*SetCloudFileNameFilter)(StorefrontUGC* self, uint64_t query, const char* name);
    bool (*SetMatchAnyTag)(StorefrontUGC* self, uint64_t query, bool flag);
    bool (*SetSearchText)(StorefrontUGC* self, uint64_t query, const char* text);
    bool (*SetRankedByTrendDays)(StorefrontUGC* self, uint64_t query, uint32_t days);
    StorefrontCall (*RequestUGCDetails)(StorefrontUGC* self, uint64_t item, uint32_t maxAgeSeconds);
    StorefrontCall (*CreateItem)(StorefrontUGC* self, uint32_t consumerAppId, int32_t fileType);
    // Opens an update and returns its handle. The SetItem functions and SubmitItemUpdate take that
    // handle, not the item id, and the changes are sent off only by the submit.
    uint64_t (*StartItemUpdate)(StorefrontUGC* self, uint32_t consumerAppId, uint64_t item);
    bool (*SetItemTitle)(StorefrontUGC* self, uint64_t update, const char* title);
    bool (*SetItemDescription)(StorefrontUGC* self, uint64_t update, const char* description);
    bool (*SetItemVisibility)(StorefrontUGC* self, uint64_t update, int32_t visibility);
    bool (*SetItemTags)(StorefrontUGC* self, uint64_t update, const SteamParamStringArray_t* tags);
    bool (*SetItemContent)(StorefrontUGC* self, uint64_t update, const char* folder);
    bool (*SetItemPreview)(StorefrontUGC* self, uint64_t update, const char* file);
    StorefrontCall (*SubmitItemUpdate)(StorefrontUGC* self, uint64_t update, const char* changeNote);
    int32_t (*GetItemUpdateProgress)(StorefrontUGC* self, uint64_t update, uint64_t* processed, uint64_t* total);
    StorefrontCall (*SubscribeItem)(StorefrontUGC* self, uint64_t item);
    StorefrontCall (*UnsubscribeItem)(StorefrontUGC* self, uint64_t item);
    uint32_t (*GetNumSubscribedItems)(StorefrontUGC* self);
    // maxItems counts array elements, not bytes; the return value says how many were filled in.
    uint32_t (*GetSubscribedItems)(StorefrontUGC* self, uint64_t* items, uint32_t maxItems);
    uint32_t (*GetItemState)(StorefrontUGC* self, uint64_t item);
    bool (*GetItemInstallInfo)(StorefrontUGC* self, uint64_t item, uint64_t* sizeOnDisk, char* folder,
                               uint32_t folderSize, uint32_t* timeStamp);
    bool (*GetItemDownloadInfo)(StorefrontUGC* self, uint64_t item, uint64_t* downloaded, uint64_t* total);
};
struct StorefrontUGC {
    const StorefrontUGCFunctions* functions;
};

// Version strings of the interfaces, in the order start-up asks for them.
enum StorefrontInterfaceSlot : int32_t {
    // The values start at 0 and serve as indexes into kStorefrontInterfaceVersions, so a new slot
    // must go in at the same position in both. For example, kInterfaceUGC is 13 and entry 13 is
    // "STEAMUGC_INTERFACE_VERSION007".
    kInterfaceUser,
    kInterfaceFriends,
    kInterfaceUtils,
    kInterfaceMatchmaking,
    kInterfaceMatchmakingServers,
    kInterfaceUserStats,
    kInterfaceApps,
    kInterfaceNetworking,
    kInterfaceRemoteStorage,
    kInterfaceScreenshots,
    kInterfaceHttp,
    kInterfaceUnifiedMessages,
    kInterfaceController,
    kInterfaceUGC,
    kInterfaceAppList,
    kInterfaceMusic,
    kInterfaceMusicRemote,
    kInterfaceHtmlSurface,
    kInterfaceInventory,
    kInterfaceVideo,
    // Must stay last: it is 20 because twenty slots precede it, and it sizes the version array. A
    // string too many fails to compile, but one too few leaves a null at the end.
    kInterfaceCount
};
// The number in a string stands for one particular table layout, so it may be raised only together
// with the matching Functions struct.
inline constexpr const char* kStorefrontInterfaceVersions[kInterfaceCount] = {
    "SteamUser018",
    "SteamFriends015",
    "SteamUtils007",
    "SteamMatchMaking009",
    "SteamMatchMakingServers002",
    "STEAMUSERSTATS_INTERFACE_VERSION011",
    "STEAMAPPS_INTERFACE_VERSION007",
    "SteamNetworking005",
    "STEAMREMOTESTORAGE_INTERFACE_VERSION013",
    "STEAMSCREENSHOTS_INTERFACE_VERSION002",
    "STEAMHTTP_INTERFACE_VERSION002",
    "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001",
    "SteamController003",
    "STEAMUGC_INTERFACE_VERSION007",
    "STEAMAPPLIST_INTERFACE_VERSION001",
    "STEAMMUSIC_INTERFACE_VERSION001",
    "STEAMMUSICREMOTE_INTERFACE_VERSION001",
    "STEAMHTMLSURFACE_INTERFACE_VERSION_003",
    "STEAMINVENTORY_INTERFACE_V001",
    "STEAMVIDEO_INTERFACE_V001",
};

// ---- Callback and call-result records ---------------------------------------

// Callbacks by id.
constexpr int32_t kCallbackOverlayActivated = 331;
// The id chosen at registration also settles the record type: 1101 brings UserStatsReceived_t,
// 1102 UserStatsStored_t and 1103 UserAchievementStored_t.
constexpr int32_t kCallbackUserStatsReceived = 1101;
constexpr int32_t kCallbackUserStatsStored = 1102;
constexpr int32_t kCallbackAchievementStored = 1103;
// Ids 1321 and 1322 bring records of the same shape, so only the id tells a subscription from its
// end.
constexpr int32_t kCallbackItemSubscribed = 1321;
constexpr int32_t kCallbackItemUnsubscribed = 1322;
constexpr int32_t kCallbackScreenshotRequested = 2302;
constexpr int32_t kCallbackItemInstalled = 3405;

struct GameOverlayActivated_t {
    uint8_t active;
};
struct UserStatsReceived_t {
    uint64_t gameId;
    int32_t result;
};
struct UserStatsStored_t {
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored_t {
    uint64_t gameId;
};
// Holds nothing to read, since the arrival itself is the message; ScreenshotCallbacks ignores the
// record for that reason.
struct ScreenshotRequested_t {
    uint8_t unused;
};
struct RemoteStoragePublishedFileSubscribed_t {
    uint64_t publishedFileId;
    uint32_t appId;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    uint64_t publishedFileId;
    uint32_t appId;
};
// Here appId comes first and the item id sits at offset 8, the reverse of the two subscription
// records above, so a cast to the wrong one would mix up the two ids.
struct ItemInstalled_t {
    uint32_t appId;
    uint64_t publishedFileId;
};

// Call results, delivered to the handler registered with the call's handle.
struct LeaderboardFindResult_t {
    uint64_t leaderboard;
    // Test this before using leaderboard, which means something only when a board was found.
    uint8_t found;
};
struct LeaderboardScoresDownloaded_t {
    uint64_t leaderboard;
    uint64_t entries;
    int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {
    uint8_t success;
    uint64_t leaderboard;
    int32_t score;
    // Separate from success: an upload with method 1 that does not beat the stored score can
    // succeed and still change nothing.
    uint8_t scoreChanged;
};
struct RemoteStorageFileShareResult_t {
    int32_t result;
    uint64_t file;
};
struct RemoteStoragePublishFileResult_t {
    int32_t result;
    uint64_t publishedFileId;
    uint8_t legalAgreementRequired;
};
struct CreateItemResult_t {
    int32_t result;
    uint64_t publishedFileId;
    uint8_t legalAgreementRequired;
};
struct SubmitItemUpdateResult_t {
    int32_t result;
    uint8_t legalAgreementRequired;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    int32_t result;
    uint64_t publishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    int32_t result;
    uint64_t publishedFileId;
};
struct SteamUGCRequestUGCDetailsResult_t {
    SteamUGCDetails_t details;
    uint8_t cachedData;
};
struct SteamUGCQueryCompleted_t {
    uint64_t query;
    int32_t result;
    // Counts the items in this page, and so bounds the index for GetQueryUGCResult; the total
    // below can be far larger.
    uint32_t numResultsReturned;
    uint32_t totalMatchingResults;
    uint8_t cachedData;
};
struct RemoteStorageDownloadUGCResult_t {
    int32_t result;
    uint64_t file;
    uint32_t appId;
    int32_t sizeInBytes;
    char fileName[260];
    uint64_t steamIdOwner;
};
