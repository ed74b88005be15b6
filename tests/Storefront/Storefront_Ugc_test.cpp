// Workshop items against the stand-in service: queries and details through
// events, installed items on the allowed-path list, item updates.
#include "Storefront/Storefront_Ugc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Native.h"
#include "IO/FileWhitelist.h"
#include "Storefront/ServiceFixture.h"

namespace QS_FILE_ID {

namespace {
// The titles of the items in a result's "results_list", read while its event runs.
std::vector<std::string> g_titles;
// Handed to Async_ProcessRequestList as its fire function, so it runs once for a reported event.
// Titles are appended, so a test must clear g_titles before it uses this; an event without a list
// leaves them as they are.
void FireReadingResults(int32_t map, int32_t subKind)
{
    // Firing comes first because it records the event that back() then reads.
    asyncevents::Fire(map, subKind);
    const auto& fields = asyncevents::Events.back().fields;
    const auto list = fields.find("results_list");
    if (list == fields.end()) return;
    // Held until the function returns, so the list and the maps behind its items cannot change or
    // go away while they are read.
    DsMutexLock lock;
    CDS_List* items = DsListTable.Get(std::stoi(list->second));
    // GetItem gives null past the last item, which ends the loop; a null list gives no rounds. An
    // item stores the index of its details map as a real, hence the cast.
    for (int32_t i = 0; items && items->GetItem(i); ++i)
        g_titles.push_back(asyncevents::ReadMap(static_cast<int32_t>(items->GetItem(i)->real))["title"]);
}

struct StorefrontUgcTest : ServiceFixture {
    void TearDown() override
    {
        // The allowed-path list is a global that outlives the test. Without this, folders added by
        // one test would still match in the next.
        FileWhitelist_Free(&FileWhitelist_Write);
        ServiceFixture::TearDown();
    }
    void AddItem(uint64_t id, uint32_t state, const std::string& folder, bool subscribed)
    {
        // The function is looked up by name, so the type given to Fn must match its real signature
        // exactly; the string is lent for the call through c_str().
        Fn<void (*)(uint64_t, uint32_t, const char*, bool)>("TestService_AddItem")(id, state, folder.c_str(),
                                                                                   subscribed);
    }
    // Makes a 64-bit integer argument. Handles and ids may not go through R(), as a real holds
    // whole numbers exactly only up to 2^53.
    static ScriptValue L(int64_t value)
    {
        ScriptValue v = ScriptValue_Undefined();
        v.i64 = value;
        v.kind = VALUE_INT64;
        return v;
    }
    // Calls a script function that must return a 64-bit integer. The kind is checked because i64
    // means nothing if the result came back as a real; the failure message names the function.
    int64_t Int64(const char* name, std::vector<ScriptValue> args)
    {
        ScriptValue result = Call(name, std::move(args));
        EXPECT_EQ(result.Kind(), VALUE_INT64) << name;
        return result.i64;
    }
};

TEST_F(StorefrontUgcTest, AQueryWithOptionsReturnsItsItemsThroughAnEvent)
{
    Start(480);
    ASSERT_TRUE(Steam_IsInitialised());
    const int64_t query = Int64("steam_ugc_create_query_all", {R(0), R(0), R(1)});
    // 480 is the app given to Start, and 1 matches the last argument of the call.
    EXPECT_EQ(LastText("CreateQueryAllUGCRequest"), "480/1");
    EXPECT_EQ(Num("steam_ugc_query_add_required_tag", {L(query), S("maps")}), 1);
    EXPECT_EQ(LastText("AddRequiredTag"), "maps");
    // The option is a yes or no: 5 reaches the service as 1. The cache setting below is a number
    // and keeps its value, 60.
    EXPECT_EQ(Num("steam_ugc_query_set_return_long_description", {L(query), R(5)}), 1);
    EXPECT_EQ(LastText("SetReturnLongDescription"), "1");
    EXPECT_EQ(Num("steam_ugc_query_set_allow_cached_response", {L(query), R(60)}), 1);
    EXPECT_EQ(LastText("SetAllowCachedResponse"), "60");
    const double id = Num("steam_ugc_send_query", {L(query)});
    // The vector is shared by the whole process, so titles from an earlier run would spoil the
    // comparison at the end.
    g_titles.clear();
    // These two calls are written out, where the other tests use Step, so that FireReadingResults
    // can be passed in.
    Steam_Update();
    Async_ProcessRequestList(FireReadingResults);
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto& got = events[0];
    EXPECT_EQ(got.at("event_type"), "ugc_query");
    EXPECT_EQ(got.at("id"), std::to_string(int(id)));
    EXPECT_EQ(got.at("result"), "1");
    // The reply carries 2 items, while total_matching tells how many match in all, 12. The titles
    // at the end must agree with the first number.
    EXPECT_EQ(got.at("num_results"), "2");
    EXPECT_EQ(got.at("total_matching"), "12");
    EXPECT_EQ(got.at("ugc_query_handle"), std::to_string(query));
    // The query is released by the time its event has been handled, though the event still names
    // its handle. A script must not use that handle again.
    EXPECT_EQ(Calls("ReleaseQueryUGCRequest"), 1);
    // Read inside the event, these show that the list and its maps are still alive while the event
    // is handled.
    EXPECT_EQ(g_titles, (std::vector<std::string>{"Item 2000", "Item 2001"}));
}

TEST_F(StorefrontUgcTest, AnEmptyQueryHasNoResultsList)
{
    Start(480);
    // The count must be set before the query is sent, as it shapes the reply.
    Fn<void (*)(uint32_t)>("TestService_SetQueryResults")(0);
    const int64_t query = Int64("steam_ugc_create_query_user", {R(0), R(0), R(0), R(1)});
    // The 64-bit user id is cut to its low 32 bits: 76561197960287930 gives 22202, so the text is
    // "22202/1", though the script passed 0 as its first argument.
    EXPECT_EQ(LastText("CreateQueryUserUGCRequest"), std::to_string(uint32_t(76561197960287930ull)) + "/1");
    Num("steam_ugc_send_query", {L(query)});
    Step();
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("num_results"), "0");
    // count() is used since at() would throw on a missing key. A script has to test for the key
    // before it opens the list.
    EXPECT_EQ(events[0].count("results_list"), 0u);
}

TEST_F(StorefrontUgcTest, ItemDetailsComeOnlyWithSuccess)
{
    Start(480);
    const double ok = Num("steam_ugc_request_item_details", {L(42), R(0)});
    Step();
    // Set after the first Step, so the first request has already been answered with success and
    // only the second one gets 9.
    Fn<void (*)(int32_t)>("TestService_SetDetailsResult")(9);
    const double failed = Num("steam_ugc_request_item_details", {L(43), R(0)});
    Step();
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].at("id"), std::to_string(int(ok)));
    EXPECT_EQ(events[0].at("event_type"), "ugc_item_details");
    EXPECT_EQ(events[0].at("result"), "1");
    EXPECT_EQ(events[0].at("published_file_id"), "42");
    EXPECT_EQ(events[0].at("title"), "Item 42");
    EXPECT_EQ(events[0].at("tags"), "maps,large");
    EXPECT_EQ(events[0].at("account_id_owner"), "2");
    EXPECT_EQ(events[0].at("score"), "0.5");
    // id, event type, result and cached data, then the details, whose own
    // "result" is already there.
    EXPECT_EQ(events[0].size(), 30u);
    EXPECT_EQ(events[1].at("id"), std::to_string(int(failed)));
    EXPECT_EQ(events[1].at("result"), "9");
    // The first event has 30 keys, so 26 of them come from the details. A failed request keeps
    // just the 4 that come before those.
    EXPECT_EQ(events[1].size(), 4u) << "no details keys";
}

