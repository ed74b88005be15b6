// The background_* resource built-ins: queries, run-time backgrounds from
// files, colours, gradients, the screen and surfaces, copies, deletion, saving and
// texture prefetching. Misuse that concerns game code is reported as a
// non-fatal error; the rest goes to the log.
#include "Function/Function_ResourceBackground.h"

#include <vector>

#include "Background/Background_Main.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TBitmap.h"
#include "Graphics/TexturesM.h"
#include "Graphics/WritePNG.h"

namespace {
using Args = ScriptValue*;

// Handlers stop at once when this is false and leave the result as it was. Once it is true they
// may read arguments 0 to count - 1; later ones need their own argc test, as in Preload.
bool Need(int argc, int count) { return Arg_Need(argc, count, "background"); }
void SetReal(ScriptValue* r, double d) { ScriptValue_SetReal(r, d); }
int32_t I(Args a, int n) { return Arg_Int32(a, n); }

// The optional trailing preload argument of the creating forms (true when absent).
bool Preload(int argc, Args a, int at) { return argc > at ? Arg_Bool(a, at) : true; }

QS_BUILTIN(F_Exists)
{
    if (Need(argc, 1)) SetReal(result, Background_Exists(I(args, 0)) ? 1 : 0);
}

QS_BUILTIN(F_Name)
{
    if (!Need(argc, 1)) return;
    // The clearing has to come before the name is stored, or it would wipe the name.
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, Background_Name(I(args, 0)));
}

// Getters of a missing background give -1.
template <typename Get>
void Query(ScriptValue* r, int argc, Args a, Get get)
{
    if (!Need(argc, 1)) return;
    // The getter runs only on a background that was found, so the lambdas passed in need no null
    // check of their own. The flag getters give 1 or 0, which keeps -1 distinct as the sign of a
    // missing background.
    const BackgroundResource* b = Background_Get(I(a, 0));
    SetReal(r, b ? get(b) : -1.0);
}

QS_BUILTIN(F_Width)
{
    Query(result, argc, args, [](const BackgroundResource* b) { return double(b->GetWidth()); });
}
QS_BUILTIN(F_Height)
{
    Query(result, argc, args, [](const BackgroundResource* b) { return double(b->GetHeight()); });
}
QS_BUILTIN(F_Transparent)
{
    Query(result, argc, args, [](const BackgroundResource* b) { return b->GetTransparent() ? 1.0 : 0.0; });
}
QS_BUILTIN(F_Smooth)
{
    Query(result, argc, args, [](const BackgroundResource* b) { return b->GetSmooth() ? 1.0 : 0.0; });
}
QS_BUILTIN(F_Preload)
{
    Query(result, argc, args, [](const BackgroundResource* b) { return b->GetPreload() ? 1.0 : 0.0; });
}

QS_BUILTIN(F_Add)
{
    if (!Need(argc, 3)) return;
    const char* name = Arg_String(args, 0);
    // Three arguments are required; a fourth sets preload, which is true when left out.
    SetReal(result, Background_Add(name, Arg_Bool(args, 1), Arg_Bool(args, 2), Preload(argc, args, 3)));
}

QS_BUILTIN(F_CreateColour)
{
    if (!Need(argc, 3)) return;
    // An empty background is added first to obtain an index, and its record is then looked up and
    // filled in place. The index is the result even when the lookup finds nothing.
    const int32_t index = Background_AddEmpty();
    if (BackgroundResource* b = Background_Get(index))
        b->CreateColour(I(args, 0), I(args, 1), static_cast<uint32_t>(I(args, 2)), Preload(argc, args, 3));
    SetReal(result, index);
}

QS_BUILTIN(F_CreateGradient)
{
    if (!Need(argc, 5)) return;
    // Works like the plain colour form: add, look up, fill. The colours are cast to unsigned, so
    // an argument read as -1 becomes 0xFFFFFFFF. Preload is the optional sixth argument.
    const int32_t index = Background_AddEmpty();
    if (BackgroundResource* b = Background_Get(index))
        b->CreateGradient(I(args, 0), I(args, 1), static_cast<uint32_t>(I(args, 2)), static_cast<uint32_t>(I(args, 3)), I(args, 4),
                          Preload(argc, args, 5));
    SetReal(result, index);
}

