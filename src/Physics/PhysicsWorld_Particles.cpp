// The world's particles in room units: creation, regions, staged groups and
// their slots, flags, group values, settings and reading data into buffers.
#include <algorithm>
#include <cmath>

#include "Buffer/Buffer_Main.h"
#include "Physics/Physics_Box2D.h"
#include "Physics/PhysicsWorld.h"

namespace {
constexpr float kPi = 3.1415927f;

// The low byte of alpha × 255 truncated; 0 where that has no integer.
uint8_t AlphaByte(float alpha)
{
    // Values outside 0 to 1 wrap instead of being clamped: 1.5 gives 382, whose low byte is 126.
    // NaN fails both comparisons and gives 0, so the cast only sees values that fit an int64_t.
    const double a = static_cast<double>(alpha) * 255.0;
    return a > -9.2e18 && a < 9.2e18 ? static_cast<uint8_t>(static_cast<int64_t>(a) & 0xFF) : 0;
}

// The lowest byte of the colour fills the first field and the next two follow; the top byte is
// ignored, since alpha comes separately.
ParticleColour ColourOf(int32_t colour, float alpha)
{
    const auto c = static_cast<uint32_t>(colour);
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF), AlphaByte(alpha)};
}

// A polygon from up to 8 points, or false when they have no hull of some area.
bool SetPolygon(b2PolygonShape* polygon, const std::vector<b2Vec2>& points)
{
    // Points past the library's limit are dropped. The rest are copied into PhysicsPoint for the
    // check, which has to come before Set because Set asserts on points without a proper hull.
    const auto count = static_cast<int32_t>(std::min<size_t>(points.size(), b2_maxPolygonVertices));
    std::vector<PhysicsPoint> checked(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) checked[i] = {points[i].x, points[i].y};
    if (!PHYSICS_CHECK(Physics_PolygonUsable(checked.data(), count))) return false;
    polygon->Set(points.data(), count);
    return true;
}
}  // namespace

int32_t PhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float xVelocity, float yVelocity,
                                     int32_t colour, float alpha, int32_t category)
{
    ParticleDef def;
    def.flags = flags;
    // The finite test below reads the scaled values, so a product that overflows is refused as
    // well as a bad argument.
    def.position.Set(x * scale, y * scale);
    def.velocity.Set(xVelocity * scale, yVelocity * scale);
    def.colour = ColourOf(colour, alpha);
    def.userData = category;
    // A particle that is nowhere cannot be placed among its neighbours.
    if (!std::isfinite(def.position.x) || !std::isfinite(def.position.y) || !std::isfinite(def.velocity.x) ||
        !std::isfinite(def.velocity.y))
        return -1;
    return engine->particles.CreateParticle(def);
}

void PhysicsWorld::DeleteParticle(int32_t index) { engine->particles.DestroyParticle(index); }

void PhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    b2PolygonShape box;
    // These are half sizes, so 20 and 10 cover an area of 40 by 20 room units. A negative size
    // counts as its positive one.
    box.SetAsBox(std::fabs(halfWidth * scale), std::fabs(halfHeight * scale));
    // The box is built around the origin and the transform carries it to x, y.
    engine->particles.DestroyInShape(box, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0)));
}

void PhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    b2CircleShape circle;
    circle.m_radius = std::fabs(radius * scale);
    engine->particles.DestroyInShape(circle, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0)));
}

void PhysicsWorld::DeleteParticlesInPolygon(const PhysicsPoint* points, int32_t count)
{
    std::vector<b2Vec2> scaled;
    // Points past the library's limit are ignored, and a count of 0 or less leaves the list empty
    // for SetPolygon to judge.
    for (int32_t i = 0; i < count && i < b2_maxPolygonVertices; ++i)
        scaled.emplace_back(points[i].x * scale, points[i].y * scale);
    b2PolygonShape polygon;
    if (!SetPolygon(&polygon, scaled)) return;
    // The points are already world positions, so the shape must not be moved again.
    b2Transform identity;
    identity.SetIdentity();
    engine->particles.DestroyInShape(polygon, identity);
}

