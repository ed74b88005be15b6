// The in-app purchase tables and store state: with this platform's answer
// (no store) and with a store injected that records the requests and answers
// with JSON results.
#include "Platform/Platform_IAP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Console.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/BuiltinCallFixture.h"
#include "Platform/Platform_Main.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

namespace {
// Kept outside the fixture because the callbacks in RecordingStore capture nothing and have no
// other place to write to. SetUp empties it for each test.
std::vector<std::string> g_storeCalls;

// The purchase tables and the store are shared by the whole process, so they are reset on both
// sides of each test. Output is recorded because many refusals show only as a console line.
struct InAppPurchases : BuiltinCallFixture {
    RecordingConsole output;
    // Taken when the fixture is constructed, which is before SetUp points OutputConsole at the
    // recorder.
    tagIConsole* saved = OutputConsole;
    std::vector<int32_t> structures;

    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        IAP_Reset();
        InitIAPFunctions();
        OutputConsole = &output;
        g_storeCalls.clear();
    }
    void TearDown() override
    {
        OutputConsole = saved;
        IAP_Reset();
        // Only maps made through Map() are in this list. Product maps belong to their list, and
        // the tests destroy those lists themselves.
        for (int32_t map : structures) DsMap_Destroy(map);
        BuiltinCallFixture::TearDown();
    }
    // Registers the new map for TearDown, so a test that stops at a failed ASSERT still gives it
    // back.
    int32_t Map()
    {
        structures.push_back(DsMap_Create());
        return structures.back();
    }
    // A list of product maps; the list owns them.
    static int32_t Products(const std::vector<std::pair<const char*, double>>& products)
    {
        const int32_t list = DsList_Create();
        for (const auto& [id, price] : products) {
            const int32_t map = DsMap_Create();
            DsMap_AddStringValue(map, "id", id);
            DsMap_AddRealValue(map, "price", price);
            DsList_AddMapValue(list, map);
        }
        return list;
    }
    std::string MapText(int32_t map, const char* key)
    {
        // The lock stays held until the text is built, because element points into the map itself.
        DsMutexLock lock;
        ScriptValue name = S(key);
        const DsMapElement* element = DsMap_FromIndex(map)->FindElement(&name);
        // Releases the key as soon as the search is over, ahead of the early returns below, so
        // none of them can skip it.
        ScriptValue_SetUndefined(&name);
        if (!element) return "<none>";
        if (element->value.Kind() == VALUE_STRING) return ScriptValue_StringText(&element->value);
        char text[64];
        std::snprintf(text, sizeof text, "%g", element->value.real);
        return text;
    }
    // Empties the record as it reads, so each expectation sees only the lines written since the
    // last one.
    std::string TakeOutput()
    {
        std::string text = output.text;
        output.text.clear();
        return text;
    }
};

TEST_F(InAppPurchases, WithoutAStoreEverythingIsRefused)
{
    // -2 is the status before the first activation. Activating moves it to 0 even though no store
    // exists.
    EXPECT_EQ(Num("iap_status"), -2);
    const int32_t five = Products({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}});
    Call("iap_activate", {R(five)});
    EXPECT_EQ(IAP_ProductCount(), 5);
    EXPECT_EQ(Num("iap_status"), 0);
    // The platform's answer is queued and takes effect only when the queue is processed; after
    // that the store status is -1.
    IAP_ProcessQueuedResults();
    EXPECT_EQ(Num("iap_store_status"), -1);

    const int32_t three = Products({{"prod_a", 0.5}, {"prod_b", 2}, {"prod_c", 10}});
    Call("iap_activate", {R(three)});
    // A second activation replaces the table: 3 products are left, not 5 + 3.
    EXPECT_EQ(IAP_ProductCount(), 3);
    IAP_ProcessQueuedResults();
    TakeOutput();

    // The product is known, so a purchase index of 0 is returned although the request itself is
    // ignored. An unknown product gives -1 instead.
    EXPECT_EQ(Num("iap_acquire", {S("prod_b"), S("payload")}), 0);
    EXPECT_EQ(TakeOutput(), "BILLING: Request ignored; Store is not available\n");
    // A purchase the store never described is not owned.
    EXPECT_EQ(Num("iap_is_purchased", {S("prod_b")}), 0);
    EXPECT_EQ(Num("iap_acquire", {S("prod_x"), S("payload")}), -1);
    EXPECT_EQ(TakeOutput(), "BILLING(R): Error, product prod_x does not exist\n");
    // A number is taken as an index into the product table, and 7 is past the three products.
    EXPECT_EQ(Num("iap_acquire", {R(7), S("payload")}), -1);
    EXPECT_EQ(TakeOutput(), "BILLING(R): Error, product 7 does not exist\n");
    // The message holds -1, the outcome of the failed lookup, where iap_acquire above prints the
    // name it was given.
    Call("iap_consume", {S("prod_x")});
    EXPECT_EQ(TakeOutput(), "BILLING(R): Error, product -1 does not exist\n");

    const int32_t details = Map();
    EXPECT_EQ(Num("iap_product_details", {R(0), R(details)}), 1);
    EXPECT_EQ(MapText(details, "id"), "prod_a");
    // The price went in as the real 0.5 and comes out as text with two decimals. MapText would
    // have shown a real as 0.5.
    EXPECT_EQ(MapText(details, "price"), "0.50");
    EXPECT_EQ(MapText(details, "verified"), "0");
    EXPECT_EQ(Num("iap_product_details", {S("prod_q"), R(details)}), 0);
    DsList_Destroy(five);
    DsList_Destroy(three);
}

