// The action particle setup with its numbered slots, effects, CD audio, and
// the sound actions on the loopback device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Function/AudioFunctionFixture.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Action.h"
#include "GameData/GameOptions.h"
#include "Particle/Particle_Main.h"
#include "Sound/Audio_Engine.h"
#include "support/EngineReset.h"
#include "support/EnvGuard.h"
#include "World/Event_Main.h"
#include "World/Instance.h"

namespace QS_FILE_ID {

namespace {
using B = BuiltinCalls;

// Runs the particle, effect, CD and sound actions by name and then reads the particle tables, the
// rendered sound or the error report to see what they did. The particle actions share hidden
// state: the first one makes a particle system, and numbered slots lead from the action's
// arguments to types and emitters made on demand. The tests therefore depend on the order of their
// calls and address the tables by fixed indices. The sound tests use their own fixture, with a
// one-sound game on the loopback device.
struct ParticleActions : BuiltinCallFixture {
    CInstance self{30, 40, 100001, -1, false};
    void SetUp() override
    {
        // The base SetUp empties the function table, so the actions can only be registered after
        // it.
        BuiltinCallFixture::SetUp();
        InitActionFunctions();
    }
    void TearDown() override
    {
        // action_set_relative changes a global flag, which would otherwise shift coordinates in
        // later tests.
        ArgumentRelative = false;
        BuiltinCallFixture::TearDown();
    }
    void Act(const char* name, std::vector<ScriptValue> args)
    {
        // Passing self matters for relative effects, which are offset by its position (30,40).
        ScriptValue r = Call(name, std::move(args), &self);
        ScriptValue_SetUndefined(&r);
    }
    // The system the actions made: the first of the table.
    static int32_t System()
    {
        EXPECT_TRUE(ParticleSystem_Exists(0));
        return 0;
    }
};

TEST_F(ParticleActions, TypeSlotsFillOnFirstUseAndEmptyWithANewSetup)
{
    // The table must start empty, since the system and the types are looked up below by the
    // indices they get when made first.
    ASSERT_FALSE(ParticleSystem_Exists(0));
    // Slot numbers and type indices are separate: slot 2 is the first one used, so its type gets
    // index 0.
    Act("action_parttype_life", {R(2), R(10), R(20)});
    EXPECT_TRUE(ParticleSystem_Exists(0)) << "the first particle action makes the system";
    ASSERT_EQ(ParticleType_Count(), 1);
    EXPECT_EQ(ParticleType_Get(0)->lifeMin, 10);
    EXPECT_EQ(ParticleType_Get(0)->lifeMax, 20);
    Act("action_parttype_gravity", {R(2), R(0.5), R(270)});
    EXPECT_EQ(ParticleType_Count(), 1) << "slot 2 holds its type";
    EXPECT_FLOAT_EQ(ParticleType_Get(0)->gravAmount, 0.5f);

    // A new setup empties the slots; the old type stays in the table.
    Act("action_partsyst_create", {R(-5)});
    EXPECT_FLOAT_EQ(ParticleSystem_Get(System())->depth, -5);
    // Slot 2 was emptied by the new setup, so this makes a second type at index 1 and leaves type
    // 0 untouched.
    Act("action_parttype_gravity", {R(2), R(1), R(90)});
    ASSERT_EQ(ParticleType_Count(), 2);
    EXPECT_TRUE(ParticleType_Exists(0));
    EXPECT_FLOAT_EQ(ParticleType_Get(1)->gravAmount, 1);

    // Secondary spawns take the slots as they stand: slot 3 is empty.
    Act("action_parttype_life", {R(1), R(5), R(5)});
    // The arguments are the slot to change, then slot and number for the step spawn, then slot and
    // number for the death spawn. Slot 1 holds type index 2, so stepType is 2 and not 1, while the
    // empty slot 3 gives -1 without a type being made for it.
    Act("action_parttype_secondary", {R(2), R(1), R(2), R(3), R(1)});
    // The pointer is fetched once the last type exists; the colour and speed actions below change
    // this type in place.
    const ParticleType* t = ParticleType_Get(1);
    EXPECT_EQ(t->stepType, 2);
    EXPECT_EQ(t->stepNumber, 2);
    EXPECT_EQ(t->deathType, -1);
    EXPECT_EQ(t->deathNumber, 1);
    EXPECT_EQ(ParticleType_Count(), 3) << "only the first slot is filled";

    // The middle alpha is the mean of the two given ends: (1 + 0) / 2 = 0.5.
    Act("action_parttype_colour", {R(2), R(0), R(0x0000FF), R(0x00FF00), R(1), R(0)});
    EXPECT_EQ(t->colourMode, 5) << "not changing: a random mix";
    EXPECT_FLOAT_EQ(t->alphaMiddle, 0.5f);
    Act("action_parttype_speed", {R(2), R(1), R(3), R(0), R(90), R(0.25)});
    EXPECT_FLOAT_EQ(t->speedIncr, -0.25f) << "friction slows the particles";
    EXPECT_FLOAT_EQ(t->dirMax, 90);
}

// Valid slots run from 0 to 15, so 16 and -1 probe both edges. In the secondary case the bad
// number is the step slot while the type slot 0 is valid, which shows that every slot argument is
// checked.
TEST_F(ParticleActions, SlotsOutsideTheSixteenAreRefused)
{
    const struct {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"action_parttype_life", {16, 10, 20}},
        {"action_parttype_life", {-1, 10, 20}},
        {"action_parttype_secondary", {0, 16, 1, 0, 1}},
        {"action_partemit_create", {16, 0, 0, 10, 0, 10}},
        {"action_partemit_burst", {-1, 0, 5}},
        {"action_partemit_destroy", {1000000, 0, 5}},
    };
    for (const auto& c : cases) {
        std::vector<ScriptValue> args;
        for (double d : c.args) args.push_back(R(d));
        Act(c.name, std::move(args));
        // TakeError also clears the report, so each case has to produce its own.
        EXPECT_NE(TakeError().find("Particle slot"), std::string::npos) << c.name << " " << c.args[0];
    }
    const ParticleType* t = ParticleType_Get(0);
    // Slot 0 is filled before the step slot is refused, which leaves one type with default
    // settings behind.
    ASSERT_NE(t, nullptr) << "the secondary case's own slot 0 is fine";
    EXPECT_EQ(t->stepNumber, 0) << "but its settings were not made";
    EXPECT_EQ(ParticleType_Count(), 1);
    EXPECT_EQ(ParticleSystem_Get(System())->emitterCount, 0);
}

TEST_F(ParticleActions, EmittersMustBeCreatedAndDestroyingEmptiesTheSlot)
{
    Act("action_parttype_life", {R(1), R(50), R(50)});
    // Emitter slots are not filled on first use as type slots are: a burst from an empty one is
    // reported and emits nothing.
    Act("action_partemit_burst", {R(0), R(1), R(5)});
    EXPECT_NE(TakeError().find("The particle emitter must first be created."), std::string::npos);
    EXPECT_EQ(Particles_Count(System()), 0);

    // After the slot and shape come the left, right, top and bottom of the region, which bound the
    // particle checked below.
    Act("action_partemit_create", {R(0), R(0), R(100), R(110), R(200), R(210)});
    Act("action_partemit_burst", {R(0), R(1), R(5)});
    EXPECT_EQ(TakeError(), "");
    const int32_t system = System();
    ASSERT_EQ(Particles_Count(system), 5);
    const Particle& p = ParticleSystem_Get(system)->particles[0];
    EXPECT_TRUE(p.x >= 100 && p.x <= 110 && p.y >= 200 && p.y <= 210) << p.x << "," << p.y;

    Act("action_partemit_destroy", {R(0)});
    EXPECT_FALSE(ParticleEmitter_Exists(system, 0));
    Act("action_partemit_stream", {R(0), R(1), R(5)});
    EXPECT_NE(TakeError().find("must first be created"), std::string::npos) << "the slot is empty again";
    Act("action_partemit_create", {R(0), R(0), R(0), R(1), R(0), R(1)});
    Act("action_partemit_burst", {R(0), R(1), R(3)});
    // Five particles from the destroyed emitter and three from the new one: destroying an emitter
    // does not remove what it has already emitted.
    EXPECT_EQ(Particles_Count(system), 8) << "a new emitter in the slot";

    Act("action_partsyst_clear", {});
    EXPECT_EQ(Particles_Count(system), 0);
    // Destroying the system keeps the slots: the next action makes a new system for the same types.
    Act("action_partsyst_destroy", {});
    EXPECT_FALSE(ParticleSystem_Exists(system));
    // Slot 1 still leads to type 0, so its lifetime changes to 7 and no second type appears.
    Act("action_parttype_life", {R(1), R(7), R(7)});
    EXPECT_TRUE(ParticleSystem_Exists(system)) << "its slot taken again";
    EXPECT_EQ(ParticleType_Count(), 1);
    EXPECT_EQ(ParticleType_Get(0)->lifeMin, 7);
    // The old system's emitters went with it: the new system's slot 0 makes
    // an emitter of its own, which emits.
    Act("action_partemit_create", {R(0), R(0), R(0), R(1), R(0), R(1)});
    Act("action_partemit_burst", {R(0), R(1), R(4)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Particles_Count(System()), 4);
}

TEST_F(ParticleActions, EffectsAreRelativeToSelfAndGoBelowOrAbove)
{
    Act("action_set_relative", {R(1)});
    // Kind 1 is the ring, and the last argument puts it below (1) or above (0). Relative to self
    // at (30,40) the offset (5,-10) lands at (35,30).
    Act("action_effect", {R(1), R(5), R(-10), R(0), R(0xFFFFFF), R(1)});
    const ParticleSystem* below = ParticleSystem_Get(Effect_SystemBelow());
    ASSERT_NE(below, nullptr);
    ASSERT_EQ(below->count, 1) << "a ring is one particle";
    EXPECT_FLOAT_EQ(below->particles[0].x, 35);
    EXPECT_FLOAT_EQ(below->particles[0].y, 30);
    EXPECT_EQ(Particles_Count(Effect_SystemAbove()), 0);
    // With the flag off the same arguments are absolute, so x is 5.
    Act("action_set_relative", {R(0)});
    Act("action_effect", {R(1), R(5), R(-10), R(0), R(0xFFFFFF), R(0)});
    EXPECT_FLOAT_EQ(ParticleSystem_Get(Effect_SystemAbove())->particles[0].x, 5);
}

TEST_F(ParticleActions, WithoutADiscTheCdActionsAnswerNo)
{
    EnvGuard env;
    env.Set("QS_CD_DEVICE", "/nonexistent/disc.cue");
    Act("action_cd_play", {R(1), R(3)});
    // Call starts the result at -1234.5, so reading 0 shows that the action really wrote an
    // answer.
    EXPECT_EQ(Call("action_cd_present", {}, &self).real, 0);
    EXPECT_EQ(Call("action_cd_playing", {}, &self).real, 0);
}

struct SoundActions : AudioFunctionTest {
    CInstance self{0, 0, 100001, -1, false};
    void SetUp() override
    {
        // The base SetUp clears the function table and prepares the loopback device, so
        // registering the actions and loading the game both come after it.
        AudioFunctionTest::SetUp();
        InitActionFunctions();
        Load(OneSoundGame());
    }
    // Also used for actions that set no result; their return value is then just the starting
    // number and is ignored.
    double Ask(const char* name, std::vector<ScriptValue> args) { return Call(name, std::move(args), &self).real; }
};

TEST_F(SoundActions, PlayAskAndStopOnTheEngineOrReportMissingLegacySounds)
{
    Ask("action_sound", {R(0), R(0)});
    // The sound counts as playing right after the call, before anything has been rendered; the
    // render then confirms that it can be heard.
    EXPECT_EQ(Ask("action_if_sound", {R(0)}), 1);
    EXPECT_GT(audiotest::Render(512).Max(), audiotest::kSilent);
    Ask("action_end_sound", {R(0)});
    Frame();
    Frame();  // a stopped voice is freed on the second tick
    EXPECT_EQ(Ask("action_if_sound", {R(0)}), 0);

    // From here the same actions look in the legacy list, so index 0 is missing even though the
    // engine still has its beep.
    GameOptions.newAudioEngine = false;  // the legacy sound list is empty
    Ask("action_sound", {R(0), R(1)});
    EXPECT_NE(TakeError().find("Trying to play non-existing sound."), std::string::npos);
    Ask("action_end_sound", {R(0)});
    EXPECT_NE(TakeError().find("Trying to stop non-existing sound."), std::string::npos);
    EXPECT_EQ(Ask("action_if_sound", {R(0)}), 0);
    EXPECT_EQ(TakeError(), "") << "asking about a missing sound says nothing";
}

}  // namespace

}  // namespace QS_FILE_ID
