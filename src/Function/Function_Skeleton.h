#pragma once
// The skeleton built-ins: animations, tracks, frames, skins and slot
// attachments of the calling instance's skeleton; attachments made from
// sprites, bone values, bounding polygons and the lists of a skeleton sprite.
#include <cstdint>

class CSkeletonInstance;

void InitSkeletonFunctions();
void InitSkeletonDataFunctions();

// Makes a region attachment named name from a sprite frame's texture-page
// entry; false, with a message, for a sprite without entries.
bool Skeleton_CreateAttachmentFromSprite(CSkeletonInstance* skeleton, const char* name, int32_t sprite, int32_t frame, float x, float y,
                                         float xscale, float yscale, float rotation);
