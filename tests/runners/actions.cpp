// A runner for the end-to-end test of the action library: a game module whose
// code entries call action_* built-ins by name, as compiled event code of the
// event editor does, and write one line per event to standard output
// ("<tag> id=<id> ev=<kind>,<sub> step=<step> x=<x> ...").
#include <cstdio>
#include <initializer_list>

#include "Code/Code_Value.h"
#include "IO/IO_Score.h"
#include "Particle/Particle_Main.h"
#include "Runner/Run_Globals.h"
#include "Variable/Variable_GameState.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "actions_codes.h"
#include "TestModule.h"

namespace {
ScriptValue R(double d) { return ScriptValue_Real(d); }
ScriptValue S(const char* text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text);
    return v;
}

// Calls the action with self as self and other; its real result, -1 for none.
double Act(CInstance* self, const char* name, std::initializer_list<ScriptValue> args)
{
    return TestModule_Call(self, self, name, args);
}

void Trace(const char* tag, CInstance* self)
{
    std::printf("%s id=%d ev=%d,%d step=%lld x=%g score=%g lives=%d\n", tag, self ? self->id : -1,
                Event_CurrentKind, Event_CurrentNumber, static_cast<long long>(StepCounter), self ? self->x : 0.0,
                score, lives);
}

#define CODE(name, body)                                                      \
    void name(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**) \
    {                                                                         \
        StackTraceFrame frame(#name, 1);                                      \
        body;                                                                 \
        Trace(#name, self);                                                   \
    }

CODE(Setup, {
    Act(self, "action_set_score", {R(0)});
    Act(self, "action_set_life", {R(2)});
    Act(self, "action_partsyst_create", {R(0)});
    Act(self, "action_parttype_life", {R(0), R(1000), R(1000)});
    Act(self, "action_partemit_create", {R(0), R(0), R(0), R(10), R(0), R(10)});
    Act(self, "action_sound", {R(0), R(0)});
    std::printf("sound playing=%g\n", Act(self, "action_if_sound", {R(0)}));
    Act(self, "action_timeline_set", {R(0), R(0), R(0), R(0)});
    Act(self, "action_set_alarm", {R(40), R(0)});
})
CODE(Place, {
    const double occupied = Act(self, "action_if_collision", {R(100), R(100), R(1)});
    std::printf("occupied=%g\n", occupied);
    if (occupied == 0) Act(self, "action_create_object", {R(1), R(100), R(100)});
})
CODE(Launch, Act(self, "action_move", {S("000001000"), R(4)}))
CODE(Hit, {
    Act(self, "action_bounce", {R(0), R(0)});
    Act(self, "action_set_relative", {R(1)});
    Act(self, "action_set_score", {R(10)});
    Act(self, "action_set_life", {R(-1)});
    Act(self, "action_partemit_burst", {R(0), R(0), R(5)});
})
CODE(NoLives, (void)0)
CODE(End, Act(self, "action_end_game", {}))
CODE(GameEnd, {
    // The action particle system is the only one: the first of the table.
    std::printf("particles=%d\n", Particles_Count(0));
})

CompiledCodeEntry s_code[ACTIONS_CODE_COUNT] = {
    {"Setup", Setup}, {"Place", Place},   {"Launch", Launch},   {"Hit", Hit},
    {"NoLives", NoLives}, {"End", End}, {"GameEnd", GameEnd},
};
}  // namespace

QS_TEST_MODULE(actions, s_code)
