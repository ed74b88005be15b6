/*
 * Exercises the property operations of script objects at the native level: reading, writing,
 * defining, deleting, listing and access by key. Tests build small prototype chains by setting the
 * "[[Prototype]]" property, run one operation and check both its return code and what can be read
 * afterwards. Attributes travel in the flags of a value, so a property definition is simply a
 * value with flags. Accessor routines record the receiver they were called with in file-level
 * variables, which are reset before each test.
 */
#include "Code/Object/JS_Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"
#include "Code/ValueTestSupport.h"
#include "Code/VariableList.h"
#include "GameData/GameHeader.h"

namespace QS_FILE_ID {

namespace {
// One letter for each attribute, so the tables below stay readable. Zero stands for a property
// that is fixed, hidden and read-only.
constexpr uint32_t E = VALUE_FLAG_ENUMERABLE;
constexpr uint32_t C = VALUE_FLAG_CONFIGURABLE;
constexpr uint32_t W = VALUE_FLAG_WRITABLE;

// With flags given, the result serves as a property definition; without them it is a plain
// argument.
ScriptValue Number(double d, uint32_t flags = 0)
{
    ScriptValue v = ScriptValue_Real(d);
    v.flags = flags;
    return v;
}

// Whoever asks for the value releases its string with ScriptValue_SetUndefined.
ScriptValue Text(const char* text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text);
    return v;
}

// Wraps an object pointer by setting pointer, kind and flags directly, for operations that take a
// value instead of an object.
ScriptValue ObjectValue(KVObjectBase* object, uint32_t flags = 0)
{
    ScriptValue v = ScriptValue_Undefined();
    v.obj = object;
    v.kind = VALUE_OBJECT;
    v.flags = flags;
    return v;
}

// What the accessor routines below saw.
KVObjectBase* s_this = nullptr;
double s_stored = 0;

QS_BUILTIN(GetSeven)
{
    s_this = reinterpret_cast<KVObjectBase*>(self);
    ScriptValue_SetReal(result, 7);
}

QS_BUILTIN(StoreArgument)
{
    s_this = reinterpret_cast<KVObjectBase*>(self);
    // A stored -1 means the routine ran but got no argument, which 0, the value after SetUp, could
    // not show.
    s_stored = argc > 0 ? args[0].real : -1;
}

class JSObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectMode = true;
        // Cleared so that a receiver or value recorded by an earlier test can't satisfy a check in
        // this one.
        s_this = nullptr;
        s_stored = 0;
    }
    // Nothing is rooted: the collection frees every object the test made.
    void TearDown() override { GC_Collect(); }

    static KVObjectBase* NewObject()
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_NewStandardObject(&v, nullptr, nullptr, 0, nullptr);
        return v.obj;
    }
    // The object starts with the standard prototype; adding "[[Prototype]]" again replaces that
    // link.
    static KVObjectBase* Inheriting(KVObjectBase* prototype)
    {
        KVObjectBase* object = NewObject();
        object->AddObject("[[Prototype]]", prototype, 0);
        return object;
    }
    // The property's value through [[Get]]: a number, "unset", "undefined" or the text.
    static std::string Read(KVObjectBase* object, const char* name)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_Get(object, &v, name);
        std::string text;
        switch (v.Kind()) {
        case VALUE_UNSET: text = "unset"; break;
        case VALUE_UNDEFINED: text = "undefined"; break;
        // The fraction is cut off, so 7.5 would read as "7". Tests using this helper keep to whole
        // numbers.
        case VALUE_REAL: text = std::to_string(static_cast<int>(v.real)); break;
        case VALUE_STRING: text = ScriptValue_StringText(&v); break;
        default: text = "kind " + std::to_string(v.Kind()); break;
        }
        // Released only after the text has been copied into the std::string.
        ScriptValue_SetUndefined(&v);
        return text;
    }
    // Takes the flags whether or not the property exists, so a caller first makes sure through
    // Read that there is one.
    static uint32_t FlagsOf(KVObjectBase* object, const char* name)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_GetOwnProperty(object, &v, name);
        const uint32_t flags = v.flags;
        ScriptValue_SetUndefined(&v);
        return flags;
    }
};
}  // namespace

