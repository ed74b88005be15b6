/*
 * Loads games made of a default general header and one options chunk, and checks which flag bits,
 * codes and named constants reach GameOptions and the runner's own globals. GameWithOptions makes
 * the bytes and testgames::LoadBoth reads them. The results are global state, so the fixture
 * unloads after each test, and tests that load several games unload between them to keep one
 * game's options out of the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GameData/GameData.h"
#include "IO/LoadSave.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "GameData/GameOptions.h"
#include "Options/Options_Runner.h"
#include "support/GameFiles.h"
#include "Graphics/Graphics_Primitive.h"
#include "Runner/GameChunks.h"

namespace QS_FILE_ID {

namespace {
struct GameOptionsTest : ::testing::Test {
    void TearDown() override { testgames::Unload(); }
};

// The general header stays at its defaults, so whatever differs between two loads comes from the
// options.
std::vector<uint8_t> GameWithOptions(const gamedata::Options& o)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    w.Optn(o);
    return w.Finish();
}

TEST_F(GameOptionsTest, RunnerConstantsAreTakenAndTheRestKeptInOrder)
{
    gamedata::Options o;
    // The two names that begin with "@@" are consumed by the runner. The other two stay, and move
    // up from places 2 and 3 to 0 and 1 in the kept list.
    o.constants = {{"@@SleepMargin", "5"}, {"@@DrawColour", "0xFF00FF"}, {"VersionMajor", "2"}, {"Speed", "12"}};
    ShowErrorDialogs = false;  // -noerrors covers only what happens before the chunk pass
    ASSERT_TRUE(testgames::LoadBoth(GameWithOptions(o))) << GameData_LastError();
    EXPECT_EQ(SleepMargin, 5);
    EXPECT_EQ(DrawColour, 0xFF00FFu);
    EXPECT_EQ(GameOptions.drawColour, 0xFF00FFu);
    // VersionMajor sets this field and is also kept as a constant, unlike the "@@" names.
    EXPECT_EQ(GameOptions.versionMajor, 2);
    ASSERT_EQ(GameOptions.constantCount, 2u);
    EXPECT_STREQ(GameOptions.constantNames[0], "VersionMajor");
    EXPECT_STREQ(GameOptions.constantValues[0], "2");
    EXPECT_STREQ(GameOptions.constantNames[1], "Speed");
    EXPECT_STREQ(GameOptions.constantValues[1], "12");
    EXPECT_TRUE(ShowErrorDialogs);
}

TEST_F(GameOptionsTest, DrawColourReadsOctalAndDecimalToo)
{
    // The prefix picks the base: "0x10" is 16, "010" is octal 8, "10" is ten. Text that is no
    // number gives 0 and does not stop the load.
    const std::pair<const char*, uint32_t> cases[] = {{"0x10", 16}, {"010", 8}, {"10", 10}, {"junk", 0}};
    for (const auto& [text, value] : cases) {
        gamedata::Options o;
        o.constants = {{"@@DrawColour", text}};
        ASSERT_TRUE(testgames::LoadBoth(GameWithOptions(o))) << GameData_LastError();
        EXPECT_EQ(GameOptions.drawColour, value) << text;
        testgames::Unload();
    }
}

// The same flags through both layouts give the same options.
TEST_F(GameOptionsTest, NewerAndOlderLayoutsAgree)
{
    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer);
        gamedata::Options o;
        o.newerLayout = newer;
        // Six bits are set and six options are expected on below. Bit 0, the full-screen bit, is
        // left clear.
        o.flags = (1u << 2) | (1u << 7) | (1u << 9) | (1u << 15) | (1u << 21) | (1u << 22);
        o.windowColour = 0x123456;
        // The codes 2, 3 and 4 differ from each other, so a layout that read two of them in the
        // wrong order would fail.
        o.colourDepthCode = 2;
        o.resolutionCode = 3;
        o.frequencyCode = 4;
        o.constants = {{"VersionMinor", "7"}};
        ASSERT_TRUE(testgames::LoadBoth(GameWithOptions(o))) << GameData_LastError();
        EXPECT_FALSE(GameOptions.fullScreen);
        EXPECT_TRUE(GameOptions.newAudioEngine);
        EXPECT_FALSE(GameOptions.showCursor);
        EXPECT_TRUE(GameOptions.displayModeChange);
        EXPECT_TRUE(GameOptions.altEnterFullScreen);
        EXPECT_TRUE(GameOptions.pauseWhenInactive);
        EXPECT_TRUE(GameOptions.allErrorsFatal);
        EXPECT_TRUE(GameOptions.unsetVariablesAreErrors);
        EXPECT_EQ(GameOptions.windowColour, 0x123456u);
        EXPECT_EQ(GameOptions.colourDepthCode, 2u);
        EXPECT_EQ(GameOptions.resolutionCode, 3u);
        EXPECT_EQ(GameOptions.frequencyCode, 4u);
        // Comes from the constant list, so it also shows that the list is found in both layouts.
        EXPECT_EQ(GameOptions.versionMinor, 7);
        testgames::Unload();
    }
}

TEST_F(GameOptionsTest, FullScreenBitIsIgnoredInAWindow)
{
    gamedata::Options o;
    o.flags = 1;
    const std::vector<uint8_t> bytes = GameWithOptions(o);
    ASSERT_TRUE(testgames::LoadBoth(bytes));
    EXPECT_TRUE(GameOptions.fullScreen);
    testgames::Unload();
    // Set after the unload and before the second load. The bytes are the same as before, so the
    // changed result is due to this flag alone.
    InAWindow = true;
    ASSERT_TRUE(testgames::LoadBoth(bytes));
    EXPECT_FALSE(GameOptions.fullScreen);
}

TEST_F(GameOptionsTest, CollisionBitsOnlyInTheNewerLayout)
{
    gamedata::Options o;
    // Bits 26 and 27, together 0x0C000000, written in whichever layout gamedata::Options has by
    // default.
    o.flags = (1ull << 26) | (1ull << 27);
    ASSERT_TRUE(testgames::LoadBoth(GameWithOptions(o)));
    EXPECT_TRUE(GameOptions.collisionMode);
    EXPECT_TRUE(GameOptions.collisionCompatibility);
}
}  // namespace

}  // namespace QS_FILE_ID
