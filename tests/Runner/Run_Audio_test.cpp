// End-to-end run of a game that uses the audio built-ins, through the real
// runner with no sound card (the audio test runner, tests/runners/audio.cpp):
// it loads an audio group from the file beside it, sees the load event, plays
// and unloads the group, and reaches buffer sounds, play queues, positioned
// voices, a stream in a sync group and recording.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "runners/audio_codes.h"
#include "support/AudioFixtures.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/Mp3Fixture.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamedata;
using audiotest::SoundInGroup;

namespace {
constexpr int kFrames = audiotest::kRate / 5;


std::vector<uint8_t> AudioGame()
{
    FormWriter w;
    GeneralHeader header;
    header.major = 1;
    header.roomOrder = {0};
    w.Gen8(header);
    Options options;
    options.flags |= 0x4;
    w.Optn(options);
    w.Agrp({"audiogroup_default", "sfx"});
    w.Sond({SoundInGroup("beep", 0, 0), SoundInGroup("s1", 1, 0), SoundInGroup("s2", 1, 1), SoundInGroup("s3", 1, 2),
            SoundInGroup("s4", 1, 3)});
    w.Audo({audiotest::Wav16(audiotest::Square(kFrames, {1}), 1)});
    ObjectEntry player;
    player.name = "player";
    player.events[0].push_back(EventEntry{0, AUDIO_CREATE});
    player.events[3].push_back(EventEntry{0, AUDIO_STEP});
    player.events[7].push_back(EventEntry{72, AUDIO_LOADED});
    w.Objt({player});
    RoomEntry room;
    room.name = "room";
    room.speed = 1000;
    room.instances = {RoomInstanceEntry{}};
    w.Room({room});
    w.Strg();
    return w.Finish();
}

std::vector<uint8_t> GroupFile()
{
    const std::vector<uint8_t> sound = audiotest::Wav16(audiotest::Square(kFrames, {1, 1}), 2);
    FormWriter w;
    w.Audo({sound, sound, sound, sound});
    return w.Finish();
}

}  // namespace

TEST(RunAudio, AGameLoadsPlaysAndUnloadsAnAudioGroupAndReachesEveryKindOfSound)
{
    TempFolder dir;
    ASSERT_TRUE(WriteFile(dir / "audiogroup1.dat", GroupFile()));
    const auto ogg = audiotest::EncodeOgg(audiotest::Square(kFrames, {1}), 1);
    if (ogg) {
        ASSERT_TRUE(WriteFile(dir / "tone.ogg", *ogg));
    }
    const auto misread = audiotest::OggWithAForeignPageInside();
    ASSERT_TRUE(WriteFile(dir / "misread.ogg", misread.value_or(std::vector<uint8_t>(9, 'x'))));

    const std::string runner = std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_audio";
    const ProcessRun run =
        testgames::RunGame(dir, AudioGame(), "-headless -debugoutput " + ShellQuote(dir / "log.txt"), runner, "ALSOFT_DRIVERS=null");
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> lines = run.Lines();
    std::string all;
    for (const std::string& line : lines) all += line + "\n";

    EXPECT_EQ(run.Lines("load "), std::vector<std::string>{"load 1 0"}) << all;
    EXPECT_EQ(run.Lines("group0 "), std::vector<std::string>{"group0 1 100 sfx"}) << all;
    EXPECT_EQ(run.Lines("buffer "), std::vector<std::string>{"buffer 100000 1 queue 200000 1"}) << all;
    EXPECT_EQ(run.Lines("positioned "), std::vector<std::string>{"positioned 1 1"}) << all;
    EXPECT_EQ(run.Lines("stream "), std::vector<std::string>{ogg ? "stream 300000 1 sync 1" : "stream -1 0 sync 0"})
        << all;
    // A file the decoder would misread makes no stream, and the log says so.
    EXPECT_EQ(run.Lines("misread "), std::vector<std::string>{"misread stream -1"}) << all;
    std::ifstream logFile(dir / "log.txt");
    const std::string log{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
    EXPECT_NE(log.find("audio_create_stream : 'misread.ogg' is not an Ogg Vorbis file"), std::string::npos) << log;
    // No capture device without a sound card: recording from one that does not exist is refused.
    EXPECT_EQ(run.Lines("recording "), std::vector<std::string>{"recording 0 -1"}) << all;

    // The progress climbs to 100 while the frames go on; then one event, the
    // group's sound plays, and after the unload the group loads again.
    const std::vector<std::string> progress = run.Lines("progress ");
    ASSERT_FALSE(progress.empty()) << all;
    double last = 0;
    for (const std::string& p : progress) {
        const double value = std::stod(p.substr(9));
        EXPECT_GE(value, last) << all;
        last = value;
    }
    EXPECT_EQ(last, 100) << all;
    EXPECT_EQ(run.Lines("event "), std::vector<std::string>{"event audiogroup_load 1"}) << all;
    EXPECT_EQ(run.Lines("group sound "), std::vector<std::string>{"group sound 1 1"}) << all;
    EXPECT_EQ(run.Lines("unload "), std::vector<std::string>{"unload 1 0"}) << all;
    EXPECT_EQ(run.Lines("loaded again"), std::vector<std::string>{"loaded again"}) << all;
}

namespace {
// Runs game, whose object's create event is code, with no sound card: what
// it shows goes to out.log in dir, the runner's log to log.txt.
ProcessRun RunCreateEvent(const TempFolder& dir, testgames::BytecodeGameParts& game, const std::string& code)
{
    const int32_t entry = game.code.Add("gml_Object_obj_main_Create_0", code);
    EXPECT_GE(entry, 0) << game.code.Error();
    game.events[0] = {{0, entry}};
    return testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                              "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                  ShellQuote(dir / "log.txt"),
                              QS_RUNNER_PATH, "ALSOFT_DRIVERS=null");
}
}  // namespace

