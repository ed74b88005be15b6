// Ini files across runs of quillstep_plain: what a game writes, awkward
// names and values included, reads back in later runs as the README says,
// and no entry ever changes another; files a person wrote read the same in
// every run, also after the game has saved them again.
#include <gtest/gtest.h>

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

const std::string kDefault = "<default>";

// One read: the game prints "ROW <label> = <base64 of the text read>".
struct Read {
    std::string label, section, key, expected;
};

std::string ReadCode(const Read& r)
{
    return Show("ROW " + r.label + " = ",
                Call("base64_encode", {Call("ini_read_string", {Bytes(r.section), Bytes(r.key), Text(kDefault)})}));
}

// The text a row shows, "<missing>" when the game printed none.
std::string Shown(const std::string& log, const std::string& label)
{
    return testgames::Base64After(log, "ROW " + label + " = ");
}

// Control bytes as escapes, for the failure messages.
std::string Visible(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += static_cast<char>(c);
    }
    return out;
}

void Check(const std::string& log, const std::vector<Read>& reads, const std::string& run)
{
    for (const Read& r : reads)
        EXPECT_EQ(Visible(Shown(log, r.label)), Visible(r.expected))
            << run << ": " << r.label << " (section \"" << Visible(r.section) << "\", key \"" << Visible(r.key)
            << "\")";
}

// Runs code as the create event of a fresh game in dir (its save area kept
// from run to run) and gives its output log.
std::string RunCode(const TempFolder& dir, const std::string& code)
{
    std::filesystem::remove(dir / "out.log");
    std::filesystem::remove(dir / "debug.log");
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    return run.output;
}

// One awkward section name, key or value, written between neighbours: a
// section before and one after, and the keys "k" before it and "z" after
// it in its own section, which are the names an awkward key would turn
// into if it were cut or trimmed.
struct Written {
    std::string what, section, key, value, expected;
    bool sectionKept = true;  // false: the section's name cannot be written, nor its entries
};

std::vector<Written> WrittenRows()
{
    const std::string wide = "\xC3\xBCn\xC3\xAF c\xC3\xB6" "d\xC3\xA9 \xE2\x9C\x93\xF0\x9F\x98\x80";
    std::vector<Written> rows;
    // Values, up to a line break and without trailing blanks.
    const auto value = [&](const std::string& what, const std::string& v, const std::string& expected) {
        rows.push_back({"value " + what, "values" + std::to_string(rows.size()), "val", v, expected});
    };
    value("CRLF", "line1\r\nline2", "line1");
    value("LF", "one\ntwo", "one");
    value("CR", "a\rb", "a");
    value("line break first", "\r\nafter", "");
    value("holding a section and an entry", "x\r\n[values4]\r\nk=\"evil\"", "x");
    value("double quotes", "say \"hi\"", "say \"hi\"");
    value("single quote", "it's", "it's");
    value("both quotes (cut at the double quote)", "both \" and '", "both");
    value("marks", "[x] ; y # z = w", "[x] ; y # z = w");
    value("leading blanks", "  lead", "  lead");
    value("trailing blanks", "trail \t", "trail");
    value("empty", "", "");
    value("non-ASCII", wide, wide);
    value("tab inside", "tab\tin", "tab\tin");
    // Keys that read back as themselves.
    const auto key = [&](const std::string& what, const std::string& k, bool kept) {
        rows.push_back({"key " + what, "keys" + std::to_string(rows.size()), k, "kv", kept ? "kv" : kDefault});
    };
    key("empty", "", true);
    key("inner space", "a b", true);
    key("non-ASCII", wide, true);
    key("quotes and ]", "k]\"'x", true);
    key("inner LF", "a\nb", true);
    key("inner CRLF before a header", "a\r\n[b]\r\nc", true);
    // Keys that would read back as another: not written.
    key("leading space", " k", false);
    key("trailing space", "k ", false);
    key("trailing tab", "k\t", false);
    key("holding =", "k=z", false);
    key("leading #", "#k", false);
    key("leading ;", ";k", false);
    key("comment then a key", "#x\nz", false);
    key("leading [", "[k", false);
    key("trailing #", "k#", false);
    key("trailing ;", "k;", false);
    key("leading LF", "\nk", false);
    key("trailing LF", "k\n", false);
    // Section names: any but one holding "]", which is not written.
    const auto section = [&](const std::string& what, const std::string& s, bool kept) {
        rows.push_back({"section " + what, s, "key", "sv", kept ? "sv" : kDefault, kept});
    };
    section("plain", "s", true);
    section("holding ]", "s]x", false);
    section("only ]", "]", false);
    section("empty", "", true);
    section("non-ASCII", wide, true);
    section("inner space", "a b", true);
    section("leading [", "[s", true);
    section("inner LF", "s\nt", true);
    section("inner CRLF before a key", "s\r\nk=v", true);
    section("marks", "s;x#y=z\"q'", true);
    section("outer spaces", " s ", true);
    return rows;
}

std::string WriteCode(const std::vector<Written>& rows)
{
    std::string code = Do("ini_open", {Text("data.ini")});
    for (size_t i = 0; i < rows.size(); ++i) {
        const Written& w = rows[i];
        const std::string n = std::to_string(i);
        code += Do("ini_write_string", {Text("before" + n), Text("k"), Text("b" + n)}) +
                Do("ini_write_string", {Bytes(w.section), Text("k"), Text("k" + n)}) +
                Do("ini_write_string", {Bytes(w.section), Bytes(w.key), Bytes(w.value)}) +
                Do("ini_write_string", {Bytes(w.section), Text("z"), Text("z" + n)}) +
                Do("ini_write_string", {Text("after" + n), Text("k"), Text("a" + n)});
    }
    return code + Do("ini_close", {});
}

