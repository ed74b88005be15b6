#pragma once
// The Path layer's state as a fresh process has it, for Engine_Reset, which
// calls the layers from the top down: the game's paths freed, if the
// runner's unload has not freed them already.
void Path_ResetLayer();
