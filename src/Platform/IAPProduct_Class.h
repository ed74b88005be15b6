#pragma once
// The records of the in-app purchase tables: a product as the game lists it
// or the store describes it, and a purchase as the store reports it.
#include <cstdint>
#include <optional>
#include <string>

struct json_object;

struct IAPProduct {
    std::optional<std::string> id, title, description, price, type;
    bool verified = false;

    // "id", "title", "description" when they hold texts; "price" (a number as
    // "%.2f"); "type", else "itemType". Under DsMutex; a handle naming no map
    // reads nothing.
    void ReadFromMap(int32_t map);
    // Clears the map, then "id" and those present of "title", "description",
    // "price", "type", then "verified".
    void FillMap(int32_t map) const;
    // The string members "productId", "title", "price", "description" and
    // "type" of a store answer, names matched without regard to case.
    void ParseJson(json_object* object);
};

struct IAPPurchase {
    std::optional<std::string> orderId, productId, receipt, token, payload;
    int32_t response = 0;
    int32_t time = 0;
    int32_t state = -2;  // 0 purchased; -2 not yet described by the store
    // Read from the store's answer; -1 when it gave none.
    int32_t purchaseIndex = -1;

    // Clears the map, then "product", "order", "receipt", "payload", "token"
    // (texts, empty when unknown), "status", "time", "response".
    void FillMap(int32_t map) const;
    // "orderId", "productId", "purchaseToken", "developerPayload", "receipt"
    // (texts); "purchaseState", "response", "purchaseIndex" (integers);
    // "purchaseTime" (a number, truncated). Names without regard to case.
    void ParseJson(json_object* object);
};

// The member of a JSON object named so without regard to case, when it is a
// string; null otherwise.
const char* IAP_JsonText(json_object* object, const char* name);
