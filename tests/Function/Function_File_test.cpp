/*
 * Runs the binary, text, string-backed and legacy file built-ins by name and compares the bytes
 * they leave on disk, the script errors and the log lines with fixed texts. Each test works in a
 * temporary world where "game" holds the bundle, "save" takes the writes and "cwd" is where the
 * legacy file finds its names. An open returns a slot number or -1 and later calls pass that
 * number back. Changes to a slot's file reach the disk when it is closed or at File_CloseAll, so
 * contents are checked after that. The open files and LogConsole are global, which is why the
 * fixture resets and restores them around each test.
 */
#include "Function/Function_File.h"


#include <filesystem>
#include <string>

#include <gmock/gmock.h>

#include "Function/MathFunctionFixture.h"
#include "IO/LoadSave.h"
#include "IO/FileWhitelist.h"
#include "support/EnvGuard.h"
#include "support/FileWorld.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;

namespace {
// The file built-ins in a temporary file world, whose save area they make.
struct FileFunctions : MathFunctions, FileWorld {
    // The console that was active before the test, put back in TearDown.
    tagIConsole* savedLog = nullptr;
    RecordingConsole log;

    void SetUp() override
    {
        MathFunctions::SetUp();
        InitFileFunctions();
        ASSERT_TRUE(Enter(false));
        // Swapped in only after the world is entered, so the recorded log starts with what the
        // test itself causes.
        savedLog = LogConsole;
        LogConsole = &log;
    }
    void TearDown() override
    {
        InitFileFunctions();  // lets go of what a test left open, unwritten
        // The recording console is a member of the fixture and dies with it, so the global pointer
        // must not keep pointing at it.
        LogConsole = savedLog;
        EXPECT_TRUE(Leave());
        MathFunctions::TearDown();
    }
    // For calls whose result does not matter: releases the value, which may hold a string.
    void Run(const char* name, std::vector<ScriptValue> args)
    {
        ScriptValue result = Call(name, std::move(args));
        ScriptValue_SetUndefined(&result);
    }
};
}  // namespace

TEST_F(FileFunctions, BinaryFilesWriteCloseReopenAndReadBack)
{
    // Mode 1 opens for writing only. Slot numbers start at 1.
    const double out = Num("file_bin_open", {S("data/b.bin"), R(1)});
    EXPECT_EQ(out, 1);
    // A value is cut to its low eight bits: 300 - 256 = 44, the 2C in the saved bytes.
    for (int byte : {7, 300, 255}) Run("file_bin_write_byte", {R(out), R(byte)});
    EXPECT_EQ(Num("file_bin_position", {R(out)}), 3);
    // A failed read returns 0 and raises an error, so 0 alone does not tell a failure from a zero
    // byte.
    EXPECT_EQ(Num("file_bin_read_byte", {R(out)}), 0);
    EXPECT_THAT(TakeError(), HasSubstr("Error reading byte.")) << "a write-only file";
    Run("file_bin_close", {R(out)});
    EXPECT_EQ(Saved("data/b.bin"), std::string("\x07\x2C\xFF"));

    const double in = Num("file_bin_open", {S("data/b.bin"), R(0)});
    EXPECT_EQ(in, 1) << "the closed slot is taken again";
    EXPECT_EQ(Num("file_bin_size", {R(in)}), 3);
    EXPECT_EQ(Num("file_bin_position", {R(in)}), 0) << "size keeps the position";
    Run("file_bin_write_byte", {R(in), R(1)});  // read-only: ignored, silently
    EXPECT_EQ(TakeError(), "");
    // Positions count from 0, so the reads from 1 give the second and third bytes, and the next
    // one runs past the end.
    Run("file_bin_seek", {R(in), R(1)});
    EXPECT_EQ(Num("file_bin_read_byte", {R(in)}), 0x2C);
    EXPECT_EQ(Num("file_bin_read_byte", {R(in)}), 0xFF);
    EXPECT_EQ(Num("file_bin_read_byte", {R(in)}), 0);
    EXPECT_THAT(TakeError(), HasSubstr("Error reading byte.")) << "past the end";
    Run("file_bin_close", {R(in)});
    EXPECT_EQ(Saved("data/b.bin"), std::string("\x07\x2C\xFF")) << "a read-only file is not written back";

    // Read and write: the contents are loaded and the change written back.
    const double both = Num("file_bin_open", {S("data/b.bin"), R(2)});
    // The file has three bytes. Writing at position 5 fills positions 3 and 4 with zeros and makes
    // it six bytes long.
    Run("file_bin_seek", {R(both), R(5)});
    Run("file_bin_write_byte", {R(both), R(9)});
    Run("file_bin_close", {R(both)});
    // The length is given because the text holds zero bytes and would otherwise end at the first
    // one.
    EXPECT_EQ(Saved("data/b.bin"), std::string("\x07\x2C\xFF\0\0\x09", 6));
}

