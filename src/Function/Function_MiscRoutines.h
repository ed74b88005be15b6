/*
 * Declares the event, alarm, variable and date built-ins so that the registrar can put them in its
 * table while their bodies stay in separate sources. A routine added here becomes callable by
 * scripts only once it also has a table row.
 */
#pragma once
// The routines of the "Misc.." group, shared by its source files and the
// registrar.
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"

// A forward declaration is enough here; sources that use an instance's members include
// World/Instance.h themselves.
class CInstance;

// Alarms and events.
QS_BUILTIN(F_EventInherited); QS_BUILTIN(F_EventPerform); QS_BUILTIN(F_EventUser);
// Without a calling instance, F_AlarmSet does nothing and F_AlarmGet answers -1.
QS_BUILTIN(F_EventPerformObject); QS_BUILTIN(F_AlarmSet); QS_BUILTIN(F_AlarmGet);

// Variables by name.
QS_BUILTIN(F_VariableGlobalExists); QS_BUILTIN(F_VariableGlobalGet); QS_BUILTIN(F_VariableGlobalSet);
// F_VariableInstanceExists walks the instances its target selects until one has the name; the get,
// set and name-listing routines work on a single instance found by id.
QS_BUILTIN(F_VariableInstanceExists); QS_BUILTIN(F_VariableInstanceGet);
QS_BUILTIN(F_VariableInstanceSet); QS_BUILTIN(F_VariableInstanceGetNames);

// Dates.
QS_BUILTIN(F_DateCurrent); QS_BUILTIN(F_DateCreateDateTime); QS_BUILTIN(F_DateCreateDate);
QS_BUILTIN(F_DateCreateTime); QS_BUILTIN(F_DateValidDateTime); QS_BUILTIN(F_DateValidDate);
QS_BUILTIN(F_DateValidTime); QS_BUILTIN(F_DateIncYear); QS_BUILTIN(F_DateIncMonth);
QS_BUILTIN(F_DateIncWeek); QS_BUILTIN(F_DateIncDay); QS_BUILTIN(F_DateIncHour);
QS_BUILTIN(F_DateIncMinute); QS_BUILTIN(F_DateIncSecond); QS_BUILTIN(F_DateGetYear);
QS_BUILTIN(F_DateGetMonth); QS_BUILTIN(F_DateGetWeek); QS_BUILTIN(F_DateGetDay);
QS_BUILTIN(F_DateGetHour); QS_BUILTIN(F_DateGetMinute); QS_BUILTIN(F_DateGetSecond);
QS_BUILTIN(F_DateGetWeekday); QS_BUILTIN(F_DateGetDayOfYear); QS_BUILTIN(F_DateGetHourOfYear);
QS_BUILTIN(F_DateGetMinuteOfYear); QS_BUILTIN(F_DateGetSecondOfYear); QS_BUILTIN(F_DateYearSpan);
QS_BUILTIN(F_DateMonthSpan); QS_BUILTIN(F_DateWeekSpan); QS_BUILTIN(F_DateDaySpan);
QS_BUILTIN(F_DateHourSpan); QS_BUILTIN(F_DateMinuteSpan); QS_BUILTIN(F_DateSecondSpan);
QS_BUILTIN(F_DateCompareDateTime); QS_BUILTIN(F_DateCompareDate); QS_BUILTIN(F_DateCompareTime);
QS_BUILTIN(F_DateDateOf); QS_BUILTIN(F_DateTimeOf); QS_BUILTIN(F_DateDateTimeString);
QS_BUILTIN(F_DateDateString); QS_BUILTIN(F_DateTimeString); QS_BUILTIN(F_DateDaysInMonth);
QS_BUILTIN(F_DateDaysInYear); QS_BUILTIN(F_DateLeapYear); QS_BUILTIN(F_DateIsToday);
// The chosen zone is shared state: it affects later date creation, field reads and date strings.
QS_BUILTIN(F_DateSetTimezone); QS_BUILTIN(F_DateGetTimezone);
