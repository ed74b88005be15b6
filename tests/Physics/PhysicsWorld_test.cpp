/*
 * Checks how a physics world binds fixtures to instances, steps their bodies and reports contacts.
 * A test fills in a fixture, binds it with AddFixture to a tag that receives the body, and calls
 * Step; contacts gather as records until FireCollisionEvents passes them to a callback and empties
 * the list. Shapes, velocities and the positions read from bodies are in metres, while binding
 * positions and collision points are in room pixels. The callbacks capture nothing, so tests
 * exchange data with them through statics, which have to be set before the events fire.
 */
#include "Physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "support/RecordingConsole.h"
#include "support/ReportCapture.h"

namespace QS_FILE_ID {

namespace {
// Instances are opaque to the world: tags stand in for them.
struct Tag {
    PhysicsBody* body = nullptr;
    // The tag owns the body that AddFixture stores through its pointer. A test that deletes the
    // body itself must null the pointer, or it would be deleted again here.
    ~Tag() { delete body; }
};

// The defaults give an awake, dynamic box of 2 × 2 m; tests change just the fields they are about.
struct Shape {
    float halfWidth = 1, halfHeight = 1;
    float density = 1;
    bool kinematic = false;
    bool sensor = false;
    bool awake = true;
};

struct PhysicsWorldTest : ::testing::Test {
    PhysicsWorld world{0.1f, 60};
    ReportCapture reports;

    void TearDown() override { Physics_Reset(); }

