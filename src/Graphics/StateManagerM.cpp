/*
 * Collects render and sampler settings in a CPU copy and turns them into device state when Apply
 * is called. Setters write the shadow and mark its group in g_Groups; Apply rebuilds and binds the
 * marked groups, then clears their marks. Blend, depth-stencil and rasteriser objects are made
 * anew on a change, samplers are cached by combination, and constant buffers are updated in place.
 * Matrices and lights live outside the shadow, so a change to them has to be announced through
 * MarkGroups. Release drops the device objects and marks everything, so the next Apply builds them
 * again.
 */
#include "Graphics/StateManagerM.h"

#include <cstring>

#include "GameData/GameHeader.h"
#include "Graphics/Graphics_Lights.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_GPU.h"

namespace {

// Blend, stencil, cull and fill codes are kept as given and converted in Apply, so a save and
// restore loses nothing.
struct Shadow {
    int32_t srcBlend = HGPU_BLEND_ONE, destBlend = HGPU_BLEND_ZERO;
    int32_t srcBlendAlpha = HGPU_BLEND_ONE, destBlendAlpha = HGPU_BLEND_ZERO;
    int32_t colourWriteMask = 15;
    bool blendEnable = false;
    bool depthEnable = false, depthWrite = false;
    int32_t depthFunc = HGPU_CMP_LESS_EQUAL;
    bool stencilEnable = false;
    int32_t stencilRef = 0, stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    int32_t stencilFunc = HGPU_CMP_ALWAYS;
    int32_t stencilFail = 1, stencilDepthFail = 1, stencilPass = 1;
    int32_t cullMode = 0, fillMode = 3;
    int32_t magFilter[8] = {}, minFilter[8] = {}, addressU[8] = {}, addressV[8] = {};
    bool alphaTest = false;
    int32_t alphaRef = 0;
    bool fogEnable = false;
    uint32_t fogColour = 0;
    bool lighting = false;
    float fogStart = 0.0f, fogEnd = 0.0f;
};

// Has to match the shader's constant buffer byte for byte. fogenable and fogcol fill the first 16
// bytes and the rest the second, since a vector may not straddle a 16-byte register; pad brings
// the size to a multiple of 16, which Direct3D requires.
struct PixelConstants {
    int32_t fogenable;
    float fogcol[3];
    int32_t alphatestenable;
    float alpharef;
    float pad[2];
};
static_assert(sizeof(PixelConstants) == 32);

struct FogConstants {
    int32_t lightingenable, fogenable;
    float fogstart, rcpfogrange;
};
static_assert(sizeof(FogConstants) == 16);

// An entry takes 32 bytes, so the whole light buffer is 16 + 8 * 32 + 8 * 32 = 528.
struct LightEntry {
    float posdir[3];
    float range;
    float diffusecol[4];
};
struct LightConstants {
    float ambientcol[4];
    LightEntry dirlights[8];
    LightEntry pointlights[8];
};
static_assert(sizeof(LightConstants) == 528);

// g_Saved holds a single set: a second SaveStates overwrites the first.
Shadow g_Shadow, g_Saved;
uint32_t g_Groups = STATE_GROUP_ALL;
// Index 0 holds the matrices, 1 fog and lighting, 2 the lights, 3 the pixel constants.
HGPU_Buffer* g_Buffers[4];
HGPU_BlendState* g_Blend;
HGPU_DepthStencilState* g_DepthStencil;
HGPU_RasterizerState* g_Rasteriser;
HGPU_SamplerState* g_Samplers[16];

// A failed creation is reported once per attempt; the object stays empty and
// the device's default for its group applies.
template <typename T>
T* Checked(T* object, const char* call, int line)
{
    if (!object) GR_D3D_CheckHResult(HGPU_E_FAIL, call, line, __FILE__);
    return object;
}

// The first call creates the buffer with its data and fixes its size, so an index must keep the
// same struct size in later calls.
void Upload(int index, HGPU_Stage stage, int slot, const void* data, uint32_t size)
{
    if (!g_Buffers[index])
        g_Buffers[index] = Checked(HGPU_CreateBuffer(HGPU_BufferKind::Constant, size, false, data),
                                   "GR_D3D_Device->CreateBuffer", __LINE__);
    else HGPU_UpdateBuffer(g_Buffers[index], data, size);
    HGPU_SetConstantBuffer(stage, slot, g_Buffers[index]);
}

// Codes outside the accepted set turn into ZERO, so an odd value drops that term of the blend
// rather than reaching the device.
int32_t ConvertColourFactor(int32_t f)
{
    return ((f >= 2 && f <= 11) || f == HGPU_BLEND_BLEND_FACTOR || f == HGPU_BLEND_INV_BLEND_FACTOR) ? f
                                                                                                   : HGPU_BLEND_ZERO;
}

// Direct3D refuses colour factors in the alpha equation, so they are replaced by their alpha
// counterparts: 3 and 5 both become source alpha, 10 becomes inverse destination alpha.
int32_t ConvertAlphaFactor(int32_t f)
{
    switch (f) {
    case 3: case 5: return HGPU_BLEND_SRC_ALPHA;
    case 4: case 6: return HGPU_BLEND_INV_SRC_ALPHA;
    case 7: case 9: return HGPU_BLEND_DEST_ALPHA;
    case 8: case 10: return HGPU_BLEND_INV_DEST_ALPHA;
    case 2: case 11: case HGPU_BLEND_BLEND_FACTOR: case HGPU_BLEND_INV_BLEND_FACTOR: return f;
    default: return HGPU_BLEND_ZERO;
    }
}

int32_t ConvertStencilOp(int32_t op) { return (op >= 2 && op <= 8) ? op : HGPU_STENCIL_KEEP; }

// Fills an unused slot with black, which adds no light, while the direction keeps unit length and
// the range stays above zero.
LightEntry Neutral() { return LightEntry{{0, 1, 0}, 1.0f, {0, 0, 0, 0}}; }

// The built-in lit program's view of a light of the light state: a
// directional light's direction as given (the state keeps it negated), a
// point light's position and range, the colour with alpha 1.
LightEntry BuiltinEntry(const LightRecord& light)
{
    LightEntry entry{{}, 0.0f, {light.colour[0], light.colour[1], light.colour[2], 1.0f}};
    for (int c = 0; c < 3; ++c)
        entry.posdir[c] = light.kind == 1 ? light.positionRange[c] : -light.direction[c];
    if (light.kind == 1) entry.range = light.positionRange[3];
    return entry;
}

// The ambient colour word's red, green and blue with alpha 1; black until
// the game gives one.
void BuiltinAmbient(float out[4])
{
    GR_Light_WordToUnits(LightState.ambientGiven ? LightState.ambient : 0, out);
    out[3] = 1.0f;
}

void ApplyConstants()
{
    const Shadow& s = g_Shadow;
    if (g_Groups & STATE_GROUP_MATRICES) {
        float matrices[48];
        GR_D3D_GetMatrix(MATRIX_WORLD, matrices);
        GR_D3D_GetMatrix(MATRIX_WORLD_VIEW, matrices + 16);
        GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, matrices + 32);
        Upload(0, HGPU_Stage::Vertex, 0, matrices, sizeof matrices);
    }
    if (g_Groups & STATE_GROUP_FOG) {
        const float range = s.fogEnd - s.fogStart;
        // Stored as a reciprocal: start 100 and end 300 give 1 / 200 = 0.005. An empty or reversed
        // range gives 1, which avoids a division by zero.
        FogConstants fog{s.lighting ? 1 : 0, s.fogEnable ? 1 : 0, s.fogStart, range > 0 ? 1.0f / range : 1.0f};
        Upload(1, HGPU_Stage::Vertex, 1, &fog, sizeof fog);
    }
    if (g_Groups & STATE_GROUP_LIGHTS) {
        LightConstants lights{};
        BuiltinAmbient(lights.ambientcol);
        for (int i = 0; i < LIGHT_COUNT; ++i) {
            const LightRecord& light = LightState.lights[i];
            const bool on = light.enable != 0.0f, point = light.kind == 1;
            // A light keeps its index in both arrays and fills at most one of them; the other slot
            // gets the neutral entry.
            lights.dirlights[i] = on && !point ? BuiltinEntry(light) : Neutral();
            lights.pointlights[i] = on && point ? BuiltinEntry(light) : Neutral();
        }
        Upload(2, HGPU_Stage::Vertex, 2, &lights, sizeof lights);
    }
    if (g_Groups & STATE_GROUP_PIXEL) {
        // The low byte goes first: colour 0x00FF8000 gives 0, 0.502 and 1. An alpha reference of
        // 128 becomes 0.502 on the same scale.
        PixelConstants pixel{s.fogEnable ? 1 : 0,
                             {(s.fogColour & 0xFF) / 255.0f, ((s.fogColour >> 8) & 0xFF) / 255.0f,
                              ((s.fogColour >> 16) & 0xFF) / 255.0f},
                             s.alphaTest ? 1 : 0, static_cast<float>(s.alphaRef) / 255.0f, {0, 0}};
        Upload(3, HGPU_Stage::Pixel, 0, &pixel, sizeof pixel);
    }
}

}  // namespace

