// The ready-made effects: particle counts, the frame-rate factor, the two
// persistent systems, and their clearing by effect_clear and room changes.
#include <gtest/gtest.h>

#include "Particle/ParticleFixture.h"
#include "Runner/Run_Main.h"
#include "Runner/Run_Room.h"
#include "World/Camera.h"
#include "World/Room_Main.h"

namespace QS_FILE_ID {

namespace {
constexpr int32_t kExplosion = 0, kFirework = 3, kStar = 6, kRain = 10, kSnow = 11;

struct ParticleEffects : ParticleFixture {
    // Read when the fixture is constructed, before SetUp overwrites the global, so TearDown can
    // give later tests the old value.
    int32_t savedFps = fps;
    void SetUp() override
    {
        ParticleFixture::SetUp();
        room.speed = 30;
        room.width = 200;
        room.height = 100;
        // Room speed and measured rate are both 30, which makes the frame-rate factor 1. Tests
        // that don't change them see unscaled speeds, gravity and lifetimes.
        fps = 30;
    }
    void TearDown() override
    {
        fps = savedFps;
        ParticleFixture::TearDown();
    }
    // The id is asked for on each call and not kept, because a destroyed effect system may come
    // back under another id.
    static int32_t Below() { return Particles_Count(Effect_SystemBelow()); }
    static int32_t Above() { return Particles_Count(Effect_SystemAbove()); }
};
}  // namespace

TEST_F(ParticleEffects, ExplosionsAndFireworksMakeTheirParticlesInTheirSystem)
{
    Effect_Create(false, kExplosion, 50, 60, 0, 0x00FF00);
    ASSERT_EQ(Above(), 21);
    EXPECT_EQ(Below(), 0);
    const ParticleSystem& above = *ParticleSystem_Get(Effect_SystemAbove());
    // An explosion of size 0 is 20 particles in the asked colour followed by a single black one,
    // 21 in all.
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(above.particles[i].colour, 0x00FF00);
    EXPECT_EQ(above.particles[20].colour, 0);
    // The two systems stand far out on either side, so ordinary depths fall between them.
    EXPECT_EQ(above.depth, -100000);
    EXPECT_EQ(ParticleSystem_Get(Effect_SystemBelow())->depth, 100000);
    // The first effect made 35 types; the game's next type comes after them.
    EXPECT_EQ(ParticleType_Create(), 35);

    Effect_Create(true, kFirework, 0, 0, 1, 0xFF);
    ASSERT_EQ(Below(), 150);
    const Particle& spark = ParticleSystem_Get(Effect_SystemBelow())->particles[0];
    EXPECT_FLOAT_EQ(ParticleType_Get(spark.type)->gravAmount, 0.15f);
    Effect_Create(true, 12, 0, 0, 1, 0xFF);  // no such kind
    EXPECT_EQ(Below(), 150);
}

TEST_F(ParticleEffects, SpeedsAndLifetimesFollowTheFrameRate)
{
    struct Case {
        int32_t speed, measured, life;
    };
    // Lifetime 20 / e of a small star: e = 1 up to 30 frames, 30 / 60 at
    // full speed, 30 / 40 when the game runs a fifth or more behind.
    for (const Case& c : {Case{30, 30, 20}, Case{60, 60, 40}, Case{60, 55, 40}, Case{60, 40, 27}, Case{20, 20, 20}}) {
        SCOPED_TRACE(c.measured);
        room.speed = c.speed;
        fps = c.measured;
        // Empties the system between cases, so particle 0 is the star born at this case's rate.
        Effect_Clear();
        Effect_Create(false, kStar, 0, 0, 0, 0);
        ASSERT_EQ(Above(), 1);
        EXPECT_EQ(ParticleSystem_Get(Effect_SystemAbove())->particles[0].lifetime, c.life);
    }
}

TEST_F(ParticleEffects, RainAndSnowFallFromABandAboveTheRoomWhateverThePosition)
{
    Effect_Create(false, kRain, 5000, 5000, 2, 0);
    Effect_Create(false, kSnow, 5000, 5000, 2, 0);
    // Size 2 makes 9 raindrops, then 7 snowflakes.
    ASSERT_EQ(Above(), 16);
    const ParticleSystem& s = *ParticleSystem_Get(Effect_SystemAbove());
    for (int32_t i = 0; i < 16; ++i) {
        // Both bands are 240 wide, 1.2 times the room. Rain starts at 0 and snow at -60, so snow
        // covers -60 to 180.
        const float left = i < 9 ? 0 : -60;
        EXPECT_GE(s.particles[i].x, left);
        EXPECT_LT(s.particles[i].x, left + 240);
        EXPECT_GE(s.particles[i].y, -30);
        EXPECT_LT(s.particles[i].y, -10);
    }
    EXPECT_EQ(s.particles[0].lifetime, 20);  // a fifth of the room height
    // Snow lives for half the room height, 50 steps for 100 pixels.
    EXPECT_EQ(s.particles[15].lifetime, 50);
}

TEST_F(ParticleEffects, EffectClearLeavesGameSystemsAndDestroyedEffectSystemsAreMadeAgain)
{
    const int32_t game = ParticleSystem_Create(-1, true);
    Particles_Create(game, 0, 0, ParticleType_Create(), 3);
    Effect_Create(true, kStar, 0, 0, 1, 0);
    Effect_Create(false, kStar, 0, 0, 1, 0);
    Effect_Clear();
    EXPECT_EQ(Below() + Above(), 0);
    EXPECT_EQ(Particles_Count(game), 3);
    ParticleSystem_Destroy(Effect_SystemBelow());
    Effect_Create(true, kStar, 0, 0, 1, 0);
    EXPECT_EQ(Below(), 1);
    // Every type gone: the effects make theirs again.
    Particle_Init();
    Effect_Create(false, kStar, 0, 0, 1, 0);
    EXPECT_EQ(Above(), 1);
    // Exactly 35: the game's own type went with the tables, and the effects didn't make a second
    // set.
    EXPECT_EQ(ParticleType_Count(), 35);
}

TEST_F(ParticleEffects, ARoomChangeClearsTheEffects)
{
    Room_Init();
    for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(Room_Add(), i);
    CameraList::CreateCamera();
    Run_StartRoom(0, true);
    Effect_Create(false, kExplosion, 10, 10, 2, 0xFF);
    Effect_Create(true, kStar, 10, 10, 2, 0xFF);
    const int32_t game = ParticleSystem_Create(-1, true);
    // Type 0 exists by now, because the first effect filled the empty type table.
    Particles_Create(game, 0, 0, 0, 2);
    SwitchRoom(1);
    EXPECT_EQ(Above() + Below(), 0);
    // The particles go, but the systems themselves outlive the room. The game's persistent system
    // keeps its particles as well.
    EXPECT_TRUE(ParticleSystem_Exists(Effect_SystemAbove()));
    EXPECT_EQ(Particles_Count(game), 2);
    Run_EndGame();
    // The pending room is global state and would otherwise reach the next test.
    PendingRoomCode = -1;
}

}  // namespace QS_FILE_ID
