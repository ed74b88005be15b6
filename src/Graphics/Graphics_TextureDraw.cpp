/*
 * Turns an image and its placement into corner points, texture coordinates and vertex colours, and
 * writes them into space reserved from the vertex builder. A drawer first resolves its image to a
 * live texture and returns false if there is none; after that, a failed reservation just draws
 * nothing or stops early, and the result is still true. Most drawers run colours, then Rotation
 * and PlaceBox, then WriteQuad; the tiled drawers and GR_TPE_DrawPart lay out their own vertices.
 * Points, colours and quad vertices share one corner order: top-left, top-right, bottom-right,
 * bottom-left. Depth is not a parameter but comes from the global DrawDepth at the moment of
 * writing.
 */
#include "Graphics/Graphics_TextureDraw.h"

#include <cmath>

#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturePages.h"
#include "Graphics/TexturesM.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_GPU.h"

bool GR_CornerIdEnabled = false;
namespace {
bool Flat() { return false; }
// Never null: it starts as Flat and the setter swaps a null for Flat, so GR_ActiveCameraIs3D can
// call it without a check.
bool (*s_activeCameraIs3D)() = Flat;
}  // namespace

void GR_SetActiveCameraIs3DHook(bool (*is3D)()) { s_activeCameraIs3D = is3D ? is3D : Flat; }
bool GR_ActiveCameraIs3D() { return s_activeCameraIs3D(); }

