/*
 * Runs one room's simulation by driving the Box2D world inside a PhysicsEngine and translating
 * between its metres and radians and the room's pixels and degrees. Templates come in through
 * AddFixture, which makes or reuses an instance's body and gives its fixtures category bits that
 * decide what may collide. A frame then calls SavePreviousPositions, Step and WriteBackPositions
 * in that order, the last handing each new place to the instance through a callback. The array of
 * body wrappers and the previous-side index are the state those calls share, and the category
 * table links AddFixture with RefreshFilters.
 */
#include "Physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Physics/Physics_Box2D.h"

namespace {
constexpr float kPi = 3.1415927f;
}  // namespace

PhysicsWorld::PhysicsWorld(float pixelsToMetres, int32_t speed)
    : scale(pixelsToMetres), updateSpeed(speed), engine(new PhysicsEngine(this))
{
    for (int32_t i = 0; i < kCategories; ++i) categories[i] = {-1, 0, 0};
    engine->world.SetContactListener(&engine->listener);
    engine->world.SetContactFilter(&engine->filter);
    engine->world.SetDebugDraw(&engine->debugRender);
    // Forces are cleared once after all the sub-steps of a frame.
    engine->world.SetAutoClearForces(false);
    // A group that destroys itself when its last particle goes leaves its slot.
    engine->particles.context = this;
    // The lambda captures nothing, so the world reaches it through the context pointer set just
    // before.
    engine->particles.groupDestroyed = [](void* context, PhysicsParticleGroup* group) {
        for (PhysicsParticleGroup*& slot : static_cast<PhysicsWorld*>(context)->groupSlots)
            if (slot == group) slot = nullptr;
    };
}

PhysicsWorld::PhysicsWorld(const PhysicsWorld& other) : PhysicsWorld(other.scale, other.updateSpeed)
{
    iterations = other.iterations;
    engine->world.SetGravity(other.engine->world.GetGravity());
}

PhysicsWorld::~PhysicsWorld()
{
    // Wrappers held by instances outlive the world: they let go of it.
    for (PhysicsBody* b : bodies) {
        if (!b) continue;
        // AddFixture compares this pointer with its own world, so a null here makes it replace the
        // leftover wrapper instead of using its dead body.
        b->world = nullptr;
        b->body = nullptr;
        b->slotInWorld = -1;
    }
    engine->world.SetContactListener(nullptr);
    engine->particles.groupDestroyed = nullptr;
    // Needs the world's address, so it comes before the engine is deleted.
    Physics_ForgetWorldJoints(&engine->world);
    delete engine;
    std::free(contacts);
    std::free(pairSlots);
}

