/*
 * Passes the layer's reset straight on to Physics_Reset, adding nothing.
 */
#include "Physics/Physics_Reset.h"

#include "Physics/PhysicsWorld.h"

void Physics_ResetLayer()
{
    Physics_Reset();
}
