// The external-library built-ins over a library built with the tests.
#include "Platform/Platform_External.h"

#include <gmock/gmock.h>

#include <string>

#include "Base/Console.h"
#include "Function/BuiltinCallFixture.h"
#include "Options/Options_Runner.h"
#include "Platform/Extension_DLL.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;

namespace {
// Both console pointers are aimed at the one recording console, so runtime error reports and the
// lines of the library layer land in the same text, in the order they were written. The refusal
// test depends on that order to tell the two apart.
struct ExternalFunctions : BuiltinCallFixture {
    RecordingConsole log;
    tagIConsole* savedLog = nullptr;
    tagIConsole* savedOutput = nullptr;

    // The base fixture is set up first and the external built-ins are registered after it. The two
    // console pointers are kept before the chained assignment overwrites them, otherwise TearDown
    // would have nothing to put back.
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitExternalFunctions();
        savedLog = LogConsole;
        savedOutput = OutputConsole;
        LogConsole = OutputConsole = &log;
    }
    // The pointers are restored while log still exists, since log dies with the fixture.
    // ExtensionCallsDisabled is cleared here as well because a failed ASSERT can leave a test
    // before its own line clears it.
    void TearDown() override
    {
        LogConsole = savedLog;
        OutputConsole = savedOutput;
        ExtensionCallsDisabled = false;
        BuiltinCallFixture::TearDown();
    }

    // external_define(library, symbol, cdecl, result type, n, types...).
    static double Define(const char* symbol, std::vector<double> types, double resultType = 0)
    {
        // The count argument comes from the type list, so the two agree. Define("ext_mix3", {0, 1,
        // 0}) sends the library, the symbol, 0, result type 0, the count 3 and then 0, 1, 0: eight
        // arguments.
        std::vector<ScriptValue> args = {S(QS_TEST_EXTENSION), S(symbol), R(0), R(resultType),
                                         R(static_cast<double>(types.size()))};
        for (double type : types) args.push_back(R(type));
        return Num("external_define", std::move(args));
    }
    // Puts the definition's index in front of the call's own arguments, the order external_call
    // reads them in. The vector is taken by value, so the insertion changes a private copy.
    static std::vector<ScriptValue> With(double index, std::vector<ScriptValue> args)
    {
        args.insert(args.begin(), R(index));
        return args;
    }
    // How many calls reached the library so far.
    static double LibraryCalls()
    {
        // Each use defines ext_calls once more and so takes another index; tests should not expect
        // neighbouring indices around it. Reading the count does not raise it, which is why two
        // readings can be compared for equality.
        return Num("external_call", {R(Define("ext_calls", {}))});
    }
};

