// The surface records by id, their render targets and the surface target
// stack over the texture layer's stack of bound targets.
#include "Graphics/Graphics_Surface.h"

#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/Hash.h"
#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Function.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_FunctionsM.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureDraw.h"
#include "Graphics/TBitmap.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"

int32_t ApplicationSurface = APPLICATION_SURFACE_NONE;
int32_t ApplicationSurfaceWidth = -1, ApplicationSurfaceHeight = -1;
namespace {
bool NoGui() { return false; }
void Nothing() {}
// No member is ever null, here or after GR_Surface_SetHooks, so the stack calls them without a
// check.
SurfaceHooks s_hooks = {GR_D3D_SetView, NoGui, Nothing};

constexpr float kDegreesToRadians = 0.017453292f;
// GR_Texture_CreateRenderTarget tells only 1 and 2 apart; 4, like any other value, gives 8-bit
// RGBA.
constexpr int kFormatKindRGBA = 4;

// One saved level: what setting a target changed.
struct StackEntry {
    int32_t viewport[4];
    RendererViewRectangle view;
    bool noSpriteCulling;
    // The ids of g_Bound as they were before this level was set, not the ones it bound.
    int32_t bound[4];
};
// The texture layer's eight levels are met long before this.
constexpr int kMaxEntries = 35;

// Entries below g_Depth are live; the one at g_Depth is the next to be written.
StackEntry g_Stack[kMaxEntries];
int32_t g_Depth = 0;
// Surface ids in the four target slots of the current level, -1 for none. Slot 0 is the target
// that the stack pushes and pops.
int32_t g_Bound[4] = {-1, -1, -1, -1};
// Where the search for a free id starts. It only moves forward until GR_Surface_ForgetAll, so the
// id of a freed surface is not handed out again before then.
int32_t g_NextId = 0;

Hash<SSurface>& Map()
{
    static Hash<SSurface> map(128);
    return map;
}

D3DTexture* TextureOf(const SSurface* surface)
{
    // Takes null, so the result of a lookup can be passed straight in. A record whose texture is
    // -1 also gives null, as the texture table has no such index.
    return surface ? GR_Texture_GetD3D(surface->texture) : nullptr;
}

bool IsBound(int32_t id)
{
    // Looks at the current level only; ids saved in g_Stack are not searched.
    for (int32_t bound : g_Bound)
        if (bound == id) return true;
    return false;
}

void SetView(float x, float y, float width, float height, float angle)
{
    s_hooks.setView(x, y, width, height, angle);
}

bool DrawableSize(int32_t width, int32_t height)
{
    const int32_t limit = GR_D3D_GetMaxTextureSize();
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

// Makes the render target for a new record (id below 0) or for an existing one, and returns the
// surface's id or -1. The record gets its texture and size only once the device texture is known
// to exist. For an existing id the old texture index is simply overwritten, which is why
// GR_Surface_Resize releases the old target beforehand.
int32_t CreateTarget(int32_t width, int32_t height, int32_t id, bool depth, int32_t formatKind)
{
    SSurface* surface = nullptr;
    if (id < 0) {
        // Tested before an id is taken, so a bad size uses none up.
        if (!DrawableSize(width, height)) return -1;
        while (Map().Find(g_NextId)) ++g_NextId;
        surface = new SSurface{g_NextId++, -1, 0, 0};
        // The map has not taken the record over when the insertion fails, so it is deleted here.
        if (!Map().Insert(surface->id, surface)) {
            delete surface;
            return -1;
        }
        // Chains stay short however many surfaces there are (a failed
        // rehash only leaves them longer).
        Hash<SSurface>& map = Map();
        // mask + 1 is the number of buckets. With 128 of them the 257th surface asks for 256.
        if (map.count > 2 * (map.mask + 1)) map.Rehash(2 * (map.mask + 1));
    } else {
        surface = Map().Find(id);
        if (!surface || !DrawableSize(width, height)) return -1;
    }
    const int32_t texture = GR_Texture_CreateRenderTarget(width, height, true, depth, formatKind);
    // A texture the memory could not hold: a surface without one must not
    // pass for one that was made.
    if (!GR_Texture_GetD3D(texture)) {
        // The texture table hands out a slot even when the device texture failed; this gives the
        // slot back.
        GR_Texture_Free(texture);
        LogConsole->Output("%s: a surface of %d x %d pixels cannot be made: out of memory\n",
                           CurrentBuiltinFunction ? CurrentBuiltinFunction->name : "surface_create", width, height);
        // Only a record made by this call is removed. An existing surface stays known under its
        // id, so game code can try again with it.
        if (id < 0) Map().Delete(surface->id, HASH_DELETE_VALUE);
        return -1;
    }
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    // Reached when the application surface gets a new target through its id, as in a resize. While
    // ApplicationSurface_Make runs, the new id is not yet recorded.
    if (surface->id == ApplicationSurface) {
        ApplicationSurfaceWidth = width;
        ApplicationSurfaceHeight = height;
    }
    return surface->id;
}

}  // namespace

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id)
{
    return CreateTarget(width, height, id, false, kFormatKindRGBA);
}