TEST_F(JSObjectTest, APlainObjectCarriesItsInternalStateAndReadsItsOwnThenInheritedProperties)
{
    KVObjectBase* base = NewObject();
    KVObjectBase* object = Inheriting(base);
    base->AddReal("shared", 1, E | C | W);
    object->AddReal("own", 2, E | C | W);
    EXPECT_TRUE(JS_HasClass(object, "Object"));
    EXPECT_TRUE(object->IsExtensible());
    EXPECT_EQ(JS_PrototypeOf(object), base);
    EXPECT_EQ(Read(object, "own"), "2");
    EXPECT_EQ(Read(object, "shared"), "1");
    EXPECT_EQ(Read(object, "missing"), "unset");
    // Inheritance runs one way: the prototype does not see what its child owns.
    EXPECT_EQ(Read(base, "own"), "unset");
}

TEST_F(JSObjectTest, DefineOwnPropertyFollowsTheConfigurableWritableAndExtensibleRules)
{
    // One definition of "p" and its outcome. A property that is present starts with the value 1
    // unless currentUndefined is set, so an "after" of "1" means that the definition changed
    // nothing.
    struct Case {
        const char* what;
        uint32_t currentFlags;     // the property before (none when absent)
        bool present;
        bool currentUndefined;     // the property holds undefined
        bool closed;               // "[[Extensible]]" is 0
        double value;              // the definition
        uint32_t flags;
        int result;                // with the throw flag clear; set gives 2 for 0
        const char* after;
        uint32_t flagsAfter;
    };
    // A refused definition is refused as a whole. In the row "fixed, enumerable cleared" the
    // property is writable and the new value 5 alone would be fine, yet clearing the enumerable
    // flag is not allowed, so both the value 1 and the flags E | W stay. With the configurable
    // flag set, value and flags may both change, even on a closed object.
    const Case cases[] = {
        {"absent, extensible", 0, false, false, false, 5, E | W, 1, "5", E | W},
        {"absent, closed", 0, false, false, true, 5, E | W, 0, "unset", 0},
        {"undefined is a property too: fixed and read-only", 0, true, true, false, 5, 0, 0, "undefined", 0},
        {"undefined, configurable: takes a value", C, true, true, false, 5, E | W, 1, "5", E | W},
        {"undefined on a closed object", 0, true, true, true, 5, 0, 0, "undefined", 0},
        {"present on a closed object: taken", E | C | W, true, false, true, 5, E | W, 1, "5", E | W},
        {"fixed and read-only, same value and flags", 0, true, false, false, 1, 0, 1, "1", 0},
        {"fixed and read-only, another value", 0, true, false, false, 5, 0, 0, "1", 0},
        {"fixed, made writable", 0, true, false, false, 1, W, 0, "1", 0},
        {"fixed, made configurable", W, true, false, false, 1, C | W, 0, "1", W},
        {"fixed, enumerable cleared", E | W, true, false, false, 5, W, 0, "1", E | W},
        {"fixed, enumerable set", W, true, false, false, 5, E | W, 0, "1", W},
        {"configurable, anything goes", C, true, false, false, 5, E | W, 1, "5", E | W},
    };
    for (const Case& c : cases) {
        for (bool throwing : {false, true}) {
            // A new object for each pass, because a definition that succeeds changes the state the
            // row describes.
            KVObjectBase* object = NewObject();
            if (c.present) {
                ScriptValue current = c.currentUndefined ? ScriptValue_Undefined() : Number(1);
                object->AddValue("p", &current, c.currentFlags);
            }
            // Closed only after "p" is in place, since adders respect this state and would not add
            // a property to a closed object.
            if (c.closed) object->AddBool("[[Extensible]]", false, 0);
            const ScriptValue desc = Number(c.value, c.flags);
            // The throw flag changes only the code of a refusal. Successful rows give the same
            // result both times.
            const int expected = c.result == 0 && throwing ? JS_DEFINE_THROW : c.result;
            EXPECT_EQ(JS_Object_DefineOwnProperty(object, "p", &desc, throwing), expected) << c.what;
            EXPECT_EQ(Read(object, "p"), c.after) << c.what;
            // A property that is missing has no flags to compare.
            if (c.after != std::string("unset")) {
                EXPECT_EQ(FlagsOf(object, "p"), c.flagsAfter) << c.what;
            }
        }
    }
}

