// Particles drawn as textured quads through the vertex batcher, in runs of
// whole quads that each fit one batch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturePages.h"
#include "Graphics/VertexBuilderM.h"
#include "Physics/Physics_Box2D.h"
#include "Physics/PhysicsWorld.h"

namespace {
// DrawQuads writes these straight into the batch's memory. The six 4-byte fields make the 24 bytes
// passed to GR_VertexBuilder_AllocVerts, so a changed field needs that number changed too.
struct QuadVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// The defaults give the plain drawing of DrawParticles; DrawParticlesExt sets each field.
struct QuadStyle {
    float xScale = 1, yScale = 1;
    float angle = 0;
    bool oneColour = false;  // else each particle's own
    uint32_t colour = 0;
};

// Collects the indices of the matching particles, works out one set of corners relative to a
// particle, then copies that set to each particle's position.
void DrawQuads(const PhysicsParticleSystem& p, float scale, uint32_t typeMask, int32_t category,
               const PhysicsParticleImage& image, const QuadStyle& style)
{
    const STexturePageEntry* entry = image.entry;
    if (!entry || !GR_Texture_Exists(entry->texture)) return;
    const STexture* texture = GR_Texture_Preload(entry->texture);
    if (!texture) return;
    std::vector<int32_t> drawn;
    for (int32_t i = 0; i < p.Count(); ++i) {
        const uint32_t f = p.flags[i];
        // A particle without flags passes any mask, and category 0 accepts all categories. With a
        // typeMask of 4, flags 0 and 6 are drawn but 2 is not.
        if ((f == 0 || (f & typeMask)) && (category == 0 || p.userData[i] == category)) drawn.push_back(i);
    }
    if (drawn.empty()) return;
    const float cropWidth = entry->cropWidth ? entry->cropWidth : 1.0f;
    const float cropHeight = entry->cropHeight ? entry->cropHeight : 1.0f;
    // With xOffset 2, xOrigin 8 and xScale 2, left is -12; a crop width of 16 then puts right at
    // 20.
    const float left = (static_cast<float>(entry->xOffset) - image.xOrigin) * style.xScale;
    const float right = left + cropWidth * style.xScale;
    const float top = (static_cast<float>(entry->yOffset) - image.yOrigin) * style.yScale;
    const float bottom = top + cropHeight * style.yScale;
    const float uL = entry->x * texture->texelWidth, vT = entry->y * texture->texelHeight;
    const float uR = (entry->x + entry->width) * texture->texelWidth;
    const float vB = (entry->y + entry->height) * texture->texelHeight;
    // Two triangles sharing the diagonal from left top to right bottom; a triangle list repeats
    // the shared corners.
    const float corners[6][4] = {{left, top, uL, vT},     {right, top, uR, vT},     {right, bottom, uR, vB},
                                 {right, bottom, uR, vB}, {left, bottom, uL, vB}, {left, top, uL, vT}};
    const bool turned = std::fabs(style.angle) >= 0.001f;
    const float s = std::sin(style.angle), c = std::cos(style.angle);
    const float z = DrawDepth;
    const float k = 1.0f / scale;
    // The division drops the remainder so that no quad is split: a limit of 1000 vertices gives
    // 166 quads, and 400 particles go out as 166, 166 and 68.
    const int32_t perRun = GR_VertexBuilder_GetMaxVerts() / 6;
    for (size_t start = 0; start < drawn.size(); start += static_cast<size_t>(perRun)) {
        const auto quads = static_cast<int32_t>(std::min(drawn.size() - start, static_cast<size_t>(perRun)));
        auto* v = static_cast<QuadVertex*>(
            GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture->texture, 24, quads * 6));
        // Runs already written stay in the batcher; only the remaining particles are left out.
        if (!v) return;
        for (int32_t q = 0; q < quads; ++q) {
            const int32_t i = drawn[start + static_cast<size_t>(q)];
            const float px = p.position[i].x * k, py = p.position[i].y * k;
            uint32_t colour = style.colour;
            if (!style.oneColour) {
                const ParticleColour& pc = p.colour[i];
                // Alpha is the top byte and red the lowest, so opaque red is 0xFF0000FF.
                colour = static_cast<uint32_t>(pc.a) << 24 | static_cast<uint32_t>(pc.b) << 16 |
                         static_cast<uint32_t>(pc.g) << 8 | pc.r;
            }
            for (const auto& corner : corners) {
                const float cx = corner[0], cy = corner[1];
                float x = px + cx, y = py + cy;
                if (turned) {
                    // The angle is in radians. A quarter turn moves the corner (10, 0) to (0,
                    // -10).
                    x = px + cx * c + cy * s;
                    y = py - cx * s + cy * c;
                }
                *v++ = {corner[2], corner[3], colour, x, y, z};
            }
        }
    }
}
}  // namespace

void PhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, const PhysicsParticleImage& image)
{
    DrawQuads(engine->particles, scale, typeMask, category, image, QuadStyle{});
}

void PhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, const PhysicsParticleImage& image,
                                    float xScale, float yScale, float angle, int32_t colour, float alpha)
{
    QuadStyle style;
    style.xScale = xScale;
    style.yScale = yScale;
    style.angle = angle;
    style.oneColour = true;
    // NaN passes through the clamp unchanged, so it is caught before the cast on the next line. An
    // alpha of 0.5 gives 127.
    const double a = std::clamp(static_cast<double>(alpha) * 255.0, 0.0, 255.0);
    const auto alphaByte = static_cast<uint32_t>(std::isnan(a) ? 0.0 : a);
    // The colour's own top byte is dropped in favour of the alpha.
    style.colour = (static_cast<uint32_t>(colour) & 0xFFFFFFu) | alphaByte << 24;
    DrawQuads(engine->particles, scale, typeMask, category, image, style);
}
