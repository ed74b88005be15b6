// Fuzzes the skeleton JSON reader against a small atlas: any text gives
// data or an error, and data that is read poses a skeleton through every
// animation, with events, without a fault.
#include <cstdint>
#include <memory>
#include <string>

#include "Animation/AnimationState.h"
#include "Animation/Atlas.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonJson.h"
#include "FuzzEntry.h"

namespace {
// Both regions lie within the 64 by 64 page: body takes x 0 to 32, and hand starts at x 32.
const char kAtlas[] = "page.png\nsize: 64, 64\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                      "body\n rotate: false\n xy: 0, 0\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n"
                      "hand\n rotate: true\n xy: 32, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n";

void Pose(const SkeletonData* data)
{
    Skeleton* skeleton = Skeleton_Create(data);
    AnimationStateData* mixes = AnimationStateData_Create(data);
    // The steps below add up to 0, 0.07, 0.57 and 1.87 seconds, so a mix of 0.1 is seen at its
    // start, partway and after its end.
    mixes->defaultMix = 0.1f;
    AnimationState* state = AnimationState_Create(mixes);
    // Animations alternate between tracks 0 and 1, so from the third on each replaces an earlier
    // one on its track and can mix with it. Numbers 0, 3 and 6 play once, the others loop; the cap
    // of 8 bounds a run's time.
    for (size_t i = 0; i < data->animations.size() && i < 8; ++i) {
        const Animation* animation = data->animations[i].get();
        AnimationState_SetAnimation(state, static_cast<int32_t>(i % 2), animation, i % 3 != 0);
        for (float delta : {0.0f, 0.07f, 0.5f, 1.3f}) {
            AnimationState_Update(state, delta);
            AnimationState_Apply(state, skeleton);
            Skeleton_ComputeWorldTransforms(skeleton);
        }
    }
    // The state goes before the mixes it was created from, and the caller destroys the data only
    // after Pose returns.
    AnimationState_Destroy(state);
    AnimationStateData_Destroy(mixes);
    Skeleton_Destroy(skeleton);
}
} // namespace

static int TestOneInput(const uint8_t* bytes, size_t size)
{
    static Atlas* const atlas = Atlas_Create(kAtlas, sizeof kAtlas - 1, "", nullptr);
    SkeletonJson* json = SkeletonJson_Create(atlas);
    SkeletonData* data = SkeletonJson_ReadData(json, reinterpret_cast<const char*>(bytes), size);
    // A refusal must come with a message.
    if (!data && json->error.empty()) __builtin_trap();
    if (data) Pose(data);
    SkeletonData_Destroy(data);
    SkeletonJson_Destroy(json);
    return 0;
}

QS_FUZZ_TARGET(SkeletonJson, nullptr, TestOneInput);
