/*
 * Runs the tracks of an AnimationState in two steps per frame. AnimationState_Update advances the
 * clocks, promotes queued entries and clears finished ones; AnimationState_Apply then poses the
 * skeleton, delivers events and records in lastTime how far each entry got, which the next update
 * reads. Entries change hands in SetCurrent, which decides what is crossfaded. Listeners may call
 * back in at nearly every step, so entries are only marked disposed and the outermost Busy deletes
 * them.
 */
#include "Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Animation/Skeleton.h"

AnimationStateData* AnimationStateData_Create(const SkeletonData* skeletonData)
{
    auto* data = new AnimationStateData();
    data->skeletonData = skeletonData;
    return data;
}

void AnimationStateData_Destroy(AnimationStateData* data) { delete data; }

// The pair is ordered: a mix from walk to run says nothing about run to walk. Overwriting a match
// keeps one record per pair, which the first-match search in AnimationStateData_GetMix relies on.
void AnimationStateData_SetMix(AnimationStateData* data, const Animation* from, const Animation* to, float duration)
{
    for (AnimationMix& mix : data->mixes) {
        if (mix.from == from && mix.to == to) {
            mix.duration = duration;
            return;
        }
    }
    data->mixes.push_back(AnimationMix{from, to, duration});
}

void AnimationStateData_SetMixByName(AnimationStateData* data, const std::string& from, const std::string& to, float duration)
{
    const Animation* fromAnimation = SkeletonData_FindAnimation(data->skeletonData, from);
    const Animation* toAnimation = SkeletonData_FindAnimation(data->skeletonData, to);
    if (fromAnimation && toAnimation) AnimationStateData_SetMix(data, fromAnimation, toAnimation, duration);
}

float AnimationStateData_GetMix(const AnimationStateData* data, const Animation* from, const Animation* to)
{
    for (const AnimationMix& mix : data->mixes)
        if (mix.from == from && mix.to == to) return mix.duration;
    return data->defaultMix;
}

