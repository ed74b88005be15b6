// Making surfaces: the time per surface while many exist must not grow with
// their count (a game that keeps thousands of small surfaces).
#include <benchmark/benchmark.h>

#include <vector>

#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Surface.h"

static void BM_SurfaceCreateMany(benchmark::State& state)
{
    if (!GR_D3D_Init(nullptr, 64, 64, 0)) {
        state.SkipWithError("no device");
        return;
    }
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<int32_t> made(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) made[i] = GR_Surface_Create(1, 1, -1);
        state.PauseTiming();
        for (int32_t id : made) GR_Surface_Free(id, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    GR_D3D_ReleaseAll();
    GR_D3D_DestroyDevice();
}
BENCHMARK(BM_SurfaceCreateMany)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
