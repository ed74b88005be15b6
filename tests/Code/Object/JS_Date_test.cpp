/*
 * Checks that dates become the right millisecond counts since 1970 and the right ISO texts. Field
 * lists go through the Date constructor or Date.UTC, texts through Date.parse, and both ways end
 * in a time value that is compared as a number. Rendering is checked separately from such numbers,
 * together with the errors raised for invalid dates and wrong receivers.
 */
#include "Code/Object/JS_Date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/JSBuiltinsFixture.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
class DateTest : public JSBuiltinsTest {
protected:
    // Reads the hidden "[[PrimitiveValue]]" of the new date directly, since calling getTime raises
    // an error, as the last test shows.
    double TimeOf(std::vector<ScriptValue> args)
    {
        ScriptValue made = ScriptValue_Undefined();
        JS_Date_Construct(&made, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return Get(made.obj, "[[PrimitiveValue]]").real;
    }
    std::string ISO(double time)
    {
        char text[64];
        return JS_Date_ISOText(time, text, sizeof text) ? text : "<none>";
    }
};
}  // namespace

TEST_F(DateTest, ConstructorAndUTCMakeTimeValuesFromFields)
{
    // Months count from 0 and may run over: month 13 of 2000 is 12 + 1, so February 2001. A year
    // of 99 becomes 1900 + 99. A single number is taken as the time itself, with its fraction
    // kept.
    struct Case {
        const char* label;
        std::vector<ScriptValue> args;
        double time;
    };
    const std::vector<Case> cases = {
        {"2000-01-01", {Num(2000), Num(0), Num(1)}, 946684800000},
        {"2016-03-01 counts the leap day", {Num(2016), Num(2), Num(1)}, 1456790400000},
        {"month 13 is February of the next year", {Num(2000), Num(13), Num(1)}, 980985600000},
        {"month -1 is December of the year before", {Num(2000), Num(-1), Num(1)}, 944006400000},
        {"two-digit years are 19xx", {Num(99), Num(11), Num(31)}, 946598400000},
        {"a number is kept as it is", {Num(1.5)}, 1.5},
        {"a text is parsed", {Text("2020-05-17")}, 1589673600000},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeOf(c.args), c.time) << c.label;
    EXPECT_EQ(ISO(TimeOf({Num(99), Num(11), Num(31)})), "1999-12-31T00:00:00.000Z");
    // Fields left out default to the first of January at midnight.
    EXPECT_EQ(Static("Date", "UTC", {Num(1970)}).real, 0);
    // Unlike the lone number given to the constructor, a millisecond field loses its fraction: 1.7
    // becomes 1.
    EXPECT_EQ(Static("Date", "UTC", {Num(1970), Num(0), Num(1), Num(0), Num(0), Num(0), Num(1.7)}).real, 1);
    // The largest time value falls in the year 275760, so the next year is NaN.
    EXPECT_TRUE(std::isnan(Static("Date", "UTC", {Num(275761)}).real));
    // The clock is read in whole seconds.
    EXPECT_EQ(std::fmod(Static("Date", "now").real, 1000), 0);
}

TEST_F(DateTest, ParseReadsIsoTextsWithAndWithoutZones)
{
    struct Case {
        const char* text;
        double time;
    };
    // A zone ahead of UTC is subtracted: +02:00 takes off 2 * 3600000 = 7200000 ms. A missing day
    // means the first, and a text that can't be read gives 0, not NaN.
    const Case cases[] = {
        {"2020-05-17T10:20:30.456Z", 1589710830456},
        {"2020-05-17T10:20:30.456+02:00", 1589710830456 - 7200000},
        {"2020-05-17T10:20:30.456-01:30", 1589710830456 + 5400000},
        {"2020-05-17T10:20:30.456-0130", 1589710830456 + 3600000},   // minutes only after a colon
        {"2020-05-17", 1589673600000},
        {"2020-05", 1588291200000},
        {"hello", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Static("Date", "parse", {Text(c.text)}).real, c.time) << c.text;
}

TEST_F(DateTest, ISOTextsOfTheEpochAroundItAndPastFourDigitYears)
{
    EXPECT_EQ(ISO(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(ISO(1589710830456), "2020-05-17T10:20:30.456Z");
    // One millisecond before the epoch must round down to the previous day, not toward zero.
    EXPECT_EQ(ISO(-1), "1969-12-31T23:59:59.999Z");
    // Years outside 0 to 9999 are written with a sign and six digits.
    EXPECT_EQ(ISO(JS_MakeDate(JS_MakeDay(10000, 0, 1), 0)), "+010000-01-01T00:00:00.000Z");
    EXPECT_EQ(ISO(JS_MakeDate(JS_MakeDay(-1, 0, 1), 0)), "-000001-01-01T00:00:00.000Z");
    EXPECT_EQ(ISO(NAN), "<none>");

    ScriptValue date = ScriptValue_Undefined();
    ScriptValue nan = Num(NAN);
    // Building a date from NaN succeeds; the error comes only when its text is asked for.
    JS_Date_Construct(&date, nullptr, nullptr, 1, &nan);
    EXPECT_FATAL_ERROR(Call(date, "toISOString"), "RangeError: Invalid time value");
    EXPECT_FATAL_ERROR(Call(date, "getTime"), "ReferenceError: unimplemented function");
    EXPECT_FATAL_ERROR(CallOn(JS_DatePrototype, GetObject(JS_DatePrototype, "toISOString")), "RangeError: NoMessage");
}

}  // namespace QS_FILE_ID
