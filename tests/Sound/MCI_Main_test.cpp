// The music player's and the CD operations' command strings against a
// recording stand-in, and the system's interpreter on the loopback device with
// MPEG audio and CD images made by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "IO/LoadSave.h"
#include "Sound/MCI_Main.h"
#include "Sound/SoundHardware.h"
#include "support/AudioFixtures.h"
#include "support/CdImage.h"
#include "support/EnvGuard.h"
#include "support/GameFiles.h"
#include "support/MciFake.h"
#include "support/Mp3Fixture.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using Commands = std::vector<std::string>;

// The fake records the commands instead of running them, so no music file has to exist. The
// program directory is set to the temporary folder because relative names are resolved against it.
struct MusicCommands : ::testing::Test {
    TempFolder dir;
    MciFake mci;
    void SetUp() override { InitProgramDirectory((dir / "game.win").c_str()); }
    void TearDown() override
    {
        // Both tests expect their first alias to be MediaFile1, so no player state may carry over
        // from one to the other.
        SoundBackend_Quit();
        InitProgramDirectory(nullptr);
    }
    std::string Path(const char* name) const { return dir.Path() + "/" + name; }
};

TEST_F(MusicCommands, PlayOpensTheFileUnderTheNextAliasAndStopClosesItOnlyWhileActive)
{
    // A relative name is completed with the program directory. Volume is sent last, on a scale
    // where 1.0 is 1000, and so 0.5 below becomes 500.
    MCIMusic_Play("theme.mp3", false);
    EXPECT_EQ(mci.Take(), (Commands{"open \"" + Path("theme.mp3") + "\" type mpegvideo alias MediaFile1",
                                    "set MediaFile1 time format milliseconds", "set MediaFile1 seek exactly on",
                                    "play MediaFile1", "setaudio MediaFile1 volume to 1000"}));
    MCIMusic_SetVolume(0.5f);
    EXPECT_EQ(mci.Take(), (Commands{"setaudio MediaFile1 volume to 500"}));

    // Ended by itself: the alias stays open, and the next play takes the next number.
    mci.replies["status MediaFile1 mode"] = "stopped";
    // Stop asks for the mode first and, on "stopped", sends nothing further. The alias number is
    // kept, which is why the next play opens MediaFile2.
    MCIMusic_Stop();
    EXPECT_EQ(mci.Take(), (Commands{"status MediaFile1 mode"}));
    MCIMusic_Play("/abs/loop.mp3", true);
    const Commands looped = mci.Take();
    // A path that is already absolute is passed on unchanged. Looping shows only in the play
    // command, the fourth of the sequence.
    EXPECT_EQ(looped.front(), "open \"/abs/loop.mp3\" type mpegvideo alias MediaFile2");
    EXPECT_EQ(looped[3], "play MediaFile2 repeat");

    // Paused counts as active (letter case ignored): seek, stop and close, then no alias.
    mci.replies["status MediaFile2 mode"] = "PAUSED";
    EXPECT_TRUE(MCIMusic_IsActive());
    EXPECT_FALSE(MCIMusic_IsPlaying());
    // Take hands over the recorded commands and empties the record; this call drops the status
    // queries made by the two checks above.
    mci.Take();
    MCIMusic_Stop();
    EXPECT_EQ(mci.Take(), (Commands{"status MediaFile2 mode", "seek MediaFile2 to start", "stop MediaFile2",
                                    "close MediaFile2"}));
    EXPECT_EQ(MCIMusic_Alias(), 0);
    MCIMusic_SetVolume(1.0f);  // no music open: nothing is sent
    EXPECT_TRUE(mci.Take().empty());
}

