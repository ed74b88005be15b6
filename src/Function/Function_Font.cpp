// The font built-ins: argument checks and messages around the font table's
// operations (Font_Main.h).
#include "Function/Function_Font.h"

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Sprite/Sprite_Main.h"

namespace {
using Args = ScriptValue*;

// The label "font" is the same for the whole group, so what Arg_Need receives does not tell one
// built-in from another. A built-in that stops on a false answer returns without writing its
// result, so the result keeps what the caller put there.
bool Need(int argc, int count) { return Arg_Need(argc, count, "font"); }
int I(Args a, int n) { return Arg_Int32(a, n); }
// Callers carry on after this call, setting a fallback result or even continuing with the
// operation, so they rely on it returning.
void Error(const char* message) { ReportRuntimeError(message, false); }

// The font named by argument 0, null when there is none (or too few arguments).
CFontQS* Target(int argc, Args a)
{
    // The count is checked before argument 0 is read. Too few arguments and an unknown font both
    // come out as null, so the getters below still write their fallback value in either case.
    if (!Need(argc, 1)) return nullptr;
    return Font_Get(I(a, 0));
}

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Font_Exists(I(args, 0)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    // Asks the table by index with no existence check here, so the answer for an unknown index is
    // whatever Font_Name gives. The row table binds this routine to two script names.
    ScriptValue_SetString(result, Font_Name(I(args, 0)));
}
QS_BUILTIN(F_GetFontName)
{
    const CFontQS* f = Target(argc, args);
    // A missing font and a font whose name is null both end as an empty string, so the result is a
    // string on every path. Unlike F_GetName, this asks the font object itself.
    const char* name = f ? f->GetName() : nullptr;
    ScriptValue_SetString(result, name ? name : "");
}
QS_BUILTIN(F_GetSize)
{
    const CFontQS* f = Target(argc, args);
    ScriptValue_SetReal(result, f ? f->GetSize() : 0.0);
}
QS_BUILTIN(F_GetBold)
{
    const CFontQS* f = Target(argc, args);
    ScriptValue_SetReal(result, f && f->GetBold() ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetItalic)
{
    const CFontQS* f = Target(argc, args);
    ScriptValue_SetReal(result, f && f->GetItalic() ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetFirst)
{
    const CFontQS* f = Target(argc, args);
    // The fallback is -1 rather than 0, so a missing font cannot be mistaken for a range that
    // starts at 0. F_GetLast does the same.
    ScriptValue_SetReal(result, f ? f->GetFirst() : -1.0);
}
QS_BUILTIN(F_GetLast)
{
    const CFontQS* f = Target(argc, args);
    ScriptValue_SetReal(result, f ? f->GetLast() : -1.0);
}

QS_BUILTIN(F_Add)
{
    if (!Need(argc, 6)) return;
    const char* name = Arg_String(args, 0);
    const int size = I(args, 1);
    const bool bold = Arg_Bool(args, 2), italic = Arg_Bool(args, 3);
    const int first = I(args, 4), last = I(args, 5);
    // Whatever Font_Add returns goes to the script unchanged, including its answer on failure.
    ScriptValue_SetReal(result, Font_Add(name, size, bold, italic, first, last));
}

QS_BUILTIN(F_AddSprite)
{
    if (!Need(argc, 4)) return;
    const int32_t sprite = I(args, 0);
    const int first = I(args, 1);
    // The table takes this switch as an int, so the script value is folded to exactly 1 or 0.
    const int proportional = Arg_Bool(args, 2) ? 1 : 0;
    const int separation = I(args, 3);
    // Checked before the font table is called, so no font is created for a missing sprite; the
    // script gets -1.
    if (!Sprite_Exists(sprite)) {
        Error("Trying to create font from non-existing sprite.");
        return ScriptValue_SetReal(result, -1.0);
    }
    ScriptValue_SetReal(result, Font_AddSprite(sprite, first, proportional, separation));
}

QS_BUILTIN(F_AddSpriteExt)
{
    if (!Need(argc, 4)) return;
    const int32_t sprite = I(args, 0);
    const char* map = Arg_String(args, 1);
    const int proportional = Arg_Bool(args, 2) ? 1 : 0;
    const int separation = I(args, 3);
    if (!Sprite_Exists(sprite)) {
        Error("Trying to create font from non-existing sprite.");
        return ScriptValue_SetReal(result, -1.0);
    }
    // A null map becomes an empty string, so Font_AddSpriteExt is handed a real pointer whatever
    // Arg_String returned.
    ScriptValue_SetReal(result, Font_AddSpriteExt(sprite, map ? map : "", proportional, separation));
}

QS_BUILTIN(F_Replace)
{
    if (!Need(argc, 7)) return;
    const int32_t index = I(args, 0);
    const char* name = Arg_String(args, 1);
    const int size = I(args, 2);
    const bool bold = Arg_Bool(args, 3), italic = Arg_Bool(args, 4);
    const int first = I(args, 5), last = I(args, 6);
    // Here a missing font ends the call with 0, whereas the sprite replacements only report it and
    // go on to the table.
    if (!Font_Exists(index)) {
        Error("Trying to replace non-existing font.");
        return ScriptValue_SetReal(result, 0.0);
    }
    ScriptValue_SetReal(result, Font_Replace(index, name, size, bold, italic, first, last) ? 1.0 : 0.0);
}

// The checks of both sprite replacements: a missing font is reported but the
// call goes on (the table answers for the index); a missing sprite ends it.
bool ReplaceSpriteAllowed(ScriptValue* r, int32_t index, int32_t sprite)
{
    if (!Font_Exists(index)) Error("Trying to replace non-existing font.");
    // By now a missing font has been reported, so a call with both indices wrong gives two
    // messages. On false the result is already 0 and the caller must simply return.
    if (Sprite_Exists(sprite)) return true;
    Error("Trying to replace font from non-existing sprite.");
    ScriptValue_SetReal(r, 0.0);
    return false;
}

QS_BUILTIN(F_ReplaceSprite)
{
    if (!Need(argc, 5)) return;
    const int32_t index = I(args, 0), sprite = I(args, 1);
    const int first = I(args, 2);
    const int proportional = Arg_Bool(args, 3) ? 1 : 0;
    const int separation = I(args, 4);
    if (!ReplaceSpriteAllowed(result, index, sprite)) return;
    ScriptValue_SetReal(result, Font_ReplaceSprite(index, sprite, first, proportional, separation) ? 1.0 : 0.0);
}

QS_BUILTIN(F_ReplaceSpriteExt)
{
    if (!Need(argc, 5)) return;
    const int32_t index = I(args, 0), sprite = I(args, 1);
    const char* map = Arg_String(args, 2);
    const int proportional = Arg_Bool(args, 3) ? 1 : 0;
    const int separation = I(args, 4);
    if (!ReplaceSpriteAllowed(result, index, sprite)) return;
    ScriptValue_SetReal(result, Font_ReplaceSpriteExt(index, sprite, map ? map : "", proportional, separation) ? 1.0 : 0.0);
}

QS_BUILTIN(F_Delete)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    // The check has to come first because Font_Delete's outcome is not looked at: the 1 below
    // means that the font existed when the call began.
    if (!Font_Exists(index)) {
        Error("Trying to delete non-existing font.");
        return ScriptValue_SetReal(result, 0.0);
    }
    Font_Delete(index);
    ScriptValue_SetReal(result, 1.0);
}

// Glyph caches size themselves; the setting is accepted and ignored.
QS_BUILTIN(F_SetCacheSize) { ScriptValue_SetReal(result, 0.0); }

// The last column repeats the count that each routine checks through Need or Target, so change
// both together. F_SetCacheSize is the exception: it checks nothing and reads no argument.
const BuiltinRow kFont[] = {
    {"font_set_cache_size", F_SetCacheSize, 2},
    {"font_name", F_GetName, 1},
    {"font_exists", F_Exists, 1},
    {"font_get_name", F_GetName, 1},
    {"font_get_fontname", F_GetFontName, 1},
    {"font_get_size", F_GetSize, 1},
    {"font_get_bold", F_GetBold, 1},
    {"font_get_italic", F_GetItalic, 1},
    {"font_get_first", F_GetFirst, 1},
    {"font_get_last", F_GetLast, 1},
    {"font_add", F_Add, 6},
    {"font_replace", F_Replace, 7},
    {"font_add_sprite", F_AddSprite, 4},
    {"font_add_sprite_ext", F_AddSpriteExt, 4},
    {"font_replace_sprite", F_ReplaceSprite, 5},
    {"font_replace_sprite_ext", F_ReplaceSpriteExt, 5},
    {"font_delete", F_Delete, 1},
};
}  // namespace

void InitFontFunctions()
{
    // No row count is passed and the table has no end row, so its length must come from the array
    // type; pass the array itself, not a pointer to it.
    CodeFunction_RegisterTable(kFont);
}
