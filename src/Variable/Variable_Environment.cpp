/*
 * Reads clocks, input state, folders and display facts from the modules that own them whenever a
 * script asks, and keeps no copy. Small templates wrap the owners' functions as getters and
 * setters, with the function or constant fixed as a template argument, so one body serves several
 * names. Input writes are rounded to integers or taken from text and handed back to the input
 * module. Lookup by name goes through the table at the end.
 */
#include "Variable/Variable_Environment.h"

#include <string>

#include "Base/Date.h"
#include "Base/Timing.h"
#include "Base/UTF8.h"
#include "Code/Code_Value.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Host/Host_Paths.h"
#include "IO/IO_Files.h"
#include "IO/IO_Main.h"
#include "IO/LoadSave.h"
#include "Variable/Variable_BuiltIn.h"

namespace {
// A null text reads as an empty string, so the getters below need no check of their own.
bool Text(ScriptValue* out, const char* text)
{
    ScriptValue_SetString(out, text ? text : "");
    return true;
}

template <int32_t Constant>
bool GetConstant(CInstance*, int32_t, ScriptValue* out)
{
    return BuiltIn_Real(out, Constant);
}

bool GetFpsReal(CInstance*, int32_t, ScriptValue* out) { return BuiltIn_Real(out, DebugFrameRate.real); }

bool GetCurrentTime(CInstance*, int32_t, ScriptValue* out)
{
    // Microseconds divided by 1000 give milliseconds: 5000000 reads as 5000.
    return BuiltIn_Real(out, static_cast<double>(Timing_Microseconds() / 1000));
}

// A field of now in the zone the date built-ins use; 0 when the clock is out of range.
template <int32_t HostCalendar::*Field, int32_t Offset>
bool GetNow(CInstance*, int32_t, ScriptValue* out)
{
    // Left unset until Date_CurrentTime succeeds, and its field is read only then. The offset
    // turns a stored count into the usual number: year 124 + 1900 reads 2024, month 0 + 1 reads 1.
    // A failure gives plain 0, without the offset. The clock is sampled anew at each read, so two
    // reads can fall on either side of a change of second.
    HostCalendar now;
    return BuiltIn_Real(out, Date_CurrentTime(&now) ? now.*Field + Offset : 0);
}

template <int32_t (*Read)(int32_t)>
bool GetMouse(CInstance*, int32_t, ScriptValue* out)
{
    return BuiltIn_Real(out, Read(0));
}

// The input setters keep only the keys and buttons that exist.
template <int (*Read)(int)>
bool GetButton(CInstance*, int32_t, ScriptValue* out)
{
    return BuiltIn_Real(out, Read(0));
}
template <void (*Write)(int, int)>
bool SetButton(CInstance*, int32_t, ScriptValue* value)
{
    // The value goes first; the 0 is the same argument GetButton reads with.
    Write(BuiltIn_ToRoundedSingleInt(value), 0);
    return true;
}

// Keys, unlike buttons, are read and written without that extra argument.
template <int (*Read)()>
bool GetKey(CInstance*, int32_t, ScriptValue* out)
{
    return BuiltIn_Real(out, Read());
}
template <void (*Write)(int)>
bool SetKey(CInstance*, int32_t, ScriptValue* value)
{
    Write(BuiltIn_ToRoundedSingleInt(value));
    return true;
}

bool GetLastChar(CInstance*, int32_t, ScriptValue* out)
{
    // Room for one character and its terminator: a 16-bit unit takes at most 3 bytes in UTF-8.
    // UTF8_EncodeChar moves cursor past the bytes it wrote, and the zero goes there.
    char text[8] = {};
    char* cursor = text;
    UTF8_EncodeChar(&cursor, static_cast<uint32_t>(IO_GetLastChar()));
    *cursor = '\0';
    return Text(out, text);
}

// Only a string changes it: its first character becomes the last one typed
// (a byte of a longer sequence would be another character). The last
// character holds one 16-bit unit; a character beyond it is kept as U+FFFD.
bool SetLastChar(CInstance*, int32_t, ScriptValue* value)
{
    // The write is accepted but changes nothing.
    if (value->Kind() != VALUE_STRING) return true;
    const char* text = ScriptValue_StringText(value);
    // Decodes the whole sequence: é, bytes C3 A9, is stored as the single unit 00E9. A null text
    // stores 0.
    const uint32_t c = text ? UTF8_Decode(text) : 0;
    IO_SetLastChar(static_cast<uint16_t>(c > 0xFFFF ? UTF8_REPLACEMENT : c));
    return true;
}

bool GetKeyboardString(CInstance*, int32_t, ScriptValue* out) { return Text(out, IO_GetKeyboardString()); }

// A value that is not a string empties it.
bool SetKeyboardString(CInstance*, int32_t, ScriptValue* value)
{
    IO_SetKeyboardString(value->Kind() == VALUE_STRING ? ScriptValue_StringText(value) : "");
    return true;
}

bool GetWorkingDirectory(CInstance*, int32_t, ScriptValue* out) { return Text(out, LoadSave_WorkingDirectory()); }

bool GetTempDirectoryText(CInstance*, int32_t, ScriptValue* out) { return Text(out, GetTempDirectory()); }

// The executable's folder without its trailing separator.
bool GetProgramDirectory(CInstance*, int32_t, ScriptValue* out)
{
    std::string path;
    if (!Host_ExecutablePath(path)) return Text(out, "");
    // Cuts at the last slash: /opt/game/runner gives /opt/game. With no slash, or only a leading
    // one, the result is empty.
    const size_t slash = path.rfind('/');
    // The temporary from substr lives until this return expression ends, so its c_str() is valid
    // during the call to Text; kept in a pointer variable first, it would dangle.
    return Text(out, slash == std::string::npos ? "" : path.substr(0, slash).c_str());
}

bool GetDisplayAA(CInstance*, int32_t, ScriptValue* out) { return BuiltIn_Real(out, GR_D3D_MultisampleSupport); }

// delta_time, display_aa and webgl_enabled are not in the global group; Variable_BuiltIn_InitMore
// fetches their getters from this table.
const BuiltinAccessors kAccessors[] = {
    {"fps", BuiltIn_GetNumber<&fps>, nullptr},
    {"fps_real", GetFpsReal, nullptr},
    {"delta_time", BuiltIn_GetNumber<&delta_time>, nullptr},
    {"current_time", GetCurrentTime, nullptr},
    {"current_year", GetNow<&HostCalendar::year, 1900>, nullptr},
    {"current_month", GetNow<&HostCalendar::month, 1>, nullptr},
    {"current_day", GetNow<&HostCalendar::day, 0>, nullptr},
    {"current_weekday", GetNow<&HostCalendar::weekday, 0>, nullptr},
    {"current_hour", GetNow<&HostCalendar::hour, 0>, nullptr},
    {"current_minute", GetNow<&HostCalendar::minute, 0>, nullptr},
    {"current_second", GetNow<&HostCalendar::second, 0>, nullptr},
    {"mouse_x", GetMouse<GR_Window_DeviceMouseX>, nullptr},
    {"mouse_y", GetMouse<GR_Window_DeviceMouseY>, nullptr},
    {"mouse_button", GetButton<IO_GetMouseButton>, SetButton<IO_SetMouseButton>},
    {"mouse_lastbutton", GetButton<IO_GetMouseLastButton>, SetButton<IO_SetMouseLastButton>},
    {"keyboard_key", GetKey<IO_GetCurrentKey>, SetKey<IO_SetCurrentKey>},
    {"keyboard_lastkey", GetKey<IO_GetLastKey>, SetKey<IO_SetLastKey>},
    {"keyboard_lastchar", GetLastChar, SetLastChar},
    {"keyboard_string", GetKeyboardString, SetKeyboardString},
    {"working_directory", GetWorkingDirectory, nullptr},
    {"temp_directory", GetTempDirectoryText, nullptr},
    {"program_directory", GetProgramDirectory, nullptr},
    {"secure_mode", GetConstant<0>, nullptr},
    {"display_aa", GetDisplayAA, nullptr},
    {"webgl_enabled", GetConstant<1>, nullptr},
    {"application_surface", BuiltIn_GetNumber<&ApplicationSurface>, nullptr},
};
}  // namespace

bool Variable_EnvironmentAccessors(const char* name, BuiltinGetter* getter, BuiltinSetter* setter)
{
    return Variable_FindAccessors(kAccessors, name, getter, setter);
}
