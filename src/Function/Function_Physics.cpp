/*
 * Finds the current room's physics world and registers the three families of physics built-ins.
 */
#include "Function/Function_Physics.h"

#include "World/Room_Class.h"

PhysicsWorld* Physics_CurrentWorld() { return Run_Room ? Run_Room->physics : nullptr; }

void InitPhysicsFunctions()
{
    InitPhysicsBodyFunctions();
    InitPhysicsJointFunctions();
    InitPhysicsParticleFunctions();
}
