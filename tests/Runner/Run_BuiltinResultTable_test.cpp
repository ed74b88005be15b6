// One table of what a game gets from built-ins that give no result on some
// or all of their paths, through both roads that call built-ins: the game
// file's bytecode in the interpreter (quillstep_plain) and a linked game
// module's compiled calls (the results test runner, tests/runners/results.cpp),
// both on the same game file, so that every row is checked on both. A
// built-in that gives no result gives undefined, also when an object-mode
// game calls it as a function value; the rows where one gives a value on a
// path of failure show that value.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/AudioFixtures.h"
#include "support/CellTables.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// The game as it runs, as it runs with -noaudio, and in object mode.
enum class Game { Audio, NoAudio, ObjectMode };

struct Arg {
    bool text;
    std::string value;
};
Arg N(double v)
{
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", v);
    return {false, number};
}
Arg S(const std::string& t) { return {true, t}; }

struct Row {
    const char* key;
    Game game;
    const char* function;
    std::vector<Arg> args;
    const char* shown;  // typeof, then string() of the result
    bool asValue = false;  // called as a function value (object mode only)
};

const char* const kUndefined = "undefined undefined";

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        // The debug overlay's switch gives nothing either way.
        {"overlay_on", Game::Audio, "show_debug_overlay", {N(1)}, kUndefined},
        {"overlay_off", Game::Audio, "show_debug_overlay", {N(0)}, kUndefined},
        // With the audio engine chosen, the legacy sound_add does nothing.
        {"sound_add", Game::Audio, "sound_add", {S("missing.wav"), N(0), N(0)}, kUndefined},
        // With -noaudio every audio built-in returns at once, all but
        // audio_stop_recording, which asks its back end (no recorder: -1).
        {"play_sound", Game::NoAudio, "audio_play_sound", {N(0), N(1), N(0)}, kUndefined},
        {"exists", Game::NoAudio, "audio_exists", {N(0)}, kUndefined},
        {"system", Game::NoAudio, "audio_system", {}, kUndefined},
        {"sound_length", Game::NoAudio, "audio_sound_length", {N(0)}, kUndefined},
        {"emitter_create", Game::NoAudio, "audio_emitter_create", {}, kUndefined},
        {"emitter_exists", Game::NoAudio, "audio_emitter_exists", {N(0)}, kUndefined},
        {"listener_count", Game::NoAudio, "audio_get_listener_count", {}, kUndefined},
        {"listener_data", Game::NoAudio, "audio_listener_get_data", {N(0)}, kUndefined},
        {"master_gain", Game::NoAudio, "audio_get_master_gain", {N(0)}, kUndefined},
        {"recorder_count", Game::NoAudio, "audio_get_recorder_count", {}, kUndefined},
        {"start_recording", Game::NoAudio, "audio_start_recording", {N(0)}, kUndefined},
        {"create_stream", Game::NoAudio, "audio_create_stream", {S("missing.ogg")}, kUndefined},
        {"group_load", Game::NoAudio, "audio_group_load", {N(1)}, kUndefined},
        {"recorder_info", Game::NoAudio, "audio_get_recorder_info", {N(0)}, kUndefined},
        {"stop_recording", Game::NoAudio, "audio_stop_recording", {N(0)}, "number -1"},
        // The same built-ins with the audio on give their values.
        {"exists_on", Game::Audio, "audio_exists", {N(0)}, "number 1"},
        {"system_on", Game::Audio, "audio_system", {}, "number 1"},
        // The flushes give 0.
        {"draw_flush", Game::Audio, "draw_flush", {}, "number 0"},
        {"texture_flush", Game::Audio, "draw_texture_flush", {}, "number 0"},
        // A setter gives nothing; a bad handle, a missing sprite or file or a
        // non-array gives nothing where no value is named for it, and the
        // value named where there is one.
        {"set_colour", Game::Audio, "draw_set_colour", {N(255)}, kUndefined},
        {"list_size_bad", Game::Audio, "ds_list_size", {N(-1)}, kUndefined},
        {"grid_width_bad", Game::Audio, "ds_grid_width", {N(-1)}, "number 0"},
        {"sprite_texture_missing", Game::Audio, "sprite_get_texture", {N(99), N(0)}, kUndefined},
        {"array_get_2d", Game::Audio, "array_get_2D", {N(0), N(0), N(0)}, kUndefined},
        {"delete_missing", Game::Audio, "file_delete", {S("missing.txt")}, kUndefined},
        // Called as a function value the same.
        {"overlay_value", Game::ObjectMode, "show_debug_overlay", {N(1)}, kUndefined, true},
        {"draw_flush_value", Game::ObjectMode, "draw_flush", {}, "number 0", true},
    };
    return rows;
}

