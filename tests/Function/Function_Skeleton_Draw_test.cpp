// The skeleton draw built-ins called by name, read back from the software
// device: what they draw, and what they refuse with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Skeleton_Draw.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/VertexBuilderM.h"
#include "Sprite/Sprite_Class.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/WorldFixture.h"
#include "support/GameFiles.h"
#include "support/GpuTestFrame.h"
#include "support/TestSkeletons.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {

// An 8 × 8 white square on the root, a 20 × 20 bounding box around it, and
// "slide", which moves the square 1 pixel a frame.
const char kJson[] = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root"}],
    "slots":[{"name":"body","bone":"arm","attachment":"body"},{"name":"box","bone":"root","attachment":"box"}],
    "skins":{"default":{"body":{"body":{"width":8,"height":8}},
                        "box":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[-10,-10,10,-10,10,10,-10,10]}}}},
    "animations":{"slide":{"bones":{"arm":{"translate":[{"time":0,"x":0},{"time":1,"x":30}]}}}}})";

struct SkeletonDrawFunctions : WorldFixture, BuiltinCalls {
    GpuTestFrame frame{64, 64};
    int32_t skeletonSprite = -1, plainSprite = -1;

    void SetUp() override
    {
        WorldFixture::SetUp();
        ASSERT_TRUE(frame.ok);
        GR_D3D_SetView(0, 0, 64, 64, 0);
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR);
        GR_Draw_SetColour(0xFFFFFF);
        CodeFunction_FreeAll();
        InitSkeletonDrawFunctions();
        skeletonSprite =
            TestSprite_Add({1, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kJson, kTestSkeletonAtlas, TestSkeleton_WhitePage())});
        plainSprite = TestSprite_Add({3, 8, 8});
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        Bone_SetYDown(false);
        WorldFixture::TearDown();
    }
    // (first, animation, skin, frame, x, y, 1, 1, 0, white, alpha 1)
    static std::vector<ScriptValue> Args(double first, const char* animation, double frame, double x, double y)
    {
        return {R(first), S(animation), S(""), R(frame), R(x), R(y), R(1), R(1), R(0), R(0xFFFFFF), R(1)};
    }
    // draw_skeleton_collision's form: no skin, no alpha.
    static std::vector<ScriptValue> CollisionArgs(double sprite, double x, double y)
    {
        return {R(sprite), S("slide"), R(0), R(x), R(y), R(1), R(1), R(0), R(0xFFFFFF)};
    }
    bool Lit(int x, int y) const { return (frame.Pixel(x, y) & 0xFFFFFFu) != 0; }
};

} // namespace

TEST_F(SkeletonDrawFunctions, RefusedCallsDrawNothingAnswerMinusOneAndLogTheirLines)
{
    CInstance plain(0, 0, 100011, -1, false);
    plain.SetSpriteIndex(plainSprite);
    ASSERT_TRUE(Instance_Insert(plain.id, &plain));
    struct Case {
        const char* name;
        double first;  // sprite or instance id
        std::string log;
    };
    const Case cases[] = {
        {"draw_skeleton", double(plainSprite), ""},
        {"draw_skeleton", 999, ""},
        {"draw_skeleton_time", double(plainSprite), ""},
        {"draw_skeleton_collision", double(plainSprite), ""},
        {"draw_skeleton_collision", -1, ""},
        {"draw_skeleton_instance", 424242, "skeleton_draw_instance: could not find specified instance 424242\n"},
        {"draw_skeleton_instance", -4, "skeleton_draw_instance: could not find specified instance -4\n"},
        {"draw_skeleton_instance", double(plain.id), "skeleton_draw_instance: specified instance 100011 does not have skeleton data\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.first));
        testgames::CapturedLog log;
        const bool collision = std::string(c.name) == "draw_skeleton_collision";
        EXPECT_EQ(Num(c.name, collision ? CollisionArgs(c.first, 32, 32) : Args(c.first, "slide", 0, 32, 32), &plain), -1);
        EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
        EXPECT_FALSE(Lit(32, 32));
    }
    // Registered with four arguments, draw_skeleton_instance reads eleven.
    EXPECT_EQ(Num("draw_skeleton_instance", {R(plain.id), S(""), S(""), R(0)}, &plain), -1);
    EXPECT_NE(LastReport().find("4 arguments given, 11 needed"), std::string::npos) << LastReport();
    Instance_Delete(plain.id);
}

TEST_F(SkeletonDrawFunctions, SkeletonsAreDrawnAtTheirFramesAndInstancesOnlyAsCopies)
{
    CInstance animated(0, 0, 100012, -1, false);
    animated.SetSpriteIndex(skeletonSprite);
    ASSERT_TRUE(Instance_Insert(animated.id, &animated));
    CSkeletonInstance* own = animated.GetSkeletonInstance();
    ASSERT_NE(own, nullptr);

    // draw_skeleton poses the caller's own skeleton.
    EXPECT_EQ(Num("draw_skeleton", Args(skeletonSprite, "slide", 10, 20, 32), &animated), -1);
    EXPECT_TRUE(Lit(30, 32));
    EXPECT_FALSE(Lit(20, 32));
    EXPECT_EQ(own->lastFrame, 10);

    // draw_skeleton_instance draws a copy at its own frame and leaves the instance at 10.
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(Num("draw_skeleton_instance", Args(animated.id, "slide", 0, 20, 32)), -1);
    EXPECT_TRUE(Lit(20, 32));
    EXPECT_FALSE(Lit(30, 32));
    EXPECT_EQ(own->lastFrame, 10);

    // Half a second into the one-second slide: 15 pixels along.
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(Num("draw_skeleton_time", Args(skeletonSprite, "slide", 0.5, 10, 32)), -1);
    EXPECT_TRUE(Lit(25, 32));
    EXPECT_FALSE(Lit(10, 32));

    // The bounding box's outline in the draw colour, its inside left alone.
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(Num("draw_skeleton_collision", CollisionArgs(skeletonSprite, 32, 32)), -1);
    // Lines may fall on either pixel beside their coordinate.
    EXPECT_TRUE(Lit(32, 22) || Lit(32, 23));
    EXPECT_TRUE(Lit(42, 32) || Lit(41, 32));
    EXPECT_FALSE(Lit(32, 32));
    Instance_Delete(animated.id);
}

}  // namespace QS_FILE_ID
