// Collision tests of instances that show a skeleton: the polygons of its
// bounding-box attachments are the mask.
#include <gtest/gtest.h>

#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Skeleton.h"
#include "World/Instance.h"
#include "World/Instance_Destroy.h"
#include "World/WorldFixture.h"
#include "support/TestSkeletons.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {

// A diamond of radius 10 around the root, the same upside down.
const char kDiamond[] = R"({"bones":[{"name":"root"}],
    "slots":[{"name":"hit","bone":"root","attachment":"box"},{"name":"body","bone":"root","attachment":"body"}],
    "skins":{"default":{"hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[0,-10,10,0,0,10,-10,0]}},
                        "body":{"body":{}}}},
    "animations":{"idle":{}}})";
const char kNoBoxes[] = R"({"bones":[{"name":"root"}],"slots":[{"name":"body","bone":"root","attachment":"body"}],
    "skins":{"default":{"body":{"body":{}}}}})";

// The diamond with an animation of 30 frames whose key event lies between frames 1 and 2.
const char kKeyedDiamond[] = R"({"bones":[{"name":"root"}],
    "slots":[{"name":"hit","bone":"root","attachment":"box"}],
    "skins":{"default":{"hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[0,-10,10,0,0,10,-10,0]}}}},
    "events":{"key":{}},
    "animations":{"walk":{"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":0}]}},
                          "events":[{"time":0.05,"name":"key"}]}}})";

struct SkeletonCollision : WorldFixture {
    void SetUp() override
    {
        WorldFixture::SetUp();
        diamond = TestSprite_Add({SPRITE_SKELETON_FRAMES, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kDiamond)});
        noBoxes = TestSprite_Add({SPRITE_SKELETON_FRAMES, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kNoBoxes)});
        // Frames without masks: the rectangle alone is the shape.
        block = TestSprite_Add({1, 4, 4});
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        Bone_SetYDown(false);
    }
    CInstance* Make(int32_t sprite, float x, float y)
    {
        auto* instance = new CInstance(x, y, nextId++, -1, false);
        instance->SetSpriteIndex(sprite);
        instance->SetMaskIndex(-1);
        owned.emplace_back(instance);
        return instance;
    }

    int32_t diamond = -1, noBoxes = -1, block = -1;
    int32_t nextId = 100001;
    std::vector<std::unique_ptr<CInstance>> owned;
};

} // namespace

TEST_F(SkeletonCollision, ThePolygonsGiveThePreciseBoxAndDecideEachShape)
{
    CInstance* a = Make(diamond, 100, 100);
    // (92, 92) is in the box but outside the diamond.
    EXPECT_TRUE(a->CollisionPoint(100, 100, true));
    EXPECT_TRUE(a->CollisionPoint(92, 92, false));
    EXPECT_FALSE(a->CollisionPoint(92, 92, true));
    EXPECT_FALSE(a->CollisionPoint(100, 115, false));
    EXPECT_EQ(a->bbox_left, 90);
    EXPECT_EQ(a->bbox_top, 90);
    EXPECT_EQ(a->bbox_right, 110);
    EXPECT_EQ(a->bbox_bottom, 110);
    EXPECT_TRUE(a->m_precise);

    // Lines and rectangles meet the polygon across its edges or inside it.
    EXPECT_TRUE(a->CollisionLine(80, 100, 120, 100, true));
    EXPECT_TRUE(a->CollisionLine(98, 100, 102, 100, true));
    EXPECT_FALSE(a->CollisionLine(91, 92, 93, 91, true));
    EXPECT_TRUE(a->CollisionRectangle(95, 95, 120, 105, true));
    EXPECT_TRUE(a->CollisionRectangle(98, 98, 102, 102, true));
    EXPECT_FALSE(a->CollisionRectangle(90, 90, 93, 93, true));

    // An ellipse box one pixel wide has a zero integer radius.
    EXPECT_TRUE(a->CollisionEllipse(100, 95, 101, 105, true));
    EXPECT_FALSE(a->CollisionEllipse(91, 91, 92, 93, true));
    EXPECT_TRUE(a->CollisionEllipse(92, 95, 108, 105, true));

    // The box follows the instance.
    a->SetPosition(200, 50);
    EXPECT_TRUE(a->CollisionPoint(200, 50, true));
    EXPECT_FALSE(a->CollisionPoint(100, 100, false));
    EXPECT_EQ(a->bbox_left, 190);
}