std::string ArgCode(const Arg& a) { return a.text ? Text(a.value) : Number(std::stod(a.value)); }

// The call of a row: by name, or through the built-in's function value with
// the global scope as this.
std::string CallCode(const Row& row, const std::vector<std::string>& args)
{
    if (!row.asValue) return Call(row.function, args);
    return objectcode::Apply(Var(row.function), Call("@@GlobalScope@@", {}), args);
}

// The rows of one run as the game's create event: each result kept in a
// global, then shown as its row's cell.
std::string TableCode(Game run)
{
    std::string code;
    for (const Row& row : Rows()) {
        if (row.game != run) continue;
        std::vector<std::string> args;
        for (const Arg& a : row.args) args.push_back(ArgCode(a));
        code += Set("r", CallCode(row, args)) +
                Do("show_debug_message", {Text(std::string("CELL ") + row.key + " ") + Call("typeof", {Var("r")}) +
                                          "add.v.v\n" + Text(" ") + "add.v.v\n" + Call("string", {Var("r")}) +
                                          "add.v.v\n"});
    }
    return code + Do("show_debug_message", {Text("CELLS DONE")}) + Do("game_end", {});
}

// The same rows for the compiled road's runner ("value:" before the name of
// a built-in called as a function value).
std::string RowsFile(Game run)
{
    std::string text;
    for (const Row& row : Rows()) {
        if (row.game != run) continue;
        text += row.key + std::string("\t") + (row.asValue ? "value:" : "") + row.function;
        for (const Arg& a : row.args) text += std::string("\t") + (a.text ? "s:" : "n:") + a.value;
        text += "\n";
    }
    return text;
}

std::vector<testgames::ExpectedCell> Expected(Game run)
{
    std::vector<testgames::ExpectedCell> cells;
    for (const Row& row : Rows())
        if (row.game == run) cells.push_back({row.key, row.key + std::string(" (") + row.function + ")", row.shown});
    return cells;
}

std::vector<uint8_t> GameFile(Game run)
{
    testgames::BytecodeGameParts game;
    game.objectMode = run == Game::ObjectMode;
    game.audioEngine = true;
    game.sounds = {audiotest::SoundInGroup("beep", 0, 0)};
    game.audio = {audiotest::Wav16(audiotest::Square(2000, {1}), 1)};
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", TableCode(run));
    EXPECT_EQ(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

TEST(RunBuiltinResultTable, BuiltinsGiveUndefinedWhereTheyGiveNoResultOnBothRoads)
{
    for (const Game run : {Game::Audio, Game::NoAudio, Game::ObjectMode}) {
        const std::string options = std::string("-headless") + (run == Game::NoAudio ? " -noaudio" : "");
        const std::vector<uint8_t> game = GameFile(run);
        {
            SCOPED_TRACE("interpreter");
            TempFolder dir;
            ProcessRun interpreted = testgames::RunGame(dir, game, options + " -output " + ShellQuote(dir / "out.log"));
            interpreted.output += dir.Read("out.log");
            testgames::ExpectCells(interpreted, Expected(run));
        }
        {
            SCOPED_TRACE("compiled code");
            TempFolder dir;
            std::ofstream(dir / "rows.txt") << RowsFile(run);
            const std::string runner = std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_results";
            const ProcessRun compiled = testgames::RunGame(
                dir, game, options, runner, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null");
            testgames::ExpectCells(compiled, Expected(run));
        }
    }
}

}  // namespace QS_FILE_ID
