// The twelve ready-made effects: two persistent systems (below and above the
// instances) and 35 types made on first use and set up again before every
// effect, with speeds and lifetimes scaled so that an effect lasts about the
// same time at any frame rate.
#include <cmath>
#include <cstdint>

#include "Base/Random.h"
#include "Base/Timing.h"
#include "GameData/GameHeader.h"
#include "Particle/Particle_Main.h"
#include "Particle/Particle_Room.h"

namespace {

// Indices into the shape names of Particle_Draw.cpp, and so bound to their order. The smoke and
// cloud effects use the explosion shape too.
enum Shape { kLine = 3, kStar = 4, kRing = 6, kFlare = 8, kSpark = 9, kExplosion = 10, kSnow = 13 };
// First type of each kind in the table of 35 (two per size for the explosion).
enum Slot { kSlotExplosion = 0, kSlotRing = 6, kSlotEllipse = 9, kSlotFirework = 12, kSlotSmoke = 15,
            kSlotSmokeUp = 18, kSlotStar = 21, kSlotSpark = 24, kSlotFlare = 27, kSlotCloud = 30, kSlotRain = 33,
            kSlotSnow = 34, kTypeCount = 35 };

// Held, so that a system or type the game destroyed is not taken for the one
// of the game's own that took its id: a system is made again, a type is not.
ParticleHeld s_below, s_above;
bool s_typesMade = false;
ParticleHeld s_types[kTypeCount];

// The type of a slot; -1 (which the particle module reports) once the game
// has destroyed it.
int32_t Type(int slot)
{
    return ParticleType_HeldId(s_types[slot]);
}

// The speed factor: 1 up to 30 frames per second, else 30 over the target
// rate, or over the measured rate when the game falls behind by a fifth.
float SpeedFactor()
{
    double target = ParticleRoom_TargetRate();
    if (LayerMode) target = std::trunc(target);
    const double measured = fps;
    // Both rates must exceed 30 before they divide, so the factor stays above 0 and below 1. At
    // target 60 with 58 measured, 60 / 58 is under 1.2 and gives 30 / 60 = 0.5; with 40 measured,
    // 60 / 40 = 1.5 gives 30 / 40 = 0.75.
    if (target > 30 && measured > 30)
        return static_cast<float>(target / measured < 1.2 ? 30 / target : 30 / measured);
    return 1;
}

// Lives are divided by the factor that speeds are multiplied by, so a particle covers about the
// same way: 25 steps at 0.5 become 50. The result is capped at INT32_MAX, as a cast of anything
// larger is undefined.
int32_t Life(double steps, float e)
{
    const double v = std::nearbyint(steps / e);
    return v < 2147483647.0 ? static_cast<int32_t>(v) : INT32_MAX;
}

void EnsureSystem(ParticleHeld* held, float plainDepth, float layerDepth)
{
    if (ParticleSystem_HeldId(*held) >= 0) return;
    // Persistent, so that in layer mode ParticleSystem_RoomEnd does not free it with the room.
    const int32_t id = ParticleSystem_Create(-1, true);
    *held = ParticleSystem_Hold(id);
    ParticleSystem_SetDepth(id, LayerMode ? layerDepth : plainDepth);
}

void Orientation360(int32_t t) { ParticleType_SetOrientation(t, 0, 360, 0, 0, false); }
void Direction360(int32_t t) { ParticleType_SetDirection(t, 0, 360, 0, 0); }
// The middle value is the mean of the two ends: 0.6 and 0 give 0.3.
void Alpha2(int32_t t, float a, float b) { ParticleType_SetAlpha(t, a, (a + b) / 2, b); }

void Emit(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t number)
{
    Particles_CreateColour(system, x, y, type, colour, number);
}

// Twenty particles flung out in the given colour, and one black one that is given no speed and
// swells in place. Each size has its own pair of types: size 2 takes slots 4 and 5. At a factor of
// 0.5 its first type moves at 3.5 and lives 30 to 40 steps.
void Explosion(int32_t system, float x, float y, int size, int32_t colour, float e)
{
    // These tables, like those of the other effects, are indexed by the size Effect_Create has
    // brought into 0 to 2.
    static constexpr float kSize[3] = {0.1f, 0.3f, 0.4f}, kSizeIncr1[3] = {0.05f, 0.1f, 0.2f},
                           kSizeIncr2[3] = {0.1f, 0.2f, 0.4f}, kSpeed[3] = {2, 4, 7},
                           kSpeedIncr[3] = {-0.1f, -0.18f, -0.2f};
    static constexpr int kLifeMin[3] = {10, 12, 15}, kLife2[3] = {15, 17, 20};
    const int32_t first = Type(kSlotExplosion + 2 * size), second = Type(kSlotExplosion + 2 * size + 1);
    ParticleType_SetShape(first, kExplosion);
    ParticleType_SetSize(first, kSize[size], kSize[size], kSizeIncr1[size] * e, 0);
    Orientation360(first);
    Direction360(first);
    ParticleType_SetSpeed(first, kSpeed[size] * e, kSpeed[size] * e, kSpeedIncr[size] * e, 0);
    Alpha2(first, 0.6f, 0);
    ParticleType_SetLife(first, Life(kLifeMin[size], e), Life(kLifeMin[size] + 5, e));
    ParticleType_SetShape(second, kExplosion);
    ParticleType_SetSize(second, kSize[size], kSize[size], kSizeIncr2[size] * e, 0);
    Orientation360(second);
    Alpha2(second, 0.8f, 0);
    ParticleType_SetLife(second, Life(kLife2[size], e), Life(kLife2[size], e));
    Emit(system, x, y, first, colour, 20);
    Emit(system, x, y, second, 0, 1);
}

// A single particle that starts at size 0 and grows as it fades. The ellipse is the same ring at
// half height, growing faster, with types of its own so that the scale does not spill over to
// plain rings.
void Ring(int32_t system, float x, float y, int size, int32_t colour, float e, bool ellipse)
{
    static constexpr float kRingIncr[3] = {0.15f, 0.25f, 0.4f}, kEllipseIncr[3] = {0.2f, 0.35f, 0.6f};
    static constexpr int kLifeMin[3] = {10, 13, 18};
    const int32_t t = Type((ellipse ? kSlotEllipse : kSlotRing) + size);
    ParticleType_SetShape(t, kRing);
    Alpha2(t, 1, 0);
    ParticleType_SetSize(t, 0, 0, (ellipse ? kEllipseIncr : kRingIncr)[size] * e, 0);
    if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetLife(t, Life(kLifeMin[size], e), Life(kLifeMin[size] + 2, e));
    Emit(system, x, y, t, colour, 1);
}

void Firework(int32_t system, float x, float y, int size, int32_t colour, float e)
{
    static constexpr float kSpeedMax[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f};
    static constexpr int kLifeMin[3] = {15, 20, 30}, kCount[3] = {75, 150, 250};
    // One type serves all three sizes; it is set up below for the size at hand.
    const int32_t t = Type(kSlotFirework + 1);
    ParticleType_SetShape(t, kFlare);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetSpeed(t, 0.5f * e, kSpeedMax[size] * e, 0, 0);
    Direction360(t);
    Alpha2(t, 1, 0.4f);
    ParticleType_SetLife(t, Life(kLifeMin[size], e), Life(kLifeMin[size] + 10, e));
    // Directions are degrees anticlockwise from the right, so 270 pulls the sparks down.
    ParticleType_SetGravity(t, kGravity[size] * e, 270);
    Emit(system, x, y, t, colour, kCount[size]);
}

void Smoke(int32_t system, float x, float y, int size, int32_t colour, float e, bool up)
{
    static constexpr float kSizeMin[3] = {0.2f, 0.4f, 0.4f}, kSizeMax[3] = {0.4f, 0.7f, 1}, kSpeed[3] = {3, 5, 6};
    static constexpr int kLife[3] = {25, 30, 50}, kCount[3] = {6, 11, 16}, kOffset[3] = {10, 30, 60};
    const int32_t t = Type((up ? kSlotSmokeUp : kSlotSmoke) + size);
    ParticleType_SetShape(t, kExplosion);
    ParticleType_SetSize(t, kSizeMin[size], kSizeMax[size], -0.01f * e, 0);
    Alpha2(t, 0.4f, 0);
    ParticleType_SetLife(t, Life(kLife[size], e), Life(kLife[size], e));
    // Only rising smoke is given a speed; 90 sends it straight up.
    if (up) {
        ParticleType_SetSpeed(t, kSpeed[size] * e, (kSpeed[size] + 1) * e, 0, 0);
        ParticleType_SetDirection(t, 90, 90, 0, 0);
    }
    const int k = kOffset[size];
    for (int n = 0; n < kCount[size]; ++n) {
        // The first random number goes to y and the second to x. Swapping the two calls would
        // scatter the puffs differently for the same random sequence.
        const auto i = static_cast<float>(Random_NextInt(k));
        const auto j = static_cast<float>(Random_NextInt(k));
        // Moves back by half the spread, so the puffs scatter around the position: for the small
        // size k is 10 and each axis gets -5 plus its random number.
        Emit(system, x - k / 2 + j, y - k / 2 + i, t, colour, 1);
    }
}

// One particle at a random angle that shrinks where it stands; the star, spark and flare effects
// differ only in slot and shape. The tables belong together: shrinkage times life equals the
// starting size (0.02 * 20 = 0.4, 0.03 * 25 = 0.75, 0.04 * 30 = 1.2), and the factor cancels out.
// Change one and the particle vanishes early or is cut off while still visible.
void Star(int32_t system, float x, float y, int size, int32_t colour, float e, int slot, int shape)
{
    static constexpr float kSize[3] = {0.4f, 0.75f, 1.2f}, kIncr[3] = {-0.02f, -0.03f, -0.04f};
    static constexpr int kLife[3] = {20, 25, 30};
    const int32_t t = Type(slot + size);
    ParticleType_SetShape(t, shape);
    ParticleType_SetSize(t, kSize[size], kSize[size], kIncr[size] * e, 0);
    Orientation360(t);
    ParticleType_SetLife(t, Life(kLife[size], e), Life(kLife[size], e));
    Emit(system, x, y, t, colour, 1);
}

void Cloud(int32_t system, float x, float y, int size, int32_t colour, float e)
{
    static constexpr float kSize[3] = {2, 4, 8};
    const int32_t t = Type(kSlotCloud + size);
    ParticleType_SetShape(t, kExplosion);
    ParticleType_SetSize(t, kSize[size], kSize[size], 0, 0);
    ParticleType_SetScale(t, 1, 0.5f);
    // Alpha2 would not do here: the cloud fades in from 0 to 0.3 at mid-life and out again.
    ParticleType_SetAlpha(t, 0, 0.3f, 0);
    ParticleType_SetLife(t, Life(100, e), Life(100, e));
    Emit(system, x, y, t, colour, 1);
}

// Rain and snow fall over the whole room from a band above it; the position
// given is not used.
void Weather(int32_t system, int size, int32_t colour, float e, bool snow)
{
    static constexpr int kRainCount[3] = {2, 5, 9}, kSnowCount[3] = {1, 3, 7};
    const double width = ParticleRoom_Width(), height = ParticleRoom_Height();
    const int32_t t = Type(snow ? kSlotSnow : kSlotRain);
    if (snow) {
        ParticleType_SetShape(t, kSnow);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha(t, 0.6f, 0.6f, 0.6f);
        Orientation360(t);
        ParticleType_SetSpeed(t, 2.5f * e, 3 * e, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        // Long enough to cross the room: at height 480 and factor 1 it is 240 steps, and at 2.5 to
        // 3 per step 600 to 720 pixels of path. Rain gets 96 steps at speed 7, which is 672
        // pixels.
        ParticleType_SetLife(t, Life(height * 0.5, e), Life(height * 0.5, e));
    } else {
        ParticleType_SetShape(t, kLine);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        // Relative, so that the drawing adds the particle's direction and the line lies along its
        // fall.
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(t, 7 * e, 7 * e, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlpha(t, 0.4f, 0.4f, 0.4f);
        ParticleType_SetLife(t, Life(height * 0.2, e), Life(height * 0.2, e));
    }
    const int count = (snow ? kSnowCount : kRainCount)[size];
    for (int n = 0; n < count; ++n) {
        const double y = Random_NextReal(20) - 30;
        // The band is a fifth wider than the room, because rain slants to the left and would leave
        // the right side dry. Snow drifts both ways, so its band begins 60 pixels left of the
        // room: at width 1000 it runs from -60 to 1140.
        const double x = Random_NextReal(1) * 1.2 * width - (snow ? 60 : 0);
        Emit(system, static_cast<float>(x), static_cast<float>(y), t, colour, 1);
    }
}

}  // namespace

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour)
{
    // Both systems are checked at each effect, whichever of them is used, so the game may have
    // destroyed either since the last one.
    EnsureSystem(&s_below, 100000, 50);
    EnsureSystem(&s_above, -100000, -15000);
    if (!s_typesMade) {
        s_typesMade = true;
        for (ParticleHeld& t : s_types) t = ParticleType_Hold(ParticleType_Create());
    }
    const int32_t system = ParticleSystem_HeldId(below ? s_below : s_above);
    // 0 is small and 2 is large; any other value, 7 or -1 included, counts as medium.
    const int sizeIndex = size == 0 ? 0 : size == 2 ? 2 : 1;
    const float e = SpeedFactor();
    switch (kind) {
    case 0: Explosion(system, x, y, sizeIndex, colour, e); break;
    case 1: Ring(system, x, y, sizeIndex, colour, e, false); break;
    case 2: Ring(system, x, y, sizeIndex, colour, e, true); break;
    case 3: Firework(system, x, y, sizeIndex, colour, e); break;
    case 4: Smoke(system, x, y, sizeIndex, colour, e, false); break;
    case 5: Smoke(system, x, y, sizeIndex, colour, e, true); break;
    case 6: Star(system, x, y, sizeIndex, colour, e, kSlotStar, kStar); break;
    case 7: Star(system, x, y, sizeIndex, colour, e, kSlotSpark, kSpark); break;
    case 8: Star(system, x, y, sizeIndex, colour, e, kSlotFlare, kFlare); break;
    case 9: Cloud(system, x, y, sizeIndex, colour, e); break;
    case 10: Weather(system, sizeIndex, colour, e, false); break;
    case 11: Weather(system, sizeIndex, colour, e, true); break;
    default: break;
    }
}

// Clears the particles but leaves the systems and types in place for the next effect. A system not
// made yet has the held id -1.
void Effect_Clear()
{
    Particles_Clear(ParticleSystem_HeldId(s_below));
    Particles_Clear(ParticleSystem_HeldId(s_above));
}

int32_t Effect_SystemBelow() { return ParticleSystem_HeldId(s_below); }
int32_t Effect_SystemAbove() { return ParticleSystem_HeldId(s_above); }

// Called when the type table is emptied. Without it the flag would stay set, the old holds would
// match no record, and each later effect would work with type -1.
void Effect_ForgetTypes() { s_typesMade = false; }
