// The vertex batcher: staging memory that drawers write into, a ring of four
// dynamic vertex buffers the batches are copied into (fans and line strips
// expanded to lists on the way), quads drawn as four vertices through one
// shared index buffer, and the single draw path that picks layout and
// programs. Also the common check of device results.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Base/Console.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/ShaderM.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/VertexFormat.h"
#include "IO/IO_Dialog.h"

int32_t GR_D3D_DrawCallCount = 0;

namespace {

constexpr int kMaxVerts = 16384;
constexpr int kMaxBytes = kMaxVerts * 36;  // 589,824
// One reservation of quads reaches as far as 16-bit indices do: 16,384 quads.
constexpr int kQuadVerts = 65536;
constexpr int kQuadIndices = kQuadVerts / 4 * 6;
constexpr int kStagingBytes = kQuadVerts * 24;  // 1,572,864: quads of the 24-byte format
static_assert(kStagingBytes >= kMaxBytes);
// Quads join an open batch only while it holds at most this many bytes
// (2,592 quads of the 24-byte format, 1,728 of the 36-byte one); a larger
// scene is drawn in pieces of this size, in order: 10,000 sprites of one
// texture in four draws. The process then touches only a piece of the staging
// memory and the driver's vertex buffer holds one piece, not the frame's
// every quad beside a second copy in staging. A single reservation may still
// be as large as the staging memory.
constexpr int kQuadPieceBytes = 6912 * 36;
constexpr int kRingSize = 4;
// Capacities in 36-byte vertices. The first buffer grows when a batch needs
// it, up to the largest batch of fan vertices after expansion and the
// largest quad batch: a game that draws only small batches never makes (nor
// has the driver clear) a buffer of that size.
constexpr uint32_t kSmallRing = 1024;
constexpr uint32_t kLargestRing = 49152;
// A software rasteriser starts shading only what it has been handed: after
// this many vertices (a piece of 24-byte quads) the work so far goes to its
// threads, which then shade while the next piece is built instead of after
// the frame. It sets a piece up (about half a kilobyte a quad, held until the
// piece is shaded) as the piece is drawn: the draw that completes a piece
// first waits for the piece before, so that one piece's data is held at a
// time, not a frame's (nor two frames').
constexpr int kSubmitVertices = kQuadPieceBytes / 24;

struct VertexBatch {
    int kind = -1;  // -1: no batch open
    bool quads = false;  // triangles as quads of four vertices, drawn through the index buffer
    bool white = false;  // quads only: every vertex opaque white
    D3DTexture* texture = nullptr;
    int format = 0;
    int vertexSize = 0;
    int count = 0;
};

VertexBatch g_Batch;
alignas(16) uint8_t g_Staging[kStagingBytes];
HGPU_Buffer* g_Ring[kRingSize];
HGPU_Buffer* g_QuadIndices = nullptr;
uint32_t g_RingCapacity[kRingSize] = {kSmallRing, kSmallRing, kSmallRing, kSmallRing};
int g_RingIndex = 0;
uint32_t g_RingOffset = 0;
int g_TextureStage = 0;
int g_VerticesSinceSubmit = 0;

bool Joinable(int kind) { return kind != PR_LINESTRIP && kind != PR_TRIANGLESTRIP && kind != PR_TRIANGLEFAN; }

uint32_t RingBytes(int index) { return g_RingCapacity[index] * 36; }
static_assert(kLargestRing * 36 >= kStagingBytes);

// Each quad's corners top-left, top-right, bottom-right, bottom-left as the
// triangles (TL, TR, BR) and (BR, BL, TL). Written where the device keeps
// them, so that the process holds no second copy.
HGPU_Buffer* CreateQuadIndices()
{
    constexpr uint32_t bytes = kQuadIndices * sizeof(uint16_t);
    HGPU_Buffer* buffer = HGPU_CreateBuffer(HGPU_BufferKind::Index, bytes, false, nullptr);
    auto* indices = static_cast<uint16_t*>(HGPU_MapBuffer(buffer, HGPU_Map::Discard, 0, bytes));
    if (!indices) {
        HGPU_ReleaseBuffer(buffer);
        return nullptr;
    }
    for (int quad = 0; quad < kQuadVerts / 4; ++quad) {
        const auto first = static_cast<uint16_t>(quad * 4);
        uint16_t* out = indices + quad * 6;
        out[0] = first;
        out[1] = static_cast<uint16_t>(first + 1);
        out[2] = static_cast<uint16_t>(first + 2);
        out[3] = static_cast<uint16_t>(first + 2);
        out[4] = static_cast<uint16_t>(first + 3);
        out[5] = first;
    }
    HGPU_UnmapBuffer(buffer);
    return buffer;
}

// Joins n vertices to the open batch when it is of the same kind, texture
// and format, has room (joinBytes at most) and no state changed since it
// opened; else draws it and opens a new one. Null when n vertices exceed the
// limits.
void* Reserve(int kind, bool quads, bool white, D3DTexture* texture, int format, int n, int maxVerts, int maxBytes,
              int joinBytes)
{
    if (n < 0) n = 0;
    const VertexBatch& b = g_Batch;
    const RenderStateCache& cache = g_RenderStateCache;
    if (b.kind == kind && b.quads == quads && b.texture == texture && b.format == format && Joinable(kind) &&
        b.count + n <= maxVerts && static_cast<int64_t>(b.count + n) * b.vertexSize <= joinBytes &&
        cache.renderDirty == 0 && cache.samplerDirty == 0) {
        uint8_t* out = g_Staging + static_cast<size_t>(b.count) * b.vertexSize;
        g_Batch.count += n;
        g_Batch.white = b.white && white;
        return out;
    }
    GR_VertexBuilder_Flush();
    const int vertexSize = GR_VertexBuilder_VertexSize(format);
    if (static_cast<int64_t>(n) * vertexSize > maxBytes || n > maxVerts) {
        LogConsole->Output("Vertex batch: %d vertices of %d bytes do not fit one batch\n", n, vertexSize);
        return nullptr;
    }
    g_Batch = VertexBatch{kind, quads, quads && white, texture, format, vertexSize, n};
    return g_Staging;
}

// Sets up layout, programs and state for a draw from the buffer; false when
// nothing can be drawn.
bool PrepareDraw(int format, HGPU_Buffer* buffer, uint32_t byteOffset, bool white = false);

// Replaces the first buffer with one of twice its capacity, as often as the
// bytes need, up to kLargestRing; false when they cannot fit or the buffer
// cannot be made (the old one stays). Draws already made from the old buffer
// keep its contents.
bool GrowFirstRing(uint32_t bytes)
{
    uint32_t capacity = g_RingCapacity[0];
    while (capacity * 36 < bytes && capacity < kLargestRing)
        capacity = capacity * 2 < kLargestRing ? capacity * 2 : kLargestRing;
    if (bytes > capacity * 36) return false;
    HGPU_Buffer* grown = HGPU_CreateBuffer(HGPU_BufferKind::Vertex, capacity * 36, true, nullptr);
    if (!grown) return false;
    HGPU_ReleaseBuffer(g_Ring[0]);
    g_Ring[0] = grown;
    g_RingCapacity[0] = capacity;
    return true;
}

// Finds room for the bytes in the ring: after the last write in the current
// buffer, else at the start of the next buffer (in ring order) that holds
// them, else in the first buffer grown to hold them.
bool PlaceInRing(uint32_t bytes, uint32_t vertexSize)
{
    g_RingOffset = (g_RingOffset + vertexSize - 1) / vertexSize * vertexSize;
    if (g_RingOffset + bytes <= RingBytes(g_RingIndex)) return true;
    g_RingOffset = 0;
    for (int step = 1; step <= kRingSize; ++step) {
        const int index = (g_RingIndex + step) % kRingSize;
        if (g_Ring[index] && bytes <= RingBytes(index)) {
            g_RingIndex = index;
            return true;
        }
    }
    if (!GrowFirstRing(bytes)) return false;
    g_RingIndex = 0;
    return true;
}

// A segment of a strip lights the pixel it starts in, where the segment
// before it ended, when it leaves the pixel's diamond (|dx| + |dy| < 1/2
// round the centre). The rasteriser settles a start on the centre, or a
// float's error from it, by the segment's direction and may leave the pixel
// dark; a start moved back along the segment by kStartBack, still well
// inside the diamond, is no tie. Only the runner's 2D formats (a game's own
// format may hold anything where they hold x and y), whose x and y are pixels
// unless a view scales them.
constexpr float kStartBack = 1.0f / 64;

// Writes the segment's start, read from the staged vertex at start (the
// mapped buffer is written only), moved back where it needs it.
void MoveStartBack(uint8_t* out, const uint8_t* start, const uint8_t* end, int format)
{
    if (format != 16 && format != 24) return;
    const size_t at = format == 24 ? 12 : 0;
    float a[2], b[2];
    std::memcpy(a, start + at, sizeof a);
    std::memcpy(b, end + at, sizeof b);
    const float dx = b[0] - a[0], dy = b[1] - a[1], length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.5f)) return;
    const float centreDistance = std::fabs(a[0] - std::floor(a[0]) - 0.5f) + std::fabs(a[1] - std::floor(a[1]) - 0.5f);
    if (!(centreDistance < 0.5f - 2 * kStartBack)) return;
    a[0] -= dx / length * kStartBack;
    a[1] -= dy / length * kStartBack;
    std::memcpy(out + at, a, sizeof a);
}

