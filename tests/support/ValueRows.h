#pragma once
// Tables of values that one game run writes out by some road and reads
// back, each row shown whole on a line "ROW <name> = <shown>" by the game's
// script describe(): a number by its eight bytes (so -0, the infinities and
// numbers past 32 bits show exactly; any NaN shows as NaN), a text by the
// base64 of its bytes, an array element by element (row 0), undefined as
// "u", any other kind as "<typeof>:<string()>" (a 64-bit integer
// "int64:<digits>").
#include <cstdint>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace valuerows {

std::string Base64(const std::string& bytes);

extern const std::string kNaN;
std::string ShownNumber(double v);
std::string ShownText(const std::string& bytes);
std::string ShownInt64(int64_t v);
std::string ShownArray(const std::vector<std::string>& items);
// A number shown as bits reads "n<high word>:<low word>"; any NaN matches kNaN.
bool Matches(const std::string& shown, const std::string& expected);

// Game code pieces.
std::string Str(const std::string& value);  // string(value)
std::string Cat(const std::vector<std::string>& parts);
extern const std::string kUndefined;
std::string Int64(int64_t v);

// [[1, "x"], 3000000000], which every table game keeps in global.qs_arr.
extern const std::string kArrayShown;

// A value of a table: the code that makes it and its shown form.
struct Value {
    std::string name, make, shown;
};

struct Row {
    std::string name, expected;
};

struct Table {
    std::string code;
    std::vector<Row> rows;
    // A row whose shown form the code shownCode leaves on the stack.
    void Add(const std::string& name, const std::string& shownCode, const std::string& expected);
    // A row shown by describe(value).
    void AddDescribed(const std::string& name, const std::string& value, const std::string& expected);
};

// What the log shows for row name, "<missing>" when it shows nothing.
std::string RowText(const std::string& log, const std::string& name);

// One failure naming every row that differs.
void Check(const std::string& log, const std::vector<Row>& rows);

// The game of one object whose create event runs code, with describe() as
// a script, global.qs_b its buffer and global.qs_arr the array above; an
// object-mode game runs code alone. step, when given, is its step event.
std::vector<uint8_t> TableGame(const std::string& code, bool objectMode = false, const std::string& step = "");

// Runs the game headless from dir and gives its output log; expects exit 0.
std::string RunTable(const TempFolder& dir, const std::vector<uint8_t>& game);

}  // namespace valuerows
