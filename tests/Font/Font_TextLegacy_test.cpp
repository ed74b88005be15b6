// The '#' line breaks of games made before room layers.
#include <gtest/gtest.h>

#include <string>

#include "Font/Font_Text.h"
#include "GameData/GameHeader.h"

namespace QS_FILE_ID {

namespace {
// Runs ConvertLegacyNewlines with LayerMode off and on; the flag is global, so its value is saved
// on construction and put back after each test.
struct LegacyNewlines : ::testing::Test {
    bool savedLayerMode = LayerMode;
    void TearDown() override { LayerMode = savedLayerMode; }

    // The converted text and its code-point count.
    static std::pair<std::string, int32_t> Convert(std::string text)
    {
        // The conversion works in place and can shorten the text, so the result is read up to its
        // terminator, not by the string's old size.
        const int32_t count = ConvertLegacyNewlines(text.data());
        return {text.c_str(), count};
    }
};

TEST_F(LegacyNewlines, OlderGamesBreakAtHash)
{
    LayerMode = false;
    struct Case {
        const char* text;
        const char* converted;
        int32_t count;
    };
    // A backslash directly before a hash is dropped and keeps that hash: two backslashes and a
    // hash become one backslash and a hash, 2 code points.
    const Case cases[] = {
        {"a#b", "a\rb", 3},
        {"a\\#b", "a#b", 3},
        {"\\\\#", "\\#", 2},
        {"\\##", "#\r", 2},
        {"#", "\r", 1},
        {"\xC3\xA9#\xE2\x82\xAC", "\xC3\xA9\r\xE2\x82\xAC", 3},
        {"\xFF#\x80", "\xFF\r\x80", 3},  // malformed bytes stay as they were
        {"", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.text), std::make_pair(std::string(c.converted), c.count)) << c.text;
    EXPECT_EQ(ConvertLegacyNewlines(nullptr), 0);
}

TEST_F(LegacyNewlines, GamesWithLayersKeepTheText)
{
    LayerMode = true;
    EXPECT_EQ(Convert("a\\#b#\xC3\xA9"), std::make_pair(std::string("a\\#b#\xC3\xA9"), 6));
}
}  // namespace

}  // namespace QS_FILE_ID
