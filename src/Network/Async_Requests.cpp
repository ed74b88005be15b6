/*
 * Keeps the list of asynchronous records and delivers their results. The constructor links a
 * record into the list; once its status is ASYNC_FINISHED, the walk unlinks it, asks its
 * completion routine for a map, fires the event, runs the clean-up and deletes it. Results that
 * are complete when posted take the same path through PostedResult, whose two routines hand over
 * and then release a map and a buffer. Maps are remembered as held handles, because game code may
 * destroy one during an event and reuse its slot.
 */
#include "Network/Async_Requests.h"

#include <cstring>
#include <new>
#include <string>

#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"

HTTP_REQ_CONTEXT* AsyncRequestHead = nullptr;

namespace {
std::atomic<int32_t> s_nextId{0};
// The first walk is number 1, so a new record, whose progressWalk is 0, still gets its progress
// event.
uint64_t s_walk = 0;

// What a posted result carries.
struct PostedResult {
    DsHeld map;
    int32_t subKind;
    BufferHeld buffer;  // id -1: none
};

int32_t PostedResult_Get(HTTP_REQ_CONTEXT*, void* userData, int32_t* outMap)
{
    const auto* posted = static_cast<PostedResult*>(userData);
    *outMap = posted->map.handle;
    return posted->subKind;
}

// Async_FreeRequests calls this with no completion or event before it, so the map has to be
// released here too.
void PostedResult_Cleanup(HTTP_REQ_CONTEXT* record)
{
    auto* posted = static_cast<PostedResult*>(record->userData);
    if (!posted) return;
    // The walk has usually destroyed the map already (or the game has, and
    // its slot may hold one of the game's since).
    DsMap_DestroyHeld(posted->map);
    Buffer_DeleteHeld(posted->buffer);
    delete posted;
    record->userData = nullptr;
}

HTTP_REQ_CONTEXT* Post(int32_t map, int32_t bufferIndex, int32_t subKind)
{
    auto* posted = new PostedResult{DsMap_Hold(map), subKind, Buffer_Hold(bufferIndex)};
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, PostedResult_Get, PostedResult_Cleanup, posted, true);
    // Set last: until then a walk on another thread passes over the record, and afterwards it may
    // deliver and delete it, so nothing here touches the record again.
    record->status = ASYNC_FINISHED;
    return record;
}

bool Unlink(HTTP_REQ_CONTEXT* record)
{
    for (HTTP_REQ_CONTEXT** link = &AsyncRequestHead; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return true;
        }
    }
    return false;
}

int32_t ProgressMap(HTTP_REQ_CONTEXT* record)
{
    const int32_t map = DsMap_Create();
    if (map < 0) return -1;
    DsMap_AddIntValue(map, "id", record->id);
    DsMap_AddIntValue(map, "status", 1);
    DsMap_AddStringValue(map, "url", record->url ? record->url : "");
    DsMap_AddIntValue(map, "contentLength", record->contentLength);
    DsMap_AddIntValue(map, "sizeDownloaded", record->received);
    return map;
}

// Delivers a finished record (already unlinked) and deletes it.
void Deliver(HTTP_REQ_CONTEXT* record, AsyncFireEvent fire)
{
    int32_t map = -1;
    const int32_t subKind = record->completion ? record->completion(record, record->userData, &map) : 0;
    // The event may destroy async_load and make a map of its own in that
    // slot: only the map the record handed over is the walk's to destroy.
    const DsHeld held = DsMap_Hold(map);
    if (subKind >= 60) fire(map, subKind);
    DsMap_DestroyHeld(held);
    // Only after the event, which may still use what the record holds, such as a posted buffer.
    if (record->cleanup) record->cleanup(record);
    delete record;
}
}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* urlText, int32_t bufferSize, AsyncCompletion completionRoutine,
                                   AsyncCleanup cleanupRoutine, void* user, bool append)
    : completion(completionRoutine), cleanup(cleanupRoutine), userData(user)
{
    // Posting from inside an event comes here while the walk holds the lock, so the same thread
    // must be able to take it twice.
    DsMutexLock lock;
    if (bufferSize > 0) TakeBuffer(bufferSize);
    if (append && AsyncRequestHead) {
        HTTP_REQ_CONTEXT* tail = AsyncRequestHead;
        while (tail->next) tail = tail->next;
        tail->next = this;
    } else {
        next = AsyncRequestHead;
        AsyncRequestHead = this;
    }
    if (urlText) url = DupString(urlText);
    id = AsyncId_Take();
    ownMap = DsMap_Hold(DsMap_Create());
}

