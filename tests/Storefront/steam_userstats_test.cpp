// Stats, achievements and leaderboards against the stand-in service: stores
// once per step, boards found before their requests go out, detail buffers,
// and the events that bring the results.
#include "Storefront/steam_userstats.h"

#include <gtest/gtest.h>

#include <string>

#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Storefront/ServiceFixture.h"

namespace QS_FILE_ID {

namespace {
using StorefrontStats = ServiceFixture;

TEST_F(StorefrontStats, NothingChangesBeforeTheStatsArrive)
{
    Start(480);
    ASSERT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(Num("steam_stats_ready"), 0);
    EXPECT_EQ(Num("steam_set_achievement", {S("WIN")}), 0);
    EXPECT_EQ(Num("steam_set_stat_int", {S("kills"), R(3)}), 0);
    EXPECT_EQ(Num("steam_get_stat_int", {S("kills")}), 0);
    // The setters are stopped before they reach the service; a return of 0 alone would not show
    // that.
    EXPECT_EQ(Calls("SetAchievement") + Calls("SetStat"), 0);
    Step();
    EXPECT_TRUE(log.Has("Received stats and achievements from Steam\n"));
    EXPECT_EQ(Num("steam_stats_ready"), 1);
    // The arrival of the stats is not a change, so nothing is stored.
    EXPECT_EQ(Calls("StoreStats"), 0);
}

TEST_F(StorefrontStats, ChangesBetweenTwoStepsAreStoredOnce)
{
    StartWithStats();
    // A setter marks the stats as changed, and the next step sends them together: three
    // achievements, one store.
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(Num("steam_set_achievement", {S(name)}), 1);
    Step();
    EXPECT_EQ(Calls("StoreStats"), 1);
    // With no change since the last store, this step sends nothing.
    Step();
    EXPECT_EQ(Calls("StoreStats"), 1);
    EXPECT_TRUE(log.Has("StoreStats - success\n"));

    EXPECT_EQ(Num("steam_get_achievement", {S("B")}), 1);
    EXPECT_EQ(Num("steam_clear_achievement", {S("B")}), 1);
    EXPECT_EQ(Num("steam_get_achievement", {S("B")}), 0);
    // The float setter reads its value as an integer.
    EXPECT_EQ(Num("steam_set_stat_float", {S("speed"), R(1.5)}), 1);
    // 1.5 was cut to 1 on its way in.
    EXPECT_EQ(Num("steam_get_stat_float", {S("speed")}), 1);
    EXPECT_EQ(Num("steam_set_stat_int", {S("kills"), R(7)}), 1);
    EXPECT_EQ(Num("steam_get_stat_int", {S("kills")}), 7);
    EXPECT_EQ(Num("steam_set_stat_avg_rate", {S("rate"), R(30), R(2)}), 1);
    // The rate is the count divided by the session length: 30 / 2 = 15.
    EXPECT_EQ(Num("steam_get_stat_avg_rate", {S("rate")}), 15);
    Step();
    // The cleared achievement and the three stat changes add one store to the first.
    EXPECT_EQ(Calls("StoreStats"), 2);
}

// Stats results of another app are not this game's.
TEST_F(StorefrontStats, ResultsOfAnotherAppAreIgnored)
{
    Start(480);
    Fn<void (*)()>("TestService_Reset")();  // drops the queued delivery
    const UserStatsReceived_t other{481, 1};
    Fn<void (*)(int32_t, const void*, int32_t)>("TestService_PostCallback")(kCallbackUserStatsReceived, &other,
                                                                              sizeof other);
    // The low 32 bits of this id are 480, so a comparison cut to 32 bits would take it for this
    // game. The full 64 bits must be compared.
    const UserStatsReceived_t high{(uint64_t(1) << 32) | 480, 1};
    Fn<void (*)(int32_t, const void*, int32_t)>("TestService_PostCallback")(kCallbackUserStatsReceived, &high,
                                                                              sizeof high);
    Step();
    EXPECT_EQ(Num("steam_stats_ready"), 0);
}

struct StorefrontBoards : ServiceFixture {
    // Makes a buffer whose byte i holds i + 1, cut to 8 bits: byte 0 is 1, byte 254 is 255 and
    // byte 255 is 0 again. The expected details further down rest on this pattern.
    int32_t Buffer(int32_t size)
    {
        const int32_t index = Buffer_Create(size, 0, 1);
        IBuffer* buffer = Buffer_Get(index);
        for (int32_t i = 0; i < size; ++i) buffer->Data()[i] = static_cast<uint8_t>(i + 1);
        return index;
    }
    // Room for 64 details of 4 bytes, the 256 bytes that an upload may carry.
    struct Upload {
        int32_t method = 0;
        int32_t score = 0;
        int32_t details[64] = {};
        int32_t count = 0;
    };
    // Asks the service for the last upload it got. The return value is the number of details;
    // those past it keep the zeros they start with.
    Upload LastUpload()
    {
        Upload upload;
        upload.count = Fn<int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t)>("TestService_LastUpload")(
            &upload.method, &upload.score, upload.details, 64);
        return upload;
    }
};

// Requests made before the board is found wait for it; results arrive in
// the order the service delivers them, as events with their keys.
TEST_F(StorefrontBoards, RequestsWaitForTheirBoardAndReportThroughEvents)
{
    StartWithStats();
    Fn<void (*)(const char*)>("TestService_AddLeaderboard")("Top");
    // In memory these are the bytes 04 03 02 01 ff ff ff ff, which as base64 read "BAMCAf////8=",
    // the data text expected below.
    const int32_t details[] = {0x01020304, -1};
    Fn<void (*)(uint64_t, int32_t, int32_t, const int32_t*, int32_t)>("TestService_AddEntry")(11, 500, 1, details, 2);
    Fn<void (*)(uint64_t, int32_t, int32_t, const int32_t*, int32_t)>("TestService_AddEntry")(12, 400, 2, nullptr, 0);
    // The quote and the backslash must be escaped, or the entries text would not be valid JSON.
    Fn<void (*)(uint64_t, const char*, bool)>("TestService_SetPersona")(11, "Quote\"Back\\slash", true);
    Fn<void (*)(uint64_t, const char*, bool)>("TestService_SetPersona")(12, "Plain", true);

    // The score is cut to a whole number, 10.9 to 10. The returned post number is the one its
    // event later gives as post_id.
    const double post = Num("steam_upload_score", {S("Top"), R(10.9)});
    const double download = Num("steam_download_scores", {S("Top"), R(1), R(10)});
    EXPECT_EQ(post, 1);
    EXPECT_GE(download, 0);
    // The download finds the board already being looked for and joins the wait.
    EXPECT_EQ(Calls("FindLeaderboard"), 1) << "one find for the board";
    EXPECT_EQ(Calls("UploadLeaderboardScore") + Calls("DownloadLeaderboardEntries"), 0);

    Step();  // the board is found; the waiting requests go out
    EXPECT_TRUE(log.Has("found leaderboard: Top\n"));
    // The queued post kept its board name and score until now, so the script need not ask again.
    EXPECT_TRUE(log.Has("Sending queued LB post: Top, 10 \n"));
    EXPECT_TRUE(log.Has("Sending queued LB get: Top, " + std::to_string(int(download)) + ", 0, 1, 10 \n"));
    EXPECT_EQ(LastUpload().score, 10);
    EXPECT_EQ(LastUpload().method, 1);
    // Sending a request makes no event; that takes the service's answer, one step later.
    EXPECT_TRUE(ServiceEvents().empty());

    Step();  // their results
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 2u);
    // Newest request first, as they were queued.
    auto got = events[0];
    // The event was copied because [] may add a key. A missing key then reads as empty text and
    // fails the comparison, where at() would throw.
    EXPECT_EQ(got["event_type"], "leaderboard_download");
    EXPECT_EQ(got["id"], std::to_string(int(download)));
    EXPECT_EQ(got["status"], "0");
    EXPECT_EQ(got["lb_name"], "Top");
    EXPECT_EQ(got["num_entries"], "2");
    // The entries come as one JSON text. An entry without details, like the second, has no "data"
    // key at all, so a script must not count on it.
    EXPECT_EQ(got["entries"], "{\n\"entries\": [\n"
                              "{ \"name\":\"Quote\\\"Back\\\\slash\" , \"score\":500 , \"rank\":1, \"data\":\"BAMCAf////8=\" },\n"
                              "{ \"name\":\"Plain\" , \"score\":400 , \"rank\":2 }\n"
                              "]}");
    got = events[1];
    EXPECT_EQ(got["event_type"], "leaderboard_upload");
    EXPECT_EQ(got["lb_name"], "Top");
    EXPECT_EQ(got["success"], "1");
    EXPECT_EQ(got["updated"], "1");
    EXPECT_EQ(got["post_id"], "1");
    EXPECT_EQ(got["score"], "10");

