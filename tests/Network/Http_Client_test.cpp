/*
 * Runs HTTP requests end to end through the built-in functions. A call returns a request id, a
 * request thread talks to the test server, and a later frame raises the final event for that id.
 * The checks look at that event, at the requests the server saw, and at the record while it is
 * still in the request list. Servers that hold back a reply until Release let a test look at a
 * request halfway without guessing at timing.
 */
#include "Network/Http_Client.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>

#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Base/MemoryManager.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/MathFunctionFixture.h"
#include "Host/Host_Http.h"
#include "Host/Host_Thread.h"
#include "IO/LoadSave.h"
#include "Function/Function_Http.h"
#include "support/AsyncEvents.h"
#include "support/HttpTestServer.h"
#include "support/OwnDeadline.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;
using Fields = std::map<std::string, std::string>;

namespace {
// The HTTP built-ins against a server on 127.0.0.1, frames run by hand: each
// frame collects finished request threads and walks the request list.
struct HttpClientTest : MathFunctions {
    // Holds the save area in its "save/" folder, so a script path such as "f.txt" ends up at
    // "save/f.txt" below it.
    TempFolder root;
    // The console in place before the test. TearDown must put it back because log is destroyed
    // with the fixture.
    tagIConsole* savedLog = nullptr;
    RecordingConsole log;

    void SetUp() override
    {
        MathFunctions::SetUp();
        InitHttpFunctions();
        asyncevents::Events.clear();
        Runner_SetSavePrefix((root / "save/").c_str());
        savedLog = LogConsole;
        LogConsole = &log;
    }
    void TearDown() override
    {
        // Requests are shut down first, while the console and the save prefix they may still use
        // are the test's own.
        Http_Shutdown();
        LogConsole = savedLog;
        Runner_SetSavePrefix("");
        asyncevents::Events.clear();
        MathFunctions::TearDown();
    }

    static void Frame()
    {
        // Threads are collected before the walk, so a request found complete here can have its
        // event in the same frame.
        Http_Process();
        Async_ProcessRequestList(asyncevents::Fire);
    }
    // Frames until the condition holds, for a minute of the process's own time at most.
    template <typename F>
    static bool RunUntil(F done)
    {
        OwnDeadline deadline(60);
        // The condition is tested before the first frame, so one that already holds runs no frame
        // and delivers nothing.
        while (!done()) {
            if (deadline.Passed()) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Finds the first event of a request that is not a progress event, which is one with status
    // "1". The pointer leads into Events, where later frames add more, so it is for use before the
    // next frame.
    static const AsyncEventRecord* Result(double id)
    {
        for (const auto& e : asyncevents::Events) {
            const auto status = e.fields.find("status");
            if (e.fields.at("id") == std::to_string(int(id)) && status != e.fields.end() && status->second != "1")
                return &e;
        }
        return nullptr;
    }
    // The final event of a request (not a progress event).
    static AsyncEventRecord Finish(double id)
    {
        // A missed deadline is noted without ending the test. The empty record returned then makes
        // a later fields.at throw, which fails the test instead of reading through a null pointer.
        EXPECT_TRUE(RunUntil([&] { return Result(id) != nullptr; })) << "no result for request " << id;
        const AsyncEventRecord* e = Result(id);
        return e ? *e : AsyncEventRecord{};
    }
    // Null means that the request has left the list, because it was delivered or dropped. The
    // record belongs to the list, so a pointer kept across a frame may dangle.
    static HTTP_REQ_CONTEXT* Record(double id)
    {
        for (HTTP_REQ_CONTEXT* r = AsyncRequestHead; r; r = r->next)
            if (r->id == int32_t(id)) return r;
        return nullptr;
    }
};

HttpTestResponse Text(const std::string& body, int status = 200)
{
    HttpTestResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// A completion routine that notes the reply block's size, for the growth tests.
struct Observed {
    int32_t size = 0;
    int32_t received = 0;
    // Static because the completion routine is a plain function and can capture nothing.
    bool done = false;
} s_observed;
// The reply block goes away with the record, so its size has to be noted here, during completion.
int32_t Observe(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap)
{
    s_observed = Observed{record->size, record->received, true};
    *outMap = -1;
    // Below 60, so no event is raised; a test using this routine waits for done, not for Finish.
    return 0;
}
}  // namespace

TEST_F(HttpClientTest, GetDeliversTheReplyWithItsStatusHeadersAndUrl)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse r = Text("hello");
        r.headers = {"X-Test: yes", "X-Twice: 1", "X-Twice: 2"};
        return r;
    });
    const std::string url = server.Url("/a?b=1");
    // Peeking takes no id, so this is the one the next request will get.
    const int32_t next = AsyncId_Peek();
    const double id = Num("http_get", {S(url.c_str())});
    EXPECT_EQ(id, next);
    const AsyncEventRecord e = Finish(id);
    EXPECT_EQ(e.subKind, 62);
    // The value of response_headers is not known beforehand, so it is taken from the event itself.
    // The comparison still proves that there are no further fields, and the headers are checked
    // through e.headers below.
    EXPECT_EQ(e.fields, (Fields{{"id", std::to_string(next)}, {"url", url}, {"result", "hello"}, {"status", "0"},
                                {"http_status", "200"}, {"response_headers", e.fields.at("response_headers")}}));
    EXPECT_EQ(e.headers.at("X-Test"), "yes");
    EXPECT_EQ(e.headers.at("X-Twice"), "1");
    EXPECT_EQ(e.headers.at("Content-Length"), "5");
    EXPECT_EQ(AsyncRequestHead, nullptr) << "the record is gone after its event";

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/a?b=1");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Quillstep HTTP");
}

