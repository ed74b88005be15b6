/*
 * Checks how an instance takes values from its object, joins and leaves lists, copies another
 * instance, changes object and gets a physics body. An object change sets the instance's fields at
 * once but leaves the lists alone: the moves wait in queues until UpdateActiveLists runs, so many
 * tests look both before and after that call. Instances are mostly locals, and a test that inserts
 * one into a room list removes it again before it goes out of scope. Modes and counters such as
 * LayerMode, ObjectMode and EventPassCounter are globals that change what the same calls do.
 */
#include "World/Instance.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/GCRegistry.h"
#include "Code/VariableList.h"
#include "World/Event_Drivers.h"
#include "Options/Options_Runner.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "World/InstanceFixture.h"
#include "support/ReportCapture.h"
#include "support/TestSkeletons.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
using InstanceRecord = InstanceWorld;
}  // namespace

TEST_F(InstanceRecord, ANewInstanceHasTheDefaultsAndTheObjectsValues)
{
    // A value other than 0, so the creation step checked below can be told from a field that was
    // left at zero.
    EventPassCounter = 41;
    CGameObject* parent = NewObject(-1, 0);
    CGameObject* object = NewObject(NewSprite(4), 20, 0x12 | 0x5);
    object->mask = 3;
    // Linked before the instance is made, since the constructor is what enters it in the parent's
    // list as well.
    object->parentObject = parent;
    CInstance instance(3, 4, 100001, object->index, true);

    EXPECT_EQ(instance.image_blend, 0xFFFFFFu);
    EXPECT_EQ(instance.image_xscale, 1);
    EXPECT_EQ(instance.image_yscale, 1);
    EXPECT_EQ(instance.image_speed, 1);
    EXPECT_EQ(instance.image_alpha, 1);
    EXPECT_EQ(instance.gravity_direction, 270);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(instance.Extra().alarm[i], -1);
    EXPECT_EQ(instance.Extra().path_index, -1);
    EXPECT_EQ(instance.Extra().path_scale, 1);
    EXPECT_EQ(instance.Extra().timeline_index, -1);
    EXPECT_EQ(instance.Extra().timeline_speed, 1);
    EXPECT_EQ(instance.layer, -1);
    EXPECT_EQ(instance.m_collisionStamp, -1);
    EXPECT_EQ(instance.m_creationStep, 41u);
    EXPECT_EQ(instance.xstart, 3);
    EXPECT_EQ(instance.xprevious, 3);
    EXPECT_EQ(instance.ystart, 4);
    EXPECT_EQ(instance.yprevious, 4);
    EXPECT_EQ(instance.id, 100001);
    EXPECT_TRUE(instance.m_bboxDirty);

    EXPECT_EQ(instance.object_index, object->index);
    EXPECT_EQ(instance.sprite_index, object->sprite);
    EXPECT_EQ(instance.mask_index, 3);
    EXPECT_EQ(instance.depth, 20);
    EXPECT_TRUE(instance.solid);
    EXPECT_TRUE(instance.visible);
    EXPECT_TRUE(instance.persistent);
    EXPECT_EQ(instance.m_kind, OBJECT_KIND_INSTANCE);
    // The instance stores its own registry index, and looking that index up must lead back to it.
    EXPECT_EQ(GCRegistry::At(instance.m_registryIndex), &instance);
    EXPECT_TRUE(InList(object->directInstances, &instance));
    EXPECT_TRUE(InList(parent->allInstances, &instance));
    // directInstances holds instances made of that very object, while allInstances also takes
    // those of its children. Code that walks the wrong one misses or repeats instances.
    EXPECT_FALSE(InList(parent->directInstances, &instance));
    EXPECT_EQ(instance.m_withIndex, -1);
    // Put back by hand, so the value does not leak into instances made later.
    EventPassCounter = 0;
}

// With no object, object_index is 0 and not the -1 passed in, so it cannot be told from object 0
// by the index. The null m_object is what tells them apart. Asking to join lists does no harm
// here, as there are none to join.
TEST_F(InstanceRecord, AnInstanceWithoutAnObjectKeepsZeroes)
{
    CInstance instance(0, 0, 0, -1, true);
    EXPECT_EQ(instance.object_index, 0);
    EXPECT_EQ(instance.m_object, nullptr);
    EXPECT_EQ(instance.sprite_index, 0);
    EXPECT_EQ(instance.mask_index, 0);
    EXPECT_FALSE(instance.visible);
    EXPECT_EQ(instance.GetImageNumber(), 0);
}