TEST_F(MusicCommands, FailingCommandsAreLoggedWithTheInterfacesTextAndTheSequenceGoesOn)
{
    const std::string open = "open \"" + Path("gone.mp3") + "\" type mpegvideo alias MediaFile1";
    // Failures are keyed by the complete command string, so the open command must match character
    // for character.
    mci.failures[open] = 275;
    mci.failures["status MediaFile1 mode"] = 263;
    testgames::CapturedLog log;
    MCIMusic_Play("gone.mp3", false);
    // All five commands of a play are still sent after the open has failed.
    EXPECT_EQ(mci.Take().size(), 5u);
    EXPECT_FALSE(MCIMusic_IsPlaying());
    // The whole log is compared, so commands that succeed must add no line of their own.
    EXPECT_EQ(log.Text(), "error opening mp3 file " + Path("gone.mp3") +
                              " - fake error 275\nerror getting mp3 status - fake error 263\n");
}

struct CdCommands : ::testing::Test {
    MciFake mci;
    // The player reads replies as text, so the track count is given as a string too.
    void InsertDisc(const char* tracks = "10")
    {
        mci.replies["status cdaudio media present"] = "true";
        mci.replies["status cdaudio number of tracks"] = tracks;
    }
};

TEST_F(CdCommands, WithoutADiscQueriesGiveZeroAndPlaySendsNothingMore)
{
    EXPECT_EQ(CD_TrackCount(), 0);
    EXPECT_EQ(CD_Length(), 0);
    EXPECT_EQ(CD_Track(), 0);
    EXPECT_EQ(CD_Position(), 0);
    EXPECT_FALSE(CD_Paused());
    mci.Take();
    CD_Play(1, 3);
    // Play opens the device and asks for a disc; the answer ends it before any time format or play
    // command.
    EXPECT_EQ(mci.Take(), (Commands{"open cdaudio", "status cdaudio media present"}));
}

TEST_F(CdCommands, PlayRangesFollowTheTrackCount)
{
    InsertDisc();
    // The end of a range is the start of the track after it, so 2 to 4 plays up to 5. If the last
    // track is the disc's last, no end is given. A first track of 0 is raised to 1. A backward
    // range sends no play, which leaves the format command as the last one.
    const struct {
        int first, last;
        const char* lastCommand;
    } cases[] = {
        {2, 4, "play cdaudio from 2 to 5"},
        {2, 10, "play cdaudio from 2"},
        {0, 3, "play cdaudio from 1 to 4"},
        {5, 3, "set cdaudio time format tmsf wait"},
    };
    for (const auto& c : cases) {
        mci.Take();
        CD_Play(c.first, c.last);
        EXPECT_EQ(mci.Take().back(), c.lastCommand) << c.first << ".." << c.last;
    }
}

TEST_F(CdCommands, PositionsAreReadFromTheTrackTimeReply)
{
    InsertDisc();
    mci.replies["status cdaudio position"] = "02:03:04:05";
    // The reply reads track, minutes, seconds, frames. Track 2 at 3 minutes and 4 seconds gives
    // 184 s or 184000 ms; the 5 frames are dropped.
    EXPECT_EQ(CD_TrackPosition(), 184000);
    EXPECT_EQ(CD_Track(), 2);
    mci.replies["status cdaudio position"] = "07:1";  // too short for minutes
    EXPECT_EQ(CD_TrackPosition(), 0);

    // 75500 ms on track 3: "3:1:15", sought while stopped and played from while playing.
    mci.replies["status cdaudio position"] = "03:00:00:00";
    // The position counts within the current track. 75500 ms is cut to 75 whole seconds, 1 minute
    // 15, and put behind track number 3.
    CD_SetTrackPosition(75500);
    Commands sent = mci.Take();
    // The time format is set again after the move, so the move itself is the last command but one.
    EXPECT_EQ(sent[sent.size() - 2], "seek cdaudio to 3:1:15");
    EXPECT_EQ(sent.back(), "set cdaudio time format tmsf");
    mci.replies["status cdaudio mode"] = "playing";
    CD_SetTrackPosition(75500);
    sent = mci.Take();
    EXPECT_EQ(sent[sent.size() - 2], "play cdaudio from 3:1:15");
}