QS_BUILTIN(F_CreateFromScreen)
{
    if (!Need(argc, 6)) return;
    const int32_t index = Background_AddEmpty();
    // Set before the capture, so the script receives the index of the added background even when
    // no bitmap can be made and the function returns early.
    SetReal(result, index);
    BackgroundResource* b = Background_Get(index);
    // The screen is read only when the record exists. A non-null bitmap therefore also means that
    // b is non-null, and the code below uses b without another test.
    TBitmap* bitmap = b ? GR_ScreenToBitmap(I(args, 0), I(args, 1), I(args, 2), I(args, 3)) : nullptr;
    if (!bitmap) return;
    // These flags are true only above zero: 1 and 2 count as true, 0 and -1 as false.
    const bool removeBack = I(args, 4) > 0, smooth = I(args, 5) > 0;
    // The form with preload keeps no alpha.
    if (argc > 6) b->CreateFromTBitmap(bitmap, removeBack, smooth, I(args, 6) > 0, false);
    else b->CreateFromTBitmap(bitmap, removeBack, smooth, false, !removeBack);
    // The bitmap belongs to this function, which must delete it after the background has been
    // created from it.
    delete bitmap;
}

QS_BUILTIN(F_CreateFromSurface)
{
    if (!Need(argc, 7)) return;
    const int32_t index = Background_AddEmpty();
    SetReal(result, index);
    BackgroundResource* b = Background_Get(index);
    // As in the screen form, a bitmap is made only for an existing record, so the null test below
    // covers both.
    TBitmap* bitmap = b ? GR_Surface_ToBitmap(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4)) : nullptr;
    if (!bitmap) return;
    const bool removeBack = I(args, 5) > 0;
    // Here the last argument depends on removeBack alone, whether or not a preload argument was
    // given. In the screen form a seventh argument turns it off.
    b->CreateFromTBitmap(bitmap, removeBack, I(args, 6) > 0, Preload(argc, args, 7), !removeBack);
    delete bitmap;
}

QS_BUILTIN(F_Replace)
{
    if (!Need(argc, 4)) return;
    const int32_t index = I(args, 0);
    const char* name = Arg_String(args, 1);
    // The index is checked before the replacement is tried, so a missing background gives an error
    // report and 0. A replacement that fails on an existing background gives 0 without a report
    // from here.
    if (!Background_Exists(index)) {
        ReportRuntimeError("Trying to replace non-existing background.", false);
        SetReal(result, 0);
        return;
    }
    SetReal(result, Background_Replace(index, name, Arg_Bool(args, 2), Arg_Bool(args, 3), Preload(argc, args, 4)) ? 1 : 0);
}

QS_BUILTIN(F_Unsupported)
{
    // One handler serves several table rows, so the logged name is taken from the built-in being
    // run, with a general word when there is none.
    LogConsole->Output("%s: unsupported function\n",
                       CurrentBuiltinFunction ? CurrentBuiltinFunction->name : "background");
    SetReal(result, -1);
}

QS_BUILTIN(F_Delete)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    // Checked first so that a missing background is reported and answered with 0, and
    // Background_Delete is called only for an index that exists.
    if (!Background_Exists(index)) {
        ReportRuntimeError("Trying to delete non-existing background.", false);
        SetReal(result, 0);
        return;
    }
    Background_Delete(index);
    SetReal(result, 1);
}

QS_BUILTIN(F_Duplicate)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (!Background_Exists(index)) {
        ReportRuntimeError("Trying to duplicate non-existing background.", false);
        // The result is an index here, so failure is -1; delete and replace answer yes or no and
        // use 0.
        SetReal(result, -1);
        return;
    }
    SetReal(result, Background_Duplicate(index));
}

QS_BUILTIN(F_Assign)
{
    // With too few arguments the && skips the assignment and its report. The handler itself sets
    // no result.
    if (Need(argc, 2) && !Background_Assign(I(args, 0), I(args, 1)))
        ReportRuntimeError("Error assigning a background.", false);
}

QS_BUILTIN(F_SetAlphaFrom)
{
    if (!Need(argc, 2)) return;
    BackgroundResource* target = Background_Get(I(args, 0));
    const BackgroundResource* source = Background_Get(I(args, 1));
    // Both backgrounds must exist; otherwise nothing changes and nothing is reported.
    if (target && source) target->SetAlphaFrom(source);
}

