// A step of the particle layer: neighbours, the kinds' velocity changes, and
// moving the particles against the library's fixtures.
#include <algorithm>
#include <cmath>

#include "Physics/Physics_Particles.h"

namespace {
// Strengths of the particle kinds (fractions of a step's correction).
constexpr float kPressureStrength = 0.05f;
constexpr float kViscousStrength = 0.25f;
constexpr float kPowderStrength = 0.5f;
constexpr float kTensileStrength = 0.2f;
constexpr float kSpringStrength = 0.25f;
constexpr float kElasticStrength = 0.25f;
constexpr float kEjectionStrength = 0.5f;
constexpr int32_t kColourMixing = 64;  // of 256 per step
constexpr float kMinWeight = 0.25f;    // a pair one fill stride apart
// Caps a particle's summed weight, so that a dense heap cannot raise its pressure without bound.
constexpr float kMaxWeight = 5.0f;

// Particles bucketed by cell through a hash of the cell coordinates; a
// bucket may hold several cells, so readers compare the cell.
struct ParticleGrid {
    float inverseCell = 1;
    uint32_t mask = 0;
    int32_t first = 0;
    // The cell arrays and sorted use indices local to the range given to Build. Bucket h occupies
    // sorted[start[h]] up to, but not including, sorted[start[h + 1]].
    std::vector<int32_t> cellX, cellY, start, sorted;

    static uint32_t Hash(int32_t x, int32_t y, uint32_t mask)
    {
        // Unsigned arithmetic makes negative coordinates wrap in a defined way. The shift below
        // folds high bits into the low ones, which are all that the mask keeps.
        uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
        h ^= h >> 15;
        return h & mask;
    }
    int32_t Cell(float v) const
    {
        // Floor keeps cells even across zero: -0.5 falls in cell -1, where truncation would put it
        // in cell 0. The bound keeps the cast defined and leaves room to add 1 for a neighbour.
        const float c = std::floor(v * inverseCell);
        if (c >= -1e9f && c <= 1e9f) return static_cast<int32_t>(c);
        return c > 0.0f ? 1000000000 : -1000000000;  // far away, or not a number
    }

    // A counting sort: count the particles per bucket, sum the counts into offsets, then place the
    // indices. The cell size must be at least the search distance if readers look only at adjacent
    // cells.
    void Build(const std::vector<b2Vec2>& points, int32_t from, int32_t end, float cell)
    {
        first = from;
        const int32_t n = end - from;
        inverseCell = 1.0f / cell;
        // A power of two lets the mask replace a division. Five particles get 16 buckets, the
        // first power not below 10.
        uint32_t size = 1;
        while (size < 2u * static_cast<uint32_t>(n)) size <<= 1;
        mask = size - 1;
        cellX.resize(n);
        cellY.resize(n);
        start.assign(size + 1, 0);
        sorted.resize(n);
        std::vector<uint32_t> bucket(n);
        for (int32_t i = 0; i < n; ++i) {
            cellX[i] = Cell(points[from + i].x);
            cellY[i] = Cell(points[from + i].y);
            bucket[i] = Hash(cellX[i], cellY[i], mask);
            // Counting one slot ahead lets the running sum yield starts directly: counts of 2, 0
            // and 1 become 0, 2, 2, 3.
            ++start[bucket[i] + 1];
        }
        for (uint32_t b = 0; b < size; ++b) start[b + 1] += start[b];
        // Placement advances a copy, because start must keep the bucket boundaries for the
        // lookups.
        std::vector<int32_t> cursor(start.begin(), start.end() - 1);
        for (int32_t i = 0; i < n; ++i) sorted[cursor[bucket[i]]++] = i;
    }
    // fn(local index) for the particles in cell (x, y).
    template <typename Fn>
    void ForCell(int32_t x, int32_t y, Fn fn) const
    {
        const uint32_t h = Hash(x, y, mask);
        for (int32_t k = start[h]; k < start[h + 1]; ++k) {
            const int32_t j = sorted[k];
            // Without this test, two neighbouring cells sharing a bucket would deliver the same
            // particle twice.
            if (cellX[j] == x && cellY[j] == y) fn(j);
        }
    }
};

struct FixtureQuery : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override
    {
        // Sensors report overlap but do not push, so particles pass through them. Returning true
        // lets the query go on to the next fixture.
        if (!fixture->IsSensor()) found.push_back(fixture);
        return true;
    }
};

