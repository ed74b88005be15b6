/*
 * Tests script values passing through buffers, first on IBuffer directly and then through the
 * functions that take a buffer id. Values are converted to the element type on writing and come
 * back in a kind chosen by that type. Writes and reads share one position, so the reads follow a
 * seek to the start and repeat the types in the order written. Failures come back as negative
 * codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Value.h"
#include "Options/Options_Runner.h"

namespace QS_FILE_ID {

namespace {
// Script values go in through the argument getters' conversions and come back
// as reals, 64-bit integers or strings.
TEST(ValueBufferTest, ValuesBecomeElementsAndBack)
{
    IBuffer b(64, eBuffer_Grow, 1);
    ScriptValue big = ScriptValue_Undefined();
    // The value is 9007199254740993; as a real it would round to 9007199254740992, so a detour
    // through a real would fail the comparison below.
    big.i64 = (int64_t(1) << 53) + 1;  // beyond what a real holds exactly
    big.kind = VALUE_INT64;
    ScriptValue text = ScriptValue_Undefined();
    ScriptValue_SetString(&text, "héllo");
    const ScriptValue minus = ScriptValue_Real(-1.7), half = ScriptValue_Real(0.5);
    ASSERT_EQ(b.Write(eBuffer_U64, &big), 0);
    ASSERT_EQ(b.Write(eBuffer_S16, &minus), 0);  // -1.7 converts to -1 or -2 as the getters round
    ASSERT_EQ(b.Write(eBuffer_String, &text), 0);
    const ScriptValue two = ScriptValue_Real(2);
    ASSERT_EQ(b.Write(eBuffer_Bool, &two), 0);
    // Both a half float and an unknown element type are refused with -1.
    EXPECT_EQ(b.Write(eBuffer_F16, &half), -1);
    EXPECT_EQ(b.Write(42, &half), -1);

    b.Seek(eBuffer_SeekStart, 0);
    ScriptValue out = ScriptValue_Undefined();
    ASSERT_EQ(b.Read(eBuffer_U64, &out), 0);
    EXPECT_EQ(out.kind, VALUE_INT64);
    EXPECT_EQ(out.i64, big.i64);
    ASSERT_EQ(b.Read(eBuffer_S16, &out), 0);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_LT(out.real, 0);
    ASSERT_EQ(b.Read(eBuffer_String, &out), 0);
    EXPECT_EQ(out.kind, VALUE_STRING);
    EXPECT_STREQ(ScriptValue_StringText(&out), "héllo");
    ASSERT_EQ(b.Read(eBuffer_Bool, &out), 0);
    // The 2 written as a bool comes back as 1: the element keeps truth, not the number.
    EXPECT_EQ(out.real, 1);

    // The position is at the end of a two-byte buffer, so not even one byte can be read. The
    // output is still set, to the real -3.
    IBuffer end(2, eBuffer_Fixed, 1);
    end.Seek(eBuffer_SeekStart, 2);
    EXPECT_EQ(end.Read(eBuffer_U8, &out), -1);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.real, -3);
    ScriptValue_SetUndefined(&text);
    ScriptValue_SetUndefined(&out);
}

TEST(ValueBufferTest, WritingByABadIdReportsIt)
{
    // These flags are global, so they are saved here and put back after the error has been
    // provoked; error_occurred is cleared for the same reason.
    const HeadlessModeFlags headless = HeadlessMode;
    HeadlessMode.noDialogs = true;
    Console_SetStdoutSuppressed(true);
    const ScriptValue one = ScriptValue_Real(1);
    EXPECT_EQ(Buffer_Write(-1, eBuffer_U8, &one), -1);
    ASSERT_NE(ErrorLast_Get(), nullptr);
    EXPECT_NE(std::string(ErrorLast_Get()).find("Illegal Buffer Index"), std::string::npos);
    Console_SetStdoutSuppressed(false);
    HeadlessMode = headless;
    error_occurred = false;

    const int id = Buffer_Create(1, eBuffer_Fixed, 1);
    EXPECT_EQ(Buffer_Write(id, eBuffer_U8, &one), 0);
    // The buffer is fixed at one byte, which the first write has filled. Running out of room gives
    // -2, distinct from the -1 for a bad id, and the stored byte stays 1.
    EXPECT_EQ(Buffer_Write(id, eBuffer_U8, &one), -2);
    EXPECT_EQ(Buffer_Get(id)->Data()[0], 1);
    Buffer_Delete(id);
}
}  // namespace

}  // namespace QS_FILE_ID
