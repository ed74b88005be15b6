#pragma once
// A room's physics world: the library world in the room's units (one
// pixels-to-metres factor scales positions, lengths and linear velocities;
// body angle = -image_angle in radians), its sub-steps, the 32 collision
// categories handed out per object, binding fixture templates to instances'
// bodies, and the contact stack whose records raise collision events after
// the step. Instances are opaque here: the world layer above walks them.
#include <cstdint>
#include <vector>

#include "Physics/PhysicsBody.h"
#include "Physics/PhysicsFixture.h"

struct PhysicsEngine;          // the library world, its listener and filter
struct PhysicsContactRecord;   // one fixture pair's contacts in a frame
struct PhysicsParticleGroup;   // a group of the world's particles
struct PhysicsJointRecord;
struct STexturePageEntry;
class IBuffer;
class b2Contact;               // the library's contact of two fixtures

// Group values, each 0 for an invalid or empty slot.
enum PhysicsGroupValue {
    PHYSICS_GROUP_COUNT,
    PHYSICS_GROUP_MASS,
    PHYSICS_GROUP_INERTIA,
    PHYSICS_GROUP_CENTRE_X,
    PHYSICS_GROUP_CENTRE_Y,
    PHYSICS_GROUP_VELOCITY_X,
    PHYSICS_GROUP_VELOCITY_Y,
    PHYSICS_GROUP_ANGULAR_VELOCITY,  // degrees per second
    PHYSICS_GROUP_X,
    PHYSICS_GROUP_Y,
    PHYSICS_GROUP_ANGLE,  // degrees
};

// Fields of WriteParticleData, in the order they are written per particle.
enum : uint32_t {
    PHYSICS_PARTICLE_DATA_FLAGS = 1,
    PHYSICS_PARTICLE_DATA_POSITION = 2,
    PHYSICS_PARTICLE_DATA_VELOCITY = 4,
    PHYSICS_PARTICLE_DATA_COLOUR = 8,
    PHYSICS_PARTICLE_DATA_CATEGORY = 16,
};

// The image particles are drawn with: a sprite frame's page entry and the
// sprite's origin.
struct PhysicsParticleImage {
    const STexturePageEntry* entry;
    float xOrigin, yOrigin;
};

struct PhysicsCategory {
    int32_t key;  // object index, -1 for a free entry
    uint32_t bit;
    uint32_t mask;
};

// What binding a template needs of an instance and its object.
struct PhysicsBindTarget {
    void* instance;
    PhysicsBody** body;  // the instance's body pointer
    float x, y;          // room pixels
    float imageAngle;    // degrees, counter-clockwise on the screen
    const char* objectName;
    int32_t categoryKey;     // the object whose category the instance shares
    const int32_t* partners; // objects it has collision events with
    int32_t partnerCount;
};

class PhysicsWorld {
public:
    static constexpr int32_t kCategories = 32;
    static constexpr int32_t kMaxManifolds = 8;
    // What one frame may ask of the simulation: a game's update speed above
    // room speed x steps is taken as that (each step then spans more time),
    // and iteration counts above the bound as the bound; both say so in the
    // log. Games use a few steps a frame and tens of iterations.
    static constexpr int32_t kMaxStepsPerFrame = 100;
    static constexpr uint32_t kMaxIterations = 1000;

    PhysicsWorld(float pixelsToMetres, int32_t updateSpeed);
    // A copy of the other's settings (update speed, iterations, scale,
    // gravity), without its bodies.
    explicit PhysicsWorld(const PhysicsWorld& other);
    // Detaches the bodies that still live in it.
    ~PhysicsWorld();
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Metres per second squared, y down the screen; a non-zero gravity wakes
    // the sleeping dynamic bodies.
    void SetGravity(float x, float y);
    void GetGravity(float* x, float* y) const;

    // The category of an instance's object: -1 when it has no partner (it
    // collides with nothing), and -1 after a reported error when all 32 are
    // taken.
    int32_t AssignCategory(int32_t key, const int32_t* partners, int32_t partnerCount, const char* objectName);
    int32_t GetCategory(int32_t key, const char* objectName);
    void RefreshFilters();

