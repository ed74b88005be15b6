// Text files that other programs wrote, as every reader of text a game has
// reads them: the text-file built-ins (file_text_read_string, _readln,
// _read_real, _eof and _eoln), load_csv, the ini built-ins and the file
// search (whose "texts" are the names and patterns). The rows are the forms
// such texts come in: LF, CR LF or CR alone, a byte-order mark, no final
// line break, blanks and blank lines at the end, NUL, bytes that are no
// UTF-8, quotes, brackets and long lines. One game reads every cell in turn
// and prints one line per cell; the test names each cell that differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

const std::string kBom = "\xEF\xBB\xBF";
const std::string kNone = "<none>";

// A line of 1,000,000 bytes, and how a cell shows it: a text longer than 64
// bytes shows as "<length:first four..last four>", so that a line of the
// log holds it.
std::string LongLine()
{
    std::string line;
    while (line.size() < 1000000) line += "0123456789";
    return line;
}
const std::string kLong = LongLine();
const std::string kLongShown = "<1000000:0123..6789>";

// ---------------------------------------------------------------- game code

int g_labels = 0;
std::string NewLabel() { return "l" + std::to_string(g_labels++); }

std::string Concat(const std::vector<std::string>& parts)
{
    std::string code = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) code += parts[i] + "add.v.v\n";
    return code;
}
std::string Str(const std::string& value) { return Call("string", {value}); }
std::string Truth(const std::string& value) { return value + "conv.v.b\n"; }
std::string Append(const std::string& value) { return Set("out", Concat({Var("out"), value})); }

// cond leaves a bool.
std::string IfElse(const std::string& cond, const std::string& then, const std::string& otherwise)
{
    const std::string no = NewLabel(), end = NewLabel();
    return cond + "bf " + no + "\n" + then + "b " + end + "\n" + no + ":\n" + otherwise + end + ":\n";
}

// Runs body while cond (a bool) holds, with global counter going 0, 1, ...;
// after limit rounds it stops and the cell ends with "LOOP".
std::string While(const std::string& counter, const std::string& cond, const std::string& body, double limit)
{
    const std::string top = NewLabel(), hit = NewLabel(), done = NewLabel();
    return Set(counter, Number(0)) + top + ":\n" + cond + "bf " + done + "\n" + Var(counter) + Number(limit) +
           "set.v.v lt\nbf " + hit + "\n" + body + Set(counter, Concat({Var(counter), Number(1)})) + "b " + top +
           "\n" + hit + ":\n" + Append(Text("LOOP")) + done + ":\n";
}

// The text value as a cell shows it (see kLongShown); leaves it on the stack.
std::string Piece(const std::string& value)
{
    const std::string length = Call("string_byte_length", {Var("t")});
    return Set("t", value) +
           IfElse(length + Number(64) + "set.v.v gt\n",
                  Concat({Text("<"), Str(length), Text(":"), Call("string_copy", {Var("t"), Number(1), Number(4)}),
                          Text(".."),
                          Call("string_copy", {Var("t"), length + Number(3) + "sub.v.v\n", Number(4)}),
                          Text(">")}),
                  Var("t"));
}

std::string NotEof() { return Truth(Call("file_text_eof", {Var("f")})) + "not.b\n"; }
std::string Open(const std::string& file) { return Set("f", Call("file_text_open_read", {Text(file)})); }
std::string Close() { return Do("file_text_close", {Var("f")}); }

// The readers. Each leaves its cell's text in global out.
enum class Reader { Lines, Readln, Reals, Csv, Ini, Find };

// The usual line loop: read_string, then readln to pass the line break.
// Each line shows as its text and "|", with "!" before the "|" when eoln is
// false after read_string.
std::string LinesCode(const std::string& file)
{
    return Open(file) +
           While("i", NotEof(),
                 Append(Piece(Call("file_text_read_string", {Var("f")}))) +
                     IfElse(Truth(Call("file_text_eoln", {Var("f")})), "", Append(Text("!"))) +
                     Do("file_text_readln", {Var("f")}) + Append(Text("|")),
                 50) +
           Close();
}

std::string ReadlnCode(const std::string& file)
{
    return Open(file) +
           While("i", NotEof(), Append(Concat({Piece(Call("file_text_readln", {Var("f")})), Text("|")})), 50) +
           Close();
}

// The usual number loop: while (!file_text_eof(f)) read_real.
std::string RealsCode(const std::string& file)
{
    return Open(file) +
           While("i", NotEof(), Append(Concat({Str(Call("file_text_read_real", {Var("f")})), Text(" ")})), 50) +
           Close();
}

