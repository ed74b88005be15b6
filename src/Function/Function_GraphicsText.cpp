// draw_text and its colour, separated and transformed forms, and the string
// measures: the value becomes text, the short forms get their defaults, and
// text layout does the rest.
#include "Function/Function_GraphicsText.h"

#include <cstdio>
#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_ValueConvert.h"
#include "Font/Font_Text.h"

void FormatValueToString(const ScriptValue* value, int32_t initialSize, char** out)
{
    // At least one byte is needed, because the terminator is written before anything is appended.
    int32_t capacity = initialSize > 0 ? initialSize : 1;
    char* start = static_cast<char*>(QS_ALLOC(static_cast<size_t>(capacity), true));
    // Starting from an empty string keeps strlen below valid even if the value adds no text.
    start[0] = 0;
    char* cursor = start;
    // All three variables are passed by address so that the append can move and enlarge the
    // buffer. From here on start and capacity must be read afresh, and a pointer saved earlier may
    // be stale.
    ScriptValue_AppendText(&cursor, &start, &capacity, value);
    const size_t used = std::strlen(start) + 1;
    // The terminator is counted in used: the text "score" needs 6 bytes, so a buffer of 1024 is
    // cut down to 6. An exact fit skips the reallocation.
    if (static_cast<size_t>(capacity) > used) {
        // If the shrink yields null, the larger buffer is kept and returned, since its text is
        // still complete.
        if (char* shrunk = static_cast<char*>(QS_REALLOC(start, used))) start = shrunk;
    }
    *out = start;
}