namespace StateManagerM {

// Touches no device and does not compare with the old value, so setting the same value again still
// marks its group. Unknown indices are ignored.
void SetRenderState(int index, uint32_t value)
{
    Shadow& s = g_Shadow;
    const int32_t v = static_cast<int32_t>(value);
    switch (index) {
    case RS_ZTESTENABLE:
        // Games of the older format also switch depth writing with the test.
        s.depthEnable = v != 0;
        // A later RS_ZWRITEENABLE still overrides this until the test is switched again.
        if (!LayerMode) s.depthWrite = s.depthEnable;
        g_Groups |= STATE_GROUP_DEPTH_STENCIL;
        break;
    case RS_FILLMODE: s.fillMode = v; g_Groups |= STATE_GROUP_RASTERISER; break;
    case RS_ZWRITEENABLE: s.depthWrite = v != 0; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_ALPHATESTENABLE: s.alphaTest = v != 0; g_Groups |= STATE_GROUP_PIXEL; break;
    case RS_SRCBLEND: s.srcBlend = v; g_Groups |= STATE_GROUP_BLEND; break;
    case RS_DESTBLEND: s.destBlend = v; g_Groups |= STATE_GROUP_BLEND; break;
    case RS_CULLMODE: s.cullMode = v; g_Groups |= STATE_GROUP_RASTERISER; break;
    case RS_ZFUNC: s.depthFunc = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_ALPHAREF: s.alphaRef = v; g_Groups |= STATE_GROUP_PIXEL; break;
    case RS_BLENDENABLE: s.blendEnable = v != 0; g_Groups |= STATE_GROUP_BLEND; break;
    case RS_FOGENABLE: s.fogEnable = v != 0; g_Groups |= STATE_GROUP_PIXEL | STATE_GROUP_FOG; break;
    case RS_FOGCOLOR: s.fogColour = value; g_Groups |= STATE_GROUP_PIXEL; break;
    // The float arrives as its bits: 0x3F800000 is 1.0. A cast would turn it into the number
    // 1065353216.
    case RS_FOGSTART: std::memcpy(&s.fogStart, &value, 4); g_Groups |= STATE_GROUP_FOG; break;
    case RS_FOGEND: std::memcpy(&s.fogEnd, &value, 4); g_Groups |= STATE_GROUP_FOG; break;
    // The lighting switch sits in the fog buffer, so this marks the fog group and not the lights.
    case RS_LIGHTING: s.lighting = v != 0; g_Groups |= STATE_GROUP_FOG; break;
    case RS_COLORWRITEENABLE: s.colourWriteMask = v; g_Groups |= STATE_GROUP_BLEND; break;
    case RS_STENCILENABLE: s.stencilEnable = v != 0; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_STENCILFAIL: s.stencilFail = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_STENCILZFAIL: s.stencilDepthFail = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_STENCILPASS: s.stencilPass = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_STENCILFUNC: s.stencilFunc = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_STENCILREF: s.stencilRef = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_STENCILREADMASK: s.stencilReadMask = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_STENCILWRITEMASK: s.stencilWriteMask = v; g_Groups |= STATE_GROUP_DEPTH_STENCIL; break;
    case RS_SRCBLENDALPHA: s.srcBlendAlpha = v; g_Groups |= STATE_GROUP_BLEND; break;
    case RS_DESTBLENDALPHA: s.destBlendAlpha = v; g_Groups |= STATE_GROUP_BLEND; break;
    default: break;
    }
}

void SetSamplerState(int stage, int type, int value)
{
    if (stage < 0 || stage > 7) return;
    int32_t* tables[] = {g_Shadow.magFilter, g_Shadow.minFilter, g_Shadow.addressU, g_Shadow.addressV};
    if (type < 0 || type > 3) return;
    // The type picks the table in the order above. Just the lowest bit of the value counts: 3
    // stores 1, 2 stores 0.
    tables[type][stage] = value & 1;
    g_Groups |= STATE_GROUP_SAMPLERS;
}

void MarkGroups(uint32_t groups) { g_Groups |= groups; }

// With full false the constant buffers are neither uploaded nor bound, and their marks wait for a
// later full call. Without a device nothing is cleared, so the changes survive until there is one.
void Apply(bool full)
{
    if (g_Groups == 0 || !HGPU_HasDevice()) return;
    const Shadow& s = g_Shadow;
    if (full) ApplyConstants();
    if (g_Groups & STATE_GROUP_BLEND) {
        HGPU_ReleaseBlendState(g_Blend);
        HGPU_BlendDesc desc;
        desc.enable = s.blendEnable;
        desc.srcBlend = ConvertColourFactor(s.srcBlend);
        desc.destBlend = ConvertColourFactor(s.destBlend);
        desc.srcBlendAlpha = ConvertAlphaFactor(s.srcBlendAlpha);
        desc.destBlendAlpha = ConvertAlphaFactor(s.destBlendAlpha);
        desc.writeMask = static_cast<uint8_t>(s.colourWriteMask & 15);
        g_Blend = Checked(HGPU_CreateBlendState(desc), "GR_D3D_Device->CreateBlendState", __LINE__);
        HGPU_SetBlendState(g_Blend);
    }
    if (g_Groups & STATE_GROUP_DEPTH_STENCIL) {
        HGPU_ReleaseDepthStencilState(g_DepthStencil);
        HGPU_DepthStencilDesc desc;
        desc.depthEnable = s.depthEnable;
        desc.depthWrite = s.depthWrite;
        desc.depthFunc = (s.depthFunc >= 1 && s.depthFunc <= 7) ? s.depthFunc : HGPU_CMP_ALWAYS;
        desc.stencilEnable = s.stencilEnable;
        desc.stencilReadMask = static_cast<uint8_t>(s.stencilReadMask);
        desc.stencilWriteMask = static_cast<uint8_t>(s.stencilWriteMask);
        desc.stencilFunc = (s.stencilFunc >= 1 && s.stencilFunc <= 7) ? s.stencilFunc : HGPU_CMP_ALWAYS;
        desc.stencilFail = ConvertStencilOp(s.stencilFail);
        desc.stencilDepthFail = ConvertStencilOp(s.stencilDepthFail);
        desc.stencilPass = ConvertStencilOp(s.stencilPass);
        g_DepthStencil =
            Checked(HGPU_CreateDepthStencilState(desc), "GR_D3D_Device->CreateDepthStencilState", __LINE__);
        // The reference value is not part of the object but is given when binding; changing it
        // still rebuilds the object, because both share a group.
        HGPU_SetDepthStencilState(g_DepthStencil, static_cast<uint8_t>(s.stencilRef));
    }
    if (g_Groups & STATE_GROUP_RASTERISER) {
        HGPU_ReleaseRasterizerState(g_Rasteriser);
        HGPU_RasterizerDesc desc;
        desc.fill = (s.fillMode == 1 || s.fillMode == 2) ? HGPU_FILL_WIREFRAME : HGPU_FILL_SOLID;
        desc.cull = s.cullMode == 1 ? HGPU_CULL_FRONT : s.cullMode == 2 ? HGPU_CULL_BACK : HGPU_CULL_NONE;
        g_Rasteriser = Checked(HGPU_CreateRasterizerState(desc), "GR_D3D_Device->CreateRasterizerState", __LINE__);
        HGPU_SetRasterizerState(g_Rasteriser);
    }
    if (g_Groups & STATE_GROUP_SAMPLERS) {
        for (int stage = 0; stage < 8; ++stage) {
            // Address V 1, U 0, min 1 and mag 1 give 8 + 2 + 1 = 11. The bit tests below take the
            // number apart by the same weights, so both must change together.
            const int n = s.addressV[stage] * 8 + s.addressU[stage] * 4 + s.minFilter[stage] * 2 + s.magFilter[stage];
            if (!g_Samplers[n]) {
                HGPU_SamplerDesc desc;
                // There is no separate mip setting; it follows the magnification bit.
                desc.magPoint = desc.mipPoint = (n & 1) != 0;
                desc.minPoint = (n & 2) != 0;
                desc.addressU = (n & 4) ? HGPU_ADDRESS_CLAMP : HGPU_ADDRESS_WRAP;
                desc.addressV = (n & 8) ? HGPU_ADDRESS_CLAMP : HGPU_ADDRESS_WRAP;
                g_Samplers[n] = Checked(HGPU_CreateSamplerState(desc), "GR_D3D_Device->CreateSamplerState", __LINE__);
            }
            HGPU_SetSampler(stage, g_Samplers[n]);
        }
    }
    // After a call without constants, groups 0x23 become 0x21: blend is done, while matrices and
    // pixel constants still wait.
    g_Groups = full ? 0 : (g_Groups & (STATE_GROUP_MATRICES | STATE_GROUP_PIXEL | STATE_GROUP_FOG | STATE_GROUP_LIGHTS));
}

// Resets just the fields below; depth writing, stencil, fog, alpha test and samplers keep their
// values.
void ResetStates()
{
    Shadow& s = g_Shadow;
    s.blendEnable = false;
    s.srcBlend = s.srcBlendAlpha = 2;
    s.destBlend = s.destBlendAlpha = 1;
    s.depthEnable = true;
    s.lighting = true;
    s.cullMode = 0;
    s.fillMode = 3;
    // 0x7E covers the groups from blend to fog. Matrices (0x01) and lights (0x80) are left out
    // because the shadow does not hold them.
    g_Groups |= 0x7E;
}

void SaveStates() { g_Saved = g_Shadow; }

// Without an earlier SaveStates this brings back the defaults of Shadow.
void RestoreStates()
{
    g_Shadow = g_Saved;
    g_Groups |= 0x7E;
}

// Pointers are cleared so that Upload and Apply create the objects again; the shadow keeps its
// values and is sent afresh because the groups are marked.
void Release()
{
    for (HGPU_Buffer*& buffer : g_Buffers) {
        HGPU_ReleaseBuffer(buffer);
        buffer = nullptr;
    }
    HGPU_ReleaseBlendState(g_Blend);
    HGPU_ReleaseDepthStencilState(g_DepthStencil);
    HGPU_ReleaseRasterizerState(g_Rasteriser);
    g_Blend = nullptr;
    g_DepthStencil = nullptr;
    g_Rasteriser = nullptr;
    for (HGPU_SamplerState*& sampler : g_Samplers) {
        HGPU_ReleaseSamplerState(sampler);
        sampler = nullptr;
    }
    g_Groups = STATE_GROUP_ALL;
}

// This and the getters below read the shadow, so they see a change before Apply has sent it.
bool GetLighting() { return g_Shadow.lighting; }

bool GetAlphaTest() { return g_Shadow.alphaTest; }

bool GetFog() { return g_Shadow.fogEnable; }

int32_t GetColourWriteMask() { return g_Shadow.colourWriteMask; }

}  // namespace StateManagerM
