#pragma once
// The engine's side of skeletal animation. A skeleton sprite owns the setup
// data of one skeleton document with its atlas; an instance whose sprite is
// a skeleton sprite owns a live skeleton posed from its image index, with
// an animation state and its mix table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Animation;
struct AnimationState;
struct AnimationStateData;
struct Atlas;
struct Event;
struct RegionAttachment;
struct Skeleton;
struct SkeletonBounds;
struct SkeletonData;
struct SkeletonJson;

class CSkeletonSprite {
public:
    CSkeletonSprite();
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // From a skeleton sprite record: six words (unused, JSON length, atlas
    // length, texture width, texture height, texture length), then the
    // scrambled JSON and atlas texts and the page image. The reader of the
    // record has checked that the lengths fit. The load is logged.
    bool CreateFromData(const uint8_t* block);
    // From a ".json" file with its ".atlas" of the same name beside it (page
    // images in the atlas's folder). The load is logged.
    bool CreateFromFile(const std::string& path);
    bool IsValid() const { return reader && data && atlas; }

    SkeletonJson* reader = nullptr;
    SkeletonData* data = nullptr;
    Atlas* atlas = nullptr;
    // Unique for the process: skeleton instances name their sprite by it, so
    // a sprite freed and another made at the same address are told apart.
    const uint64_t serial;

private:
    void LogAtlas() const;
    void LogData() const;
};

// The page image of the sprite record a skeleton sprite is being built
// from: its encoded bytes and the page size the record gives. Null outside
// CSkeletonSprite::CreateFromData (pages then come from files).
struct SkeletonPageImage {
    const uint8_t* data;
    uint32_t size;
    int32_t width, height;
};
const SkeletonPageImage* Skeleton_EmbeddedPageImage();
// True while a skeleton sprite builds or destroys its own atlas: only then
// are page textures freed, since the one-page atlases of attachments made
// from sprites show textures the sprites own.
bool Skeleton_DisposingSpritePages();

// Restores the scrambled texts of skeleton sprite records in place; the key
// stream depends on the length alone, so scrambling is the same call.
void Skeleton_Descramble(char* text, size_t length);

// Where an instance shows its skeleton for a pose: its image index, position,
// scales and angle in degrees; current is the instance whose Animation Event
// hears key events fired while posing (null: none).
struct SkeletonPose {
    int32_t frame;
    float x, y, xscale, yscale, angle;
    void* current;
};

// A rectangle of room pixels, edges inclusive.
struct SkeletonRect {
    int32_t left, top, right, bottom;
};

// A sprite frame's collision shape as skeleton tests see it: its size and
// origin, and the frame's mask (width x height bytes, non-zero solid), or
// null when the rectangle alone decides.
struct SkeletonSpriteMask {
    int32_t width, height, xorigin, yorigin;
    const uint8_t* mask;
};

// A bone's transform as the bone built-ins read and write it; the world
// values are read only, parent is empty for the root.
struct SkeletonBoneValues {
    float length = 0, x = 0, y = 0, angle = 0, xscale = 1, yscale = 1;
    float worldX = 0, worldY = 0, appliedAngle = 0, worldSignX = 1, worldSignY = 1;
    std::string parent;
};

