/*
 * Builds small game files in memory with FormWriter, loads them through LoadGameHeader or
 * testgames::LoadBoth, and checks what lands in FormatVersion, GameGeneral, GameTables, the log
 * and GameData_LastError. All of these are global, so the fixture unloads after each test, and the
 * tests that loop over cases unload after each case too. Accepted and refused files are both
 * covered; a refusal is recognised by the text of its error message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Options/Options_Runner.h"
#include "support/GameFiles.h"
#include "Runner/Runner_GameHeader.h"
#include "Storefront/Storefront_Main.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using testgames::CapturedLog;

struct GameHeaderTest : ::testing::Test {
    // A header with a storefront app id starts the service, which writes its
    // app-id file: here, not beside the test binary that other shards share.
    TempFolder appIdFolder;
    std::string savedAppIdFolder;

    // The return value is kept and handed back in TearDown, so the folder setting lasts for one
    // test only.
    void SetUp() override { savedAppIdFolder = Steam_SetAppIdFolder(appIdFolder.Path().c_str()); }
    void TearDown() override
    {
        testgames::Unload();
        // appIdFolder is a member and is destroyed only after TearDown, so by then the setting no
        // longer points at it.
        Steam_SetAppIdFolder(savedAppIdFolder.c_str());
    }
};

// Only Gen8 is written before Finish(), so the callers vary header fields alone, with no CODE or
// VARI chunk in play.
std::vector<uint8_t> HeaderOnly(const gamedata::GeneralHeader& h)
{
    gamedata::FormWriter w;
    w.Gen8(h);
    return w.Finish();
}

TEST_F(GameHeaderTest, HeaderPassReadsGeneralHeaderAndTablesWithItsLogLines)
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.formatVersion = 15;
    h.configName = "Release";
    h.gameName = "Rocks";
    h.displayName = "Rocks!";
    h.gameId = 77;
    h.windowWidth = 1024;
    h.windowHeight = 768;
    h.infoFlags = 0x8001;
    h.featureMask = 0x4;
    h.steamAppId = 480;
    w.Gen8(h);
    w.Add("CODE").U32(2).U32(0).U32(0);
    // The three words come back as the "got 1 global", "got 2 instance" and "got 3 local" log
    // lines, and their number as variWords.
    w.Add("VARI").U32(1).U32(2).U32(3);
    // AddString returns the text's index in the string table, which the lookups at the end of the
    // test use.
    const uint32_t first = w.AddString("first");
    const uint32_t second = w.AddString("second");
    w.Strg();
    const std::vector<uint8_t> bytes = w.Finish();

    CapturedLog log;
    // Only the header pass runs, not LoadBoth, because the whole log is compared below and the
    // chunk pass could add lines of its own.
    ASSERT_TRUE(LoadGameHeader(bytes.data(), static_cast<uint32_t>(bytes.size()))) << GameData_LastError();
    // Loading the high scores logs the save prefix, which depends on the user's folders.
    std::string text = log.Text();
    // Cuts the line with its line break. If there were no break, npos + 1 would wrap to 0 and the
    // count to a huge number, so erase would simply run to the end of the text.
    if (const size_t prefix = text.find("SavePrePend = "); prefix != std::string::npos)
        text.erase(prefix, text.find('\n', prefix) + 1 - prefix);
    // The app id starts the storefront service, whose library is missing here.
    const size_t service = text.find("steamfile:");
    // The cut stops in front of "Shaders..", which therefore still follows "Networking.." in the
    // expected text.
    const size_t serviceEnd = text.find("Shaders..");
    ASSERT_NE(service, std::string::npos) << text;
    ASSERT_NE(serviceEnd, std::string::npos) << text;
    EXPECT_NE(text.find("SteamInit failed: Error loading libsteam_api.so\n", service), std::string::npos) << text;
    EXPECT_EQ(appIdFolder.Read("steam_appid.txt"), "480");
    text.erase(service, serviceEnd - service);
    EXPECT_EQ(text, "Get Header Information\nInitQSCFunctions\n"
                          "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound..Physics..Gamepad..Buffers..Networking..Shaders..InitPushFunctions...Kivo..Fini\n"
                          "Code_Load()\nVARI_Load()\n"
                          "got 1 global variables\ngot 2 instance variables\ngot 3 local variables\nID_STRG\n");
    EXPECT_EQ(FormatVersion, 15);
    EXPECT_TRUE(NewCodeFormat);
    EXPECT_TRUE(LayerMode);
    EXPECT_TRUE(ObjectMode);
    EXPECT_STREQ(GameGeneral.configName, "Release");
    EXPECT_STREQ(GameGeneral.gameName, "Rocks");
    EXPECT_STREQ(GameGeneral.displayName, "Rocks!");
    EXPECT_EQ(GameGeneral.gameId, 77u);
    EXPECT_EQ(GameGeneral.windowWidth, 1024u);
    // Only windowHeight was set to 768; appSurfaceHeight follows it.
    EXPECT_EQ(GameGeneral.appSurfaceHeight, 768u);
    EXPECT_EQ(GameGeneral.infoFlags, 0x8001u);
    EXPECT_EQ(GameGeneral.featureMask, 0x4u);
    EXPECT_EQ(GameGeneral.steamAppId, 480u);
    EXPECT_EQ(GameGeneral.compatibilityLevel, 800);
    EXPECT_TRUE(GameTables.codePresent);
    EXPECT_EQ(GameTables.codeCount, 2u);
    EXPECT_EQ(GameTables.variWords, 3u);
    EXPECT_EQ(GameTables.stringCount, second + 1);  // the header's own texts come first
    EXPECT_STREQ(GameData_StringTableText(first), "first");
    EXPECT_STREQ(GameData_StringTableText(second), "second");
    // second + 1 equals stringCount, the first index past the table, and must give null instead of
    // a read beyond the end.
    EXPECT_EQ(GameData_StringTableText(second + 1), nullptr);
}

// Which fields a header of each format version carries.
TEST_F(GameHeaderTest, FormatVersionDecidesWhichFieldsAreRead)
{
    // Each bool says whether the loaded value is expected to come from the header (true) or to be
    // the default for a header without that field (false).
    struct Case {
        int version;
        uint32_t major;
        bool window, display, featureMask, steam, speed;
    };
    // The versions sit where a field first appears: the window by 9, the display name at 10, the
    // feature mask at 12, the app id at 13. Version 14 is listed twice because the speed depends
    // on major as well: 50 with major 2, 0 with major 1.
    const Case cases[] = {
        {7, 2, false, false, false, false, false},  {9, 2, true, false, false, false, false},
        {10, 2, true, true, false, false, false},   {12, 2, true, true, true, false, false},
        {13, 2, true, true, true, true, false},     {14, 2, true, true, true, true, true},
        {14, 1, true, true, true, true, false},     {16, 3, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        gamedata::GeneralHeader h;
        h.formatVersion = static_cast<uint8_t>(c.version);
        h.major = c.major;
        h.windowWidth = 321;
        h.displayName = "Shown";
        h.featureMask = 0x4;
        h.steamAppId = 9;
        h.gameSpeed = 50.0f;
        h.roomOrder = c.version <= 7 ? std::vector<uint32_t>{} : std::vector<uint32_t>{3, 1, 2};
        const std::vector<uint8_t> bytes = HeaderOnly(h);
        ASSERT_TRUE(testgames::LoadBoth(bytes)) << GameData_LastError();
        EXPECT_EQ(GameGeneral.windowWidth, c.window ? 321u : 800u);
        // windowHeight is not set above, so 360 is the writer's own default. It differs from the
        // loader's 480, which lets the check tell a height that was read from one that was not.
        EXPECT_EQ(GameGeneral.windowHeight, c.window ? 360u : 480u);
        EXPECT_EQ(GameGeneral.infoFlags, c.window ? 0u : 2u);
        EXPECT_EQ(GameGeneral.displayName != nullptr, c.display);
        // A header without the mask gives all 64 bits set, not 0.
        EXPECT_EQ(GameGeneral.featureMask, c.featureMask ? 0x4u : ~0ull);
        EXPECT_EQ(GameGeneral.steamAppId, c.steam ? 9u : 0u);
        EXPECT_EQ(GameGeneral.gameSpeed, c.speed ? 50.0 : 0.0);
        // Without this, a field the next header lacks could still hold this case's value, such as
        // the speed 50 of {14, 2} when {14, 1} expects 0.
        testgames::Unload();
    }
}

TEST_F(GameHeaderTest, InAWindowClearsFullScreenAndFlagBit12ForbidsExternalCalls)
{
    gamedata::GeneralHeader h;
    // 0x1001 is bit 12 plus bit 0. With InAWindow set the load drops bit 0, which leaves 0x1000,
    // and bit 12 turns NoExternalCalls on.
    h.infoFlags = 0x1001;
    const std::vector<uint8_t> bytes = HeaderOnly(h);
    // Has to be set before the load, since the flags are adjusted while the header is read.
    InAWindow = true;
    ASSERT_TRUE(testgames::LoadBoth(bytes));
    EXPECT_EQ(GameGeneral.infoFlags, 0x1000u);
    EXPECT_TRUE(NoExternalCalls);
}

TEST_F(GameHeaderTest, ChunksOfLengthZeroAreLoggedAndSkipped)
{
    gamedata::FormWriter w;
    // Nothing is appended to this chunk, so its length is 0. It stands in front of the real GEN8,
    // which must still be found and read.
    w.Add("GEN8");
    w.Gen8(gamedata::GeneralHeader{});
    const std::vector<uint8_t> bytes = w.Finish();
    CapturedLog log;
    ASSERT_TRUE(testgames::LoadBoth(bytes)) << GameData_LastError();
    EXPECT_NE(log.Text().find("Process Chunk: GEN8   0\n"), std::string::npos);
    EXPECT_EQ(FormatVersion, 15);
}

TEST_F(GameHeaderTest, WrongLengthWordOrTagRefusesTheWholeFile)
{
    std::vector<uint8_t> bytes = HeaderOnly(gamedata::GeneralHeader{});
    // The length word was written by Finish(), so one more byte makes it one too small.
    bytes.push_back(0);
    EXPECT_FALSE(LoadGameHeader(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // The tag and the length word take 8 bytes. A file of 109 bytes, the extra one included, holds
    // 101 after them while its length word says 100: size - 8 against size - 9.
    const std::string expected = "Game data error in chunk FORM: the container says " +
                                 std::to_string(bytes.size() - 9) + " bytes follow its header but the file holds " +
                                 std::to_string(bytes.size() - 8);
    EXPECT_EQ(GameData_LastError(), expected);
    // The refusal comes before any header field is stored, so the version is still 0 and the width
    // its default.
    EXPECT_EQ(FormatVersion, 0);
    EXPECT_EQ(GameGeneral.windowWidth, 800u);
    // Makes the length right again, so that the tag is the only thing wrong in the next load.
    bytes.pop_back();
    std::memcpy(bytes.data(), "FROM", 4);
    EXPECT_FALSE(LoadGameHeader(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_NE(std::string(GameData_LastError()).find("does not begin with \"FORM\""), std::string::npos);
    // The tag with its bytes reversed is read like "FORM".
    std::memcpy(bytes.data(), "MROF", 4);
    EXPECT_TRUE(LoadGameHeader(bytes.data(), static_cast<uint32_t>(bytes.size()))) << GameData_LastError();
}
}  // namespace

namespace {
TEST_F(GameHeaderTest, WindowSizesOutsideTheUsableRangeAreRefusedAndNoneMeansTheDefault)
{
    // Rows two and three pin the upper limit: 16384 loads, 16385 does not. A width of 1 is still
    // accepted, and 0 x 0 is no error but a request for 800 x 480.
    const struct {
        uint32_t width, height;
        bool loads;
        uint32_t readWidth, readHeight;
    } cases[] = {
        {0, 0, true, 800, 480},       // none given: the default size
        {1, 16384, true, 1, 16384},
        {16385, 100, false, 0, 0},
        {100, 0x80000000u, false, 0, 0},  // negative as the window takes it
        {0xFFFFFFFFu, 100, false, 0, 0},
    };
    for (const auto& c : cases) {
        gamedata::GeneralHeader h;
        h.windowWidth = c.width;
        h.windowHeight = c.height;
        const std::vector<uint8_t> bytes = HeaderOnly(h);
        CapturedLog log;
        // EXPECT, not ASSERT, so a failing case still reaches the Unload below and the other sizes
        // are tried.
        EXPECT_EQ(testgames::LoadBoth(bytes), c.loads) << c.width << " x " << c.height;
        if (c.loads) {
            EXPECT_EQ(GameGeneral.windowWidth, c.readWidth);
            EXPECT_EQ(GameGeneral.windowHeight, c.readHeight);
            EXPECT_EQ(GameGeneral.appSurfaceWidth, c.readWidth);
        } else {
            EXPECT_NE(std::string(GameData_LastError()).find("window size"), std::string::npos) << GameData_LastError();
        }
        testgames::Unload();
    }
}
}  // namespace

}  // namespace QS_FILE_ID
