#include "Runner/Run_Movement.h"

#include "Code/Code_Profiler.h"
#include "Base/Timing.h"
#include "World/Event_Drivers.h"
#include "World/Instance.h"
#include "World/Instance_Pool.h"
#include "World/Instance_Walk.h"
#include "World/Event_Main.h"
#include "World/Room_Class.h"
#include "GameData/GameHeader.h"
#include "World/Room_Physics.h"
#include "Runner/GameChunks.h"
#include "World/Collision.h"

bool HandleInstanceMovement(bool anyPath)
{
    const ProfilerSection section(SECTION_HANDLE_INSTANCE_MOVEMENT);
    CGameRoom* room = Run_Room;
    if (!room) return false;
    if (room->physics) {
        const int32_t rate = LayerMode ? static_cast<int32_t>(GameFrameTimer.GetFPS()) : room->speed;
        PhysicsWorld_Update(room->physics, rate, anyPath);
        return true;
    }
    // Those destroyed or deactivated before their turn (this step, or by an
    // end-of-path event of this pass), and those an end-of-path event of this
    // pass made or changed into another object, neither move nor get one.
    const uint64_t pass = EventPassCounter++;
    Instance_WalkList<&CInstance::m_next>(room->activeInstances, Instance_FetchRoomLine, [pass](CInstance* instance) {
        if (!instance->InPass(pass)) return;
        instance->ApplyFrictionGravity();
        // Most instances follow no path and have no side record: the test
        // here spares them the call.
        if (instance->m_extra && instance->AdvancePath())
            PerformEventForInstance(instance, instance, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
    });
    return false;
}