// A game without the audio engine: sound_add refuses what cannot be decoded
// (nothing, garbage, a WAV of no channels) with the reason in the log, and
// takes a WAV file and an MP3, which plays as music with no error logged.
TEST(RunAudio, SoundAddWithoutTheAudioEngineRefusesWhatCannotBeDecoded)
{
    TempFolder dir;
    const std::vector<uint8_t> good = audiotest::Wav16(audiotest::Square(2000, {1}), 1);
    std::vector<uint8_t> noChannels = good;
    noChannels[22] = 0;
    ASSERT_TRUE(WriteFile(dir / "empty.wav", {}));
    ASSERT_TRUE(WriteFile(dir / "garbage.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}));
    ASSERT_TRUE(WriteFile(dir / "silent.wav", noChannels));
    ASSERT_TRUE(WriteFile(dir / "empty.mp3", {}));
    ASSERT_TRUE(WriteFile(dir / "good.wav", good));
    ASSERT_TRUE(WriteFile(dir / "tune.mp3", mp3test::Tone(400)));
    std::string create;
    for (const char* name : {"empty.wav", "garbage.wav", "silent.wav", "empty.mp3", "good.wav", "tune.mp3"})
        create += std::string("push.d 1\nconv.d.v\npush.d 0\nconv.d.v\npush.s \"") + name +
                  "\"\nconv.s.v\ncall.i @sound_add 3\ncall.i @show_debug_message 1\npopz.v\n";
    testgames::BytecodeGameParts game;
    create += "push.d 5\nconv.d.v\ncall.i @sound_play 1\npopz.v\n"
              "push.d 5\nconv.d.v\ncall.i @sound_isplaying 1\ncall.i @show_debug_message 1\npopz.v\n";
    const ProcessRun run = RunCreateEvent(dir, game, create + "call.i @game_end 0\npopz.v");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // A refused file keeps its slot: the next add takes the next index.
    EXPECT_NE(dir.Read("out.log").find("\n-1\n-1\n-1\n-1\n4\n5\n1\n"), std::string::npos) << dir.Read("out.log");
    const std::vector<std::string> errors = {
        "Error reading WAV data of sound empty.wav: not a RIFF WAVE image",
        "Error reading WAV data of sound garbage.wav: not a RIFF WAVE image",
        "Error reading WAV data of sound silent.wav: only PCM of 8 or 16 bits in one or two channels is played",
        "Error reading sound empty.mp3: the file is empty"};
    // Those are all the errors: the MP3 that plays logs none.
    std::vector<std::string> logged;
    std::istringstream lines(dir.Read("log.txt"));
    for (std::string line; std::getline(lines, line);)
        if (line.find("rror") != std::string::npos) logged.push_back(line);
    EXPECT_EQ(logged, errors) << dir.Read("log.txt");
}

// A game without the audio engine whose own sound effects cannot be read:
// each logs the loader's line with the kind of fault and the reason (when
// preloaded, and at the first play otherwise) and plays nothing, while the
// others play.
TEST(RunAudio, ALegacySoundThatCannotBeReadLogsTheLoadersLine)
{
    TempFolder dir;
    testgames::BytecodeGameParts game;
    const auto effect = [](const char* name, int32_t preload, int32_t audio) {
        SoundEntry e = SoundInGroup(name, preload, audio);  // the legacy layer reads the group as the preload flag
        e.kind = 0;
        return e;
    };
    const std::vector<uint8_t> good = audiotest::Wav16(audiotest::Square(2000, {1}), 1);
    game.sounds = {effect("good", 1, 0), effect("text", 1, 1), effect("deep", 1, 2), effect("cut", 0, 3)};
    game.audio = {good, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'},
                  audiotest::WavImage(std::vector<uint8_t>(6, 0), 1, 24, 8000),
                  std::vector<uint8_t>(good.begin(), good.begin() + 30)};
    using namespace gamecode;
    const ProcessRun run = RunCreateEvent(dir, game,
                                          Do("sound_play", {Number(3)}) + Do("sound_play", {Number(0)}) +
                                              Show("playing ", SpaceJoined({Call("sound_isplaying", {Number(0)}),
                                                                            Call("sound_isplaying", {Number(3)})})) +
                                              Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find("\nplaying 1 0\n"), std::string::npos) << dir.Read("out.log");
    std::vector<std::string> logged;
    std::istringstream lines(dir.Read("log.txt"));
    for (std::string line; std::getline(lines, line);)
        if (line.find("rror") != std::string::npos) logged.push_back(line);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "ALUT error on load 0000020f(527) : not a RIFF WAVE image",
                          "ALUT error on load 00000210(528) : only PCM of 8 or 16 bits in one or two channels is played",
                          "ALUT error on load 00000211(529) : a chunk runs past the end of the image"}))
        << dir.Read("log.txt");
}