// Projects p on the line and clamps to the ends. From (0, 0) to (4, 0) with p at (7, 4), t is 28 /
// 16, clamped to 1, so the closest point is (4, 0) at distance 5. A segment of no length gives a.
float ClosestOnSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b, b2Vec2* closest)
{
    const b2Vec2 e = b - a;
    const float ee = b2Dot(e, e);
    const float t = ee > 0 ? std::clamp(b2Dot(p - a, e) / ee, 0.0f, 1.0f) : 0.0f;
    *closest = a + t * e;
    return b2Distance(p, *closest);
}

void MixColours(ParticleColour* a, ParticleColour* b)
{
    auto mix = [](uint8_t* x, uint8_t* y) {
        // What one channel gains the other loses, so their sum is kept: 100 and 200 become 125 and
        // 175. Integer division rounds to 0 for differences below 4, where mixing stops.
        const int32_t d = (kColourMixing * (static_cast<int32_t>(*y) - static_cast<int32_t>(*x))) / 256;
        *x = static_cast<uint8_t>(*x + d);
        *y = static_cast<uint8_t>(*y - d);
    };
    mix(&a->r, &b->r);
    mix(&a->g, &b->g);
    mix(&a->b, &b->b);
    mix(&a->a, &b->a);
}
}  // namespace

// Gives the signed distance from the shape's surface, negative inside, and a world normal along
// which the point leaves it. The work is done in the body's frame. The child index matters only
// for chains, and an unknown shape type returns false with the outputs untouched.
bool Physics_ShapeDistance(const b2Fixture* fixture, int32_t child, const b2Vec2& point, float* distance,
                           b2Vec2* normal)
{
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const b2Shape* shape = fixture->GetShape();
    const b2Vec2 local = b2MulT(xf, point);
    b2Vec2 n(0, 0);
    float d = 0;
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        n = local - circle->m_p;
        const float length = n.Normalize();
        // At the very centre no direction is better than another, so a fixed one is used and the
        // distance becomes minus the radius.
        if (length < b2_epsilon) n.Set(0, -1);
        d = length - circle->m_radius;
        break;
    }
    case b2Shape::e_polygon: {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        // Inside, the largest of the negative side distances belongs to the nearest side. In a box
        // of half size 1, the point (0.8, 0) gives -0.2 for the right side and a normal of (1, 0).
        float deepest = -b2_maxFloat;
        for (int32_t i = 0; i < polygon->m_count; ++i) {
            const float s = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
            if (s > deepest) deepest = s, n = polygon->m_normals[i];
        }
        // Past a corner the side distance is too short. For that box and the point (4, 5) it says
        // 4, while the corner (1, 1) is really 5 away, with the normal (0.6, 0.8).
        if (deepest > 0) {
            // Outside: the nearest point of the outline.
            float nearest = b2_maxFloat;
            for (int32_t i = 0; i < polygon->m_count; ++i) {
                b2Vec2 c;
                const int32_t j = i + 1 < polygon->m_count ? i + 1 : 0;
                const float e = ClosestOnSegment(local, polygon->m_vertices[i], polygon->m_vertices[j], &c);
                if (e < nearest && e > b2_epsilon) nearest = e, n = (1.0f / e) * (local - c);
            }
            deepest = nearest;
        }
        d = deepest - polygon->m_radius;
        break;
    }
    case b2Shape::e_edge:
    case b2Shape::e_chain: {
        b2EdgeShape edge;
        if (shape->GetType() == b2Shape::e_chain)
            static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
        else
            edge = *static_cast<const b2EdgeShape*>(shape);
        b2Vec2 c;
        const float e = ClosestOnSegment(local, edge.m_vertex1, edge.m_vertex2, &c);
        // Off the line, the normal points to whichever side the point is on, so an edge pushes
        // from both sides. On the line, a perpendicular of the edge stands in.
        if (e > b2_epsilon) {
            n = (1.0f / e) * (local - c);
        } else {
            const b2Vec2 along = edge.m_vertex2 - edge.m_vertex1;
            n.Set(along.y, -along.x);
            n.Normalize();
        }
        d = e - edge.m_radius;
        break;
    }
    default:
        return false;
    }
    *distance = d;
    *normal = b2Mul(xf.q, n);
    return true;
}

