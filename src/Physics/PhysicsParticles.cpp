/*
 * Holds particles as parallel arrays, where one index addresses a particle in all of them, and
 * groups as contiguous ranges of those indices. New particles are appended at the end, while
 * destroying one only sets a flag. RemoveZombies later closes the gaps through Reorder, which
 * JoinGroups also uses to bring two ranges together. Reorder renumbers the springs and ranges and
 * drops the contacts, so an index held elsewhere is good only until it next runs.
 */
#include <algorithm>
#include <cmath>

#include "Base/Console.h"
#include "Physics/Physics_Particles.h"


PhysicsParticleSystem::~PhysicsParticleSystem()
{
    // The system owns its groups. They are deleted here without the groupDestroyed callback.
    for (PhysicsParticleGroup* g : groups) delete g;
}

float PhysicsParticleSystem::ParticleMass() const
{
    const float stride = Stride();
    // A particle stands for one square of the fill grid: at density 1 and a stride of 0.5 it has a
    // mass of 0.25.
    return density * stride * stride;
}

void PhysicsParticleSystem::Append(const ParticleDef& def, PhysicsParticleGroup* owner)
{
    flags.push_back(def.flags);
    position.push_back(def.position);
    velocity.push_back(def.velocity);
    colour.push_back(def.colour);
    userData.push_back(def.userData);
    group.push_back(owner);
    // The position in the group's own frame, fixed now as the particle's place in the undeformed
    // shape. The elastic and rigid solvers steer back to it.
    place.push_back(owner ? b2MulT(owner->transform, def.position) : b2Vec2(0, 0));
}

int32_t PhysicsParticleSystem::CreateParticle(const ParticleDef& def)
{
    // A maxCount of 0 or less sets no limit of its own, but kMaxParticles still holds.
    if ((maxCount > 0 && Count() >= maxCount) || Count() >= kMaxParticles) return -1;
    Append(def, nullptr);
    return Count() - 1;
}

PhysicsParticleGroup* PhysicsParticleSystem::CreateGroup(const ParticleGroupDef& def)
{
    if (!def.shape) return nullptr;
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    def.shape->ComputeAABB(&box, identity, 0);
    const float stride = Stride();
    // The grid loops turn these bounds into integers, which is undefined for an infinity or NaN,
    // so such values are refused before a group exists.
    const float values[] = {box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y,
                            def.position.x,   def.position.y,   def.angle,        def.linearVelocity.x,
                            def.linearVelocity.y, def.angularVelocity};
    if (!std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); })) {
        LogConsole->Output("Physics: a particle group with a place, size or speed that is not a number is not made\n");
        return nullptr;
    }
    // The grid's points, in doubles: a large shape or a tiny radius makes
    // more of them than an integer holds.
    const double firstRow = std::floor(static_cast<double>(box.lowerBound.y) / stride);
    const double firstColumn = std::floor(static_cast<double>(box.lowerBound.x) / stride);
    // With a stride of 0.5 and a box from -1 to 1, the columns run from -2 to 2, giving 5 per axis
    // and 25 points. This is an upper bound, since points outside the shape are skipped.
    const double points = (std::floor(static_cast<double>(box.upperBound.y) / stride) - firstRow + 1) *
                          (std::floor(static_cast<double>(box.upperBound.x) / stride) - firstColumn + 1);
    // Visits the grid's points inside the shape while visit says so.
    const auto inside = [&](auto visit) {
        for (auto row = static_cast<int64_t>(firstRow); static_cast<float>(row) * stride <= box.upperBound.y; ++row)
            for (auto column = static_cast<int64_t>(firstColumn);
                 static_cast<float>(column) * stride <= box.upperBound.x; ++column) {
                const b2Vec2 local(static_cast<float>(column) * stride, static_cast<float>(row) * stride);
                if (def.shape->TestPoint(identity, local) && !visit(local)) return;
            }
    };
    const int64_t room = int64_t{kMaxParticles} - Count();
    if (points > static_cast<double>(room)) {
        // Only the points inside count; a grid far larger than the bound
        // is not worth walking.
        int64_t count = 0;
        // The visitor returns false once the count passes the room left, so the walk ends early
        // when the answer is known.
        if (points <= 4.0 * kMaxParticles) inside([&](const b2Vec2&) { return ++count <= room; });
        if (points > 4.0 * kMaxParticles || count > room) {
            LogConsole->Output("Physics: a particle group of up to %.0f particles would pass the world's %d particles "
                               "(it holds %d): it is not made\n",
                               points, kMaxParticles, Count());
            return nullptr;
        }
    }
    auto* g = new PhysicsParticleGroup;
    g->first = Count();
    g->groupFlags = def.groupFlags;
    g->strength = def.strength;
    g->destroyAutomatically = def.destroyAutomatically;
    g->userData = def.userData;
    g->transform.Set(def.position, def.angle);
    groups.push_back(g);
    inside([&](const b2Vec2& local) {
        // The system's own limit cuts the fill short and keeps the particles made so far, whereas
        // passing kMaxParticles refuses the whole group above.
        if (maxCount > 0 && Count() >= maxCount) return false;
        ParticleDef p;
        p.flags = def.flags;
        p.position = b2Mul(g->transform, local);
        // Adds the turning part to the straight motion: at an angular velocity of 2, a particle
        // one metre to the right of the centre gets an extra (0, 2).
        p.velocity = def.linearVelocity + b2Cross(def.angularVelocity, p.position - def.position);
        p.colour = def.colour;
        p.userData = def.userData;
        Append(p, g);
        return true;
    });
    g->count = Count() - g->first;
    if (def.flags & PARTICLE_SPRING) {
        std::vector<ParticleContact> pairs;
        // The search covers just the new range, so no spring ties the group to older particles.
        FindContacts(g->first, Count(), &pairs);
        AddSprings(pairs, g->strength);
    }
    return g;
}

