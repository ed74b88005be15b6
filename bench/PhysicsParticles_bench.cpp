// Water particles settling in a tank of static fixtures for 600 frames at 60
// frames per second, one sub-step each. Counters: ms_per_step, the time of
// one frame's step, and pairs_per_second, the neighbour pairs the steps
// found per second of stepping; the neighbour search should keep the time
// per particle about the same from 10,000 to 50,000 particles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "Physics/PhysicsWorld.h"
#include "Physics/Physics_Box2D.h"

namespace {
constexpr int kParticleFrames = 600;
constexpr float kParticleScale = 0.1f;    // metres per pixel
constexpr float kRadius = 1.0f;   // pixels
constexpr float kSpacing = 1.5f;  // pixels between particles at the start

void Wall(PhysicsWorld* world, float x, float y, float halfWidth, float halfHeight)
{
    b2BodyDef def;
    def.position.Set(x * kParticleScale, y * kParticleScale);
    b2Body* body = world->engine->world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(halfWidth * kParticleScale, halfHeight * kParticleScale);
    body->CreateFixture(&box, 0);
}
}  // namespace

static void BM_PhysicsParticles_Water(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float width = static_cast<float>(side) * kSpacing * 2.0f;  // room to spread
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    uint64_t pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PhysicsWorld world(kParticleScale, 60);
        world.SetParticleRadius(kRadius);
        Wall(&world, width / 2, width + 10, width / 2 + 20, 10);  // floor
        Wall(&world, -10, width / 2, 10, width);                  // sides
        Wall(&world, width + 10, width / 2, 10, width);
        for (int i = 0; i < n; ++i)
            world.CreateParticle(0, 2 + static_cast<float>(i % side) * kSpacing,
                                 width - 2 - static_cast<float>(i / side) * kSpacing, 0, 0, 0xFFFFFF, 1, 0);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        for (int f = 0; f < kParticleFrames; ++f) world.Step(60);
        spent += Clock::now() - start;
        pairs += world.ParticlePairsFound();
        benchmark::DoNotOptimize(world.ParticleCount());
    }
    const double seconds = std::chrono::duration<double>(spent).count();
    state.counters["ms_per_step"] = seconds * 1000.0 / (static_cast<double>(state.iterations()) * kParticleFrames);
    state.counters["pairs_per_second"] = static_cast<double>(pairs) / seconds;
    state.counters["us_per_particle_step"] =
        seconds * 1e6 / (static_cast<double>(state.iterations()) * kParticleFrames * static_cast<double>(n));
}
BENCHMARK(BM_PhysicsParticles_Water)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
