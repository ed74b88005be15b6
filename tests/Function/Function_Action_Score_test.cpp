// The score, lives and health actions with their events and questions, the
// caption switches, and the drawing actions read back from the software device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "Code/Code_Function.h"
#include "Font/FontGame.h"
#include "Font/Font_Text.h"
#include "Function/ActionFixture.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Action.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "IO/IO_Score.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Variable/Variable_GameState.h"
#include "support/GpuTestFrame.h"
#include "support/LoadedGame.h"

namespace QS_FILE_ID {

namespace {
using B = BuiltinCalls;

// Other events run when the counters run out.
constexpr int32_t kNoMoreLives = 6, kNoMoreHealth = 9;

// Checks the score, lives and health actions in three settings. ScoreActions looks at the
// counters, the events they trigger and the captions; ActionDrawing reads pixels back from a small
// frame holding a two-colour sprite; ActionText loads a game with a block font and compares rows
// of lit pixels. Each fixture has an Act helper that calls an action by name for its self and
// releases the result. The counters, the relative flag and Run_Room are globals, so SetUp and
// TearDown, or the test itself, put them into a known state.
struct ScoreActions : ActionFixture {
    CInstance* self = nullptr;
    void SetUp() override
    {
        ActionFixture::SetUp();
        eventmodule::Reset();
        const int32_t object = NewObject();
        // The two events get separate handlers, 0 and 1, and Runs tells them apart by event number
        // in the trace.
        eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, kNoMoreLives, 0);
        eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, kNoMoreHealth, 1);
        self = room.CreateInstance(10, 20, object);
        // The counters outlive a test, so each one starts from these values and not from what the
        // previous test left.
        score = 0;
        lives = 3;
        health = 100;
    }
    void TearDown() override
    {
        ActionFixture::TearDown();
        eventmodule::Reset();
    }
    // Hides the base version to supply self, and sets the returned value to undefined so that
    // whatever it holds is released.
    void Act(const char* name, std::vector<ScriptValue> args)
    {
        ScriptValue r = ActionFixture::Act(self, name, std::move(args));
        ScriptValue_SetUndefined(&r);
    }
    double Ask(const char* name, std::vector<ScriptValue> args) { return ActionFixture::Ask(self, name, std::move(args)); }
    // How often each exhausted event ran.
    static int Runs(int number)
    {
        int n = 0;
        // The comparison yields 0 or 1, so n grows by one for each matching call and other traced
        // events add nothing.
        for (const eventmodule::Call& c : eventmodule::Trace) n += c.kind == EVENT_OTHER && c.number == number;
        return n;
    }
};

TEST_F(ScoreActions, LivesAndHealthRunTheirEventOnlyWhenTheyRunOut)
{
    // Going from 3 to 0 runs the event. Setting 0 again does not, because the counter must be
    // above 0 before the change.
    Act("action_set_life", {B::R(0)});
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(Runs(kNoMoreLives), 1);
    Act("action_set_life", {B::R(0)});
    EXPECT_EQ(Runs(kNoMoreLives), 1) << "lives was not above 0";

    Act("action_set_life", {B::R(1)});
    // The flag stays on for the calls that follow, until it is cleared further down, so the life,
    // health and score values here are all added.
    Act("action_set_relative", {B::R(1)});
    Act("action_set_life", {B::R(-1)});
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(Runs(kNoMoreLives), 2) << "relative: 1 - 1";

    Act("action_set_health", {B::R(-95)});
    EXPECT_DOUBLE_EQ(health, 5);
    EXPECT_EQ(Runs(kNoMoreHealth), 0);
    // 5 - 10 leaves -5: health is not held at 0, and passing below it counts as running out.
    Act("action_set_health", {B::R(-10)});
    EXPECT_DOUBLE_EQ(health, -5);
    EXPECT_EQ(Runs(kNoMoreHealth), 1);

    score = 40;
    // 2.9 is cut to 2 before adding, so 40 becomes 42.
    Act("action_set_score", {B::R(2.9)});
    EXPECT_EQ(score, 42) << "an int argument, added";
    Act("action_set_relative", {B::R(0)});
    Act("action_set_score", {B::R(7)});
    EXPECT_EQ(score, 7);
}

