// The contact stack: the listener records each touching fixture pair once per
// frame with the manifolds of every sub-step; after the step the records
// raise the collision events, last first.
#include <cstdlib>
#include <cstring>

#include "Base/Console.h"
#include "Physics/Physics_Box2D.h"

namespace {
// The stack doubles: a large world records a thousand pairs in a frame, and
// growing a few records at a time would move the whole stack to new pages
// again and again.
constexpr int32_t kFirstStackCapacity = 16;

size_t PairHash(const b2Fixture* a, const b2Fixture* b)
{
    // Either order of the pair lands in the same slot.
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    const uint64_t h = (static_cast<uint64_t>(x < y ? x : y) * 0x9E3779B97F4A7C15ull) ^ (x < y ? y : x);
    return static_cast<size_t>(h ^ (h >> 29));
}

bool SamePair(const PhysicsContactRecord& r, const b2Fixture* a, const b2Fixture* b)
{
    return (r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a);
}

// The slot of the record of (a, b), or the free slot where it goes.
int32_t* FindSlot(PhysicsWorld* world, const b2Fixture* a, const b2Fixture* b)
{
    const size_t mask = static_cast<size_t>(world->pairSlotCount) - 1;
    for (size_t i = PairHash(a, b) & mask;; i = (i + 1) & mask) {
        int32_t* slot = &world->pairSlots[i];
        if (*slot < 0 || SamePair(world->contacts[*slot], a, b)) return slot;
    }
}

// Keeps the index at least twice the capacity, so that it always has free
// slots, and holding exactly the records on the stack (after records were
// popped it is built again; an empty stack makes that a clear).
bool FitPairIndex(PhysicsWorld* world)
{
    if (world->pairSlotCount < 2 * world->contactCapacity || !world->pairSlots) {
        int32_t count = world->pairSlotCount > 0 ? world->pairSlotCount : 32;
        while (count < 2 * world->contactCapacity) count *= 2;
        auto* slots = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
        if (!slots) return false;
        std::free(world->pairSlots);
        world->pairSlots = slots;
        world->pairSlotCount = count;
        world->pairsIndexed = -1;
    }
    if (world->pairsIndexed == world->contactCount) return true;
    std::memset(world->pairSlots, 0xFF, sizeof(int32_t) * static_cast<size_t>(world->pairSlotCount));
    for (int32_t i = 0; i < world->contactCount; ++i)
        *FindSlot(world, world->contacts[i].fixtureA, world->contacts[i].fixtureB) = i;
    world->pairsIndexed = world->contactCount;
    return true;
}

bool Involves(const PhysicsContactRecord* record, const void* instance)
{
    if (!record || !record->fixtureA || !record->fixtureB) return false;
    const PhysicsBody* a = Physics_Wrapper(record->fixtureA->GetBody());
    const PhysicsBody* b = Physics_Wrapper(record->fixtureB->GetBody());
    return (a && a->instance == instance) || (b && b->instance == instance);
}

// The manifold that holds point n of the record, and n's index in it.
int32_t FindManifold(const PhysicsContactRecord* record, int32_t* n)
{
    if (*n < 0) return -1;
    int32_t before = 0;
    for (int32_t m = 0; m < record->manifoldCount; ++m) {
        const int32_t count = record->manifolds[m].pointCount;
        if (*n < before + count) {
            *n -= before;
            return m;
        }
        before += count;
    }
    return -1;
}
}  // namespace