TEST_F(SkeletonCollision, InstancesMeetThroughPolygonsOrTheOthersRectangle)
{
    CInstance* a = Make(diamond, 100, 100);
    struct Case {
        int32_t sprite;
        float x, y;
        bool precise, imprecise;
    };
    const Case cases[] = {
        {diamond, 118, 100, true, true},   // the tips cross
        {diamond, 119, 119, false, true},  // the boxes touch at a corner, the polygons do not
        {diamond, 140, 100, false, false},
        {block, 98, 98, true, true},       // a sprite without masks inside the diamond
        {block, 90, 90, false, true},      // its corner of the box, outside the diamond
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sprite << " at " << c.x << ", " << c.y);
        CInstance* b = Make(c.sprite, c.x, c.y);
        EXPECT_EQ(a->CollisionInstance(b, true), c.precise);
        EXPECT_EQ(b->CollisionInstance(a, true), c.precise);
        EXPECT_EQ(a->CollisionInstance(b, false), c.imprecise);
        b->m_marked = true;
        EXPECT_FALSE(a->CollisionInstance(b, false));
    }
}

TEST_F(SkeletonCollision, ASkeletonWithoutBoundingBoxesNeverCollides)
{
    CInstance* a = Make(noBoxes, 100, 100);
    SkeletonRect box{};
    ASSERT_NE(a->GetSkeletonInstance(), nullptr);
    EXPECT_FALSE(a->GetSkeletonInstance()->GetBoundingBox(a->GetSkeletonPose(false), &box));
    // The sprite's own rectangle is the box; precise tests find no polygon in it.
    EXPECT_TRUE(a->CollisionPoint(110, 110, false));
    EXPECT_FALSE(a->CollisionPoint(110, 110, true));
    EXPECT_FALSE(a->CollisionLine(90, 110, 140, 110, true));
    EXPECT_FALSE(a->CollisionEllipse(100, 100, 131, 131, true));
    EXPECT_FALSE(a->CollisionInstance(Make(diamond, 110, 110), true));
    EXPECT_FALSE(a->CollisionInstance(Make(block, 110, 110), true));
}

