// The actions that keep score, lives and health with their questions, texts
// and bars, the caption switches, the high-score table, and the simple
// drawing actions. With the relative flag every drawing action adds self's
// position to the coordinates it takes.
#include <string>

#include "Background/Background_Main.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Font/Font_Text.h"
#include "Function/Function_Action.h"
#include "Function/Function_GraphicsSprite.h"
#include "Function/Function_Interaction.h"
#include "Graphics/Graphics_Primitive.h"
#include "IO/IO_Score.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Variable/Variable_GameState.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Room_Class.h"

namespace {
using A = ScriptValue*;

// As a blend colour, white leaves a sprite's or background's own colours unchanged.
constexpr uint32_t kWhite = 0xFFFFFF;

// The comparison of the three questions: 1 less than, 2 greater than, any other equal.
template <typename T>
void Compare(ScriptValue* result, T quantity, T value, int32_t operation)
{
    // T is deduced from both operands, so they must have the same type: score and health are
    // compared as reals, lives as 32-bit integers. With quantity 5 and value 3, operation 2 gives
    // 1 while 1 and 0 give 0.
    const bool holds = operation == 1 ? quantity < value : operation == 2 ? quantity > value : quantity == value;
    ScriptValue_SetReal(result, holds ? 1 : 0);
}

// A value's text as string() gives it.
std::string ValueText(const ScriptValue* value)
{
    // The conversion returns a buffer that this function must release, so the text is copied into
    // the string before the free. A null result becomes an empty text.
    char* text = ValueToNewString(value);
    std::string out = text ? text : "";
    Code_FreeMemory(text);
    return out;
}

// The text with the line breaks of games made before layers ('#').
std::string LegacyText(const ScriptValue* value)
{
    std::string text = ValueText(value);
    ConvertLegacyNewlines(text.data());
    // The conversion works in place and can shorten the text without the string knowing its new
    // length. If 10 characters became 9, the old size would keep a zero byte inside, and the
    // number DrawCounter appends would land behind it, where readers of c_str() never get to.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

// The caption argument followed by the quantity.
void DrawCounter(A args, CInstance* self, int32_t quantity)
{
    // Nothing is put between the two parts: the caption "Score: " with 120 gives "Score: 120", so
    // any space must come from the caption.
    const std::string text = LegacyText(&args[2]) + std::to_string(quantity);
    Text_Draw(Action_X(args, 0, self), Action_Y(args, 1, self), text.c_str(), -1, -1);
}

// The argument is read as an integer but score is a real and keeps its fraction: 10.5 with a
// relative 5 becomes 15.5.
QS_ACTION(F_SetScore, 1) { score = Arg_Int32(args, 0) + (ArgumentRelative ? score : 0); }
// Compared as reals, so a score of 10.5 does not equal 10, even though F_DrawScore shows an
// integer.
QS_ACTION(F_IfScore, 2) { Compare(result, score, Arg_Real(args, 0), Arg_Int32(args, 1)); }
QS_ACTION(F_DrawScore, 3) { DrawCounter(args, self, DoubleToInt32(score)); }
QS_ACTION(F_SetLife, 1)
{
    // Added as unsigned words, so a relative change wraps rather than overflowing.
    const uint32_t base = ArgumentRelative ? static_cast<uint32_t>(lives) : 0;
    // The largest value, 2147483647, plus 1 becomes -2147483648. Lives and health go through their
    // setters, while score is assigned directly.
    Variable_SetLives(static_cast<int32_t>(base + static_cast<uint32_t>(Arg_Int32(args, 0))));
}
QS_ACTION(F_IfLife, 2) { Compare(result, lives, Arg_Int32(args, 0), Arg_Int32(args, 1)); }
QS_ACTION(F_DrawLife, 3) { DrawCounter(args, self, lives); }
QS_ACTION(F_DrawLifeImages, 3)
{
    CSprite* sprite = Sprite_Get(Arg_Int32(args, 2));
    // A missing sprite draws nothing and is not reported, unlike in F_DrawSprite.
    if (!sprite) return;
    const float x = Action_X(args, 0, self), y = Action_Y(args, 1, self);
    // Images stand side by side, one sprite width apart: x 10, width 32 and 3 lives give 10, 42
    // and 74. Zero or negative lives draw none.
    for (int32_t i = 0; i < lives; ++i)
        sprite->DrawExt(0, x + static_cast<float>(i) * static_cast<float>(sprite->width), y, 1, 1, 0, kWhite, 1);
}
// Health is a real, so fractions survive, and no limit is applied here.
QS_ACTION(F_SetHealth, 1) { Variable_SetHealth(Arg_Real(args, 0) + (ArgumentRelative ? health : 0)); }
QS_ACTION(F_IfHealth, 2) { Compare(result, health, Arg_Real(args, 0), Arg_Int32(args, 1)); }

// The colour codes of the health bar: the back colour of code c is kPalette[c];
// codes 2 to 17 draw the whole bar in the back colour of the code before.
const uint32_t kPalette[18] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                               0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                               0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000};
struct BarColours {
    uint32_t minimum, middle, maximum;
};
// Only codes 0 and 1 have three different colours. Codes 2 to 17 read one entry lower than the
// back colour does, so bar code 6 and back code 5 both give 0x000080. Any other code gives black.
BarColours BarColoursOf(int32_t code)
{
    if (code == 0) return {0x0000FF, 0x00FFFF, 0x00FF00};
    if (code == 1) return {0x000000, 0x808080, 0xFFFFFF};
    if (code >= 2 && code <= 17) return {kPalette[code - 1], kPalette[code - 1], kPalette[code - 1]};
    return {0, 0, 0};
}

QS_ACTION(F_DrawHealth, 6)
{
    const int32_t backCode = Arg_Int32(args, 4);
    const BarColours bar = BarColoursOf(Arg_Int32(args, 5));
    // The range check guards the table read; codes outside it give black. The call below also
    // passes backCode > 0, so code 0 and negative codes turn that flag off, while 18 is black with
    // the flag on.
    const uint32_t back = backCode >= 0 && backCode <= 17 ? kPalette[backCode] : 0;
    GR_Draw_Healthbar(Action_X(args, 0, self), Action_Y(args, 1, self), Action_X(args, 2, self),
                      Action_Y(args, 3, self), DoubleToFloat(health), back, bar.minimum, bar.middle,
                      bar.maximum, 0, backCode > 0, true);
}

void SetCaption(ScriptValue* caption, A args, int n)
{
    ScriptValue_SetString(caption, Arg_String(args, n));
}
QS_ACTION(F_SetCaption, 6)
{
    // Switches and captions alternate: arguments 0, 2 and 4 are switches, each followed by its
    // caption.
    show_score = Arg_Bool(args, 0);
    SetCaption(&caption_score, args, 1);
    show_lives = Arg_Bool(args, 2);
    SetCaption(&caption_lives, args, 3);
    show_health = Arg_Bool(args, 4);
    SetCaption(&caption_health, args, 5);
    // Set whatever the switches say, so hiding all three also counts as an explicit choice.
    ScoreShownExplicitly = true;
}

// The table in a 200 × 200 box in the middle of the room, whatever the arguments.
QS_ACTION(F_HighscoreShow, 11)
{
    // A 640 by 480 room gives the centre 320, 240 and a box from 220, 140 to 420, 340. Without a
    // room the centre is 0, 0, so the box runs from -100 to 100. An odd size is rounded down by
    // the integer division.
    const int32_t cx = Run_Room ? Run_Room->width / 2 : 0, cy = Run_Room ? Run_Room->height / 2 : 0;
    Highscore_Draw(cx - 100, cy - 100, cx + 100, cy + 100);
}
QS_ACTION(F_HighscoreClear, 0) { Score_Clear(); }

// ---------------------------------------------------------------- drawing

uint32_t Colour(A args, int n) { return static_cast<uint32_t>(Arg_Int32(args, n)); }

QS_ACTION(F_DrawVariable, 3)
{
    // Uses ValueText, not LegacyText, so a '#' in the value is drawn as it is. The temporary
    // string lives until the call ends, which keeps its c_str() valid.
    Text_Draw(Action_X(args, 1, self), Action_Y(args, 2, self), ValueText(&args[0]).c_str(), -1, -1);
}
QS_ACTION(F_DrawSprite, 4)
{
    CSprite* sprite = Sprite_Get(Arg_Int32(args, 0));
    if (!sprite) {
        ReportRuntimeError("Trying to draw a non-existing sprite.", false);
        return;
    }
    int32_t subimage = Arg_Int32(args, 3);
    // Any negative subimage, such as -1, stands for the frame self is showing now.
    if (subimage < 0) subimage = Graphics_CurrentFrame(self);
    sprite->DrawExt(subimage, Action_X(args, 1, self), Action_Y(args, 2, self), 1, 1, 0, kWhite, 1);
}
QS_ACTION(F_DrawBackground, 4)
{
    BackgroundResource* background = Background_Get(Arg_Int32(args, 0));
    if (!background) {
        ReportRuntimeError("Trying to draw a non-existing background.", false);
        return;
    }
    // One flag controls both directions, so this action cannot tile along a single axis.
    const bool tiled = Arg_Int32(args, 3) > 0;
    background->DrawTiled(Action_X(args, 1, self), Action_Y(args, 2, self), 1, 1, tiled, tiled, 0, 0,
                          Graphics_RoomWidth(), Graphics_RoomHeight(), kWhite, 1);
}
QS_ACTION(F_DrawText, 3)
{
    // The text comes first here and the position second, the reverse of the counter actions, whose
    // caption is argument 2.
    Text_Draw(Action_X(args, 1, self), Action_Y(args, 2, self), LegacyText(&args[0]).c_str(), -1, -1);
}
QS_ACTION(F_DrawTextTransformed, 6)
{
    Text_DrawTransformed(Action_X(args, 1, self), Action_Y(args, 2, self), LegacyText(&args[0]).c_str(), -1, -1,
                         Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5));
}

