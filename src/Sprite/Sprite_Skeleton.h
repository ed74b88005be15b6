#pragma once
// Skeleton sprites on screen: the textures of their atlas pages, and the
// drawing of posed skeletons through the vertex batcher. Colours are
// 0x00BBGGRR, angles in degrees; a null animation or skin name means the
// first animation or the default skin.
#include <cstdint>
#include <string>

class CSkeletonInstance;
class CSkeletonSprite;
struct AtlasPage;
struct Skeleton;
struct SkeletonBounds;

// The atlas page hooks: a page's texture from the sprite record's page image
// while a sprite is built from one, else from the file at path (save area
// first, then the bundle); freed only with the skeleton sprite's own atlas.
void SkeletonPage_CreateTexture(AtlasPage* page, const std::string& path);
void SkeletonPage_DisposeTexture(AtlasPage* page);

// The skeleton of the instance being drawn, with that instance (passed to
// the pose step for its events), or null when no instance with a skeleton
// is being drawn. Null by default.
using SkeletonDrawInstanceHook = CSkeletonInstance* (*)(void** instance);
SkeletonDrawInstanceHook SkeletonSprite_SetDrawInstanceHook(SkeletonDrawInstanceHook hook);

// The sprite drawer's entry: the drawn instance's own skeleton when it has
// one (its pose advances and its Animation Update event runs), else a fresh
// skeleton of the sprite at the first animation.
void SkeletonSprite_Draw(const CSkeletonSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
// Poses the given skeleton (null: a temporary one of the sprite) with the
// animation and skin and draws it.
void SkeletonSprite_DrawSkeleton(const CSkeletonSprite* sprite, const char* animation, const char* skin, int32_t frame, float x, float y,
                                 float xscale, float yscale, float angle, uint32_t colour, float alpha, CSkeletonInstance* instance);
// A temporary skeleton posed time seconds into the animation.
void SkeletonSprite_DrawTime(const CSkeletonSprite* sprite, const char* animation, const char* skin, float time, float x, float y,
                             float xscale, float yscale, float angle, uint32_t colour, float alpha);
// A posed copy of source, showing its attachments made from sprites; source is not changed.
void SkeletonSprite_DrawInstance(const CSkeletonInstance* source, const char* animation, const char* skin, int32_t frame, float x,
                                 float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
// The bounding-box outlines of a temporary skeleton, in the draw colour.
void SkeletonSprite_DrawCollision(const CSkeletonSprite* sprite, const char* animation, int32_t frame, float x, float y, float xscale,
                                  float yscale, float angle);

// Every region and mesh a posed skeleton shows, in draw order, each in its
// slot's colour and blend mode.
void SkeletonSprite_RenderSkeleton(const Skeleton* skeleton, uint32_t colour, float alpha);
// The extent and every polygon of the bounds, as lines in the draw colour.
void SkeletonSprite_DrawBoundingBoxes(const SkeletonBounds* bounds);
