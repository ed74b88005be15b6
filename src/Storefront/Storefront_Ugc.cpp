/*
 * Runs the Workshop side of the service for the game. A request takes a fresh async id, gives a
 * new handler to Storefront_AwaitCall and returns the id; when the result comes, the handler packs
 * it into a map with that id and posts it as an async event. Three long-lived callback handlers
 * post the notices about subscribed, unsubscribed and installed items. Folders of installed items
 * are admitted to the write whitelist at start-up, on installation and when the game asks for
 * install info. Calls through Ugc() need a service that is running or starting.
 */
#include "Storefront/Storefront_Ugc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "Base/Console.h"
#include "DataStructure/DS_Native.h"
#include "Host/Host_SafeFile.h"
#include "IO/FileWhitelist.h"
#include "IO/LoadSave.h"
#include "Network/Async_Requests.h"
#include "Storefront/Storefront_Main.h"

namespace {
// All maps posted here go out under this one event number; their "event_type" entry tells them
// apart.
constexpr int32_t kSteamEvent = 69;
// Single bits of the value GetItemState returns, tested with &. A state of 12 is 4 + 8: installed,
// with an update needed.
constexpr uint32_t kStateLegacy = 2;
constexpr uint32_t kStateInstalled = 4;
constexpr uint32_t kStateNeedsUpdate = 8;
constexpr uint32_t kStateDownloading = 16;
constexpr uint32_t kStateDownloadPending = 32;
// Room for a download's full path, its terminator included.
constexpr int kDownloadPathSize = 2048;

// Asks anew each time instead of keeping the pointer, so nothing stale outlives the library. The
// result is null without a service, and callers other than Steam_UGC_Init use it untested.
StorefrontUGC* Ugc()
{
    return Storefront_UGC();
}

// Null becomes an empty text, since std::string cannot be built from null and the library is given
// real text.
const char* Name(const char* text)
{
    return text ? text : "";
}

// Turns a flag into the number the game's maps hold; any set bit gives 1, not the bit's own value.
double Bit(uint32_t state, uint32_t bit)
{
    return (state & bit) ? 1 : 0;
}

// The folder to admit: a legacy item names its file.
void AdmitFolder(const std::string& installed, uint32_t state)
{
    std::string folder = installed;
    // "/ws/12/level.dat" becomes "/ws/12". A legacy name without a slash leaves an empty folder,
    // which the next test turns away.
    if (state & kStateLegacy) folder = folder.substr(0, folder.find_last_of('/') == std::string::npos
                                                            ? 0
                                                            : folder.find_last_of('/'));
    // An empty prefix is not admitted. The match test keeps the list from growing, because the
    // same folder comes here at start-up, on installation and on each install-info request.
    if (folder.empty() || FileWhitelist_MatchPrefix(&FileWhitelist_Write, folder.c_str())) return;
    LogConsole->Output("Adding Workshop Item to whitelist: %s\n", folder.c_str());
    FileWhitelist_Add(&FileWhitelist_Write, folder.c_str(), 1);
}

void PostItemEvent(const char* eventType, uint64_t item)
{
    // The first argument counts the triples that follow; a triple is a key, a number and a text,
    // with the unused one left 0 or null.
    const int32_t map = DsMap_CreateFromTriples(1, "event_type", 0.0, eventType);
    // Ids are 64 bits wide, and a double holds whole numbers exactly only up to 2^53, so they go
    // in as integers; the cast to signed keeps the bits.
    DsMap_AddInt64Value(map, "published_file_id", static_cast<int64_t>(item));
    PostAsyncEvent(map, kSteamEvent);
}

// The service's notices about items of this app.
class ItemNotice : public StorefrontHandlerObject {
public:
    // One class serves three kinds of notice, and the record does not say which it is, so the kind
    // is remembered here.
    explicit ItemNotice(int32_t kind) : callbackId(kind) {}
    void OnResult(void* record, bool) override
    {
        if (!record) return;
        // Notices about items of other apps are dropped in the branches below by comparing with
        // this id.
        const uint32_t appId = Storefront_ServiceAppId();
        if (callbackId == kCallbackItemSubscribed) {
            const auto* notice = static_cast<RemoteStoragePublishedFileSubscribed_t*>(record);
            if (notice->appId != appId) return;
            LogConsole->Output("Steam UGC - an item was subscribed (%ld)\n", long(notice->publishedFileId));
            PostItemEvent("ugc_item_subscribed", notice->publishedFileId);
        } else if (callbackId == kCallbackItemUnsubscribed) {
            const auto* notice = static_cast<RemoteStoragePublishedFileUnsubscribed_t*>(record);
            if (notice->appId != appId) return;
            LogConsole->Output("Steam UGC - an item was unsubscribed (%ld)\n", long(notice->publishedFileId));
            PostItemEvent("ugc_item_unsubscribed", notice->publishedFileId);
        } else {
            // Any kind but the two above is read as ItemInstalled_t, so a new kind of notice needs
            // its own branch before this one.
            const auto* notice = static_cast<ItemInstalled_t*>(record);
            if (notice->appId != appId) return;
            LogConsole->Output("SteamUGC - an item was installed (%x)\n", unsigned(notice->publishedFileId));
            // Done before the event is posted, so the folder is already admitted when the game
            // reacts to it.
            Steam_AddItemFolderToWhitelist(notice->publishedFileId);
            PostItemEvent("ugc_item_installed", notice->publishedFileId);
        }
    }
    // Must equal the id given to Storefront_RegisterCallback, since it decides how the record is
    // cast.
    int32_t callbackId;
};

// Keeps the three handlers in one allocation, at fixed addresses for as long as the library knows
// them.
struct CUGCCallbacks {
    ItemNotice subscribed{kCallbackItemSubscribed};
    ItemNotice unsubscribed{kCallbackItemUnsubscribed};
    ItemNotice installed{kCallbackItemInstalled};
};
// Owned here; set by Steam_UGC_Init and null again after Steam_UGC_Shutdown.
CUGCCallbacks* g_callbacks = nullptr;

// Shared by the single-item request and the query, so an item has the same keys in both. Ids and
// file handles go in as 64-bit integers, counts, times and flags as reals.
void FillDetails(int32_t map, const SteamUGCDetails_t& d)
{
    DsMap_AddInt64Value(map, "published_file_id", static_cast<int64_t>(d.publishedFileId));
    DsMap_AddRealValue(map, "result", d.result);
    DsMap_AddRealValue(map, "file_type", d.fileType);
    DsMap_AddRealValue(map, "creator_app_id", d.creatorAppId);
    DsMap_AddRealValue(map, "consumer_app_id", d.consumerAppId);
    DsMap_AddStringValue(map, "title", d.title);
    DsMap_AddStringValue(map, "description", d.description);
    DsMap_AddInt64Value(map, "steam_id_owner", static_cast<int64_t>(d.steamIdOwner));
    DsMap_AddRealValue(map, "time_created", d.timeCreated);
    DsMap_AddRealValue(map, "time_updated", d.timeUpdated);
    DsMap_AddRealValue(map, "time_added_to_user_list", d.timeAddedToUserList);
    DsMap_AddRealValue(map, "visibility", d.visibility);
    DsMap_AddRealValue(map, "banned", d.banned ? 1 : 0);
    DsMap_AddRealValue(map, "accepted_for_use", d.acceptedForUse ? 1 : 0);
    DsMap_AddRealValue(map, "tags_truncated", d.tagsTruncated ? 1 : 0);
    DsMap_AddStringValue(map, "tags", d.tags);
    DsMap_AddInt64Value(map, "handle_file", static_cast<int64_t>(d.file));
    DsMap_AddInt64Value(map, "handle_preview_file", static_cast<int64_t>(d.previewFile));
    DsMap_AddStringValue(map, "filename", d.fileName);
    DsMap_AddRealValue(map, "file_size", d.fileSize);
    DsMap_AddRealValue(map, "preview_file_size", d.previewFileSize);
    DsMap_AddStringValue(map, "url", d.url);
    DsMap_AddRealValue(map, "votes_up", d.votesUp);
    DsMap_AddRealValue(map, "votes_down", d.votesDown);
    DsMap_AddRealValue(map, "score", d.score);
    DsMap_AddRealValue(map, "num_children", d.numChildren);
    // The low 32 bits of a Steam id are the account number: 0x0110000100000005 gives 5.
    DsMap_AddRealValue(map, "account_id_owner", static_cast<int32_t>(static_cast<uint32_t>(d.steamIdOwner)));
}

// A call's result as a map beginning with its id, event type and result
// ("result" 0 when the service reports an I/O failure).
class UgcCallResult : public StorefrontCallResult {
public:
    // The service tag lets Steam_UGC_Shutdown drop this handler if its result never comes.
    UgcCallResult(const char* type, int32_t request)
        : StorefrontCallResult(StorefrontService::UGC), eventType(type), id(request)
    {
    }
    // Does the part common to all results and leaves the rest to Fill. The map is not destroyed
    // here; it goes on with the event.
    void OnResult(void* record, bool ioFailure) override
    {
        const int32_t map =
            DsMap_CreateFromTriples(2, "id", double(id), nullptr, "event_type", 0.0, eventType);
        // Even if the library passes a record along with the failure, Fill sees null, so the
        // classes below test one thing only.
        Fill(map, ioFailure ? nullptr : record);
        PostAsyncEvent(map, kSteamEvent);
    }
    // record is null after an I/O failure.
    virtual void Fill(int32_t map, void* record) = 0;
    // The pointer is kept, not the text, so it must outlive the handler; the callers pass string
    // literals.
    const char* eventType;
    // The number the starting function returned to the game, by which it matches the event to its
    // request.
    int32_t id;
};

class CCreateItemResultHandler : public UgcCallResult {
public:
    using UgcCallResult::UgcCallResult;
    // After a failure the same keys are still added, with zeros, so the game can read them without
    // testing that they exist.
    void Fill(int32_t map, void* record) override
    {
        const auto* r = static_cast<CreateItemResult_t*>(record);
        DsMap_AddRealValue(map, "result", r ? r->result : 0);
        DsMap_AddRealValue(map, "legal_agreement_required", r && r->legalAgreementRequired ? 1 : 0);
        DsMap_AddInt64Value(map, "published_file_id", r ? static_cast<int64_t>(r->publishedFileId) : 0);
    }
};

// Reports no item id, so the game has to match the event to its item by the async id.
class CSubmitItemUpdateResultHandler : public UgcCallResult {
public:
    using UgcCallResult::UgcCallResult;
    void Fill(int32_t map, void* record) override
    {
        const auto* r = static_cast<SubmitItemUpdateResult_t*>(record);
        DsMap_AddRealValue(map, "result", r ? r->result : 0);
        DsMap_AddRealValue(map, "legal_agreement_required", r && r->legalAgreementRequired ? 1 : 0);
    }
};

// Subscribing and unsubscribing report the same fields.
template <typename Record>
class SubscriptionResultHandler : public UgcCallResult {
public:
    // The item asked for is kept because a failed call brings no record to read it from.
    SubscriptionResultHandler(const char* type, int32_t request, uint64_t target)
        : UgcCallResult(type, request), item(target)
    {
    }
    void Fill(int32_t map, void* record) override
    {
        const auto* r = static_cast<Record*>(record);
        DsMap_AddRealValue(map, "result", r ? r->result : 0);
        // The service's own id when there is a record, otherwise the one asked for: a failed
        // request for item 77 still reports 77.
        DsMap_AddInt64Value(map, "published_file_id", static_cast<int64_t>(r ? r->publishedFileId : item));
    }
    uint64_t item;
};
using CSubscribeItemResultHandler = SubscriptionResultHandler<RemoteStorageSubscribePublishedFileResult_t>;
using CUnsubscribeItemResultHandler = SubscriptionResultHandler<RemoteStorageUnsubscribePublishedFileResult_t>;

class CRequestUGCDetailsResultHandler : public UgcCallResult {
public:
    using UgcCallResult::UgcCallResult;
    void Fill(int32_t map, void* record) override
    {
        const auto* r = static_cast<SteamUGCRequestUGCDetailsResult_t*>(record);
        // This record has no result of its own at the top level; the outcome lies inside the
        // details.
        const double result = r ? r->details.result : 0;
        DsMap_AddRealValue(map, "result", result);
        DsMap_AddRealValue(map, "cached_data", r && r->cachedData ? 1 : 0);
        // A null r gives result 0, so r is not null here. With any other result the map ends
        // without the item's details.
        if (result == 1) FillDetails(map, r->details);
    }
};

class CQueryUGCResultHandler : public UgcCallResult {
public:
    // The query handle has to live as long as the handler, which reads the results through it and
    // then releases it.
    CQueryUGCResultHandler(const char* type, int32_t request, uint64_t handle)
        : UgcCallResult(type, request), query(handle)
    {
    }
    void Fill(int32_t map, void* record) override
    {
        const auto* r = static_cast<SteamUGCQueryCompleted_t*>(record);
        const double result = r ? r->result : 0;
        DsMap_AddRealValue(map, "result", result);
        DsMap_AddRealValue(map, "num_results", r ? r->numResultsReturned : 0);
        DsMap_AddRealValue(map, "total_matching", r ? r->totalMatchingResults : 0);
        DsMap_AddInt64Value(map, "ugc_query_handle", static_cast<int64_t>(query));
        DsMap_AddRealValue(map, "cached_data", r && r->cachedData ? 1 : 0);
        // Without results there is no "results_list" key at all, so the game should look at
        // "num_results" first. As above, result 1 implies a record.
        if (result == 1 && r->numResultsReturned > 0) {
            const int32_t list = DsList_Create();
            // The list is attached by its id before it is filled; the items added below still land
            // in it.
            DsMap_AddListValue(map, "results_list", list);
            for (uint32_t i = 0; i < r->numResultsReturned; ++i) {
                // Declared inside the loop and zeroed, so nothing of the previous item can carry
                // over.
                SteamUGCDetails_t details{};
                // An entry that cannot be read is left out, so the list may be shorter than
                // "num_results": 50 returned with one unreadable makes 49 maps.
                if (!Ugc()->functions->GetQueryUGCResult(Ugc(), query, i, &details)) continue;
                const int32_t item = DsMap_Create();
                FillDetails(item, details);
                DsList_AddMapValue(list, item);
            }
        }
        // Comes last because GetQueryUGCResult reads from the query. It also runs after a failure,
        // so the handle is spent once this event has been posted.
        Ugc()->functions->ReleaseQueryUGCRequest(Ugc(), query);
    }
    uint64_t query;
};

class CUGCDownloadResultHandler : public UgcCallResult {
public:
    // Holds both names of the target: dest as the game wrote it, reported back to it, and the full
    // path on disk, empty when the name was refused.
    CUGCDownloadResultHandler(const char* type, int32_t request, uint64_t handle, const char* destination,
                              std::string fullPath)
        : UgcCallResult(type, request), file(handle), dest(destination), path(std::move(fullPath))
    {
    }
    void Fill(int32_t map, void* record) override
    {
        // The library wrote the file meanwhile: the game's view of its
        // folder is read from the disk again.
        if (!path.empty()) Host_SafeFile_SettleToWrite(path.c_str());
        const auto* r = static_cast<RemoteStorageDownloadUGCResult_t*>(record);
        DsMap_AddRealValue(map, "result", r ? r->result : 0);
        // The length is bounded by the array, so a name that fills it without a terminator is not
        // read past its end.
        const std::string original = r ? std::string(r->fileName, ::strnlen(r->fileName, sizeof r->fileName)) : "";
        DsMap_AddStringValue(map, "original_filename", original.c_str());
        DsMap_AddStringValue(map, "dest_filename", dest.c_str());
        // With no record the handle the game asked for is reported, so the entry is filled either
        // way.
        DsMap_AddInt64Value(map, "ugc_handle", static_cast<int64_t>(r ? r->file : file));
    }
    uint64_t file;
    std::string dest;
    std::string path;
};

}  // namespace

