#pragma once
// The physics built-ins, which work on the current room's world.
class PhysicsWorld;

// The current room's world, null when it has none.
PhysicsWorld* Physics_CurrentWorld();

void InitPhysicsFunctions();
// The particle family (Function_PhysicsParticles.cpp), last of the physics names.
void InitPhysicsParticleFunctions();