    // Once found, requests go out at once with the game's method.
    EXPECT_EQ(Num("steam_upload_score_ext", {S("Top"), R(3), R(1)}), 2);
    // The third argument, 1, goes out as method 2, while the plain upload above went out as method
    // 1.
    EXPECT_EQ(LastUpload().method, 2);
}

TEST_F(StorefrontBoards, DetailBuffersAreCutAt256Bytes)
{
    StartWithStats();
    Fn<void (*)(const char*)>("TestService_AddLeaderboard")("Top");
    EXPECT_EQ(Num("steam_create_leaderboard", {S("Top"), R(1), R(0)}), 1);
    // After this step the board is known, so the uploads below go out inside the call and can be
    // checked without another step.
    Step();
    ASSERT_TRUE(log.Has("found leaderboard: Top\n")) << log.text;

    Num("steam_upload_score_buffer", {S("Top"), R(5), R(Buffer(10))});
    Upload upload = LastUpload();
    // 10 bytes need 3 details of 4 bytes, rounded up.
    ASSERT_EQ(upload.count, 3);
    // Bytes 1, 2, 3, 4 form one integer with the lowest byte first.
    EXPECT_EQ(upload.details[0], 0x04030201);
    EXPECT_EQ(upload.details[2], 0x00000a09) << "the last two bytes are zero";

    Num("steam_upload_score_buffer", {S("Top"), R(6), R(Buffer(300))});
    EXPECT_TRUE(log.Has("steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 bytes\n"));
    upload = LastUpload();
    EXPECT_EQ(upload.count, 64);
    // Detail 63 holds bytes 252 to 255, whose values are fd, fe, ff and 00, the last from the wrap
    // in Buffer(). Bytes 256 to 299 are dropped.
    EXPECT_EQ(upload.details[63], int32_t(0x00fffefd));

    // A missing buffer still uploads the score, without details.
    EXPECT_GE(Num("steam_upload_score_buffer", {S("Top"), R(7), R(9999)}), 0);
    // The buffer is optional in effect: its absence is logged, and the score still goes out.
    EXPECT_TRUE(log.Has("buffer index 9999 does not exist - no data will be uploaded\n"));
    upload = LastUpload();
    EXPECT_EQ(upload.score, 7);
    EXPECT_EQ(upload.count, 0);
}