    // Binds a box (half sizes in metres) to tag at (x, y) room pixels; key
    // and partners give its collision category.
    int32_t Bind(Tag& tag, float x, float y, const Shape& s, int32_t key, std::vector<int32_t> partners,
                 float imageAngle = 0, float offsetX = 0, float offsetY = 0)
    {
        // The fixture is a template: the body keeps what it needs, so it can be deleted as soon as
        // the binding is made.
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(s.halfWidth, s.halfHeight);
        f->density = s.density;
        f->kinematic = s.kinematic;
        f->sensor = s.sensor;
        f->awake = s.awake;
        // Passing the address of tag.body lets the world create the body on the first binding and
        // find it again on later ones.
        PhysicsBindTarget target{&tag, &tag.body, x, y, imageAngle, "thing", key, partners.data(),
                                 static_cast<int32_t>(partners.size())};
        const int32_t id = world.AddFixture(f, target, offsetX, offsetY);
        PhysicsFixture_Delete(f->id);
        return id;
    }
    // A static ground 100 m wide whose top edge lies at y = 10 m, colliding with keys.
    void Ground(Tag& ground, std::vector<int32_t> keys)
    {
        Shape wide;
        // The half height stays at 1 m, so a centre at 110 pixels, 11 m, puts the top at 10 m.
        // Density 0 makes the body static, and 1000 is the key that partners name.
        wide.halfWidth = 50;
        wide.density = 0;
        Bind(ground, 500, 110, wide, 1000, keys);
    }
    // The body's height in metres, growing downwards.
    float Y(const Tag& tag) const
    {
        float x, y;
        tag.body->GetPosition(&x, &y);
        return y;
    }
};

struct Fired {
    void* a;
    void* b;
    int32_t points;
};
std::vector<Fired> s_fired;
PhysicsWorld* s_world = nullptr;
void Record(void* a, void* b)
{
    // The count is taken during the event because it reads 0 once the events are over. s_world
    // must point to the world that is firing.
    s_fired.push_back({a, b, s_world->GetCollisionPointCount(a)});
}
}  // namespace

TEST_F(PhysicsWorldTest, TheBodyKindFollowsDensityThenTheKinematicFlag)
{
    struct Case {
        float density;
        bool kinematic;
        bool dynamic, isStatic;
    };
    // A density above 0 makes the body dynamic whatever the flag says. At density 0 the flag
    // decides between kinematic, which is neither of the two tested kinds, and static.
    const Case cases[] = {{0, false, false, true}, {0, true, false, false}, {0.5f, false, true, false},
                          {0.5f, true, true, false}};
    for (const Case& c : cases) {
        Tag tag;
        Shape s;
        s.density = c.density;
        s.kinematic = c.kinematic;
        ASSERT_EQ(Bind(tag, 0, 0, s, 1, {}), 0);
        EXPECT_EQ(tag.body->IsDynamic(), c.dynamic) << c.density << c.kinematic;
        EXPECT_EQ(tag.body->IsStatic(), c.isStatic) << c.density << c.kinematic;
    }
}

TEST_F(PhysicsWorldTest, TheOffsetIsRotatedByTheInstancesAngleAndWrittenBack)
{
    Tag tag;
    Shape s;
    s.density = 0;
    // At 90 degrees the offset of 10 pixels along x becomes 10 along y, so the body sits at (100,
    // 110) pixels, or (10, 11) m.
    ASSERT_EQ(Bind(tag, 100, 100, s, 1, {}, 90, 10, 0), 0);
    float x, y;
    tag.body->GetPosition(&x, &y);
    EXPECT_NEAR(x, 10.0f, 1e-5f);
    EXPECT_NEAR(y, 11.0f, 1e-5f);
    // A second binding keeps the first offset.
    EXPECT_EQ(Bind(tag, 100, 100, s, 1, {}, 90, -50, 7), 1);
    EXPECT_EQ(tag.body->offsetX, 10.0f);
    EXPECT_EQ(tag.body->offsetY, 0.0f);
    struct Placed {
        float x, y, angle;
    };
    static Placed placed;
    world.WriteBackPositions([](void*, float px, float py, float angle) { placed = {px, py, angle}; });
    // Writing back takes the rotated offset off again: 110 - 10 = 100, the instance's own
    // position.
    EXPECT_NEAR(placed.x, 100.0f, 1e-3f);
    EXPECT_NEAR(placed.y, 100.0f, 1e-3f);
    EXPECT_NEAR(placed.angle, 90.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, BindingIdsCountUpAndAreNotReusedAfterRemoval)
{
    Tag tag;
    Shape s;
    EXPECT_EQ(Bind(tag, 0, 0, s, 1, {}), 0);
    EXPECT_EQ(Bind(tag, 0, 0, s, 1, {}), 1);
    EXPECT_TRUE(tag.body->RemoveFixture(0));
    EXPECT_FALSE(tag.body->RemoveFixture(0));
    // A removed binding reads as density 0 while its neighbour keeps its own value, so removal
    // does not renumber the rest.
    EXPECT_EQ(tag.body->GetDensity(0), 0.0f);
    EXPECT_EQ(tag.body->GetDensity(1), 1.0f);
    // Id 0 is free again, yet the count goes on to 2, so an old id cannot come to mean another
    // fixture.
    EXPECT_EQ(Bind(tag, 0, 0, s, 1, {}), 2);
    EXPECT_EQ(world.BodyCount(), 1);
}

TEST_F(PhysicsWorldTest, AFrameStepsInSubStepsOfTheUpdateSpeed)
{
    struct Case {
        int32_t updateSpeed, roomSpeed;
        float seconds;  // simulated per frame
    };
    // A frame at room speed 50 lasts 1/50 s, which is 1.2 steps of 1/60 s, and the full time is
    // simulated. An update speed below the room speed still simulates one frame's time, and a room
    // speed of 0 or less simulates nothing.
    const Case cases[] = {{60, 60, 1 / 60.0f}, {60, 30, 2 / 60.0f}, {60, 50, 1.2f / 60.0f}, {30, 60, 1 / 60.0f},
                          {60, 0, 0}, {60, -5, 0}};
    for (const Case& c : cases) {
        PhysicsWorld w(1.0f, c.updateSpeed);
        w.SetGravity(0, 0);
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetCircleShape(1);
        f->density = 1;
        Tag tag;
        PhysicsBindTarget target{&tag, &tag.body, 0, 0, 0, "thing", 1, nullptr, 0};
        ASSERT_EQ(w.AddFixture(f, target, 0, 0), 0);
        // At 60 m/s one sixtieth of a second moves the body 1 m, so the {60, 30} case ends at x =
        // 2.
        tag.body->SetLinearVelocity(60, 0);
        w.Step(c.roomSpeed);
        float x, y;
        tag.body->GetPosition(&x, &y);
        EXPECT_NEAR(x, 60 * c.seconds, 1e-4f) << c.updateSpeed << "/" << c.roomSpeed;
        delete tag.body;
        // Cleared because the tag's destructor runs at the end of this pass and would delete the
        // body a second time.
        tag.body = nullptr;
    }
}

TEST_F(PhysicsWorldTest, ObjectsCollideOnlyAsTheirCollisionEventsRequire)
{
    // Twenty objects (more than a 16-bit filter holds) that each have an
    // event with the ground, and one without any: it falls through.
    std::vector<int32_t> keys;
    for (int32_t k = 0; k < 20; ++k) keys.push_back(k);
    Tag ground;
    Ground(ground, keys);
    Tag boxes[21];
    Shape s;
    s.halfWidth = s.halfHeight = 0.5f;
    // The boxes are 1 m wide and 3 m apart, so they cannot touch each other. Box 20 gets an empty
    // partner list.
    for (int32_t k = 0; k < 21; ++k)
        Bind(boxes[k], 30.0f + 30.0f * static_cast<float>(k), 90, s, k, k < 20 ? std::vector<int32_t>{1000} : std::vector<int32_t>{});
    // An object without partners takes up no category.
    EXPECT_EQ(boxes[20].body->category, -1);
    for (int frame = 0; frame < 120; ++frame) world.Step(60);
    // The ground's top at 10 m less the half height of 0.5 m gives 9.5.
    for (int32_t k = 0; k < 20; ++k) EXPECT_NEAR(Y(boxes[k]), 9.5f, 0.05f) << "object " << k;
    EXPECT_GT(Y(boxes[20]), 12.0f);
}

// Chains are level outlines: a box dropped onto one stops whichever side it
// comes from, for open chains and loops alike.
TEST_F(PhysicsWorldTest, ChainsStopBodiesOnBothSides)
{
    // An open line at y = 10 m, and a loop 40 m x 20 m whose top is at y = 10 m.
    const std::vector<PhysicsPoint> line = {{0, 10}, {20, 10}, {40, 10}};
    const std::vector<PhysicsPoint> loop = {{0, 10}, {40, 10}, {40, 30}, {0, 30}};
    // startY, gravityY and restY are in pixels, m/s² and pixels. The box is 10 pixels high, so it
    // rests 5 from the line on the side it came from: 95 or 105 at the line y = 100, 295 or 305 at
    // the loop's bottom y = 300.
    const struct {
        const char* what;
        bool closed;
        float startY, gravityY, restY;
    } cases[] = {
        {"open, from above", false, 50, 10, 95},
        {"open, from below", false, 150, -10, 105},
        {"loop, from above", true, 50, 10, 95},
        {"loop, from below", true, 350, -10, 305},
        {"loop, from inside onto its bottom", true, 200, 10, 295},
        {"loop, from inside onto its top", true, 200, -10, 105},
    };
    for (const auto& c : cases) {
        PhysicsWorld w{0.1f, 60};
        w.SetGravity(0, c.gravityY);
        Tag chain, box;
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetChainShape(c.closed);
        // Chain points are in metres, and with the binding at (0, 0) they are also the place in
        // the world.
        for (const PhysicsPoint& p : c.closed ? loop : line) f->AddPoint(p.x, p.y);
        f->density = 0;
        int32_t boxKey = 1, chainKey = 1000;
        PhysicsBindTarget target{&chain, &chain.body, 0, 0, 0, "chain", chainKey, &boxKey, 1};
        ASSERT_EQ(w.AddFixture(f, target, 0, 0), 0) << c.what;
        PhysicsFixture_Delete(f->id);
        PhysicsFixture* b = PhysicsFixture_Create();
        b->SetBoxShape(0.5f, 0.5f);
        b->density = 1;
        // x = 200 pixels is 20 m, the middle point of the open line, so there the box lands on the
        // joint between two segments.
        PhysicsBindTarget boxTarget{&box, &box.body, 200, c.startY, 0, "box", boxKey, &chainKey, 1};
        ASSERT_EQ(w.AddFixture(b, boxTarget, 0, 0), 0) << c.what;
        PhysicsFixture_Delete(b->id);
        // Three seconds, long enough to fall the 4 to 10 metres some cases need and settle.
        for (int frame = 0; frame < 180; ++frame) w.Step(60);
        EXPECT_NEAR(Y(box) / 0.1f, c.restY, 1.0f) << c.what;
    }
}

TEST_F(PhysicsWorldTest, AThirtyThirdCategoryIsAnErrorAndCollidesWithNothing)
{
    // A mask has 32 bits, one for each category, so keys 0 to 31 get the categories 0 to 31 in the
    // order they are first seen.
    for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(world.AssignCategory(k, &k, 1, "thing"), k);
    EXPECT_EQ(reports.console.text, "");
    const int32_t key = 32;
    EXPECT_EQ(world.AssignCategory(key, &key, 1, "late"), -1);
    EXPECT_NE(reports.console.text.find("Unable to assign a collision category for object late.\n"
                               "Consider using parenting to reduce collision overheads where possible."),
              std::string::npos)
        << reports.console.text;
    // Partners found later widen earlier masks both ways.
    EXPECT_EQ(world.categories[3].mask, 1u << 3);
    const int32_t partner = 3;
    // Key 5 already has a category, so the call keeps it and adds the new pair to both masks.
    // Filtering needs both sides to agree.
    world.AssignCategory(5, &partner, 1, "thing");
    EXPECT_EQ(world.categories[3].mask, (1u << 3) | (1u << 5));
    EXPECT_EQ(world.categories[5].mask, (1u << 5) | (1u << 3));
}

TEST_F(PhysicsWorldTest, GravityWakesSleepingDynamicBodiesUnlessItIsZero)
{
    Tag tag;
    Shape s;
    s.awake = false;
    Bind(tag, 0, 0, s, 1, {});
    ASSERT_FALSE(tag.body->IsAwake());
    // Zero gravity gives a resting body no reason to move, so it may go on sleeping.
    world.SetGravity(0, 0);
    EXPECT_FALSE(tag.body->IsAwake());
    world.SetGravity(0, 10);
    EXPECT_TRUE(tag.body->IsAwake());
}

TEST_F(PhysicsWorldTest, AVelocityTurnsAStaticBodyKinematicButZeroLeavesItStatic)
{
    Tag tag;
    Shape s;
    s.density = 0;
    Bind(tag, 0, 0, s, 1, {});
    tag.body->SetLinearVelocity(0, 0);
    EXPECT_TRUE(tag.body->IsStatic());
    // Box2D does not move static bodies, so a velocity that is not zero has to change the kind
    // first. One step of 1/60 s at 6 m/s then gives the 0.1 m checked below.
    tag.body->SetLinearVelocity(0, 6);
    EXPECT_FALSE(tag.body->IsStatic());
    world.Step(60);
    EXPECT_NEAR(Y(tag), 0.1f, 1e-5f);
}

TEST_F(PhysicsWorldTest, ContactsOfAFrameMakeOneRecordPerPairWithAManifoldPerSubStep)
{
    Tag ground, box;
    Ground(ground, {1});
    Shape s;
    Bind(box, 100, 90, s, 1, {1000});  // resting on the ground
    // Update speed 60 over room speed 30.
    world.Step(30);                      // two sub-steps
    ASSERT_EQ(world.ContactCount(), 1);
    s_world = &world;
    s_fired.clear();
    world.FireCollisionEvents(Record);
    ASSERT_EQ(s_fired.size(), 1u);
    // A box lying flat touches at two points, and each of the two sub-steps adds its own manifold:
    // 2 × 2 = 4.
    EXPECT_EQ(s_fired[0].points, 4);
    // Firing empties the list, so a contact is reported again only if a later step records it.
    EXPECT_EQ(world.ContactCount(), 0);
    EXPECT_EQ(world.GetCollisionPointCount(&box), 0);  // outside the events

    // Point 2 is the second manifold's first point; the normal is a unit vector.
    world.Step(30);
    static PhysicsWorld* w;
    w = &world;
    static float px, py, nx, ny;
    static bool found, beyond, stranger;
    world.FireCollisionEvents([](void* a, void*) {
        found = w->GetCollisionPoint(a, 2, &px, &py) && w->GetCollisionNormal(a, 2, &nx, &ny);
        float ignored;
        // Four points have the indices 0 to 3, so 4 and -1 are the nearest ones outside and must
        // be refused.
        beyond = w->GetCollisionPoint(a, 4, &ignored, &ignored) || w->GetCollisionPoint(a, -1, &ignored, &ignored);
        // The address of a variable that is no instance stands for someone not in this event, who
        // has no points.
        stranger = w->GetCollisionPointCount(&w) != 0;
    });
    EXPECT_TRUE(found);
    EXPECT_FALSE(beyond);
    EXPECT_FALSE(stranger);
    EXPECT_NEAR(py, 100.0f, 0.5f);  // room pixels: the ground's top
    EXPECT_NEAR(std::hypot(nx, ny), 1.0f, 1e-4f);
}

// Points are worked out when an event asks, but each manifold's from where
// the bodies stood at its own sub-step: a box sliding along the ground has
// the points of its second sub-step a sub-step's travel past the first's.
TEST_F(PhysicsWorldTest, EachSubStepsPointsLieWhereTheBodiesStoodInIt)
{
    Tag ground, box;
    Ground(ground, {1});
    Shape s;
    Bind(box, 100, 90, s, 1, {1000});
    // 6 m/s is 1 pixel a sub-step before friction, enough to tell the two manifolds apart.
    box.body->SetLinearVelocity(6, 0);
    float x0, y0, x1, y1;
    box.body->GetPosition(&x0, &y0);
    world.Step(30);  // two sub-steps
    box.body->GetPosition(&x1, &y1);
    // Half of what the two sub-steps covered together. Friction slows the box a little in between,
    // which is why the comparison below allows 15 percent.
    const float travel = (x1 - x0) / 2 / world.scale;  // room pixels a sub-step
    // Without real movement the two sets of points would coincide and the test would show nothing.
    ASSERT_GT(travel, 0.5f);

    static PhysicsWorld* w;
    static float px[4], py[4];
    static bool found;
    w = &world;
    found = false;
    world.FireCollisionEvents([](void* a, void*) {
        found = w->GetCollisionPointCount(a) == 4;
        // Stops at the first point that cannot be read, leaving found false.
        for (int32_t n = 0; n < 4 && found; ++n) found = w->GetCollisionPoint(a, n, &px[n], &py[n]);
    });
    ASSERT_TRUE(found);
    for (int32_t n = 0; n < 2; ++n) {
        // Points 0 and 1 come from the first sub-step, 2 and 3 from the second, so n and n + 2 are
        // the same corner one sub-step later.
        EXPECT_NEAR(px[n + 2] - px[n], travel, 0.15f * travel) << n;
        EXPECT_NEAR(py[n + 2], py[n], 0.05f) << n;
    }
}

// The previous place is where the body stood as the last frame began: after
// the world moved it, after a move between frames (which shows only once the
// next frame begins), for a body with an instance and one without.
TEST_F(PhysicsWorldTest, ThePreviousPlaceIsWhereEachFrameFoundTheBody)
{
    Tag withInstance, withoutInstance;
    Shape s;
    Bind(withInstance, 100, 0, s, 1, {});
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(1, 1);
    f->density = 1;
    // No instance, but still a place to store the body, so the world has a body with nothing to
    // write back to.
    PhysicsBindTarget target{nullptr, &withoutInstance.body, 300, 0, 0, "thing", 1, nullptr, 0};
    world.AddFixture(f, target, 0, 0);
    PhysicsFixture_Delete(f->id);
    PhysicsBody* bodies[] = {withInstance.body, withoutInstance.body};
    for (PhysicsBody* b : bodies) b->SetLinearVelocity(0, 6);

    // Compared exactly, since the previous place should be a copy of an earlier position and not a
    // new calculation.
    auto expectPrevious = [&](const float (&expected)[2][2], const char* when) {
        for (int i = 0; i < 2; ++i) {
            float x, y;
            bodies[i]->GetPreviousPosition(&x, &y);
            EXPECT_EQ(x, expected[i][0]) << when << " body " << i;
            EXPECT_EQ(y, expected[i][1]) << when << " body " << i;
        }
    };
    float previous[2][2];
    for (int i = 0; i < 2; ++i) bodies[i]->GetPosition(&previous[i][0], &previous[i][1]);
    // A new body has not moved yet, so its previous place is the one it was made at.
    expectPrevious(previous, "made");
    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 2) {
            for (int i = 0; i < 2; ++i) bodies[i]->SetPosition(3.0f + i, 1.5f);
            // SetPosition leaves the previous place alone; it still shows where the last frame
            // began.
            expectPrevious(previous, "moved between frames");
        }
        // Read just before the save, so for frame 2 this is the place the body was moved to.
        // Saving, stepping and writing back then follow in that order.
        for (int i = 0; i < 2; ++i) bodies[i]->GetPosition(&previous[i][0], &previous[i][1]);
        world.SavePreviousPositions();
        world.Step(60);
        world.WriteBackPositions([](void*, float, float, float) {});
        expectPrevious(previous, frame == 2 ? "the frame after the move" : "a frame");
        for (int i = 0; i < 2; ++i) {
            float x, y;
            bodies[i]->GetPosition(&x, &y);
            EXPECT_GT(y, previous[i][1]) << "the world moved body " << i;
        }
    }
}

