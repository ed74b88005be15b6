/*
 * Implements script dates as objects that hold one time value, the milliseconds since the start of
 * 1970, as a real in "[[PrimitiveValue]]"; NaN marks an invalid date. Calendar fields become a
 * time value through JS_MakeDay and JS_MakeTime, which JS_MakeDate joins, and the FromTime
 * functions take it apart again, starting from the year. The arithmetic knows no local time zone.
 * JS_InitDate must run before dates are made, because NewDate links new objects to the prototype
 * it stores in JS_DatePrototype.
 */
#include "Code/Object/JS_Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"

KVObjectBase* JS_DatePrototype = nullptr;

namespace {
constexpr double kMsPerDay = 86400000.0;
// 100,000,000 days of 86,400,000 ms on either side of 1970, the limit JS_TimeClip and
// JS_Date_ISOText apply.
constexpr double kMaxTime = 8.64e15;
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

template <typename F>
void* RoutinePointer(F routine)
{
    return reinterpret_cast<void*>(routine);
}

bool Finite(double d) { return std::isfinite(d); }

bool IsLeap(double year) { return JS_DaysInYear(year) == 366; }

// Days before month m (0..11) of a year.
double DaysBeforeMonth(int m, bool leap)
{
    static const int kDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // The leap day shifts only March and later: in a leap year 60 days precede month 2, but still
    // 31 precede month 1.
    return kDays[m] + (leap && m >= 2 ? 1 : 0);
}

// The clock is read in whole seconds, so the millisecond part is 0.
double Now() { return static_cast<double>(std::time(nullptr)) * 1000.0; }

// floor(t / unit) modulo n, never negative.
int Part(double t, double unit, int n)
{
    // fmod keeps the sign of its first operand, so times before 1970 need n added. For t = -1 the
    // hour is floor(-1 / 3600000) = -1, which becomes 23.
    const double v = std::fmod(std::floor(t / unit), n);
    return static_cast<int>(v < 0 ? v + n : v);
}

double NumberOf(const ScriptValue* value)
{
    // Starts as NaN because JS_ConvertToNumber leaves its output untouched when it fails or does
    // not know the kind.
    ScriptValue n = ScriptValue_Real(NAN);
    JS_ConvertToNumber(&n, value);
    return n.Kind() == VALUE_REAL ? n.real : NAN;
}

// The time value of year, month, ... as the constructor and Date.UTC read them.
double FromFields(int argc, ScriptValue* args, double absentYear)
{
    // Fields that were not passed keep these defaults: month 0 is January, and the date counts
    // from 1. The constructor comes here with two arguments or more, so its absentYear has no
    // effect.
    double f[7] = {absentYear, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 7 && i < argc; ++i) f[i] = NumberOf(&args[i]);
    // Years 0 to 99 mean the twentieth century: 95 becomes 1995. The NaN test keeps an invalid
    // year invalid.
    if (!std::isnan(f[0]) && f[0] >= 0 && f[0] <= 99) f[0] = 1900 + std::trunc(f[0]);
    return JS_TimeClip(JS_MakeDate(JS_MakeDay(f[0], f[1], f[2]), JS_MakeTime(f[3], f[4], f[5], f[6])));
}

void NewDate(ScriptValue* out, double time)
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    made.obj->AddString("[[Class]]", "Date", 0);
    if (JS_DatePrototype) made.obj->AddObject("[[Prototype]]", JS_DatePrototype, 0);
    made.obj->AddReal("[[PrimitiveValue]]", time, 0);
    ScriptValue_SetUndefined(out);
    *out = made;
}

// Reads n digits at *p; false (nothing consumed) when they are not all there.
bool Digits(const char** p, int n, double* out)
{
    // The terminator is not a digit, so a short text ends the loop before anything past its end is
    // read. *p moves only once all n digits have been found.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = (*p)[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *p += n;
    *out = v;
    return true;
}

bool Literal(const char** p, char c)
{
    if (**p != c) return false;
    ++*p;
    return true;
}
}  // namespace

// ------------------------------------------------------------------ time arithmetic

double JS_MakeTime(double hour, double minute, double second, double ms)
{
    // Fields may exceed their usual range and simply carry over: hour 25 gives 90000000 ms, one
    // day and one hour.
    if (!Finite(hour) || !Finite(minute) || !Finite(second) || !Finite(ms)) return NAN;
    return std::floor(hour) * 3600000.0 + std::floor(minute) * 60000.0 + std::floor(second) * 1000.0 + std::floor(ms);
}

double JS_MakeDay(double year, double month, double date)
{
    if (!Finite(year) || !Finite(month) || !Finite(date)) return NAN;
    // Months outside 0 to 11 carry into the year. Month 14 of 2023 becomes month 2 of 2024, and
    // month -1 becomes month 11 of the year before, since fmod gives -1 and 12 is added.
    const double m = std::floor(month);
    const double y = std::floor(year) + std::floor(m / 12);
    double mn = std::fmod(m, 12);
    if (mn < 0) mn += 12;
    if (!Finite(y) || std::fabs(y) > 400000) return NAN;   // far beyond any time value
    // The date counts from 1, hence the - 1, and may lie outside the month. Date 0 of March 2024
    // gives day 60 + 0 - 1 = 59 of that year, which is 29 February.
    return std::floor(JS_TimeFromYear(y) / kMsPerDay) + DaysBeforeMonth(static_cast<int>(mn), IsLeap(y)) +
           std::floor(date) - 1;
}