void CopyBatch(uint8_t* out, int count, int vertexSize, int format, int kind)
{
    const size_t size = static_cast<size_t>(vertexSize);
    if (kind == PR_LINESTRIP) {
        // A strip (v0, v1, v2, ...) becomes the list (v0, v1), (v1, v2), ...,
        // so that each segment has a start of its own to move.
        for (int k = 0; k + 1 < count; ++k) {
            const uint8_t* start = g_Staging + size * k;
            std::memcpy(out, start, size * 2);
            MoveStartBack(out, start, start + size, format);
            out += size * 2;
        }
        return;
    }
    if (kind != PR_TRIANGLEFAN) {
        std::memcpy(out, g_Staging, size * count);
        return;
    }
    // Fan (v0, v1, v2, v3, ...) becomes the list (v0, v1, v2), (v0, v2, v3), ...
    for (int k = 1; k + 1 < count; ++k) {
        std::memcpy(out, g_Staging, size);
        std::memcpy(out + size, g_Staging + size * k, size * 2);
        out += size * 3;
    }
}

}  // namespace

int GR_VertexBuilder_VertexSize(int format)
{
    if (format == 16 || format == 24 || format == 36) return format;
    if (const VertexFormat* user = (format & VERTEX_FORMAT_USER) ? VertexFormat_Get(format) : nullptr)
        return user->size;
    LogConsole->Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(format));
    return 1;
}

