/*
 * Gives game code its dialogs, file choosers, splash settings and virtual keys. Dialog built-ins
 * turn their arguments into strings, hand them to the dialog layer and store its answer as the
 * result. Built-ins without an effect here share one template that logs a line and gives a fixed
 * answer, picked by an index into a table. InitInteractionFunctions takes the fallback caption,
 * resets the splash settings and registers the tables in between the high score, keyboard, mouse
 * and gesture groups.
 */
#include "Function/Function_Interaction.h"

#include <string>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Font/Font_Text.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "IO/FileWhitelist.h"
#include "IO/IO_Dialog.h"
#include "IO/IO_Files.h"
#include "IO/IO_Input.h"
#include "IO/IO_Main.h"

namespace {
// Empty until InitInteractionFunctions fills it with the game's display name.
std::string g_DialogCaption;

// The caption of every dialog: the window's caption once the game set one,
// else the one taken at registration.
const char* Caption()
{
    const char* window = GR_Window_GetCaption();
    return window && *window ? window : g_DialogCaption.c_str();
}

// A value as dialog text; a legacy game writes line breaks as '#' ("\#" for
// the character itself).
std::string DialogText(const ScriptValue* value)
{
    // The line breaks are converted in place, which is why this works on a new text and not on the
    // value's own string.
    char* text = ValueToNewString(value);
    ConvertLegacyNewlines(text);
    std::string out = text ? text : "";
    Code_FreeMemory(text);
    return out;
}

// A null argument becomes an empty string, since building a std::string from null is undefined.
// Unlike DialogText, this does no '#' conversion of its own.
std::string ArgText(ScriptValue* args, int n)
{
    const char* text = Arg_String(args, n);
    return text ? text : "";
}

QS_BUILTIN(F_ShowMessage)
{
    // The DialogText result is a temporary that lives until the end of this statement, long enough
    // for the call. IO_Clear runs afterwards, so it acts on the state the dialog left behind.
    ShowMessageBoxCaptioned(Caption(), DialogText(&args[0]).c_str());
    IO_Clear();
}

QS_BUILTIN(F_ShowQuestion)
{
    ScriptValue_SetReal(result, InputQuery_ShowQuestion(Caption(), DialogText(&args[0]).c_str()) ? 1 : 0);
    IO_Clear();
}

QS_BUILTIN(F_ShowMessageAsync)
{
    // The result is the number the dialog layer returns for the request, not the player's answer.
    // The text passed in is gone once this statement ends, so the pointer can't be kept for later
    // use.
    ScriptValue_SetReal(result, InputQuery_MessageAsync(Caption(), DialogText(&args[0]).c_str()));
    IO_Clear();
}

QS_BUILTIN(F_ShowQuestionAsync)
{
    ScriptValue_SetReal(result, InputQuery_QuestionAsync(Caption(), DialogText(&args[0]).c_str()));
    IO_Clear();
}

// A fatal error (asked for, or made so by the dialog's Abort) asks the game
// to quit like every fatal report of the game's own: the code goes on to the
// end of its step, then the game ends with its game end and its saves.
QS_BUILTIN(F_ShowError) { ReportRuntimeError(ArgText(args, 0).c_str(), Arg_Bool(args, 1)); }

QS_BUILTIN(F_GetInteger)
{
    std::string text;
    const bool ok = InputQuery_GetString(Caption(), ArgText(args, 0).c_str(), DialogText(&args[1]).c_str(), &text);
    // The typed text is turned into a value only when the dialog was confirmed; otherwise the
    // result is left as it was on entry.
    if (ok) ScriptValue_SetReal(result, Dialog_TextValue(text.c_str()));
    IO_Clear();
}

QS_BUILTIN(F_GetString)
{
    std::string text;
    const bool ok = InputQuery_GetString(Caption(), ArgText(args, 0).c_str(), DialogText(&args[1]).c_str(), &text);
    IO_Clear();
    // A cancelled dialog gives "", which game code can't tell from an empty text that was
    // confirmed.
    ScriptValue_SetString(result, ok ? text.c_str() : "");
}

// Serves both get_integer_async and get_string_async, so nothing passed on from here tells which
// of the two was called.
QS_BUILTIN(F_GetInputAsync)
{
    ScriptValue_SetReal(result,
                        InputQuery_InputAsync(Caption(), ArgText(args, 0).c_str(), DialogText(&args[1]).c_str()));
}

QS_BUILTIN(F_GetLoginAsync)
{
    ScriptValue_SetReal(result, InputQuery_LoginAsync(ArgText(args, 0).c_str(), ArgText(args, 1).c_str()));
}

// Common body of the four file choosers. The save flag picks the dialog and the whitelist; the
// extended flag says that arguments 2 and 3 exist. An empty path means no file was chosen: nothing
// is whitelisted and the result is "".
void FileDialog(ScriptValue* result, ScriptValue* args, bool save, bool extended)
{
    const std::string filter = ArgText(args, 0), name = ArgText(args, 1);
    // The plain forms are registered with two arguments, so reading args[2] or args[3] for them
    // would go past the end.
    const std::string directory = extended ? ArgText(args, 2) : "", title = extended ? ArgText(args, 3) : "";
    const std::string path = save ? Dialog_GetSaveFilename(filter.c_str(), name.c_str(), directory.c_str(), title.c_str())
                                  : Dialog_GetOpenFilename(filter.c_str(), name.c_str(), directory.c_str(), title.c_str());
    // The player chose this file: the game may now read (or write) it, and it
    // is the player's, never a temporary of the run's, even in the
    // temporary-files folder.
    if (!path.empty()) {
        FileWhitelist_Add(save ? &FileWhitelist_Write : &FileWhitelist_Read, path.c_str(), 0);
        TempDirectory_Keep(path.c_str());
    }
    ScriptValue_SetString(result, path.c_str());
    IO_Clear();
}

QS_BUILTIN(F_GetOpenFilename) { FileDialog(result, args, false, false); }
QS_BUILTIN(F_GetOpenFilenameExt) { FileDialog(result, args, false, true); }
QS_BUILTIN(F_GetSaveFilename) { FileDialog(result, args, true, false); }
QS_BUILTIN(F_GetSaveFilenameExt) { FileDialog(result, args, true, true); }

// Splash settings are kept; nothing here shows a splash.
struct SplashSettings {
    std::string caption;
    bool fullscreen = false, border = true, adapt = true, top = true, main = true, cursor = true, interrupt = true,
         stopKey = true, stopMouse = true;
    uint32_t colour = 0;
    double scale = 1;
    int width = 0, height = 0;
    // Set by show_image, show_video and show_text; splash_set_fullscreen writes the separate
    // fullscreen field.
    bool showFullscreen = false;
} g_Splash;

// One handler body for all the on/off settings: the member pointer is a template argument, so
// F_SplashFlag<&SplashSettings::border> writes g_Splash.border and needs no lookup at run time.
template <bool SplashSettings::*Flag>
QS_BUILTIN(F_SplashFlag)
{
    g_Splash.*Flag = Arg_Bool(args, 0);
}
QS_BUILTIN(F_SplashSetCaption) { g_Splash.caption = ArgText(args, 0); }
QS_BUILTIN(F_SplashSetColor) { g_Splash.colour = Arg_UInt32(args, 0); }
QS_BUILTIN(F_SplashSetScale) { g_Splash.scale = Arg_Real(args, 0); }
QS_BUILTIN(F_SplashSetSize)
{
    g_Splash.width = Arg_Int32(args, 0);
    g_Splash.height = Arg_Int32(args, 1);
}

// Images, texts and videos shown between rooms: there is nothing to show them with.
QS_BUILTIN(F_SplashShow) { IO_Clear(); }
// Shared by show_image, show_video and show_text, which all have the fullscreen flag as their
// second argument.
QS_BUILTIN(F_ShowWithFullscreen)
{
    g_Splash.showFullscreen = Arg_Bool(args, 1);
    IO_Clear();
}

struct LoggedStub {
    const char* name;
    const char* text;
    int argumentCount;
};

// Built-ins without an effect here: each logs its text, then answers as below.
template <int Index>
QS_BUILTIN(F_Logged);

// The position of a row is its identity: the tables below name it as F_Logged<N>, for example
// F_Logged<7> for show_message_ext. A row inserted or moved here shifts the ones after it, and
// every F_Logged index that is affected must change too.
const LoggedStub kLogged[] = {
    {"get_color", "get_color(def) is not implemented\n", 1},
    {"get_directory", "get_directory(dname) not implemented.\n", 1},
    {"get_directory_alt", "get_directory_alt(capt,root) not implemented.\n", 2},
    {"show_info", "show_info(str) not supported\n", 0},
    {"load_info", "load_info(str) not supported\n", 1},
    {"show_menu", "show_menu(str,default) not implemented.\n", 2},
    {"show_menu_pos", "show_menu_pos(X,Y,str,default) not implemented.\n", 4},
    {"show_message_ext", "show_message_ext(str,but1,but2,but3) not impleneted\n", 4},
    {"message_background", "message_background(back) not impleneted\n", 1},
    {"message_button", "message_button(spr) not impleneted\n", 1},
    {"message_alpha", "message_alpha(alpha) not impleneted\n", 1},
    {"message_text_font", "message_text_font(name,size,color,style) not impleneted\n", 4},
    {"message_button_font", "message_button_font(name,size,color,style) not impleneted\n", 4},
    {"message_input_font", "message_input_font(name,size,color,style) not impleneted\n", 4},
    {"message_mouse_color", "message_mouse_color(col) not impleneted\n", 1},
    {"message_input_color", "message_input_color(col) not impleneted\n", 1},
    {"message_position", "message_position(x,y) not impleneted\n", 2},
    {"message_size", "message_size(w,h)not impleneted\n", 2},
    {"message_caption", "message_caption(show,str) not impleneted\n", 2},
};

template <int Index>
QS_BUILTIN(F_Logged)
{
    const LoggedStub& stub = kLogged[Index];
    LogConsole->Output("%s", stub.text);
    const std::string name = stub.name;
    // Names not listed here, such as show_info and the message_ group, leave the result untouched.
    if (name == "get_color" || name == "load_info" || name == "show_menu" || name == "show_menu_pos")
        ScriptValue_SetReal(result, 0);
    else if (name == "get_directory" || name == "get_directory_alt")
        ScriptValue_SetString(result, "");
    else if (name == "show_message_ext")
        ScriptValue_SetReal(result, 1);
    // rfind with position 0 tests for a prefix. "message_size" starts with "message_" and skips
    // IO_Clear, while "show_message_ext" has it further in and still clears.
    if (name.rfind("message_", 0) != 0 && name != "load_info") IO_Clear();
}

// Ignores its arguments and sets no result; it keeps names such as gpio_set callable without an
// effect.
QS_BUILTIN(F_Nothing) {}

// Virtual keys: handles are entry index + 1.
QS_BUILTIN(F_VirtualKeyAdd)
{
    IO_VirtualButton* button = IO_AllocVirtualButton();
    if (!button) {
        ScriptValue_SetReal(result, -1);
        return;
    }
    button->x = Arg_Int32(args, 0);
    button->y = Arg_Int32(args, 1);
    button->w = Arg_Int32(args, 2);
    button->h = Arg_Int32(args, 3);
    // Only the low byte is kept, so 321 becomes 65.
    button->key = Arg_Int32(args, 4) & 0xFF;
    // The far edges are stored beside the size: x 10 with w 50 gives right 60. Code that moves or
    // resizes a key must update both.
    button->right = button->x + button->w;
    button->bottom = button->y + button->h;
    button->u = button->v = button->button = 0;
    // Assigned, not or-ed, so no earlier flag of the entry survives. The new key is active but not
    // shown until virtual_key_show sets that bit.
    button->flags = IO_VBUTTON_ACTIVE;
    ScriptValue_SetReal(result, button->id + 1);
}

// Turns a handle back into an entry index: handle 1 is entry 0, and handle 0 becomes index -1. A
// bad handle gives a report that is not fatal and then null, so each caller tests the pointer.
IO_VirtualButton* VirtualKey(ScriptValue* args)
{
    IO_VirtualButton* button = IO_GetVirtualButton(Arg_Int32(args, 0) - 1);
    if (!button) ReportRuntimeError("Illegal virtual key handle", false);
    return button;
}

QS_BUILTIN(F_VirtualKeyDelete)
{
    // Clears the active and shown bits together; the position and key code stay in the entry.
    if (IO_VirtualButton* button = VirtualKey(args)) button->flags = 0;
}
QS_BUILTIN(F_VirtualKeyShow)
{
    if (IO_VirtualButton* button = VirtualKey(args)) button->flags |= IO_VBUTTON_SHOWN;
}
QS_BUILTIN(F_VirtualKeyHide)
{
    // Drops just the shown bit and keeps the active one, so virtual_key_show can bring the key
    // back.
    if (IO_VirtualButton* button = VirtualKey(args)) button->flags &= static_cast<uint16_t>(~IO_VBUTTON_SHOWN);
}

const BuiltinRow kSplash[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashFlag<&SplashSettings::fullscreen>, 1},
    {"splash_set_border", F_SplashFlag<&SplashSettings::border>, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashFlag<&SplashSettings::adapt>, 1},
    {"splash_set_top", F_SplashFlag<&SplashSettings::top>, 1},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_main", F_SplashFlag<&SplashSettings::main>, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_set_cursor", F_SplashFlag<&SplashSettings::cursor>, 1},
    {"splash_set_interrupt", F_SplashFlag<&SplashSettings::interrupt>, 1},
    {"splash_set_stop_key", F_SplashFlag<&SplashSettings::stopKey>, 1},
    {"splash_set_stop_mouse", F_SplashFlag<&SplashSettings::stopMouse>, 1},
    {"splash_show_image", F_SplashShow, 2},
    {"splash_show_text", F_SplashShow, 2},
    {"splash_show_video", F_SplashShow, 2},
    {"show_image", F_ShowWithFullscreen, 3},
    {"show_video", F_ShowWithFullscreen, 3},
    {"show_text", F_ShowWithFullscreen, 4},
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_Logged<3>, 0},
    {"load_info", F_Logged<4>, 1},
};