TEST_F(CdCommands, AStoppedDiscCountsAsPaused)
{
    InsertDisc();
    for (const char* mode : {"paused", "stopped"}) {
        mci.replies["status cdaudio mode"] = mode;
        EXPECT_TRUE(CD_Paused()) << mode;
        EXPECT_FALSE(CD_Playing()) << mode;
    }
    mci.replies["status cdaudio mode"] = "playing";
    EXPECT_FALSE(CD_Paused());
    EXPECT_TRUE(CD_Playing());
}

TEST(MediaInterpreter, WithoutADiscTheCdDeviceAnswersAsAnEmptyDrive)
{
    TempFolder dir;
    dir.Write("damaged.cue", "FILE \"none.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 99:99:99\n");
    dir.Write("empty.cue", "");
    // Three ways to have no usable disc: no file at all, a track index with impossible times, and
    // a file with nothing in it. All must look like an empty drive and not like a device that
    // fails to open.
    for (const std::string& device : {dir / "missing.cue", dir / "damaged.cue", dir / "empty.cue"}) {
        EnvGuard env;
        env.Set("QS_CD_DEVICE", device.c_str());
        char reply[256];
        EXPECT_EQ(Mci_SendString("open cdaudio", reply, sizeof reply), 0);
        EXPECT_EQ(Mci_SendString("status cdaudio mode", reply, sizeof reply), 0);
        EXPECT_STREQ(reply, "not ready");
        EXPECT_FALSE(CD_Present()) << device;
        EXPECT_EQ(CD_TrackCount(), 0);
        EXPECT_EQ(CD_TrackLength(1), 0);
        EXPECT_EQ(Mci_SendString("play cdaudio from 1", reply, sizeof reply), kHMciNoMedia);
        EXPECT_NE(Mci_SendString("dance cdaudio", reply, sizeof reply), 0);
        EXPECT_NE(Mci_SendString("status nothing mode", reply, sizeof reply), 0);
        // A failing command leaves an empty reply, not the text of an earlier one.
        EXPECT_STREQ(reply, "");
        // Closed in each pass, so that the next open happens with the next image's path set.
        Mci_SendString("close cdaudio", nullptr, 0);
    }
}

// The peak over frames frames on the loopback device, fed a frame's worth at a
// time as the frame step does.
static int Play(int frames)
{
    // Whole blocks of 1024 are rendered, so a count that is no multiple is rounded up: 5000 frames
    // become 5 blocks or 5120 frames. The update comes before each render to supply the sound that
    // block plays.
    int peak = 0;
    for (int done = 0; done < frames; done += 1024) {
        SoundHardware_Update();
        peak = std::max(peak, audiotest::Render(1024).Max());
    }
    return peak;
}

// A disc image of three tracks (1 s, 2 s and 0.6 s) played on the loopback device.
struct CdOnLoopback : audiotest::LoopbackTest {
    TempFolder dir;
    EnvGuard env;
    void SetUp() override
    {
        audiotest::LoopbackTest::SetUp();
        // Track lengths are in CD frames, 75 to the second. The variable must be set before the CD
        // device is opened, since it names the image.
        env.Set("QS_CD_DEVICE", cdtest::WriteImage(dir.Path(), {75, 150, 45}).c_str());
        CD_Init();
        CD_CloseDoor();
    }
    void TearDown() override
    {
        // The CD device is closed while the loopback engine is still running, before the base
        // class takes it down.
        Mci_SendString("close cdaudio", nullptr, 0);
        audiotest::LoopbackTest::TearDown();
    }
    // Folds result code and reply into one string, so a table can list answers and errors side by
    // side.
    static std::string Send(const char* command)
    {
        char reply[256];
        const int32_t code = Mci_SendString(command, reply, sizeof reply);
        return code == 0 ? reply : "error " + std::to_string(code);
    }
};