// A list entry that names no map still fills its slot, with a product without an id.
TEST_F(InAppPurchases, ListEntriesThatAreNotMapsLeaveEmptyProducts)
{
    const int32_t list = Products({{"first", 1}});
    // -1 stands in the list as a plain number and names no map.
    DsList_AddInt64Value(list, -1);
    Call("iap_activate", {R(list)});
    ASSERT_EQ(IAP_ProductCount(), 2);
    const int32_t details = Map();
    // The product has no id to be found by, so it is asked for by its index, 1.
    EXPECT_EQ(Num("iap_product_details", {R(1), R(details)}), 1);
    EXPECT_EQ(MapText(details, "id"), "");
    // The id exists as an empty text, while the price key is not written at all.
    EXPECT_EQ(MapText(details, "price"), "<none>");
    DsList_Destroy(list);
}

TEST_F(InAppPurchases, ProductsFromJsonText)
{
    // A text argument is parsed as JSON whose top-level keys are the product ids. "gems" has a
    // bare number where an object is expected and still becomes a product, so the count is 2.
    Call("iap_activate", {S(R"({"coins": {"title": "Coins", "price": 0.99}, "gems": 1})")});
    ASSERT_EQ(IAP_ProductCount(), 2);
    const int32_t details = Map();
    EXPECT_EQ(Num("iap_product_details", {S("coins"), R(details)}), 1);
    EXPECT_EQ(MapText(details, "title"), "Coins");
    EXPECT_EQ(MapText(details, "price"), "0.99");
    EXPECT_EQ(Num("iap_product_details", {S("gems"), R(details)}), 1);
}

IAPStore RecordingStore()
{
    // Starts from a zeroed struct, so a callback that is not assigned below stays empty.
    IAPStore store{};
    // The callbacks only record and never answer. Each test posts the answer itself, which lets it
    // look at the state between request and result.
    store.activate = [] { g_storeCalls.push_back("activate"); };
    store.purchase = [](const char* product, const char* payload, int32_t index) {
        g_storeCalls.push_back(std::string("purchase ") + product + " " + payload + " " + std::to_string(index));
    };
    store.consume = [](const char* product) { g_storeCalls.push_back(std::string("consume ") + product); };
    store.requestProduct = [](const char* product) { g_storeCalls.push_back(std::string("product ") + product); };
    store.restore = [] { g_storeCalls.push_back("restore"); };
    return store;
}

TEST_F(InAppPurchases, ActivationDeferredWhileLoadingAndRefusedOnceLoaded)
{
    IAP_SetStore(RecordingStore());
    const int32_t list = Products({{"prod_a", 1}});
    Call("iap_activate", {R(list)});
    // The first request went to the store and is still unanswered, so this one is deferred. That
    // explains a single deferral line for two calls.
    Call("iap_activate", {R(list)});
    EXPECT_EQ(TakeOutput(), "BILLING: Request deferred, store isn't available right now\n");
    // Posting only queues the status; IAP_ProcessQueuedResults applies it.
    IAP_PostStoreStatus(0);
    IAP_ProcessQueuedResults();
    // The status reached the tail, which ran the deferred activation.
    EXPECT_EQ(TakeOutput(), "BILLING: Executing deferred request=0\n");
    EXPECT_EQ(g_storeCalls, (std::vector<std::string>{"activate", "activate"}));
    // Running the deferred activation put the store back into loading, so the status is 0 again.
    // It takes a second answer to reach 1, after which a further activation is ignored.
    EXPECT_EQ(Num("iap_status"), 0);
    IAP_PostStoreStatus(0);
    IAP_ProcessQueuedResults();
    EXPECT_EQ(Num("iap_status"), 1);
    Call("iap_activate", {R(list)});
    EXPECT_EQ(TakeOutput(), "BILLING: Activate request ignored; Store has already loaded\n");
    DsList_Destroy(list);
}

