// The object-mode forms of the operator, comparison and conversion
// instructions, run against the object model's primitive rules.
#include <cmath>

#include "Code/Code_Function.h"
#include "Code/Object/JS_Main.h"
#include "Code/VariableList.h"
#include "Code/VM_Main.h"
#include "Script/Script_Main.h"
#include "Interpreter/VMFixture.h"

namespace QS_FILE_ID {

namespace {
// Strings 0.. of the programs' string table.
const std::vector<std::string> kStrings = {"2", "ab", " 0x1A ", "", "b"};

struct Case {
    const char* name;
    const char* source;
    double expected;   // NaN: the result is the string in text
    // Null for a numeric result. When set, it alone decides the check and expected is not looked
    // at. NaN with a null text means the number itself must be NaN, as for "ab" - 1.
    const char* text;
};

// Each program leaves one value on top; n(x) pushes the number x as a value.
#define N(x) "push.d " #x "\nconv.d.v\n"
// The argument is an index into kStrings, not the text: S(0) pushes "2" and S(2) pushes " 0x1A ".
#define S(i) "push.s " #i "\nconv.s.v\n"
// The operand after an instruction selects its form: add 0x100 joins 1 and "2" to "12", while add
// 0x200 converts and gives 3. For set it selects the comparison, and conv.b.v then makes the
// outcome a value. Some results worked out: a shift by 33 counts as 33 mod 32 = 1, so 1 becomes 2;
// 4294967297 is 2^32 + 1 and wraps to 1, and 1 & 3 is 1; -1 shifted right logically by 28 leaves
// the top four bits, 15; " 0x1A " is 26, so subtracting 1 gives 25.
const Case kForms[] = {
    {"add joins a number and a string", N(1) S(0) "add.v.v 0x100", NAN, "12"},
    {"add of numbers", N(1) N(2) "add.v.v 0x100", 3, nullptr},
    {"add of typed items", "push.i 1\npush.s 0\nadd.s.i 0x100", NAN, "12"},
    {"numeric add converts the string", N(1) S(0) "add.v.v 0x200", 3, nullptr},
    {"sub reads hexadecimal text", S(2) N(1) "sub.v.v 0x100", 25, nullptr},
    {"sub of text that is no number", S(1) N(1) "sub.v.v 0x100", NAN, nullptr},
    {"mul", N(3) S(0) "mul.v.v 0x100", 6, nullptr},
    {"div by zero", N(1) N(0) "div.v.v 0x100", INFINITY, nullptr},
    {"mod keeps the sign", N(-7) N(2) "mod.v.v 0x100", -1, nullptr},
    {"and", N(6) N(3) "and.v.v 0x100", 2, nullptr},
    {"or", N(6) N(3) "or.v.v 0x100", 7, nullptr},
    {"xor", N(5) N(1) "xor.v.v 0x100", 4, nullptr},
    {"shl counts modulo 32", N(1) N(33) "shl.v.v 0x100", 2, nullptr},
    {"and wraps beyond 32 bits", N(4294967297) N(3) "and.v.v 0x100", 1, nullptr},
    {"shr is arithmetic", N(-8) N(1) "shr.v.v 0x100", -4, nullptr},
    {"shr with bit 15 is logical", N(-1) N(28) "shr.v.v 0x8100", 15, nullptr},
    {"neg of a string", S(0) "neg.v 0x100", -2, nullptr},
    {"unary plus of a string", S(0) "neg.v 0x200", 2, nullptr},
    {"logical not of the empty string", S(3) "not.v 0x100\nconv.b.v", 1, nullptr},
    {"bitwise not", N(5) "not.v 0x200", -6, nullptr},
    {"less", N(1) N(2) "set.v.v 7\nconv.b.v", 1, nullptr},
    {"greater", N(1) N(2) "set.v.v 8\nconv.b.v", 0, nullptr},
    {"less or equal on equals", N(2) S(0) "set.v.v 9\nconv.b.v", 1, nullptr},
    {"greater or equal", N(1) N(2) "set.v.v 10\nconv.b.v", 0, nullptr},
    {"less on NaN is false", S(1) N(2) "set.v.v 7\nconv.b.v", 0, nullptr},
    {"greater or equal on NaN is false", S(1) N(2) "set.v.v 10\nconv.b.v", 0, nullptr},
    {"texts compare as texts", S(0) S(1) "set.v.v 7\nconv.b.v", 1, nullptr},
    {"equal converts the string", N(2) S(0) "set.v.v 12\nconv.b.v", 1, nullptr},
    {"not equal", N(2) S(0) "set.v.v 13\nconv.b.v", 0, nullptr},
    {"an int64 is never strictly equal to a number", N(1) "push.l 1\nconv.l.v\nset.v.v 14\nconv.b.v", 0, nullptr},
    {"strict equal of a number and a string", N(2) S(0) "set.v.v 14\nconv.b.v", 0, nullptr},
    {"strict not equal", N(2) S(0) "set.v.v 15\nconv.b.v", 1, nullptr},
    {"truth of a text", S(1) "conv.v.b 0x100\nconv.b.v", 1, nullptr},
    {"truth of zero", N(0) "conv.v.b 0x100\nconv.b.v", 0, nullptr},
    {"number of a text", S(2) "conv.v.v 0x200", 26, nullptr},
};
#undef N
#undef S

// The game's header sets the mode when it is read: the programs run as an
// object-mode game's.
struct VMObjectTest : VMTest {
    // Makes no scripts: each source is a code entry, and Run reaches it by its place in the list.
    // The mode has to be set after Load, or loading would decide it.
    void LoadObjectMode(const std::vector<std::string>& sources)
    {
        Load(sources, {}, kStrings);
        ObjectMode = true;
    }
};

// Runs LeaveTheExpectedValue once for each row of kForms, with a fresh fixture each time.
class VMObjectForms : public VMObjectTest, public ::testing::WithParamInterface<Case> {};

TEST_P(VMObjectForms, LeaveTheExpectedValue)
{
    const Case& c = GetParam();
    LoadObjectMode({c.source});
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    if (c.text) {
        EXPECT_EQ(Text(r), c.text);
    } else {
        // Comparisons leave a VALUE_BOOL whose 0 or 1 is read from real, so they are checked in
        // the same way as numbers.
        ASSERT_TRUE(r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL) << r.Kind();
        // NaN is not equal to itself, so it needs its own check. Infinity compares as usual.
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(r.real)) << r.real;
        else EXPECT_EQ(r.real, c.expected);
    }
    // The result may hold a string, such as the "12" of the add rows, which has to be given back.
    Release(r);
}

INSTANTIATE_TEST_SUITE_P(Table, VMObjectForms, ::testing::ValuesIn(kForms), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest wants names made of letters, digits and underscores, so "div by zero" becomes
    // "div_by_zero". Two rows must not end up with the same name after this replacement.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Unset operands and failed conversions throw; with no handler anywhere the
// throw is the run's fatal error.
TEST_F(VMObjectTest, UnsetOperandsAndFailedConversionsThrow)
{
    // Each pair is a program and a piece of the error it must raise. The rem program has to stay
    // last: its error comes without the unhandled-exception prefix, and the loop below tells it
    // apart by position alone.
    const std::vector<std::pair<std::string, std::string>> kPrograms = {
        {"push.v unset.0\npush.d 1\nconv.d.v\nsub.v.v 0x100", "ReferenceError: could not find variable before '-'"},
        {"push.d 1\nconv.d.v\npush.v unset.0\nadd.v.v 0x100", "ReferenceError: could not find variable after '+' operator"},
        {"push.v unset.0\nneg.v 0x200", "ReferenceError: could not find lhs variable in unary - #2"},
        {"push.v unset.0\nconv.v.b 0x100", "ReferenceError: could not find lhs variable on conv"},
        {"push.d 1\nconv.d.v\npush.v unset.0\nset.v.v 14", "ReferenceError: could not find variable after '==='/'!=='"},
        {"push.s 0\nconv.s.v\npush.d 1\nconv.d.v\nset.v.v 11", "TypeError: right-hand side of in operator must be an object"},
        {"push.v unset.0\npopz.v", "ReferenceError: DoPopNull : Could not find variable"},
        {"push.v unset.0\nconv.v.d", "ReferenceError: DoConv :1: Could not find variable"},
        {"push.v unset.0\npop.v.v local.100000", "ReferenceError: Attempting to set variable"},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nrem.v.v 0x100", "DoRem :: Execution Error"},
    };
    std::vector<std::string> sources;
    for (const auto& program : kPrograms) sources.push_back(program.first);
    LoadObjectMode(sources);
    for (size_t i = 0; i < sources.size(); ++i) {
        ScriptValue r = Run(static_cast<int32_t>(i));
        // True for each program but the last, so those expect the prefix for a throw that found no
        // handler.
        const std::string expected = i + 1 < sources.size()
                                         ? "Unable to find a handler for exception " + kPrograms[i].second
                                         : kPrograms[i].second;
        EXPECT_TRUE(ErrorHas(expected)) << sources[i] << "\n" << Error();
        // The fatal error must also clear the exception, or it would still be pending when the
        // next program starts.
        EXPECT_FALSE(VM_Exception.pending);
        Release(r);
    }
}

// ------------------------------------------------------------------ scopes

// A built-in handing out the test's object as an object value.
KVObjectBase* s_object = nullptr;
// Reads s_object at the moment of the call and makes nothing new, so each call in a program gives
// the same object. The fixture stays its owner.
QS_BUILTIN(TestObject)
{
    result->obj = s_object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// Supplies the two objects the scope and member programs work on, one handed out by a built-in and
// one installed as the global scope. Both are allocated and freed by the fixture for each test.
struct VMScopeTest : VMObjectTest {
    int32_t object = -1;
    void SetUp() override
    {
        VMObjectTest::SetUp();
        CodeFunction_Register("vm_test_object", TestObject, 0, 0);
        ASSERT_TRUE(CodeFunction_Find("vm_test_object", &object));
        s_object = KVObjectBase::Alloc(2, VALUE_UNSET, true);
        // Makes sure there is a list for named properties, which Alloc may have left null.
        if (!s_object->m_properties) s_object->m_properties = new CVariableList();
        // Four slots are enough for the variables used here: 100001 lands in slot 1.
        GlobalScopeObject = KVObjectBase::Alloc(4, VALUE_UNSET, true);
    }
    void TearDown() override
    {
        KVObjectBase::Free(s_object);
        KVObjectBase::Free(GlobalScopeObject);
        // Cleared so that the global does not go on pointing at the freed object.
        GlobalScopeObject = nullptr;
        CodeFunction_FreeAll();
        VMObjectTest::TearDown();
    }
    // Source text that leaves the object on the stack. Usable only after SetUp, since the id is -1
    // until then.
    std::string Object() { return "call.i " + std::to_string(object) + " 0\n"; }
};

TEST_F(VMScopeTest, TheScopeChainIsReadWrittenAndDeleted)
{
    // Entry 1 depends on entry 0 having run first: it deletes the 5 stored there. The delete
    // leaves an answer on the stack, which popz.v drops before the read.
    LoadObjectMode({"push.d 5\nconv.d.v\npop.v.v -11.100001\npush.v -11.100001",
                    "pop.v.del -11.100001\npopz.v\npush.v -11.100001"});
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.real, 5);
    // The store along the scope chain ended up in the global scope object, in slot 100001 - 100000
    // = 1.
    EXPECT_EQ(GlobalScopeObject->SlotAt(1)->real, 5);
    // Gone after its delete: the read finds nothing.
    Run(1);
    EXPECT_TRUE(ErrorHas("Push :: Execution Error - Variable Get -11")) << Error();
}

TEST_F(VMScopeTest, LocalsAlongTheScopesAreDeclaredBeforeTheyAreSet)
{
    // Entries 0 and 1 make the same store, but only entry 1 declares the variable first, so only
    // that one succeeds.
    LoadObjectMode({"push.d 7\nconv.d.v\npop.v.v -12.100002",
                    "pop.v.decl -12.100002\npush.d 7\nconv.d.v\npop.v.v -12.100002\npush.v -12.100002",
                    "pop.v.del local.100001", "push.d 1\nconv.d.v\npop.v.v -13.258"});
    Run(0);
    EXPECT_TRUE(ErrorHas("Variable set failed")) << Error();
    ScriptValue r = Run(1);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.real, 7);
    // The delete of a local gives whether it held undefined.
    r = Run(2);
    EXPECT_EQ(r.Kind(), VALUE_BOOL);
    EXPECT_EQ(r.real, 0);
    Run(3);
    // 258 is 1 * 256 + 2, which the message shows as '2 / 1'.
    EXPECT_TRUE(ErrorHas("Unable to find any instance for argument scope '2 / 1'")) << Error();
}

TEST_F(VMScopeTest, MembersOfObjectValues)
{
    // The target object is pushed last, and the -10 forms take one more value from beneath it than
    // the -9 forms. For a store, the value to be stored lies lowest. The number pushed after a
    // store gives the run a result to check.
    LoadObjectMode({Object() + "push.v -9.100001",
                    "push.s 0\nconv.s.v\n" + Object() + "push.v -10.100001",
                    "push.d 1\nconv.d.v\npush.v -9.100001",
                    "push.v unset.0\npush.v -9.100001",
                    "push.s 1\nconv.s.v\n" + Object() + "pop.v.v -9.100001\npush.d 3\nconv.d.v",
                    "push.d 1\nconv.d.v\npop.v.del -9.100001",
                    "push.v unset.0\npop.v.del -9.100001",
                    "push.s 1\nconv.s.v\npush.s 0\nconv.s.v\npush.d 1\nconv.d.v\npop.v.v -10.100001\npush.d 4\nconv.d.v"});
    // The object model finds no members yet: they read as undefined.
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    r = Run(1);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    // A number's member goes to its Number object.
    r = Run(2);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    // An unset target throws, whereas the number in entry 2 is accepted as a target.
    Run(3);
    EXPECT_TRUE(ErrorHas("ReferenceError: Variable")) << Error();
    EXPECT_TRUE(ErrorHas("cannot be resolved.")) << Error();
    // Stores consume the object value and the stored string (the leak checker watches).
    r = Run(4);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.real, 3);
    r = Run(5);
    EXPECT_EQ(Error(), "");
    // Deleting a member of a number answers with a real 0, not with the VALUE_BOOL that deleting a
    // local gives.
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.real, 0);
    Run(6);
    EXPECT_TRUE(ErrorHas("ReferenceError: Cannot find variable to delete")) << Error();
    r = Run(7);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.real, 4);
}

