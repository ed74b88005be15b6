#pragma once
// One reset of the engine's process-wide state: every layer back to what a
// fresh process has, with the runner's hooks installed. For a process that
// runs more than one game or test in turn.

// Installs the runner's hooks, then drops every layer's borrowed pointers
// (pointers into memory a caller owned, never followed), then resets every
// layer from the top down: a layer's reset may still use the layers below it.
void Engine_Reset();

// The same for the next game of a process that runs one game after another:
// what the process keeps from one game to the next stays (its options and
// what they set up, such as the consoles; the command line the next game is
// to parse, the game a change returns to, the child-game flag; the host's
// set-up).
void Engine_ResetForNextGame();

// Forgets what error reports left behind: their flags, the last error text,
// and the room change and quit a fatal report asks for. The options that
// steer reports are kept.
void Engine_ForgetErrors();