void PhysicsContactRecord::AddManifold(const b2Contact& contact)
{
    if (manifoldCount >= PhysicsWorld::kMaxManifolds) {
        LogConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    const b2Fixture* a = contact.GetFixtureA();
    const b2Fixture* b = contact.GetFixtureB();
    manifolds[manifoldCount] = *contact.GetManifold();
    placements[manifoldCount] = Placement{a->GetBody()->GetTransform(), b->GetBody()->GetTransform(),
                                          a->GetShape()->m_radius, b->GetShape()->m_radius};
    ++manifoldCount;
}

b2WorldManifold PhysicsContactRecord::WorldManifold(int32_t m) const
{
    const Placement& at = placements[m];
    b2WorldManifold world;
    world.Initialize(&manifolds[m], at.transformA, at.radiusA, at.transformB, at.radiusB);
    return world;
}

void PhysicsWorld::RecordContact(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    // The pair's record, found through the index rather than a walk of the
    // stack (a frame of a large world records thousands of pairs).
    if (!FitPairIndex(this)) return;
    int32_t* slot = FindSlot(this, a, b);
    if (*slot >= 0) {
        contacts[*slot].AddManifold(*contact);
        return;
    }
    if (contactCount == contactCapacity) {
        const int32_t capacity = contactCapacity ? contactCapacity * 2 : kFirstStackCapacity;
        auto* grown = static_cast<PhysicsContactRecord*>(
            std::realloc(static_cast<void*>(contacts), sizeof(PhysicsContactRecord) * static_cast<size_t>(capacity)));
        if (!grown) return;
        contacts = grown;
        contactCapacity = capacity;
        if (!FitPairIndex(this)) return;
        slot = FindSlot(this, a, b);
    }
    *slot = contactCount;
    pairsIndexed = contactCount + 1;
    PhysicsContactRecord& r = contacts[contactCount++];
    r.manifoldCount = 0;
    r.fixtureA = a;
    r.fixtureB = b;
    r.AddManifold(*contact);
}

void PhysicsContactListener::BeginContact(b2Contact* contact)
{
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->RecordContact(contact);
}

void PhysicsContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    m_world->RecordContact(contact);
}

PhysicsContactRecord* PhysicsWorld::PopContact()
{
    if (contactCount == 0) return nullptr;
    return &contacts[--contactCount];
}

void PhysicsWorld::ForgetFixture(PhysicsLibFixture* fixture)
{
    b2Fixture* f = LibFixture(fixture);
    for (int32_t i = 0; i < contactCount; ++i) {
        if (contacts[i].fixtureA == f) contacts[i].fixtureA = nullptr;
        if (contacts[i].fixtureB == f) contacts[i].fixtureB = nullptr;
    }
    // The record whose events run is off the stack but still read.
    if (currentContact) {
        if (currentContact->fixtureA == f) currentContact->fixtureA = nullptr;
        if (currentContact->fixtureB == f) currentContact->fixtureB = nullptr;
    }
}

void PhysicsWorld::FireCollisionEvents(void (*collide)(void* instanceA, void* instanceB))
{
    while (PhysicsContactRecord* record = PopContact()) {
        if (!record->fixtureA || !record->fixtureB) continue;
        const PhysicsBody* a = Physics_Wrapper(record->fixtureA->GetBody());
        const PhysicsBody* b = Physics_Wrapper(record->fixtureB->GetBody());
        // A body taken out of the simulation by an earlier event of the pass
        // raises no more events.
        if (!a || !b || a->suspended || b->suspended) continue;
        // Events may record nothing (the world does not step in them), but
        // they may destroy fixtures, which ForgetFixture clears here too.
        currentContact = record;
        if (a->instance && b->instance) collide(a->instance, b->instance);
        currentContact = nullptr;
    }
}

int32_t PhysicsWorld::GetCollisionPointCount(const void* instance) const
{
    if (!Involves(currentContact, instance)) return 0;
    int32_t total = 0;
    for (int32_t m = 0; m < currentContact->manifoldCount; ++m) total += currentContact->manifolds[m].pointCount;
    return total;
}

bool PhysicsWorld::GetCollisionPoint(const void* instance, int32_t n, float* x, float* y) const
{
    if (!Involves(currentContact, instance)) return false;
    const int32_t m = FindManifold(currentContact, &n);
    if (m < 0) return false;
    const b2Vec2 p = currentContact->WorldManifold(m).points[n];
    *x = p.x / scale;
    *y = p.y / scale;
    return true;
}

bool PhysicsWorld::GetCollisionNormal(const void* instance, int32_t n, float* x, float* y) const
{
    if (!Involves(currentContact, instance)) return false;
    const int32_t m = FindManifold(currentContact, &n);
    if (m < 0) return false;
    const b2Vec2 normal = currentContact->WorldManifold(m).normal;
    *x = normal.x;
    *y = normal.y;
    return true;
}