// Index 11 is the last alarm, and 12 and -1 lie just past either end. An index out of range gives
// -1, the same value as an alarm that is off, so a caller cannot tell the two apart.
TEST_F(InstanceRecord, AlarmsOutsideZeroToElevenReadAsOff)
{
    CInstance instance(0, 0, 100000, -1, false);
    instance.EditExtra().alarm[11] = 5;
    EXPECT_EQ(instance.GetAlarm(11), 5);
    EXPECT_EQ(instance.GetAlarm(12), -1);
    EXPECT_EQ(instance.GetAlarm(-1), -1);
}

TEST_F(InstanceRecord, DestructionLeavesTheObjectListsAndTheRegistry)
{
    CGameObject* parent = NewObject(-1, 0);
    CGameObject* object = NewObject(-1, 0);
    object->parentObject = parent;
    auto* instance = new CInstance(0, 0, 100000, object->index, true);
    // Read while the instance still exists: after the delete, this number is the one way left to
    // ask the registry about it.
    int32_t entry = instance->m_registryIndex;
    delete instance;
    EXPECT_EQ(object->directInstances.count, 0);
    EXPECT_EQ(object->AllInstanceCount(), 0);
    // The parent counts instances of its children, so destruction has to go up the parent chain
    // and not stop at the instance's own object.
    EXPECT_EQ(parent->AllInstanceCount(), 0);
    EXPECT_EQ(GCRegistry::At(entry), nullptr);
}

TEST_F(InstanceRecord, SettingASpriteResetsAnImageIndexBeyondItsFrames)
{
    int32_t four = NewSprite(4);
    CInstance instance(0, 0, 100000, -1, false);
    // Four frames cover 0 up to but not including 4, so 5.5 is beyond them and goes back to 0.
    instance.image_index = 5.5f;
    instance.SetSpriteIndex(four);
    EXPECT_EQ(instance.image_index, 0);
    // 3.9 is still within the fourth frame and is kept with its fraction. Setting the same sprite
    // again does not restart the animation.
    instance.image_index = 3.9f;
    instance.SetSpriteIndex(four);
    EXPECT_FLOAT_EQ(instance.image_index, 3.9f);
    instance.SetSpriteIndex(-1);  // no sprite: no frames
    EXPECT_EQ(instance.image_index, 0);
    EXPECT_EQ(instance.sprite_index, -1);
}

TEST_F(InstanceRecord, ASkeletonSpriteReportsTheFramesOfTrackZero)
{
    // 17 frames at the default 30 frames a second.
    CSkeletonSprite* skeletonSprite = TestSkeleton_Make(
        R"({"bones":[{"name":"root"}],"animations":{"run":{"bones":{"root":{"rotate":[{"time":0},{"time":0.5666}]}}}}})");
    int32_t skeleton = TestSprite_Add({1, 32, 32, SPRITE_KIND_SKELETON, skeletonSprite});
    CInstance instance(0, 0, 100000, -1, false);
    instance.SetSpriteIndex(skeleton);
    ASSERT_NE(instance.Extra().skeleton, nullptr);
    // The instance has its own skeleton state, but the data behind it is the sprite's and is
    // shared by pointer.
    EXPECT_EQ(instance.Extra().skeleton->data, skeletonSprite->data);
    EXPECT_EQ(instance.GetImageNumber(), 17);
    // With an ordinary sprite the count comes from the sprite's frames again, not from the
    // skeleton set before.
    instance.SetSpriteIndex(NewSprite(6));
    EXPECT_EQ(instance.GetImageNumber(), 6);
}