TEST_F(ScoreActions, QuestionsCompareLessGreaterOrEqual)
{
    score = 150;
    lives = 2;
    // In binary floating point this sum is slightly more than 0.3, so comparing with 0.3 fails for
    // equal and holds for greater.
    health = 0.1 + 0.2;
    // The counter stands on the left: operation 1 asks whether it is less than the value, 2
    // whether it is greater, and other numbers, such as 0 and 7, whether they are equal. With
    // lives 2, value 3 and operation 1 the answer is 1.
    const struct {
        const char* name;
        double value;
        int operation;
        double expected;
    } cases[] = {
        {"action_if_score", 100, 2, 1},  {"action_if_score", 100, 1, 0},  {"action_if_score", 150, 0, 1},
        {"action_if_score", 150, 7, 1},  {"action_if_life", 2.9, 0, 1},  // an int value: 2
        {"action_if_life", 3, 1, 1},     {"action_if_health", 0.3, 0, 0},  // exactly, no tolerance
        {"action_if_health", 0.3, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.name, {B::R(c.value), B::R(c.operation)}), c.expected)
            << c.name << " " << c.value << " " << c.operation;
}

TEST_F(ScoreActions, CaptionsAreSetInOrderAndMarkTheScoreShown)
{
    // Cleared first, so that finding it true afterwards proves the action set it.
    ScoreShownExplicitly = false;
    // Flags and texts alternate: score, then lives, then health.
    Act("action_set_caption", {B::R(0), B::S("Pts: "), B::R(1), B::S("Men: "), B::R(0.6), B::S("HP: ")});
    EXPECT_FALSE(show_score);
    EXPECT_TRUE(show_lives);
    EXPECT_TRUE(show_health) << "a bool argument: 0.6 is true";
    EXPECT_STREQ(ScriptValue_StringText(&caption_score), "Pts: ");
    EXPECT_STREQ(ScriptValue_StringText(&caption_lives), "Men: ");
    EXPECT_STREQ(ScriptValue_StringText(&caption_health), "HP: ");
    EXPECT_TRUE(ScoreShownExplicitly);
    show_score = true;
    show_lives = show_health = false;
    // The captions are globals holding strings, so they are released here and do not reach the
    // next test.
    for (ScriptValue* v : {&caption_score, &caption_lives, &caption_health}) ScriptValue_SetUndefined(v);
}

// Drawing on a 64 × 64 frame, cleared to dark grey so that black shows.
class ActionDrawing : public ::testing::Test {
protected:
    GpuTestFrame frame{64, 64};
    CGameRoom room;
    // The position (8, 4) is the offset for relative drawing; its unequal parts would expose
    // swapped axes.
    CInstance self{8, 4, 100001, -1, false};
    int32_t sprite = -1;
    // All three channels are equal, so the value reads the same as the RRGGBB given to the clear
    // and as the BBGGRR returned by At.
    static constexpr uint32_t kGround = 0x404040;

    // Sprite 0: two 4 × 4 frames, red then green.
    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        CodeFunction_FreeAll();
        InitActionFunctions();
        B::ResetErrors();
        room.width = room.height = 64;
        // Points at a member of the fixture, so TearDown must clear it before the room is
        // destroyed.
        Run_Room = &room;
        std::vector<uint32_t> strip(8 * 4);
        // Each row of 8 pixels has 4 red and then 4 green, which the loader cuts into two frames.
        // These values are ARGB, whereas At gives red as 0x0000FF.
        for (int i = 0; i < 32; ++i) strip[size_t(i)] = (i % 8) < 4 ? 0xFFFF0000u : 0xFF00FF00u;
        sprite = Sprite_AddEmpty();
        ASSERT_TRUE(Sprite_Get(sprite)->LoadFromPixels(strip.data(), 8, 4, 2, false, false, false, 0, 0, true));
        // A view as large as the frame makes one room unit one pixel, so drawing coordinates can
        // be used directly in At.
        GR_D3D_SetView(0, 0, 64, 64, 0);
        GR_D3D_Clear(0xFF000000u | kGround, 1.0f, 0, CLEAR_COLOUR);
        GR_Draw_SetAlpha(1);
        health = 100;
        lives = 3;
    }
    void TearDown() override
    {
        ArgumentRelative = false;
        Run_Room = nullptr;
        Sprite_Init();
        CodeFunction_FreeAll();
        B::ResetErrors();
        ChildGame = false;
    }
    void Act(const char* name, std::vector<ScriptValue> args)
    {
        ScriptValue r = B::Call(name, std::move(args), &self);
        ScriptValue_SetUndefined(&r);
    }
    // The pixel as a 0xBBGGRR colour.
    uint32_t At(int x, int y) const { return frame.Pixel(x, y) & 0xFFFFFFu; }
};

