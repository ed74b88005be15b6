#pragma once
// The Date object of the object model: time values in milliseconds since
// 1970-01-01T00:00:00Z, all in UTC; the constructor, Date.now (whole
// seconds), Date.UTC, Date.parse of ISO texts and toISOString. The other
// methods of Date.prototype exist without an implementation.
//
// toISOString of a NaN time value, or of one beyond 8.64e15 ms, raises
// RangeError "Invalid time value"; a year outside 0..9999 is written with a
// sign and six digits ("+010000-01-01T00:00:00.000Z").
#include "Code/Code_Function.h"

struct ScriptValue;
class CInstance;
class KVObjectBase;

// Date.prototype, null until JS_InitDate ran.
extern KVObjectBase* JS_DatePrototype;

// Makes Date.prototype and the Date constructor ("Date" on the global object).
void JS_InitDate();

QS_BUILTIN(JS_Date_Construct);
QS_BUILTIN(JS_Date_Call);
QS_BUILTIN(JS_Date_now);
QS_BUILTIN(JS_Date_UTC);
QS_BUILTIN(JS_Date_parse);
QS_BUILTIN(JS_Date_toISOString);

// The time arithmetic: NaN in (or an infinity) gives NaN out.
double JS_MakeTime(double hour, double minute, double second, double ms);
double JS_MakeDay(double year, double month, double date);
double JS_MakeDate(double day, double time);
double JS_TimeClip(double time);
double JS_DayFromYear(double year);
double JS_TimeFromYear(double year);
double JS_DaysInYear(double year);
double JS_YearFromTime(double time);
double JS_MonthFromTime(double time);
double JS_DateFromTime(double time);
// The text of a time value as toISOString writes it; false when it has none.
bool JS_Date_ISOText(double time, char* out, int size);
// The time value of an ISO text as Date.parse reads it.
double JS_Date_ParseText(const char* text);
