#pragma once
// One reset of the engine's process-wide state: every layer back to what a
// fresh process has, with the runner's hooks installed. For a process that
// runs more than one game or test in turn.

// Installs the runner's hooks, then drops every layer's borrowed pointers
// (pointers into memory a caller owned, never followed), then resets every
// layer from the top down: a layer's reset may still use the layers below it.
void Engine_Reset();

// Forgets what error reports left behind: their flags, the last error text,
// and the room change and quit a fatal report asks for. The options that
// steer reports are kept.
void Engine_ForgetErrors();