int32_t GR_Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t formatKind)
{
    return CreateTarget(width, height, id, true, formatKind);
}

bool GR_Surface_Exists(int32_t id) { return Map().Find(id) != nullptr; }

SSurface* GR_Surface_Get(int32_t id) { return Map().Find(id); }

void GR_Surface_ForEach(void (*visit)(const SSurface& surface, void* context), void* context)
{
    const Hash<SSurface>& map = Map();
    // The next node is read after visit returns, so a visit that freed its surface would leave the
    // walk on a deleted node.
    for (int32_t b = 0; b <= map.mask; ++b)
        for (auto* node = map.buckets[b].first; node; node = node->next) visit(*node->value, context);
}

// The application surface answers its recorded size also while it is
// switched off and its id is the marker: then the back buffer's.
int32_t GR_Surface_GetWidth(int32_t id)
{
    if (id == ApplicationSurface) return ApplicationSurfaceWidth;
    const SSurface* surface = Map().Find(id);
    return surface ? surface->width : -1;
}

int32_t GR_Surface_GetHeight(int32_t id)
{
    if (id == ApplicationSurface) return ApplicationSurfaceHeight;
    const SSurface* surface = Map().Find(id);
    return surface ? surface->height : -1;
}

int32_t GR_Surface_GetTexture(int32_t id)
{
    const SSurface* surface = Map().Find(id);
    return surface ? surface->texture : -1;
}

void GR_Surface_Free(int32_t id, bool force)
{
    if (id == ApplicationSurface && !force) return;
    // Queued geometry may still draw from this surface, so it goes out before the texture does.
    GR_VertexBuilder_Flush();
    if (!GR_Surface_FreeTexture(id)) return;
    Map().Delete(id, HASH_DELETE_VALUE);
    // Back to the marker, so that ApplicationSurface_Make sees that there is none.
    if (id == ApplicationSurface) ApplicationSurface = APPLICATION_SURFACE_NONE;
}

// Takes the surface out of every place it is bound, then frees its texture, but keeps the record
// in the map. GR_Surface_Free deletes the record afterwards, while GR_Surface_Resize gives it a
// new target under the same id.
SSurface* GR_Surface_FreeTexture(int32_t id)
{
    SSurface* surface = Map().Find(id);
    if (!surface) return nullptr;
    // Any slot counts: a surface bound only in slot 2 ends the current level too. One level at
    // most is popped.
    if (IsBound(id)) GR_Surface_ResetTarget();
    // Still bound in a further slot or a saved level, the target would be
    // refused by the texture layer; those levels draw to the frame instead.
    for (int32_t& bound : g_Bound)
        if (bound == id) bound = -1;
    if (D3DTexture* texture = TextureOf(surface)) GR_D3D_UnbindRenderTarget(texture);
    GR_Texture_Free(surface->texture);
    surface->texture = -1;
    return surface;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    GR_VertexBuilder_Flush();
    SSurface* surface = GR_Surface_FreeTexture(id);
    if (!surface) return false;
    // Should the new target fail, the surface remains with size 0 and no texture, and
    // GR_Surface_DrawStretched refuses it before dividing by its size.
    surface->width = surface->height = 0;
    // Stands only if the creation below fails; otherwise CreateTarget records the new size.
    if (id == ApplicationSurface) ApplicationSurfaceWidth = ApplicationSurfaceHeight = 1;
    return GR_Surface_Create(width, height, id) >= 0;
}

// The order matters: queued drawing first, then the target stack, then the textures, and the
// records last, since the walk over the textures reads them.
void GR_Surface_ReleaseAll()
{
    GR_VertexBuilder_Flush();
    // Undone from the top, so that each level restores what it saved.
    while (g_Depth > 0 && GR_Surface_ResetTarget()) {
    }
    for (int32_t& bound : g_Bound) bound = -1;
    GR_Surface_ForEach(
        [](const SSurface& surface, void*) {
            if (D3DTexture* texture = TextureOf(&surface)) GR_D3D_UnbindRenderTarget(texture);
            GR_Texture_Free(surface.texture);
        },
        nullptr);
    Map().Clear(HASH_DELETE_VALUE);
    // The recorded size is kept, unlike in GR_Surface_ForgetAll, so ApplicationSurface_Make can
    // build the surface again at the same size. g_NextId also runs on.
    ApplicationSurface = APPLICATION_SURFACE_NONE;
}

