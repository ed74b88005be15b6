/*
 * Loads skeleton documents with their atlases and poses live skeletons from image indexes. A
 * sprite reads its atlas first and then the JSON through a reader bound to that atlas; instances
 * borrow the resulting data and build their own skeleton, animation state, mix table and bounds on
 * it. Update turns the change of image index into a time step, applies the animation, runs the
 * event hook and then computes world transforms and bounds. File-level state holds the hooks, the
 * page image of the atlas being built, and the pose depth with the queues that put off frees while
 * a pose scope is open.
 */
#include "Animation/SkeletonAnimation_Class.h"

#include <cmath>
#include <cstring>

#include "Animation/AnimationState.h"
#include "Animation/Atlas.h"
#include "Animation/Attachment.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonBounds.h"
#include "Animation/SkeletonJson.h"
#include "Animation/Skin.h"
#include "Base/Console.h"

namespace {

double DefaultFrameRate() { return 30; }
void NoSkeletonEvent(void*, int32_t, const Event*) {}

// Neither hook is ever null, because the setters put the default in place of null. Callers can
// therefore call them unchecked.
SkeletonFrameRateHook g_frameRate = DefaultFrameRate;
SkeletonEventHook g_event = NoSkeletonEvent;
const SkeletonPageImage* g_embeddedPage = nullptr;
bool g_disposingSpritePages = false;
// The number of open pose scopes. Above zero, released instances and sprites wait in the two lists
// below.
int32_t g_poseDepth = 0;
std::vector<CSkeletonInstance*> g_released;
std::vector<CSkeletonSprite*> g_releasedSprites;
// Incremented before use, so the first sprite gets 1 and 0 stays free to mean no sprite.
uint64_t g_lastSerial = 0;

// Marks the atlas work of a skeleton sprite for the page hooks: pages made
// from the given image (none: from files), and freed when the atlas goes.
class SpriteAtlasScope {
public:
    explicit SpriteAtlasScope(const SkeletonPageImage* page)
    {
        g_embeddedPage = page;
        g_disposingSpritePages = true;
    }
    // Clears the state instead of restoring an earlier one, so these scopes must not be nested.
    ~SpriteAtlasScope()
    {
        g_embeddedPage = nullptr;
        g_disposingSpritePages = false;
    }
    SpriteAtlasScope(const SpriteAtlasScope&) = delete;
    SpriteAtlasScope& operator=(const SpriteAtlasScope&) = delete;
};

// Copies the bytes because a record may start at any alignment. The word is read in the machine's
// byte order.
uint32_t Word(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Wraps a into the range from 0 up to b, for negative a too: 25 with b = 10 gives 5, and -3 gives
// (-0.3 + 1) * 10 = 7. Without a positive b, a comes back unchanged, which avoids a division by
// zero.
float WrapFloat(float a, float b) { return b > 0 ? (a / b - std::floor(a / b)) * b : a; }

// The integer part of value, 0 when it has none in the int range.
int32_t WholeFrames(double value)
{
    // Written as a negated test so that NaN, which fails both comparisons, also gives 0 and never
    // reaches the cast.
    if (!(value >= 0 && value < 2147483647.0)) return 0;
    return static_cast<int32_t>(value);
}

// Passes on key events alone; the other kinds of animation state notice are dropped. The cast
// relies on SetSkeletonData having stored the instance in rendererObject.
void Listener(AnimationState* state, int32_t track, AnimationEventKind kind, const Event* event, int32_t)
{
    if (kind == ANIMATION_EVENT && event) static_cast<CSkeletonInstance*>(state->rendererObject)->OnAnimationEvent(track, event);
}

} // namespace

// Returns the previous hook so that a caller can put it back later.
SkeletonFrameRateHook SkeletonInstance_SetFrameRateHook(SkeletonFrameRateHook hook)
{
    const SkeletonFrameRateHook old = g_frameRate;
    g_frameRate = hook ? hook : DefaultFrameRate;
    return old;
}

SkeletonEventHook SkeletonInstance_SetEventHook(SkeletonEventHook hook)
{
    const SkeletonEventHook old = g_event;
    g_event = hook ? hook : NoSkeletonEvent;
    return old;
}

SkeletonPoseScope::SkeletonPoseScope() { ++g_poseDepth; }

SkeletonPoseScope::~SkeletonPoseScope()
{
    // Only the outermost scope frees; an inner one merely lowers the count.
    if (--g_poseDepth > 0) return;
    // Freeing runs no game code, so nothing is released meanwhile.
    std::vector<CSkeletonInstance*> released;
    // The swap leaves the shared list empty, so the next scope does not meet these pointers again.
    released.swap(g_released);
    for (CSkeletonInstance* instance : released) delete instance;
    // Sprites after the instances that may show their data.
    std::vector<CSkeletonSprite*> sprites;
    sprites.swap(g_releasedSprites);
    for (CSkeletonSprite* sprite : sprites) delete sprite;
}

// Deletes at once when no pose scope is open. Inside one the instance stays usable, so an event
// may release the very instance being posed.
void SkeletonInstance_Release(CSkeletonInstance* instance)
{
    if (g_poseDepth > 0 && instance) g_released.push_back(instance);
    else delete instance;
}

void SkeletonSprite_Release(CSkeletonSprite* sprite)
{
    if (g_poseDepth > 0 && sprite) g_releasedSprites.push_back(sprite);
    else delete sprite;
}

CSkeletonSprite::CSkeletonSprite() : serial(++g_lastSerial) {}

const SkeletonPageImage* Skeleton_EmbeddedPageImage() { return g_embeddedPage; }

bool Skeleton_DisposingSpritePages() { return g_disposingSpritePages; }

// Each byte is XORed with bits 16 to 23 of a generator state that advances before the byte is
// used. The unsigned arithmetic wraps at 32 bits, and the stream depends on that. A text must be
// passed whole, since a part would have another length and so another stream.
void Skeleton_Descramble(char* text, size_t length)
{
    uint32_t state = static_cast<uint32_t>(length) * 2654435761u + 0x9E3779B9u;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ static_cast<uint8_t>(state >> 16));
    }
}

