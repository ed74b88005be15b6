/*
 * Checks how IK, transform and path constraints change the world pose of a skeleton. Arm, Follower
 * and Rail each hold the setup data of one small rig together with pointers into it; a test
 * changes that data and then calls Pose, which builds a new skeleton and computes its world
 * transforms, constraints included. Reading the bones afterwards shows what the constraint did.
 * Degenerate rigs, with scales, lengths or paths of zero, are checked just for finite numbers,
 * because they have no single right pose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Animation/IkConstraint.h"
#include "Animation/PathConstraint.h"
#include "Animation/SkeletonTestSupport.h"
#include "Animation/VertexAttachment.h"

namespace QS_FILE_ID {

using namespace skeleton_test;

namespace {

// Looks at the whole world matrix and position of each bone. It uses expectations and not
// assertions, so one run names every bone that went wrong.
void ExpectFinitePose(const Skeleton* skeleton)
{
    for (const auto& bone : skeleton->bones)
        for (float v : {bone->a, bone->b, bone->c, bone->d, bone->worldX, bone->worldY})
            EXPECT_TRUE(std::isfinite(v)) << bone->data->name;
}

float Distance(Point p, float x, float y) { return std::hypot(p.x - x, p.y - y); }

// upper (length 10) and lower (at 10, length 10) under a root at the origin,
// or with upper as the root; a separate target bone; one two-bone constraint.
struct Arm {
    SkeletonData data;
    BoneData *upper, *lower, *target;
    IkConstraintData* ik;
    // Without a root, upper and target have no parent, and the skeleton has three bones instead of
    // four. The order in which the bones are added is what Tip and Lower rely on.
    explicit Arm(bool upperIsRoot = false)
    {
        BoneData* root = upperIsRoot ? nullptr : AddBone(data, "root", nullptr);
        upper = AddBone(data, "upper", root, 0, 0, 0, 10);
        lower = AddBone(data, "lower", upper, 10, 0, 0, 10);
        target = AddBone(data, "target", root);
        ik = SkeletonData_AddIkConstraint(&data, "ik");
        ik->bones = {upper, lower};
        ik->target = target;
    }
    // Writes the target's place into the data and builds a new skeleton, so it can be called again
    // with another target and nothing of the earlier pose is left. The finite check runs for each
    // caller, including those that ignore the result.
    SkeletonPtr Pose(float tx, float ty)
    {
        target->x = tx, target->y = ty;
        SkeletonPtr skeleton = MakeSkeleton(data);
        Skeleton_ComputeWorldTransforms(skeleton.get());
        ExpectFinitePose(skeleton.get());
        return skeleton;
    }
    // With a root the bones are root, upper, lower, target, so lower is at 2; without one it is at
    // 1. The point (10, 0) is the end of lower at its usual length of 10, whatever length a test
    // sets.
    static Point Tip(const Skeleton* skeleton) { return LocalPoint(skeleton->bones[skeleton->bones.size() == 4 ? 2 : 1].get(), 10, 0); }
    static const Bone* Lower(const Skeleton* skeleton) { return skeleton->bones[skeleton->bones.size() == 4 ? 2 : 1].get(); }
};

} // namespace

TEST(IkConstraints, TwoBonesReachAReachableTargetWithTheElbowOnTheBendSide)
{
    for (bool upperIsRoot : {false, true}) {
        for (bool yDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "upper is root " << upperIsRoot << ", y down " << yDown);
            // Bone_SetYDown names no skeleton, so the setting goes beyond this arm. The guard is
            // made before the setting changes, in each round of the loop.
            YDownGuard guard;
            Bone_SetYDown(yDown);
            float side[2];
            for (int bend : {1, -1}) {
                Arm arm(upperIsRoot);
                arm.ik->bendDirection = bend;
                // The target is 13 away and the bones reach 20 together, so the tip can meet it
                // exactly and the elbow has to bend.
                SkeletonPtr skeleton = arm.Pose(12, 5);
                // The target's world position is read from the skeleton and not taken as (12, 5),
                // since the y-down setting can change it.
                const Bone* target = Skeleton_FindBone(skeleton.get(), "target");
                EXPECT_LT(Distance(Arm::Tip(skeleton.get()), target->worldX, target->worldY), 1e-3f);
                const Bone* elbow = Arm::Lower(skeleton.get());
                // The cross product of elbow and target tells by its sign on which side of the
                // line from the origin to the target the elbow lies. The entry at 1 is for bend 1,
                // the one at 0 for bend -1.
                side[bend > 0] = elbow->worldX * target->worldY - elbow->worldY * target->worldX;
            }
            // The product is negative just when the two signs differ, so an elbow lying on the
            // line itself fails too.
            EXPECT_LT(side[0] * side[1], 0) << "the two bend directions put the elbow on the same side";
        }
    }
}

TEST(IkConstraints, AnUnreachableTargetGetsTheNearestReachablePoint)
{
    Arm arm;
    // The target is 50 away and the reach is 20, so the tip stops at 20/50 of the way: (12, 16).
    SkeletonPtr skeleton = arm.Pose(30, 40);
    const Point tip = Arm::Tip(skeleton.get());
    EXPECT_NEAR(tip.x, 12, 1e-3f);
    EXPECT_NEAR(tip.y, 16, 1e-3f);
}

TEST(IkConstraints, MixZeroLeavesThePoseAsTheBonesOwnValuesMakeIt)
{
    Arm arm;
    arm.upper->rotation = 20;
    arm.lower->rotation = -35;
    arm.ik->mix = 0;
    SkeletonPtr constrained = arm.Pose(3, 17);
    // The same arm is posed again with no constraint at all, which gives the pose to compare with.
    // The first skeleton has been posed by now and is only read from here on.
    arm.data.ikConstraints.clear();
    SkeletonPtr free = arm.Pose(3, 17);
    for (size_t i = 0; i < free->bones.size(); ++i) {
        const Bone *c = constrained->bones[i].get(), *f = free->bones[i].get();
        EXPECT_FLOAT_EQ(c->a, f->a);
        EXPECT_FLOAT_EQ(c->c, f->c);
        EXPECT_FLOAT_EQ(c->worldX, f->worldX);
        EXPECT_FLOAT_EQ(c->worldY, f->worldY);
    }
}

TEST(IkConstraints, ANonUniformlyScaledParentPutsTheChildOnItsAxisAndStillReaches)
{
    Arm arm;
    // Only x is scaled, which makes the scale of the parent non-uniform. The child's place of 5
    // along the axis then lies 10 from the origin in the world.
    arm.upper->scaleX = 2;
    arm.lower->x = 5;
    arm.lower->y = 3;  // not used while the parent's scale is not uniform
    SkeletonPtr skeleton = arm.Pose(8, 9);
    const Bone* upper = skeleton->bones[1].get();
    const Bone* lower = Arm::Lower(skeleton.get());
    const Point axis = LocalPoint(upper, 5, 0);
    EXPECT_NEAR(lower->worldX, axis.x, 1e-4f);
    EXPECT_NEAR(lower->worldY, axis.y, 1e-4f);
    EXPECT_LT(Distance(Arm::Tip(skeleton.get()), 8, 9), 1e-3f);

    // Out of reach: the farthest pose, pointing straight at the target.
    skeleton = arm.Pose(60, 80);
    const Point tip = Arm::Tip(skeleton.get());
    // The target is 100 away, far past both bones. The cross product with it is 0 when the tip
    // lies on the line through the origin and the target, and the check on x rules out the tip
    // pointing the opposite way.
    EXPECT_NEAR(tip.x * 80 - tip.y * 60, 0, 1e-2f);
    EXPECT_GT(tip.x, 0);
}

TEST(IkConstraints, OneBoneOnARootTurnsItTowardsTheTarget)
{
    for (bool yDown : {false, true}) {
        SCOPED_TRACE(yDown);
        YDownGuard guard;
        Bone_SetYDown(yDown);
        SkeletonData data;
        BoneData* root = AddBone(data, "root", nullptr, 5, 5, 0, 10);
        // The target stands straight above the bone, at the same x and 10 further along y, so the
        // bone must turn by 90 degrees. Its x axis (a, c) then becomes (0, 1), or (0, -1) with y
        // down.
        BoneData* aim = AddBone(data, "aim", nullptr, 5, 15);
        IkConstraintData* ik = SkeletonData_AddIkConstraint(&data, "ik");
        ik->bones = {root};
        ik->target = aim;
        SkeletonPtr skeleton = MakeSkeleton(data);
        Skeleton_ComputeWorldTransforms(skeleton.get());
        const Bone* bone = skeleton->root;
        const float sign = yDown ? -1.0f : 1.0f;
        EXPECT_NEAR(bone->a, 0, 1e-4f);
        EXPECT_NEAR(bone->c, sign, 1e-4f);
    }
}

TEST(IkConstraints, CollapsedBonesGiveAFinitePose)
{
    // A parent scaled to nothing has no inverse; a child at its parent's
    // origin or of no length leaves the solver without a triangle.
    struct Case {
        const char* what;
        float upperScale, lowerX, lowerLength;
    };
    for (const Case& c : {Case{"parent scale 0", 0, 10, 10}, Case{"child at the origin", 1, 0, 10}, Case{"child of no length", 1, 10, 0},
                          Case{"non-uniform, no length", 2, 10, 0}}) {
        SCOPED_TRACE(c.what);
        Arm arm;
        arm.upper->scaleX = c.upperScale;
        // For the collapsed parent both axes go to 0; with x alone it would be the non-uniform
        // case instead.
        if (c.upperScale == 0) arm.upper->scaleY = 0;
        arm.lower->x = c.lowerX;
        arm.lower->length = c.lowerLength;
        arm.Pose(12, 5);
        // A target on the origin of the upper bone gives no direction to point in, which is one
        // more way to end up dividing by 0.
        arm.Pose(0, 0);
    }
    {
        SkeletonData data;
        BoneData* root = AddBone(data, "root", nullptr);
        // The same for a constraint of one bone: the root's matrix is all zeros and cannot be
        // inverted to bring the target into the child's space. The target has no parent, so its
        // own place is not collapsed.
        root->scaleX = root->scaleY = 0;
        BoneData* child = AddBone(data, "child", root, 1, 1, 0, 5);
        IkConstraintData* ik = SkeletonData_AddIkConstraint(&data, "ik");
        ik->bones = {child};
        ik->target = AddBone(data, "target", nullptr, 3, 3);
        SkeletonPtr skeleton = MakeSkeleton(data);
        Skeleton_ComputeWorldTransforms(skeleton.get());
        ExpectFinitePose(skeleton.get());
    }
}

namespace {

// The follower is bone 1 at (1, 1), turned by -10; the leader is bone 2 at (10, 5), turned by 30
// and scaled by 2. Both hang on an unmoved root, so their local values are also their world
// values. The mixes are left as created, and the first check expects them to change nothing.
struct Follower {
    SkeletonData data;
    TransformConstraintData* constraint;
    Follower()
    {
        BoneData* root = AddBone(data, "root", nullptr);
        AddBone(data, "follower", root, 1, 1, -10);
        BoneData* leader = AddBone(data, "leader", root, 10, 5, 30);
        leader->scaleX = leader->scaleY = 2;
        constraint = SkeletonData_AddTransformConstraint(&data, "follow");
        constraint->bones = {data.bones[1].get()};
        constraint->target = leader;
    }
    SkeletonPtr Pose()
    {
        SkeletonPtr skeleton = MakeSkeleton(data);
        Skeleton_ComputeWorldTransforms(skeleton.get());
        return skeleton;
    }
};

} // namespace

TEST(TransformConstraints, MixesPullTowardsTheTargetAndZeroMixesChangeNothing)
{
    Follower follower;
    SkeletonPtr skeleton = follower.Pose();
    const Bone* bone = skeleton->bones[1].get();
    const float cs = std::cos(-10 * 0.017453292f), sn = std::sin(-10 * 0.017453292f);
    EXPECT_NEAR(bone->a, cs, 1e-5f);
    EXPECT_NEAR(bone->c, sn, 1e-5f);
    EXPECT_NEAR(bone->worldX, 1, 1e-5f);

    // Rotation and position with offsets: turned 90 degrees past the
    // leader, at the leader's local point (2, 0).
    follower.constraint->rotateMix = follower.constraint->translateMix = 1;
    follower.constraint->offsetRotation = 90;
    follower.constraint->offsetX = 2;
    skeleton = follower.Pose();
    bone = skeleton->bones[1].get();
    const float r = 120 * 0.017453292f;
    EXPECT_NEAR(bone->a, std::cos(r), 1e-5f);
    EXPECT_NEAR(bone->c, std::sin(r), 1e-5f);
    EXPECT_NEAR(bone->worldX, 10 + 4 * std::cos(30 * 0.017453292f), 1e-4f);
    EXPECT_NEAR(bone->worldY, 5 + 4 * std::sin(30 * 0.017453292f), 1e-4f);

    // Everything at 1 without offsets: the leader's whole transform.
    *follower.constraint = TransformConstraintData{"follow", follower.constraint->bones, follower.constraint->target, 1, 1, 1, 1};
    skeleton = follower.Pose();
    bone = skeleton->bones[1].get();
    const Bone* leader = skeleton->bones[2].get();
    EXPECT_NEAR(bone->a, leader->a, 1e-5f);
    EXPECT_NEAR(bone->b, leader->b, 1e-5f);
    EXPECT_NEAR(bone->c, leader->c, 1e-5f);
    EXPECT_NEAR(bone->d, leader->d, 1e-5f);
}

namespace {

// A straight path from (0, 0) to (100, 0) on the root's slot, and a chain of
// four bones turned away from it.
struct Rail {
    SkeletonData data;
    PathConstraintData* constraint;
    PathAttachment* path;
    Rail()
    {
        BoneData* root = AddBone(data, "root", nullptr);
        BoneData* parent = root;
        // The first bone starts at the root and each later one at the end of its parent, 15 along.
        // Every bone adds a turn of 45 degrees, so the chain curls away from the path and any bone
        // the constraint leaves alone shows.
        for (const char* name : {"b0", "b1", "b2", "b3"}) parent = AddBone(data, name, parent, parent == root ? 0 : 15, 0, 45, 15);
        SlotData* slot = SkeletonData_AddSlot(&data, "rail", root);
        SlotData_SetAttachmentName(slot, "rail");
        path = AddAttachment<PathAttachment>(SkeletonData_AddSkin(&data, "default"), 0, "rail");
        // The points are a handle, an anchor, a handle, then again a handle, an anchor, a handle.
        // The inner handles lie at thirds of the way, which makes the curve run at an even speed,
        // so plain stored lengths give the same places as measured ones.
        SetVertices({-10, 0, 0, 0, 100 / 3.0f, 0, 200 / 3.0f, 0, 100, 0, 110, 0});
        // These are running totals: 100 at the end of the open path, and 200 for the whole lap
        // when it is closed.
        path->lengths = {100, 200};
        constraint = SkeletonData_AddPathConstraint(&data, "along");
        // Starts at 1 because bone 0 is the root, which carries the path and must not move along
        // it.
        for (size_t i = 1; i <= 4; ++i) constraint->bones.push_back(data.bones[i].get());
        constraint->target = slot;
        constraint->rotateMode = ROTATE_MODE_CHAIN;
        constraint->spacingMode = SPACING_MODE_FIXED;
        constraint->rotateMix = constraint->translateMix = 1;
    }
    // ASSERT_TRUE returns from the function it stands in and cannot be used in a constructor, so
    // the read has its own void method. A failure leaves just this method, and the caller goes on.
    // The length equals the number of values, so the vertices are read as unweighted.
    void SetVertices(const std::vector<float>& values)
    {
        std::string error;
        ASSERT_TRUE(VertexAttachment_ReadVertices(path, values.data(), values.size(), static_cast<int32_t>(values.size()), 1, &error));
    }
    SkeletonPtr Pose()
    {
        SkeletonPtr skeleton = MakeSkeleton(data);
        // The skeleton stands away from the origin, while the tests expect bone positions without
        // that shift. A constraint that took the path's points with the skeleton's position still
        // in them would be off by (3, -2).
        skeleton->x = 3, skeleton->y = -2;
        Skeleton_ComputeWorldTransforms(skeleton.get());
        ExpectFinitePose(skeleton.get());
        return skeleton;
    }
};

} // namespace

TEST(PathConstraints, BonesAlongAStraightPathAreSpacedEvenlyAndTurnedAlongIt)
{
    struct Case {
        const char* what;
        bool constantSpeed, closed;
        PositionMode positionMode;
        SpacingMode spacingMode;
        float position, spacing;
        std::vector<float> x;
    };
    // A bone's x is the position plus its number times the step. In percent mode 0.5 and 0.1 of
    // the length 100 give 50 and steps of 10; in length mode the step is the bone's 15 plus the
    // spacing 5. An open path goes on in a straight line past both ends, to -30 and 120. A closed
    // one wraps by its lap of 200, so 210 becomes 10.
    const std::vector<Case> cases = {
        {"constant speed", true, false, POSITION_MODE_FIXED, SPACING_MODE_FIXED, 10, 20, {10, 30, 50, 70}},
        {"stored lengths", false, false, POSITION_MODE_FIXED, SPACING_MODE_FIXED, 10, 20, {10, 30, 50, 70}},
        {"percentages", true, false, POSITION_MODE_PERCENT, SPACING_MODE_PERCENT, 0.5f, 0.1f, {50, 60, 70, 80}},
        {"bone lengths", true, false, POSITION_MODE_FIXED, SPACING_MODE_LENGTH, 1, 5, {1, 21, 41, 61}},
        {"before the start", true, false, POSITION_MODE_FIXED, SPACING_MODE_FIXED, -30, 20, {-30, -10, 10, 30}},
        {"past the end", false, false, POSITION_MODE_FIXED, SPACING_MODE_FIXED, 60, 20, {60, 80, 100, 120}},
        {"closed, wrapped", false, true, POSITION_MODE_FIXED, SPACING_MODE_FIXED, 210, 20, {10, 30, 50, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rail rail;
        rail.path->constantSpeed = c.constantSpeed;
        rail.path->closed = c.closed;
        rail.constraint->positionMode = c.positionMode;
        rail.constraint->spacingMode = c.spacingMode;
        rail.constraint->position = c.position;
        rail.constraint->spacing = c.spacing;
        SkeletonPtr skeleton = rail.Pose();
        for (size_t i = 0; i < 4; ++i) {
            const Bone* bone = skeleton->bones[i + 1].get();
            EXPECT_NEAR(bone->worldX, c.x[i], 1e-2f) << "bone " << i;
            EXPECT_NEAR(bone->worldY, 0, 1e-3f) << "bone " << i;
            // The x axis of the bone is (1, 0), so the turns of 45 degrees set up in Rail are
            // fully replaced by the direction of the path.
            EXPECT_NEAR(bone->a, 1, 1e-3f) << "bone " << i;
            EXPECT_NEAR(bone->c, 0, 1e-3f) << "bone " << i;
        }
    }
}

TEST(PathConstraints, NoPathOrACollapsedPathLeavesAFinitePose)
{
    Rail rail;
    // The slot now shows nothing, so there is no path to follow and the first bone of the chain
    // keeps its own turn of 45 degrees.
    rail.data.slots[0]->hasAttachmentName = false;
    SkeletonPtr skeleton = rail.Pose();
    EXPECT_NEAR(skeleton->bones[1]->c, std::sin(45 * 0.017453292f), 1e-5f);

    for (bool constantSpeed : {true, false}) {
        Rail collapsed;
        // Six points all at (5, 5) make a path of length 0 with no direction. In percent mode the
        // positions are shares of that length.
        collapsed.SetVertices(std::vector<float>(12, 5.0f));
        collapsed.path->lengths = {0, 0};
        // Both ways of finding a place are tried, by measuring the curve and by the stored
        // lengths, which are 0 as well. The second pose repeats each with the path closed, where
        // wrapping has a lap of 0 to work with.
        collapsed.path->constantSpeed = constantSpeed;
        collapsed.constraint->positionMode = POSITION_MODE_PERCENT;
        collapsed.constraint->spacingMode = SPACING_MODE_PERCENT;
        collapsed.constraint->position = 0.5f;
        collapsed.Pose();
        collapsed.path->closed = true;
        collapsed.Pose();
    }
}

}  // namespace QS_FILE_ID
