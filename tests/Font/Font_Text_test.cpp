// Text layout: line splitting (breaks, legacy '#', wrapping), the measures,
// and text drawn with a game font read back from the software device.
#include "Font/Font_Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Font/FontGame.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_GraphicsShapes.h"
#include "Function/Function_GraphicsText.h"
#include "Function/Function_Interaction.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Graphics/BuiltinImages.h"
#include "Base/Timing.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "IO/IO_Score.h"
#include "Options/Options_Runner.h"
#include "support/EngineReset.h"
#include "support/GpuTestFrame.h"
#include "support/LoadedGame.h"

namespace QS_FILE_ID {

namespace {

// Checks text from line splitting to pixels. The layout tests use a font whose characters all
// advance 10, so line breaks and measures can be worked out by hand. The drawing tests call the
// script functions by name on a 64 × 40 frame and compare rows of it with strings of '#' and '.'.
// Both need a font loaded and selected first, since splitting and drawing use the current font.
// This helper turns code points into comparable text, with '?' for those outside ASCII.
std::string Narrow(const uint32_t* text, int length)
{
    std::string out;
    for (int i = 0; i < length; ++i) out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

// Splits with the current font and copies the lines out before the list is destroyed. A width of
// -1 turns wrapping off.
std::vector<std::string> Split(const char* text, int width)
{
    TStringList lines;
    Text_SplitLines(text, width, &lines);
    std::vector<std::string> out;
    for (int i = 0; i < lines.Count(); ++i) out.push_back(Narrow(lines.At(i), lines.Length(i)));
    return out;
}

using Lines = std::vector<std::string>;

struct TextLayout : LoadedGameTest {
    void SetUp() override
    {
        GR_D3D_SetBuiltinTextureSource(BuiltinImages_Table);
        ASSERT_TRUE(Load(fontgame::Make({fontgame::MonoFont("mono")})));
        Text_SetFont(0);
        // Selecting a missing font gives -1 and the debug font, whose widths would spoil the
        // expected numbers, so this stops the test early.
        ASSERT_EQ(Text_GetFont(), 0);
    }
};

TEST_F(TextLayout, BreaksWithoutWrapping)
{
    // CR LF and LF CR each count as one break, while two LFs make an empty line between them. A
    // break at the very end adds no line, but one at the start gives an empty first line.
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\n", {"a"}},
        {"\na", {"", "a"}},
        {"", {}},
        {"a#b", {"a#b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.text, -1), c.lines) << c.text;
}

TEST_F(TextLayout, LegacyGamesBreakAtHash)
{
    // Set after the fixture has loaded its game. Splitting then treats '#' as a break and "\#" as
    // a plain hash.
    LayerMode = false;
    EXPECT_EQ(Split("a#b", -1), (Lines{"a", "b"}));
    EXPECT_EQ(Split("a\\#b", -1), (Lines{"a#b"}));
    EXPECT_EQ(Split("a#b", 100), (Lines{"a", "b"})) << "the hash becomes CR, which also ends a wrapped line";
}

// In "aaa bbb" at width 35, three characters take 30 and a fourth would take 40, so the line ends
// at the space, which is dropped. A line that starts with a space can come out wider than the
// limit: " b" is 20 wide at width 10. Width 0 is a real limit that nothing fits, not a request for
// no wrapping.
TEST_F(TextLayout, WrapsAtSpacesAndCutsLongWords)
{
    // Every character advances 10.
    const struct {
        const char* text;
        int width;
        Lines lines;
    } cases[] = {
        {"aaa bbb", 35, {"aaa", "bbb"}},
        {"aaa bbb", 30, {"aaa", "bbb"}},       // exactly the width keeps the last character
        {"aaaaaa", 35, {"aaa", "aaa"}},        // a word wider than the width is cut
        {"aa  bbbb", 55, {"aa", " bbbb"}},     // the second line keeps one of the two spaces
        {"a\nb", 100, {"a\nb"}},               // LF does not break a wrapped line
        {"ab\rcd", 100, {"ab", "cd"}},
        {"abc", 5, {}},                        // not one character fits
        {" ab", 5, {}},                        // nor after spaces
        {"  ab", 5, {}},
        {"a  bc", 10, {"a", " b", "c"}},       // a line that starts with a space cuts its word too
        {" abc", 15, {" a", "b", "c"}},
        {"ab", 0, {}},
        {"\xF0\x9F\x98\x80 a", 100, {"? a"}},  // a four-byte character is one code point
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

// The height is the separation times the lines but one, plus the font height of 8: two lines at 20
// give 20 + 8 = 28. Separation -1 stands for the font height, so two lines give 16. Text that
// wraps to no lines measures 0 both ways.
TEST_F(TextLayout, MeasuresTheWidestLineAndTheBlockHeight)
{
    const struct {
        const char* text;
        int separation, width;
        int w, h;
    } cases[] = {
        {"", -1, -1, 0, 0},
        {"aaa\na", -1, -1, 30, 16},
        {"a\nb", 20, -1, 10, 28},
        {"aaa bbb", -1, 35, 30, 16},
        {"abc", -1, 5, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text_GetWidth(c.text, c.separation, c.width), c.w) << c.text;
        EXPECT_EQ(Text_GetHeight(c.text, c.separation, c.width), c.h) << c.text;
    }
}

TEST_F(TextLayout, MissingFontsSelectTheDebugFont)
{
    Text_SetFont(7);
    EXPECT_EQ(Text_GetFont(), -1);
    CFontQS* font = Text_CurrentFont();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "debug");
    // The expected advance is read from the built-in glyph table, so this check follows the table
    // if the glyphs change.
    const int a = BuiltinFontGlyphs['A' - BUILTIN_FONT_FIRST][2];
    EXPECT_EQ(Text_GetWidth("AA", -1, -1), 2 * a);
    // An alignment outside the known values falls back to 0 instead of being stored.
    Text_SetHAlign(5);
    EXPECT_EQ(Text_GetHAlign(), 0);
    Text_SetVAlign(2);
    EXPECT_EQ(Text_GetVAlign(), 2);
}

TEST(FormatValue, TextOfEveryKindAndLongStrings)
{
    // The formatter hands back a buffer through out, which the caller must release with
    // Code_FreeMemory; the text is copied first.
    auto text = [](ScriptValue v) {
        char* out = nullptr;
        FormatValueToString(&v, 1024, &out);
        std::string s = out ? out : "<null>";
        Code_FreeMemory(out);
        ScriptValue_SetUndefined(&v);
        return s;
    };
    EXPECT_EQ(text(ScriptValue_Real(12)), "12");
    EXPECT_EQ(text(ScriptValue_Real(0.5)), "0.50");
    EXPECT_EQ(text(ScriptValue_Undefined()), "undefined");
    // 3000 characters are more than the 1024 passed as the size, so this shows that a long string
    // is not cut off. Among the numbers, 12 prints without decimals and 0.5 with two.
    const std::string longText(3000, 'x');
    ScriptValue s = ScriptValue_Undefined();
    ScriptValue_InitString(&s, longText.c_str());
    EXPECT_EQ(text(s), longText);
}

// Text drawn with the block font on a 64 × 40 frame, white on black.
class TextDrawing : public LoadedGameTest, public BuiltinCalls {
protected:
    GpuTestFrame frame{64, 40};

    // The order matters: the font must be loaded and the functions registered before the draw
    // calls at the end can look them up by name and select font 0. The view matches the frame, so
    // one unit is one pixel.
    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        GR_D3D_SetBuiltinTextureSource(BuiltinImages_Table);
        ASSERT_TRUE(Load(fontgame::Make({fontgame::BlockFont("blocks", true)})));
        CodeFunction_FreeAll();
        InitGraphicShapeFunctions();
        InitGraphicTextFunctions();
        InitHighScoreFunctions();
        ShowErrorDialogs = false;
        ChildGame = true;
        GR_D3D_SetView(0, 0, 64, 40, 0);
        Call("draw_clear", {R(0)});
        Call("draw_set_font", {R(0)});
        Call("draw_set_colour", {R(0xFFFFFF)});
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        ForgetErrors();
        ChildGame = false;
        ShowErrorDialogs = true;
        LoadedGameTest::TearDown();
    }
    // Columns lit on one row, as a string of '#' and '.'.
    std::string Row(int y, int from, int to) const
    {
        // The mask ignores alpha, so an opaque black pixel counts as unlit.
        const std::vector<uint32_t> pixels = frame.Read();
        std::string out;
        for (int x = from; x < to; ++x) out += (pixels[static_cast<size_t>(y) * 64 + x] & 0xFFFFFFu) ? '#' : '.';
        return out;
    }
};

TEST_F(TextDrawing, GlyphsSitAtThePenPlusTheirOffset)
{
    Call("draw_text", {R(10), R(4), S("AB")});
    // A: 4 wide at 10; B: 2 wide at 10 + 5 + 1.
    EXPECT_EQ(Row(5, 8, 20), "..####..##..");
    EXPECT_EQ(Row(11, 8, 20), "..####..##..");
    EXPECT_EQ(Row(12, 8, 20), "............") << "8 rows high";
    EXPECT_EQ(Row(3, 8, 20), "............");
}

TEST_F(TextDrawing, HorizontalAndVerticalAlignment)
{
    // Alignment moves the start of the line by its advance width, 5 + 3 = 8: half of it for 1,
    // giving 20 - 4 = 16, and all of it for 2, giving 20 - 8 = 12.
    Call("draw_set_halign", {R(1)});
    Call("draw_text", {R(20), R(0), S("AB")});  // width 8: starts at 16
    EXPECT_EQ(Row(2, 14, 26), "..####..##..");
    Call("draw_clear", {R(0)});
    Call("draw_set_halign", {R(2)});
    Call("draw_text", {R(20), R(0), S("AB")});  // starts at 12
    EXPECT_EQ(Row(2, 10, 22), "..####..##..");

    Call("draw_clear", {R(0)});
    Call("draw_set_halign", {R(0)});
    Call("draw_set_valign", {R(2)});
    // Bottom alignment counts a full separation for both lines, 2 × 10 = 20, so the block starts
    // at 30 - 20 = 10 and the glyphs fill rows 10-17 and 20-27. The measured height would be 10 +
    // 8 = 18, so the two must not be swapped.
    Call("draw_text_ext", {R(0), R(30), S("A\nA"), R(10), R(-1)});  // two lines of 10 end at 30
    const std::vector<uint32_t> pixels = frame.Read();
    std::string column;
    for (int y = 8; y < 32; ++y) column += (pixels[static_cast<size_t>(y) * 64 + 1] & 0xFFFFFFu) ? '#' : '.';
    EXPECT_EQ(column, "..########..########....");
}

TEST_F(TextDrawing, WrappedTextDrawsLineByLine)
{
    // "AB" is 8 wide and the space would make it 12, over the limit of 10, so the second "AB"
    // starts on row 8 and ends on row 15.
    Call("draw_text_ext", {R(0), R(0), S("AB AB"), R(-1), R(10)});
    EXPECT_EQ(Row(4, 0, 10), "####..##..");
    EXPECT_EQ(Row(12, 0, 10), "####..##..");
    EXPECT_EQ(Row(17, 0, 10), "..........");
}

TEST_F(TextDrawing, ScaledAndRotatedText)
{
    // Scaling works from the pen: 4 × 8 pixels become 8 × 16, columns 20-27 and rows 10-25, so row
    // 25 is the last one lit.
    Call("draw_text_transformed", {R(20), R(10), S("A"), R(2), R(2), R(0)});
    EXPECT_EQ(Row(12, 18, 30), "..########..");
    EXPECT_EQ(Row(25, 18, 30), "..########..") << "16 rows high";
    Call("draw_clear", {R(0)});
    // Turned a quarter counter-clockwise: the glyph's width runs up the screen.
    Call("draw_text_transformed", {R(20), R(30), S("A"), R(1), R(1), R(90)});
    // The 4-pixel width now covers rows 26-29, just above the pen at 30, and the 8-pixel height
    // covers columns 20-27.
    EXPECT_EQ(Row(28, 18, 30), "..########..");
    EXPECT_EQ(Row(24, 18, 30), "............");
    EXPECT_EQ(Row(31, 18, 30), "............");
}

TEST_F(TextDrawing, EachLineGetsTheWholeGradient)
{
    Call("draw_text_colour", {R(0), R(0), S("AA\nAA"), R(0x0000FF), R(0xFF0000), R(0xFF0000), R(0x0000FF), R(1)});
    const std::vector<uint32_t> pixels = frame.Read();
    for (int y : {4, 12}) {
        // The second A starts at 5 and is 4 wide, so column 8 is the last lit one. Rows 4 and 12
        // lie in the first and the second line; a gradient spread over the whole block would make
        // them differ.
        const uint32_t left = pixels[static_cast<size_t>(y) * 64], right = pixels[static_cast<size_t>(y) * 64 + 8];
        EXPECT_GT(left & 0xFF, 0xC0u) << "red at the left of line at " << y;
        EXPECT_LT((left >> 16) & 0xFF, 0x40u);
        EXPECT_GT((right >> 16) & 0xFF, 0xC0u) << "blue at the right of line at " << y;
        EXPECT_LT(right & 0xFF, 0x40u);
    }
}

TEST_F(TextDrawing, QuadCornersCarryTheirIdsAndTheClampedAlpha)
{
    Call("shader_enable_corner_id", {R(1)});
    // Empties the batch so that the vertices read next belong to this one glyph. They must be read
    // before another flush.
    GR_VertexBuilder_Flush();
    Call("draw_text_transformed", {R(0), R(0), S("A"), R(1), R(1), R(0)});
    const OpenVertexBatch batch = GR_VertexBuilder_GetOpenBatch();
    ASSERT_EQ(batch.count, 6);
    ASSERT_EQ(batch.vertexSize, 24);
    // A vertex takes 24 bytes with its colour at byte 8. The id sits in the lowest bits of red and
    // blue, so white with id 0 reads 0xFFFEFFFE; the alpha checked below is the colour's top byte,
    // at 8 + 3.
    auto colour = [&](int i) {
        uint32_t c;
        std::memcpy(&c, batch.vertices + 24 * i + 8, 4);
        return c;
    };
    // TL, TR, BR, BR, BL, TL: ids 0, red bit, blue bit, both.
    EXPECT_EQ(colour(0), 0xFFFEFFFEu);
    EXPECT_EQ(colour(1), 0xFFFEFFFFu);
    EXPECT_EQ(colour(2), 0xFFFFFFFEu);
    EXPECT_EQ(colour(4), 0xFFFFFFFFu);
    Call("shader_enable_corner_id", {R(0)});
    GR_VertexBuilder_Flush();
    Call("draw_text_colour", {R(0), R(0), S("A"), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(1.5)});
    EXPECT_EQ(GR_VertexBuilder_GetOpenBatch().vertices[8 + 3], 255) << "alpha 1.5 gives 255";
    GR_VertexBuilder_Flush();
    Call("draw_text_colour", {R(0), R(0), S("A"), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(-0.2)});
    EXPECT_EQ(GR_VertexBuilder_GetOpenBatch().vertices[8 + 3], 0) << "alpha -0.2 gives 0";
}

TEST_F(TextDrawing, MeasuresTakeStringsOnly)
{
    EXPECT_EQ(Call("string_width", {S("AB")}).real, 8);
    EXPECT_EQ(Call("string_width", {S("")}).real, 0);
    EXPECT_EQ(Call("string_height", {S("A\nB")}).real, 16);
    EXPECT_EQ(Call("string_height_ext", {S("A\nB"), R(20), R(-1)}).real, 28);
    // Older errors are cleared first, so the message found afterwards must come from the call with
    // a number, which is not converted to text.
    ForgetErrors();
    Call("string_width", {R(12)});
    ASSERT_NE(ErrorLast_Get(), nullptr);
    EXPECT_NE(std::string(ErrorLast_Get()).find("expecting a String"), std::string::npos);
}

TEST_F(TextDrawing, HighScoreRowsStepDownWithValuesEndingAtTheRight)
{
    // The name must be set before Score_Init, which fills the unused rows with it. The last two
    // lines of the test restore the usual name the same way.
    Score_SetEmptyName("");
    Score_Init();
    Score_Add("AB", 5);
    Score_Add("B", 3);
    // Rows 10 apart; digits have no glyph here and draw as the 3-wide box, advancing 4.
    Call("draw_highscore", {R(0), R(0), R(40), R(100)});
    EXPECT_EQ(Row(4, 0, 10), "####..##..");
    // The single digit advances 4, so it starts at 40 - 4 = 36 and its box lights columns 36-38.
    EXPECT_EQ(Row(4, 34, 40), "..###.") << "the value ends at x2";
    EXPECT_EQ(Row(8, 0, 40), std::string(40, '.')) << "glyphs are 8 high, rows 10 apart";
    EXPECT_EQ(Row(14, 0, 10), ".##.......");
    EXPECT_EQ(Row(14, 34, 40), "..###.");
    EXPECT_EQ(Row(24, 0, 10), "..........") << "an empty name draws nothing";
    EXPECT_EQ(Row(24, 34, 40), "..###.");
    Score_SetEmptyName("<nobody>");
    Score_Init();
}

}  // namespace

TEST_F(TextDrawing, PlainAndTransformedTextOpenATimingMarkerTheColourVariantsDoNot)
{
    Timing_Reset();
    Call("draw_text", {R(0), R(0), S("A")});
    Call("draw_text_colour", {R(0), R(0), S("A"), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(1)});
    Call("draw_text_transformed", {R(0), R(0), S("A"), R(1), R(1), R(0)});
    Call("draw_text_transformed_colour",
         {R(0), R(0), S("A"), R(1), R(1), R(0), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(0xFFFFFF), R(1)});
    // Four calls give three markers: the frame's own at index 0 and one each for the plain and the
    // transformed text.
    ASSERT_EQ(Timing_MarkerCount(), 3);
    for (int i : {1, 2}) {
        const TimingMarker& m = Timing_Markers()[i];
        EXPECT_STREQ(m.name, "Text");
        EXPECT_EQ(m.colour, 0x00FFFF00u);
        EXPECT_GE(m.end, m.start);
    }
    // Both closed: the next pop closes the frame's own marker.
    const uint64_t textEnd = Timing_Markers()[2].end;
    // If a text marker were still open, this pop would close that one and change its end, which
    // the last check would notice.
    Timing_Pop();
    EXPECT_GE(Timing_Markers()[0].end, textEnd);
    EXPECT_EQ(Timing_Markers()[2].end, textEnd);
}

}  // namespace QS_FILE_ID
