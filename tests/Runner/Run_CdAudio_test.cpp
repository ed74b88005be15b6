// The CD built-ins and the media command built-in through the real runner, on
// a disc image the test writes, chosen with QS_CD_DEVICE.
#include <gtest/gtest.h>

#include <string>

#include "support/CdImage.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
std::string Show(const std::string& push) { return "\n" + push + "\ncall.i @show_debug_message 1\npopz.v\n"; }
std::string Number(int n) { return "push.d " + std::to_string(n) + "\nconv.d.v\n"; }
std::string Do(const std::string& call) { return "\n" + call + "\npopz.v\n"; }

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
}  // namespace

}  // namespace QS_FILE_ID