void GR_Surface_ForgetAll()
{
    // Frees no textures: GR_Texture_FreeAll has already emptied the table when it calls this, and
    // the indices in the records mean nothing by then.
    Map().Clear(HASH_DELETE_VALUE);
    ApplicationSurface = APPLICATION_SURFACE_NONE;
    ApplicationSurfaceWidth = ApplicationSurfaceHeight = -1;
    for (int32_t& bound : g_Bound) bound = -1;
    g_Depth = 0;
    g_NextId = 0;
}

bool GR_Surface_SetTarget(int32_t slot, int32_t id)
{
    if (slot < 0 || slot > 3 || !GR_D3D_DeviceExists()) return false;
    // What is queued was meant for the old target and has to be drawn before the switch.
    GR_VertexBuilder_Flush();
    const SSurface* surface = Map().Find(id);
    D3DTexture* texture = TextureOf(surface);
    if (!texture || g_Depth >= kMaxEntries) return false;
    // Further slots save nothing themselves. They change the current level, and the next reset
    // puts back the ids saved when that level was pushed.
    if (slot > 0) {
        g_Bound[slot] = id;
        return GR_D3D_SetRenderTarget(slot, texture);
    }
    // The texture layer saves its targets before slot 0 changes. Our own entry is taken only once
    // this succeeds, which keeps the two stacks level with each other.
    if (!GR_D3D_PushRenderTargets()) {
        ShowRuntimeError(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().", false);
        return false;
    }
    StackEntry& entry = g_Stack[g_Depth++];
    GR_D3D_GetViewport(&entry.viewport[0], &entry.viewport[1], &entry.viewport[2], &entry.viewport[3]);
    entry.view = GR_D3D_GetView();
    entry.noSpriteCulling = NoSpriteCulling;
    // Copied before slot 0 is overwritten. Setting surface 5 and then 7 saves -1 and then 5, so
    // the first reset returns to 5 and the second to no surface.
    std::memcpy(entry.bound, g_Bound, sizeof g_Bound);
    GR_D3D_SetRenderTarget(0, texture);
    GR_D3D_SetViewport(0, 0, surface->width, surface->height);
    // One view unit per surface pixel, with the origin at the top left and no rotation.
    SetView(0, 0, static_cast<float>(surface->width), static_cast<float>(surface->height), 0);
    g_Bound[0] = id;
    // The cull rectangle follows from the view, which has just changed.
    GR_InvalidateCullRect();
    return true;
}

// Undoes the latest GR_Surface_SetTarget of slot 0: targets, bound ids, culling, then viewport and
// view. Without a device it returns false and leaves the depth as it is, which also ends the loop
// in GR_Surface_ReleaseAll.
bool GR_Surface_ResetTarget()
{
    if (!GR_D3D_DeviceExists()) return false;
    GR_VertexBuilder_Flush();
    if (g_Depth == 0) {
        // Nothing was set: the texture layer's levels are left alone, so a
        // stray reset cannot undo a level that someone else pushed.
        g_Bound[0] = -1;
        return false;
    }
    GR_D3D_PopRenderTargets();
    // The entry is not cleared, so it can still be read below; the next level set overwrites it.
    const StackEntry& entry = g_Stack[--g_Depth];
    std::memcpy(g_Bound, entry.bound, sizeof g_Bound);
    NoSpriteCulling = entry.noSpriteCulling;
    if (s_hooks.guiActive()) {
        s_hooks.guiBegin();
    } else {
        GR_D3D_SetViewport(entry.viewport[0], entry.viewport[1], entry.viewport[2], entry.viewport[3]);
        SetView(entry.view.x, entry.view.y, entry.view.width, entry.view.height, entry.view.angle);
    }
    GR_InvalidateCullRect();
    return true;
}

int32_t GR_Surface_StackDepth() { return g_Depth; }

bool GR_Surface_Draw(int32_t id, float x, float y)
{
    const SSurface* surface = Map().Find(id);
    return surface && GR_Texture_Draw(surface->texture, x, y);
}

bool GR_Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                        float alpha)
{
    const SSurface* surface = Map().Find(id);
    // The texture layer takes radians: 90 degrees become about 1.5708.
    return surface && GR_Texture_DrawExt(surface->texture, 0, 0, x, y, xScale, yScale, angle * kDegreesToRadians,
                                         colour, alpha);
}