// Bodies made and destroyed between frames (as in a paused world) leave the
// world's array no longer than twice its bodies, and each body that stays is
// still reached by the frame: its place is noted and written back.
TEST_F(PhysicsWorldTest, BodiesComingAndGoingBetweenFramesAreAllStillWalked)
{
    // Sized once and not resized afterwards: the world hands back the tags' addresses, and moving
    // a tag would leave two owners of one body.
    std::vector<Tag> tags(12);
    Shape s;
    for (size_t i = 0; i < tags.size(); ++i) Bind(tags[i], 10.0f * static_cast<float>(i), 0, s, 1, {});
    std::vector<size_t> live;
    for (size_t i = 0; i < tags.size(); ++i) {
        // Keeps the tags 0, 4 and 8 and destroys the other nine bodies.
        if (i % 4 == 0) {
            live.push_back(i);
            continue;
        }
        delete tags[i].body;
        tags[i].body = nullptr;
    }
    Tag late;
    Bind(late, 500, 0, s, 1, {});  // finds 9 gaps beside 3 bodies
    // Four bodies are left, so the array may have at most 8 entries; had the gaps stayed it would
    // have 12 or more.
    EXPECT_LE(world.bodies.size(), 2 * static_cast<size_t>(world.BodyCount()));
    // Deleting a body after the others have shifted works only if it knows its new slot; with the
    // old one it would clear the wrong entry.
    delete tags[live.back()].body;  // its slot moved when the gaps closed
    tags[live.back()].body = nullptr;
    live.pop_back();

    std::vector<Tag*> staying = {&late};
    for (size_t i : live) staying.push_back(&tags[i]);
    for (Tag* t : staying) t->body->SetLinearVelocity(0, 6);
    static std::vector<void*> placed;
    placed.clear();
    world.SavePreviousPositions();
    world.Step(60);
    world.WriteBackPositions([](void* instance, float, float, float) { placed.push_back(instance); });
    // Nothing moves between the write-back and this save, so the previous place must now equal the
    // current one.
    world.SavePreviousPositions();
    // Equal counts, together with finding each tag below, mean that no body was placed twice or
    // left out.
    EXPECT_EQ(placed.size(), staying.size());
    for (Tag* t : staying) {
        EXPECT_NE(std::find(placed.begin(), placed.end(), t), placed.end());
        float x, y, px, py;
        t->body->GetPosition(&x, &y);
        t->body->GetPreviousPosition(&px, &py);
        EXPECT_EQ(py, y) << "the frame noted where it stands";
    }
}

