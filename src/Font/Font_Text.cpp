// Text drawing: the text state, the default font, and the placing of each
// line of a block by alignment, separation and transformation.
#include "Font/Font_Text.h"

#include <algorithm>
#include <cmath>

#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics/BuiltinImages.h"
#include "Base/Timing.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturesM.h"

namespace {

// -1 selects the default font. Any other value is an index into the font table, whose font may
// have been deleted since it was set.
int32_t s_fontIndex = -1;
int32_t s_hAlign = 0;
int32_t s_vAlign = 0;
// The font, its texture index and the texture pointer are made and dropped together. The pointer
// shows whether the index still holds this font's image after the texture table has been emptied.
CFontQS* s_defaultFont = nullptr;
int s_defaultTexture = -1;
D3DTexture* s_defaultD3D = nullptr;  // what the index held when the font was made

constexpr uint32_t kTextMarkerColour = 0xFFFF00u;

int32_t Alignment(int32_t value) { return value >= 0 && value <= 2 ? value : 0; }

void FreeDefaultFont()
{
    delete s_defaultFont;
    s_defaultFont = nullptr;
    // The index is freed only while it still holds the texture made for this font; otherwise it
    // may by now belong to another texture.
    if (s_defaultTexture >= 0 && GR_Texture_GetD3D(s_defaultTexture) == s_defaultD3D) GR_Texture_Free(s_defaultTexture);
    s_defaultTexture = -1;
    s_defaultD3D = nullptr;
}

// One layout: the font resolved, the text split, the line height.
struct Layout {
    // Borrowed from the font table or the default font, and used only for the length of one call.
    CFontQS* font;
    TStringList lines;
    // The step from the top of one line to the next, not the height of the block.
    int height;
};

bool Prepare(const char* text, int separation, int width, Layout* out)
{
    // Text_SplitLines asks for the current font itself when it wraps, so lines are cut with the
    // same font that measures and draws them here.
    out->font = Text_CurrentFont();
    if (!out->font || !text) return false;
    Text_SplitLines(text, width, &out->lines);
    // Any negative separation means the font's height, while 0 puts all lines at the same y.
    out->height = separation >= 0 ? separation : out->font->GetHeight();
    return true;
}

struct Colours {
    // When false, the colours and alpha below are ignored and the current draw colour and alpha
    // are used instead.
    bool gradient;
    uint32_t c1, c2, c3, c4;
    float alpha;
};

void DrawBlock(float x, float y, const char* text, int separation, int width, const Colours& colours)
{
    Layout layout;
    if (!Prepare(text, separation, width, &layout)) return;
    const int count = layout.lines.Count(), h = layout.height;
    float lineY = y;
    // The half is taken in whole pixels: 3 lines with a step of 15 make 45, and the block starts
    // 22 above y.
    if (s_vAlign == 1) lineY = y - static_cast<float>((count * h) / 2);
    else if (s_vAlign == 2) lineY = y - static_cast<float>(count * h);
    for (int i = 0; i < count; ++i) {
        const uint32_t* line = layout.lines.At(i);
        const int length = layout.lines.Length(i);
        // An empty line draws nothing but still moves lineY on, so a double break leaves a gap.
        if (length > 0) {
            const int w = s_hAlign == 0 ? 0 : layout.font->GetTextWidth(line, length);
            const int offset = s_hAlign == 1 ? -(w / 2) : s_hAlign == 2 ? -w : 0;
            const float lineX = x + static_cast<float>(offset);
            if (colours.gradient)
                layout.font->DrawColour(lineX, lineY, line, length, colours.c1, colours.c2, colours.c3, colours.c4,
                                        colours.alpha);
            else
                layout.font->Draw(lineX, lineY, line, length, DrawColour, GR_Draw_GetAlpha());
        }
        lineY += static_cast<float>(h);
    }
}

void DrawBlockTransformed(float x, float y, const char* text, int separation, int width, float xScale, float yScale,
                          float angle, const Colours& colours)
{
    Layout layout;
    if (!Prepare(text, separation, width, &layout)) return;
    const int count = layout.lines.Count();
    const float theta = angle * static_cast<float>(M_PI) / 180.0f;
    const float s = std::sin(theta), c = std::cos(theta);
    const float h = static_cast<float>(layout.height);
    // The step to the next line, turned with the text; y grows downwards. At angle 90, scale 1 and
    // height 20 it is about (20, 0): the lines run upwards and follow one another to the right.
    const float dx = s * yScale * h, dy = c * yScale * h;
    float startX = x, startY = y;
    // The block is moved back along the turned step, so vertical alignment follows the text's own
    // axes. Unlike in DrawBlock, the half is not rounded.
    if (s_vAlign == 1) {
        startX = x - count * dx * 0.5f;
        startY = y - count * dy * 0.5f;
    } else if (s_vAlign == 2) {
        startX = x - count * dx;
        startY = y - count * dy;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t* line = layout.lines.At(i);
        const int length = layout.lines.Length(i);
        if (length > 0) {
            const float w = s_hAlign == 0 ? 0.0f : static_cast<float>(layout.font->GetTextWidth(line, length));
            const float m = s_hAlign == 1 ? -(w * xScale * 0.5f) : s_hAlign == 2 ? -(w * xScale) : 0.0f;
            const float lineX = startX + m * c, lineY = startY - m * s;
            if (colours.gradient)
                layout.font->DrawTransformedColour(lineX, lineY, line, length, xScale, yScale, angle, colours.c1,
                                                   colours.c2, colours.c3, colours.c4, colours.alpha);
            else
                layout.font->DrawTransformed(lineX, lineY, line, length, xScale, yScale, angle, DrawColour,
                                             GR_Draw_GetAlpha());
        }
        // Empty lines take the step too.
        startX += dx;
        startY += dy;
    }
}

}  // namespace

