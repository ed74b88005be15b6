/*
 * Checks the table of built-in functions and the getters through which built-ins read their
 * arguments. Functions are registered in order, found by name as an index, and run through
 * CallBuiltinFunction, which sets CurrentBuiltinFunction for the length of the call; the getters'
 * error messages name the function found there. Small built-ins defined here act as probes that
 * record how they were called. The last two tests use the getters directly, first for values they
 * convert and then for kinds they refuse with a fatal error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Object.h"
#include "ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
using FunctionTable = ::testing::Test;

// Leaves the result untouched; it serves where only the table entry matters.
QS_BUILTIN(Nothing) {}

// Adds its arguments, reports who it runs as, and leaves the arguments alone.
const BuiltinFunction* s_seenCurrent = nullptr;
int s_seenArgc = -1;
QS_BUILTIN(Sum)
{
    // Has to be noted while the call runs, because CallBuiltinFunction puts the earlier pointer
    // back before it returns.
    s_seenCurrent = CurrentBuiltinFunction;
    s_seenArgc = argc;
    double total = 0;
    for (int i = 0; i < argc; ++i) total += Arg_Real(args, i);
    ScriptValue_SetReal(result, total);
}

QS_BUILTIN(ThirdIsReal)
{
    // The index counts from zero, so a wrong kind here is reported as argument 3.
    ScriptValue_SetReal(result, Arg_Real(args, 2));
}
}  // namespace

TEST_F(FunctionTable, RegistrationGrowsBy500AndKeepsOrder)
{
    char name[32];
    for (int i = 0; i <= 500; ++i) {
        std::snprintf(name, sizeof name, "fn_%d", i);
        // The one name buffer is rewritten on each turn, so the look-ups below work only if the
        // table keeps its own copy of the text. The argument counts cycle through -1, 0 and 1, and
        // the flag is cut to a byte: entry 500 gets 500 - 256 = 244.
        CodeFunction_Register(name, Nothing, i % 3 - 1, static_cast<uint8_t>(i));
        if (i == 0) {
            EXPECT_EQ(CodeFunction_Capacity(), 500);
        }
    }
    EXPECT_EQ(CodeFunction_Capacity(), 1000);
    EXPECT_EQ(CodeFunction_Count(), 501);
    // 499 is the last entry before the table grows and 500 the one that makes it grow, so an entry
    // lost or shifted by the growth would show.
    for (int i : {0, 250, 499, 500}) {
        std::snprintf(name, sizeof name, "fn_%d", i);
        int32_t id = -7;
        ASSERT_TRUE(CodeFunction_Find(name, &id));
        EXPECT_EQ(id, i);
        const char* infoName = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t argc = 0;
        uint8_t flag = 0;
        CodeFunction_GetInfo(id, &infoName, &routine, &argc, &flag);
        EXPECT_STREQ(infoName, name);
        EXPECT_EQ(argc, i % 3 - 1);
        EXPECT_EQ(flag, static_cast<uint8_t>(i));
    }
}

TEST_F(FunctionTable, TablesRegisterInOrderWithTheTableFlagAndOnlyTheRowsKept)
{
    const BuiltinRow rows[] = {
        {"first", Nothing, 0},
        {"skipped", Sum, -1, 4},
        {"third", Sum, 2, 2},
        {"fourth", ThirdIsReal, 3},
    };
    // Both calls append to the same table. The row turned away by the filter uses up no index, so
    // third lands at 1, right after first.
    CodeFunction_RegisterTable(std::span(rows).first(1), 1);
    CodeFunction_RegisterTable(std::span(rows).subspan(1), 1,
                               [](const BuiltinRow& row) { return std::strcmp(row.name, "skipped") != 0; });
    struct Expected {
        const char* name;
        BuiltinRoutine routine;
        int32_t count;
        uint8_t flag;
    };
    // A row's own flag is combined with the table's: 2 and 1 give 3 for third, while rows without
    // one get the table's 1.
    const Expected expected[] = {{"first", Nothing, 0, 1}, {"third", Sum, 2, 3}, {"fourth", ThirdIsReal, 3, 1}};
    ASSERT_EQ(CodeFunction_Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0;
        uint8_t flag = 0;
        CodeFunction_GetInfo(i, &name, &routine, &count, &flag);
        EXPECT_STREQ(name, expected[i].name);
        EXPECT_EQ(routine, expected[i].routine);
        EXPECT_EQ(count, expected[i].count);
        EXPECT_EQ(flag, expected[i].flag);
    }
    int32_t id = 0;
    EXPECT_FALSE(CodeFunction_Find("skipped", &id));
}

TEST_F(FunctionTable, FindMissesAndFirstRegistrationWins)
{
    int32_t id = 5;
    // The 5 put in beforehand makes the -1 written by a miss visible. A null name is an ordinary
    // miss too.
    EXPECT_FALSE(CodeFunction_Find("", &id));
    EXPECT_EQ(id, -1);
    id = 5;
    EXPECT_FALSE(CodeFunction_Find(nullptr, &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(CodeFunction_Find("missing", &id));
    EXPECT_EQ(id, -1);

    CodeFunction_Register("dup", Nothing, 0, 0);
    CodeFunction_Register("Dup", Nothing, 0, 0);
    // Still takes an index of its own, 2, although Find goes on returning 0. Case matters, so Dup
    // is a separate entry.
    CodeFunction_Register("dup", Sum, 0, 0);
    ASSERT_TRUE(CodeFunction_Find("dup", &id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(CodeFunction_Find("Dup", &id));
    EXPECT_EQ(id, 1);

    // Swaps the routine of the entry that Find would return, index 0, and leaves its place in the
    // table alone.
    CodeFunction_ReplaceRoutine("dup", Sum);
    const char* name;
    BuiltinRoutine routine = nullptr;
    int32_t argc;
    uint8_t flag;
    CodeFunction_GetInfo(0, &name, &routine, &argc, &flag);
    EXPECT_EQ(routine, &Sum);
    routine = nullptr;
    // Three registrations fill 0 to 2, so 3 is the first index outside. routine is cleared
    // beforehand because GetInfo leaves its outputs as they were.
    CodeFunction_GetInfo(3, &name, &routine, &argc, &flag);  // outside the table: nothing
    EXPECT_EQ(routine, nullptr);
}

TEST_F(FunctionTable, ScriptExecuteIsTheInterpretersOwnCallOutsideCompiledCode)
{
    CodeFunction_Register("script_execute", Nothing, -1, 0);
    int32_t id = -7;
    ASSERT_TRUE(CodeFunction_Find("script_execute", &id));
    EXPECT_EQ(id, 0);  // compiled code calls the built-in
    CompiledCodeMode = false;
    // Outside compiled mode the name gives the reserved CALLID_SCRIPT_EXECUTE, even though a
    // routine is registered under it at index 0. The mode is global, so it is put back straight
    // afterwards.
    EXPECT_TRUE(CodeFunction_Find("script_execute", &id));
    CompiledCodeMode = true;
    EXPECT_EQ(id, CALLID_SCRIPT_EXECUTE);
}

TEST_F(FunctionTable, CallSetsTheCurrentBuiltinAndBorrowsArguments)
{
    CodeFunction_Register("first", Nothing, 0, 0);
    CodeFunction_Register("sum", Sum, -1, 0);
    HeldValue a(1.5), b("2"), result("old result");
    RefString* text = b.v.str;
    ScriptValue* args[] = {&a.v, &b.v};
    BuiltinFunction outer{};
    // Plays a built-in that is already running. The nested call must restore this pointer, or
    // later errors of the outer one would carry the wrong name.
    CurrentBuiltinFunction = &outer;
    // Index 1 is sum. Arg_Real converts the text 2 to a number, so 1.5 + 2 gives 3.5, which
    // replaces the string held in result.
    CallBuiltinFunction(nullptr, nullptr, &result.v, 2, 1, args);
    EXPECT_EQ(CurrentBuiltinFunction, &outer);
    // outer is a local, so the global must not go on pointing at it.
    CurrentBuiltinFunction = nullptr;
    ASSERT_NE(s_seenCurrent, nullptr);
    EXPECT_STREQ(s_seenCurrent->name, "sum");
    EXPECT_EQ(s_seenArgc, 2);
    EXPECT_EQ(result.v.kind, VALUE_REAL);
    EXPECT_EQ(result.v.real, 3.5);
    // The count is the same as before the call, so the call has neither kept nor released a
    // reference to the string.
    EXPECT_EQ(text->count, 1);

    // More arguments than fit on the stack.
    HeldValue many[40];
    ScriptValue* manyArgs[40];
    for (int i = 0; i < 40; ++i) {
        // Each value is 1, so the sum equals the number of arguments that arrived.
        many[i].v = ScriptValue_Real(1);
        manyArgs[i] = &many[i].v;
    }
    CallBuiltinFunction(nullptr, nullptr, &result.v, 40, 1, manyArgs);
    EXPECT_EQ(result.v.real, 40.0);
}

TEST_F(FunctionTable, ArgumentErrorsNameTheBuiltinAndCountFromOne)
{
    CodeFunction_Register("draw_thing", ThirdIsReal, 3, 0);
    HeldValue x(1.0), y(2.0), z;
    ScriptValue* args[] = {&x.v, &y.v, &z.v};
    HeldValue result;
    // z is the third argument and was given no value, so its kind is undefined.
    EXPECT_FATAL_ERROR(CallBuiltinFunction(nullptr, nullptr, &result.v, 3, 0, args),
                       "draw_thing argument 3 incorrect type \\(undefined\\) expecting a Number \\(KVWR\\)");
    // Only index 0 is registered, so 7 has no routine to run.
    EXPECT_FATAL_ERROR(CallBuiltinFunction(nullptr, nullptr, &result.v, 0, 7, nullptr), "Unknown built-in function index 7");
}

TEST(Arguments, ConversionsOfAcceptedKinds)
{
    HeldValue fortyTwo("42"), junk("4x"), blank("");
    // A bool keeps its value as a double: 0x3FF0000000000000 is the bit pattern of 1.0. The second
    // is made as a real NaN and then only its kind is changed.
    ScriptValue bools[] = {MakeValue(VALUE_BOOL, 0x3FF0000000000000), ScriptValue_Real(NAN)};
    bools[1].kind = VALUE_BOOL;
    ScriptValue args[] = {
        ScriptValue_Real(3.9),                                // 0
        ScriptValue_Real(-3.9),                               // 1
        ScriptValue_Real(0.5),                                // 2
        ScriptValue_Real(0.51),                               // 3
        bools[0],                                             // 4
        bools[1],                                             // 5
        MakeValue(VALUE_INT32, static_cast<uint32_t>(-2)),    // 6
        MakeValue(VALUE_INT64, (int64_t{3} << 32) | 5),       // 7
        fortyTwo.v,                                           // 8
        junk.v,                                               // 9
        ScriptValue_Real(-1),                                 // 10
        ScriptValue_Real(4294967295.0),                       // 11
        MakeValue(VALUE_PTR, 0x1234567890),                   // 12
        MakeValue(VALUE_OBJECT, 0x40),                        // 13
        blank.v,                                              // 14
    };
    // An object without valueOf or toString converts to no number.
    JS_NewStandardObject(&args[13], nullptr, nullptr, 0, nullptr);
    // Reals are cut toward zero: 3.9 gives 3 and -3.9 gives -3.
    EXPECT_EQ(Arg_Int32(args, 0), 3);
    EXPECT_EQ(Arg_Int32(args, 1), -3);
    EXPECT_EQ(Arg_Int32(args, 8), 42);
    EXPECT_EQ(Arg_Int32(args, 9), 0);  // unreadable text is NaN, which converts to 0
    // Only the low 32 bits are kept: 3 * 2^32 + 5 gives 5, and 4294967295, with all 32 bits set,
    // reads as -1.
    EXPECT_EQ(Arg_Int32(args, 7), 5);
    EXPECT_EQ(Arg_Int32(args, 11), -1);
    // A number counts as true only above 0.5, so 0.5 itself is false, 0.51 is true and the integer
    // -2 is false.
    EXPECT_FALSE(Arg_Bool(args, 2));
    EXPECT_TRUE(Arg_Bool(args, 3));
    EXPECT_TRUE(Arg_Bool(args, 4));
    EXPECT_TRUE(Arg_Bool(args, 5));  // a NaN bool is true
    EXPECT_FALSE(Arg_Bool(args, 6));
    EXPECT_TRUE(Arg_Bool(args, 7));
    EXPECT_EQ(Arg_Float(args, 3), 0.51f);
    // Values beyond the range of a float become infinity with the sign kept, not an error.
    ScriptValue huge[] = {ScriptValue_Real(1e300), ScriptValue_Real(-1e300)};
    EXPECT_EQ(Arg_Float(huge, 0), INFINITY);
    EXPECT_EQ(Arg_Float(huge, 1), -INFINITY);
    // A float has 24 bits of precision, so 12884901893 is rounded to 12884901888; the expected
    // value goes through the same rounding.
    EXPECT_EQ(Arg_Float(args, 7), static_cast<float>((int64_t{3} << 32) | 5));
    EXPECT_EQ(Arg_Int64(args, 1), -3);
    EXPECT_EQ(Arg_Int64(args, 6), -2);
    EXPECT_EQ(Arg_Int64(args, 7), (int64_t{3} << 32) | 5);
    EXPECT_EQ(Arg_Int64(args, 8), 42);
    // -1 wraps round to the highest unsigned value.
    EXPECT_EQ(Arg_UInt32(args, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Arg_UInt32(args, 11), 0xFFFFFFFFu);
    EXPECT_EQ(Arg_UInt32(args, 7), 5u);
    EXPECT_EQ(Arg_Real(args, 6), -2.0);
    EXPECT_EQ(Arg_Real(args, 8), 42.0);
    EXPECT_EQ(Arg_Real(args, 14), 0.0);
    EXPECT_TRUE(std::isnan(Arg_Real(args, 9)));
    EXPECT_TRUE(std::isnan(Arg_Real(args, 13)));
    // Reals are cut to whole numbers here as well, while pointers and 64-bit integers come through
    // with their upper bits.
    EXPECT_EQ(Arg_NumberOrPointer(args, 1), -3);
    EXPECT_EQ(Arg_NumberOrPointer(args, 12), 0x1234567890);
    EXPECT_EQ(Arg_NumberOrPointer(args, 7), (int64_t{3} << 32) | 5);
    EXPECT_STREQ(Arg_String(args, 8), "42");
    EXPECT_EQ(Arg_String(args, 13), nullptr);  // an object: null, no message
    GC_Collect();
}

TEST(Arguments, WrongKindsRaiseTheGettersMessages)
{
    // getter selects the call in the switch below, so the numbers in the table and the case labels
    // have to stay in step; 7 reaches Arg_String through the default.
    struct Case {
        int getter;
        ScriptValue value;
        const char* message;
    };
    // The code in brackets differs from getter to getter. Arg_Int64 has none, and the line break
    // in its pattern shows that nothing follows Number. A bool is no Number or Pointer, and
    // Arg_String refuses a real instead of turning it into text.
    const Case cases[] = {
        {0, MakeValue(VALUE_STRING, 0), "fn argument 1 incorrect type \\(string\\) expecting a Number \\(KVWB\\)"},
        {1, MakeValue(VALUE_UNDEFINED), "fn argument 1 incorrect type \\(undefined\\) expecting a Number \\(KVWF\\)"},
        {2, MakeValue(VALUE_PTR), "fn argument 1 incorrect type \\(ptr\\) expecting a Number \\(KVWI32\\)"},
        {3, MakeValue(VALUE_ARRAY), "fn argument 1 incorrect type \\(array\\) expecting a Number\n"},
        {4, MakeValue(VALUE_NULL), "fn argument 1 incorrect type \\(null\\) expecting a Number \\(KVWU32\\)"},
        {5, MakeValue(VALUE_UNSET), "fn argument 1 incorrect type \\(unknown\\) expecting a Number \\(KVWR\\)"},
        {6, MakeValue(VALUE_BOOL), "fn argument 1 incorrect type \\(bool\\) expecting a Number or Pointer"},
        {7, ScriptValue_Real(1), "fn argument 1 incorrect type \\(number\\) expecting a String \\(KVWS\\)"},
    };
    for (const Case& c : cases) {
        ScriptValue arg = c.value;
        // The message takes the name fn from CurrentBuiltinFunction. The object is static so that
        // the pointer still leads to something alive after the block ends.
        EXPECT_FATAL_ERROR(
            {
                static BuiltinFunction fn{};
                std::strcpy(fn.name, "fn");
                CurrentBuiltinFunction = &fn;
                switch (c.getter) {
                case 0: Arg_Bool(&arg, 0); break;
                case 1: Arg_Float(&arg, 0); break;
                case 2: Arg_Int32(&arg, 0); break;
                case 3: Arg_Int64(&arg, 0); break;
                case 4: Arg_UInt32(&arg, 0); break;
                case 5: Arg_Real(&arg, 0); break;
                case 6: Arg_NumberOrPointer(&arg, 0); break;
                default: Arg_String(&arg, 0); break;
                }
            },
            c.message)
            << c.getter;
    }
}

}  // namespace QS_FILE_ID