void Steam_UGC_Init()
{
    // Created and registered before the interface is tested; Steam_UGC_Shutdown goes by this
    // pointer and undoes the registration even if the code below returns early.
    g_callbacks = new CUGCCallbacks();
    Storefront_RegisterCallback(&g_callbacks->subscribed, kCallbackItemSubscribed);
    Storefront_RegisterCallback(&g_callbacks->unsubscribed, kCallbackItemUnsubscribed);
    Storefront_RegisterCallback(&g_callbacks->installed, kCallbackItemInstalled);
    if (Storefront_LoggedOn()) {
        StorefrontUser* user = Storefront_User();
        LogConsole->Output("Logged in steam user id %ld\n", long(user->functions->GetSteamID(user)));
    }
    if (!Ugc()) {
        LogConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = Ugc()->functions->GetNumSubscribedItems(Ugc());
    LogConsole->Output("Found %d subscribed items\n", int(count));
    if (count == 0) return;
    std::vector<uint64_t> items(count);
    // Gives the number of ids really written, which may differ from count if the subscriptions
    // changed in between; the loop therefore stops at the smaller of the two.
    const uint32_t got = Ugc()->functions->GetSubscribedItems(Ugc(), items.data(), count);
    for (uint32_t i = 0; i < got && i < count; ++i) Steam_AddItemFolderToWhitelist(items[i]);
}

// Unregistering comes before the delete because the library holds the handlers' addresses. The
// library must still be bound, so Steam_Shutdown calls this before it shuts the API down.
void Steam_UGC_Shutdown()
{
    if (g_callbacks) {
        Storefront_UnregisterCallback(&g_callbacks->subscribed);
        Storefront_UnregisterCallback(&g_callbacks->unsubscribed);
        Storefront_UnregisterCallback(&g_callbacks->installed);
        delete g_callbacks;
        g_callbacks = nullptr;
    }
    // Requests still open end here without an event to the game.
    Storefront_DropWaitingCalls(StorefrontService::UGC);
}

void Steam_AddItemFolderToWhitelist(uint64_t item)
{
    const uint32_t state = Ugc()->functions->GetItemState(Ugc(), item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    // An item with no install info, such as one subscribed but not yet downloaded, adds nothing;
    // the installed notice brings it here again later.
    if (!Ugc()->functions->GetItemInstallInfo(Ugc(), item, &size, folder, sizeof folder, &stamp)) return;
    // Ends the text even if the folder's name filled the whole buffer.
    folder[sizeof folder - 1] = '\0';
    AdmitFolder(folder, state);
}

double Steam_CreateItem(uint32_t consumerAppId, int32_t fileType)
{
    // Taken before the call is made: if the library answers with call 0, Storefront_AwaitCall
    // posts the failure event before this function returns, and that event must already carry the
    // id.
    const int32_t id = AsyncId_Take();
    Storefront_AwaitCall(new CCreateItemResultHandler("ugc_create_item", id),
                         Ugc()->functions->CreateItem(Ugc(), consumerAppId, fileType));
    return id;
}

// Sends off what the Steam_SetItem functions gathered under this update handle, so it comes after
// them. A null change note is sent as an empty text.
double Steam_SubmitItemUpdate(uint64_t update, const char* changeNote)
{
    const int32_t id = AsyncId_Take();
    Storefront_AwaitCall(new CSubmitItemUpdateResultHandler("ugc_update_item", id),
                         Ugc()->functions->SubmitItemUpdate(Ugc(), update, Name(changeNote)));
    return id;
}

double Steam_SubscribeItem(uint64_t item)
{
    const int32_t id = AsyncId_Take();
    // The item goes in twice: to the library as the request and to the handler for the report of a
    // failure.
    Storefront_AwaitCall(new CSubscribeItemResultHandler("ugc_subscribe_item", id, item),
                         Ugc()->functions->SubscribeItem(Ugc(), item));
    return id;
}

double Steam_UnsubscribeItem(uint64_t item)
{
    const int32_t id = AsyncId_Take();
    Storefront_AwaitCall(new CUnsubscribeItemResultHandler("ugc_unsubscribe_item", id, item),
                         Ugc()->functions->UnsubscribeItem(Ugc(), item));
    return id;
}

// An answer the library already holds may serve if it is no older than maxAgeSeconds;
// "cached_data" in the event tells whether it did.
double Steam_RequestItemDetails(uint64_t item, uint32_t maxAgeSeconds)
{
    const int32_t id = AsyncId_Take();
    Storefront_AwaitCall(new CRequestUGCDetailsResultHandler("ugc_item_details", id),
                         Ugc()->functions->RequestUGCDetails(Ugc(), item, maxAgeSeconds));
    return id;
}

// Options must be set before this. The handler takes the query over and releases it with the
// result, so the handle must not be used again after the event.
double Steam_SendQuery(uint64_t query)
{
    const int32_t id = AsyncId_Take();
    Storefront_AwaitCall(new CQueryUGCResultHandler("ugc_query", id, query),
                         Ugc()->functions->SendQueryUGCRequest(Ugc(), query));
    return id;
}

double Steam_DownloadUGC(uint64_t file, const char* destination)
{
    // The destination is a name of the save area, taken as every saved
    // file's name is: one that leads out of it is refused (and logged), and
    // the library is not asked.
    char path[kDownloadPathSize];
    // A refused destination leaves path empty, which the test below relies on.
    LoadSave_MakeSavePath(path, sizeof path, destination);
    const int32_t id = AsyncId_Take();
    // Built before the test so that both outcomes share it; the empty path then tells Fill that
    // there is no file to settle.
    auto* handler = new CUGCDownloadResultHandler("ugc_download", id, file, Name(destination), path);
    if (!path[0]) {
        // The game still hears of its request: it failed at once.
        Storefront_AwaitCall(handler, 0);
        return id;
    }
    // The library writes the file itself: the game's own changes to that
    // name land before it, not over it.
    Host_SafeFile_SettleToWrite(path);
    // The download belongs to the remote storage interface, not the UGC one, yet the handler is
    // tagged UGC and is dropped with this service.
    StorefrontRemoteStorage* storage = Storefront_RemoteStorage();
    Storefront_AwaitCall(handler, storage->functions->UGCDownloadToLocation(storage, file, path, 0));
    return id;
}

uint64_t Steam_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page)
{
    // The query wants the account number, the low 32 bits of the Steam id. Without a user
    // interface it is 0.
    const auto account = static_cast<uint32_t>(static_cast<uint64_t>(
        Storefront_User() ? Storefront_User()->functions->GetSteamID(Storefront_User()) : 0));
    // The 0 is the creator app id; only the consumer app is narrowed, to the running game.
    return Steam_CreateQueryUserEx(listType, matchingType, sortOrder, page, account, 0, Storefront_ServiceAppId());
}

uint64_t Steam_CreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page,
                                 uint32_t accountId, uint32_t creatorAppId, uint32_t consumerAppId)
{
    // The library takes the arguments in another order than this function: the account comes first
    // and the page last. All are plain integers, so the compiler would not notice a swap.
    return Ugc()->functions->CreateQueryUserUGCRequest(Ugc(), accountId, listType, matchingType, sortOrder,
                                                       creatorAppId, consumerAppId, page);
}

