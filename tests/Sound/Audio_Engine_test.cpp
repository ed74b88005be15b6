// The engine on the loopback device: time advances only as the test mixes.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <string>
#include <vector>

#include "Base/Timing.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "GameData/GameOptions.h"
#include "Host/Host_Audio.h"
#include "Sound/Audio_Decompress.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Voice.h"
#include "World/Room_Class.h"
#include "support/AudioFixtures.h"
#include "support/GameFiles.h"

namespace QS_FILE_ID {

namespace {
using audiotest::kRate;
using audiotest::kSilent;
using audiotest::Render;

constexpr int kSoundFrames = kRate / 10;  // 0.1 s
int SettledLevel()
{
    return audiotest::Settled().Max();
}

gamedata::SoundEntry Sound(const char* name, int32_t kind, int32_t audioIndex)
{
    gamedata::SoundEntry e;
    e.name = name;
    e.fileName = name;
    e.kind = kind;
    e.audioIndex = audioIndex;
    return e;
}

// Keeps the image and the captured log for the whole test. Tests that play something load a game
// first and then name a sound by its place in that list.
struct AudioEngineTest : audiotest::LoopbackTest {
    std::vector<uint8_t> bytes;
    testgames::CapturedLog log;

    // Reads the game's sound chunks through the chunk pass and prepares them.
    void LoadSounds(const std::vector<std::optional<gamedata::SoundEntry>>& sounds,
                    const std::vector<std::optional<std::vector<uint8_t>>>& audio,
                    const std::vector<std::optional<std::string>>& groups = {})
    {
        gamedata::FormWriter w;
        w.Gen8({});
        gamedata::Options o;
        o.flags |= 0x4;
        w.Optn(o);
        // An empty list writes no group chunk, which puts the sounds in group 0.
        if (!groups.empty()) w.Agrp(groups);
        w.Sond(sounds);
        w.Audo(audio);
        w.Strg();
        bytes = w.Finish();
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(testgames::LoadBoth(bytes)) << GameData_LastError();
        Audio_PrepareSounds();
    }
    // Sound 0: a 0.1 s mono square wave.
    void LoadSquare() { LoadSounds({Sound("square", 101, 0)}, {audiotest::Wav16(audiotest::Square(kSoundFrames, {1}), 1)}); }
    // Searches by id and not by slot, because a slot is taken again under a new id. Null means
    // that no slot carries the id now.
    const AudioVoice* VoiceOf(int32_t voiceId)
    {
        for (int32_t i = 0; i < Audio_VoiceCount(); ++i)
            if (Audio_VoiceAt(i)->voiceId == voiceId) return Audio_VoiceAt(i);
        return nullptr;
    }
};
}  // namespace

TEST_F(AudioEngineTest, APlayedSoundIsHeardAndReportsStoppedWhenItEnds)
{
    LoadSquare();
    EXPECT_NEAR(Audio_GetLength(0), 0.1, 1e-6);
    const int32_t voice = Audio_PlaySimple(0, 1.0, 0);
    // Voice ids lie above the base, so the same functions can take either a voice id or a sound
    // index, as the next two checks do.
    ASSERT_GT(voice, kAudioVoiceIdBase);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    EXPECT_TRUE(Audio_IsPlaying(0));
    EXPECT_GT(Render(kSoundFrames / 2).Max(), 5000);
    EXPECT_GT(Audio_GetTrackPos(voice), 0.0);
    // With the half already mixed this makes 0.15 s, past the end of the 0.1 s sound.
    Render(kSoundFrames);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_FALSE(Audio_SoundExists(voice));
    EXPECT_LT(Render(kSoundFrames).Max(), kSilent);
    // The stopped voice is taken again by the next play, under a new id.
    const int32_t next = Audio_PlaySimple(0, 1.0, 0);
    EXPECT_GT(next, voice);
    EXPECT_EQ(Audio_VoiceCount(), 1);
    EXPECT_GT(Render(kSoundFrames / 2).Max(), 5000);
}

TEST_F(AudioEngineTest, ALoopingVoicePlaysOnPastItsLengthUntilStopped)
{
    LoadSquare();
    const int32_t voice = Audio_PlaySimple(0, 1.0, 1);
    // Mixes 0.3 s, three times the sound's length, so a voice that did not loop would have ended.
    Render(kSoundFrames * 3);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    EXPECT_GT(Render(kSoundFrames).Max(), 5000);
    // A soft stop mutes at once, hides the voice, and frees it on the second tick.
    Audio_StopSound(voice);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_LT(SettledLevel(), kSilent);
    // The slot is looked up before the ticks, and the pointer is kept to watch it become free.
    const AudioVoice* v = VoiceOf(voice);
    ASSERT_NE(v, nullptr);
    Audio_Tick();
    EXPECT_TRUE(v->active);
    Audio_Tick();
    EXPECT_FALSE(v->active);
}

TEST_F(AudioEngineTest, AFadeReachesItsGainFrameByFrameAndGainsMultiply)
{
    LoadSquare();
    // In this mode a fade counts its frames by GameFrameTimer; otherwise the room speed would
    // decide.
    LayerMode = true;
    GameFrameTimer.SetFPS(60.0);
    const int32_t voice = Audio_PlaySimple(0, 1.0, 1);
    const int full = Render(1024).Max();
    // 100 ms at 60 frames per second: 16 ms a frame, 6 frames.
    Audio_SetGain(voice, 0.0, 100);
    for (int i = 0; i < 3; ++i) Audio_Tick();
    // Three of the six frames are done: 1.0 - 3/6 = 0.5.
    EXPECT_NEAR(Audio_GetGain(voice), 0.5, 1e-5);
    const int half = SettledLevel();
    EXPECT_NEAR(half, full / 2, full / 20);
    for (int i = 0; i < 3; ++i) Audio_Tick();
    EXPECT_EQ(Audio_GetGain(voice), 0.0);
    Audio_Tick();  // the fade is over: it stays at 0
    EXPECT_EQ(Audio_GetGain(voice), 0.0);
    EXPECT_LT(SettledLevel(), kSilent);

    // The sound's gain multiplies the voice's, at once with a time of 0.
    Audio_SetGain(voice, 1.0, 0);
    // The voice is back at 1.0 by now, so the product is 1.0 * 0.25. Had it stayed at 0, the
    // sound's gain could not be heard.
    Audio_SetGain(0, 0.25, 0);
    EXPECT_EQ(Audio_GetGain(0), 0.25);
    EXPECT_NEAR(SettledLevel(), full / 4, full / 20);
}

TEST_F(AudioEngineTest, FadeLengthFollowsTheFrameRateAndNeverDividesByZero)
{
    // The counts fit two whole-number divisions. At 60 frames 1000 / 60 gives 16 ms and 1000 / 16
    // gives 62 frames; at room speed 30 it is 33 ms and 30 frames. At 2000 the first division
    // would give 0, so the frame is held at 1 ms.
    const struct {
        bool layerMode;
        double fps;       // the game-speed timer's rate with the layer system
        int32_t roomSpeed;
        int32_t timeMs;
        int32_t frames;
    } cases[] = {
        {true, 60.0, 0, 1000, 62},   // 16 ms a frame
        {true, 60.0, 0, 1, 1},       // at least one frame
        {true, 0.5, 0, 1000, 1},     // a frame longer than a second counts as 1 per second
        {false, 0.0, 30, 1000, 30},  // the room speed without the layer system
        {false, 0.0, 0, 1000, 1},    // a room speed of 0
        {false, 0.0, 2000, 1000, 1000},  // 1 ms a frame at least
        {false, 0.0, -1, 1000, 30},      // no room: 30 frames a second
    };
    CGameRoom room;
    for (const auto& c : cases) {
        room.speed = c.roomSpeed;
        // A negative speed in the table stands for having no room at all.
        Run_Room = c.roomSpeed < 0 ? nullptr : &room;
        LayerMode = c.layerMode;
        GameFrameTimer.SetFPS(c.fps);
        EXPECT_EQ(Audio_FadeFrames(c.timeMs), c.frames) << c.fps << " " << c.roomSpeed << " " << c.timeMs;
    }
    // The global would otherwise point at a local room that ends with this test. The loop uses
    // EXPECT, so a failed case still gets here.
    Run_Room = nullptr;
}

TEST_F(AudioEngineTest, WithEveryVoiceBusyAHigherPriorityStealsTheEarliestLowest)
{
    LoadSquare();
    // Four is the smallest pool, so four voices fill it.
    Audio_SetChannelCount(4);
    ASSERT_EQ(Audio_GetSourceCount(), 4);
    const double priorities[] = {5, 1, 1, 3};
    int32_t voices[4];
    // They loop, so none can end and free its slot while the test runs.
    for (int i = 0; i < 4; ++i) voices[i] = Audio_PlaySimple(0, priorities[i], 1);
    // Priority 2 beats both voices of priority 1. The one started first, voices[1], gives way and
    // voices[2] stays.
    const int32_t thief = Audio_PlaySimple(0, 2, 1);
    ASSERT_GT(thief, voices[3]);
    EXPECT_FALSE(Audio_IsPlaying(voices[1]));
    for (int32_t kept : {voices[0], voices[2], voices[3], thief}) EXPECT_TRUE(Audio_IsPlaying(kept));
    EXPECT_EQ(Audio_VoiceCount(), 4);
    // Nothing lower than 0.5 plays: the request fails.
    EXPECT_EQ(Audio_PlaySimple(0, 0.5, 1), -1);
    // A voice whose sound ended is reused before anything is stolen.
    Audio_StopVoice(const_cast<AudioVoice*>(VoiceOf(voices[0])), true);
    // Priority 0.5 is below the other voices, so it can only have got the slot just stopped. That
    // voices[2], the lowest, still plays shows that nothing was stolen.
    EXPECT_GT(Audio_PlaySimple(0, 0.5, 1), thief);
    EXPECT_TRUE(Audio_IsPlaying(voices[2]));
}

TEST_F(AudioEngineTest, ChannelCountsComeInFoursWithinWhatTheDeviceOffers)
{
    // Requests are rounded up to a multiple of four and never below four: 5 gives 8, and -3 gives
    // 4.
    const struct {
        int32_t asked, sources;
    } cases[] = {{1, 4}, {5, 8}, {8, 8}, {-3, 4}};
    for (const auto& c : cases) {
        Audio_SetChannelCount(c.asked);
        EXPECT_EQ(Audio_GetSourceCount(), c.sources) << c.asked;
    }
    // Far more than a device has, so the count is cut to its limit and must still be a multiple of
    // four.
    Audio_SetChannelCount(1 << 30);
    EXPECT_GT(Audio_GetSourceCount(), 8);
    EXPECT_LE(Audio_GetSourceCount(), HAudio_MaxSources());
    EXPECT_EQ(Audio_GetSourceCount() % 4, 0);
}

TEST_F(AudioEngineTest, PitchIsClampedAndMissingSoundsAreNamed)
{
    LoadSquare();
    Audio_SetPitch(0, 0.0);
    // Zero is raised to the lower limit. The comparison is made in float because 0.0039 has no
    // exact binary value.
    EXPECT_FLOAT_EQ(static_cast<float>(Audio_GetPitch(0)), 0.0039f);
    Audio_SetPitch(0, 1000.0);
    EXPECT_EQ(Audio_GetPitch(0), 256.0);
    const int32_t voice = Audio_PlaySimple(0, 1.0, 1);
    Audio_SetPitch(voice, 2.0);
    EXPECT_EQ(Audio_GetPitch(voice), 2.0);
    ALfloat pitch = 0;
    alGetSourcef(Audio_VoiceSource(VoiceOf(voice)), AL_PITCH, &pitch);
    // Sound 0 still has pitch 256 from above, yet the source gets 2: a pitch set on a voice stands
    // alone, while gains multiply.
    EXPECT_EQ(pitch, 2.0f);

    // An unknown sound gives 0, unlike the -1 of a play that is refused for want of a voice or a
    // loaded group.
    EXPECT_EQ(Audio_PlaySimple(57, 1.0, 0), 0);
    EXPECT_NE(log.Text().find("Error: no sound exists for soundid 57"), std::string::npos) << log.Text();
    // A voice id leads back to the name of the sound it plays.
    EXPECT_STREQ(Audio_GetSoundName(voice), "square");
    EXPECT_STREQ(Audio_GetSoundName(57), "<undefined>");
    EXPECT_EQ(Audio_GetLength(57), -1.0);
}

TEST_F(AudioEngineTest, PausedVoicesAreSilentAndTrackPositionsMove)
{
    LoadSquare();
    const int32_t voice = Audio_PlaySimple(0, 1.0, 1);
    Render(1024);
    // Pausing by sound index reaches the voices that play it, so the voice itself reports the
    // pause.
    Audio_PauseSound(0);
    EXPECT_TRUE(Audio_IsPaused(voice));
    EXPECT_TRUE(Audio_IsPlaying(voice));  // a paused voice still counts as playing
    EXPECT_LT(SettledLevel(), kSilent);
    const double pausedAt = Audio_GetTrackPos(voice);
    Render(2048);
    EXPECT_EQ(Audio_GetTrackPos(voice), pausedAt);
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(voice));
    EXPECT_GT(Render(1024).Max(), 5000);

