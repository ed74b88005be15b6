// The motion actions as event code calls them, with the relative flag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Action.h"
#include "World/Event_Main.h"
#include "World/WorldFixture.h"
#include "support/TestSprites.h"

namespace {
struct MotionActions : WorldFixture {
    int32_t mover = -1;
    void SetUp() override
    {
        WorldFixture::SetUp();
        CodeFunction_FreeAll();
        InitActionFunctions();
        mover = NewObject();
    }
    void TearDown() override
    {
        ArgumentRelative = false;
        WorldFixture::TearDown();
        CodeFunction_FreeAll();
    }
    static void Call(CInstance* self, const char* name, std::vector<ScriptValue> values)
    {
        int32_t index = -1;
        ASSERT_TRUE(CodeFunction_Find(name, &index)) << name;
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& v : values) pointers.push_back(&v);
        ScriptValue result = ScriptValue_Real(0);
        CallBuiltinFunction(self, self, &result, static_cast<int>(values.size()), index, pointers.data());
        for (ScriptValue& v : values) ScriptValue_SetUndefined(&v);
    }
    static ScriptValue R(double d) { return ScriptValue_Real(d); }
};
}  // namespace

TEST_F(MotionActions, MoveTakesNineCharactersInKeypadOrder)
{
    CInstance* self = room.CreateInstance(50, 50, mover);
    const struct {
        const char* text;
        float speed, direction;
    } cases[] = {
        {"000010000", 0, 0},    // the middle one stops
        {"000001000", 3, 0},    // right
        {"010000000", 3, 270},  // down
        {"000000001", 3, 45},
    };
    for (const auto& c : cases) {
        self->SetDirection(90);
        self->SetSpeed(7);
        Call(self, "action_move", {BuiltinCalls::S(c.text), R(3)});
        EXPECT_FLOAT_EQ(self->speed, c.speed) << c.text;
        EXPECT_FLOAT_EQ(self->direction, c.direction) << c.text;
    }
    self->SetSpeed(7);
    Call(self, "action_move", {BuiltinCalls::S("000000000"), R(3)});
    EXPECT_FLOAT_EQ(self->speed, 7) << "no direction chosen: nothing changes";
    ForgetErrors();
    Call(self, "action_move", {BuiltinCalls::S("00100"), R(3)});
    EXPECT_NE(LastReport().find("Wrong argument to action_move()."), std::string::npos);
}

TEST_F(MotionActions, TheRelativeFlagAddsToSettingsAndPositions)
{
    CInstance* self = room.CreateInstance(50, 60, mover);
    self->SetHSpeed(1);
    Call(self, "action_set_relative", {R(1)});
    Call(self, "action_set_hspeed", {R(2)});
    EXPECT_FLOAT_EQ(self->hspeed, 3);
    Call(self, "action_move_to", {R(5), R(-10)});
    EXPECT_FLOAT_EQ(self->x, 55);
    EXPECT_FLOAT_EQ(self->y, 50);
    // Relative motion adds a vector: 3 right plus 4 up is 5 at about 53 degrees.
    Call(self, "action_set_motion", {R(90), R(4)});
    EXPECT_NEAR(self->speed, 5, 1e-4);
    Call(self, "action_set_relative", {R(0)});
    Call(self, "action_set_motion", {R(180), R(2)});
    EXPECT_FLOAT_EQ(self->speed, 2);
    EXPECT_FLOAT_EQ(self->hspeed, -2);
}