// ------------------------------------------------------------------ function values and with-blocks

// 1 when the running self is the test's object.
QS_BUILTIN(TestSelf)
{
    *result = ScriptValue_Real(self == reinterpret_cast<CInstance*>(s_object) ? 1 : 0);
}
// A native function of the object model: 100 plus its arguments, 1000 more when this is the object.
QS_BUILTIN(TestNative)
{
    double sum = 100;
    // Adds up real without looking at the kind, so the programs must pass numbers only.
    for (int i = 0; i < argc; ++i) sum += args[i].real;
    if (self == reinterpret_cast<CInstance*>(s_object)) sum += 1000;
    *result = ScriptValue_Real(sum);
}

// Adds a built-in that reports whether self is the test's object, to show which self is in force
// before, during and after a call or a with-block.
struct VMFunctionTest : VMScopeTest {
    int32_t self = -1;
    void SetUp() override
    {
        VMScopeTest::SetUp();
        CodeFunction_Register("vm_test_self", TestSelf, 0, 0);
        ASSERT_TRUE(CodeFunction_Find("vm_test_self", &self));
    }
    std::string Self() { return "call.i " + std::to_string(self) + " 0\n"; }
};

TEST_F(VMFunctionTest, NativeFunctionValuesTakeThisAndTheirArguments)
{
    const std::string callee = Object() + Object();   // this-value, then the callee on top
    // The second operand of call.v is the argument count, and the arguments lie beneath the
    // this-value. The 9 at the bottom shows that a call removes exactly what it consumes: if
    // anything were left over, the final add would not reach the 9.
    LoadObjectMode({"push.d 9\nconv.d.v\n" + callee + "call.v 0 0\nadd.v.v",
                    "push.d 9\nconv.d.v\npush.d 4\nconv.d.v\npush.d 3\nconv.d.v\n" + callee + "call.v 0 2\nadd.v.v",
                    callee + "call.v 0 0", Object() + "push.d 1\nconv.d.v\ncall.v 0 0",
                    "push.d 1\nconv.d.v\npush.v unset.0\ncall.v 0 0"});
    // An object that is no function.
    ScriptValue r = Run(2);
    EXPECT_TRUE(ErrorHas("TypeError: Invalid callv target #1")) << Error();
    Run(3);
    EXPECT_TRUE(ErrorHas("TypeError: Invalid callv target #2")) << Error();
    Run(4);
    EXPECT_TRUE(ErrorHas("ReferenceError: Invalid callv target")) << Error();

    // This entry turns the object into a function. The entry 2 run above needs it without one, so
    // the failing runs have to come first.
    s_object->AddPointer("[[Call_Cpp]]", reinterpret_cast<void*>(&TestNative), 0);
    r = Run(0);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.real, 9 + 1100);
    r = Run(1);
    EXPECT_EQ(Error(), "");
    // 100 for the call, 4 + 3 for the arguments and 1000 for this, added to the waiting 9.
    EXPECT_EQ(r.real, 9 + 1107);
}

