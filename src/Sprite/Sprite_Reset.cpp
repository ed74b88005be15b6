/*
 * Runs Sprite_Init, then sets vector anti-aliasing off and its level to 1.
 */
#include "Sprite/Sprite_Reset.h"

#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Vector.h"

void Sprite_ResetLayer()
{
    Sprite_Init();
    VectorAntiAliasEnabled = false;
    VectorAntiAliasLevel = 1.0f;
}