    Audio_SetTrackPos(voice, 0.05);
    EXPECT_NEAR(Audio_GetTrackPos(voice), 0.05, 1e-3);
    // A sound's position is where later voices start, and only inside the sound.
    Audio_SetTrackPos(0, 0.5);
    // 0.5 s lies past the 0.1 s sound; the request is dropped and not cut to the end.
    EXPECT_EQ(Audio_GetTrackPos(0), 0.0);
    Audio_SetTrackPos(0, 0.06);
    EXPECT_NEAR(Audio_GetTrackPos(0), 0.06, 1e-6);
    const int32_t later = Audio_PlaySimple(0, 1.0, 0);
    EXPECT_NEAR(Audio_GetTrackPos(later), 0.06, 1e-3);
    EXPECT_EQ(Audio_GetType(0), 0);
    EXPECT_EQ(Audio_GetType(1), -1);
}

TEST_F(AudioEngineTest, SoundsOfAGroupNotLoadedDoNotPlay)
{
    gamedata::SoundEntry music = Sound("music", 101, 0);
    // The helper leaves the group at its default, so it is set here. The audio index is valid,
    // which leaves the group as the only reason for the refusal.
    music.group = 1;
    LoadSounds({music}, {audiotest::Wav16(audiotest::Square(100, {1}), 1)}, {"audiogroup_default", "music"});
    EXPECT_EQ(Audio_PlaySimple(0, 1.0, 0), -1);
    EXPECT_NE(log.Text().find("music: Audio Group 1 is not loaded"), std::string::npos) << log.Text();
}

