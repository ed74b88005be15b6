#pragma once
// What every test runner shares: a game module made of code entries only
// (no linked variables or functions) and a process entry whose standard
// output is line-buffered, so that a test reading it sees each line as it is
// written.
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

inline int TestModule_Main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return Runner_Main(argc, argv);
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
