// Skeletal animation: reading a generated skeleton JSON document of 200
// bones and 50 animations, and one frame of 1,000 skeletons of 50 bones
// (update, apply and world transforms), time per skeleton.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Animation/AnimationState.h"
#include "Animation/Atlas.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonJson.h"

namespace {

// A chain of bones, each keyed by every animation with rotate, translate
// and scale keys.
std::string Document(int bones, int animations)
{
    // The root b0 is written outside the loop since it has no parent and no comma before it. Each
    // later bone names the one before as its parent, so b3 hangs from b2 and the chain is as deep
    // as the bone count.
    std::string text = R"({"skeleton":{"hash":"bench"},"bones":[{"name":"b0"})";
    for (int i = 1; i < bones; ++i)
        text += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) + R"(","x":10,"rotation":5})";
    text += R"(],"slots":[{"name":"s","bone":"b0"}],"animations":{)";
    for (int a = 0; a < animations; ++a) {
        // Only the first entry goes without a leading comma: a = 0 writes "a0", a = 1 writes
        // ,"a1". The bone entries below follow the same rule.
        text += (a ? ",\"a" : "\"a") + std::to_string(a) + R"(":{"bones":{)";
        for (int i = 0; i < bones; ++i) {
            text += (i ? ",\"b" : "\"b") + std::to_string(i) + R"(":{)";
            // Rotation ends at the angle it starts from, so a loop closes smoothly; translate and
            // scale end away from their first keys and jump back.
            text += R"("rotate":[{"time":0,"angle":0},{"time":0.5,"angle":30,"curve":[0.25,0,0.75,1]},{"time":1,"angle":0}],)";
            text += R"("translate":[{"time":0,"x":0,"y":0},{"time":1,"x":4,"y":2}],)";
            text += R"("scale":[{"time":0,"x":1,"y":1},{"time":1,"x":1.5,"y":1}]})";
        }
        text += "}}";
    }
    return text + "}}";
}

// Lets unique_ptr release the data through the library's own destroy function; it is not called
// for a null pointer.
struct DataDeleter {
    void operator()(SkeletonData* data) const { SkeletonData_Destroy(data); }
};

// The reader lives only for this call, while the returned data outlives it and belongs to the
// caller. A failed read comes back as null, which both benchmarks check.
std::unique_ptr<SkeletonData, DataDeleter> Read(const std::string& text)
{
    SkeletonJson* json = SkeletonJson_Create(nullptr);
    std::unique_ptr<SkeletonData, DataDeleter> data(SkeletonJson_ReadData(json, text.data(), text.size()));
    SkeletonJson_Destroy(json);
    return data;
}

} // namespace

static void BM_SkeletonJsonRead(benchmark::State& state)
{
    const std::string text = Document(200, 50);
    // The text is built once, outside the timing. Each iteration pays for creating the reader,
    // parsing and freeing the data, which dies at the end of the loop body.
    for (auto _ : state) {
        auto data = Read(text);
        if (!data) state.SkipWithError("the document did not read");
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SkeletonJsonRead)->Unit(benchmark::kMillisecond);

static void BM_SkeletonFrame(benchmark::State& state)
{
    constexpr int kSkeletons = 1000;
    auto data = Read(Document(50, 4));
    if (!data) {
        state.SkipWithError("the document did not read");
        return;
    }
    AnimationStateData* mixes = AnimationStateData_Create(data.get());
    std::vector<Skeleton*> skeletons;
    std::vector<AnimationState*> states;
    for (int i = 0; i < kSkeletons; ++i) {
        skeletons.push_back(Skeleton_Create(data.get()));
        states.push_back(AnimationState_Create(mixes));
        AnimationState_SetAnimation(states.back(), 0, data->animations[static_cast<size_t>(i) % 4].get(), true);
        // Staggers the start by a millisecond per skeleton, so they are not all at the same pose:
        // skeleton 250 plays animation 2 (250 % 4) from 0.25 s.
        AnimationState_Update(states.back(), static_cast<float>(i) * 0.001f);
    }
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            // The order matters: the state's time moves on by a 60th of a second, the pose at that
            // time is applied to the bones, then world transforms are computed from that pose.
            AnimationState_Update(states[static_cast<size_t>(i)], 1.0f / 60);
            AnimationState_Apply(states[static_cast<size_t>(i)], skeletons[static_cast<size_t>(i)]);
            Skeleton_ComputeWorldTransforms(skeletons[static_cast<size_t>(i)]);
        }
    }
    // Items are skeletons: the time per item is the time per skeleton.
    state.SetItemsProcessed(state.iterations() * kSkeletons);
    // States go before the mix data they were created from; the skeleton data goes last, when its
    // unique_ptr leaves scope.
    for (int i = 0; i < kSkeletons; ++i) {
        AnimationState_Destroy(states[static_cast<size_t>(i)]);
        Skeleton_Destroy(skeletons[static_cast<size_t>(i)]);
    }
    AnimationStateData_Destroy(mixes);
}
BENCHMARK(BM_SkeletonFrame)->Unit(benchmark::kMillisecond);