TEST_F(FileFunctions, BinaryFileErrorsAndLimits)
{
    EXPECT_EQ(Num("file_bin_open", {S("missing.bin"), R(0)}), -1);
    EXPECT_NE(log.text.find("Error opening binary file missing.bin\n"), std::string::npos);
    // Mode 1 makes this a write, so the refusal concerns the place and not a missing file.
    EXPECT_EQ(Num("file_bin_open", {S("/etc/passwd"), R(1)}), -1) << "outside the save area";

    struct Case {
        const char* function;
        const char* message;
    } cases[] = {
        {"file_bin_close", "Trying to close unopened file."},
        {"file_bin_rewrite", "Trying to rewrite unopened file."},
        {"file_bin_position", "File is not opened."},
        {"file_bin_size", "File is not opened."},
        {"file_bin_read_byte", "File is not opened."},
    };
    for (const Case& c : cases) {
        // 0 lies below the first slot, 3 is a valid slot that is not open, and 32 lies just above
        // the last slot, 31.
        for (double id : {0.0, 3.0, 32.0}) {
            Run(c.function, {R(id)});
            EXPECT_THAT(TakeError(), HasSubstr(c.message)) << c.function << " " << id;
        }
    }

    // Takes all 31 slots in order. ASSERT stops the test at the first mismatch, since what follows
    // relies on a full table and on f4 being slot 4.
    for (int i = 1; i <= 31; ++i) ASSERT_EQ(Num("file_bin_open", {S(("f" + std::to_string(i)).c_str()), R(1)}), i);
    EXPECT_EQ(Num("file_bin_open", {S("one-more"), R(1)}), -1);
    EXPECT_THAT(TakeError(), HasSubstr("Cannot open another file (maximum exceeded)."));

    // Game end writes back what is still open.
    Run("file_bin_write_byte", {R(4), R('z')});
    File_CloseAll();
    EXPECT_EQ(Saved("f4"), "z");
    // Getting 1 again shows that File_CloseAll also freed the slots.
    EXPECT_EQ(Num("file_bin_open", {S("again"), R(1)}), 1);
}

TEST_F(FileFunctions, RewriteLeavesAnEmptyWritableFile)
{
    // The file is only in the bundle and is opened read-only. The rewrite makes it writable, and
    // the close puts the empty result into the save area.
    root.Write("game/seed.bin", "abc");
    const double file = Num("file_bin_open", {S("seed.bin"), R(0)});
    Run("file_bin_rewrite", {R(file)});
    EXPECT_EQ(Num("file_bin_size", {R(file)}), 0);
    Run("file_bin_close", {R(file)});
    // An empty text means the file exists with no bytes; a file never written would read
    // "<missing>".
    EXPECT_EQ(Saved("seed.bin"), "");
    EXPECT_EQ(root.Read("game/seed.bin"), "abc");
}

