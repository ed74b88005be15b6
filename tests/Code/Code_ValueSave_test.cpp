/*
 * Values are written to an IBuffer, the position is moved back to the start, and they are read
 * again in the order they were written. The array encoding that the tests build by hand is a
 * 32-bit kind, a 32-bit row count, then for each row a 32-bit length and its elements, each
 * encoded the same way. Damaged encodings must fail and leave an undefined value. The last test
 * decodes raw stack memory instead, where the returned pointer tells how many bytes an entry took.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Buffer/Buffer_Main.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_ValueSave.h"
#include "Code/ObjectBase.h"
#include "ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
// The index packs row * 32000 + column. It must not be negative: ScriptValue_ArrayElementForWrite
// then gives null, which is dereferenced here.
void Put(ScriptValue* array, int32_t index, const ScriptValue& v) { ScriptValue_ArrayElementForWrite(array, index)->Assign(v); }

}  // namespace

TEST(ValueSave, ValuesSurviveASaveAndLoad)
{
    HeldValue array;
    HeldValue text("hello");
    Put(&array.v, 0, ScriptValue_Real(1.5));
    Put(&array.v, 1, text.v);
    // Row 2, column 1: row 1 comes into being empty and row 2 gets two elements, the first filled
    // with zero.
    Put(&array.v, 32000 * 2 + 1, MakeValue(VALUE_INT32, 77));
    HeldValue nested;
    Put(&nested.v, 0, ScriptValue_Real(9));
    Put(&array.v, 2, nested.v);

    ScriptValue marked = ScriptValue_Real(4);
    // Marker bits sit in kind beside the base kind that Kind() gives. The comparison of the raw
    // kind below therefore fails if saving drops them.
    marked.kind |= KIND_NESTED_LIST;
    const ScriptValue values[] = {
        ScriptValue_Real(-2.25),
        MakeValue(VALUE_BOOL, 0x3FF0000000000000),
        MakeValue(VALUE_INT32, static_cast<uint32_t>(-9)),
        MakeValue(VALUE_INT64, int64_t{1} << 50),
        text.v,
        array.v,
        ScriptValue_Undefined(),
        MakeValue(VALUE_UNSET),
        marked,
    };
    IBuffer buffer;
    for (const ScriptValue& v : values) ScriptValue_WriteToBuffer(&v, &buffer);
    buffer.Seek(eBuffer_SeekStart, 0);
    for (const ScriptValue& v : values) {
        HeldValue back;
        ASSERT_TRUE(ScriptValue_ReadFromBuffer(&back.v, &buffer));
        EXPECT_EQ(back.v.kind, v.kind);
        if (v.Kind() != VALUE_UNSET) {
            EXPECT_EQ(TextOf(back.v), TextOf(v));
        }
        if (v.Kind() == VALUE_ARRAY) {
            // The highest row written was 2, hence three rows. The owner must be the value read
            // into, since an owner writes in place while another holder of a shared array gets a
            // clone.
            ASSERT_EQ(back.v.arr->rowCount, 3);
            EXPECT_EQ(back.v.arr->rows[1].length, 0);
            EXPECT_EQ(back.v.arr->rows[2].length, 2);
            EXPECT_EQ(back.v.arr->owner, &back.v);
        }
    }
    // Nothing may be left over: a read that took too few bytes would shift every value after it.
    EXPECT_EQ(buffer.Remaining(), 0u);
}

// An object that is no record of data (here one of no class) is saved by its kind alone.
TEST(ValueSave, AnObjectComesBackWithANullPointer)
{
    KVObjectBase* made = KVObjectBase::Alloc(0, VALUE_UNSET, false);
    ScriptValue object = MakeValue(VALUE_OBJECT, reinterpret_cast<intptr_t>(made));
    IBuffer buffer;
    ScriptValue_WriteToBuffer(&object, &buffer);
    // The object can go before the read because the four bytes written hold only its kind and no
    // address.
    KVObjectBase::Free(made);
    EXPECT_EQ(buffer.UsedSize(), 4u);
    buffer.Seek(eBuffer_SeekStart, 0);
    HeldValue back;
    ASSERT_TRUE(ScriptValue_ReadFromBuffer(&back.v, &buffer));
    EXPECT_EQ(back.v.kind, VALUE_OBJECT);
    EXPECT_EQ(back.v.obj, nullptr);
}

// A saved game is a file anyone can edit: an address read from it is never kept.
TEST(ValueSave, APointerComesBackNullAndTheRestStillReads)
{
    const ScriptValue values[] = {MakeValue(VALUE_PTR, 0x7FFF12345678), ScriptValue_Real(3)};
    IBuffer buffer;
    for (const ScriptValue& v : values) ScriptValue_WriteToBuffer(&v, &buffer);
    buffer.Seek(eBuffer_SeekStart, 0);
    HeldValue pointer, real;
    ASSERT_TRUE(ScriptValue_ReadFromBuffer(&pointer.v, &buffer));
    EXPECT_EQ(pointer.v.kind, VALUE_PTR);
    EXPECT_EQ(pointer.v.i64, 0);
    // The real reads correctly only if the pointer's payload was consumed, though its value was
    // dropped.
    ASSERT_TRUE(ScriptValue_ReadFromBuffer(&real.v, &buffer));
    EXPECT_EQ(real.v.real, 3);
}

TEST(ValueSave, TruncatedOrOversizedInputFailsCleanly)
{
    HeldValue array;
    HeldValue text("abc");
    Put(&array.v, 0, text.v);
    Put(&array.v, 32001, ScriptValue_Real(2));
    IBuffer whole;
    ScriptValue_WriteToBuffer(&array.v, &whole);
    // Every cut of the encoding fails without reading past the end.
    for (size_t n = 0; n < size_t(whole.UsedSize()); ++n) {
        // Resize cuts the buffer for good, so each length n, from 0 up to one byte short of the
        // whole, starts from a fresh encoding.
        IBuffer cut;
        ScriptValue_WriteToBuffer(&array.v, &cut);
        cut.Resize(n);
        cut.Seek(eBuffer_SeekStart, 0);
        // Starting from a real shows that a failed read overwrites the old value with undefined.
        HeldValue back(1.0);
        EXPECT_FALSE(ScriptValue_ReadFromBuffer(&back.v, &cut)) << n;
        EXPECT_EQ(back.v.kind, VALUE_UNDEFINED);
    }

    // A row count far beyond what the buffer holds is refused before any allocation.
    IBuffer huge;
    // Write converts these reals to 32-bit integers, so a kind or a count is given as a plain
    // number.
    ScriptValue kind = ScriptValue_Real(VALUE_ARRAY), rows = ScriptValue_Real(0x7fffffff);
    huge.Write(eBuffer_S32, &kind);
    huge.Write(eBuffer_S32, &rows);
    huge.Seek(eBuffer_SeekStart, 0);
    HeldValue back;
    EXPECT_FALSE(ScriptValue_ReadFromBuffer(&back.v, &huge));

    IBuffer negative;
    // The row count is signed, so -1 must be refused by itself; a check against an upper limit
    // alone would let it through.
    ScriptValue minus = ScriptValue_Real(-1);
    negative.Write(eBuffer_S32, &kind);
    negative.Write(eBuffer_S32, &minus);
    negative.Seek(eBuffer_SeekStart, 0);
    EXPECT_FALSE(ScriptValue_ReadFromBuffer(&back.v, &negative));
}

TEST(ValueSave, NestingBeyondAnyGameIsRefused)
{
    IBuffer deep;
    ScriptValue kind = ScriptValue_Real(VALUE_ARRAY), one = ScriptValue_Real(1);
    // Each pass opens an array of one row with one element, and that element is the next array.
    // 5000 levels take 12 bytes each, 60000 in all.
    for (int i = 0; i < 5000; ++i) {
        deep.Write(eBuffer_S32, &kind);
        deep.Write(eBuffer_S32, &one);
        deep.Write(eBuffer_S32, &one);
    }
    // A real 0 closes the innermost array, so the data is complete and only its depth can make the
    // read fail.
    ScriptValue zero = ScriptValue_Real(0);
    deep.Write(eBuffer_S32, &zero);
    deep.Write(eBuffer_F64, &zero);
    deep.Seek(eBuffer_SeekStart, 0);
    HeldValue back;
    EXPECT_FALSE(ScriptValue_ReadFromBuffer(&back.v, &deep));
}

TEST(ValueSave, TypedStackEntries)
{
    alignas(8) uint8_t entry[16] = {};
    ScriptValue dest = ScriptValue_Undefined();
    // A mark that the typed reads below must leave alone until a whole value is copied over it.
    dest.flags = 3;

    double d = 2.5;
    std::memcpy(entry, &d, 8);
    EXPECT_EQ(ScriptValue_ReadTyped(&dest, 0, entry), entry + 8);
    EXPECT_EQ(dest.kind, VALUE_REAL);
    EXPECT_EQ(dest.real, 2.5);

    float f = -1.5f;
    std::memcpy(entry, &f, 4);
    EXPECT_EQ(ScriptValue_ReadTyped(&dest, 1, entry), entry + 4);
    EXPECT_EQ(dest.real, -1.5);

    // A bool keeps its number: -4 stays -4.0 and is not reduced to 1.
    int32_t i = -4;
    std::memcpy(entry, &i, 4);
    EXPECT_EQ(ScriptValue_ReadTyped(&dest, 4, entry), entry + 4);
    EXPECT_EQ(dest.kind, VALUE_BOOL);
    EXPECT_EQ(dest.real, -4.0);

    int64_t l = int64_t{1} << 40;
    std::memcpy(entry, &l, 8);
    EXPECT_EQ(ScriptValue_ReadTyped(&dest, 3, entry), entry + 8);
    EXPECT_EQ(dest.real, 1099511627776.0);

    // Types without a decoding here give undefined and consume nothing, so the pointer comes back
    // unmoved.
    EXPECT_EQ(ScriptValue_ReadTyped(&dest, 9, entry), entry);
    EXPECT_EQ(dest.kind, VALUE_UNDEFINED);
    EXPECT_EQ(dest.flags, 3u);  // only kind and payload are written
    EXPECT_EQ(ScriptValue_ReadTyped(&dest, 7, entry), entry);
    EXPECT_EQ(dest.kind, VALUE_UNDEFINED);

    // Type 5 is a complete 16-byte ScriptValue, so its flags replace the 3 that survived so far.
    ScriptValue whole = MakeValue(VALUE_INT32, 12);
    whole.flags = 7;
    std::memcpy(entry, &whole, sizeof whole);
    EXPECT_EQ(ScriptValue_ReadTyped(&dest, 5, entry), entry + 16);
    EXPECT_EQ(dest.flags, 7u);
    EXPECT_EQ(dest.i32, 12);
}

}  // namespace QS_FILE_ID
