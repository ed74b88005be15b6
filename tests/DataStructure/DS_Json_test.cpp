// Maps and lists to JSON text and back.
#include "DataStructure/DS_Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/MemoryManager.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DS_JsonWrite.h"
#include "DataStructure/DsTestSupport.h"
#include "DataStructure/JsonReaders.h"

namespace QS_FILE_ID {

namespace {
using JsonTest = DsFixture;

std::string DescribeValue(const ScriptValue* value);

// A map as {key:value,...} with its keys sorted, lists as [a,b], strings in
// quotes, reals as %g; nested structures followed through their marks.
std::string DescribeMap(int32_t handle)
{
    DsMap* map = DsMapTable.Get(handle);
    if (!map) return "no map (" + std::to_string(handle) + ")";
    std::vector<std::string> entries;
    map->ForEach([&](DsMapElement* e) { entries.push_back(StringOf(&e->key) + ":" + DescribeValue(&e->value)); });
    std::sort(entries.begin(), entries.end());
    std::string out = "{";
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out + "}";
}

std::string DescribeValue(const ScriptValue* value)
{
    switch (DsValue_NestedKind(value)) {
    case DS_NESTED_MAP: return DescribeMap(DsValue_NestedHandle(value));
    case DS_NESTED_LIST: {
        CDS_List* list = DsListTable.Get(DsValue_NestedHandle(value));
        if (!list) return "no list";
        std::string out = "[";
        for (int32_t i = 0; i < list->Size(); ++i) out += (i ? "," : "") + DescribeValue(list->GetItem(i));
        return out + "]";
    }
    case DS_NESTED_NONE: break;
    }
    if (value->Kind() == VALUE_STRING) return "'" + StringOf(value) + "'";
    if (value->Kind() == VALUE_INT64) return "int64 " + std::to_string(value->i64);
    if (value->Kind() != VALUE_REAL) return "kind " + std::to_string(value->Kind());
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value->real);
    return text;
}

std::string Encode(int32_t map)
{
    char* text = nullptr;
    JSON_EncodeDsMap(map, &text);
    const std::string out = text ? text : "<nothing>";
    QS_FREE(text);
    return out;
}

DsMap* MapOf(int32_t handle)
{
    return DsMapTable.Get(handle);
}

// A map holding one value under "k".
int32_t MapWith(const Val& value)
{
    const int32_t handle = DsMap_Create();
    MapOf(handle)->Add(&Val("k"), &value);
    return handle;
}

TEST_F(JsonTest, DecodingWrapsWhatIsNotAnObject)
{
    struct Case {
        const char* text;
        const char* map;
    };
    const Case cases[] = {
        {"17", "{default:'17'}"},
        {"[1,2]", "{default:[1,2]}"},
        {"  [1]\n", "{default:[1]}"},
        {"{ \"a\": null, \"b\": true, \"c\": false }", "{b:1,c:0}"},
        {"{x", "{default:'{x'}"},
        {"", "{default:''}"},
        {"{\"m\":{\"x\":1.5,\"y\":\"s\"},\"l\":[[1,2],[3,[]]],\"n\":[null,{}]}",
         "{l:[[1,2],[3,[]]],m:{x:1.5,y:'s'},n:[0,{}]}"},
        // An integer that no double holds reads back whole, as json_encode
        // writes it, up to both ends of 64 bits; one past them is a double.
        {"{\"big\": 12345678901, \"neg\": -9007199254740993, \"top\": 9223372036854775807, "
         "\"low\": -9223372036854775808, \"past\": 9223372036854775808}",
         "{big:12345678901,low:int64 -9223372036854775808,neg:int64 -9007199254740993,"
         "past:9.2233720368547758e+18,top:int64 9223372036854775807}"},
        {"{\"s\":\"a\\u00e9\\/\\\"\"}", "{s:'a\xC3\xA9/\"'}"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeMap(JSON_DecodeText(c.text)), c.map) << c.text;

    // Neither the text nor the text in quotes is JSON.
    for (const char* text : {"{\"a\":}", "\"quoted\""})
        EXPECT_EQ(JSON_DecodeText(text), -1) << text;
}

TEST_F(JsonTest, DecodedStructuresTakeHandlesAndAddToAMapKeepFirstValues)
{
    const int32_t map = JSON_DecodeIntoMap("{\"inner\":{\"a\":1},\"list\":[{\"b\":2}]}", -1);
    ASSERT_GE(map, 0);
    const ScriptValue* inner = &MapOf(map)->FindElement(&Val("inner"))->value;
    EXPECT_EQ(inner->kind, VALUE_REAL | KIND_NESTED_MAP);
    const ScriptValue* list = &MapOf(map)->FindElement(&Val("list"))->value;
    EXPECT_EQ(list->kind, VALUE_REAL | KIND_NESTED_LIST);
    EXPECT_EQ(DsListTable.Get(DsValue_NestedHandle(list))->GetItem(0)->kind, VALUE_REAL | KIND_NESTED_MAP);

    EXPECT_EQ(JSON_DecodeIntoMap("[1]", -1), -1) << "an array is no object";
    EXPECT_EQ(JSON_DecodeIntoMap(nullptr, -1), -1);

    // Into a map that exists: a present key keeps its value, and a structure
    // made for it is not left behind.
    const int32_t target = MapWith(Val(5));
    int32_t listsBefore = 0;
    for (int32_t h = 0; h < DsListTable.count; ++h) listsBefore += DsListTable.Get(h) != nullptr;
    EXPECT_EQ(JSON_DecodeIntoMap("{\"k\":[1,2],\"n\":2}", target), -1);
    EXPECT_EQ(DescribeMap(target), "{k:5,n:2}");
    int32_t listsAfter = 0;
    for (int32_t h = 0; h < DsListTable.count; ++h) listsAfter += DsListTable.Get(h) != nullptr;
    EXPECT_EQ(listsAfter, listsBefore);
}

TEST_F(JsonTest, EncodingWritesEveryKindOfValue)
{
    const int32_t inner = MapWith(Val("s"));
    const int32_t list = DsList_Create();
    DsListTable.Get(list)->Add(&Val(1));
    DsListTable.Get(list)->Add(&Val("two"));
    Val array;
    *ScriptValue_ArrayElementForWrite(&array, 0) = ScriptValue_Real(1);
    *ScriptValue_ArrayElementForWrite(&array, 1) = ScriptValue_Real(2);
    *ScriptValue_ArrayElementForWrite(&array, 32000) = ScriptValue_Real(3);  // row 1
    Val boolean(1);
    boolean.v.kind = VALUE_BOOL;
    struct Case {
        Val value;
        const char* json;
    };
    const Case cases[] = {
        {Val(1), "{ \"k\": 1.000000 }"},
        {Val(-0.25), "{ \"k\": -0.250000 }"},
        {Val("a/\"b"), "{ \"k\": \"a\\/\\\"b\" }"},
        {Nested(inner, KIND_NESTED_MAP), "{ \"k\": { \"k\": \"s\" } }"},
        {Nested(list, KIND_NESTED_LIST), "{ \"k\": [ 1.000000, \"two\" ] }"},
        {Nested(999, KIND_NESTED_MAP), "{ \"k\": null }"},
        {Nested(999, KIND_NESTED_LIST), "{ \"k\": null }"},
        {array, "{ \"k\": [ 1.000000, 2.000000, 3.000000 ] }"},
        {Int32(-5), "{ \"k\": -5 }"},
        {Int64(int64_t{1} << 40), "{ \"k\": 1099511627776 }"},
        {boolean, "{ \"k\": true }"},
        {OfKind(VALUE_UNDEFINED), "{ \"k\": { } }"},
        {OfKind(VALUE_NULL), "{ \"k\": null }"},
        {Val(std::nan("")), "{ \"k\": NaN }"},
        {Val(-HUGE_VAL), "{ \"k\": -Infinity }"},
    };
    for (const Case& c : cases) {
        const int32_t map = MapWith(c.value);
        EXPECT_EQ(Encode(map), c.json);
        MapOf(map)->Delete(&Val("k"));  // the nested structures stay with their owners here
        DsMap_Destroy(map);
    }

    const std::string pointer = Encode(MapWith(OfKind(VALUE_PTR, 0x1234)));
    EXPECT_EQ(pointer.rfind("{ \"k\": \"0x1234\" }", 0), 0u) << pointer;
    // Huge reals are written whole, not cut at some buffer's end.
    const std::string huge = Encode(MapWith(Val(1e300)));
    EXPECT_EQ(huge.size(), std::string("{ \"k\":  }").size() + 301 + 7) << huge;
    EXPECT_EQ(DescribeMap(JSON_DecodeText(huge.c_str())), "{k:1.0000000000000001e+300}");

    EXPECT_EQ(Encode(DsMap_Create()), "{ }");
    EXPECT_EQ(Encode(12345), "<nothing>") << "no map, no text";
}

TEST_F(JsonTest, KeysAreTextsOrIntegerPartsAndOtherKeysAreLeftOut)
{
    const int32_t map = DsMap_Create();
    MapOf(map)->Add(&Val(2.7), &Val("real"));
    MapOf(map)->Add(&Int32(4), &Val("int"));
    EXPECT_EQ(Encode(map), "{ \"2\": \"real\" }");
    EXPECT_NE(console.text.find("json_encode: a map key of kind int32"), std::string::npos) << console.text;
}

TEST_F(JsonTest, StructuresNestedInThemselvesOrTooDeepEndInNull)
{
    const int32_t self = DsMap_Create();
    MapOf(self)->Add(&Val("a"), &Nested(self, KIND_NESTED_MAP));
    MapOf(self)->Add(&Val("b"), &Nested(self, KIND_NESTED_MAP));
    EXPECT_EQ(Encode(self), "{ \"b\": null, \"a\": null }") << "keys in bucket order";
    MapOf(self)->Clear();  // the map may not destroy itself

    // A chain one level deeper than the reader takes: its last map is null.
    int32_t chain = DsMap_Create();
    for (int depth = 1; depth <= JSON_MAX_DEPTH; ++depth) chain = MapWith(Nested(chain, KIND_NESTED_MAP));
    const std::string text = Encode(chain);
    EXPECT_NE(text.find("{ \"k\": null }"), std::string::npos);
    EXPECT_NE(console.text.find("deeper than 256 levels"), std::string::npos) << console.text;
    EXPECT_GE(JSON_DecodeIntoMap(text.c_str(), -1), 0) << "what is written reads back";
}

TEST_F(JsonTest, ADocumentKeepsItsNestingThroughATurn)
{
    const char* text = "{\"grid\":[[1,2],[3,[4,{\"deep\":\"x\"}]]],\"o\":{\"p\":{\"q\":[]}},\"t\":\"\\n\"}";
    const int32_t first = JSON_DecodeText(text);
    const std::string once = Encode(first);
    const int32_t second = JSON_DecodeText(once.c_str());
    EXPECT_EQ(DescribeMap(second), DescribeMap(first));
    EXPECT_EQ(DescribeMap(first), "{grid:[[1,2],[3,[4,{deep:'x'}]]],o:{p:{q:[]}},t:'\n'}");
    EXPECT_EQ(Encode(second), once);
}
// A nested object's null members are left out, and its members come out in
// one order for one content: the same as the object read without its nulls,
// and the same again when that text is read back, by either reader (a NaN
// member leaves the document to the tree reader). Counts at the edges of
// the nested maps' sizes.
TEST_F(JsonTest, NullMembersLeaveANestedObjectInTheOrderOfItsContent)
{
    for (const int members : {1, 15, 16, 17, 31, 32, 33}) {
        for (const char* extra : {"", ",\"nan\":NaN"}) {
            std::string body;
            for (int i = 0; i < members; ++i) body += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
            const std::string withNulls = "{\"o\":{\"z\":null," + body + ",\"n\":null}" + extra + "}";
            const std::string without = "{\"o\":{" + body + "}" + extra + "}";
            const int32_t read = JSON_DecodeText(withNulls.c_str());
            const int32_t plain = JSON_DecodeText(without.c_str());
            const std::string once = Encode(read);
            EXPECT_EQ(once, Encode(plain)) << members << extra;
            EXPECT_EQ(once.find("null"), std::string::npos) << once;
            const int32_t again = JSON_DecodeText(once.c_str());
            EXPECT_EQ(Encode(again), once) << members << extra;
            for (const int32_t map : {read, plain, again}) DsMap_Destroy(map);
        }
    }
}

// Names and short texts that repeat through a document are shared between
// the maps and lists made from it: each must still read, and outlive the
// others, as its own string. More distinct texts than the sharing takes and
// texts too long for it are made one by one.
TEST_F(JsonTest, RepeatedTextsOfADocumentStayWholeInEveryStructure)
{
    const std::string longText(40, 'z');
    std::string text = "{\"rows\":[";
    for (int i = 0; i < 700; ++i)
        text += (i ? "," : "") + std::string("{\"name\":\"same\",\"id\":\"r") + std::to_string(i) + "\",\"long\":\"" +
                longText + "\",\"tags\":[\"same\",\"a\"]}";
    text += "]}";
    const int32_t map = JSON_DecodeText(text.c_str());
    ASSERT_GE(map, 0);
    CDS_List* rows = DsListTable.Get(DsValue_NestedHandle(&MapOf(map)->FindElement(&Val("rows"))->value));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->Size(), 700);
    // Dropping the first rows leaves the texts of the later ones intact.
    for (int i = 0; i < 350; ++i) {
        EXPECT_TRUE(DsMap_Destroy(DsValue_NestedHandle(rows->GetItem(i))));
        rows->Replace(i, &Val(0));
    }
    for (int i = 350; i < 700; i += 70)
        EXPECT_EQ(DescribeValue(rows->GetItem(i)),
                  "{id:'r" + std::to_string(i) + "',long:'" + longText + "',name:'same',tags:['same','a']}");
}

// Reals take six decimals exactly as "%f" writes them, the halfway and
// binary-inexact cases too.
TEST_F(JsonTest, RealsAreWrittenAsPrintfWritesThemWithSixDecimals)
{
    for (const double d : {0.0000005, 0.0000015, 2.5e-7, 0.1234565, 1.0000005, 123456.7890125, -0.0, 1e15 + 0.5,
                           9007199254740993.0, 4.35, -1e-7, 1e22}) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "{ \"k\": %f }", d);
        const int32_t map = MapWith(Val(d));
        EXPECT_EQ(Encode(map), expected);
        DsMap_Destroy(map);
    }
}
}  // namespace

