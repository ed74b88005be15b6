// The CD built-ins and the media command built-in through the real runner, on
// a disc image the test writes, chosen with QS_CD_DEVICE.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/CdImage.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/Mp3Fixture.h"

namespace QS_FILE_ID {

namespace {
std::string Show(const std::string& push) { return "\n" + push + "\ncall.i @show_debug_message 1\npopz.v\n"; }
std::string Number(int n) { return "push.d " + std::to_string(n) + "\nconv.d.v\n"; }
std::string Do(const std::string& call) { return "\n" + call + "\npopz.v\n"; }
std::string Mci(const std::string& command)
{
    return "push.s \"" + command + "\"\nconv.s.v\ncall.i @MCI_command 1";
}

TEST(RunCdAudio, TheCdBuiltInsPlayADiscImage)
{
    TempFolder dir;
    const std::string cue = cdtest::WriteImage(dir.Path(), {75, 150, 45});
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add(
        "gml_Object_obj_main_Create_0",
        Do("call.i @cd_init 0") + Show("call.i @cd_present 0") + Show("call.i @cd_number 0") +
            Show("call.i @cd_length 0") + Show(Number(2) + "call.i @cd_track_length 1") +
            Do(Number(2) + Number(2) + "call.i @cd_play 2") + Show("call.i @cd_playing 0") +
            Show("call.i @cd_track 0") + Do("call.i @cd_pause 0") + Show("call.i @cd_paused 0") +
            Show("push.s \"status cdaudio mode\"\nconv.s.v\ncall.i @MCI_command 1") +
            Do(Number(1500) + "call.i @cd_set_track_position 1") + Show("call.i @cd_position 0") +
            Do("call.i @cd_open_door 0") + Show("call.i @cd_present 0") + Do("call.i @cd_close_door 0") +
            Show("call.i @cd_number 0") + Do(Number(3) + Number(3) + "call.i @action_cd_play 2") +
            Show("call.i @action_cd_playing 0") + Show("call.i @action_cd_present 0") + Do("call.i @game_end 0"));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    const ProcessRun run =
        testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"),
                           QS_RUNNER_PATH, "ALSOFT_DRIVERS=null QS_CD_DEVICE=" + ShellQuote(cue));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    // Present, 3 tracks, 3.6 s, track 2 of 2 s, playing track 2, paused,
    // sought 1 s into track 2 (whole seconds), no disc with the door open, 3
    // tracks once it closes; the CD actions play it too.
    EXPECT_NE(log.find("1\n3\n3600\n2000\n1\n2\n1\npaused\n2000\n0\n3\n1\n1\n"), std::string::npos) << log;
}

// Without a sound device the CD and the music of the media commands play in
// silence: positions, modes, pause, seek and the end of play follow the
// clock. The create event starts the disc (tracks of 1, 2 and 0.6 s) and a
// 0.4 s MP3; once the disc is 0.3 s in, the step event looks, pauses, seeks
// into track 2 and plays track 3, which ends with the disc 0.6 s later.
TEST(RunCdAudio, WithoutASoundDeviceTheDiscAndTheMusicFollowTheClock)
{
    TempFolder dir;
    const std::string cue = cdtest::WriteImage(dir.Path(), {75, 150, 45});
    const std::vector<uint8_t> tone = mp3test::Tone(50);
    dir.Write("tone.mp3", std::string(tone.begin(), tone.end()));
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add(
        "gml_Object_obj_main_Create_0",
        "call.i @get_timer 0\npop.v.v self.$t0\n" + Number(1) + "pop.v.v self.$phase\n" +
            Show(Mci("open tone.mp3 type mpegvideo alias m")) + Show(Mci("status m length")) +
            Show(Mci("play m")) + Do(Number(3) + Number(1) + "call.i @cd_play 2") + Show("call.i @cd_playing 0") +
            Show(Mci("status cdaudio mode")));
    const int32_t step = game.code.Add(
        "gml_Object_obj_main_Step_0",
        "push.v self.$phase\n" + Number(1) + "set.v.v eq\nbf second\ncall.i @cd_position 0\n" + Number(300) +
            "set.v.v ge\nbf second\n" + Show("call.i @cd_playing 0") +
            Show(Mci("status m position") + "\ncall.i @real 1\n" + Number(300) + "set.v.v ge\nconv.b.v") +
            Do("call.i @cd_pause 0") + Show(Mci("status cdaudio mode")) + Show("call.i @cd_paused 0") +
            Do(Number(1500) + "call.i @cd_set_position 1") + Show("call.i @cd_position 0") +
            Show("call.i @cd_track 0") + Show(Mci("status cdaudio mode")) +
            Do(Number(3) + Number(3) + "call.i @cd_play 2") + Number(2) + "pop.v.v self.$phase\n"
            "second:\npush.v self.$phase\n" + Number(2) + "set.v.v eq\nbf late\ncall.i @cd_playing 0\n" +
            Number(0) + "set.v.v eq\nbf late\n" + Show(Mci("status cdaudio mode")) +
            Show("call.i @cd_position 0") + Show(Mci("status m mode")) + Show(Mci("status m position")) +
            Do("call.i @game_end 0") +
            "late:\ncall.i @get_timer 0\npush.v self.$t0\nsub.v.v\n" + Number(20000000) +
            "set.v.v gt\nbf done\n" + Show("push.s \"timed out\"\nconv.s.v") + Do("call.i @game_end 0") + "done:");
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    const std::vector<uint8_t> bytes = testgames::WriteBytecodeGame(game);
    // Sound off by the option, and no device to be had.
    for (const char* how : {"-noaudio", ""}) {
        SCOPED_TRACE(how);
        const ProcessRun run = testgames::RunGame(dir, bytes, std::string("-headless ") + how + " -output " +
                                                                  ShellQuote(dir / "out.log"),
                                                  QS_RUNNER_PATH, "ALSOFT_DRIVERS=no_such_driver QS_CD_DEVICE=" + ShellQuote(cue));
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        const std::string log = dir.Read("out.log");
        std::remove((dir / "out.log").c_str());
        // The MP3 opens, is 0.4 s long and plays; so does the disc. 0.3 s in:
        // both still on (the music past 0.3 s); paused; sought to 1.5 s, in
        // track 2, stopped; track 3 plays to the end of the disc, 3.6 s,
        // and the music has ended at its end.
        EXPECT_NE(log.find("\n400\n\n1\nplaying\n1\n1\npaused\n1\n1500\n2\nstopped\n"
                           "stopped\n3600\nstopped\n400\n"),
                  std::string::npos)
            << log;
    }
}
}  // namespace

}  // namespace QS_FILE_ID
