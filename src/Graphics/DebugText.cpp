// The overlay's text: the built-in font's glyphs as textured quads.
#include "Graphics/DebugText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Base/Timing.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"

namespace {
// Eight bytes of texture position, four of colour and twelve of position make 24, the vertex size
// passed to GR_VertexBuilder_AllocVerts. Adding or reordering fields means changing those calls
// too.
struct TexturedVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
constexpr float kFontWidth = 256.0f, kFontHeight = 128.0f;
constexpr float kTextDepth = 0.7f;
constexpr size_t kFormatBytes = 2048;

struct OverlayFont {
    D3DTexture* texture = nullptr;
    int32_t lineHeight = 0;
};
OverlayFont s_font;

// Casting a float outside the int32_t range is undefined, so the ends are clamped first. NaN fails
// the comparison and gives 0; 3.9 gives 3 and -3.9 gives -3.
int32_t Truncate(float v)
{
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    return v >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(v);
}

// An entry holds the glyph's left and top in the font image, then its width and height, in pixels.
// Characters outside the font give null.
const std::array<uint8_t, 4>* GlyphOf(unsigned char c)
{
    if (c < BUILTIN_FONT_FIRST || c > BUILTIN_FONT_LAST) return nullptr;
    return &BuiltinFontGlyphs[static_cast<size_t>(c - BUILTIN_FONT_FIRST)];
}

// The limit is tested before the character is read, so text without a terminator is fine if it
// holds maxChars characters.
int32_t Length(const char* text, int32_t maxChars)
{
    int32_t n = 0;
    while (n < maxChars && text[n]) ++n;
    return n;
}
}  // namespace

D3DTexture* DebugOverlay_FontTexture()
{
    if (!s_font.texture && GR_D3D_DeviceExists()) s_font.texture = GR_D3D_CreateBuiltinTexture(BUILTIN_IMAGE_FONT);
    return s_font.texture;
}

int32_t DebugOverlay_LineHeight() { return s_font.lineHeight; }

void DebugOverlay_Init()
{
    Timing_EndFrame();
    // The font texture is made by its first use: building the built-in images
    // is a good part of a start-up that never shows the overlay.
    s_font.lineHeight = BuiltinFontGlyphs['A' - BUILTIN_FONT_FIRST][3] + 2;
}

void DebugOverlay_Release()
{
    GR_D3D_FreeTexture(s_font.texture);
    // The null makes DebugOverlay_FontTexture create the texture again at its next call with a
    // device.
    s_font.texture = nullptr;
}

// Rounds up to a multiple of 64: 10 gives 64, 65 gives 128, and a pen already at 64 stays there.
float DebugText_TabStop(float x) { return std::floor((x + 63.0f) / 64.0f) * 64.0f; }

int32_t DebugText_Draw(float x, float y, float xscale, float yscale, uint32_t colour, const char* text, int32_t maxChars)
{
    if (!text || maxChars <= 0) return 0;
    const int32_t n = Length(text, maxChars);
    if (n == 0) return 0;
    // Room for one quad per character is taken before it is known how many will be drawn; the rest
    // goes back at the end.
    auto* v = static_cast<TexturedVertex*>(
        GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, DebugOverlay_FontTexture(), 24, n * 6));
    // The text starts on a whole pixel horizontally, while y is used as given.
    const float start = static_cast<float>(Truncate(x));
    float pen = start;
    int32_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            // Tab stops count from x 0, not from the start of the text, so the returned width of
            // tabbed text depends on where it starts.
            pen = DebugText_TabStop(pen);
            continue;
        }
        const std::array<uint8_t, 4>* g = GlyphOf(c);
        if (!g) continue;
        const float w = (*g)[2] * xscale, h = (*g)[3] * yscale;
        // A space only moves the pen. Without vertices the loop still runs, so the width comes
        // back even when nothing can be drawn.
        if (c != ' ' && v) {
            const float u0 = (*g)[0] / kFontWidth, u1 = ((*g)[0] + (*g)[2]) / kFontWidth;
            const float v0 = (*g)[1] / kFontHeight, v1 = ((*g)[1] + (*g)[3]) / kFontHeight;
            const TexturedVertex tl{u0, v0, colour, pen, y, kTextDepth}, tr{u1, v0, colour, pen + w, y, kTextDepth};
            const TexturedVertex bl{u0, v1, colour, pen, y + h, kTextDepth};
            const TexturedVertex br{u1, v1, colour, pen + w, y + h, kTextDepth};
            TexturedVertex* q = v + used * 6;
            q[0] = tl;
            q[1] = tr;
            q[2] = br;
            q[3] = br;
            q[4] = bl;
            q[5] = tl;
            ++used;
        }
        pen += w;
    }
    // Returns what spaces, tabs and unknown characters left over: "a b" takes 18 vertices, fills
    // 12 and returns 6.
    if (v && used < n) GR_VertexBuilder_ReturnVerts((n - used) * 6);
    return Truncate(pen - start);
}

int32_t DebugText_Width(const char* text, int32_t maxChars)
{
    if (!text) return 0;
    int32_t width = 0;
    for (int32_t i = 0; i < maxChars && text[i]; ++i) {
        // Widths are unscaled, and characters without a glyph, tabs among them, add nothing.
        if (const std::array<uint8_t, 4>* g = GlyphOf(static_cast<unsigned char>(text[i]))) width += (*g)[2];
    }
    return width;
}

int32_t DebugText_Print(float x, float y, uint32_t colour, const char* format, ...)
{
    char text[kFormatBytes];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 2047 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return DebugText_Draw(x, y, 1, 1, colour, text, static_cast<int32_t>(sizeof text));
}

int32_t DebugText_PrintCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
{
    char text[kFormatBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The extra 1 rounds an odd remainder up: width 101 with 40 pixels of text starts at 31. A
    // half left over, as in 30.5 for width 100, is truncated by DebugText_Draw.
    const float x = static_cast<float>(width + 1 - DebugText_Width(text, static_cast<int32_t>(sizeof text))) * 0.5f;
    return DebugText_Draw(x, y, 1, 1, colour, text, static_cast<int32_t>(sizeof text));
}

int32_t DebugText_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    char text[kFormatBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const int32_t n = static_cast<int32_t>(sizeof text);
    // Four copies, one pixel off along each diagonal, form the outline. The text itself must come
    // last to lie on top, and the result adds 2 for the pixel on either side.
    for (float dx : {-1.0f, 1.0f}) {
        for (float dy : {-1.0f, 1.0f}) DebugText_Draw(x + dx, y + dy, 1, 1, outline, text, n);
    }
    return DebugText_Draw(x, y, 1, 1, colour, text, n) + 2;
}

void DebugText_DrawRect(float x, float y, float width, float height, uint32_t colour)
{
    auto* v = static_cast<TexturedVertex*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, PrimitiveWhiteD3DTexture, 24, 4));
    if (!v) return;
    // Strip order: the two top corners, then the two bottom ones.
    v[0] = {0, 0, colour, x, y, 0};
    v[1] = {1, 0, colour, x + width, y, 0};
    v[2] = {0, 1, colour, x, y + height, 0};
    v[3] = {1, 1, colour, x + width, y + height, 0};
}