// A download whose name leads out of the save area never reaches the
// library; the game still gets its event, failed, with the name it gave.
TEST_F(StorefrontUgcTest, ADownloadRefusedItsNameFailsAtOnceWithoutTheLibrary)
{
    Start(480);
    const double refused = Num("steam_ugc_download", {L(9), S("../escape.bin")});
    EXPECT_EQ(Calls("UGCDownloadToLocation"), 0);
    EXPECT_NE(log.text.find("Error! not allowing save with filename '"), std::string::npos) << log.text;
    // This name also holds "..", but it ends up inside the save area: "sub/../in.bin" becomes
    // "in.bin". What counts is where the path leads, not whether dots occur in it.
    const double kept = Num("steam_ugc_download", {L(9), S("sub/../in.bin")});
    EXPECT_EQ(LastText("UGCDownloadToLocation"), std::string(SavePrePend()) + "in.bin");
    // One step brings both events, the refused request first, in the order the script made the
    // calls.
    Step();
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].at("id"), std::to_string(int(refused)));
    EXPECT_EQ(events[0].at("event_type"), "ugc_download");
    EXPECT_EQ(events[0].at("result"), "0");
    // The name is reported as the script wrote it, not as a resolved path, so the script can match
    // it with its request.
    EXPECT_EQ(events[0].at("dest_filename"), "../escape.bin");
    EXPECT_EQ(events[0].at("ugc_handle"), "9");
    EXPECT_EQ(events[1].at("id"), std::to_string(int(kept)));
    EXPECT_EQ(events[1].at("result"), "1");
}

