#pragma once
// Animations played on numbered tracks of one skeleton. An entry that
// replaces another keeps the old one playing underneath and crossfades it
// out over the mix duration of the pair; applying writes the tracks into the
// skeleton, lower tracks first, and tells listeners of starts, ends,
// completions and keyed events.
#include <cstdint>
#include <vector>

#include "Animation/Animation.h"

struct AnimationMix {
    const Animation* from;
    const Animation* to;
    float duration;
};

struct AnimationStateData {
    const SkeletonData* skeletonData = nullptr;
    float defaultMix = 0;
    std::vector<AnimationMix> mixes;
};

enum AnimationEventKind : int32_t {
    ANIMATION_START = 0,
    ANIMATION_END = 1,
    ANIMATION_COMPLETE = 2,
    ANIMATION_EVENT = 3,
};

struct AnimationState;
// event is set for ANIMATION_EVENT, loopCount for ANIMATION_COMPLETE.
using AnimationStateListener = void (*)(AnimationState* state, int32_t trackIndex, AnimationEventKind kind, const Event* event,
                                        int32_t loopCount);

struct TrackEntry {
    AnimationState* state = nullptr;
    // Queued to follow this one after its delay.
    TrackEntry* next = nullptr;
    // The entry being mixed out underneath.
    TrackEntry* previous = nullptr;
    const Animation* animation = nullptr;
    bool loop = false;
    float delay = 0, time = 0, lastTime = -1, endTime = 0, timeScale = 1;
    AnimationStateListener listener = nullptr;
    float mixTime = 0, mixDuration = 0, mix = 1;
    void* rendererObject = nullptr;
    bool disposed = false;
};

struct AnimationState {
    const AnimationStateData* data = nullptr;
    float timeScale = 1;
    AnimationStateListener listener = nullptr;
    std::vector<TrackEntry*> tracks;
    void* rendererObject = nullptr;
    // Events fired by the track being applied; it grows, so none is lost.
    EventList events;
    // Entries are freed only once the outermost call into the state
    // returns, so that a listener replacing entries never leaves the caller
    // holding a freed one.
    int32_t depth = 0;
    std::vector<TrackEntry*> disposed;
};

AnimationStateData* AnimationStateData_Create(const SkeletonData* skeletonData);
void AnimationStateData_Destroy(AnimationStateData* data);
void AnimationStateData_SetMix(AnimationStateData* data, const Animation* from, const Animation* to, float duration);
// Nothing when either animation is missing from the skeleton data.
void AnimationStateData_SetMixByName(AnimationStateData* data, const std::string& from, const std::string& to, float duration);
float AnimationStateData_GetMix(const AnimationStateData* data, const Animation* from, const Animation* to);

AnimationState* AnimationState_Create(const AnimationStateData* data);
void AnimationState_Destroy(AnimationState* state);
void AnimationState_Update(AnimationState* state, float delta);
void AnimationState_Apply(AnimationState* state, Skeleton* skeleton);
void AnimationState_ClearTrack(AnimationState* state, int32_t trackIndex);
// The new current entry of the track; null for a negative track or no animation.
TrackEntry* AnimationState_SetAnimation(AnimationState* state, int32_t trackIndex, const Animation* animation, bool loop);
// The track's current entry, or null.
TrackEntry* AnimationState_GetCurrent(const AnimationState* state, int32_t trackIndex);
