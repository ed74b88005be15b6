// Input and dialog results join the asynchronous request list: they run as
// their events in the order they were posted, with their result map as
// async_load while the event runs and freed after it.
#include "Runner/Run_Step.h"

#include <gtest/gtest.h>

#include <string>

#include "Network/Async_Requests.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "Host/Host_Dialog.h"
#include "IO/IO_Async.h"
#include "IO/IO_Dialog.h"
#include "World/Event_Drivers.h"
#include "World/Object_Lists.h"
#include "World/WorldFixture.h"

namespace QS_FILE_ID {

namespace {
// Gives the entry under key as text, so that one string comparison covers strings and numbers
// alike: a number is cut to an integer, so a status of 1 reads "1". A handle that names no map and
// a key the map lacks each give their own marker, which shows up in the failing comparison.
std::string MapText(int32_t map, const char* key)
{
    DsMap* m = DsMapTable.Get(map);
    if (!m) return "<no map>";
    ScriptValue k = ScriptValue_Undefined();
    ScriptValue_InitString(&k, key);
    DsMapElement* e = m->FindElement(&k);
    // The key is released before either return below, so a missing entry does not leak its string.
    ScriptValue_SetUndefined(&k);
    if (!e) return "<missing>";
    if (e->value.Kind() == VALUE_STRING) return ScriptValue_StringText(&e->value);
    return std::to_string(static_cast<int>(e->value.real));
}

struct InputAsyncTest : WorldFixture {
    HeadlessDialog dialog;
    void SetUp() override
    {
        WorldFixture::SetUp();
        Host_Dialog_Set(&dialog);
    }
    void TearDown() override
    {
        // The host holds a pointer to the dialog member, so it is taken back before the fixture is
        // destroyed.
        Host_Dialog_Set(nullptr);
        Object_FreeEventLists();
        WorldFixture::TearDown();
    }
};

TEST_F(InputAsyncTest, DialogAndSystemEventsRunWithTheirMapsInPostingOrder)
{
    const int32_t object = NewObject();
    // The last argument is the index into eventmodule::Hooks: 0 runs the dialog hook below, 1 the
    // system one.
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, IO_ASYNC_DIALOG, 0);
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, IO_ASYNC_SYSTEM, 1);
    Object_BuildEventLists();
    room.CreateInstance(0, 0, object);
    std::vector<std::string> seen;
    // Keeps the dialog map's handle past its event, so the lookup after the step can show that it
    // no longer names a map.
    int32_t map = -1;
    eventmodule::Hooks[0] = [&](CInstance*, CInstance*) {
        map = async_load;
        seen.push_back("dialog " + MapText(async_load, "id") + " " + MapText(async_load, "result") + " " +
                       MapText(async_load, "status"));
    };
    eventmodule::Hooks[1] = [&](CInstance*, CInstance*) {
        seen.push_back(MapText(async_load, "event_type") + " " + MapText(async_load, "pad_index"));
    };
    // Queued ahead of the request; the true and "Zed" come back as status 1 and result "Zed".
    dialog.QueueText(true, "Zed");
    const int id = InputQuery_InputAsync("Game", "Name?", "");
    EXPECT_EQ(AsyncId_Peek(), id + 1) << "the dialog took its id from the request list's counter";
    IO_PostAsync(IO_ASYNC_SYSTEM, {IO_AsyncText("event_type", "gamepad discovered"), IO_AsyncNumber("pad_index", 4)});
    AsyncRequests_Process();
    // The pad event was posted before the step took the dialog's answer.
    EXPECT_EQ(seen, (std::vector<std::string>{"gamepad discovered 4", "dialog " + std::to_string(id) + " Zed 1"}));
    EXPECT_EQ(DsMapTable.Get(map), nullptr) << "the map is freed after its event";
    EXPECT_EQ(async_load, -1);
    seen.clear();
    // Nothing was posted since the last call, so an entry in seen could only be a result run
    // again.
    AsyncRequests_Process();
    EXPECT_TRUE(seen.empty()) << "each result runs once";
}
}  // namespace

}  // namespace QS_FILE_ID