TEST_F(HttpClientTest, PostAndRequestSendTheirMethodsHeadersAndBodies)
{
    HttpTestServer server([](const HttpTestRequest& request) { return Text("echo:" + request.body); });
    const double post = Num("http_post_string", {S(server.Url("/form").c_str()), S("a=1&b=2")});
    EXPECT_EQ(Finish(post).fields.at("result"), "echo:a=1&b=2");

    // One map serves both the PUT and the DELETE and is destroyed after both have finished.
    const int32_t headers = DsMap_Create();
    DsMap_AddStringValue(headers, "X-Key", "value");
    DsMap_AddStringValue(headers, "Content-Type", "text/plain");
    const double put = Num("http_request", {S(server.Url("/item").c_str()), S("PUT"), R(headers), S("payload")});
    EXPECT_EQ(Finish(put).fields.at("result"), "echo:payload");
    const double del = Num("http_request", {S(server.Url("/item").c_str()), S("DELETE"), R(headers), S("")});
    Finish(del);
    DsMap_Destroy(headers);

    // Each request was finished before the next was made, which fixes the order of this list.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].Header("X-Key"), "value");
    EXPECT_EQ(requests[1].Header("Content-Type"), "text/plain");
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[2].body, "");
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndTheFinalResponseIsDelivered)
{
    HttpTestServer server([](const HttpTestRequest& request) {
        // The first hop has a body and a header of its own, so anything of it that leaked into the
        // result would show.
        if (request.target == "/old") {
            HttpTestResponse r = Text("see elsewhere", 302);
            r.headers = {"Location: /new", "X-Hop: first"};
            return r;
        }
        HttpTestResponse r = Text("moved here");
        r.headers = {"X-Final: yes"};
        return r;
    });
    const AsyncEventRecord e = Finish(Num("http_get", {S(server.Url("/old").c_str())}));
    EXPECT_EQ(e.fields.at("result"), "moved here");
    EXPECT_EQ(e.fields.at("http_status"), "200");
    // The header map starts afresh with the final response instead of gathering headers over the
    // hops.
    EXPECT_EQ(e.headers.count("X-Hop"), 0u);
    EXPECT_EQ(e.headers.at("X-Final"), "yes");
    EXPECT_EQ(e.fields.at("url"), server.Url("/old")) << "the url asked for";
}

