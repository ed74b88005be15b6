/*
 * Resets particle state by freeing the systems first, then clearing the effects.
 */
#include "Particle/Particle_Reset.h"

#include "Particle/Particle_Main.h"

void Particle_ResetLayer()
{
    ParticleSystem_FreeAll();
    Effect_Clear();
}
