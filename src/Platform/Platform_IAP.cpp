/*
 * Runs in-app purchases as a state machine between game code and a replaceable store. Built-ins
 * submit requests, which are executed, deferred, ignored or dropped depending on s_state;
 * executing one calls a callback of s_store. The store answers by posting results to a locked
 * queue, and nothing changes in the product and purchase tables until IAP_ProcessQueuedResults
 * drains it. That step applies each result, may free the store for one deferred request, and then
 * raises an event with a map describing the result. Game code has to activate the store before
 * other requests are taken.
 */
#include "Platform/Platform_IAP.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/Thread.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Json.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Platform/IAPProduct_Class.h"
#include "Platform/Platform_Main.h"
#include "World/Event_Drivers.h"

namespace {
// Game code reads these numbers through iap_status and iap_store_status, so changing a value
// changes what scripts see.
enum StoreState : int32_t {
    kNotActivated = -2,
    kUnavailable = -1,
    kLoading = 0,
    kAvailable = 1,
    kBusy = 2,
    kRestoring = 3,
};
// Request numbers are not result numbers: product data is requested as 3 but answered as result
// type 1, and a consume is requested as 2 but answered as type 3. Purchases go from 1 to 2;
// activation (0) and restore (4) agree.
enum RequestType : int32_t { kActivate = 0, kPurchase = 1, kConsume = 2, kProductData = 3, kRestore = 4 };

// Holds its own copies of the texts, because a deferred request outlives the script arguments it
// was made from.
struct IAPRequest {
    int32_t type;
    std::string product;
    std::string payload;
    int32_t purchaseIndex;
};

// Plain data with no destructor: whoever takes a result out of the queue has to release json
// exactly once. It is null for types 0 and 4.
struct IAPResult {
    int32_t type;
    int32_t status;     // type 0
    json_object* json;  // types 1 to 3; released after use
};

// A product's index is its position here, and scripts may use it as a handle. Activating with a
// list rebuilds the table, which can give old indices a new meaning.
std::vector<std::unique_ptr<IAPProduct>> s_products;
// Slots are emptied in place and never erased one by one, so the index iap_acquire gave for
// another purchase stays valid.
std::vector<std::unique_ptr<IAPPurchase>> s_purchases;  // empty slots are null
int32_t s_state = kNotActivated;
std::deque<IAPRequest> s_deferred;
std::vector<IAPResult> s_results;
// Guards s_results alone; the tables, the state and the deferred requests are used without it.
Mutex s_resultLock{"comsiapevents"};

// With no real store, activation posts a nonzero status. The state is kLoading until the queue is
// processed, then kUnavailable, where requests other than activation are ignored.
void DesktopActivate() { IAP_PostStoreStatus(kUnavailable); }
void NoPurchase(const char*, const char*, int32_t) {}
void NoProductRequest(const char*) {}
void NoRestore() {}
const IAPStore kDesktopStore{DesktopActivate, NoPurchase, NoProductRequest, NoProductRequest, NoRestore};
IAPStore s_store = kDesktopStore;

const char* Text(const std::optional<std::string>& text) { return text ? text->c_str() : ""; }

// A missing text matches nothing, not even another missing one, so a product without an id can be
// found by index but not by text.
bool SameText(const std::optional<std::string>& a, const char* b) { return a && b && *a == b; }

// An index in range, or the first product with that id; -1 otherwise.
int32_t IAP_FindProduct(const ScriptValue* value)
{
    const auto count = static_cast<int32_t>(s_products.size());
    if (value->Kind() == VALUE_STRING) {
        const char* id = ScriptValue_StringText(value);
        for (int32_t i = 0; i < count; ++i)
            if (SameText(s_products[i]->id, id)) return i;
        return -1;
    }
    // The range is tested before the cast, which also turns a NaN into -1. With three products 2.7
    // gives index 2, while 3 and -0.5 give -1.
    const double index = ScriptValue_ToReal(value);
    return index >= 0 && index < count ? static_cast<int32_t>(index) : -1;
}

int32_t FindProductById(const char* id)
{
    for (size_t i = 0; i < s_products.size(); ++i)
        if (SameText(s_products[i]->id, id)) return static_cast<int32_t>(i);
    return -1;
}

// A purchase slot that holds a record: an index, or the first order id.
IAPPurchase* IAP_FindPurchase(const ScriptValue* value)
{
    if (value->Kind() == VALUE_STRING) {
        const char* order = ScriptValue_StringText(value);
        for (auto& purchase : s_purchases)
            if (purchase && SameText(purchase->orderId, order)) return purchase.get();
        return nullptr;
    }
    const double index = ScriptValue_ToReal(value);
    // The negated test also catches NaN, for which both comparisons are false. An index in range
    // may still yield null, since the slot can be empty.
    if (!(index >= 0 && index < static_cast<double>(s_purchases.size()))) return nullptr;
    return s_purchases[static_cast<size_t>(index)].get();
}

// A purchase counts as owned when its state is 0; the first such slot for the product wins.
int32_t IAP_FindOwnedPurchase(const char* productId)
{
    for (size_t i = 0; i < s_purchases.size(); ++i)
        if (s_purchases[i] && SameText(s_purchases[i]->productId, productId) && s_purchases[i]->state == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FindPurchaseByOrder(const char* order)
{
    for (size_t i = 0; i < s_purchases.size(); ++i)
        if (s_purchases[i] && SameText(s_purchases[i]->orderId, order)) return static_cast<int32_t>(i);
    return -1;
}

// Fills the first hole before growing the table: with slots 0 and 2 in use it returns 1, and with
// 0 to 2 in use it returns 3. The slot gets a new record, so nothing of a consumed purchase
// carries over.
int32_t IAP_AllocPurchaseSlot()
{
    for (size_t i = 0; i < s_purchases.size(); ++i) {
        if (!s_purchases[i]) {
            s_purchases[i] = std::make_unique<IAPPurchase>();
            return static_cast<int32_t>(i);
        }
    }
    s_purchases.push_back(std::make_unique<IAPPurchase>());
    return static_cast<int32_t>(s_purchases.size() - 1);
}

// Sets the state that matches the request, then calls the store. A store that posts its answer at
// once, as the desktop one does on activation, only queues it, so the state set here holds until
// the queue is processed. The callbacks are called without null tests because IAP_SetStore fills
// the gaps.
void IAP_ExecuteRequest(const IAPRequest& request)
{
    switch (request.type) {
    case kActivate:
        s_state = kLoading;
        s_store.activate();
        break;
    case kPurchase:
        s_state = kBusy;
        s_store.purchase(request.product.c_str(), request.payload.c_str(), request.purchaseIndex);
        break;
    case kConsume:
        s_state = kBusy;
        s_store.consume(request.product.c_str());
        break;
    case kProductData:
        s_state = kBusy;
        s_store.requestProduct(request.product.c_str());
        break;
    case kRestore:
        s_state = kRestoring;
        s_store.restore();
        break;
    default:
        s_state = kAvailable;
        break;
    }
}

// Decides by state alone whether a request runs now. Activation is taken only before the store is
// up, other requests only once it is available. While loading or busy, requests of either sort
// wait in order in s_deferred.
void IAP_SubmitRequest(const IAPRequest& request)
{
    const bool activate = request.type == kActivate;
    switch (s_state) {
    case kNotActivated:
    case kUnavailable:
        if (activate)
            IAP_ExecuteRequest(request);
        else
            OutputConsole->Output("BILLING: Request ignored; Store is not available\n");
        break;
    case kLoading:
    case kBusy:
        OutputConsole->Output("BILLING: Request deferred, store isn't available right now\n");
        s_deferred.push_back(request);
        break;
    case kAvailable:
        if (activate)
            OutputConsole->Output("BILLING: Activate request ignored; Store has already loaded\n");
        else
            IAP_ExecuteRequest(request);
        break;
    default:  // restoring: dropped
        break;
    }
}

// A list entry that names no map still makes a product (without an id), so
// every slot below the count holds one.
void SetProductsFromList(int32_t handle)
{
    // The old products go first, so a handle that names no list leaves the table empty.
    s_products.clear();
    DsMutexLock lock;
    CDS_List* list = DsListTable.Get(handle);
    const int32_t count = list ? list->Size() : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto product = std::make_unique<IAPProduct>();
        const ScriptValue* value = list->GetItem(i);
        if (value && value->Kind() == VALUE_REAL && value->real >= 0)
            product->ReadFromMap(static_cast<int32_t>(value->real));
        s_products.push_back(std::move(product));
    }
}

// Adds one product for each key of the decoded object to those already in the table. Text that
// does not decode leaves the table as it was.
void SetProductsFromJson(const char* text)
{
    const int32_t decoded = JSON_DecodeText(text);
    if (decoded < 0) return;
    {
        DsMutexLock lock;
        DsMap* map = DsMap_FromIndex(decoded);
        for (const ScriptValue* key = map ? map->FindFirst() : nullptr; key; key = map->FindNext(key)) {
            auto product = std::make_unique<IAPProduct>();
            if (key->Kind() == VALUE_STRING) product->id = ScriptValue_StringText(key) ? ScriptValue_StringText(key) : "";
            // The value is used as a map handle only if it is flagged as a nested map; a plain
            // number such as 5 must not be taken for map 5. The product is added either way.
            const DsMapElement* element = map->FindElement(key);
            if (element && (element->value.kind & KIND_NESTED_MAP) && element->value.Kind() == VALUE_REAL &&
                element->value.real >= 0)
                product->ReadFromMap(static_cast<int32_t>(element->value.real));
            s_products.push_back(std::move(product));
        }
    }
    // The decoded map was just a source for the products and is disposed of here, after the inner
    // block has released the lock.
    DsMap_Clear(decoded);
    DsMap_Destroy(decoded);
}

// Empties slots instead of erasing them, to keep the other indices. Product and token must both
// match, so a null token removes nothing.
void InvalidatePurchase(const char* productId, const char* token)
{
    for (size_t i = 0; i < s_purchases.size(); ++i) {
        IAPPurchase* purchase = s_purchases[i].get();
        if (purchase && SameText(purchase->productId, productId) && SameText(purchase->token, token)) {
            OutputConsole->Output("BILLING(R): Invalidating purchase %d\n", static_cast<int32_t>(i));
            s_purchases[i].reset();
        }
    }
}

void AddProductKey(int32_t map, const std::optional<std::string>& id)
{
    if (id)
        DsMap_AddStringValue(map, "product", id->c_str());
    else
        DsMap_AddRealValue(map, "product", 0);
}

// Applies a result to the tables and adds what the game sees to its map;
// false when the result stops before the tail.
bool IAP_ProcessResult(const IAPResult& result, int32_t map)
{
    switch (result.type) {
    case 0:
        // A failed activation stops before Tail, so requests deferred while loading stay queued.
        // Status 0 goes on to Tail, which makes the store available.
        if (result.status != 0) {
            s_state = kUnavailable;
            return false;
        }
        return true;
    case 1: {
        IAPProduct parsed;
        parsed.ParseJson(result.json);
        int32_t index = -1;
        // A product without an id is not stored, and the event then reports index -1. Otherwise
        // the parsed record replaces the whole entry, or a new one at the end, and is marked
        // verified so that iap_product_details stops asking for it.
        if (parsed.id) {
            index = FindProductById(parsed.id->c_str());
            if (index < 0) {
                s_products.push_back(std::make_unique<IAPProduct>());
                index = static_cast<int32_t>(s_products.size() - 1);
            }
            parsed.verified = true;
            *s_products[static_cast<size_t>(index)] = parsed;
        }
        AddProductKey(map, parsed.id);
        DsMap_AddRealValue(map, "index", index);
        // Product results that arrive during loading must not end it; the type 0 status does that.
        return s_state != kLoading;
    }
    case 2: {
        IAPPurchase parsed;
        parsed.ParseJson(result.json);
        int32_t slot = parsed.purchaseIndex;
        if (parsed.productId) {
            // The index the store sends back is trusted only if that slot holds the same product,
            // ignoring case. If slot 1 holds "coins" and the result says index 1 but "gems", the
            // search goes on by order id, then by an owned purchase of "gems", and last takes a
            // free slot.
            const bool kept = slot >= 0 && slot < static_cast<int32_t>(s_purchases.size()) && s_purchases[slot] &&
                              s_purchases[slot]->productId &&
                              strcasecmp(s_purchases[slot]->productId->c_str(), parsed.productId->c_str()) == 0;
            if (!kept) {
                slot = parsed.orderId ? FindPurchaseByOrder(parsed.orderId->c_str()) : -1;
                if (slot < 0) slot = IAP_FindOwnedPurchase(parsed.productId->c_str());
                if (slot < 0) slot = IAP_AllocPurchaseSlot();
            }
            *s_purchases[static_cast<size_t>(slot)] = parsed;
        }
        // Without a product id nothing was stored, and this is the index just as the result gave
        // it.
        DsMap_AddRealValue(map, "index", slot);
        DsMap_AddRealValue(map, "response", parsed.response);
        // A restore can bring several purchases, so none of them ends it; the type 4 result does.
        // Ending it early would let new requests run in the middle.
        return s_state != kLoading && s_state != kRestoring;
    }
    case 3: {
        const char* product = IAP_JsonText(result.json, "productId");
        const char* token = IAP_JsonText(result.json, "token");
        const char* consumedText = IAP_JsonText(result.json, "consumed");
        const bool consumed = consumedText && strcasecmp(consumedText, "true") == 0;
        // The purchase is removed when the store confirms the consume, not when the game asks for
        // it. Any other answer leaves the table alone, but the event still reports consumed as 0.
        if (product && consumed) {
            OutputConsole->Output("BILLING(R): Product %s has been consumed\n", product);
            InvalidatePurchase(product, token);
        }
        AddProductKey(map, product ? std::optional<std::string>(product) : std::nullopt);
        DsMap_AddRealValue(map, "consumed", consumed ? 1 : 0);
        return true;
    }
    case 4:
        return true;
    default:
        return false;
    }
}

// Starts at most one deferred request, because executing it normally makes the store busy again.
// The next one waits for the result that ends this one.
void Tail()
{
    s_state = kAvailable;
    if (s_deferred.empty()) return;
    const IAPRequest request = s_deferred.front();
    s_deferred.pop_front();
    OutputConsole->Output("BILLING: Executing deferred request=%d\n", request.type);
    IAP_ExecuteRequest(request);
}

// Takes over the result's json reference, which is released after processing or by IAP_Reset.
void QueueResult(const IAPResult& result)
{
    s_resultLock.Lock();
    s_results.push_back(result);
    s_resultLock.Unlock();
}

// ---- built-ins ------------------------------------------------------------

std::string ArgumentText(const ScriptValue* value)
{
    if (value->Kind() == VALUE_STRING) return ScriptValue_StringText(value) ? ScriptValue_StringText(value) : "";
    // Used for messages: 3 prints as "3", but %g shortens large numbers, so 1000000 prints as
    // "1e+06".
    char text[64];
    std::snprintf(text, sizeof text, "%g", ScriptValue_ToReal(value));
    return text;
}

QS_BUILTIN(F_Activate)
{
    if (argc < 1) return;
    // A text is read as JSON and anything else as a list handle. The products are loaded before
    // the request is submitted, so they change even when the store is already available and the
    // activation is ignored.
    if (args[0].Kind() == VALUE_STRING)
        SetProductsFromJson(Arg_String(args, 0));
    else
        SetProductsFromList(Arg_Int32(args, 0));
    IAP_SubmitRequest({kActivate, "", "", -1});
}

QS_BUILTIN(F_Status) { ScriptValue_SetReal(result, s_state); }

QS_BUILTIN(F_Acquire)
{
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 2, "iap_acquire")) return;
    const int32_t index = IAP_FindProduct(&args[0]);
    if (index < 0) {
        OutputConsole->Output("BILLING(R): Error, product %s does not exist\n", ArgumentText(&args[0]).c_str());
        return;
    }
    const char* payload = Arg_String(args, 1);
    const std::string id = Text(s_products[static_cast<size_t>(index)]->id);
    const int32_t slot = IAP_AllocPurchaseSlot();
    // The id must be in the slot before the request goes out: IAP_ProcessResult compares it with
    // the answer to decide whether the returned index still fits.
    s_purchases[static_cast<size_t>(slot)]->productId = id;
    IAP_SubmitRequest({kPurchase, id, payload ? payload : "", slot});
    ScriptValue_SetReal(result, slot);
}