// Contact weight is 1 - distance / diameter, so the rest length computed here is the pair's
// present distance: at a diameter of 1, a weight of 0.25 gives 0.75. One spring particle in a pair
// is enough.
void PhysicsParticleSystem::AddSprings(const std::vector<ParticleContact>& pairs, float strength)
{
    const float diameter = Diameter();
    for (const ParticleContact& c : pairs)
        if ((flags[c.a] | flags[c.b]) & PARTICLE_SPRING)
            m_springs.push_back({c.a, c.b, (1.0f - c.weight) * diameter, strength});
}

void PhysicsParticleSystem::DestroyParticle(int32_t index)
{
    // The particle keeps its index and is still counted until the next RemoveZombies. An index out
    // of range is ignored.
    if (index >= 0 && index < Count()) flags[index] |= PARTICLE_ZOMBIE;
}

int32_t PhysicsParticleSystem::DestroyInShape(const b2Shape& shape, const b2Transform& transform)
{
    int32_t marked = 0;
    // Only a particle's centre is tested, and one already marked is counted again.
    for (int32_t i = 0; i < Count(); ++i) {
        if (!shape.TestPoint(transform, position[i])) continue;
        flags[i] |= PARTICLE_ZOMBIE;
        ++marked;
    }
    return marked;
}

void PhysicsParticleSystem::DestroyGroupParticles(PhysicsParticleGroup* g)
{
    for (int32_t i = g->first; i < g->first + g->count; ++i) flags[i] |= PARTICLE_ZOMBIE;
}

void PhysicsParticleSystem::DestroyGroup(PhysicsParticleGroup* g)
{
    // The callback runs while the group is still intact. Its remaining particles live on without
    // an owner.
    if (groupDestroyed) groupDestroyed(context, g);
    groups.erase(std::find(groups.begin(), groups.end(), g));
    for (PhysicsParticleGroup*& owner : group)
        if (owner == g) owner = nullptr;
    delete g;
}

