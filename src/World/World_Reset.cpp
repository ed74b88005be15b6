#include "World/World_Reset.h"

#include <cstring>
#include <initializer_list>

#include "Base/Hash.h"
#include "World/Camera.h"
#include "World/Collision.h"
#include "World/Event_Drivers.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Gesture_Main.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/Room_Layers.h"
#include "World/Room_Main.h"
#include "World/TimeLine_Main.h"
#include "World/World_CommandRoom.h"

void World_DropBorrowed()
{
    Run_Room = nullptr;
    LayerScriptInstance = nullptr;
}

void World_ResetLayer()
{
    PendingRoomCode = -1;
    room = 0;
    transition_kind = 0;
    CameraList::Clear();
    DefaultCameraId = -1;
    Collision_Reset();
    Instance_ClearTable(HASH_KEEP_VALUE);  // a test's own instances may still be listed
    for (List<CInstance*>* queue : {&DepthChangeQueue, &ActivationQueue, &ObjectChangeQueue}) queue->Free();
    Room_FreeAll();  // the game's rooms, if the runner has not unloaded them
    CInstance::FreeDisposed();  // no game code is left to reach them
    Object_Free();
    Object_FreeEventLists();
    std::memset(PerEventObjectCounts, 0, sizeof PerEventObjectCounts);
    ObjectDataMarker = 0;
    Object_EventsStamp = 0;
    Room_LastInstanceId = 100000;
    Room_LastTileId = 10000000;
    MarkedInstanceCount = 0;
    Event_CurrentObject = Event_CurrentKind = Event_CurrentNumber = Event_Depth = 0;
    ArgumentRelative = false;
    Event_OwnerIsScript = false;
    EventPassCounter = 0;
    async_load = -1;
    IapDataMapId = -1;  // the map itself went with the platform layer's reset
    TimeLine_FreeAll();
    Joystick_Reset();
    LayerTargetRoom = -1;
    LayerForceDrawDepth = false;
    LayerForcedDepth = 0;
    TilemapGlobalMask = 0x7FFFFFFFu;
    Layer_HighestDataId = Layer_LastCreatedId = Layer_NextElementId = 0;
    Gesture_Reset();
}
