/*
 * Tests the track playback of AnimationState: mixing, completion, looping, event delivery, time
 * scale and queued entries. A fixture builds a one-bone skeleton whose animations each hold a
 * fixed rotation, so the bone's rotation after a step shows which animation is applied and with
 * what weight. A listener reaches its recorder through the state's rendererObject and writes each
 * notification as a line of text. Tests add animations, start the fixture, then step time and
 * compare rotations and the lines heard since the last look.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Animation/AnimationState.h"
#include "Animation/SkeletonTestSupport.h"

namespace QS_FILE_ID {

using namespace skeleton_test;

namespace {

// Keeps what listeners hear, as "track kind detail" lines.
struct Recorder {
    std::vector<std::string> heard;
    // When set, the listener puts this animation on track 0 at the first key event.
    const Animation* replaceWith = nullptr;
};

// Builds lines such as "0 complete 1" or "0 event 3": the loop count follows a completion, and the
// event's integer value follows a key.
void Record(AnimationState* state, int32_t track, AnimationEventKind kind, const Event* event, int32_t loopCount)
{
    auto* recorder = static_cast<Recorder*>(state->rendererObject);
    static const char* const kNames[] = {"start", "end", "complete", "event"};
    std::string line = std::to_string(track) + " " + kNames[kind];
    if (kind == ANIMATION_COMPLETE) line += " " + std::to_string(loopCount);
    if (event) line += " " + std::to_string(event->intValue);
    recorder->heard.push_back(line);
    if (event && recorder->replaceWith) {
        const Animation* next = recorder->replaceWith;
        // Cleared before the call, so the replacement is made once, and further notifications do
        // not repeat it.
        recorder->replaceWith = nullptr;
        AnimationState_SetAnimation(state, track, next, true);
    }
}

// A skeleton with one bone and animations that hold the bone at a rotation
// for their duration, with event keys at the given times.
struct Fixture {
    // The skeleton, mixes and state are all built from data, so it is declared first: members are
    // destroyed in reverse order and data outlives them.
    SkeletonData data;
    SkeletonPtr skeleton;
    std::unique_ptr<AnimationStateData, void (*)(AnimationStateData*)> mixes{nullptr, AnimationStateData_Destroy};
    std::unique_ptr<AnimationState, void (*)(AnimationState*)> state{nullptr, AnimationState_Destroy};
    Recorder recorder;

    Fixture() { AddBone(data, "bone", nullptr); }

    // The single rotation key at time 0 holds for the whole duration. Each event key carries its
    // position in eventTimes as its integer value, so the lines heard tell which key fired. The
    // animation belongs to data; the returned pointer stays valid as more are added, because the
    // list holds owning pointers.
    Animation* Add(const char* name, float duration, float rotation, const std::vector<float>& eventTimes = {})
    {
        data.animations.push_back(std::unique_ptr<Animation>(Animation_Create(name)));
        Animation* animation = data.animations.back().get();
        animation->duration = duration;
        auto rotate = Timeline_Create(TIMELINE_ROTATE, 1);
        CurveTimeline_SetFrame(rotate.get(), 0, 0, &rotation);
        animation->timelines.push_back(std::move(rotate));
        if (!eventTimes.empty()) {
            // All animations of a fixture share one event definition, created on first need.
            if (data.events.empty()) SkeletonData_AddEvent(&data, "key");
            auto events = Timeline_Create(TIMELINE_EVENT, static_cast<int32_t>(eventTimes.size()));
            for (size_t i = 0; i < eventTimes.size(); ++i) {
                Event event = Event_Create(eventTimes[i], data.events[0].get());
                event.intValue = static_cast<int32_t>(i);
                EventTimeline_SetFrame(events.get(), static_cast<int32_t>(i), event);
            }
            animation->timelines.push_back(std::move(events));
        }
        return animation;
    }

    void Start(float defaultMix = 0)
    {
        skeleton = MakeSkeleton(data);
        mixes.reset(AnimationStateData_Create(&data));
        mixes->defaultMix = defaultMix;
        state.reset(AnimationState_Create(mixes.get()));
        state->listener = Record;
        state->rendererObject = &recorder;
    }

    float Step(float delta)
    {
        AnimationState_Update(state.get(), delta);
        // Cleared between update and apply, so the returned rotation comes from this step alone;
        // with no animation left on a track it reads 0.
        skeleton->bones[0]->rotation = 0;
        AnimationState_Apply(state.get(), skeleton.get());
        return skeleton->bones[0]->rotation;
    }

    // Hands over the lines and leaves the recorder empty, so each call returns what was heard
    // since the one before. Calling it for no result discards the setup notifications.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        heard.swap(recorder.heard);
        return heard;
    }
};

} // namespace

TEST(AnimationState, ANewAnimationFadesInOverTheMixWhileTheOldPlaysUnderneath)
{
    Fixture f;
    Animation* a = f.Add("a", 10, 40);
    Animation* b = f.Add("b", 10, 80);
    f.Start();
    AnimationStateData_SetMix(f.mixes.get(), a, b, 0.2f);
    // A mix time holds for one direction: a to b is 0.2, while b to a still has the default of 0.
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(f.mixes.get(), b, a), 0);
    AnimationState_SetAnimation(f.state.get(), 0, a, true);
    EXPECT_FLOAT_EQ(f.Step(0.5f), 40);
    TrackEntry* entry = AnimationState_SetAnimation(f.state.get(), 0, b, true);
    // The old entry's end is reported at the replacement, although it stays as previous and goes
    // on contributing to the pose.
    EXPECT_EQ(f.Heard(), (std::vector<std::string>{"0 start", "0 end", "0 start"}));
    ASSERT_NE(entry->previous, nullptr);
    EXPECT_EQ(entry->previous->animation, a);
    // After 0.05 of a 0.2 mix the weight is 0.25, so the rotation is 40 + 0.25 * (80 - 40) = 50;
    // the next step reaches half and 60.
    EXPECT_NEAR(f.Step(0.05f), 50, 1e-3f);
    EXPECT_NEAR(f.Step(0.05f), 60, 1e-3f);
    EXPECT_NEAR(f.Step(0.15f), 80, 1e-3f);
    // The mix has run for 0.25 by now, past its 0.2, so the old entry is dropped.
    EXPECT_EQ(entry->previous, nullptr);
    EXPECT_FLOAT_EQ(f.Step(0.1f), 80);
}

TEST(AnimationState, AReplacementUnderHalfMixedInDropsTheEntryItReplaces)
{
    struct Case {
        float mixedFor;
        const char* expectedPrevious;
    };
    // The default mix is 0.2, so these are weights of 0.25, 0.5 and 0.75 for b. Under half, c
    // fades from a; from exactly half on, it fades from b.
    for (const Case& c : {Case{0.05f, "a"}, Case{0.1f, "b"}, Case{0.15f, "b"}}) {
        SCOPED_TRACE(c.mixedFor);
        Fixture f;
        Animation* a = f.Add("a", 10, 10);
        Animation* b = f.Add("b", 10, 20);
        Animation* c3 = f.Add("c", 10, 30);
        f.Start(0.2f);
        AnimationState_SetAnimation(f.state.get(), 0, a, true);
        f.Step(0.1f);
        AnimationState_SetAnimation(f.state.get(), 0, b, true);
        f.Step(c.mixedFor);
        TrackEntry* entry = AnimationState_SetAnimation(f.state.get(), 0, c3, true);
        ASSERT_NE(entry->previous, nullptr);
        EXPECT_EQ(entry->previous->animation->name, c.expectedPrevious);
        // Fades do not stack: the new entry keeps one predecessor at most.
        EXPECT_EQ(entry->previous->previous, nullptr);
        f.Step(0.3f);
        EXPECT_EQ(entry->previous, nullptr);
    }
}

TEST(AnimationState, ANonLoopingEntryCompletesOnceHoldsItsEndAndIsCleared)
{
    Fixture f;
    Animation* a = f.Add("a", 1, 30, {0.9f});
    f.Start();
    AnimationState_SetAnimation(f.state.get(), 0, a, false);
    f.Heard();
    f.Step(0.6f);
    EXPECT_TRUE(f.Heard().empty());
    // Time goes from 0.6 to 1.2, passing both the key at 0.9 and the end at 1, and the event is
    // heard before the completion.
    f.Step(0.6f);
    EXPECT_EQ(f.Heard(), (std::vector<std::string>{"0 event 0", "0 complete 1"}));
    // Applied again without an update: the end pose holds, nothing fires again.
    f.skeleton->bones[0]->rotation = 0;
    AnimationState_Apply(f.state.get(), f.skeleton.get());
    EXPECT_FLOAT_EQ(f.skeleton->bones[0]->rotation, 30);
    EXPECT_TRUE(f.Heard().empty());
    f.Step(0.1f);
    // The end comes with the update after the completion, so the final pose is still applied in
    // the step that completes.
    EXPECT_EQ(f.Heard(), (std::vector<std::string>{"0 end"}));
    EXPECT_EQ(AnimationState_GetCurrent(f.state.get(), 0), nullptr);
    EXPECT_FLOAT_EQ(f.Step(0.1f), 0);
}

TEST(AnimationState, ALoopingEntryCompletesAtEveryWrapWithItsLoopCount)
{
    Fixture f;
    Animation* a = f.Add("a", 1, 30, {0.5f});
    f.Start();
    AnimationState_SetAnimation(f.state.get(), 0, a, true);
    f.Heard();
    std::vector<std::string> heard;
    for (int i = 0; i < 5; ++i) {
        f.Step(0.75f);
        for (const std::string& line : f.Heard()) heard.push_back(line);
    }
    // Times 0.75, 1.5, 2.25, 3.0, 3.75; the key at 0.5 fires once a loop.
    EXPECT_EQ(heard, (std::vector<std::string>{"0 event 0", "0 event 0", "0 complete 1", "0 complete 2", "0 event 0", "0 complete 3",
                                               "0 event 0"}));
}

TEST(AnimationState, EveryEventOfOneApplyIsDeliveredUnlessTheListenerReplacesTheTrack)
{
    std::vector<float> times;
    for (int i = 1; i <= 100; ++i) times.push_back(static_cast<float>(i) / 100.0f);
    Fixture f;
    Animation* many = f.Add("many", 1, 0, times);
    Animation* other = f.Add("other", 1, 0);
    f.Start();
    AnimationState_SetAnimation(f.state.get(), 1, many, false);
    f.Heard();
    f.Step(1.0f);
    std::vector<std::string> heard = f.Heard();
    // One hundred events and one completion. The last key lies exactly at the end, 1.0, and is
    // still delivered.
    ASSERT_EQ(heard.size(), 101u);
    EXPECT_EQ(heard[0], "1 event 0");
    EXPECT_EQ(heard[99], "1 event 99");
    EXPECT_EQ(heard[100], "1 complete 1");

    AnimationState_SetAnimation(f.state.get(), 0, many, false);
    f.Heard();
    f.recorder.replaceWith = other;
    f.Step(0.5f);
    // The first key replaced track 0; its other keys are not delivered.
    const std::vector<std::string> replaced = f.Heard();
    // Lines are counted instead of comparing the whole list, because track 1 is stepped too and
    // may add its own.
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), "0 event 0"), 1);
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), "0 event 1"), 0);
    EXPECT_EQ(AnimationState_GetCurrent(f.state.get(), 0)->animation, other);
}

TEST(AnimationState, TimeScalesQueuedEntriesAndClearedTracks)
{
    Fixture f;
    Animation* a = f.Add("a", 1, 10);
    Animation* b = f.Add("b", 1, 20);
    f.Start();
    TrackEntry* entry = AnimationState_SetAnimation(f.state.get(), 2, a, true);
    // A time scale of 0 freezes the state: even a step of 5 leaves the entry's time at 0.
    f.state->timeScale = 0;
    f.Step(5);
    EXPECT_FLOAT_EQ(entry->time, 0);
    f.state->timeScale = 1;

    // An entry queued behind the current one takes over once its delay has passed.
    auto* queued = new TrackEntry();
    queued->state = f.state.get();
    queued->animation = b;
    queued->loop = true;
    queued->endTime = 1;
    queued->delay = 0.5f;
    entry->next = queued;
    // This step carries the current entry past the delay of 0.5 but still applies a; the handover
    // comes with the next update.
    EXPECT_FLOAT_EQ(f.Step(0.6f), 10);
    EXPECT_EQ(AnimationState_GetCurrent(f.state.get(), 2), entry);
    EXPECT_FLOAT_EQ(f.Step(0.1f), 20);
    EXPECT_EQ(AnimationState_GetCurrent(f.state.get(), 2), queued);

    f.Heard();
    AnimationState_ClearTrack(f.state.get(), 2);
    AnimationState_ClearTrack(f.state.get(), 7);
    AnimationState_ClearTrack(f.state.get(), -1);
    // Only track 2 held an entry. Clearing track 7, which was never used, or a negative track
    // reports nothing.
    EXPECT_EQ(f.Heard(), (std::vector<std::string>{"2 end"}));
    // A negative track or a null animation is refused with a null entry.
    EXPECT_EQ(AnimationState_SetAnimation(f.state.get(), -1, a, true), nullptr);
    EXPECT_EQ(AnimationState_SetAnimation(f.state.get(), 0, nullptr, true), nullptr);
}

}  // namespace QS_FILE_ID