// A play that takes the voice of another, of a lower priority, starts it as
// a new voice: the pitch, gain and listener mask the game gave the voice it
// took go, and with an Ogg-played voice (which waits for its channel) its
// soft stop and the emitter it played on go too. Four voices, all busy,
// then plays at a higher priority. The engine's logs name a sound decoded
// whole on load whose data is no Ogg and a streamed sound whose file is
// missing, with the file's path; sound_add is nothing for a game of the
// audio engine, which leaves its result undefined.
TEST(RunAudio, APlayThatTakesAnotherVoiceStartsItAfresh)
{
    using namespace gamecode;
    const std::optional<std::vector<uint8_t>> tone = audiotest::EncodeOgg(audiotest::Square(kFrames, {1}), 1);
    TempFolder dir;
    if (tone) {
        ASSERT_TRUE(WriteFile(dir / "tone.ogg", *tone));
    }
    testgames::BytecodeGameParts game;
    game.audioEngine = true;
    SoundEntry broken = SoundInGroup("broken", 0, 1), faraway = SoundInGroup("faraway", 0, -1);
    broken.kind = 103;  // decoded whole on load
    broken.fileName = "broken.ogg";
    faraway.kind = 100;  // streamed from its file
    faraway.fileName = "faraway.ogg";
    game.sounds = {SoundInGroup("beep", 0, 0), broken, faraway};
    game.audio = {audiotest::Wav16(audiotest::Square(kFrames, {1}), 1), std::vector<uint8_t>{'n', 'o', 't', ' ', 'o', 'g', 'g'}};

    const auto play = [](const std::string& sound, double priority) {
        return Call("audio_play_sound", {sound, Number(priority), Number(1)});
    };
    const auto on = [](const char* builtin, const char* voice) { return Call(builtin, {Var(voice)}); };
    const std::string create =
        Do("audio_channel_num", {Number(4)}) + Set("v0", play(Number(0), 1)) +
        Do("audio_sound_pitch", {Var("v0"), Number(2)}) + Do("audio_sound_gain", {Var("v0"), Number(0.5), Number(0)}) +
        Do("audio_sound_set_listener_mask", {Var("v0"), Number(2)}) + play(Number(0), 1) + "popz.v\n" +
        play(Number(0), 1) + "popz.v\n" + play(Number(0), 1) + "popz.v\n" + Set("v4", play(Number(0), 5)) +
        Show("stolen ", SpaceJoined({on("audio_sound_get_pitch", "v4"), on("audio_sound_get_gain", "v4"),
                                     on("audio_sound_get_listener_mask", "v4"), on("audio_is_playing", "v4"),
                                     on("audio_is_playing", "v0")})) +
        Do("audio_sound_length", {Number(2)}) +
        Set("added", Call("sound_add", {Text("beep.wav"), Number(0), Number(0)})) +
        Show("add ", SpaceJoined({Call("typeof", {Var("added")}), Var("added")})) + Do("audio_stop_all", {}) +
        Set("frame", Number(0));
    // Frames later, once the soft stops have freed the four voices.
    std::string ogg;
    if (tone)
        ogg = Set("s", Call("audio_create_stream", {Text("tone.ogg")})) + Set("e", Call("audio_emitter_create", {})) +
              Set("w0", Call("audio_play_sound_on", {Var("e"), Var("s"), Number(1), Number(1)})) +
              Set("w1", play(Var("s"), 1)) + play(Var("s"), 1) + "popz.v\n" + play(Var("s"), 1) + "popz.v\n" +
              Do("audio_stop_sound", {Var("w1")}) + Set("w4", play(Var("s"), 5)) + Set("w5", play(Var("s"), 5)) +
              Do("audio_emitter_free", {Var("e")}) +
              Show("ogg ", SpaceJoined({on("audio_is_playing", "w4"), on("audio_is_playing", "w5")}));
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                       Set("frame", Var("frame") + Number(1) + "add.v.v\n") +
                                           IfEqual(Var("frame"), Number(5), ogg + Do("game_end", {})));
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    const ProcessRun run = RunCreateEvent(dir, game, create);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string out = dir.Read("out.log"), log = dir.Read("log.txt");
    EXPECT_NE(out.find("\nstolen 1 1 1 1 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nadd undefined undefined\n"), std::string::npos) << out;
    if (tone) {
        EXPECT_NE(out.find("\nogg 1 1\n"), std::string::npos) << out;
    }
    for (const std::string& line :
         {std::string("Error -132 opening ogg stream for broken.ogg\n"),
          std::string("Ogg data of broken.ogg refused: the data holds no Ogg page\n"),
          "can't find file for faraway.ogg at " + (dir / "faraway.ogg") + "\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

// A sync group holds 32 sounds: the 33rd is refused with -1, which no
// channel has, and the reason in the log.
TEST(RunAudio, ASyncGroupRefusesItsThirtyThirdSoundWithMinusOne)
{
    const std::optional<std::vector<uint8_t>> tone = audiotest::EncodeOgg(audiotest::Square(kFrames, {1}), 1);
    if (!tone) GTEST_SKIP() << "oggenc is not installed";
    TempFolder dir;
    ASSERT_TRUE(WriteFile(dir / "tone.ogg", *tone));
    const std::string play = "push.v self.100000\npush.v self.100001\ncall.i @audio_play_in_sync_group 2\n";
    testgames::BytecodeGameParts game;
    game.audioEngine = true;
    const ProcessRun run = RunCreateEvent(
        dir, game,
        "push.s \"tone.ogg\"\nconv.s.v\ncall.i @audio_create_stream 1\npop.v.v self.100000\n"
        "push.d 1\nconv.d.v\ncall.i @audio_create_sync_group 1\npop.v.v self.100001\n"
        "push.d 0\nconv.d.v\npop.v.v self.100002\n"
        "loop:\npush.v self.100002\npush.i 32\nset.i.v lt\nbf full\n" + play + "pop.v.v self.100003\n"
        "push.v self.100002\npushi 1\nadd.i.v\npop.v.v self.100002\nb loop\n"
        "full:\npush.v self.100003\ncall.i @show_debug_message 1\npopz.v\n" + play +
        "call.i @show_debug_message 1\npopz.v\ncall.i @game_end 0\npopz.v");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find("\n31\n-1\n"), std::string::npos) << dir.Read("out.log");
    EXPECT_NE(dir.Read("log.txt").find("Too many sounds added to sync group, not adding this one."), std::string::npos)
        << dir.Read("log.txt");
}

}  // namespace QS_FILE_ID
