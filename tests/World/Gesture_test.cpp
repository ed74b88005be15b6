// The gesture recogniser as a table of touch sequences: what each frame's
// touch state turns into, on the instance under the touch and globally.
#include "World/Gesture_Main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Base/Matrix.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_GuiMapping.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "IO/IO_Main.h"
#include "World/Object_Lists.h"
#include "World/WorldFixture.h"

namespace QS_FILE_ID {

namespace {
// Reads a number from a script map. A missing map or key gives -999, which then shows up in the
// compared text as a plain mismatch.
double MapNumber(int32_t map, const char* key)
{
    DsMap* m = DsMapTable.Get(map);
    if (!m) return -999;
    ScriptValue k = ScriptValue_Undefined();
    ScriptValue_InitString(&k, key);
    DsMapElement* e = m->FindElement(&k);
    // Releases the key's string. The element found belongs to the map, so it can still be read
    // afterwards.
    ScriptValue_SetUndefined(&k);
    return e ? e->value.real : -999;
}

// One frame of input for the first touch device, with the position in window pixels.
struct Touch {
    int ms;  // frame time
    bool held;
    int x, y;
};

// Two instances listen: one under the touch for the plain gesture events, one far away for the
// global ones. Their handlers turn each event into a short text, such as "drag@120 dx50", and a
// test compares the two lists of texts with what it expects.
struct GestureTest : WorldFixture {
    std::vector<std::string> local, global;
    CInstance* target = nullptr;

