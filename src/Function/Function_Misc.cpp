/*
 * Gives scripts their debug output and game speed built-ins, and registers the whole group these
 * belong to. InitMiscFunctions pairs script names with routines, some defined here and others
 * declared in the included headers, and hands them to the function table in two parts with the
 * platform's own registrations between them. A registered routine reads its inputs from args
 * through the Arg_ helpers, and one that has an answer writes it to result. The routines here keep
 * no state of their own: they act on DebugFlags, GameFrameTimer and OutputConsole, which are
 * declared elsewhere.
 */
#include "Function/Function_Misc.h"

#include <cstring>
#include <span>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Base/Timing.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_ValueConvert.h"
#include "Function/Function_MiscRoutines.h"
#include "Function/Function_Window.h"
#include "Options/Options_Runner.h"

namespace {
// The debug overlay's frame-rate line and timing bars.
constexpr uint32_t kOverlayFrameRate = 0x02;

// The numbers are part of the script interface: they arrive as the unit argument of game_set_speed
// and game_get_speed and are compared directly, so they must keep their values.
enum SpeedUnit : int32_t { SPEED_FPS = 0, SPEED_MICROSECONDS = 1 };

// The table registers this with one argument, so args[0] is used without looking at argc.
QS_BUILTIN(F_ShowDebugMessage) { Debug_ShowValue(&args[0]); }

// The text is traced as it is, never used as a format.
QS_BUILTIN(F_DebugEvent)
{
    const char* text = Arg_String(args, 0);
    if (!text) return;
    MemoryManager::TraceEvent("%s", text);
    if (std::strncmp(text, "DumpMemory", 6) == 0) MemoryManager::ReportUsage();
}

// Only the one overlay bit is set or cleared, so other bits in DebugFlags survive a call.
QS_BUILTIN(F_ShowDebugOverlay)
{
    if (Arg_Bool(args, 0))
        DebugFlags |= kOverlayFrameRate;
    else
        DebugFlags &= ~kOverlayFrameRate;
}

// The timer works in frames per second, so a speed given as microseconds per frame is inverted
// first: 20000 becomes 1000000 / 20000 = 50. A unit that is neither of the two leaves the timer as
// it was.
QS_BUILTIN(F_GameSetSpeed)
{
    const double value = Arg_Real(args, 0);
    const int32_t unit = Arg_Int32(args, 1);
    // A negative speed is reported and dropped before the timer is touched, so the previous speed
    // stays in force.
    if (value < 0) {
        ShowRuntimeError("game_set_speed() - game time can't run backwards", false);
        return;
    }
    // Zero is handled before the unit is looked at, because it means the same in both and would be
    // a division by zero in the microseconds branch.
    if (value == 0)
        GameFrameTimer.SetFPS(0);
    else if (unit == SPEED_FPS)
        GameFrameTimer.SetFPS(value);
    else if (unit == SPEED_MICROSECONDS)
        GameFrameTimer.SetFPS(1000000.0 / value);
}

// The inverse of F_GameSetSpeed: at a rate of 50 it answers 50 for SPEED_FPS and 20000 otherwise.
// Here every unit but SPEED_FPS is answered in microseconds, whereas the setter ignores units it
// does not know.
QS_BUILTIN(F_GameGetSpeed)
{
    const int32_t unit = Arg_Int32(args, 0);
    // Without a positive target rate the answer is 0 in either unit. Written as a negated
    // comparison, the test also catches NaN.
    if (!(GameFrameTimer.targetRate > 0)) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    const double rate = GameFrameTimer.GetFPS();
    ScriptValue_SetReal(result, unit == SPEED_FPS ? rate : 1000000.0 / rate);
}

}  // namespace

// Strings are printed from their own text, while other kinds are first converted to a new string
// that this function owns. Both paths pass the text as an argument to a fixed format, so percent
// signs in it print literally, and a null text prints as an empty line.
void Debug_ShowValue(const ScriptValue* value)
{
    if (value->kind == VALUE_STRING) {
        const char* text = ScriptValue_StringText(value);
        OutputConsole->Output("%s\n", text ? text : "");
        return;
    }
    char* text = ValueToNewString(value);
    OutputConsole->Output("%s\n", text ? text : "");
    // The converted text belongs to this call and must be released after the output; the string
    // branch above returns early because its text still belongs to the value.
    Code_FreeMemory(text);
}