// CopyFrom replaces the target's state, moves it to the source's object and rebuilds its
// variables. What marks an instance's own progress, such as the creation step, the collision stamp
// and the finished destroy, stays with the target.
TEST_F(InstanceRecord, ACopyTakesTheSourcesStateAndVariablesButNotItsPlace)
{
    CGameObject* from = NewObject(-1, 0);
    CGameObject* to = NewObject(TestSprite_Add({1, 8, 8, SPRITE_KIND_SKELETON, TestSkeleton_Make(
                                                       R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{"rotate":[{"time":0},{"time":0.25}]}}}}})")}),
                                    5);
    CInstance source(10, 20, 100007, to->index, true);
    source.hspeed = 3;
    source.EditExtra().alarm[4] = 9;
    source.EditExtra().path_position = 0.5f;
    source.EditExtra().path_xorigin = 77;
    source.EditExtra().timeline_running = true;
    source.layer = 12;
    source.m_collisionStamp = 4;
    source.m_destroyDone = true;
    ScriptValue_InitString(source.SlotAt(2), "shared");
    // The slots used, 2 and 40, lie far apart, so the copy has to carry over which slots are set
    // and not just a run of values.
    ScriptValue_SetReal(source.SlotAt(40), 4);

    CInstance copy(0, 0, 100008, from->index, true);
    ScriptValue_SetReal(copy.SlotAt(7), 99);  // not in the source: gone after the copy
    copy.m_creationStep = 3;
    // The true asks for the lists to follow. Unlike ChangeObject, this takes effect at once, and
    // the checks below need no UpdateActiveLists.
    copy.CopyFrom(&source, true);

    // The id is copied too: the target began as 100008 and now both carry 100007. A caller that
    // wants two different ids has to set one afterwards.
    EXPECT_EQ(copy.id, 100007);
    EXPECT_EQ(copy.x, 10);
    EXPECT_EQ(copy.hspeed, 3);
    EXPECT_EQ(copy.Extra().alarm[4], 9);
    EXPECT_EQ(copy.Extra().path_position, 0.5f);
    EXPECT_EQ(copy.Extra().path_xorigin, 77);  // a copy on a relative path goes on beside its source
    EXPECT_TRUE(copy.Extra().timeline_running);
    EXPECT_EQ(copy.layer, 12);
    EXPECT_EQ(copy.depth, 5);
    EXPECT_EQ(copy.m_object, to);
    EXPECT_TRUE(InList(to->directInstances, &copy));
    EXPECT_FALSE(InList(from->directInstances, &copy));
    // Not copied.
    EXPECT_EQ(copy.m_collisionStamp, -1);
    EXPECT_FALSE(copy.m_destroyDone);
    EXPECT_EQ(copy.m_creationStep, 3u);
    // Variables: own cells holding counted copies.
    ASSERT_NE(copy.m_slotHash, nullptr);
    // Slots 2 and 40 from the source; slot 7 of the target is gone. The count is checked before
    // slot 7 is read, since SlotAt also serves to write slots that were not set before.
    EXPECT_EQ(copy.m_slotHash->count, 2);
    EXPECT_NE(copy.SlotAt(2), source.SlotAt(2));
    EXPECT_EQ(copy.SlotAt(2)->str, source.SlotAt(2)->str);
    // One text with two holders: the cells differ, but each counts a reference to the same string.
    // Without that count, the first instance to go would free the text under the other.
    EXPECT_EQ(source.SlotAt(2)->str->count, 2);
    EXPECT_EQ(copy.SlotAt(40)->real, 4);
    EXPECT_EQ(copy.SlotAt(7)->kind, VALUE_UNSET);
    // The skeleton is a copy of its own.
    ASSERT_NE(copy.Extra().skeleton, nullptr);
    EXPECT_NE(copy.Extra().skeleton, source.Extra().skeleton);
    // 0.25 seconds times 30 is 7.5, which comes out as 8 frames.
    EXPECT_EQ(copy.GetImageNumber(), 8);
}