// Replaces out with the pairs closer than one diameter, in indices of the whole system. The weight
// runs from 1 for coinciding particles down to 0 at a diameter, and the normal points from a to b.
// Cells are a diameter wide, so a partner is never beyond an adjacent cell.
void PhysicsParticleSystem::FindContacts(int32_t first, int32_t end, std::vector<ParticleContact>* out) const
{
    out->clear();
    if (end - first < 2) return;
    const float diameter = Diameter(), inverse = 1.0f / diameter, reach = diameter * diameter;
    ParticleGrid grid;
    grid.Build(position, first, end, diameter);
    // Each pair once: the particle's own cell (later indices) and the four
    // cells ahead of it.
    static const int32_t kAhead[4][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t i = 0; i < end - first; ++i) {
        const b2Vec2& p = position[first + i];
        auto pair = [&](int32_t j) {
            const b2Vec2 d = position[first + j] - p;
            const float d2 = b2Dot(d, d);
            if (d2 >= reach) return;
            const float length = std::sqrt(d2);
            // Coinciding particles have no direction between them, so a fixed one lets the solver
            // part them.
            const b2Vec2 n = length > b2_epsilon ? (1.0f / length) * d : b2Vec2(0, 1);
            out->push_back({first + i, first + j, 1.0f - length * inverse, n});
        };
        grid.ForCell(grid.cellX[i], grid.cellY[i], [&](int32_t j) {
            if (j > i) pair(j);
        });
        // The four cells not searched are covered when the partner's own cell has its turn.
        // Searching all eight would list a pair twice.
        for (const auto& a : kAhead) grid.ForCell(grid.cellX[i] + a[0], grid.cellY[i] + a[1], pair);
    }
}

// Changes velocities only, pair by pair, so later contacts see what earlier ones did. Both contact
// lists must have been found for the current positions and indices.
void PhysicsParticleSystem::SolveContacts(float dt)
{
    const int32_t n = Count();
    // The speed that crosses one diameter in a step: a diameter of 0.1 at 60 steps a second gives
    // 6.
    const float diameter = Diameter(), critical = diameter / dt;
    m_weight.assign(n, 0.0f);
    for (const ParticleContact& c : contacts) {
        m_weight[c.a] += c.weight;
        m_weight[c.b] += c.weight;
    }
    for (const BodyContact& c : m_bodyContacts) m_weight[c.particle] += c.weight;
    // Multiplied with the factor below, density cancels and leaves 0.05 * critical. At a critical
    // speed of 6, a weight of 0.5 and a crowding sum of 2, the push is 0.3.
    const float pressurePerWeight = kPressureStrength * density * critical * critical;
    const float velocityPerPressure = dt / (density * diameter);
    // A particle feels no pressure until its summed weight passes 1, and the crowding is at most
    // 4.
    auto crowding = [&](int32_t i) { return std::max(0.0f, std::min(m_weight[i], kMaxWeight) - 1.0f); };
    for (const ParticleContact& c : contacts) {
        const int32_t a = c.a, b = c.b;
        const float w = c.weight;
        const uint32_t fa = flags[a], fb = flags[b], any = fa | fb;
        const bool wallA = fa & PARTICLE_WALL, wallB = fb & PARTICLE_WALL;
        if (wallA && wallB) continue;
        // a takes -f, b takes +f; a wall does not move, so the other takes both shares.
        auto push = [&](const b2Vec2& f) {
            if (wallA)
                velocity[b] += 2.0f * f;
            else if (wallB)
                velocity[a] -= 2.0f * f;
            else
                velocity[a] -= f, velocity[b] += f;
        };
        const float pressure = pressurePerWeight * (crowding(a) + crowding(b));
        push(velocityPerPressure * w * pressure * c.normal);
        const float approach = b2Dot(velocity[b] - velocity[a], c.normal);
        // Both sides take a share, so the cap of 0.5 at most stops the approach and cannot turn it
        // into a rebound: closing at 2, each changes by 1.
        if (approach < 0) push(-(std::min(damping * w, 0.5f) * approach) * c.normal);
        // Acts on the whole relative velocity, sideways motion included, and removes up to half of
        // it at full weight.
        if (any & PARTICLE_VISCOUS) push(-kViscousStrength * w * (velocity[b] - velocity[a]));
        // Pushes only pairs closer than one fill stride, so powder at its original spacing is left
        // alone.
        if ((any & PARTICLE_POWDER) && w > kMinWeight) push(kPowderStrength * (w - kMinWeight) * critical * c.normal);
        // A pull for pairs further apart than a stride, needed on both sides. It fades to nothing
        // at either end of the range and is strongest at a weight of 0.125.
        if ((fa & fb & PARTICLE_TENSILE) && w < kMinWeight)
            push(-kTensileStrength * critical * w * (kMinWeight - w) * c.normal);
        const PhysicsParticleGroup* ga = group[a];
        const PhysicsParticleGroup* gb = group[b];
        const bool solid = (ga && (ga->groupFlags & PARTICLE_GROUP_SOLID)) || (gb && (gb->groupFlags & PARTICLE_GROUP_SOLID));
        // Keeps other particles, grouped or not, from sinking into a solid group. Pairs within the
        // same group are exempt.
        if (ga != gb && solid && w > kMinWeight) push(kEjectionStrength * (w - kMinWeight) * critical * c.normal);
        if (fa & fb & PARTICLE_COLOUR_MIXING) MixColours(&colour[a], &colour[b]);
    }
    const float mass = ParticleMass();
    for (const BodyContact& c : m_bodyContacts) {
        const int32_t i = c.particle;
        b2Body* body = c.fixture->GetBody();
        const b2Vec2& at = position[i];
        b2Vec2 change = (velocityPerPressure * c.weight * pressurePerWeight * crowding(i)) * c.normal;
        // The normal points from the fixture to the particle, so a negative value means they are
        // closing. The body's velocity is taken at the contact point and so includes its spin.
        const float approach = b2Dot(velocity[i] - body->GetLinearVelocityFromWorldPoint(at), c.normal);
        if (approach < 0) change += (-std::min(damping * c.weight, 0.5f) * approach) * c.normal;
        velocity[i] += change;
        // The body gets the opposite momentum of the particle's change and is woken. Static and
        // kinematic bodies take no impulse.
        if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(-mass * change, at, true);
    }
}

