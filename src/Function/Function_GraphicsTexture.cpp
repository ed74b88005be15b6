// The surface, texture and screen built-ins: surfaces made, targeted,
// copied, read back, resized, saved and freed; game textures queried and the
// sampler stages configured; the screen saved as PNG files.
#include "Function/Function_GraphicsTexture.h"

#include <cstdint>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Draw/Draw_Frame.h"
#include "Function/Function_RealArray.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_FunctionsM.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/ReadPNG.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "Graphics/TexturesM.h"
#include "Graphics/WritePNG.h"

namespace {
using Args = ScriptValue*;

constexpr const char* kNoSurface = "Trying to use non-existing surface.";
// Bounds surface_resize alone; the pixel copies and saves below test against the device's own
// maximum texture size.
constexpr int32_t kMaxSurfaceSide = 8192;

int32_t I(Args a, int n) { return Arg_Int32(a, n); }

// The texture and screen built-ins use this check too, so their argument count is tested under the
// name surface.
bool Need(int argc, int count) { return Arg_Need(argc, count, "surface"); }

void SetReal(ScriptValue* r, double d) { ScriptValue_SetReal(r, d); }

// Takes the full pointer width, so a value that is already intptr_t is stored without being cut to
// 32 bits.
void SetPointer(ScriptValue* r, intptr_t value)
{
    ScriptValue_SetUndefined(r);
    r->ptr = reinterpret_cast<void*>(value);
    r->kind = VALUE_PTR;
}

// A texture handle from game code: a game texture index or a live
// texture-page entry handle; anything else names no texture.
intptr_t Handle(Args a, int n) { return Arg_NumberOrPointer(a, n); }

const STexturePageEntry* EntryOf(intptr_t handle)
{
    // The range is tested on the wide value before the cast to int. Otherwise 4294967301, which is
    // 2 to the power 32 plus 5, could be cut down to 5 and name an unrelated handle. Values up to
    // the texture count are left to be treated as plain indexes.
    if (handle <= GR_Texture_Count() || handle > INT32_MAX) return nullptr;
    return TPE_FromHandle(static_cast<int>(handle));
}

// Reduces either kind of handle to a texture index: an entry handle gives the texture its page
// lies on, another value in range passes through unchanged for the GR_Texture calls to judge, and
// one outside the range of int gives -1.
int TextureOf(intptr_t handle)
{
    if (handle < 0 || handle > INT32_MAX) return -1;
    if (const STexturePageEntry* entry = EntryOf(handle)) return entry->texture;
    return static_cast<int>(handle);
}

// The pixels of a surface rectangle written as a PNG file.
void SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // A rectangle larger than any surface would only ask for memory to fill with nothing.
    if (!name || w <= 0 || h <= 0 || w > GR_D3D_GetMaxTextureSize() || h > GR_D3D_GetMaxTextureSize()) return;
    // The buffer belongs to this function from here on and is freed after the file is written;
    // when the read gives null, no file is made.
    uint32_t* pixels = GR_Surface_ReadPixels(id, x, y, w, h);
    if (!pixels) return;
    write_png_file(name, reinterpret_cast<const uint8_t*>(pixels), w, h);
    MemoryManager::Free(pixels);
}

// The screen has no transparency: the saved image is opaque.
void SetPixelsOpaque(uint32_t* pixels, int32_t width, int32_t height)
{
    // Widening both sides before multiplying keeps the product from overflowing 32-bit arithmetic.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Just the top byte changes: 0x00336699 becomes 0xFF336699.
    for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
}

// Each axis falls back to the back buffer by itself, so a positive area width can be combined with
// the back buffer's height.
void ScreenSize(int32_t* width, int32_t* height)
{
    *width = GR_Display_AreaWidth > 0 ? GR_Display_AreaWidth : GR_D3D_BackBufferWidth;
    *height = GR_Display_AreaHeight > 0 ? GR_Display_AreaHeight : GR_D3D_BackBufferHeight;
}

void SaveScreen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!name) return;
    int32_t limitW, limitH;
    ScreenSize(&limitW, &limitH);
    int32_t readW = 0, readH = 0;
    // The read reports the size it really delivered in readW and readH. The steps below must use
    // those and not w and h, because the buffer is laid out for the delivered size.
    uint32_t* pixels = GR_D3D_ReadScreenPixels(limitW, limitH, x, y, w, h, &readW, &readH);
    if (!pixels) return;
    SetPixelsOpaque(pixels, readW, readH);
    write_png_file(name, reinterpret_cast<const uint8_t*>(pixels), readW, readH);
    MemoryManager::Free(pixels);
}

