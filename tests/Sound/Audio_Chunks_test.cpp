/*
 * Builds small game images in memory, loads them and checks how their sound, audio and group
 * chunks turn into sound assets. A test describes its game as a list of records, Game writes the
 * chunks, and the fixture's Load keeps the bytes and runs the loader over them. The refusal test
 * starts from one good image and overwrites single 32-bit words found through PayloadOf. Sounds
 * are addressed by their position in the list, so the order of the records matters to the
 * expectations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GameData/GameData.h"
#include "GameData/GameOptions.h"
#include "Sound/Audio_Main.h"
#include "support/AudioFixtures.h"
#include "support/GameFiles.h"

namespace QS_FILE_ID {

namespace {
using gamedata::SoundEntry;

SoundEntry Sound(const char* name, int32_t kind, int32_t audioIndex, int32_t group = 0, float volume = 1.0f)
{
    SoundEntry e;
    e.name = name;
    e.fileName = std::string(name) + ".wav";
    e.kind = kind;
    e.audioIndex = audioIndex;
    e.group = group;
    e.volume = volume;
    return e;
}

// A game using the audio engine (options bit 2) with the given sound chunks.
std::vector<uint8_t> Game(const std::vector<std::optional<SoundEntry>>& sounds,
                          const std::vector<std::optional<std::vector<uint8_t>>>& audio,
                          const std::optional<std::vector<std::optional<std::string>>>& groups = std::nullopt)
{
    gamedata::FormWriter w;
    w.Gen8({});
    gamedata::Options o;
    o.flags |= 0x4;
    w.Optn(o);
    // Without groups no group chunk is written at all, and the group test relies on that case.
    if (groups) w.Agrp(*groups);
    w.Sond(sounds);
    w.Audo(audio);
    w.Strg();
    return w.Finish();
}

// Payload offset of the chunk with that tag.
uint32_t PayloadOf(const std::vector<uint8_t>& bytes, const char* tag)
{
    // The walk starts behind the 8-byte file header. A chunk is a 4-byte tag, a 4-byte length and
    // the payload, so a chunk at 8 with length 20 has its payload at 16 and its successor at 36.
    // The bound keeps the header read inside the file.
    for (uint32_t pos = 8; pos + 8 <= bytes.size();) {
        const uint32_t length = GameData_U32(bytes.data() + pos + 4);
        if (std::memcmp(bytes.data() + pos, tag, 4) == 0) return pos + 8;
        pos += 8 + length;
    }
    // No payload can start before 16, so 0 is free to mean that the tag was not found.
    return 0;
}

void Patch(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    // Writes the low byte first, so 1000 (0x3E8) becomes E8 03 00 00. The index is not checked: at
    // + 3 must lie inside the vector.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct AudioChunksTest : ::testing::Test {
    std::vector<uint8_t> bytes;
    void TearDown() override
    {
        // The audio side lets go of its sounds before the game data goes.
        Audio_Quit();
        testgames::Unload();
    }
    bool Load(std::vector<uint8_t> game)
    {
        // The image moves into the fixture, so it outlives this call and lasts until the next Load
        // or the end of the test.
        bytes = std::move(game);
        return testgames::LoadBoth(bytes);
    }
};
}  // namespace

TEST_F(AudioChunksTest, SoundsKeepTheirNamesKindsAndVolumeAndFindTheirAudio)
{
    const std::vector<uint8_t> wav = audiotest::Wav16({1, 2, 3, 4}, 1);
    ASSERT_TRUE(Load(Game({Sound("old_plain", 0, 0), Sound("old_streamed", 5, 0), Sound("streamed", 100, 0),
                           Sound("wav", 101, 0, 0, 0.5f), Sound("ogg", 102, 1), Sound("ogg_whole", 103, 0),
                           Sound("later", 104, 0), Sound("negative", -3, 0), std::nullopt, Sound("wav", 101, 7)},
                          {wav, std::nullopt})))
        << GameData_LastError();
    // The empty record at index 8 is counted too, so a hole does not shift the sounds behind it.
    ASSERT_EQ(Audio_GetAssetCount(), 10);
    // Kinds 5 and 100 both mean streamed and compressed. Values without a meaning of their own,
    // 104 and -3, load as plain sounds with every flag off.
    const struct {
        int index;
        bool streamed, compressed, decompressOnLoad;
    } kinds[] = {{0, false, false, false}, {1, true, true, false},  {2, true, true, false},
                 {3, false, false, false}, {4, false, true, false}, {5, false, false, true},
                 {6, false, false, false}, {7, false, false, false}};
    for (const auto& k : kinds) {
        const AudioSound* s = Audio_GetAsset(k.index);
        // Stops the test before the null pointer would be read below.
        ASSERT_NE(s, nullptr) << k.index;
        EXPECT_EQ(s->streamed, k.streamed) << k.index;
        EXPECT_EQ(s->compressed, k.compressed) << k.index;
        EXPECT_EQ(s->decompressOnLoad, k.decompressOnLoad) << k.index;
    }
    EXPECT_EQ(Audio_GetAsset(8), nullptr);
    EXPECT_EQ(Audio_GetAssetName(8), nullptr);
    EXPECT_STREQ(Audio_GetAsset(3)->fileName, "wav.wav");
    EXPECT_EQ(Audio_GetAsset(3)->gain, 0.5f);
    EXPECT_EQ(Audio_FindSound("wav"), 9);  // the last of equal names
    EXPECT_EQ(Audio_FindSound("missing"), -1);
    // Audio entry 0 is bound with its length word; entry 1 is empty and entry 7 does not exist.
    ASSERT_NE(Audio_GetAsset(3)->audioData, nullptr);
    // The first four bytes hold the size, so the WAV itself begins at +4.
    EXPECT_EQ(GameData_U32(Audio_GetAsset(3)->audioData), wav.size());
    EXPECT_EQ(std::memcmp(Audio_GetAsset(3)->audioData + 4, wav.data(), wav.size()), 0);
    EXPECT_EQ(Audio_GetAsset(4)->audioData, nullptr);
    EXPECT_EQ(Audio_GetAsset(9)->audioData, nullptr);
}

TEST_F(AudioChunksTest, OnlyGroupZeroSoundsGetTheGameDataAudioAndNoGroupsMeansGroupZero)
{
    const std::vector<uint8_t> wav = audiotest::Wav16({1, 2}, 1);
    ASSERT_TRUE(Load(Game({Sound("main", 101, 0, 0), Sound("music", 101, 0, 3)}, {wav},
                          std::vector<std::optional<std::string>>{"audiogroup_default", std::nullopt, "music"})))
        << GameData_LastError();
    EXPECT_EQ(AudioGroup_Count(), 3);
    EXPECT_STREQ(AudioGroup_Name(2), "music");
    EXPECT_EQ(AudioGroup_Name(1), nullptr);
    EXPECT_NE(Audio_GetAsset(0)->audioData, nullptr);
    // Audio entry 0 exists, so only the group number keeps this sound without data. Group 3 also
    // lies past the three listed groups, 0 to 2, and is kept as it stands.
    EXPECT_EQ(Audio_GetAsset(1)->audioData, nullptr);
    EXPECT_EQ(Audio_GetAsset(1)->group, 3);

    // TearDown runs once, after the test, so the first game's sounds are dropped by hand here.
    Audio_Quit();
    ASSERT_TRUE(Load(Game({Sound("main", 101, 0, 0), Sound("music", 101, 0, 3)}, {wav})));
    // The record still says group 3, but with no group chunk it reads as 0, which is why its audio
    // is bound this time.
    EXPECT_EQ(Audio_GetAsset(1)->group, 0);
    EXPECT_NE(Audio_GetAsset(1)->audioData, nullptr);
}

TEST_F(AudioChunksTest, BrokenRecordsAreRefusedWithAMessage)
{
    const std::vector<uint8_t> wav = audiotest::Wav16({1, 2}, 1);
    const std::vector<uint8_t> good = Game({Sound("s", 101, 0)}, {wav}, std::vector<std::optional<std::string>>{"g"});
    // Each list in the good game has one entry, so in a payload the count is at +0, the entry's
    // file offset at +4 and the entry itself at +8. A sound record starts with its name and has
    // its file name 12 bytes in. The wrapping length is there because a 32-bit sum such as 200 +
    // 0xFFFFFFFE gives 198, which would pass a plain end check.
    const struct {
        const char* what;
        const char* chunk;
        std::function<void(std::vector<uint8_t>&)> breakIt;
    } cases[] = {
        {"sound count beyond the payload", "SOND", [&](auto& b) { Patch(b, PayloadOf(b, "SOND"), 1000); }},
        {"sound entry outside the chunk", "SOND", [&](auto& b) { Patch(b, PayloadOf(b, "SOND") + 4, 8); }},
        {"sound entry cut by the chunk end", "SOND",
         [&](auto& b) { Patch(b, PayloadOf(b, "SOND") + 4, PayloadOf(b, "SOND") + 12); }},
        {"sound name outside the file", "SOND", [&](auto& b) { Patch(b, PayloadOf(b, "SOND") + 8, 0xFFFFFF00u); }},
        {"sound file name outside the file", "SOND",
         [&](auto& b) { Patch(b, PayloadOf(b, "SOND") + 8 + 12, 0xFFFFFF00u); }},
        {"audio count beyond the payload", "AUDO", [&](auto& b) { Patch(b, PayloadOf(b, "AUDO"), 0x40000000u); }},
        {"audio entry outside the chunk", "AUDO", [&](auto& b) { Patch(b, PayloadOf(b, "AUDO") + 4, 12); }},
        {"audio length past the chunk end", "AUDO",
         [&](auto& b) { Patch(b, PayloadOf(b, "AUDO") + 8, static_cast<uint32_t>(wav.size() + 1)); }},
        {"audio length that wraps", "AUDO", [&](auto& b) { Patch(b, PayloadOf(b, "AUDO") + 8, 0xFFFFFFFEu); }},
        {"group entry outside the chunk", "AGRP", [&](auto& b) { Patch(b, PayloadOf(b, "AGRP") + 4, 0xFFFFFFF0u); }},
        {"group name outside the file", "AGRP", [&](auto& b) { Patch(b, PayloadOf(b, "AGRP") + 8, 0xFFFFFF00u); }},
    };
    // The unpatched game has to load, or the refusals below would prove nothing about the patches.
    ASSERT_TRUE(Load(good)) << GameData_LastError();
    for (const auto& c : cases) {
        Audio_Quit();
        testgames::Unload();
        // A fresh copy for each case, so that the patches do not add up.
        std::vector<uint8_t> broken = good;
        c.breakIt(broken);
        EXPECT_FALSE(Load(broken)) << c.what;
        // The message must name the chunk that was damaged, so a refusal for some other reason
        // does not count.
        EXPECT_NE(std::string(GameData_LastError()).find(c.chunk), std::string::npos)
            << c.what << ": " << GameData_LastError();
    }
}

}  // namespace QS_FILE_ID
