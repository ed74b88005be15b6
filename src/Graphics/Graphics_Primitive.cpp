/*
 * Turns shapes into vertices written straight into memory handed out by the vertex builder; where
 * it hands out null, those vertices are left out. Plain calls use DrawColour, whose top byte is
 * already DrawAlpha, while shapes with their own colours have that byte replaced by DrawAlpha
 * first. Round shapes read one shared sine and cosine table, built on first use. Custom primitives
 * take a second path: begin sets kind and texture, the vertex calls gather into g_Builder, and end
 * copies the usable vertices out in one request.
 */
#include "Graphics/Graphics_Primitive.h"

#include <cmath>
#include <utility>

#include "Base/ErrorReport.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"

uint32_t DrawColour = 0xFF000000u;
int32_t DrawAlpha = 255;
float DrawDepth = 0.0f;

namespace {

// 16 bytes, the stride Alloc16 asks for; a new field would break the match.
struct Vertex2D {
    float x, y, z;
    uint32_t colour;
};
// 24 bytes, the stride passed by Alloc24 and GR_Draw_PrimitiveEnd. Texture coordinates come first
// here and the position last, unlike Vertex2D.
struct Vertex2DTex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Shapes are offset by one pixel right and down where the algorithms say so.
constexpr float kOffset = 1.0f;
// Bounds the builder's array; AppendVertex checks it before each write.
constexpr int kMaxPrimitiveVertices = 1001;

// One turn in precision steps. 65 entries hold the largest precision, 64, plus a closing entry at
// the full angle, so loops may read index precision without wrapping.
struct CircleTable {
    int precision;
    float cosine[65];
    float sine[65];
};
CircleTable g_Circle;

// The table of precision 24 until start-up or a built-in sets another.
const CircleTable& Circle()
{
    // Static storage starts at zero, and GR_SetCirclePrecision stores at least 4, so 0 can only
    // mean that the table is not built yet.
    if (g_Circle.precision == 0) GR_InitCircleTable();
    return g_Circle;
}

// The primitive between begin and end. A non-null entry means that texture coordinates are
// relative to that entry's crop; a width or height of 0 means that they are kept as given.
struct PrimitiveBuilder {
    int kind;
    int texture;
    const STexturePageEntry* entry;
    float textureWidth, textureHeight;
    int count;
    Vertex2DTex vertices[kMaxPrimitiveVertices];
};
PrimitiveBuilder g_Builder;

Vertex2D* Alloc16(int kind, int n)
{
    // The result may be null, so callers test it before writing. Exactly n vertices are requested
    // and callers fill all of them.
    return static_cast<Vertex2D*>(GR_VertexBuilder_AllocVerts(kind, PrimitiveWhiteD3DTexture, 16, n));
}

Vertex2DTex* Alloc24(int kind, int n)
{
    return static_cast<Vertex2DTex*>(GR_VertexBuilder_AllocVerts(kind, PrimitiveWhiteD3DTexture, 24, n));
}

// V16 and V24 take DrawDepth at the moment of the call, so a later depth change does not move
// vertices already made.
Vertex2D V16(float x, float y, uint32_t colour) { return {x, y, DrawDepth, colour}; }
Vertex2DTex V24(float x, float y, uint32_t colour) { return {0, 0, colour, x, y, DrawDepth}; }

// Replaces the top byte instead of blending with it: an alpha given in the colour is lost.
// Applying it twice changes nothing.
uint32_t WithDrawAlpha(uint32_t colour) { return Colour_WithAlpha(colour, static_cast<uint32_t>(DrawAlpha)); }

// An integral edge is moved by 0.01 so that it is not rounded onto the pixel before it.
float NudgeIntegral(float v) { return v == std::trunc(std::floor(v)) ? v + 0.01f : v; }

// A fan of four corners, each half the width away from an end point, at right angles to the line.
// From (0,0) to (10,0) with width 4, the ends move to (1,1) and (11,1), px is 0 and py is 2,
// giving (1,3), (11,3), (11,-1) and (1,-1).
void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Without a direction there is no perpendicular, and the divisions below would be by 0.
    if (length == 0.0f) return;
    const float ax = x1 + kOffset, ay = y1 + kOffset, bx = x2 + kOffset, by = y2 + kOffset;
    const float h = width / 2;
    const float px = h * (by - ay) / length, py = h * (bx - ax) / length;
    Vertex2D* v = Alloc16(6, 4);
    if (!v) return;
    v[0] = V16(ax - px, ay + py, colour1);
    v[1] = V16(bx - px, by + py, colour2);
    v[2] = V16(bx + px, by - py, colour2);
    v[3] = V16(ax + px, ay - py, colour1);
}