TEST_F(SkeletonCollision, ASpriteTestNeedsASprite)
{
    CInstance* a = Make(diamond, 100, 100);
    CSkeletonInstance* skeleton = a->GetSkeletonInstance();
    const SkeletonPose pose = a->GetSkeletonPose(false);
    const SkeletonPose theirs{0, 100, 100, 1, 1, 0, nullptr};
    EXPECT_FALSE(skeleton->CollideSprite(pose, nullptr, {95, 95, 105, 105}, theirs));
    // A mask decides pixel by pixel; a zero scale maps to no pixel.
    const uint8_t empty[16] = {}, full[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const SkeletonSpriteMask blank{4, 4, 0, 0, empty}, solid{4, 4, 0, 0, full};
    EXPECT_FALSE(skeleton->CollideSprite(pose, &blank, {100, 100, 103, 103}, theirs));
    EXPECT_TRUE(skeleton->CollideSprite(pose, &solid, {100, 100, 103, 103}, theirs));
    EXPECT_FALSE(skeleton->CollideSprite(pose, &solid, {100, 100, 103, 103}, {0, 100, 100, 0, 0, 0, nullptr}));
}

namespace {

// What the game code of a posed instance's skeleton events does, once.
enum class Act { ShowSprite, ShowSkeleton, ChangeObject, Destroy };
struct PoseAction {
    bool onKey;  // in the Animation Event, else the Animation Update
    Act act;
    int32_t sprite, object;
    int32_t runs;
};
PoseAction g_action;
CInstance* g_drawn = nullptr;

void ActOnce(void* instance, int32_t, const Event* event)
{
    if ((event != nullptr) != g_action.onKey || g_action.runs++ > 0) return;
    auto* self = static_cast<CInstance*>(instance);
    switch (g_action.act) {
    case Act::ShowSprite:
    case Act::ShowSkeleton: self->SetSpriteIndex(g_action.sprite); break;
    case Act::ChangeObject: self->ChangeObject(g_action.object); break;
    case Act::Destroy: Instance_Destroy(self); break;
    }
}

CSkeletonInstance* DrawnSkeleton(void** instance)
{
    *instance = g_drawn;
    return g_drawn->GetSkeletonInstance();
}

} // namespace

// Game code run by a pose may replace, free or destroy what the pose and its
// caller go on to use: the draw and the collision tests finish on what the
// instance now shows.
TEST_F(SkeletonCollision, SkeletonEventsMayReplaceTheSkeletonBeingPosed)
{
    const int32_t keyed = TestSprite_Add({SPRITE_SKELETON_FRAMES, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kKeyedDiamond)});
    const int32_t blockObject = NewObject();
    Object_Get(blockObject)->sprite = block;
    const SkeletonEventHook oldEvents = SkeletonInstance_SetEventHook(ActOnce);
    const SkeletonDrawInstanceHook oldDraw = SkeletonSprite_SetDrawInstanceHook(DrawnSkeleton);
    struct Case {
        bool draw, onKey;
        Act act;
        int32_t shows;  // the sprite afterwards
    };
    const Case cases[] = {
        {true, false, Act::ShowSprite, block},     {true, false, Act::ShowSkeleton, diamond}, {true, false, Act::ChangeObject, block},
        {true, false, Act::Destroy, keyed},        {true, true, Act::ShowSprite, block},      {true, true, Act::ShowSkeleton, diamond},
        {true, true, Act::Destroy, keyed},         {false, true, Act::ShowSprite, block},     {false, true, Act::ShowSkeleton, diamond},
        {false, true, Act::ChangeObject, block},   {false, true, Act::Destroy, keyed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draw " << c.draw << " key " << c.onKey << " act " << static_cast<int>(c.act));
        CInstance* a = Make(keyed, 100, 100);
        g_action = {c.onKey, c.act, c.act == Act::ShowSkeleton ? diamond : block, blockObject, 0};
        const CSkeletonSprite* shown = Sprite_Get(keyed)->skeleton;
        // Frame 0, then frame 3 past the key.
        for (int32_t frame : {0, 3}) {
            a->image_index = static_cast<float>(frame);
            if (c.draw) {
                g_drawn = a;
                SkeletonSprite_Draw(shown, frame, a->x, a->y, 1, 1, 0, 0xFFFFFF, 1);
            } else {
                a->CollisionPoint(100, 100, true);
            }
        }
        EXPECT_GE(g_action.runs, 1);
        EXPECT_EQ(a->sprite_index, c.shows);
        EXPECT_EQ(a->m_marked, c.act == Act::Destroy);
        // Tests go on with what the instance shows now: the block's box, or a fresh diamond.
        const bool live = c.act != Act::Destroy;
        EXPECT_EQ(a->CollisionPoint(100, 100, true), live);
        if (live) {
            EXPECT_EQ(a->bbox_right, c.shows == block ? 103 : 110);
        }
        EXPECT_EQ(a->GetSkeletonInstance() != nullptr, c.shows != block);
    }
    SkeletonSprite_SetDrawInstanceHook(oldDraw);
    SkeletonInstance_SetEventHook(oldEvents);
}

namespace {
int32_t g_spriteDeletes = 0;

void DeleteShownSprite(void* instance, int32_t, const Event* event)
{
    if (!event || g_spriteDeletes++ > 0) return;
    Sprite_Delete(static_cast<CInstance*>(instance)->sprite_index);
}
} // namespace

// Game code may delete the skeleton sprite an instance shows, even from that
// instance's own key event: the pose ends on data kept alive, and every
// instance that showed the sprite drops its skeleton instead of using freed data.
TEST_F(SkeletonCollision, DeletingTheShownSkeletonSpriteDropsEverySkeletonMadeFromIt)
{
    const int32_t keyed = TestSprite_Add({SPRITE_SKELETON_FRAMES, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kKeyedDiamond)});
    const SkeletonEventHook oldEvents = SkeletonInstance_SetEventHook(DeleteShownSprite);
    g_spriteDeletes = 0;
    CInstance* posed = Make(keyed, 100, 100);
    CInstance* other = Make(keyed, 100, 100);
    ASSERT_NE(other->GetSkeletonInstance(), nullptr);
    for (int32_t frame : {0, 3}) {
        posed->image_index = static_cast<float>(frame);
        posed->CollisionPoint(100, 100, true);
    }
    EXPECT_EQ(g_spriteDeletes, 1);
    EXPECT_EQ(posed->GetSkeletonInstance(), nullptr);
    EXPECT_EQ(other->GetSkeletonInstance(), nullptr);
    EXPECT_FALSE(other->CollisionPoint(100, 100, true));
    SkeletonInstance_SetEventHook(oldEvents);
}

}  // namespace QS_FILE_ID