void PhysicsParticleSystem::SolveSprings(float dt)
{
    for (const Spring& s : m_springs) {
        // Works on where the ends will be after the step. With a rest length of 1, a predicted
        // length of 1.2 and a strength of 1, each end is moved 0.05 inwards, closing half the
        // error.
        const b2Vec2 d = (position[s.b] + dt * velocity[s.b]) - (position[s.a] + dt * velocity[s.a]);
        const float length = d.Length();
        // Ends that coincide give no direction and would divide by zero.
        if (length <= b2_epsilon) continue;
        const b2Vec2 f = (kSpringStrength * s.strength / dt * (s.rest - length) / length) * d;
        velocity[s.a] -= f;
        velocity[s.b] += f;
    }
}

void PhysicsParticleSystem::SolveElastic(float dt)
{
    for (const PhysicsParticleGroup* g : groups) {
        const int32_t first = g->first, end = g->first + g->count;
        bool elastic = false;
        // One elastic particle is enough to fit the whole group. It also proves the group is not
        // empty before the division by its count.
        for (int32_t i = first; i < end && !elastic; ++i) elastic = (flags[i] & PARTICLE_ELASTIC) != 0;
        if (!elastic) continue;
        // Fit the shape as made to where the group is heading: centre, then turn.
        b2Vec2 centre(0, 0), placeCentre(0, 0);
        for (int32_t i = first; i < end; ++i) {
            centre += position[i] + dt * velocity[i];
            placeCentre += place[i];
        }
        const float inverse = 1.0f / static_cast<float>(g->count);
        centre *= inverse;
        placeCentre *= inverse;
        float sine = 0, cosine = 0;
        for (int32_t i = first; i < end; ++i) {
            const b2Vec2 r0 = place[i] - placeCentre, r1 = position[i] + dt * velocity[i] - centre;
            sine += b2Cross(r0, r1);
            cosine += b2Dot(r0, r1);
        }
        // The angle that best maps the original places onto the predicted positions in the
        // least-squares sense. With both sums zero, as for a single particle, atan2 gives 0 and
        // there is no turn.
        const b2Rot turn(std::atan2(sine, cosine));
        const float strength = kElasticStrength * g->strength / dt;
        for (int32_t i = first; i < end; ++i) {
            // Particles without the flag help shape the fit but are not pulled by it.
            if (!(flags[i] & PARTICLE_ELASTIC)) continue;
            const b2Vec2 target = centre + b2Mul(turn, place[i] - placeCentre);
            velocity[i] += strength * (target - (position[i] + dt * velocity[i]));
        }
    }
}

