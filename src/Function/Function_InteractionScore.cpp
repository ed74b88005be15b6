// The high-score built-ins: the table itself is IO's (Run_Score.h); the
// display settings are kept for games that set them, though only the
// empty-entry text has an effect (no table window is shown here).
#include <cstdint>
#include <cstdio>
#include <string>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Font/Font_Text.h"
#include "Function/Function_Interaction.h"
#include "IO/IO_Main.h"
#include "IO/IO_Score.h"

namespace {
// The initial values double as the reset state: InitHighScoreFunctions assigns a fresh object, so
// a new setting needs its default here and nothing more.
struct HighScoreSettings {
    int32_t background = -1;
    bool border = true;
    uint32_t colours[3] = {15793151, 255, 0};
    std::string font = "Times New Roman";
    int32_t fontSize = 12;
    std::string caption = "Top Ten Players";
    std::string escapeText = "press <Escape> to close";
} g_Settings;

// Called before the arguments are read; a handler returns at once when it yields false.
bool Need(int argc, int count) { return Arg_Need(argc, count, "highscore"); }

std::string ArgText(ScriptValue* args, int n)
{
    const char* text = Arg_String(args, n);
    // A null text becomes an empty string, because a std::string must not be built from a null
    // pointer.
    return text ? text : "";
}

// The place argument, or 0 after a report when it is not 1..10.
int Place(ScriptValue* args)
{
    const int32_t place = Arg_Int32(args, 0);
    if (place >= 1 && place <= SCORE_PLACES) return place;
    // The report names the built-in being run, or "highscore" when none is set, and snprintf cuts
    // an overlong name to fit the buffer.
    char message[128];
    std::snprintf(message, sizeof message, "%s: place %d is outside 1 to %d",
                  CurrentBuiltinFunction ? CurrentBuiltinFunction->name : "highscore", place, SCORE_PLACES);
    ReportRuntimeError(message, false);
    // No valid place is 0, so callers can test the returned number directly and leave their preset
    // result alone.
    return 0;
}

// An entry that made the table is saved with the step's other saves, not
// only at shutdown: a run may end on a road that has no shutdown (a headless
// run's end, a fatal error, a signal past its grace time).
void AddEntry(const char* name, int32_t value)
{
    Score_Add(name, value);
    Score_Save();
}

QS_BUILTIN(F_HighscoreAdd)
{
    if (!Need(argc, 2)) return;
    const std::string name = ArgText(args, 0);
    AddEntry(name.c_str(), Arg_Int32(args, 1));
}

QS_BUILTIN(F_HighscoreAddCurrent)
{
    // This built-in takes no arguments, so the entry gets a fixed name and the current score,
    // converted to 32 bits. Unlike highscore_add it also clears the input state.
    AddEntry("DEFAULT", DoubleToInt32(score));
    IO_Clear();
}

QS_BUILTIN(F_HighscoreClear) { Score_Clear(); }

QS_BUILTIN(F_HighscoreValue)
{
    // The result is preset, so a wrong argument count or a place outside the table still gives 0;
    // highscore_name does the same with an empty string.
    ScriptValue_SetReal(result, 0);
    if (!Need(argc, 1)) return;
    if (const int place = Place(args)) ScriptValue_SetReal(result, Score_GetValue(place));
}

QS_BUILTIN(F_HighscoreName)
{
    ScriptValue_SetString(result, "");
    if (!Need(argc, 1)) return;
    if (const int place = Place(args)) {
        const char* name = Score_GetName(place);
        ScriptValue_SetString(result, name ? name : "");
    }
}

QS_BUILTIN(F_HighscoreShow)
{
    if (!Need(argc, 1)) return;
    Arg_Int32(args, 0);
    IO_Clear();
}

QS_BUILTIN(F_HighscoreShowExt)
{
    if (!Need(argc, 7)) return;
    Arg_Int32(args, 0);
    g_Settings.background = Arg_Int32(args, 1);
    g_Settings.border = Arg_Bool(args, 2);
    // Only the first two colours come from this call; the third keeps what highscore_set_colors or
    // the defaults gave it.
    g_Settings.colours[0] = Arg_UInt32(args, 3);
    g_Settings.colours[1] = Arg_UInt32(args, 4);
    g_Settings.font = ArgText(args, 5);
    g_Settings.fontSize = Arg_Int32(args, 6);
    IO_Clear();
}

QS_BUILTIN(F_HighscoreSetBackground)
{
    if (Need(argc, 1)) g_Settings.background = Arg_Int32(args, 0);
}

QS_BUILTIN(F_HighscoreSetBorder)
{
    if (Need(argc, 1)) g_Settings.border = Arg_Bool(args, 0);
}

QS_BUILTIN(F_HighscoreSetColors)
{
    if (!Need(argc, 3)) return;
    for (int i = 0; i < 3; ++i) g_Settings.colours[i] = Arg_UInt32(args, i);
}

QS_BUILTIN(F_HighscoreSetFont)
{
    if (!Need(argc, 3)) return;
    g_Settings.font = ArgText(args, 0);
    g_Settings.fontSize = Arg_Int32(args, 1);
}

QS_BUILTIN(F_HighscoreSetStrings)
{
    if (!Need(argc, 3)) return;
    g_Settings.caption = ArgText(args, 0);
    // The empty-entry text goes straight to the score table and is not held in g_Settings, so the
    // reset in InitHighScoreFunctions does not touch it.
    Score_SetEmptyName(ArgText(args, 1).c_str());
    g_Settings.escapeText = ArgText(args, 2);
}

QS_BUILTIN(F_DrawHighscore)
{
    if (Need(argc, 4)) Highscore_Draw(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3));
}

const BuiltinRow kHighScore[] = {
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
};
}  // namespace

void Highscore_Draw(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // Integer division drops the remainder. With ten places, y1 = 10 and y2 = 215 give a step of
    // 20 and rows at 10, 30 and so on to 190; the last row starts nine steps below y1, not at y2.
    // If y2 is less than y1 the step is negative and the rows run upwards.
    const int64_t step = (y2 - y1) / SCORE_PLACES;
    for (int place = 1; place <= SCORE_PLACES; ++place) {
        const float y = static_cast<float>(y1 + step * (place - 1));
        // A null name leaves out only the name; the value of that row is still drawn.
        if (const char* name = Score_GetName(place)) Text_Draw(static_cast<float>(x1), y, name, -1, -1);
        // The longest 32-bit number, -2147483648, takes 11 characters and the terminator, so 16
        // bytes hold any value.
        char value[16];
        std::snprintf(value, sizeof value, "%d", Score_GetValue(place));
        // The width is measured with the same last two arguments as the drawing, so the two agree.
        // With left alignment, x2 = 300 and a text 40 wide start it at 260 and end it at 300.
        Text_Draw(static_cast<float>(x2 - Text_GetWidth(value, -1, -1)), y, value, -1, -1);
    }
}

void InitHighScoreFunctions()
{
    CodeFunction_RegisterTable(kHighScore);
    g_Settings = HighScoreSettings{};
}
