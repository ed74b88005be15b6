// Skeleton sprites drawn on the software device and read back: the pose,
// flipping, slot colours, alpha, meshes and page textures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Animation/AnimationState.h"
#include "Animation/Atlas.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/Skin.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/VertexBuilderM.h"
#include "IO/LoadSave.h"
#include "Sprite/Sprite_Skeleton.h"
#include "support/GpuTestFrame.h"
#include "support/ImageFixtures.h"
#include "support/TempFolder.h"
#include "support/TestSkeletons.h"

namespace QS_FILE_ID {

namespace {

// "body" is an 8 × 8 white square 12 pixels right of the arm bone; "tint" a
// red-tinted 8 × 8 square on the root; "slide" moves the arm 1 pixel a
// frame for 30 frames (at 30 frames a second).
const char kJson[] = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root"}],
    "slots":[{"name":"body","bone":"arm","attachment":"body"},
             {"name":"tint","bone":"root","color":"ff0000ff","attachment":"hand"}],
    "skins":{"default":{"body":{"body":{"x":12,"width":8,"height":8}},"tint":{"hand":{"width":8,"height":8}}}},
    "animations":{"slide":{"bones":{"arm":{"translate":[{"time":0,"x":0},{"time":1,"x":30}]}}}}})";

constexpr uint32_t kWhite = Rgba(255, 255, 255, 255), kRed = Rgba(255, 0, 0, 255), kBlack = Rgba(0, 0, 0, 255);

// Works at one unit to the pixel on a 64 x 64 target, so the probe coordinates in the tests follow
// directly from the skeleton's own numbers. The sprite is held by pointer so that a test can
// destroy it early and look at what goes with it.
struct SkeletonDrawTest : ::testing::Test {
    GpuTestFrame frame{64, 64};
    std::unique_ptr<CSkeletonSprite> sprite;

    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        GR_D3D_SetView(0, 0, 64, 64, 0);
        sprite = Load(kJson);
        ASSERT_TRUE(sprite->IsValid());
        Clear();
    }
    // The y direction is set through a free function and so outlives the fixture; it is put back
    // here so that later tests don't inherit it.
    void TearDown() override { Bone_SetYDown(false); }
    // Takes ownership of the raw pointer from TestSkeleton_Make. ASSERT macros need a function
    // returning void, so validity is left for the caller to assert before drawing.
    static std::unique_ptr<CSkeletonSprite> Load(const std::string& json)
    {
        return std::unique_ptr<CSkeletonSprite>(TestSkeleton_Make(json, kTestSkeletonAtlas, TestSkeleton_WhitePage()));
    }
    // Depth and stencil values are passed too, but the flag limits the clear to colour.
    static void Clear() { GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR); }
    // Forces the alpha byte to 255, so comparisons with the opaque constants judge colour alone,
    // whatever alpha blending left in the target.
    uint32_t Rgb(int x, int y) const { return frame.Pixel(x, y) | 0xFF000000u; }
};

} // namespace