TEST_F(JSObjectTest, AnObjectWithoutExtensibleStateTakesAddersAndDefinitions)
{
    // Absent "[[Extensible]]" (an instance has none) reads as extensible for
    // the adders, [[Put]] and definitions alike.
    KVObjectBase* bare = KVObjectBase::Alloc(0, VALUE_UNSET, false);
    // The object comes straight from Alloc instead of JS_NewStandardObject, so it has no
    // "[[Extensible]]" property. Each of the three ways to add a property is tried on it once.
    bare->AddReal("added", 1, E | C | W);
    const ScriptValue desc = Number(2, E | C | W);
    EXPECT_EQ(JS_Object_DefineOwnProperty(bare, "defined", &desc, false), JS_DEFINE_DONE);
    const ScriptValue three = Number(3);
    EXPECT_EQ(JS_Object_Put(bare, &three, "put", false), JS_DEFINE_DONE);
    EXPECT_EQ(Read(bare, "added"), "1");
    EXPECT_EQ(Read(bare, "defined"), "2");
    EXPECT_EQ(Read(bare, "put"), "3");
}

TEST_F(JSObjectTest, PutMakesNewPropertiesOpenKeepsTheFlagsOfOldOnesAndRefusesReadOnlyOnes)
{
    KVObjectBase* object = NewObject();
    const ScriptValue one = Number(1);
    EXPECT_EQ(JS_Object_Put(object, &one, "fresh", false), JS_DEFINE_DONE);
    // A property made by a write gets all three attributes, although the value written carried no
    // flags.
    EXPECT_EQ(FlagsOf(object, "fresh"), E | C | W);
    object->AddReal("kept", 0, C | W);
    EXPECT_EQ(JS_Object_Put(object, &one, "kept", false), JS_DEFINE_DONE);
    EXPECT_EQ(Read(object, "kept"), "1");
    // Only the value was replaced. The property does not become enumerable through the write.
    EXPECT_EQ(FlagsOf(object, "kept"), C | W);
    object->AddReal("fixed", 0, E);
    // "fixed" has the enumerable flag alone; without the writable flag the write is rejected and
    // the old 0 stays.
    EXPECT_EQ(JS_Object_Put(object, &one, "fixed", false), JS_DEFINE_REJECTED);
    EXPECT_EQ(Read(object, "fixed"), "0");
    // An inherited read-only property stops the write too.
    KVObjectBase* child = Inheriting(object);
    // The child has no property of its own by either name, so both answers come from the flags
    // found on its prototype.
    EXPECT_FALSE(JS_Object_CanPut(child, "fixed"));
    EXPECT_TRUE(JS_Object_CanPut(child, "kept"));
    // The write that was rejected quietly above becomes a fatal error once the throw flag is set.
    EXPECT_FATAL_ERROR(JS_Object_Put(object, &one, "fixed", true),
                       "Unable to find a handler for exception TypeError: NoMessage");
}