double JS_MakeDate(double day, double time)
{
    if (!Finite(day) || !Finite(time)) return NAN;
    return day * kMsPerDay + time;
}

double JS_TimeClip(double time)
{
    if (!Finite(time) || std::fabs(time) > kMaxTime) return NAN;
    // Adding 0.0 turns a negative zero into a positive one and changes no other value.
    return std::floor(time) + 0.0;
}

double JS_DayFromYear(double y)
{
    if (!Finite(y)) return NAN;
    // 365 days for each year since 1970 plus the leap days before y begins. The offsets make a
    // leap day count from the following year on: 2000 gives 10950 + 7 - 0 + 0 = 10957, and 2001
    // gives 11315 + 8 - 1 + 1 = 11323, 366 more.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double JS_TimeFromYear(double y) { return kMsPerDay * JS_DayFromYear(y); }

double JS_DaysInYear(double y)
{
    if (!Finite(y)) return NAN;
    const bool leap = std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0);
    return leap ? 366 : 365;
}

double JS_YearFromTime(double t)
{
    if (!Finite(t)) return NAN;
    // The average year length gives only an estimate, which the two loops correct. At the start of
    // 1972, day 730, 730 / 365.2425 is just under 2, so the estimate is 1971 and the second loop
    // moves it to 1972.
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (JS_TimeFromYear(y) > t) --y;
    while (JS_TimeFromYear(y + 1) <= t) ++y;
    return y;
}

double JS_MonthFromTime(double t)
{
    if (!Finite(t)) return NAN;
    const double year = JS_YearFromTime(t);
    // The day within the year, counted from 0. The search then runs back from December to the
    // first month that begins on or before it: day 59 of a leap year is before March's 60, so it
    // lands in February.
    const double day = std::floor(t / kMsPerDay) - JS_DayFromYear(year);
    const bool leap = IsLeap(year);
    int m = 11;
    while (m > 0 && day < DaysBeforeMonth(m, leap)) --m;
    return m;
}

double JS_DateFromTime(double t)
{
    if (!Finite(t)) return NAN;
    const double year = JS_YearFromTime(t);
    const double day = std::floor(t / kMsPerDay) - JS_DayFromYear(year);
    // Day 59 of a leap year gives 59 - 31 + 1 = 29.
    return day - DaysBeforeMonth(static_cast<int>(JS_MonthFromTime(t)), IsLeap(year)) + 1;
}

// The longest text has 27 characters, so out needs 28 bytes with its terminator. When the time is
// invalid the function returns false and out is not written.
bool JS_Date_ISOText(double t, char* out, int size)
{
    if (!Finite(t) || std::fabs(t) > kMaxTime) return false;
    const int year = static_cast<int>(JS_YearFromTime(t));
    const int month = static_cast<int>(JS_MonthFromTime(t)) + 1, day = static_cast<int>(JS_DateFromTime(t));
    const int h = Part(t, 3600000.0, 24), m = Part(t, 60000.0, 60), s = Part(t, 1000.0, 60), ms = Part(t, 1.0, 1000);
    // Four digits hold only the years 0 to 9999. Others get a sign and six digits, so year -1 is
    // written "-000001".
    if (year >= 0 && year <= 9999)
        std::snprintf(out, static_cast<size_t>(size), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day, h, m, s, ms);
    else
        std::snprintf(out, static_cast<size_t>(size), "%c%06d-%02d-%02dT%02d:%02d:%02d.%03dZ", year < 0 ? '-' : '+',
                      year < 0 ? -year : year, month, day, h, m, s, ms);
    return true;
}

double JS_Date_ParseText(const char* text)
{
    // Fields the text does not reach keep these values, so "2024-05" reads as 1 May 2024 at
    // midnight. Unlike in FromFields, the month counts from 1 here and is lowered by one at the
    // end.
    double f[7] = {1970, 1, 1, 0, 0, 0, 0};
    double zone = 0;
    const char* p = text ? text : "";
    // Each field in turn; the first that does not fit ends the reading.
    const bool dateAndTime = Digits(&p, 4, &f[0]) && Literal(&p, '-') && Digits(&p, 2, &f[1]) && Literal(&p, '-') &&
                             Digits(&p, 2, &f[2]) && Literal(&p, 'T') && Digits(&p, 2, &f[3]) && Literal(&p, ':') &&
                             Digits(&p, 2, &f[4]) && Literal(&p, ':') && Digits(&p, 2, &f[5]) && Literal(&p, '.') &&
                             Digits(&p, 3, &f[6]);
    // An offset is looked for only after a complete date and time down to the milliseconds. Its
    // minutes may be left out, in which case zm stays 0.
    if (dateAndTime && (*p == '+' || *p == '-')) {
        const double sign = *p++ == '+' ? 1 : -1;
        double zh = 0, zm = 0;
        if (Digits(&p, 2, &zh)) {
            if (Literal(&p, ':')) Digits(&p, 2, &zm);
            zone = sign * JS_MakeTime(zh, zm, 0, 0);
        }
    }
    // The text gives the time at the offset, so subtracting the offset leads back to UTC: 12:00 at
    // +02:00 is 10:00, with zone being 7200000.
    return JS_MakeDate(JS_MakeDay(f[0], f[1] - 1, f[2]), JS_MakeTime(f[3], f[4], f[5], f[6])) - zone;
}