// Only fills the staged definition; no particle exists until EndParticleGroup. The shape comes
// from one of the SetGroup calls, and since it is not cleared here, a shape staged for an earlier
// group stays in use until replaced.
void PhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                      float xVelocity, float yVelocity, float angularVelocity, int32_t colour,
                                      float alpha, float strength, int32_t category)
{
    ParticleGroupDef& def = engine->staged;
    def.flags = flags;
    def.groupFlags = groupFlags;
    def.position.Set(x * scale, y * scale);
    // The angle changes sign as it becomes radians: 90 degrees is staged as about -1.5708.
    def.angle = -angle * kPi / 180.0f;
    def.linearVelocity.Set(xVelocity * scale, yVelocity * scale);
    def.angularVelocity = angularVelocity * kPi / 180.0f;
    def.colour = ColourOf(colour, alpha);
    def.strength = strength;
    def.destroyAutomatically = true;
    def.userData = category;
}

// Replaces any staged shape and drops its points. While a circle is staged, AddGroupPoint ignores
// what it is given.
void PhysicsWorld::SetGroupCircle(float radius)
{
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = std::fabs(radius * scale);
    engine->stagedShape = std::move(circle);
    engine->stagedPoints.clear();
}

void PhysicsWorld::SetGroupBox(float halfWidth, float halfHeight)
{
    auto box = std::make_unique<b2PolygonShape>();
    // A half size of 0 counts as 1 room unit so that the box keeps some area.
    const float w = (halfWidth == 0.0f ? 1.0f : halfWidth) * scale;
    const float h = (halfHeight == 0.0f ? 1.0f : halfHeight) * scale;
    // A refusal returns before anything is replaced, so the previous shape and points stay staged.
    if (!PHYSICS_CHECK(std::isfinite(w) && std::isfinite(h))) return;
    box->SetAsBox(std::fabs(w), std::fabs(h));
    engine->stagedShape = std::move(box);
    // A box is a polygon shape too, so AddGroupPoint accepts points after it and EndParticleGroup
    // would then build the polygon from them. Old points must go for the box to stay a box.
    engine->stagedPoints.clear();
}

// Stages a polygon without vertices. EndParticleGroup refuses it until AddGroupPoint has supplied
// enough points.
void PhysicsWorld::SetGroupPolygon()
{
    engine->stagedShape = std::make_unique<b2PolygonShape>();
    engine->stagedPoints.clear();
}

void PhysicsWorld::AddGroupPoint(float x, float y)
{
    const b2Shape* shape = engine->stagedShape.get();
    if (!shape || shape->GetType() != b2Shape::e_polygon || engine->stagedPoints.size() >= b2_maxPolygonVertices)
        return;
    engine->stagedPoints.emplace_back(x * scale, y * scale);
}

// Creates the staged group and returns its slot number, or -1 when there is no usable shape or no
// group was made. The shape stays staged afterwards.
int32_t PhysicsWorld::EndParticleGroup()
{
    b2Shape* shape = engine->stagedShape.get();
    if (!PHYSICS_CHECK(shape != nullptr)) return -1;
    // The collected points become vertices only now. A box normally has none and keeps the
    // vertices it was given by SetAsBox.
    if (shape->GetType() == b2Shape::e_polygon && !engine->stagedPoints.empty() &&
        !SetPolygon(static_cast<b2PolygonShape*>(shape), engine->stagedPoints))
        return -1;
    // Catches a polygon that was staged but never given a point, whose vertex count is still 0.
    if (shape->GetType() == b2Shape::e_polygon && !PHYSICS_CHECK(static_cast<b2PolygonShape*>(shape)->m_count >= 3))
        return -1;
    // The definition only borrows the shape that stagedShape owns. It is reset after the call so
    // that no pointer is left to a shape a later SetGroup call frees.
    engine->staged.shape = shape;
    PhysicsParticleGroup* group = engine->particles.CreateGroup(engine->staged);
    engine->staged.shape = nullptr;
    if (!group) return -1;
    // The first empty slot is taken, so the number of a deleted group can come back for a new one.
    auto slot = std::find(groupSlots.begin(), groupSlots.end(), nullptr);
    if (slot == groupSlots.end()) {
        const size_t n = groupSlots.size();
        // The list grows from 0 to 1, 3, 6, then 10 slots. Resizing invalidates the iterator, so
        // it is set again to the first new slot, at the old size.
        groupSlots.resize((3 * n + 3) / 2, nullptr);
        slot = groupSlots.begin() + static_cast<std::ptrdiff_t>(n);
    }
    *slot = group;
    return static_cast<int32_t>(slot - groupSlots.begin());
}

