// Type and system tables: id reuse, defaults and clearing, and what room
// changes do to systems with and without layers.
#include <gtest/gtest.h>

#include "Particle/ParticleFixture.h"
#include "Runner/Run_Room.h"
#include "World/Camera.h"
#include "World/Room_Layers.h"
#include "World/Room_Main.h"

namespace QS_FILE_ID {

TEST_F(ParticleFixture, DestroyedIdsComeBackLowestFirstWithoutGrowingTheTables)
{
    // Types and systems follow the same id rules, so the calls are held as function pointers and a
    // single body checks both tables. The lambda only supplies the arguments that
    // ParticleSystem_Create needs.
    struct Table {
        int32_t (*create)();
        void (*destroy)(int32_t);
        int32_t (*count)();
    };
    for (const Table& table : {Table{ParticleType_Create, ParticleType_Destroy, ParticleType_Count},
                               Table{[] { return ParticleSystem_Create(-1, true); }, ParticleSystem_Destroy,
                                     ParticleSystem_Count}}) {
        auto [create, destroy, count] = table;
        EXPECT_EQ(create(), 0);
        EXPECT_EQ(create(), 1);
        EXPECT_EQ(create(), 2);
        destroy(1);
        EXPECT_EQ(create(), 1);
        destroy(2);
        EXPECT_EQ(create(), 2);
        // Five creations and two removals leave three entries, because each freed slot was filled
        // again before the table grew.
        EXPECT_EQ(count(), 3);
        // Ids past the end or negative are ignored and don't disturb the count.
        destroy(7);
        destroy(-1);
        EXPECT_EQ(count(), 3);
    }
    EXPECT_FALSE(ParticleType_Exists(3));
    EXPECT_FALSE(ParticleSystem_Exists(-1));
    EXPECT_EQ(ParticleSystem_GetLayer(9), -1);
}

TEST_F(ParticleFixture, ClearingATypeRestoresDefaultsButKeepsBlendingAndTheLastColourParameters)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetAdditive(t, true);
    // Mode 3 takes six values. A clear puts white into the first three only, so entry 0 goes from
    // 1 to 0xFFFFFF while entry 3 keeps its 4.
    const int32_t rgb[6] = {1, 2, 3, 4, 5, 6};
    ParticleType_SetColour(t, 3, rgb);
    ParticleType_SetSprite(t, 4, false, true, true);
    ParticleType_SetLife(t, 5, 6);
    ParticleType_SetGravity(t, 1, 90);
    ParticleType_SetAlpha(t, 0.1f, 0.2f, 0.3f);
    ParticleType_Clear(t);
    // A reference to the type itself, not a copy, so the checks after the later setters see their
    // effect.
    const ParticleType& c = *ParticleType_Get(t);
    EXPECT_TRUE(c.additive);
    EXPECT_EQ(c.colourMode, 0);
    EXPECT_EQ(c.colour[0], 0xFFFFFF);
    EXPECT_EQ(c.colour[2], 0xFFFFFF);
    EXPECT_EQ(c.colour[3], 4);
    EXPECT_EQ(c.colour[5], 6);
    EXPECT_EQ(c.sprite, -1);
    EXPECT_TRUE(c.animate);
    EXPECT_FALSE(c.randomImage);
    EXPECT_EQ(c.lifeMin, 100);
    EXPECT_EQ(c.gravAmount, 0);
    EXPECT_EQ(c.gravDir, 270);
    EXPECT_EQ(c.alphaMiddle, 1);
    // A shape after a sprite draws the shape; a sprite after a shape keeps the shape stored.
    ParticleType_SetSprite(t, 3, true, false, false);
    ParticleType_SetShape(t, 5);
    EXPECT_EQ(c.sprite, -1);
    ParticleType_SetSprite(t, 3, true, false, false);
    EXPECT_EQ(c.shape, 5);
}

TEST_F(ParticleFixture, WithoutLayersRoomChangesLeaveSystemsAndDepthIsOnlyStored)
{
    // In layer mode this false would tie the system to the room. Without layers it leaves
    // transient unset, and the system survives both room calls.
    const int32_t s = ParticleSystem_Create(-1, false);
    ParticleSystem_SetDepth(s, 42.5f);
    ParticleSystem_RoomEnd();
    ParticleSystem_RoomStart();
    ASSERT_TRUE(ParticleSystem_Exists(s));
    // The stored depth keeps its fraction, unlike the depth of a layer made for it.
    EXPECT_EQ(ParticleSystem_Get(s)->depth, 42.5f);
    EXPECT_EQ(ParticleSystem_Get(s)->elementId, -1);
    EXPECT_FALSE(ParticleSystem_Get(s)->transient);
}