TEST_F(SkeletonDrawTest, ThePoseFlipSlotColourAndAlphaReachThePixels)
{
    struct Probe {
        int x;
        uint32_t colour;
    };
    struct Case {
        const char* what;
        int32_t frame;
        float x, xscale, alpha;
        std::vector<Probe> probes;  // on row 32
    };
    // Squares reach 4 pixels either side of their centre. At x 20 the tint covers about 16 to 24
    // and the body, centred on 20 + 12 = 32, about 28 to 36. Frame 10 adds 10 pixels, giving 42
    // and leaving 32 black. A negative xscale at 40 mirrors the offset: 40 - 12 = 28, with nothing
    // at 52. Half alpha of white over black gives about 128.
    const Case cases[] = {
        {"setup pose", 0, 20, 1, 1, {{20, kRed}, {32, kWhite}, {44, kBlack}}},
        {"frame 10 of slide", 10, 20, 1, 1, {{32, kBlack}, {42, kWhite}}},
        {"flipped by a negative xscale", 0, 40, -1, 1, {{40, kRed}, {28, kWhite}, {52, kBlack}}},
        {"alpha 1.5 draws as 1", 0, 20, 1, 1.5f, {{32, kWhite}, {20, kRed}}},
        {"alpha 0.5 blends", 0, 20, 1, 0.5f, {{32, Rgba(128, 128, 128, 255)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for each case: the second expects black at x 32, just where the first drew white.
        Clear();
        SkeletonSprite_DrawSkeleton(sprite.get(), nullptr, nullptr, c.frame, c.x, 32, c.xscale, 1, 0, 0xFFFFFF, c.alpha, nullptr);
        for (const Probe& p : c.probes) EXPECT_TRUE(Near(Rgb(p.x, 32), p.colour, 2)) << "x " << p.x << ": " << std::hex << Rgb(p.x, 32);
    }
}

TEST_F(SkeletonDrawTest, ASlotBlendModeIsNotAppliedTheSlotDrawsWithTheBlendInForce)
{
    std::string json = kJson;
    // 18 is the length of the quoted colour entry being replaced. If that text in kJson changes,
    // find returns npos and replace throws.
    json.replace(json.find(R"("color":"ff0000ff")"), 18, R"("color":"ff0000ff","blend":"additive")");
    const std::unique_ptr<CSkeletonSprite> additive = Load(json);
    ASSERT_TRUE(additive->IsValid());
    // Grey rather than black, because on black additive and normal blending would both give pure
    // red. Here an additive red would come out near (255, 64, 64), which the tolerance of 2
    // rejects.
    GR_D3D_Clear(0xFF404040u, 1.0f, 0, CLEAR_COLOUR);
    SkeletonSprite_DrawSkeleton(additive.get(), nullptr, nullptr, 0, 20, 32, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    EXPECT_TRUE(Near(Rgb(20, 32), kRed, 2)) << std::hex << Rgb(20, 32);
    EXPECT_TRUE(Near(Rgb(32, 32), kWhite, 2));
}

TEST_F(SkeletonDrawTest, TimeDrawsAndInstanceCopiesLeaveTheirSourcesAlone)
{
    // Half of the one-second animation: the arm is 15 pixels along.
    SkeletonSprite_DrawTime(sprite.get(), "slide", nullptr, 0.5f, 10, 32, 1, 1, 0, 0xFFFFFF, 1);
    // 10 for the position, 12 for the body's offset and 15 for the slide make 37. The next probe,
    // 22, is where the body would sit without the animation.
    EXPECT_TRUE(Near(Rgb(37, 32), kWhite, 2));
    EXPECT_TRUE(Near(Rgb(22, 32), kBlack, 2));

    CSkeletonInstance source(sprite.get());
    source.Update(5, 0, 0, 1, 1, 0, nullptr);
    // Kept before the draw, which asks for frame 10 while the source stands at frame 5. The pixels
    // must show frame 10 (20 + 12 + 10 = 42), yet the source must keep both its frame and its
    // track time.
    const float time = AnimationState_GetCurrent(source.state, 0)->time;
    Clear();
    SkeletonSprite_DrawInstance(&source, nullptr, nullptr, 10, 20, 32, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Near(Rgb(42, 32), kWhite, 2));
    EXPECT_EQ(source.lastFrame, 5);
    EXPECT_FLOAT_EQ(AnimationState_GetCurrent(source.state, 0)->time, time);

    // A skeleton without animations draws its setup pose at any time.
    const std::unique_ptr<CSkeletonSprite> still = Load(R"({"bones":[{"name":"root"}],
        "slots":[{"name":"body","bone":"root","attachment":"body"}],
        "skins":{"default":{"body":{"body":{"width":8,"height":8}}}}})");
    ASSERT_TRUE(still->IsValid());
    Clear();
    SkeletonSprite_DrawTime(still.get(), nullptr, nullptr, 3.0f, 32, 32, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Near(Rgb(32, 32), kWhite, 2));
}

TEST_F(SkeletonDrawTest, MeshTrianglesWithIndicesPastTheVerticesAreLeftOut)
{
    // A square mesh of two triangles over the body region.
    const std::unique_ptr<CSkeletonSprite> meshed = Load(R"({"bones":[{"name":"root"}],
        "slots":[{"name":"body","bone":"root","attachment":"body"}],
        "skins":{"default":{"body":{"body":{"type":"mesh","uvs":[0,0,1,0,1,1,0,1],"triangles":[0,1,2,2,3,0],
                 "vertices":[-4,-4,4,-4,4,4,-4,4],"hull":4}}}}})");
    ASSERT_TRUE(meshed->IsValid());
    // The static_cast checks nothing, so the kind is asserted before the triangles are touched.
    // The attachment belongs to the loaded data, so changing it in place affects the next draw of
    // the same sprite.
    auto* mesh = static_cast<MeshAttachment*>(Skin_FindAttachment(meshed->data->defaultSkin, 0, "body"));
    ASSERT_TRUE(mesh && mesh->kind == ATTACHMENT_MESH);
    SkeletonSprite_DrawSkeleton(meshed.get(), nullptr, nullptr, 0, 32, 32, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    EXPECT_TRUE(Near(Rgb(32, 32), kWhite, 2));
    EXPECT_TRUE(Near(Rgb(40, 32), kBlack, 2));

    // Set after loading, as a linked mesh could: the first triangle names a vertex the mesh lacks.
    mesh->triangles = {0, 1, 9, 2, 3, 0};
    Clear();
    SkeletonSprite_DrawSkeleton(meshed.get(), nullptr, nullptr, 0, 32, 32, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    // Triangle 2, 3, 0 remains. Skeleton y points up here, so its corners land at (36, 28), (28,
    // 28) and (28, 36): the upper left half. (30, 30) lies inside it, while (34, 34) is across the
    // diagonal, in the half that was dropped.
    EXPECT_TRUE(Near(Rgb(30, 30), kWhite, 2)) << "the other triangle is still drawn";
    EXPECT_TRUE(Near(Rgb(34, 34), kBlack, 2));
}

TEST_F(SkeletonDrawTest, PageTexturesComeFromTheRecordAndGoWithTheirSprite)
{
    const AtlasPage* page = sprite->atlas->pages[0].get();
    // Copied out because the page dies with the sprite; after the reset below only this number may
    // still be used.
    const int32_t texture = page->rendererObject;
    ASSERT_TRUE(GR_Texture_Exists(texture));
    EXPECT_EQ(page->width, 64);

    // An atlas that is not a skeleton sprite's own only borrows its texture.
    Atlas* borrowed = Atlas_Create(kTestSkeletonAtlas, std::strlen(kTestSkeletonAtlas), "", nullptr);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->pages[0]->rendererObject, -1) << "no page file";
    // Lends the sprite's live texture to the second atlas, so destroying that atlas would show if
    // it freed what it doesn't own.
    borrowed->pages[0]->rendererObject = texture;
    Atlas_Destroy(borrowed);
    EXPECT_TRUE(GR_Texture_Exists(texture));

    sprite.reset();
    EXPECT_FALSE(GR_Texture_Exists(texture));

    // Read from files, a page is the image found in the game's folder, at its own size.
    TempFolder game;
    std::filesystem::create_directories(game / "hero");
    // 32 x 16 differs from the width of 64 that the same atlas text gave above, so the sizes
    // checked below can only match if they come from the image.
    const std::vector<uint8_t> png = ImageFixtures::EncodeRgbaPng(32, 16, std::vector<uint8_t>(32 * 16 * 4, 255));
    game.Write("hero/page.png", std::string(png.begin(), png.end()));
    InitProgramDirectory((game / "data.win").c_str());
    Atlas* fromFiles = Atlas_Create(kTestSkeletonAtlas, std::strlen(kTestSkeletonAtlas), "hero", nullptr);
    // The program directory is global state. It is reset before the next ASSERT, since a failing
    // one returns at once and would leave it pointing into the temporary folder.
    InitProgramDirectory(nullptr);
    ASSERT_NE(fromFiles, nullptr);
    const AtlasPage* filePage = fromFiles->pages[0].get();
    EXPECT_TRUE(GR_Texture_Exists(filePage->rendererObject));
    EXPECT_EQ(filePage->width, 32);
    EXPECT_EQ(filePage->height, 16);
    // Destroying a plain atlas leaves its textures alive, so this one is freed by hand, and first,
    // because filePage goes with the atlas.
    GR_Texture_Free(filePage->rendererObject);
    Atlas_Destroy(fromFiles);

    // A page image that does not decode leaves the page without a texture, and nothing is drawn.
    const std::unique_ptr<CSkeletonSprite> broken(TestSkeleton_Make(kJson, kTestSkeletonAtlas, {1, 2, 3}));
    // The sprite still counts as valid: an undecodable page costs it the texture, not the
    // skeleton.
    ASSERT_TRUE(broken->IsValid());
    EXPECT_EQ(broken->atlas->pages[0]->rendererObject, -1);
    SkeletonSprite_DrawSkeleton(broken.get(), nullptr, nullptr, 0, 20, 32, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    // The body would be white here, as in the setup pose case. Nothing earlier in this test draws,
    // so the black from SetUp is still in place without another clear.
    EXPECT_TRUE(Near(Rgb(32, 32), kBlack, 2));
}

}  // namespace QS_FILE_ID
