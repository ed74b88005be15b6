// The file-system built-ins through the built-in table, in a temporary file
// world: names through the save-area and bundle rules, searches, name
// splitting, archives, programs and the command line.
#include "Function/Function_FileSystem.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gmock/gmock.h>

#include "Code/ValueTestSupport.h"
#include "Function/FileWorldFunctions.h"
#include "IO/IO_Files.h"
#include "Options/Options_Runner.h"
#include "support/EnvGuard.h"
#include "support/OwnDeadline.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {
struct FileSystemFunctions : FileWorldFunctions {
    void SetUp() override
    {
        FileWorldFunctions::SetUp();
        InitFileSystemFunctions();
    }
    // The names a search lists, first to last, and what follows the last.
    std::vector<std::string> Find(const char* pattern, double attributes)
    {
        std::vector<std::string> names;
        // An empty name is the only end mark a search gives, so the loop stops at the first one.
        for (std::string name = Str("file_find_first", {S(pattern), R(attributes)}); !name.empty();
             name = Str("file_find_next"))
            names.push_back(name);
        EXPECT_EQ(Str("file_find_next"), "") << "the end keeps giving the empty text";
        Run("file_find_close", {});
        // A folder lists its entries in no fixed order. Sorting makes the result comparable, so
        // expected lists must stand in byte order: "a1.txt" before "a[1].txt", and a name starting
        // with the byte C3 after "plain".
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileSystemFunctions, NamesSplitAndChangeTheirExtension)
{
    // Both slashes separate folders, and the last one of either kind decides: "c:/x\\y.png" gives
    // "y.png". filename_path keeps that separator, filename_dir drops it with any repeated before
    // it, so "a//x.png" gives "a". A dot counts as the start of an extension only after the last
    // separator, which is why "dir.d/file" has none.
    struct Case {
        const char* function;
        const char* path;
        const char* expected;
    } cases[] = {
        {"filename_name", "c:/x\\y.png", "y.png"},
        {"filename_name", "a\\b/c.png", "c.png"},
        {"filename_name", "plain", "plain"},
        {"filename_path", "c:\\games\\x.png", "c:\\games\\"},
        {"filename_path", "data/x.png", "data/"},
        {"filename_dir", "c:\\games\\x.png", "c:\\games"},
        {"filename_dir", "a//x.png", "a"},
        {"filename_dir", "missing.png", ""},
        {"filename_path", "missing.png", ""},
        {"filename_ext", "a.b.txt", ".txt"},
        {"filename_ext", "dir.d/file", ""},
        {"filename_ext", "noext", ""},
        {"filename_drive", "c:\\games", "c:"},
        {"filename_drive", "/home/x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(c.function, {S(c.path)}), c.expected) << c.function << " " << c.path;

    // The text from the last dot of the name on is replaced by the extension exactly as given, so
    // "a.txt" with "dat" becomes "adat". Only a name without an extension has the dot supplied:
    // "readme" gives "readme.txt" for both "txt" and ".txt". The dot in the folder "v1.2" is left
    // alone.
    struct Change {
        const char* path;
        const char* extension;
        const char* expected;
    } changes[] = {
        {"a.b.txt", ".dat", "a.b.dat"}, {"readme", "txt", "readme.txt"}, {"a.txt", "dat", "adat"},
        {"readme", ".txt", "readme.txt"}, {"readme", "", "readme"},      {"v1.2/save", ".sav", "v1.2/save.sav"},
    };
    for (const Change& c : changes)
        EXPECT_EQ(Str("filename_change_ext", {S(c.path), S(c.extension)}), c.expected) << c.path << " " << c.extension;

    // A bare name of an existing file takes the folder of its full path.
    root.Write("game/bundled.png", "x");
    // The same call gave an empty text for "missing.png" above; what differs here is that the file
    // exists.
    EXPECT_EQ(Str("filename_dir", {S("bundled.png")}), (root / "game"));
    root.Write("save/saved.png", "x");
    EXPECT_EQ(Str("filename_path", {S("saved.png")}), (root / "save/"));
}

TEST_F(FileSystemFunctions, NullNamesAreFatalForTheFolderSplitters)
{
    // A string value without text.
    ScriptValue null = ScriptValue_Undefined();
    // Changing only the kind gives a value that claims to be a string but carries no text, which
    // differs from the empty string that S("") makes.
    null.kind = VALUE_STRING;
    EXPECT_FATAL_ERROR(Run("filename_dir", {null}), "null string passed to filename_dir");
    EXPECT_FATAL_ERROR(Run("filename_path", {null}), "null string passed to filename_path");
}

TEST_F(FileSystemFunctions, SearchesFilterByAttributes)
{
    // The save area and the bundle both get a "shots" folder with a.png in each, so the searches
    // below must merge the two roots and drop the twin.
    fs::create_directories(root / "save/shots/sub");
    root.Write("save/shots/a.png", "1");
    root.Write("save/shots/.hidden.png", "2");
    root.Write("save/shots/notes.txt", "3");
    fs::create_directories(root / "game/shots");
    root.Write("game/shots/a.png", "bundled twin");
    root.Write("game/shots/b.png", "4");

    using V = std::vector<std::string>;
    // With attributes 0 a search lists files, dot files included, but no folders.
    EXPECT_EQ(Find("shots/*.png", 0), (V{".hidden.png", "a.png", "b.png"})) << "a name in both roots is listed once";
    // 0x10 adds folders to the files, so "sub" appears.
    EXPECT_EQ(Find("shots/*", 0x10), (V{".hidden.png", "a.png", "b.png", "notes.txt", "sub"}));
    // 0x02 narrows the list to hidden files, which here means names starting with a dot.
    EXPECT_EQ(Find("shots/*.*", 0x02), (V{".hidden.png"}));
    EXPECT_EQ(Find("shots/?.png", 0), (V{"a.png", "b.png"}));
    EXPECT_EQ(Find("shots/*.none", 0x10), V{});
    EXPECT_EQ(Find("../../*", 0x10), V{}) << "nothing outside the two roots";
    EXPECT_EQ(Str("file_find_next"), "") << "no search open";

    EXPECT_EQ(Num("file_attributes", {S("shots/sub"), R(0)}), 0x10);
    // The values add up: 0x20 for a file plus 0x02 for its leading dot. The folder above answers
    // 0x10, and a name found in neither root answers 0.
    EXPECT_EQ(Num("file_attributes", {S("shots/.hidden.png"), R(0)}), 0x22);
    EXPECT_EQ(Num("file_attributes", {S("shots/b.png"), R(0)}), 0x20) << "from the bundle";
    EXPECT_EQ(Num("file_attributes", {S("shots/none"), R(0)}), 0);
}

TEST_F(FileSystemFunctions, OnlyStarAndQuestionMarkAreWildcards)
{
    // Each name is there for one rule: brackets, a repeated letter, two dots, a two-byte character
    // and no dot at all.
    fs::create_directories(root / "save/p");
    for (const char* name : {"a[1].txt", "a1.txt", "abcbd.txt", "ab.txt.bak", "\xC3\xA9.txt", "plain"})
        root.Write(std::string("save/p/") + name, "x");
    using V = std::vector<std::string>;
    // Brackets match themselves. Read as a character set, "a[1].txt" would find "a1.txt" instead,
    // and the next pattern would find it too.
    EXPECT_EQ(Find("p/a[1].txt", 0), V{"a[1].txt"});
    EXPECT_EQ(Find("p/[a]1.txt", 0), V{});
    EXPECT_EQ(Find("p/*.txt", 0), (V{"a1.txt", "a[1].txt", "abcbd.txt", "\xC3\xA9.txt"}));
    // The first b cannot simply be followed by d: the stars have to share out "bcb", for example
    // nothing before the first b and "cb" before the d.
    EXPECT_EQ(Find("p/a*b*d.txt", 0), V{"abcbd.txt"}) << "a * takes as much as the rest needs";
    EXPECT_EQ(Find("p/*b*.bak", 0), V{"ab.txt.bak"});
    EXPECT_EQ(Find("p/?.txt", 0), V{"\xC3\xA9.txt"}) << "? is one character of two bytes";
    // A matcher counting bytes would also list the two-byte name here and would miss it in the
    // search above.
    EXPECT_EQ(Find("p/??.txt", 0), V{"a1.txt"});
    // "plain" has no dot and is left out, while the search for a lone star below lists it.
    EXPECT_EQ(Find("p/*.*", 0), (V{"a1.txt", "a[1].txt", "ab.txt.bak", "abcbd.txt", "\xC3\xA9.txt"}))
        << "the dot of *.* stands for itself";
    EXPECT_EQ(Find("p/*", 0), (V{"a1.txt", "a[1].txt", "ab.txt.bak", "abcbd.txt", "plain", "\xC3\xA9.txt"}));
}

TEST_F(FileSystemFunctions, ChangesHappenInTheSaveAreaOnly)
{
    root.Write("game/bundled.txt", "from the bundle");
    EXPECT_EQ(Num("file_exists", {S("bundled.txt")}), 1);
    EXPECT_EQ(Num("file_exists", {S("nowhere.txt")}), 0);
    // A bundle-only file is neither deleted nor renamed, and nothing is returned.
    EXPECT_EQ(Call("file_delete", {S("bundled.txt")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("file_rename", {S("bundled.txt"), S("moved.txt")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(root.Read("game/bundled.txt"), "from the bundle");

    // file_copy answers 0 for success and -1 for failure, while file_rename and file_delete answer
    // 1 for success. The copy also makes the missing folder "copies" in the save area.
    EXPECT_EQ(Num("file_copy", {S("bundled.txt"), S("copies/one.txt")}), 0);
    EXPECT_EQ(Saved("copies/one.txt"), "from the bundle");
    EXPECT_EQ(Num("file_rename", {S("copies/one.txt"), S("copies/two.txt")}), 1);
    EXPECT_EQ(Saved("copies/two.txt"), "from the bundle");
    // This copy puts a file at the name the next rename aims for.
    EXPECT_EQ(Num("file_copy", {S("copies/two.txt"), S("copies/three.txt")}), 0);
    EXPECT_EQ(Num("file_rename", {S("copies/two.txt"), S("copies/three.txt")}), 0) << "never replaces a file";
    // The answer 1 also shows that the refused rename left its source in place.
    EXPECT_EQ(Num("file_delete", {S("copies/two.txt")}), 1);
    EXPECT_EQ(Saved("copies/two.txt"), "<missing>");

    EXPECT_EQ(Num("file_copy", {S("nowhere.txt"), S("x.txt")}), -1);
    EXPECT_THAT(log.text, HasSubstr("Unable to open source file nowhere.txt\n"));
    EXPECT_EQ(Num("file_copy", {S("bundled.txt"), S("/etc/qs-copy")}), -1);
    EXPECT_THAT(log.text, HasSubstr("Unable to open destination file /etc/qs-copy\n"));

    // All three levels are made by the one call.
    EXPECT_EQ(Num("directory_create", {S("deep/er/folder")}), 1);
    EXPECT_TRUE(fs::is_directory(root / "save/deep/er/folder"));
    EXPECT_EQ(Num("directory_exists", {S("deep/er")}), 1);
    root.Write("save/deep/er/folder/f.txt", "x");
    // A folder of the same name in the bundle separates what directory_exists sees, which is both
    // roots, from what directory_destroy removes, which is the save area's folder with all its
    // contents.
    fs::create_directories(root / "game/deep");
    EXPECT_EQ(Num("directory_exists", {S("deep")}), 1);
    Run("directory_destroy", {S("deep")});
    EXPECT_FALSE(fs::exists(root / "save/deep"));
    EXPECT_TRUE(fs::exists(root / "game/deep")) << "the bundle keeps its folder";
    // Still 1 after the destroy, because the bundle's folder answers for the name.
    EXPECT_EQ(Num("directory_exists", {S("deep")}), 1);
    Run("directory_destroy", {S("copies/three.txt")});
    EXPECT_EQ(Saved("copies/three.txt"), "from the bundle") << "a file is no folder";
}

// The built-ins that only look for a name log a refused one as a lookup of
// the name the game gave, never as a save.
TEST_F(FileSystemFunctions, ARefusedNameLookedForIsLoggedAsALookup)
{
    const struct {
        const char* function;
        std::vector<ScriptValue> args;
    } cases[] = {
        {"file_exists", {S("../x")}},
        {"directory_exists", {S("../x")}},
        {"file_attributes", {S("../x"), R(0)}},
        {"file_find_first", {S("../x"), R(0)}},
    };
    for (const auto& c : cases) {
        // Emptying the log before each call lets the whole text be compared, so an extra line,
        // such as a refusal worded as a save, fails the test.
        log.text.clear();
        Call(c.function, c.args);
        EXPECT_EQ(log.text, "Error! not allowing lookup of filename '../x'\n") << c.function;
    }
    Run("file_find_close", {});
}

// Writes an archive into the save area with libzip: a folder entry and the files given.
void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // The folder is an entry of its own, so an archive made with two files unpacks as three.
    ASSERT_GE(zip_dir_add(zip, "folder", ZIP_FL_ENC_UTF_8), 0);
    for (const auto& [name, bytes] : files) {
        // With the last argument 0 libzip neither copies nor frees the bytes. It reads them when
        // the archive is closed, so the strings in the list must live until then.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip writes the archive on close, so a failed write shows only here.
    ASSERT_EQ(zip_close(zip), 0);
}

TEST_F(FileSystemFunctions, ArchivesUnpackIntoTheSaveArea)
{
    const std::string one = "first", two = "second file";
    MakeArchive(root / "save/pack.zip", {{"folder/one.txt", one}, {"two.txt", two}});
    // Counts the entries written: the folder and two files.
    EXPECT_EQ(Num("zip_unzip", {S("pack.zip"), S("out")}), 3);
    EXPECT_EQ(Saved("out/folder/one.txt"), one);
    EXPECT_EQ(Saved("out/two.txt"), two);

    // An entry that climbs up lands inside the save area, or nowhere: not in
    // the temporary-files folder either, where the game may write too. An
    // unpacking that could not write every entry answers 0.
    TempFolder temp;
    {
        // InitTempDirectory takes up TMPDIR while the guard holds it. The guard then restores the
        // variable at the end of the block, but the folder taken up stays in use until the next
        // InitTempDirectory.
        EnvGuard env;
        env.Set("TMPDIR", temp.Path().c_str());
        InitTempDirectory();
    }
    const std::string up = "up", far = "far";
    // A step up for every folder of the destination's path, wherever the test's folder lies.
    std::string climb = "..";
    // One step for each slash, plus the one already there, is more than the path needs:
    // "/t/w/save/dest" has four slashes and gets five steps. The surplus does no harm, since the
    // parent of the root folder is the root itself.
    for (const char c : root / "save/dest") climb += c == '/' ? "/.." : "";
    // The first entry climbs from "dest" to the save area, which is still allowed. The other two,
    // a file and a folder, aim at the temporary folder, and they turn the answer to 0 although the
    // first entry is written.
    MakeArchive(root / "game/evil.zip", {{"../x", up}, {climb + temp.Path() + "/escape", far},
                                         {climb + temp.Path() + "/made/", ""}});
    EXPECT_EQ(Num("zip_unzip", {S("evil.zip"), S("dest")}), 0);
    // The same temporary folder is accepted as a destination when the game names it, so the
    // entries above were refused for climbing out and not because the folder is closed to the
    // game.
    EXPECT_EQ(Num("zip_unzip", {S("pack.zip"), S((temp.Path() + "/in").c_str())}), 3);
    EXPECT_EQ(temp.Read("in/two.txt"), two);
    InitTempDirectory();  // the real folder again, once the guard restored TMPDIR
    EXPECT_EQ(Saved("x"), up);
    EXPECT_FALSE(fs::exists(temp.Path() + "/escape"));
    EXPECT_FALSE(fs::exists(temp.Path() + "/made"));
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_THAT(log.text, HasSubstr("UNZIP: entry '" + climb + temp.Path() +
                                    "/escape' climbs out of the folder the game may write in: not written\n"));
    EXPECT_THAT(log.text, HasSubstr("UNZIP: Failed to write compressed file entry :o"));

    root.Write("save/broken.zip", "not an archive");
    EXPECT_EQ(Num("zip_unzip", {S("broken.zip"), S("out")}), 0);
    EXPECT_THAT(log.text, HasSubstr("Unable to open " + (root / "save/broken.zip") + " for decompression"));
}

TEST_F(FileSystemFunctions, CommandLineAndEnvironment)
{
    // The token list is global, so it is emptied before the test and again after it.
    CommandLineTokens_Clear();
    for (const char* token : {"game", "-flag", "two words"}) RunnerNextToken(0, token);
    const int count = int(Num("parameter_count"));
    // The expected count comes from the list itself, so the test does not depend on how many of
    // the three tokens the runner stores.
    ASSERT_EQ(count, CommandLineTokens.count);
    ASSERT_GE(count, 2);
    EXPECT_EQ(Str("parameter_string", {R(0)}), CommandLineTokens.items[0]);
    EXPECT_EQ(Str("parameter_string", {R(count - 1)}), CommandLineTokens.items[count - 1]);
    // Valid indices run from 0 to count - 1; one past the end and a negative index both give an
    // empty text.
    EXPECT_EQ(Str("parameter_string", {R(count)}), "");
    EXPECT_EQ(Str("parameter_string", {R(-1)}), "");
    CommandLineTokens_Clear();

    EnvGuard guard;
    guard.Set("QS_FILE_TEST_VARIABLE", "a value");
    EXPECT_EQ(Str("environment_get_variable", {S("QS_FILE_TEST_VARIABLE")}), "a value");
    EXPECT_EQ(Str("environment_get_variable", {S("QS_FILE_TEST_UNSET_VARIABLE")}), "");
}

// The program runs in the current folder without a shell: the arguments
// arrive as words, quotes grouping, and ; is only a character.
TEST_F(FileSystemFunctions, ProgramsRunWithoutAShell)
{
    // The quoted part arrives as one word and "a;b" as the next, which sh -c takes as $0. Had a
    // shell split the line, the semicolon would have ended the command. The last argument 1 waits
    // for the program to end, so the file can be read at once.
    EXPECT_EQ(Num("execute_program", {S("/bin/sh"), S("-c \"echo $0 > waited.txt\" a;b"), R(1)}), 0);
    EXPECT_EQ(root.Read("cwd/waited.txt"), "a;b\n");

    // With 0 the call returns without waiting, so 0 means started, and the file has to be polled
    // for.
    EXPECT_EQ(Num("execute_program", {S("/bin/sh"), S("-c \"echo later > later.txt\""), R(0)}), 0);
    OwnDeadline deadline(30);
    // The full contents are awaited, not just the file, because the shell creates later.txt before
    // echo has written to it. The deadline ends the loop if the text never comes, and the check
    // after it then fails. The same deadline also bounds the wait for shell.txt.
    while (root.Read("cwd/later.txt") != "later\n" && !deadline.Passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(root.Read("cwd/later.txt"), "later\n");

    EXPECT_EQ(Num("execute_program", {S("/no/such/program"), S(""), R(1)}), -1);
    EXPECT_THAT(log.text, HasSubstr("Cannot execute /no/such/program\n"));

    // The shell form hands its arguments to a shell.
    EXPECT_EQ(Num("execute_shell", {S("echo"), S("shell > shell.txt")}), 0);
    while (root.Read("cwd/shell.txt") != "shell\n" && !deadline.Passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(root.Read("cwd/shell.txt"), "shell\n");
}
}  // namespace

}  // namespace QS_FILE_ID