int GR_VertexBuilder_GetMaxVerts() { return kMaxVerts; }

int GR_VertexBuilder_GetMaxBytes() { return kMaxBytes; }

void GR_VertexBuilder_SetTextureStage(int stage) { g_TextureStage = stage; }

void GR_VertexBuilder_BindBatchTexture(D3DTexture* texture) { GR_D3D_SetTexture(g_TextureStage, texture); }

void GR_VertexBuilder_Init()
{
    GR_VertexBuilder_Free();
    if (!HGPU_HasDevice()) return;
    for (int i = 0; i < kRingSize; ++i) {
        g_Ring[i] = HGPU_CreateBuffer(HGPU_BufferKind::Vertex, RingBytes(i), true, nullptr);
        if (!g_Ring[i]) GR_D3D_CheckHResult(HGPU_E_FAIL, "GR_D3D_Device->CreateBuffer", __LINE__, __FILE__);
    }
    g_QuadIndices = CreateQuadIndices();
    if (!g_QuadIndices) GR_D3D_CheckHResult(HGPU_E_FAIL, "GR_D3D_Device->CreateBuffer", __LINE__, __FILE__);
    VertexBuilder_CreateBuiltinShaders();
}

void GR_VertexBuilder_Free()
{
    for (HGPU_Buffer*& buffer : g_Ring) {
        HGPU_ReleaseBuffer(buffer);
        buffer = nullptr;
    }
    HGPU_ReleaseBuffer(g_QuadIndices);
    g_QuadIndices = nullptr;
    for (uint32_t& capacity : g_RingCapacity) capacity = kSmallRing;
    g_RingIndex = 0;
    g_RingOffset = 0;
    VertexBuilder_ReleaseBuiltinShaders();
    VertexFormat_ReleaseLayouts();
    VertexBuffer_FreeHardwareBuffers();
    g_Batch = VertexBatch{};
}

