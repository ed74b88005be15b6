#include "support/TestSkeletons.h"

#include <cstring>

#include "Animation/SkeletonAnimation_Class.h"

const char kTestSkeletonAtlas[] = "page.png\nsize: 64, 64\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                                  "body\n rotate: false\n xy: 0, 0\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n"
                                  "hand\n rotate: false\n xy: 32, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n";

std::vector<uint8_t> TestSkeleton_Block(const std::string& json, const std::string& atlas, const std::vector<uint8_t>& page,
                                        int32_t pageWidth, int32_t pageHeight)
{
    const uint32_t words[6] = {0,
                               static_cast<uint32_t>(json.size()),
                               static_cast<uint32_t>(atlas.size()),
                               static_cast<uint32_t>(pageWidth),
                               static_cast<uint32_t>(pageHeight),
                               static_cast<uint32_t>(page.size())};
    std::vector<uint8_t> block(sizeof words);
    std::memcpy(block.data(), words, sizeof words);
    std::string texts = json + atlas;
    Skeleton_Descramble(texts.data(), json.size());
    Skeleton_Descramble(texts.data() + json.size(), atlas.size());
    block.insert(block.end(), texts.begin(), texts.end());
    block.insert(block.end(), page.begin(), page.end());
    return block;
}

CSkeletonSprite* TestSkeleton_Make(const std::string& json, const std::string& atlas)
{
    const std::vector<uint8_t> block = TestSkeleton_Block(json, atlas);
    auto* sprite = new CSkeletonSprite();
    sprite->CreateFromData(block.data());
    return sprite;
}
