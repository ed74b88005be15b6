#pragma once
// One live instance of an object in a room: position, motion, sprite and
// image state, collision box, alarms, path and timeline state, its place in
// the room's lists, and one variable slot per instance variable of the game.
#include <cstddef>
#include <cstdint>

#include "Code/ObjectBase.h"
#include "World/Instance_Lookup.h"

class CCode;
class CGameObject;
class IBuffer;
class CGameRoom;
class CSkeletonInstance;
struct SkeletonPose;
struct PhysicsBody;
struct SavedSlots;

// Object mode: gives a new instance its built-in variables as accessor
// properties. The built-in variables sit above the world: set by
// Runner_InstallHooks, until then (and for null) instances get none.
void Instance_SetAccessorHook(void (*addAccessors)(KVObjectBase* object, bool globalNames));

// The state few instances use, kept out of the instance record so that the
// record of the many that never use it stays small: the alarms, path
// following, the timeline, the physics body, the skeleton, the creation code
// and the object an object change still has to leave. An instance gets its
// side record the first time it writes one of these and keeps it until it is
// deleted; until then it reads the defaults below.
struct InstanceExtra {
    int32_t alarm[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t path_index = -1;
    uint32_t path_stamp = 0;  // of the path started (Path_Stamp)
    float path_position = 0;
    float path_positionprevious = 0;
    float path_speed = 0;
    float path_scale = 1;
    float path_orientation = 0;
    int32_t path_endaction = 0;
    float path_xorigin = 0;  // where a started path is anchored
    float path_yorigin = 0;
    int32_t timeline_index = -1;
    float timelinePrevious = 0;  // the position the last timeline step reached
    float timeline_position = 0;
    float timeline_speed = 1;
    bool timeline_running = false;
    bool timeline_loop = false;
    PhysicsBody* physicsBody = nullptr;
    CSkeletonInstance* skeleton = nullptr;
    CCode* creationCode = nullptr;  // run once after the create event
    // The object before an object change whose list update is still queued.
    CGameObject* previousObject = nullptr;
};
inline constexpr InstanceExtra kInstanceExtraDefaults{};

class CInstance : public KVObjectBase {
public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinLists);
    ~CInstance() override;
    // Ends an instance its owner is done with (a room, the persistent list,
    // a script's dummy self). In object mode game code may still hold it as
    // an object: it leaves everything that lists it now, and the garbage
    // collector frees the record once nothing reaches it. Otherwise it is
    // deleted at once.
    static void Dispose(CInstance* instance);
    // Deletes the disposed records no collection freed (at a reset, when no
    // game code is left to reach them).
    static void FreeDisposed();
    // At (0, 0) with id 0 and object -1, in no list: the self of layer and
    // camera scripts, and the global object that code of no instance runs
    // with. Being of no object, it is no instance of the room: nothing runs an
    // object's event on it, copies it, changes or destroys it.
    static CInstance* NewOfNoObject();
    // Records made with new come from the instance pool (Instance_Pool.h).
    static void* operator new(size_t size);
    static void operator delete(void* record);

    // Makes this instance a copy of source, id included.
    void CopyFrom(const CInstance* source, bool joinLists);
    // The fields of an object change now; the list changes after the event pass.
    void ChangeObject(int32_t objectIndex);
    // Applies a queued object change to the object lists and the active list.
    void RelinkToObject();
    void RecreatePhysics(CGameRoom* room);
    void CreatePhysicsFixture(CGameRoom* room);
    void SetDeactivated(bool flag);
    // Whether a pass over instances that began at pass (the pass counter's
    // value then, Event_Drivers.h) visits this instance: not destroyed or
    // deactivated, and neither made nor changed into another object since.
    bool InPass(uint64_t pass) const { return !m_marked && !m_deactivated && m_creationStep <= pass; }

    int32_t GetImageNumber();
    int32_t GetAlarm(int32_t index) const;
    CSkeletonInstance* GetSkeletonInstance();