namespace {

// Six four-byte fields, 24 bytes in all. That size is written out as the literal 24 in each vertex
// builder call below, so a changed field means changing those calls too.
struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

struct Point {
    float x, y;
};

// Corner numbers 0..3 in red bit 0 and blue bit 16.
uint32_t WithCornerId(uint32_t colour, int id)
{
    // Both bits are cleared first so that the number replaces the colour's own low bits instead of
    // mixing with them. White 0xFFFFFFFF with id 2 becomes 0xFFFEFFFE and then 0xFFFFFFFE.
    colour &= ~0x10001u;
    if (id & 1) colour |= 1u;
    if (id & 2) colour |= 0x10000u;
    return colour;
}

// Colours of the corners top-left, top-right, bottom-right, bottom-left.
void CornerColours(uint32_t colour, bool ids, uint32_t out[4])
{
    // Numbers are written only if the caller asks for them and the global switch is on; otherwise
    // the four corners get the same word.
    for (int i = 0; i < 4; ++i) out[i] = (ids && GR_CornerIdEnabled) ? WithCornerId(colour, i) : colour;
}

// The corner (dx, dy) from the anchor, turned by the angle when at or above the threshold.
struct Rotation {
    // When off, Place only adds the offset, so an unturned quad keeps its exact coordinates with
    // no rounding from sine and cosine. A NaN angle fails the threshold comparison and counts as
    // unturned.
    bool on;
    float s, c;
    Rotation(float angle, float threshold) : on(std::fabs(angle) >= threshold), s(0), c(1)
    {
        if (on) {
            s = static_cast<float>(std::sin(static_cast<double>(angle)));
            c = static_cast<float>(std::cos(static_cast<double>(angle)));
        }
    }
    Point Place(float x, float y, float dx, float dy) const
    {
        if (!on) return {x + dx, y + dy};
        // Screen y grows downwards, hence the minus on dx * s. At a quarter turn (s = 1, c = 0)
        // the offset (10, 0) lands at (x, y - 10): the right side swings up, which is
        // counter-clockwise.
        return {x + dx * c + dy * s, y - dx * s + dy * c};
    }
};

// Existence is checked before the preload, so an unknown index never reaches GR_Texture_Preload.
// Callers need to test only for null.
const STexture* LiveTexture(int index)
{
    return GR_Texture_Exists(index) ? GR_Texture_Preload(index) : nullptr;
}

// TL, TR, BR, BL: one quad of the batcher.
bool WriteQuad(D3DTexture* texture, const Point p[4], float uL, float vT, float uR, float vB, const uint32_t c[4])
{
    // The AND of the four words is all ones only when each corner is opaque white. One cleared
    // corner-number bit is enough to make this false.
    const bool white = (c[0] & c[1] & c[2] & c[3]) == 0xFFFFFFFFu;
    auto* v = static_cast<Vertex*>(GR_VertexBuilder_AllocQuads(texture, 24, 1, white));
    // Callers drop this result and still report true, because their return value speaks of the
    // image and not of the batch.
    if (!v) return false;
    const float z = DrawDepth;
    v[0] = {uL, vT, c[0], p[0].x, p[0].y, z};
    v[1] = {uR, vT, c[1], p[1].x, p[1].y, z};
    v[2] = {uR, vB, c[2], p[2].x, p[2].y, z};
    v[3] = {uL, vB, c[3], p[3].x, p[3].y, z};
    return true;
}

// A box (left, top)-(right, bottom) around the anchor, turned by the rotation.
void PlaceBox(const Rotation& r, float x, float y, float left, float top, float right, float bottom, Point p[4])
{
    p[0] = r.Place(x, y, left, top);
    p[1] = r.Place(x, y, right, top);
    p[2] = r.Place(x, y, right, bottom);
    p[3] = r.Place(x, y, left, bottom);
}

uint32_t TruncatedAlphaColour(uint32_t colour, float alpha) { return GR_ColourAlpha(colour, alpha); }

// Rounds to the nearest step where a cast would cut: alpha 0.5 gives 127.5 and so 128. The low 24
// bits of the colour are kept and its old top byte is replaced.
uint32_t RoundedAlphaColour(uint32_t colour, float alpha)
{
    float a = alpha * 255.0f;
    a = a < 0.0f ? 0.0f : a > 255.0f ? 255.0f : a;
    // NaN passes through the clamp above because both of its comparisons are false; it is the one
    // value unequal to itself, and it becomes fully transparent here.
    if (a != a) a = 0.0f;
    return (colour & 0xFFFFFFu) | static_cast<uint32_t>(std::lround(a)) << 24;
}

// The part of an entry left after its trimmed margins: the trimming of the
// part and general drawers.
struct Trimmed {
    // left and top count from the crop's corner, not the full image's. width and height are still
    // unscaled, while x and y are the anchor after it has moved past the trimmed margin.
    float left, top, width, height, x, y;
};

// The requested part is in full-image coordinates, but only the crop at (xOffset, yOffset) is
// stored. With xOffset 4, cropWidth 5, scale 2 and no angle, a part with left 0 and width 10 loses
// 4 units of margin, moves x by 8, starts at crop column 0 and is then cut from width 6 to 5.
bool TrimPart(const STexturePageEntry& e, float left, float top, float width, float height, float x, float y,
              float xScale, float yScale, float s, float c, Trimmed* out)
{
    float leftOut, topOut;
    if (e.xOffset > left) {
        const float m = e.xOffset - left;
        width -= m;
        // The anchor shift is cut towards zero, so trimming moves the image by whole units only.
        x += std::trunc(m * c * xScale);
        y -= std::trunc(m * s * yScale);
        leftOut = 0;
    } else {
        leftOut = left - e.xOffset;
    }
    if (e.yOffset > top) {
        const float n = e.yOffset - top;
        height -= n;
        x += std::trunc(n * s * xScale);
        y += std::trunc(n * c * yScale);
        topOut = 0;
    } else {
        topOut = top - e.yOffset;
    }
    // A part that starts beyond the crop gets a negative size here: leftOut 12 in a crop 10 wide
    // gives -2, which the final test turns into nothing to draw.
    if (leftOut + width > e.cropWidth) width = e.cropWidth - leftOut;
    if (topOut + height > e.cropHeight) height = e.cropHeight - topOut;
    *out = {leftOut, topOut, width, height, x, y};
    // Callers answer a false with true of their own: the image exists, it merely has no pixels in
    // that part.
    return width > 0 && height > 0;
}

}  // namespace

// Colours go to the vertices as given, with no alpha applied and no corner numbers added, and the
// corners are not rotated.
bool GR_D3D_DrawTexturedQuad(D3DTexture* texture, const float corners[8], float uL, float vT, float uR, float vB,
                             const uint32_t colours[4])
{
    const Point p[4] = {{corners[0], corners[1]}, {corners[2], corners[3]}, {corners[4], corners[5]},
                        {corners[6], corners[7]}};
    WriteQuad(texture, p, uL, vT, uR, vB, colours);
    return true;
}