void RoundRectCore(float left, float top, float right, float bottom, float rx, float ry, uint32_t centre,
                   uint32_t edge, bool outline)
{
    const float cx = ((left + kOffset) + (right + kOffset)) / 2, cy = ((top + kOffset) + (bottom + kOffset)) / 2;
    const float w = std::fabs(right - left), h = std::fabs(bottom - top);
    // rx and ry are full corner diameters, limited to the shape's size and then halved. With w 100
    // and rx 10, ax is 5 and the corner centres lie 45 from the middle; with rx at least w they
    // meet and the straight part vanishes.
    const float ax = std::fmin(w, rx) / 2, ay = std::fmin(h, ry) / 2;
    const float dx = w / 2 - ax, dy = h / 2 - ay;
    const CircleTable& t = Circle();
    const int n = t.precision;
    // One centre, four quarters of n/4 + 1 points and one closing point make n + 6; at precision
    // 24 that is 1 + 28 + 1 = 30. This count holds only because the precision is a multiple of 4.
    Vertex2DTex* v = Alloc24(outline ? 3 : 6, n + 6);
    if (!v) return;
    v[0] = V24(cx, cy, centre);
    int k = 1;
    const float centresX[4] = {cx + dx, cx - dx, cx - dx, cx + dx};
    const float centresY[4] = {cy + dy, cy + dy, cy - dy, cy - dy};
    // Both ends of a quarter are included, so the shared angle is written once around each
    // neighbouring corner centre. The edge between those two points is the straight side.
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int i = quarter * n / 4; i <= (quarter + 1) * n / 4; ++i)
            v[k++] = V24(centresX[quarter] + t.cosine[i] * ax, centresY[quarter] + t.sine[i] * ay, edge);
    }
    v[k] = v[1];
    // A line strip must not start at the centre. Repeating the first rim point keeps the vertex
    // count the same for both forms, at the cost of a segment of length 0.
    if (outline) v[0] = v[1];
}

void TriangleCore(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
                  bool outline)
{
    const Vertex2DTex p1 = V24(x1 + kOffset, y1 + kOffset, c1), p2 = V24(x2 + kOffset, y2 + kOffset, c2),
                      p3 = V24(x3 + kOffset, y3 + kOffset, c3);
    // The outline is a strip that needs the first corner again to close; the filled form is a
    // single list triangle.
    Vertex2DTex* v = Alloc24(outline ? 3 : 4, outline ? 4 : 3);
    if (!v) return;
    v[0] = p1;
    v[1] = p2;
    v[2] = p3;
    if (outline) v[3] = p1;
}