QS_BUILTIN(F_Consume)
{
    if (!Arg_Need(argc, 1, "iap_consume")) return;
    const int32_t index = IAP_FindProduct(&args[0]);
    if (index < 0) {
        OutputConsole->Output("BILLING(R): Error, product %d does not exist\n", index);
        return;
    }
    // Only asks the store. The purchase keeps its slot, and iap_is_purchased its answer, until a
    // type 3 result is processed.
    IAP_SubmitRequest({kConsume, Text(s_products[static_cast<size_t>(index)]->id), "", -1});
}

QS_BUILTIN(F_IsPurchased)
{
    ScriptValue_SetReal(result, 0);
    if (argc < 1) return;
    const char* id = Arg_String(args, 0);
    // Answers from the local table without asking the store, so it knows just the purchases whose
    // results have been processed.
    ScriptValue_SetReal(result, id && IAP_FindOwnedPurchase(id) >= 0 ? 1 : 0);
}

QS_BUILTIN(F_EnumerateProducts)
{
    if (!Arg_Need(argc, 1, "iap_enumerate_products")) return;
    DsMutexLock lock;
    CDS_List* list = DsListTable.Get(Arg_Int32(args, 0));
    if (!list) {
        ReportRuntimeError("Data structure with index does not exist.", false);
        return;
    }
    // A product without an id adds an empty text instead of being skipped, so the entries added
    // follow the product indices.
    for (const auto& product : s_products) {
        ScriptValue id = ScriptValue_Undefined();
        ScriptValue_InitString(&id, Text(product->id));
        list->Add(&id);
        ScriptValue_SetUndefined(&id);
    }
}