// Draws the whole entry around an origin given in full-image coordinates. Rotation turns about (x,
// y), the point where the origin lands.
bool GR_TPE_DrawExt(const STexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                    float yScale, float angle, uint32_t colour, float alpha)
{
    const STexture* t = entry ? LiveTexture(entry->texture) : nullptr;
    if (!t) return false;
    uint32_t colours[4];
    CornerColours(GR_ColourAlpha(colour, alpha), true, colours);
    // An empty crop is drawn one pixel wide (the entries are read-only here).
    const float cropWidth = entry->cropWidth ? entry->cropWidth : 1, cropHeight = entry->cropHeight ? entry->cropHeight : 1;
    // The trimmed margin is taken off the origin so the crop sits where it would in the full
    // image. Origin 16, offset 4 and scale 2 give left -24; a crop 10 wide then ends at -4.
    const float left = -((xOrigin - entry->xOffset) * xScale), top = -((yOrigin - entry->yOffset) * yScale);
    const float right = cropWidth * xScale + left, bottom = cropHeight * yScale + top;
    Point p[4];
    PlaceBox(Rotation(angle, 0.001f), x, y, left, top, right, bottom, p);
    // The box was sized by the crop, but the texture rectangle uses the entry's size on the page.
    // When the two differ, the stored pixels are stretched to the crop size.
    WriteQuad(t->texture, p, entry->x * t->texelWidth, entry->y * t->texelHeight,
              (entry->x + entry->width) * t->texelWidth, (entry->y + entry->height) * t->texelHeight, colours);
    return true;
}

bool GR_TPE_Draw(const STexturePageEntry* entry, float x, float y)
{
    // The zero angle is under the rotation threshold, and a null entry is turned away by
    // GR_TPE_DrawExt.
    return GR_TPE_DrawExt(entry, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, GR_Draw_GetAlpha());
}

bool GR_TPE_DrawPart(const STexturePageEntry* entry, float left, float top, float width, float height, float x,
                     float y, float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    const STexture* t = entry ? LiveTexture(entry->texture) : nullptr;
    if (!t) return false;
    uint32_t colours[4];
    CornerColours(GR_ColourAlpha(colour, alpha), true, colours);
    // Taken from the raw angle, without Rotation's threshold, because TrimPart needs them to move
    // the anchor along the turned axes.
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    Trimmed part;
    if (!TrimPart(*entry, left, top, width, height, x, y, xScale, yScale, s, c, &part)) return true;
    // An empty crop has no source/crop ratio: the part maps one to one.
    const float rx = entry->cropWidth ? static_cast<float>(entry->width) / entry->cropWidth : 1.0f;
    const float ry = entry->cropHeight ? static_cast<float>(entry->height) / entry->cropHeight : 1.0f;
    Point p[4];
    // The box starts at (0, 0) because TrimPart has already moved the anchor to the top-left
    // corner of what remains.
    PlaceBox(Rotation(angle, 0.001f), part.x, part.y, 0, 0, part.width * xScale, part.height * yScale, p);
    // rx and ry turn crop units into page units. If a crop 100 wide is stored 50 wide, rx is 0.5
    // and a part starting at 20 is read from page column 10.
    const float uL = (entry->x + rx * part.left) * t->texelWidth;
    const float uR = (entry->x + rx * part.left + rx * part.width) * t->texelWidth;
    const float vT = (entry->y + ry * part.top) * t->texelHeight;
    const float vB = (entry->y + ry * part.top + ry * part.height) * t->texelHeight;
    auto* v = static_cast<Vertex*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, t->texture, 24, 6));
    if (!v) return true;
    const float z = DrawDepth;
    const Vertex tl = {uL, vT, colours[0], p[0].x, p[0].y, z}, tr = {uR, vT, colours[1], p[1].x, p[1].y, z},
                 br = {uR, vB, colours[2], p[2].x, p[2].y, z}, bl = {uL, vB, colours[3], p[3].x, p[3].y, z};
    // Two triangles share the diagonal from top-right to bottom-left, so those two corners are
    // written twice and must stay identical in both.
    v[0] = tl; v[1] = tr; v[2] = bl; v[3] = tr; v[4] = br; v[5] = bl;
    return true;
}

