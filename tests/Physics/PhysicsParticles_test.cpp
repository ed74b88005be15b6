// The world's particles: group slots, staging, regions, data in buffers and
// the simulation against fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Buffer/Buffer_Main.h"
#include "Physics/PhysicsWorld.h"
#include "Physics/Physics_Box2D.h"
#include "support/ReportCapture.h"

namespace QS_FILE_ID {

namespace {
struct ParticlesTest : ::testing::Test {
    // 10 pixels to the metre; particles 10 pixels (1 m) in radius, so a
    // group's grid has a stride of 15 pixels.
    PhysicsWorld world{0.1f, 60};
    ReportCapture reports;
    // Refers straight to the simulation's arrays, which are in metres, while the world's own calls
    // take room pixels. It must be declared after world, because members are initialised in the
    // order of declaration.
    PhysicsParticleSystem& system = world.engine->particles;

    // Runs before the fixture's members are destroyed, so the world still exists during the reset.
    void TearDown() override { Physics_Reset(); }

    // Stages a resting white group centred on (x, y), with half extents in pixels, and ends it.
    // The result is the slot the group took, or -1 if none was made.
    int32_t BoxGroup(float x, float y, float halfWidth, float halfHeight, uint32_t flags = 0, uint32_t groupFlags = 0)
    {
        world.BeginParticleGroup(flags, groupFlags, x, y, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
        world.SetGroupBox(halfWidth, halfHeight);
        return world.EndParticleGroup();
    }
    // A static box, in pixels.
    void Ground(float x, float y, float halfWidth, float halfHeight)
    {
        // A default b2BodyDef describes a static body. Since this goes past the world straight to
        // Box2D, the lengths are turned into metres by hand.
        b2BodyDef def;
        def.position.Set(x * 0.1f, y * 0.1f);
        b2Body* body = world.engine->world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(halfWidth * 0.1f, halfHeight * 0.1f);
        body->CreateFixture(&box, 0);
    }
    // Room speed 60 equals the update speed, so each frame is one step of 1/60 s: 30 frames
    // simulate half a second.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) world.Step(60);
    }
    // Copies count bytes from an absolute offset through the data pointer, without using the
    // buffer's cursor. The range must lie within the buffer.
    std::vector<uint8_t> Bytes(const IBuffer& buffer, int32_t from, int32_t count)
    {
        return std::vector<uint8_t>(buffer.Data() + from, buffer.Data() + from + count);
    }
};

template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Copied byte by byte because an offset into a byte vector need not be aligned for T.
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}
}  // namespace

TEST_F(ParticlesTest, EndedGroupsTakeTheFirstFreeSlot)
{
    EXPECT_EQ(BoxGroup(0, 0, 20, 20), 0);
    EXPECT_EQ(BoxGroup(100, 0, 20, 20), 1);
    EXPECT_EQ(BoxGroup(200, 0, 20, 20), 2);
    // The slot is free at once, with no step in between: its count reads 0 and the next group
    // takes slot 1 before the search reaches 3.
    world.DeleteParticleGroup(1);
    EXPECT_EQ(world.GetGroupValue(1, PHYSICS_GROUP_COUNT), 0.0f);
    EXPECT_EQ(BoxGroup(300, 0, 20, 20), 1);
    EXPECT_EQ(BoxGroup(400, 0, 20, 20), 3);
    // The staged definition stays: ending again makes another group.
    EXPECT_EQ(world.EndParticleGroup(), 4);
    EXPECT_GT(world.GetGroupValue(4, PHYSICS_GROUP_COUNT), 0.0f);
}