// Lists must not shift while a pass is walking them, so ChangeObject updates the fields and notes
// the list work in two queues, one for the object's lists and one for the depth order.
TEST_F(InstanceRecord, AnObjectChangeSetsTheFieldsNowAndTheListsAfterThePass)
{
    CGameObject* a = NewObject(NewSprite(10), 5);
    CGameObject* b = NewObject(NewSprite(2), -10, 0x12 | 0x1);
    b->mask = 4;
    CInstance first(0, 0, 100000, a->index, true);
    CInstance changed(0, 0, 100001, a->index, true);
    room.activeInstances.Insert(&first);
    // Both have depth 5, so the one inserted second stands last.
    room.activeInstances.Insert(&changed);
    // Valid among the ten frames of the old sprite, but beyond the two of the new one, so the
    // change sets it to 0.
    changed.image_index = 7;

    changed.ChangeObject(b->index);
    EXPECT_EQ(changed.object_index, b->index);
    EXPECT_EQ(changed.depth, -10);
    EXPECT_EQ(changed.mask_index, 4);
    EXPECT_TRUE(changed.solid);
    EXPECT_EQ(changed.sprite_index, b->sprite);
    EXPECT_EQ(changed.image_index, 0);
    // Names the object whose lists still hold the instance. The update needs it to know where to
    // take the instance out, as m_object already points to the new one.
    EXPECT_EQ(changed.Extra().previousObject, a);
    // Lists unchanged during the pass.
    EXPECT_TRUE(InList(a->directInstances, &changed));
    EXPECT_FALSE(InList(b->directInstances, &changed));
    EXPECT_EQ(room.activeInstances.last, &changed);
    EXPECT_EQ(ObjectChangeQueue.count, 1);
    EXPECT_EQ(DepthChangeQueue.count, 1);

    UpdateActiveLists();
    EXPECT_FALSE(InList(a->directInstances, &changed));
    EXPECT_TRUE(InList(b->directInstances, &changed));
    EXPECT_EQ(changed.Extra().previousObject, nullptr);
    // Depth -10 now sorts ahead of 5: the list runs from low depth to high.
    EXPECT_EQ(room.activeInstances.first, &changed);
    EXPECT_EQ(room.activeInstances.count, 2);
    EXPECT_EQ(ObjectChangeQueue.count + DepthChangeQueue.count, 0);
    // Both are locals of this test, so the room's list would be left with pointers to ended
    // objects.
    room.activeInstances.Remove(&first);
    room.activeInstances.Remove(&changed);
}

// An object's own list runs through its instances: leaving from the front,
// the middle or the back keeps the others in join order both ways, and after
// the lists are emptied (a game load) an instance that goes leaves them empty.
TEST_F(InstanceRecord, AnObjectsOwnListKeepsJoinOrderAsInstancesLeave)
{
    CGameObject* a = NewObject(-1, 0);
    // Walks the links in both directions. The backward walk inserts at the front, so both vectors
    // read in join order and a broken previous link shows as a difference. The stored count must
    // match the walk as well.
    auto order = [&] {
        std::vector<int32_t> forward, backward;
        for (CInstance* i = a->directInstances.first; i; i = i->m_objectNext) forward.push_back(i->id);
        for (CInstance* i = a->directInstances.last; i; i = i->m_objectPrevious) backward.insert(backward.begin(), i->id);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(static_cast<int32_t>(forward.size()), a->directInstances.count);
        return forward;
    };
    std::vector<std::unique_ptr<CInstance>> made;
    for (int32_t k = 0; k < 5; ++k) made.push_back(std::make_unique<CInstance>(0, 0, 100000 + k, a->index, true));
    // Leaves from the middle, then the front, then the back, which covers each way of relinking;
    // 100001 and 100003 remain.
    made[2].reset();
    made[0].reset();
    made[4].reset();
    EXPECT_EQ(order(), (std::vector<int32_t>{100001, 100003}));
    made.push_back(std::make_unique<CInstance>(0, 0, 100005, a->index, true));
    EXPECT_EQ(order(), (std::vector<int32_t>{100001, 100003, 100005}));

    Object_ClearInstanceLists();
    EXPECT_EQ(order(), std::vector<int32_t>{});
    // This instance was in the list before it was emptied. Its destructor must notice it is no
    // longer linked, or the count would drop below zero and old neighbours would come back.
    made[1].reset();
    EXPECT_EQ(order(), std::vector<int32_t>{});
    // Joining puts an instance at the tail whatever its id, so 100005 stands before 100003.
    a->AddInstance(made[5].get());
    a->AddInstance(made[3].get());
    EXPECT_EQ(order(), (std::vector<int32_t>{100005, 100003}));
}

