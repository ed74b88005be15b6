/*
 * Opens files through the LoadSaveFile functions and checks positions, returned counts and what
 * ends up in the save folder. Each test runs between Enter and Leave of FileWorld, with its files
 * placed below root. Written data reaches the save folder at LoadSaveFile_Close, so the tests
 * close a file before they compare its contents through Saved.
 */
#include "IO/LoadSaveFOpen.h"

#include <string>

#include <gtest/gtest.h>

#include "support/FileWorld.h"

namespace QS_FILE_ID {

namespace {
struct LoadSaveFileTest : ::testing::Test, FileWorld {
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test touches files
        // outside the prepared folders; TearDown still runs.
        ASSERT_TRUE(Enter());
    }
    void TearDown() override
    {
        EXPECT_TRUE(Leave());
    }
    // Handles are opened on full paths, as the file built-ins build them.
    std::string InSave(const std::string& name) const { return root / ("save/" + name); }
};
}  // namespace

TEST_F(LoadSaveFileTest, TextModeSkipsAByteOrderMarkAndReadsStopAtTheEnd)
{
    // The file holds nothing but the three marker bytes, so text mode starts at position 3, which
    // is already the end.
    root.Write("save/bom.txt", "\xEF\xBB\xBF");
    LoadSaveFile* text = LoadSaveFile_Open(InSave("bom.txt").c_str(), "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(LoadSaveFile_Tell(text), 3);
    EXPECT_TRUE(LoadSaveFile_Eof(text));
    LoadSaveFile_Close(text);

    LoadSaveFile* binary = LoadSaveFile_Open(InSave("bom.txt").c_str(), "rb");
    EXPECT_EQ(LoadSaveFile_Tell(binary), 0);
    EXPECT_EQ(LoadSaveFile_GetChar(binary), 0xEF);
    char rest[8] = {};
    // One of the three bytes is already taken, so a request for 8 gets the 2 that are left.
    EXPECT_EQ(LoadSaveFile_Read(rest, 1, 8, binary), 2u);
    EXPECT_EQ(LoadSaveFile_Read(rest, 1, 8, binary), 0u);
    // At the end the marker's low byte is 0xFF and the position still moves on.
    EXPECT_EQ(LoadSaveFile_GetChar(binary) & 0xFF, 0xFF);
    EXPECT_EQ(LoadSaveFile_Tell(binary), 4);
    EXPECT_TRUE(LoadSaveFile_Eoln(binary));
    LoadSaveFile_Close(binary);

    EXPECT_EQ(LoadSaveFile_Open(InSave("missing.txt").c_str(), "r"), nullptr);
    EXPECT_EQ(LoadSaveFile_Open(InSave("bom.txt").c_str(), ""), nullptr) << "a mode that neither reads nor writes";
}

TEST_F(LoadSaveFileTest, WritesReachTheSaveAreaOnlyWhenClosedWithLoneLineFeedsWidened)
{
    LoadSaveFile* file = LoadSaveFile_Open(InSave("out/w.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The six characters become 7 bytes: the lone LF gains a CR, while the existing CR LF stays as
    // it is.
    EXPECT_EQ(LoadSaveFile_WriteString(file, "a\nb\r\nc"), 7u);
    EXPECT_EQ(LoadSaveFile_WriteString(file, "\n"), 2u) << "an LF at the very start counts as lone";
    EXPECT_EQ(LoadSaveFile_WriteString(file, ""), 0u);
    EXPECT_EQ(Saved("out/w.txt"), "<missing>");
    LoadSaveFile_Close(file);
    EXPECT_EQ(Saved("out/w.txt"), "a\r\nb\r\nc\r\n");

    // A seek past the end leaves a gap that a write fills with zeros.
    file = LoadSaveFile_Open(InSave("gap.bin").c_str(), "wb");
    // The last argument is the origin: 0 the start, 1 the current position, 2 the end. Moving to 3
    // does not grow the file; the write at 3 then makes it 4 bytes long.
    EXPECT_EQ(LoadSaveFile_Seek(file, 3, 0), 3);
    EXPECT_EQ(LoadSaveFile_Size(file), 0u);
    LoadSaveFile_Write("x", 1, 1, file);
    EXPECT_EQ(LoadSaveFile_Seek(file, 1, 2), 3) << "from the end, counting back";
    // 3 - 10 would be negative, so the position stops at 0.
    EXPECT_EQ(LoadSaveFile_Seek(file, -10, 1), 0);
    LoadSaveFile_Close(file);
    // The explicit length is needed because the literal starts with a NUL, which would otherwise
    // give an empty string.
    EXPECT_EQ(Saved("gap.bin"), std::string("\0\0\0x", 4));

    // Never closed: nothing on disk.
    LoadSaveFile_Discard(LoadSaveFile_Open(InSave("dropped.txt").c_str(), "w"));
    EXPECT_EQ(Saved("dropped.txt"), "<missing>");
}

TEST_F(LoadSaveFileTest, AppendKeepsTheContentsWriteEmptiesAndBundleReadsWriteBackOnlyWhenWritable)
{
    root.Write("save/log.txt", "old");
    LoadSaveFile* file = LoadSaveFile_Open(InSave("log.txt").c_str(), "a");
    LoadSaveFile_Write("+new", 1, 4, file);
    LoadSaveFile_Close(file);
    EXPECT_EQ(Saved("log.txt"), "old+new");

    // Opening with "w" and closing without a write is enough to empty the file.
    LoadSaveFile_Close(LoadSaveFile_Open(InSave("log.txt").c_str(), "w"));
    EXPECT_EQ(Saved("log.txt"), "");

    root.Write("game/level.txt", "bundle");
    LoadSaveFile_Close(LoadSaveFile_Open((root / "game/level.txt").c_str(), "r"));
    EXPECT_EQ(Saved("level.txt"), "<missing>");
    // A writable open saves the whole contents at close even though nothing was written, and it
    // saves them to the save folder: the game's own file stays unchanged.
    file = LoadSaveFile_Open((root / "game/level.txt").c_str(), "r+");
    EXPECT_EQ(LoadSaveFile_Tell(file), 0);
    LoadSaveFile_Close(file);
    EXPECT_EQ(Saved("level.txt"), "bundle");
    EXPECT_EQ(root.Read("game/level.txt"), "bundle");
}

TEST_F(LoadSaveFileTest, ReadRealSkipsWhiteSpaceAndConsumesOnlyTheNumber)
{
    const std::string text = " \r\n -12.5e1x 7 \r\n";
    LoadSaveFile* file = LoadSaveFile_OpenMemory(text.data(), text.size());
    double value = 0;
    // The count includes the skipped white space: 4 characters before the number and 7 in
    // "-12.5e1" make 11. Reading stops at 'x', which the next GetChar returns. The second number
    // counts 2, a blank and the 7.
    EXPECT_EQ(LoadSaveFile_ReadReal(file, &value), 11u);
    EXPECT_EQ(value, -125.0);
    EXPECT_EQ(LoadSaveFile_GetChar(file), 'x');
    EXPECT_EQ(LoadSaveFile_ReadReal(file, &value), 2u);
    EXPECT_EQ(value, 7.0);
    // The blanks after the last number are passed though no number follows.
    EXPECT_EQ(LoadSaveFile_ReadReal(file, &value), 0u);
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(LoadSaveFile_Eof(file));
    LoadSaveFile_Close(file);
    // Closing a file opened from memory must leave no file of this name in the save folder.
    EXPECT_EQ(root.Read("save/FileFromString"), "<missing>");
}

}  // namespace QS_FILE_ID
