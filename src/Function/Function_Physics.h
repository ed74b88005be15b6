#pragma once
// The physics built-ins, which work on the current room's world.
#include <cstdint>

#include "Code/Code_Function.h"

class PhysicsWorld;

// The current room's world, null when it has none.
PhysicsWorld* Physics_CurrentWorld();

void InitPhysicsFunctions();
// The families, in their registration order.
void InitPhysicsBodyFunctions();      // Function_PhysicsBodies.cpp
void InitPhysicsJointFunctions();     // Function_PhysicsJoints.cpp
void InitPhysicsParticleFunctions();  // Function_PhysicsParticles.cpp