// ---------------------------------------------------------------- surfaces

QS_BUILTIN(F_SurfaceCreate)
{
    if (Need(argc, 2)) SetReal(result, GR_Surface_Create(I(args, 0), I(args, 1), -1));
}

QS_BUILTIN(F_SurfaceCreateSpecial)
{
    if (Need(argc, 3)) SetReal(result, GR_Surface_CreateSpecial(I(args, 0), I(args, 1), -1, I(args, 2)));
}

QS_BUILTIN(F_SurfaceCreateExt)
{
    // No argument is looked at: a call is reported and answered with -1 whatever it passes.
    ReportRuntimeError("surface_create_ext() not supported", false);
    SetReal(result, -1);
}

QS_BUILTIN(F_SurfaceExists)
{
    if (Need(argc, 1)) SetReal(result, GR_Surface_Exists(I(args, 0)) ? 1 : 0);
}

QS_BUILTIN(F_SurfaceFree)
{
    if (Need(argc, 1)) GR_Surface_Free(I(args, 0), false);
}

QS_BUILTIN(F_SurfaceGetWidth)
{
    if (Need(argc, 1)) SetReal(result, GR_Surface_GetWidth(I(args, 0)));
}

QS_BUILTIN(F_SurfaceGetHeight)
{
    if (Need(argc, 1)) SetReal(result, GR_Surface_GetHeight(I(args, 0)));
}

QS_BUILTIN(F_SurfaceGetTexture)
{
    if (Need(argc, 1)) SetPointer(result, GR_Surface_GetTexture(I(args, 0)));
}

QS_BUILTIN(F_SurfaceSetTarget)
{
    // The short form is the ext form with 0 as its first argument; both answer 1 for success and 0
    // for failure.
    if (Need(argc, 1)) SetReal(result, GR_Surface_SetTarget(0, I(args, 0)) ? 1 : 0);
}

QS_BUILTIN(F_SurfaceSetTargetExt)
{
    if (Need(argc, 2)) SetReal(result, GR_Surface_SetTarget(I(args, 0), I(args, 1)) ? 1 : 0);
}

QS_BUILTIN(F_SurfaceResetTarget)
{
    SetReal(result, GR_Surface_ResetTarget() ? 1 : 0);
}

QS_BUILTIN(F_SurfaceResize)
{
    if (!Need(argc, 3)) return;
    const int32_t id = I(args, 0), w = I(args, 1), h = I(args, 2);
    if (w < 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) {
        ReportRuntimeError("Invalid surface dimensions", false);
        return;
    }
    // The application surface's id also stands for it before the first frame
    // makes it and while it is switched off: the frame that next makes or
    // draws it takes the size.
    if (id == ApplicationSurface) {
        ApplicationSurface_RequestResize(w, h);
        SetReal(result, 1);
        return;
    }
    // This test must stay below the application surface branch, whose id is accepted even while no
    // such surface exists.
    if (!GR_Surface_Exists(id)) {
        ReportRuntimeError("Surface does not exist", false);
        return;
    }
    // The result is written on success alone; a failed resize leaves it as it came in.
    if (GR_Surface_Resize(id, w, h)) SetReal(result, 1);
}

QS_BUILTIN(F_SurfaceGetPixelExt)
{
    if (!Need(argc, 3)) return;
    const int32_t id = I(args, 0);
    if (!GR_Surface_Exists(id)) {
        ReportRuntimeError(kNoSurface, false);
        return;
    }
    // Set ahead of the read so that a read without pixels answers 0. The missing-surface exit
    // above comes before this and writes nothing.
    SetReal(result, 0);
    uint32_t* pixel = GR_Surface_ReadPixels(id, I(args, 1), I(args, 2), 1, 1);
    if (!pixel) return;
    // The pixel is unsigned and a double holds each 32-bit integer exactly, so the alpha byte
    // survives the conversion.
    SetReal(result, static_cast<double>(pixel[0]));
    MemoryManager::Free(pixel);
}

QS_BUILTIN(F_SurfaceGetPixel)
{
    // The ext form does the checks, the reports and the read; this one then reworks its result.
    F_SurfaceGetPixelExt(result, self, other, argc, args);
    // The kind is tested because the ext form can leave without writing a number, in which case
    // the answer is 0. Otherwise the mask removes alpha: 0xFF3366CC becomes 0x3366CC.
    SetReal(result, result->Kind() == VALUE_REAL ? static_cast<double>(static_cast<uint32_t>(result->real) & 0xFFFFFFu) : 0);
}

