// The built runner plays a game with sounds where no sound device can be had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AudioFixtures.h"
#include "support/GameFiles.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// A game using the audio engine, with one room and one sound.
std::vector<uint8_t> GameWithASound()
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.roomOrder = {0};
    w.Gen8(h);
    gamedata::Options o;
    o.flags |= 0x4;
    w.Optn(o);
    gamedata::SoundEntry sound;
    sound.name = "beep";
    w.Sond({sound});
    w.Audo({audiotest::Wav16(audiotest::Square(100, {1}), 1)});
    gamedata::RoomEntry room;
    room.name = "room";
    w.Room({room});
    w.Strg();
    return w.Finish();
}

// Runs the runner on the game with the environment prefix until its main
// loop is entered; the log console writes to the -debugoutput file.
ProcessRun RunUntilStarted(const TempFolder& dir, const std::string& environment, const std::string& options,
                           const std::string& log)
{
    const std::string started = dir / (log + ".started");
    ProcessWait wait;
    wait.text = "Entering main loop.";
    wait.awaitFile = started;
    return RunProcess(environment + " " + ShellQuote(QS_RUNNER_PATH) + " -headless -game " + ShellQuote(dir / "g.win") +
                          " " + options + " -debugoutput " + ShellQuote(dir / log) + " -output " + ShellQuote(started),
                      wait);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(SoundHardwareProcess, WithoutASoundDeviceOrWithNoAudioTheGameRunsAfterOneLogLine)
{
    TempFolder dir;
    const std::vector<uint8_t> game = GameWithASound();
    dir.Write("g.win", std::string(game.begin(), game.end()));
    const struct {
        const char* environment;
        const char* options;
        const char* line;
    } cases[] = {
        {"ALSOFT_DRIVERS=no_such_driver", "", "Audio: no sound device could be opened"},
        {"ALSOFT_DRIVERS=null", "-noaudio", "Audio: sound is off (-noaudio)"},
        {"ALSOFT_DRIVERS=null", "", "Audio: playing on \""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string log = "log" + std::to_string(n++) + ".txt";
        const ProcessRun r = RunUntilStarted(dir, c.environment, c.options, log);
        EXPECT_TRUE(r.reached) << c.environment << " " << c.options << ": " << r.Describe();
        const std::string text = dir.Read(log);
        EXPECT_EQ(Count(text, c.line), 1u) << c.environment << " " << c.options << ": " << text;
        EXPECT_EQ(Count(text, "Audio: "), 1u) << text;
    }
}

// The sound and window libraries write their own lines to standard error when
// no device or display answers; the runner keeps them quiet, unless the user
// asks the audio library for its log, and says what failed in its own words.
TEST(SoundHardwareProcess, WithoutADeviceOrADisplayTheLibrariesWriteNothing)
{
    TempFolder dir;
    const std::vector<uint8_t> game = GameWithASound();
    dir.Write("g.win", std::string(game.begin(), game.end()));
    // ALSA without a configuration has no default device, on any machine.
    dir.Write("empty.conf", "");
    const std::string alsa = "ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=" + ShellQuote(dir / "empty.conf");

    const ProcessRun quiet = RunUntilStarted(dir, alsa, "", "quiet.txt");
    EXPECT_TRUE(quiet.reached) << quiet.Describe();
    EXPECT_EQ(Count(dir.Read("quiet.txt"), "Audio: no sound device could be opened"), 1u) << dir.Read("quiet.txt");
    EXPECT_EQ(Count(quiet.output, "ALSA lib"), 0u) << quiet.output;
    EXPECT_EQ(Count(quiet.output, "AL lib"), 0u) << quiet.output;

    const ProcessRun asked = RunUntilStarted(dir, alsa + " ALSOFT_LOGLEVEL=1", "", "asked.txt");
    EXPECT_TRUE(asked.reached) << asked.Describe();
    EXPECT_NE(Count(asked.output, "AL lib: (EE)"), 0u) << asked.output;

    // A Wayland display named, no X11 display and no runtime folder: SDL tries
    // X11, then Wayland, which cannot be reached.
    const ProcessRun noDisplay = RunUntilStarted(
        dir, "env -u DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER WAYLAND_DISPLAY=wayland-0",
        "-noaudio", "nodisplay.txt");
    EXPECT_TRUE(noDisplay.reached) << noDisplay.Describe();
    EXPECT_EQ(Count(noDisplay.output, "XDG_RUNTIME_DIR"), 0u) << noDisplay.output;
}

}  // namespace QS_FILE_ID