TEST_F(CdOnLoopback, TracksLengthsAndReplyFormats)
{
    EXPECT_TRUE(CD_Present());
    EXPECT_EQ(CD_TrackCount(), 3);
    // 75 + 150 + 45 = 270 frames, and 270 / 75 is 3.6 s. Track numbers outside 1 to 3, such as 0
    // and 4 below, have length 0.
    EXPECT_EQ(CD_Length(), 3600);
    const int lengths[] = {0, 1000, 2000, 600, 0};
    for (int track = 0; track <= 4; ++track) EXPECT_EQ(CD_TrackLength(track), lengths[track]) << track;
    // The order of the rows matters, because a time format stays set for the rows after it. Track
    // 3 starts after 225 frames, which reads as 00:03:00 in msf and 3000 in milliseconds. The
    // refused format "frames" comes before the return to tmsf.
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"status cdaudio mode", "stopped"},
        {"status cdaudio position", "01:00:00:00"},
        {"status cdaudio length track 3 wait", "00:00:45"},
        {"status cdaudio position track 2", "02:00:00:00"},
        {"set cdaudio time format msf", ""},
        {"status cdaudio position track 3", "00:03:00"},
        {"status cdaudio length", "00:03:45"},
        {"status cdaudio time format", "msf"},
        {"set cdaudio time format milliseconds", ""},
        {"status cdaudio position track 3", "3000"},
        {"status cdaudio type track 1", "audio"},
        {"status cdaudio length track 4", "error 262"},
        {"set cdaudio time format frames", "error 262"},
        {"set cdaudio time format tmsf", ""},
        {"play cdaudio from 4", "error 262"},
        {"play cdaudio from 2:60", "error 262"},
        {"play cdaudio from 3 to 2", "error 262"},
        {"seek cdaudio to 1:2:3:4:5", "error 262"},
        {"seek cdaudio to x", "error 262"},
        {"seek cdaudio to 1:99999999999999999999", "error 262"},
        {"status cdaudio length track 99999999999", "error 262"},
        {"eject cdaudio", "error 261"},
    };
    for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.reply) << c.command;
}

TEST_F(CdOnLoopback, PlayPauseSeekAndStopReachTheDevice)
{
    // Track n plays at amplitude n x kStep: what is heard tells which track plays.
    CD_Play(2, 2);
    EXPECT_TRUE(CD_Playing());
    const int second = Play(audiotest::kRate / 4);
    // Track 2 peaks near two steps; more than one and a half rules out track 1.
    EXPECT_GT(second, cdtest::kStep * 3 / 2);
    EXPECT_EQ(CD_Track(), 2);
    // Track 1 takes 1000 ms and a quarter second of track 2 follows, so about 1250 is expected, or
    // slightly more as Play rounds up to whole blocks.
    EXPECT_NEAR(CD_Position(), 1280, 40);

    CD_Pause();
    EXPECT_TRUE(CD_Paused());
    EXPECT_FALSE(CD_Playing());
    // Read before the silent rendering and compared after it: a paused disc must not move on while
    // the device keeps running.
    const int paused = CD_Position();
    EXPECT_LE(audiotest::Settled().Max(), audiotest::kSilent);
    EXPECT_EQ(CD_Position(), paused);
    CD_Resume();
    EXPECT_TRUE(CD_Playing());

    // 1.5 s into track 2 while playing ("2:0:1": whole seconds); played from
    // there without an end, on through track 3 (the loudest) to the disc's end.
    CD_SetTrackPosition(1500);
    EXPECT_TRUE(CD_Playing());
    // 1500 ms is cut to one whole second of track 2, which is 2000 ms from the start of the disc.
    EXPECT_NEAR(CD_Position(), 2000, 30);
    EXPECT_EQ(CD_TrackPosition(), 1000);
    // One second of track 2 is left, so one and a quarter ends about 250 ms into track 3.
    Play(audiotest::kRate * 5 / 4);
    EXPECT_EQ(CD_Track(), 3);
    // Three steps against two is a ratio of 1.5, so a quarter above the earlier peak tells track 3
    // from track 2.
    EXPECT_GT(Play(4096), second * 5 / 4);
    // Less than 350 ms of the disc remain, so half a second runs past its end and playback stops
    // by itself.
    Play(audiotest::kRate / 2);
    EXPECT_FALSE(CD_Playing());
    EXPECT_TRUE(CD_Paused());  // stopped
    EXPECT_EQ(CD_Position(), 3600);
    EXPECT_EQ(Send("status cdaudio position"), "03:00:00:45");

    // Sought while stopped: nothing plays. A range ends where it ends.
    CD_SetPosition(200);
    EXPECT_LE(Play(4096), audiotest::kSilent);
    EXPECT_NEAR(CD_Position(), 200, 30);
    CD_Play(1, 1);
    // Track 1 has half the amplitude of track 2, so its peak lies below three quarters of the one
    // measured before.
    const int first = Play(4096);
    EXPECT_GT(first, cdtest::kStep / 2);
    EXPECT_LT(first, second * 3 / 4);
    // Track 1 lasts one second in all. The position stays at its end, 1000, and playback does not
    // run on into track 2.
    Play(audiotest::kRate);
    EXPECT_FALSE(CD_Playing());
    EXPECT_EQ(CD_Position(), 1000);
    CD_Stop();
    EXPECT_TRUE(CD_Paused());
    EXPECT_LE(audiotest::Settled().Max(), audiotest::kSilent);
}

