// The motion actions as event code calls them, with the relative flag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Function/ActionFixture.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
// Drives the motion actions by name on an instance of one object and checks its speed, direction
// and position afterwards. One test covers how the direction text of action_move is read, the
// other how the relative flag changes later calls. Call wraps the fixture's Act and releases the
// returned value.
struct MotionActions : ActionFixture {
    int32_t mover = -1;
    void SetUp() override
    {
        ActionFixture::SetUp();
        mover = NewObject();
    }
    static void Call(CInstance* self, const char* name, std::vector<ScriptValue> values)
    {
        ScriptValue result = Act(self, name, std::move(values));
        ScriptValue_SetUndefined(&result);
    }
};
}  // namespace

TEST_F(MotionActions, MoveTakesNineCharactersInKeypadOrder)
{
    CInstance* self = room.CreateInstance(50, 50, mover);
    // Character k, counted from 0, stands for keypad key k + 1: index 1 is key 2, down, and index
    // 8 is key 9, up and right.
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
        // Direction 90 and speed 7 match no expected result, so a call that changed nothing would
        // fail.
        self->SetDirection(90);
        self->SetSpeed(7);
        Call(self, "action_move", {S(c.text), R(3)});
        EXPECT_FLOAT_EQ(self->speed, c.speed) << c.text;
        EXPECT_FLOAT_EQ(self->direction, c.direction) << c.text;
    }
    self->SetSpeed(7);
    Call(self, "action_move", {S("000000000"), R(3)});
    EXPECT_FLOAT_EQ(self->speed, 7) << "no direction chosen: nothing changes";
    ForgetErrors();
    // Five characters instead of nine are reported as a wrong argument.
    Call(self, "action_move", {S("00100"), R(3)});
    EXPECT_NE(LastReport().find("Wrong argument to action_move()."), std::string::npos);
}

TEST_F(MotionActions, TheRelativeFlagAddsToSettingsAndPositions)
{
    CInstance* self = room.CreateInstance(50, 60, mover);
    self->SetHSpeed(1);
    // The flag holds for the calls below until it is cleared: hspeed 1 + 2 is 3, and (50, 60)
    // moves to (55, 50).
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
    // Without the flag the old motion is replaced: 2 at 180 degrees is an hspeed of -2.
    Call(self, "action_set_motion", {R(180), R(2)});
    EXPECT_FLOAT_EQ(self->speed, 2);
    EXPECT_FLOAT_EQ(self->hspeed, -2);
}

}  // namespace QS_FILE_ID