void Text_CreateDefaultFont()
{
    // The font image goes when the texture table is emptied: the font is then made again.
    if (s_defaultFont && GR_Texture_GetD3D(s_defaultTexture) == s_defaultD3D && s_defaultD3D) return;
    FreeDefaultFont();
    s_defaultD3D = GR_D3D_CreateBuiltinTexture(BUILTIN_IMAGE_FONT);
    // Without a texture the font is still made, with index -1. The null pointer then fails the
    // test at the top, so the next call tries to make the image again.
    s_defaultTexture = s_defaultD3D ? GR_Texture_AddD3D(s_defaultD3D, 256, 128) : -1;
    s_defaultFont = new CFontQS();
    s_defaultFont->CreateDebugFont(BuiltinFontGlyphs, BUILTIN_FONT_FIRST, BUILTIN_FONT_LAST, s_defaultTexture);
}

CFontQS* Text_CurrentFont()
{
    // Looked up at each use instead of kept as a pointer, so a replaced font takes effect at once
    // and a deleted one falls back to the default. Text_GetFont still reports the old index in
    // that case.
    if (CFontQS* font = Font_Get(s_fontIndex)) return font;
    Text_CreateDefaultFont();
    return s_defaultFont;
}

void Text_Draw(float x, float y, const char* text, int separation, int width)
{
    Timing_Push(kTextMarkerColour, "Text");
    // The zero colours and alpha are placeholders that are not read, since gradient is false.
    DrawBlock(x, y, text, separation, width, Colours{false, 0, 0, 0, 0, 0});
    Timing_Pop();
}

void Text_DrawColour(float x, float y, const char* text, int separation, int width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha)
{
    // The alpha passed in is used alone; the current draw alpha plays no part.
    DrawBlock(x, y, text, separation, width, Colours{true, c1, c2, c3, c4, alpha});
}

void Text_DrawTransformed(float x, float y, const char* text, int separation, int width, float xScale, float yScale,
                          float angle)
{
    Timing_Push(kTextMarkerColour, "Text");
    DrawBlockTransformed(x, y, text, separation, width, xScale, yScale, angle, Colours{false, 0, 0, 0, 0, 0});
    Timing_Pop();
}

void Text_DrawTransformedColour(float x, float y, const char* text, int separation, int width, float xScale,
                                float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    DrawBlockTransformed(x, y, text, separation, width, xScale, yScale, angle, Colours{true, c1, c2, c3, c4, alpha});
}

int Text_GetWidth(const char* text, int, int width)
{
    Layout layout;
    // Separation has no effect on width, so the caller's value is ignored and -1 stands in for it.
    if (!Prepare(text, -1, width, &layout)) return 0;
    int widest = 0;
    for (int i = 0; i < layout.lines.Count(); ++i)
        widest = std::max(widest, layout.font->GetTextWidth(layout.lines.At(i), layout.lines.Length(i)));
    return widest;
}

int Text_GetHeight(const char* text, int separation, int width)
{
    Layout layout;
    if (!Prepare(text, separation, width, &layout) || layout.lines.Count() == 0) return 0;
    // The first line counts with the font's full height and each further one with the step: height
    // 20, separation 30 and 3 lines give 20 + 60 = 80.
    return layout.font->GetHeight() + layout.height * (layout.lines.Count() - 1);
}

void Text_SetFont(int32_t index)
{
    if (Font_Exists(index)) {
        s_fontIndex = index;
        return;
    }
    Text_CreateDefaultFont();
    // The missing index is not stored, so a font added at it later is not selected unasked.
    s_fontIndex = -1;
}

int32_t Text_GetFont() { return s_fontIndex; }
void Text_SetHAlign(int32_t alignment) { s_hAlign = Alignment(alignment); }
void Text_SetVAlign(int32_t alignment) { s_vAlign = Alignment(alignment); }
int32_t Text_GetHAlign() { return s_hAlign; }
int32_t Text_GetVAlign() { return s_vAlign; }

void Text_Reset()
{
    // The default font is kept here; only Text_Free drops it.
    s_fontIndex = -1;
    s_hAlign = s_vAlign = 0;
    GR_Draw_ResetColour();
}

void Text_Free()
{
    // The font is not gone for good: the next Text_CurrentFont without a usable font makes it
    // again.
    FreeDefaultFont();
    Text_Reset();
}
