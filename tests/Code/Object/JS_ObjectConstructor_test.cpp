/*
 * Tests the functions of the Object constructor and the methods on its prototype, called through
 * the helpers of the JSBuiltinsTest fixture. Objects are set up natively with exact property
 * flags, passed to a function by name, and then inspected through property reads, flags or
 * identity. Refused arguments end in a fatal TypeError. Several tests change one object step by
 * step, so the order of their checks matters.
 */
#include "Code/Object/JS_ObjectConstructor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Code/JSBuiltinsFixture.h"
#include "Code/Object/JS_Object.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
// Short names let a set of attributes read as E | C | W. A letter left out means that attribute is
// off.
constexpr uint32_t E = VALUE_FLAG_ENUMERABLE;
constexpr uint32_t C = VALUE_FLAG_CONFIGURABLE;
constexpr uint32_t W = VALUE_FLAG_WRITABLE;

// A getter with a known answer. Descriptors need a real function object for get and set, and this
// routine is wrapped into one.
QS_BUILTIN(ReturnOne) { ScriptValue_SetReal(result, 1); }

class ObjectFunctionsTest : public JSBuiltinsTest {
protected:
    KVObjectBase* NewObject()
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_NewStandardObject(&v, nullptr, nullptr, 0, nullptr);
        return v.obj;
    }
    // An object with the properties given as name, number and flags.
    KVObjectBase* With(std::vector<std::pair<const char*, uint32_t>> properties)
    {
        KVObjectBase* object = NewObject();
        // Values count up from 1 in the order given, so {"a", ...}, {"b", ...} makes a = 1 and b =
        // 2. Tests rely on the first property being 1.
        double n = 1;
        for (const auto& [name, flags] : properties) object->AddReal(name, n++, flags);
        return object;
    }
    // A descriptor object {field: value, ...}.
    KVObjectBase* Descriptor(std::vector<std::pair<const char*, ScriptValue>> fields)
    {
        KVObjectBase* object = NewObject();
        for (const auto& [name, value] : fields) object->AddValue(name, &value, E | C | W);
        return object;
    }
    // Looks at own properties only. A missing one gives 0xFFFF, because 0 is a valid answer for a
    // property with every attribute off.
    uint32_t FlagsOf(KVObjectBase* object, const char* name)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_GetOwnProperty(object, &v, name);
        const uint32_t flags = v.Kind() == VALUE_UNSET ? 0xFFFF : v.flags;
        ScriptValue_SetUndefined(&v);
        return flags;
    }
    // Demands a real boolean. The number 1 does not count as true, and a result of any other kind
    // counts as false.
    bool Truth(const ScriptValue& v) { return v.Kind() == VALUE_BOOL && v.real != 0; }
};
}  // namespace

