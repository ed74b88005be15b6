#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "IO/LoadSaveFOpen.h"

// A game reading back the numbers it wrote (file_text_write_real's "%g ",
// ten to a line), 10,000, 40,000 and 160,000 of them, one read_real each.
// Each number costs its own length, so the time grows as the count does.
namespace {
std::string WrittenNumbers(int64_t count)
{
    std::string text;
    char number[32];
    for (int64_t i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, "%g ", double(i) * 1.37);
        text += number;
        if (i % 10 == 9) text += "\r\n";
    }
    return text;
}

void BM_TextFile_ReadRealLoop(benchmark::State& state)
{
    const std::string text = WrittenNumbers(state.range(0));
    for (auto _ : state) {
        LoadSaveFile* file = LoadSaveFile_OpenMemory(text.data(), text.size());
        double sum = 0, value = 0;
        for (int64_t i = 0; i < state.range(0); ++i) {
            LoadSaveFile_ReadReal(file, &value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
        LoadSaveFile_Discard(file);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_TextFile_ReadRealLoop)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
}  // namespace
