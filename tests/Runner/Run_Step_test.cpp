/*
 * Checks how an instance's image index moves in one step, and how a whole step ends when a handler
 * asks for another room. The first test runs a table of cases through Instance_AnimateImage, each
 * with a new sprite and instance, and compares the resulting index and the number of traced
 * events. The second replaces the timing clock with one that its handler moves, runs DoAStep and
 * looks up the recorded marker. Frame timer and clock are shared by the process, so both are put
 * back afterwards.
 */
#include "Runner/Run_Step.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Base/Timing.h"
#include "World/Object_Lists.h"
#include "World/WorldFixture.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
struct AnimateCase {
    const char* what;
    bool layerMode;
    int32_t frames;  // 0: no sprite
    int32_t speedType;
    float playbackSpeed, imageSpeed, fps;
    float start;
    float after;  // NaN: NaN expected
    int ends;     // animation-end events
};

struct AnimateImageTest : WorldFixture {
    // Copied when the fixture is built, before a test body can set another frame rate; TearDown
    // puts it back.
    FrameTimer savedTimer = GameFrameTimer;
    void TearDown() override
    {
        Sprite_Init();
        GameFrameTimer = savedTimer;
        WorldFixture::TearDown();
    }
};

using StepTest = WorldFixture;
// Shared by the clock function and the handler's hook, so time stands still except when the
// handler moves it.
uint64_t s_stepClock = 0;
uint64_t StepClockNow() { return s_stepClock; }
}  // namespace

TEST_F(AnimateImageTest, ImageIndexAdvancesAndWrapsWithOneAnimationEndEvent)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Going backwards, 0.5 - 1 = -0.5 wraps by the 4 frames to 3.5. In layer mode the sprite's own
    // speed is a factor: 2.5 + 2 * 1 = 4.5 wraps to 0.5, and with speed type 0 it is divided by
    // the frame rate, so 1 + 30 / 60 = 1.5.
    static const AnimateCase kCases[] = {
        {"no frames: every step while not negative", false, 0, 1, 1, 1, 0, 0, 1, 1},
        {"no frames and no speed", false, 0, 1, 1, 0, 0, 2.5f, 2.5f, 1},
        {"no frames, an index whose whole part is -0", false, 0, 1, 1, 0, 0, -0.5f, -0.5f, 1},
        {"wrap from the last frame", false, 4, 1, 1, 1, 0, 3, 0, 1},
        {"before the last frame", false, 4, 1, 1, 1, 0, 2, 3, 0},
        {"backwards below the first frame", false, 4, 1, 1, -1, 0, 0.5f, 3.5f, 1},
        {"the sprite speed counts only in layer mode", false, 4, 1, 3, 1, 0, 0, 1, 0},
        {"layer mode, frames per game frame", true, 4, 1, 3, 0.5f, 0, 0, 1.5f, 0},
        {"layer mode, frames per game frame, wrapping", true, 4, 1, 2, 1, 0, 2.5f, 0.5f, 1},
        {"layer mode, frames per second", true, 4, 0, 30, 1, 60, 1, 1.5f, 0},
        {"an index beyond the 64-bit range", false, 4, 1, 1, 0, 0, 1e30f, 1e30f, 1},
        {"an infinite index", false, 4, 1, 1, 0, 0, kInf, kInf, 1},
        {"a NaN index", false, 4, 1, 1, 0, 0, kNaN, kNaN, 0},
    };
    const int32_t object = NewObject();
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, 7, 0);
    Object_BuildEventLists();
    for (const AnimateCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Empties the trace so that its size below counts this case's events alone; the handler
        // set before the loop stays in place.
        eventmodule::Reset();
        Sprite_Init();
        LayerMode = c.layerMode;
        GameFrameTimer.SetFPS(c.fps);
        TestSpriteFields sprite{c.frames, 8, 8, 0, nullptr};
        sprite.speed = c.playbackSpeed;
        sprite.speedType = c.speedType;
        const int32_t index = c.frames > 0 ? TestSprite_Add(sprite) : -1;
        CInstance* instance = room.CreateInstance(0, 0, object);
        instance->sprite_index = index;
        instance->image_index = c.start;
        instance->image_speed = c.imageSpeed;
        Instance_AnimateImage(instance);
        // NaN equals nothing, itself included, so it needs a check of its own.
        if (std::isnan(c.after))
            EXPECT_TRUE(std::isnan(instance->image_index));
        else
            EXPECT_FLOAT_EQ(instance->image_index, c.after);
        EXPECT_EQ(static_cast<int>(eventmodule::Trace.size()), c.ends);
        room.DeleteActiveInstances();
    }
}

TEST_F(StepTest, AStepThatARoomChangeStopsClosesItsUpdateMarker)
{
    const int32_t object = NewObject();
    eventmodule::SetHandler(Object_Get(object), EVENT_STEP, EVENT_STEP_BEGIN, 0);
    Object_BuildEventLists();
    room.CreateInstance(0, 0, object);
    // The step takes a millisecond of the test's clock: a closed marker ends after it starts.
    const TimingClock real = Timing_SetClock({StepClockNow, nullptr});
    // Starting from the real time keeps the replaced clock from jumping backwards.
    s_stepClock = real.nanoseconds();
    eventmodule::Hooks[0] = [](CInstance*, CInstance*) {
        s_stepClock += 1000000;
        // Asks for a room change from within the begin-step event, so the step stops early.
        PendingRoomCode = 0;
    };
    Timing_Reset();
    DoAStep();
    // Restored before the assertions, since a failing ASSERT leaves the test at once.
    Timing_SetClock(real);
    const TimingMarker* update = nullptr;
    // Without a break, the last marker of that name is the one kept.
    for (int32_t i = 0; i < Timing_MarkerCount(); ++i)
        if (std::strcmp(Timing_Markers()[i].name, "Update") == 0) update = &Timing_Markers()[i];
    ASSERT_NE(update, nullptr);
    EXPECT_GT(update->end, update->start);
}

}  // namespace QS_FILE_ID
