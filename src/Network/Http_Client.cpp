#include "Network/Http_Client.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Base/Thread.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Native.h"
#include "Host/Host_Http.h"
#include "Host/Host_SafeFile.h"
#include "Network/Network_Main.h"

bool HttpErrorLogging = false;

namespace {
// A reply's announced length reserves its block up front only up to this
// size; a larger announcement (which a server may make up) grows the block
// as the bytes arrive instead.
constexpr int64_t kUpFrontLimit = 16 * 1024 * 1024;
// The reply block's own bound (its size is a 32-bit count).
constexpr int64_t kMaxBlock = 0x7FFFFFFE;
std::atomic<int64_t> s_replyLimit{kHttpReplyLimit};

enum HttpKind { HTTP_GET, HTTP_POST, HTTP_REQUEST };

struct HttpRecord : HTTP_REQ_CONTEXT {
    HttpRecord(const char* url, HttpKind k, AsyncCompletion completion, AsyncCleanup cleanup, void* userData,
               HostSafeFile* sink = nullptr, const char* sinkPath = "")
        : HTTP_REQ_CONTEXT(url, 0, completion, cleanup, userData, false), kind(k),
          file(sink), filePath(sinkPath)
    {
    }
    ~HttpRecord() override
    {
        // Still open, the file was never finished (the request did not
        // start, or ended with the game): what it holds is no reply.
        Host_SafeFile_Abandon(file);
        QS_FREE(body);
        QS_FREE(method);
        QS_FREE(headerBlock);
    }

