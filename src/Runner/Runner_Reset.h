#pragma once
// The Runner layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls it first among the layers.

// Unloads the loaded game and everything made from it, in the order in which
// its parts hold each other, then puts the runner's own state back to its
// start values.
void Runner_ResetLayer();