TEST_F(InstanceRecord, TwoChangesInOnePassLeaveTheFirstObjectsLists)
{
    CGameObject* a = NewObject(-1, 0);
    CGameObject* b = NewObject(-1, 0);
    CGameObject* c = NewObject(-1, 0);
    CInstance instance(0, 0, 100000, a->index, true);
    instance.ChangeObject(b->index);
    instance.ChangeObject(c->index);
    // Still a and not b: the instance has not left the lists of a yet and never entered those of
    // b. Had the second change stored b, the update would look in the wrong lists and leave the
    // instance in a for good.
    EXPECT_EQ(instance.Extra().previousObject, a);
    // The second change finds the instance already queued and adds no second entry.
    EXPECT_EQ(ObjectChangeQueue.count, 1);
    UpdateActiveLists();
    EXPECT_EQ(a->directInstances.count, 0);
    EXPECT_EQ(b->directInstances.count, 0);
    EXPECT_TRUE(InList(c->directInstances, &instance));
}

// In layer mode an object's depth does not carry over: the instance keeps 5 although the new
// object has 50, and so nothing enters the depth queue.
TEST_F(InstanceRecord, InLayerModeAnObjectChangeKeepsTheDepth)
{
    LayerMode = true;
    CGameObject* a = NewObject(-1, 5);
    CGameObject* b = NewObject(-1, 50);
    CInstance instance(0, 0, 100000, a->index, true);
    instance.ChangeObject(b->index);
    EXPECT_EQ(instance.depth, 5);
    EXPECT_EQ(DepthChangeQueue.count, 0);
}

// The index is kept as asked even though no object answers to it, so code has to test m_object and
// not object_index before using the object.
TEST_F(InstanceRecord, AChangeToAMissingObjectLeavesTheInstanceWithoutLists)
{
    CGameObject* a = NewObject(-1, 0);
    CInstance instance(0, 0, 100000, a->index, true);
    instance.ChangeObject(999);
    EXPECT_EQ(instance.m_object, nullptr);
    EXPECT_EQ(instance.object_index, 999);
    UpdateActiveLists();
    // The update still takes the instance out of the old object's lists, although there is no new
    // object to join.
    EXPECT_EQ(a->directInstances.count, 0);
}

TEST_F(InstanceRecord, DeletingAnInstanceWithAQueuedChangeLeavesNothingBehind)
{
    CGameObject* a = NewObject(-1, 0);
    CGameObject* b = NewObject(-1, 3);
    auto* instance = new CInstance(0, 0, 100000, a->index, true);
    // The depths differ, 0 and 3, so this change concerns the depth order as well as the object's
    // lists.
    instance->ChangeObject(b->index);
    WithInstanceList::Add(instance);
    delete instance;
    EXPECT_EQ(a->directInstances.count, 0);  // it was still in the first object's lists
    EXPECT_EQ(b->directInstances.count, 0);
    EXPECT_EQ(ObjectChangeQueue.count + DepthChangeQueue.count, 0);
    EXPECT_TRUE(WithInstanceList::IsEmpty());
    // With the instance freed, a pointer left in a queue would be followed here.
    UpdateActiveLists();
}

TEST_F(InstanceRecord, ActivationChangesMoveInstancesBetweenTheRoomsLists)
{
    CGameObject* a = NewObject(-1, 0);
    CInstance instance(0, 0, 100000, a->index, true);
    room.activeInstances.Insert(&instance);
    // This alone moves nothing: the instance must also be put in ActivationQueue, and the move
    // between lists happens in UpdateActiveLists.
    instance.SetDeactivated(true);
    ActivationQueue.AddUnique(&instance);
    UpdateActiveLists();
    EXPECT_EQ(room.activeInstances.count, 0);
    EXPECT_EQ(room.deactivatedInstances.first, &instance);
    // A deactivated instance leaves its object's lists too, so walks over the object no longer
    // meet it.
    EXPECT_EQ(a->directInstances.count, 0);
    // A deactivated instance's object change joins no list.
    instance.ChangeObject(a->index);
    UpdateActiveLists();
    EXPECT_EQ(a->directInstances.count, 0);

    instance.SetDeactivated(false);
    ActivationQueue.AddUnique(&instance);
    UpdateActiveLists();
    EXPECT_EQ(room.activeInstances.first, &instance);
    EXPECT_EQ(room.deactivatedInstances.count, 0);
    EXPECT_EQ(a->directInstances.count, 1);
    room.activeInstances.Remove(&instance);
}

