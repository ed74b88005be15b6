#include "Graphics/Graphics_Lights.h"

#include <cmath>

#include "Graphics/RenderStateCache.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/VertexBuilderM.h"

LightStateRecord LightState;

namespace {

constexpr float kByteToUnit = 0.003921569f;

bool ValidIndex(int32_t index) { return index >= 0 && index < LIGHT_COUNT; }

// The lights live outside the render-state cache, so a batch would go on
// across their change: what was drawn before it is drawn first, under the
// lights it was drawn with.
void FlushBatchBeforeLightsChange() { GR_VertexBuilder_Flush(); }

void SetColour(LightRecord& light, uint32_t colour)
{
    light.colour[0] = static_cast<float>(colour & 0xFF) * kByteToUnit;
    light.colour[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
    light.colour[2] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
    light.colour[3] = static_cast<float>(colour >> 24) * kByteToUnit;
}

uint32_t ToByte(float channel)
{
    const float scaled = channel * 255.0f;
    return scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
}

// The built-in lit program's constants are built from the light state: a
// change marks them for the next draw.
void LightsChanged() { StateManagerM::MarkGroups(STATE_GROUP_LIGHTS); }

}  // namespace

void GR_Light_Reset()
{
    LightState = LightStateRecord{};
    LightsChanged();
}

bool GR_Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    if (!ValidIndex(index)) return false;
    FlushBatchBeforeLightsChange();
    // A direction of length 0 gives a light that adds nothing, not NaNs that
    // would blacken everything lit.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float nx = length > 0.0f ? dx / length : 0.0f;
    const float ny = length > 0.0f ? dy / length : 0.0f;
    const float nz = length > 0.0f ? dz / length : 0.0f;
    LightRecord& light = LightState.lights[index];
    light.direction[0] = -nx;
    light.direction[1] = -ny;
    light.direction[2] = -nz;
    light.direction[3] = 1.0f;
    for (float& v : light.positionRange) v = 0.0f;
    SetColour(light, colour | 0xFF000000u);
    light.kind = 0;
    LightsChanged();
    return true;
}

bool GR_Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (!ValidIndex(index)) return false;
    FlushBatchBeforeLightsChange();
    LightRecord& light = LightState.lights[index];
    for (float& v : light.direction) v = 0.0f;
    light.positionRange[0] = x;
    light.positionRange[1] = y;
    light.positionRange[2] = z;
    light.positionRange[3] = range;
    SetColour(light, colour | 0xFF000000u);
    light.kind = 1;
    LightsChanged();
    return true;
}

bool GR_Light_Enable(int32_t index, bool on)
{
    if (!ValidIndex(index)) return false;
    FlushBatchBeforeLightsChange();
    LightState.lights[index].enable = on ? 1.0f : 0.0f;
    LightsChanged();
    return true;
}

void GR_Light_SetAmbient(uint32_t colour)
{
    FlushBatchBeforeLightsChange();
    LightState.ambient = colour;
    LightState.ambientGiven = true;
    LightsChanged();
}

void GR_Light_SetLighting(bool on)
{
    LightState.lighting = on ? 1 : 0;
    GR_SetLighting(on);
}

uint32_t GR_Light_GetColourWord(int32_t index)
{
    if (!ValidIndex(index)) return 0;
    const float* c = LightState.lights[index].colour;
    return ToByte(c[3]) << 24 | ToByte(c[2]) << 16 | ToByte(c[1]) << 8 | ToByte(c[0]);
}

void GR_Light_WordToUnits(uint32_t word, float out[4])
{
    for (int c = 0; c < 4; ++c) out[c] = static_cast<float>((word >> (8 * c)) & 0xFF) / 255.0f;
}