// The atlas goes last because the attachments in the data refer to its regions. The scope is open
// during that call so that the page textures are freed with it.
CSkeletonSprite::~CSkeletonSprite()
{
    SkeletonData_Destroy(data);
    SkeletonJson_Destroy(reader);
    const SpriteAtlasScope scope(nullptr);
    Atlas_Destroy(atlas);
}

// The texts follow the 24 bytes of header words. With a JSON length of 100 and an atlas length of
// 50, the atlas text starts at byte 124 and the image at byte 174.
bool CSkeletonSprite::CreateFromData(const uint8_t* block)
{
    const uint32_t jsonLength = Word(block + 4), atlasLength = Word(block + 8);
    // Points into the record without copying, so it serves only while the atlas is being made.
    const SkeletonPageImage page{block + 24 + jsonLength + atlasLength, Word(block + 20), static_cast<int32_t>(Word(block + 12)),
                                 static_cast<int32_t>(Word(block + 16))};
    // Both texts are copied because descrambling works in place and the record is const.
    std::string json(reinterpret_cast<const char*>(block + 24), jsonLength);
    std::string atlasText(reinterpret_cast<const char*>(block + 24 + jsonLength), atlasLength);
    Skeleton_Descramble(json.data(), json.size());
    Skeleton_Descramble(atlasText.data(), atlasText.size());
    {
        const SpriteAtlasScope scope(&page);
        atlas = Atlas_Create(atlasText.data(), atlasText.size(), "", nullptr);
    }
    LogAtlas();
    // The reader looks up attachment regions in the atlas, so the atlas has to exist before the
    // JSON is read.
    reader = SkeletonJson_Create(atlas);
    data = SkeletonJson_ReadData(reader, json.data(), json.size());
    LogData();
    return IsValid();
}