std::vector<Read> WrittenReads(const std::vector<Written>& rows)
{
    std::vector<Read> reads;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Written& w = rows[i];
        const std::string n = std::to_string(i), label = "row" + n + " " + w.what;
        reads.push_back({label + ": section before", "before" + n, "k", "b" + n});
        reads.push_back({label + ": key before", w.section, "k", w.sectionKept ? "k" + n : kDefault});
        reads.push_back({label, w.section, w.key, w.expected});
        reads.push_back({label + ": key after", w.section, "z", w.sectionKept ? "z" + n : kDefault});
        reads.push_back({label + ": section after", "after" + n, "k", "a" + n});
    }
    return reads;
}

std::string ReadsCode(const std::string& file, const std::vector<Read>& reads)
{
    std::string code = Do("ini_open", {Text(file)});
    for (const Read& r : reads) code += ReadCode(r);
    return code;
}

TEST(RunIniFiles, WhatAGameWritesReadsBackInLaterRunsAndChangesNoOtherEntry)
{
    const std::vector<Written> rows = WrittenRows();
    const std::vector<Read> reads = WrittenReads(rows);
    TempFolder dir;
    const std::string first = RunCode(dir, WriteCode(rows));
    EXPECT_NE(first.find("INI: section \"s]x\" is not written"), std::string::npos) << first;
    // The second run reads, then stores every entry again and saves; the
    // third reads what that save left.
    Check(RunCode(dir, ReadsCode("data.ini", reads) + Do("ini_close", {}) + WriteCode(rows)), reads, "second run");
    Check(RunCode(dir, ReadsCode("data.ini", reads) + Do("ini_close", {})), reads, "third run");
}

// Files a person wrote, shipped beside the game: read in one run, saved
// again by the game (which adds an entry), and read again in the next.
struct HandWritten {
    std::string file, text;
    std::vector<Read> reads;
};

TEST(RunIniFiles, FilesAPersonWroteReadTheSameBeforeAndAfterTheGameSavesThem)
{
    const std::vector<HandWritten> files = {
        // A section's name ends at its first "]", the rest of its line is
        // passed over, and a section named twice is one section.
        {"bracket.ini",
         "[s]\r\nj=\"w\"\r\n[s]x]\r\nk=\"v\"\r\n[t]\r\nk=\"t\"\r\n",
         {{"bracket: the proper section's key", "s", "j", "w"},
          {"bracket: the key under the cut name", "s", "k", "v"},
          {"bracket: no section of the whole name", "s]x", "k", kDefault},
          {"bracket: the next section", "t", "k", "t"}}},
        {"bracket-first.ini",
         "[s]x]\nk=\"v\"\n[s]\nj=\"w\"\n",
         {{"bracket first: the key under the cut name", "s", "k", "v"},
          {"bracket first: the proper section's key", "s", "j", "w"}}},
        // Of a key given twice the later value holds, in every run.
        {"twice.ini",
         "[a]\nk=1\n[b]\nk=2\n[a]\nk=3\nj=4\nj=5\n",
         {{"twice: a key in a section named twice", "a", "k", "3"},
          {"twice: a key given twice", "a", "j", "5"},
          {"twice: the section between", "b", "k", "2"}}},
        {"comments.ini",
         "\xEF\xBB\xBF; top\n# more\n[a] ; note\nk = v ; c\nq = \"x ; y\" tail\nsq='a#b'\nempty=\n"
         "  spaced  =  two words  \n[b]\nk=3",
         {{"comments: inline comment", "a", "k", "v"},
          {"comments: quoted value", "a", "q", "x ; y"},
          {"comments: single quotes", "a", "sq", "a#b"},
          {"comments: no value", "a", "empty", kDefault},
          {"comments: blanks around", "a", "spaced", "two words"},
          {"comments: last line without a break", "b", "k", "3"}}},
        {"cr.ini", "[a]\rk=1\rj=2\r", {{"CR breaks: first", "a", "k", "1"}, {"CR breaks: second", "a", "j", "2"}}},
        {"wide.ini",
         "[\xC3\xBCn\xC3\xAF]\r\nschl\xC3\xBCssel=wert \xE2\x9C\x93\r\n",
         {{"non-ASCII", "\xC3\xBCn\xC3\xAF", "schl\xC3\xBCssel", "wert \xE2\x9C\x93"}}},
    };
    TempFolder dir;
    std::string second, third;
    std::vector<Read> all;
    for (const HandWritten& f : files) {
        dir.Write(f.file, f.text);
        second += ReadsCode(f.file, f.reads) + Do("ini_write_string", {Text("added"), Text("k"), Text("1")}) +
                  Do("ini_close", {});
        third += ReadsCode(f.file, f.reads) + Do("ini_close", {});
        all.insert(all.end(), f.reads.begin(), f.reads.end());
    }
    Check(RunCode(dir, second), all, "as written");
    Check(RunCode(dir, third), all, "saved by the game");
}
}  // namespace

}  // namespace QS_FILE_ID
