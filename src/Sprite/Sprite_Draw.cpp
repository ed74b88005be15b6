// Drawing a sprite frame: frame choice, culling against the view, and the
// hand-over to the vector drawer or to the textured-quad routines (page
// entries when the sprite has them, else the frame's game texture).
#include <cmath>

#include "Code/Code_Profiler.h"
#include "Base/Console.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_TextureDraw.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Skeleton.h"

namespace {
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
}  // namespace

void CSprite::LogDrawFailure() const
{
    LogConsole->Output("Error attempting to draw sprite %s\n", name ? name : "<undefined>");
}

// Tests the square around a circle of radius r at (cx, cy) against the cull rectangle; touching
// counts as visible. With minX 0 and cx -20, a radius of 16 fails since the edge is 20 away, while
// 20 passes.
bool CSprite::CheckDrawable(float cx, float cy, float r)
{
    GR_UpdateCullRect();
    const CullRectangle& c = GR_CullRect;
    if (r >= static_cast<float>(c.minY) - cy && r >= cy - static_cast<float>(c.maxY) &&
        r >= static_cast<float>(c.minX) - cx && r >= cx - static_cast<float>(c.maxX))
        return true;
    // A camera that is not 2D sees more than the rectangle says.
    return LayerMode && GR_ActiveCameraIs3D();
}

// The plain case: no scale, rotation, tint or fade. The order of the tests matters: skeletons
// leave before the culling test, vectors after it, and what remains is drawn from its page entry
// or game texture.
void CSprite::Draw(int32_t frame, float x, float y)
{
    const ProfilerSection section(SECTION_SPRITE_DRAW_SIMPLE);
    if (frameCount < 1) return;
    // Skeletons are not culled: their extent is the pose's.
    if (kind == SPRITE_KIND_SKELETON) return SkeletonSprite_Draw(skeleton, frame, x, y, 1, 1, 0, 0xFFFFFFFFu, 1);
    if (!NoSpriteCulling && !CheckDrawable(x, y, static_cast<float>(extent))) return;
    if (kind == SPRITE_KIND_VECTOR) return DrawVector(frame, float(xorigin), float(yorigin), x, y, 1, 1, 0, 0xFFFFFFFFu, 1);
    // These two routines take no origin, so it is subtracted here; DrawExt hands it on instead,
    // because scale and rotation turn about it.
    const STexturePageEntry* entry = GetPageEntry(frame);
    const bool drawn = entry ? GR_TPE_Draw(entry, x - xorigin, y - yorigin)
                             : GR_Texture_Draw(GetFrameTexture(frame), x - xorigin, y - yorigin);
    if (!drawn) LogDrawFailure();
}

void CSprite::DrawExt(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                      float alpha)
{
    const ProfilerSection section(SECTION_SPRITE_DRAW);
    if (frameCount < 1) return;
    if (kind == SPRITE_KIND_SKELETON) return SkeletonSprite_Draw(skeleton, frame, x, y, xscale, yscale, angle, colour, alpha);
    if (!NoSpriteCulling && !Legacy3DMode) {
        // The circle about the origin holds for every angle, so only the scale matters: extent 32
        // at scales -2 and 0.5 gives radii 64 and 16, and 64 is used. Magnitudes are taken because
        // a mirrored sprite has a negative scale.
        const float e = static_cast<float>(extent);
        if (!CheckDrawable(x, y, std::fmax(std::fabs(e * xscale), std::fabs(e * yscale)))) return;
    }
    if (kind == SPRITE_KIND_VECTOR)
        return DrawVector(frame, float(xorigin), float(yorigin), x, y, xscale, yscale, angle, colour, alpha);
    // Only the textured-quad routines get radians; the skeleton and vector drawers above are given
    // the angle in degrees.
    const float radians = angle * kDegreesToRadians;
    const STexturePageEntry* entry = GetPageEntry(frame);
    const bool drawn =
        entry ? GR_TPE_DrawExt(entry, xorigin, yorigin, x, y, xscale, yscale, radians, colour, alpha)
              : GR_Texture_DrawExt(GetFrameTexture(frame), xorigin, yorigin, x, y, xscale, yscale, radians, colour,
                                   alpha);
    if (!drawn) LogDrawFailure();
}

