#pragma once
// The Draw layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls the layers from the top down.
// Frees the application surface and puts the frame's settings back to their
// start values.
void Draw_ResetLayer();