bool HTTP_REQ_CONTEXT::TakeBuffer(int32_t bufferSize)
{
    if (data) return true;
    data = static_cast<uint8_t*>(QS_ALLOC(size_t(bufferSize), false));
    if (!data) return false;
    std::memset(data, 0xFF, size_t(bufferSize));
    size = bufferSize;
    return true;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    QS_FREE(data);
    QS_FREE(url);
    DsMap_DestroyHeld(ownMap);
}

int32_t AsyncId_Peek()
{
    return s_nextId.load();
}

int32_t AsyncId_Take()
{
    return s_nextId.fetch_add(1);
}

void HttpReq_RemoveAndDelete(HTTP_REQ_CONTEXT* record)
{
    if (!record) return;
    DsMutexLock lock;
    // The search compares pointers only, so a record already delivered is not read. The clean-up
    // routine is not called; a caller that needs it runs it first.
    if (Unlink(record)) delete record;
}

HTTP_REQ_CONTEXT* PostAsyncEvent(int32_t map, int32_t subKind)
{
    return Post(map, -1, subKind);
}

void PostAsyncEventWithBuffer(int32_t map, int32_t bufferIndex, int32_t subKind)
{
    Post(map, bufferIndex, subKind);
}

void Http_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* rawHeaders)
{
    if (!record || !rawHeaders) return;
    DsMutexLock lock;
    // The game may have destroyed the map since; the generation keeps a new map in the same slot
    // from being filled.
    DsMap* map = DsMapTable.GetHeld(record->ownMap.handle, record->ownMap.generation);
    if (!map) return;
    const char* at = rawHeaders;
    while (*at) {
        const size_t length = std::strcspn(at, "\r\n");
        const std::string line(at, length);
        at += length;
        at += std::strspn(at, "\r\n");
        // "HTTP/1.1 200 OK" has no colon and space and is skipped; "Server: a: b" gives the key
        // "Server" and the value "a: b".
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        ScriptValue key = ScriptValue_Undefined();
        ScriptValue value = ScriptValue_Undefined();
        ScriptValue_InitString(&key, line.substr(0, colon).c_str());
        ScriptValue_InitString(&value, line.substr(colon + 2).c_str());
        map->Add(&key, &value);
        ScriptValue_SetUndefined(&key);
        ScriptValue_SetUndefined(&value);
    }
}

void Async_ProcessRequestList(AsyncFireEvent fire)
{
    DsMutexLock lock;
    // The walk starts again from the head after each delivery; a record
    // passed earlier in this walk gets one progress event all the same.
    const uint64_t walk = ++s_walk;
    HTTP_REQ_CONTEXT* record = AsyncRequestHead;
    while (record) {
        if (!record->active) {
            record = record->next;
            continue;
        }
        if (record->perFrame) record->perFrame(record);
        // Read once, so both tests below judge the same value while a request thread changes it.
        const int32_t status = record->status;
        if (status == ASYNC_RECEIVING && record->completion && record->progressWalk != walk) {
            record->progressWalk = walk;
            const int32_t map = ProgressMap(record);
            const DsHeld held = DsMap_Hold(map);
            fire(map, 62);
            DsMap_DestroyHeld(held);
        } else if (status == ASYNC_FINISHED) {
            // Off the list first, so that HttpReq_RemoveAndDelete called during the event finds
            // nothing and cannot delete the record twice.
            Unlink(record);
            Deliver(record, fire);
            // The event may have added or deleted records, so no saved next pointer can be relied
            // on.
            record = AsyncRequestHead;
            continue;
        }
        record = record->next;
    }
}

void Async_FreeRequests()
{
    DsMutexLock lock;
    while (HTTP_REQ_CONTEXT* record = AsyncRequestHead) {
        // The head moves on before the routine runs and is read again each round, so records added
        // meanwhile are freed as well.
        AsyncRequestHead = record->next;
        if (record->cleanup) record->cleanup(record);
        delete record;
    }
}