QS_BUILTIN(F_RestoreAll) { IAP_SubmitRequest({kRestore, "", "", -1}); }

QS_BUILTIN(F_ProductDetails)
{
    ScriptValue_SetReal(result, 0);
    if (!Arg_Need(argc, 2, "iap_product_details")) return;
    const int32_t index = IAP_FindProduct(&args[0]);
    if (index < 0) return;
    const IAPProduct& product = *s_products[static_cast<size_t>(index)];
    // Does not wait for the store: the map is filled with what is known now, and fresh data comes
    // later with a type 1 event.
    if (!product.verified) IAP_SubmitRequest({kProductData, Text(product.id), "", -1});
    product.FillMap(Arg_Int32(args, 1));
    ScriptValue_SetReal(result, 1);
}

// An emptied slot (a consumed purchase) has no details: 0.
QS_BUILTIN(F_PurchaseDetails)
{
    ScriptValue_SetReal(result, 0);
    if (!Arg_Need(argc, 2, "iap_purchase_details")) return;
    const IAPPurchase* purchase = IAP_FindPurchase(&args[0]);
    if (!purchase) return;
    purchase->FillMap(Arg_Int32(args, 1));
    ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_Deprecated)
{
    ShowRuntimeError("IAP routine has been deprecated", true);
}

