#include "Animation/Animation_Reset.h"

#include "Animation/Skeleton.h"

void Animation_ResetLayer()
{
    // Posing a skeleton turns the process-wide y-down switch on.
    Bone_SetYDown(false);
}
