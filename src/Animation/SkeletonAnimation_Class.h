#pragma once
// The engine's side of skeletal animation. A skeleton sprite owns the setup
// data of one skeleton document with its atlas; an instance whose sprite is
// a skeleton sprite owns a live skeleton posed from its image index, with
// an animation state and its mix table.
#include <cstddef>
#include <cstdint>
#include <string>

struct Animation;
struct AnimationState;
struct AnimationStateData;
struct Atlas;
struct Event;
struct Skeleton;
struct SkeletonBounds;
struct SkeletonData;
struct SkeletonJson;

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // From a skeleton sprite record: six words (unused, JSON length, atlas
    // length, texture width, texture height, texture length), then the
    // scrambled JSON and atlas texts and the page image. The reader of the
    // record has checked that the lengths fit. The load is logged.
    bool CreateFromData(const uint8_t* block);
    bool IsValid() const { return reader && data && atlas; }

    SkeletonJson* reader = nullptr;
    SkeletonData* data = nullptr;
    Atlas* atlas = nullptr;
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
    // Null name clears the slot; a name no skin has leaves it alone.
    void SetAttachment(const char* slot, const char* name);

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

private:
    CSkeletonInstance() = default;
    void SetFirstOrNamed(const Animation* animation, int32_t track);
    // The instance whose pose is being computed, for its events.
    void* m_posing = nullptr;
};

// Frames per second that turn durations into frame counts (30 by default).
using SkeletonFrameRateHook = double (*)();
SkeletonFrameRateHook SkeletonInstance_SetFrameRateHook(SkeletonFrameRateHook hook);
// Runs an instance's Animation Update event (event null) or its Animation
// Event for a key event fired on a track. Nothing runs by default.
using SkeletonEventHook = void (*)(void* instance, int32_t track, const Event* event);
SkeletonEventHook SkeletonInstance_SetEventHook(SkeletonEventHook hook);