TEST_F(HttpClientTest, ErrorStatusesEmptyRepliesAndRefusedConnections)
{
    HttpTestServer server([](const HttpTestRequest& request) {
        return request.target == "/empty" ? Text("", 404) : Text("nope", 404);
    });
    AsyncEventRecord e = Finish(Num("http_get", {S(server.Url("/gone").c_str())}));
    EXPECT_EQ(e.fields.at("http_status"), "404");
    EXPECT_EQ(e.fields.at("status"), "0") << "bytes arrived";
    EXPECT_EQ(e.fields.at("result"), "nope");
    e = Finish(Num("http_get", {S(server.Url("/empty").c_str())}));
    // Status tells whether reply bytes arrived, not whether the server was content: a 404 with a
    // body gives 0, the same 404 without one gives -1.
    EXPECT_EQ(e.fields.at("status"), "-1");
    EXPECT_EQ(e.fields.at("http_status"), "404");
    // An error status is an ordinary reply, so neither 404 writes to the log. The refused
    // connection below does.
    EXPECT_EQ(log.text, "");

    const std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/";
    e = Finish(Num("http_get", {S(refused.c_str())}));
    EXPECT_EQ(e.fields.at("status"), "-1");
    EXPECT_EQ(e.fields.at("http_status"), "200") << "failed before any status arrived";
    EXPECT_EQ(e.fields.at("result"), "");
    EXPECT_THAT(log.text, HasSubstr("HttpError:HttpSendRequest: "));
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAddressesAreAsked)
{
    for (const char* url : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "127.0.0.1/", ""}) {
        EXPECT_EQ(Num("http_get", {S(url)}), -1) << url;
        EXPECT_EQ(Num("http_post_string", {S(url), S("x")}), -1) << url;
        EXPECT_EQ(Num("http_get_file", {S(url), S("f.txt")}), -1) << url;
        EXPECT_EQ(Num("http_request", {S(url), S("GET"), R(-1), S("")}), -1) << url;
    }
    // A refused address makes no record, so no event will follow; the -1 is the whole answer.
    EXPECT_EQ(AsyncRequestHead, nullptr);
}

TEST_F(HttpClientTest, ASlowReplyRaisesProgressEventsUntilItEnds)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse r = Text(std::string(100, 'p'));
        // The server sends 10 of the 100 bytes and keeps the other 90 until Release.
        r.splitAt = 10;
        r.holdRest = true;
        return r;
    });
    const double id = Num("http_get", {S(server.Url("/slow").c_str())});
    // The rest is sent only once the first part was reported.
    ASSERT_TRUE(RunUntil([&] {
        // Progress is raised per frame and may come before the first bytes, so the wait is for the
        // event that reports exactly 10.
        for (const auto& p : asyncevents::Events)
            if (p.fields.at("status") == "1" && p.fields.at("sizeDownloaded") == "10") return true;
        return false;
    }));
    server.Release(1);
    const AsyncEventRecord e = Finish(id);
    EXPECT_EQ(e.fields.at("result"), std::string(100, 'p'));
    for (const auto& p : asyncevents::Events) {
        // Passes over the final event, whose status is "0".
        if (p.fields.at("status") != "1") continue;
        EXPECT_EQ(p.fields.at("id"), std::to_string(int(id)));
        EXPECT_EQ(p.fields.at("url"), server.Url("/slow"));
        EXPECT_EQ(p.fields.at("contentLength"), "100");
    }
}

TEST_F(HttpClientTest, AStalledReplyFailsAfterTheStallLimit)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse r = Text("0123456789");
        r.splitAt = 4;
        r.holdRest = true;  // the rest comes only when the server ends
        return r;
    });
    // One second without data ends the request, which keeps the test short; the connect limit
    // stays as it was.
    HostHttp_SetTimeouts(kHostHttpConnectSeconds, 1);
    const AsyncEventRecord e = Finish(Num("http_get", {S(server.Url("/stall").c_str())}));
    // The limits hold for the whole process. They are put back before the checks, so a failing
    // check cannot leave the short one behind.
    HostHttp_SetTimeouts(kHostHttpConnectSeconds, kHostHttpStallSeconds);
    EXPECT_EQ(e.fields.at("result"), "0123") << "gave up before the rest came";
    EXPECT_EQ(e.fields.at("status"), "0") << "bytes arrived before the stall";
    EXPECT_THAT(log.text, HasSubstr("HttpError:InternetReadFile: no data for 1 seconds"));
}