void* GR_VertexBuilder_AllocVerts(int kind, D3DTexture* texture, int format, int n)
{
    return Reserve(kind, false, false, texture, format, n, kMaxVerts, kMaxBytes, kMaxBytes);
}

void* GR_VertexBuilder_AllocQuads(D3DTexture* texture, int format, int quads, bool white)
{
    return Reserve(PR_TRIANGLELIST, true, white, texture, format, quads > 0 ? quads * 4 : 0, kQuadVerts,
                   kStagingBytes, kQuadPieceBytes);
}

void GR_VertexBuilder_ReturnVerts(int n)
{
    if (n <= 0 || g_Batch.kind < 0) return;
    g_Batch.count = n < g_Batch.count ? g_Batch.count - n : 0;
}

void GR_VertexBuilder_Flush()
{
    VertexBatch& b = g_Batch;
    if (b.kind < 0) {
        g_RenderStateCache.Flush();
        return;
    }
    const bool fan = b.kind == PR_TRIANGLEFAN, strip = b.kind == PR_LINESTRIP;
    const int vertices = fan ? (b.count >= 3 ? (b.count - 2) * 3 : 0) : strip ? (b.count >= 2 ? (b.count - 1) * 2 : 0) : b.count;
    const int topology = fan ? PR_TRIANGLELIST : strip ? PR_LINELIST : b.kind;
    const uint32_t bytes = static_cast<uint32_t>(vertices) * static_cast<uint32_t>(b.vertexSize);
    if (bytes == 0) {
        // Nothing to draw: no vertices, or a format without any elements.
        b = VertexBatch{};
        g_RenderStateCache.Flush();
        return;
    }
    const bool submits = g_VerticesSinceSubmit + vertices >= kSubmitVertices;
    if (submits) HGPU_WaitSubmitted();
    if (g_Ring[g_RingIndex]) {
        if (!PlaceInRing(bytes, static_cast<uint32_t>(b.vertexSize))) {
            // Only a batch larger than the staging memory could miss every
            // buffer; it is dropped rather than kept open forever.
            b = VertexBatch{};
            g_RenderStateCache.Flush();
            return;
        }
        HGPU_Buffer* buffer = g_Ring[g_RingIndex];
        void* out = HGPU_MapBuffer(buffer, g_RingOffset == 0 ? HGPU_Map::Discard : HGPU_Map::NoOverwrite,
                                   g_RingOffset, bytes);
        if (out) {
            CopyBatch(static_cast<uint8_t*>(out), b.count, b.vertexSize, b.format, b.kind);
            HGPU_UnmapBuffer(buffer);
        }
    }
    GR_VertexBuilder_BindBatchTexture(b.texture);
    if (!b.quads) {
        GR_D3D_DrawPrimitive(topology, vertices, g_RingOffset, b.format, g_Ring[g_RingIndex]);
    } else if (g_QuadIndices && PrepareDraw(b.format, g_Ring[g_RingIndex], g_RingOffset, b.white)) {
        HGPU_SetIndexBuffer(g_QuadIndices);
        HGPU_DrawIndexed(HGPU_Topology::TriangleList, static_cast<uint32_t>(vertices / 4 * 6), 0);
    }
    b = VertexBatch{};
    g_RingOffset += bytes;
    ++GR_D3D_DrawCallCount;
    g_VerticesSinceSubmit += vertices;
    if (submits) {
        HGPU_Submit();
        g_VerticesSinceSubmit = 0;
    }
    g_RenderStateCache.Flush();
}

void GR_VertexBuilder_Reset() { g_Batch = VertexBatch{}; }

void GR_VertexBuilder_ForgetTexture(D3DTexture* texture)
{
    if (texture && g_Batch.kind >= 0 && g_Batch.texture == texture) GR_VertexBuilder_Flush();
}

void GR_D3D_DrawPrimitive(int kind, int vertexCount, uint32_t byteOffset, int format, HGPU_Buffer* buffer)
{
    // Without vertex data there is nothing the device could read.
    if (vertexCount <= 0 || !PrepareDraw(format, buffer, byteOffset)) return;
    const HGPU_Topology topology =
        (kind >= PR_POINTLIST && kind <= PR_TRIANGLESTRIP) ? static_cast<HGPU_Topology>(kind) : HGPU_Topology::PointList;
    HGPU_Draw(topology, static_cast<uint32_t>(vertexCount), 0);
}

