/*
 * Carries product and purchase records between the structs, the game's maps and the store's JSON.
 * JSON members are found through Member and map entries through Value. Reading leaves a field as
 * it was when its source is missing or of the wrong type, so defaults survive and one record can
 * be filled from several sources in turn. Writing clears the target map first.
 */
#include "Platform/IAPProduct_Class.h"

#include <json-c/json.h>
#include <strings.h>

#include <cmath>
#include <cstdio>

#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"

namespace {
// When several keys differ only in case, the first one met is taken. The value still belongs to
// the object, so callers must not release it.
json_object* Member(json_object* object, const char* name)
{
    if (!object || !json_object_is_type(object, json_type_object)) return nullptr;
    json_object_object_foreach(object, key, value)
    {
        if (strcasecmp(key, name) == 0) return value;
    }
    return nullptr;
}

void TakeText(json_object* object, const char* name, std::optional<std::string>* out)
{
    if (const char* text = IAP_JsonText(object, name)) *out = text;
}

void TakeInt(json_object* object, const char* name, int32_t* out)
{
    json_object* value = Member(object, name);
    // Strings are accepted too and converted by json-c, so "7" gives 7; null, booleans, arrays and
    // objects leave the field alone.
    if (value && (json_object_is_type(value, json_type_int) || json_object_is_type(value, json_type_double) ||
                  json_object_is_type(value, json_type_string)))
        *out = json_object_get_int(value);
}

// A number truncated towards zero, held to the 32-bit range.
void TakeTruncated(json_object* object, const char* name, int32_t* out)
{
    json_object* value = Member(object, name);
    if (!value || !(json_object_is_type(value, json_type_int) || json_object_is_type(value, json_type_double))) return;
    // The range is tested before the cast, as converting an oversized double to int32_t is
    // undefined: 3000000000 becomes 2147483647, and -1.9 becomes -1.
    const double number = std::trunc(json_object_get_double(value));
    *out = number >= 2147483647.0 ? INT32_MAX : number <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(number);
}

const ScriptValue* Value(DsMap* map, const char* key)
{
    ScriptValue name = ScriptValue_Undefined();
    ScriptValue_InitString(&name, key);
    const DsMapElement* element = map->FindElement(&name);
    // The key was needed for the lookup alone. The returned pointer leads into the map, so it must
    // be used before the map changes.
    ScriptValue_SetUndefined(&name);
    return element ? &element->value : nullptr;
}

// The result tells whether a text was found, which lets ReadFromMap try a second key.
bool ReadText(DsMap* map, const char* key, std::optional<std::string>* out)
{
    const ScriptValue* value = Value(map, key);
    if (!value || value->Kind() != VALUE_STRING) return false;
    const char* text = ScriptValue_StringText(value);
    *out = text ? text : "";
    return true;
}

void AddText(int32_t map, const char* key, const std::optional<std::string>& text)
{
    DsMap_AddStringValue(map, key, text ? text->c_str() : "");
}
}  // namespace

const char* IAP_JsonText(json_object* object, const char* name)
{
    json_object* value = Member(object, name);
    return value && json_object_is_type(value, json_type_string) ? json_object_get_string(value) : nullptr;
}

void IAPProduct::ReadFromMap(int32_t handle)
{
    // Held to the end because the values looked up below are pointers into the map.
    DsMutexLock lock;
    DsMap* map = DsMap_FromIndex(handle);
    if (!map) return;
    ReadText(map, "id", &id);
    ReadText(map, "title", &title);
    ReadText(map, "description", &description);
    if (const ScriptValue* value = Value(map, "price")) {
        if (value->Kind() == VALUE_REAL) {
            char text[64];
            // A price of 1.5 is stored as "1.50".
            std::snprintf(text, sizeof text, "%.2f", value->real);
            price = text;
        } else {
            ReadText(map, "price", &price);
        }
    }
    if (!ReadText(map, "type", &type)) ReadText(map, "itemType", &type);
}

void IAPProduct::FillMap(int32_t map) const
{
    DsMap_Clear(map);
    AddText(map, "id", id);
    // Unset fields get no key here, whereas "id" is written even when empty.
    if (title) AddText(map, "title", title);
    if (description) AddText(map, "description", description);
    if (price) AddText(map, "price", price);
    if (type) AddText(map, "type", type);
    DsMap_AddRealValue(map, "verified", verified ? 1 : 0);
}

void IAPProduct::ParseJson(json_object* object)
{
    TakeText(object, "productId", &id);
    TakeText(object, "title", &title);
    TakeText(object, "price", &price);
    TakeText(object, "description", &description);
    TakeText(object, "type", &type);
}

void IAPPurchase::FillMap(int32_t map) const
{
    DsMap_Clear(map);
    AddText(map, "product", productId);
    // Unlike a product, a purchase writes all its keys, with empty texts for unknown ones.
    AddText(map, "order", orderId);
    AddText(map, "receipt", receipt);
    AddText(map, "payload", payload);
    AddText(map, "token", token);
    DsMap_AddRealValue(map, "status", state);
    DsMap_AddRealValue(map, "time", time);
    DsMap_AddRealValue(map, "response", response);
}

void IAPPurchase::ParseJson(json_object* object)
{
    TakeText(object, "orderId", &orderId);
    TakeText(object, "productId", &productId);
    TakeText(object, "purchaseToken", &token);
    TakeText(object, "developerPayload", &payload);
    TakeText(object, "receipt", &receipt);
    // A missing state keeps its default of -2, so "not described" stays distinct from 0,
    // purchased.
    TakeInt(object, "purchaseState", &state);
    TakeInt(object, "response", &response);
    TakeInt(object, "purchaseIndex", &purchaseIndex);
    TakeTruncated(object, "purchaseTime", &time);
}