namespace {
// Gives null for a negative slot, one past the end and an empty one alike, so callers need a
// single test. The sign is tested before the cast, which would turn -1 into a huge index.
PhysicsParticleGroup* SlotGroup(const std::vector<PhysicsParticleGroup*>& slots, int32_t slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < slots.size() ? slots[static_cast<size_t>(slot)] : nullptr;
}
}  // namespace

void PhysicsWorld::DeleteParticleGroup(int32_t slot)
{
    PhysicsParticleGroup* group = SlotGroup(groupSlots, slot);
    if (!group) return;
    engine->particles.DestroyGroupParticles(group);
    // Emptied at once, so the number no longer reaches the group and can be given out again.
    groupSlots[static_cast<size_t>(slot)] = nullptr;
}

void PhysicsWorld::JoinParticleGroups(int32_t slotA, int32_t slotB)
{
    PhysicsParticleGroup* a = SlotGroup(groupSlots, slotA);
    PhysicsParticleGroup* b = SlotGroup(groupSlots, slotB);
    // Both slots must hold a group, and a group cannot be joined to itself.
    if (!a || !b || a == b) return;
    engine->particles.JoinGroups(a, b);  // empties b's slot as b goes
}

void PhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < ParticleCount()) engine->particles.flags[static_cast<size_t>(index)] = flags;
}

void PhysicsWorld::SetCategoryFlags(int32_t category, uint32_t flags)
{
    PhysicsParticleSystem& p = engine->particles;
    // Category 0 means all particles. The flags replace the old ones and are not added to them.
    for (int32_t i = 0; i < p.Count(); ++i)
        if (category == 0 || p.userData[i] == category) p.flags[i] = flags;
}

void PhysicsWorld::SetGroupFlags(int32_t slot, uint32_t groupFlags)
{
    if (PhysicsParticleGroup* group = SlotGroup(groupSlots, slot)) group->groupFlags = groupFlags;
}

uint32_t PhysicsWorld::GetGroupFlags(int32_t slot) const
{
    const PhysicsParticleGroup* group = SlotGroup(groupSlots, slot);
    // An empty slot reads the same as a group without flags.
    return group ? group->groupFlags : 0;
}

// Gives a half-open range, as WriteParticleData takes it: a group of 5 starting at 10 gives 10 and
// 15. Neither output is written when the slot is empty.
bool PhysicsWorld::GetGroupRange(int32_t slot, int32_t* first, int32_t* end) const
{
    const PhysicsParticleGroup* group = SlotGroup(groupSlots, slot);
    if (!group) return false;
    *first = group->first;
    *end = group->first + group->count;
    return true;
}

float PhysicsWorld::GetGroupValue(int32_t slot, PhysicsGroupValue value) const
{
    const PhysicsParticleGroup* group = SlotGroup(groupSlots, slot);
    if (!group) return 0;
    const PhysicsParticleSystem& p = engine->particles;
    const float mass = p.ParticleMass();
    // Worked out anew on each call, even for values such as the count that do not use it, so
    // reading several values repeats the work.
    const PhysicsParticleSystem::Motion m = p.GroupMotion(*group);
    switch (value) {
    case PHYSICS_GROUP_COUNT: return static_cast<float>(group->count);
    case PHYSICS_GROUP_MASS: return mass * static_cast<float>(group->count);
    // The motion's inertia leaves out the mass, so it is multiplied by that of one particle.
    // Unlike the positions and velocities below, it is not converted to room units.
    case PHYSICS_GROUP_INERTIA: return mass * m.inertia;
    case PHYSICS_GROUP_CENTRE_X: return m.centre.x / scale;
    case PHYSICS_GROUP_CENTRE_Y: return m.centre.y / scale;
    case PHYSICS_GROUP_VELOCITY_X: return m.velocity.x / scale;
    case PHYSICS_GROUP_VELOCITY_Y: return m.velocity.y / scale;
    case PHYSICS_GROUP_ANGULAR_VELOCITY: return m.spin * 180.0f / kPi;
    case PHYSICS_GROUP_X: return group->transform.p.x / scale;
    case PHYSICS_GROUP_Y: return group->transform.p.y / scale;
    case PHYSICS_GROUP_ANGLE: return group->transform.q.GetAngle() * 180.0f / kPi;
    }
    return 0;
}