// ------------------------------------------------------------------ built-ins

QS_BUILTIN(JS_Date_Construct)
{
    double time = 0;
    if (argc <= 0) {
        time = Now();
    } else if (argc == 1) {
        // Text is parsed as a date, while any other single argument is converted to a number and
        // is the time value itself, not a year.
        if (args[0].Kind() == VALUE_STRING) time = JS_Date_ParseText(ScriptValue_StringText(&args[0]));
        else time = NumberOf(&args[0]);
    } else {
        time = FromFields(argc, args, NAN);
        // Converting an argument can run script methods that throw. The object is still made, with
        // 0 as its time, while the exception is pending.
        if (JS_ExceptionPending()) time = 0;
    }
    NewDate(result, time);
}

QS_BUILTIN(JS_Date_Call)
{
    ScriptValue date = ScriptValue_Undefined();
    JS_Date_Construct(&date, self, other, argc, args);
    ScriptValue text = ScriptValue_Undefined();
    if (JS_ConvertToString(&text, &date) == JS_CONVERTED) {
        ScriptValue_SetUndefined(result);
        *result = text;
    }
}

QS_BUILTIN(JS_Date_now) { ScriptValue_SetReal(result, Now()); }

QS_BUILTIN(JS_Date_UTC)
{
    ScriptValue_SetReal(result, FromFields(argc, args, 0));
}

QS_BUILTIN(JS_Date_parse)
{
    ScriptValue text = ScriptValue_Undefined();
    if (argc > 0) JS_ConvertToString(&text, &args[0]);
    // Without an argument, or when the conversion fails, text is still undefined, and the parser
    // gets an empty text instead.
    ScriptValue_SetReal(result, JS_Date_ParseText(text.Kind() == VALUE_STRING ? ScriptValue_StringText(&text) : ""));
    ScriptValue_SetUndefined(&text);
}

QS_BUILTIN(JS_Date_toISOString)
{
    auto* object = reinterpret_cast<KVObjectBase*>(self);
    // Looks only in the object's own properties. The prototype JS_InitDate builds has no
    // "[[PrimitiveValue]]", so calling the method on the prototype itself raises the error below.
    const CVariableListNode* node =
        object && object->m_properties ? object->m_properties->Find("[[PrimitiveValue]]") : nullptr;
    if (!node) {
        JS_RaiseRangeError("NoMessage");
        return;
    }
    char text[64];
    if (!JS_Date_ISOText(ScriptValue_ToReal(&node->value), text, sizeof text)) {
        JS_RaiseRangeError("Invalid time value");
        return;
    }
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, text);
}

void JS_InitDate()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* prototype = made.obj;
    prototype->AddString("[[Class]]", "Date", 0);
    JS_DatePrototype = prototype;
    static const char* const kMethods[] = {
        "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
        "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
        "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
        "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime",
        "setMilliseconds", "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes",
        "setHours", "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear",
        "setUTCFullYear", "toUTCString", "toISOString", "toJSON",
    };
    // string_view compares the characters; comparing the pointers would depend on whether equal
    // literals share storage.
    for (const char* name : kMethods)
        JS_AddNativeMethod(prototype, name, std::string_view(name) == "toISOString" ? JS_Date_toISOString : JS_Unimplemented,
                           0, kMethodFlags);
    KVObjectBase* constructor = JS_NewNativeFunction(JS_Date_Call, 7, false);
    // A plain call of Date runs JS_Date_Call, which gives text. The routine that makes the object
    // is kept separately under "[[Construct]]".
    constructor->AddPointer("[[Construct]]", RoutinePointer(JS_Date_Construct), 0);
    JS_AddNativeMethod(constructor, "now", JS_Date_now, 0, 0);
    JS_AddNativeMethod(constructor, "UTC", JS_Date_UTC, 7, 0);
    JS_AddNativeMethod(constructor, "parse", JS_Date_parse, 0, 0);
    JS_SetConstructorPrototype(constructor, prototype, kMethodFlags);
    prototype->AddObject("constructor", constructor, 0);
    // Without a global object the constructor is still built and linked to its prototype, but the
    // name "Date" is not defined.
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("Date", constructor, 0);
}
