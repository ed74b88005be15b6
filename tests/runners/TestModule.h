#pragma once
// What every test game module shares: a module made of code entries only
// (no linked variables or functions), and its place in the test runners' one
// program (TestRunners.cpp), which links the engine once for all of them and
// runs the module its name picks: started as qs_runner_<name> (a link to it),
// with standard output line-buffered, so that a test reading it sees each
// line as it is written.
#include <cstdio>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Value.h"
#include "Runner/Runner_Entry.h"

template <int N>
GameLinkRecord* TestModule_LinkRecord(GameLinkRecord* record, CompiledCodeEntry (&code)[N])
{
    static StackTraceFrame* chainHead = nullptr;
    static LinkVariableRef* variables[] = {nullptr};
    static LinkFunctionRef* functions[] = {nullptr};
    *record = GameLinkRecord{};
    record->codeCount = N;
    record->variables = variables;
    record->functions = functions;
    record->codeTable = code;
    record->callChainHead = &chainHead;
    return record;
}

using TestModuleLink = GameLinkRecord* (*)(GameLinkRecord*);

// Lists a module under its name; true, for a static's initialiser.
bool TestModule_Add(const char* name, TestModuleLink link);

// The module of this file, under the name the runner is started by.
#define QS_TEST_MODULE(name, code)                                                                         \
    namespace {                                                                                            \
    const bool s_added = TestModule_Add(#name, [](GameLinkRecord* r) { return TestModule_LinkRecord(r, code); }); \
    }

// Calls the built-in by name as compiled event code does, releasing the
// arguments; its real result, -1 when it gives none (or is not registered,
// which is written to standard output).
inline double TestModule_Call(CInstance* self, CInstance* other, const char* name, std::vector<ScriptValue> args)
{
    double answer = -1;
    int32_t index = -1;
    if (CodeFunction_Find(name, &index)) {
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& v : args) pointers.push_back(&v);
        ScriptValue result = ScriptValue_Real(-1);
        CallBuiltinFunction(self, other, &result, static_cast<int>(args.size()), index, pointers.data());
        if (result.Kind() == VALUE_REAL) answer = result.real;
        ScriptValue_SetUndefined(&result);
    } else {
        std::printf("missing %s\n", name);
    }
    for (ScriptValue& v : args) ScriptValue_SetUndefined(&v);
    return answer;
}