TEST_F(ParticlesTest, TheStagedBoxTakesAZeroHalfExtentAsOne)
{
    struct Case {
        float w, h;
        float mw, mh;  // metres
    };
    // A half extent of 0 counts as one pixel, 0.1 m, and a negative one by its size: -30 pixels
    // gives 3 m. Without this a zero would make a box with no area.
    const Case cases[] = {{0, 5, 0.1f, 0.5f}, {20, 0, 2.0f, 0.1f}, {-30, 10, 3.0f, 1.0f}};
    for (const Case& c : cases) {
        world.SetGroupBox(c.w, c.h);
        const auto* box = static_cast<const b2PolygonShape*>(world.engine->stagedShape.get());
        ASSERT_EQ(box->m_count, 4);
        // SetAsBox puts the corner (+half width, +half height) at index 2, so that one vertex
        // shows both half extents.
        EXPECT_NEAR(box->m_vertices[2].x, c.mw, 1e-6f) << c.w;
        EXPECT_NEAR(box->m_vertices[2].y, c.mh, 1e-6f) << c.h;
    }
}

TEST_F(ParticlesTest, EndingWithoutAUsableShapeMakesNoGroup)
{
    // Three ways to fail: no shape, a polygon without points, and three points on one line. The
    // empty staging comes first, while this world has not yet been given a shape.
    const std::vector<std::function<void()>> stagings = {
        [] {},
        [this] { world.SetGroupPolygon(); },
        [this] {
            world.SetGroupPolygon();
            world.AddGroupPoint(0, 0);
            world.AddGroupPoint(10, 10);
            world.AddGroupPoint(20, 20);  // no area
        },
    };
    for (size_t i = 0; i < stagings.size(); ++i) {
        world.BeginParticleGroup(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0);
        stagings[i]();
        EXPECT_EQ(world.EndParticleGroup(), -1) << i;
    }
    EXPECT_EQ(world.ParticleCount(), 0);
    // A polygon takes its first 8 points; the rest are ignored.
    world.SetGroupPolygon();
    // The points lie on a circle of radius 40 at steps of 0.6 radians, so the first 8 already form
    // a convex polygon with an area.
    for (int i = 0; i < 10; ++i)
        world.AddGroupPoint(40 * std::cos(i * 0.6f), 40 * std::sin(i * 0.6f));
    EXPECT_EQ(world.engine->stagedPoints.size(), 8u);
    // Slot 0 is still free, so the failed attempts used up no slots.
    EXPECT_EQ(world.EndParticleGroup(), 0);
}

TEST_F(ParticlesTest, AGroupFillsItsBoxRowByRowAndReadsBackInTheFieldOrder)
{
    world.SetParticleRadius(10);
    // Half extents 32 × 17 pixels hold the stride-15 grid x = -30..30, y = -15..15.
    world.BeginParticleGroup(PARTICLE_VISCOUS, 0, 100, 200, 0, 5, -5, 0, 0x0000FF, 1, 1, 7);
    world.SetGroupBox(32, 17);
    ASSERT_EQ(world.EndParticleGroup(), 0);
    // Five columns by three rows.
    ASSERT_EQ(world.ParticleCount(), 15);
    int32_t first = -1, end = -1;
    // The range is half open: end is one past the group's last particle.
    ASSERT_TRUE(world.GetGroupRange(0, &first, &end));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 15);

    // One particle takes 28 bytes when all five fields are asked for: flags 4, position 8,
    // velocity 8, colour 4 and user data 4.
    IBuffer buffer(15 * 28, eBuffer_Fixed, 1);
    // 31 sets the five lowest bits, one for each field. The last two arguments are a half-open
    // range of particles.
    world.WriteParticleData(&buffer, 31, 0, 15);
    EXPECT_EQ(buffer.Position(), 0);
    const std::vector<uint8_t> bytes = Bytes(buffer, 0, 15 * 28);
    for (int i = 0; i < 15; ++i) {
        const size_t at = static_cast<size_t>(i) * 28;
        EXPECT_EQ(At<uint32_t>(bytes, at), PARTICLE_VISCOUS);
        // The grid is filled row by row, so i % 5 is the column and i / 5 the row. Particle 7 is
        // column 2, row 1: x = 100 - 30 + 30 = 100 and y = 200 - 15 + 15 = 200.
        EXPECT_NEAR(At<float>(bytes, at + 4), 100 - 30 + 15 * (i % 5), 1e-3f) << i;
        EXPECT_NEAR(At<float>(bytes, at + 8), 200 - 15 + 15 * (i / 5), 1e-3f) << i;
        EXPECT_NEAR(At<float>(bytes, at + 12), 5, 1e-4f);
        EXPECT_NEAR(At<float>(bytes, at + 16), -5, 1e-4f);
        // The colour 0x0000FF has red in its lowest byte; in the buffer red lies just below the
        // alpha, so the value reads 0xFFFF0000.
        EXPECT_EQ(At<uint32_t>(bytes, at + 20), 0xFFFF0000u);
        EXPECT_EQ(At<int32_t>(bytes, at + 24), 7);
    }
    // The grid is symmetric about the group's position, so the mean of its particles falls on that
    // position too.
    EXPECT_NEAR(world.GetGroupValue(0, PHYSICS_GROUP_CENTRE_X), 100, 1e-3f);
    EXPECT_NEAR(world.GetGroupValue(0, PHYSICS_GROUP_VELOCITY_Y), -5, 1e-4f);
    EXPECT_NEAR(world.GetGroupValue(0, PHYSICS_GROUP_X), 100, 1e-4f);
}