// Like GR_TPE_DrawPart, but each corner has its own colour, alpha is rounded, and the rotation
// threshold is ten times lower: an angle of 0.0005 turns the image here and not there.
bool GR_TPE_DrawGeneral(const STexturePageEntry* entry, float left, float top, float width, float height, float x,
                        float y, float xScale, float yScale, float angle, uint32_t colourTL, uint32_t colourTR,
                        uint32_t colourBR, uint32_t colourBL, float alpha)
{
    const STexture* t = entry ? LiveTexture(entry->texture) : nullptr;
    if (!t) return false;
    const uint32_t given[4] = {colourTL, colourTR, colourBR, colourBL};
    uint32_t colours[4];
    for (int i = 0; i < 4; ++i) {
        colours[i] = RoundedAlphaColour(given[i], alpha);
        if (GR_CornerIdEnabled) colours[i] = WithCornerId(colours[i], i);
    }
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    Trimmed part;
    if (!TrimPart(*entry, left, top, width, height, x, y, xScale, yScale, s, c, &part)) return true;
    Point p[4];
    PlaceBox(Rotation(angle, 0.0001f), part.x, part.y, 0, 0, part.width * xScale, part.height * yScale, p);
    WriteQuad(t->texture, p, (entry->x + part.left) * t->texelWidth, (entry->y + part.top) * t->texelHeight,
              (entry->x + part.left + part.width) * t->texelWidth, (entry->y + part.top + part.height) * t->texelHeight,
              colours);
    return true;
}

// Stretches the entry's page rectangle over four free points, in the order top-left, top-right,
// bottom-right, bottom-left. The crop offsets play no part, so the points bound the stored pixels
// and not the full image.
bool GR_TPE_DrawPos(const STexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                    float x4, float y4, uint32_t colour, float alpha)
{
    const STexture* t = entry ? LiveTexture(entry->texture) : nullptr;
    if (!t) return false;
    uint32_t colours[4];
    CornerColours(GR_ColourAlpha(colour, alpha), true, colours);
    const Point p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    WriteQuad(t->texture, p, entry->x * t->texelWidth, entry->y * t->texelHeight,
              (entry->x + entry->width) * t->texelWidth, (entry->y + entry->height) * t->texelHeight, colours);
    return true;
}

// Covers the view with copies of the entry in the directions that repeat. A direction that does
// not repeat keeps a single row or column at the anchor.
bool GR_TPE_DrawTiled(const STexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                      float yScale, bool hRepeat, bool vRepeat, uint32_t colour, float alpha)
{
    if (!entry || xScale < 0.0001f || yScale < 0.0001f) return false;
    const STexture* t = LiveTexture(entry->texture);
    if (!t) return false;
    if (GR_ActiveCameraIs3D() || (!hRepeat && !vRepeat))
        return GR_TPE_DrawExt(entry, xOrigin, yOrigin, x, y, xScale, yScale, 0, colour, alpha);
    // The step between tiles is the full image size, so trimmed margins stay as gaps between the
    // drawn crops.
    const float W = entry->fullWidth * xScale, H = entry->fullHeight * yScale;
    // The negated comparisons also catch NaN, which would otherwise reach the divisions and the
    // casts to int below.
    if (!(W > 0.0f) || !(H > 0.0f)) return true;  // an empty image tiles nothing
    const float L = static_cast<float>(GR_ViewBounds.left), T = static_cast<float>(GR_ViewBounds.top);
    const float R = static_cast<float>(GR_ViewBounds.right), B = static_cast<float>(GR_ViewBounds.bottom);
    const float xa = x - xOrigin * xScale, ya = y - yOrigin * yScale;
    float totalWidth = W, x0 = xa, totalHeight = H, y0 = ya;
    if (hRepeat) {
        // The added two tiles make up for a start that may lie almost two steps before the view.
        // For a view from 0 to 320 and W = 100 this gives 6.19 tiles, so six columns.
        totalWidth = (((R - L) + W - 1) / W + 2) * W;
        // fmod keeps the sign of its first operand, so one more step back is needed to start at or
        // before the view's edge. With W = 100 and L = 0, xa = 30 starts at -70 and xa = -30 at
        // -130.
        x0 = std::fmod(xa - L, W) + L - W;
    }
    if (vRepeat) {
        totalHeight = (((B - T) + H - 1) / H + 2) * H;
        y0 = std::fmod(ya - T, H) + T - H;
    }
    const uint32_t base = GR_ColourAlpha(colour, alpha);
    // Corners numbered bottom-left 0, top-left 1, top-right 2, bottom-right 3.
    uint32_t cBL = base, cTL = base, cTR = base, cBR = base;
    if (GR_CornerIdEnabled) {
        cBL = WithCornerId(base, 0);
        cTL = WithCornerId(base, 1);
        cTR = WithCornerId(base, 2);
        cBR = WithCornerId(base, 3);
    }
    const int columns = static_cast<int>(totalWidth / W), rows = static_cast<int>(totalHeight / H);
    if (columns <= 0 || rows <= 0) return true;
    const float uL = entry->x * t->texelWidth, vT = entry->y * t->texelHeight;
    const float uR = (entry->x + entry->width) * t->texelWidth, vB = (entry->y + entry->height) * t->texelHeight;
    const float w = entry->cropWidth * xScale, h = entry->cropHeight * yScale;
    // Each quad has the crop's size and is shifted by the trimmed margin inside its tile. A
    // 32-wide image with a crop of 20 at offset 6 draws 20 units from 6 on and leaves 12 until the
    // next crop.
    const float ox = x0 + entry->xOffset * xScale, oy = y0 + entry->yOffset * yScale;
    const float z = DrawDepth;
    // Reserved in pieces that fit the batcher, so a long row never overruns its space.
    const int maxTiles = GR_VertexBuilder_GetMaxVerts() / 6;
    int tile = 0;
    const int total = rows * columns;
    while (tile < total) {
        // The last piece takes what remains: 1000 tiles with room for 400 are reserved as 400, 400
        // and 200.
        const int count = total - tile < maxTiles ? total - tile : maxTiles;
        auto* v = static_cast<Vertex*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, t->texture, 24, count * 6));
        if (!v) return true;
        for (int i = 0; i < count; ++i, ++tile) {
            // The position comes from the running tile number, so a piece may end in the middle of
            // a row. With 7 columns, tile 9 is row 1, column 2.
            const int row = tile / columns, column = tile % columns;
            const float left = ox + column * W, top = oy + row * H;
            const Vertex bl = {uL, vB, cBL, left, top + h, z}, tl = {uL, vT, cTL, left, top, z},
                         tr = {uR, vT, cTR, left + w, top, z}, br = {uR, vB, cBR, left + w, top + h, z};
            Vertex* q = v + i * 6;
            q[0] = bl; q[1] = tl; q[2] = tr; q[3] = tr; q[4] = br; q[5] = bl;
        }
    }
    return true;
}

