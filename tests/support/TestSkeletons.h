#pragma once
// Skeleton sprites made for tests from skeleton JSON and atlas texts, through
// the same record block the game data stores.
#include <cstdint>
#include <string>
#include <vector>

class CSkeletonSprite;

// A one-page atlas of 64 × 64 pixels with the regions "body" (32 × 32 at
// the top left) and "hand" (16 × 16 beside it).
extern const char kTestSkeletonAtlas[];

// The skeleton block of a sprite record: six words, the scrambled texts and
// the page image.
std::vector<uint8_t> TestSkeleton_Block(const std::string& json, const std::string& atlas, const std::vector<uint8_t>& page = {},
                                        int32_t pageWidth = 64, int32_t pageHeight = 64);
// A new skeleton sprite read from the texts (it may be invalid), with the page image when given.
CSkeletonSprite* TestSkeleton_Make(const std::string& json, const std::string& atlas = kTestSkeletonAtlas,
                                   const std::vector<uint8_t>& page = {});
// An encoded 64 × 64 page image, white and opaque.
std::vector<uint8_t> TestSkeleton_WhitePage();