namespace {
// Plain JSON is read without the tree, to the same maps, lists and handles;
// whatever the tree reader might read otherwise is left to it untouched.
TEST_F(JsonTest, TheDirectReaderMakesWhatTheTreeMakesOrLeavesTheText)
{
    // The document's map is the first level.
    const auto nested = [](int lists, const char* inner) {
        return "{\"d\":" + std::string(lists, '[') + inner + std::string(lists, ']') + "}";
    };
    std::string wide = "{";
    for (int i = 0; i < 40; ++i) wide += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    wide += ",\"n\":{" + wide.substr(1) + "}, \"x\": null}";
    const std::string plain[] = {
        "{}",
        " \t\r\n{ \"a\" : 1 , \"b\":[ ] ,\"c\":{ }}\n ",
        "{\"i\":[0,-0,7,-12,123456789012345678,-123456789012345678,9007199254740993]}",
        "{\"r\":[0.0,-0.0,1.5,-2.25e3,1E5,1e+5,1e-7,0.1,1e308,-1.7976931348623157e308,5e-324,2.2250738585072014e-308]}",
        "{\"s\":[\"\",\"a\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\u0041\\u00e9\\u20AC\\ud83d\\ude00\","
        "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"]}",
        "{\"k\\u00e9y\":\"v\",\"\":\"empty name\",\"longer than thirty-two bytes, a name\":true}",
        "{\"t\":true,\"f\":false,\"n\":null,\"l\":[null,true,{\"n\":null,\"o\":null,\"p\":1}]}",
        "{\"rows\":[{\"id\":1,\"tag\":\"x\"},{\"id\":2,\"tag\":\"x\"},[[],[{}]]]}",
        wide,
        nested(JSON_MAX_DEPTH - 2, "1, \"s\", {}"),
        nested(JSON_MAX_DEPTH - 1, ""),
    };
    for (const std::string& text : plain) {
        const std::string direct = jsonreaders::Direct(text.c_str());
        EXPECT_EQ(direct, jsonreaders::Tree(text.c_str())) << text.substr(0, 200);
        EXPECT_EQ(direct.find("left"), std::string::npos) << text.substr(0, 200);
    }

    const std::string other[] = {
        "{\"a\":1,\"a\":2}", "{\"a\":{\"x\":[]},\"b\":2,\"a\":[3]}", "{\"a\":null,\"a\":1}", "{\"a\":1,\"a\":null}",
        "{\"a\":null,\"a\":null}", "{\"a\":1} trailing", "{\"a\":1} {}", "{/*c*/\"a\":1}", "{\"a\":1 // c\n}",
        "{'a':'b'}", "{\"a\":[1,2,],\"b\":1}", "{\"a\":1,}", "{\"a\":NaN}", "{\"a\":Infinity}", "{\"a\":-Infinity}",
        "{\"a\":TRUE}", "{\"a\":nul}", "{\"a\":1234567890123456789}", "{\"a\":99999999999999999999}",
        "{\"a\":-9223372036854775809}", "{\"a\":1e400}", "{\"a\":1e-400}", "{\"a\":01}", "{\"a\":.5}", "{\"a\":1.}",
        "{\"a\":+1}", "{\"a\":1e}", "{\"a\":\"x\\u0000y\"}", "{\"a\":\"\\ud800\"}", "{\"a\":\"\\udc00\\ud800\"}",
        "{\"a\":\"\\ud800\\u0041\"}", "{\"a\":\"\\x\"}", "{\"a\":\"tab\there\"}", "{\"a\":\x0b 1}", "{\"a\":\"open",
        "{\"a\":[1,{\"b\":[2", "{\"a\" 1}", "{\"a\":1 \"b\":2}", "{\"a\":[1 2]}", "{1:2}", "[1]", "\"s\"", "",
        nested(JSON_MAX_DEPTH, ""),
        nested(JSON_MAX_DEPTH - 1, "{}"),
    };
    for (const std::string& text : other) {
        EXPECT_EQ(jsonreaders::Direct(text.c_str()), "left to the tree") << text.substr(0, 200);
        const int32_t decoded = JSON_DecodeIntoMap(text.c_str(), -1);
        const std::string got = jsonreaders::Finish(decoded);
        EXPECT_EQ(got, jsonreaders::Tree(text.c_str())) << text.substr(0, 200);
    }
}
}  // namespace