namespace {
// One row per shape. The message is the exact text expected on the error console, empty where
// nothing is reported.
struct PhysicsCase {
    const char* name;
    int32_t shape;
    int32_t pointCount;
    float xscale, yscale;
    float mass;  // density 2 times the bound shape's area, 0 for no body
    const char* message;
};

CGameObject* PhysicsObject(CGameObject* object, const char* name, int32_t shape, const ObjectShapePoint* points,
                           int32_t count)
{
    object->name = DupString(name);
    object->usesPhysics = true;
    object->shape = shape;
    object->shapePointCount = count;
    // Copies three points whatever count says, so callers must pass at least three. A smaller
    // count, as in the "dot" case, then describes a shape with points missing.
    object->shapePoints = new ObjectShapePoint[3]{points[0], points[1], points[2]};
    object->friction = 0.25f;
    object->density = 2;
    return object;
}
}  // namespace

TEST_F(InstanceRecord, PhysicsFixturesFollowTheObjectsShapeAndTheInstancesScale)
{
    // Scaled by 0.1: a circle of radius 1 about (0.2, 0.3); a clockwise
    // triangle of area 0.25.
    static const ObjectShapePoint kPoints[3] = {{2, 3}, {10, 0}, {0, 10}};
    const float pi = 3.14159265f;
    // A circle takes its centre from the first point and its radius from the second, 10 * 0.1 = 1.
    // Scaled by 2 the radius is 2 and the mass 2 * pi * 4. With uneven scales the error is
    // reported and the circle stays unscaled, mass 2 * pi. One point is too few for a circle, so
    // no body is made.
    const PhysicsCase cases[] = {
        {"circle", 0, 2, 2, 2, 2 * pi * 2 * 2, ""},
        {"oval", 0, 2, 2, 1, 2 * pi,
         "ERROR!!! :: Image scale for physics object using circle collision should not vary across axes: oval\n\n"},
        {"dot", 0, 1, 1, 1, 0, "ERROR!!! :: Corrupt shape data for dot\n\n"},
        {"poly", 1, 3, 1, 1, 2 * 0.25f, ""},
    };
    int32_t sprite = NewSprite(1);
    for (const PhysicsCase& c : cases) {
        CGameObject* object = PhysicsObject(NewObject(sprite, 0), c.name, c.shape, kPoints, c.pointCount);
        object->kinematic = true;  // density wins: the body is dynamic
        CInstance instance(0, 0, 100000, object->index, false);
        instance.image_xscale = c.xscale;
        instance.image_yscale = c.yscale;
        // Made anew in each round, so the text of one case does not run into the next.
        ReportCapture errors;
        instance.CreatePhysicsFixture(&room);
        EXPECT_EQ(errors.console.text, c.message) << c.name;
        EXPECT_EQ(PhysicsFixture_Count(), 0) << c.name;  // the template is deleted
        PhysicsBody* body = instance.Extra().physicsBody;
        if (c.mass == 0) {
            EXPECT_EQ(body, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_NEAR(body->GetMass(), c.mass, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(body->GetFriction(0), 0.25f);
        EXPECT_TRUE(body->IsDynamic());
        if (c.shape == 0) {
            // Matches the oval case: when the axes differ the scale falls back to 1, for the
            // offset as for the radius.
            const float scale = c.xscale == c.yscale ? c.xscale : 1;
            // The offset is the negated centre in pixels: the centre (2, 3) at scale 2 gives (-4,
            // -6).
            EXPECT_FLOAT_EQ(body->offsetX, -2 * scale) << c.name;
            EXPECT_FLOAT_EQ(body->offsetY, -3 * scale) << c.name;
        }
    }
}

TEST_F(InstanceRecord, AnObjectWithAShapeOfNoKnownKindBindsNothing)
{
    static const ObjectShapePoint kPoints[3] = {{2, 3}, {10, 0}, {0, 10}};
    // The points and their count are good, so the unknown shape kind is the one reason for the
    // refusal.
    CGameObject* object = PhysicsObject(NewObject(NewSprite(1), 0), "other", 7, kPoints, 3);
    CInstance instance(0, 0, 100000, object->index, false);
    {
        ReportCapture errors;
        instance.CreatePhysicsFixture(&room);
        EXPECT_EQ(errors.console.text, "ERROR!!! :: No fixture shape data present for other\n\n");
        EXPECT_TRUE(FatalErrorShown);
    }
    EXPECT_EQ(instance.Extra().physicsBody, nullptr);
    // Not just unbound: no body was left behind in the world either.
    EXPECT_EQ(world.BodyCount(), 0);
}

TEST_F(InstanceRecord, AMirroredPolygonAddsItsPointsInReverse)
{
    // Clockwise on the screen; mirrored, only the reverse order stays so.
    static const ObjectShapePoint kPoints[3] = {{0, 0}, {10, 0}, {0, 10}};
    CGameObject* object = PhysicsObject(NewObject(NewSprite(1), 0), "mirror", 2, kPoints, 3);
    CInstance instance(0, 0, 100000, object->index, false);
    // Negating x turns the clockwise order into a counterclockwise one, so the points have to be
    // added from last to first.
    instance.image_xscale = -1;
    instance.CreatePhysicsFixture(&room);
    ASSERT_NE(instance.Extra().physicsBody, nullptr);
    // Sides of 10 pixels are 1 after scaling, so the area is 0.5 and, at density 2, the mass is 1.
    EXPECT_NEAR(instance.Extra().physicsBody->GetMass(), 2 * 0.5f, 1e-4f);
    // The object change rebuilds the body for the new object.
    instance.ChangeObject(object->index);
    ASSERT_NE(instance.Extra().physicsBody, nullptr);
    // One body and not two: the rebuild must delete the old body, or it would go on colliding with
    // no instance behind it.
    EXPECT_EQ(world.BodyCount(), 1);
}

TEST(EllipseContainsPoint, InsideOnAndOutsideTheInscribedEllipse)
{
    struct Case {
        int32_t l, t, r, b;
        float x, y;
        bool inside;
    };
    // In the 10 by 20 box the centre is (5, 10) and the radii are 5 and 10. The point (1, 1) gives
    // 0.64 + 0.81 = 1.45, more than 1, so it is outside, while the rim at exactly 1 counts as
    // inside. A flat box has a radius of 0, which cannot be divided by, and contains nothing.
    const Case cases[] = {
        {0, 0, 10, 20, 5, 10, true},   // centre
        {0, 0, 10, 20, 10, 10, true},  // on the rim
        {0, 0, 10, 20, 1, 1, false},   // corner of the box
        {0, 0, 9, 9, 8, 4, true},      // half sizes truncated: centre 4, radius 4
        {0, 0, 9, 9, 8.5f, 4, false},
        {-10, -10, 10, 10, -10, 0, true},
        {5, 5, 5, 9, 5, 7, false},     // flat
    };
    for (const Case& c : cases) EXPECT_EQ(EllipseContainsPoint(c.l, c.t, c.r, c.b, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(InstanceRecord, InObjectModeACopyTakesTheNamedProperties)
{
    // The mode matters while the instances are constructed, as that is when they get their
    // property tables. It is switched off again before the copy, which still works on the tables.
    ObjectMode = true;
    CInstance source(0, 0, 100000, -1, false);
    CInstance copy(0, 0, 100001, -1, false);
    ObjectMode = false;
    ASSERT_NE(source.m_properties, nullptr);
    source.AddReal("score", 12, 7);
    copy.AddReal("stale", 1, 7);
    copy.CopyFrom(&source, false);
    ASSERT_NE(copy.m_properties->Find("score"), nullptr);
    EXPECT_EQ(copy.m_properties->Find("score")->value.real, 12);
    // The copy replaces the target's properties and does not merge them, so a name the source
    // lacks is gone.
    EXPECT_EQ(copy.m_properties->Find("stale"), nullptr);
}

}  // namespace QS_FILE_ID
