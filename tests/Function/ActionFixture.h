#pragma once
// The action library in a world run by hand: actions are called by name with
// self (and other) as event code calls them, the relative flag cleared after
// each test.
#include <gtest/gtest.h>

#include <vector>

#include "Code/Code_Function.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Action.h"
#include "World/Event_Main.h"
#include "World/WorldFixture.h"

struct ActionFixture : WorldFixture, BuiltinCalls {
    void SetUp() override
    {
        WorldFixture::SetUp();
        CodeFunction_FreeAll();
        InitActionFunctions();
    }
    void TearDown() override
    {
        ArgumentRelative = false;
        WorldFixture::TearDown();
        CodeFunction_FreeAll();
    }
    // The action's result (undefined when it sets none); the arguments are released.
    static ScriptValue Act(CInstance* self, const char* name, std::vector<ScriptValue> values,
                           CInstance* other = nullptr)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& v : values) pointers.push_back(&v);
        ScriptValue result = ScriptValue_Undefined();
        if (index >= 0)
            CallBuiltinFunction(self, other ? other : self, &result, static_cast<int>(values.size()), index,
                                pointers.data());
        for (ScriptValue& v : values) ScriptValue_SetUndefined(&v);
        return result;
    }
    // A question's answer: 1 or 0 (anything else fails the test).
    static double Ask(CInstance* self, const char* name, std::vector<ScriptValue> values)
    {
        ScriptValue result = Act(self, name, std::move(values));
        EXPECT_EQ(result.Kind(), VALUE_REAL) << name;
        const double answer = result.Kind() == VALUE_REAL ? result.real : -1;
        EXPECT_TRUE(answer == 0 || answer == 1) << name << " answered " << answer;
        ScriptValue_SetUndefined(&result);
        return answer;
    }
};