TEST_F(ActionDrawing, HealthBarColourCodes)
{
    constexpr uint32_t kBlack = 0, kOrange = 0x0080FF, kYellow = 0x00FFFF, kLime = 0x00FF00, kWhite = 0xFFFFFF,
                       kGrey = 0x808080, kAqua = 0xFFFF00, kFuchsia = 0xFF00FF, kSilver = 0xC0C0C0;
    // A bar from x 0 to 40: the bar fills health % of it, the back shows at x 36.
    // Code 0 goes from red through yellow (at 50) to lime: a quarter is orange.
    const struct {
        // Bar codes lie one above back codes for the same colour: bar 5 and back 4 are white, bar
        // 17 and back 16 aqua. Bar code 1 is a ramp as well, grey at 50 and white at 100.
        double health;
        int back, bar;
        uint32_t barColour, backColour;
    } cases[] = {
        {100, 0, 0, kLime, kLime},   {50, 0, 0, kYellow, kGround},  // code 0: no back box
        {25, 1, 0, kOrange, kBlack}, {100, 1, 1, kWhite, kWhite},  {50, 4, 1, kGrey, kWhite},
        {50, 16, 17, kAqua, kAqua},  {50, 17, 16, kFuchsia, kBlack}, {50, 3, 5, kWhite, kSilver},
        {50, -1, 18, kBlack, kGround},  // outside the table: black, and no back below 1
    };
    for (const auto& c : cases) {
        health = c.health;
        // Without a fresh clear, a back box from the previous case would still show at x 36 in the
        // cases that draw none.
        GR_D3D_Clear(0xFF000000u | kGround, 1.0f, 0, CLEAR_COLOUR);
        Act("action_draw_health", {B::R(0), B::R(20), B::R(40), B::R(30), B::R(c.back), B::R(c.bar)});
        // x 1 lies inside the bar even at health 25, where it is 10 pixels long. x 36 is reached
        // only above 90, so at 100 the bar covers the back there.
        const uint32_t bar = At(1, 25);
        EXPECT_TRUE(Near(bar, c.barColour, 2)) << c.back << "/" << c.bar << ": " << std::hex << bar;
        EXPECT_TRUE(Near(At(36, 25), c.backColour, 2)) << c.back << "/" << c.bar << ": " << std::hex << At(36, 25);
    }
}

TEST_F(ActionDrawing, RelativeDrawingMovesEveryCoordinateBySelf)
{
    GR_Draw_SetColour(0xFFFFFF);
    Act("action_set_relative", {B::R(1)});
    // Moved by (8, 4), the rectangle runs from (8, 4) to (18, 14), and the samples lie just inside
    // and just outside two opposite corners.
    Act("action_draw_rectangle", {B::R(0), B::R(0), B::R(10), B::R(10), B::R(0)});
    EXPECT_EQ(At(7, 3), kGround);
    EXPECT_EQ(At(9, 5), 0xFFFFFFu);
    EXPECT_EQ(At(17, 13), 0xFFFFFFu);
    EXPECT_EQ(At(19, 15), kGround) << "x2 and y2 move too";
    // The box becomes (28, 24) to (38, 44). The samples are one pixel in from the top and bottom,
    // where the blend has already begun, hence the wide tolerance.
    Act("action_draw_gradient_vert", {B::R(20), B::R(20), B::R(30), B::R(40), B::R(0x0000FF), B::R(0xFF0000)});
    EXPECT_TRUE(Near(At(30, 25), 0x0000FF, 40)) << std::hex << At(30, 25);
    EXPECT_TRUE(Near(At(30, 43), 0xFF0000, 40)) << std::hex << At(30, 43);
}

TEST_F(ActionDrawing, SpritesAndLifeImages)
{
    // 1.7 is cut to 1, the green frame.
    self.image_index = 1.7f;
    Act("action_draw_sprite", {B::R(sprite), B::R(0), B::R(0), B::R(-1)});
    EXPECT_EQ(At(1, 1), 0x00FF00u) << "subimage -1: self's current image";
    Act("action_draw_sprite", {B::R(sprite), B::R(0), B::R(0), B::R(0)});
    EXPECT_EQ(At(1, 1), 0x0000FFu);

    Act("action_draw_life_images", {B::R(0), B::R(10), B::R(sprite)});
    // The images are 4 wide and start at x 0, 4 and 8, so each sample is the second column of one
    // image; 13 would fall in a fourth.
    for (int x : {1, 5, 9}) EXPECT_EQ(At(x, 11), 0x0000FFu) << x;
    EXPECT_EQ(At(13, 11), kGround) << "three lives, three images side by side";
    lives = 0;
    // The frame is not cleared between calls, so each attempt that should draw nothing uses rows
    // of its own.
    Act("action_draw_life_images", {B::R(0), B::R(20), B::R(sprite)});
    EXPECT_EQ(At(1, 21), kGround);
    lives = 3;
    Act("action_draw_life_images", {B::R(0), B::R(30), B::R(sprite + 1)});
    EXPECT_EQ(At(1, 31), kGround) << "a missing sprite draws nothing";
    EXPECT_EQ(B::TakeError(), "") << "and says nothing";

    // The same missing sprite that the life images skip silently is reported by this action.
    Act("action_draw_sprite", {B::R(sprite + 1), B::R(0), B::R(0), B::R(0)});
    EXPECT_NE(B::TakeError().find("Trying to draw a non-existing sprite."), std::string::npos);
    Act("action_draw_background", {B::R(3), B::R(0), B::R(0), B::R(1)});
    EXPECT_NE(B::TakeError().find("Trying to draw a non-existing background."), std::string::npos);
}