TEST_F(JSObjectTest, AccessorsAreCalledWithTheObjectTheOperationStartedOn)
{
    KVObjectBase* prototype = NewObject();
    // The accessors sit on the prototype while the operations start on the child, so the recorded
    // receiver tells which of the two was passed on.
    prototype->AddObject("both", JS_MakeNativeAccessorObject(GetSeven, StoreArgument), E | C);
    prototype->AddObject("getOnly", JS_MakeNativeAccessorObject(GetSeven, nullptr), E | C);
    prototype->AddObject("setOnly", JS_MakeNativeAccessorObject(nullptr, StoreArgument), E | C);
    KVObjectBase* object = Inheriting(prototype);

    EXPECT_EQ(Read(object, "both"), "7");
    EXPECT_EQ(s_this, object);
    // The property exists but has no getter, so it reads as undefined and not as unset.
    EXPECT_EQ(Read(object, "setOnly"), "undefined");

    const ScriptValue nine = Number(9);
    // Cleared so the next check proves that the setter itself was called with the object, and not
    // just the getter before it.
    s_this = nullptr;
    EXPECT_EQ(JS_Object_Put(object, &nine, "both", false), JS_DEFINE_DONE);
    EXPECT_EQ(s_this, object);
    EXPECT_EQ(s_stored, 9);
    // Writing to an accessor without a setter does nothing and makes no own property.
    JS_Object_Put(object, &nine, "getOnly", false);
    EXPECT_EQ(Read(object, "getOnly"), "7");
    ScriptValue own = ScriptValue_Undefined();
    JS_Object_GetOwnProperty(object, &own, "getOnly");
    // The write did not shadow the inherited accessor with a data property on the child.
    EXPECT_EQ(own.Kind(), VALUE_UNSET);
}

TEST_F(JSObjectTest, CanPutWithAnInheritedAccessorAnswersWithTheObjectsExtensibility)
{
    KVObjectBase* prototype = NewObject();
    prototype->AddObject("getOnly", JS_MakeNativeAccessorObject(GetSeven, nullptr), E | C);
    prototype->AddObject("both", JS_MakeNativeAccessorObject(GetSeven, StoreArgument), E | C);
    KVObjectBase* object = Inheriting(prototype);
    // The inherited accessor has no setter, yet the answer is true, because only the object's own
    // extensibility is consulted here.
    EXPECT_TRUE(JS_Object_CanPut(object, "getOnly"));
    object->AddBool("[[Extensible]]", false, 0);
    // Closing the object turns the answer to false even for an accessor that does have a setter.
    EXPECT_FALSE(JS_Object_CanPut(object, "both"));
    // An own accessor answers with its setter.
    EXPECT_FALSE(JS_Object_CanPut(prototype, "getOnly"));
    EXPECT_TRUE(JS_Object_CanPut(prototype, "both"));
}

TEST_F(JSObjectTest, BuiltInVariableAccessorsReadAndWriteThroughTheirRoutines)
{
    // Static because the lambdas below become plain function pointers and so can't capture local
    // variables.
    static KVObjectBase* seen = nullptr;
    static double written = 0;
    const BuiltinGetter getter = [](CInstance* self, int32_t index, ScriptValue* out) {
        seen = reinterpret_cast<KVObjectBase*>(self);
        // The index is added to 40, so a read of "40" shows that the routine was called with index
        // 0.
        ScriptValue_SetReal(out, 40 + index);
        return true;
    };
    const BuiltinSetter setter = [](CInstance*, int32_t, ScriptValue* value) {
        written = value->real;
        return true;
    };
    KVObjectBase* object = NewObject();
    object->AddObject("speed", JS_MakeAccessorObject(getter, setter), E);
    object->AddObject("fixed", JS_MakeAccessorObject(getter, nullptr), E);
    EXPECT_EQ(Read(object, "speed"), "40");
    EXPECT_EQ(seen, object);
    const ScriptValue three = Number(3);
    JS_Object_Put(object, &three, "speed", false);
    EXPECT_EQ(written, 3);
    // Without a setter this kind of accessor rejects the write and says so in its return code.
    EXPECT_EQ(JS_Object_Put(object, &three, "fixed", false), JS_DEFINE_REJECTED);
}