TEST_F(ExternalFunctions, CallsPassMixedRealsAndTextsAndGiveRealsAndTexts)
{
    const double zero = Define("ext_zero", {});
    // The numbered defines take neither a calling convention nor a count: after library and symbol
    // come the argument types and last the result type. Here the types are 2 and 0 and the result
    // is 0; for ext_mix4 below they are 1, 0, 1, 0 and the result 0.
    const double add = Num("external_define2", {S(QS_TEST_EXTENSION), S("ext_add"), R(0), R(2), R(0)});
    const double mix3 = Define("ext_mix3", {0, 1, 0});
    const double mix4 = Num("external_define4", {S(QS_TEST_EXTENSION), S("ext_mix4"), R(1), R(0), R(1), R(0), R(0)});
    const double sum = Define("ext_sum16", std::vector<double>(16, 0));
    const double join = Define("ext_join", {1, 0, 1}, 1);
    const double none = Num("external_define0", {S(QS_TEST_EXTENSION), S("ext_no_text"), R(1)});
    // An index below zero means a refused definition. Stopping here keeps later calls from failing
    // for that reason, and the pending error text is printed with the failure.
    for (double index : {zero, add, mix3, mix4, sum, join, none}) ASSERT_GE(index, 0) << TakeError();
    // ext_calls is the eighth definition and ext_add the second, so with consecutive numbering
    // their indices differ by 6.
    EXPECT_EQ(add, Num("external_define0", {S(QS_TEST_EXTENSION), S("ext_calls"), R(0)}) - 6)
        << "definitions are numbered in turn";

    EXPECT_EQ(Num("external_call0", {R(zero)}), 42);
    EXPECT_EQ(Num("external_call", With(add, {R(1.25), R(2)})), 3.25) << "type 2 counts as real";
    // The result shows each argument as a digit: 7 hundreds, 4 tens for the four letters of
    // "abcd", and 2 units. In the 193 below, the absent text shows up as 9 tens and the text "3"
    // as 3 units.
    EXPECT_EQ(Num("external_call3", {R(mix3), R(7), S("abcd"), R(2)}), 742);
    // A real where a text is declared passes no text; a text where a real is
    // declared passes its numeric conversion.
    EXPECT_EQ(Num("external_call", With(mix3, {R(1), R(5), S("3")})), 193);
    // The same scheme with four arguments: length 2, then 3, length 3, then 4 gives 2334.
    EXPECT_EQ(Num("external_call4", {R(mix4), S("ab"), R(3), S("xyz"), R(4)}), 2334);
    std::vector<ScriptValue> sixteen;
    for (int k = 1; k <= 16; ++k) sixteen.push_back(R(k));
    double expected = 0;
    // The expected value is 1*1 + 2*2 + ... + 16*16 = 1496. Because each value is weighted by its
    // place, a swap shows: exchanging the first two arguments would turn their share of 5 into 4.
    for (int k = 1; k <= 16; ++k) expected += k * k;
    EXPECT_EQ(Num("external_call", With(sum, std::move(sixteen))), expected) << "every argument in its place";
    EXPECT_EQ(Str("external_call", With(join, {S("left"), R(12), S("right")})), "left|12|right");
    // Arguments 1 and 3 are declared as texts but given as reals, so the library sees null for
    // both, while the declared real between them still arrives as 2.
    EXPECT_EQ(Str("external_call3", {R(join), R(1), R(2), R(3)}), "<null>|2|<null>");

    ScriptValue nothing = Call("external_call", {R(none)});
    EXPECT_EQ(nothing.Kind(), VALUE_STRING) << "a null text is a string without text";
    EXPECT_EQ(nothing.str, nullptr);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ExternalFunctions, CallsThatMatchNoDefinitionGiveZeroWithoutReachingTheLibrary)
{
    // Two reals are declared, which makes one and three arguments both a mismatch.
    const double add = Define("ext_add", {0, 0});
    ASSERT_GE(add, 0);
    const double before = LibraryCalls();
    EXPECT_EQ(Num("external_call", With(add, {R(1), R(2), R(3)})), 0) << "one argument too many";
    EXPECT_EQ(Num("external_call1", {R(add), R(1)}), 0) << "one argument too few";
    // The two call forms differ for a negative index: external_call hands the -1 back,
    // external_call0 gives 0.
    EXPECT_EQ(Num("external_call", {R(-1)}), -1);
    EXPECT_EQ(Num("external_call0", {R(-1)}), 0);
    EXPECT_EQ(Num("external_call2", {R(100000), R(1), R(2)}), 0) << "an index past the table";
    std::vector<ScriptValue> seventeen(17, R(1));
    EXPECT_EQ(Num("external_call", With(add, std::move(seventeen))), 0);
    // A zero result alone could also come from the library, so the unchanged count is what proves
    // that none of these calls entered it.
    EXPECT_EQ(LibraryCalls(), before);

    // With -ext the library is still loaded and defined, and never entered.
    ExtensionCallsDisabled = true;
    EXPECT_GE(Define("ext_zero", {}), 0);
    EXPECT_EQ(Num("external_call", With(add, {R(1), R(2)})), 0);
    // Calls must be enabled again before the count is read, because LibraryCalls itself goes
    // through external_call and would get 0.
    ExtensionCallsDisabled = false;
    EXPECT_EQ(LibraryCalls(), before);
    EXPECT_EQ(Num("external_call", With(add, {R(1), R(2)})), 3);
}

