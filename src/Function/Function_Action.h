#pragma once
// The action library: the action_* built-ins that carry out the event
// editor's actions, with the relative flag (argument_relative) that makes
// positions relative to self and settings added to their current values.
#include <cstdint>
#include <span>

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "World/Event_Main.h"
#include "World/Instance.h"

// Registers the actions (the "Action.." group), after forgetting the action
// particle state.
void InitActionFunctions();

// The families registered by InitActionFunctions, one file each.
// Score, lives, health, captions, the high-score table and the drawing actions.
void InitActionScoreFunctions();
// Sound, CD audio, the action particle setup and effects.
void InitActionEffectFunctions();

// The action particle setup starts afresh: no system of its own, every type
// and emitter slot empty (the types and systems themselves are left alone).
void Action_ResetParticles();

// An action routine: nothing without a calling instance, a report instead of
// reading arguments compiled code did not pass, then the body with self.
#define ACTION(name, count)                                                                                  \
    void name##_Body(ScriptValue* result, CInstance* self, ScriptValue* args);                              \
    void name(ScriptValue* result, CInstance* self, CInstance*, int argc, ScriptValue* args)                \
    {                                                                                                       \
        if (self && Arg_Need(argc, count, nullptr)) name##_Body(result, self, args);                       \
    }                                                                                                       \
    void name##_Body([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self,                \
                     [[maybe_unused]] ScriptValue* args)

// A setting: the argument, plus the current value when relative.
inline float Action_Setting(ScriptValue* args, int n, float current)
{
    return Arg_Float(args, n) + (ArgumentRelative ? current : 0.0f);
}
// Positions: the argument, plus self's x or y when relative.
inline float Action_X(ScriptValue* args, int n, const CInstance* self) { return Action_Setting(args, n, self->x); }
inline float Action_Y(ScriptValue* args, int n, const CInstance* self) { return Action_Setting(args, n, self->y); }

struct ActionEntry {
    const char* name;
    BuiltinRoutine routine;
    int32_t args;
};
inline void Action_Register(std::span<const ActionEntry> entries)
{
    for (const ActionEntry& a : entries) CodeFunction_Register(a.name, a.routine, a.args, 0);
}