TEST_F(JSObjectTest, TheInternalMethodsAreFoundAlongTheChainAndAppliedToTheStartingObject)
{
    // Static so that the lambda can record its receiver without a capture.
    static KVObjectBase* asked = nullptr;
    const JSGetOwnPropertyFn answer = [](KVObjectBase* object, ScriptValue* out, const char*) {
        asked = object;
        ScriptValue_SetReal(out, 99);
    };
    KVObjectBase* prototype = NewObject();
    KVObjectBase* object = Inheriting(prototype);
    // The object's own entry has to go first, or it would be found before the one on the
    // prototype.
    object->m_properties->Remove(object->m_properties->Find("[[GetOwnProperty]]"));
    prototype->AddPointer("[[GetOwnProperty]]", reinterpret_cast<void*>(answer), 0);
    // The replacement routine answers 99 for every name, so a property that was never added can be
    // read.
    EXPECT_EQ(Read(object, "anything"), "99");
    // The routine was found on the prototype but is asked about the object where the read began.
    EXPECT_EQ(asked, object);
    // A null routine leaves out as it was.
    object->AddPointer("[[GetOwnProperty]]", nullptr, 0);
    // Starts at 5 so that an untouched result can be told from one that was reset.
    ScriptValue out = Number(5);
    JS_Object_GetOwnProperty(object, &out, "anything");
    EXPECT_EQ(out.real, 5);
}

TEST_F(JSObjectTest, APrototypeCycleEndsTheLookUpInsteadOfHanging)
{
    KVObjectBase* a = NewObject();
    KVObjectBase* b = Inheriting(a);
    // Closes the ring: b inherits from a, and a now inherits from b.
    a->AddObject("[[Prototype]]", b, 0);
    EXPECT_EQ(Read(a, "missing"), "unset");
    const ScriptValue one = Number(1);
    // A write looks along the chain for an existing "x" as well, so it must also end in spite of
    // the ring.
    EXPECT_EQ(JS_Object_Put(b, &one, "x", false), JS_DEFINE_DONE);
    // Found by going from a to its prototype b, so the ring does not stop ordinary inheritance.
    EXPECT_EQ(Read(a, "x"), "1");
}

TEST_F(JSObjectTest, DeleteRemovesConfigurablePropertiesAndArrayElementsInsideTheStore)
{
    KVObjectBase* object = NewObject();
    object->AddReal("open", 1, C);
    object->AddReal("fixed", 1, 0);
    // Deleting a name that isn't there counts as success.
    EXPECT_TRUE(JS_Object_Delete(object, "missing"));
    // The configurable flag alone is enough; the property was neither writable nor enumerable.
    EXPECT_TRUE(JS_Object_Delete(object, "open"));
    EXPECT_EQ(Read(object, "open"), "unset");
    EXPECT_FALSE(JS_Object_Delete(object, "fixed"));
    EXPECT_EQ(Read(object, "fixed"), "1");
    EXPECT_FATAL_ERROR(JS_Object_Delete(object, "fixed", true),
                       "Unable to find a handler for exception TypeError: Trying to delete a non-configurable");

    KVObjectBase* array = NewObject();
    // The class name "Array" makes the object count as an array, so keys made of digits go to the
    // element store placed in its slot 1 below.
    array->AddString("[[Class]]", "Array", 0);
    KVObjectBase* store = KVObjectBase::Alloc(3, VALUE_UNSET, true);
    for (int i = 0; i < 3; ++i) *store->SlotAt(i) = Number(i, C | W);
    *array->SlotAt(1) = ObjectValue(store);
    EXPECT_TRUE(JS_Object_Delete(array, "1"));
    EXPECT_EQ(store->SlotAt(1)->Kind(), VALUE_UNSET);   // a hole
    // The store has slots 0 to 2, so index 3 lies just past the end. Unlike a missing name, it
    // gives false.
    EXPECT_FALSE(JS_Object_Delete(array, "3"));
    // Digits past the last index name an ordinary property.
    array->AddReal("99999999999999999999", 1, C);
    EXPECT_TRUE(JS_Object_Delete(array, "99999999999999999999"));
    EXPECT_EQ(Read(array, "99999999999999999999"), "unset");
}