// "<width>x<height> " and the cells row by row, each followed by "|" and
// each row by ";"; a cell holding a number shows as "#<number>". A grid
// that cannot be made shows as "-1".
std::string CsvCode(const std::string& file)
{
    const std::string cell = Set("v", Call("ds_grid_get", {Var("g"), Var("x"), Var("y")})) +
                             IfElse(Truth(Call("is_string", {Var("v")})), Append(Piece(Var("v"))),
                                    Append(Concat({Text("#"), Str(Var("v"))}))) +
                             Append(Text("|"));
    const std::string grid =
        Set("w", Call("ds_grid_width", {Var("g")})) + Set("h", Call("ds_grid_height", {Var("g")})) +
        Append(Concat({Str(Var("w")), Text("x"), Str(Var("h")), Text(" ")})) +
        While("y", Var("y") + Var("h") + "set.v.v lt\n",
              While("x", Var("x") + Var("w") + "set.v.v lt\n", cell, 100) + Append(Text(";")), 100) +
        Do("ds_grid_destroy", {Var("g")});
    return Set("g", Call("load_csv", {Text(file)})) +
           IfElse(Var("g") + Number(0) + "set.v.v lt\n", Append(Str(Var("g"))), grid);
}

// The keys k and n of section s, each followed by "|".
std::string IniCode(const std::string& file)
{
    std::string code = Do("ini_open", {Text(file)});
    for (const char* key : {"k", "n"})
        code += Append(Concat({Piece(Call("ini_read_string", {Text("s"), Text(key), Text(kNone)})), Text("|")}));
    return code + Do("ini_close", {});
}

// The names a search finds, each followed by ",".
std::string FindCode(const std::string& pattern)
{
    return Set("t", Call("file_find_first", {Text(pattern), Number(0)})) +
           While("i", Var("t") + Text("") + "set.v.v ne\n",
                 Append(Concat({Var("t"), Text(",")})) + Set("t", Call("file_find_next", {})), 50) +
           Do("file_find_close", {});
}

// ---------------------------------------------------------------- the table

struct Cell {
    std::string row;
    Reader reader;
    std::string text;  // the file's bytes; for Find, the pattern
    std::string expected;
};

std::string ReaderName(Reader r)
{
    switch (r) {
    case Reader::Lines: return "read_string lines";
    case Reader::Readln: return "readln";
    case Reader::Reals: return "read_real";
    case Reader::Csv: return "load_csv";
    case Reader::Ini: return "ini";
    case Reader::Find: return "file_find";
    }
    return "";
}