// The four corners x1, y1, x2, y2 of a shape action.
struct Box {
    float x1, y1, x2, y2;
};
// With the relative flag both corners shift by self's position, so the size is kept: x from 0 to
// 32 with self at 100 becomes 100 to 132.
Box BoxOf(A args, const CInstance* self)
{
    return {Action_X(args, 0, self), Action_Y(args, 1, self), Action_X(args, 2, self), Action_Y(args, 3, self)};
}

QS_ACTION(F_DrawRectangle, 5)
{
    const Box b = BoxOf(args, self);
    // Any integer above 0 turns the last flag on; 0 and negative values leave it off.
    GR_Draw_Rectangle(b.x1, b.y1, b.x2, b.y2, Arg_Int32(args, 4) > 0);
}
QS_ACTION(F_DrawGradientHor, 6)
{
    const Box b = BoxOf(args, self);
    const uint32_t left = Colour(args, 4), right = Colour(args, 5);
    // The colours go round the box from the top left: top left, top right, bottom right, bottom
    // left. Giving left to the first and last makes the blend run sideways.
    GR_Draw_RectangleColour(b.x1, b.y1, b.x2, b.y2, left, right, right, left, false);
}
QS_ACTION(F_DrawGradientVert, 6)
{
    const Box b = BoxOf(args, self);
    const uint32_t top = Colour(args, 4), bottom = Colour(args, 5);
    // In the same corner order, the first two are the top edge and the last two the bottom edge,
    // so the blend runs downwards.
    GR_Draw_RectangleColour(b.x1, b.y1, b.x2, b.y2, top, top, bottom, bottom, false);
}
QS_ACTION(F_DrawEllipse, 5)
{
    const Box b = BoxOf(args, self);
    GR_Draw_Ellipse(b.x1, b.y1, b.x2, b.y2, Arg_Bool(args, 4));
}
QS_ACTION(F_DrawEllipseGradient, 6)
{
    const Box b = BoxOf(args, self);
    GR_Draw_EllipseColour(b.x1, b.y1, b.x2, b.y2, Colour(args, 4), Colour(args, 5), false);
}
QS_ACTION(F_DrawLine, 4)
{
    const Box b = BoxOf(args, self);
    GR_Draw_Line(b.x1, b.y1, b.x2, b.y2);
}
QS_ACTION(F_DrawArrow, 5)
{
    const Box b = BoxOf(args, self);
    GR_Draw_Arrow(b.x1, b.y1, b.x2, b.y2, Arg_Float(args, 4));
}
QS_ACTION(F_Colour, 1) { GR_Draw_SetColour(Colour(args, 0)); }
QS_ACTION(F_Font, 2)
{
    Text_SetFont(Arg_Int32(args, 0));
    Text_SetHAlign(Arg_Int32(args, 1));
}

