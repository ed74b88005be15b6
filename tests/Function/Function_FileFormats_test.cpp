// load_csv, json_encode and json_decode as game code calls them.
#include "Function/Function_FileFormats.h"

#include <gtest/gtest.h>

#include <string>

#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_File.h"
#include "support/FileWorld.h"

namespace QS_FILE_ID {

namespace {
struct FileFormats : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitFileFunctions();
    }
    void TearDown() override
    {
        // The handle tables outlive a test, so every handle up to each table's count is destroyed
        // here, before the base fixture shuts down.
        for (int32_t h = 0; h < DsMapTable.count; ++h) DsMap_Destroy(h);
        for (int32_t h = 0; h < DsListTable.count; ++h) DsList_Destroy(h);
        for (int32_t h = 0; h < DsGridTable.count; ++h) DsGrid_Destroy(h);
        BuiltinCallFixture::TearDown();
    }
    // Returns the text stored under the key "default" of the map with this handle. A missing map,
    // a missing key and a value without text all give "<no text>", so a failed decode shows up as
    // a readable mismatch.
    static std::string Default(double map)
    {
        DsMap* m = DsMapTable.Get(static_cast<int32_t>(map));
        ScriptValue key = S("default");
        DsMapElement* element = m ? m->FindElement(&key) : nullptr;
        // The key is needed only for the lookup. The element belongs to the map, so its text stays
        // readable after the key is released.
        ScriptValue_SetUndefined(&key);
        const char* text = element ? ScriptValue_StringText(&element->value) : nullptr;
        return text ? text : "<no text>";
    }
};

// The first cell and the size of a grid, "-" for no grid.
std::string Peek(double handle)
{
    DsGrid* grid = DsGridTable.Get(static_cast<int32_t>(handle));
    if (!grid) return "-";
    const char* first = ScriptValue_StringText(grid->Cell(0, 0));
    return std::string(first ? first : "<real>") + " " + std::to_string(grid->Width()) + "x" +
           std::to_string(grid->Height());
}

TEST_F(FileFormats, LoadCsvReadsTheSaveAreaElseTheBundle)
{
    FileWorld world;
    ASSERT_TRUE(world.Enter());
    // Both roots hold this name with different contents, so the result tells which one was read:
    // "save,area" is one row of two cells, hence 2x1, width first.
    world.root.Write("game/both.csv", "bundle");
    world.root.Write("save/both.csv", "save,area");
    world.root.Write("game/only.csv", "b,u\nn,d");
    world.root.Write("save/empty.csv", "");
    EXPECT_EQ(Peek(Num("load_csv", {S("both.csv")})), "save 2x1");
    EXPECT_EQ(Peek(Num("load_csv", {S("only.csv")})), "b 2x2");
    EXPECT_EQ(Num("load_csv", {S("empty.csv")}), -1);
    EXPECT_EQ(Num("load_csv", {S("missing.csv")}), -1);
    EXPECT_EQ(TakeError(), "");

    // A wrong argument type raises a script error as well as giving -1; an empty or missing file
    // gives -1 alone.
    EXPECT_EQ(Num("load_csv", {R(3)}), -1);
    EXPECT_NE(TakeError().find("load_csv - parameter should be a filename"), std::string::npos);
    EXPECT_TRUE(world.Leave());
}

TEST_F(FileFormats, JsonDecodeTakesTextOrANumberAndEncodeTakesAMap)
{
    EXPECT_EQ(Default(Num("json_decode", {R(3)})), "3.00");
    EXPECT_EQ(Default(Num("json_decode", {S("")})), "0.00") << "no text: the number of the argument";
    // Text that does not parse is kept unchanged under "default".
    EXPECT_EQ(Default(Num("json_decode", {S("{x")})), "{x");
    const double map = Num("json_decode", {S("{ \"a\": 1 }")});
    // The decoded 1 is a real, so encoding writes it with six decimals.
    EXPECT_EQ(Str("json_encode", {R(map)}), "{ \"a\": 1.000000 }");
    EXPECT_EQ(Str("json_encode", {R(-1)}), "");
    EXPECT_EQ(TakeError(), "");
}
}  // namespace

}  // namespace QS_FILE_ID
