// A runner for the end-to-end action test: the engine with a game module
// whose event code calls only action built-ins, by name through the built-in
// table, and writes one line per event ("<tag> step=<step> ...").
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Runner/Run_Globals.h"
#include "World/Instance.h"
#include "actioncontrol_codes.h"
#include "TestModule.h"

namespace {
// Calls the action on self; its result as a real (-1 for any other kind).
double Action(CInstance* self, CInstance* other, const char* name, std::initializer_list<double> reals)
{
    std::vector<ScriptValue> values;
    for (double r : reals) values.push_back(ScriptValue_Real(r));
    return TestModule_Call(self, other, name, std::move(values));
}

// Object 1 (the block) and object 2 (the probe); timeline 0.
void Spawn(CInstance* self, CInstance* other, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Spawn", 1);
    std::printf("Spawn step=%lld\n", static_cast<long long>(StepCounter));
    Action(self, other, "action_create_object", {1, 64, 0});
    Action(self, other, "action_set_relative", {1});
    Action(self, other, "action_create_object", {2, 5, 6});
    Action(self, other, "action_set_alarm", {4, 0});
    Action(self, other, "action_set_relative", {0});
    Action(self, other, "action_timeline_set", {0, 0, 0, 0});
}

void Probe(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Probe", 1);
    std::printf("Probe step=%lld x=%g y=%g\n", static_cast<long long>(StepCounter), self->x, self->y);
}

void Answers(const char* tag, CInstance* self, CInstance* other)
{
    std::printf("%s step=%lld blocked=%g free=%g blocks=%g probes=%g\n", tag, static_cast<long long>(StepCounter),
                Action(self, other, "action_if_collision", {60, 0, 0}), Action(self, other, "action_if_empty", {0, 0, 0}),
                Action(self, other, "action_if_number", {1, 1, 0}), Action(self, other, "action_if_number", {2, 1, 0}));
}

void Moment(CInstance* self, CInstance* other, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Moment", 1);
    Answers("Moment", self, other);
    Action(self, other, "action_kill_position", {28, 40});
}

void Alarm(CInstance* self, CInstance* other, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Alarm", 1);
    Answers("Alarm", self, other);
    Action(self, other, "action_end_game", {});
}

CompiledCodeEntry s_code[ACTIONCONTROL_CODE_COUNT] = {
    {"Spawn", Spawn}, {"Probe", Probe}, {"Moment", Moment}, {"Alarm", Alarm},
};
}  // namespace

QS_TEST_MODULE(actioncontrol, s_code)
