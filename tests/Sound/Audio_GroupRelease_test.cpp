// An unloaded audio group's file goes only once nothing reads it: its tracks
// in sync groups let go of it and stay silent until their group starts again
// with it loaded, and a decoder still on one of its sounds (its voice taken
// by another play) holds it. The decoders' cycles run by hand (threadless),
// so that the test decides when each takes its commands. Sound 0 (group 0)
// sounds on the right, sound 1 (group 1, in "audiogroup1.dat") on the left;
// both are Ogg images kept compressed.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "Function/AudioFunctionFixture.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_OggAudio.h"
#include "Sound/Audio_Voice.h"

#include "support/OwnDeadline.h"

namespace QS_FILE_ID {

namespace {
using audiotest::kRate;
using audiotest::kSilent;
constexpr int kLoud = 4000;

std::optional<std::vector<uint8_t>> Tone(const std::vector<int>& sides)
{
    return audiotest::EncodeOgg(audiotest::Square(kRate / 2, sides), 2);
}

gamedata::SoundEntry Compressed(const char* name, int32_t group)
{
    gamedata::SoundEntry e = audiotest::SoundInGroup(name, group, 0);
    e.kind = 102;
    e.extension = ".ogg";
    return e;
}

struct AudioGroupReleaseTest : AudioFunctionTest {
    std::optional<std::vector<uint8_t>> right = Tone({0, 1}), left = Tone({1, 0});

    void SetUp() override
    {
        AudioFunctionTest::SetUp();
        if (!right || !left) GTEST_SKIP() << "oggenc is not installed";
        OggAudio.threadless = true;
        testgames::BytecodeGameParts game;
        game.audioEngine = true;
        game.audioGroups = {std::string("audiogroup_default"), std::string("music")};
        game.sounds = {Compressed("right", 0), Compressed("left", 1)};
        game.audio = {*right};
        Load(testgames::WriteBytecodeGame(game));
        gamedata::FormWriter file;
        file.Audo({*left});
        const std::vector<uint8_t> bytes = file.Finish();
        dir.Write("audiogroup1.dat", std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override
    {
        AudioFunctionTest::TearDown();
        OggAudio.threadless = false;
    }
    void LoadGroup()
    {
        ASSERT_EQ(Num("audio_group_load", {R(1)}), 1);
        OwnDeadline deadline(60);
        while (AudioGroup_State(1) != kAudioGroupLoaded && !deadline.Passed()) {
            Frame();
            std::this_thread::yield();
        }
        ASSERT_EQ(AudioGroup_State(1), kAudioGroupLoaded);
    }
    static void StartAgain(double group)
    {
        Call("audio_stop_sync_group", {R(group)});
        OggAudio_RunCycles();
        Call("audio_start_sync_group", {R(group)});
    }
    // Mixes past the two blocks queued ahead, the decoders cycling between
    // pieces, then the peaks of what follows.
    static audiotest::Levels Heard()
    {
        audiotest::Levels peak;
        for (int piece = 0; piece < 32; ++piece) {
            const audiotest::Levels l = audiotest::Render(512);
            if (piece >= 24) peak = {std::max(peak.left, l.left), std::max(peak.right, l.right)};
            OggAudio_RunCycles();
        }
        return peak;
    }
};
}  // namespace

TEST_F(AudioGroupReleaseTest, AnUnloadedGroupsSyncTracksLetGoOfItsFileAndPlayAgainOnceItIsLoaded)
{
    // Its data not there, the sound's length is unknown, not read from nothing.
    EXPECT_EQ(Num("audio_sound_length", {R(1)}), -1);
    LoadGroup();
    const double group = Num("audio_create_sync_group", {R(1)});
    EXPECT_EQ(Num("audio_play_in_sync_group", {R(group), R(1)}), 0);
    EXPECT_EQ(Num("audio_play_in_sync_group", {R(group), R(0)}), 1);
    Call("audio_start_sync_group", {R(group)});
    audiotest::Levels heard = Heard();
    EXPECT_GT(heard.left, kLoud);
    EXPECT_GT(heard.right, kLoud);

    EXPECT_EQ(Num("audio_group_unload", {R(1)}), 1);
    EXPECT_EQ(Num("audio_play_in_sync_group", {R(group), R(1)}), -1) << "a new play is refused";
    Frame();
    EXPECT_EQ(AudioGroup_State(1), kAudioGroupUnloading) << "the track has not let go of the file yet";
    EXPECT_NE(Audio_GetAsset(1)->oggData, nullptr);
    OggAudio_RunCycles();
    Frame();
    EXPECT_EQ(AudioGroup_State(1), kAudioGroupUnloaded);
    EXPECT_EQ(Audio_GetAsset(1)->oggData, nullptr);
    heard = Heard();
    EXPECT_LT(heard.left, kSilent) << "the group's track fell silent";
    EXPECT_GT(heard.right, kLoud) << "the other track plays on";

    // Started again while the group is unloaded, the track stays silent
    // (even as the first, whose format the mix would take).
    StartAgain(group);
    heard = Heard();
    EXPECT_LT(heard.left, kSilent);
    EXPECT_GT(heard.right, kLoud);
    EXPECT_TRUE(Num("audio_sync_group_is_playing", {R(group)}));

    // With the group loaded again, the next start plays it.
    LoadGroup();
    StartAgain(group);
    heard = Heard();
    EXPECT_GT(heard.left, kLoud);
    EXPECT_GT(heard.right, kLoud);
}

// A voice of the group, soft-stopped by the unload, waits for its decoder to
// take the stop; a play of another Ogg sound may take the voice meanwhile,
// and the voice then names that sound. The decoder is still on the group's
// sound until it takes the new play: the file stays until it has.
TEST_F(AudioGroupReleaseTest, ADecoderStillOnTheGroupsSoundHoldsItsFileWhenItsVoiceIsTaken)
{
    LoadGroup();
    const double voice = Num("audio_play_sound", {R(1), R(1), R(1)});
    ASSERT_GE(voice, kAudioVoiceIdBase);
    OggAudio_RunCycles();
    EXPECT_GT(Heard().left, kLoud);

    EXPECT_EQ(Num("audio_group_unload", {R(1)}), 1);
    for (int i = 0; i < 3; ++i) Frame();  // the soft stop ends: the stop waits for the decoder
    const double taker = Num("audio_play_sound", {R(0), R(1), R(1)});
    ASSERT_GE(taker, kAudioVoiceIdBase);
    EXPECT_EQ(Audio_VoiceAt(0)->voiceId, taker) << "the new play took the waiting voice";
    Frame();
    EXPECT_EQ(AudioGroup_State(1), kAudioGroupUnloading);
    EXPECT_NE(Audio_GetAsset(1)->oggData, nullptr);

    OggAudio_RunCycles();
    Frame();
    EXPECT_EQ(AudioGroup_State(1), kAudioGroupUnloaded);
    const audiotest::Levels heard = Heard();
    EXPECT_LT(heard.left, kSilent);
    EXPECT_GT(heard.right, kLoud);
}

}  // namespace QS_FILE_ID