void EllipseImpl(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    const float cx = ((x1 + kOffset) + (x2 + kOffset)) / 2, cy = ((y1 + kOffset) + (y2 + kOffset)) / 2;
    // The absolute values let the corners come in either order, and also make a negative circle
    // radius act like a positive one.
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    const CircleTable& t = Circle();
    const int n = t.precision;
    if (outline) {
        Vertex2D* v = Alloc16(3, n + 1);
        if (!v) return;
        // Index n is the table's closing entry, which brings the strip back to its start.
        for (int i = 0; i <= n; ++i)
            v[i] = V16(cx + t.cosine[i] * rx, cy + t.sine[i] * ry, edge);
        return;
    }
    // Separate triangles, each repeating the centre: 72 vertices at precision 24. The last one
    // reads entry i + 1 = n, which the table holds.
    Vertex2D* v = Alloc16(4, 3 * n);
    if (!v) return;
    for (int i = 0; i < n; ++i) {
        v[3 * i] = V16(cx, cy, centre);
        v[3 * i + 1] = V16(cx + t.cosine[i] * rx, cy + t.sine[i] * ry, edge);
        v[3 * i + 2] = V16(cx + t.cosine[i + 1] * rx, cy + t.sine[i + 1] * ry, edge);
    }
}

void AppendVertex(float x, float y, float u, float v, uint32_t colour)
{
    if (g_Builder.count >= kMaxPrimitiveVertices) return;
    // Maps 0..1 across the entry's crop to a position in the whole texture. With cropWidth 32, x
    // 64 and a texture 256 wide, u 0.5 becomes (16 + 64) / 256 = 0.3125. The size test keeps the
    // division away from 0.
    if (g_Builder.entry && g_Builder.textureWidth > 0 && g_Builder.textureHeight > 0) {
        const STexturePageEntry& e = *g_Builder.entry;
        u = (static_cast<int16_t>(e.cropWidth) * u + static_cast<int16_t>(e.x)) / g_Builder.textureWidth;
        v = (static_cast<int16_t>(e.cropHeight) * v + static_cast<int16_t>(e.y)) / g_Builder.textureHeight;
    }
    g_Builder.vertices[g_Builder.count++] = {u, v, colour, x, y, DrawDepth};
}

}  // namespace

uint8_t Colour_AlphaToByte(float alpha)
{
    // The negated test catches NaN as well as values above 1, since every ordered comparison with
    // NaN is false. The conversion below truncates: 0.5 gives 127.
    if (!(alpha <= 1.0f)) alpha = alpha != alpha ? 0.0f : 1.0f;  // NaN counts as transparent
    if (alpha < 0.0f) alpha = 0.0f;
    return static_cast<uint8_t>(alpha * 255.0f);
}

// Only the low 8 bits of alphaByte survive the shift.
uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alphaByte) { return (alphaByte << 24) | (colour & 0xFFFFFFu); }

// Mixes the three colour bytes and leaves the top byte 0, so the caller has to supply the alpha.
// The clamp keeps a t outside 0..1 from spilling into the neighbouring channel.
uint32_t Colour_LerpRGB(uint32_t colour1, uint32_t colour2, float t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((colour1 >> shift) & 0xFF), b = static_cast<float>((colour2 >> shift) & 0xFF);
        float c = std::nearbyint(a * (1.0f - t) + b * t);
        c = c < 0 ? 0 : c > 255 ? 255 : c;
        result |= static_cast<uint32_t>(c) << shift;
    }
    return result;
}

// Each channel keeps its low 8 bits, so 256 wraps to 0 instead of saturating. Red 255, green 128,
// blue 0 gives 0x000080FF.
uint32_t Colour_MakeRGB(int r, int g, int b)
{
    return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(b & 0xFF) << 16;
}

// The alpha byte of the argument is dropped; the current alpha stays in force.
void GR_Draw_SetColour(uint32_t colour) { DrawColour = WithDrawAlpha(colour); }

void GR_Draw_ResetColour()
{
    DrawColour = 0xFF000000u;
    DrawAlpha = 255;
}

// DrawAlpha is stored first because WithDrawAlpha reads it to renew the top byte of DrawColour.
// NaN passes both clamps and is turned into 0 by the self-comparison. Truncation means that 0.5 is
// stored as 127 and read back as about 0.498.
void GR_Draw_SetAlpha(float alpha)
{
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    DrawAlpha = a == a ? static_cast<int32_t>(a * 255.0f) : 0;
    DrawColour = WithDrawAlpha(DrawColour);
}