std::vector<Cell> Cells()
{
    const std::string nul(1, '\0');
    const std::string spaces(1000000, ' ');
    const std::string grid = "2x2 a|b|;c|d|;";
    return {
        // Line breaks of every kind, a byte-order mark, no final break. The
        // number loop passes the blanks after the last number whether a
        // number follows or not: it reads them as one last 0 and ends at the
        // end of the text.
        {"LF", Reader::Lines, "12 ab\n\nx y\n", "12 ab||x y|"},
        {"LF", Reader::Readln, "12 ab\n\nx y\n", "12 ab\n|\n|x y\n|"},
        {"LF", Reader::Reals, "1.5e3\t-0.25 +4\n3\n", "1500 -0.25 4 3 0 "},
        {"LF", Reader::Csv, "a,b\nc,d\n", grid},
        {"LF", Reader::Ini, "[s]\nk=v\nn=2\n", "v|2|"},
        {"CRLF", Reader::Lines, "12 ab\r\n\r\nx y\r\n", "12 ab||x y|"},
        {"CRLF", Reader::Readln, "12 ab\r\n\r\nx y\r\n", "12 ab\r\n|\r\n|x y\r\n|"},
        {"CRLF", Reader::Reals, "1 2\r\n3\r\n", "1 2 3 0 "},
        {"CRLF", Reader::Csv, "a,b\r\nc,d\r\n", grid},
        {"CRLF", Reader::Ini, "[s]\r\nk=v\r\nn=2\r\n", "v|2|"},
        // A CR alone ends what read_string reads and makes eoln true, but
        // readln reads on to the next LF: a line a game wrote may hold a CR
        // alone (file_text_write_string keeps one), and the line after it
        // must stay the next line. So the line loop reads such a file as its
        // first line and passes the rest.
        {"CR", Reader::Lines, "12 ab\r\rx y\r", "12 ab|"},
        {"CR", Reader::Readln, "12 ab\r\rx y\r", "12 ab\r\rx y\r|"},
        {"CR", Reader::Reals, "1 2\r3\r", "1 2 3 0 "},
        {"CR", Reader::Csv, "a,b\rc,d\r", grid},
        {"CR", Reader::Ini, "[s]\rk=v\rn=2\r", "v|2|"},
        {"BOM", Reader::Lines, kBom + "12 ab\r\n\r\nx y\r\n", "12 ab||x y|"},
        {"BOM", Reader::Readln, kBom + "12 ab\r\n\r\nx y\r\n", "12 ab\r\n|\r\n|x y\r\n|"},
        {"BOM", Reader::Reals, kBom + "1 2\r\n3\r\n", "1 2 3 0 "},
        // The mark is no part of the first field, as it is no part of the
        // first line for the other readers.
        {"BOM", Reader::Csv, kBom + "a,b\r\nc,d\r\n", grid},
        {"BOM", Reader::Ini, kBom + "[s]\r\nk=v\r\nn=2\r\n", "v|2|"},
        {"BOM only", Reader::Lines, kBom, ""},
        {"BOM only", Reader::Readln, kBom, ""},
        {"BOM only", Reader::Reals, kBom, ""},
        {"BOM only", Reader::Csv, kBom, "-1"},
        {"BOM only", Reader::Ini, kBom, kNone + "|" + kNone + "|"},
        {"no final break", Reader::Lines, "12 ab\r\n\r\nx y", "12 ab||x y|"},
        {"no final break", Reader::Readln, "12 ab\r\n\r\nx y", "12 ab\r\n|\r\n|x y|"},
        {"no final break", Reader::Reals, "1 2\r\n3", "1 2 3 "},
        {"no final break", Reader::Csv, "a,b\r\nc,d", grid},
        {"no final break", Reader::Ini, "[s]\r\nk=v\r\nn=2", "v|2|"},
        {"blanks at the end", Reader::Lines, "12 ab\r\n\r\nx y\r\n\r\n  \r\n \t", "12 ab||x y||  | \t|"},
        {"blanks at the end", Reader::Readln, "12 ab\r\n\r\nx y\r\n\r\n  \r\n \t",
         "12 ab\r\n|\r\n|x y\r\n|\r\n|  \r\n| \t|"},
        {"blanks at the end", Reader::Reals, "7\r\n   ", "7 0 "},
        {"blanks at the end", Reader::Csv, "a,b\r\nc,d\r\n\r\n  \r\n", "2x4 a|b|;c|d|;|#0|;  |#0|;"},
        {"blanks at the end", Reader::Ini, "[s]\r\nk=v\r\nn=2\r\n\r\n  \r\n \t", "v|2|"},
        // A text ends at its first NUL; the rest of the file is read on.
        {"NUL", Reader::Lines, "12" + nul + "ab\r\n\r\nx y\r\n", "12||x y|"},
        {"NUL", Reader::Readln, "12" + nul + "ab\r\n\r\nx y\r\n", "12|\r\n|x y\r\n|"},
        {"NUL", Reader::Csv, "a" + nul + "x,b\r\nc,d\r\n", grid},
        {"NUL", Reader::Ini, "[s]\r\nk=v" + nul + "w\r\nn=2\r\n", "v|2|"},
        // Bytes that are no UTF-8 are kept as they are, but for the bytes
        // 0xFF, which read_string leaves out.
        {"bad UTF-8", Reader::Lines, "12 \xC3(\xFE\x80\r\n\r\n\xFFx y\r\n", "12 \xC3(\xFE\x80||x y|"},
        {"bad UTF-8", Reader::Readln, "12 \xC3(\xFE\x80\r\n\r\n\xFFx y\r\n", "12 \xC3(\xFE\x80\r\n|\r\n|\xFFx y\r\n|"},
        {"bad UTF-8", Reader::Csv, "\xC3(,\xFE\r\n\xFF,d\r\n", "2x2 \xC3(|\xFE|;\xFF|d|;"},
        {"bad UTF-8", Reader::Ini, "[s]\r\nk=\xC3(\xFE\xFF\r\nn=2\r\n", "\xC3(\xFE\xFF|2|"},
        // Quotes: inside a quoted CSV field a doubled quote is one quote
        // character and never ends the field, as spreadsheets write them.
        {"quotes", Reader::Lines, "\"a\",'b'\r\n\"\r\nx y\r\n", "\"a\",'b'|\"|x y|"},
        {"quotes", Reader::Readln, "\"a\",'b'\r\n\"\r\nx y\r\n", "\"a\",'b'\r\n|\"\r\n|x y\r\n|"},
        {"quotes", Reader::Csv, "\"a\"\",b\",c\r\n\"x,y\",z\r\n\"\",\"\"\"\"\r\n\"a\"\"\",b\r\n",
         "2x4 a\",b|c|;x,y|z|;|\"|;a\"|b|;"},
        {"quotes", Reader::Ini, "[s]\r\nk = \"x ; y\" tail\r\nn='a\"b'\r\n", "x ; y|a\"b|"},
        {"brackets", Reader::Lines, "[a]\r\n\r\nx][\r\n", "[a]||x][|"},
        {"brackets", Reader::Readln, "[a]\r\n\r\nx][\r\n", "[a]\r\n|\r\n|x][\r\n|"},
        {"brackets", Reader::Csv, "[1],[2]\r\nc,d\r\n", "2x2 [1]|[2]|;c|d|;"},
        {"brackets", Reader::Ini, "[s]]\r\nk=[v]\r\nn=[2\r\n", "[v]|[2|"},
        // Patterns: only * and ? are wildcards (? one character, however
        // many bytes it takes); brackets are themselves, and a backslash
        // separates folders as a slash does.
        {"brackets", Reader::Find, "ff/a[1].txt", "a[1].txt,"},
        {"brackets", Reader::Find, "ff\\a[1].txt", "a[1].txt,"},
        {"brackets", Reader::Find, "ff/[ab]1.txt", ""},
        {"brackets", Reader::Find, "ff/*]*", "a[1].txt,b].txt,"},
        {"brackets", Reader::Find, "ff/a?.txt", "a1.txt,"},
        {"brackets", Reader::Find, "ff/?.txt", "\xC3\xA9.txt,"},
        {"brackets", Reader::Find, "ff/b*", "b\\c.txt,b].txt,"},
        {"brackets", Reader::Find, "ff/sp ace.txt", "sp ace.txt,"},
        {"long line", Reader::Lines, kLong + "\r\n\r\nx y\r\n", kLongShown + "||x y|"},
        {"long line", Reader::Readln, kLong + "\r\n\r\nx y\r\n", "<1000002:0123..89\r\n>|\r\n|x y\r\n|"},
        {"long line", Reader::Reals, spaces + "7\r\n   ", "7 0 "},
        {"long line", Reader::Csv, kLong + ",b\r\nc,d\r\n", "2x2 " + kLongShown + "|b|;c|d|;"},
        {"long line", Reader::Ini, "[s]\r\nk=" + kLong + "\r\nn=2\r\n", kLongShown + "|2|"},
    };
}

