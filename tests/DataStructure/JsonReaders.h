#pragma once
// The two JSON readers side by side: what a reader makes of a text written
// out exactly (iteration order, handles, the bytes of texts, the bits of
// reals), after which everything it made is destroyed again.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_JsonRead.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Values.h"

namespace jsonreaders {
inline std::string Exact(const ScriptValue* value);

inline std::string ExactMap(int32_t handle)
{
    DsMap* map = DsMapTable.Get(handle);
    std::string out = "M" + std::to_string(handle) + "{";
    if (map) map->ForEach([&](DsMapElement* e) { out += Exact(&e->key) + ":" + Exact(&e->value) + ","; });
    return out + "}";
}

inline std::string Exact(const ScriptValue* value)
{
    switch (DsValue_NestedKind(value)) {
    case DS_NESTED_MAP: return ExactMap(DsValue_NestedHandle(value));
    case DS_NESTED_LIST: {
        const int32_t handle = DsValue_NestedHandle(value);
        CDS_List* list = DsListTable.Get(handle);
        std::string out = "L" + std::to_string(handle) + "[";
        for (int32_t i = 0; list && i < list->Size(); ++i) out += Exact(list->GetItem(i)) + ",";
        return out + "]";
    }
    case DS_NESTED_NONE: break;
    }
    if (value->Kind() == VALUE_STRING) {
        const RefString* s = value->str;
        return s && s->text ? "s" + std::to_string(s->length) + "'" + std::string(s->text, s->length) + "'" : "s-";
    }
    char text[48];
    if (value->Kind() == VALUE_REAL)
        std::snprintf(text, sizeof text, "%a", value->real);
    else
        std::snprintf(text, sizeof text, "kind%" PRIu32, value->Kind());
    return text;
}

// Which slots of the map and list tables are taken.
inline std::vector<bool> Taken()
{
    std::vector<bool> taken;
    for (int32_t h = 0; h < DsMapTable.count; ++h) taken.push_back(DsMapTable.Get(h) != nullptr);
    taken.push_back(false);
    for (int32_t h = 0; h < DsListTable.count; ++h) taken.push_back(DsListTable.Get(h) != nullptr);
    while (!taken.empty() && !taken.back()) taken.pop_back();
    return taken;
}

inline std::string Finish(int32_t handle)
{
    const std::string out = handle < 0 ? "none" : ExactMap(handle);
    DsMap_Destroy(handle);
    return out;
}

// "left to the tree" when the direct reader does not read the text; then
// it must have made nothing.
inline std::string Direct(const char* text)
{
    const std::vector<bool> before = Taken();
    int32_t handle = -1;
    if (JsonRead_Direct(text, &handle)) return Finish(handle);
    return Taken() == before ? "left to the tree" : "left to the tree, with handles taken";
}

inline std::string Tree(const char* text)
{
    return Finish(JsonRead_Tree(text, -1));
}
}  // namespace jsonreaders
