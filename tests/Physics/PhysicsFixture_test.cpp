/*
 * Checks fixture templates from creation to binding: a template is found by its id, given a shape,
 * filled point by point and finally turned into a library shape by ApplyPoints. AddPoint refuses a
 * point that the current shape cannot take, while ApplyPoints judges the set as a whole. Templates
 * and their id counter are global, so a reset after each test lets the next one count from 1
 * again.
 */
#include "Physics/PhysicsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/ValueTestSupport.h"
#include "Physics/PhysicsWorld.h"
#include "support/ReportCapture.h"

namespace QS_FILE_ID {

namespace {
struct FixtureTemplates : ::testing::Test {
    void TearDown() override { Physics_Reset(); }
};

// Expects each point to be accepted, so it suits only the points before the one a test wants
// refused.
void AddAll(PhysicsFixture* f, std::initializer_list<PhysicsPoint> points)
{
    for (const PhysicsPoint& p : points) EXPECT_TRUE(f->AddPoint(p.x, p.y));
}
}  // namespace

TEST_F(FixtureTemplates, IdsStartAtOneAndAreNeverReused)
{
    PhysicsFixture* first = PhysicsFixture_Create();
    PhysicsFixture* second = PhysicsFixture_Create();
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(second->id, 2);
    EXPECT_TRUE(PhysicsFixture_Delete(1));
    EXPECT_FALSE(PhysicsFixture_Delete(1));
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);
    EXPECT_EQ(PhysicsFixture_Find(2), second);
    // Id 1 is free by now, but the counter moves on to 3, so a stale id cannot reach a newer
    // template.
    EXPECT_EQ(PhysicsFixture_Create()->id, 3);
    EXPECT_EQ(PhysicsFixture_Count(), 2);
}

TEST_F(FixtureTemplates, PolygonPointsMustRunClockwiseOnTheScreen)
{
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    // With y pointing down, the turn from (1, 0) to (0, 1) has cross product 1 * 1 - 0 * 0 = 1,
    // which is accepted.
    AddAll(f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_TRUE(f->ApplyPoints("square"));

    PhysicsFixture* reversed = PhysicsFixture_Create();
    reversed->SetPolygonShape();
    AddAll(reversed, {{0, 1}, {1, 1}});
    // Starts out true, so that false afterwards must have come from AddPoint.
    bool added = true;
    // The third point completes the first corner: edges (1, 0) and (0, -1) have cross product -1,
    // so the error comes here and not at binding.
    EXPECT_FATAL_ERROR(added = reversed->AddPoint(1, 0),
                       "The polygon shape for fixture 2 is concave or ordered anti-clockwise");
    EXPECT_FALSE(added);
    EXPECT_EQ(reversed->pointCount, 3);  // the offending point stays

    // Collinear points pass the check; a ninth point is refused.
    PhysicsFixture* full = PhysicsFixture_Create();
    full->SetPolygonShape();
    // Corners along the straight runs have cross product 0, and eight points fill the polygon.
    AddAll(full, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {3, 1}, {0, 1}});
    EXPECT_FALSE(full->AddPoint(0, 0.5f));
    EXPECT_EQ(full->pointCount, 8);
}

TEST_F(FixtureTemplates, OnlyPolygonsWithPointArraysAndChainsTakePoints)
{
    PhysicsFixture* f = PhysicsFixture_Create();
    EXPECT_FALSE(f->AddPoint(0, 0));  // no shape
    f->SetCircleShape(1);
    EXPECT_FALSE(f->AddPoint(0, 0));
    f->SetBoxShape(1, 1);
    EXPECT_FALSE(f->AddPoint(0, 0));
    f->SetEdgeShape(0, 0, 1, 0);
    EXPECT_FALSE(f->AddPoint(2, 0));
    // The edge keeps its two ends as points, and the refused call has not added a third.
    EXPECT_EQ(f->pointCount, 2);
    f->SetPolygonShape();  // after the edge: no points
    EXPECT_EQ(f->pointCount, 0);
    EXPECT_EQ(f->pointCapacity, 8);
}

TEST_F(FixtureTemplates, AChainGrowsByHalfItsCapacity)
{
    struct Case {
        int32_t points, capacity;
    };
    // Half is rounded down: 8, 12, 18, 27, then 27 + 13 = 40, 60, 90 and 135, so 100 points end up
    // in room for 135.
    const Case cases[] = {{8, 8}, {9, 12}, {12, 12}, {13, 18}, {19, 27}, {28, 40}, {100, 135}};
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetChainShape(false);
    // Carries on across the cases, so one chain passes through the successive growth steps.
    int32_t added = 0;
    for (const Case& c : cases) {
        for (; added < c.points; ++added) ASSERT_TRUE(f->AddPoint(static_cast<float>(added), 0));
        EXPECT_EQ(f->pointCapacity, c.capacity) << c.points;
        // Shows that the newest point is in place after any growth.
        EXPECT_EQ(f->points[added - 1].x, static_cast<float>(added - 1));
    }
    EXPECT_TRUE(f->ApplyPoints("chain"));
}

TEST_F(FixtureTemplates, PointsThatMakeNoShapeAreAFatalErrorAtBinding)
{
    struct Case {
        int32_t shape;
        bool loop;
        std::vector<PhysicsPoint> points;
        const char* message;
    };
    // An open chain needs two points and a loop three. A loop closes itself, so repeating the
    // first point at the end makes two neighbours coincide, just like (1, 0) twice in a row.
    const Case cases[] = {
        {PHYSICS_SHAPE_POLYGON, false, {{0, 0}, {1, 0}}, "Too few vertices in polygon shape fixture for thing"},
        {PHYSICS_SHAPE_POLYGON, false, {{0, 0}, {1, 0}, {2, 0}}, "Degenerate polygon shape fixture for thing"},
        {PHYSICS_SHAPE_POLYGON, false, {{0, 0}, {0.001f, 0}, {0.001f, 0.001f}}, "Degenerate polygon"},
        {PHYSICS_SHAPE_CHAIN, false, {{0, 0}}, "Too few vertices in chain shape fixture for thing"},
        {PHYSICS_SHAPE_CHAIN, true, {{0, 0}, {1, 0}}, "Too few vertices in chain shape fixture for thing"},
        {PHYSICS_SHAPE_CHAIN, false, {{0, 0}, {1, 0}, {1, 0}}, "Degenerate chain shape fixture for thing"},
        {PHYSICS_SHAPE_CHAIN, true, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, "Degenerate chain shape fixture for thing"},
    };
    for (const Case& c : cases) {
        PhysicsFixture* f = PhysicsFixture_Create();
        if (c.shape == PHYSICS_SHAPE_CHAIN)
            f->SetChainShape(c.loop);
        else
            f->SetPolygonShape();
        for (const PhysicsPoint& p : c.points) f->AddPoint(p.x, p.y);
        // Begins after the points are added, so the captured text comes from binding them.
        ReportCapture report;
        EXPECT_FALSE(f->ApplyPoints("thing")) << c.message;
        EXPECT_NE(report.console.text.find(c.message), std::string::npos) << report.console.text;
        EXPECT_TRUE(FatalErrorShown) << c.message;
    }
}

}  // namespace QS_FILE_ID