uint64_t Steam_CreateQueryAll(int32_t queryType, int32_t matchingType, uint32_t page)
{
    return Steam_CreateQueryAllEx(queryType, matchingType, page, 0, Storefront_ServiceAppId());
}

uint64_t Steam_CreateQueryAllEx(int32_t queryType, int32_t matchingType, uint32_t page, uint32_t creatorAppId,
                                uint32_t consumerAppId)
{
    // Here too the page moves behind the two app ids.
    return Ugc()->functions->CreateQueryAllUGCRequest(Ugc(), queryType, matchingType, creatorAppId, consumerAppId,
                                                      page);
}

// Serves for all options: an option reads either text or number and ignores the other. It has to
// come between creating the query and Steam_SendQuery.
double Steam_SetQueryOption(UgcQueryOption option, uint64_t query, const char* text, int32_t number)
{
    const StorefrontUGCFunctions& f = *Ugc()->functions;
    const char* t = Name(text);
    // Stays false for a value without a case, so an unknown option answers 0 and calls nothing.
    bool ok = false;
    switch (option) {
    case UgcQueryOption::RequiredTag: ok = f.AddRequiredTag(Ugc(), query, t); break;
    case UgcQueryOption::ExcludedTag: ok = f.AddExcludedTag(Ugc(), query, t); break;
    case UgcQueryOption::ReturnLongDescription: ok = f.SetReturnLongDescription(Ugc(), query, number != 0); break;
    case UgcQueryOption::ReturnTotalOnly: ok = f.SetReturnTotalOnly(Ugc(), query, number != 0); break;
    // The number is taken as unsigned, so a negative one wraps: -1 becomes 4294967295 seconds.
    case UgcQueryOption::AllowCachedResponse:
        ok = f.SetAllowCachedResponse(Ugc(), query, static_cast<uint32_t>(number));
        break;
    case UgcQueryOption::CloudFileNameFilter: ok = f.SetCloudFileNameFilter(Ugc(), query, t); break;
    case UgcQueryOption::MatchAnyTag: ok = f.SetMatchAnyTag(Ugc(), query, number != 0); break;
    case UgcQueryOption::SearchText: ok = f.SetSearchText(Ugc(), query, t); break;
    case UgcQueryOption::RankedByTrendDays:
        ok = f.SetRankedByTrendDays(Ugc(), query, static_cast<uint32_t>(number));
        break;
    }
    return ok ? 1 : 0;
}

