// Text in the default font, in game files run by the real runner: wrapped
// layouts that end for any text, width and separation (measured and drawn by
// every text-layout built-in), and the font's own glyph widths, measured and
// as drawn.
#include <gtest/gtest.h>

#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string Num(double n)
{
    std::ostringstream text;
    text << std::setprecision(17) << "push.d " << n << "\nconv.d.v\n";
    return text.str();
}
std::string Call(const std::string& name, int arguments)
{
    return "call.i @" + name + " " + std::to_string(arguments) + "\n";
}
std::string Show(const std::string& value) { return value + Call("show_debug_message", 1) + "popz.v\n"; }
// A string value; '|' in the text stands for LF and '^' for CR.
std::string Text(const std::string& text)
{
    std::string code = "push.s \"" + text + "\"\nconv.s.v\n";
    const auto replace = [&](const char* mark, int character) {
        code = Num(character) + Call("chr", 1) + "push.s \"" + mark + "\"\nconv.s.v\n" + code +
               Call("string_replace_all", 3);
    };
    if (text.find('|') != std::string::npos) replace("|", 10);
    if (text.find('^') != std::string::npos) replace("^", 13);
    return code;
}

// Runs a game (not of room layers: '#' breaks a line) whose create event
// shows its measures and whose draw event draws; the step after the first
// frame shows the reads and ends it. Returns the lines shown, in order.
std::vector<std::string> RunShown(const std::string& create, const std::string& draw, const std::string& reads,
                                  const ProcessWait& wait = {})
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t createCode = code.Add("gml_Object_obj_main_Create_0", Num(0) + "pop.v.v self.100000\n" + create);
    const int32_t step =
        code.Add("gml_Object_obj_main_Step_0", testgames::FromStep(2, reads + Call("game_end", 0) + "popz.v\n"));
    const int32_t drawCode = code.Add("gml_Object_obj_main_Draw_0", draw);
    game.events[0] = {{0, createCode}};
    game.events[3] = {{0, step}};
    game.events[8] = {{0, drawCode}};
    EXPECT_TRUE(code.Error().empty()) << code.Error();
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"), QS_RUNNER_PATH,
                                              "", wait);
    EXPECT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> shown;
    std::istringstream log(dir.Read("out.log"));
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("shown ", 0) == 0) shown.push_back(line.substr(6));
    }
    return shown;
}
std::string Shown(const std::string& value)
{
    return Show("push.s \"shown \"\nconv.s.v\n" + value + "add.v.v\n");
}
std::string ShownNumber(const std::string& value) { return Shown(value + Call("string", 1)); }
}  // namespace

