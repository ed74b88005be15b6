#pragma once
// The physics built-ins, which work on the current room's world.
#include <cstddef>
#include <cstdint>

#include "Code/Code_Function.h"

class PhysicsWorld;

struct PhysicsBuiltin {
    const char* name;
    BuiltinRoutine routine;
    int32_t argumentCount;
    uint8_t flag;
};
// Registers a family's built-ins in table order.
template <size_t N>
void Physics_Register(const PhysicsBuiltin (&table)[N])
{
    for (const PhysicsBuiltin& b : table) CodeFunction_Register(b.name, b.routine, b.argumentCount, b.flag);
}

// The current room's world, null when it has none.
PhysicsWorld* Physics_CurrentWorld();

void InitPhysicsFunctions();
// The families, in their registration order.
void InitPhysicsBodyFunctions();      // Function_PhysicsBodies.cpp
void InitPhysicsJointFunctions();     // Function_PhysicsJoints.cpp
void InitPhysicsParticleFunctions();  // Function_PhysicsParticles.cpp
