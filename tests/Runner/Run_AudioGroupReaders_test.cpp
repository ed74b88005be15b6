// What reads an audio group's file, through the real runner, against every
// way the group goes: sound 0 is an Ogg sound kept compressed in
// "audiogroup17.dat", played from that file as it loops. Each row is a reader
// (a voice, a voice on an emitter; a sync group that holds the sound beside a
// stream, playing, paused, stopped and started again after the unload, or
// started only after it) and a way (an unload, an unload at the game's end, a
// restart and then an unload, an unload and a change to another game).
// Nothing may read the file once it is gone: under the sanitizer build such a
// read ends the run with a report. A new play of the group's sound after the
// unload is refused, the unload ends, and a sync group plays on with its
// stream.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/AudioFixtures.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kGroup = 17;

// Runs then when the comparison pushed holds.
std::string IfBool(const std::string& comparison, const std::string& then)
{
    const std::string skip = NewLabel("skip");
    return comparison + "bf " + skip + "\n" + then + skip + ":\n";
}

// Runs then when the value pushed is true.
std::string IfTrue(const std::string& value, const std::string& then)
{
    return IfBool(value + "conv.v.b\n", then);
}

std::string Greater(const std::string& a, const std::string& b)
{
    return a + b + "set.v.v gt\n";
}

std::string Group()
{
    return Number(kGroup);
}

std::string SyncPosition()
{
    return Call("audio_sync_group_get_track_pos", {Number(0)});
}

struct Reader {
    const char* name;
    std::string setup;    // starts reading
    std::string reading;  // pushes a comparison that holds once it reads
    std::string before;   // just before the way
    std::string after;    // right after the unload
    std::string again;    // at every step after the unload
    bool sync;            // a sync group, which plays on
};

// A looping sync group (id 0) of the group's sound, then a stream.
std::string SyncGroup(bool start)
{
    return Do("audio_create_sync_group", {Number(1)}) + Do("audio_play_in_sync_group", {Number(0), Number(0)}) +
           Do("audio_play_in_sync_group", {Number(0), Call("audio_create_stream", {Text("tone.ogg")})}) +
           (start ? Do("audio_start_sync_group", {Number(0)}) : "");
}

std::vector<Reader> Readers()
{
    const std::string voiceReads = Greater(Call("audio_sound_get_track_position", {Var("v")}), Number(0.05));
    const std::string syncReads = Greater(SyncPosition(), Number(0.05));
    const std::string start = Do("audio_start_sync_group", {Number(0)});
    // A pause and a resume that its thread takes in one cycle leave it
    // paused: the resume is asked for until the group plays.
    const std::string resume = Do("audio_resume_sync_group", {Number(0)});
    return {
        {"a voice", Set("v", Call("audio_play_sound", {Number(0), Number(1), Number(1)})), voiceReads, "", "", "",
         false},
        {"a voice on an emitter",
         Set("v", Call("audio_play_sound_on", {Call("audio_emitter_create", {}), Number(0), Number(1), Number(1)})),
         voiceReads, "", "", "", false},
        {"a sync group playing", SyncGroup(true), syncReads, "", "", "", true},
        {"a sync group paused", SyncGroup(true), syncReads, Do("audio_pause_sync_group", {Number(0)}), "", resume,
         true},
        {"a sync group stopped, then started", SyncGroup(true), syncReads, Do("audio_stop_sync_group", {Number(0)}),
         start, "", true},
        {"a sync group started after", SyncGroup(false), Number(0) + Number(0) + "set.v.v eq\n", "", start, "", true},
    };
}

// The unload, and what a new play of the group's sound gives then; p is
// where a sync group stood.
std::string Unload(const Reader& reader)
{
    return Set("p", SyncPosition()) + Do("audio_group_unload", {Group()}) +
           Show("refused ", SpaceJoined({Call("audio_play_sound", {Number(0), Number(1), Number(0)}),
                                         Call("audio_play_in_sync_group", {Number(0), Number(0)})})) +
           reader.after;
}

struct Way {
    const char* name;
    std::string (*code)(const Reader& reader);  // what the game does once the reader reads
    enum { kGoesOn, kEnds, kChanges } then;      // after the unload
};

const Way kWays[] = {
    {"an unload", [](const Reader& r) { return r.before + Unload(r) + Set("phase", Number(2)); }, Way::kGoesOn},
    {"an unload at the game's end", [](const Reader& r) { return r.before + Unload(r) + Do("game_end", {}); },
     Way::kEnds},
    {"a restart, then an unload", [](const Reader& r) { return r.before + Do("game_restart", {}); }, Way::kGoesOn},
    {"an unload and a change of game",
     [](const Reader& r) {
         return r.before + Unload(r) + Do("kvw_player_run", {Text("other.win"), Text("slot"), Number(0), Number(0)});
     },
     Way::kChanges},
};