// Particles weigh the same, so mass is left out of both inertia and momentum and cancels in the
// spin. Two particles at x = -1 and 1 moving at (0, -2) and (0, 2) give 4 / 2 = 2. An empty group
// returns the default Motion.
PhysicsParticleSystem::Motion PhysicsParticleSystem::GroupMotion(const PhysicsParticleGroup& g) const
{
    Motion m;
    if (g.count == 0) return m;
    const int32_t first = g.first, end = g.first + g.count;
    for (int32_t i = first; i < end; ++i) {
        m.centre += position[i];
        m.velocity += velocity[i];
    }
    const float inverse = 1.0f / static_cast<float>(g.count);
    m.centre *= inverse;
    m.velocity *= inverse;
    for (int32_t i = first; i < end; ++i) {
        const b2Vec2 r = position[i] - m.centre;
        m.inertia += b2Dot(r, r);
        m.momentum += b2Cross(r, velocity[i] - m.velocity);
    }
    m.spin = m.inertia > 0 ? m.momentum / m.inertia : 0.0f;
    return m;
}

void PhysicsParticleSystem::SolveRigid(float dt)
{
    for (PhysicsParticleGroup* g : groups) {
        if (!(g->groupFlags & PARTICLE_GROUP_RIGID) || g->count == 0) continue;
        const Motion m = GroupMotion(*g);
        // The group turns about its centre and moves; each particle heads for
        // its place in the moved group, so the shape does not drift.
        const b2Rot turn(m.spin * dt);
        // The frame's origin need not be the group's centre, so it swings around the centre as
        // well as moving with it.
        g->transform.p = m.centre + dt * m.velocity + b2Mul(turn, g->transform.p - m.centre);
        g->transform.q.Set(g->transform.q.GetAngle() + m.spin * dt);
        // The velocity is chosen to land the particle on its place after dt. This overwrites what
        // the earlier solvers gave it, whose effect survives only through the group's motion
        // measured above.
        for (int32_t i = g->first; i < g->first + g->count; ++i)
            velocity[i] = (1.0f / dt) * (b2Mul(g->transform, place[i]) - position[i]);
    }
}

// Calls visit for candidates, at most once for a given particle and fixture child. The cells reach
// beyond the asked area, so visit must test the distance itself. Particles are bucketed by their
// starting position, so reach has to cover their movement too.
template <typename Visit>
void PhysicsParticleSystem::ForFixtureParticles(const std::vector<b2Vec2>& ends, float reach, Visit visit)
{
    const int32_t n = Count();
    b2AABB box;
    box.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    box.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    for (int32_t i = 0; i < n; ++i) {
        box.lowerBound = b2Min(box.lowerBound, b2Min(position[i], ends[i]));
        box.upperBound = b2Max(box.upperBound, b2Max(position[i], ends[i]));
    }
    box.lowerBound -= b2Vec2(reach, reach);
    box.upperBound += b2Vec2(reach, reach);
    FixtureQuery query;
    // One query over the box of all movement, so a scene with no solid fixture nearby costs no
    // grid.
    m_world->QueryAABB(&query, box);
    if (query.found.empty()) return;
    ParticleGrid grid;
    grid.Build(position, 0, n, Diameter());
    for (b2Fixture* fixture : query.found) {
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            b2AABB area = fixture->GetAABB(child);
            area.lowerBound -= b2Vec2(reach, reach);
            area.upperBound += b2Vec2(reach, reach);
            const int32_t x0 = grid.Cell(area.lowerBound.x), x1 = grid.Cell(area.upperBound.x);
            const int32_t y0 = grid.Cell(area.lowerBound.y), y1 = grid.Cell(area.upperBound.y);
            // The product is formed in doubles because far-off cells could overflow an integer. A
            // fixture spanning more cells than there are particles is cheaper to test particle by
            // particle.
            const double cells = (static_cast<double>(x1) - x0 + 1) * (static_cast<double>(y1) - y0 + 1);
            if (cells > static_cast<double>(n)) {
                for (int32_t i = 0; i < n; ++i)
                    if (b2TestOverlap(area, {position[i], position[i]})) visit(fixture, child, i);
                continue;
            }
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x) grid.ForCell(x, y, [&](int32_t i) { visit(fixture, child, i); });
        }
    }
}