// Entry i of order names the old index that moves to slot i, and old indices left out are dropped.
// With four particles, {0, 2, 3} gives newIndex {0, -1, 1, 2}.
void PhysicsParticleSystem::Reorder(const std::vector<int32_t>& order)
{
    const auto n = static_cast<int32_t>(order.size());
    auto apply = [&](auto& values) {
        std::remove_reference_t<decltype(values)> out(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) out[i] = values[order[i]];
        values.swap(out);
    };
    std::vector<int32_t> newIndex(flags.size(), -1);
    for (int32_t i = 0; i < n; ++i) newIndex[order[i]] = i;
    apply(flags);
    apply(position);
    apply(velocity);
    apply(colour);
    apply(userData);
    apply(group);
    apply(place);
    // The ranges follow the particles' owners (each still contiguous).
    for (PhysicsParticleGroup* g : groups) g->first = -1, g->count = 0;
    for (int32_t i = 0; i < n; ++i) {
        PhysicsParticleGroup* g = group[i];
        if (!g) continue;
        if (g->first < 0) g->first = i;
        ++g->count;
    }
    for (PhysicsParticleGroup* g : groups)
        if (g->first < 0) g->first = 0;
    size_t kept = 0;
    for (const Spring& s : m_springs) {
        const int32_t a = newIndex[s.a], b = newIndex[s.b];
        // Springs are packed in place, which works because kept never passes the spring being
        // read. A spring that lost an end is dropped.
        if (a >= 0 && b >= 0) m_springs[kept++] = {a, b, s.rest, s.strength};
    }
    m_springs.resize(kept);
    // Contacts still carry the old indices. The next step finds them anew.
    contacts.clear();
}

void PhysicsParticleSystem::RemoveZombies()
{
    bool any = false;
    for (uint32_t f : flags) any |= (f & PARTICLE_ZOMBIE) != 0;
    if (any) {
        std::vector<int32_t> order;
        order.reserve(flags.size());
        for (int32_t i = 0; i < Count(); ++i)
            if (!(flags[i] & PARTICLE_ZOMBIE)) order.push_back(i);
        Reorder(order);
    }
    // Walks backwards because DestroyGroup erases from this list, which shifts only the entries
    // after i. It runs even when no particle was removed.
    for (size_t i = groups.size(); i-- > 0;)
        if (groups[i]->count == 0 && groups[i]->destroyAutomatically) DestroyGroup(groups[i]);
}

void PhysicsParticleSystem::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b)
{
    if (a == b) return;
    // The ranges are noted before anything moves. With a at 0..1, a stranger at 2 and b at 3..4,
    // the order becomes 0, 1, 3, 4, 2. If a is empty the order stays as it is and a takes over b's
    // range.
    const int32_t aCount = a->count, aEnd = a->first + a->count, bEnd = b->first + b->count;
    std::vector<int32_t> order;
    order.reserve(flags.size());
    for (int32_t i = 0; i < Count(); ++i) {
        if (aCount > 0 && i >= b->first && i < bEnd) continue;
        order.push_back(i);
        if (aCount > 0 && i == aEnd - 1)
            for (int32_t j = b->first; j < bEnd; ++j) order.push_back(j);
    }
    // Owners and places change before Reorder, since it rebuilds the ranges from the owners, and
    // these indices are still the old ones.
    for (int32_t i = b->first; i < bEnd; ++i) {
        group[i] = a;
        place[i] = b2MulT(a->transform, position[i]);
    }
    Reorder(order);
    a->groupFlags |= b->groupFlags;
    if (aCount > 0) {
        // Springs across the seam, between a's old particles and b's.
        const int32_t seam = a->first + aCount;
        std::vector<ParticleContact> pairs, across;
        FindContacts(a->first, a->first + a->count, &pairs);
        for (const ParticleContact& c : pairs)
            if ((c.a < seam) != (c.b < seam)) across.push_back(c);
        AddSprings(across, a->strength);
    }
    // By now b owns no particles, so this only reports and frees it. The caller's pointer to b is
    // dead afterwards.
    DestroyGroup(b);
}
