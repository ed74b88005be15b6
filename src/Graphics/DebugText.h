#pragma once
// The debug overlay's drawing tools in the renderer: text in the built-in
// font (characters 32..136) drawn through the batcher, filled rectangles, and
// the font's texture, which lives and dies with the device.
#include <cstdint>

struct D3DTexture;

// Device set-up: the overlay's frame of markers closed and its font made
// when missing.
void DebugOverlay_Init();
// Device release: the overlay font goes with the device.
void DebugOverlay_Release();
// The overlay font texture (made again when a device rebuild took it away),
// null without a device.
D3DTexture* DebugOverlay_FontTexture();
// The height of one overlay text line.
int32_t DebugOverlay_LineHeight();

// Each returns the width drawn.
int32_t DebugText_Draw(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                       int32_t maxChars);
int32_t DebugText_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugText_PrintCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugText_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int32_t DebugText_Width(const char* text, int32_t maxChars);
// The pen after a tab at pen x.
float DebugText_TabStop(float x);
void DebugText_DrawRect(float x, float y, float width, float height, uint32_t colour);