namespace {

// Keeps entries disposed during a call alive until the outermost call ends.
class Busy {
public:
    explicit Busy(AnimationState* state) : state_(state) { ++state_->depth; }
    ~Busy()
    {
        // Nested calls, such as a listener setting an animation during an apply, only lower the
        // count; the call that brings it to zero frees the list.
        if (--state_->depth > 0) return;
        for (TrackEntry* entry : state_->disposed) delete entry;
        state_->disposed.clear();
    }

private:
    AnimationState* state_;
};

// The entry and the chain of entries mixed out under it.
void Dispose(AnimationState* state, TrackEntry* entry)
{
    // Stopping at an entry already marked keeps it from being listed, and so deleted, twice.
    // Entries queued through next are not followed; DisposeQueued handles those.
    while (entry && !entry->disposed) {
        entry->disposed = true;
        state->disposed.push_back(entry);
        entry = entry->previous;
    }
}

void DisposeQueued(AnimationState* state, TrackEntry* entry)
{
    for (TrackEntry* next = entry->next; next;) {
        TrackEntry* after = next->next;
        Dispose(state, next);
        next = after;
    }
    entry->next = nullptr;
}

// Null both for a track that was never used and for one that was cleared.
TrackEntry* Track(const AnimationState* state, size_t i) { return i < state->tracks.size() ? state->tracks[i] : nullptr; }

// Tells the entry's listener and then the state's; false as soon as the
// track no longer holds the entry.
bool Notify(AnimationState* state, size_t i, TrackEntry* entry, AnimationEventKind kind, const Event* event, int32_t loopCount)
{
    const auto track = static_cast<int32_t>(i);
    if (entry->listener) {
        entry->listener(state, track, kind, event, loopCount);
        // Comparing addresses is enough, because a replaced entry is not deleted while a Busy is
        // held, so a new entry cannot reuse its address.
        if (Track(state, i) != entry) return false;
    }
    if (state->listener) {
        state->listener(state, track, kind, event, loopCount);
        if (Track(state, i) != entry) return false;
    }
    return true;
}

void SetCurrent(AnimationState* state, size_t i, TrackEntry* entry)
{
    TrackEntry* current = Track(state, i);
    if (current) {
        TrackEntry* previous = current->previous;
        // Detached before the listener runs, so that a listener replacing or clearing the track
        // cannot dispose the old chain while this call still holds it. It also lets current be
        // disposed below without taking previous along.
        current->previous = nullptr;
        Notify(state, i, current, ANIMATION_END, nullptr, 0);
        if (Track(state, i) != current) {
            // A listener put an entry of its own on the track; ours replaces that one.
            Dispose(state, previous);
            current = Track(state, i);
            previous = current ? current->previous : nullptr;
            if (current) current->previous = nullptr;
        }
        // An emptied track gives 0, so the new entry starts at full strength.
        entry->mixDuration = current ? AnimationStateData_GetMix(state->data, current->animation, entry->animation) : 0;
        if (current && entry->mixDuration > 0) {
            entry->mixTime = 0;
            // An entry not yet half faded in is dropped; what it was fading out stays underneath.
            if (previous && current->mixTime / current->mixDuration < 0.5f) {
                entry->previous = previous;
                previous = nullptr;
                Dispose(state, current);
            } else {
                entry->previous = current;
            }
        } else {
            Dispose(state, current);
        }
        // Whatever was not carried over goes here, so at most one entry remains underneath the new
        // one; null is ignored.
        Dispose(state, previous);
    }
    if (i >= state->tracks.size()) state->tracks.resize(i + 1, nullptr);
    state->tracks[i] = entry;
    if (entry->listener) {
        // An entry made by AnimationState_SetAnimation has no listener yet at this point, so its
        // start reaches only the state's listener.
        entry->listener(state, static_cast<int32_t>(i), ANIMATION_START, nullptr, 0);
        if (Track(state, i) != entry) return;
    }
    if (state->listener) state->listener(state, static_cast<int32_t>(i), ANIMATION_START, nullptr, 0);
}

int32_t LoopCount(float time, float endTime)
{
    const float loops = std::trunc(time / endTime);
    // Written as a negation so that NaN, from 0 / 0 with an empty animation, also gives 0.
    if (!(loops >= 0)) return 0;
    // Converting a float outside the int range is undefined, so large values and infinity are
    // capped first. For example, time 2.5 with end time 1 gives 2.
    if (loops >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(loops);
}

bool Completed(const TrackEntry* entry, float lastTime, float time)
{
    // The remainder drops when the clock wraps: with end time 1, going from 0.9 to 1.1 compares
    // 0.9 with 0.1.
    if (entry->loop) return std::fmod(lastTime, entry->endTime) > std::fmod(time, entry->endTime);
    // True only for the step that reaches the end: 0.9 to 1 completes with end time 1, but the
    // next step starts at 1 and does not.
    return lastTime < entry->endTime && entry->endTime <= time;
}

void ApplyTrack(AnimationState* state, size_t i, Skeleton* skeleton, EventList& events)
{
    TrackEntry* entry = state->tracks[i];
    events.clear();
    float time = entry->time, lastTime = entry->lastTime;
    // A finished entry that is not looping holds its end pose; a last time
    // held too keeps its keys from firing again as if it had looped.
    if (!entry->loop) {
        if (time > entry->endTime) time = entry->endTime;
        if (lastTime > entry->endTime) lastTime = entry->endTime;
    }
    TrackEntry* previous = entry->previous;
    if (!previous) {
        if (entry->mix == 1) Animation_Apply(entry->animation, skeleton, lastTime, time, entry->loop, &events);
        else Animation_Mix(entry->animation, skeleton, lastTime, time, entry->loop, &events, entry->mix);
    } else {
        // A mix time of 0.1 out of 0.4 with mix 1 gives 0.25.
        float alpha = entry->mixTime / entry->mixDuration * entry->mix;
        float previousTime = previous->time;
        if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
        // The outgoing pose is written outright first, and the new entry is then blended over it.
        // Passing no event list keeps the outgoing entry from firing its keys.
        Animation_Apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr);
        if (alpha >= 1) {
            alpha = 1;
            // The outgoing entry has had its last use in this call, and from the next one the new
            // entry takes the branch without a crossfade.
            Dispose(state, previous);
            entry->previous = nullptr;
        }
        Animation_Mix(entry->animation, skeleton, lastTime, time, entry->loop, &events, alpha);
    }
    for (const Event* event : events)
        if (!Notify(state, i, entry, ANIMATION_EVENT, event, 0)) return;
    if (Completed(entry, lastTime, time) && !Notify(state, i, entry, ANIMATION_COMPLETE, nullptr, LoopCount(time, entry->endTime))) return;
    // The unclamped time is stored, so a queued entry's delay can reach past the end of this one.
    entry->lastTime = entry->time;
}

} // namespace