void CopyPart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t w,
              int32_t h)
{
    // The comparison below is made on the textures and not on the surface ids, so it tells
    // directly whether source and target share the same pixels.
    D3DTexture* to = GR_Texture_GetD3D(GR_Surface_GetTexture(destination));
    D3DTexture* from = GR_Texture_GetD3D(GR_Surface_GetTexture(source));
    if (!to || !from) return;
    if (to != from) {
        GR_D3D_CopySurfacePart(to, x, y, from, sx, sy, w, h);
        return;
    }
    // A texture cannot be drawn from while it is drawn into: within one
    // surface the pixels go through memory.
    if (w <= 0 || h <= 0 || w > GR_D3D_GetMaxTextureSize() || h > GR_D3D_GetMaxTextureSize()) return;
    // The whole source rectangle is in memory before the first pixel is written back, so
    // overlapping source and target areas do not disturb each other.
    uint32_t* pixels = GR_Surface_ReadPixels(source, sx, sy, w, h);
    if (!pixels) return;
    GR_Surface_WritePixels(destination, pixels, x, y, w, h);
    MemoryManager::Free(pixels);
}

QS_BUILTIN(F_SurfaceCopy)
{
    if (!Need(argc, 4)) return;
    // The source id is argument 3, behind the target and its position.
    const int32_t destination = I(args, 0), source = I(args, 3);
    if (!GR_Surface_Exists(destination) || !GR_Surface_Exists(source)) {
        ReportRuntimeError(kNoSurface, false);
        return;
    }
    // Copies from 0, 0 at the source's full size; the position applies to the target.
    CopyPart(destination, I(args, 1), I(args, 2), source, 0, 0, GR_Surface_GetWidth(source), GR_Surface_GetHeight(source));
}

QS_BUILTIN(F_SurfaceCopyPart)
{
    if (!Need(argc, 8)) return;
    const int32_t destination = I(args, 0), source = I(args, 3);
    if (!GR_Surface_Exists(destination) || !GR_Surface_Exists(source)) {
        ReportRuntimeError(kNoSurface, false);
        return;
    }
    CopyPart(destination, I(args, 1), I(args, 2), source, I(args, 4), I(args, 5), I(args, 6), I(args, 7));
}

QS_BUILTIN(F_SurfaceSave)
{
    if (!Need(argc, 2)) return;
    const int32_t id = I(args, 0);
    if (!GR_Surface_Exists(id)) {
        ReportRuntimeError(kNoSurface, false);
        return;
    }
    // The size is read from the surface at the time of the call, and SavePart still applies its
    // own limits to it.
    SavePart(id, Arg_String(args, 1), 0, 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
}

QS_BUILTIN(F_SurfaceSavePart)
{
    if (!Need(argc, 6)) return;
    const int32_t id = I(args, 0);
    if (!GR_Surface_Exists(id)) {
        ReportRuntimeError(kNoSurface, false);
        return;
    }
    // The rectangle is passed on as given: SavePart drops a missing name and an empty or oversized
    // area without a report.
    SavePart(id, Arg_String(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5));
}

// ---------------------------------------------------------------- textures

QS_BUILTIN(F_TextureExists)
{
    // A handle outside the valid range arrives here as -1, and the existence test then decides on
    // it like on another index.
    if (Need(argc, 1)) SetReal(result, GR_Texture_Exists(TextureOf(Handle(args, 0))) ? 1 : 0);
}

QS_BUILTIN(F_TextureGetWidth)
{
    // For a page entry handle this is the width of the whole texture page, not of the image on it;
    // the height below works alike.
    if (Need(argc, 1)) SetReal(result, GR_Texture_GetWidth(TextureOf(Handle(args, 0))));
}

QS_BUILTIN(F_TextureGetHeight)
{
    if (Need(argc, 1)) SetReal(result, GR_Texture_GetHeight(TextureOf(Handle(args, 0))));
}

QS_BUILTIN(F_TextureGetUVs)
{
    if (!Need(argc, 1)) return;
    // These values stand for a whole texture and are the answer for a plain index, an unknown
    // handle and an entry whose page has no texture.
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const STexturePageEntry* entry = EntryOf(Handle(args, 0));
    const D3DTexture* page = entry ? GR_Texture_GetD3D(entry->texture) : nullptr;
    // Both sides must be positive before they are used as divisors below.
    if (page && page->width > 0 && page->height > 0) {
        const float texelW = 1.0f / static_cast<float>(page->width);
        const float texelH = 1.0f / static_cast<float>(page->height);
        // Page pixels are scaled to the 0 to 1 range: on a page 2048 wide, an entry at x 512 with
        // cropWidth 256 runs from 0.25 to 0.375.
        uvs[0] = static_cast<float>(entry->x) * texelW;
        uvs[1] = static_cast<float>(entry->y) * texelH;
        uvs[2] = static_cast<float>(entry->x + entry->cropWidth) * texelW;
        uvs[3] = static_cast<float>(entry->y + entry->cropHeight) * texelH;
        uvs[4] = entry->xOffset;
        uvs[5] = entry->yOffset;
        // The ratio of kept to full width, such as 0.5 for 32 out of 64; a full width of 0 gives 0
        // and avoids the division.
        uvs[6] = entry->fullWidth ? static_cast<double>(entry->width) / entry->fullWidth : 0.0;
        uvs[7] = entry->fullHeight ? static_cast<double>(entry->height) / entry->fullHeight : 0.0;
    }
    Function_ReturnRealArray(result, 8, uvs);
}

QS_BUILTIN(F_TexturePreload)
{
    // An entry handle loads the page it lies on, and so the other images on that page with it.
    if (Need(argc, 1)) GR_Texture_Preload(TextureOf(Handle(args, 0)));
}

QS_BUILTIN(F_TextureSetPriority)
{
    if (Need(argc, 2)) GR_Texture_SetPriority(TextureOf(Handle(args, 0)), I(args, 1));
}

QS_BUILTIN(F_TextureGlobalScale)
{
    if (!Need(argc, 1)) return;
    const int32_t scale = I(args, 0);
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 8 & 7 is 0, while
    // 6 & 5 is 4 and is refused. The sign test has to come first, because 0 would pass the bit
    // test.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        ReportRuntimeError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)",
                           true);
        return;
    }
    TextureGlobalScale = scale;
}