// The game of one row. A restarted game finds the group loaded still and
// unloads it; a game run again after the change says so and ends.
std::vector<uint8_t> RowGame(const Reader& reader, const Way& way)
{
    testgames::BytecodeGameParts game;
    game.audioEngine = true;
    game.audioGroups.push_back(std::string("audiogroup_default"));
    for (int g = 1; g <= kGroup; ++g) game.audioGroups.push_back("group" + std::to_string(g));
    gamedata::SoundEntry sound = audiotest::SoundInGroup("tone17", kGroup, 0);
    sound.kind = 102;  // kept compressed, decoded while it plays
    sound.extension = ".ogg";
    game.sounds = {sound};
    const std::string back = NewLabel("back"), done = NewLabel("done");
    const std::string create = Call("kvw_player_restarted", {}) + "conv.v.b\nbf " + back + "\n" +
                               Do("show_debug_message", {Text("back")}) + Do("game_end", {}) + "b " + done + "\n" +
                               back + ":\n" + Set("phase", Number(0)) +
                               Set("restarted", Call("audio_group_is_loaded", {Group()})) +
                               IfEqual(Var("restarted"), Number(0), Do("audio_group_load", {Group()})) + done + ":\n";
    // After the unload a sync group plays on for a second, long enough for
    // any read of the file to be caught; then the group loads again once the
    // unload has ended.
    const std::string step =
        IfEqual(Var("phase"), Number(3),
                IfTrue(Call("audio_group_load", {Group()}),
                       Do("show_debug_message", {Text("unloaded")}) +
                           Show("end ", SpaceJoined({Call("audio_is_playing", {Number(0)}),
                                                     Call("audio_sync_group_is_playing", {Number(0)})})) +
                           Do("game_end", {}) + Set("phase", Number(4)))) +
        IfEqual(Var("phase"), Number(2),
                reader.again + IfBool(SyncPosition() + Number(0) + "set.v.v lt\n", Set("phase", Number(3))) +
                    IfBool(Greater(SyncPosition(), Var("p") + Number(1) + "add.v.v\n"), Set("phase", Number(3)))) +
        IfEqual(Var("phase"), Number(1), IfBool(reader.reading, way.code(reader))) +
        IfEqual(Var("phase"), Number(0),
                IfTrue(Call("audio_group_is_loaded", {Group()}),
                       IfTrue(Var("restarted"), Unload(reader) + Set("phase", Number(2))) +
                           IfEqual(Var("restarted"), Number(0), reader.setup + Set("phase", Number(1)))));
    return testgames::CreateAndStepGame(game, create, step);
}

// The game changed to: it says so and ends.
std::vector<uint8_t> OtherGame()
{
    testgames::BytecodeGameParts game;
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0",
                                          Do("show_debug_message", {Text("other")}) + Do("game_end", {}));
    EXPECT_GE(created, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

TEST(RunAudioGroupReaders, NothingReadsAGroupsFileOnceItIsGoneHoweverTheGroupGoes)
{
    // A fifth of a second, looped: every block a sync group mixes reads the file again.
    const std::optional<std::vector<uint8_t>> tone =
        audiotest::EncodeOgg(audiotest::Square(audiotest::kRate / 5, {1}), 1);
    if (!tone) GTEST_SKIP() << "oggenc is not installed";
    gamedata::FormWriter group;
    group.Audo({*tone});
    const std::vector<uint8_t> groupFile = group.Finish(), other = OtherGame();

    struct Row {
        std::string name;
        std::vector<uint8_t> game;
        bool sync;
        const Way* way;
    };
    std::vector<Row> rows;
    for (const Reader& reader : Readers())
        for (const Way& way : kWays)
            rows.push_back({std::string(reader.name) + ", " + way.name, RowGame(reader, way), reader.sync, &way});
    std::vector<TempFolder> dirs(rows.size());
    for (const TempFolder& dir : dirs) {
        ASSERT_TRUE(gamedata::WriteFile(dir / ("audiogroup" + std::to_string(kGroup) + ".dat"), groupFile));
        ASSERT_TRUE(gamedata::WriteFile(dir / "tone.ogg", *tone));
        ASSERT_TRUE(gamedata::WriteFile(dir / "other.win", other));
    }
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(rows.size(), [&](size_t i) {
        return testgames::RunGame(dirs[i], rows[i].game, "-headless -output " + ShellQuote(dirs[i] / "out.log"),
                                  QS_RUNNER_PATH, "ALSOFT_DRIVERS=null");
    });

    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ProcessRun run = runs[i];
        run.output = dirs[i].Read("out.log") + run.output;
        ASSERT_FALSE(run.timedOut) << run.Describe();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.Describe();
        EXPECT_EQ(run.Lines("refused "), std::vector<std::string>{"refused -1 -1"}) << run.Describe();
        if (rows[i].way->then == Way::kChanges) {
            EXPECT_EQ(run.Lines("other"), std::vector<std::string>{"other"}) << run.Describe();
            EXPECT_EQ(run.Lines("back"), std::vector<std::string>{"back"}) << run.Describe();
        } else if (rows[i].way->then == Way::kGoesOn) {
            EXPECT_EQ(run.Lines("unloaded"), std::vector<std::string>{"unloaded"}) << run.Describe();
            EXPECT_EQ(run.Lines("end "), std::vector<std::string>{rows[i].sync ? "end 0 1" : "end 0 0"})
                << run.Describe();
        }
    }
}

}  // namespace QS_FILE_ID