// A board the service does not know: a waiting download still reports (with
// status -1), a waiting post vanishes, and the next use starts over.
TEST_F(StorefrontBoards, AnUnknownBoardFailsItsWaitingDownloads)
{
    StartWithStats();
    Num("steam_upload_score", {S("Nope"), R(1)});
    const double download = Num("steam_download_friends_scores", {S("Nope")});
    Step();
    EXPECT_TRUE(log.Has("Failed to find leaderboard \"Nope\"\n"));
    const auto events = ServiceEvents();
    // Two requests were waiting but one event comes, so a script cannot rely on hearing about a
    // post to an unknown board.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event_type"), "leaderboard_download");
    EXPECT_EQ(events[0].at("id"), std::to_string(int(download)));
    EXPECT_EQ(events[0].at("status"), "-1");
    // The board's name is not filled in here; the id is what ties the event to its request.
    EXPECT_EQ(events[0].at("lb_name"), "0");
    Num("steam_download_scores", {S("Nope"), R(1), R(2)});
    // The failed board was not kept, so this call looks for it again, as the second find.
    EXPECT_EQ(Calls("FindLeaderboard"), 2);
}

// Names are kept to 127 bytes: a longer name is copied and compared safely,
// and names that agree on those bytes are one board.
TEST_F(StorefrontBoards, LongNamesAreOneBoard)
{
    StartWithStats();
    const std::string name(128, 'n');
    Num("steam_upload_score", {S(name.c_str()), R(1)});
    // Differs from the first name in byte 128 alone, which is past the 127 that are kept, so no
    // second find goes out.
    Num("steam_upload_score", {S((std::string(127, 'n') + "x").c_str()), R(2)});
    EXPECT_EQ(Calls("FindLeaderboard"), 1);
    EXPECT_EQ(LastText("FindLeaderboard"), std::string(127, 'n'));
}

TEST_F(StorefrontBoards, RequestsNeedALoggedOnUser)
{
    StartWithStats();
    // Switched off after start-up, so the service is running and the logon check is what refuses
    // the calls.
    Fn<void (*)(bool)>("TestService_SetLoggedOn")(false);
    EXPECT_EQ(Num("steam_upload_score", {S("Top"), R(1)}), -1);
    EXPECT_EQ(Num("steam_download_scores", {S("Top"), R(1), R(2)}), -1);
    // The refusal here is 0, not -1: this function returns whether it worked, the two above return
    // a request number.
    EXPECT_EQ(Num("steam_create_leaderboard", {S("Top"), R(1), R(0)}), 0);
    EXPECT_TRUE(log.Has("Upload score failed: must be logged on\n"));
    EXPECT_TRUE(log.Has("Download scores failed: must be logged on\n"));
    EXPECT_EQ(Calls("FindLeaderboard") + Calls("FindOrCreateLeaderboard"), 0);
}
}  // namespace

}  // namespace QS_FILE_ID
