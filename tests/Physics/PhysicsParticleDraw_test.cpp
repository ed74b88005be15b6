// Particles drawn as quads: which particles, their corners and colours, and
// large counts split into batches that reach the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturePages.h"
#include "Graphics/VertexBuilderM.h"
#include "Physics/PhysicsWorld.h"
#include "Physics/Physics_Particles.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {
// Drawn copies the open batch's raw bytes into these records, so the field order and the 24-byte
// size have to match what the vertex builder writes.
struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

struct ParticleDrawTest : ::testing::Test {
    GpuTestFrame frame{200, 100};
    PhysicsWorld world{0.1f, 60};
    int texture = -1;
    STexturePageEntry entry{};
    PhysicsParticleImage image{};
    // DrawDepth is a global that one test changes; it is read here at construction, before any
    // test body runs, so that TearDown can put it back.
    float savedDepth = DrawDepth;

    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        const uint32_t white = 0xFFFFFFFFu;
        texture = GR_Texture_Create(1, 1, &white, 4);
        // A one-pixel image makes each quad one pixel wide and high at scale 1, so the expected
        // corners are whole numbers.
        entry.width = entry.height = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 1;
        entry.texture = static_cast<int16_t>(texture);
        image = {&entry, 0, 0};
        GR_D3D_SetView(0, 0, 200, 100, 0);
        // With blending off a drawn colour replaces the black background instead of mixing with
        // it, whatever its alpha.
        StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
        GR_D3D_Clear(Rgba(0, 0, 0, 255), 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        GR_VertexBuilder_Flush();
    }
    void TearDown() override
    {
        GR_VertexBuilder_Flush();
        GR_Texture_Free(texture);
        DrawDepth = savedDepth;
    }
    // Flushes first, so the open batch holds nothing but what work draws, then copies it before
    // another flush can take it. Work that overflows a batch would leave just its last part here,
    // so this suits small counts.
    template <typename Work>
    static std::vector<Vertex> Drawn(Work work)
    {
        GR_VertexBuilder_Flush();
        work();
        const OpenVertexBatch b = GR_VertexBuilder_GetOpenBatch();
        // A negative kind means no batch is open, which gives an empty result, as when no particle
        // matches.
        std::vector<Vertex> out(b.kind >= 0 ? static_cast<size_t>(b.count) : 0);
        if (!out.empty()) std::memcpy(out.data(), b.vertices, out.size() * sizeof(Vertex));
        return out;
    }
};
}  // namespace

TEST_F(ParticleDrawTest, TheTypeMaskAndCategoryChooseTheParticles)
{
    DrawDepth = 0.25f;
    world.CreateParticle(0, 10, 20, 0, 0, 0x0000FF, 1, 0);
    world.CreateParticle(PARTICLE_WALL, 30, 20, 0, 0, 0x00FF00, 0.5f, 0);
    world.CreateParticle(PARTICLE_VISCOUS, 50, 20, 0, 0, 0xFF0000, 1, 3);
    struct Case {
        uint32_t mask;
        int32_t category;
        std::vector<float> xs;  // left edges of the quads drawn
    };
    // Type 0 is drawn even with a mask of 0, while a wall particle needs its bit in the mask. The
    // category must match as well: the full mask with category 3 gives just the viscous particle
    // at x = 50.
    const Case cases[] = {
        {0, 0, {10}},
        {PARTICLE_WALL, 0, {10, 30}},
        {0xFFFFFFFFu, 3, {50}},
        {PARTICLE_SPRING, 7, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Vertex> v = Drawn([&] { world.DrawParticles(c.mask, c.category, image); });
        // Each quad is two triangles, six vertices, and the first of them is its top left corner.
        ASSERT_EQ(v.size(), c.xs.size() * 6) << c.mask;
        for (size_t q = 0; q < c.xs.size(); ++q) EXPECT_NEAR(v[q * 6].x, c.xs[q], 1e-3f) << c.mask;
    }
    const std::vector<Vertex> v = Drawn([&] { world.DrawParticles(PARTICLE_WALL, 0, image); });
    ASSERT_EQ(v.size(), 12u);
    // The quad's corners in order, the particle's own colour, the drawing depth.
    const float corners[6][2] = {{10, 20}, {11, 20}, {11, 21}, {11, 21}, {10, 21}, {10, 20}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(v[k].x, corners[k][0], 1e-3f) << k;
        EXPECT_NEAR(v[k].y, corners[k][1], 1e-3f) << k;
        EXPECT_EQ(v[k].z, 0.25f);
        EXPECT_EQ(v[k].colour, 0xFF0000FFu);
    }
    // Vertex 6 opens the second quad, the wall particle. Its alpha of 0.5 becomes 0.5 × 255 =
    // 127.5, cut to 127 (0x7F).
    EXPECT_EQ(v[6].colour, 0x7F00FF00u);
}

TEST_F(ParticleDrawTest, TheExtendedFormScalesTurnsAndTakesOneColour)
{
    world.CreateParticle(0, 100, 50, 0, 0, 0x0000FF, 1, 0);
    entry.xOffset = 1;
    image.xOrigin = 2;  // left edge at (1 - 2) × 3
    // The right edge is at (2 - 2) × 3 = 0 and the bottom at 1 × 2 = 2. The quarter turn takes (x,
    // y) to (y, -x).
    const std::vector<Vertex> v = Drawn([&] {
        world.DrawParticlesExt(0, 0, image, 3, 2, 3.1415927f / 2, 0x123456, 2.0f);
    });
    ASSERT_EQ(v.size(), 6u);
    // Corner (-3, 0) turned a quarter: (px + 0, py + 3).
    EXPECT_NEAR(v[0].x, 100, 1e-3f);
    EXPECT_NEAR(v[0].y, 53, 1e-3f);
    // Corner (0, 2) (right, bottom): (px + 2, py).
    EXPECT_NEAR(v[2].x, 102, 1e-3f);
    EXPECT_NEAR(v[2].y, 50, 1e-3f);
    // The colour passed in replaces the particle's own, and an alpha of 2 is held at full.
    EXPECT_EQ(v[0].colour, 0xFF123456u);
}

TEST_F(ParticleDrawTest, TwentyThousandParticlesAreDrawnInBatchesThatFit)
{
    // One particle for each pixel of the 200 × 100 frame, so a lost batch would show as pixels
    // that are not green.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) world.CreateParticle(0, x, y, 0, 0, 0, 1, 0);
    ASSERT_EQ(world.ParticleCount(), 20000);
    world.DrawParticlesExt(0, 0, image, 1, 1, 0, 0x00FF00, 1);
    // 20000 quads need 120000 vertices; what is still open after the draw must fit one batch.
    EXPECT_LE(GR_VertexBuilder_GetOpenBatch().count, GR_VertexBuilder_GetMaxVerts());
    // The last batch is still waiting in the builder and has to be sent before the pixels are
    // read.
    GR_VertexBuilder_Flush();
    const std::vector<uint32_t> pixels = frame.Read();
    ASSERT_EQ(pixels.size(), 20000u);
    int green = 0;
    for (uint32_t p : pixels) green += Near(p, Rgba(0, 255, 0, 255), 2);
    EXPECT_EQ(green, 20000);
}

}  // namespace QS_FILE_ID