// The handle returned is what the Steam_SetItem functions and Steam_GetItemUpdateProgress expect;
// nothing changes on the service until Steam_SubmitItemUpdate.
uint64_t Steam_StartItemUpdate(uint32_t consumerAppId, uint64_t item)
{
    return Ugc()->functions->StartItemUpdate(Ugc(), consumerAppId, item);
}

double Steam_SetItemTitle(uint64_t update, const char* title)
{
    // 1 means the library accepted the value for this update, not that it has been published.
    return Ugc()->functions->SetItemTitle(Ugc(), update, Name(title)) ? 1 : 0;
}

double Steam_SetItemDescription(uint64_t update, const char* description)
{
    return Ugc()->functions->SetItemDescription(Ugc(), update, Name(description)) ? 1 : 0;
}

double Steam_SetItemVisibility(uint64_t update, int32_t visibility)
{
    return Ugc()->functions->SetItemVisibility(Ugc(), update, visibility) ? 1 : 0;
}

double Steam_SetItemTags(uint64_t update, const std::vector<const char*>& tags)
{
    // Gives the library's struct a pointer array it can take from a const argument. Only the
    // pointers are copied, so the caller's texts must last until the call returns.
    std::vector<const char*> texts = tags;
    const SteamParamStringArray_t array{texts.data(), static_cast<int32_t>(texts.size())};
    return Ugc()->functions->SetItemTags(Ugc(), update, &array) ? 1 : 0;
}

