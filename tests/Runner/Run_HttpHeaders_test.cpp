// The header lines each HTTP built-in sends, through the real runner to a
// server of the test's own on 127.0.0.1: a request carries the types it
// accepts and the content type only where the built-in or the game's header
// map gives them, never the HTTP library's own defaults.
#include <strings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// The values of every header of that name, joined with "|"; "-" when none.
std::string Values(const HttpTestRequest& request, const std::string& name)
{
    std::string values;
    for (const auto& [key, value] : request.headers) {
        if (key.size() != name.size() || strncasecmp(key.c_str(), name.c_str(), name.size()) != 0) continue;
        values += (values.empty() ? "" : "|") + value;
    }
    return values.empty() ? "-" : values;
}

// A header map of "key", "value" pairs, pushed.
std::string HeaderMap(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string code = Set("m", Call("ds_map_create", {}));
    for (const auto& [key, value] : entries) code += Do("ds_map_add", {Var("m"), Text(key), Text(value)});
    return code;
}
}  // namespace

TEST(RunHttpHeaders, EachRequestCarriesOnlyTheAcceptAndContentTypeItIsGiven)
{
    HttpTestServer server([](const HttpTestRequest&) {
        HttpTestResponse response;
        response.body = "ok";
        return response;
    });
    const struct {
        const char* path;
        std::string code;  // sends the request to path
        const char* accept;
        const char* contentType;
        const char* body;
    } cases[] = {
        {"/get", Do("http_get", {Text(server.Url("/get"))}), "-", "-", ""},
        {"/post", Do("http_post_string", {Text(server.Url("/post")), Text("a=1")}), "*/*",
         "application/x-www-form-urlencoded", "a=1"},
        {"/request-get", HeaderMap({}) + Do("http_request", {Text(server.Url("/request-get")), Text("GET"), Var("m"), Text("")}),
         "-", "-", ""},
        {"/request-get-accept",
         HeaderMap({{"Accept", "application/json"}}) +
             Do("http_request", {Text(server.Url("/request-get-accept")), Text("GET"), Var("m"), Text("")}),
         "application/json", "-", ""},
        {"/request-post",
         HeaderMap({}) + Do("http_request", {Text(server.Url("/request-post")), Text("POST"), Var("m"), Text("a=1")}),
         "*/*", "-", "a=1"},
        {"/request-put-type",
         HeaderMap({{"Content-Type", "text/plain"}}) +
             Do("http_request", {Text(server.Url("/request-put-type")), Text("PUT"), Var("m"), Text("abc")}),
         "*/*", "text/plain", "abc"},
        {"/request-put-accept",
         HeaderMap({{"Accept", "text/html"}}) +
             Do("http_request", {Text(server.Url("/request-put-accept")), Text("PUT"), Var("m"), Text("abc")}),
         "text/html", "-", "abc"},
    };
    const size_t count = std::size(cases);
    std::string create = Set("n", Number(0));
    for (const auto& c : cases) create += c.code;
    // Each reply counted; the last one ends the game.
    const std::string status = "push.s \"status\"\nconv.s.v\npushb @async_load\ncall.i @ds_map_find_value 2\n";
    const std::string event =
        IfEqual(status, Number(0),
                Set("n", Var("n") + Number(1) + "add.v.v\n") + IfEqual(Var("n"), Number(count), Do("game_end", {})));
    testgames::BytecodeGameParts game;
    const int32_t made = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t replied = game.code.Add("gml_Object_obj_main_Other_62", event);
    ASSERT_GE(made, 0) << game.code.Error();
    ASSERT_GE(replied, 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[7] = {{62, replied}};
    TempFolder dir;
    const ProcessRun run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();

    const std::vector<HttpTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), count) << run.Describe();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpTestRequest* sent = nullptr;
        for (const HttpTestRequest& request : requests)
            if (request.target == c.path) sent = &request;
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(Values(*sent, "Accept"), c.accept);
        EXPECT_EQ(Values(*sent, "Content-Type"), c.contentType);
        EXPECT_EQ(sent->body, c.body);
    }
}

}  // namespace QS_FILE_ID