// A shortcut past the batch, taken only when a direct copy gives the same result as a draw; on
// false the caller still has to draw the texture.
bool GR_Texture_CopyToBackBuffer(int index)
{
    D3DTexture* back = GR_D3D_GetBackBufferTarget();
    D3DTexture* source = GR_Texture_GetD3D(index);
    // A copy ignores the colour write mask and fills one target, so a masked channel or a
    // different first target rules it out. The loop below does the same for the further targets.
    if (!back || !source || GR_D3D_GetRenderTarget(0) != back || StateManagerM::GetColourWriteMask() != 15) return false;
    for (int i = 1; i < 4; ++i)
        if (GR_D3D_GetRenderTarget(i)) return false;
    HGPU_Texture* from = GR_D3D_GetTextureView(source);
    HGPU_Texture* to = GR_D3D_GetTargetView(back);
    // A multisampled back buffer cannot take a plain copy.
    if (!from || !to || back->gpu->multisample) return false;
    if (HGPU_TextureWidth(from) != HGPU_TextureWidth(to) || HGPU_TextureHeight(from) != HGPU_TextureHeight(to))
        return false;
    HGPU_ResolveTexture(to, from);
    return true;
}

// The counterpart of GR_TPE_DrawExt for a whole texture: there is no crop, so the origin is used
// as it is.
bool GR_Texture_DrawExt(int index, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                        float angle, uint32_t colour, float alpha)
{
    if (!GR_Texture_Exists(index)) return false;
    STexture* t = GR_Texture_Preload(index);
    // An empty texture is given a size of 8 by 8 with matching texel steps, so 8 * 0.125 still
    // spans the full 0..1 range. This is written into the texture's record, which is why the
    // pointer is not const here.
    if (t->width == 0 || t->height == 0) {
        t->width = t->height = 8;
        t->texelWidth = t->texelHeight = 0.125f;
    }
    uint32_t colours[4];
    // The false keeps corner numbers out of this drawer even when they are switched on.
    CornerColours(TruncatedAlphaColour(colour, alpha), false, colours);
    const float left = -(xOrigin * xScale), top = -(yOrigin * yScale);
    const float right = t->width * xScale + left, bottom = t->height * yScale + top;
    Point p[4];
    PlaceBox(Rotation(angle, 0.001f), x, y, left, top, right, bottom, p);
    WriteQuad(t->texture, p, 0, 0, t->width * t->texelWidth, t->height * t->texelHeight, colours);
    return true;
}

