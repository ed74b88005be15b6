#pragma once
// Our particle layer beside the library world, which has no particles of its
// own. Particles sit in parallel arrays addressed by index; a group's
// particles are one contiguous index range. Indices change when zombies are
// removed at the start of a step (the survivors keep their order) and when
// groups join. Only src/Physics includes this header.
//
// Each step (inside the world's sub-steps, dt seconds):
// - zombie particles go; empty groups that destroy themselves go too;
// - gravity (times the gravity scale) reaches every particle but walls;
// - neighbours closer than one diameter are found through a spatial hash of
//   diameter-sized cells; each pair has a weight 1 - distance / diameter;
// - water (every particle): pressure pushes apart a pair in proportion to
//   the crowding of both (their summed weights above 1), and damping takes
//   out part of the speed with which two neighbours approach;
// - viscous: a pair's velocities move towards each other;
// - powder: a pair overlapping more than a quarter diameter is pushed apart,
//   harder than by pressure;
// - tensile: two tensile neighbours further apart than the fill stride pull
//   together (surface tension);
// - spring: the pairs found when the group was made keep their distance;
// - elastic: each particle is pulled towards its place in its group's shape,
//   fitted (centre and turn) to where the group now is;
// - colour mixing: two mixing neighbours' colours move a quarter of the way
//   towards each other;
// - solid groups: particles of different groups overlap no more than a
//   quarter diameter when either group is solid;
// - fixtures within a diameter count in a particle's crowding and push back
//   with its pressure, and damp its approach (the bodies take the reaction);
// - rigid groups: the particles move as one body (the group's mean velocity
//   and spin), and the group transform follows;
// - wall: never moves, but the others are pushed off it;
// - speeds are capped at one diameter per step; then each particle moves,
//   stopped by fixtures (ray casts along its path, then a push out of any
//   fixture it ends inside, by its radius), and the push is given back to
//   dynamic bodies as an impulse.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

enum : uint32_t {
    PARTICLE_WATER = 0,
    PARTICLE_ZOMBIE = 1u << 1,
    PARTICLE_WALL = 1u << 2,
    PARTICLE_SPRING = 1u << 3,
    PARTICLE_ELASTIC = 1u << 4,
    PARTICLE_VISCOUS = 1u << 5,
    PARTICLE_POWDER = 1u << 6,
    PARTICLE_TENSILE = 1u << 7,
    PARTICLE_COLOUR_MIXING = 1u << 8,
};
enum : uint32_t { PARTICLE_GROUP_SOLID = 1u << 0, PARTICLE_GROUP_RIGID = 1u << 1 };

struct ParticleColour {
    uint8_t r, g, b, a;
};

struct PhysicsParticleGroup {
    int32_t first = 0;
    int32_t count = 0;
    uint32_t groupFlags = 0;
    float strength = 1;
    bool destroyAutomatically = true;
    int32_t userData = 0;
    b2Transform transform;  // origin and turn of the particles' places
};

struct ParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    ParticleColour colour{0, 0, 0, 0};
    int32_t userData = 0;
};

struct ParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    ParticleColour colour{0, 0, 0, 0};
    float strength = 1;
    const b2Shape* shape = nullptr;
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

// A pair of particles closer than a diameter.
struct ParticleContact {
    int32_t a, b;
    float weight;
    b2Vec2 normal;  // from a towards b
};

class PhysicsParticleSystem {
public:
    explicit PhysicsParticleSystem(b2World* world) : m_world(world) {}
    ~PhysicsParticleSystem();
    PhysicsParticleSystem(const PhysicsParticleSystem&) = delete;
    PhysicsParticleSystem& operator=(const PhysicsParticleSystem&) = delete;

    // A world holds at most this many particles (some 100 MB of them): a
    // group that would pass it is not made, and says so in the log.
    static constexpr int32_t kMaxParticles = 1000000;

