/*
 * Marks what the collector must treat as reachable from the runner, one source after another, in a
 * single call.
 */
#include "Runner/Run_GCRoots.h"

#include "Code/GCRegistry.h"
#include "DataStructure/DS_Mark.h"
#include "Debug/Debug_Watch.h"
#include "Runner/Run_Room.h"
#include "World/Camera.h"
#include "World/Instance.h"
#include "World/Room_Layers.h"

void Run_MarkGCRoots()
{
    // Includes deactivated instances and the persistent copies that sit in no room's list between
    // Run_EndRoom and Run_StartRoom.
    Run_ForEachLiveInstance([](CInstance* instance) { GC_MarkObject(instance); });
    GC_MarkObject(LayerScriptInstance);
    GC_MarkObject(CameraList::GetScriptInstance());
    Ds_MarkAll();
    Debug_MarkWatchPlaceholder();
}