TEST_F(ParticlesTest, OneParticlesPositionIsEightBytesAndTheCursorStays)
{
    const int32_t index = world.CreateParticle(0, 30, 40, 0, 0, 0x0000FF, 1, 0);
    ASSERT_EQ(index, 0);
    const ParticleColour c = system.colour[0];
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 0, 0, 255}));
    IBuffer buffer(32, eBuffer_Grow, 1);
    // Starting at byte 4 leaves untouched bytes on both sides of the 8 written, which shows that
    // the write begins at the cursor and stops in time.
    buffer.Seek(eBuffer_SeekStart, 4);
    world.WriteParticleData(&buffer, PHYSICS_PARTICLE_DATA_POSITION, index, index + 1);
    EXPECT_EQ(buffer.Position(), 4);
    const std::vector<uint8_t> bytes = Bytes(buffer, 0, 32);
    EXPECT_NEAR(At<float>(bytes, 4), 30, 1e-4f);
    EXPECT_NEAR(At<float>(bytes, 8), 40, 1e-4f);
    // The four bytes before the position and the four after it are still zero.
    EXPECT_EQ(At<uint32_t>(bytes, 0) | At<uint32_t>(bytes, 12), 0u);
    // Outside the particles nothing is written.
    IBuffer other(32, eBuffer_Grow, 1);
    // Particle 0 is the sole one, so the range 1 to 2 starts past the end and -1 to 0 before the
    // beginning.
    world.WriteParticleData(&other, 31, 1, 2);
    world.WriteParticleData(&other, 31, -1, 0);
    EXPECT_EQ(Bytes(other, 0, 32), std::vector<uint8_t>(32, 0));
}