    void SetUp() override
    {
        WorldFixture::SetUp();
        // Gestures are recognised only in this mode; LegacyGamesHaveNoGestures switches it off
        // again.
        LayerMode = true;
        const int32_t a = NewObject(), b = NewObject();
        for (int s = 0; s <= 5; ++s) {
            eventmodule::SetHandler(Object_Get(a), EVENT_GESTURE, s, 0);
            eventmodule::SetHandler(Object_Get(b), EVENT_GESTURE, GESTURE_GLOBAL + s, 1);
        }
        // Must follow the SetHandler calls, since the lists are built from the handlers present at
        // this moment. A test that adds a handler later builds them again.
        Object_BuildEventLists();
        // A 40 x 40 target around (10..50, 10..50); the global listener far away.
        target = room.CreateInstance(10, 10, a);
        target->bbox_left = target->bbox_top = 10;
        target->bbox_right = target->bbox_bottom = 50;
        // Marks the box set by hand as up to date, so that it is not worked out again from the
        // instance.
        target->m_bboxDirty = false;
        room.CreateInstance(900, 900, b);
        // Static because the hooks below use the array after SetUp has returned.
        static const char* const kNames[] = {"tap", "double", "start", "drag", "end", "flick"};
        eventmodule::Hooks[0] = [this](CInstance*, CInstance*) { local.push_back(Describe(kNames)); };
        eventmodule::Hooks[1] = [this](CInstance*, CInstance*) { global.push_back(Describe(kNames)); };
    }
    void TearDown() override
    {
        // Drops any touch still in progress, so that a sequence ending without a release does not
        // carry over into the next test.
        Gesture_Reset();
        Object_FreeEventLists();
        WorldFixture::TearDown();
    }
    static std::string Describe(const char* const* names)
    {
        // Global events have the same sub-kinds moved up by GESTURE_GLOBAL; the remainder brings
        // both sets onto one table of names.
        const int sub = Event_CurrentNumber % GESTURE_GLOBAL;
        std::string text = names[sub];
        // The data map belongs to the event being run, so it has to be read here, inside the
        // handler.
        const int32_t map = Gesture_EventData;
        text += "@" + std::to_string(static_cast<int>(MapNumber(map, "posX")));
        if (sub == GESTURE_DRAGGING) text += " dx" + std::to_string(static_cast<int>(MapNumber(map, "diffX")));
        if (sub == GESTURE_DRAG_END) text += MapNumber(map, "isflick") == 1 ? " flick" : " slow";
        return text;
    }
    void Play(const std::vector<Touch>& touches)
    {
        for (const Touch& t : touches) {
            IO_Input.buttonHeld[0] = t.held ? 1 : 0;
            IO_Input.deviceX[0] = t.x;
            IO_Input.deviceY[0] = t.y;
            // Times are in microseconds from a base of one second: a frame at 16 ms is passed as
            // 1016000. Unless the recogniser is reset in between, a second Play in one test has to
            // start later than the first ended.
            Gesture_UpdateAt(1000000 + t.ms * 1000);
        }
    }
};

using Texts = std::vector<std::string>;

TEST_F(GestureTest, TouchSequences)
{
    struct Case {
        const char* name;
        std::vector<Touch> touches;
        Texts local, global;
    };
    // At 96 dots per inch, 192 pixels are two inches, too far apart for a double tap. Both taps of
    // that case are placed at 212, outside the target's box, so the local list stays empty. In the
    // fast drag the start is reported where the touch went down, 20, and not at 70 where the
    // movement was noticed; the next frame gives the step from 70 to 120 as dx50.
    const Case cases[] = {
        {"a click and nothing after it: one tap",
         {{0, true, 20, 20}, {16, false, 20, 20}, {100, false, 20, 20}, {200, false, 20, 20}},
         {"tap@20"}, {"tap@20"}},
        {"held 0.2 s without moving: a drag",
         {{0, true, 20, 20}, {100, true, 20, 20}, {200, true, 20, 20}, {216, false, 20, 20}},
         {"start@20", "end@20 slow"}, {"start@20", "end@20 slow"}},
        {"two quick clicks on one spot: one double tap",
         {{0, true, 20, 20}, {16, false, 20, 20}, {100, true, 21, 20}, {116, false, 21, 20}, {400, false, 0, 0}},
         {"double@21"}, {"double@21"}},
        // The first tap is placed where the touch is when it is decided.
        {"two clicks two inches apart: two taps",
         {{0, true, 20, 20}, {16, false, 20, 20}, {100, true, 212, 20}, {116, false, 212, 20}, {400, false, 0, 0}},
         {}, {"tap@212", "tap@212"}},
        {"a fast release while dragging: drag end, then a flick",
         {{0, true, 20, 20}, {16, true, 70, 20}, {32, true, 120, 20}, {48, false, 120, 20}},
         {"start@20", "drag@120 dx50", "end@120 flick", "flick@120"},
         {"start@20", "drag@120 dx50", "end@120 flick", "flick@120"}},
        {"a second press held: a tap, then a drag",
         {{0, true, 20, 20}, {16, false, 20, 20}, {100, true, 20, 20}, {300, true, 20, 20}, {316, false, 20, 20}},
         {"tap@20", "start@20", "end@20 slow"}, {"tap@20", "start@20", "end@20 slow"}},
    };
    for (const Case& c : cases) {
        local.clear();
        global.clear();
        // Each case starts again at 0 ms, so the state and times of the case before must be
        // forgotten.
        Gesture_Reset();
        Play(c.touches);
        EXPECT_EQ(local, c.local) << c.name;
        EXPECT_EQ(global, c.global) << c.name;
    }
}

TEST_F(GestureTest, SettingsChangeTheThresholds)
{
    // 50000 microseconds are 50 ms. The second press comes 84 ms after the first release, so each
    // click becomes a tap of its own; with the default setting a similar pair gives one double
    // tap.
    Gesture_Settings.doubleTapTime = 50000;
    Play({{0, true, 20, 20}, {16, false, 20, 20}, {100, true, 20, 20}, {116, false, 20, 20}, {400, false, 0, 0}});
    EXPECT_EQ(global, (Texts{"tap@20", "tap@20"})) << "the second press came too late for a double tap";
    global.clear();
    Gesture_Settings = GestureSettings{};
    Gesture_DpiX = 960;  // fifty pixels are now short of a tenth of an inch
    // The same 50 pixels in 16 ms would start a drag at 96 dots per inch, being about 0.52 inch.
    // At 960 they are about 0.05 inch and count as holding still, so the release gives a tap at
    // 70.
    Play({{1000, true, 20, 20}, {1016, true, 70, 20}, {1032, false, 70, 20}, {1300, false, 0, 0}});
    Gesture_DpiX = 96;
    EXPECT_EQ(global, (Texts{"tap@70"}));
}

TEST_F(GestureTest, LegacyGamesHaveNoGestures)
{
    LayerMode = false;
    Play({{0, true, 20, 20}, {16, false, 20, 20}, {400, false, 20, 20}});
    EXPECT_TRUE(local.empty());
    EXPECT_TRUE(global.empty());
}

TEST_F(GestureTest, AnInstanceMadeDuringTheDispatchWaitsForTheNext)
{
    const int32_t late = NewObject();
    eventmodule::SetHandler(Object_Get(late), EVENT_GESTURE, GESTURE_GLOBAL + GESTURE_TAP, 2);
    // Built again because the lists made in SetUp do not know the new handler.
    Object_BuildEventLists();
    int lateRuns = 0;
    eventmodule::Hooks[2] = [&](CInstance*, CInstance*) { ++lateRuns; };
    eventmodule::Hooks[1] = [&](CInstance*, CInstance*) {
        // Adds a late listener while the global tap is being dispatched. The first tap must not
        // reach it. On the second tap the earlier one runs, and if another is made just before
        // that, it has to wait in turn, so the count is exactly 1.
        if (Event_CurrentNumber == GESTURE_GLOBAL + GESTURE_TAP && lateRuns == 0) room.CreateInstance(0, 0, late);
    };
    Play({{0, true, 20, 20}, {16, false, 20, 20}, {400, false, 20, 20}});
    EXPECT_EQ(lateRuns, 0);
    Play({{500, true, 20, 20}, {516, false, 20, 20}, {900, false, 20, 20}});
    EXPECT_EQ(lateRuns, 1);
}

// An event that destroys its data map and makes a map of its own, which
// takes that slot: the gesture's clean-up leaves the game's map alone.
TEST_F(GestureTest, AMapMadeInTheEventMapsSlotOutlivesTheEvent)
{
    int32_t was = -1, mine = -1;
    eventmodule::Hooks[1] = [&](CInstance*, CInstance*) {
        // Does the swap only once; later events leave the map alone.
        if (mine >= 0) return;
        was = Gesture_EventData;
        DsMap_Destroy(was);
        mine = DsMap_Create();
    };
    Play({{0, true, 20, 20}, {16, false, 20, 20}, {400, false, 20, 20}});
    // The test means something only if the new map got the same index as the destroyed one, so
    // this is settled first. A clean-up going by index alone would then destroy the wrong map.
    ASSERT_EQ(mine, was);
    EXPECT_TRUE(Ds_Exists(mine, DS_TYPE_MAP));
    DsMap_Destroy(mine);
}
}  // namespace

namespace {
TEST_F(GestureTest, TouchesAreMappedIntoTheRoom)
{
    // No view: a 640 x 480 window shows the whole 1280 x 960 room.
    const int bw = GR_D3D_BackBufferWidth, bh = GR_D3D_BackBufferHeight;
    GR_D3D_BackBufferWidth = GR_Display_AreaWidth = 640;
    GR_D3D_BackBufferHeight = GR_Display_AreaHeight = 480;
    room.width = 1280;
    room.height = 960;
    // Window (30, 15) is over the target's box (10..50); room (60, 30) is not.
    Play({{0, true, 30, 15}, {16, false, 30, 15}, {400, false, 30, 15}});
    GR_Display_AreaWidth = GR_Display_AreaHeight = 0;
    GR_D3D_BackBufferWidth = bw;
    GR_D3D_BackBufferHeight = bh;
    EXPECT_EQ(global, (Texts{"tap@60"}));
    EXPECT_TRUE(local.empty());
}

TEST_F(GestureTest, ADragKeepsTheViewItBeganIn)
{
    // Two views side by side: the left port shows room x 0..320, the right one 1000..1320.
    const int bw = GR_D3D_BackBufferWidth, bh = GR_D3D_BackBufferHeight;
    GR_D3D_BackBufferWidth = GR_Display_AreaWidth = 640;
    GR_D3D_BackBufferHeight = GR_Display_AreaHeight = 480;
    // Both views are shown at scale 1. Window x 400 lies in the right port, where it would read as
    // 1000 + (400 - 320) = 1080; through the left view, where the drag began, it reads as 400.
    GR_Window_SetViewMapping(0, 0, 0, 320, 480, 0, 0, 320, 480, 0, -1, -1);
    GR_Window_SetViewMapping(1, 320, 0, 320, 480, 1000, 0, 320, 480, 0, -1, -1);
    Play({{0, true, 100, 300}, {16, true, 100, 300}, {100, true, 250, 300}, {200, true, 400, 300},
          {300, false, 400, 300}});
    // The mappings and sizes are global, so they are put back before the assertion below, which
    // could leave the test early.
    GR_Window_ResetViewMappings();
    GR_Display_AreaWidth = GR_Display_AreaHeight = 0;
    GR_D3D_BackBufferWidth = bw;
    GR_D3D_BackBufferHeight = bh;
    ASSERT_FALSE(global.empty());
    // Past the left port the point is still read through the left view.
    EXPECT_EQ(global.back(), "flick@400") << ::testing::PrintToString(global);
}

// GUI points go through the window-to-GUI mapping whole, GUI differences
// through its scale alone: here GUI space is the window halved and moved
// 20 left and 10 up.
TEST_F(GestureTest, GuiPointsAndDifferencesComeThroughTheWindowToGuiMapping)
{
    Matrix toGui;
    Matrix_Identity(&toGui);
    toGui.m[0][0] = toGui.m[1][1] = 0.5f;
    // The offset sits in the fourth row. A point at 200 gives 200 * 0.5 - 20 = 80, while a
    // difference of 10 gives 5, without the offset.
    toGui.m[3][0] = -20;
    toGui.m[3][1] = -10;
    GR_SetWindowToGUI(toGui);
    std::vector<std::string> seen;
    eventmodule::Hooks[1] = [&seen](CInstance*, CInstance*) {
        std::string text;
        for (const char* key : {"rawposX", "rawposY", "guiposX", "guiposY", "rawdiffX", "guidiffX"})
            text += std::to_string(static_cast<int>(MapNumber(Gesture_EventData, key))) + " ";
        seen.push_back(text);
    };
    // Holding for 200 ms starts the drag with no difference, and the move from 200 to 210 gives
    // the second event. The last frame does not move and adds nothing, so two texts are expected.
    Play({{0, true, 200, 150}, {200, true, 200, 150}, {216, true, 210, 150}, {400, true, 210, 150}});
    GR_GuiMapping_Reset();
    EXPECT_EQ(seen, (Texts{"200 150 80 65 0 0 ", "210 150 85 65 10 5 "}));
}
}  // namespace

}  // namespace QS_FILE_ID
