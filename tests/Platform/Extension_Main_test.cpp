// Extension packages from the "EXTN" chunk: reading, preparing, calling by
// id, and the faults of malformed chunks.
#include "Platform/Extension_Main.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "Code/Code_Value.h"
#include "GameData/GameData.h"
#include "Platform/Extension_DLL.h"
#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/TestPaths.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;
using testgames::ExtensionFunction;

namespace {
// Builds one library file entry that points at the test extension. The list holds optionals, so a
// std::nullopt in it keeps an empty slot between functions, which the first test uses to show that
// a missing function record is tolerated.
gamedata::ExtensionFileEntry LibraryFile(std::vector<std::optional<gamedata::ExtensionFunctionEntry>> functions)
{
    gamedata::ExtensionFileEntry file;
    file.fileName = QS_TEST_EXTENSION;
    file.functions = std::move(functions);
    return file;
}

gamedata::ExtensionPackageEntry Package(const char* folder, std::vector<std::optional<gamedata::ExtensionFileEntry>> files)
{
    gamedata::ExtensionPackageEntry package;
    package.folderName = folder;
    package.files = std::move(files);
    return package;
}

struct ExtensionPackages : ::testing::Test {
    // The prepared extensions are let go before the game they were read from is unloaded. This
    // also runs after a failed Load, so both calls have to cope with a game that was refused.
    void TearDown() override
    {
        Extension_Free();
        testgames::Unload();
    }
    // Loads a game of these packages and prepares them.
    bool Load(const std::vector<std::optional<gamedata::ExtensionPackageEntry>>& packages)
    {
        gamedata::FormWriter w;
        w.Gen8(gamedata::GeneralHeader{});
        w.Extn(packages);
        m_image = w.Finish();
        // A refused image returns before Extension_Prepare, so GameData_LastError still holds the
        // loader's reason for the ASSERT in the test to print.
        if (!testgames::LoadBoth(m_image)) return false;
        return Extension_Prepare();
    }
    // The result starts at -1234, so a call that writes nothing can be told from one that answers
    // 0. A result that is not a number comes back as -9999. The arguments are taken by value and
    // released here, and the number is copied out before the result itself is released.
    static double Call(int id, std::vector<ScriptValue> args, bool* known = nullptr)
    {
        ScriptValue result = ScriptValue_Real(-1234);
        const bool ok = Extension_CallFunction(id, static_cast<int>(args.size()), args.data(), &result);
        if (known) *known = ok;
        for (ScriptValue& a : args) ScriptValue_SetUndefined(&a);
        const double out = result.Kind() == VALUE_REAL ? result.real : -9999;
        ScriptValue_SetUndefined(&result);
        return out;
    }
    // Held by the fixture, not by Load, so the bytes stay alive through the test body and until
    // TearDown has unloaded the game.
    std::vector<uint8_t> m_image;
};

TEST_F(ExtensionPackages, FunctionsAreFoundByNameAndCalledByIdThroughTheirLibrary)
{
    // This entry gets no library name, and its function has an empty external name. It can still
    // be found by name and called by id 2, but the call has nothing to run.
    gamedata::ExtensionFileEntry placeholders;
    placeholders.kind = 4;
    placeholders.functions = {ExtensionFunction("stub_fn", 2, "")};
    ASSERT_TRUE(Load({Package("pkg", {LibraryFile({ExtensionFunction("my_add", 1, "ext_add", {2, 2}), std::nullopt,
                                                    ExtensionFunction("my_zero", 4, "ext_zero")}),
                                       placeholders}),
                      std::nullopt,
                      // Dropped: its names are unknown and its ids raise no bound.
                      Package("KivoWorks", {LibraryFile({ExtensionFunction("kivo_fn", 9, "ext_zero")})}),
                      Package("later", {LibraryFile({ExtensionFunction("my_add", 7, "ext_zero")})})}))
        << GameData_LastError();

    EXPECT_EQ(Extension_FindFunction("my_add"), 1) << "the first package naming it";
    EXPECT_EQ(Extension_FindFunction("stub_fn"), 2);
    EXPECT_EQ(Extension_FindFunction("kivo_fn"), -1);
    EXPECT_EQ(Extension_FindFunction("none"), -1);

    bool known = false;
    EXPECT_EQ(Call(1, {ScriptValue_Real(2), ScriptValue_Real(5)}, &known), 7);
    EXPECT_TRUE(known);
    EXPECT_EQ(Call(4, {}), 42);
    EXPECT_EQ(Call(7, {}), 42);
    EXPECT_EQ(Call(1, {ScriptValue_Real(2)}), 0) << "a count its library function does not take";
    EXPECT_EQ(Call(2, {}, &known), -1234) << "a placeholder leaves the result as it was";
    EXPECT_TRUE(known);
    EXPECT_EQ(Call(3, {}, &known), -1234) << "an id no function has, below the highest";
    EXPECT_TRUE(known);
    // The highest id kept is 7, from the last package, so 8 is the first one past the end. Id 9
    // belongs to the dropped package and would be known if that package still counted.
    for (int id : {-1, 8, 9}) {
        Call(id, {}, &known);
        EXPECT_FALSE(known) << id;
    }

    // Letting go of the library by its path leaves every function from it without one.
    DLL_Free(QS_TEST_EXTENSION);
    // Both packages name the same library path, so one DLL_Free affects id 1 and id 7 alike. The
    // ids stay known and the answer becomes 0, not the -1234 that a placeholder leaves.
    EXPECT_EQ(Call(1, {ScriptValue_Real(2), ScriptValue_Real(5)}), 0);
    EXPECT_EQ(Call(7, {}), 0);
}

TEST_F(ExtensionPackages, MalformedChunksAreRefusedWithTheirReason)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;  // the payload; offsets relative to it (added to its file offset)
        std::vector<size_t> offsets;  // which words are offsets
        const char* message;
    };
    // Offsets count bytes from the payload's start, so 8 means word 2. In the first case five
    // offsets and the count need 4 + 5 * 4 = 24 bytes, but two words give 8. 0xFFFFFFFB is -5 as a
    // signed 32-bit id. In the last case four entries name the one package at byte 20, which names
    // the file at byte 44 twice, so a few words stand for four packages and eight files.
    const Case cases[] = {
        {"a package count past the payload", {5, 0}, {}, "count 5 needs 24 bytes but the payload holds 8"},
        {"a package past the chunk", {1, 400}, {1}, "package 0 at offset"},
        {"a file count past the chunk", {1, 8, 0, 0, 0, 1000}, {1}, "package 0 at offset"},
        {"a negative id", {1, 8, 0, 0, 0, 1, 28, 0, 0, 0, 1, 1, 52, 0, 0xFFFFFFFBu, 12, 2, 0, 0},
         {1, 6, 12}, "function 0 () has id -5, outside 0 to 2146983647"},
        {"records named over and over", {4, 20, 20, 20, 20, 0, 0, 0, 2, 44, 44, 0, 0, 0, 1, 0},
         {1, 2, 3, 4, 9, 10}, "the chunk names more records than it holds"},
    };
    for (const Case& c : cases) {
        gamedata::FormWriter w;
        w.Gen8(gamedata::GeneralHeader{});
        gamedata::Chunk& chunk = w.Add("EXTN");
        for (size_t i = 0; i < c.words.size(); ++i) chunk.U32(c.words[i]);
        // Word i starts at byte 4 * i, so word 12 is patched at byte 48. The words are written
        // first because a patch needs its place to exist already.
        for (size_t i : c.offsets) chunk.PatchOffset(static_cast<uint32_t>(4 * i), c.words[i]);
        const std::vector<uint8_t> image = w.Finish();
        EXPECT_FALSE(testgames::LoadBoth(image)) << c.what;
        EXPECT_THAT(GameData_LastError(), HasSubstr(c.message)) << c.what;
        // TearDown runs once per test, so each case has to unload for itself before the next image
        // is loaded.
        testgames::Unload();
    }
}
}  // namespace

}  // namespace QS_FILE_ID
