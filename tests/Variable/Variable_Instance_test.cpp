/*
 * Checks the variables that belong to an instance by writing and reading them by name and
 * comparing the result with the instance's fields. Many writes do more than store: they wrap,
 * clamp or round the value, keep speed and direction in step, mark the bounding box, or queue a
 * new depth. The tests set some fields directly to prepare a state without those side effects.
 * Each test works on a fresh instance at (10, 20), made after the room and the variable table are
 * ready.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_Value.h"
#include "World/InstanceFixture.h"
#include "World/Room_Layers.h"
#include "Variable/Variable_BuiltIn.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
struct InstanceVariables : InstanceWorld {
    CInstance* self = nullptr;

    void SetUp() override
    {
        InstanceWorld::SetUp();
        Variable_BuiltIn_Init();
        self = new CInstance(10, 20, 100001, -1, false);
    }
    void TearDown() override
    {
        // The layer test puts the instance on a layer of the room. It has to come off before it is
        // deleted, or the layer would keep a pointer to freed memory while the base class tears
        // the room down.
        Layer_RemoveInstance(&room, self);
        delete self;
        InstanceWorld::TearDown();
    }

    // Passes on whether the write was accepted. Many tests ignore this and look at the field
    // instead.
    bool Set(const char* name, double value, int32_t index = ARRAY_INDEX_NONE)
    {
        ScriptValue v = ScriptValue_Real(value);
        return Variable_SetValue(self, Variable_BuiltIn_Find(name), index, &v);
    }
    double Get(const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        ScriptValue out = ScriptValue_Undefined();
        EXPECT_TRUE(Variable_GetValue(self, Variable_BuiltIn_Find(name), index, &out)) << name;
        EXPECT_EQ(out.kind, VALUE_REAL) << name;
        return out.real;
    }
};

TEST_F(InstanceVariables, DirectionIsWrappedIntoAFullTurn)
{
    // The result lies in [0, 360): -90 becomes 270, and -720.25 plus three turns gives 359.75.
    // Infinity and NaN have no place on the circle and are stored as 0.
    struct Case {
        double in;
        float stored;
    } cases[] = {{-90, 270}, {720, 0}, {360, 0}, {359.5, 359.5f}, {-720.25, 359.75f}, {1e30, 0}, {INFINITY, 0}, {NAN, 0}, {-0.0, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Set("direction", c.in));
        EXPECT_GE(self->direction, 0.0f) << c.in;
        EXPECT_LT(self->direction, 360.0f) << c.in;
        // Negative zero compares equal to 0, so the range checks above would let it pass; only the
        // sign bit tells them apart.
        EXPECT_FALSE(std::signbit(self->direction)) << c.in;
        // At 1e30 neighbouring floating-point numbers lie far more than 360 apart, so the
        // remainder says nothing useful. Only the range is checked, and the 0 in that row is not
        // used.
        if (c.in != 1e30) {
            EXPECT_EQ(self->direction, c.stored) << c.in;
        }
    }
}

TEST_F(InstanceVariables, VelocityWritesKeepBothFormsInStep)
{
    Set("direction", 90);
    // Room y grows downwards, so 90 degrees, which is up, gives a negative vspeed. hspeed has to
    // be exactly 0, although the cosine of a rounded right angle is slightly off it.
    Set("speed", 4);
    EXPECT_EQ(self->hspeed, 0.0f);
    EXPECT_EQ(self->vspeed, -4.0f);
    // Writing one component recomputes the polar form: with hspeed 3 and vspeed -4 the speed is
    // the root of 9 + 16, which is 5, and the direction is the angle whose tangent is 4/3, about
    // 53.13.
    Set("hspeed", 3);
    EXPECT_NEAR(Get("direction"), 53.130102, 1e-4);
    EXPECT_EQ(Get("speed"), 5.0);
    Set("vspeed", 0);
    EXPECT_EQ(Get("direction"), 0.0);
    EXPECT_EQ(Get("speed"), 3.0);
    // friction, gravity and their direction are only stored
    Set("gravity", 2);
    Set("friction", 1);
    Set("gravity_direction", 90);
    EXPECT_EQ(self->vspeed, 0.0f);
    EXPECT_EQ(Get("gravity_direction"), 90.0);
}

TEST_F(InstanceVariables, PositionWritesMarkTheBoxOnlyWhenTheyMove)
{
    // Cleared by hand so that the next write alone decides it. x is already 10, so writing 10
    // moves nothing and must leave the box valid.
    self->m_bboxDirty = false;
    Set("x", 10);
    EXPECT_FALSE(self->m_bboxDirty);
    Set("x", 15.5);
    EXPECT_TRUE(self->m_bboxDirty);
    EXPECT_EQ(Get("bbox_left"), 15.0);  // recomputed before it is read: no sprite, the position truncated
    EXPECT_FALSE(self->m_bboxDirty);
    Set("y", 3);
    EXPECT_EQ(Get("bbox_top"), 3.0);
    // The start and previous positions do not affect the box. The bbox_top read above left it
    // clean, so the last check would notice if one of these writes marked it.
    Set("xstart", 1);
    Set("yprevious", 2);
    EXPECT_EQ(self->xstart, 1.0f);
    EXPECT_EQ(self->yprevious, 2.0f);
    EXPECT_FALSE(self->m_bboxDirty);
}

TEST_F(InstanceVariables, ImageSingleSwitchesBetweenAnimationAndAFixedFrame)
{
    self->image_index = 2;
    // While the animation runs, image_single reads -1 whatever the frame is. Once a write has set
    // image_speed to 0, it reads the frame.
    EXPECT_EQ(Get("image_single"), -1.0);
    Set("image_single", 3);
    EXPECT_EQ(self->image_index, 3.0f);
    EXPECT_EQ(self->image_speed, 0.0f);
    EXPECT_EQ(Get("image_single"), 3.0);
    // A negative value starts the animation again at speed 1 and goes on from the frame it stood
    // on.
    Set("image_single", -1);
    EXPECT_EQ(self->image_speed, 1.0f);
    EXPECT_EQ(self->image_index, 3.0f);
}

TEST_F(InstanceVariables, SpriteWritesResetAFrameBeyondTheSprite)
{
    // The sprite has 4 frames, measures 32 by 16 and has its origin at (8, 4), as the reads below
    // confirm.
    const int32_t sprite = TestSprite_Add({4, 32, 16, 0, nullptr, 8, 4});
    // Frame 5.5 lies beyond the 4 frames, so assigning the sprite resets it to 0. 3.9 is still
    // inside the last frame and is kept, fraction included.
    self->image_index = 5.5f;
    Set("sprite_index", sprite);
    EXPECT_EQ(self->image_index, 0.0f);
    self->image_index = 3.9f;
    Set("sprite_index", sprite);
    EXPECT_EQ(self->image_index, 3.9f);
    EXPECT_EQ(Get("image_number"), 4.0);

    // The scale is applied with its sign: 32 × -2 is -64 for the width and 8 × -2 is -16 for the
    // offset. The vertical measures keep their size.
    Set("image_xscale", -2);
    EXPECT_EQ(Get("sprite_width"), -64.0);
    EXPECT_EQ(Get("sprite_height"), 16.0);
    EXPECT_EQ(Get("sprite_xoffset"), -16.0);
    EXPECT_EQ(Get("sprite_yoffset"), 4.0);

    Set("sprite_index", 40);  // no sprite there: stored, the measures read 0
    EXPECT_EQ(Get("sprite_index"), 40.0);
    EXPECT_EQ(Get("sprite_width"), 0.0);
    EXPECT_EQ(Get("image_number"), 0.0);
    // With no frames at all, the 3.9 from before lies out of range too.
    EXPECT_EQ(self->image_index, 0.0f);
}

TEST_F(InstanceVariables, ClampsRoundingAndFlags)
{
    // Positions on a path are limited to 0..1 at both ends.
    Set("path_position", 1.5);
    EXPECT_EQ(self->Extra().path_position, 1.0f);
    Set("path_positionprevious", -0.2);
    EXPECT_EQ(self->Extra().path_positionprevious, 0.0f);
    // Halves go to the even number, so 2.5 gives 2 and 3.5 gives 4.
    Set("alarm", 2.5, 3);
    EXPECT_EQ(self->Extra().alarm[3], 2);
    Set("alarm", 3.5, 3);
    EXPECT_EQ(self->Extra().alarm[3], 4);
    Set("solid", 0.4);
    EXPECT_FALSE(self->solid);
    // The sign does not matter for an instance flag: -0.6 rounds to -1, which is not 0 and so
    // counts as true.
    Set("solid", -0.6);
    EXPECT_TRUE(self->solid);
    Set("visible", -1);
    EXPECT_TRUE(self->visible);
    Set("timeline_running", 0.5);
    EXPECT_FALSE(self->Extra().timeline_running);
    Set("timeline_loop", 0.6);
    EXPECT_TRUE(self->Extra().timeline_loop);
    Set("image_blend", 255.5);
    EXPECT_EQ(self->image_blend, 256u);
    Set("mask_index", 2.5);
    EXPECT_EQ(self->mask_index, 2);
    Set("path_endaction", 9);  // stored unchecked
    EXPECT_EQ(Get("path_endaction"), 9.0);
}

TEST_F(InstanceVariables, AlarmIndicesOutsideTheTwelveAddressAlarmZero)
{
    // The fields are filled directly, with different values in the first and last alarm, so each
    // read shows which one it reached.
    self->EditExtra().alarm[0] = 7;
    self->EditExtra().alarm[11] = 9;
    EXPECT_EQ(Get("alarm"), 7.0);
    EXPECT_EQ(Get("alarm", 12), 7.0);
    EXPECT_EQ(Get("alarm", -1), 7.0);
    EXPECT_EQ(Get("alarm", 11), 9.0);
    // Writes follow the same rule as reads: index 40 is not refused but changes alarm 0.
    Set("alarm", 4, 40);
    EXPECT_EQ(self->Extra().alarm[0], 4);
}

TEST_F(InstanceVariables, DepthWritesQueueTheInstanceOnceForReSorting)
{
    // Set on the field itself, so the queue stays empty and the write of the same depth can be
    // seen to add nothing.
    self->depth = 5;
    Set("depth", 5);
    EXPECT_EQ(DepthChangeQueue.count, 0);
    Set("depth", -3);
    // The instance is already waiting from the change to -3, so this one updates the depth without
    // a second entry.
    Set("depth", -4);
    EXPECT_EQ(DepthChangeQueue.count, 1);
    EXPECT_EQ(self->depth, -4.0f);
}

TEST_F(InstanceVariables, LayerReadsMinusOneOnADepthLayer)
{
    const int32_t depthLayer = Layer_CreateDynamic(&room, 100)->id;
    const int32_t named = Layer_Create(&room, 250, "named")->id;
    Set("layer", depthLayer);
    EXPECT_EQ(self->layer, depthLayer);
    // The field holds the id of the depth layer, but game code sees -1, as it did not name that
    // layer itself.
    EXPECT_EQ(Get("layer"), -1.0);
    // The id is truncated and not rounded, so the added 0.9 still finds the named layer. Moving
    // there also gives the instance the layer's depth, 250.
    Set("layer", named + 0.9);
    EXPECT_EQ(Get("layer"), named);
    EXPECT_EQ(Get("depth"), 250.0);
    EXPECT_EQ(Layer_FindByID(&room, depthLayer), nullptr);  // left empty, the depth layer went
    Set("layer", named + 1000);  // no such layer: off every layer
    EXPECT_EQ(self->layer, named + 1000);
    EXPECT_FALSE(self->m_onLayer);
    EXPECT_EQ(Get("layer"), -1.0);
}

TEST_F(InstanceVariables, WithoutAnInstanceNothingIsReadOrWritten)
{
    // One plain field and one computed value are tried, and both calls report failure instead of
    // touching the missing instance.
    ScriptValue v = ScriptValue_Real(1);
    EXPECT_FALSE(Variable_SetValue(nullptr, Variable_BuiltIn_Find("x"), ARRAY_INDEX_NONE, &v));
    EXPECT_FALSE(Variable_GetValue(nullptr, Variable_BuiltIn_Find("bbox_left"), ARRAY_INDEX_NONE, &v));
}
}  // namespace

}  // namespace QS_FILE_ID
