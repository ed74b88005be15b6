/*
 * Keeps a list of texture copies under handles, so that their pixels can be read back later.
 * Taking one makes a target of the source's size and resolves the source into it; reading looks
 * the handle up and fills a fresh block with the wanted rows. The list owns the copies until they
 * are released.
 */
#include "Graphics/Graphics_Snapshot.h"

#include <vector>

#include "Base/MemoryManager.h"
#include "Graphics/Graphics_FunctionsM.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_GPU.h"

namespace {
struct Snapshot {
    uint32_t handle;
    HGPU_Texture* texture;
};
std::vector<Snapshot> s_snapshots;
uint32_t s_lastHandle = 0;

HGPU_Texture* Find(uint32_t handle)
{
    for (const Snapshot& s : s_snapshots)
        if (s.handle == handle) return s.texture;
    return nullptr;
}
}  // namespace

uint32_t GR_Snapshot_Take(D3DTexture* texture)
{
    if (!texture || !HGPU_HasDevice()) return 0;
    // Drawing still queued in the vertex builder belongs to the picture and must reach the texture
    // first.
    GR_VertexBuilder_Flush();
    HGPU_Texture* source = GR_D3D_TextureOnDevice(texture);
    if (!source) return 0;
    // A target: the device lets it show the source's store until either is
    // written, so that taking it copies nothing.
    HGPU_Texture* copy =
        HGPU_CreateTexture(HGPU_TextureWidth(source), HGPU_TextureHeight(source), HGPU_Format::R8G8B8A8,
                           HGPU_BIND_SHADER_RESOURCE | HGPU_BIND_RENDER_TARGET, 1, nullptr);
    if (!copy) return 0;
    HGPU_ResolveTexture(copy, source);
    // Incremented before use, so the first handle is 1 and 0 stays free to mean failure.
    s_snapshots.push_back({++s_lastHandle, copy});
    return s_lastHandle;
}

uint32_t* GR_Snapshot_ReadRows(uint32_t snapshot, int32_t y, int32_t rows)
{
    HGPU_Texture* texture = Find(snapshot);
    if (!texture || rows <= 0) return nullptr;
    const int32_t width = HGPU_TextureWidth(texture);
    // Every pixel is read: no clearing.
    auto* pixels = static_cast<uint32_t*>(QS_ALLOC(size_t(width) * size_t(rows) * 4, false));
    if (!pixels) return nullptr;
    // Rows are packed without padding: a width of 100 pixels gives a pitch of 400 bytes.
    if (!HGPU_ReadTexture(texture, 0, y, width, rows, pixels, width * 4)) {
        MemoryManager::Free(pixels);
        return nullptr;
    }
    return pixels;
}

void GR_Snapshot_Release(uint32_t snapshot)
{
    for (size_t i = 0; i < s_snapshots.size(); ++i)
        if (s_snapshots[i].handle == snapshot) {
            HGPU_ReleaseTexture(s_snapshots[i].texture);
            s_snapshots.erase(s_snapshots.begin() + std::ptrdiff_t(i));
            return;
        }
}

void GR_Snapshot_ReleaseAll()
{
    for (const Snapshot& s : s_snapshots) HGPU_ReleaseTexture(s.texture);
    // s_lastHandle is left alone, so an old handle finds nothing rather than a newer copy.
    s_snapshots.clear();
}

void GR_Snapshot_Reset()
{
    GR_Snapshot_ReleaseAll();
    s_lastHandle = 0;
}
