#pragma once
// The action library: the action_* built-ins that carry out the event
// editor's actions, with the relative flag (argument_relative) that makes
// positions relative to self and settings added to their current values.
#include "Code/Code_Arguments.h"

class CInstance;

// Registers the actions (the "Action.." group), after forgetting the action
// particle state.
void InitActionFunctions();

// What the action families share: the routine shape, where self is the
// calling instance and an action without enough arguments does nothing.

#define QS_ACTION(name, count)                                                                               \
    void name##_Body(ScriptValue* result, CInstance* self, ScriptValue* args);                              \
    QS_BUILTIN(name)                                                                                        \
    {                                                                                                       \
        if (self && Arg_Need(argc, count, nullptr)) name##_Body(result, self, args);                       \
    }                                                                                                       \
    void name##_Body([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self,                \
                     [[maybe_unused]] ScriptValue* args)

// A setting: argument n, plus current when the relative flag is set.
float Action_Setting(ScriptValue* args, int n, float current);
// A position: argument n, plus self's x (y) when the relative flag is set.
float Action_X(ScriptValue* args, int n, const CInstance* self);
float Action_Y(ScriptValue* args, int n, const CInstance* self);

// The families' registrars, called by InitActionFunctions.
void InitActionInstanceFunctions();
void InitActionControlFunctions();
// Score, lives, health, captions, the high-score table and the drawing actions.
void InitActionScoreFunctions();
// Sound, CD audio, the action particle setup and effects.
void InitActionEffectFunctions();

// The action particle setup starts afresh: no system of its own, every type
// and emitter slot empty (the types and systems themselves are left alone).
void Action_ResetParticles();