bool CSkeletonSprite::CreateFromFile(const std::string& path)
{
    // The atlas and the document share the file's folder and name.
    const size_t separator = path.find_last_of("/\\");
    const size_t folderEnd = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = path.rfind('.');
    // A dot inside a folder name is no extension: in "a.b/hero" the dot at 1 lies before the file
    // name at 4, so the whole path is the stem. "dir/hero.json" gives "dir/hero".
    if (dot == std::string::npos || dot < folderEnd) dot = path.size();
    const std::string stem = path.substr(0, dot);
    {
        // Pages come from the image files beside the atlas.
        const SpriteAtlasScope scope(nullptr);
        atlas = Atlas_CreateFromFile(stem + ".atlas", nullptr);
    }
    LogAtlas();
    reader = SkeletonJson_Create(atlas);
    std::string json;
    // A missing document leaves data null and puts the reason in the reader, where LogData finds
    // it.
    if (Skeleton_ReadFile(stem + ".json", &json)) data = SkeletonJson_ReadData(reader, json.data(), json.size());
    else reader->error = "Unable to read skeleton file: " + stem + ".json";
    LogData();
    return IsValid();
}

// The lines need a region and a page, and a default skin; what is missing logs none.
void CSkeletonSprite::LogAtlas() const
{
    if (atlas && !atlas->regions.empty())
        LogConsole->Output("First region name: %s, x: %d, y: %d\n", atlas->regions[0]->name.c_str(), atlas->regions[0]->x,
                           atlas->regions[0]->y);
    if (atlas && !atlas->pages.empty())
        LogConsole->Output("First page name: %s, size: %d, %d\n", atlas->pages[0]->name.c_str(), atlas->pages[0]->width,
                           atlas->pages[0]->height);
}

void CSkeletonSprite::LogData() const
{
    if (!data) LogConsole->Output("Error: %s\n", reader->error.c_str());
    else if (data->defaultSkin) LogConsole->Output("Default skin name: %s\n", data->defaultSkin->name.c_str());
}

// The serial is recorded even when the sprite has no data, so the instance still names its sprite.
CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* sprite)
{
    if (!sprite) return;
    sourceSerial = sprite->serial;
    if (sprite->data) SetSkeletonData(sprite->data);
}

// Users go before what they use: the state before its mix table, and the skeleton before the
// created attachments its slots may point to. The setup data belongs to the sprite and is not
// freed.
CSkeletonInstance::~CSkeletonInstance()
{
    AnimationState_Destroy(state);
    if (mixes) AnimationStateData_Destroy(mixes);
    if (bounds) SkeletonBounds_Destroy(bounds);
    if (skeleton) Skeleton_Destroy(skeleton);
    for (size_t i = 0; i < createdAttachments.size(); ++i) {
        Atlas_Destroy(createdAtlases[i]);
        delete createdAttachments[i];
    }
}

// Expects an instance that has no skeleton yet, since the pointers are overwritten without freeing
// what they held. If no skeleton can be made, the state, mixes and bounds stay null.
void CSkeletonInstance::SetSkeletonData(const SkeletonData* skeletonData)
{
    data = skeletonData;
    skeleton = Skeleton_Create(data);
    if (!skeleton) return;
    // Keeps the root's own scales because Update overwrites them with the instance's scale times
    // these. Multiplying the live values instead would compound from pose to pose.
    if (skeleton->root) rootScaleX = skeleton->root->scaleX, rootScaleY = skeleton->root->scaleY;
    mixes = AnimationStateData_Create(data);
    state = AnimationState_Create(mixes);
    state->rendererObject = this;
    state->listener = Listener;
    if (!data->animations.empty()) SetFirstOrNamed(data->animations[0].get(), 0);
    if (data->defaultSkin) Skeleton_SetSkinByName(skeleton, data->defaultSkin->name.c_str());
    // Comes after the skin is chosen, because a slot's setup attachment is looked up through the
    // skin.
    Skeleton_ResetSlots(skeleton);
    bounds = SkeletonBounds_Create();
}