TEST_F(ParticlesTest, RegionDeletesRemoveExactlyTheParticlesInside)
{
    // A scattered field, in pixels.
    std::vector<b2Vec2> points;
    // A fixed seed gives the same field on each run. The top 24 bits divided by 2^24 stay below 1,
    // so coordinates lie from 0 up to 400.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 400.0f;
    };
    for (int i = 0; i < 600; ++i) {
        // The order in which the two calls of next run is not fixed by the language. That does no
        // harm, since the particle is created from the stored point. Its index goes along as user
        // data to identify it later.
        points.emplace_back(next(), next());
        world.CreateParticle(0, points.back().x, points.back().y, 0, 0, 0, 1, i);
    }
    // The three deletes overlap in places and only mark particles, so the indices still match
    // points until the world steps.
    world.DeleteParticlesInCircle(100, 100, 60);
    world.DeleteParticlesInBox(300, 250, 40, 70);
    const PhysicsPoint triangle[] = {{200, 300}, {380, 390}, {150, 395}};
    world.DeleteParticlesInPolygon(triangle, 3);
    // Works out the same regions independently, in pixels and with the edges counted as inside.
    // The circle compares squares: 60 × 60 = 3600.
    auto inside = [&](const b2Vec2& p) {
        const float dx = p.x - 100, dy = p.y - 100;
        if (dx * dx + dy * dy <= 3600) return true;
        if (std::fabs(p.x - 300) <= 40 && std::fabs(p.y - 250) <= 70) return true;
        // The cross product's sign tells on which side of the edge from a to b the point lies.
        auto side = [&](const PhysicsPoint& a, const PhysicsPoint& b) {
            return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        };
        const float s0 = side(triangle[0], triangle[1]), s1 = side(triangle[1], triangle[2]),
                    s2 = side(triangle[2], triangle[0]);
        // A point is inside when it is on the same side of all three edges; accepting both signs
        // makes the triangle's winding irrelevant.
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
    std::vector<int32_t> expected;
    int marked = 0;
    for (int i = 0; i < 600; ++i) {
        const bool zombie = (system.flags[i] & PARTICLE_ZOMBIE) != 0;
        marked += zombie;
        EXPECT_EQ(zombie, inside(points[i])) << i << " at " << points[i].x << "," << points[i].y;
        if (!zombie) expected.push_back(i);
    }
    // Guards against a field that misses the regions, where the comparison above would prove
    // little.
    EXPECT_GT(marked, 50);
    // They go at the next step; the survivors keep their order.
    world.SetGravity(0, 0);
    world.Step(60);
    ASSERT_EQ(world.ParticleCount(), static_cast<int32_t>(expected.size()));
    // User data holds the index from before the removal, so equality shows both who survived and
    // in what order.
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(system.userData[k], expected[k]);
}

TEST_F(ParticlesTest, WaterFallsAndComesToRestOnAStaticFixture)
{
    // A radius of 2 pixels gives a stride of 3, so the 80 × 60 pixel box holds several hundred
    // particles.
    world.SetParticleRadius(2);
    Ground(200, 300, 200, 10);  // top at y = 290
    Ground(100, 200, 5, 100);   // the sides of a tank 20 m wide
    Ground(300, 200, 5, 100);
    // A particle without a group, made first, so it has index 0 and n counts it along with the
    // group's.
    world.CreateParticle(0, 150, 0, 0, 0, 0, 1, 0);
    ASSERT_EQ(BoxGroup(200, 150, 40, 30), 0);
    const int32_t n = world.ParticleCount();
    ASSERT_GT(n, 200);
    // Half a second. The test sets no gravity, so the fall comes from the world's own default.
    Frames(30);
    // Falling: the group is lower and moving down.
    EXPECT_GT(world.GetGroupValue(0, PHYSICS_GROUP_CENTRE_Y), 160.0f);
    EXPECT_GT(world.GetGroupValue(0, PHYSICS_GROUP_VELOCITY_Y), 40.0f);
    // Brings the total to 600 frames, ten seconds, enough for the water to settle.
    Frames(570);
    EXPECT_EQ(world.ParticleCount(), n);
    float lowest = 0, fastest = 0;
    for (int32_t i = 0; i < n; ++i) {
        fastest = std::max(fastest, system.velocity[i].Length() / 0.1f);
        // Dividing by the scale turns metres into pixels; y grows downwards, so the largest y is
        // the lowest particle.
        lowest = std::max(lowest, system.position[i].y / 0.1f);
    }
    EXPECT_LT(fastest, 20.0f);
    // A resting centre lies one radius, 2 pixels, above the floor at 290, with half a pixel
    // allowed for overlap. The next check makes sure the water did reach the floor.
    EXPECT_LE(lowest, 290.0f - 2.0f + 0.5f);
    EXPECT_GT(lowest, 285.0f);
    EXPECT_NEAR(world.GetGroupValue(0, PHYSICS_GROUP_VELOCITY_Y), 0.0f, 2.0f);
}

