#pragma once
// A fixture for tests of the built-in objects: an object-mode game's global
// object with every built-in object made, and helpers that call methods the
// way game code does (the receiver made an object first).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Main.h"
#include "Runner/Runner_ObjectModel.h"
#include "Code/ObjectBase.h"
#include "GameData/GameHeader.h"
#include "Variable/Variable_Value.h"
#include "support/EngineReset.h"

class JSBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectMode = true;
        Variable_SetCounts(0, 0, 0);
        Variable_CreateGlobalObject();
        JS_InitBuiltInObjects();
        global = Variable_GlobalObject();
    }
    void TearDown() override
    {
        for (ScriptValue& v : m_held) ScriptValue_SetUndefined(&v);
        EngineReset();
        GC_Collect();
    }

    // Values the fixture releases at the end of the test.
    ScriptValue Hold(ScriptValue v)
    {
        m_held.push_back(v);
        return v;
    }
    ScriptValue Text(const char* text)
    {
        ScriptValue v = ScriptValue_Undefined();
        ScriptValue_InitString(&v, text);
        return Hold(v);
    }
    static ScriptValue Num(double d) { return ScriptValue_Real(d); }
    static ScriptValue Bool(bool b)
    {
        ScriptValue v = ScriptValue_Real(b ? 1 : 0);
        v.kind = VALUE_BOOL;
        return v;
    }
    static ScriptValue Null()
    {
        ScriptValue v = ScriptValue_Undefined();
        v.kind = VALUE_NULL;
        return v;
    }
    static ScriptValue Obj(KVObjectBase* object)
    {
        ScriptValue v = ScriptValue_Undefined();
        v.obj = object;
        v.kind = VALUE_OBJECT;
        return v;
    }
    // The property name's value on object, getters called.
    ScriptValue Get(KVObjectBase* object, const char* name)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_Get(object, &v, name);
        return Hold(v);
    }
    KVObjectBase* GetObject(KVObjectBase* object, const char* name)
    {
        const ScriptValue v = Get(object, name);
        return v.Kind() == VALUE_OBJECT ? v.obj : nullptr;
    }
    // receiver.method(args...): the receiver goes through ToObject first.
    ScriptValue Call(ScriptValue receiver, const char* method, std::vector<ScriptValue> args = {})
    {
        ScriptValue object = ScriptValue_Undefined();
        EXPECT_EQ(F_JS_ToObject(&object, &receiver), JS_CONVERTED);
        Hold(object);
        return CallOn(object.obj, GetObject(object.obj, method), args);
    }
    // function(args...) with this = self.
    ScriptValue CallOn(KVObjectBase* self, KVObjectBase* function, std::vector<ScriptValue> args = {})
    {
        EXPECT_NE(function, nullptr);
        ScriptValue out = ScriptValue_Undefined();
        if (function) JS_CallFunction(self, &out, function, static_cast<int>(args.size()), args.data());
        return Hold(out);
    }
    // Constructor.name(args...), as a call of the function held there.
    ScriptValue Static(const char* constructor, const char* name, std::vector<ScriptValue> args = {})
    {
        KVObjectBase* c = GetObject(global, constructor);
        return CallOn(c, c ? GetObject(c, name) : nullptr, args);
    }
    static std::string TextOf(const ScriptValue& v)
    {
        const char* text = v.Kind() == VALUE_STRING ? ScriptValue_StringText(&v) : nullptr;
        return text ? text : "<not a string: kind " + std::to_string(v.Kind()) + ">";
    }
    // The elements of an Array object as texts.
    std::vector<std::string> Elements(const ScriptValue& array)
    {
        std::vector<std::string> out;
        if (array.Kind() != VALUE_OBJECT) return {"<not an object>"};
        const double length = Get(array.obj, "length").real;
        for (int i = 0; i < static_cast<int>(length); ++i) out.push_back(TextOf(Get(array.obj, std::to_string(i).c_str())));
        return out;
    }

    KVObjectBase* global = nullptr;

private:
    std::vector<ScriptValue> m_held;
};