TEST_F(FileFunctions, TextFilesWriteCrLfAndReadBackLineByLine)
{
    const double out = Num("file_text_open_write", {S("notes.txt")});
    ASSERT_EQ(out, 1);
    Run("file_text_write_string", {R(out), S("12 ab")});
    Run("file_text_writeln", {R(out)});
    // A real is followed by one space, which is where the space in "0.5 x" comes from. The line
    // feed inside the next string is saved as a carriage return and a line feed, just as
    // file_text_writeln writes them.
    Run("file_text_write_real", {R(out), R(0.5)});
    Run("file_text_write_string", {R(out), S("x\ny")});
    Run("file_text_writeln", {R(out)});
    Run("file_text_close", {R(out)});
    EXPECT_EQ(Saved("notes.txt"), "12 ab\r\n0.5 x\r\ny\r\n");

    const double in = Num("file_text_open_read", {S("notes.txt")});
    // file_text_read_string stops before the line break and leaves it, so the end of line is
    // reported and file_text_readln then returns just the break.
    EXPECT_EQ(Str("file_text_read_string", {R(in)}), "12 ab");
    EXPECT_EQ(Num("file_text_eoln", {R(in)}), 1);
    EXPECT_EQ(Str("file_text_readln", {R(in)}), "\r\n");
    // The number ends at the space, which stays unread and so begins the next string.
    EXPECT_EQ(Num("file_text_read_real", {R(in)}), 0.5);
    EXPECT_EQ(Str("file_text_read_string", {R(in)}), " x");
    EXPECT_EQ(Str("file_text_readln", {R(in)}), "\r\n");
    EXPECT_EQ(Str("file_text_readln", {R(in)}), "y\r\n");
    EXPECT_EQ(Num("file_text_eof", {R(in)}), 1);
    // Past the end: empty texts and 0, no error.
    EXPECT_EQ(Str("file_text_readln", {R(in)}), "");
    EXPECT_EQ(Str("file_text_read_string", {R(in)}), "");
    EXPECT_EQ(Num("file_text_read_real", {R(in)}), 0);
    EXPECT_EQ(Num("file_text_eof", {R(in)}), 1);
    EXPECT_EQ(TakeError(), "");

    Run("file_text_writeln", {R(in)});
    EXPECT_THAT(TakeError(), HasSubstr("File not opened for writing."));
    Run("file_text_close", {R(in)});
    Run("file_text_close", {R(in)});  // already closed: nothing
    EXPECT_EQ(TakeError(), "");
    Run("file_text_readln", {R(in)});
    EXPECT_THAT(TakeError(), HasSubstr("File is not opened for reading."));
    // Closing slot 1 a second time is silent, but 40 was never opened and is reported.
    Run("file_text_close", {R(40)});
    EXPECT_THAT(TakeError(), HasSubstr("Trying to close text file that has not been opened."));
}