namespace {
// Both writers on a map: the direct one's text, or "left to the tree".
struct Written {
    std::string direct, tree;
};
Written WriteBoth(int32_t handle)
{
    DsMutexLock lock;
    Written out;
    if (!JsonWrite_Direct(MapOf(handle), &out.direct)) out.direct = "left to the tree";
    out.tree = JsonWrite_Tree(MapOf(handle));
    return out;
}

// The direct writer gives the tree writer's bytes for every kind of value,
// name and nesting, and leaves the maps whose names meet to the tree.
TEST_F(JsonTest, TheDirectWriterWritesWhatTheTreeWritesOrLeavesTheMap)
{
    std::string everyByte;
    for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
    const int32_t inner = MapWith(Val(everyByte.c_str()));
    MapOf(inner)->Add(&Val(everyByte.c_str()), &Val(-0.0));
    const int32_t empty = DsMap_Create();
    const int32_t list = DsList_Create();
    for (const Val& v : {Val(1.5), Val(""), Val(std::nan("")), Val(HUGE_VAL), Val(1e300), Int32(-7),
                         Int64(-(int64_t{1} << 50)), OfKind(VALUE_UNDEFINED), OfKind(VALUE_NULL),
                         OfKind(VALUE_PTR, 0x10), Nested(empty, KIND_NESTED_MAP)})
        DsListTable.Get(list)->Add(&v);
    const int32_t emptyList = DsList_Create();
    Val array;
    *ScriptValue_ArrayElementForWrite(&array, 0) = ScriptValue_Real(1);
    *ScriptValue_ArrayElementForWrite(&array, 32001) = ScriptValue_Real(2);
    Val boolean(0);
    boolean.v.kind = VALUE_BOOL;

    const int32_t all = DsMap_Create();
    for (int i = 0; i < 40; ++i) MapOf(all)->Add(&Val(("name " + std::to_string(i)).c_str()), &Val(i * 0.125));
    MapOf(all)->Add(&Val("inner"), &Nested(inner, KIND_NESTED_MAP));
    MapOf(all)->Add(&Val("list"), &Nested(list, KIND_NESTED_LIST));
    MapOf(all)->Add(&Val("empty list"), &Nested(emptyList, KIND_NESTED_LIST));
    MapOf(all)->Add(&Val("gone"), &Nested(12345, KIND_NESTED_MAP));
    MapOf(all)->Add(&Val("self"), &Nested(all, KIND_NESTED_MAP));
    MapOf(all)->Add(&Val("array"), &array);
    MapOf(all)->Add(&Val("bool"), &boolean);
    MapOf(all)->Add(&Val(-3.75), &Val("a real key"));
    Written both = WriteBoth(all);
    EXPECT_EQ(both.direct, both.tree);
    EXPECT_NE(both.tree.find("\"self\": null"), std::string::npos) << both.tree;
    MapOf(all)->Delete(&Val("self"));  // the map may not destroy itself

    // Names that meet: real keys with one integer part, a real key and its
    // text, names that end at a zero byte, repeated keys of the legacy form.
    const int32_t reals = DsMap_Create();
    MapOf(reals)->Add(&Val(2.25), &Val("first"));
    MapOf(reals)->Add(&Val(2.75), &Val("second"));
    const int32_t realAndText = DsMap_Create();
    MapOf(realAndText)->Add(&Val(7), &Val(1));
    MapOf(realAndText)->Add(&Val("7"), &Val(2));
    const int32_t zeros = DsMap_Create();
    for (const char* tail : {"x", "y"}) {
        Val key;
        char* text = static_cast<char*>(QS_ALLOC(4, false));
        std::memcpy(text, "a", 2);
        std::memcpy(text + 2, tail, 2);
        ScriptValue_AdoptString(&key, text, 3);
        MapOf(zeros)->Add(&key, &Val(tail));
    }
    const int32_t repeats = DsMap_Create();
    MapOf(repeats)->AddDuplicate(&Val("k"), &Val(1));
    MapOf(repeats)->AddDuplicate(&Val("k"), &Val(2));
    for (const int32_t map : {reals, realAndText, zeros, repeats}) {
        both = WriteBoth(map);
        EXPECT_EQ(both.direct, "left to the tree") << both.tree;
        EXPECT_EQ(Encode(map), both.tree);
    }

    // Real keys whose names differ are written directly.
    const int32_t distinct = DsMap_Create();
    MapOf(distinct)->Add(&Val(2.25), &Val("two"));
    MapOf(distinct)->Add(&Val(-2.25), &Val("minus two"));
    MapOf(distinct)->Add(&Val("2.25"), &Val("text"));
    both = WriteBoth(distinct);
    EXPECT_EQ(both.direct, both.tree);
}
}  // namespace

}  // namespace QS_FILE_ID