// Installed items join the allowed-path list once: those installed before
// start-up then, those installed later with their event; a legacy item by
// the folder of its file.
TEST_F(StorefrontUgcTest, InstalledItemFoldersAreAllowedOnce)
{
    const std::string folder = root / "workshop/100";
    AddItem(100, 4, folder, true);
    // 4 marks an installed item and the added 2 a legacy one, whose path names a file. The folder
    // allowed is then workshop/legacy, which is why legacy/other matches below.
    AddItem(101, 4 | 2, root / "workshop/legacy/file.bin", true);
    AddItem(102, 0, root / "workshop/102", true);  // subscribed, not installed
    // The three items are added before this call, since start-up is when the subscribed items are
    // gone through.
    Start(480);
    // The match is on the path's beginning alone: a.txt was never created.
    EXPECT_TRUE(FileWhitelist_MatchPrefix(&FileWhitelist_Write, (folder + "/a.txt").c_str()));
    EXPECT_TRUE(FileWhitelist_MatchPrefix(&FileWhitelist_Write, (root / "workshop/legacy/other").c_str()));
    EXPECT_FALSE(FileWhitelist_MatchPrefix(&FileWhitelist_Write, (root / "workshop/102/a").c_str()));
    // The count covers item 102 too, which is subscribed but not installed and so adds no folder.
    EXPECT_TRUE(log.Has("Found 3 subscribed items\n"));

    // Added after start-up and not subscribed, so the posted callback is the only way its folder
    // can get onto the list.
    AddItem(103, 4, root / "workshop/103", false);
    const ItemInstalled_t installed{480, 103};
    Fn<void (*)(int32_t, const void*, int32_t)>("TestService_PostCallback")(kCallbackItemInstalled, &installed,
                                                                              sizeof installed);
    Step();
    EXPECT_TRUE(FileWhitelist_MatchPrefix(&FileWhitelist_Write, (root / "workshop/103/x").c_str()));
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event_type"), "ugc_item_installed");
    EXPECT_EQ(events[0].at("published_file_id"), "103");

    // Asking again adds nothing, and logs nothing.
    const int32_t map = DsMap_Create();
    // Asking for the install info leads to the same adding step as start-up did, so it must notice
    // that the folder is already there.
    EXPECT_EQ(Num("steam_ugc_get_item_install_info", {L(100), R(map)}), 1);
    size_t lines = 0;
    // The newline is part of the searched text, so a longer path that begins with this folder is
    // not counted. Searching again from at + 1 finds a second line if there is one.
    for (size_t at = log.text.find("Adding Workshop Item to whitelist: " + folder + "\n"); at != std::string::npos;
         at = log.text.find("Adding Workshop Item to whitelist: " + folder + "\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(Num("steam_ugc_get_item_install_info", {L(102), R(map)}), 0);

    const int32_t list = DsList_Create();
    // Still 3: item 103 is installed but was added as not subscribed.
    EXPECT_EQ(Num("steam_ugc_get_subscribed_items", {R(list)}), 3);
    EXPECT_EQ(Num("steam_ugc_num_subscribed_items"), 3);
}

TEST_F(StorefrontUgcTest, ItemTagsAreTheArraysTexts)
{
    Start(480);
    const int64_t update = Int64("steam_ugc_start_item_update", {R(480), L(5)});
    // Writing element 0 turns the undefined value into an array, so no separate creation is
    // needed.
    ScriptValue tags = ScriptValue_Undefined();
    ScriptValue_SetString(ScriptValue_ArrayElementForWrite(&tags, 0), "maps");
    // A number among the tags is left out, not turned into text: "maps" alone reaches the service.
    ScriptValue_SetReal(ScriptValue_ArrayElementForWrite(&tags, 1), 3);
    EXPECT_EQ(Num("steam_ugc_set_item_tags", {L(update), tags}), 1);
    EXPECT_EQ(LastText("SetItemTags"), "maps");
    EXPECT_EQ(Calls("SetItemTags"), 1);

    // Not an array: reported, nothing sent.
    EXPECT_EQ(Num("steam_ugc_set_item_tags", {L(update), S("maps")}), 0);
    EXPECT_NE(TakeError().find("steam_ugc_set_item_tags"), std::string::npos);
    // An array without texts sends nothing either.
    EXPECT_EQ(Num("steam_ugc_set_item_tags", {L(update), A({1, 2})}), 0);
    // Still the one call from the first array; neither refused attempt got through.
    EXPECT_EQ(Calls("SetItemTags"), 1);

    // The folder is looked for before the service is called, so a missing one gives 0 and a log
    // line.
    EXPECT_EQ(Num("steam_ugc_set_item_content", {L(update), S("nowhere")}), 0);
    EXPECT_TRUE(log.Has("ERROR:failed to find content directory nowhere\n"));
    std::filesystem::create_directories(root / "save/content");
    EXPECT_EQ(Num("steam_ugc_set_item_content", {L(update), S("content")}), 1);
    // The relative name is sent as a full path in the save area, where the folder was just made.
    EXPECT_EQ(LastText("SetItemContent"), root / "save/content");
    EXPECT_EQ(Calls("SetItemContent"), 1);

    // The return value is the request's id; the outcome comes later, in the event with that id.
    const double submit = Num("steam_ugc_submit_item_update", {L(update), S("first")});
    Step();
    const auto events = ServiceEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event_type"), "ugc_update_item");
    EXPECT_EQ(events[0].at("id"), std::to_string(int(submit)));
    EXPECT_EQ(events[0].at("result"), "1");
}
}  // namespace

}  // namespace QS_FILE_ID