// Starts the animation looping. Track 0 alone follows the image index, so only it restarts the
// frame count and becomes the animation whose duration Update uses.
void CSkeletonInstance::SetFirstOrNamed(const Animation* animation, int32_t track)
{
    AnimationState_SetAnimation(state, track, animation, true);
    if (track != 0) return;
    lastFrame = 0;
    currentAnimation = animation;
}

// The caller owns the result. Without data or a skeleton in the source, the copy is returned with
// just its serial. Of the tracks, only track 0's animation is carried over.
CSkeletonInstance* CSkeletonInstance::CopyFrom(const CSkeletonInstance* other)
{
    auto* copy = new CSkeletonInstance();
    copy->sourceSerial = other->sourceSerial;
    if (!other->data) return copy;
    copy->SetSkeletonData(other->data);
    if (!copy->skeleton) return copy;
    const std::string animation = other->GetTrackAnimationName(0);
    if (!animation.empty()) copy->SetFirstOrNamed(SkeletonData_FindAnimation(copy->data, animation), 0);
    // A null name matters here: it removes the default skin that SetSkeletonData has just set.
    Skeleton_SetSkinByName(copy->skeleton, other->skeleton->skin ? other->skeleton->skin->name.c_str() : nullptr);
    Skeleton_ResetSlots(copy->skeleton);
    for (size_t i = 0; i < other->createdAttachments.size(); ++i) {
        const RegionAttachment* made = other->createdAttachments[i];
        const AtlasPage* page = other->createdAtlases[i]->pages[0].get();
        const AtlasRegion* region = other->createdAtlases[i]->regions[0].get();
        // Rebuilt rather than shared, because each instance deletes its own attachments and
        // atlases. This precedes the slot loop, which finds created attachments by name.
        copy->CreateRegionAttachment(made->name.c_str(), page->name.c_str(), page->rendererObject, page->width, page->height,
                                     static_cast<float>(region->width), static_cast<float>(region->height), region->u, region->v,
                                     region->u2, region->v2, made->x, made->y, made->scaleX, made->scaleY, made->rotation);
    }
    for (size_t i = 0; i < other->skeleton->slots.size(); ++i) {
        const Slot* slot = other->skeleton->slots[i].get();
        if (slot->attachment) copy->SetAttachment(slot->data->name.c_str(), slot->attachment->name.c_str());
    }
    copy->mixes->defaultMix = other->mixes->defaultMix;
    copy->mixes->mixes = other->mixes->mixes;
    copy->drawCollision = other->drawCollision;
    // The fresh copy may already match the values passed below, for instance at frame 0 and
    // position 0, 0; without this Update would then return early.
    copy->forcePose = true;
    const Bone* root = other->skeleton->root;
    copy->Update(other->lastFrame, other->skeleton->x, other->skeleton->y, root ? root->scaleX : 1, root ? root->scaleY : 1,
                 root ? root->rotation : 0, nullptr);
    copy->forcePose = false;
    return copy;
}