namespace {
// Two rooms in layer mode; room 0 has a layer "fx" at depth 20 (id kept).
struct ParticleLayers : ParticleFixture {
    // Kept as an id and not a pointer, since tests still compare against it after the room with
    // the layer has been left.
    int32_t fxLayer = -1;
    void SetUp() override
    {
        ParticleFixture::SetUp();
        LayerMode = true;
        Room_Init();
        for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(Room_Add(), i);
        CameraList::CreateCamera();
        Run_StartRoom(0, true);
        // Needs Run_Room, so the layer can only be made once Run_StartRoom has set the current
        // room.
        RoomLayer* layer = Layer_Create(Run_Room, 20, "fx");
        ASSERT_NE(layer, nullptr);
        fxLayer = layer->id;
    }
    void TearDown() override
    {
        // Done ahead of Run_EndGame, so that no system still has an element on a layer when the
        // game ends.
        ParticleSystem_FreeAll();
        Run_EndGame();
        PendingRoomCode = -1;
        ParticleFixture::TearDown();
    }
    // Null both for a system without an element and for an element that the current room doesn't
    // have. The system itself must exist, as the result of ParticleSystem_Get is used unchecked.
    static RoomLayer* LayerOf(int32_t system)
    {
        RoomLayer* layer = nullptr;
        const int32_t element = ParticleSystem_Get(system)->elementId;
        return element != -1 && Layer_FindElement(Run_Room, element, &layer) ? layer : nullptr;
    }
};
}  // namespace

TEST_F(ParticleLayers, SystemsStandOnLayersAndTransientOnesEndWithTheRoom)
{
    // An unknown layer makes the whole creation fail, and no slot in the table is taken.
    EXPECT_EQ(ParticleSystem_Create(fxLayer + 100, true), -1);
    EXPECT_EQ(ParticleSystem_Count(), 0);
    const int32_t kept = ParticleSystem_Create(fxLayer, true), gone = ParticleSystem_Create(fxLayer, false);
    const int32_t plain = ParticleSystem_Create(-1, true);
    ASSERT_NE(LayerOf(kept), nullptr);
    EXPECT_EQ(LayerOf(kept)->id, fxLayer);
    // A system takes over the depth of the layer it's placed on. Without a layer it gets a dynamic
    // one at depth 0.
    EXPECT_EQ(ParticleSystem_Get(kept)->depth, 20);
    ASSERT_NE(LayerOf(plain), nullptr);
    EXPECT_EQ(LayerOf(plain)->depth, 0);
    EXPECT_TRUE(LayerOf(plain)->dynamic);

    SwitchRoom(1);  // no layer of that id: the kept system goes at its depth
    EXPECT_FALSE(ParticleSystem_Exists(gone));
    ASSERT_NE(LayerOf(kept), nullptr);
    EXPECT_EQ(LayerOf(kept)->depth, 20);
    EXPECT_TRUE(LayerOf(kept)->dynamic);
    // The layer asked for is remembered separately from the layer the element stands on, so the
    // old id is still reported although the system now stands on a dynamic layer.
    EXPECT_EQ(ParticleSystem_GetLayer(kept), fxLayer);

    // Clearing takes the system off its layer until its depth is set.
    ParticleSystem_Clear(kept);
    EXPECT_EQ(LayerOf(kept), nullptr);
    EXPECT_EQ(ParticleSystem_GetLayer(kept), -1);
    ParticleSystem_SetDepth(kept, -7.9f);
    ASSERT_NE(LayerOf(kept), nullptr);
    // A layer's depth is whole, and the fraction is cut off towards zero: -7.9 gives -7, where
    // rounding down would give -8.
    EXPECT_EQ(LayerOf(kept)->depth, -7);
}

TEST_F(ParticleLayers, ALayerOfAnotherTargetRoomPutsTheSystemAtItsDepthInTheCurrentRoom)
{
    const int32_t s = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(s, 33);
    CGameRoom* other = Room_Get(1);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, Run_Room);
    RoomLayer* far = Layer_Create(other, 20, "far");
    ASSERT_NE(far, nullptr);
    // Makes layer ids resolve in room 1. It's a global, so it's set back right after the call,
    // before anything else looks up a layer.
    LayerTargetRoom = 1;
    ParticleSystem_SetLayer(s, far->id);
    LayerTargetRoom = -1;
    ASSERT_NE(LayerOf(s), nullptr);
    // The depth stays 33 and doesn't become the 20 of the far layer: the element goes into the
    // current room, and only the id is taken from the other one.
    EXPECT_EQ(LayerOf(s)->depth, 33);
    EXPECT_TRUE(LayerOf(s)->dynamic);
    EXPECT_EQ(ParticleSystem_GetLayer(s), far->id);
}

}  // namespace QS_FILE_ID
