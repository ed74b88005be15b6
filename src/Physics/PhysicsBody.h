#pragma once
// An instance's body in a physics world: the library body, the fixtures bound
// to it by binding id, and where the instance's origin lies relative to the
// body. Values are in metres, seconds and radians unless a name says degrees.
#include <cstdint>
#include <vector>

class PhysicsWorld;
struct PhysicsLibBody;     // the library's body (opaque outside src/Physics)
struct PhysicsLibFixture;  // the library's fixture

struct PhysicsBinding {
    int32_t id;
    PhysicsLibFixture* fixture;
};

struct PhysicsBody {
    PhysicsBody(PhysicsWorld* world, PhysicsLibBody* body, void* instance, int32_t category, float offsetX,
                float offsetY);
    // Destroys the library body (its fixtures forgotten by the contact
    // stack first) while its world exists.
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    // Files the fixture under the next id and returns the id.
    int32_t AddBinding(PhysicsLibFixture* fixture);
    bool RemoveFixture(int32_t bindingId);
    PhysicsLibFixture* FindBinding(int32_t bindingId) const;

    bool IsDynamic() const;
    bool IsStatic() const;
    bool IsAwake() const;
    void GetPosition(float* x, float* y) const;
    // Where the body stood before the world's last step (metres).
    void GetPreviousPosition(float* x, float* y) const;
    float GetAngle() const;
    void GetLinearVelocity(float* x, float* y) const;
    float GetAngularVelocity() const;
    float GetMass() const;
    bool IsKinematic() const;
    bool IsBullet() const;
    bool IsFixedRotation() const;
    bool IsActive() const;
    float GetLinearDamping() const;
    float GetAngularDamping() const;
    // About the body origin, as the mass data that sets it gives it: the
    // inertia about the centre of mass plus mass × the local centre's
    // squared distance.
    float GetInertiaAboutOrigin() const;
    void GetWorldCentre(float* x, float* y) const;
    // Outlines of the fixtures (circles at the body position, polygons) and
    // of the joints attached, in room pixels (k = 1 / pixels-to-metres).
    void DrawDebug(float k) const;
    void SetBullet(bool bullet);
    void SetFixedRotation(bool fixed);
    void SetActive(bool active);  // not while the world steps
    // While its instance is deactivated the body is out of the simulation:
    // it neither moves nor touches anything, and nothing is written back to
    // the instance. It comes back as it was, its phy_active included.
    void SetSuspended(bool suspended);
    void SetLinearDamping(float damping);
    void SetAngularDamping(float damping);

    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float x, float y, float fx, float fy);
    void ApplyImpulse(float x, float y, float jx, float jy);
    void ApplyLocalForce(float x, float y, float fx, float fy);
    void ApplyLocalImpulse(float x, float y, float jx, float jy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetMassProperties(float mass, float centreX, float centreY, float inertia);
    float GetDensity(int32_t bindingId) const;
    float GetFriction(int32_t bindingId) const;
    float GetRestitution(int32_t bindingId) const;
    void SetDensity(int32_t bindingId, float value);
    void SetFriction(int32_t bindingId, float value);
    void SetRestitution(int32_t bindingId, float value);

    // The fields a frame's walks over the world's bodies read come first,
    // side by side.
    PhysicsWorld* world;   // null once the world is gone
    PhysicsLibBody* body;  // null once destroyed with its world
    void* instance;
    bool suspended = false;
    bool activeWhenResumed = true;  // what phy_active says while suspended
    float offsetX, offsetY;      // room pixels, in the instance's frame
    // Where the body stood before the last step, and where it has stood
    // since (metres), the world's previousSide picking the first: a frame
    // makes the latest place the previous one by turning that side, without
    // a walk over the bodies. Every change of the body's position outside
    // the steps notes the latest place.
    float placeX[2], placeY[2];
    int32_t slotInWorld = -1;    // index in the world's bodies
    int32_t category;            // index into the world's categories, -1 for none
    int32_t nextBindingId = 0;
    std::vector<PhysicsBinding> bindings;
};
