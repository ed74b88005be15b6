/*
 * Checks the Array object itself: what its constructor makes, how writes to length and to indices
 * create and drop holes, how a save buffer restores it, and which lengths are refused. The fixture
 * sets up the array builtins before each test and clears the prototype and collects garbage after
 * it. Its helpers read and write through the general object property functions, so the array's own
 * rules for length and indices take part. Most layouts are compared as a short string with one
 * letter per element.
 */
#include "Code/Object/JS_Array.h"

#include <gtest/gtest.h>

#include <string>

#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueSave.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/ValueTestSupport.h"
#include "GameData/GameHeader.h"

namespace QS_FILE_ID {

namespace {
// The returned value holds a string, so the tests set it to undefined once they are done with it.
ScriptValue Text(const char* text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text);
    return v;
}

class JSArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectMode = true;
        // Needed before each test, because TearDown clears JS_ArrayPrototype.
        JS_InitArrayBuiltins();
    }
    void TearDown() override
    {
        // Cleared before the collection, so that the global does not go on pointing at an object
        // the collector may have freed.
        JS_ArrayPrototype = nullptr;
        GC_Collect();
    }

    static KVObjectBase* Construct(int argc, ScriptValue* args)
    {
        ScriptValue out = ScriptValue_Undefined();
        // Calls the constructor routine directly, without a this object. The count and kinds of
        // the arguments choose the form: a single number is a length, anything else is a list of
        // elements.
        JS_Array_Construct(&out, nullptr, nullptr, argc, args);
        // Null tells the caller that no array was made, which the tests of refused lengths check.
        return out.Kind() == VALUE_OBJECT ? out.obj : nullptr;
    }
    static double Length(KVObjectBase* array)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_Get(array, &v, "length");
        return v.real;
    }
    static void SetLength(KVObjectBase* array, double n)
    {
        const ScriptValue v = ScriptValue_Real(n);
        // Goes through the general put, so a smaller length drops elements and a larger one adds
        // holes, as an assignment in a script would.
        JS_Object_Put(array, &v, "length", false);
    }
    // Each element as a letter: h hole, u undefined, n a number, s a string.
    static std::string Shape(KVObjectBase* array)
    {
        std::string shape;
        for (int i = 0; i < static_cast<int>(Length(array)); ++i) {
            ScriptValue v = ScriptValue_Undefined();
            // Asks for the own property, so that nothing found on the prototype can fill in for a
            // hole.
            JS_Object_GetOwnProperty(array, &v, std::to_string(i).c_str());
            // The last letter takes in whatever kind is left, so 's' means a string just as long
            // as the tests store nothing but numbers, strings and undefined.
            shape += v.Kind() == VALUE_UNSET ? 'h' : v.Kind() == VALUE_UNDEFINED ? 'u' : v.Kind() == VALUE_REAL ? 'n' : 's';
            // The value may hold a string from this pass, so it is reset before it goes out of
            // scope.
            ScriptValue_SetUndefined(&v);
        }
        return shape;
    }
};
}  // namespace