    // Binds a template to an instance: a new body for its first fixture.
    // Returns the binding id, -1 (after a fatal error) when the template
    // makes no shape.
    int32_t AddFixture(PhysicsFixture* fixture, const PhysicsBindTarget& target, float offsetX, float offsetY);
    // Destroys the body and its wrapper; the caller clears its pointer.
    void DestroyBody(PhysicsBody* body);

    // The parts of a frame's update, all three in this order: the write-back
    // also notes where each body stands for the next frame's previous place.
    void SavePreviousPositions();
    void Step(int32_t roomSpeed);  // the sub-steps, then the forces cleared
    void WriteBackPositions(void (*place)(void* instance, float x, float y, float imageAngle));
    // Pops every record, last first, and calls collide for the two instances
    // of each whose fixtures still exist.
    void FireCollisionEvents(void (*collide)(void* instanceA, void* instanceB));

    // The contact stack.
    // A contact the library reports: its points join its fixture pair's record.
    void RecordContact(b2Contact* contact);
    PhysicsContactRecord* PopContact();
    void ForgetFixture(PhysicsLibFixture* fixture);
    int32_t ContactCount() const { return contactCount; }
    // While a collision event runs: the current record's points (room
    // pixels) and normals, for an instance that takes part in it.
    int32_t GetCollisionPointCount(const void* instance) const;
    bool GetCollisionPoint(const void* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const void* instance, int32_t n, float* x, float* y) const;

    int32_t BodyCount() const;

    // Whether any fixture of self's body, placed at (x, y) metres turned by
    // angle radians, overlaps any fixture of other's body where it is.
    bool TestOverlap(const PhysicsBody* self, const PhysicsBody* other, float x, float y, float angle) const;
    // Draws what the engine's debug flags ask for (shapes 1, joints 2,
    // centres of mass 4, bounding boxes 8, broad-phase pairs 64).
    void DrawDebug(uint32_t flags);