TEST_F(AudioEngineTest, BrokenAudioDataLeavesTheSoundSilentWithAMessage)
{
    // Opens with the Ogg page mark, but what follows is no valid page. Both sounds use these
    // bytes, and their kinds send them to different decoders, hence the two messages.
    const std::vector<uint8_t> junk = {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8};
    LoadSounds({Sound("bad_ogg", 103, 0), Sound("bad_wav", 101, 0)}, {junk});
    EXPECT_EQ(Audio_GetAsset(0)->alBuffer, 0);
    EXPECT_EQ(Audio_GetAsset(1)->alBuffer, 0);
    EXPECT_NE(log.Text().find("Error -132 opening ogg stream for bad_ogg\n"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Error reading WAV data of sound bad_wav"), std::string::npos) << log.Text();
    // Playing a sound without a buffer must leave no playing voice and no noise.
    const int32_t voice = Audio_PlaySimple(0, 1.0, 0);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_LT(Render(1024).Max(), kSilent);
}

TEST_F(AudioEngineTest, OggDecodedWholeOnLoadPlaysAndMoreChannelsMixDownToStereo)
{
    const int frames = kRate / 5;
    const auto mono = audiotest::EncodeOgg(audiotest::Square(frames, {1}), 1);
    // Left, centre and right in the Ogg Vorbis order: only the left channel sounds.
    const auto three = audiotest::EncodeOgg(audiotest::Square(frames, {1, 0, 0}), 3);
    // The encoder may be absent. Skipping here also keeps the empty results from being
    // dereferenced below.
    if (!mono || !three) GTEST_SKIP() << "oggenc is not installed";
    LoadSounds({Sound("mono", 103, 0), Sound("three", 103, 1)}, {*mono, *three});
    EXPECT_NE(log.Text().find("Decoding ogg three ..."), std::string::npos) << log.Text();
    for (int32_t sound : {0, 1}) EXPECT_NEAR(Audio_GetLength(sound), 0.2, 1e-6) << sound;
    ALint channels = 0;
    alGetBufferi(static_cast<ALuint>(Audio_GetAsset(1)->alBuffer), AL_CHANNELS, &channels);
    // The source has three channels, so the mix down happened before the buffer was filled.
    EXPECT_EQ(channels, 2);

    Audio_PlaySimple(0, 1.0, 0);
    EXPECT_GT(Render(frames / 2).Max(), 3000);
    // Together with the half above this runs past the end of the mono sound, so the next level
    // belongs to the second sound alone.
    Render(frames);
    Audio_PlaySimple(1, 1.0, 0);
    const audiotest::Levels levels = Render(frames / 2);
    // Left is averaged with the silent centre, which halves it, so the bound is lower than for the
    // mono sound. The right side gets two silent channels, and a quarter leaves room for coding
    // loss.
    EXPECT_GT(levels.left, 2000);
    EXPECT_LT(levels.right, levels.left / 4);
}

TEST(AudioMixDown, ChannelsAverageOntoTheirSide)
{
    // 3 channels: left, centre, right; 4: front and rear pairs; 9: no known order, heard on both sides.
    std::vector<int16_t> three = {300, 600, 900, -300, -600, -900};
    // Works in place, and the centre goes to both sides: (300 + 600) / 2 = 450 and (600 + 900) / 2
    // = 750. Two frames leave four samples at the front, and the rest of the array is not
    // compared.
    Ogg_MixDownToStereo(three.data(), 2, 3);
    EXPECT_EQ((std::vector<int16_t>(three.begin(), three.begin() + 4)), (std::vector<int16_t>{450, 750, -450, -750}));
    std::vector<int16_t> four = {100, 200, 300, 400};
    // Left is (100 + 300) / 2 = 200 and right is (200 + 400) / 2 = 300.
    Ogg_MixDownToStereo(four.data(), 1, 4);
    EXPECT_EQ(four[0], 200);
    EXPECT_EQ(four[1], 300);
    std::vector<int16_t> nine(9, 32767);
    // Nine full samples add up to 294903, which does not fit 16 bits, so the sum needs a wider
    // type before it is divided.
    Ogg_MixDownToStereo(nine.data(), 1, 9);
    EXPECT_EQ(nine[0], 32767);
    EXPECT_EQ(nine[1], 32767);
}

}  // namespace QS_FILE_ID