uint32_t GR_Draw_GetColour() { return DrawColour; }
float GR_Draw_GetAlpha() { return static_cast<float>(DrawAlpha) / 255.0f; }

void GR_SetCirclePrecision(int n)
{
    // 30 becomes 28, 3 becomes 4 and 100 becomes 64. RoundRectCore relies on the multiple of 4 to
    // split the table into equal quarters.
    n = n < 4 ? 4 : n > 64 ? 64 : n;
    n -= n % 4;
    g_Circle.precision = n;
    for (int i = 0; i <= n; ++i) {
        const float a = static_cast<float>(2 * i) * 3.1415927f / static_cast<float>(n);
        g_Circle.cosine[i] = static_cast<float>(std::cos(static_cast<double>(a)));
        g_Circle.sine[i] = static_cast<float>(std::sin(static_cast<double>(a)));
    }
}

// Goes through Circle(), so asking before any set-up builds the table and gives 24, not 0.
int GR_GetCirclePrecision() { return Circle().precision; }
void GR_InitCircleTable() { GR_SetCirclePrecision(24); }

void GR_Draw_Point(float x, float y) { GR_Draw_PointColour(x, y, DrawColour); }

void GR_Draw_PointColour(float x, float y, uint32_t colour)
{
    if (Vertex2D* v = Alloc16(1, 1)) v[0] = V16(x + kOffset, y + kOffset, WithDrawAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) { GR_Draw_LineColour(x1, y1, x2, y2, DrawColour, DrawColour); }

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    Vertex2D* v = Alloc16(2, 2);
    if (!v) return;
    v[0] = V16(x1 + kOffset, y1 + kOffset, WithDrawAlpha(colour1));
    v[1] = V16(x2 + kOffset, y2 + kOffset, WithDrawAlpha(colour2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    // DrawColour already carries the current alpha and is passed on as it is.
    WideLine(x1, y1, x2, y2, width, DrawColour, DrawColour);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    WideLine(x1, y1, x2, y2, width, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f) return;
    // The head is never longer than the line itself.
    const float s = std::fmin(size, length);
    // The line's direction scaled to the head length; a third of it, turned by a right angle,
    // gives the half width. From (0,0) to (10,0) with size 6, the tip is (11,1) and the back
    // corners are (5,3) and (5,-1).
    const float gx = (x2 - x1) * s / length, gy = (y2 - y1) * s / length;
    GR_Draw_Line(x1, y1, x2, y2);
    Vertex2DTex* v = Alloc24(4, 3);
    if (!v) return;
    v[0] = V24(x2 - gx - gy / 3 + kOffset, y2 - gy + gx / 3 + kOffset, DrawColour);
    v[1] = V24(x2 + kOffset, y2 + kOffset, DrawColour);
    v[2] = V24(x2 - gx + gy / 3 + kOffset, y2 - gy - gx / 3 + kOffset, DrawColour);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const uint32_t c = DrawColour;
    if (outline) {
        const float l = x1 + kOffset, t = y1 + kOffset, r = x2 + kOffset, b = y2 + kOffset;
        if (Vertex2DTex* v = Alloc24(3, 5)) {
            v[0] = V24(l, t, c); v[1] = V24(r, t, c); v[2] = V24(r, b, c); v[3] = V24(l, b, c); v[4] = V24(l, t, c);
        }
        // The strip leaves corner pixels to the rasteriser's rules; points light them.
        if (Vertex2DTex* v = Alloc24(1, 4)) {
            v[0] = V24(l, t, c); v[1] = V24(r, t, c); v[2] = V24(r, b, c); v[3] = V24(l, b, c);
        }
        return;
    }
    Vertex2DTex* v = Alloc24(4, 6);
    if (!v) return;
    // Only the far edges move by one, so both end pixels are covered: 0 to 9 spans 0..10, ten
    // pixels wide. The outline above moves all four corners instead.
    const float r = x2 + kOffset, b = y2 + kOffset;
    v[0] = V24(x1, y1, c); v[1] = V24(r, y1, c); v[2] = V24(r, b, c);
    v[3] = V24(r, b, c); v[4] = V24(x1, b, c); v[5] = V24(x1, y1, c);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                             uint32_t colour3, uint32_t colour4, bool outline)
{
    float r = x2 + kOffset, b = y2 + kOffset;
    if (x1 > r) std::swap(x1, r);
    if (y1 > b) std::swap(y1, b);
    // A far edge on a whole number, such as 10, becomes 10.01. This follows the sorting, so it is
    // the larger coordinate that moves.
    r = NudgeIntegral(r);
    b = NudgeIntegral(b);
    const uint32_t c1 = WithDrawAlpha(colour1), c2 = WithDrawAlpha(colour2), c3 = WithDrawAlpha(colour3),
                   c4 = WithDrawAlpha(colour4);
    // Five vertices serve both forms: the repeated first corner closes the outline strip, and in
    // the fan it only adds a triangle without area. Colours belong to the sorted corners,
    // clockwise on screen from the top left.
    Vertex2DTex* v = Alloc24(outline ? 3 : 6, 5);
    if (!v) return;
    v[0] = V24(x1, y1, c1); v[1] = V24(r, y1, c2); v[2] = V24(r, b, c3); v[3] = V24(x1, b, c4); v[4] = V24(x1, y1, c1);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    GR_Draw_RoundRectColour(x1, y1, x2, y2, rx, ry, DrawColour, DrawColour, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                             uint32_t edge, bool outline)
{
    const float left = std::fmin(x1, x2), top = std::fmin(y1, y2);
    // Sorting comes first so that only the right and bottom edges are nudged.
    const float right = NudgeIntegral(std::fmax(x1, x2)), bottom = NudgeIntegral(std::fmax(y1, y2));
    RoundRectCore(left, top, right, bottom, rx, ry, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    TriangleCore(x1, y1, x2, y2, x3, y3, DrawColour, DrawColour, DrawColour, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                            uint32_t colour2, uint32_t colour3, bool outline)
{
    TriangleCore(x1, y1, x2, y2, x3, y3, WithDrawAlpha(colour1), WithDrawAlpha(colour2), WithDrawAlpha(colour3),
                 outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline)
{
    EllipseImpl(x - r, y - r, x + r, y + r, DrawColour, DrawColour, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline)
{
    EllipseImpl(x - r, y - r, x + r, y + r, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    EllipseImpl(x1, y1, x2, y2, DrawColour, DrawColour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    EllipseImpl(x1, y1, x2, y2, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

// Draws the back first and the bar over it. The bar stays attached to the left by default, to the
// right for direction 1, the top for 2 and the bottom for 3. From 0 to 200 with amount 25, the
// default bar covers 0 to 50 and direction 1 covers 150 to 200.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int direction, bool showBack, bool showBorder)
{
    if (showBack) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    const float t = amount < 0.0f ? 0.0f : amount > 100.0f ? 100.0f : amount;
    // An amount of 0, or NaN, leaves just the back.
    if (!(t > 0.0f)) return;
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * t / 100; break;
    case 2: y2 = y1 + (y2 - y1) * t / 100; break;
    case 3: y1 = y2 - (y2 - y1) * t / 100; break;
    default: x2 = x1 + (x2 - x1) * t / 100; break;
    }
    // Two blends meet at 50, where the colour is exactly midColour; 25 is halfway from minColour
    // and 75 halfway to maxColour. The blend has no alpha, but GR_Draw_RectangleColour puts in the
    // current one.
    const uint32_t bar =
        t > 50.0f ? Colour_LerpRGB(midColour, maxColour, (t - 50) / 50) : Colour_LerpRGB(minColour, midColour, t / 50);
    GR_Draw_RectangleColour(x1, y1, x2, y2, bar, bar, bar, bar, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// Two triangles share the diagonal from bottom left to top right and form the bevel; the face in
// the current colour then covers all but its rim. Swapping light and dark makes the button look
// pressed.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = up ? 0xFFFFFFu : 0x808080u, dark = up ? 0x808080u : 0xFFFFFFu;
    GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_PrimitiveBegin(int kind, int texture)
{
    // Everything is cleared before the texture is examined, so each early return leaves a usable,
    // untextured or whole-texture builder.
    g_Builder.count = 0;
    g_Builder.kind = kind;
    g_Builder.entry = nullptr;
    g_Builder.texture = texture;
    g_Builder.textureWidth = g_Builder.textureHeight = 0;
    if (texture == -1 || GR_Texture_Exists(texture)) return;
    const STexturePageEntry* entry = TPE_FromHandle(texture);
    if (!entry) {
        // Neither a texture nor a live entry handle: never followed as an entry.
        g_Builder.texture = -1;
        ReportRuntimeError("Illegal texture supplied.", true);
        return;
    }
    // The pointer is kept and read by each later vertex call, so the entry has to stay alive while
    // vertices are added.
    g_Builder.entry = entry;
    g_Builder.texture = entry->texture;
    // Without a device texture the size stays 0 and AppendVertex leaves the coordinates unscaled.
    if (D3DTexture* d3d = GR_Texture_GetD3D(entry->texture)) {
        g_Builder.textureWidth = static_cast<float>(d3d->width);
        g_Builder.textureHeight = static_cast<float>(d3d->height);
    }
}

// The colour is read per vertex, so changing it between calls shades the primitive.
void GR_Draw_Vertex(float x, float y) { AppendVertex(x, y, 0, 0, DrawColour); }

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    // Uses the alpha given here, not DrawAlpha, unlike the coloured shape calls.
    AppendVertex(x, y, 0, 0, Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)));
}

void GR_Draw_VertexTexture(float x, float y, float u, float v) { AppendVertex(x, y, u, v, DrawColour); }

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    AppendVertex(x, y, u, v, Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)));
}

// Works out how many whole primitives the vertices make and submits them. Seven vertices of kind 4
// make two triangles, so six are copied. The count is cleared by begin alone: a second end submits
// the same vertices again.
void GR_Draw_PrimitiveEnd()
{
    const int n = g_Builder.count;
    int primitives = 0;
    switch (g_Builder.kind) {
    case 1: primitives = n; break;
    case 2: primitives = n / 2; break;
    case 3: primitives = n - 1; break;
    case 4: primitives = n / 3; break;
    case 5:
    case 6: primitives = n - 2; break;
    default: return;
    }
    // Also covers an empty builder, where the strip counts come out negative.
    if (primitives < 1) return;
    // A list's leftover vertices (less than a whole line or triangle) stay
    // out: in the batch they would shift every primitive drawn after them.
    const int whole = g_Builder.kind == 2 ? 2 * primitives : g_Builder.kind == 4 ? 3 * primitives : n;
    auto* v = static_cast<Vertex2DTex*>(
        GR_VertexBuilder_AllocVerts(g_Builder.kind, GR_Texture_GetD3D(g_Builder.texture), 24, whole));
    if (!v) return;
    for (int i = 0; i < whole; ++i) v[i] = g_Builder.vertices[i];
}

void GR_Draw_Clear(uint32_t colour)
{
    // Shapes still waiting in the batch belong before the clear; drawn later, they would appear on
    // top of it.
    GR_VertexBuilder_Flush();
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha)
{
    // The alpha is combined by OR, so the colour should arrive with its top byte 0.
    GR_Draw_Clear(colour | static_cast<uint32_t>(Colour_AlphaToByte(alpha)) << 24);
}
