// The physics debug renderer: the library's shapes as primitives in room
// pixels, and what reaches the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/VertexBuilderM.h"
#include "Physics/Physics_Box2D.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {
// Mirrors the bytes of one vertex in the open batch, since Drawn copies them over with memcpy. The
// lowest byte of colour is red, then green, then blue.
struct LineVertex {
    float x, y, z;
    uint32_t colour;
};

struct DebugRenderTest : ::testing::Test {
    GpuTestFrame frame{64, 64};
    PhysicsWorld world{0.1f, 60};
    CPhysicsDebugRender& render = world.engine->debugRender;

    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        GR_D3D_SetView(0, 0, 64, 64, 0);
        // With blending off, a drawn colour replaces the pixel whatever its alpha, so it can be
        // compared directly.
        StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
        GR_D3D_Clear(Rgba(0, 0, 0, 255), 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        GR_Draw_ResetColour();
        GR_VertexBuilder_Flush();
    }
    void TearDown() override
    {
        GR_VertexBuilder_Flush();
        GR_Draw_ResetColour();
    }
    // Flushing first means the open batch holds nothing but what work adds. The vertices are
    // copied out while the batch is still open, and they reach the frame at the next flush. A
    // negative kind means that no batch is open, which gives an empty vector.
    template <typename Work>
    static std::pair<int, std::vector<LineVertex>> Drawn(Work work)
    {
        GR_VertexBuilder_Flush();
        work();
        const OpenVertexBatch b = GR_VertexBuilder_GetOpenBatch();
        std::vector<LineVertex> out(b.kind >= 0 ? static_cast<size_t>(b.count) : 0);
        if (!out.empty()) std::memcpy(out.data(), b.vertices, out.size() * sizeof(LineVertex));
        return {b.kind, out};
    }
};
}  // namespace

TEST_F(DebugRenderTest, APolygonIsFourLinesInOutlineAndTwoTrianglesSolid)
{
    const b2Vec2 square[4] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const b2Color half(0.5f, 1.0f, 0.0f);
    const auto [lineKind, lines] = Drawn([&] { render.DrawPolygon(square, 4, half); });
    EXPECT_EQ(lineKind, PR_LINELIST);
    // Four sides with two ends each; the last side returns to the first corner, which is why
    // vertex 7 is at 11 again.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_NEAR(lines[0].x, 10 + 1, 1e-4f);  // metres × 10, drawn one pixel in
    EXPECT_NEAR(lines[7].y, 10 + 1, 1e-4f);
    // 0.5 is 128; 1 is 255.
    EXPECT_EQ(lines[0].colour & 0xFFFFFFu, 0x00FF80u);
    const auto [fillKind, fill] = Drawn([&] { render.DrawSolidPolygon(square, 4, half); });
    EXPECT_EQ(fillKind, PR_TRIANGLELIST);
    // A fan over four corners gives 4 - 2 = 2 triangles.
    EXPECT_EQ(fill.size(), 6u);
    GR_VertexBuilder_Flush();
    // The square covers about 11 to 31 on both axes, so 20 lies inside it and 40 outside.
    EXPECT_TRUE(Near(frame.Pixel(20, 20), Rgba(128, 255, 0, 255), 2));
    EXPECT_TRUE(Near(frame.Pixel(40, 40), Rgba(0, 0, 0, 255), 2));
}

TEST_F(DebugRenderTest, CirclesAndTransformsAreScaledToPixels)
{
    const auto [kind, circle] = Drawn([&] { render.DrawCircle(b2Vec2(5, 5), 1, b2Color(1, 1, 1)); });
    ASSERT_FALSE(circle.empty());
    float left = 1e9f, right = -1e9f;
    for (const LineVertex& v : circle) left = std::min(left, v.x), right = std::max(right, v.x);
    // Centre 5 and radius 1 in metres give 40 to 60 pixels, plus the one-pixel shift.
    EXPECT_NEAR(left, 40 + 1, 1e-3f);
    EXPECT_NEAR(right, 60 + 1, 1e-3f);
    b2Transform origin;
    // Box2D's default constructor leaves the transform unset.
    origin.SetIdentity();
    const auto [lineKind, axes] = Drawn([&] { render.DrawTransform(origin); });
    ASSERT_EQ(axes.size(), 4u);
    // Each axis is 0.4 metres long, which is 4 pixels. The shift cancels out in the difference.
    EXPECT_NEAR(axes[1].x - axes[0].x, 4, 1e-4f);  // red, along x
    EXPECT_EQ(axes[1].colour & 0xFFFFFFu, 0x0000FFu);
    EXPECT_NEAR(axes[3].y - axes[2].y, 4, 1e-4f);  // blue, along y
    EXPECT_EQ(axes[3].colour & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(DebugRenderTest, TheWorldDrawsItsShapesOnlyWhileAskedAndThenClearsTheFlags)
{
    b2BodyDef def;
    def.position.Set(3, 3);
    b2Body* body = world.engine->world.CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox takes half extents, so this box is two metres wide.
    box.SetAsBox(1, 1);
    body->CreateFixture(&box, 0);
    const auto [kind, drawn] = Drawn([&] { world.DrawDebug(1); });
    EXPECT_EQ(drawn.size(), 6u);
    EXPECT_EQ(render.GetFlags(), 0u);
    // Without flag 1 the box is left out, even though it was drawn a moment ago.
    const auto [noKind, none] = Drawn([&] { world.DrawDebug(16 | 32); });
    EXPECT_TRUE(none.empty());
}

TEST_F(DebugRenderTest, ABodyDrawsItsPolygonAndACrossAtItsRevoluteJoint)
{
    PhysicsBody* bodies[2] = {nullptr, nullptr};
    // Only the addresses are used, as distinct owners for the two bodies; the values are never
    // read.
    int tags[2];
    for (int i = 0; i < 2; ++i) {
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(1, 1);
        f->density = 1;
        PhysicsBindTarget target{&tags[i], &bodies[i], 30.0f + 10 * i, 30, 0, "thing", 1, nullptr, 0};
        world.AddFixture(f, target, 0, 0);
        PhysicsFixture_Delete(f->id);
    }
    ASSERT_EQ(world.CreateRevoluteJoint(bodies[0], bodies[1], 35, 30, 0, 0, false, 0, 0, false, false), 1);
    const auto [kind, lines] = Drawn([&] { bodies[0]->DrawDebug(10); });
    // Four sides take 8 vertices and the two strokes of the cross 4, so the cross begins at index
    // 8, two pixels up and left of the joint.
    ASSERT_EQ(lines.size(), 12u);  // 4 sides, then the cross
    EXPECT_NEAR(lines[8].x, 35 - 2 + 1, 1e-3f);
    EXPECT_NEAR(lines[8].y, 30 - 2 + 1, 1e-3f);
    delete bodies[0];
    delete bodies[1];
    Physics_Reset();
}

}  // namespace QS_FILE_ID