// A listing walks the member list itself: it names what a snapshot names,
// and a node freed under it ends the walk instead of being read.
TEST_F(JSObjectTest, ALiveListingNamesWhatASnapshotNamesAndEndsWhereANodeIsFreed)
{
    // Deleting one of 300 members before the first listing leaves 299, and both kinds of walk have
    // to pass over the gap.
    KVObjectBase* object = NewObject();
    for (int i = 0; i < 300; ++i) object->AddReal(("k" + std::to_string(i)).c_str(), i, E | C | W);
    EXPECT_TRUE(JS_Object_Delete(object, "k7"));
    // Lists every enumerable name with the kind of walk asked for. Next fills in the name and
    // returns false at the end.
    const auto names = [&](PropertyIterator::Named named) {
        std::vector<std::string> listed;
        PropertyIterator walk(object, VALUE_FLAG_ENUMERABLE, false, named);
        for (std::string name; walk.Next(&name);) listed.push_back(name);
        return listed;
    };
    const std::vector<std::string> snapshot = names(PropertyIterator::SNAPSHOT);
    EXPECT_EQ(snapshot.size(), 299u);
    // The vectors are compared in order, so the two walks must agree on the sequence of names and
    // not only on the set.
    EXPECT_EQ(names(PropertyIterator::LIVE), snapshot);

    // The member after the first goes: a live walk stops, a snapshot skips it and goes on.
    const auto afterDeleting = [&](PropertyIterator::Named named, const std::string& gone) {
        PropertyIterator walk(object, VALUE_FLAG_ENUMERABLE, false, named);
        std::string name;
        std::vector<std::string> listed;
        if (walk.Next(&name)) listed.push_back(name);
        // Deleted in the middle of the walk, after the first name has been handed out and before
        // the second is asked for.
        EXPECT_TRUE(JS_Object_Delete(object, gone.c_str()));
        while (walk.Next(&name)) listed.push_back(name);
        return listed;
    };
    // This run removes snapshot[1] for good, so the run below starts from a list that no longer
    // has it. The two checks can't be swapped without changing the expected names.
    EXPECT_EQ(afterDeleting(PropertyIterator::LIVE, snapshot[1]), std::vector<std::string>{snapshot[0]});
    // By then snapshot[1] and snapshot[2] are both gone. The expected list is the first name
    // followed by those from index 3 on: 1 + 296, or 297 names.
    std::vector<std::string> rest(snapshot.begin() + 3, snapshot.end());
    rest.insert(rest.begin(), snapshot[0]);
    EXPECT_EQ(afterDeleting(PropertyIterator::SNAPSHOT, snapshot[2]), rest);
}

TEST_F(JSObjectTest, KeyedAccessReadsArrayElementsByNumberAndOtherObjectsByKey)
{
    KVObjectBase* array = NewObject();
    array->AddString("[[Class]]", "Array", 0);
    KVObjectBase* store = KVObjectBase::Alloc(3, VALUE_UNSET, true);
    // Elements hold 10, 11 and 12, so a value read back tells which index was used.
    for (int i = 0; i < 3; ++i) *store->SlotAt(i) = Number(10 + i, C | W);
    *array->SlotAt(1) = ObjectValue(store);
    const ScriptValue arrayValue = ObjectValue(array);

    struct Case {
        ScriptValue key;
        uint32_t kind;
        double value;
    };
    // A fraction is dropped, so 2.7 reads index 2 and gives 12. Indexes outside the store and
    // texts that are no index give undefined, while the text "1" works like the number 1.
    const Case cases[] = {
        {Number(1), VALUE_REAL, 11},
        {Number(2.7), VALUE_REAL, 12},   // truncated
        {Number(5), VALUE_UNDEFINED, 0},
        {Number(-1), VALUE_UNDEFINED, 0},
        {Text("1"), VALUE_REAL, 11},
        {Text("abc"), VALUE_UNDEFINED, 0},
    };
    for (const Case& c : cases) {
        ScriptValue out = ScriptValue_Undefined();
        // For an array the call returns true even when no element is there; the kind of the result
        // tells the difference.
        EXPECT_TRUE(JS_Object_GetByKey(&arrayValue, &c.key, &out));
        EXPECT_EQ(out.Kind(), c.kind) << TextOf(c.key);
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(out.real, c.value) << TextOf(c.key);
        }
        // Releases the key's string through a copy, because the table entry is const. This comes
        // after the last use of the key in a failure message.
        ScriptValue key = c.key;
        ScriptValue_SetUndefined(&key);
    }

    // A store past the end leaves holes in the gap and grows the count.
    const ScriptValue four = Number(4);
    const ScriptValue seven = Number(7);
    EXPECT_TRUE(JS_Object_PutByKey(&arrayValue, &four, &seven));
    // Writing index 4 to a store of three slots makes the count 5: slot 3 is the gap and slot 4
    // takes the 7.
    EXPECT_EQ(store->m_slotCount, 5);
    EXPECT_EQ(store->SlotAt(3)->Kind(), VALUE_UNSET);
    EXPECT_EQ(store->SlotAt(4)->real, 7);
    // The new element gets all three attributes, although the value passed in had no flags.
    EXPECT_EQ(store->SlotAt(4)->flags, E | C | W);

    KVObjectBase* object = NewObject();
    const ScriptValue objectValue = ObjectValue(object);
    ScriptValue out = ScriptValue_Undefined();
    // An ordinary object without the key gives false, where the array gave true and undefined.
    EXPECT_FALSE(JS_Object_GetByKey(&objectValue, &four, &out));
    // Writing a key again replaces its value instead of adding a node.
    const int32_t had = object->m_properties->Count();
    // The result is false although the value is stored, as the read further down shows. On the
    // array the same call returned true.
    EXPECT_FALSE(JS_Object_PutByKey(&objectValue, &four, &seven));
    EXPECT_FALSE(JS_Object_PutByKey(&objectValue, &four, &four));
    EXPECT_EQ(object->m_properties->Count(), had + 1);
    EXPECT_TRUE(JS_Object_GetByKey(&objectValue, &four, &out));
    EXPECT_EQ(out.real, 4);
    const ScriptValue number = Number(1);
    // A plain number has no properties to look up, so the answer is false and not an error.
    EXPECT_FALSE(JS_Object_GetByKey(&number, &four, &out));
}