TEST_F(JSArrayTest, TheConstructorFormsMakeHolesOrElements)
{
    ScriptValue three = ScriptValue_Real(3);
    KVObjectBase* holes = Construct(1, &three);
    ASSERT_NE(holes, nullptr);
    EXPECT_EQ(Shape(holes), "hhh");

    // The same 3 as text is no length but the single element of the new array.
    ScriptValue text = Text("3");
    KVObjectBase* one = Construct(1, &text);
    EXPECT_EQ(Shape(one), "s");
    ScriptValue_SetUndefined(&text);

    ScriptValue two[2] = {ScriptValue_Real(1), ScriptValue_Real(2)};
    KVObjectBase* pair = Construct(2, two);
    EXPECT_EQ(Shape(pair), "nn");
    ScriptValue element = ScriptValue_Undefined();
    JS_Object_GetOwnProperty(pair, &element, "1");
    EXPECT_EQ(element.real, 2);
    // Elements made by the constructor carry all three attributes, as ones made by plain
    // assignment do.
    EXPECT_EQ(element.flags, VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    EXPECT_EQ(Length(Construct(0, nullptr)), 0);

    // A length must be a whole number from 0 to 4294967295. These three fail by being negative, by
    // having a fraction, and by lying one past the top.
    for (double bad : {-1.0, 1.5, 4294967296.0}) {
        ScriptValue n = ScriptValue_Real(bad);
        EXPECT_FATAL_ERROR(EXPECT_EQ(Construct(1, &n), nullptr), "RangeError: NoMessage") << bad;
    }
}

TEST_F(JSArrayTest, WritesPastTheEndAndALongerLengthLeaveHoles)
{
    KVObjectBase* array = Construct(0, nullptr);
    ScriptValue self = ScriptValue_Undefined();
    self.obj = array;
    self.kind = VALUE_OBJECT;
    const ScriptValue ten = ScriptValue_Real(10);
    const ScriptValue value = ScriptValue_Real(7);
    EXPECT_TRUE(JS_Object_PutByKey(&self, &ten, &value));
    // Writing index 10 makes the length 10 + 1 = 11, with ten holes in front of the value.
    EXPECT_EQ(Length(array), 11);
    EXPECT_EQ(Shape(array), "hhhhhhhhhhn");

    // Cutting to 2 throws away the 7 at index 10, so growing to 8 again gives nothing but holes.
    SetLength(array, 2);
    EXPECT_EQ(Shape(array), "hh");
    SetLength(array, 8);
    EXPECT_EQ(Shape(array), "hhhhhhhh");

    // Through [[Put]] by name; "" is no index's text, so it names no element.
    ScriptValue word = Text("w");
    JS_Object_Put(array, &word, "3", false);
    ScriptValue v = ScriptValue_Undefined();
    JS_Object_Get(array, &v, "");
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_EQ(Shape(array), "hhhshhhh");
    // Deleting leaves a hole and does not move the later elements or change the length, which
    // stays 8. Index 30 lies past the end, where there is nothing to delete, and gives false.
    EXPECT_TRUE(JS_Object_Delete(array, "3"));
    EXPECT_EQ(Shape(array), "hhhhhhhh");
    EXPECT_FALSE(JS_Object_Delete(array, "30"));
    ScriptValue_SetUndefined(&word);
}

// A saved game keeps an array of data whole, its holes and attributes too;
// one that holds itself is saved by its kind alone and comes back as none.
TEST_F(JSArrayTest, ASavedGameKeepsAnArrayOfDataWhole)
{
    ScriptValue three = ScriptValue_Real(3);
    KVObjectBase* array = Construct(1, &three);
    ScriptValue word = Text("x");
    // Together with the write to "2" this leaves index 1 as a hole between a number and a string,
    // the "nhs" expected after loading.
    JS_Object_Put(array, &three, "0", false);
    JS_Object_Put(array, &word, "2", false);
    ScriptValue_SetUndefined(&word);
    ScriptValue looped = ScriptValue_Undefined();
    looped.obj = Construct(0, nullptr);
    looped.kind = VALUE_OBJECT;
    // The array becomes its own element 0, so a writer that simply followed the elements would
    // never finish.
    JS_Object_Put(looped.obj, &looped, "0", false);

    ScriptValue value = ScriptValue_Undefined();
    value.obj = array;
    value.kind = VALUE_OBJECT;
    IBuffer buffer;
    ScriptValue_WriteToBuffer(&value, &buffer);
    ScriptValue_WriteToBuffer(&looped, &buffer);
    // Both values share one buffer and have to be read back in the order in which they were
    // written.
    buffer.Seek(eBuffer_SeekStart, 0);
    ScriptValue back = ScriptValue_Undefined(), none = ScriptValue_Undefined();
    ASSERT_TRUE(ScriptValue_ReadFromBuffer(&back, &buffer));
    ASSERT_TRUE(ScriptValue_ReadFromBuffer(&none, &buffer));
    // Nothing left over means that the reader took exactly the bytes the writer made, for the
    // looped array too.
    EXPECT_EQ(buffer.Remaining(), 0u);
    ASSERT_TRUE(ScriptValue_LoadsOver(&back));
    // The loaded array must be a new object, or the shape check below would merely look at the
    // original again.
    ASSERT_NE(back.obj, array);
    EXPECT_EQ(Shape(back.obj), "nhs");
    EXPECT_FALSE(ScriptValue_LoadsOver(&none));
}

TEST_F(JSArrayTest, HugeLengthsAndIndicesAreRefusedWithoutTakingTheMemory)
{
    const int64_t before = MemoryManager::TotalHeaderBytes();
    ScriptValue huge = ScriptValue_Real(4294967295.0);
    // This is the largest length that the range rule allows, so it gets past that check and is
    // refused for its size, with another message.
    EXPECT_FATAL_ERROR(EXPECT_EQ(Construct(1, &huge), nullptr), "RangeError: Array length too large");

    KVObjectBase* array = Construct(0, nullptr);
    EXPECT_FATAL_ERROR(SetLength(array, 4e9), "RangeError: Array length too large");
    // A refused write must leave the array as it was, here with length 0.
    EXPECT_EQ(Length(array), 0);
    ScriptValue self = ScriptValue_Undefined();
    self.obj = array;
    self.kind = VALUE_OBJECT;
    const ScriptValue index = ScriptValue_Real(4e9);
    // Index 4e9 would need a length of 4e9 + 1. The key serves as the value as well, since the
    // write never gets as far as storing it.
    EXPECT_FATAL_ERROR(JS_Object_PutByKey(&self, &index, &index), "RangeError: Array length too large");
    EXPECT_EQ(Length(array), 0);
    // The whole test may add less than 1,048,576 bytes. Room for 4e9 elements, even at one byte
    // each, would be about 4 GB.
    EXPECT_LT(MemoryManager::TotalHeaderBytes() - before, 1 << 20);
}

TEST_F(JSArrayTest, IsArrayKnowsArraysButNotTheirPrototype)
{
    ScriptValue out = ScriptValue_Undefined();
    ScriptValue arg = ScriptValue_Undefined();
    arg.obj = Construct(0, nullptr);
    arg.kind = VALUE_OBJECT;
    JS_Array_IsArray(&out, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(out.real, 1);
    // The prototype is the object arrays inherit from and is not itself counted as an array here.
    arg.obj = JS_ArrayPrototype;
    JS_Array_IsArray(&out, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(out.real, 0);
    // With a count of 0 the argument pointer is null, so the routine has to look at the count
    // before it reads an argument. The answer is still a boolean, false, and not undefined.
    JS_Array_IsArray(&out, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(out.Kind(), static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(out.real, 0);
}

}  // namespace QS_FILE_ID