// A routine can be called by game code only through its row here, and the count must cover every
// argument it reads. action_colour and action_color share one routine.
const BuiltinRow kScoreActions[] = {
    {"action_set_score", F_SetScore, 1},
    {"action_if_score", F_IfScore, 2},
    {"action_draw_score", F_DrawScore, 3},
    {"action_set_life", F_SetLife, 1},
    {"action_if_life", F_IfLife, 2},
    {"action_draw_life", F_DrawLife, 3},
    {"action_draw_life_images", F_DrawLifeImages, 3},
    {"action_set_health", F_SetHealth, 1},
    {"action_if_health", F_IfHealth, 2},
    {"action_draw_health", F_DrawHealth, 6},
    {"action_set_caption", F_SetCaption, 6},
    {"action_highscore_show", F_HighscoreShow, 11},
    {"action_highscore_clear", F_HighscoreClear, 0},
    {"action_draw_variable", F_DrawVariable, 3},
    {"action_draw_sprite", F_DrawSprite, 4},
    {"action_draw_background", F_DrawBackground, 4},
    {"action_draw_text", F_DrawText, 3},
    {"action_draw_text_transformed", F_DrawTextTransformed, 6},
    {"action_draw_rectangle", F_DrawRectangle, 5},
    {"action_draw_gradient_hor", F_DrawGradientHor, 6},
    {"action_draw_gradient_vert", F_DrawGradientVert, 6},
    {"action_draw_ellipse", F_DrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_DrawEllipseGradient, 6},
    {"action_draw_line", F_DrawLine, 4},
    {"action_draw_arrow", F_DrawArrow, 5},
    {"action_colour", F_Colour, 1},
    {"action_color", F_Colour, 1},
    {"action_font", F_Font, 2},
};
}  // namespace

void InitActionScoreFunctions()
{
    CodeFunction_RegisterTable(kScoreActions);
}