// The files the searches look among, as other programs name them.
const char* const kFoundNames[] = {"a[1].txt", "a1.txt", "b].txt", "b\\c.txt", "\xC3\xA9.txt", "sp ace.txt"};

std::string CellCode(const Cell& c, const std::string& file)
{
    switch (c.reader) {
    case Reader::Lines: return LinesCode(file);
    case Reader::Readln: return ReadlnCode(file);
    case Reader::Reals: return RealsCode(file);
    case Reader::Csv: return CsvCode(file);
    case Reader::Ini: return IniCode(file);
    case Reader::Find: return FindCode(c.text);
    }
    return "";
}

// What the game printed for cell n, "<missing>" when nothing.
std::string Shown(const std::string& log, size_t n)
{
    return testgames::Base64After(log, "CELL " + std::to_string(n) + ": ");
}

// Names found in the order the file system gives them, sorted.
std::string Sorted(const std::string& names)
{
    std::vector<std::string> list;
    for (size_t at = 0, end; (end = names.find(',', at)) != std::string::npos; at = end + 1)
        list.push_back(names.substr(at, end - at));
    std::sort(list.begin(), list.end());
    std::string text;
    for (const std::string& name : list) text += name + ",";
    return text;
}

// Bytes outside printable ASCII as escapes, for the failure messages.
std::string Visible(const std::string& text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c >= 0x7F) out += std::string("\\x") + digits[c >> 4] + digits[c & 15];
        else out += static_cast<char>(c);
    }
    return out;
}

TEST(RunTextFiles, EveryReaderReadsTheTextsOtherProgramsWrite)
{
    const std::vector<Cell> cells = Cells();
    TempFolder dir;
    std::filesystem::create_directory(dir / "ff");
    for (const char* name : kFoundNames) dir.Write(std::string("ff/") + name, "x");
    std::string code;
    for (size_t n = 0; n < cells.size(); ++n) {
        const std::string file = "cell" + std::to_string(n) + ".txt";
        if (cells[n].reader != Reader::Find) dir.Write(file, cells[n].text);
        code += Set("out", Text("")) + CellCode(cells[n], file) +
                Show("CELL " + std::to_string(n) + ": ", Call("base64_encode", {Var("out")}));
    }
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (size_t n = 0; n < cells.size(); ++n) {
        const Cell& c = cells[n];
        std::string shown = Shown(run.output, n);
        if (c.reader == Reader::Find && shown != "<missing>") shown = Sorted(shown);
        EXPECT_EQ(Visible(shown), Visible(c.expected))
            << "row \"" << c.row << "\", " << ReaderName(c.reader) << " of \"" << Visible(c.text.substr(0, 80))
            << "\"";
    }
}
}  // namespace

}  // namespace QS_FILE_ID
