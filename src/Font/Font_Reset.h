#pragma once
// The Font layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls the layers from the top down.
// Frees what the layer's state owns and puts it back to its start values.
void Font_ResetLayer();
