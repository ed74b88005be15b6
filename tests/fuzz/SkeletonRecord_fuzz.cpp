// Fuzzes the skeleton payload of sprite records: scrambled JSON and atlas
// texts, restored and read into a skeleton sprite. A sprite that loads is
// posed across frames and asked for its bounds and collisions, which must
// answer without a fault.
//
// Input: a mode byte, then the JSON text, a zero byte and the atlas text.
// An even mode scrambles the texts first, as the game data stores them; an
// odd one hands the bytes over as they are.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Base/Console.h"
#include "FuzzEntry.h"

namespace {
void Exercise(CSkeletonInstance& instance)
{
    for (int32_t frame : {0, 3, 29, 0, -5, 1000}) {
        const SkeletonPose pose{frame, 50, 60, frame < 0 ? -1.0f : 1.5f, 1, frame * 7.0f, nullptr};
        SkeletonRect box;
        instance.GetBoundingBox(pose, &box);
        instance.CollidePoint(pose, 50, 60);
        instance.CollideLine(pose, 0, 0, 100, 100);
        instance.CollideRectangle(pose, 40, 50, 60, 70);
        instance.CollideEllipse(pose, {45, 55, 46, 70});
        const uint8_t mask[4] = {1, 0, 0, 1};
        const SkeletonSpriteMask sprite{2, 2, 1, 1, mask};
        instance.CollideSprite(pose, &sprite, {40, 50, 60, 70}, {0, 50, 60, 1, 1, 0, nullptr});
    }
    float extent[4];
    instance.GetMinMax(extent);
    std::string name;
    std::vector<float> points;
    for (int32_t i = 0, n = instance.GetNumBounds(); i < n && i < 8; ++i)
        if (!instance.GetBounds(i, &name, &points)) __builtin_trap();
}
} // namespace

static int TestOneInput(const uint8_t* bytes, size_t size)
{
    // The load logs each text's outcome; thousands of runs need not show it.
    static const bool quiet = [] {
        Console_SetStdoutSuppressed(true);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const bool scramble = bytes[0] % 2 == 0;
    const char* text = reinterpret_cast<const char*>(bytes + 1);
    const size_t length = size - 1;
    const void* zero = std::memchr(text, 0, length);
    const size_t jsonLength = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
    std::string json(text, jsonLength);
    std::string atlas = zero ? std::string(text + jsonLength + 1, length - jsonLength - 1) : std::string();
    if (scramble) {
        Skeleton_Descramble(json.data(), json.size());
        Skeleton_Descramble(atlas.data(), atlas.size());
    }
    const uint32_t words[6] = {0, static_cast<uint32_t>(json.size()), static_cast<uint32_t>(atlas.size()), 64, 64, 0};
    std::vector<uint8_t> block(sizeof words);
    std::memcpy(block.data(), words, sizeof words);
    block.insert(block.end(), json.begin(), json.end());
    block.insert(block.end(), atlas.begin(), atlas.end());

    CSkeletonSprite sprite;
    if (sprite.CreateFromData(block.data()) != sprite.IsValid()) __builtin_trap();
    if (sprite.IsValid()) {
        CSkeletonInstance instance(&sprite);
        Exercise(instance);
        std::unique_ptr<CSkeletonInstance> copy(CSkeletonInstance::CopyFrom(&instance));
        Exercise(*copy);
    }
    Bone_SetYDown(false);
    return 0;
}

QS_FUZZ_TARGET(SkeletonRecord, nullptr, TestOneInput);
