// The ini built-ins through the built-in table, in a temporary file world:
// what they read, what they write back into the save area, and when.
#include "Function/Function_Ini.h"

#include <filesystem>
#include <string>

#include <gmock/gmock.h>

#include "Function/FileWorldFunctions.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;

namespace {
// Drives the ini built-ins by name against a temporary file world, where game/ holds the bundle
// and save/ the save area. The tests open an ini, read or change it, and then check both the text
// ini_close gives back and the file on disk. One open ini is shared by the successive calls, so it
// must be opened before it is used, and opening another one ends the first. SetUp and TearDown
// both run InitIniFunctions, so no open ini passes from one test to the next.
struct IniFunctions : FileWorldFunctions {
    void SetUp() override
    {
        FileWorldFunctions::SetUp();
        InitIniFunctions();
    }
    void TearDown() override
    {
        InitIniFunctions();  // lets go of an ini a test left open
        FileWorldFunctions::TearDown();
    }
    // The fallback goes through as a script value, so a test can give a number or a string. The
    // answer is read as text either way, which shows how a number is formatted.
    std::string Read(const char* section, const char* key, ScriptValue fallback)
    {
        return Str("ini_read_string", {S(section), S(key), fallback});
    }
};

TEST_F(IniFunctions, BundleFileReadsThenChangesLandInTheSaveArea)
{
    // Covers a bare value, a quoted value that contains a semicolon and has text after it, a
    // comment line, and a comment behind a value.
    root.Write("game/opts.ini", "[a]\nk1=1\nk2 = \"x ; y\" and more\n; note\n[b]\nk3=3 ;comment\n");
    Run("ini_open", {S("opts.ini")});
    EXPECT_EQ(Read("a", "k1", R(0)), "1");
    EXPECT_EQ(Read("a", "k2", R(0)), "x ; y");
    EXPECT_EQ(Num("ini_read_real", {S("b"), S("k3"), R(7)}), 3);
    EXPECT_EQ(Num("ini_read_real", {S("b"), S("K3"), R(7)}), 7) << "keys are case-sensitive";
    // Section "A" does not match "a", so the lookup fails and the default 5 comes back as "5". A
    // fractional default gets two decimals, so 2.5 becomes "2.50" below.
    EXPECT_EQ(Read("A", "k1", R(5)), "5") << "an integral default has no decimals";
    EXPECT_EQ(Read("a", "none", R(2.5)), "2.50");
    EXPECT_EQ(Read("a", "none", S("text")), "text");
    EXPECT_EQ(Num("ini_key_exists", {S("a"), S("k1")}), 1);
    EXPECT_EQ(Num("ini_key_exists", {S("a"), S("k3")}), 0);
    EXPECT_EQ(Num("ini_section_exists", {S("b")}), 1);
    EXPECT_EQ(Num("ini_section_exists", {S("B")}), 0);

    Run("ini_write_real", {S("a"), S("k1"), R(1.5)});
    Run("ini_write_string", {S("a"), S("k1"), S("again")});  // one entry, the second value
    Run("ini_write_string", {S("c"), S("n"), R(4)});
    EXPECT_EQ(Read("a", "k1", R(0)), "again");
    const std::string text = Str("ini_close");
    // Sections and keys come out in reverse order. The file gave a then b, and c was added last,
    // so the text runs c, b, a, with k2 before k1. Values are quoted, lines end in CRLF, and the
    // comments are gone.
    EXPECT_EQ(text, "[c]\r\nn=\"4\"\r\n[b]\r\nk3=\"3\"\r\n[a]\r\nk2=\"x ; y\"\r\nk1=\"again\"\r\n");
    EXPECT_EQ(Saved("opts.ini"), text);
    EXPECT_EQ(root.Read("game/opts.ini").substr(0, 4), "[a]\n") << "the bundle copy is never changed";

    // Reopened, the save area's copy is the one read; its order is reversed again.
    Run("ini_open", {S("opts.ini")});
    // The number 4 was stored by ini_write_string as text and still reads back as a real.
    EXPECT_EQ(Num("ini_read_real", {S("c"), S("n"), R(0)}), 4);
    Run("ini_write_real", {S("a"), S("k1"), R(1.5)});
    Run("ini_key_delete", {S("a"), S("k2")});
    Run("ini_section_delete", {S("b")});
    // The saved order c, b, a is turned round to a, b, c, and b has been deleted, which leaves a
    // and c. ini_write_real stores six decimals, so 1.5 becomes "1.500000".
    EXPECT_EQ(Str("ini_close"), "[a]\r\nk1=\"1.500000\"\r\n[c]\r\nn=\"4\"\r\n");
    EXPECT_EQ(Str("ini_close"), "") << "nothing open";
}

TEST_F(IniFunctions, NothingIsWrittenUnlessChanged)
{
    root.Write("save/keep.ini", "[s]\nk=1\n");
    Run("ini_open", {S("keep.ini")});
    EXPECT_EQ(Read("s", "k", R(0)), "1");
    // The returned text is rebuilt with quotes and CRLF even without a change. The file itself
    // keeps its bare line ends, which proves that it was not rewritten.
    EXPECT_EQ(Str("ini_close"), "[s]\r\nk=\"1\"\r\n");
    EXPECT_EQ(Saved("keep.ini"), "[s]\nk=1\n");

    // A missing file stays missing when nothing is written; the next open
    // writes back what changed.
    Run("ini_open", {S("sub/new.ini")});
    // Deleting a key that does not exist is no change, so the open that follows has nothing to
    // save.
    Run("ini_key_delete", {S("s"), S("k")});
    Run("ini_open", {S("sub/new.ini")});
    EXPECT_FALSE(std::filesystem::exists(root / "save/sub/new.ini"));
    Run("ini_write_string", {S("s"), S("k"), S("v")});
    // Opening another ini saves the changed one first. The write also has to create the sub
    // directory, which did not exist before.
    Run("ini_open", {S("other.ini")});
    EXPECT_EQ(Saved("sub/new.ini"), "[s]\r\nk=\"v\"\r\n");

    // An ini made from text is never saved.
    Run("ini_open_from_string", {S("[t]\nx=1")});
    Run("ini_write_string", {S("t"), S("x"), S("2")});
    EXPECT_EQ(Str("ini_close"), "[t]\r\nx=\"2\"\r\n");
    EXPECT_FALSE(std::filesystem::exists(root / "save/other.ini")) << "other.ini did not change";
}

TEST_F(IniFunctions, FlushCommandWritesAtOnceAndStoresNothing)
{
    Run("ini_open", {S("flush.ini")});
    Run("ini_write_string", {S("s"), S("k"), S("v")});
    // A written value stays in memory until a close, another open or the flush command.
    EXPECT_FALSE(std::filesystem::exists(root / "save/flush.ini"));
    Run("ini_write_string", {S("SYSTEM_COMMAND"), S("INI_FILE_FLUSH"), S("NOW")});
    EXPECT_EQ(Saved("flush.ini"), "[s]\r\nk=\"v\"\r\n");
    // A different key under SYSTEM_COMMAND is not stored either, so the section never appears in
    // the ini.
    Run("ini_write_string", {S("SYSTEM_COMMAND"), S("OTHER"), S("NOW")});
    EXPECT_EQ(Num("ini_section_exists", {S("SYSTEM_COMMAND")}), 0);
}

TEST_F(IniFunctions, NoIniOpenReportsAndGivesTheDefault)
{
    EXPECT_EQ(Read("s", "k", R(3)), "3");
    EXPECT_THAT(TakeError(), HasSubstr("Trying to read from undefined INI file"));
    EXPECT_EQ(Num("ini_read_real", {S("s"), S("k"), R(9)}), 9);
    EXPECT_THAT(TakeError(), HasSubstr("Trying to read from undefined INI file"));
    // Writing reports the same text as reading. The two delete functions below have a message of
    // their own.
    Run("ini_write_real", {S("s"), S("k"), R(1)});
    EXPECT_THAT(TakeError(), HasSubstr("Trying to read from undefined INI file"));
    EXPECT_EQ(Num("ini_key_exists", {S("s"), S("k")}), 0);
    EXPECT_THAT(TakeError(), HasSubstr("Trying to read from undefined INI file"));
    Run("ini_key_delete", {S("s"), S("k")});
    EXPECT_THAT(TakeError(), HasSubstr("Trying to change undefined INI file"));
    Run("ini_section_delete", {S("s")});
    EXPECT_THAT(TakeError(), HasSubstr("Trying to change undefined INI file"));
}
}  // namespace

}  // namespace QS_FILE_ID