TEST_F(JSObjectTest, SameValueAndCallabilityByKind)
{
    const ScriptValue nan = Number(NAN);
    const ScriptValue zero = Number(0);
    const ScriptValue negativeZero = Number(-0.0);
    // A zero of the integer kind, put together by hand, to compare with the real zero.
    ScriptValue int32 = ScriptValue_Undefined();
    int32.i32 = 0;
    int32.kind = VALUE_INT32;
    ScriptValue a = Text("a"), a2 = Text("a");
    // Numbers of the real kind compare as == does on doubles: NaN differs from itself, and 0 and
    // -0 are the same.
    EXPECT_FALSE(JS_SameValue(&nan, &nan));
    EXPECT_TRUE(JS_SameValue(&zero, &negativeZero));
    // Values of different kinds are never the same here, even though both are zero.
    EXPECT_FALSE(JS_SameValue(&zero, &int32));
    // Two separately made strings match by their text.
    EXPECT_TRUE(JS_SameValue(&a, &a2));
    ScriptValue_SetUndefined(&a);
    ScriptValue_SetUndefined(&a2);

    // The unary plus turns the lambda into a function pointer, which can then be cast. The
    // function object made from it is not callable from JS_IsCallable's point of view, unlike one
    // made from a native routine.
    KVObjectBase* builtinOnly = JS_NewBuiltinAccessorFunction(reinterpret_cast<void*>(+[] {}), 0);
    const ScriptValue builtinValue = ObjectValue(builtinOnly);
    const ScriptValue native = ObjectValue(JS_NewNativeFunction(GetSeven, 0, false));
    const ScriptValue plain = ObjectValue(NewObject());
    EXPECT_FALSE(JS_IsCallable(&builtinValue));
    EXPECT_TRUE(JS_IsCallable(&native));
    EXPECT_FALSE(JS_IsCallable(&plain));
    EXPECT_FALSE(JS_IsCallable(&zero));
    ScriptValue array = ScriptValue_Undefined();
    array.kind = VALUE_ARRAY;
    // A kind the check does not handle stops with a fatal error instead of answering false, as it
    // does for a number.
    EXPECT_FATAL_ERROR(EXPECT_FALSE(JS_IsCallable(&array)), "unhandled type for JS_IsCallable");
}

}  // namespace QS_FILE_ID
