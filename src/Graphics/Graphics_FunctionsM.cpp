/*
 * Moves pixels between textures and memory, copies part of one texture onto another by drawing it,
 * and records the viewport given to the device. Reads and writes first flush the batched vertices,
 * so that earlier drawing is in the texture, then cut the rectangle to the texture and fetch its
 * device copy. Reading needs a device, while writing still updates the CPU copy without one. The
 * copy by drawing borrows the matrices, render targets, states and viewport, and puts them back
 * when it is done.
 */
#include "Graphics/Graphics_FunctionsM.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Base/MemoryManager.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_TextureDraw.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_GPU.h"

namespace {

int g_Viewport[4];

// The part of (x, y, w, h) on a texture of tw × th: where it starts on the
// texture, where in the rectangle, and its size; false when empty.
struct Clip {
    int x, y, column, row, width, height;
};

// For a 64 × 64 texture and the rectangle (-10, 5, 30, 100), the left edge moves to 0 with column
// 10 and width 20, and the height is cut to 64 - 5 = 59. The row stays 0, as the top was already
// inside.
bool ClipToTexture(int tw, int th, int x, int y, int w, int h, Clip* clip)
{
    // In 64 bits: a rectangle from game code may reach past the int range.
    int64_t left = x, top = y, width = w, height = h, column = 0, row = 0;
    if (left < 0) {
        column = -left;
        width += left;
        left = 0;
    }
    if (top < 0) {
        row = -top;
        height += top;
        top = 0;
    }
    width = std::min<int64_t>(width, tw - left);
    height = std::min<int64_t>(height, th - top);
    if (width <= 0 || height <= 0) return false;
    *clip = {int(left), int(top), int(column), int(row), int(width), int(height)};
    return true;
}

// The texture must not be null. The result is null when no device copy could be made, and the
// callers have to check for that.
HGPU_Texture* SampledTexture(D3DTexture* texture)
{
    GR_D3D_EnsureTextureGPU(texture, true);
    return texture->gpu ? texture->gpu->texture : nullptr;
}

}  // namespace

void GR_D3D_ApplyViewport(int x, int y, int width, int height)
{
    g_Viewport[0] = x;
    g_Viewport[1] = y;
    g_Viewport[2] = width;
    g_Viewport[3] = height;
    HGPU_SetViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                     static_cast<float>(height), 0.0f, 1.0f);
    HGPU_SetScissor(x, y, x + width, y + height);
}

void GR_D3D_GetDeviceViewport(int* x, int* y, int* width, int* height)
{
    *x = g_Viewport[0];
    *y = g_Viewport[1];
    *width = g_Viewport[2];
    *height = g_Viewport[3];
}

uint32_t* GR_D3D_ReadTexturePixels(D3DTexture* texture, int x, int y, int width, int height)
{
    if (!texture || width <= 0 || height <= 0 || !HGPU_HasDevice()) return nullptr;
    GR_VertexBuilder_Flush();
    Clip clip;
    if (!ClipToTexture(texture->width, texture->height, x, y, width, height, &clip)) return nullptr;
    HGPU_Texture* gpu = SampledTexture(texture);
    if (!gpu) return nullptr;
    // The row pitch is an int for the device; a block that cannot be had is no read.
    if (width > INT_MAX / 4) return nullptr;
    // The block must start as zeros, because the device fills just the clipped part. The product
    // is taken in size_t so that a large rectangle does not overflow an int.
    auto* pixels = static_cast<uint32_t*>(QS_ALLOC(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, true));
    if (!pixels) return nullptr;
    // The first pixel lies inside the block when the rectangle starts left of or above the
    // texture: with x = -10 it is 10 words into the row. The pitch remains the full requested
    // width.
    uint32_t* start = pixels + static_cast<size_t>(clip.row) * static_cast<size_t>(width) + clip.column;
    if (!HGPU_ReadTexture(gpu, clip.x, clip.y, clip.width, clip.height, start, width * 4)) {
        // The caller gets either a whole block to free or null with nothing to free, never a
        // half-filled one.
        MemoryManager::Free(pixels);
        return nullptr;
    }
    return pixels;
}

HGPU_Texture* GR_D3D_TextureOnDevice(D3DTexture* texture) { return SampledTexture(texture); }

uint32_t* GR_D3D_ReadTextureRegion(D3DTexture* texture, int x, int y, int width, int height)
{
    return GR_D3D_ReadTexturePixels(texture, x, y, width, height);
}