void PhysicsParticleSystem::FindBodyContacts()
{
    m_bodyContacts.clear();
    const float diameter = Diameter();
    ForFixtureParticles(position, diameter, [&](b2Fixture* fixture, int32_t child, int32_t i) {
        if (flags[i] & PARTICLE_WALL) return;
        float distance;
        b2Vec2 normal;
        if (!Physics_ShapeDistance(fixture, child, position[i], &distance, &normal) || distance >= diameter) return;
        // The distance is negative inside the shape and would push the weight over 1: -0.05 at a
        // diameter of 0.1 gives 1.5, which is cut to 1.
        m_bodyContacts.push_back({i, fixture, std::min(1.0f - distance / diameter, 1.0f), normal});
    });
}

void PhysicsParticleSystem::Collide(float dt)
{
    const int32_t n = Count();
    m_next.resize(n);
    // Proposed end points. The fixtures correct them one after another, each starting from what
    // the last one left.
    for (int32_t i = 0; i < n; ++i) m_next[i] = position[i] + dt * velocity[i];
    const float mass = ParticleMass();
    // A particle starts within a cell of where it is and moves at most a
    // diameter: a fixture reaches it across its box widened by this much.
    ForFixtureParticles(m_next, radius + 2.0f * Diameter(), [&](b2Fixture* fixture, int32_t child, int32_t i) {
        if (flags[i] & PARTICLE_WALL) return;
        b2Body* body = fixture->GetBody();
        // Removes only the part of the velocity that heads into the body and keeps the sliding
        // part: relative motion (3, -2) on a floor with normal (0, 1) becomes (3, 0). The body
        // receives the opposite impulse if it is dynamic.
        auto bounce = [&](const b2Vec2& normal, const b2Vec2& at) {
            const b2Vec2 relative = velocity[i] - body->GetLinearVelocityFromWorldPoint(at);
            const float approach = b2Dot(relative, normal);
            if (approach >= 0) return;
            const b2Vec2 change = -approach * normal;
            velocity[i] += change;
            if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(-mass * change, at, true);
        };
        // The ray catches a fixture thinner than the particle's path, which the distance test at
        // the end point alone would miss.
        b2RayCastInput ray{position[i], m_next[i], 1.0f};
        b2RayCastOutput hit;
        if (!(position[i] == m_next[i]) && fixture->RayCast(&hit, ray, child)) {
            const b2Vec2 at = position[i] + hit.fraction * (m_next[i] - position[i]);
            // The particle stops just outside the surface, and the rest of its movement in this
            // step is dropped.
            m_next[i] = at + b2_linearSlop * hit.normal;
            bounce(hit.normal, at);
        }
        float distance;
        b2Vec2 normal;
        if (Physics_ShapeDistance(fixture, child, m_next[i], &distance, &normal) && distance < radius) {
            // Moves the particle out until its rim touches: at a radius of 0.05 and a distance of
            // 0.02, by 0.03. Inside a shape the distance is negative, so the push also covers the
            // depth.
            m_next[i] += (radius - distance) * normal;
            bounce(normal, m_next[i]);
        }
    });
    position.swap(m_next);
}

// Forces change velocities first, and positions move once at the end in Collide. The contacts are
// found after RemoveZombies because it changes indices. The rigid solver follows the other solvers
// so that it can gather their effect into one motion.
void PhysicsParticleSystem::Step(float dt)
{
    // Written this way round so that NaN is refused too, along with zero and negative steps.
    if (!(dt > 0)) return;
    RemoveZombies();
    const int32_t n = Count();
    if (n == 0) return;
    const b2Vec2 fall = (dt * gravityScale) * m_world->GetGravity();
    for (int32_t i = 0; i < n; ++i)
        if (!(flags[i] & PARTICLE_WALL)) velocity[i] += fall;
    FindContacts(0, n, &contacts);
    // Adds to a running total; nothing here sets it back.
    pairsFound += contacts.size();
    FindBodyContacts();
    SolveContacts(dt);
    SolveSprings(dt);
    SolveElastic(dt);
    SolveRigid(dt);
    // Holds the movement to one diameter per step, which the reach used by Collide relies on.
    const float critical = Diameter() / dt;
    for (int32_t i = 0; i < n; ++i) {
        if (flags[i] & PARTICLE_WALL) {
            // Springs, elastic and rigid groups may have given a wall particle a velocity.
            // Clearing it keeps the wall in place.
            velocity[i].SetZero();
            continue;
        }
        const float speed = velocity[i].Length();
        if (speed > critical) velocity[i] *= critical / speed;
    }
    Collide(dt);
}
