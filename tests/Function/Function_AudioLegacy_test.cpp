// A game without the audio engine: its sounds are read by the legacy chunk
// readers and played through the legacy built-ins on the loopback device,
// with music going to a recording stand-in of the media command interface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <AL/al.h>

#include "Function/AudioFunctionFixture.h"
#include "Function/Function_Sound.h"
#include "GameData/GameHeader.h"
#include "GameData/GameOptions.h"
#include "Sound/MCI_Main.h"
#include "Sound/SoundHardware.h"
#include "Sound/Sound_Main.h"
#include "support/MciFake.h"

namespace QS_FILE_ID {

namespace {
using ::testing::HasSubstr;
using audiotest::kRate;
using Commands = std::vector<std::string>;

enum : int { kBeep, kTheme, kSong, kShortName, kCount };

gamedata::SoundEntry Entry(const char* name, int32_t kind, const char* extension, const char* fileName)
{
    gamedata::SoundEntry e;
    e.name = name;
    e.kind = kind;
    e.extension = extension;
    e.fileName = fileName;
    return e;
}

std::vector<uint8_t> LegacyGame()
{
    gamedata::FormWriter w;
    w.Gen8({});
    w.Optn({});  // the audio engine's option left clear
    w.Sond({Entry("beep", 0, ".wav", "beep.wav"), Entry("theme", 1, ".mid", "theme.mid"),
            Entry("song", 2, ".mp3", "song.mp3"), Entry("short", 0, ".wav", "mp3")});
    w.Audo({audiotest::Wav16(audiotest::Square(kRate, {1}), 1)});  // one second
    w.Strg();
    return w.Finish();
}

struct LegacySound : AudioFunctionTest {
    MciFake mci;
    void SetUp() override
    {
        AudioFunctionTest::SetUp();
        InitSoundResourceFunctions();
        Load(LegacyGame());
        ASSERT_EQ(Sound_Count(), kCount);
        ASSERT_TRUE(Sound_Prepare());
    }
    // The first sound handed to the hardware takes slot 0.
    static std::vector<ALuint> BeepSources()
    {
        uint32_t sources[4] = {};
        EXPECT_TRUE(SoundHardware_SlotSources(0, sources));
        return {sources, sources + 4};
    }
    static ALint Offset(ALuint source)
    {
        ALint offset = -1;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }
    static float Gain(ALuint source)
    {
        float gain = -1;
        alGetSourcef(source, AL_GAIN, &gain);
        return gain;
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }
};
}  // namespace

TEST_F(LegacySound, AnEffectOverlapsItselfOnFourSourcesAndTheFifthPlayRestartsTheFirst)
{
    for (int i = 0; i < 4; ++i) {
        Call("sound_play", {R(kBeep)});
        audiotest::Render(2000);
    }
    const std::vector<ALuint> sources = BeepSources();
    for (int i = 0; i < 4; ++i) {
        ALint state = 0;
        alGetSourcei(sources[i], AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING) << i;
    }
    EXPECT_GT(Offset(sources[0]), Offset(sources[3]));
    EXPECT_EQ(Num("sound_isplaying", {R(kBeep)}), 1);
    Call("sound_play", {R(kBeep)});
    audiotest::Render(500);
    EXPECT_LT(Offset(sources[0]), Offset(sources[3]));
    Call("sound_stop", {R(kBeep)});
    EXPECT_EQ(Num("sound_isplaying", {R(kBeep)}), 0);
    EXPECT_TRUE(mci.Take().empty()) << "effects do not reach the music player";
    // A name shorter than the music suffixes plays as an effect too.
    Call("sound_play", {R(kShortName)});
    EXPECT_TRUE(mci.Take().empty());
    EXPECT_EQ(TakeError(), "");
}

TEST_F(LegacySound, VolumeReachesTheGainAFrameLaterAndAFadeTakesItsFrames)
{
    Call("sound_play", {R(kBeep)});
    const ALuint source = BeepSources()[0];
    Frame();
    EXPECT_FLOAT_EQ(Gain(source), 1.0f);
    Call("sound_volume", {R(kBeep), R(0.5)});
    EXPECT_FLOAT_EQ(Gain(source), 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(Gain(source), 0.5f);

    // 1000 ms at room speed 30 (a game without layers, whose rooms run at 30): 33 ms a frame, 30 frames.
    LayerMode = false;
    Call("sound_fade", {R(kBeep), R(0.0), R(1000)});
    Frames(29);
    EXPECT_GT(Gain(source), 0.0f);
    Frame();
    EXPECT_NEAR(Gain(source), 0.0f, 1e-6);

    // The master volume applies from the next play.
    Call("sound_volume", {R(kBeep), R(1.0)});
    Frame();
    Call("sound_global_volume", {R(0.25)});
    EXPECT_FLOAT_EQ(Gain(source), 1.0f);
    Call("sound_play", {R(kBeep)});
    EXPECT_FLOAT_EQ(Gain(BeepSources()[1]), 0.25f);
}

TEST_F(LegacySound, MidiMusicPlaysTheMp3FileOfTheSameNameOneMusicAtATime)
{
    const std::string folder = LoadSave_WorkingDirectory();
    Call("sound_play", {R(kTheme)});
    Commands sent = mci.Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "open \"" + folder + "theme.mp3\" type mpegvideo alias MediaFile1");
    mci.replies["status MediaFile1 mode"] = "playing";
    EXPECT_EQ(Num("sound_isplaying", {R(kTheme)}), 1);
    EXPECT_EQ(mci.Take(), (Commands{"status MediaFile1 mode"}));

    // Another music stops the first: MediaFile1 is closed and opened again.
    Call("sound_loop", {R(kSong)});
    sent = mci.Take();
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(sent[3], "close MediaFile1");
    EXPECT_EQ(sent[4], "open \"" + folder + "song.mp3\" type mpegvideo alias MediaFile1");
    EXPECT_EQ(sent[7], "play MediaFile1 repeat");
    // The MP3 sound of kind 2 holds a music slot: its volume is the music's.
    Call("sound_volume", {R(kSong), R(0.5)});
    mci.Take();
    Frame();
    EXPECT_EQ(mci.Take(), (Commands{"setaudio MediaFile1 volume to 500"}));

    Call("sound_stop", {R(kSong)});
    EXPECT_EQ(mci.Take().back(), "close MediaFile1");
    EXPECT_EQ(MCIMusic_Alias(), 0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(LegacySound, AMusicNameTooLongForTheBufferIsRefusedWithALogLine)
{
    const std::string name = std::string(1100, 'a') + ".mp3";
    SoundHardware_PlaySound(name.c_str(), -1, false);
    EXPECT_TRUE(mci.Take().empty());
    EXPECT_TRUE(Logged("the music file name is longer than")) << log.Text();
    EXPECT_FALSE(SoundHardware_IsPlaying(name.c_str(), -1));
}

// Damaged files through sound_add: each is refused with a line in the log
// that says why, and nothing plays.
TEST_F(LegacySound, DamagedWavFilesAreRefusedAndSayWhy)
{
    const std::vector<uint8_t> good = audiotest::Wav16(audiotest::Square(kRate, {1}), 1);
    std::vector<uint8_t> hugeData = good;
    hugeData[40] = hugeData[41] = hugeData[42] = 0xFF;  // the data chunk claims 16 MB more than the file holds
    std::vector<uint8_t> noChannels = good;
    noChannels[22] = 0;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"empty.wav", {}},
        {"cut.wav", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"huge.wav", hugeData},
        {"nochannels.wav", noChannels},
        {"text.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'}},
    };
    const auto reports = [this] {
        const std::string text = log.Text(), line = "Error reading WAV data of sound";
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        dir.Write(f.name, std::string(f.bytes.begin(), f.bytes.end()));
        const size_t before = reports();
        const double added = Num("sound_add", {S(f.name), R(0), R(1)});
        EXPECT_EQ(added, -1);
        EXPECT_EQ(reports(), before + 1) << log.Text();
        Call("sound_play", {R(Sound_Count() - 1)});
        EXPECT_LE(audiotest::Render(2000).Max(), audiotest::kSilent);
        TakeError();
    }
}

TEST_F(LegacySound, AddedFilesPlayAndMissingSoundsAreReported)
{
    const std::vector<uint8_t> wav = audiotest::Wav16(audiotest::Square(kRate, {1}), 1);
    dir.Write("extra.wav", std::string(wav.begin(), wav.end()));
    EXPECT_EQ(Num("sound_add", {S("missing.wav"), R(0), R(1)}), -1);
    EXPECT_EQ(Sound_Count(), kCount + 1);  // the slot stays, with a cleared record
    const double added = Num("sound_add", {S("extra.wav"), R(0), R(1)});
    ASSERT_EQ(added, kCount + 1);
    EXPECT_EQ(Str("sound_get_name", {R(added)}), "extra.wav");
    Call("sound_play", {R(added)});
    EXPECT_GT(audiotest::Render(2000).Max(), audiotest::kSilent);

    EXPECT_EQ(Num("sound_isplaying", {R(99)}), 0);
    EXPECT_EQ(TakeError(), "");
    for (const char* name : {"sound_play", "sound_stop", "sound_volume", "sound_pan"}) {
        Call(name, {R(99), R(1)});
        EXPECT_THAT(TakeError(), HasSubstr("Sound does not exist.")) << name;
    }

    // A game on the audio engine: the guarded built-ins return at once, the 3D ones still report.
    GameOptions.newAudioEngine = true;
    Call("sound_play", {R(99)});
    EXPECT_EQ(TakeError(), "");
    Call("sound_3d_set_sound_cone", {R(99), R(0), R(0), R(0), R(0), R(0), R(0)});
    EXPECT_THAT(TakeError(), HasSubstr("Sound does not exist."));
}

}  // namespace QS_FILE_ID