TEST_F(ParticlesTest, AFastParticleDoesNotPassThroughAThinFixture)
{
    world.SetGravity(0, 0);
    Ground(100, 100, 50, 1);  // 2 pixels thick
    // 3000 pixels a second is 50 pixels a step, far more than the plate's thickness, so testing
    // just the positions at the end of each step could miss it.
    world.CreateParticle(0, 100, 0, 0, 3000, 0, 1, 0);
    Frames(10);
    // The plate's upper face is at y = 99.
    EXPECT_LT(system.position[0].y / 0.1f, 99.0f);
    EXPECT_LE(system.velocity[0].y, 0.0f + 1e-3f);
}

TEST_F(ParticlesTest, ADynamicBodyIsPushedByTheParticlesItLiesOn)
{
    world.SetGravity(0, 0);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // In metres: the box spans 9 to 11 in y, so its top is at 90 pixels, which the particle's
    // lower edge already reaches from y = 80 with its radius of 10.
    def.position.Set(10, 10);
    b2Body* body = world.engine->world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    body->CreateFixture(&box, 1);
    world.CreateParticle(0, 100, 80, 0, 100, 0, 1, 0);  // heading down into it
    Frames(5);
    EXPECT_GT(body->GetLinearVelocity().y, 0.0f);
    // The particle stays above the box's top edge, one metre over its centre, although the box is
    // moving away.
    EXPECT_LT(system.position[0].y, body->GetPosition().y - 1.0f);
}

TEST_F(ParticlesTest, AGroupWhoseParticlesAllGoLeavesItsSlot)
{
    ASSERT_EQ(BoxGroup(0, 0, 20, 20), 0);
    ASSERT_EQ(BoxGroup(500, 0, 20, 20), 1);
    // Half extents of 30 cover the whole group, whose own are 20. The slot empties at the step,
    // when the marked particles are really removed.
    world.DeleteParticlesInBox(0, 0, 30, 30);
    world.Step(60);
    EXPECT_EQ(world.groupSlots[0], nullptr);
    int32_t first, end;
    EXPECT_FALSE(world.GetGroupRange(0, &first, &end));
    EXPECT_EQ(world.GetGroupValue(0, PHYSICS_GROUP_MASS), 0.0f);
    // On an empty slot a setter does nothing and a getter gives 0. Joining or deleting it is
    // harmless to the other group.
    world.SetGroupFlags(0, PARTICLE_GROUP_RIGID);
    EXPECT_EQ(world.GetGroupFlags(0), 0u);
    world.JoinParticleGroups(1, 0);
    world.DeleteParticleGroup(0);
    EXPECT_TRUE(world.GetGroupRange(1, &first, &end));
    // The particles of group 1 moved down to fill the gap, so its range now starts at 0.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(BoxGroup(0, 0, 20, 20), 0);
}

TEST_F(ParticlesTest, AJoinedGroupsParticlesFollowTheFirstGroupsAndItsSlotEmpties)
{
    world.SetGravity(0, 0);
    ASSERT_EQ(BoxGroup(0, 0, 20, 20), 0);
    ASSERT_EQ(BoxGroup(500, 0, 20, 20), 1);
    ASSERT_EQ(BoxGroup(1000, 0, 20, 20), 2);
    // Read before the join, since slot 2 is empty afterwards.
    const float a = world.GetGroupValue(0, PHYSICS_GROUP_COUNT), c = world.GetGroupValue(2, PHYSICS_GROUP_COUNT);
    world.JoinParticleGroups(0, 2);
    EXPECT_EQ(world.groupSlots[2], nullptr);
    EXPECT_EQ(world.GetGroupValue(0, PHYSICS_GROUP_COUNT), a + c);
    int32_t first, end;
    ASSERT_TRUE(world.GetGroupRange(0, &first, &end));
    // The joined particles are one unbroken range, and each points to the surviving group.
    for (int32_t i = first; i < end; ++i) EXPECT_EQ(system.group[i], world.groupSlots[0]);
    ASSERT_TRUE(world.GetGroupRange(1, &first, &end));
    EXPECT_EQ(first, static_cast<int32_t>(a + c));
    // Group 1 is centred at 500 pixels, 50 m, and the others near 0 and 100 m. An x above 40 m
    // together with the new start shows that its data moved along with its index.
    EXPECT_GT(system.position[first].x, 40.0f);  // group 1 moved up behind the joined one
}

