// Maps of game code against std::unordered_map, and grid area operations.
// Each map benchmark builds its map once before timing: the first build of a
// size also pays for the process's first touch of that much memory (the
// memory manager's pools, the heap's pages), which a run of few iterations
// would otherwise weigh by chance.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Code/Code_Value.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Map.h"

namespace {
std::vector<ScriptValue> StringKeys(int n)
{
    std::vector<ScriptValue> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ScriptValue_InitString(&keys[static_cast<size_t>(i)], ("key" + std::to_string(i)).c_str());
    return keys;
}

// Every size between neighbours a factor of about three apart, so that no
// cliff hides between them.
void MapSizes(benchmark::internal::Benchmark* b)
{
    for (const int n : {1000, 3000, 10000, 30000, 100000, 300000, 1000000}) b->Arg(n);
}

void ReleaseAll(std::vector<ScriptValue>& values)
{
    for (ScriptValue& v : values) ScriptValue_SetUndefined(&v);
}

// One iteration: insert every key, then find every key.
void BM_DsMapStringKeys(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<ScriptValue> keys = StringKeys(n);
    const ScriptValue one = ScriptValue_Real(1);
    const auto pass = [&] {
        DsMap map;
        for (const ScriptValue& k : keys) map.Add(&k, &one);
        int found = 0;
        for (const ScriptValue& k : keys) found += map.Exists(&k);
        benchmark::DoNotOptimize(found);
    };
    pass();
    for (auto _ : state) pass();
    ReleaseAll(keys);
}
BENCHMARK(BM_DsMapStringKeys)->Apply(MapSizes)->Unit(benchmark::kMillisecond);

void BM_StdMapStringKeys(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back("key" + std::to_string(i));
    const auto pass = [&] {
        std::unordered_map<std::string, double> map;
        for (const std::string& k : keys) map.emplace(k, 1.0);
        int found = 0;
        for (const std::string& k : keys) found += map.count(k) != 0;
        benchmark::DoNotOptimize(found);
    };
    pass();
    for (auto _ : state) pass();
}
BENCHMARK(BM_StdMapStringKeys)->Apply(MapSizes)->Unit(benchmark::kMillisecond);

void BM_DsMapRealKeys(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const ScriptValue one = ScriptValue_Real(1);
    const auto pass = [&] {
        DsMap map;
        for (int i = 0; i < n; ++i) {
            const ScriptValue k = ScriptValue_Real(i * 0.5);
            map.Add(&k, &one);
        }
        int found = 0;
        for (int i = 0; i < n; ++i) {
            const ScriptValue k = ScriptValue_Real(i * 0.5);
            found += map.Exists(&k);
        }
        benchmark::DoNotOptimize(found);
    };
    pass();
    for (auto _ : state) pass();
}
BENCHMARK(BM_DsMapRealKeys)->Apply(MapSizes)->Unit(benchmark::kMillisecond);

void BM_StdMapRealKeys(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto pass = [&] {
        std::unordered_map<double, double> map;
        for (int i = 0; i < n; ++i) map.emplace(i * 0.5, 1.0);
        int found = 0;
        for (int i = 0; i < n; ++i) found += map.count(i * 0.5) != 0;
        benchmark::DoNotOptimize(found);
    };
    pass();
    for (auto _ : state) pass();
}
BENCHMARK(BM_StdMapRealKeys)->Apply(MapSizes)->Unit(benchmark::kMillisecond);

// Region add, disk add and a region sum over a 1000 x 1000 grid.
void BM_GridRegionOps(benchmark::State& state)
{
    DsGrid grid(1000, 1000);
    const ScriptValue two = ScriptValue_Real(2);
    for (auto _ : state) {
        grid.RegionOp(DS_GRID_ADD, 0, 0, 999, 999, &two);
        grid.DiskOp(DS_GRID_ADD, 500, 500, 400, &two);
        benchmark::DoNotOptimize(grid.GetSum(0, 0, 999, 999));
    }
}
BENCHMARK(BM_GridRegionOps)->Unit(benchmark::kMillisecond);

// A grid added onto itself, shifted by one cell.
void BM_GridSelfRegionOp(benchmark::State& state)
{
    DsGrid grid(1000, 1000);
    for (auto _ : state) grid.GridRegionOp(DS_GRID_ADD, &grid, 0, 0, 998, 998, 1, 1);
}
BENCHMARK(BM_GridSelfRegionOp)->Unit(benchmark::kMillisecond);
}  // namespace