    // Joints between two bodies of this world (room pixels, degrees in the
    // body convention): the new joint id, or -1 when refused (a body missing
    // or of another world, one body twice, a zero axis, limits with lower
    // above upper, a pulley ratio of 0 or less, values that are not finite).
    int32_t CreateDistanceJoint(PhysicsBody* a, PhysicsBody* b, float x1, float y1, float x2, float y2, bool collide);
    int32_t CreateRopeJoint(PhysicsBody* a, PhysicsBody* b, float x1, float y1, float x2, float y2, float maxLength,
                            bool collide);
    int32_t CreateRevoluteJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float lowerAngle, float upperAngle,
                                bool enableLimit, float maxMotorTorque, float motorSpeed, bool enableMotor,
                                bool collide);
    int32_t CreatePrismaticJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool enableLimit, float maxMotorForce, float motorSpeed,
                                 bool enableMotor, bool collide);
    // Body anchors in metres in each body's own frame.
    int32_t CreatePulleyJoint(PhysicsBody* a, PhysicsBody* b, float groundX1, float groundY1, float groundX2,
                              float groundY2, float localX1, float localY1, float localX2, float localY2, float ratio,
                              bool collide);
    int32_t CreateWheelJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float axisX, float axisY,
                             bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                             float dampingRatio, bool collide);
    // referenceAngle in degrees, instance convention.
    int32_t CreateWeldJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float referenceAngle, float frequency,
                            float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float maxForce, float maxTorque,
                                bool collide);
    // Only between revolute and prismatic joints of this world.
    int32_t CreateGearJoint(PhysicsBody* a, PhysicsBody* b, const PhysicsJointRecord* joint1,
                            const PhysicsJointRecord* joint2, float ratio);
    // False for an unknown id (or one of another world).
    bool DeleteJoint(int32_t id);

    // Particles (room pixels, degrees, colours 0x00BBGGRR with alpha 0..1;
    // category 0 is none). The particles are stepped in the sub-steps.
    int32_t CreateParticle(uint32_t flags, float x, float y, float xVelocity, float yVelocity, int32_t colour,
                           float alpha, int32_t category);
    // The particle, or those inside the region, go at the next step.
    void DeleteParticle(int32_t index);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlesInCircle(float x, float y, float radius);
    // The first 8 points; nothing for points without a hull of some area.
    void DeleteParticlesInPolygon(const PhysicsPoint* points, int32_t count);
    // A group is staged (begin, a shape) and made by EndParticleGroup, which
    // returns its slot: the first empty one. -1 without a usable shape.
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float xVelocity,
                            float yVelocity, float angularVelocity, int32_t colour, float alpha, float strength,
                            int32_t category);
    void SetGroupCircle(float radius);
    void SetGroupBox(float halfWidth, float halfHeight);
    void SetGroupPolygon();
    void AddGroupPoint(float x, float y);
    int32_t EndParticleGroup();
    void DeleteParticleGroup(int32_t slot);
    void JoinParticleGroups(int32_t slotA, int32_t slotB);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetCategoryFlags(int32_t category, uint32_t flags);
    void SetGroupFlags(int32_t slot, uint32_t groupFlags);
    uint32_t GetGroupFlags(int32_t slot) const;
    float GetGroupValue(int32_t slot, PhysicsGroupValue value) const;
    // The group's index range [first, end); false for an invalid or empty slot.
    bool GetGroupRange(int32_t slot, int32_t* first, int32_t* end) const;
    int32_t ParticleCount() const;
    int32_t GetParticleMaxCount() const;
    float GetParticleRadius() const;  // pixels
    float GetParticleDensity() const;
    float GetParticleDamping() const;
    float GetParticleGravityScale() const;
    void SetParticleMaxCount(int32_t count);
    void SetParticleRadius(float radius);  // pixels
    void SetParticleDensity(float density);
    void SetParticleDamping(float damping);
    void SetParticleGravityScale(float scale);
    // Writes the fields of mask for particles [first, end) at the buffer's
    // position, which is then put back.
    void WriteParticleData(IBuffer* buffer, uint32_t mask, int32_t first, int32_t end) const;
    // Quads of the image for every particle whose flags are 0 or meet
    // typeMask and whose category is category (0: any). The plain form
    // takes each particle's colour, the extended one scale, angle (radians)
    // and one colour for all.
    void DrawParticles(uint32_t typeMask, int32_t category, const PhysicsParticleImage& image);
    void DrawParticlesExt(uint32_t typeMask, int32_t category, const PhysicsParticleImage& image, float xScale,
                          float yScale, float angle, int32_t colour, float alpha);
    // Neighbour pairs found by the particle steps so far.
    uint64_t ParticlePairsFound() const;

    float scale;  // pixels-to-metres
    int32_t updateSpeed;
    uint32_t iterations = 10;
    bool paused = false;
    bool stepsCutReported = false;
    PhysicsCategory categories[kCategories];

    // Internal to src/Physics.
    PhysicsEngine* engine;
    PhysicsContactRecord* contacts = nullptr;
    int32_t contactCount = 0;
    int32_t contactCapacity = 0;
    PhysicsContactRecord* currentContact = nullptr;
    int32_t* pairSlots = nullptr;  // open addressing: record index by fixture pair, -1 free
    int32_t pairSlotCount = 0;     // a power of two, at least twice the capacity
    int32_t pairsIndexed = 0;      // the record count the index was last brought up to
    // The wrappers of this world's bodies in the order they were made. A
    // destroyed one leaves a null until the next frame closes the gaps. An
    // array rather than a linked list: a frame's walks over a large world
    // then load many bodies at once instead of one pointer after another.
    std::vector<PhysicsBody*> bodies;
    int32_t bodyGaps = 0;
    int32_t previousSide = 0;  // of each body's places
    // Drops the nulls: at each frame, and when a new body finds more gaps
    // than bodies (a paused world takes no frames), so that the array stays
    // within twice the bodies.
    void CloseBodyGaps();
    std::vector<PhysicsParticleGroup*> groupSlots;  // null: empty
};

// Failed checks before library calls are reported as non-fatal errors from
// now on (-debug); without it they are only refused.
void Physics_EnableAssertReports();
// Deletes every fixture template and joint record and restarts their ids;
// reports off.
void Physics_Reset();