TEST_F(PhysicsWorldTest, ANinthSubStepOfTouchingIsDroppedWithAWarning)
{
    // 90 updates a second at room speed 10 make 9 sub-steps in a frame.
    PhysicsWorld w(0.1f, 90);
    RecordingConsole log;
    tagIConsole* saved = LogConsole;
    // Redirects the global console for the step alone. It is put back afterwards because log is a
    // local that ends with the test.
    LogConsole = &log;
    Tag ground, box;
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(50, 1);
    const int32_t key = 1, partner = 2;
    PhysicsBindTarget g{&ground, &ground.body, 500, 110, 0, "ground", key, &partner, 1};
    w.AddFixture(f, g, 0, 0);
    // The same fixture is changed and bound again; the ground keeps the shape it was bound with.
    f->SetBoxShape(1, 1);
    f->density = 1;
    PhysicsBindTarget b{&box, &box.body, 100, 90, 0, "box", partner, &key, 1};
    w.AddFixture(f, b, 0, 0);
    w.Step(10);  // nine sub-steps
    LogConsole = saved;
    s_world = &w;
    s_fired.clear();
    w.FireCollisionEvents(Record);
    ASSERT_EQ(s_fired.size(), 1u);
    // Eight manifolds of two points each are kept, and the ninth is dropped.
    EXPECT_EQ(s_fired[0].points, 16);
    EXPECT_EQ(log.text, "WARNING: Too many manifolds in collision\n");
}

