/*
 * Encodes skeleton texts and a page image into a record block, then has a new sprite read that
 * block, so tests go through the reading code and not around it.
 */
#include "support/TestSkeletons.h"

#include "Animation/SkeletonAnimation_Class.h"
#include "gamedata/FormWriter.h"
#include "support/ImageFixtures.h"

const char kTestSkeletonAtlas[] = "page.png\nsize: 64, 64\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                                  "body\n rotate: false\n xy: 0, 0\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n"
                                  "hand\n rotate: false\n xy: 32, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n";

std::vector<uint8_t> TestSkeleton_Block(const std::string& json, const std::string& atlas, const std::vector<uint8_t>& page,
                                        int32_t pageWidth, int32_t pageHeight)
{
    return gamedata::EncodeSkeleton(gamedata::SkeletonSpriteData{json, atlas, page, pageWidth, pageHeight});
}

CSkeletonSprite* TestSkeleton_Make(const std::string& json, const std::string& atlas, const std::vector<uint8_t>& page)
{
    // The page size is left at the default 64 by 64, so a page given here should have that size,
    // as TestSkeleton_WhitePage's has.
    const std::vector<uint8_t> block = TestSkeleton_Block(json, atlas, page);
    auto* sprite = new CSkeletonSprite();
    sprite->CreateFromData(block.data());
    return sprite;
}

std::vector<uint8_t> TestSkeleton_WhitePage()
{
    // Four bytes a pixel, all 255, make every pixel opaque white.
    return ImageFixtures::EncodeRgbaPng(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255));
}