int32_t PhysicsWorld::ParticleCount() const { return engine->particles.Count(); }
int32_t PhysicsWorld::GetParticleMaxCount() const { return engine->particles.maxCount; }
float PhysicsWorld::GetParticleRadius() const { return engine->particles.radius / scale; }
float PhysicsWorld::GetParticleDensity() const { return engine->particles.density; }
float PhysicsWorld::GetParticleDamping() const { return engine->particles.damping; }
float PhysicsWorld::GetParticleGravityScale() const { return engine->particles.gravityScale; }
uint64_t PhysicsWorld::ParticlePairsFound() const { return engine->particles.pairsFound; }

// A negative count is stored as 0.
void PhysicsWorld::SetParticleMaxCount(int32_t count) { engine->particles.maxCount = std::max(count, 0); }

void PhysicsWorld::SetParticleRadius(float radius)
{
    // A radius of 0 would make every neighbour search divide by zero.
    const float r = radius * scale;
    // The test is on the scaled value, so a tiny radius that becomes 0 in the multiplication is
    // refused too. The old radius then stays.
    if (PHYSICS_CHECK(std::isfinite(r) && r > 0.0f)) engine->particles.radius = r;
}

void PhysicsWorld::SetParticleDensity(float density)
{
    // Density has to be above 0, while damping and gravity scale below need only be finite and may
    // be 0 or negative.
    if (PHYSICS_CHECK(std::isfinite(density) && density > 0.0f)) engine->particles.density = density;
}

void PhysicsWorld::SetParticleDamping(float damping)
{
    if (PHYSICS_CHECK(std::isfinite(damping))) engine->particles.damping = damping;
}

void PhysicsWorld::SetParticleGravityScale(float gravityScale)
{
    if (PHYSICS_CHECK(std::isfinite(gravityScale))) engine->particles.gravityScale = gravityScale;
}

// Each particle's values are written together, in the fixed order flags, position, velocity,
// colour, category, skipping those not in the mask. A reader has to follow the same order.
void PhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t mask, int32_t first, int32_t end) const
{
    const PhysicsParticleSystem& p = engine->particles;
    const int32_t n = p.Count();
    // An empty range inside the particles passes and writes nothing, but first must name an
    // existing particle: with 5 particles, 5 to 5 is refused.
    if (!(first >= 0 && first < n && first <= end && end <= n)) return;
    const int32_t start = buffer->Position();
    // Each element carries both a real and an integer; the callers fill the one that suits the
    // type and pass 0 for the other.
    auto put = [buffer](int type, double real, int64_t integer) {
        BufferElement e;
        e.real = real;
        e.integer = integer;
        buffer->WriteElement(type, e);
    };
    for (int32_t i = first; i < end; ++i) {
        if (mask & PHYSICS_PARTICLE_DATA_FLAGS) put(eBuffer_U32, 0, p.flags[i]);
        if (mask & PHYSICS_PARTICLE_DATA_POSITION) {
            put(eBuffer_F32, p.position[i].x / scale, 0);
            put(eBuffer_F32, p.position[i].y / scale, 0);
        }
        if (mask & PHYSICS_PARTICLE_DATA_VELOCITY) {
            put(eBuffer_F32, p.velocity[i].x / scale, 0);
            put(eBuffer_F32, p.velocity[i].y / scale, 0);
        }
        if (mask & PHYSICS_PARTICLE_DATA_COLOUR) {
            const ParticleColour& c = p.colour[i];
            // Red sits above green and blue here, with blue lowest, so opaque red is 0xFFFF0000.
            // The drawing code packs red lowest instead.
            put(eBuffer_U32, 0,
                static_cast<int64_t>(static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
                                     static_cast<uint32_t>(c.g) << 8 | c.b));
        }
        if (mask & PHYSICS_PARTICLE_DATA_CATEGORY) put(eBuffer_S32, 0, p.userData[i]);
    }
    // The position goes back to where it was before the writing, so the data can be read from
    // there straight away.
    buffer->Seek(eBuffer_SeekStart, start);
}