TEST_F(ObjectFunctionsTest, CreateTakesAnObjectOrNullAndDefinesTheGivenProperties)
{
    const ScriptValue bare = Static("Object", "create", {Null()});
    ASSERT_EQ(bare.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(JS_PrototypeOf(bare.obj), nullptr);
    // With no prototype there is nothing to inherit from, so even toString is not found.
    EXPECT_EQ(Get(bare.obj, "toString").Kind(), static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_FATAL_ERROR(Static("Object", "create", {Num(5)}), "TypeError: NoMessage");

    KVObjectBase* p = With({{"a", E | C | W}});
    KVObjectBase* props = NewObject();
    props->AddObject("x", Descriptor({{"value", Num(1)}}), E);
    const ScriptValue made = Static("Object", "create", {Obj(p), Obj(props)});
    ASSERT_EQ(made.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(JS_PrototypeOf(made.obj), p);
    EXPECT_EQ(Get(made.obj, "x").real, 1);
    // The descriptor names only a value, and attributes it leaves out are off, so the new property
    // has no flags at all.
    EXPECT_EQ(FlagsOf(made.obj, "x"), 0u);
    // The definition lands on the new object; its prototype p must not gain an x. The next check
    // shows that a is still inherited from p.
    EXPECT_EQ(FlagsOf(p, "x"), 0xFFFFu);
    EXPECT_EQ(Get(made.obj, "a").real, 1);
}

TEST_F(ObjectFunctionsTest, DescriptorsMixingValueAndAccessorOrWithNoFunctionAreRefused)
{
    KVObjectBase* getter = JS_NewNativeFunction(ReturnOne, 0, false);
    KVObjectBase* o = NewObject();
    // The first entry has a getter that is no function. The other two mix a data field with an
    // accessor field, which is refused even when writable is false.
    const std::vector<std::pair<const char*, KVObjectBase*>> refused = {
        {"get: 5", Descriptor({{"get", Num(5)}})},
        {"value and get", Descriptor({{"value", Num(1)}, {"get", Obj(getter)}})},
        {"writable and set", Descriptor({{"writable", Bool(false)}, {"set", Obj(getter)}})},
    };
    for (const auto& [label, descriptor] : refused) {
        KVObjectBase* const refusedDescriptor = descriptor;  // a lambda of clang 14 cannot capture a binding
        EXPECT_FATAL_ERROR(Static("Object", "defineProperty", {Obj(o), Text("x"), Obj(refusedDescriptor)}),
                           "TypeError: NoMessage")
            << label;
    }
    // Here the target is at fault: a number can't take properties, although the empty descriptor
    // would be fine.
    EXPECT_FATAL_ERROR(Static("Object", "defineProperty", {Num(1), Text("x"), Obj(NewObject())}), "TypeError: NoMessage");

    // An accessor reads through its getter and describes itself with get and set.
    Static("Object", "defineProperty", {Obj(o), Text("g"), Obj(Descriptor({{"get", Obj(getter)}, {"enumerable", Bool(true)}}))});
    EXPECT_EQ(Get(o, "g").real, 1);
    const ScriptValue desc = Static("Object", "getOwnPropertyDescriptor", {Obj(o), Text("g")});
    ASSERT_EQ(desc.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(GetObject(desc.obj, "get"), getter);
    // The absent setter is reported as a property holding undefined, which differs from the unset
    // kind of a property that isn't there.
    EXPECT_EQ(Get(desc.obj, "set").Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_TRUE(Truth(Get(desc.obj, "enumerable")));
    EXPECT_FALSE(Truth(Get(desc.obj, "configurable")));
    // A data property describes its value and writability; a missing one gives undefined.
    o->AddReal("d", 4, W);
    // "d" was added with the writable flag alone, so writable reads true and enumerable false.
    const ScriptValue data = Static("Object", "getOwnPropertyDescriptor", {Obj(o), Text("d")});
    EXPECT_EQ(Get(data.obj, "value").real, 4);
    EXPECT_TRUE(Truth(Get(data.obj, "writable")));
    EXPECT_FALSE(Truth(Get(data.obj, "enumerable")));
    EXPECT_EQ(Static("Object", "getOwnPropertyDescriptor", {Obj(o), Text("none")}).Kind(),
              static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(ObjectFunctionsTest, FreezeSealAndTheirTests)
{
    KVObjectBase* o = With({{"x", E | C | W}});
    EXPECT_FALSE(Truth(Static("Object", "isFrozen", {Obj(o)})));
    // The same object comes back, changed in place, not a copy.
    EXPECT_EQ(Static("Object", "freeze", {Obj(o)}).obj, o);
    const ScriptValue two = Num(2);
    // With the throw flag off the write is refused silently, so the value stays at the 1 that With
    // gave it.
    JS_Object_Put(o, &two, "x", false);
    EXPECT_EQ(Get(o, "x").real, 1);
    EXPECT_TRUE(Truth(Static("Object", "isFrozen", {Obj(o)})));
    EXPECT_TRUE(Truth(Static("Object", "isSealed", {Obj(o)})));
    EXPECT_FALSE(Truth(Static("Object", "isExtensible", {Obj(o)})));
    // Freezing also closes the object, so a new name is not added.
    JS_Object_Put(o, &two, "y", false);
    EXPECT_EQ(Get(o, "y").Kind(), static_cast<uint32_t>(VALUE_UNSET));

    // Sealing keeps properties writable; a writable non-enumerable property goes unseen by isFrozen.
    KVObjectBase* s = With({{"x", E | C | W}, {"hidden", W}});
    Static("Object", "seal", {Obj(s)});
    // Only the configurable flag has gone, which is why the object counts as sealed but, with x
    // still writable, not as frozen.
    EXPECT_EQ(FlagsOf(s, "x"), E | W);
    EXPECT_TRUE(Truth(Static("Object", "isSealed", {Obj(s)})));
    EXPECT_FALSE(Truth(Static("Object", "isFrozen", {Obj(s)})));
    // The property is already non-configurable, so closing the object is all that is left to do
    // before isFrozen answers true.
    KVObjectBase* h = With({{"hidden", W}});
    Static("Object", "preventExtensions", {Obj(h)});
    EXPECT_TRUE(Truth(Static("Object", "isFrozen", {Obj(h)})));
    EXPECT_FATAL_ERROR(Static("Object", "isFrozen", {Text("o")}), "TypeError: NoMessage");
}

TEST_F(ObjectFunctionsTest, NamesKeysAndThePrototypeMethods)
{
    KVObjectBase* o = With({{"a", E | C | W}, {"b", C | W}});
    std::vector<std::string> names = Elements(Static("Object", "getOwnPropertyNames", {Obj(o)}));
    // Sorted so the check does not depend on the order in which names are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Elements(Static("Object", "keys", {Obj(o)})), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Static("Object", "getPrototypeOf", {Obj(o)}).obj, JS_ObjectPrototype);

    struct Case {
        const char* method;
        ScriptValue argument;
        ScriptValue expected;
    };
    KVObjectBase* child = NewObject();
    // Links child to o, which the isPrototypeOf rows below depend on.
    child->AddObject("[[Prototype]]", o, 0);
    const ScriptValue undefined = ScriptValue_Undefined();
    // Added only after the name lists were checked, since both of them would otherwise contain
    // "u".
    o->AddValue("u", &undefined, E);
    // The expected kind is part of each row: hasOwnProperty answers with a boolean,
    // propertyIsEnumerable with the number 1 or 0, and isPrototypeOf with a boolean for an object
    // but the number 0 for anything else.
    const Case cases[] = {
        {"hasOwnProperty", Text("a"), Bool(true)},
        {"hasOwnProperty", Text("u"), Bool(true)},
        {"hasOwnProperty", Text("toString"), Bool(false)},
        {"propertyIsEnumerable", Text("a"), Num(1)},
        {"propertyIsEnumerable", Text("b"), Num(0)},
        {"propertyIsEnumerable", Text("u"), Num(1)},  // undefined held is a property like any other
        {"propertyIsEnumerable", Num(3), Num(0)},
        {"isPrototypeOf", Obj(child), Bool(true)},
        {"isPrototypeOf", Obj(o), Bool(false)},
        {"isPrototypeOf", Num(3), Num(0)},
        {"toString", Num(0), Text("[object Object]")},
    };
    for (const Case& c : cases) {
        // The method is looked up through o, so it comes from the prototype, and runs with o as
        // its receiver.
        const ScriptValue got = CallOn(o, GetObject(o, c.method), {c.argument});
        // Kinds are compared first because true and 1 hold the same real and would otherwise pass
        // for each other.
        ASSERT_EQ(got.Kind(), c.expected.Kind()) << c.method;
        if (c.expected.Kind() == VALUE_STRING) EXPECT_EQ(TextOf(got), TextOf(c.expected));
        else EXPECT_EQ(got.real, c.expected.real) << c.method;
    }
    EXPECT_EQ(CallOn(o, GetObject(o, "valueOf")).obj, o);
}

TEST_F(ObjectFunctionsTest, TheConstructorWrapsPrimitivesAndPassesObjectsThrough)
{
    KVObjectBase* constructor = GetObject(global, "Object");
    ASSERT_NE(constructor, nullptr);
    KVObjectBase* o = NewObject();
    EXPECT_EQ(CallOn(global, constructor, {Obj(o)}).obj, o);
    const ScriptValue wrapped = CallOn(global, constructor, {Text("ab")});
    ASSERT_EQ(wrapped.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_TRUE(JS_HasClass(wrapped.obj, "String"));
    EXPECT_EQ(Get(wrapped.obj, "length").real, 2);
    // Null has nothing to wrap, so a fresh plain object with the usual prototype is made.
    const ScriptValue plain = CallOn(global, constructor, {Null()});
    EXPECT_TRUE(JS_HasClass(plain.obj, "Object"));
    EXPECT_EQ(JS_PrototypeOf(plain.obj), JS_ObjectPrototype);
    ScriptValue made = ScriptValue_Undefined();
    const ScriptValue n = Num(3);
    // Construction wraps a primitive just as the plain call does, giving a Number object for 3.
    // The cast is needed because the routine takes its arguments as non-const.
    JS_Object_Construct(&made, nullptr, nullptr, 1, const_cast<ScriptValue*>(&n));
    EXPECT_TRUE(JS_HasClass(made.obj, "Number"));
}

}  // namespace QS_FILE_ID