namespace {
using Args = ScriptValue*;

// The string measures share this check, so their argument count is also tested under the name
// draw_text.
bool Need(int argc, int count) { return Arg_Need(argc, count, "draw_text"); }

float F(Args a, int n) { return Arg_Float(a, n); }
int I(Args a, int n) { return Arg_Int32(a, n); }
// Colours keep their 32 bits on the way to unsigned, so a negative number from game code is not
// clamped.
uint32_t C(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }

// The drawn value's text for the length of one call.
struct ValueText {
    char* text = nullptr;
    // 1024 is just the starting capacity; longer text relies on the growth inside
    // FormatValueToString.
    explicit ValueText(const ScriptValue* value) { FormatValueToString(value, 1024, &text); }
    // The buffer goes when the handler's scope ends, after the draw call has returned, so text
    // layout must not be given a pointer it could need later.
    ~ValueText() { QS_FREE(text); }
    // A copy would hold the same pointer and free it a second time, so copying is ruled out here
    // and in StringCopy.
    ValueText(const ValueText&) = delete;
    ValueText& operator=(const ValueText&) = delete;
};

// A tracked copy of a string argument; an object gives no text.
struct StringCopy {
    // Stays null when the argument gives no string, and that null is what the measure functions
    // then receive.
    char* text = nullptr;
    StringCopy(Args a, int n)
    {
        const char* s = Arg_String(a, n);
        // Duplicating gives the object its own block to free in the destructor, whatever happens
        // to the argument's string.
        if (s) text = DupString(s);
    }
    ~StringCopy() { QS_FREE(text); }
    StringCopy(const StringCopy&) = delete;
    StringCopy& operator=(const StringCopy&) = delete;
};

QS_BUILTIN(F_DrawText)
{
    if (!Need(argc, 3)) return;
    // The numbers are converted before the text is built, so the buffer exists only around the
    // draw itself. The other draw forms keep this order.
    const float x = F(args, 0), y = F(args, 1);
    ValueText t(&args[2]);
    // The two -1 take the places of separation and width, which the ext forms read from arguments
    // 3 and 4.
    Text_Draw(x, y, t.text, -1, -1);
}
QS_BUILTIN(F_DrawTextExt)
{
    if (!Need(argc, 5)) return;
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    ValueText t(&args[2]);
    Text_Draw(x, y, t.text, separation, width);
}
QS_BUILTIN(F_DrawTextColour)
{
    if (!Need(argc, 8)) return;
    const float x = F(args, 0), y = F(args, 1);
    // The four colours and the alpha follow directly after the text, at 3 to 6 and 7.
    const uint32_t c1 = C(args, 3), c2 = C(args, 4), c3 = C(args, 5), c4 = C(args, 6);
    const float alpha = F(args, 7);
    ValueText t(&args[2]);
    Text_DrawColour(x, y, t.text, -1, -1, c1, c2, c3, c4, alpha);
}
QS_BUILTIN(F_DrawTextExtColour)
{
    if (!Need(argc, 10)) return;
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    // Separation and width push the colours back by two places compared with draw_text_colour, to
    // 5 to 8, and the alpha to 9.
    const uint32_t c1 = C(args, 5), c2 = C(args, 6), c3 = C(args, 7), c4 = C(args, 8);
    const float alpha = F(args, 9);
    ValueText t(&args[2]);
    Text_DrawColour(x, y, t.text, separation, width, c1, c2, c3, c4, alpha);
}
QS_BUILTIN(F_DrawTextTransformed)
{
    if (!Need(argc, 6)) return;
    // Without separation and width, the two scales are arguments 3 and 4 and the angle is argument
    // 5.
    const float x = F(args, 0), y = F(args, 1), xs = F(args, 3), ys = F(args, 4), angle = F(args, 5);
    ValueText t(&args[2]);
    Text_DrawTransformed(x, y, t.text, -1, -1, xs, ys, angle);
}
QS_BUILTIN(F_DrawTextExtTransformed)
{
    if (!Need(argc, 8)) return;
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    // The scales and the angle move to 5, 6 and 7 here, behind separation and width.
    const float xs = F(args, 5), ys = F(args, 6), angle = F(args, 7);
    ValueText t(&args[2]);
    Text_DrawTransformed(x, y, t.text, separation, width, xs, ys, angle);
}
QS_BUILTIN(F_DrawTextTransformedColour)
{
    if (!Need(argc, 11)) return;
    const float x = F(args, 0), y = F(args, 1), xs = F(args, 3), ys = F(args, 4), angle = F(args, 5);
    // The colours come after the transform, at 6 to 9, and the alpha closes the list at 10.
    const uint32_t c1 = C(args, 6), c2 = C(args, 7), c3 = C(args, 8), c4 = C(args, 9);
    const float alpha = F(args, 10);
    ValueText t(&args[2]);
    Text_DrawTransformedColour(x, y, t.text, -1, -1, xs, ys, angle, c1, c2, c3, c4, alpha);
}
QS_BUILTIN(F_DrawTextExtTransformedColour)
{
    if (!Need(argc, 13)) return;
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    const float xs = F(args, 5), ys = F(args, 6), angle = F(args, 7);
    // The longest form: separation and width at 3 and 4, the transform at 5 to 7, the colours at 8
    // to 11 and the alpha at 12.
    const uint32_t c1 = C(args, 8), c2 = C(args, 9), c3 = C(args, 10), c4 = C(args, 11);
    const float alpha = F(args, 12);
    ValueText t(&args[2]);
    Text_DrawTransformedColour(x, y, t.text, separation, width, xs, ys, angle, c1, c2, c3, c4, alpha);
}

QS_BUILTIN(F_StringWidth)
{
    if (!Need(argc, 1)) return;
    // The measures take their text through Arg_String, while the draw forms format the value
    // through ValueText. A change to one conversion does not reach the other.
    StringCopy s(args, 0);
    // The same -1 pair as in draw_text, so the width is asked for under the layout settings of the
    // short draw form.
    ScriptValue_SetReal(result, Text_GetWidth(s.text, -1, -1));
}
QS_BUILTIN(F_StringWidthExt)
{
    if (!Need(argc, 3)) return;
    StringCopy s(args, 0);
    // There is no position in front of the string, so separation and width are arguments 1 and 2
    // here, not 3 and 4.
    const int separation = I(args, 1), width = I(args, 2);
    ScriptValue_SetReal(result, Text_GetWidth(s.text, separation, width));
}
QS_BUILTIN(F_StringHeight)
{
    if (!Need(argc, 1)) return;
    StringCopy s(args, 0);
    ScriptValue_SetReal(result, Text_GetHeight(s.text, -1, -1));
}
QS_BUILTIN(F_StringHeightExt)
{
    if (!Need(argc, 3)) return;
    StringCopy s(args, 0);
    const int separation = I(args, 1), width = I(args, 2);
    ScriptValue_SetReal(result, Text_GetHeight(s.text, separation, width));
}

// The colour and color spellings share one handler, which gives the eight draw handlers twelve
// names. A change to a coloured form needs both rows kept alike.
const BuiltinRow kFunctions[] = {
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"string_width", F_StringWidth, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height", F_StringHeight, 1},
    {"string_height_ext", F_StringHeightExt, 3},
};

}  // namespace

void InitGraphicTextFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