// Many texts at many wrap widths and separations, each measured and drawn
// with every wrapping built-in. A layout that never ends holds the run until
// its time limit; every one that ends has at most one line more than its
// text has characters.
TEST(RunText, WrappedLayoutsEndForEveryTextWidthAndSeparation)
{
    const std::vector<std::string> texts = {
        " AB", "  AB", "AB", "A  B", " A B ", "   ", "", "A#B", " #A", "A|B", "A^|B", "i M i", "i  M i",
        "The quick brown fox jumps over the lazy dog", std::string(120, 'M'), "  " + std::string(60, 'i') + "  ",
    };
    const std::vector<double> widths = {-1, -5, 0, 1, 5, 7, 11, 12, 30, 1000, 10000000, 2147483647};
    const std::vector<double> separations = {-1, -100, 20, 0};
    std::string create, draw;
    struct Case {
        size_t characters;
        double separation;
    };
    std::vector<Case> cases;
    for (const std::string& text : texts) {
        for (double width : widths) {
            const double separation = separations[cases.size() % separations.size()];
            cases.push_back({text.size(), separation});
            create += ShownNumber(Num(width) + Num(separation) + Text(text) + Call("string_width_ext", 3)) +
                      ShownNumber(Num(width) + Num(separation) + Text(text) + Call("string_height_ext", 3));
            const std::string args = Num(width) + Num(separation) + Text(text) + Num(20) + Num(10);
            draw += Num(width) + Num(separation) + Text(text) + Num(20) + Num(10) + Call("draw_text_ext", 5) +
                    "popz.v\n" + Num(30) + Num(1) + Num(2) + args + Call("draw_text_ext_transformed", 8) +
                    "popz.v\n" + Num(1) + Num(0xFF0000) + Num(0xFF00) + Num(0xFF) + Num(0xFFFFFF) + args +
                    Call("draw_text_ext_colour", 10) + "popz.v\n" + Num(1) + Num(0xFF0000) + Num(0xFF00) +
                    Num(0xFF) + Num(0xFFFFFF) + Num(-45) + Num(0.5) + Num(1) + args +
                    Call("draw_text_ext_transformed_colour", 13) + "popz.v\n";
        }
    }
    // Known layouts. Advances: "A" and "B" 11, the space 7, "i" 7, "M" 15; lines 13 high.
    create += ShownNumber(Num(5) + Num(-1) + Text(" AB") + Call("string_height_ext", 3)) +
              ShownNumber(Num(1000) + Num(-1) + Text(" AB") + Call("string_width_ext", 3)) +
              ShownNumber(Num(30) + Num(-1) + Text("AB AB") + Call("string_height_ext", 3)) +
              ShownNumber(Num(10) + Num(-1) + Text("i  M i") + Call("string_height_ext", 3)) +
              ShownNumber(Num(-1) + Num(-1) + Text("A#B") + Call("string_height_ext", 3));
    ProcessWait wait;
    wait.ceilingSeconds = 60;  // a layout that never ends also takes memory without bound
    const std::vector<std::string> shown = RunShown(create, draw, "", wait);
    ASSERT_EQ(shown.size(), 2 * cases.size() + 5);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const int height = std::stoi(shown[2 * i + 1]);
        const int lineHeight = cases[i].separation >= 0 ? static_cast<int>(cases[i].separation) : 13;
        if (height == 0 || lineHeight == 0) continue;
        EXPECT_LE((height - 13) / lineHeight + 1, static_cast<int>(cases[i].characters) + 1);
    }
    const std::vector<std::string> known(shown.end() - 5, shown.end());
    EXPECT_EQ(known, (std::vector<std::string>{"0", "29", "26", "13", "26"}))
        << "\" AB\" at 5: no character fits; \" AB\": 7 + 11 + 11; \"AB AB\" at 30: two lines; "
           "\"i  M i\" at 10: \"i\", then \"M\" fits no line; \"A#B\": two lines";
}

// The default font's glyphs are as wide as the font's table says, measured,
// in a wrapped layout, and as drawn: "MiM" in white at (10, 10) of a surface
// lights the columns of each glyph but its last, which is the spacing.
TEST(RunText, TheDefaultFontMeasuresAndDrawsItsOwnGlyphWidths)
{
    std::string create;
    for (const char* text : {"A", "M", "i", " ", "Mi Mi"})
        create += ShownNumber(Text(text) + Call("string_width", 1));
    create += ShownNumber(Text("A") + Call("string_height", 1)) +
              ShownNumber(Num(30) + Num(-1) + Text("Mi Mi Mi") + Call("string_width_ext", 3)) +
              ShownNumber(Num(30) + Num(-1) + Text("Mi Mi Mi") + Call("string_height_ext", 3)) + Num(32) +
              Num(64) + Call("surface_create", 2) + "pop.v.v self.$s\n";
    const std::string draw = "push.v self.$s\n" + Call("surface_set_target", 1) + "popz.v\n" + Num(0) +
                             Call("draw_clear", 1) + "popz.v\n" + Num(0xFFFFFF) + Call("draw_set_colour", 1) +
                             "popz.v\n" + Text("MiM") + Num(10) + Num(10) + Call("draw_text", 3) + "popz.v\n" +
                             Call("surface_reset_target", 0) + "popz.v\n";
    // The bottom row (y 21): "M" at 10 lights 10-11 and 22-23, "i" at 25
    // lights 25-30, the second "M" at 32 lights 32-33 and 44-45.
    const int columns[] = {9, 10, 11, 12, 21, 22, 23, 24, 25, 30, 31, 32, 33, 44, 45, 46};
    std::string reads;
    for (int x : columns) reads += ShownNumber(Num(21) + Num(x) + "push.v self.$s\n" + Call("surface_getpixel", 3));
    const std::vector<std::string> shown = RunShown(create, draw, reads);
    ASSERT_EQ(shown.size(), 8u + std::size(columns));
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 8),
              (std::vector<std::string>{"11", "15", "7", "7", "51", "13", "22", "39"}))
        << "A, M, i, space, \"Mi Mi\"; the height of A; \"Mi Mi Mi\" at 30: three lines of \"Mi\"";
    std::string lit, values;
    for (size_t i = 0; i < std::size(columns); ++i) {
        lit += shown[8 + i] == "16777215" ? '#' : '.';
        values += " " + shown[8 + i];
    }
    EXPECT_EQ(lit, ".##..##.##.####.") << values;
}

}  // namespace QS_FILE_ID
