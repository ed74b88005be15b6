// Array.prototype.sort of a million numbers and of a million short strings
// beside std::sort of the same values, and JSON.parse of a 10 MB text beside
// json-c parsing it alone.
#include <benchmark/benchmark.h>

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "DataStructure/DS_JsonObject.h"
#include "GameData/GameHeader.h"
#include "Runner/Runner_ObjectModel.h"
#include "Variable/Variable_Value.h"

namespace {
constexpr int kCount = 1000000;

// Run by each benchmark that works on script objects. The lambda that initialises the static does
// the work on the first call only; later calls find it made, and ObjectMode stays true from then
// on.
void ObjectModel()
{
    static const bool made = [] {
        ObjectMode = true;
        Variable_SetCounts(0, 0, 0);
        Variable_CreateGlobalObject();
        JS_InitBuiltInObjects();
        return true;
    }();
    (void)made;
}

// Built on the first call and shared afterwards, so callers that need to sort must take a copy.
// The fixed seed gives the same input in each run.
const std::vector<double>& Numbers()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(kCount);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> d(-1e6, 1e6);
        // Rounding to hundredths keeps two decimals: 12.345678 becomes 1234.5678, then 1235, then
        // 12.35.
        for (double& x : v) x = std::round(d(random) * 100) / 100;
        return v;
    }();
    return values;
}

const std::vector<std::string>& Words()
{
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v(kCount);
        std::mt19937 random(11);
        for (std::string& w : v) {
            // The remainder is 0 to 5, so lengths run from 3 to 8. About a sixth of the million
            // words have three letters, and only 17,576 such words exist, so the input holds many
            // duplicates.
            w.resize(3 + random() % 6);
            for (char& c : w) c = static_cast<char>('a' + random() % 26);
        }
        return v;
    }();
    return values;
}

// A new Array holding the values.
template <typename Fill>
ScriptValue NewArray(int count, Fill fill)
{
    // The elements go straight into the array's store by index, not through a property put. fill
    // gets a value that is undefined at the start of each round, and it is set back to undefined
    // once the store call is done.
    ScriptValue made = ScriptValue_Undefined();
    JS_NewArrayObject(&made, nullptr, nullptr, count, nullptr);
    KVObjectBase* store = JS_Array_Store(made.obj);
    for (int i = 0; i < count; ++i) {
        ScriptValue v = ScriptValue_Undefined();
        fill(i, &v);
        JS_ArrayStore_Set(store, static_cast<uint32_t>(i), &v);
        ScriptValue_SetUndefined(&v);
    }
    return made;
}

// Times one call of the script sort on a freshly built array. Each iteration needs its own array
// because the sort works in place, and a second pass would meet sorted input.
void SortArray(benchmark::State& state, bool texts)
{
    ObjectModel();
    for (auto _ : state) {
        state.PauseTiming();
        // Building the array and looking up its sort method both happen with the clock stopped,
        // including the first call of Words or Numbers that makes the shared input.
        const ScriptValue array = texts ? NewArray(kCount, [](int i, ScriptValue* v) { ScriptValue_InitString(v, Words()[i].c_str()); })
                                        : NewArray(kCount, [](int i, ScriptValue* v) { *v = ScriptValue_Real(Numbers()[i]); });
        ScriptValue sort = ScriptValue_Undefined();
        JS_Object_Get(array.obj, &sort, "sort");
        state.ResumeTiming();
        ScriptValue out = ScriptValue_Undefined();
        // No comparison function is passed. By the language standard the default order compares
        // elements as text, so 10 comes before 9, whereas std::sort on the doubles orders them by
        // value.
        JS_CallFunction(array.obj, &out, sort.obj, 0, nullptr);
        state.PauseTiming();
        // The collector runs off the clock, so the figure covers the sort call and not the cleanup
        // of earlier objects.
        GC_Collect();
        state.ResumeTiming();
    }
}

void BM_ArraySortNumbers(benchmark::State& state) { SortArray(state, false); }
BENCHMARK(BM_ArraySortNumbers)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StdSortNumbers(benchmark::State& state)
{
    for (auto _ : state) {
        // The shared vector is const and must stay unsorted for the next iteration, so a copy is
        // sorted. The copy is made inside the timed loop and counts towards the result.
        std::vector<double> v = Numbers();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_StdSortNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArraySortStrings(benchmark::State& state) { SortArray(state, true); }
BENCHMARK(BM_ArraySortStrings)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StdSortStrings(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::string> v = Words();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_StdSortStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text is one object whose records array grows until the size reaches 10 MiB. The size is
// tested before each append, so the result passes 10,485,760 bytes by less than one record plus
// the closing brackets.
const std::string& Document()
{
    static const std::string text = [] {
        std::string out = "{\"version\": 3, \"records\": [";
        char record[256];
        for (int i = 0; out.size() < (10u << 20); ++i) {
            // The separator is empty for record 0 and a comma for the rest, which keeps the array
            // valid JSON. Record 1234 gets the name player_1234 and an x of 234.5.
            std::snprintf(record, sizeof record,
                          "%s{\"id\": %d, \"name\": \"player_%d\", \"pos\": {\"x\": %d.5, \"y\": -2.25}, "
                          "\"tags\": [\"a\", \"b\", \"c\"], \"alive\": true}",
                          i ? ", " : "", i, i, i % 1000);
            out += record;
        }
        return out + "]}";
    }();
    return text;
}

// The script string is made once before the loop, so only the parse is timed. The built-in is
// called directly with the text as its single argument, and a result that is not an object marks
// the run as failed.
void BM_JSONParse(benchmark::State& state)
{
    ObjectModel();
    ScriptValue text = ScriptValue_Undefined();
    ScriptValue_InitString(&text, Document().c_str());
    for (auto _ : state) {
        ScriptValue out = ScriptValue_Undefined();
        JS_JSON_parse(&out, nullptr, nullptr, 1, &text);
        if (out.Kind() != VALUE_OBJECT) state.SkipWithError("not parsed");
        state.PauseTiming();
        GC_Collect();
        state.ResumeTiming();
    }
    ScriptValue_SetUndefined(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JSONParseJsonCAlone(benchmark::State& state)
{
    for (auto _ : state) {
        json_object* json = json_tokener_parse(Document().c_str());
        if (!json) state.SkipWithError("not parsed");
        state.PauseTiming();
        // Dropping the sole reference frees the whole tree. It happens with the clock stopped, as
        // the collection does in BM_JSONParse, so both figures leave out the release of the
        // result.
        json_object_put(json);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_JSONParseJsonCAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