// Draws unscaled and unturned in white with the current draw alpha, so the corners are written out
// directly without a Rotation.
bool GR_Texture_Draw(int index, float x, float y)
{
    const STexture* t = LiveTexture(index);
    if (!t) return false;
    uint32_t colours[4];
    CornerColours(TruncatedAlphaColour(0xFFFFFF, GR_Draw_GetAlpha()), true, colours);
    const Point p[4] = {{x, y}, {x + t->width, y}, {x + t->width, y + t->height}, {x, y + t->height}};
    WriteQuad(t->texture, p, 0, 0, t->width * t->texelWidth, t->height * t->texelHeight, colours);
    return true;
}

bool GR_Texture_DrawPart(int index, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha)
{
    return GR_Texture_DrawGeneral(index, left, top, width, height, x, y, xScale, yScale, angle, colour, colour, colour,
                                  colour, alpha);
}

bool GR_Texture_DrawGeneral(int index, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, uint32_t colourTL, uint32_t colourTR,
                            uint32_t colourBR, uint32_t colourBL, float alpha)
{
    const STexture* t = LiveTexture(index);
    if (!t) return false;
    const uint32_t colours[4] = {TruncatedAlphaColour(colourTL, alpha), TruncatedAlphaColour(colourTR, alpha),
                                 TruncatedAlphaColour(colourBR, alpha), TruncatedAlphaColour(colourBL, alpha)};
    Point p[4];
    // The box starts at the anchor, so the part turns about its own top-left corner. Unlike the
    // entry drawers nothing is trimmed: a part reaching past the texture gets coordinates above 1.
    PlaceBox(Rotation(angle, 0.0001f), x, y, 0, 0, width * xScale, height * yScale, p);
    WriteQuad(t->texture, p, left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
              (top + height) * t->texelHeight, colours);
    return true;
}

// Tiles a given region, not the view. Tiles are drawn whole, so those on the border may reach
// outside the region.
bool GR_Texture_DrawTiled(int index, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                          bool hRepeat, bool vRepeat, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, uint32_t colour, float alpha)
{
    const STexture* t = LiveTexture(index);
    if (!t) return false;
    const float fw = t->width * xScale, fh = t->height * yScale;
    // Steps beyond the int range would loop forever or overflow: no tiles.
    if (!(fw >= 1.0f && fw < 1e9f) || !(fh >= 1.0f && fh < 1e9f)) return false;
    // Steps are whole units while the quads keep their exact size: a tile 10.5 wide steps by 10.
    // The range check above guarantees a step of at least 1, so the loops advance.
    const int w = static_cast<int>(fw), h = static_cast<int>(fh);
    const uint32_t c = RoundedAlphaColour(colour, alpha);
    const float left = -(xOrigin * xScale), right = t->width * xScale + left;
    const float top = -(yOrigin * yScale), bottom = t->height * yScale + top;
    const float uR = t->width * t->texelWidth, vB = t->height * t->texelHeight;
    // Finds the first tile position of one axis. Anchor 25 with step 10 leaves 5, then goes back
    // to -5; for a region starting at 37 it walks on to 35, the tile that spans the start. Without
    // repeat the rounded anchor is used as it is.
    auto start = [](float anchor, bool repeat, int step, float regionStart) {
        long long v = std::llround(anchor);
        if (repeat) {
            v %= step;
            if (v > 0) v -= step;
            while (regionStart > static_cast<float>(v + step)) v += step;
        }
        return v;
    };
    // The end test also holds for a single tile: one anchored at or past the region's far edge is
    // not drawn at all. Positions are long long so that adding a step cannot overflow near the int
    // limit.
    for (long long X = start(x, hRepeat, w, regionLeft); regionLeft + regionWidth > static_cast<float>(X); X += w) {
        for (long long Y = start(y, vRepeat, h, regionTop); regionTop + regionHeight > static_cast<float>(Y); Y += h) {
            // Each tile is its own fan of four vertices, reserved separately; a failed reservation
            // ends the drawing and keeps the tiles already written.
            auto* v = static_cast<Vertex*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLEFAN, t->texture, 24, 4));
            if (!v) return true;
            const float fx = static_cast<float>(X), fy = static_cast<float>(Y), z = DrawDepth;
            v[0] = {0, 0, c, fx + left, fy + top, z};
            v[1] = {uR, 0, c, fx + right, fy + top, z};
            v[2] = {uR, vB, c, fx + right, fy + bottom, z};
            v[3] = {0, vB, c, fx + left, fy + bottom, z};
            if (!vRepeat) break;
        }
        if (!hRepeat) break;
    }
    return true;
}