TEST_F(PhysicsWorldTest, ASensorIsRecordedOnceWhenItBeginsToOverlap)
{
    Tag ground, sensor;
    Ground(ground, {1});
    Shape s;
    s.sensor = true;  // dynamic: two bodies that do not move never touch
    // The sensor spans 9 to 11 m in y and the ground starts at 10, so they overlap from the first
    // step on.
    Bind(sensor, 100, 100, s, 1, {1000});
    s_world = &world;
    s_fired.clear();
    for (int frame = 0; frame < 3; ++frame) {
        world.Step(60);
        // Firing each frame empties the list, so a second record in a later frame would show up as
        // a second event.
        world.FireCollisionEvents(Record);
    }
    ASSERT_EQ(s_fired.size(), 1u);
    // A sensor has no contact surface, so its record carries no points.
    EXPECT_EQ(s_fired[0].points, 0);
}

TEST_F(PhysicsWorldTest, RecordsFireLastFirst)
{
    Tag ground, early, late;
    Ground(ground, {1, 2});
    Shape s;
    Bind(early, 100, 90, s, 1, {1000});  // touching from the start
    Bind(late, 300, 70, s, 2, {1000});   // lands later
    for (int frame = 0; frame < 60 && world.ContactCount() < 2; ++frame) {
        world.Step(1);  // a second per frame
        // Drops the frames in which just the early box has a record, so that the two end up
        // together in one frame's list. The loop limit keeps a failure from running forever.
        if (world.ContactCount() < 2) world.FireCollisionEvents([](void*, void*) {});
    }
    ASSERT_EQ(world.ContactCount(), 2);
    s_world = &world;
    s_fired.clear();
    world.FireCollisionEvents(Record);
    ASSERT_EQ(s_fired.size(), 2u);
    // Which body comes first in a pair is not settled here, so both places are checked.
    const bool lateFirst = s_fired[0].a == &late || s_fired[0].b == &late;
    EXPECT_TRUE(lateFirst);
}