// Does the full pose only when the frame, placement or flips differ from the last one, or when
// forcePose is set. A call with an instance always goes on to the event and the transforms.
void CSkeletonInstance::Update(int32_t frame, float x, float y, float xscale, float yscale, float angle, void* instance)
{
    if (!skeleton) return;
    // Keeps this object alive to the end of the call, even if an event handler releases it.
    const SkeletonPoseScope scope;
    Bone_SetYDown(true);
    Bone* root = skeleton->root;
    // Sizes and signs are kept apart: an xscale of -2 on a root scale of 1 gives sx = 2 and flipX
    // true.
    const float sx = std::fabs(xscale * rootScaleX), sy = std::fabs(yscale * rootScaleY);
    // A turn round keeps the scales' sizes: the flips are part of the pose too.
    const bool flipX = xscale * rootScaleX < 0, flipY = yscale * rootScaleY < 0;
    // The form !(a == b) also counts NaN as a change.
    const bool changed = forcePose || frame != lastFrame || !(x == skeleton->x) || !(y == skeleton->y) || !root || !(sx == root->scaleX) ||
                         !(sy == root->scaleY) || !(angle == root->rotation) || flipX != skeleton->flipX || flipY != skeleton->flipY;
    if (changed) {
        const int32_t n = GetTrackFrameCount(0);
        const Animation* animation = currentAnimation;
        if (n > 0 && animation) {
            // With n = 30, going from frame 29 to 30 gives a = 0, m = 29 and delta = -29. As 29 >=
            // n - 1, 30 is added and the step is 1. Going from 10 to 5 stays at -5 and runs
            // backwards. The 64-bit type keeps the differences from overflowing when frames are
            // negative.
            const int32_t a = frame % n, m = lastFrame % n;
            // A wrap from the last frame to the first counts forwards.
            int64_t delta = int64_t{a} - m;
            if (int64_t{m} - a >= n - 1) delta += n;
            // Set just while the state advances, so OnAnimationEvent knows whose event to run.
            m_posing = instance ? instance : m_eventTarget;
            AnimationState_Update(state, static_cast<float>(static_cast<double>(delta) / n * animation->duration));
            AnimationState_Apply(state, skeleton);
            m_posing = nullptr;
        }
        lastFrame = frame;
        skeleton->x = x;
        skeleton->y = y;
        skeleton->flipX = flipX;
        skeleton->flipY = flipY;
        // Follows the animation, so the instance's scale and angle win over any keys on the root
        // bone.
        if (root) root->scaleX = sx, root->scaleY = sy, root->rotation = angle;
        forcePose = false;
    } else if (!instance) {
        // Nothing moved and no event will run, so the transforms and bounds of the last pose are
        // kept.
        return;
    }
    // Track -1 with a null event stands for Animation Update. It runs before the world transforms
    // so that bones moved by the handler show in this pose.
    if (instance) g_event(instance, -1, nullptr);
    Skeleton_ComputeWorldTransforms(skeleton);
    // The polygons are placed by the world transforms, so this has to come after them.
    SkeletonBounds_Update(bounds, skeleton, true);
}

// Without a target the key event is dropped, as happens during the pose made by CopyFrom.
void CSkeletonInstance::OnAnimationEvent(int32_t track, const Event* event)
{
    if (m_posing) g_event(m_posing, track, event);
}

void CSkeletonInstance::SetAnimation(const char* name) { SetAnimationExt(name, 0); }

// A name that is not found leaves the running animation as it is. Null on a track other than 0
// does nothing.
void CSkeletonInstance::SetAnimationExt(const char* name, int32_t track)
{
    if (!data || !state || track < 0) return;
    const Animation* animation = nullptr;
    if (name) animation = SkeletonData_FindAnimation(data, name);
    else if (track == 0 && !data->animations.empty()) animation = data->animations[0].get();
    if (animation) SetFirstOrNamed(animation, track);
}

