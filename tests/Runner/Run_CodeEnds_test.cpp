// Games whose events, scripts and room creation code end in each kind of
// statement, run by the real runner without a game module: the run reaches
// the end of every entry, whether the entry has local slots or not, in a
// window and headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string Show(const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v\n";
}

// Code ending in one kind of statement, which shows what it ran with tag in front.
struct Ending {
    const char* name;
    std::string (*code)(const std::string& tag);
    const char* shown;  // what it shows after the tag, line by line
};

const Ending kEndings[] = {
    // The then-branch is taken: its "b" jumps over the else block to the end.
    {"if/else",
     [](const std::string& tag) {
         return "push.d 1\nconv.d.v\nconv.v.b\nbf other\n" + Show(tag + " then") + "b done\nother:\n" +
                Show(tag + " else") + "done:\n";
     },
     " then\n"},
    // while (n < 2): the loop's "b" goes back to the test, whose "bf" leaves at the end.
    {"loop",
     [](const std::string& tag) {
         return "push.d 0\nconv.d.v\npop.v.v global.100003\ntop:\npush.v global.100003\npush.d 2\nconv.d.v\n"
                "set.v.v lt\nbf done\n" + Show(tag + " loop") +
                "push.v global.100003\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v global.100003\nb top\ndone:\n";
     },
     " loop\n loop\n"},
    // with (self): the block's end is the last instruction.
    {"with",
     [](const std::string& tag) {
         return "push.i -1\npushenv done\nbody:\n" + Show(tag + " with") + "done:\npopenv body\n";
     },
     " with\n"},
    // with (self) { ...; break }: the break's "b" goes to the end.
    {"with and break",
     [](const std::string& tag) {
         return "push.i -1\npushenv done\nbody:\n" + Show(tag + " break") +
                "popenv done exit\nb after\ndone:\npopenv body\nafter:\n";
     },
     " break\n"},
    {"exit", [](const std::string& tag) { return Show(tag + " exit") + "exit.i\n"; }, " exit\n"},
};

// The create event calls scr_end and ends in the statement; so do the
// script, the room creation code and the step event, which ends the game
// first (when the run gets that far). Every entry has that many local slots.
std::vector<uint8_t> EndingGame(const Ending& ending, uint16_t locals)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t script = code.Add("gml_Script_scr_end", ending.code("script"), 1, locals);
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    "push.d 1\nconv.d.v\ncall.i @scr_end 1\npopz.v\n" + ending.code("create"), 0,
                                    locals);
    const int32_t step =
        code.Add("gml_Object_obj_main_Step_0", "call.i @game_end 0\npopz.v\n" + ending.code("step"), 0, locals);
    game.roomCode = code.Add("gml_Room_room0_Create", ending.code("room"), 0, locals);
    EXPECT_TRUE(code.Error().empty()) << code.Error();
    game.scripts = {gamedata::Script{"scr_end", static_cast<uint32_t>(script)}};
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    return testgames::WriteBytecodeGame(game);
}

// The lines of text that begin with one of the entries' tags.
std::string Tagged(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        for (const char* tag : {"script ", "create ", "room ", "step "})
            if (line.rfind(tag, 0) == 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

// A headless run ends after the room creation code, before the first step.
std::string Expected(const Ending& ending, bool headless)
{
    std::string out;
    for (const std::string tag : {"script", "create", "room", "step"}) {
        if (headless && tag == "step") break;
        const std::string shown = ending.shown;
        for (size_t at = 0; at < shown.size();) {
            const size_t end = shown.find('\n', at);
            out += tag + shown.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    return out;
}
}  // namespace

TEST(RunCodeEnds, EveryEntryRunsToItsEndWhateverItsLastStatement)
{
    // Far above a run's second or two: a run that no longer ends is reported, not waited for.
    ProcessWait wait;
    wait.ceilingSeconds = 60;
    for (const Ending& ending : kEndings) {
        for (const uint16_t locals : {uint16_t{0}, uint16_t{2}}) {
            for (const char* mode : {"-headless", ""}) {
                SCOPED_TRACE(std::string(ending.name) + ", locals " + std::to_string(locals) + ", " +
                             (*mode ? "headless" : "in a window"));
                TempFolder dir;
                const ProcessRun run = testgames::RunGame(dir, EndingGame(ending, locals),
                                                          std::string(mode) + " -output " + ShellQuote(dir / "out.log"),
                                                          QS_RUNNER_PATH, "", wait);
                EXPECT_EQ(run.exitCode, 0) << run.Describe();
                EXPECT_EQ(Tagged(dir.Read("out.log")), Expected(ending, *mode != '\0')) << run.Describe();
            }
        }
    }
}

}  // namespace QS_FILE_ID