TEST_F(HttpClientTest, TheReplyBlockGrowsByHalfOrIsSizedFromTheAnnouncedLength)
{
    std::string big(300000, 0);
    // Neighbouring bytes differ, so a piece lost or misplaced when the block grows would show in
    // the comparison at the end.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    HttpTestServer server([&](const HttpTestRequest& request) {
        HttpTestResponse r = Text(big);
        // Of the ordinary paths, only "/announced" gets a Content-Length from the server;
        // "/unannounced" makes the client find the size out as it reads.
        r.contentLength = request.target == "/announced";
        if (request.target == "/liar") {
            // Announces far more than it sends; nothing that large is reserved.
            r.contentLength = false;
            r.headers = {"Content-Length: 200000000"};
            r.body = "short";
        }
        return r;
    });
    // An announced length gives a block one byte larger, 300000 + 1 = 300001. The 200000000 of
    // "/liar" is not believed: the block keeps its starting size and takes the 5 bytes of "short".
    const struct {
        const char* path;
        int32_t size;
        int32_t received;
    } cases[] = {
        {"/unannounced", 442368, 300000},  // 131072 -> 196608 -> 294912 -> 442368
        {"/announced", 300001, 300000},
        {"/liar", kHttpReplyBufferSize, 5},
    };
    for (const auto& c : cases) {
        // Clears done from the case before; otherwise the wait would end at once and the checks
        // would read the old sizes.
        s_observed = Observed{};
        ASSERT_TRUE(Http_Get(server.Url(c.path).c_str(), Observe, nullptr, nullptr));
        EXPECT_TRUE(RunUntil([] { return s_observed.done; })) << c.path;
        EXPECT_EQ(s_observed.size, c.size) << c.path;
        EXPECT_EQ(s_observed.received, c.received) << c.path;
    }
    // Observe notes sizes but no contents, so the growing case is run once more through the
    // built-in to compare the bytes.
    EXPECT_EQ(Finish(Num("http_get", {S(server.Url("/unannounced").c_str())})).fields.at("result"), big);
}

TEST_F(HttpClientTest, RepliesBeyondTheLimitFailWithNothingReceivedAndNoFileWritten)
{
    HttpTestServer server([](const HttpTestRequest& request) {
        // The limit itself is still allowed: 1000 bytes pass and 1001 do not.
        HttpTestResponse r = Text(std::string(request.target == "/fits" ? 1000 : 1001, 'x'));
        // Without a length the body itself grows past the limit; in pieces, it does so in a later run of bytes.
        r.contentLength = request.target != "/unannounced" && request.target != "/pieces";
        // The first 600 bytes are within the limit of 1000; the other 401 take the total to 1001,
        // so the request fails after part of it was accepted.
        if (request.target == "/pieces") r.splitAt = 600;
        if (request.target == "/huge") {
            // The default limit: refused on the announcement alone.
            r.contentLength = false;
            r.headers = {"Content-Length: 300000000"};
            r.body = "short";
        }
        return r;
    });
    // A limit of 0 selects the default, kHttpReplyLimit, which the 300000000 announced by "/huge"
    // exceeds. The refused replies give status "-1" and an empty result, even "/pieces", where
    // bytes had arrived.
    const struct {
        const char* path;
        int64_t limit;
        const char* status;
        size_t length;
    } cases[] = {
        {"/fits", 1000, "0", 1000}, {"/announced", 1000, "-1", 0}, {"/unannounced", 1000, "-1", 0},
        {"/pieces", 1000, "-1", 0}, {"/huge", 0, "-1", 0},
    };
    for (const auto& c : cases) {
        Http_SetReplyLimit(c.limit);
        // Without this, the message of an earlier case with the same limit would satisfy the
        // check.
        log.text.clear();
        const AsyncEventRecord e = Finish(Num("http_get", {S(server.Url(c.path).c_str())}));
        EXPECT_EQ(e.fields.at("status"), c.status) << c.path;
        EXPECT_EQ(e.fields.at("result").size(), c.length) << c.path;
        // The reply that fits has no message to look for.
        if (c.length) continue;
        const std::string limit = std::to_string(c.limit > 0 ? c.limit : kHttpReplyLimit);
        EXPECT_THAT(log.text, HasSubstr("HttpError:InternetReadFile: the reply is larger than the limit of " + limit +
                                        " bytes\n"))
            << c.path;
    }
    // A file already there is not replaced by a reply refused for its size.
    Http_SetReplyLimit(1000);
    std::filesystem::create_directories(root / "save");
    root.Write("save/kept.txt", "old");
    const AsyncEventRecord e = Finish(Num("http_get_file", {S(server.Url("/announced").c_str()), S("kept.txt")}));
    EXPECT_EQ(e.fields.at("status"), "-1");
    EXPECT_EQ(root.Read("save/kept.txt"), "old");
}

