/*
 * Parses INI text from memory with IniFile and checks which entries survive, then changes entries
 * and checks the text made from them. No file is read or written: input goes in through
 * LoadFromString and output comes back through WriteBack. TakeText fetches that output and frees
 * it, and CrLfLines cuts it into lines so a test can compare the order of sections and keys as
 * well as their contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/MemoryManager.h"
#include "IO/IniFile.h"

namespace QS_FILE_ID {

namespace {
TEST(IniFileTest, ValuesQuotedCommentedAndPlain)
{
    for (const char* eol : {"\r\n", "\n"}) {
        // Each '@' marks a line end and is replaced by the current eol, so one text tests both
        // styles. The loop ends because neither eol contains an '@'.
        std::string text = "stray=1@[a]@k1=1@k2 = \"x ; y\" and more@; note@[b]@k3=3 ;comment@";
        for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, eol);
        IniFile ini;
        ini.LoadFromString(text.c_str());
        EXPECT_STREQ(ini.ReadString("a", "k1", "-"), "1");
        EXPECT_STREQ(ini.ReadString("a", "k2", "-"), "x ; y");
        EXPECT_STREQ(ini.ReadString("b", "k3", "-"), "3");
        EXPECT_EQ(ini.ReadInt("b", "k3", 0), 3);
        EXPECT_EQ(ini.GetKey("a", "stray"), nullptr);  // text before the first section is ignored
        EXPECT_STREQ(ini.ReadString("A", "k1", "missing"), "missing");
        EXPECT_EQ(ini.ReadInt("a", "K1", -5), -5);
    }
}

TEST(IniFileTest, KeyWithoutValueOnItsLineIsDropped)
{
    IniFile ini;
    // The byte order mark before [s] must not hide the section. The blanks after "empty=" must not
    // make the parser take the next line as the value: "next" still reads as 2.
    ini.LoadFromString("\xEF\xBB\xBF[s]\nempty=   \nnext=2\ncomment= ; only\nlast='q'");
    EXPECT_EQ(ini.GetKey("s", "empty"), nullptr);
    EXPECT_EQ(ini.GetKey("s", "comment"), nullptr);
    EXPECT_STREQ(ini.ReadString("s", "next", ""), "2");
    EXPECT_STREQ(ini.ReadString("s", "last", ""), "q");
}

TEST(IniFileTest, UnterminatedSectionAndMissingEqualsEndParsing)
{
    IniFile ini;
    // The line without '=' stops the parser there: k, read before it, stays, while [t] after it is
    // never seen.
    ini.LoadFromString("[s]\nk=1\nnoequals\n[t]\nj=2");
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "1");
    EXPECT_EQ(ini.FindSection("t"), nullptr);
    IniFile open;
    open.LoadFromString("[s");
    EXPECT_EQ(open.FindSection("s"), nullptr);
}
}  // namespace

namespace {
// Lines of a text that ends every line with CR LF; a stray LF shows up as its own fault.
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    // start is now just past the last CR LF, so it equals the size when nothing follows. An empty
    // text passes with no lines.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

std::string TakeText(IniFile& ini)
{
    // Starts at -1 so that a size WriteBack failed to set cannot match the length.
    int size = -1;
    char* text = ini.WriteBack(&size);
    std::string out(text);
    EXPECT_EQ(size, int(out.size()));
    // The caller owns the buffer from WriteBack, so it is freed here, after the copy into out.
    QS_FREE(text);
    return out;
}

TEST(IniFileTest, WritesKeepOneEntryAndWriteBackReversesTheOrder)
{
    IniFile ini;
    ini.LoadFromString("[a]\nk1=1\nk2 = \"x ; y\" more\n[b]\nk3=3 ;c\n");
    EXPECT_FALSE(ini.Dirty());
    EXPECT_TRUE(ini.WriteString("a", "k1", "one"));
    EXPECT_TRUE(ini.WriteString("a", "k1", "uno"));
    EXPECT_TRUE(ini.WriteString("A", "k1", "upper"));  // another section: names are case-sensitive
    EXPECT_TRUE(ini.WriteString("a", "K1", nullptr));
    EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
    EXPECT_FALSE(ini.WriteString("a", nullptr, "v"));
    EXPECT_TRUE(ini.Dirty());
    EXPECT_STREQ(ini.ReadString("a", "k1", ""), "uno");
    EXPECT_STREQ(ini.ReadString("a", "K1", "-"), "");
    // The newest section and the newest key come first. Writing k1 twice changes its value but not
    // its place, so it stays last in [a], and the null value of K1 is written as an empty string.
    EXPECT_EQ(CrLfLines(TakeText(ini)),
              (std::vector<std::string>{"[A]", "k1=\"upper\"", "[b]", "k3=\"3\"", "[a]", "K1=\"\"", "k2=\"x ; y\"",
                                        "k1=\"uno\""}));
}

TEST(IniFileTest, ASectionNamedTwiceIsOneAndALaterKeyWins)
{
    IniFile ini;
    ini.LoadFromString("[s]\nk=1\nj=1\n[t]\nk=2\n[s]\nk=3\n");
    EXPECT_STREQ(ini.ReadString("s", "k", "-"), "3");
    EXPECT_STREQ(ini.ReadString("s", "j", "-"), "1") << "the first [s] keeps its keys";
    EXPECT_FALSE(ini.DeleteKey("s", "missing"));
    EXPECT_FALSE(ini.DeleteSection("none"));
    // Checked before the first successful delete, since that one does set the flag.
    EXPECT_FALSE(ini.Dirty()) << "nothing changed";
    EXPECT_TRUE(ini.DeleteKey("s", "k"));
    EXPECT_EQ(ini.GetKey("s", "k"), nullptr) << "no older value comes back";
    EXPECT_TRUE(ini.DeleteSection("s"));
    EXPECT_EQ(ini.FindSection("s"), nullptr);
    EXPECT_STREQ(ini.ReadString("t", "k", "-"), "2");
    EXPECT_TRUE(ini.Dirty());
}

// What would read back as another entry is left out of the text; a value
// is written up to its line break.
TEST(IniFileTest, TheTextHoldsOnlyWhatReadsBackAsItself)
{
    IniFile ini;
    ini.WriteString("s]x", "k", "v");
    for (const char* key : {"k=z", " k", "k ", "#k", ";k", "[k", "k;", "k\n"}) ini.WriteString("s", key, "bad");
    ini.WriteString("s", "a\nb", "line1\r\nline2");
    ini.WriteString("s", "q", "x\n\"y\"");
    // The LF inside "a\nb" is not a line end to CrLfLines, so that key stays in one piece. Both
    // values stop before their first CR or LF.
    EXPECT_EQ(CrLfLines(TakeText(ini)), (std::vector<std::string>{"[s]", "q=\"x\"", "a\nb=\"line1\""}));
}

TEST(IniFileTest, ValuesWithQuotesReadBackWhole)
{
    IniFile ini;
    ini.WriteString("s", "double", "say \"hi\"");
    const std::string text = TakeText(ini);
    // A second IniFile makes the value come from the written text and not from the entry still
    // held by the first.
    IniFile again;
    again.LoadFromString(text.c_str());
    EXPECT_STREQ(again.ReadString("s", "double", ""), "say \"hi\"");
}
}  // namespace

}  // namespace QS_FILE_ID