const BuiltinRow kFunctions[] = {
    {"iap_activate", F_Activate, 1},
    {"iap_status", F_Status, 0},
    {"iap_enumerate_products", F_EnumerateProducts, 1},
    {"iap_restore_all", F_RestoreAll, 0},
    {"iap_acquire", F_Acquire, 2},
    {"iap_consume", F_Consume, 1},
    {"iap_product_details", F_ProductDetails, 2},
    {"iap_purchase_details", F_PurchaseDetails, 2},
    {"iap_is_purchased", F_IsPurchased, 1},
    {"iap_store_status", F_Status, 0},
    {"iap_event_queue", F_Deprecated, 0},
    {"iap_product_status", F_Deprecated, 1},
    {"iap_is_downloaded", F_Deprecated, 1},
    {"iap_product_files", F_Deprecated, 2},
    {"iap_files_purchased", F_Deprecated, 0},
};
}  // namespace

// Replaces a null callback with the desktop one, so no callback in s_store is ever null. The
// previous store is returned so that a caller can put it back; the state and the tables are not
// touched.
IAPStore IAP_SetStore(const IAPStore& store)
{
    const IAPStore old = s_store;
    s_store.activate = store.activate ? store.activate : kDesktopStore.activate;
    s_store.purchase = store.purchase ? store.purchase : kDesktopStore.purchase;
    s_store.consume = store.consume ? store.consume : kDesktopStore.consume;
    s_store.requestProduct = store.requestProduct ? store.requestProduct : kDesktopStore.requestProduct;
    s_store.restore = store.restore ? store.restore : kDesktopStore.restore;
    return old;
}