QS_BUILTIN(F_TextureSetBlending)
{
    if (Need(argc, 1)) GR_SetTextureBlending(Arg_Bool(args, 0));
}

QS_BUILTIN(F_TextureSetInterpolation)
{
    if (Need(argc, 1)) GR_SetTextureInterpolation(Arg_Bool(args, 0));
}

QS_BUILTIN(F_TextureSetInterpolationExt)
{
    if (Need(argc, 2)) GR_SetTextureInterpolationExt(I(args, 0), Arg_Bool(args, 1));
}

QS_BUILTIN(F_TextureSetRepeat)
{
    if (Need(argc, 1)) GR_SetTextureRepeat(Arg_Bool(args, 0));
}

QS_BUILTIN(F_TextureSetRepeatExt)
{
    if (Need(argc, 2)) GR_SetTextureRepeatExt(I(args, 0), Arg_Bool(args, 1));
}

// ---------------------------------------------------------------- screen

QS_BUILTIN(F_ScreenSave)
{
    if (Need(argc, 1)) Screen_Save(Arg_String(args, 0));
}

QS_BUILTIN(F_ScreenSavePart)
{
    if (!Need(argc, 5)) return;
    int32_t x = I(args, 1), y = I(args, 2), w = I(args, 3), h = I(args, 4);
    int32_t limitW, limitH;
    ScreenSize(&limitW, &limitH);
    // Cutting off the part left of the screen keeps the right edge in place: x -10 with width 100
    // becomes x 0 with width 90. The y axis works the same way.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // Runs after the left side is clipped, so x is no longer negative: x 700 with width 200 on a
    // screen 800 wide leaves a width of 100.
    if (x + w > limitW) w = limitW - x;
    if (y + h > limitH) h = limitH - y;
    // A rectangle wholly off the screen ends up with a size of 0 or less, such as x 900 on a width
    // of 800 giving -100, and is dropped without a report.
    if (w <= 0 || h <= 0) return;
    SaveScreen(Arg_String(args, 0), x, y, w, h);
}

// The handlers cannot be named outside this file, so these rows are their link to game code. Three
// groups follow one another: surfaces, textures and the screen.
const BuiltinRow kFunctions[] = {
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_create_special", F_SurfaceCreateSpecial, 3},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},

    {"texture_exists", F_TextureExists, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_get_uvs", F_TextureGetUVs, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_global_scale", F_TextureGlobalScale, 1},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},

    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
};

}  // namespace

void Screen_Save(const char* name)
{
    // The null test must stand first, since the second half reads the first character.
    if (!name || !*name) {
        ReportRuntimeError("Trying to save screen to empty image file name.", false);
        return;
    }
    int32_t w, h;
    ScreenSize(&w, &h);
    // Starts at 0, 0 with the full screen size, so no clipping is needed as in the part form.
    SaveScreen(name, 0, 0, w, h);
}

void InitGraphicTextureFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