void PhysicsWorld::SetGravity(float x, float y)
{
    if (!PHYSICS_CHECK(std::isfinite(x) && std::isfinite(y))) return;
    engine->world.SetGravity(b2Vec2(x, y));
    if (x == 0.0f && y == 0.0f) return;
    // Box2D leaves sleeping bodies out of the step, so without this a body at rest would ignore
    // the new gravity until something else woke it.
    for (b2Body* b = engine->world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

void PhysicsWorld::GetGravity(float* x, float* y) const
{
    const b2Vec2 g = engine->world.GetGravity();
    *x = g.x;
    *y = g.y;
}

int32_t PhysicsWorld::BodyCount() const { return engine->world.GetBodyCount(); }

int32_t PhysicsWorld::GetCategory(int32_t key, const char* objectName)
{
    for (int32_t i = 0; i < kCategories; ++i)
        if (categories[i].key == key) return i;
    // The first free entry is claimed and its index picks the bit: entry 5 gets 1u << 5 = 32. Its
    // mask starts at 0, so it collides with nothing until AssignCategory links it.
    for (int32_t i = 0; i < kCategories; ++i) {
        if (categories[i].key != -1) continue;
        categories[i] = {key, 1u << i, 0};
        return i;
    }
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\n"
                  "Consider using parenting to reduce collision overheads where possible.",
                  objectName ? objectName : "<undefined>");
    ReportRuntimeError(text, false);
    return -1;
}

// Links are made both ways: with own bit 1 and a partner's bit 4, own mask gains 4 and the
// partner's gains 1. A partner without an entry yet is passed over; the link is made when that
// object is assigned with this key among its own partners. An object listing itself is linked too,
// since its entry is claimed before the loop.
int32_t PhysicsWorld::AssignCategory(int32_t key, const int32_t* partners, int32_t partnerCount, const char* objectName)
{
    if (partnerCount <= 0) return -1;
    const int32_t index = GetCategory(key, objectName);
    if (index < 0) return -1;
    PhysicsCategory& own = categories[index];
    for (int32_t p = 0; p < partnerCount; ++p) {
        for (PhysicsCategory& other : categories) {
            if (other.key != partners[p] || partners[p] == -1) continue;
            own.mask |= other.bit;
            other.mask |= own.bit;
        }
    }
    return index;
}

// Fixtures hold copies of their category's bits, and these go stale when a later object widens a
// mask. Only differing fixtures are rewritten, keeping their group index. Bodies without a
// category keep the filter they were made with.
void PhysicsWorld::RefreshFilters()
{
    for (b2Body* b = engine->world.GetBodyList(); b; b = b->GetNext()) {
        const PhysicsBody* wrapper = Physics_Wrapper(b);
        if (!wrapper || wrapper->category < 0) continue;
        const PhysicsCategory& c = categories[wrapper->category];
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            if (Physics_MaskOf(f) != c.mask || Physics_CategoryOf(f) != c.bit)
                Physics_SetFilter(f, c.bit, c.mask, f->GetFilterData().groupIndex);
    }
}

// The template's type, damping and awake state, and the offset, are used only when the body is
// made; a fixture added to an existing body leaves them as the first one set them.
int32_t PhysicsWorld::AddFixture(PhysicsFixture* fixture, const PhysicsBindTarget& target, float offsetX,
                                 float offsetY)
{
    if (!fixture->ApplyPoints(target.objectName)) return -1;
    if (fixture->shape == PHYSICS_SHAPE_NONE) {
        char text[1024];
        std::snprintf(text, sizeof text, "No fixture shape data present for %s\n",
                      target.objectName ? target.objectName : "<undefined>");
        ShowRuntimeError(text, true);
        return -1;
    }
    const int32_t c = AssignCategory(target.categoryKey, target.partners, target.partnerCount, target.objectName);
    const uint32_t bits = c < 0 ? 0 : categories[c].bit;
    const uint32_t mask = c < 0 ? 0 : categories[c].mask;
    PhysicsBody* wrapper = *target.body;
    if (wrapper && wrapper->world != this) {
        // A body left from a world that is gone, or from another room's.
        delete wrapper;
        *target.body = wrapper = nullptr;
    }
    if (wrapper) {
        b2Fixture* created = Physics_CreateFixture(LibBody(wrapper->body), *fixture, bits, mask);
        return created ? wrapper->AddBinding(OurFixture(created)) : -1;
    }
    b2World& world = engine->world;
    // Box2D can't create bodies while its world is stepping, so a call from inside a step is
    // refused.
    if (!Physics_Unlocked(&world)) return -1;
    // The offset is turned with the body and taken off the position. At image angle 90, offset
    // (10, 0) becomes (0, -10), so an instance at (100, 50) with scale 0.5 puts its body at (50,
    // 30).
    const float a = -target.imageAngle * kPi / 180.0f;
    float rx = offsetX, ry = offsetY;
    if (offsetX != 0.0f || offsetY != 0.0f) {
        rx = offsetX * std::cos(a) - offsetY * std::sin(a);
        ry = offsetX * std::sin(a) + offsetY * std::cos(a);
    }
    b2BodyDef def;
    // Positive density wins over the kinematic flag.
    def.type = fixture->density > 0.0f ? b2_dynamicBody : fixture->kinematic ? b2_kinematicBody : b2_staticBody;
    def.linearDamping = fixture->linearDamping;
    def.angularDamping = fixture->angularDamping;
    def.awake = fixture->awake;
    def.angle = a;
    def.position.Set((target.x - rx) * scale, (target.y - ry) * scale);
    if (!PHYSICS_CHECK(def.position.IsValid() && b2IsValid(def.angle))) return -1;
    if (!PHYSICS_CHECK(b2IsValid(def.linearDamping) && def.linearDamping >= 0.0f)) return -1;
    if (!PHYSICS_CHECK(b2IsValid(def.angularDamping) && def.angularDamping >= 0.0f)) return -1;
    b2Body* body = world.CreateBody(&def);
    b2Fixture* created = Physics_CreateFixture(body, *fixture, bits, mask);
    if (!created) {
        // A body whose first fixture failed is not kept, and the instance's pointer stays null.
        world.DestroyBody(body);
        return -1;
    }
    wrapper = new PhysicsBody(this, OurBody(body), target.instance, c, offsetX, offsetY);
    *target.body = wrapper;
    const int32_t id = wrapper->AddBinding(OurFixture(created));
    // Assigning this category may have widened the masks of partners whose fixtures already exist.
    RefreshFilters();
    return id;
}

void PhysicsWorld::DestroyBody(PhysicsBody* body) { delete body; }

// Packs in place and keeps the order: A, null, B becomes A, B, and B's slot changes from 2 to 1.
// The write position never passes the read position, so no unread entry is overwritten.
void PhysicsWorld::CloseBodyGaps()
{
    size_t kept = 0;
    for (PhysicsBody* b : bodies) {
        if (!b) continue;
        b->slotInWorld = static_cast<int32_t>(kept);
        bodies[kept++] = b;
    }
    bodies.resize(kept);
    bodyGaps = 0;
}

// Flips which of the two stored places counts as previous. With previousSide 0 the last write-back
// filled side 1; after the flip side 1 is the previous place and the coming write-back fills side
// 0.
void PhysicsWorld::SavePreviousPositions()
{
    if (bodyGaps > 0) CloseBodyGaps();
    // Each body's latest place is where it stands now: the step's write-back
    // or a later move noted it.
    previousSide = 1 - previousSide;
}

// A frame covers 1 / roomSpeed seconds however it is split. Update speed 60 at room speed 30 gives
// two steps of 1/60; 60 at 50 gives one step and a remainder of 0.2 of a step.
void PhysicsWorld::Step(int32_t roomSpeed)
{
    if (roomSpeed <= 0 || updateSpeed <= 0) return;
    int32_t speed = updateSpeed;
    // The product is taken in 64 bits because a large room speed times the limit could overflow
    // 32. Once the test passes it is below updateSpeed, so it fits again.
    if (int64_t{speed} > int64_t{roomSpeed} * kMaxStepsPerFrame) {
        speed = static_cast<int32_t>(int64_t{roomSpeed} * kMaxStepsPerFrame);
        if (!stepsCutReported)
            LogConsole->Output("Physics: update speed %d at room speed %d is taken as %d: a frame makes at most %d "
                               "steps\n",
                               updateSpeed, roomSpeed, speed, kMaxStepsPerFrame);
        stepsCutReported = true;
    }
    const float dt = 1.0f / static_cast<float>(speed);
    const auto its = static_cast<int32_t>(iterations);
    // Whole steps of dt, then the part of one that is left; counted in an
    // integer (a float count stops going down once 1 is below its precision).
    const float n = static_cast<float>(speed) / static_cast<float>(roomSpeed);
    const float whole = std::floor(n);
    const float rest = n - whole;
    for (auto k = static_cast<int32_t>(whole); k > 0; --k) {
        // Particles go first in each sub-step, the partial one included, with the same time span
        // as the bodies.
        engine->particles.Step(dt);
        engine->world.Step(dt, its, its);
    }
    if (rest > 0.0f) {
        engine->particles.Step(rest * dt);
        engine->world.Step(rest * dt, its, its);
    }
    engine->world.ClearForces();
}

void PhysicsWorld::WriteBackPositions(void (*place)(void* instance, float x, float y, float imageAngle))
{
    const float k = 1.0f / scale;
    // Newest first, as the library lists its bodies (each is made with its
    // wrapper); the array is quicker to walk and reads less of each body.
    const int32_t latest = 1 - previousSide;
    for (size_t i = bodies.size(); i-- > 0;) {
        PhysicsBody* wrapper = bodies[i];
        if (!wrapper) continue;
        const b2Body* b = LibBody(wrapper->body);
        const b2Vec2& p = b->GetPosition();
        // Noted before the instance test, so suspended bodies and those without an instance have a
        // place for the next frame too.
        wrapper->placeX[latest] = p.x;
        wrapper->placeY[latest] = p.y;
        if (!wrapper->instance || wrapper->suspended) continue;
        const float a = b->GetAngle();
        float rx = wrapper->offsetX, ry = wrapper->offsetY;
        if (rx != 0.0f || ry != 0.0f) {
            rx = wrapper->offsetX * std::cos(a) - wrapper->offsetY * std::sin(a);
            ry = wrapper->offsetX * std::sin(a) + wrapper->offsetY * std::cos(a);
        }
        // Undoes AddFixture's placement: body (50, 30) at scale 0.5 gives (100, 60), and the
        // turned offset (0, -10) brings it back to (100, 50). The offset is in pixels, so it is
        // added after the scaling.
        place(wrapper->instance, p.x * k + rx, p.y * k + ry, a * -180.0f / kPi);
    }
}

void PhysicsWorld::DrawDebug(uint32_t flags)
{
    // The caller's bits and Box2D's are translated one by one; bits outside the table are ignored.
    static const struct {
        uint32_t engine, renderer;
    } kFlags[] = {{1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {4, b2Draw::e_centerOfMassBit},
                  {8, b2Draw::e_aabbBit}, {64, b2Draw::e_pairBit}};
    uint32_t drawn = 0;
    for (const auto& f : kFlags)
        if (flags & f.engine) drawn |= f.renderer;
    engine->debugRender.SetFlags(drawn);
    engine->world.DebugDraw();
    engine->debugRender.SetFlags(0);
}

// Self's body isn't moved: its shapes are tested at a temporary transform, against the other's at
// its current one, and the first overlapping pair ends the search.
bool PhysicsWorld::TestOverlap(const PhysicsBody* self, const PhysicsBody* other, float x, float y, float angle) const
{
    if (!self || !other || !self->body || !other->body) return false;
    // A place that is not a number overlaps nothing.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return false;
    const b2Body* a = LibBody(self->body);
    const b2Body* b = LibBody(other->body);
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    for (const b2Fixture* fa = a->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, b->GetTransform())) return true;
    return false;
}