TEST_F(PhysicsWorldTest, ABodyDestroyedInAnEventSilencesTheRecordsNamingItsFixtures)
{
    Tag left, right, box, newcomer;
    Shape ledge;
    ledge.density = 0;
    Bind(left, 90, 120, ledge, 1000, {1});
    // The ledges span 8 to 10 m and 10 to 12 m, with their tops at 11 m. The box spans 9 to 11 m,
    // so half of it rests on each.
    Bind(right, 110, 120, ledge, 1000, {1});
    Shape s;
    Bind(box, 100, 100, s, 1, {1000});  // resting on both
    world.Step(60);
    ASSERT_EQ(world.ContactCount(), 2);
    static PhysicsWorldTest* test;
    static Tag *victim, *added;
    static std::vector<void*> seen;
    test = this;
    victim = &box;
    added = &newcomer;
    seen.clear();
    world.FireCollisionEvents([](void* a, void* b) {
        seen.push_back(a == victim ? b : a);
        // If a second event did come, it would be noted in seen without deleting the body twice.
        if (!victim->body) return;
        delete victim->body;
        victim->body = nullptr;
        // The library hands the freed memory to the next body and fixture.
        test->Bind(*added, 500, 0, Shape{}, 1, {1000});
    });
    // The first event destroys the box, and the other record names its fixture, so it must not
    // fire, even though a new fixture may now occupy the same address.
    EXPECT_EQ(seen.size(), 1u);
    // The two ledges and the newcomer.
    EXPECT_EQ(world.BodyCount(), 3);
}

TEST_F(PhysicsWorldTest, BodiesOutliveTheirWorldDetached)
{
    auto* w = new PhysicsWorld(0.1f, 60);
    Tag tag;
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetCircleShape(1);
    PhysicsBindTarget target{&tag, &tag.body, 0, 0, 0, "thing", 1, nullptr, 0};
    ASSERT_EQ(w->AddFixture(f, target, 0, 0), 0);
    // The reverse of the usual order: the world goes first, and the body, which the tag owns, must
    // survive without a dangling pointer to it.
    delete w;
    EXPECT_EQ(tag.body->world, nullptr);
    // A binding in another world replaces the dead wrapper.
    EXPECT_EQ(world.AddFixture(f, target, 0, 0), 0);
    EXPECT_EQ(tag.body->world, &world);
}

}  // namespace QS_FILE_ID