QS_BUILTIN(F_Save)
{
    if (!Need(argc, 2)) return;
    const BackgroundResource* b = Background_Get(I(args, 0));
    // Only a string is accepted as the file name. Another kind of value leaves name null and ends
    // in the same report as a missing background.
    const char* name = args[1].Kind() == VALUE_STRING ? ScriptValue_StringText(&args[1]) : nullptr;
    if (!b || !name) return ReportRuntimeError("Trying to save non-existing background bitmap.", false);
    const CBitmap32* bitmap = b->GetBitmap();
    if (!bitmap) {
        LogConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // Bitmap words are 0xAARRGGBB (bytes blue, green, red, alpha); the writer takes red first.
    const size_t count = size_t(bitmap->GetWidth()) * size_t(bitmap->GetHeight());
    // Four bytes are needed per pixel, so a 2 by 3 bitmap takes 24. The sides are widened to
    // size_t before they are multiplied, which avoids an int product.
    std::vector<uint8_t> rgba(count * 4);
    const uint32_t* pixels = bitmap->GetPixels();
    for (size_t i = 0; i < count; ++i) {
        // Each cast keeps the low 8 bits after the shift. The word 0x80FF4020 is written as FF,
        // 40, 20, 80: red, green, blue, then alpha.
        rgba[4 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(pixels[i]);
        rgba[4 * i + 3] = static_cast<uint8_t>(pixels[i] >> 24);
    }
    if (!write_png_file(name, rgba.data(), bitmap->GetWidth(), bitmap->GetHeight()))
        LogConsole->Output("background_save() failed - cannot write %s\n", name);
}

// Makes the texture a background draws from ready on the device; false when the background is missing.
bool Prefetch(int32_t index)
{
    const BackgroundResource* b = Background_Get(index);
    if (!b) return false;
    const int32_t texture = b->GetDrawTexture();
    // A texture index that does not exist is skipped, yet the function still returns true, since
    // false is kept for a missing background.
    if (GR_Texture_Exists(texture)) GR_D3D_PrepareTexture(GR_Texture_GetD3D(texture));
    return true;
}

QS_BUILTIN(F_Prefetch)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    if (!Prefetch(index)) LogConsole->Output("background_prefetch: Background id %d not found\n", index);
    // The result is 0 for a missing background too; only the log tells the difference. The flush
    // name in the table runs this same handler.
    SetReal(result, 0);
}

QS_BUILTIN(F_PrefetchMulti)
{
    if (!Need(argc, 1)) return;
    // Set early so that the returns for a bad argument leave -1. The last line replaces it with 0
    // once the list has been walked.
    SetReal(result, -1);
    if (args[0].Kind() != VALUE_ARRAY) {
        LogConsole->Output("background_prefetch_multi: parameter should be array of sprite indices\n");
        return;
    }
    const RefArray* array = args[0].arr;
    // Exactly one row is accepted. A row of length 0 passes, runs no loop step and gives 0.
    if (!array || array->rowCount != 1 || !array->rows) {
        LogConsole->Output("background_prefetch_multi: array parameter invalid\n");
        return;
    }
    const RefArrayRow& row = array->rows[0];
    for (int32_t k = 0; k < row.length; ++k) {
        ScriptValue* entry = &row.elements[k];
        // An entry of the wrong kind is logged and skipped, so the entries after it are still
        // handled and the result is still 0.
        if (entry->Kind() != VALUE_REAL) {
            LogConsole->Output("background_prefetch_multi: array entry %d has wrong type\n", k);
            continue;
        }
        // The entry's address serves as an argument list of one, so index 0 reads the entry
        // itself.
        const int32_t index = Arg_Int32(entry, 0);
        if (!Prefetch(index)) LogConsole->Output("background_prefetch_multi: Background id %d not found\n", index);
    }
    SetReal(result, 0);
}

// Links script names to handlers; both spellings of colour share one. The number is the count of
// required arguments and matches what the handler passes to Need, where it calls it. Optional
// arguments such as preload are not counted, so change the two places together.
const BuiltinRow kFunctions[] = {
    {"background_exists", F_Exists, 1},
    {"background_name", F_Name, 1},
    {"background_get_name", F_Name, 1},
    {"background_get_width", F_Width, 1},
    {"background_get_height", F_Height, 1},
    {"background_get_transparent", F_Transparent, 1},
    {"background_get_smooth", F_Smooth, 1},
    {"background_get_preload", F_Preload, 1},
    {"background_add", F_Add, 3},
    {"background_create_color", F_CreateColour, 3},
    {"background_create_colour", F_CreateColour, 3},
    {"background_create_gradient", F_CreateGradient, 5},
    {"background_create_from_screen", F_CreateFromScreen, 6},
    {"background_create_from_surface", F_CreateFromSurface, 7},
    {"background_replace", F_Replace, 4},
    {"background_add_background", F_Unsupported, 1},
    {"background_replace_background", F_Unsupported, 2},
    {"background_delete", F_Delete, 1},
    {"background_duplicate", F_Duplicate, 1},
    {"background_assign", F_Assign, 2},
    {"background_set_alpha_from_background", F_SetAlphaFrom, 2},
    {"background_save", F_Save, 2},
    {"background_prefetch", F_Prefetch, 1},
    {"background_flush", F_Prefetch, 1},
    {"background_prefetch_multi", F_PrefetchMulti, 1},
    {"background_flush_multi", F_PrefetchMulti, 1},
};

}  // namespace

void InitResourceBackgroundFunctions()
{
    // The handlers are local to this source, so game code can reach them only through the rows
    // registered here.
    CodeFunction_RegisterTable(kFunctions, 1);
}