// The sign is tested before the cast, which would turn a negative track into a huge index. Once
// track 0 is cleared its frame count is 0, so Update goes on posing but no longer advances time.
void CSkeletonInstance::ClearTrack(int32_t track)
{
    if (state && track >= 0 && static_cast<size_t>(track) < state->tracks.size()) AnimationState_ClearTrack(state, track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    if (mixes && from && to) AnimationStateData_SetMixByName(mixes, from, to, duration);
}

std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const
{
    const TrackEntry* entry = state ? AnimationState_GetCurrent(state, track) : nullptr;
    return entry ? entry->animation->name : std::string();
}

// Rounds to the nearest frame: 1.01 seconds at 30 frames per second is 30.3, which gives 30. An
// empty track gives 0, which Update takes as nothing to advance.
int32_t CSkeletonInstance::GetTrackFrameCount(int32_t track) const
{
    const TrackEntry* entry = state ? AnimationState_GetCurrent(state, track) : nullptr;
    return entry ? WholeFrames(g_frameRate() * entry->animation->duration + 0.5) : 0;
}

float CSkeletonInstance::GetTrackFrame(int32_t track) const
{
    const TrackEntry* entry = state ? AnimationState_GetCurrent(state, track) : nullptr;
    const auto rate = static_cast<float>(g_frameRate());
    if (!entry || !(rate > 0)) return 0;
    // The time of a looping entry runs on past the duration. At 2.5 seconds into a 1 second
    // animation at rate 30, 75 wraps to frame 15.
    return WrapFloat(entry->time * rate, entry->animation->duration * rate);
}

// The reverse of GetTrackFrame: frame 45 of a 1 second animation at rate 30 wraps to 15 and sets
// 0.5 seconds. forcePose makes the next Update apply it even if the image index has not moved.
void CSkeletonInstance::SetTrackFrame(int32_t track, float frame)
{
    TrackEntry* entry = state ? AnimationState_GetCurrent(state, track) : nullptr;
    const auto rate = static_cast<float>(g_frameRate());
    if (!entry || !(rate > 0)) return;
    entry->time = WrapFloat(frame, entry->animation->duration * rate) / rate;
    forcePose = true;
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const
{
    const Animation* animation = data && name ? SkeletonData_FindAnimation(data, name) : nullptr;
    if (!animation) {
        LogConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return animation->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name) const
{
    const Animation* animation = data && name ? SkeletonData_FindAnimation(data, name) : nullptr;
    if (!animation) {
        LogConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    // The same rounding as in GetTrackFrameCount; change both together so that the counts agree.
    return WholeFrames(g_frameRate() * animation->duration + 0.5);
}

// Null without a default skin keeps the present skin. The slots are reset either way, which drops
// attachments put there by SetAttachment.
void CSkeletonInstance::SetSkin(const char* name)
{
    if (!skeleton) return;
    if (name) Skeleton_SetSkinByName(skeleton, name);
    else if (data->defaultSkin) Skeleton_SetSkinByName(skeleton, data->defaultSkin->name.c_str());
    Skeleton_ResetSlots(skeleton);
}

std::string CSkeletonInstance::GetSkinName() const
{
    return skeleton && skeleton->skin ? skeleton->skin->name : std::string();
}

// No skeleton, an unknown slot and a slot showing nothing all give the empty string.
std::string CSkeletonInstance::GetSlotAttachmentName(const char* slot) const
{
    const Slot* found = skeleton && slot ? Skeleton_FindSlot(skeleton, slot) : nullptr;
    return found && found->attachment ? found->attachment->name : std::string();
}

void CSkeletonInstance::SetAttachment(const char* slot, const char* name, bool createdOnly)
{
    if (!skeleton || !slot) return;
    const int32_t index = Skeleton_FindSlotIndex(skeleton, slot);
    if (index < 0) return;
    Slot* target = skeleton->slots[static_cast<size_t>(index)].get();
    if (!name) {
        Slot_SetAttachment(target, nullptr);
        return;
    }
    if (!createdOnly) {
        // Searches every skin of the data in order, not just the one being shown, and takes the
        // first match.
        for (const auto& skin : data->skins) {
            if (Attachment* attachment = Skin_FindAttachment(skin.get(), index, name)) {
                Slot_SetAttachment(target, attachment);
                return;
            }
        }
    }
    // Reached when no skin has the name, or directly with createdOnly, which lets a created
    // attachment be chosen although a skin uses its name. Among equal names the earliest created
    // is taken.
    for (RegionAttachment* attachment : createdAttachments) {
        if (attachment->name == name) {
            Slot_SetAttachment(target, attachment);
            return;
        }
    }
}