class CSkeletonInstance {
public:
    // The sprite may be null or invalid: the instance then has no skeleton.
    explicit CSkeletonInstance(const CSkeletonSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    // A new skeleton instance showing what other shows.
    static CSkeletonInstance* CopyFrom(const CSkeletonInstance* other);

    void SetSkeletonData(const SkeletonData* data);
    // The pose step at an image index; with an instance, its Animation
    // Update event runs and key events reach its Animation Event.
    void Update(int32_t frame, float x, float y, float xscale, float yscale, float angle, void* instance);

    // Null names: the first animation (track 0 only).
    void SetAnimation(const char* name);
    void SetAnimationExt(const char* name, int32_t track);
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float duration);
    std::string GetTrackAnimationName(int32_t track) const;
    int32_t GetTrackFrameCount(int32_t track) const;
    float GetTrackFrame(int32_t track) const;
    void SetTrackFrame(int32_t track, float frame);
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const char* name) const;

    // Null: the default skin.
    void SetSkin(const char* name);
    std::string GetSkinName() const;
    std::string GetSlotAttachmentName(const char* slot) const;
    // Null name clears the slot. Otherwise the skins are searched first
    // (unless createdOnly), then the created attachments; a name neither has
    // leaves the slot alone.
    void SetAttachment(const char* slot, const char* name, bool createdOnly = false);
    // A skin's attachment of the slot, or a created one of any slot, by name.
    bool FindAttachment(const char* slot, const char* name) const;
    // A region attachment showing (u, v)-(u2, v2) of a texture, kept by the
    // instance under name; it belongs to no skin.
    void CreateRegionAttachment(const char* name, const char* pageName, int32_t texture, int32_t textureWidth, int32_t textureHeight,
                                float width, float height, float u, float v, float u2, float v2, float x, float y, float xscale,
                                float yscale, float rotation);
    // Keeps a created attachment with the one-region atlas it shows.
    void AddAttachment(RegionAttachment* attachment, Atlas* atlas);

    // Bones by name: false when the skeleton has no such bone. Setting the
    // setup values changes every instance of the skeleton sprite.
    bool GetBoneData(const char* bone, SkeletonBoneValues* out) const;
    bool SetBoneData(const char* bone, const SkeletonBoneValues& values);
    bool GetBoneState(const char* bone, SkeletonBoneValues* out) const;
    bool SetBoneState(const char* bone, const SkeletonBoneValues& values);

    // Collision through the polygons of the bounding-box attachments; each
    // test poses the skeleton first (no Animation Update event runs, but key
    // events do: callers hold a SkeletonPoseScope). The box rounds the
    // extent of the polygons; false when there are none.
    bool GetBoundingBox(const SkeletonPose& pose, SkeletonRect* box);
    bool CollidePoint(const SkeletonPose& pose, float px, float py);
    bool CollideLine(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
    // Edges only: a rectangle wholly inside a polygon does not collide.
    bool CollideRectangle(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
    bool CollideEllipse(const SkeletonPose& pose, SkeletonRect ellipse);
    bool CollideSkeleton(const SkeletonPose& pose, CSkeletonInstance* other, const SkeletonPose& theirs);
    // The other instance's sprite (null: no collision) with its box and pose.
    bool CollideSprite(const SkeletonPose& pose, const SkeletonSpriteMask* sprite, SkeletonRect box, const SkeletonPose& theirs);
    // Without posing: the extent {minX, minY, maxX, maxY}, the polygon
    // count, and one polygon's name and x, y pairs.
    bool GetMinMax(float extent[4]);
    int32_t GetNumBounds();
    bool GetBounds(int32_t index, std::string* name, std::vector<float>* points);

    void OnAnimationEvent(int32_t track, const Event* event);

    int32_t lastFrame = 0;
    bool drawCollision = false;
    bool forcePose = false;
    float rootScaleX = 1, rootScaleY = 1;
    Skeleton* skeleton = nullptr;
    SkeletonBounds* bounds = nullptr;
    const Animation* currentAnimation = nullptr;
    AnimationState* state = nullptr;
    AnimationStateData* mixes = nullptr;
    const SkeletonData* data = nullptr;
    // The serial of the skeleton sprite whose data it shows (0: none).
    uint64_t sourceSerial = 0;
    // Made from sprites by game code, each with the one-region atlas it shows.
    std::vector<RegionAttachment*> createdAttachments;
    std::vector<Atlas*> createdAtlases;

private:
    CSkeletonInstance() = default;
    void SetFirstOrNamed(const Animation* animation, int32_t track);
    // The pose step of a collision test, with the pose's key-event target.
    void Pose(const SkeletonPose& pose);
    bool HasPolygons() const;
    // The instance whose pose is being computed, for its events.
    void* m_posing = nullptr;
    // Hears the key events of a pose made without an instance.
    void* m_eventTarget = nullptr;
};

// Frees a skeleton instance. Posing runs game code (the Animation Update and
// Animation Event), which may replace or free the posed instance's skeleton
// while the pose and its caller still use it: inside a pose scope the
// instance is kept and freed when the outermost scope closes.
void SkeletonInstance_Release(CSkeletonInstance* instance);
// The same for a skeleton sprite that is replaced or freed (its data stays
// while a pose of one of its instances runs).
void SkeletonSprite_Release(CSkeletonSprite* sprite);

// Held by whatever poses a skeleton and then reads it, for as long as it reads.
class SkeletonPoseScope {
public:
    SkeletonPoseScope();
    ~SkeletonPoseScope();
    SkeletonPoseScope(const SkeletonPoseScope&) = delete;
    SkeletonPoseScope& operator=(const SkeletonPoseScope&) = delete;
};

// Frames per second that turn durations into frame counts (30 by default).
using SkeletonFrameRateHook = double (*)();
SkeletonFrameRateHook SkeletonInstance_SetFrameRateHook(SkeletonFrameRateHook hook);
// Runs an instance's Animation Update event (event null) or its Animation
// Event for a key event fired on a track. Nothing runs by default.
using SkeletonEventHook = void (*)(void* instance, int32_t track, const Event* event);
SkeletonEventHook SkeletonInstance_SetEventHook(SkeletonEventHook hook);