TEST_F(ParticlesTest, KindsChangeHowNeighboursMove)
{
    world.SetGravity(0, 0);
    // A rigid group keeps its shape while it spins.
    world.BeginParticleGroup(0, PARTICLE_GROUP_RIGID, 100, 100, 0, 0, 0, 90, 0, 1, 1, 0);
    world.SetGroupBox(40, 20);
    ASSERT_EQ(world.EndParticleGroup(), 0);
    const b2Vec2 a0 = system.position[0], b0 = system.position[1];
    Frames(30);
    // Particles 0 and 1 are neighbours in the grid; an unchanged distance shows that the group
    // turned as one piece.
    EXPECT_NEAR(b2Distance(system.position[0], system.position[1]), b2Distance(a0, b0), 1e-3f);
    EXPECT_NEAR(world.GetGroupValue(0, PHYSICS_GROUP_ANGLE), 45.0f, 2.0f);
    EXPECT_NEAR(world.GetGroupValue(0, PHYSICS_GROUP_ANGULAR_VELOCITY), 90.0f, 2.0f);
    // A wall particle stays where it is.
    const int32_t wall = world.CreateParticle(PARTICLE_WALL, 400, 400, 50, 0, 0, 1, 0);
    // Starts 5 pixels away, well within touching distance, and moves towards the wall particle,
    // which must not give way to it or to its own starting velocity.
    world.CreateParticle(0, 405, 400, -50, 0, 0, 1, 0);
    Frames(5);
    EXPECT_EQ(system.position[wall], b2Vec2(40, 40));
    // Two mixing neighbours move towards one colour.
    const int32_t red = world.CreateParticle(PARTICLE_COLOUR_MIXING, 700, 700, 0, 0, 0x0000FF, 1, 0);
    const int32_t blue = world.CreateParticle(PARTICLE_COLOUR_MIXING, 705, 700, 0, 0, 0xFF0000, 1, 0);
    world.Step(60);
    EXPECT_LT(system.colour[red].r, 255);
    EXPECT_GT(system.colour[blue].r, 0);
    // What red loses in its red channel blue gains, so the sum stays 255.
    EXPECT_EQ(system.colour[red].r + system.colour[blue].r, 255);
}

TEST_F(ParticlesTest, TheSettingsReadBackInRoomUnitsAndTheMaximumCountHolds)
{
    world.SetParticleRadius(5);
    EXPECT_NEAR(world.GetParticleRadius(), 5.0f, 1e-5f);
    EXPECT_NEAR(system.radius, 0.5f, 1e-6f);
    world.SetParticleRadius(0);  // refused: the neighbour grid needs a size
    EXPECT_NEAR(world.GetParticleRadius(), 5.0f, 1e-5f);
    world.SetParticleMaxCount(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(world.CreateParticle(0, i * 10.0f, 0, 0, 0, 0, 1, 0), i);
    // With three particles in place the limit is reached, and creation gives -1 instead of an
    // index.
    EXPECT_EQ(world.CreateParticle(0, 0, 0, 0, 0, 0, 1, 0), -1);
    EXPECT_EQ(world.GetParticleMaxCount(), 3);
}

}  // namespace QS_FILE_ID