double Steam_SetItemContent(uint64_t update, const char* folder)
{
    char path[1024];
    LoadSave_FindSavePath(path, sizeof path, folder);
    // The save area wins over the game's bundle; the bundle is tried when the first path is empty
    // or is no directory.
    if (!path[0] || !DirectoryExists(path)) LoadSave_MakeBundlePath(path, sizeof path, folder);
    // Tested again because path may now hold the bundle's answer. Only a real directory goes to
    // the library.
    if (!path[0] || !DirectoryExists(path)) {
        LogConsole->Output("ERROR:failed to find content directory %s\n", Name(folder));
        return 0;
    }
    LogConsole->Output("Found content directory: %s\n", path);
    // The library reads the folder: every save of the game is in it first.
    Host_SafeFile_Flush();
    const bool ok = Ugc()->functions->SetItemContent(Ugc(), update, path);
    LogConsole->Output("SetItemContent result=%d\n", ok ? 1 : 0);
    // The upload has not run at this point; the answer only says that the folder was accepted for
    // the update.
    return ok ? 1 : 0;
}

double Steam_SetItemPreview(uint64_t update, const char* file)
{
    char path[1024];
    // Stays empty for a null name and for a file found in neither place, and the test below turns
    // both into an error.
    path[0] = '\0';
    if (file && LoadSave_SaveFileExists(file))
        LoadSave_FindSavePath(path, sizeof path, file);
    else if (file && LoadSave_BundleFileExists(file))
        LoadSave_MakeBundlePath(path, sizeof path, file);
    if (!path[0]) {
        LogConsole->Output("ERROR:failed to find preview file %s\n", Name(file));
        return 0;
    }
    LogConsole->Output("found preview file: %s\n", path);
    // One file is read, so settling that one is enough, where Steam_SetItemContent flushes
    // everything.
    Host_SafeFile_Settle(path);
    const bool ok = Ugc()->functions->SetItemPreview(Ugc(), update, path);
    LogConsole->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

double Steam_GetItemInstallInfo(uint64_t item, int32_t map)
{
    // Read for the legacy bit, which decides both the "legacy_item" entry and how AdmitFolder
    // treats the folder.
    const uint32_t state = Ugc()->functions->GetItemState(Ugc(), item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[512] = {};
    const bool ok = Ugc()->functions->GetItemInstallInfo(Ugc(), item, &size, folder, sizeof folder, &stamp);
    folder[sizeof folder - 1] = '\0';
    // A negative map asks for the answer alone. Otherwise the map is cleared even on failure, so
    // entries from an earlier item cannot be taken for this one.
    if (map >= 0) {
        DsMap_Clear(map);
        if (ok) {
            DsMap_AddRealValue(map, "size_on_disk", static_cast<double>(size));
            DsMap_AddRealValue(map, "legacy_item", Bit(state, kStateLegacy));
            DsMap_AddStringValue(map, "folder", folder);
        }
    }
    // Independent of the map: asking about an installed item admits its folder either way.
    if (ok) AdmitFolder(folder, state);
    return ok ? 1 : 0;
}

double Steam_GetItemUpdateInfo(uint64_t item, int32_t map)
{
    uint64_t downloaded = 0;
    uint64_t total = 0;
    const bool ok = Ugc()->functions->GetItemDownloadInfo(Ugc(), item, &downloaded, &total);
    const uint32_t state = Ugc()->functions->GetItemState(Ugc(), item);
    if (map >= 0) {
        DsMap_Clear(map);
        // On failure the map stays empty, although the state bits were read.
        if (ok) {
            // A state of 24 is 8 + 16, so "needs_update" and "is_downloading" are 1 and the other
            // three flags 0.
            DsMap_AddRealValue(map, "needs_update", Bit(state, kStateNeedsUpdate));
            DsMap_AddRealValue(map, "is_downloading", Bit(state, kStateDownloading));
            DsMap_AddRealValue(map, "bytes_downloaded", static_cast<double>(downloaded));
            DsMap_AddRealValue(map, "bytes_total", static_cast<double>(total));
            DsMap_AddRealValue(map, "is_legacy", Bit(state, kStateLegacy));
            DsMap_AddRealValue(map, "is_download_pending", Bit(state, kStateDownloadPending));
            DsMap_AddRealValue(map, "is_installed", Bit(state, kStateInstalled));
        }
    }
    return ok ? 1 : 0;
}

double Steam_GetItemUpdateProgress(uint64_t update, int32_t map)
{
    // The status code is the index, so the order of the names must follow the library's codes.
    static const char* const kStatus[] = {"Invalid",           "PreparingConfig",      "PreparingContent",
                                          "UploadingContent",  "UploadingPreviewFile", "CommittingChanges"};
    uint64_t processed = 0;
    uint64_t total = 0;
    const int32_t code = Ugc()->functions->GetItemUpdateProgress(Ugc(), update, &processed, &total);
    if (map >= 0) {
        DsMap_Clear(map);
        DsMap_AddRealValue(map, "status_code", code);
        // The six names cover 0 to 5: code 3 gives "UploadingContent", while 6 or a negative code
        // gives "unknown" instead of reading outside the array.
        DsMap_AddStringValue(map, "status_string", code >= 0 && code <= 5 ? kStatus[code] : "unknown");
        DsMap_AddRealValue(map, "bytes_processed", static_cast<double>(processed));
        DsMap_AddRealValue(map, "bytes_total", static_cast<double>(total));
    }
    // Answers 1 whatever the code was; the game has to read "status_code" to learn that an update
    // handle is not valid.
    return 1;
}

double Steam_NumSubscribedItems()
{
    return Ugc()->functions->GetNumSubscribedItems(Ugc());
}

double Steam_GetSubscribedItems(int32_t list)
{
    const uint32_t count = Ugc()->functions->GetNumSubscribedItems(Ugc());
    if (list < 0) return 0;
    // Cleared before the count is tested, so with no subscriptions the game gets an empty list and
    // not the old one.
    DsList_Clear(list);
    if (count == 0) return 0;
    std::vector<uint64_t> items(count);
    // Capped at count, the size of items, so the loop cannot run past the vector even if the
    // library reports more.
    const uint32_t got = std::min(Ugc()->functions->GetSubscribedItems(Ugc(), items.data(), count), count);
    for (uint32_t i = 0; i < got; ++i) DsList_AddInt64Value(list, static_cast<int64_t>(items[i]));
    // The number of ids added to the list, which can be less than Steam_NumSubscribedItems gave.
    return got;
}