void IAP_PostStoreStatus(int32_t status) { QueueResult({0, status, nullptr}); }

bool IAP_PostStoreResult(int32_t type, const char* json)
{
    // The end of a restore carries no data, so json is not looked at and may be null.
    if (type == 4) {
        QueueResult({4, 0, nullptr});
        return true;
    }
    if (type < 1 || type > 3 || !json) return false;
    json_object* parsed = json_tokener_parse(json);
    // Results are read by field name, so an array or a bare value is refused. json_object_put
    // accepts null, which covers text that did not parse.
    if (!parsed || !json_object_is_type(parsed, json_type_object)) {
        json_object_put(parsed);
        return false;
    }
    QueueResult({type, 0, parsed});
    return true;
}

void IAP_ProcessQueuedResults()
{
    DsMutexLock lock;
    s_resultLock.Lock();
    std::vector<IAPResult> results;
    // The queue is swapped out and unlocked before any result is handled, because a deferred
    // activation or an event may post new ones. Those land in the emptied queue and wait for the
    // next call, so this loop ends.
    results.swap(s_results);
    s_resultLock.Unlock();
    for (const IAPResult& result : results) {
        const int32_t map = DsMap_Create();
        DsMap_AddRealValue(map, "type", result.type);
        if (result.type == 0) DsMap_AddRealValue(map, "status", result.status);
        // Tail runs before the event, so a script that reads iap_status there sees the new state:
        // available, or already busy with a deferred request.
        if (IAP_ProcessResult(result, map)) Tail();
        json_object_put(result.json);
        // The event may destroy the map and make one of its own in that slot.
        const DsHeld held = DsMap_Hold(map);
        PerformIapEvent(map);
        DsMap_DestroyHeld(held);
    }
}

int32_t IAP_StoreState() { return s_state; }
int32_t IAP_ProductCount() { return static_cast<int32_t>(s_products.size()); }

void InitIAPFunctions()
{
    CodeFunction_RegisterTable(kFunctions);
}

// Returns to the state before activation. Results still queued own json objects, which have to be
// released before the vector is cleared.
void IAP_Reset()
{
    s_products.clear();
    s_purchases.clear();
    s_state = kNotActivated;
    s_deferred.clear();
    s_resultLock.Lock();
    for (const IAPResult& result : s_results) json_object_put(result.json);
    s_results.clear();
    s_resultLock.Unlock();
    s_store = kDesktopStore;
}