AnimationState* AnimationState_Create(const AnimationStateData* data)
{
    auto* state = new AnimationState();
    state->data = data;
    state->events.reserve(64);
    return state;
}

void AnimationState_Destroy(AnimationState* state)
{
    if (!state) return;
    {
        // The inner scope makes Busy free the entries while the state still exists; its destructor
        // reads the state's fields.
        Busy busy(state);
        for (TrackEntry* entry : state->tracks) {
            if (!entry) continue;
            DisposeQueued(state, entry);
            Dispose(state, entry);
        }
        state->tracks.clear();
    }
    delete state;
}

TrackEntry* AnimationState_GetCurrent(const AnimationState* state, int32_t trackIndex)
{
    return trackIndex < 0 ? nullptr : Track(state, static_cast<size_t>(trackIndex));
}

void AnimationState_Update(AnimationState* state, float delta)
{
    Busy busy(state);
    delta *= state->timeScale;
    // The size is read again each round because a listener may add tracks.
    for (size_t i = 0; i < state->tracks.size(); ++i) {
        TrackEntry* current = state->tracks[i];
        if (!current) continue;
        current->time += delta * current->timeScale;
        if (TrackEntry* previous = current->previous) {
            const float previousDelta = delta * previous->timeScale;
            previous->time += previousDelta;
            // The crossfade runs on the outgoing entry's time scale, not on the incoming one's.
            current->mixTime += previousDelta;
        }
        if (TrackEntry* next = current->next) {
            // Measured from the last applied time, so the overshoot carries over: at 1.05 with a
            // delay of 1 the next entry starts at 0.05. Negative means it is still waiting.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) {
                // Unlinked first, because an end listener that sets or clears the track disposes
                // everything still queued behind current.
                current->next = nullptr;
                SetCurrent(state, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            AnimationState_ClearTrack(state, static_cast<int32_t>(i));
        }
    }
}

void AnimationState_Apply(AnimationState* state, Skeleton* skeleton)
{
    Busy busy(state);
    // Taken out of the state for the call, so that a listener applying
    // another time cannot change the list being delivered.
    EventList events;
    events.swap(state->events);
    for (size_t i = 0; i < state->tracks.size(); ++i)
        if (state->tracks[i]) ApplyTrack(state, i, skeleton, events);
    // Clearing keeps the storage, so swapping it back lets later calls reuse it.
    events.clear();
    events.swap(state->events);
}

void AnimationState_ClearTrack(AnimationState* state, int32_t trackIndex)
{
    TrackEntry* entry = AnimationState_GetCurrent(state, trackIndex);
    if (!entry) return;
    Busy busy(state);
    const auto i = static_cast<size_t>(trackIndex);
    // A listener that put an entry of its own on the track has replaced this one already.
    if (!Notify(state, i, entry, ANIMATION_END, nullptr, 0)) return;
    // The slot stays in the vector as null, so other tracks keep their numbers. The skeleton keeps
    // the pose last written.
    state->tracks[i] = nullptr;
    DisposeQueued(state, entry);
    Dispose(state, entry);
}

TrackEntry* AnimationState_SetAnimation(AnimationState* state, int32_t trackIndex, const Animation* animation, bool loop)
{
    if (trackIndex < 0 || !animation) return nullptr;
    Busy busy(state);
    const auto i = static_cast<size_t>(trackIndex);
    // Setting an animation cancels the queue at once, while the playing entry is left for
    // SetCurrent to fade out or drop.
    if (TrackEntry* current = Track(state, i)) DisposeQueued(state, current);
    auto* entry = new TrackEntry();
    entry->state = state;
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    SetCurrent(state, i, entry);
    return entry;
}