TEST_F(FileFunctions, TextOpensFindTheSaveAreaOrTheBundleAndRefuseOtherPlaces)
{
    root.Write("game/intro.txt", "bundle line\n");
    // Appending to a file found only in the bundle starts from its contents and saves the result
    // in the save area, leaving the bundle's file as it was.
    const double append = Num("file_text_open_append", {S("intro.txt")});
    Run("file_text_write_string", {R(append), S("added")});
    Run("file_text_close", {R(append)});
    EXPECT_EQ(Saved("intro.txt"), "bundle line\nadded");
    EXPECT_EQ(root.Read("game/intro.txt"), "bundle line\n");

    const double read = Num("file_text_open_read", {S("intro.txt")});
    EXPECT_EQ(Str("file_text_readln", {R(read)}), "bundle line\n") << "the save area's copy comes first";
    Run("file_text_close", {R(read)});

    EXPECT_EQ(Num("file_text_open_read", {S("nowhere.txt")}), -1);
    EXPECT_NE(log.text.find("ERROR!!! :: Failed to open file: nowhere.txt\n"), std::string::npos);
    log.text.clear();
    EXPECT_EQ(Num("file_text_open_write", {S("../outside.txt")}), -1);
    EXPECT_NE(log.text.find("Error! not allowing save with filename"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root / "outside.txt"));
    // A read saves nothing: its refusal is a lookup's alone.
    log.text.clear();
    // The same name as in the refused write, so only the wording of the log line differs.
    EXPECT_EQ(Num("file_text_open_read", {S("../outside.txt")}), -1);
    EXPECT_EQ(log.text.find("Error! not allowing save"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Error! not allowing lookup of filename '../outside.txt'\n"), std::string::npos);
}

// A folder at the name is known when the file is opened: the open fails at
// once, as a buffer's save does, rather than the close, which tells no one.
TEST_F(FileFunctions, OpeningAFolderForWritingFailsAtOnce)
{
    std::filesystem::create_directories(root / "save/d");
    log.text.clear();
    EXPECT_EQ(Num("file_text_open_write", {S("d")}), -1);
    // The line names the full path inside the save area, while the failed read of nowhere.txt logs
    // the name as given.
    EXPECT_NE(log.text.find("ERROR!!! :: Failed to open file: " + (root / "save/d") + "\n"), std::string::npos)
        << log.text;
    EXPECT_EQ(Num("file_text_open_append", {S("d")}), -1);
    // Modes 1 and 2 both write, so both must refuse the folder.
    for (const int mode : {1, 2}) EXPECT_EQ(Num("file_bin_open", {S("d"), R(mode)}), -1) << mode;
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/d"));
    EXPECT_EQ(log.text.find("could not save"), std::string::npos) << log.text;
}

TEST_F(FileFunctions, TextFromAStringReadsUpToItsFirstBreakAndWritesNothing)
{
    const double file = Num("file_text_open_from_string", {S("first\r\nsecond")});
    EXPECT_EQ(Str("file_text_read_string", {R(file)}), "first");
    Run("file_text_readln", {R(file)});
    EXPECT_EQ(Str("file_text_read_string", {R(file)}), "second");
    Run("file_text_close", {R(file)});
    EXPECT_EQ(Saved("FileFromString"), "<missing>");

    // A real is refused, not turned into the text "5".
    EXPECT_EQ(Num("file_text_open_from_string", {R(5)}), -1);
    EXPECT_NE(log.text.find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

TEST_F(FileFunctions, TheLegacyFileUsesTheNameAsGiven)
{
    // The legacy built-ins take no slot number: one open file serves them all.
    Run("file_open_write", {S("legacy.txt")});
    Run("file_write_string", {S("abc")});
    // The real is written with four spaces before it and four decimals, and the line ends in a
    // plain line feed, unlike in the numbered text files.
    Run("file_write_real", {R(2.5)});
    Run("file_writeln", {});
    Run("file_write_string", {S("next")});
    Run("file_close", {});
    EXPECT_EQ(root.Read("cwd/legacy.txt"), "abc    2.5000\nnext");

    Run("file_open_read", {S("legacy.txt")});
    EXPECT_EQ(Str("file_read_string", {}), "abc    2.5000");
    // After a read string the legacy file_readln gives the following line, where file_text_readln
    // gave the rest of the current one.
    EXPECT_EQ(Str("file_readln", {}), "next");
    EXPECT_EQ(Num("file_eof", {}), 1);
    Run("file_write_string", {S("x")});
    EXPECT_THAT(TakeError(), HasSubstr("File not opened for writing."));
    Run("file_close", {});

    Run("file_open_read", {S("missing.txt")});
    Run("file_readln", {});
    EXPECT_THAT(TakeError(), HasSubstr("File not opened for reading.")) << "a missing file leaves it closed";
    // The folders are missing, and the legacy file does not make them as the save-area built-ins
    // do.
    Run("file_open_write", {S("no/such/folder/x.txt")});
    EXPECT_THAT(TakeError(), HasSubstr("Error opening file for writing."));
    Run("file_writeln", {});
    EXPECT_THAT(TakeError(), HasSubstr("File not opened for writing."));
}

// The runner's own folder (its save journal's) is no game's: not by the
// legacy file, which takes other names as given, spelled so or through a
// link, nor by a list that admits it.
TEST_F(FileFunctions, TheRunnersOwnFolderIsNoGamesEvenToTheLegacyFile)
{
    EnvGuard env;
    // Moves the state folder into the test's world, so the runner's own folder is the one created
    // below.
    env.Set("XDG_STATE_HOME", (root / "state").c_str());
    const std::string journal = root / "state/quillstep/Game";
    std::filesystem::create_directories(journal);
    root.Write("state/quillstep/Game/1-0.pass", "log");
    // Through this link the second name reaches the same folder without spelling its path, so a
    // check of the text alone would let it pass.
    std::filesystem::create_directory_symlink(root / "state", root / "cwd/ln");
    // One name is an existing file and the other a new one: the first must not be emptied, nor the
    // second created.
    for (const std::string& name : {journal + "/1-0.pass", std::string("ln/quillstep/Game/new.pass")}) {
        log.text.clear();
        Run("file_open_write", {S(name.c_str())});
        EXPECT_THAT(TakeError(), HasSubstr("Error opening file for writing.")) << name;
        EXPECT_NE(log.text.find("Error! not allowing save with filename '" + name + "'"), std::string::npos) << log.text;
    }
    log.text.clear();
    Run("file_open_read", {S((journal + "/1-0.pass").c_str())});
    Run("file_readln", {});
    EXPECT_THAT(TakeError(), HasSubstr("File not opened for reading."));
    EXPECT_NE(log.text.find("Error! not allowing lookup of filename"), std::string::npos) << log.text;
    // Even with the whole state folder on the write list, the runner's folder inside it stays
    // closed. The list is global, so it is freed right after the check.
    FileWhitelist_Add(&FileWhitelist_Write, (root / "state").c_str(), 1);
    EXPECT_EQ(Num("file_text_open_write", {S((journal + "/1-0.pass").c_str())}), -1);
    FileWhitelist_Free(&FileWhitelist_Write);
    EXPECT_EQ(root.Read("state/quillstep/Game/1-0.pass"), "log");
    EXPECT_FALSE(std::filesystem::exists(journal + "/new.pass"));
}

}  // namespace QS_FILE_ID