TEST_F(CdOnLoopback, AnOpenDoorTakesTheDiscAwayUntilItCloses)
{
    CD_Play(1, 3);
    // Opening the door during playback also ends the sound. Closing it brings the disc back
    // stopped: the interrupted play is not taken up again.
    CD_OpenDoor();
    EXPECT_EQ(Send("status cdaudio mode"), "open");
    EXPECT_FALSE(CD_Present());
    EXPECT_FALSE(CD_Playing());
    EXPECT_LE(audiotest::Settled().Max(), audiotest::kSilent);
    CD_CloseDoor();
    EXPECT_TRUE(CD_Present());
    EXPECT_EQ(CD_TrackCount(), 3);
    EXPECT_EQ(Send("status cdaudio mode"), "stopped");
}

struct MusicOnLoopback : audiotest::LoopbackTest {
    TempFolder dir;
    void SetUp() override
    {
        audiotest::LoopbackTest::SetUp();
        InitProgramDirectory((dir / "game.win").c_str());
    }
    void TearDown() override
    {
        audiotest::LoopbackTest::TearDown();
        InitProgramDirectory(nullptr);
    }
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        // The string is built from the byte range, so zero bytes in the audio do not cut it short.
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(MusicOnLoopback, AnMp3FilePlaysUntilStoppedAndRepeatsWhenLooping)
{
    WriteFile("tone.mp3", mp3test::Tone(125));  // one second
    MCIMusic_Play("tone.mp3", false);
    EXPECT_TRUE(MCIMusic_IsPlaying());
    EXPECT_GT(Play(8192), audiotest::kSilent);
    MCIMusic_Stop();
    EXPECT_EQ(MCIMusic_Alias(), 0);
    EXPECT_LE(audiotest::Settled().Max(), audiotest::kSilent);

    // A quarter of a second, looped, still plays after a second; played once, it ends by itself.
    WriteFile("short.mp3", mp3test::Tone(31));
    MCIMusic_Play("short.mp3", true);
    // The short file lasts about 248 ms, so a second of rendering passes its end several times.
    Play(audiotest::kRate);
    EXPECT_TRUE(MCIMusic_IsPlaying());
    EXPECT_GT(Play(4096), audiotest::kSilent);
    MCIMusic_Stop();
    MCIMusic_Play("short.mp3", false);
    Play(audiotest::kRate);
    // Played once, the file is over long before the second is, and the mode changes without a stop
    // command.
    EXPECT_FALSE(MCIMusic_IsPlaying());
    // The number is 1 and not 3 because both earlier stops closed their music and put the alias
    // back to 0.
    EXPECT_EQ(MCIMusic_Alias(), 1);  // ended by itself: not closed
    EXPECT_LE(Play(4096), audiotest::kSilent);
}

TEST_F(MusicOnLoopback, VolumeAndPositionReachTheDevice)
{
    WriteFile("tone.mp3", mp3test::Tone(125));
    char reply[64];
    ASSERT_EQ(Mci_SendString(("open \"" + dir / "tone.mp3" + "\" type mpegvideo alias m").c_str(), nullptr, 0), 0);
    // Aliases are compared without regard to letter case. The alias in use is what gets reported,
    // although x.mp3 was not written either.
    EXPECT_EQ(Mci_SendString("open \"x.mp3\" type mpegvideo alias M", nullptr, 0), kHMciAliasInUse);
    ASSERT_EQ(Mci_SendString("play m from 500", nullptr, 0), 0);
    Mci_SendString("status m position", reply, sizeof reply);
    // Nothing has been rendered since the play command, so the position is still near its start at
    // 500 ms.
    EXPECT_NEAR(std::atoi(reply), 500, 20);
    const int loud = Play(4096);
    // 250 of 1000 is a quarter of full volume. The bound of half the loud peak leaves room for the
    // encoding's uneven peaks.
    Mci_SendString("setaudio m volume to 250", nullptr, 0);
    const int quiet = audiotest::Settled().Max();
    EXPECT_GT(quiet, audiotest::kSilent);
    EXPECT_LT(quiet, loud / 2);
    Mci_SendString("pause m", nullptr, 0);
    Mci_SendString("status m mode", reply, sizeof reply);
    EXPECT_STREQ(reply, "paused");
    EXPECT_EQ(Mci_SendString("close m", nullptr, 0), 0);
    // Closing frees the alias, so the same query that just answered "paused" now finds no device.
    EXPECT_EQ(Mci_SendString("status m mode", reply, sizeof reply), kHMciNoDevice);
}

TEST_F(MusicOnLoopback, ARangeIsPlayedAndTheLengthIsKnown)
{
    WriteFile("tone.mp3", mp3test::Tone(125));  // 1000 ms
    ASSERT_EQ(Mci_SendString(("open \"" + dir / "tone.mp3" + "\" type mpegvideo alias m wait").c_str(), nullptr, 0), 0);
    char reply[64];
    Mci_SendString("status m length wait", reply, sizeof reply);
    EXPECT_STREQ(reply, "1000");
    // Despite "wait" the call must return at once: the sound only advances when the test renders
    // it below.
    ASSERT_EQ(Mci_SendString("play m from 250 to 500 wait", nullptr, 0), 0);
    EXPECT_GT(Play(4096), audiotest::kSilent);
    // The range lasts 250 ms; with the blocks before it this is well past its end, so the mode
    // must be "stopped" at 500 and not at the file's end.
    Play(audiotest::kRate / 2);
    Mci_SendString("status m mode", reply, sizeof reply);
    EXPECT_STREQ(reply, "stopped");
    Mci_SendString("status m position", reply, sizeof reply);
    EXPECT_NEAR(std::atoi(reply), 500, 2);
    EXPECT_LE(Play(4096), audiotest::kSilent);

    // Seeking to the end, a range backwards and positions that are no numbers.
    Mci_SendString("seek m to end", nullptr, 0);
    Mci_SendString("status m position", reply, sizeof reply);
    EXPECT_STREQ(reply, "1000");
    // A range that runs backwards, a word, a negative number, a number with a letter after it and
    // one too large to hold are all refused with the same code.
    for (const char* bad : {"play m from 600 to 300", "play m from x", "play m to -5", "seek m to 1s",
                            "play m from 99999999999999999999"})
        EXPECT_EQ(Mci_SendString(bad, nullptr, 0), kHMciBadParameter) << bad;
    Mci_SendString("close m", nullptr, 0);
}

TEST_F(MusicOnLoopback, AFileThatIsNoMpegAudioIsNotOpened)
{
    // One byte value repeated throughout. An MPEG audio frame begins with eleven set bits, which
    // this pattern does not contain, so no frame can be found.
    dir.Write("noise.mp3", std::string(5000, '\x5a'));
    testgames::CapturedLog log;
    MCIMusic_Play("noise.mp3", false);
    EXPECT_FALSE(MCIMusic_IsPlaying());
    EXPECT_NE(log.Text().find("error opening mp3 file " + dir / "noise.mp3" + " - The file cannot be played"),
              std::string::npos)
        << log.Text();
}

}  // namespace QS_FILE_ID