bool GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const SSurface* surface = Map().Find(id);
    // A size of 0 on either side is refused, which also keeps the divisions below from dividing by
    // zero.
    if (!surface || width <= 0 || height <= 0 || surface->width <= 0 || surface->height <= 0) return false;
    // The wanted size becomes a scale: a surface 128 wide drawn 320 wide gets 2.5.
    return GR_Texture_DrawExt(surface->texture, 0, 0, x, y, width / static_cast<float>(surface->width),
                              height / static_cast<float>(surface->height), 0, colour, alpha);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, uint32_t colour, float alpha)
{
    const SSurface* surface = Map().Find(id);
    if (!surface) {
        // Unlike the other draw calls, which only return false, this one also raises an error.
        ReportRuntimeError("Trying to use non-existing surface.", false);
        return false;
    }
    return GR_Texture_DrawPart(surface->texture, left, top, width, height, x, y, xScale, yScale, 0, colour, alpha);
}

bool GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, uint32_t colourTL, uint32_t colourTR,
                            uint32_t colourBR, uint32_t colourBL, float alpha)
{
    const SSurface* surface = Map().Find(id);
    return surface && GR_Texture_DrawGeneral(surface->texture, left, top, width, height, x, y, xScale, yScale,
                                             angle * kDegreesToRadians, colourTL, colourTR, colourBR, colourBL,
                                             alpha);
}

bool GR_Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool hRepeat, bool vRepeat,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                          float alpha)
{
    const SSurface* surface = Map().Find(id);
    return surface && GR_Texture_DrawTiled(surface->texture, 0, 0, x, y, xScale, yScale, hRepeat, vRepeat,
                                           regionLeft, regionTop, regionWidth, regionHeight, colour, alpha);
}

uint32_t* GR_Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!GR_D3D_DeviceExists()) return nullptr;
    // Without this, drawing still in the queue would be missing from the pixels read.
    GR_VertexBuilder_Flush();
    D3DTexture* texture = TextureOf(Map().Find(id));
    if (!texture || width <= 0 || height <= 0) return nullptr;
    return GR_D3D_ReadTexturePixels(texture, x, y, width, height);
}

void GR_Surface_WritePixels(int32_t id, const uint32_t* pixels, int32_t x, int32_t y, int32_t width,
                            int32_t height)
{
    D3DTexture* texture = TextureOf(Map().Find(id));
    if (texture && pixels && width > 0 && height > 0) GR_D3D_WriteTexturePixels(pixels, texture, x, y, width, height);
}

TBitmap* GR_Surface_ToBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // No image can be larger than a texture: a larger rectangle would only
    // ask for memory to fill with nothing.
    const int32_t limit = GR_D3D_GetMaxTextureSize();
    // Only the upper limit is tested here; a width of 0 or -5 passes and is turned down by
    // GR_Surface_ReadPixels.
    if (width > limit || height > limit) {
        OutputConsole->Output("%s: a rectangle of %d x %d pixels is larger than an image can be (%d x %d)\n",
                              CurrentBuiltinFunction ? CurrentBuiltinFunction->name : "surface read", width, height,
                              limit, limit);
        return nullptr;
    }
    uint32_t* pixels = GR_Surface_ReadPixels(id, x, y, width, height);
    if (!pixels) return nullptr;
    TBitmap* bitmap = TBitmap_FromDevicePixels(pixels, width, height);
    // The block from GR_Surface_ReadPixels is owned here and is freed whether or not a bitmap came
    // of it.
    MemoryManager::Free(pixels);
    return bitmap;
}

SurfaceHooks GR_Surface_SetHooks(const SurfaceHooks& hooks)
{
    // Holds complete hooks, so a caller can hand the result back later to restore them.
    const SurfaceHooks previous = s_hooks;
    s_hooks.setView = hooks.setView ? hooks.setView : GR_D3D_SetView;
    s_hooks.guiActive = hooks.guiActive ? hooks.guiActive : NoGui;
    s_hooks.guiBegin = hooks.guiBegin ? hooks.guiBegin : Nothing;
    return previous;
}

// Only records the size. An existing application surface keeps its target, though
// GR_Surface_GetWidth and GR_Surface_GetHeight answer the new numbers at once.
void ApplicationSurface_SetSize(int32_t width, int32_t height)
{
    ApplicationSurfaceWidth = width;
    ApplicationSurfaceHeight = height;
}

void ApplicationSurface_Make()
{
    if (GR_Surface_Exists(ApplicationSurface)) return;
    const int32_t id = GR_Surface_Create(ApplicationSurfaceWidth, ApplicationSurfaceHeight, -1);
    // After a failure, such as an unset size of -1, the marker stays and the next call tries
    // again.
    ApplicationSurface = id >= 0 ? id : APPLICATION_SURFACE_NONE;
}

void ApplicationSurface_Free()
{
    // Forced, as GR_Surface_Free otherwise keeps the application surface.
    if (ApplicationSurface != APPLICATION_SURFACE_NONE) GR_Surface_Free(ApplicationSurface, true);
    // GR_Surface_Free returns early when the id has no record, so the marker is set here for that
    // case.
    ApplicationSurface = APPLICATION_SURFACE_NONE;
}
