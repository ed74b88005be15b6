/*
 * Checks that keyed timelines pose a skeleton and fire events as expected at a given time. Each
 * test builds setup data in memory, makes a skeleton from it, applies one timeline or a whole
 * animation, and reads back the fields that were written. The skeleton keeps its pose between
 * calls, so an expectation can rest on an earlier apply unless the test resets the field first.
 * For events the span from the last time to the current time counts, and what fires is collected
 * in a list. The later tests use times that are out of range, out of order or not numbers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/MeshAttachment.h"
#include "Animation/SkeletonTestSupport.h"

namespace QS_FILE_ID {

using namespace skeleton_test;

namespace {

// Each row is a time followed by the values of that key. SetFrame gets a bare pointer to the
// second element and no length, so a row must hold as many values as the kind takes: {2, 10, 20}
// is a translate key at time 2 with x 10 and y 20. The index picks the bone, slot or constraint to
// drive.
std::unique_ptr<Timeline> Keys(TimelineKind kind, int32_t index, const std::vector<std::vector<float>>& frames)
{
    auto timeline = Timeline_Create(kind, static_cast<int32_t>(frames.size()));
    timeline->index = index;
    for (size_t i = 0; i < frames.size(); ++i) CurveTimeline_SetFrame(timeline.get(), static_cast<int32_t>(i), frames[i][0], &frames[i][1]);
    return timeline;
}

// The data owns the animation; the returned pointer stays good while later animations are added,
// because growing the vector moves the owning pointers and not the animations themselves.
Animation* AddAnimation(SkeletonData& data, const char* name, float duration)
{
    data.animations.push_back(std::unique_ptr<Animation>(Animation_Create(name)));
    data.animations.back()->duration = duration;
    return data.animations.back().get();
}

// Keeps the order of firing, so comparing the result with a list checks order and number as well
// as the times.
std::vector<float> Times(const EventList& events)
{
    std::vector<float> times;
    for (const Event* e : events) times.push_back(e->time);
    return times;
}

} // namespace

TEST(Timelines, BoneKeysInterpolateAsKeyedAgainstTheSetupPose)
{
    SkeletonData data;
    BoneData* boneData = AddBone(data, "bone", nullptr);
    // With a setup scale other than 1, a key that multiplies the setup scale gives another result
    // than one that replaces it: key 2 has to give 1, not 2.
    boneData->scaleX = boneData->scaleY = 0.5f;
    SkeletonPtr skeleton = MakeSkeleton(data);
    Bone* bone = skeleton->bones[0].get();

    struct Case {
        const char* what;
        std::unique_ptr<Timeline> timeline;
        float time;
        // A pointer to member lets each row name the one bone field it is about, so a single loop
        // can check rotation, scale, position and shear.
        float Bone::*field;
        float expected;
    };
    // From 170 to -170 the plain difference is -340, which wraps to 20: half of it gives 180 and a
    // quarter 175. Past the last key the value is that key's own -170 and not the equal angle 190.
    // Before the first key nothing is applied, so the rotation stays at 0.
    Case cases[] = {
        // 170 to -170 turns the short way, through 180.
        {"rotate halfway", Keys(TIMELINE_ROTATE, 0, {{0, 170}, {1, -170}}), 0.5f, &Bone::rotation, 180},
        {"rotate a quarter", Keys(TIMELINE_ROTATE, 0, {{0, 170}, {1, -170}}), 0.25f, &Bone::rotation, 175},
        {"rotate past the end", Keys(TIMELINE_ROTATE, 0, {{0, 170}, {1, -170}}), 3, &Bone::rotation, -170},
        {"rotate before the first key", Keys(TIMELINE_ROTATE, 0, {{1, 50}, {2, 60}}), 0.5f, &Bone::rotation, 0},
        {"scale keys scale the setup scale", Keys(TIMELINE_SCALE, 0, {{0, 2, 2}}), 0, &Bone::scaleX, 1},
        {"translate adds to the setup place", Keys(TIMELINE_TRANSLATE, 0, {{0, 0, 0}, {2, 10, 20}}), 1, &Bone::y, 10},
        {"shear", Keys(TIMELINE_SHEAR, 0, {{0, 4, 0}, {1, 8, 0}}), 0.5f, &Bone::shearX, 6},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one skeleton, so the pose goes back to the setup values before each of
        // them. Without this the row before the first key would find the -170 left by the row
        // above it instead of 0.
        bone->rotation = 0, bone->x = bone->y = 0, bone->scaleX = bone->scaleY = 0.5f, bone->shearX = 0;
        Timeline_Apply(c.timeline.get(), skeleton.get(), -1, c.time, nullptr, 1);
        EXPECT_NEAR(bone->*c.field, c.expected, 1e-4f);
    }
}

TEST(Timelines, CurvesHoldStepBendAndMixByAlpha)
{
    SkeletonData data;
    AddBone(data, "bone", nullptr);
    SkeletonPtr skeleton = MakeSkeleton(data);
    Bone* bone = skeleton->bones[0].get();
    auto stepped = Keys(TIMELINE_TRANSLATE, 0, {{0, 0, 0}, {1, 90, 0}, {2, 100, 0}});
    // Stepping belongs to the key that starts a segment. Key 0 therefore holds x at 0 up to time
    // 1, where key 1 takes over with 90 at once, while the segment from key 1 to key 2 is not
    // touched.
    CurveTimeline_SetStepped(stepped.get(), 0);
    Timeline_Apply(stepped.get(), skeleton.get(), -1, 0.99f, nullptr, 1);
    EXPECT_FLOAT_EQ(bone->x, 0);
    Timeline_Apply(stepped.get(), skeleton.get(), -1, 1, nullptr, 1);
    EXPECT_FLOAT_EQ(bone->x, 90);
    // The second segment is still linear.
    Timeline_Apply(stepped.get(), skeleton.get(), -1, 1.5f, nullptr, 1);
    EXPECT_FLOAT_EQ(bone->x, 95);

    // An ease-in-out curve: slow at the ends, half way at the middle.
    auto eased = Keys(TIMELINE_TRANSLATE, 0, {{0, 0, 0}, {1, 100, 0}});
    // The four numbers are the two control points (0.25, 0) and (0.75, 1) of the curve from key 0
    // to key 1. A straight line would give 0.2 at 0.2, so the bound of 0.15 below shows that the
    // curve really bends.
    CurveTimeline_SetCurve(eased.get(), 0, 0.25f, 0, 0.75f, 1);
    EXPECT_NEAR(CurveTimeline_GetCurvePercent(eased.get(), 0, 0.5f), 0.5f, 0.02f);
    EXPECT_LT(CurveTimeline_GetCurvePercent(eased.get(), 0, 0.2f), 0.15f);
    // A share of the segment beyond 1 is held at 1, so a curve does not run past its end key.
    EXPECT_FLOAT_EQ(CurveTimeline_GetCurvePercent(eased.get(), 0, 1.5f), 1);

    // Alpha moves the field part of the way from where it is.
    bone->x = 0;
    // The bone starts at 0 and the key asks for 40, so an alpha of 0.25 moves it to 10. The x of
    // 95 left by the stepped timeline has to be cleared first, or the blend would start from
    // there.
    auto still = Keys(TIMELINE_TRANSLATE, 0, {{0, 40, 0}});
    Timeline_Apply(still.get(), skeleton.get(), -1, 0, nullptr, 0.25f);
    EXPECT_FLOAT_EQ(bone->x, 10);
}

// The animation lasts 2, so the step from 1.9 to 2.1 wraps to time 0.1. It covers the rest of the
// old lap, with the keys at 1.95, 1.95 and 2.0, and then the start of the new one, with the key at
// 0.05. The key at 0.5 is not reached.
TEST(Timelines, LoopingWrapsTimeAndFiresTheEventsOfBothEndsInKeyOrder)
{
    SkeletonData data;
    AddBone(data, "bone", nullptr);
    EventData* eventData = SkeletonData_AddEvent(&data, "hit");
    Animation* animation = AddAnimation(data, "walk", 2);
    animation->timelines.push_back(Keys(TIMELINE_ROTATE, 0, {{0, 0}, {2, 100}}));
    const float keyTimes[] = {0.05f, 0.5f, 1.95f, 1.95f, 2.0f};
    auto events = Timeline_Create(TIMELINE_EVENT, 5);
    for (int i = 0; i < 5; ++i) {
        Event event = Event_Create(keyTimes[i], eventData);
        // Two keys share the time 1.95, so their times cannot tell them apart. The number of the
        // key in intValue shows that they fire in the order in which they were set.
        event.intValue = i;
        EventTimeline_SetFrame(events.get(), i, event);
    }
    animation->timelines.push_back(std::move(events));
    SkeletonPtr skeleton = MakeSkeleton(data);

    EventList fired;
    Animation_Apply(animation, skeleton.get(), 1.9f, 2.1f, true, &fired);
    EXPECT_EQ(Times(fired), (std::vector<float>{1.95f, 1.95f, 2.0f, 0.05f}));
    // Stops the test here when the count is wrong, since the lines below index into the list.
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[0]->intValue, 2);
    EXPECT_EQ(fired[1]->intValue, 3);
    // The pose is that of time 0.1.
    EXPECT_NEAR(skeleton->bones[0]->rotation, 5, 1e-3f);

    fired.clear();
    // Time 2.5 wraps to 0.5, where the rotation is a quarter of 100. A last time of -1 lies before
    // the wrapped time, so this counts as one span from -1 to 0.5, and the keys at 1.95 and 2.0 do
    // not fire for the lap that was jumped over.
    Animation_Apply(animation, skeleton.get(), -1, 2.5f, true, &fired);
    EXPECT_NEAR(skeleton->bones[0]->rotation, 25, 1e-3f);
    EXPECT_EQ(Times(fired), (std::vector<float>{0.05f, 0.5f}));

    // A key exactly at last time has fired already.
    fired.clear();
    // The span leaves out its start and takes in its end, so steps that follow one another fire a
    // key once. The key at 0.5 belongs to the step that ended there.
    Animation_Apply(animation, skeleton.get(), 0.5f, 1.0f, false, &fired);
    EXPECT_TRUE(fired.empty());
}

TEST(Timelines, SlotKeysSetAttachmentsColoursAndTheDrawOrder)
{
    SkeletonData data;
    BoneData* bone = AddBone(data, "bone", nullptr);
    for (const char* name : {"a", "b", "c"}) SkeletonData_AddSlot(&data, name, bone);
    SlotData_SetAttachmentName(data.slots[0].get(), "box");
    Skin* skin = SkeletonData_AddSkin(&data, "default");
    auto* box = AddAttachment<BoundingBoxAttachment>(skin, 0, "box");
    auto* other = AddAttachment<BoundingBoxAttachment>(skin, 0, "other");
    SkeletonPtr skeleton = MakeSkeleton(data);
    Slot* slot = skeleton->slots[0].get();
    // The timeline below has to change the attachment from something known, so the setup
    // attachment must be in place first.
    ASSERT_EQ(slot->attachment, box);

    // The index is left as created, and slot 0 is expected to change. Attachment keys switch and
    // do not blend: at 0.5 the key from time 0 holds in full, and at 1 the key without a name
    // empties the slot.
    auto attachments = Timeline_Create(TIMELINE_ATTACHMENT, 2);
    AttachmentTimeline_SetFrame(attachments.get(), 0, 0, std::string("other"));
    AttachmentTimeline_SetFrame(attachments.get(), 1, 1, std::nullopt);
    Timeline_Apply(attachments.get(), skeleton.get(), -1, 0.5f, nullptr, 1);
    EXPECT_EQ(slot->attachment, other);
    Timeline_Apply(attachments.get(), skeleton.get(), -1, 1, nullptr, 1);
    EXPECT_EQ(slot->attachment, nullptr);

    // A colour row is time, red, green, blue, alpha, and index 1 means the second slot. Halfway
    // from opaque red to transparent blue gives 0.5 for red, blue and alpha.
    auto color = Keys(TIMELINE_COLOR, 1, {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}});
    Timeline_Apply(color.get(), skeleton.get(), -1, 0.5f, nullptr, 1);
    const Slot* tinted = skeleton->slots[1].get();
    EXPECT_FLOAT_EQ(tinted->r, 0.5f);
    EXPECT_FLOAT_EQ(tinted->b, 0.5f);
    EXPECT_FLOAT_EQ(tinted->a, 0.5f);

    auto order = DrawOrderTimeline_Create(2, 3);
    // Entry i names the slot drawn at place i, so {2, 0, 1} draws slot 2 first, then 0, then 1.
    // Read the other way round, as the place of each slot, it would give 1, 2, 0.
    DrawOrderTimeline_SetFrame(order.get(), 0, 0, {2, 0, 1});
    // An empty list stands for the setup order, so slot 0 is first again from time 1 on.
    DrawOrderTimeline_SetFrame(order.get(), 1, 1, {});
    Timeline_Apply(order.get(), skeleton.get(), -1, 0.5f, nullptr, 1);
    EXPECT_EQ(skeleton->drawOrder, (std::vector<Slot*>{skeleton->slots[2].get(), skeleton->slots[0].get(), skeleton->slots[1].get()}));
    Timeline_Apply(order.get(), skeleton.get(), -1, 1, nullptr, 1);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0].get());

    // An order made for more slots than the skeleton has is not followed.
    auto foreign = DrawOrderTimeline_Create(1, 4);
    // The first entry, 3, would index past the three slots of this skeleton, so the whole key is
    // skipped and the order stays as it was.
    DrawOrderTimeline_SetFrame(foreign.get(), 0, 0, {3, 2, 1, 0});
    Timeline_Apply(foreign.get(), skeleton.get(), -1, 0, nullptr, 1);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0].get());
}

TEST(Timelines, DeformKeysDriveTheMeshAndTheLinkedMeshesInheritingIt)
{
    SkeletonData data;
    BoneData* bone = AddBone(data, "bone", nullptr);
    SkeletonData_AddSlot(&data, "slot", bone);
    Skin* skin = SkeletonData_AddSkin(&data, "default");
    auto* mesh = AddAttachment<MeshAttachment>(skin, 0, "mesh");
    mesh->vertices = {0, 0, 1, 0, 0, 1};
    mesh->worldVerticesLength = 6;
    mesh->regionUVs = {0, 0, 1, 0, 0, 1};
    mesh->triangles = {0, 1, 2};
    auto* linked = AddAttachment<MeshAttachment>(skin, 0, "linked");
    // Having a parent mesh is not enough to follow its deform keys; inheritDeform decides. The two
    // child meshes differ in that flag, which is set for the first and left as created for the
    // second.
    MeshAttachment_SetParentMesh(linked, mesh);
    linked->inheritDeform = true;
    auto* unlinked = AddAttachment<MeshAttachment>(skin, 0, "unlinked");
    MeshAttachment_SetParentMesh(unlinked, mesh);
    SkeletonPtr skeleton = MakeSkeleton(data);
    Slot* slot = skeleton->slots[0].get();

    // The timeline has two keys of six floats, an x and y for each of the three vertices, and is
    // tied to the parent mesh. At 0.5 the values 1 and 3 meet at 2.
    auto deform = DeformTimeline_Create(2, 6, mesh);
    DeformTimeline_SetFrame(deform.get(), 0, 0, {0, 0, 1, 0, 0, 1});
    DeformTimeline_SetFrame(deform.get(), 1, 1, {0, 0, 3, 0, 0, 3});
    for (Attachment* shown : {static_cast<Attachment*>(mesh), static_cast<Attachment*>(linked)}) {
        SCOPED_TRACE(shown->name);
        Slot_SetAttachment(slot, shown);
        Timeline_Apply(deform.get(), skeleton.get(), -1, 0.5f, nullptr, 1);
        EXPECT_EQ(slot->deform, (std::vector<float>{0, 0, 2, 0, 0, 2}));
    }
    // The slot still held the deform of the linked mesh, so an empty result needs two things:
    // changing the attachment drops the old values, and the timeline adds none for this mesh.
    Slot_SetAttachment(slot, unlinked);
    Timeline_Apply(deform.get(), skeleton.get(), -1, 0.5f, nullptr, 1);
    EXPECT_TRUE(slot->deform.empty());
}

TEST(Timelines, ConstraintKeysMixTheirValues)
{
    SkeletonData data;
    BoneData* a = AddBone(data, "a", nullptr);
    BoneData* b = AddBone(data, "b", a, 10);
    IkConstraintData* ikData = SkeletonData_AddIkConstraint(&data, "ik");
    ikData->bones = {a};
    ikData->target = b;
    TransformConstraintData* tcData = SkeletonData_AddTransformConstraint(&data, "tc");
    tcData->bones = {b};
    tcData->target = a;
    SkeletonPtr skeleton = MakeSkeleton(data);

    // An IK row is time, mix, bend direction. The mix is blended, but a direction halfway between
    // -1 and 1 would be 0, which names no side, so it changes only when the next key is reached.
    auto ik = Keys(TIMELINE_IK_CONSTRAINT, 0, {{0, 0, -1}, {1, 1, 1}});
    Timeline_Apply(ik.get(), skeleton.get(), -1, 0.5f, nullptr, 1);
    EXPECT_FLOAT_EQ(skeleton->ikConstraints[0]->mix, 0.5f);
    // The bend direction is the previous key's, not interpolated.
    EXPECT_EQ(skeleton->ikConstraints[0]->bendDirection, -1);
    Timeline_Apply(ik.get(), skeleton.get(), -1, 1, nullptr, 1);
    EXPECT_EQ(skeleton->ikConstraints[0]->bendDirection, 1);

    // A transform row is time and then four mixes, beginning with rotate and ending with shear.
    // Checking the first and the last shows whether the values are shifted.
    auto transform = Keys(TIMELINE_TRANSFORM_CONSTRAINT, 0, {{0, 0.2f, 0.4f, 0.6f, 0.8f}});
    Timeline_Apply(transform.get(), skeleton.get(), -1, 0, nullptr, 1);
    const TransformConstraint* tc = skeleton->transformConstraints[0].get();
    EXPECT_FLOAT_EQ(tc->rotateMix, 0.2f);
    EXPECT_FLOAT_EQ(tc->shearMix, 0.8f);

    // A constraint index the skeleton lacks changes nothing.
    auto stray = Keys(TIMELINE_PATH_MIX, 3, {{0, 1, 1}});
    Timeline_Apply(stray.get(), skeleton.get(), -1, 0, nullptr, 1);
    EXPECT_TRUE(skeleton->pathConstraints.empty());
}

// Keys and times from a damaged file: every shape stays inside the frames
// (the sanitizer build sees a read past them) and fires what it should.
TEST(Timelines, EventKeysAtAnyTimeFireInsideTheirFrames)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* shape;
        std::vector<float> keys;
        float lastTime, time;
        bool loop;
        std::vector<float> fired;
    };
    // The duration is 2, so a looping step from 1.9 to 2.1 first covers all keys after 1.9, even
    // one at 7, and then those up to 0.1, including keys below 0. A key that is not a number never
    // fires. In the last row 1.5 stands first and lies past the time 1.2, and nothing is to fire
    // although 0.2 and 1.0 lie inside the span.
    const Case cases[] = {
        {"only key before 0, looping", {-5.5f}, 1.9f, 2.1f, true, {-5.5f}},
        {"only key before 0, not looping", {-5.5f}, 0.5f, 1.0f, false, {}},
        {"keys before 0 and after", {-5.5f, -1.0f, 0.5f}, 1.9f, 2.6f, true, {-5.5f, -1.0f, 0.5f}},
        {"all keys at one time", {1.0f, 1.0f, 1.0f}, 0.5f, 1.0f, false, {1.0f, 1.0f, 1.0f}},
        {"keys beyond the duration fire before the loop's start", {0.5f, 7.0f}, 1.9f, 2.1f, true, {7.0f}},
        {"single key past last time and time", {7.0f}, 1.0f, 1.5f, false, {}},
        {"not-a-number key", {nan}, 1.9f, 2.1f, true, {}},
        {"not-a-number last key", {0.25f, nan}, 0.1f, 0.3f, false, {0.25f}},
        {"not-a-number time", {0.25f, 0.5f}, 0.1f, nan, false, {}},
        {"not-a-number last time", {0.25f, 0.5f}, nan, 0.3f, false, {0.25f}},
        {"keys out of order", {1.5f, 0.2f, 1.0f}, 0.1f, 1.2f, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        SkeletonData data;
        AddBone(data, "bone", nullptr);
        EventData* eventData = SkeletonData_AddEvent(&data, "hit");
        Animation* animation = AddAnimation(data, "a", 2);
        // The timeline has exactly as many frames as there are keys, so a search that goes one
        // frame too far leaves its storage.
        auto events = Timeline_Create(TIMELINE_EVENT, static_cast<int32_t>(c.keys.size()));
        for (size_t i = 0; i < c.keys.size(); ++i)
            EventTimeline_SetFrame(events.get(), static_cast<int32_t>(i), Event_Create(c.keys[i], eventData));
        animation->timelines.push_back(std::move(events));
        SkeletonPtr skeleton = MakeSkeleton(data);
        EventList fired;
        Animation_Apply(animation, skeleton.get(), c.lastTime, c.time, c.loop, &fired);
        const std::vector<float> times = Times(fired);
        // The sizes must agree before the loop reads both lists by the same index.
        ASSERT_EQ(times.size(), c.fired.size());
        for (size_t i = 0; i < times.size(); ++i) EXPECT_FLOAT_EQ(times[i], c.fired[i]);
    }
}

// A time that is not a number poses nothing rather than reading past a
// single key of any kind.
TEST(Timelines, NotANumberTimeLeavesEverySingleKeyTimelineUnapplied)
{
    SkeletonData data;
    AddBone(data, "bone", nullptr);
    // The duration is 0, and both calls below pass false for looping, so the time is not wrapped
    // into it.
    Animation* animation = AddAnimation(data, "a", 0);
    animation->timelines.push_back(Keys(TIMELINE_ROTATE, 0, {{0, 45}}));
    animation->timelines.push_back(Keys(TIMELINE_TRANSLATE, 0, {{0, 3, 4}}));
    SkeletonPtr skeleton = MakeSkeleton(data);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Animation_Apply(animation, skeleton.get(), 0, nan, false, nullptr);
    EXPECT_EQ(skeleton->bones[0]->rotation, 0);
    EXPECT_EQ(skeleton->bones[0]->x, 0);
    // The same timelines do pose the bone at an ordinary time, which shows that the zeros above
    // come from the time and not from an animation that does nothing.
    Animation_Apply(animation, skeleton.get(), 0, 1, false, nullptr);
    EXPECT_EQ(skeleton->bones[0]->rotation, 45);
    EXPECT_EQ(skeleton->bones[0]->x, 3);
}

}  // namespace QS_FILE_ID