    HttpKind kind;
    // A reply that goes to a file is written to its temporary as it arrives,
    // not kept; the whole reply replaces the file when the request ends well.
    HostSafeFile* file;
    std::string filePath;
    // The body has a block of its own: the reply may begin while it is sent.
    uint8_t* body = nullptr;
    size_t bodyLength = 0;
    char* method = nullptr;
    char* headerBlock = nullptr;
    std::string error;  // written by the request thread; read after it ended
    std::atomic<bool> cancel{false};
    // Set by the request thread when the reply is announced or grows beyond
    // the limit; the request then ends as failed, with nothing received.
    std::atomic<bool> tooLarge{false};
};

struct RunningRequest {
    Thread* thread;
    HttpRecord* record;
};
RunningRequest s_running[kHttpMaxThreads];
int s_runningCount = 0;

char* CopyText(const char* text)
{
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(QS_ALLOC(n, false));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

bool Reserve(HttpRecord* record, int64_t size)
{
    if (size <= record->size) return true;
    void* block = record->data;
    if (!block) {
        block = QS_ALLOC(size_t(size), false);
        if (!block) return false;
    } else if (!MemoryManager::ReallocPtr(&block, size_t(size), __FILE__, __LINE__)) {
        return false;
    }
    record->data = static_cast<uint8_t*>(block);
    record->size = int32_t(size);
    return true;
}

void OnHeaders(void* user, int32_t status, const char* rawHeaders, int64_t contentLength)
{
    auto* record = static_cast<HttpRecord*>(user);
    record->httpStatus = status;
    Http_ParseResponseHeaders(record, rawHeaders);
    record->status = ASYNC_RECEIVING;
    if (contentLength < 0) return;
    if (contentLength > s_replyLimit || contentLength > kMaxBlock) {
        record->tooLarge = true;
        return;
    }
    record->contentLength = int32_t(contentLength);
    if (!record->file && contentLength + 1 <= kUpFrontLimit) Reserve(record, contentLength + 1);
}

bool OnBody(void* user, const void* bytes, size_t n)
{
    auto* record = static_cast<HttpRecord*>(user);
    const int64_t received = record->received;
    const int64_t need = received + int64_t(n);
    const int64_t limit = std::min<int64_t>(s_replyLimit, kMaxBlock);
    if (record->tooLarge || need > limit) {
        record->tooLarge = true;
        return false;
    }
    if (record->file) {
        if (!Host_SafeFile_Write(record->file, bytes, n)) return false;
        record->received = int32_t(need);
        return true;
    }
    if (need > record->size) {
        // Grows by half, as the reply buffer always has.
        int64_t grown = int64_t(record->size) * 3 / 2;
        if (grown < need) grown = need;
        if (grown > limit) grown = limit;
        if (!Reserve(record, grown)) return false;
    }
    std::memcpy(record->data + received, bytes, n);
    record->received = int32_t(need);
    return true;
}

bool OnCancelled(void* user)
{
    const auto* record = static_cast<HttpRecord*>(user);
    return record->cancel || record->tooLarge;
}

int RequestThread(Thread* thread)
{
    auto* record = static_cast<HttpRecord*>(thread->UserData());
    const char* method = "GET";
    const char* headers = nullptr;
    switch (record->kind) {
    case HTTP_GET:
        record->status = ASYNC_SENDING;
        break;
    case HTTP_POST:
        method = "POST";
        headers = "Content-Type: application/x-www-form-urlencoded\r\n";
        record->status = ASYNC_SENDING;
        break;
    case HTTP_REQUEST:
        method = record->method ? record->method : "GET";
        headers = record->headerBlock;
        if (std::strcmp(method, "POST") == 0) record->status = ASYNC_SENDING_POST;
        else if (std::strcmp(method, "GET") == 0) record->status = ASYNC_SENDING;
        break;
    }
    // Any type is accepted, except by a GET.
    const char* accept = std::strcmp(method, "GET") == 0 ? nullptr : "*/*";
    const HostHttpRequest request{record->url, method, headers, record->body, record->bodyLength, accept};
    const HostHttpReceiver receiver{record, OnHeaders, OnBody, OnCancelled};
    const bool ok = HostHttp_Perform(request, receiver, record->error);
    if (!record->tooLarge) return ok ? 0 : -1;
    record->error = "InternetReadFile: the reply is larger than the limit of " + std::to_string(s_replyLimit.load()) +
                    " bytes";
    return -1;
}

// True when the request is now running or was dropped; false when every
// thread is busy (the record waits on the list).
bool Http_StartThread(HttpRecord* record)
{
    if (s_runningCount >= kHttpMaxThreads) return false;
    // The reply block is taken as the request starts, so that requests
    // waiting for a thread hold none; without it the reply grows its own.
    if (!record->file) record->TakeBuffer(kHttpReplyBufferSize);
    auto* thread = new Thread;
    if (!thread->Start(RequestThread, record)) {
        LogConsole->Output("Create Http Thread: error %u\n", thread->LastError());
        delete thread;
        if (record->cleanup) record->cleanup(record);
        HttpReq_RemoveAndDelete(record);
        return true;
    }
    s_running[s_runningCount++] = RunningRequest{thread, record};
    return true;
}

AsyncStatus QueuedStatus(HttpKind kind)
{
    return kind == HTTP_POST ? ASYNC_QUEUED_POST : kind == HTTP_GET ? ASYNC_QUEUED_GET : ASYNC_QUEUED_REQUEST;
}

void Start(HttpRecord* record)
{
    if (!Http_StartThread(record)) record->status = QueuedStatus(record->kind);
}

// New records go to the head, so the last waiting one found is the oldest.
void StartQueued()
{
    HttpRecord* oldest = nullptr;
    {
        DsMutexLock lock;
        for (HTTP_REQ_CONTEXT* r = AsyncRequestHead; r; r = r->next) {
            const int32_t status = r->status;
            if (r->active && status >= ASYNC_QUEUED_POST && status <= ASYNC_QUEUED_REQUEST)
                oldest = static_cast<HttpRecord*>(r);
        }
    }
    if (!oldest) return;
    oldest->status = ASYNC_CREATED;
    Http_StartThread(oldest);
}

bool Ready()
{
    std::string error;
    if (HostHttp_Init(error)) return true;
    LogConsole->Output("%s\n", error.c_str());
    return false;
}

void CopyBody(HttpRecord* record, const void* body, size_t length)
{
    if (!body) return;
    record->body = static_cast<uint8_t*>(QS_ALLOC(length ? length : 1, false));
    if (!record->body) return;
    if (length) std::memcpy(record->body, body, length);
    record->bodyLength = length;
}
}  // namespace

bool Http_Get(const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* userData)
{
    if (!Ready()) return false;
    Start(new HttpRecord(url, HTTP_GET, completion, cleanup, userData));
    return true;
}

bool Http_GetToFile(const char* url, const char* path, AsyncCompletion completion, AsyncCleanup cleanup,
                    void* userData)
{
    if (!Ready()) return false;
    std::string reason;
    HostSafeFile* file = Host_SafeFile_Begin(path, reason);
    if (!file) {
        LogConsole->Output("HttpError:could not save '%s': %s\n", path ? path : "", reason.c_str());
        return false;
    }
    Start(new HttpRecord(url, HTTP_GET, completion, cleanup, userData, file, path));
    return true;
}

bool Http_FinishFile(HTTP_REQ_CONTEXT* record, std::string& reason)
{
    auto* r = static_cast<HttpRecord*>(record);
    if (!r->file || !r->error.empty() || r->tooLarge) {
        reason = r->error.empty() ? "the reply did not arrive whole" : r->error;
        return false;
    }
    const bool saved = Host_SafeFile_Commit(r->file, reason);
    r->file = nullptr;
    return saved;
}

bool Http_Failed(const HTTP_REQ_CONTEXT* record)
{
    return !static_cast<const HttpRecord*>(record)->error.empty();
}

char* Http_TakeReplyText(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<HttpRecord*>(record);
    int32_t received = r->received;
    if (!r->data || received < 0 || received > r->size) received = 0;
    if (!r->data || (received == r->size && !Reserve(r, int64_t(received) + 1))) return nullptr;
    char* text = reinterpret_cast<char*>(r->data);
    text[received] = '\0';
    r->data = nullptr;
    r->size = 0;
    return text;
}

bool Http_GetImage(const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* userData)
{
    HttpErrorLogging = true;
    return Http_Get(url, completion, cleanup, userData);
}

const uint8_t* Http_ImageReply(HTTP_REQ_CONTEXT* record, int32_t id, int32_t* outMap, int32_t* size)
{
    const char* url = record->url ? record->url : "";
    const int32_t httpStatus = record->httpStatus;
    int32_t received = record->received;
    // The reply is read only within the block that holds it.
    if (!record->data || received < 0 || received > record->size) received = 0;
    const char* const number = nullptr;  // a triple without text holds its real
    *outMap = DsMap_CreateFromTriples(4, "filename", 0.0, url, "id", double(id), number, "http_status",
                                      double(httpStatus), number, "status", received > 0 ? 0.0 : -1.0, number);
    *size = httpStatus == 200 ? received : 0;
    return *size > 0 ? record->data : nullptr;
}

void Http_FreeUserData(HTTP_REQ_CONTEXT* record)
{
    QS_FREE(record->userData);
    record->userData = nullptr;
}

bool Http_Post(const char* url, const char* body, AsyncCompletion completion, AsyncCleanup cleanup, void* userData)
{
    if (!Ready()) return false;
    auto* record = new HttpRecord(url, HTTP_POST, completion, cleanup, userData);
    CopyBody(record, body ? body : "", body ? std::strlen(body) : 0);
    Start(record);
    return true;
}

bool Http_Request(const char* url, const char* method, const char* headerBlock, const void* body,
                  int32_t bodyLength, AsyncCompletion completion, AsyncCleanup cleanup, void* userData)
{
    if (!Ready()) return false;
    auto* record = new HttpRecord(url, HTTP_REQUEST, completion, cleanup, userData);
    if (body) {
        const size_t length =
            bodyLength < 0 ? std::strlen(static_cast<const char*>(body)) : size_t(bodyLength);
        CopyBody(record, body, length);
    }
    record->method = CopyText(method);
    record->headerBlock = CopyText(headerBlock);
    Start(record);
    return true;
}

void Http_Process()
{
    for (int i = 0; i < s_runningCount; ++i) {
        RunningRequest& entry = s_running[i];
        if (entry.thread->Running()) continue;
        entry.thread->Join();
        delete entry.thread;
        HttpRecord* record = entry.record;
        if (record->tooLarge) {
            // What arrived of a reply cut at the limit is not handed over as
            // if it were whole: the record keeps no reply block at all.
            QS_FREE(record->data);
            record->data = nullptr;
            record->size = 0;
            record->received = 0;
        }
        if (!record->error.empty() && HttpErrorLogging) LogConsole->Output("HttpError:%s\n", record->error.c_str());
        record->status = ASYNC_FINISHED;
        // The entry moved into this place is looked at in the next frame.
        entry = s_running[--s_runningCount];
        if (s_runningCount >= kHttpMaxThreads - 1) StartQueued();
    }
}

void Http_Shutdown()
{
    for (int i = 0; i < s_runningCount; ++i) s_running[i].record->cancel = true;
    for (int i = 0; i < s_runningCount; ++i) {
        s_running[i].thread->Join();
        delete s_running[i].thread;
    }
    s_runningCount = 0;
    Async_FreeRequests();
    HttpErrorLogging = false;
}

int64_t Http_SetReplyLimit(int64_t bytes)
{
    return s_replyLimit.exchange(bytes > 0 ? bytes : kHttpReplyLimit);
}

int Http_RunningCount()
{
    return s_runningCount;
}