namespace {

bool PrepareDraw(int format, HGPU_Buffer* buffer, uint32_t byteOffset, bool white)
{
    if (!HGPU_HasDevice()) return false;
    const int stride = GR_VertexBuilder_VertexSize(format);
    if (!buffer || stride < 1) return false;
    const bool lit = StateManagerM::GetLighting();
    HGPU_InputLayout* layout = nullptr;
    HGPU_Shader* vertex = BuiltinVS16;
    HGPU_Shader* pixel = BuiltinPSColour;
    bool fullApply = true;
    auto textured36 = [&] {
        vertex = lit ? BuiltinVS36Lit : BuiltinVS36;
        pixel = BuiltinPSTextured[lit ? 2 : 1];
    };
    if (const ShaderResource* shader = Shader_GetCurrentRecord()) {
        // A game shader brings its own programs and constants; the engine's
        // constant buffers are uploaded again once it is gone.
        fullApply = false;
        if (shader->backend >= 0) {
            vertex = Shader_GetVertexShader(shader->backend);
            pixel = Shader_GetPixelShader(shader->backend);
            Shader_BindConstantBuffers(shader->backend);
            layout = Shader_GetInputLayout(shader->backend, format);
            StateManagerM::MarkGroups(STATE_GROUP_MATRICES | STATE_GROUP_PIXEL | STATE_GROUP_FOG | STATE_GROUP_LIGHTS);
        } else {
            layout = VertexBuilder_GetBuiltinLayout(36);
        }
    } else if (format == 16) {
        layout = VertexBuilder_GetBuiltinLayout(16);
    } else if (format == 24) {
        layout = VertexBuilder_GetBuiltinLayout(24);
        vertex = BuiltinVS24;
        pixel = BuiltinPSTextured[0];
    } else if (format == 36) {
        layout = VertexBuilder_GetBuiltinLayout(36);
        textured36();
    } else if (VertexFormat* user = (format & VERTEX_FORMAT_USER) ? VertexFormat_Get(format) : nullptr) {
        // Programs by the usages present; the format's own layout feeds them
        // either way, so no program reads past the elements the vertex has.
        const uint32_t positionColour = VertexUsageBit(VERTEX_USE_POSITION) | VertexUsageBit(VERTEX_USE_COLOUR);
        const uint32_t textured = positionColour | VertexUsageBit(VERTEX_USE_TEXCOORD);
        layout = GR_D3D_GetVertexFormatLayout(user);
        if (user->usageMask == textured) {
            vertex = BuiltinVS24;
            pixel = BuiltinPSTextured[0];
        } else if (user->usageMask == (textured | VertexUsageBit(VERTEX_USE_NORMAL))) {
            textured36();
        }
    }
    // An unknown format has a one-byte stride that no layout can be read with.
    if (!layout) {
        LogConsole->Output("Draw failed due to invalid input layout\n");
        return false;
    }
    HGPU_SetVertexBuffer(buffer, static_cast<uint32_t>(stride), byteOffset);
    HGPU_SetInputLayout(layout);
    HGPU_SetShaders(vertex, VertexBuilder_PixelProgram(pixel, StateManagerM::GetAlphaTest(), StateManagerM::GetFog(),
                                                       white && pixel == BuiltinPSTextured[0]));
    StateManagerM::Apply(fullApply);
    return true;
}

}  // namespace

bool GR_D3D_CheckHResult(HGPU_Result result, const char* call, int line, const char* file)
{
    if (result >= 0) return true;
    const char* name = file ? file : "";
    if (const char* slash = std::strrchr(name, '/')) name = slash;
    char text[1024];
    std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                  static_cast<unsigned>(result), call ? call : "", line, name);
    ShowMessageBox(text);
    return false;
}

OpenVertexBatch GR_VertexBuilder_GetOpenBatch()
{
    return {g_Batch.kind, g_Batch.quads, g_Batch.white, g_Batch.texture, g_Batch.format, g_Batch.vertexSize,
            g_Batch.count, g_Staging};
}
