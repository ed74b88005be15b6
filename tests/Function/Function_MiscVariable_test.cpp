/*
 * Exercises the built-ins that read, write, list and test variables by name, calling them through
 * the function table as a script would. The fixture registers the misc group, creates the global
 * object and one object definition, and Make adds instances of it to both the room list and the id
 * lookup. Calls that depend on who is asking go through CallAs, which supplies the calling
 * instance; the others use the plain call helpers. Each test ends by checking that no error was
 * left behind, so misses must stay silent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/Code_Variable.h"
#include "Function/MiscFunctionFixture.h"
#include "Variable/Variable_Value.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_GameState.h"
#include "World/InstanceFixture.h"
#include "World/Instance_Lookup.h"

namespace QS_FILE_ID {

namespace {
struct VariableFunctions : InstanceWorld, BuiltinCalls {
    // Owns the instances; the room list and the id lookup hold only raw pointers to them.
    std::vector<std::unique_ptr<CInstance>> made;
    int32_t object = 0;

    void SetUp() override
    {
        InstanceWorld::SetUp();
        // The table is emptied before registering, so the misc group starts from nothing whatever
        // ran before.
        CodeFunction_FreeAll();
        ResetErrors();
        InitMiscFunctions(Platform_MiscRoutines());
        Variable_BuiltIn_Init();
        NewCodeFormat = true;  // names by global and instance table
        Variable_SetCounts(0, 0, 0);
        Variable_CreateGlobalObject();
        // Every instance from Make belongs to this object, so its index can be used as a target
        // that covers all of them.
        object = NewObject(-1, 0)->index;
    }
    void TearDown() override
    {
        // Both the room list and the id lookup must forget an instance before made.clear() frees
        // it, or they would keep dangling pointers.
        for (auto& i : made) {
            room.activeInstances.Remove(i.get());
            Instance_Delete(i->id);
        }
        made.clear();
        Variable_FreeGlobalObject();
        Variable_FreeNames();
        NewCodeFormat = false;
        CodeFunction_FreeAll();
        ResetErrors();
        ChildGame = false;
        InstanceWorld::TearDown();
    }
    CInstance* Make()
    {
        // Ids follow the number already made: the first instance gets 100000, the second 100001.
        // They stay unique because made only grows during a test.
        const int32_t id = 100000 + static_cast<int32_t>(made.size());
        made.push_back(std::make_unique<CInstance>(3.0f, 4.0f, id, object, true));
        Instance_Insert(id, made.back().get());
        room.activeInstances.Insert(made.back().get());
        return made.back().get();
    }
    // A call made on behalf of self.
    static ScriptValue CallAs(CInstance* self, const char* name, std::vector<ScriptValue> args)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        // The table call takes an array of pointers, so these point into the local args; args must
        // not grow or go away until the call returns.
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& a : args) pointers.push_back(&a);
        // Starts as an unlikely real, so a built-in that never writes its result cannot pass for
        // one that answered undefined or a bool.
        ScriptValue result = ScriptValue_Real(-1234.5);
        // The same instance is passed for both instance parameters.
        CallBuiltinFunction(self, self, &result, static_cast<int>(args.size()), index, pointers.data());
        for (ScriptValue& a : args) ScriptValue_SetUndefined(&a);
        return result;
    }
    static bool Bool(const char* name, std::vector<ScriptValue> args)
    {
        // The kind is checked as well as the value: a plain real 1 would fail here even though it
        // counts as true in a condition.
        ScriptValue result = Call(name, std::move(args));
        EXPECT_EQ(result.Kind(), VALUE_BOOL) << name;
        return result.Kind() == VALUE_BOOL && result.real != 0;
    }
    static std::vector<std::string> Names(double id)
    {
        ScriptValue result = Call("variable_instance_get_names", {R(id)});
        std::vector<std::string> out;
        EXPECT_EQ(result.Kind(), VALUE_ARRAY);
        // The row count is tested before row 0 is touched, so an array without rows gives an empty
        // list. The texts are copied out before the array is released.
        if (result.Kind() == VALUE_ARRAY && result.arr->rowCount > 0)
            for (int32_t k = 0; k < result.arr->rows[0].length; ++k)
                out.push_back(ScriptValue_StringText(&result.arr->rows[0].elements[k]));
        ScriptValue_SetUndefined(&result);
        return out;
    }
};

TEST_F(VariableFunctions, GlobalsByName)
{
    // Before the first set, the name does not exist and reading it gives undefined, without an
    // error.
    EXPECT_FALSE(Bool("variable_global_exists", {S("lives_left")}));
    EXPECT_EQ(Call("variable_global_get", {S("lives_left")}).Kind(), VALUE_UNDEFINED);

    Call("variable_global_set", {S("lives_left"), S("three")});
    EXPECT_TRUE(Bool("variable_global_exists", {S("lives_left")}));
    EXPECT_EQ(Str("variable_global_get", {S("lives_left")}), "three");
    // Undefined is a value: the variable still exists.
    Call("variable_global_set", {S("lives_left"), ScriptValue_Undefined()});
    EXPECT_TRUE(Bool("variable_global_exists", {S("lives_left")}));

    // A built-in variable goes through its getter and setter.
    Call("variable_global_set", {S("score"), R(41.6)});
    // The setter rounds to the nearest whole number: 41.6 is stored as 42, where truncation would
    // give 41.
    EXPECT_EQ(score, 42);
    EXPECT_EQ(Num("variable_global_get", {S("score")}), 42);
    EXPECT_TRUE(Bool("variable_global_exists", {S("score")}));
    // score is a global outside the fixture, so it is put back by hand for later tests.
    score = 0;
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VariableFunctions, InstancesByName)
{
    // Two instances of the same object, so that a variable set on one can be shown to be absent
    // from the other.
    CInstance* a = Make();
    CInstance* b = Make();
    Call("variable_instance_set", {R(a->id), S("hp"), R(7)});
    Call("variable_instance_set", {R(a->id), S("name"), S("ann")});
    Call("variable_instance_set", {R(a->id), S("x"), R(12)});
    EXPECT_EQ(a->x, 12.0f) << "a built-in goes through its setter";
    EXPECT_EQ(Num("variable_instance_get", {R(a->id), S("hp")}), 7);
    EXPECT_EQ(Str("variable_instance_get", {R(a->id), S("name")}), "ann");
    EXPECT_EQ(Call("variable_instance_get", {R(b->id), S("hp")}).Kind(), VALUE_UNDEFINED) << "set on a only";
    // x was set by name as well but is not listed: it went to the instance's own field, and only
    // hp and name were added as variables.
    EXPECT_EQ(Names(a->id), (std::vector<std::string>{"hp", "name"}));
    EXPECT_TRUE(Names(b->id).empty());

    // Only instance ids address get, set and get_names.
    EXPECT_EQ(CallAs(a, "variable_instance_get", {R(-1), S("hp")}).Kind(), VALUE_UNDEFINED);
    // Writing to an id that no instance has is ignored. Listing its names still gives an array, an
    // empty one, since Names also checks the kind.
    Call("variable_instance_set", {R(999999), S("hp"), R(1)});
    EXPECT_TRUE(Names(999999).empty());
    // The object index does match live instances, and a holds hp and name, yet the list is empty
    // because an object is not accepted here.
    EXPECT_TRUE(Names(object).empty());

    // exists addresses instances as with does.
    const struct {
        CInstance* self;
        // -1 stands for the calling instance, -3 for all instances, an object index for its
        // instances, and other values for one instance id. With several instances in reach one
        // holder is enough: b asking about hp on the object gets true because a has it.
        int32_t target;
        const char* name;
        bool exists;
    } cases[] = {
        {a, -1, "hp", true},  {b, -1, "hp", false}, {b, -1, "x", true},       {b, object, "hp", true},
        {b, -3, "hp", true},  {a, b->id, "hp", false}, {a, 999999, "x", false}, {a, -1, "nothing", false},
    };
    for (const auto& c : cases) {
        ScriptValue result = CallAs(c.self, "variable_instance_exists", {R(c.target), S(c.name)});
        EXPECT_EQ(result.Kind(), VALUE_BOOL);
        EXPECT_EQ(result.real, c.exists ? 1 : 0) << c.target << " " << c.name;
    }
    // a is the only holder of hp, so once it is skipped only b is left to search and the answer
    // turns to 0.
    a->m_deactivated = true;
    EXPECT_EQ(CallAs(b, "variable_instance_exists", {R(object), S("hp")}).real, 0) << "deactivated instances are skipped";
    a->m_deactivated = false;
    EXPECT_EQ(TakeError(), "");
}
}  // namespace

}  // namespace QS_FILE_ID
