#pragma once
// In-app purchases: the product and purchase tables, the store state, the
// requests the game makes (deferred while the store is busy or loading) and
// the store's results, applied to the tables and delivered as the in-app
// purchase event (other 66) with the result map in iap_data. This platform
// has no store: an activation is answered with the status -1 (unavailable).
#include <cstdint>

// What a store layer does with the requests. A null slot keeps this
// platform's answer (activate posts the status -1, the others nothing).
struct IAPStore {
    void (*activate)();
    void (*purchase)(const char* product, const char* payload, int32_t purchaseIndex);
    void (*consume)(const char* product);
    void (*requestProduct)(const char* product);
    void (*restore)();
};
// Returns the store it replaces.
IAPStore IAP_SetStore(const IAPStore& store);

// For store layers, from any thread: results delivered at the next frame.
void IAP_PostStoreStatus(int32_t status);
// A product (1), purchase (2) or consume (3) answer as the store's JSON
// object text, or a finished restore (4, no text). False, nothing queued,
// for another type or a text that is not a JSON object.
bool IAP_PostStoreResult(int32_t type, const char* json);

// Every queued result, in order, applied and delivered (first in the
// asynchronous step of each frame).
void IAP_ProcessQueuedResults();

// -2 not activated, -1 unavailable, 0 loading, 1 available, 2 request in
// progress, 3 restoring.
int32_t IAP_StoreState();
int32_t IAP_ProductCount();

// Registers the iap_ built-ins.
void InitIAPFunctions();
// Tables, queues, state and store as the process starts.
void IAP_Reset();