TEST_F(ExternalFunctions, FreeingALibraryLeavesEveryDefinitionFromItWithoutOne)
{
    const double add = Define("ext_add", {0, 0});
    // A second definition from the same library shows that freeing works by library and not by a
    // single index.
    const double zero = Define("ext_zero", {});
    ASSERT_GE(add, 0);
    EXPECT_EQ(Num("external_call", With(add, {R(1), R(2)})), 3);
    ScriptValue result = Call("external_free", {S(QS_TEST_EXTENSION)});
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Num("external_call", With(add, {R(1), R(2)})), 0);
    EXPECT_EQ(Num("external_call", {R(zero)}), 0);
    // The next definition loads it again; the freed ones stay freed.
    const double again = Define("ext_add", {0, 0});
    // A freed index is not handed out again, so an old index kept by a game cannot start to name
    // the new definition, even though the same library is loaded.
    EXPECT_GT(again, zero);
    EXPECT_EQ(Num("external_call", With(again, {R(2), R(2)})), 4);
    EXPECT_EQ(Num("external_call", With(add, {R(1), R(2)})), 0);
}

TEST_F(ExternalFunctions, RefusedDefinitionsReportWhyAndGiveMinusOne)
{
    struct Case {
        std::vector<ScriptValue> args;
        const char* report;  // the runtime error
        const char* logged;  // what the library layer logs, "" for nothing
    };
    // Builds a full argument list from its tail. The tail starts at the count, after library,
    // symbol, convention and result type, so {2, 0} means two types announced and one given.
    auto args = [](std::vector<ScriptValue> tail) {
        std::vector<ScriptValue> all = {S(QS_TEST_EXTENSION), S("ext_add"), R(0), R(0)};
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    std::vector<double> seventeen(17, 0);
    // The count 17 is followed by exactly 17 types, so the argument count is consistent and the
    // limit of 16 is what refuses the definition.
    std::vector<ScriptValue> n17 = {R(17)};
    for (double t : seventeen) n17.push_back(R(t));
    // The first three cases have no count, too few types and too many types for the count. The
    // case with five types has a text as its third, and the last two fail on the library and on
    // the symbol.
    const Case cases[] = {
        {{S(QS_TEST_EXTENSION), S("ext_add"), R(0), R(0)}, "Wrong number of arguments to external_define()", ""},
        {args({R(2), R(0)}), "Wrong number of arguments to external_define()", ""},
        {args({R(2), R(0), R(0), R(0)}), "Wrong number of arguments to external_define()", ""},
        {args(n17), "DLL functions can have at most 16 arguments", ""},
        {args({R(5), R(0), R(0), R(1), R(0), R(0)}),
         "DLL functions with more than 4 arguments cannot have string arguments", ""},
        {{S("/no/such/library.so"), S("ext_add"), R(0), R(0), R(0)}, "Error defining an external function.",
         "LoadLibraryA failed with error code "},
        {{S(QS_TEST_EXTENSION), S("no_such_symbol"), R(0), R(0), R(0)}, "Error defining an external function.", ""},
    };
    for (const Case& c : cases) {
        // The console only appends, so text from the previous case would otherwise be searched
        // again.
        log.text.clear();
        EXPECT_EQ(Num("external_define", c.args), -1) << c.report;
        EXPECT_THAT(TakeError(), HasSubstr(c.report));
        // The report itself is logged too; the library layer's lines come before it.
        const std::string layer = log.text.substr(0, log.text.find("ERROR!!! :: "));
        // An empty expectation needs its own branch: HasSubstr("") matches whatever was logged, so
        // it could not show that the layer stayed silent.
        if (*c.logged) EXPECT_THAT(layer, HasSubstr(c.logged));
        else EXPECT_EQ(layer, "") << c.report;
    }

    // The numbered defines leave the limits to the library layer.
    log.text.clear();
    // Only the first five entries count here, and the third declares a text, which breaks the rule
    // for more than four parameters.
    const int32_t mixed[17] = {0, 0, 1, 0, 0};
    EXPECT_EQ(DLL_Define(QS_TEST_EXTENSION, "ext_sum16", 0, 5, mixed, false), -1);
    EXPECT_EQ(log.text, "ERROR :: DLL_Define :: function ext_sum16 has more than 4 parameters and they are not "
                        "all numbers\n");
    log.text.clear();
    // Value initialisation makes all 17 types real, so the number of parameters is the only thing
    // wrong.
    const int32_t reals[17] = {};
    EXPECT_EQ(DLL_Define(QS_TEST_EXTENSION, "ext_sum16", 0, 17, reals, false), -1);
    EXPECT_EQ(log.text, "ERROR :: DLL_Define :: function ext_sum16 has too many parameters (limit 16) - has 17\n");
}
}  // namespace

}  // namespace QS_FILE_ID
