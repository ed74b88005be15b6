/*
 * Steps the engine's asynchronous requests by hand and keeps a copy of what each event carried.
 * RunUntilEvent lets finished HTTP work in, then walks the request list, which calls Fire; Fire
 * copies the result map into Events, where RunUntilEvent looks for its match. Nothing here empties
 * Events, so a match recorded earlier also counts.
 */
#include "support/AsyncEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "Network/Async_Requests.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "Network/Http_Client.h"
#include "support/OwnDeadline.h"

namespace asyncevents {
std::vector<AsyncEventRecord> Events;

namespace {
std::string Text(const ScriptValue& value)
{
    if (value.Kind() == VALUE_STRING) {
        const char* text = ScriptValue_StringText(&value);
        return text ? text : "";
    }
    if (value.Kind() == VALUE_REAL) {
        char out[64];
        // Seventeen digits tell any two doubles apart: 200 reads "200", but 0.1 reads
        // "0.10000000000000001".
        std::snprintf(out, sizeof out, "%.17g", value.real);
        return out;
    }
    if (value.Kind() == VALUE_INT64) return std::to_string(value.i64);
    return "<kind " + std::to_string(value.Kind()) + ">";
}
}  // namespace

std::map<std::string, std::string> ReadMap(int32_t handle)
{
    std::map<std::string, std::string> fields;
    // Held over both the lookup and the walk, so the map cannot change in between.
    DsMutexLock lock;
    if (DsMap* map = DsMapTable.Get(handle))
        map->ForEach([&](DsMapElement* element) { fields[Text(element->key)] = Text(element->value); });
    return fields;
}

void Fire(int32_t map, int32_t subKind)
{
    AsyncEventRecord record{subKind, map, ReadMap(map), {}};
    const auto headers = record.fields.find("response_headers");
    if (headers != record.fields.end()) record.headers = ReadMap(std::stoi(headers->second));
    Events.push_back(record);
}

std::map<std::string, std::string> RunUntilEvent(int32_t subKind, int32_t id)
{
    OwnDeadline deadline(60);
    while (!deadline.Passed()) {
        Http_Process();
        Async_ProcessRequestList(Fire);
        // An event of the same subKind without an "id" field makes at() throw; other kinds are not
        // asked for one.
        for (const auto& e : Events)
            if (e.subKind == subKind && e.fields.at("id") == std::to_string(id)) return e.fields;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "no event " << subKind << " for id " << id;
    return {};
}
}  // namespace asyncevents