// Draws a rectangle of a bitmap frame with a colour for each corner. The sprite's origin plays no
// part: (x, y) is where the part's own top-left corner goes and the point it turns about.
void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colourTL, uint32_t colourTR, uint32_t colourBR,
                          uint32_t colourBL, float alpha)
{
    if (frameCount < 1 || kind != SPRITE_KIND_BITMAP) return;
    if (!NoSpriteCulling) {
        // The part spans w x xscale by h x yscale from (x, y), rotated: a negative
        // scale lays it out on the other side, and the reach is the larger magnitude.
        const float c = std::cos(angle * kDegreesToRadians), s = std::sin(angle * kDegreesToRadians);
        const float hw = w * xscale / 2, hh = h * yscale / 2;
        const float k = std::fmax(std::fabs(xscale), std::fabs(yscale));
        // Walks from the corner half the width and half the height along the turned axes, with y
        // pointing down. For a 40 x 20 part at (100, 100), scale 1 and angle 90, the halves 20 and
        // 10 give the centre (110, 80).
        const float cx = x + c * hw + s * hh, cy = y - s * hw + c * hh;
        // Half the diagonal times the larger scale reaches at least as far as the corners: 22.4
        // for that part.
        if (!CheckDrawable(cx, cy, std::sqrt(w * w + h * h) * k * 0.5f)) return;
    }
    const float radians = angle * kDegreesToRadians;
    const STexturePageEntry* entry = GetPageEntry(frame);
    const bool drawn = entry ? GR_TPE_DrawGeneral(entry, left, top, w, h, x, y, xscale, yscale, radians, colourTL,
                                                  colourTR, colourBR, colourBL, alpha)
                             : GR_Texture_DrawGeneral(GetFrameTexture(frame), left, top, w, h, x, y, xscale, yscale,
                                                      radians, colourTL, colourTR, colourBR, colourBL, alpha);
    if (!drawn) LogDrawFailure();
}

// Like DrawGeneral without rotation, with one colour and no culling test; the origin is again not
// applied.
void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha)
{
    if (frameCount < 1 || kind != SPRITE_KIND_BITMAP) return;
    const STexturePageEntry* entry = GetPageEntry(frame);
    const bool drawn =
        entry ? GR_TPE_DrawPart(entry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)
              : GR_Texture_DrawPart(GetFrameTexture(frame), left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    if (!drawn) LogDrawFailure();
}

// The frame is stretched over four corner points given by the caller, so origin, scale and angle
// do not come in. A frame without a page entry is skipped and nothing is logged.
void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    if (frameCount < 1 || kind != SPRITE_KIND_BITMAP) return;
    const STexturePageEntry* entry = GetPageEntry(frame);
    if (entry && !GR_TPE_DrawPos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) LogDrawFailure();
}

// Turns the wanted size into scales against the sprite's size: 96 wide from a 64-pixel sprite is
// 1.5. The size tests keep the divisions from hitting zero and rule out mirroring by a negative
// size. An origin of 0 puts the top-left corner at (x, y), whatever the sprite's own origin.
void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    if (frameCount < 1 || kind == SPRITE_KIND_SKELETON || w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    const float xscale = w / static_cast<float>(width), yscale = h / static_cast<float>(height);
    if (kind == SPRITE_KIND_VECTOR) return DrawVector(frame, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    const STexturePageEntry* entry = GetPageEntry(frame);
    const bool drawn = entry ? GR_TPE_DrawExt(entry, 0, 0, x, y, xscale, yscale, 0, colour, alpha)
                             : GR_Texture_DrawExt(GetFrameTexture(frame), 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (!drawn) LogDrawFailure();
}

// There is no culling test, since the copies may reach the view even when (x, y) lies far outside
// it.
void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool hRepeat, bool vRepeat,
                        float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                        float alpha)
{
    if (frameCount < 1 || kind == SPRITE_KIND_SKELETON) return;
    if (kind == SPRITE_KIND_VECTOR)
        return DrawVectorTiled(frame, x, y, xscale, yscale, hRepeat, vRepeat, regionLeft, regionTop, regionWidth,
                               regionHeight, colour, alpha);
    const STexturePageEntry* entry = GetPageEntry(frame);
    // The page-entry tiler covers the current view; the game-texture one takes the region.
    const bool drawn = entry ? GR_TPE_DrawTiled(entry, xorigin, yorigin, x, y, xscale, yscale, hRepeat, vRepeat,
                                                colour, alpha)
                             : GR_Texture_DrawTiled(GetFrameTexture(frame), xorigin, yorigin, x, y, xscale, yscale,
                                                    hRepeat, vRepeat, regionLeft, regionTop, regionWidth,
                                                    regionHeight, colour, alpha);
    if (!drawn) LogDrawFailure();
}