TEST_F(InAppPurchases, PurchaseConsumeAndProductResults)
{
    IAP_SetStore(RecordingStore());
    const int32_t list = Products({{"prod_a", 1}, {"prod_b", 2}});
    Call("iap_activate", {R(list)});
    // Answers the activation so that the store accepts purchases. The recorded "activate" is then
    // dropped, leaving only the calls this test is about.
    IAP_PostStoreStatus(0);
    IAP_ProcessQueuedResults();
    g_storeCalls.clear();

    // The result is the slot in the purchase table. The same number goes to the store, as the last
    // part of "purchase prod_a dev 0", and comes back as purchaseIndex.
    const double slot = Num("iap_acquire", {S("prod_a"), S("dev")});
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(g_storeCalls, (std::vector<std::string>{"purchase prod_a dev 0"}));
    EXPECT_EQ(Num("iap_status"), 2);
    // Another request while busy waits for the answer.
    Call("iap_restore_all", {});
    // Kind 2 answers a purchase. Key names are matched without regard to case: this test spells
    // the product key ProductId, productId and productid.
    EXPECT_TRUE(IAP_PostStoreResult(2, R"({"ProductId": "prod_a", "orderId": "o-1", "purchaseToken": "t-1",
        "developerPayload": "dev", "purchaseState": 0, "purchaseIndex": 0, "purchaseTime": 12.7, "response": 0})"));
    IAP_ProcessQueuedResults();
    // The purchase answer ended the busy state, which let the waiting restore go out. The status
    // is therefore 3 for a running restore and not yet 1.
    EXPECT_EQ(g_storeCalls.back(), "restore");
    EXPECT_EQ(Num("iap_status"), 3);
    // Kind 4 ends the restore and needs no JSON text.
    IAP_PostStoreResult(4, nullptr);
    IAP_ProcessQueuedResults();
    EXPECT_EQ(Num("iap_status"), 1);

    EXPECT_EQ(Num("iap_is_purchased", {S("prod_a")}), 1);
    const int32_t details = Map();
    // A purchase can be looked up by its order id as well as by its slot number.
    EXPECT_EQ(Num("iap_purchase_details", {S("o-1"), R(details)}), 1);
    EXPECT_EQ(MapText(details, "product"), "prod_a");
    EXPECT_EQ(MapText(details, "token"), "t-1");
    // The fraction is cut off, not rounded: 12.7 becomes 12.
    EXPECT_EQ(MapText(details, "time"), "12");
    EXPECT_EQ(MapText(details, "status"), "0");

    TakeOutput();
    Call("iap_consume", {S("prod_a")});
    EXPECT_EQ(g_storeCalls.back(), "consume prod_a");
    // Kind 3 answers a consume request. The consumed field arrives as the text "TRUE" and is
    // accepted as true; the purchase in slot 0 is then invalidated.
    EXPECT_TRUE(IAP_PostStoreResult(3, R"({"productId": "prod_a", "token": "t-1", "consumed": "TRUE"})"));
    IAP_ProcessQueuedResults();
    EXPECT_EQ(TakeOutput(), "BILLING(R): Product prod_a has been consumed\nBILLING(R): Invalidating purchase 0\n");
    // The consumed purchase's slot is empty: no details, no crash.
    EXPECT_EQ(Num("iap_purchase_details", {R(0), R(details)}), 0);
    // An index past the purchases gives the same 0 as the emptied slot.
    EXPECT_EQ(Num("iap_purchase_details", {R(5), R(details)}), 0);
    EXPECT_EQ(Num("iap_is_purchased", {S("prod_a")}), 0);
    // The emptied slot is the next purchase's.
    EXPECT_EQ(Num("iap_acquire", {S("prod_b"), S("")}), 0);

    // A product the store describes is added and verified.
    IAP_PostStoreResult(1, R"({"productid": "prod_c", "TITLE": "Chest", "price": "1.99", "price_currency_code": "EUR"})");
    IAP_ProcessQueuedResults();
    // The two listed products plus prod_c, which no list named.
    ASSERT_EQ(IAP_ProductCount(), 3);
    EXPECT_EQ(Num("iap_product_details", {S("prod_c"), R(details)}), 1);
    EXPECT_EQ(MapText(details, "title"), "Chest");
    // A description from the store marks the product as verified; products that come only from the
    // game's list read 0.
    EXPECT_EQ(MapText(details, "verified"), "1");
    DsList_Destroy(list);
}

TEST_F(InAppPurchases, MalformedStoreResultsAreRefused)
{
    // Broken JSON, an array, a bare string and an empty text: only a JSON object is taken as a
    // result.
    for (const char* text : {"{bad", "[1, 2]", "\"text\"", ""}) EXPECT_FALSE(IAP_PostStoreResult(2, text)) << text;
    EXPECT_FALSE(IAP_PostStoreResult(2, nullptr));
    // The object is well formed, but 9 is not a known kind of result.
    EXPECT_FALSE(IAP_PostStoreResult(9, "{}"));
    // An empty object is accepted into the queue. It names no product, so processing it leaves the
    // table empty.
    EXPECT_TRUE(IAP_PostStoreResult(1, "{}"));
    IAP_ProcessQueuedResults();
    EXPECT_EQ(IAP_ProductCount(), 0);
}

TEST_F(InAppPurchases, DeprecatedNamesStopTheGame)
{
    for (const char* name : {"iap_event_queue", "iap_product_status", "iap_is_downloaded"}) {
        Call(name, {R(0), R(0)});
        EXPECT_NE(TakeError().find("IAP routine has been deprecated"), std::string::npos) << name;
    }
}
}  // namespace

}  // namespace QS_FILE_ID