TEST_F(VMFunctionTest, ScriptFunctionValuesRunWithThisAsSelf)
{
    // Uses Load directly because LoadObjectMode makes no scripts, and entry 1 has to be script 0.
    Load({"push.d 9\nconv.d.v\npush.d 5\nconv.d.v\n" + Object() + Object() + "call.v 0 1\nadd.v.v\n" + Self() +
              "add.v.v",
          Self() + "ret.v"},
         {1}, kStrings);
    ObjectMode = true;
    // Script_Get has a script to give only after Load, so the pointer is added here and not in
    // SetUp.
    s_object->AddPointer("[[Call_Script]]", Script_Get(0), 0);
    // The script sees the object as self; after the return self is the caller's again.
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    // 9 waits on the stack, 1 comes from the script seeing the object as self, and 0 from the
    // caller asking again afterwards. The argument 5 is ignored by the script, but were it left on
    // the stack the sum would be 6.
    EXPECT_EQ(r.real, 9 + 1 + 0);
}

TEST_F(VMScopeTest, ARunsArgumentsObjectIsItsFirstLocal)
{
    LoadObjectMode({"pushl 100000"});
    CCode code(0, 0);
    // A new locals object and a given one: slot 0 holds the arguments object,
    // and the string the given one held there is released.
    ScriptValue r = ScriptValue_Undefined();
    // With null for the locals, the run makes its own. The last argument is the arguments object,
    // which the program reads back as local 100000.
    VM_RunCode(&code, nullptr, nullptr, &r, nullptr, 0, nullptr, s_object);
    EXPECT_EQ(Error(), "");
    ASSERT_EQ(r.Kind(), VALUE_OBJECT);
    EXPECT_EQ(r.obj, s_object);
    KVObjectBase* locals = KVObjectBase::Alloc(4, VALUE_UNSET, true);
    // A string already in slot 0, so that the run has something to release before it puts the
    // arguments object there.
    ScriptValue_SetString(locals->SlotAt(0), "held");
    r = ScriptValue_Undefined();
    VM_RunCode(&code, nullptr, nullptr, &r, locals, 0, nullptr, s_object);
    ASSERT_EQ(r.Kind(), VALUE_OBJECT);
    EXPECT_EQ(r.obj, s_object);
    // Locals passed in still belong to the caller: the slot can be read after the run, and the
    // object is freed here.
    EXPECT_EQ(locals->SlotAt(0)->obj, s_object);
    KVObjectBase::Free(locals);
    // Without one the slot is left alone.
    r = ScriptValue_Undefined();
    VM_RunCode(&code, nullptr, nullptr, &r, nullptr, 0, nullptr, nullptr);
    EXPECT_NE(r.Kind(), VALUE_OBJECT);
}

TEST_F(VMFunctionTest, WithBlocksOverObjectValues)
{
    // Inside the block self is the object, so the local becomes 1. After popenv self is the
    // caller's again and reports 0: 1 * 10 + 0 = 10. Had self not been restored, the result would
    // be 11.
    LoadObjectMode({Object() + "pushenv end object\n" + Self() + "pop.v.v local.100000\nend:\npopenv end\n"
                        "pushl 100000\npush.d 10\nconv.d.v\nmul.v.v\n" + Self() + "add.v.v",
                    "push.d 1\nconv.d.v\npushenv end object\nend:\npopenv end"});
    ScriptValue r = Run(0);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(r.real, 10);
    Run(1);
    // A number can't be the target of a with-block. The text is matched in exactly this spelling.
    EXPECT_TRUE(ErrorHas("FOo")) << Error();
}
}  // namespace

}  // namespace QS_FILE_ID