// Text actions with the block font ('A' 4 wide advancing 5, digits as a
// 3-wide box advancing 4), on a frame as large as a 640 × 480 room.
class ActionText : public LoadedGameTest {
protected:
    GpuTestFrame frame{640, 480};
    CGameRoom room;
    CInstance self{100, 50, 100001, -1, false};

    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        GR_D3D_SetBuiltinTextureSource(BuiltinImages_Table);
        ASSERT_TRUE(Load(fontgame::Make({fontgame::BlockFont("blocks", true)})));
        CodeFunction_FreeAll();
        InitActionFunctions();
        B::ResetErrors();
        Run_Room = &room;
        GR_D3D_SetView(0, 0, 640, 480, 0);
        // A black ground lets Row treat any pixel that is not black as part of the text.
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR);
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
        // Must come after the functions are registered, since the action is found by name; it
        // selects font 0, the block font just loaded.
        Act("action_font", {B::R(0), B::R(0)});
    }
    void TearDown() override
    {
        Run_Room = nullptr;
        ArgumentRelative = false;
        CodeFunction_FreeAll();
        B::ResetErrors();
        ChildGame = false;
        LoadedGameTest::TearDown();
    }
    void Act(const char* name, std::vector<ScriptValue> args)
    {
        ScriptValue r = B::Call(name, std::move(args), &self);
        ScriptValue_SetUndefined(&r);
    }
    // Columns lit on one row, as '#' and '.'.
    std::string Row(int y, int from, int to) const
    {
        const std::vector<uint32_t> pixels = frame.Read();
        std::string out;
        // Pixels are stored row by row, 640 to a row; the mask drops alpha, which would otherwise
        // make black count as lit.
        for (int x = from; x < to; ++x) out += (pixels[size_t(y) * 640 + x] & 0xFFFFFFu) ? '#' : '.';
        return out;
    }
};

TEST_F(ActionText, HighscoreShowDrawsInTheMiddleOfTheRoomWhateverItsArguments)
{
    // With an empty name the unused places draw only their value, so the rows can be predicted.
    Score_SetEmptyName("");
    Score_Init();
    Score_Add("AB", 5);
    std::vector<ScriptValue> eleven;
    // The values run from 0 to 10000, so using them as coordinates would throw the box off its
    // place in the middle.
    for (int i = 0; i < 11; ++i) eleven.push_back(B::R(i * 1000));
    Act("action_highscore_show", std::move(eleven));
    // The box runs from (220, 140) to (420, 340): rows 20 apart, values ending at 420.
    EXPECT_EQ(Row(144, 216, 230), "....####..##..");
    // The single digit 5 advances 4 and ends at 420, so its 3 lit columns are 416 to 418.
    EXPECT_EQ(Row(144, 412, 424), "....###.....");
    EXPECT_EQ(Row(139, 200, 440), std::string(240, '.'));
    EXPECT_EQ(Row(164, 412, 424), "....###.....") << "the second place, empty, value 0";
    Act("action_highscore_clear", {});
    EXPECT_STREQ(Score_GetName(1), "");
    EXPECT_EQ(Score_GetValue(1), 0);
    // The score table is global too, so a named empty entry is set and the table built again
    // before other tests use it.
    Score_SetEmptyName("<nobody>");
    Score_Init();
}

TEST_F(ActionText, ScoreTextIsTheCaptionThenTheScoreRelativeToSelf)
{
    score = 12;
    Act("action_set_relative", {B::R(1)});
    // Self at (100, 50) plus (10, 10) gives (110, 60). 'A' lights columns 110 to 113, and the
    // digits of 12 start at 115 and 119.
    Act("action_draw_score", {B::R(10), B::R(10), B::S("A")});
    EXPECT_EQ(Row(64, 108, 124), "..####.###.###..") << "'A', then two digits, at (110, 60)";
    Act("action_set_relative", {B::R(0)});
    lives = 3;
    // A number given as caption becomes text with two decimals. With the point drawn as a box as
    // well, five characters of 4 columns fill the 20 read.
    Act("action_draw_life", {B::R(0), B::R(0), B::R(1.5)});
    EXPECT_EQ(Row(4, 0, 20), "###.###.###.###.###.") << "\"1.50\" then \"3\": five digits";
}

}  // namespace

}  // namespace QS_FILE_ID
