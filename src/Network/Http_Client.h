#pragma once
// The HTTP client: each request runs on a thread of its own, at most 8 at a
// time; later ones wait on the request list and start oldest first as
// threads end. Replies are read into the record's data block and delivered
// through the request list (Async_Requests.h) by the completion routine the
// caller passes. Main thread only.
#include <cstdint>
#include <string>

#include "Network/Async_Requests.h"

constexpr int kHttpMaxThreads = 8;
// The reply block a request takes when it starts (not while it waits for a thread).
constexpr int32_t kHttpReplyBufferSize = 0x20000;

// The largest reply a request takes, 256 MiB unless set otherwise: a reply
// that announces a larger Content-Length, or whose body grows past it, ends
// the request as failed (status -1, nothing received) with the error line
// "InternetReadFile: the reply is larger than the limit of N bytes".
constexpr int64_t kHttpReplyLimit = int64_t{256} * 1024 * 1024;
// Sets the limit for requests that start receiving from now on (0 or less:
// the default); returns the previous one.
int64_t Http_SetReplyLimit(int64_t bytes);

// Set by every HTTP built-in; the error line of a failed request is logged
// only while it is set.
extern bool HttpErrorLogging;

// Start a request; false (and no record) when the HTTP library cannot be
// used. The record's id is the one AsyncId_Peek gave before the call. A
// request whose thread cannot start is dropped: its cleanup runs, its
// completion never does.
bool Http_Get(const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* userData);
// A GET whose reply body is written, as it arrives, to a temporary that
// replaces the file at path when its completion finishes it (Http_FinishFile,
// Host_SafeFile.h); it is not kept in the record, and received counts the
// bytes written. False, with no record, when no temporary can be made
// (logged). A request that fails, cannot start, or is dropped before its
// completion leaves the file as it was.
bool Http_GetToFile(const char* url, const char* path, AsyncCompletion completion, AsyncCleanup cleanup,
                    void* userData);
// A finished file request's whole reply replaces its file. False, with the
// reason, when the request failed or the file cannot be finished; the file
// is then as it was.
bool Http_FinishFile(HTTP_REQ_CONTEXT* record, std::string& reason);
// A finished request of this client that failed (its error line is set):
// no reply, or a refused or cut one.
bool Http_Failed(const HTTP_REQ_CONTEXT* record);
// The reply of a finished request as text, taken from the record without a
// copy (the record keeps no reply afterwards): a memory-manager block ending
// in a terminator, which the caller frees. Null when the record has no reply
// block.
char* Http_TakeReplyText(HTTP_REQ_CONTEXT* record);
// Images that sprites and backgrounds load from URLs: a GET with the error
// line on, as for the HTTP built-ins.
bool Http_GetImage(const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* userData);
// The reply of an image download as its event shows it: the map ("filename",
// "id", "http_status", "status") into *outMap; the bytes to decode with their
// count in *size, or null when the reply is no 200 with a body.
const uint8_t* Http_ImageReply(HTTP_REQ_CONTEXT* record, int32_t id, int32_t* outMap, int32_t* size);
// The cleanup of a download whose user data is one block of the memory manager.
void Http_FreeUserData(HTTP_REQ_CONTEXT* record);
bool Http_Post(const char* url, const char* body, AsyncCompletion completion, AsyncCleanup cleanup, void* userData);
// bodyLength -1: the body is text of its own length; a null body sends none.
bool Http_Request(const char* url, const char* method, const char* headerBlock, const void* body,
                  int32_t bodyLength, AsyncCompletion completion, AsyncCleanup cleanup, void* userData);

// Every frame, before the request list is walked: finished request threads
// are joined and their records marked finished; a full table frees a place
// and starts the oldest waiting request. (Declared in Network_Main.h.)
void Http_Process();
// Game end: asks running requests to stop, waits for their threads and
// frees every record on the request list.
void Http_Shutdown();
// Threads running now.
int Http_RunningCount();