const BuiltinRow kMessagesAndGets[] = {
    {"show_message_ext", F_Logged<7>, 4},
    {"message_background", F_Logged<8>, 1},
    {"message_button", F_Logged<9>, 1},
    {"message_alpha", F_Logged<10>, 1},
    {"message_text_font", F_Logged<11>, 4},
    {"message_button_font", F_Logged<12>, 4},
    {"message_input_font", F_Logged<13>, 4},
    {"message_mouse_color", F_Logged<14>, 1},
    {"message_input_color", F_Logged<15>, 1},
    {"message_position", F_Logged<16>, 2},
    {"message_size", F_Logged<17>, 2},
    {"message_caption", F_Logged<18>, 2},
    {"show_menu", F_Logged<5>, 2},
    {"show_menu_pos", F_Logged<6>, 4},
    {"get_color", F_Logged<0>, 1},
    {"get_integer", F_GetInteger, 2},
    {"get_string", F_GetString, 2},
    {"get_integer_async", F_GetInputAsync, 2},
    {"get_string_async", F_GetInputAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
    {"get_directory", F_Logged<1>, 1},
    {"get_directory_alt", F_Logged<2>, 2},
};

// Registered after the keyboard and mouse built-ins.
const BuiltinRow kAfterInput[] = {
    {"browser_input_capture", F_Nothing, 1},
    {"gpio_set", F_Nothing, 2},
    {"gpio_clear", F_Nothing, 1},
    {"gpio_get", F_Nothing, 1},
    {"gpio_set_mode", F_Nothing, 2},
    {"F_GPIO_Set_Function", F_Nothing, 2},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
};

// Second names for the same four handlers, so a handle from either add call works with both sets.
const BuiltinRow kVirtualKeyTwins[] = {
    {"Kivo_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"Kivo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Kivo_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"Kivo_HideVirtualKey", F_VirtualKeyHide, 1},
};

// Takes the array by reference, so its length stays part of the type and no row count has to be
// kept by hand.
template <size_t N>
void RegisterAll(const BuiltinRow (&entries)[N])
{
    CodeFunction_RegisterTable(entries);
}
}  // namespace

void InitVirtualKeyTwins() { RegisterAll(kVirtualKeyTwins); }

// Gives code outside this file the same conversion the dialogs here use, as DialogText itself is
// local.
std::string Interaction_DialogText(const ScriptValue* value)
{
    return DialogText(value);
}

void InitInteractionFunctions()
{
    // A copy taken at registration; Caption() uses it as long as the window has no caption of its
    // own.
    g_DialogCaption = GameGeneral_DisplayName();
    // Back to the defaults, so settings made before a repeated registration don't carry over.
    g_Splash = SplashSettings{};
    RegisterAll(kSplash);
    InitHighScoreFunctions();
    RegisterAll(kMessagesAndGets);
    InitKeyboardMouseFunctions();
    RegisterAll(kAfterInput);
    // The gesture built-ins exist only when LayerMode is already set at this point.
    if (LayerMode) InitGestureFunctions();
}