    int32_t Count() const { return static_cast<int32_t>(flags.size()); }
    // The new index, -1 when the maximum count or the bound is reached.
    int32_t CreateParticle(const ParticleDef& def);
    // Fills the shape (placed at the definition's position and angle) with
    // particles on a grid of 0.75 diameters: rows from the lowest y, each
    // from the lowest x. Null without a shape, for a place, size or speed
    // that is not a finite number, or past the bound.
    PhysicsParticleGroup* CreateGroup(const ParticleGroupDef& def);
    // Marks the particle a zombie: it goes at the next step.
    void DestroyParticle(int32_t index);
    // Marks every particle inside the shape; the number marked.
    int32_t DestroyInShape(const b2Shape& shape, const b2Transform& transform);
    void DestroyGroupParticles(PhysicsParticleGroup* group);
    // b's particles follow a's and join a; b is destroyed.
    void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
    void Step(float dt);

    float ParticleMass() const;
    // A group's motion as one body of equal particles: the centre and mean
    // velocity, and per unit of particle mass its inertia about the centre,
    // angular momentum and so spin (radians per second).
    struct Motion {
        b2Vec2 centre{0, 0}, velocity{0, 0};
        float inertia = 0, momentum = 0, spin = 0;
    };
    Motion GroupMotion(const PhysicsParticleGroup& group) const;
    float Diameter() const { return 2.0f * radius; }
    // The spacing of a group's particles when it is made.
    float Stride() const { return 0.75f * Diameter(); }

    // Called as a group is destroyed (when its last particle went, or when
    // it was joined into another), before it is freed.
    void (*groupDestroyed)(void* context, PhysicsParticleGroup* group) = nullptr;
    void* context = nullptr;

    float radius = 1.0f;  // metres
    float density = 1.0f;
    float damping = 1.0f;
    float gravityScale = 1.0f;
    int32_t maxCount = 0;  // 0: no limit

    std::vector<uint32_t> flags;
    std::vector<b2Vec2> position;
    std::vector<b2Vec2> velocity;
    std::vector<ParticleColour> colour;
    std::vector<int32_t> userData;
    std::vector<PhysicsParticleGroup*> group;
    std::vector<b2Vec2> place;  // in its group's frame, where the group was made
    std::vector<PhysicsParticleGroup*> groups;  // creation order

    // The last step's neighbour pairs, and every pair found so far.
    std::vector<ParticleContact> contacts;
    uint64_t pairsFound = 0;

private:
    struct Spring {
        int32_t a, b;
        float rest;
        float strength;
    };

    void Append(const ParticleDef& def, PhysicsParticleGroup* owner);
    void RemoveZombies();
    // Reorders every particle array: new index i holds old index order[i].
    void Reorder(const std::vector<int32_t>& order);
    void FindContacts(int32_t first, int32_t end, std::vector<ParticleContact>* out) const;
    void AddSprings(const std::vector<ParticleContact>& pairs, float strength);
    // Fixtures within a diameter of a particle: they count in its crowding
    // and push back against the pressure of the water behind it.
    void FindBodyContacts();
    void SolveContacts(float dt);
    // Calls visit(fixture, child, particle) for every pair of a non-sensor
    // fixture child and a particle within reach of its box.
    template <typename Visit>
    void ForFixtureParticles(const std::vector<b2Vec2>& ends, float reach, Visit visit);
    void SolveSprings(float dt);
    void SolveElastic(float dt);
    void SolveRigid(float dt);
    void Collide(float dt);
    void DestroyGroup(PhysicsParticleGroup* group);

    b2World* m_world;
    std::vector<Spring> m_springs;
    std::vector<float> m_weight;
    std::vector<b2Vec2> m_next;  // positions at the end of the step
    struct BodyContact {
        int32_t particle;
        b2Fixture* fixture;
        float weight;
        b2Vec2 normal;  // out of the fixture
    };
    std::vector<BodyContact> m_bodyContacts;
};

// Distance from point to a fixture's child shape (negative inside) and the
// outward normal at the nearest surface, in world coordinates.
bool Physics_ShapeDistance(const b2Fixture* fixture, int32_t child, const b2Vec2& point, float* distance,
                           b2Vec2* normal);