void GR_D3D_WriteTexturePixels(const uint32_t* pixels, D3DTexture* texture, int x, int y, int width, int height)
{
    if (!pixels || !texture || width <= 0 || height <= 0) return;
    GR_VertexBuilder_Flush();
    Clip clip;
    if (!ClipToTexture(texture->width, texture->height, x, y, width, height, &clip)) return;
    // Skips the source pixels that fall outside the texture; source rows remain width words apart
    // even when fewer are copied.
    const uint32_t* start = pixels + static_cast<size_t>(clip.row) * width + clip.column;
    // The CPU copy is the texture's source of truth: it is rebuilt from it.
    if (texture->pixels) {
        // Copied row by row, since the source and the texture have different row lengths.
        for (int i = 0; i < clip.height; ++i)
            std::memcpy(texture->pixels + static_cast<size_t>(clip.y + i) * texture->width + clip.x,
                        start + static_cast<size_t>(i) * width, static_cast<size_t>(clip.width) * 4);
    }
    // The CPU copy is already up to date here, so the write is not lost when there is no device.
    if (!HGPU_HasDevice()) return;
    HGPU_Texture* gpu = SampledTexture(texture);
    if (gpu) HGPU_UpdateTexture(gpu, clip.x, clip.y, clip.width, clip.height, start, width * 4);
}

void GR_D3D_CopySurfacePart(D3DTexture* destination, int x, int y, D3DTexture* source, int sx, int sy, int width,
                            int height)
{
    // The source size divides the texture coordinates below, so an empty source has to stop here.
    if (!destination || !source || !HGPU_HasDevice() || source->width <= 0 || source->height <= 0) return;
    GR_VertexBuilder_Flush();
    float kept[3][16];
    for (int slot = 0; slot < 3; ++slot) GR_D3D_GetMatrix(slot, kept[slot]);
    const bool noCulling = NoSpriteCulling;
    // The copy sets its own viewport; the caller's comes back afterwards.
    int viewport[4];
    std::memcpy(viewport, g_Viewport, sizeof viewport);
    GR_D3D_PushRenderTargets();
    GR_D3D_SetRenderTarget(0, destination);
    // With the viewport and the projection both the size of the destination, one unit is one
    // destination pixel and x and y can be used as they are.
    GR_D3D_ApplyViewport(0, 0, destination->width, destination->height);
    GR_3D_SetProjectionOrtho(0, 0, static_cast<float>(destination->width), static_cast<float>(destination->height), 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
    StateManagerM::SaveStates();
    // Changed after the save, so RestoreStates gives the caller's blending back.
    StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float sw = static_cast<float>(source->width), sh = static_cast<float>(source->height);
    const uint32_t white = 0xFFFFFFFFu;
    const uint32_t colours[4] = {white, white, white, white};
    const float corners[8] = {fx, fy, fx + fw, fy, fx + fw, fy + fh, fx, fy + fh};
    // Texture coordinates are fractions of the source size: columns 64 to 96 of a source 256 wide
    // become 0.25 to 0.375.
    GR_D3D_DrawTexturedQuad(source, corners, sx / sw, sy / sh, (sx + fw) / sw, (sy + fh) / sh, colours);
    // The quad has to be drawn while the destination is still bound and blending is off, so the
    // batch is emptied before anything is restored.
    GR_VertexBuilder_Flush();
    StateManagerM::RestoreStates();
    GR_D3D_PopRenderTargets();
    for (int slot = 0; slot < 3; ++slot) GR_D3D_SetMatrix(slot, kept[slot]);
    NoSpriteCulling = noCulling;
    GR_InvalidateCullRect();
    GR_D3D_ApplyViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// With a limit of 640, x = 600 and width 100 the width becomes 40. An origin beyond the limit
// leaves a size of zero or less, for which the read returns null; the output sizes are written
// even then, so the pointer has to be checked first.
uint32_t* GR_D3D_ReadScreenPixels(int limitWidth, int limitHeight, int x, int y, int width, int height,
                                  int* outWidth, int* outHeight)
{
    GR_VertexBuilder_Flush();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + width > limitWidth) width = limitWidth - x;
    if (y + height > limitHeight) height = limitHeight - y;
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = height;
    return GR_D3D_ReadTexturePixels(GR_D3D_GetBackBufferTarget(), x, y, width, height);
}