TEST_F(HttpClientTest, ANinthRequestWaitsForAFreeThread)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse r = Text("done");
        r.hold = true;
        return r;
    });
    std::vector<double> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(Num("http_get", {S(server.Url("/" + std::to_string(i)).c_str())}));
    // No frame has run yet: requests start within the call itself while a thread is free.
    EXPECT_EQ(Http_RunningCount(), 8);
    EXPECT_EQ(Record(ids[8])->status, ASYNC_QUEUED_GET);
    // Waits until the eight have reached the server. The pause after it gives a ninth sent too
    // early time to show up in the count.
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 8; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.RequestCount(), 8u) << "the ninth is not sent while eight run";

    server.Release(1);
    // The record is sure to be there, because the server still holds the ninth reply and it cannot
    // have been delivered.
    ASSERT_TRUE(RunUntil([&] { return Record(ids[8])->status != ASYNC_QUEUED_GET; }));
    EXPECT_EQ(Http_RunningCount(), 8);
    // Seven of the first eight replies are still held, and the ninth makes eight.
    server.Release(8);
    for (double id : ids) EXPECT_EQ(Finish(id).fields.at("result"), "done");
    EXPECT_EQ(server.RequestCount(), 9u);
}

// A request takes its reply block when it starts: of many waiting for a
// thread, only the running ones hold one.
TEST_F(HttpClientTest, RequestsWaitingForAThreadHoldNoReplyBlock)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse r = Text("done");
        r.hold = true;
        return r;
    });
    constexpr int kRequests = 40;
    std::vector<double> ids;
    for (int i = 0; i < kRequests; ++i) ids.push_back(Num("http_get", {S(server.Url("/").c_str())}));
    // Counts the reply blocks held, and checks for each listed record that it has one exactly when
    // it is not queued.
    const auto blocks = [&] {
        int held = 0;
        for (double id : ids) {
            const HTTP_REQ_CONTEXT* record = Record(id);
            if (!record) continue;  // delivered
            const bool waiting = record->status == ASYNC_QUEUED_GET;
            EXPECT_EQ(record->data != nullptr, !waiting) << id;
            held += record->data ? 1 : 0;
        }
        return held;
    };
    // 8 of the 40 requests run and 32 wait, so a block taken at the call would give 40 here.
    EXPECT_EQ(blocks(), kHttpMaxThreads);
    EXPECT_EQ(Record(ids[0])->size, kHttpReplyBufferSize);
    EXPECT_EQ(Record(ids[kRequests - 1])->size, 0);

    server.Release(1);
    // One reply is delivered (its record gone) and the oldest waiting request runs.
    ASSERT_TRUE(RunUntil([&] {
        // A record missing from the list counts as delivered. One reply was released, so exactly
        // one may be gone.
        const auto delivered = std::count_if(ids.begin(), ids.end(), [](double id) { return !Record(id); });
        return delivered == 1 && Record(ids[8])->status != ASYNC_QUEUED_GET;
    }));
    EXPECT_EQ(blocks(), kHttpMaxThreads) << "the oldest waiting one took the freed thread and its block";
    // More than the 39 replies still owed, so requests that start later are not held either.
    server.Release(kRequests);
    for (double id : ids) EXPECT_EQ(Finish(id).fields.at("result"), "done");
}