    // Setters of the instance variables: each keeps the derived state (the
    // two velocity forms, the box, the spatial index) in step.
    void SetObjectIndex(int32_t objectIndex, bool joinLists);
    void SetSpriteIndex(int32_t sprite);
    void SetPosition(float newX, float newY);
    void SetDirection(float newDirection);
    void SetSpeed(float newSpeed);
    void SetHSpeed(float newHSpeed);
    void SetVSpeed(float newVSpeed);
    void SetImageAngle(float angle);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetMaskIndex(int32_t mask);
    void SetAlarm(int32_t index, int32_t value);
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float newSpeed);

    // Motion: the two velocity forms, friction and gravity, paths.
    void ComputeHVSpeed();
    void ComputeDirectionSpeed();
    void ApplyFrictionGravity();
    // True when an end of the path was passed with a non-zero path speed.
    bool AdvancePath();
    void AddMotion(float dir, float length);
    void SetPath(int32_t path, float newSpeed, float scale, float orientation, bool relative, int32_t endAction);

    // Recomputes bbox_left .. bbox_bottom from the mask sprite, origin,
    // scales and angle, and clears the dirty flag; with updateIndex the
    // spatial index learns the new box.
    void ComputeBoundingBox(bool updateIndex = true);
    // Collision tests against a shape in room coordinates (rectangles and
    // ellipses by two corners, in any order) or another instance. Each brings
    // the box up to date and rejects on it first; a marked instance, or one
    // whose position is not finite, touches nothing.
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionInstance(CInstance* other, bool precise);
    // This instance shows a skeleton: its bounding boxes against the other's
    // skeleton or mask.
    bool CollisionSkeleton(CInstance* other, bool precise);
    // The first step of every test: while the instance's skeleton shows
    // bounding boxes their extent is the box (precise); then a dirty box is
    // recomputed. The skeleton state, null when the sprite has none.
    CSkeletonInstance* RefreshBoundingBox();
    // The instance's image index, position (rounded or not), scales and angle for a skeleton test.
    SkeletonPose GetSkeletonPose(bool roundedPosition);
    // The sprite whose mask the tests use: mask_index, else sprite_index.
    int32_t MaskSpriteIndex() const { return mask_index >= 0 ? mask_index : sprite_index; }

    // The instance's section of a saved game (Instance_Save.cpp). Loading
    // fills a fresh instance; it joins its object's lists only when asked and
    // not deactivated; variables says where the saved slot values go. False
    // when the data ends early or a count cannot fit.
    void SaveToBuffer(IBuffer* buffer);
    bool LoadFromBuffer(IBuffer* buffer, bool joinLists, const SavedSlots& variables);

    // The state few instances use, read through Extra() and written through
    // EditExtra() (which makes the side record on first use).
    const InstanceExtra& Extra() const { return m_extra ? *m_extra : kInstanceExtraDefaults; }
    InstanceExtra& EditExtra() { return m_extra ? *m_extra : MakeExtra(); }

    // The record is laid out by the cache lines of a record from the instance
    // pool (which starts records on a line), so that each of the step's walks
    // over the room touches as few lines a record as it can: five lines in
    // all. The flags fill the end of the base record, up to the
    // line from offset 64 that the walk over an object's own instances (step
    // events) reads.
    bool visible = false;
    bool solid = false;
    bool persistent = false;
    bool m_destroyDone = false;
    bool m_skipCreate = false;
    bool m_createDone = false;
    // Bit 0 the mouse is over the instance, bit 1 it is not, bits 2 and 3 the
    // change of bits 0 and 1 at the last mouse pass (Event_Input.cpp).
    uint8_t m_mouseOver = 2;
    bool m_marked = false;
    bool m_deactivated = false;
    bool m_bboxDirty = true;
    bool m_outsideRoom = false;
    bool m_precise = false;
    bool m_onLayer = false;
    int32_t id = 0;
    CInstance* m_objectNext = nullptr;
    // The pass counter when the instance was made or last changed into
    // another object: the passes begun before then pass it over.
    uint64_t m_creationStep = 0;
    CGameObject* m_object = nullptr;
    int32_t object_index = 0;
    float gravity_direction = 270;
    int32_t m_collisionStamp = -1;
    int32_t m_withIndex = -1;  // the place on the with-collection list; -1 none
    // The next line (from offset 128): all that the walks over the room's
    // list (the step's prelude and motion) read of an instance that is still.
    CInstance* m_next = nullptr;
    InstanceExtra* m_extra = nullptr;  // null until the instance uses that state
    float x = 0;
    float y = 0;
    float xprevious = 0;
    float yprevious = 0;
    float hspeed = 0;
    float vspeed = 0;
    float speed = 0;
    float friction = 0;
    float gravity = 0;
    float image_index = 0;
    float image_speed = 1;
    int32_t sprite_index = 0;  // 0 until an object gives one
    float image_xscale = 1;
    float image_yscale = 1;
    float image_angle = 0;
    float image_alpha = 1;
    uint32_t image_blend = 0xFFFFFF;
    int32_t mask_index = 0;
    float xstart = 0;
    float ystart = 0;
    float direction = 0;
    int32_t bbox_left = 0;
    int32_t bbox_top = 0;
    int32_t bbox_right = 0;
    int32_t bbox_bottom = 0;
    int32_t layer = -1;
    float depth = 0;
    float m_listDepth = 0;
    uint32_t m_indexSerial = 0;  // the spatial index holding the box; 0 none
    CInstance* m_previous = nullptr;
    CInstance* m_objectPrevious = nullptr;
    InstanceObjectList* m_objectList = nullptr;  // the object list the instance is on
    // The links of the spatial index's moved and changed lists.
    CInstance* m_movedNext = nullptr;
    CInstance* m_movedPrevious = nullptr;
    CInstance* m_changedNext = nullptr;
    CInstance* m_changedPrevious = nullptr;

private:
    InstanceExtra& MakeExtra();
    // Takes the instance off every list that names it and releases what it
    // owns besides its variables; a record treated so twice stays the same.
    void Unlink();
    // Leaves the lists of the object the instance is in: the previous object
    // while an object change waits to be applied, else the current one.
    void LeaveObjectLists();
};

// Whether (x, y) lies in the ellipse inscribed in the integer rectangle.
bool EllipseContainsPoint(int32_t left, int32_t top, int32_t right, int32_t bottom, float x, float y);
