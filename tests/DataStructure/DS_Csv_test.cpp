// Comma-separated text as grids of strings.
#include "DataStructure/DS_Csv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DataStructure/DS_Grid.h"
#include "DataStructure/DsTestSupport.h"

namespace QS_FILE_ID {

namespace {
using CsvTest = DsFixture;

// "W x H: row/row", cells separated by ',': strings in brackets, reals bare.
std::string Describe(int32_t handle)
{
    // A refused load comes back as -1, so a missing grid is written out with its handle and the
    // failed comparison shows which of the two happened.
    DsGrid* grid = DsGridTable.Get(handle);
    if (!grid) return "no grid (" + std::to_string(handle) + ")";
    std::string out = std::to_string(grid->Width()) + "x" + std::to_string(grid->Height()) + ":";
    for (int32_t y = 0; y < grid->Height(); ++y) {
        out += y ? "/" : " ";
        for (int32_t x = 0; x < grid->Width(); ++x) {
            const ScriptValue* cell = grid->Cell(x, y);
            if (x) out += ",";
            // The brackets tell a string from a number: a row given as [4],0,0 holds the text "4"
            // and then two real zeros that filled up a short line.
            if (cell->Kind() == VALUE_STRING) {
                out += "[" + StringOf(cell) + "]";
            } else {
                char real[32];
                std::snprintf(real, sizeof real, "%g", cell->real);
                out += real;
            }
        }
    }
    return out;
}

std::string Load(const std::string& text)
{
    return Describe(CSV_LoadText(text.data(), text.size()));
}

TEST_F(CsvTest, FieldsLinesAndQuotes)
{
    struct Case {
        const char* why;
        std::string text;
        const char* grid;
    };
    const Case cases[] = {
        {"no final line end", "a,b\nc,d", "2x2: [a],[b]/[c],[d]"},
        {"CR LF and a final one", "a,b\r\nc,d\r\n", "2x2: [a],[b]/[c],[d]"},
        {"a lone CR ends a line too", "a\rb", "1x2: [a]/[b]"},
        {"short row: numbers stay strings, the rest is 0", "1,2,3\n4\n", "3x2: [1],[2],[3]/[4],0,0"},
        {"the first line sets the width", "a,b\nc,d,e,f", "2x2: [a],[b]/[c],[d]"},
        {"a quoted comma", "\"x,y\",z", "2x1: [x,y],[z]"},
        {"a doubled quote mark", "\"a\"\"b\"", "1x1: [a\"b]"},
        {"an empty quoted field", "\"\",b", "2x1: [],[b]"},
        {"an empty line between two", "a\n\nb", "1x3: [a]/[]/[b]"},
        {"LF then CR LF is an empty line", "a\n\r\nb", "1x3: [a]/[]/[b]"},
        {"an empty first line is one column", "\na,b", "1x2: []/[a]"},
        {"a trailing comma", "a,", "2x1: [a],[]"},
        {"a line end inside quotes still ends the line", "\"a\nb\",c", "1x2: [a]/[b]"},
        {"a byte-order mark is passed over", "\xEF\xBB\xBF" "a,b", "2x1: [a],[b]"},
        {"a doubled quote mark before a comma is no end", "\"a\"\",b\",c", "2x1: [a\",b],[c]"},
        {"a doubled quote mark last", "\"a\"\"\",b", "2x1: [a\"],[b]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.text), c.grid) << c.why;
    // Empty text gives no handle at all rather than a grid of no size, so it cannot go in the
    // table above.
    EXPECT_EQ(CSV_LoadText("", 0), -1) << "no lines";
}

TEST_F(CsvTest, OnlyTheGivenBytesAreRead)
{
    // File bytes carry no terminator: whatever follows them is not text.
    const char bytes[] = {'a', ',', 'b', '\n', 'c', ',', 'd', 'X', 'Y'};
    // The length 7 stops right after d; reading on would turn the last cell into dXY.
    EXPECT_EQ(Describe(CSV_LoadText(bytes, 7)), "2x2: [a],[b]/[c],[d]");
}

TEST_F(CsvTest, AGridFarLargerThanItsTextIsRefused)
{
    // The 200 commas make 201 columns, and the 5000 line ends make 5000 lines, all but the first
    // empty: over a million cells asked for by 5200 bytes.
    const std::string wide = std::string(200, ',') + std::string(5000, '\n');
    EXPECT_EQ(CSV_LoadText(wide.data(), wide.size()), -1);
    EXPECT_NE(console.text.find("201 columns by 5000 lines"), std::string::npos) << console.text;
    // The refusal must not leave a grid behind, so each slot of the table has to be empty.
    for (int32_t h = 0; h < DsGridTable.count; ++h) EXPECT_EQ(DsGridTable.Get(h), nullptr) << "grid " << h;
}

}  // namespace

}  // namespace QS_FILE_ID