TEST_F(HttpClientTest, BufferBodiesAndRepliesIntoABuffer)
{
    HttpTestServer server([](const HttpTestRequest& request) { return Text("<" + request.body + ">"); });
    const int32_t headers = DsMap_Create();
    // Shorter than the 11 bytes written, so the header decides the length and "hello world" is
    // sent as "hello".
    DsMap_AddStringValue(headers, "Content-Length", "5");
    // With no Content-Length in the map, the length comes from the buffer's position, 11 for the
    // first buffer.
    const int32_t noLength = DsMap_Create();

    const int32_t sent = Buffer_Create(16, eBuffer_Grow, 1);
    Buffer_Get(sent)->WriteBytes("hello world", 1, 11);  // position 11, a zero follows
    // Full to its last byte: a body measured by looking for a terminating zero would run past the
    // end.
    const int32_t full = Buffer_Create(4, eBuffer_Fixed, 1);
    Buffer_Get(full)->WriteBytes("abcd", 1, 4);  // no zero byte anywhere
    const int32_t into = Buffer_Create(4, eBuffer_Grow, 1);

    const std::string url = server.Url("/b");
    EXPECT_EQ(Finish(Num("http_request", {S(url.c_str()), S("POST"), R(headers), R(sent)})).fields.at("result"),
              "<hello>");
    EXPECT_EQ(Finish(Num("http_request", {S(url.c_str()), S("POST"), R(noLength), R(sent)})).fields.at("result"),
              "<hello world>");
    EXPECT_EQ(Finish(Num("http_request", {S(url.c_str()), S("POST"), R(noLength), R(full)})).fields.at("result"),
              "<abcd>");
    // Content-Length beyond the buffer: only what the buffer holds.
    DsMap_Destroy(headers);
    // 999 is cut down to the four bytes there are, so the header cannot make the request read
    // beyond the buffer.
    const int32_t tooLong = DsMap_Create();
    DsMap_AddStringValue(tooLong, "Content-Length", "999");
    EXPECT_EQ(Finish(Num("http_request", {S(url.c_str()), S("POST"), R(tooLong), R(full)})).fields.at("result"),
              "<abcd>");

    // The buffer's position is 0, so the body is empty and the server answers "<>", the two bytes
    // counted below.
    const AsyncEventRecord e = Finish(Num("http_request", {S(url.c_str()), S("GET"), R(noLength), R(into)}));
    EXPECT_EQ(e.fields.at("result"), "2");
    EXPECT_EQ(e.fields.at("contentLength"), "2");
    EXPECT_EQ(e.fields.at("sizeDownloaded"), "2");
    EXPECT_EQ(e.fields.at("status"), "0");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(into)->Data()), 2), "<>");
    // The position ends up behind the reply, where the next write would go.
    EXPECT_EQ(Buffer_Get(into)->Position(), 2);

    // A buffer deleted before the reply: no copy, status -1.
    Buffer_Get(into)->Seek(eBuffer_SeekStart, 0);
    // Without the seek back to 0, the two bytes before the position would go out as this request's
    // body.
    const double gone = Num("http_request", {S(url.c_str()), S("GET"), R(noLength), R(into)});
    // No frame runs between the call and the deletion, so the buffer is gone before delivery,
    // however fast the reply came.
    Buffer_Delete(into);
    EXPECT_EQ(Finish(gone).fields.at("status"), "-1");

    for (int32_t b : {sent, full}) Buffer_Delete(b);
    for (int32_t m : {noLength, tooLong}) DsMap_Destroy(m);
}

TEST_F(HttpClientTest, GetFileWritesTheReplyIntoTheSaveArea)
{
    HttpTestServer server([](const HttpTestRequest&) { return Text("file body"); });
    // The test makes neither "save" nor "save/dl", so writing the file has to create the folders.
    const AsyncEventRecord e = Finish(Num("http_get_file", {S(server.Url("/f").c_str()), S("dl/got.txt")}));
    EXPECT_EQ(e.fields.at("status"), "0");
    // For a file request the result is the full path written to, not the text of the reply.
    EXPECT_EQ(e.fields.at("result"), root / "save/dl/got.txt");
    EXPECT_EQ(root.Read("save/dl/got.txt"), "file body");
}

// The reply goes to the file as it arrives, not into memory; it takes the
// file's place only once whole, and a failed request leaves the file alone.
TEST_F(HttpClientTest, GetFileStreamsTheReplyAndReplacesTheFileOnlyWhenItArrivedWhole)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse r = Text(std::string(100, 'n'));
        r.splitAt = 40;
        r.holdRest = true;
        return r;
    });
    std::filesystem::create_directories(root / "save");
    root.Write("save/f.txt", "old");
    const double id = Num("http_get_file", {S(server.Url("/f").c_str()), S("f.txt")});
    // 40 of 100 bytes are in and the server holds the rest, so the checks below see the request
    // halfway.
    ASSERT_TRUE(RunUntil([&] { return Record(id) && Record(id)->received == 40; }));
    EXPECT_EQ(Record(id)->data, nullptr) << "the reply is kept in memory";
    EXPECT_EQ(root.Read("save/f.txt"), "old") << "replaced before the reply was whole";
    server.Release(1);
    EXPECT_EQ(Finish(id).fields.at("status"), "0");
    EXPECT_EQ(root.Read("save/f.txt"), std::string(100, 'n'));
    // The part file lies beside the target under its name plus ".download"; Read gives "<missing>"
    // for a file that does not exist.
    EXPECT_EQ(root.Read("save/f.txt.download"), "<missing>");

    const std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/";
    EXPECT_EQ(Finish(Num("http_get_file", {S(refused.c_str()), S("f.txt")})).fields.at("status"), "-1");
    // The file from the successful request survives the failed one.
    EXPECT_EQ(root.Read("save/f.txt"), std::string(100, 'n'));
    EXPECT_EQ(root.Read("save/f.txt.download"), "<missing>");
}