void InitMiscFunctions(const MiscPlatformRoutines& platform)
{
    // The table order is the group's: compiled code calls these by index.
    // game_get_speed reads one argument and is registered with one.
    const BuiltinRow entries[] = {
        {"event_inherited", F_EventInherited, 0, 0},
        {"event_perform", F_EventPerform, 2, 0},
        {"event_user", F_EventUser, 1, 0},
        {"event_perform_object", F_EventPerformObject, 3, 0},
        {"window_handle", F_WindowHandle, 0, 0},
        {"window_device", F_WindowDevice, 0, 0},
        {"show_debug_message", F_ShowDebugMessage, 1, 0},
        {"show_debug_overlay", F_ShowDebugOverlay, 1, 0},
        {"debug_event", F_DebugEvent, 1, 0},
        {"set_program_priority", F_SetProgramPriority, 1, 0},
        {"set_application_title", F_SetApplicationTitle, 1, 0},
        {"alarm_set", F_AlarmSet, 2, 0},
        {"alarm_get", F_AlarmGet, 1, 0},
        {"variable_global_exists", F_VariableGlobalExists, 1, 0},
        {"variable_global_get", F_VariableGlobalGet, 1, 0},
        {"variable_global_set", F_VariableGlobalSet, 2, 0},
        {"variable_instance_exists", F_VariableInstanceExists, 2, 0},
        {"variable_instance_get", F_VariableInstanceGet, 2, 0},
        {"variable_instance_set", F_VariableInstanceSet, 3, 0},
        {"variable_instance_get_names", F_VariableInstanceGetNames, 1, 0},
        {"clipboard_has_text", F_ClipboardHasText, 0, 0},
        {"clipboard_set_text", F_ClipboardSetText, 1, 0},
        {"clipboard_get_text", F_ClipboardGetText, 0, 0},
        {"date_current_datetime", F_DateCurrent, 0, 0},
        {"date_current_date", F_DateCurrent, 0, 0},
        {"date_current_time", F_DateCurrent, 0, 0},
        {"date_create_datetime", F_DateCreateDateTime, 6, 0},
        {"date_create_date", F_DateCreateDate, 3, 0},
        {"date_create_time", F_DateCreateTime, 3, 0},
        {"date_valid_datetime", F_DateValidDateTime, 6, 0},
        {"date_valid_date", F_DateValidDate, 3, 0},
        {"date_valid_time", F_DateValidTime, 3, 0},
        {"date_inc_year", F_DateIncYear, 2, 0},
        {"date_inc_month", F_DateIncMonth, 2, 0},
        {"date_inc_week", F_DateIncWeek, 2, 0},
        {"date_inc_day", F_DateIncDay, 2, 0},
        {"date_inc_hour", F_DateIncHour, 2, 0},
        {"date_inc_minute", F_DateIncMinute, 2, 0},
        {"date_inc_second", F_DateIncSecond, 2, 0},
        {"date_get_year", F_DateGetYear, 1, 0},
        {"date_get_month", F_DateGetMonth, 1, 0},
        {"date_get_week", F_DateGetWeek, 1, 0},
        {"date_get_day", F_DateGetDay, 1, 0},
        {"date_get_hour", F_DateGetHour, 1, 0},
        {"date_get_minute", F_DateGetMinute, 1, 0},
        {"date_get_second", F_DateGetSecond, 1, 0},
        {"date_get_weekday", F_DateGetWeekday, 1, 0},
        {"date_get_day_of_year", F_DateGetDayOfYear, 1, 0},
        {"date_get_hour_of_year", F_DateGetHourOfYear, 1, 0},
        {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, 0},
        {"date_get_second_of_year", F_DateGetSecondOfYear, 1, 0},
        {"date_year_span", F_DateYearSpan, 2, 0},
        {"date_month_span", F_DateMonthSpan, 2, 0},
        {"date_week_span", F_DateWeekSpan, 2, 0},
        {"date_day_span", F_DateDaySpan, 2, 0},
        {"date_hour_span", F_DateHourSpan, 2, 0},
        {"date_minute_span", F_DateMinuteSpan, 2, 0},
        {"date_second_span", F_DateSecondSpan, 2, 0},
        {"date_compare_datetime", F_DateCompareDateTime, 2, 0},
        {"date_compare_date", F_DateCompareDate, 2, 0},
        {"date_compare_time", F_DateCompareTime, 2, 0},
        {"date_date_of", F_DateDateOf, 1, 0},
        {"date_time_of", F_DateTimeOf, 1, 0},
        {"date_datetime_string", F_DateDateTimeString, 1, 0},
        {"date_date_string", F_DateDateString, 1, 0},
        {"date_time_string", F_DateTimeString, 1, 0},
        {"date_days_in_month", F_DateDaysInMonth, 1, 0},
        {"date_days_in_year", F_DateDaysInYear, 1, 0},
        {"date_leap_year", F_DateLeapYear, 1, 0},
        {"date_is_today", F_DateIsToday, 1, 0},
        {"date_set_timezone", F_DateSetTimezone, 1, 0},
        {"date_get_timezone", F_DateGetTimezone, 0, 0},
        {"game_set_speed", F_GameSetSpeed, 2, 1},
        {"game_get_speed", F_GameGetSpeed, 1, 1},
    };
    // The event built-ins come before the external-library ones.
    constexpr size_t kEventEntries = 4;
    // The split falls right after event_perform_object. A row added or removed among the first
    // four must be matched in kEventEntries, or the external calls land at a different place in
    // the order.
    CodeFunction_RegisterTable(std::span(entries).first(kEventEntries));
    // When the pointer is null, the remaining rows follow the event rows directly.
    if (platform.registerExternalCalls) platform.registerExternalCalls();
    CodeFunction_RegisterTable(std::span(entries).subspan(kEventEntries));
}
