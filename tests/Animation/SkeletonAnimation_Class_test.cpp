/*
 * Drives one skeleton instance through frames, skins, attachments, events and copies, and checks
 * the state left behind. The fixture loads a small skeleton into a sprite, and each test builds
 * instances on it, calls Update with a frame, place, scales and angle, then reads the skeleton or
 * track directly. Events reach a global list through a hook that the fixture installs before a
 * test and puts back afterwards. The last test stands outside the fixture, because its sprite has
 * to fail to load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Animation/AnimationState.h"
#include "Animation/Atlas.h"
#include "Animation/Attachment.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "support/TestSkeletons.h"

namespace QS_FILE_ID {

namespace {

// A root and an arm; "walk" turns the arm 3 degrees a frame at 30 frames a
// second for 30 frames with a key event half way; "short" lasts 10 frames.
const char kJson[] = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root"}],
    "slots":[{"name":"body","bone":"root","attachment":"body"}],
    "skins":{"default":{"body":{"body":{},"other":{"path":"body"}}},"blue":{"body":{"body":{"name":"blue body","path":"body"}}}},
    "events":{"step":{"int":3,"string":"left"}},
    "animations":{"walk":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}},"events":[{"time":0.5,"name":"step"}]},
                  "short":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":0.33333334,"angle":100}]}}}}})";

// One call of the hook. A track of -1 marks the update event; a key event carries the number of
// the track that ran it.
struct Heard {
    void* instance;
    int32_t track;
    int32_t intValue;
};
std::vector<Heard> g_heard;
// An update event may come without event data, which is recorded as -1 so that it can't be
// mistaken for the 3 that "step" carries.
void RecordEvent(void* instance, int32_t track, const Event* event) { g_heard.push_back({instance, track, event ? event->intValue : -1}); }

// The sprite is a fixture member and the instances are locals of the test bodies, so the sprite
// outlives the instances that point to it.
class SkeletonInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The block is gone when SetUp returns, while the test bodies go on using the sprite.
        const std::vector<uint8_t> block = TestSkeleton_Block(kJson, kTestSkeletonAtlas);
        ASSERT_TRUE(sprite.CreateFromData(block.data()));
        oldHook = SkeletonInstance_SetEventHook(RecordEvent);
        g_heard.clear();
    }
    void TearDown() override
    {
        SkeletonInstance_SetEventHook(oldHook);
        // Update switches the process-wide y direction to downwards, so it is put back here;
        // otherwise later tests in the same program would pose upside down.
        Bone_SetYDown(false);
    }
    // Track 0 must have an animation, since the current entry is read without a null check.
    float TrackTime(const CSkeletonInstance& instance) { return AnimationState_GetCurrent(instance.state, 0)->time; }

    CSkeletonSprite sprite;
    SkeletonEventHook oldHook = nullptr;
};

} // namespace

TEST_F(SkeletonInstanceTest, ThePoseFollowsTheImageIndexAcrossWraps)
{
    CSkeletonInstance instance(&sprite);
    ASSERT_TRUE(instance.skeleton);
    // No animation has been set yet: a new instance already plays "walk", the first one in the
    // data.
    EXPECT_EQ(instance.GetTrackAnimationName(0), "walk");
    EXPECT_EQ(instance.GetTrackFrameCount(0), 30);
    // Two steps are needed because time moves by the difference between image indices. Frame 29
    // gives 29/30 of a second, and at 3 degrees a frame the arm stands at 87.
    for (int32_t frame : {28, 29}) instance.Update(frame, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(TrackTime(instance), 29.0f / 30, 1e-5f);
    EXPECT_NEAR(instance.skeleton->bones[1]->rotation, 87, 1e-2f);
    // 29 to 0 on a 30-frame animation is one frame forwards.
    instance.Update(0, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(TrackTime(instance), 1, 1e-5f);

    // A change of animation also changes the length that indices wrap on, from 30 to 10, so the
    // same kind of step is judged differently below.
    instance.SetAnimation("short");
    ASSERT_EQ(instance.GetTrackFrameCount(0), 10);
    instance.Update(8, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(TrackTime(instance), 8.0f / 30, 1e-5f);
    // 8 to 0 on a 10-frame animation is eight frames back; 5 to 2 three back.
    instance.Update(0, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(TrackTime(instance), 0, 1e-5f);
    instance.Update(5, 0, 0, 1, 1, 0, nullptr);
    instance.Update(2, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(TrackTime(instance), 2.0f / 30, 1e-5f);
    EXPECT_NEAR(instance.GetTrackFrame(0), 2, 1e-3f);
    // Frame 12 on a 10-frame animation reads back as 12 - 10 = 2. The instance must also be marked
    // for posing, as the image index alone would not show that the track was moved.
    instance.SetTrackFrame(0, 12);
    EXPECT_NEAR(instance.GetTrackFrame(0), 2, 1e-3f);
    EXPECT_TRUE(instance.forcePose);
}

TEST_F(SkeletonInstanceTest, PlaceScaleAndAngleMoveTheRootAndNegativeScalesFlip)
{
    CSkeletonInstance instance(&sprite);
    // The sign of a scale becomes a flip and its size goes to the root: -2 gives flipX with scaleX
    // 2, and 0.5 leaves flipY off.
    instance.Update(0, 10, 20, -2, 0.5f, 30, nullptr);
    // This pointer is read again after later updates, which relies on Update posing the same
    // skeleton in place.
    const Bone* root = instance.skeleton->root;
    EXPECT_TRUE(instance.skeleton->flipX);
    EXPECT_FALSE(instance.skeleton->flipY);
    EXPECT_FLOAT_EQ(root->scaleX, 2);
    EXPECT_FLOAT_EQ(root->scaleY, 0.5f);
    EXPECT_FLOAT_EQ(root->rotation, 30);
    // Mirrored in x: the root's x axis points the other way.
    EXPECT_NEAR(root->a, -2 * std::cos(30 * 3.14159265f / 180), 1e-5f);
    // The place goes to the skeleton itself, not to the root bone.
    EXPECT_FLOAT_EQ(instance.skeleton->x, 10);
    // The engine poses with y growing downwards.
    EXPECT_TRUE(Bone_IsYDown());
    // Turned round with nothing else changed, in x and then in y: a new pose.
    instance.Update(0, 10, 20, 2, 0.5f, 30, nullptr);
    EXPECT_FALSE(instance.skeleton->flipX);
    EXPECT_NEAR(root->a, 2 * std::cos(30 * 3.14159265f / 180), 1e-5f);
    instance.Update(0, 10, 20, 2, -0.5f, 30, nullptr);
    EXPECT_TRUE(instance.skeleton->flipY);
}

TEST_F(SkeletonInstanceTest, PosingAnInstanceRunsItsUpdateAndKeyEvents)
{
    CSkeletonInstance instance(&sprite);
    int owner = 0;
    // Only the address of owner matters: it is handed through to the hook untouched, so it can be
    // compared there.
    instance.Update(10, 0, 0, 1, 1, 0, &owner);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].instance, &owner);
    EXPECT_EQ(g_heard[0].track, -1);
    // The same pose again still runs the update event; without an instance nothing runs.
    instance.Update(10, 0, 0, 1, 1, 0, &owner);
    instance.Update(12, 0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(g_heard.size(), 2u);
    g_heard.clear();
    // The "step" key lies at 0.5 seconds, frame 15, so going from 12 to 16 passes it. The key
    // event must be heard before the update event.
    instance.Update(16, 0, 0, 1, 1, 0, &owner);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].track, 0);
    EXPECT_EQ(g_heard[0].intValue, 3);
    EXPECT_EQ(g_heard[1].track, -1);
}

TEST_F(SkeletonInstanceTest, NamesSkinsAttachmentsAndCopies)
{
    CSkeletonInstance instance(&sprite);
    struct Case {
        const char* name;
        float duration;
        int32_t frames;
    };
    // Frames are the duration times 30, so 0.33333334 seconds gives 10. An unknown name gives zero
    // for both instead of failing.
    for (const Case& c : {Case{"walk", 1, 30}, Case{"short", 0.33333334f, 10}, Case{"missing", 0, 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(instance.GetAnimationDuration(c.name), c.duration);
        EXPECT_EQ(instance.GetAnimationFrames(c.name), c.frames);
    }
    EXPECT_EQ(instance.GetTrackAnimationName(1), "");
    EXPECT_EQ(instance.GetTrackAnimationName(-1), "");
    // A null name leaves the track empty, and clearing track 9, which was never used, does no
    // harm.
    instance.SetAnimationExt(nullptr, 1);
    EXPECT_EQ(instance.GetTrackAnimationName(1), "");
    instance.SetAnimationExt("short", 1);
    EXPECT_EQ(instance.GetTrackAnimationName(1), "short");
    instance.ClearTrack(1);
    instance.ClearTrack(9);
    EXPECT_EQ(instance.GetTrackAnimationName(1), "");

    EXPECT_EQ(instance.GetSkinName(), "default");
    EXPECT_EQ(instance.GetSlotAttachmentName("body"), "body");
    // The slot keeps its key "body" but now takes that key's attachment from the new skin. The
    // name reported is the attachment's own, "blue body", not the key.
    instance.SetSkin("blue");
    EXPECT_EQ(instance.GetSkinName(), "blue");
    EXPECT_EQ(instance.GetSlotAttachmentName("body"), "blue body");
    // The blue skin has no "other", so it is found in the default skin. A name found nowhere
    // leaves the slot as it was, whereas null empties it, as the end of this test shows.
    instance.SetAttachment("body", "other");
    EXPECT_EQ(instance.GetSlotAttachmentName("body"), "other");
    instance.SetAttachment("body", "nothing");
    EXPECT_EQ(instance.GetSlotAttachmentName("body"), "other");
    instance.SetAttachment("nope", nullptr);
    instance.SetMix("walk", "short", 0.25f);

    instance.Update(7, 3, 4, 1, 1, 0, nullptr);
    // The caller owns the copy. It must carry over the track, skin, attachment, last frame, place
    // and mixes, or it would jump on its next update.
    std::unique_ptr<CSkeletonInstance> copy(CSkeletonInstance::CopyFrom(&instance));
    EXPECT_EQ(copy->GetTrackAnimationName(0), "walk");
    EXPECT_EQ(copy->GetSkinName(), "blue");
    EXPECT_EQ(copy->GetSlotAttachmentName("body"), "other");
    EXPECT_EQ(copy->lastFrame, 7);
    EXPECT_FLOAT_EQ(copy->skeleton->x, 3);
    ASSERT_EQ(copy->mixes->mixes.size(), 1u);
    EXPECT_FLOAT_EQ(copy->mixes->mixes[0].duration, 0.25f);
    instance.SetAttachment("body", nullptr);
    EXPECT_EQ(instance.GetSlotAttachmentName("body"), "");
}

TEST_F(SkeletonInstanceTest, CreatedAttachmentsComeAfterTheSkinsAndSurviveACopy)
{
    // The numbers of the first region agree with each other: 16 of 64 is a quarter, as is 0.25 to
    // 0.5, and 8 of 32 is a quarter, as is 0 to 0.25.
    CSkeletonInstance instance(&sprite);
    // "body" is also the default skin's attachment; "made" is only created.
    instance.CreateRegionAttachment("body", "page", 7, 64, 32, 16, 8, 0.25f, 0, 0.5f, 0.25f, 3, 4, 2, 2, 90);
    instance.CreateRegionAttachment("made", "page", 7, 64, 32, 16, 8, 0, 0, 0.25f, 0.25f, 0, 0, 1, 1, 0);
    ASSERT_EQ(instance.createdAttachments.size(), 2u);
    const Slot* slot = instance.skeleton->slots[0].get();
    EXPECT_TRUE(instance.FindAttachment("body", "made"));
    EXPECT_FALSE(instance.FindAttachment("body", "missing"));
    // With the same name in both places the skin wins, unless the last argument asks for created
    // attachments. "made" is in no skin, so it is found without that argument.
    instance.SetAttachment("body", "body");
    EXPECT_NE(slot->attachment, instance.createdAttachments[0]);
    instance.SetAttachment("body", "body", true);
    EXPECT_EQ(slot->attachment, instance.createdAttachments[0]);
    instance.SetAttachment("body", "made");
    EXPECT_EQ(slot->attachment, instance.createdAttachments[1]);

    std::unique_ptr<CSkeletonInstance> copy(CSkeletonInstance::CopyFrom(&instance));
    ASSERT_EQ(copy->createdAttachments.size(), 2u);
    EXPECT_EQ(copy->GetSlotAttachmentName("body"), "made");
    // The slot must point to the copy's own attachment; a pointer carried over would still lead
    // into the original instance.
    EXPECT_EQ(copy->skeleton->slots[0]->attachment, copy->createdAttachments[1]);
    // Made again, not shared: same texture, region and placement.
    const RegionAttachment *original = instance.createdAttachments[0], *made = copy->createdAttachments[0];
    EXPECT_NE(made, original);
    EXPECT_EQ(copy->createdAtlases[0]->pages[0]->rendererObject, 7);
    EXPECT_EQ(copy->createdAtlases[0]->pages[0]->width, 64);
    // Four corners with two values each. The offsets follow from place, scale, rotation and size,
    // so equal offsets show that those were carried over too.
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(made->uvs[i], original->uvs[i]);
        EXPECT_FLOAT_EQ(made->offset[i], original->offset[i]);
    }
    EXPECT_FLOAT_EQ(made->width, 16);
    EXPECT_FLOAT_EQ(made->rotation, 90);
}

TEST_F(SkeletonInstanceTest, ACollisionPoseSendsKeyEventsToTheTestedInstanceWithoutAnUpdateEvent)
{
    CSkeletonInstance instance(&sprite);
    int owner = 0;
    // Testing at frame 16 poses the instance from its start past the key at frame 15. One entry is
    // expected, from track 0, so no update event with track -1 was sent.
    EXPECT_FALSE(instance.CollidePoint({16, 0, 0, 1, 1, 0, &owner}, 0, 0));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].instance, &owner);
    EXPECT_EQ(g_heard[0].track, 0);
}

TEST(SkeletonSprite, ABrokenRecordLeavesTheSpriteInvalidAndItsInstanceEmpty)
{
    // Bone "a" names a parent that does not exist, which makes the load fail.
    const std::vector<uint8_t> block = TestSkeleton_Block(R"({"bones":[{"name":"a","parent":"b"}]})", kTestSkeletonAtlas);
    CSkeletonSprite sprite;
    EXPECT_FALSE(sprite.CreateFromData(block.data()));
    EXPECT_FALSE(sprite.IsValid());
    CSkeletonInstance instance(&sprite);
    EXPECT_EQ(instance.skeleton, nullptr);
    // With no skeleton, these calls must do nothing and the getters must answer 0 or an empty
    // name. Copying has to cope with the null skeleton as well.
    instance.Update(3, 0, 0, 1, 1, 0, nullptr);
    instance.SetAnimation("walk");
    EXPECT_EQ(instance.GetTrackFrameCount(0), 0);
    EXPECT_EQ(instance.GetTrackAnimationName(0), "");
    std::unique_ptr<CSkeletonInstance> copy(CSkeletonInstance::CopyFrom(&instance));
    EXPECT_EQ(copy->skeleton, nullptr);
}

}  // namespace QS_FILE_ID