// Dropped, a request leaves nothing behind: no part file, and what it kept
// for its completion (the file's path, a buffer's target) is freed, or the
// leak checker reports it.
TEST_F(HttpClientTest, RequestsWhoseThreadCannotStartLeaveTheFileAsItWasAndNothingBehind)
{
    std::filesystem::create_directories(root / "save");
    root.Write("save/f.txt", "old");
    const int32_t into = Buffer_Create(4, eBuffer_Grow, 1);
    const std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/";
    // Covers just the two calls and is lifted before the checks, so the refusal does not reach
    // later tests.
    HostThread_RefuseCreation(true);
    const double file = Num("http_get_file", {S(refused.c_str()), S("f.txt")});
    const double buffer = Num("http_request", {S(refused.c_str()), S("GET"), R(-1), R(into)});
    HostThread_RefuseCreation(false);
    EXPECT_TRUE(log.Has("Create Http Thread: error")) << log.text;
    // No frame has run, so the record was already removed inside the call that failed to start its
    // thread.
    EXPECT_EQ(Record(file), nullptr) << "the request is dropped";
    EXPECT_EQ(Record(buffer), nullptr) << "the request is dropped";
    EXPECT_EQ(root.Read("save/f.txt.download"), "<missing>");
    EXPECT_EQ(root.Read("save/f.txt"), "old");
    Buffer_Delete(into);
}

// A reply that arrived whole but was not yet delivered when the game ends
// leaves the file as it was, without its part file.
TEST_F(HttpClientTest, AReplyNotDeliveredByGameEndLeavesTheFileAsItWas)
{
    HttpTestServer server([](const HttpTestRequest&) { return Text("new"); });
    std::filesystem::create_directories(root / "save");
    root.Write("save/f.txt", "old");
    const double id = Num("http_get_file", {S(server.Url("/f").c_str()), S("f.txt")});
    // Threads are collected but the request list is not walked: nothing is delivered.
    OwnDeadline deadline(60);
    // RunUntil will not do here, since its frames walk the list and would deliver the reply. A
    // finished status alone is not enough either: the thread must also have been collected, which
    // brings the running count to 0.
    while (!(Record(id) && Record(id)->status == ASYNC_FINISHED && Http_RunningCount() == 0) && !deadline.Passed()) {
        Http_Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Record(id)->status, ASYNC_FINISHED);
    // TearDown shuts down once more, so a second call must do no harm.
    Http_Shutdown();
    EXPECT_EQ(root.Read("save/f.txt.download"), "<missing>");
    EXPECT_EQ(root.Read("save/f.txt"), "old");
}

TEST_F(HttpClientTest, HeaderBlocksFollowTheMapsOrder)
{
    const int32_t map = DsMap_Create();
    DsMap_AddStringValue(map, "A", "1");
    DsMap_AddRealValue(map, "Content-Length", 12);
    std::string expected;
    // The map's order need not be that of the insertions, so the expected text is built by walking
    // the map in the same way as the block.
    DsMapTable.Get(map)->ForEach([&](DsMapElement* element) {
        const std::string key = ScriptValue_StringText(&element->key);
        expected += key == "A" ? "A: 1\r\n" : "Content-Length: 12\r\n";
    });
    // Receives the value of a Content-Length entry, here 12, or -1 when the map has none.
    int64_t length = 0;
    char* block = Http_BuildHeaderBlock(map, &length);
    // Copied because the block belongs to the caller and is freed on the next line.
    const std::string text = block;
    QS_FREE(block);
    DsMap_Destroy(map);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(text, expected);
    // "A: 1" with its line end is 6 characters and "Content-Length: 12" with its own is 20. No
    // blank line closes the block.
    EXPECT_EQ(text.size(), 26u);
    // A map that does not exist still yields an allocated, empty block, which has to be freed like
    // the other.
    block = Http_BuildHeaderBlock(-1, &length);
    EXPECT_STREQ(block, "");
    EXPECT_EQ(length, -1);
    QS_FREE(block);
}

}  // namespace QS_FILE_ID
