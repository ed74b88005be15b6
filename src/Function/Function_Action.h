#pragma once
// The action library: the action_* built-ins that carry out the event
// editor's actions, with the relative flag (argument_relative) that makes
// positions relative to self and settings added to their current values.

// Registers the actions (the "Action.." group).
void InitActionFunctions();
