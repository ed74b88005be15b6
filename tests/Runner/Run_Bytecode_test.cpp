// End-to-end runs of games whose code is the bytecode in the game file,
// through the real runner without a game module (quillstep_plain), each as a
// process of its own with a time limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gamedata/FormWriter.h"
#include "programs/GamePrograms.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/XServer.h"

namespace QS_FILE_ID {

namespace {
using testgames::RunGame;
using testgames::SavedFile;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A game whose object's create event is source (and room creation code
// room and step event step, when given).
std::vector<uint8_t> GameWithCreate(const std::string& source, const std::string& room = "",
                                    const std::string& step = "")
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", source);
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    if (!room.empty()) game.roomCode = game.code.Add("gml_Room_room0_Create", room);
    if (!step.empty()) game.events[3] = {{0, game.code.Add("gml_Object_obj_main_Step_0", step)}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

TEST(RunBytecode, EventsScriptsRoomCodeAndInitialisersRunThroughTheInterpreter)
{
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::BytecodeGame(), "-output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The initialiser set global 1 to 5 before the instance was created; the
    // create event set alarm 0 to 2, which fires on the second step; each
    // step calls scr_line through script_execute and the draw event writes
    // what it returned (the step + 1). The fourth step ends the game: no
    // drawing after it, then the game-end event.
    EXPECT_EQ(SavedFile(dir, "results.txt"),
              "create 5\r\nroom 5\r\n"
              "step 1\r\ndraw 2\r\n"
              "alarm 1\r\nstep 2\r\ndraw 3\r\n"
              "step 3\r\ndraw 4\r\n"
              "step 4\r\n"
              "game end 4\r\n")
        << run.Describe();
    EXPECT_TRUE(Has(dir.Read("out.log"), "Game code: bytecode of the game file")) << run.Describe();
}

TEST(RunBytecode, TraceLogsEveryCodeEntryRunAndGameEndInRoomCodeEndsTheGame)
{
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate("push.d 1\nconv.d.v\npopz.v", "call.i @game_end 0\npopz.v"),
                                   "-trace -debugoutput " + ShellQuote(dir / "debug.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("debug.log");
    EXPECT_TRUE(Has(log, "script = gml_Object_obj_main_Create_0\n")) << log;
    EXPECT_TRUE(Has(log, "script = gml_Room_room0_Create\n")) << log;
}

// A step event runs for the instances of its object with what was looked up
// once for the walk; tracing still logs each run.
TEST(RunBytecode, TraceLogsStepEventRuns)
{
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate("push.d 1\nconv.d.v\npopz.v", "", "call.i @game_end 0\npopz.v"),
                                   "-trace -debugoutput " + ShellQuote(dir / "debug.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("debug.log"), "script = gml_Object_obj_main_Step_0\n")) << run.Describe();
}

TEST(RunBytecode, RuntimeErrorsInBytecodeAreReportedAndEndTheRun)
{
    struct Case {
        const char* create;
        const char* room;
        const char* message;
        const char* where;  // the code entry the report names
        int exitCode;
    };
    const Case cases[] = {
        // A built-in's argument check: the fatal error of native code.
        {"push.d 5\nconv.d.v\ncall.i @string_length 1\npopz.v", "",
         "string_length argument 1 incorrect type (number) expecting a String", "at gml_Object_obj_main_Create_0", 1},
        // The interpreter's own error ends the process with -1.
        {"push.d 1\nconv.d.v\npopz.v", "push.i 7\npush.i 0\ndiv.i.i\npopz.i", "DoDiv :: Divide by zero",
         "at gml_Room_room0_Create", 255},
        // An unset global as an operand of arithmetic on a constant.
        {"push.v global.100003\npushi 1\nadd.i.v\npopz.v", "", "not set before reading it",
         "at gml_Object_obj_main_Create_0", 255},
        // add and mul take strings, but not with every partner: their execution error.
        {"push.s \"a\"\nconv.s.v\npush.d 1\nconv.d.v\nadd.v.v\npopz.v", "", "DoAdd :: Execution Error",
         "at gml_Object_obj_main_Create_0", 255},
        {"push.d 1\nconv.d.v\npush.s \"a\"\nconv.s.v\nadd.v.v\npopz.v", "", "DoAdd :: Execution Error",
         "at gml_Object_obj_main_Create_0", 255},
        {"push.s \"a\"\nconv.s.v\npush.d 2\nconv.d.v\nmul.v.v\npopz.v", "", "DoMul :: Execution Error",
         "at gml_Object_obj_main_Create_0", 255},
        // The interpreter's fatal errors end it as native code's do.
        {"push.d 1\npush.d 2\ndup.d 0x11 swap\npopz.d\npopz.d", "",
         "Argument type 0 currently unhandled by DoDup swap mode", "at gml_Object_obj_main_Create_0", 1},
        {"push.d 1\nconv.d.v\npop.v.v 100077.100000", "", "Unable to find any instance for object index '100077'",
         "at gml_Object_obj_main_Create_0", 1},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const ProcessRun run = RunGame(dir, GameWithCreate(c.create, c.room), "-headless");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
        EXPECT_TRUE(Has(run.output, c.message)) << run.Describe();
        EXPECT_TRUE(Has(run.output, c.where)) << run.Describe();
        EXPECT_TRUE(Has(run.output, "FATAL ERROR in")) << run.Describe();
    }
}

// Code as a game's compiler writes it: an instance variable counts a loop
// that sums into a global, with constants pushed as typed items.
TEST(RunBytecode, GameShapedLoopOnInstanceAndGlobalVariables)
{
    const std::string create =
        "pushi 0\npop.v.i global.100000\npushi 0\npop.v.i self.100000\n"
        "loop:\npush.v self.100000\npush.i 100\nset.i.v lt\nbf end\n"
        "push.v global.100000\npush.v self.100000\npush.d 0.5\nmul.d.v\nadd.v.v\npop.v.v global.100000\n"
        "push.v self.100000\npushi 1\nadd.i.v\npop.v.v self.100000\nb loop\nend:\n"
        "pushg 100000\ncall.i @show_debug_message 1\npopz.v\n"
        "push.v self.100000\ncall.i @show_debug_message 1\npopz.v\ncall.i @game_end 0\npopz.v";
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(create), "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("out.log"), "2475\n100\n")) << dir.Read("out.log");
}

TEST(RunBytecode, MalformedBytecodeIsRefusedAtLoad)
{
    const char* const cases[][2] = {
        {"push.d 1\nconv.d.v\nb 400", "the branch at offset 16 goes to 400, which is no instruction of the code"},
        {"push.d 1\n.word 0x42000000", "unknown instruction 0x42000000 at offset 12"},
        {".word 0xC0000000", "the operand of the instruction at offset 0 runs past the end of the code"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const ProcessRun run = RunGame(dir, GameWithCreate(c[0]), "-headless");
        EXPECT_EQ(run.exitCode, 1) << run.Describe();
        EXPECT_TRUE(Has(run.output, std::string("Game data error in chunk CODE: code entry 0 "
                                                "(gml_Object_obj_main_Create_0): ") + c[1]))
            << run.Describe();
    }
}

TEST(RunBytecode, ACallOfABuiltInThatDoesNotExistIsRefusedAtLoadNamingItsCodeEntry)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", "push.d 1\nconv.d.v\npopz.v");
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", "call.i @no_such_builtin 0\npopz.v");
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), "-headless");
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    EXPECT_TRUE(Has(run.output, "Unable to find function no_such_builtin\n"
                                "called in code entry 1 (gml_Object_obj_main_Step_0)"))
        << run.Describe();
}

// Strings hold every code point: one above U+FFFF is its four bytes of UTF-8
// and one character, and comes back whole.
TEST(RunBytecode, StringsHoldCodePointsAboveTheBasicPlane)
{
    const std::string face = "push.d 128512\nconv.d.v\ncall.i @chr 1\npop.v.v self.$face\n";
    const std::string create = face + "push.v self.$face\ncall.i @string_byte_length 1\ncall.i @show_debug_message 1\npopz.v\n"
                                      "push.v self.$face\ncall.i @string_length 1\ncall.i @show_debug_message 1\npopz.v\n"
                                      "push.v self.$face\ncall.i @ord 1\ncall.i @show_debug_message 1\npopz.v\n"
                                      "push.d 2\nconv.d.v\npush.s \"a\"\nconv.s.v\npush.v self.$face\nadd.v.v\n"
                                      "call.i @string_ord_at 2\ncall.i @show_debug_message 1\npopz.v\n"
                                      "push.v self.$face\ncall.i @show_debug_message 1\npopz.v\n"
                                      "call.i @game_end 0\npopz.v";
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(create), "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("out.log"), "4\n1\n128512\n128512\n\xF0\x9F\x98\x80\n")) << dir.Read("out.log");
}

TEST(RunBytecode, AGameWhoseCodeDoesNotAllAssembleIsNotWrittenAndItsRunFailsAtOnce)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", "push.d 1\nno.such 2");
    EXPECT_EQ(create, -1);
    EXPECT_TRUE(Has(game.code.Error(), "gml_Object_obj_main_Create_0: ")) << game.code.Error();
    // An entry that assembles afterwards does not hide the failure: run
    // without its create event, this game would end as if all were well.
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", "call.i @game_end 0\npopz.v");
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    const std::vector<uint8_t> bytes = testgames::WriteBytecodeGame(game);
    EXPECT_TRUE(bytes.empty());
    TempFolder dir;
    const ProcessRun run = RunGame(dir, bytes, "-headless");
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    EXPECT_TRUE(Has(run.output, "Game data error in chunk FORM")) << run.Describe();
}

TEST(RunBytecode, RunnerWithAGameModuleRunsCompiledCode)
{
    // The same file through a runner with a linked module: its code is the
    // module's, and the file's bytecode is not even checked.
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(".word 0x42000000", "exit.i"),
                                   "-headless -output " + ShellQuote(dir / "out.log"),
                                   std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_world");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("out.log"), "Game code: compiled into the runner")) << run.Describe();
}

namespace {
std::string Show(const std::string& push)
{
    return "\n" + push + "\ncall.i @show_debug_message 1\npopz.v\n";
}
std::string ShowText(const std::string& text)
{
    return Show("push.s \"" + text + "\"\nconv.s.v");
}

// obj_main (a child of obj_base) performs, inherits and sets events, keeps a
// variable by name, runs out of lives and health, keeps a whole score and,
// on its alarm, calls a script with two arguments; everything it sees goes
// out through show_debug_message.
std::vector<uint8_t> MiscGame()
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t create = code.Add("gml_Object_obj_main_Create_0", ShowText("create") + R"(
        push.d 2
        conv.d.v
        push.d 0
        conv.d.v
        call.i @alarm_set 2
        popz.v
        push.d 7
        conv.d.v
        push.s "hp"
        conv.s.v
        push.v self.@id
        call.i @variable_instance_set 3
        popz.v
        push.s "hp"
        conv.s.v
        push.v self.@id
        call.i @variable_instance_get 2)" + Show("") + R"(
        push.v self.@id
        call.i @variable_instance_get_names 1)" + Show("") + R"(
        push.d 0
        conv.d.v
        call.i @event_user 1
        popz.v
        push.d 11
        conv.d.v
        push.d 7
        conv.d.v
        call.i @event_perform 2
        popz.v
        call.i @event_inherited 0
        popz.v
        push.d 1
        conv.d.v
        pop.v.v self.@lives
        push.d 0
        conv.d.v
        pop.v.v self.@lives
        push.d 0
        conv.d.v
        pop.v.v self.@lives
        push.d 0
        conv.d.v
        pop.v.v self.@health
        push.d -5
        conv.d.v
        pop.v.v self.@health
        push.d 12.6
        conv.d.v
        pop.v.v self.@score)" + Show("pushb @score"));
    const int32_t mainUser0 = code.Add("gml_Object_obj_main_Other_10", ShowText("main user0") + R"(
        call.i @event_inherited 0
        popz.v)");
    const int32_t noLives = code.Add("gml_Object_obj_main_Other_6", ShowText("no more lives"));
    const int32_t noHealth = code.Add("gml_Object_obj_main_Other_9", ShowText("no more health"));
    const int32_t alarm = code.Add("gml_Object_obj_main_Alarm_0", Show("pushb @event_type") +
                                                                      Show("pushb @event_number") + R"(
        push.s "two"
        conv.s.v
        push.d 1
        conv.d.v
        call.i @scr_args 2
        popz.v
        call.i @game_end 0
        popz.v)");
    const int32_t args = code.Add("gml_Script_scr_args", Show("pushb @argument_count") + Show("pushb @argument1") +
                                                             Show("pushb @argument2") + R"(
        push.d 9
        conv.d.v
        pop.v.v self.@argument5)" + Show("pushb @argument5") +
                                                             Show("pushb @argument_count") + R"(
        push.d 0
        conv.d.v
        ret.v)", 2);
    const int32_t baseCreate = code.Add("gml_Object_obj_base_Create_0", ShowText("base create"));
    const int32_t baseUser0 = code.Add("gml_Object_obj_base_Other_10", ShowText("base user0"));
    const int32_t baseUser1 = code.Add("gml_Object_obj_base_Other_11", ShowText("base user1"));
    for (int32_t entry : {create, mainUser0, noLives, noHealth, alarm, args, baseCreate, baseUser0, baseUser1})
        EXPECT_GE(entry, 0) << code.Error();
    game.scripts = {gamedata::Script{"scr_args", static_cast<uint32_t>(args)}};
    game.events[0] = {{0, create}};
    game.events[2] = {{0, alarm}};
    game.events[7] = {{6, noLives}, {9, noHealth}, {10, mainUser0}};
    game.mainParent = 1;
    gamedata::ObjectEntry base;
    base.name = "obj_base";
    base.events[0] = {{0, baseCreate}};
    base.events[7] = {{10, baseUser0}, {11, baseUser1}};
    game.moreObjects = {base};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

TEST(RunBytecode, MiscellaneousBuiltInsWorkThroughTheRunner)
{
    TempFolder dir;
    const ProcessRun run = RunGame(dir, MiscGame(), "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    // The user event of the child runs, then its parent's through
    // event_inherited; user event 1, which only the parent defines, runs
    // from there; the create event inherits the parent's. Lives falling from
    // 1 to 0 and health from 100 to 0 run their events once each; the score
    // keeps whole numbers. The alarm set to 2 fires (alarm event 0 of kind 2)
    // and the script sees its two arguments, no third, and keeps no write
    // past them.
    EXPECT_TRUE(Has(log, "create\n7\n{ { hp },  }\nmain user0\nbase user0\nbase user1\nbase create\n"
                         "no more lives\nno more health\n13\n2\n0\n2\ntwo\nundefined\nundefined\n2\n"))
        << log;
}

// Create code making one instance of each object index given, at (0, 0), in order.
std::string CreateAtOrigin(std::initializer_list<const char*> objects)
{
    std::string create;
    for (const char* index : objects)
        create += std::string("push.d ") + index +
                  "\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\ncall.i @instance_create 3\npopz.v\n";
    return create;
}

// scr_down(n): n < 1 ? 0 : scr_down(n - 1) + 1, deep enough at large n to grow the stack.
const char* const kScrDown = R"(
        pushb @argument0
        pushi 1
        set.i.v lt
        bf deeper
        push.d 0
        conv.d.v
        ret.v
        deeper:
        pushb @argument0
        pushi 1
        sub.i.v
        call.i @scr_down 1
        push.d 1
        conv.d.v
        add.v.v
        ret.v)";

// A script calls another with other arguments and one that recurses deep
// enough to grow the stack several times: after each return the caller
// reads its own arguments and locals again; a string comes back as well as
// numbers.
TEST(RunBytecode, CallersKeepTheirArgumentsAndLocalsAcrossNestedCallsAndStackGrowth)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t down = code.Add("gml_Script_scr_down", kScrDown, 1);
    const int32_t inner = code.Add("gml_Script_scr_inner", Show("pushb @argument_count") + Show("pushb @argument2") + R"(
        pushb @argument0
        push.s "!"
        conv.s.v
        add.v.v
        ret.v)", 3);
    const int32_t outer = code.Add("gml_Script_scr_outer", R"(
        pushb @argument0
        push.d 2
        conv.d.v
        mul.v.v
        pop.v.v local.100000
        push.d 4
        conv.d.v
        push.d 3
        conv.d.v
        pushb @argument1
        call.i @scr_inner 3
        pop.v.v local.100001
        push.d 600
        conv.d.v
        call.i @scr_down 1)" + Show("") + Show("pushb @argument_count") + Show("pushb @argument0") +
                                                                Show("pushb @argument1") + Show("pushl 100000") +
                                                                Show("pushl 100001") + R"(
        push.d 0
        conv.d.v
        ret.v)", 2, 2);
    const int32_t create = code.Add("gml_Object_obj_main_Create_0", R"(
        push.s "a"
        conv.s.v
        push.d 10
        conv.d.v
        call.i @scr_outer 2
        popz.v
        call.i @game_end 0
        popz.v)");
    for (int32_t entry : {down, inner, outer, create}) ASSERT_GE(entry, 0) << code.Error();
    game.scripts = {gamedata::Script{"scr_down", static_cast<uint32_t>(down)},
                    gamedata::Script{"scr_inner", static_cast<uint32_t>(inner)},
                    gamedata::Script{"scr_outer", static_cast<uint32_t>(outer)}};
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run =
        RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_TRUE(Has(log, "\n3\n4\n600\n2\n10\na\n20\na!\n")) << log;
}

// A step event that never returns: the frame loop cannot take a request to
// end, so the watchdog ends the process after its grace time, or at once on
// a second request, with the reason in the log.
TEST(RunBytecode, AGameStuckInAStepEndsOnARequestToEnd)
{
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                       "push.s \"stuck\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v\n"
                                       "forever:\nb forever");
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    const struct {
        const char* signals;
        const char* exit;
        const char* reason;
    } cases[] = {
        {"TERM", "exit 143", "A request to end (signal 15) was not taken by the game"},
        {"INT", "exit 130", "A request to end (signal 2) was not taken by the game"},
        {"TERM TERM", "exit 143", "A second request to end (signal 15) came before the game took the first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signals);
        std::filesystem::remove(dir / "out.log");
        std::filesystem::remove(dir / "run.txt");
        const std::string script =
            "cd " + ShellQuote(dir.Path()) + "; rm -f run.txt out.log; XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
            ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log >run.txt 2>&1 & r=$!; " +
            Await("$r", "-m stuck run.txt out.log") + "; "
            // A further request goes once the one before is seen waiting.
            "n=0; for s in " + c.signals + "; do kill -$s $r; n=$((n+1)); " +
            Await("$r", "-c $n 'waits 3 seconds' run.txt") + "; done; "
            "wait $r; echo \"exit $?\"";
        const ProcessRun run = RunProcess(script);
        EXPECT_TRUE(Has(run.output, std::string(c.exit) + "\n")) << run.Describe() << dir.Read("run.txt");
        EXPECT_TRUE(Has(dir.Read("run.txt"), c.reason)) << dir.Read("run.txt");
    }
}

namespace {
// A game that says "running" when it starts and saves end.txt in its
// game-end event (and asks for gameEndCode's game change there, when given).
std::vector<uint8_t> GameSavingAtItsEnd(const std::string& gameEndCode = "")
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         "push.s \"running\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v");
    const int32_t end =
        game.code.Add("gml_Object_obj_main_Other_3", testgames::WriteTextFile("end.txt", "saved") + gameEndCode);
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(end, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{3, end}};
    return testgames::WriteBytecodeGame(game);
}

// Runs dir/game.win with options, sends the signal once the game runs, and
// prints "exit <code>".
// The logs of an earlier run go first: their "running" would let the signal
// go before the runner has started.
ProcessRun RunAndSignal(const TempFolder& dir, const std::string& options, const std::string& signal)
{
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; rm -f run.txt out.log; XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
        ShellQuote(QS_RUNNER_PATH) + " -game game.win " + options + " -output out.log >run.txt 2>&1 & r=$!; " +
        Await("$r", "-m running run.txt out.log") + "; kill -" + signal + " $r; wait $r; echo \"exit $?\"";
    return RunProcess(script);
}
}  // namespace

// Ctrl-C in a terminal (SIGINT), a closed terminal (SIGHUP) and SIGTERM each
// end the game as its window's close does: the game-end event runs and what
// it saves is kept, and the process ends with 0.
TEST(RunBytecode, EveryRequestToEndRunsTheGameEnd)
{
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", GameSavingAtItsEnd()));
    for (const char* signal : {"TERM", "INT", "HUP"}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove_all(dir / "save");
        std::filesystem::remove(dir / "out.log");
        const ProcessRun run = RunAndSignal(dir, "", signal);
        EXPECT_TRUE(Has(run.output, "exit 0\n")) << run.Describe() << dir.Read("run.txt");
        EXPECT_EQ(SavedFile(dir, "end.txt"), "saved") << dir.Read("run.txt");
    }
}

// A request to end ends the process, not only the running game: neither a
// game change asked for in the game-end event nor the game to return to
// (-exit) starts after it.
TEST(RunBytecode, ARequestToEndEndsTheProcessWhateverGameComesNext)
{
    const std::string change = R"(
        push.d 0
        conv.d.v
        push.d 0
        conv.d.v
        push.s "slot"
        conv.s.v
        push.s "game.win"
        conv.s.v
        call.i @kvw_player_run 4
        popz.v)";
    const struct {
        const char* name;
        std::string code, options;
    } cases[] = {
        {"game change", change, ""},
        {"game to return to", "", "-exit game.win"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", GameSavingAtItsEnd(c.code)));
        const ProcessRun run = RunAndSignal(dir, c.options, "TERM");
        EXPECT_TRUE(Has(run.output, "exit 0\n")) << run.Describe() << dir.Read("run.txt") << dir.Read("out.log");
        EXPECT_EQ(SavedFile(dir, "end.txt"), "saved") << dir.Read("run.txt");
    }
}

// The window's close button while the third step is stuck in a loop: the
// interpreter's pump sees the close, the stuck code ends, and the game ends
// as a closed game does: its game-end event runs whole (a loop of its own
// past the pump's count) and the process ends with 0, within seconds.
TEST(RunBytecode, ClosingTheWindowEndsAGameStuckInALoopWithItsGameEndEvent)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs a display";
    if (RunProcess("/usr/bin/python3 -c 'import Xlib'").exitCode != 0)
        GTEST_SKIP() << "python3-xlib is not installed: it sends the close request";
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add(
        "gml_Object_obj_main_Step_0",
        testgames::FromStep(3, "push.s \"stuck\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v\nforever:\nb forever"));
    const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", R"(
        push.d 0
        conv.d.v
        pop.v.v self.100001
        again:
        push.v self.100001
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v self.100001
        push.v self.100001
        push.d 20000
        conv.d.v
        set.v.v lt
        bt again
        push.s "game end after "
        conv.s.v
        push.v self.100001
        call.i @string 1
        add.v.v
        call.i @show_debug_message 1
        popz.v)");
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000");
    ASSERT_GE(step, 0) << game.code.Error();
    ASSERT_GE(end, 0) << game.code.Error();
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    game.events[7] = {{3, end}};
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    dir.Write("close.py", testgames::kCloseWindowScript);
    // The X11 video driver loads D-Bus, which keeps blocks for the life of the
    // process: not the runner's leaks (the sanitized build checks at exit).
    dir.Write("leaks.supp", "leak:libdbus-1.so\n");
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; " + testgames::StartXServer() +
        "DISPLAY=:$n SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "
        "LSAN_OPTIONS=suppressions=leaks.supp XDG_DATA_HOME=" +
        ShellQuote(dir / "save") + " " + ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log >run.txt 2>&1 & r=$!; " +
        Await("$r", "-m stuck run.txt out.log") + "; /usr/bin/python3 close.py :$n $r; s=$(date +%s%N); "
        "wait $r; c=$?; echo \"exit $c after $((($(date +%s%N) - s) / 1000000)) ms\"; kill $x; wait $x";
    const ProcessRun run = RunProcess(script);
    const std::string log = dir.Read("run.txt") + dir.Read("out.log");
    EXPECT_TRUE(Has(run.output, "close sent")) << run.Describe() << log;
    EXPECT_TRUE(Has(run.output, "exit 0 after")) << run.Describe() << log;
    EXPECT_TRUE(Has(log, "The window was closed while code ran: the code ends and the game with it")) << log;
    EXPECT_TRUE(Has(log, "game end after 20000")) << log;
    EXPECT_FALSE(Has(log, "was not taken by the game")) << log;
}

// A game that makes, fills and draws a 3D model and ends: the run ends
// cleanly (under the leak checker, nothing of the model is left behind).
TEST(RunBytecode, AGameEndingWithA3DModelLeavesNothingBehind)
{
    // Zeros only: model 0, a block at the origin, drawn without a texture.
    const auto zeros = [](int n) {
        std::string pushes;
        for (int i = 0; i < n; ++i) pushes += "push.d 0\nconv.d.v\n";
        return pushes;
    };
    const std::string create = "call.i @d3d_start 0\npopz.v\n"
                               "call.i @d3d_model_create 0\npopz.v\n" +
                               zeros(9) + "call.i @d3d_model_block 9\npopz.v\n" + zeros(5) +
                               "call.i @d3d_model_draw 5\npopz.v\n"
                               "call.i @game_end 0\npopz.v";
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(create), "");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
}

// action_execute_script hands the script its five values: it sees them by
// name, by index and in the count, and a value it replaces is its own to
// keep (the leak checker watches the replaced and the new text).
TEST(RunBytecode, ActionExecuteScriptGivesTheScriptItsFiveValues)
{
    testgames::BytecodeGameParts game;
    const int32_t script = game.code.Add("gml_Script_scr_five", Show("pushb @argument_count") +
                                                                    Show("push.v self.@argument0") +
                                                                    Show("push.i 1\npush.v self.@argument[]") + R"(
        push.s "replaced"
        conv.s.v
        pop.v.v self.@argument0)" + Show("pushb @argument0") + R"(
        pushb @argument4
        push.d 10
        conv.d.v
        add.v.v
        ret.v)", 5);
    std::string create;
    for (int value = 5; value >= 2; --value) create += "push.d " + std::to_string(value) + "\nconv.d.v\n";
    create += "push.s \"one\"\nconv.s.v\npush.d 0\nconv.d.v\ncall.i @action_execute_script 6" + Show("") +
              "call.i @game_end 0\npopz.v";
    const int32_t event = game.code.Add("gml_Object_obj_main_Create_0", create);
    ASSERT_GE(script, 0) << game.code.Error();
    ASSERT_GE(event, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_five", static_cast<uint32_t>(script)}};
    game.events[0] = {{0, event}};
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game),
                                   "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The count, the first value by name and the second by index, the
    // replaced first value, and the script's result: the fifth value + 10.
    EXPECT_TRUE(Has(dir.Read("out.log"), "\n5\none\n2\nreplaced\n15\n")) << dir.Read("out.log") << run.Describe();
}

TEST(RunBytecode, TheScoreLivesAndHealthCaptionsStartWithTheirTexts)
{
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(Show("pushb @caption_score") + Show("pushb @caption_lives") +
                                                       Show("pushb @caption_health") + "call.i @game_end 0\npopz.v"),
                                   "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("out.log"), "\nScore: '\nLives: \nHealth: \n")) << dir.Read("out.log");
}

// A game that hands over to a game (itself, from its folder) runs three passes
// in one process: the first, the next game, and the first again when that
// ends. What the first pass left (data structures and buffers, which the
// shutdown of a pass does not free) is gone in the later ones, while the
// process's options stay: their lines reach the same output file.
TEST(RunBytecode, APassAfterAGameChangeStartsFromAFreshEngineAndKeepsTheOptions)
{
    const std::string created = "call.i @ds_map_create 0\n";
    const std::string buffer = "push.d 1\nconv.d.v\npush.d 1\nconv.d.v\npush.d 16\nconv.d.v\ncall.i @buffer_create 3\n";
    const std::string create = "call.i @kvw_player_restarted 0\nconv.v.b\nbt again\n" + created + "popz.v\n" +
                               created + "popz.v\n" + buffer + "popz.v\npush.d 7\nconv.d.v\npop.v.v self.@score\n" +
                               ShowText("first") +
                               "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.s \"slot\"\nconv.s.v\n"
                               "push.s \"game.win\"\nconv.s.v\ncall.i @kvw_player_run 4\npopz.v\nb done\n"
                               "again:" +
                               ShowText("again") + Show(created) + Show(buffer) + Show("pushb @score") +
                               "call.i @game_end 0\npopz.v\ndone:";
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(create), "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_TRUE(Has(log, "first\n")) << log;
    // The next game and the first again each find the first data structure,
    // the first buffer and the score at their start.
    const std::string fresh = "again\n0\n0\n0\n";
    int passes = 0;
    for (size_t at = log.find(fresh); at != std::string::npos; at = log.find(fresh, at + 1)) ++passes;
    EXPECT_EQ(passes, 2) << log << run.Describe();
}

// What a game leaves open or set at a game change is closed or set back for
// the next: an ini it changed and left open is written back into its save
// area (not dropped), so the next game finds no ini open, and the listener
// mask is back at 1.
TEST(RunBytecode, AGameChangeWritesBackTheIniAGameLeftOpenAndSetsTheListenerMaskBack)
{
    const std::string openIni = "push.s \"keep.ini\"\nconv.s.v\ncall.i @ini_open 1\npopz.v\n";
    const std::string writeIni = "push.d 5\nconv.d.v\npush.s \"k\"\nconv.s.v\npush.s \"s\"\nconv.s.v\n"
                                 "call.i @ini_write_real 3\npopz.v\n";
    const std::string setMask = "push.d 6\nconv.d.v\ncall.i @audio_set_listener_mask 1\npopz.v\n";
    const std::string readIni = "push.d -1\nconv.d.v\npush.s \"k\"\nconv.s.v\npush.s \"s\"\nconv.s.v\n"
                                "call.i @ini_read_real 3";
    const std::string create = "call.i @kvw_player_restarted 0\nconv.v.b\nbt again\n" + openIni + writeIni + setMask +
                               Show("call.i @audio_get_listener_mask 0") +
                               "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.s \"slot\"\nconv.s.v\n"
                               "push.s \"game.win\"\nconv.s.v\ncall.i @kvw_player_run 4\npopz.v\nb done\n"
                               "again:" +
                               ShowText("again") + Show(readIni) + Show("call.i @audio_get_listener_mask 0") +
                               "call.i @game_end 0\npopz.v\ndone:";
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(create), "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_TRUE(Has(log, "\n6\n")) << log;  // the first game's mask was set
    // The next game and the first again: no ini open (the read reports it
    // and gives its default), the mask at its start value.
    int passes = 0;
    for (size_t at = log.find("again\n"); at != std::string::npos; at = log.find("again\n", at + 1)) {
        const size_t reported = log.find("Trying to read from undefined INI file", at);
        const size_t shown = log.find("\n-1\n1\n", at);
        if (reported < shown && shown < log.find("again\n", at + 1)) ++passes;
    }
    EXPECT_EQ(passes, 2) << log << run.Describe();
    EXPECT_EQ(SavedFile(dir, "keep.ini"), "[s]\r\nk=\"5.000000\"\r\n") << run.Describe();
}

// The named constants of a game are those of a first start of the runner,
// whichever game the process ran before: a game started after a layer-mode
// game (and that game run again after it) finds the table of the first start,
// without the layer-mode names and with os_psp.
TEST(RunBytecode, AGameOfTheRestartLoopFindsTheConstantsOfAFirstStart)
{
    using namespace gamecode;
    const std::string constants = SpaceJoined({Call("asset_get_index", {Text("ev_cleanup")}),
                                               Call("asset_get_index", {Text("ev_global_gesture_flick")}),
                                               Call("asset_get_index", {Text("os_psp")}),
                                               Call("asset_get_index", {Text("ev_clean_up")})});
    const auto write = [](bool layerMode, const std::string& create) {
        testgames::BytecodeGameParts game;
        game.layerMode = layerMode;
        const int32_t entry = game.code.Add("gml_Object_obj_main_Create_0", create);
        EXPECT_GE(entry, 0) << game.code.Error();
        game.events[0] = {{0, entry}};
        return testgames::WriteBytecodeGame(game);
    };
    const std::vector<uint8_t> plain = write(false, gamecode::Show("plain ", constants) + Do("game_end", {}));
    const std::vector<uint8_t> layered =
        write(true, Call("kvw_player_restarted", {}) + "conv.v.b\nbt again\n" + gamecode::Show("layer ", constants) +
                        Do("kvw_player_run", {Text("plain.win"), Text("sub"), Number(0), Number(0)}) +
                        "b done\nagain:\n" + gamecode::Show("layer again ", constants) + Do("game_end", {}) + "done:\n");
    TempFolder dir;
    dir.Write("plain.win", std::string(plain.begin(), plain.end()));
    const std::string firstStart = "-1 -1 2 12\n";
    ProcessRun run = RunGame(dir, plain, "-headless -output " + ShellQuote(dir / "alone.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("alone.log"), "plain " + firstStart)) << dir.Read("alone.log");
    run = RunGame(dir, layered, "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    size_t at = 0;
    for (const std::string pass : {"layer ", "plain ", "layer again "}) {
        at = log.find("\n" + pass + firstStart, at);
        ASSERT_NE(at, std::string::npos) << pass << "\n" << log;
    }
}

namespace {
// Headless, with what the game shows logged to out.log.
std::string Logged(const TempFolder& dir) { return "-headless -output " + ShellQuote(dir / "out.log"); }

// show_error(text, fatal) as a statement.
std::string ShowError(const std::string& text, bool fatal)
{
    return std::string("push.d ") + (fatal ? "1" : "0") + "\nconv.d.v\npush.s \"" + text +
           "\"\nconv.s.v\ncall.i @show_error 2\npopz.v\n";
}
}  // namespace

// A fatal error of the game's own (show_error with its flag) asks the game to
// quit: the code after it goes on to the end of its step, what it saves is
// kept, the game end runs and the run ends with 1; under -headless in the
// room's creation code the run ends with 1 right after that code, as it
// ends there anyway. A fatal error in a built-in's argument and an error of
// the interpreter itself end the run at once: nothing after them runs. A
// non-fatal error lets the code go on.
TEST(RunBytecode, AFatalErrorAsksTheGameToQuitUnlessItIsABuiltinsOrTheInterpreters)
{
    const std::string saveAfter =
        gamecode::Set("f", gamecode::Call("file_text_open_write", {gamecode::Text("after.txt")})) +
        gamecode::Do("file_text_write_string", {gamecode::Var("f"), gamecode::Text("kept")}) +
        gamecode::Do("file_text_close", {gamecode::Var("f")});
    const std::string showError = ShowError("boom", true);
    const std::string badArgument =
        gamecode::Do("chr", {gamecode::Call("array_create", {gamecode::Number(1)})});
    const std::string divideByZero = "pushi.e 1\npushi.e 0\ndiv.i.i\npopz.i\n";
    const struct {
        const char* where;
        bool inRoomCode;
        std::string error;
        int exitCode;
        bool goesOn;   // the code after the error runs and saves
        bool gameEnd;  // the game end event runs
    } cases[] = {
        {"show_error in a step", false, showError, 1, true, true},
        {"show_error in a headless room creation code", true, showError, 1, true, false},
        {"a built-in's argument", false, badArgument, 1, false, false},
        {"the interpreter", false, divideByZero, 255, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        testgames::BytecodeGameParts game;
        const int32_t code = game.code.Add(c.inRoomCode ? "gml_Room_room0_Create" : "gml_Object_obj_main_Step_0",
                                           ShowText("before") + c.error + ShowText("after") + saveAfter);
        const int32_t gameEnd = game.code.Add("gml_Object_obj_main_Other_3", ShowText("game end"));
        ASSERT_GE(code, 0) << game.code.Error();
        ASSERT_GE(gameEnd, 0) << game.code.Error();
        if (c.inRoomCode) game.roomCode = code;
        else game.events[3] = {{0, code}};
        game.events[7] = {{3, gameEnd}};
        TempFolder dir;
        const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
        const std::string log = dir.Read("out.log");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe() << log;
        EXPECT_TRUE(Has(run.output, "FATAL ERROR in")) << run.Describe();
        // One step: the quit is taken at the end of the step that asked for it.
        EXPECT_EQ(log.find("before\n"), log.rfind("before\n")) << log;
        EXPECT_TRUE(Has(log, "before\n")) << log;
        EXPECT_EQ(Has(log, "after\n"), c.goesOn) << log;
        EXPECT_EQ(SavedFile(dir, "after.txt"), c.goesOn ? "kept" : "<missing>") << log;
        EXPECT_EQ(Has(log, "game end\n"), c.gameEnd) << log;
    }
    TempFolder dir;
    const ProcessRun run =
        RunGame(dir, GameWithCreate("push.d 1\nconv.d.v\npopz.v", ShowError("soft", false) + ShowText("after") +
                                                                     "call.i @game_end 0\npopz.v\n"),
                Logged(dir));
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    EXPECT_TRUE(Has(log, "\nsoft\n")) << log;
    EXPECT_TRUE(Has(log, "after\n")) << log;
}

// The saved game's header carries the game's id (game_id), not 0.
TEST(RunBytecode, GameSaveWritesTheGamesIdIntoItsHeader)
{
    testgames::BytecodeGameParts game;
    game.gameId = 1592590338;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         "push.s \"slot.sav\"\nconv.s.v\ncall.i @game_save 1\npopz.v\n" +
                                             Show("pushb @game_id") + "call.i @game_end 0\npopz.v\n");
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("out.log"), "\n1592590338\n")) << dir.Read("out.log");
    const std::string saved = SavedFile(dir, "slot.sav");
    ASSERT_GE(saved.size(), 8u) << saved;
    int32_t marker = 0, id = 0;
    std::memcpy(&marker, saved.data(), 4);
    std::memcpy(&id, saved.data() + 4, 4);
    EXPECT_EQ(marker, 851);
    EXPECT_EQ(id, 1592590338);
}

// buffer_create refuses only alignments of 0 or less and above 1024; the
// others become the smallest power of two not below the alignment mod 512.
TEST(RunBytecode, BufferCreateRoundsAlignmentsAndRefusesOnlyThoseOutOfRange)
{
    std::string create;
    for (const char* alignment : {"3", "600", "512", "1024", "1", "0", "1025"}) {
        create += Show(std::string("push.d ") + alignment +
                       "\nconv.d.v\npush.d 1\nconv.d.v\npush.d 8\nconv.d.v\ncall.i @buffer_create 3\n"
                       "call.i @buffer_get_alignment 1");
    }
    TempFolder dir;
    const ProcessRun run =
        RunGame(dir, GameWithCreate(ShowText("begin") + create + "call.i @game_end 0\npopz.v\n"), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    // Each refusal reports and gives -1, which names no buffer.
    const std::string refused = "buffer_create: Illegal alignment size\n";
    EXPECT_TRUE(Has(log, "begin\n4\n128\n1\n1\n1\n")) << log;
    const size_t first = log.find(refused);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t second = log.find(refused, first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find(refused, second + 1), std::string::npos) << log;
}

// A step handler that takes its object's inherited step away rebuilds the
// per-event lists while the step walk is in them: the walk goes on with the
// next object of the new list, neither skipping one nor reading past it.
TEST(RunBytecode, AStepThatRebuildsTheEventListsLeavesTheWalkOnTheNewList)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    auto object = [&](const char* name, const std::string& step) {
        gamedata::ObjectEntry entry;
        entry.name = name;
        if (!step.empty()) entry.events[3] = {{0, code.Add(std::string("gml_Object_") + name + "_Step_0", step)}};
        return entry;
    };
    // obj_main (0) steps only through its parent obj_base (3), whose step
    // unsets that parent: the list of steps goes from 0 1 2 3 to 1 2 3.
    game.mainParent = 3;
    game.moreObjects = {object("obj_one", ShowText("one")),
                        object("obj_two", ShowText("two") + "call.i @game_end 0\npopz.v\n"),
                        object("obj_base", ShowText("base step") +
                                               "push.d -1\nconv.d.v\npush.d 0\nconv.d.v\n"
                                               "call.i @object_set_parent 2\npopz.v\n")};
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", CreateAtOrigin({"1", "2"}))}};
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(Has(dir.Read("out.log"), "base step\none\ntwo\n")) << dir.Read("out.log");
}

// The step runs of one walk share what they can of their set-up: each still
// starts with its own locals, and one that grows the stack, ends with exit or
// differs in its locals from the run before leaves the next as it would be.
TEST(RunBytecode, StepRunsOfObjectsWithOtherLocalsGrowthAndExitEachStartAfresh)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    const int32_t down = code.Add("gml_Script_scr_down", kScrDown, 1);
    ASSERT_GE(down, 0) << code.Error();
    game.scripts = {gamedata::Script{"scr_down", static_cast<uint32_t>(down)}};
    gamedata::ObjectEntry one;
    one.name = "obj_one";
    // Two locals, the second read back after a call deep enough to grow the stack.
    one.events[3] = {{0, code.Add("gml_Object_obj_one_Step_0", R"(
        push.d 7
        conv.d.v
        pop.v.v local.100001
        push.d 600
        conv.d.v
        call.i @scr_down 1
        pushl 100001
        add.v.v
        pop.v.v local.100000)" + Show("pushl 100000"), 0, 2)}};
    gamedata::ObjectEntry two;
    two.name = "obj_two";
    two.events[0] = {{0, code.Add("gml_Object_obj_two_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000")}};
    two.events[3] = {{0, code.Add("gml_Object_obj_two_Step_0", testgames::FromStep(2, "call.i @game_end 0\npopz.v") +
                                                                   ShowText("two") + "exit.i\n" + ShowText("never"))}};
    game.moreObjects = {one, two};
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", CreateAtOrigin({"1", "2", "1", "2"}))}};
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    // The second step's game_end stops the walk before the last instance.
    EXPECT_TRUE(Has(log, "\n607\n607\ntwo\ntwo\n607\n607\ntwo\n")) << log;
    EXPECT_FALSE(Has(log, "\n607\n607\ntwo\ntwo\n607\n607\ntwo\ntwo\n")) << log;
    EXPECT_FALSE(Has(log, "never")) << log;
}

// An object without children that gains one mid-game keeps its earlier
// instances: instance_number and instance_find see them, then the child's, in
// the order they were created.
TEST(RunBytecode, AnObjectGivenAChildMidGameKeepsItsInstancesInCreationOrder)
{
    testgames::BytecodeGameParts game;
    gamedata::ObjectEntry parent, child;
    parent.name = "obj_p";
    child.name = "obj_c";
    game.moreObjects = {parent, child};
    auto push = [](int value) { return "push.d " + std::to_string(value) + "\nconv.d.v\n"; };
    auto create = [&](int object) { return Show(push(object) + push(0) + push(0) + "call.i @instance_create 3"); };
    std::string code = ShowText("begin") + create(1) + create(1) + push(1) + push(2) +
                       "call.i @object_set_parent 2\npopz.v\n" + create(2) +
                       Show(push(1) + "call.i @instance_number 1");
    for (int n = 0; n < 3; ++n) code += Show(push(n) + push(1) + "call.i @instance_find 2");
    game.events[0] = {{0, game.code.Add("gml_Object_obj_main_Create_0", code + "call.i @game_end 0\npopz.v\n")}};
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const size_t begin = log.find("begin\n");
    ASSERT_NE(begin, std::string::npos) << log;
    std::istringstream lines(log.substr(begin + 6));
    std::vector<std::string> shown;
    for (std::string line; shown.size() < 7 && std::getline(lines, line);) shown.push_back(line);
    ASSERT_EQ(shown.size(), 7u) << log;
    EXPECT_EQ(shown[3], "3") << log;
    EXPECT_EQ((std::vector<std::string>(shown.begin() + 4, shown.end())),
              (std::vector<std::string>(shown.begin(), shown.begin() + 3)))
        << log;
}

// obj_y gets obj_x as its parent with one instance made before (100002, at
// 100,100) and one after (100003): every reader of obj_x's instances finds
// both, the older first, and so do obj_x's step and obj_z's collision with
// obj_x (an obj_z at 100,100).
TEST(RunBytecode, AParentsInstancesHoldItsChildsInstancesMadeBeforeTheParentWasSet)
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.sprites = {testgames::SquareSprite()};
    const auto row = [](const std::string& label, const std::string& value) {
        return Show("push.s \"" + label + " \"\nconv.s.v\n" + value + "call.i @string 1\nadd.v.v");
    };
    const auto number = [](int n) { return "push.d " + std::to_string(n) + "\nconv.d.v\n"; };
    const auto create = [&](int x, int object) {
        return number(object) + number(x) + number(x) + "call.i @instance_create 3\npopz.v\n";
    };
    gamedata::ObjectEntry x, y, z;
    x.name = "obj_x";
    y.name = "obj_y";
    z.name = "obj_z";
    x.sprite = y.sprite = z.sprite = 0;
    x.events[3] = {{0, code.Add("gml_Object_obj_x_Step_0", row("step", "push.v self.@id\n"))}};
    z.events[4] = {{1, code.Add("gml_Object_obj_z_Collision_1", row("collision", "push.v other.@id\n"))}};
    game.moreObjects = {x, y, z};
    std::string create0 = ShowText("begin") + create(100, 2) + number(1) + number(2) +
                          "call.i @object_set_parent 2\npopz.v\n" + row("exists", number(1) + "call.i @instance_exists 1\n") +
                          create(300, 2) + row("number", number(1) + "call.i @instance_number 1\n");
    for (int n = 0; n < 2; ++n) create0 += row("find", number(n) + number(1) + "call.i @instance_find 2\n");
    create0 += gamecode::WithTarget(number(1), row("with", "push.v self.@id\n")) +
               row("nearest", number(1) + number(100) + number(100) + "call.i @instance_nearest 3\n") + create(100, 3);
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", create0)}};
    game.events[3] = {{2, code.Add("gml_Object_obj_main_Step_2", "call.i @game_end 0\npopz.v\n")}};
    TempFolder dir;
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_TRUE(Has(log, "begin\nexists 1\nnumber 2\nfind 100002\nfind 100003\nwith 100002\nwith 100003\n"
                         "nearest 100002\nstep 100002\nstep 100003\ncollision 100002\n"))
        << log;
}

// The same content lists its members in one order: a nested object of 17
// members whose last is null encodes as the same object read without it.
TEST(RunBytecode, JsonMembersComeOutInOneOrderForOneContent)
{
    // The assembler's strings hold no double quote: the game puts them in.
    auto encodeAgain = [](const std::string& text) {
        return Show("push.d 34\nconv.d.v\ncall.i @chr 1\npush.s \"'\"\nconv.s.v\npush.s \"" + text +
                    "\"\nconv.s.v\ncall.i @string_replace_all 3\ncall.i @json_decode 1\ncall.i @json_encode 1");
    };
    const std::string members = "'m0':0,'m1':1,'m2':2,'m3':3,'m4':4,'m5':5,'m6':6,'m7':7,'m8':8,'m9':9,'m10':10,'m11':11,'m12':12,'m13':13,'m14':14,'m15':15";
    TempFolder dir;
    const ProcessRun run = RunGame(dir,
                                   GameWithCreate(ShowText("begin") + encodeAgain("{'a':{" + members + ",'z':null}}") +
                                                  encodeAgain("{'a':{" + members + "}}") + "call.i @game_end 0\npopz.v\n"),
                                   Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const size_t begin = log.find("begin\n");
    ASSERT_NE(begin, std::string::npos) << log;
    std::istringstream lines(log.substr(begin + 6));
    std::string withNull, without;
    std::getline(lines, withNull);
    std::getline(lines, without);
    EXPECT_NE(withNull.find("\"m15\""), std::string::npos) << log;
    EXPECT_EQ(withNull, without) << log;
}

// json_encode writes a 64-bit integer whole, past 32 bits either way.
TEST(RunBytecode, JsonEncodeWritesASixtyFourBitIntegerWhole)
{
    const auto encoded = [](double value) {
        return gamecode::Set("m", gamecode::Call("ds_map_create", {})) +
               gamecode::Do("ds_map_add", {gamecode::Var("m"), gamecode::Text("a"),
                                           gamecode::Call("int64", {gamecode::Number(value)})}) +
               Show(gamecode::Call("json_encode", {gamecode::Var("m")}));
    };
    TempFolder dir;
    const ProcessRun run = RunGame(
        dir, GameWithCreate(encoded(4294967297.0) + encoded(-8589934593.0) + "call.i @game_end 0\npopz.v\n"),
        Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_TRUE(Has(log, "{ \"a\": 4294967297 }\n{ \"a\": -8589934593 }\n")) << log;
}

// ds_map_copy copies a nested list's id without its nested mark: the copy,
// destroyed, leaves the list to the source map, whose destruction takes it.
TEST(RunBytecode, AMapCopyLeavesItsNestedStructuresToTheSource)
{
    const std::string listExists = "push.d 2\nconv.d.v\npush.v self.100001\ncall.i @ds_exists 2";
    TempFolder dir;
    const ProcessRun run = RunGame(
        dir,
        GameWithCreate(
            "call.i @ds_map_create 0\npop.v.v self.100000\ncall.i @ds_list_create 0\npop.v.v self.100001\n"
            "push.v self.100001\npush.s \"l\"\nconv.s.v\npush.v self.100000\ncall.i @ds_map_add_list 3\npopz.v\n"
            "call.i @ds_map_create 0\npop.v.v self.100002\n"
            "push.v self.100000\npush.v self.100002\ncall.i @ds_map_copy 2\npopz.v\n" +
            ShowText("copied") +
            Show("push.s \"l\"\nconv.s.v\npush.v self.100002\ncall.i @ds_map_find_value 2\npush.v self.100001\n"
                 "set.v.v eq\nconv.b.v") +
            "push.v self.100002\ncall.i @ds_map_clear 1\npopz.v\n"
            "push.v self.100002\ncall.i @ds_map_destroy 1\npopz.v\n" + Show(listExists) +
            "push.v self.100000\ncall.i @ds_map_destroy 1\npopz.v\n" + Show(listExists) +
            "call.i @game_end 0\npopz.v\n"),
        Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The copy holds the list's id; the list outlives the copy, not the source.
    EXPECT_TRUE(Has(dir.Read("out.log"), "copied\n1\n1\n0\n")) << dir.Read("out.log");
}

// A stack text's pointer record reads back as a pointer, whole; kinds the
// text carries no payload for read back as undefined, each with its log
// line, and the records beyond them stay in step.
TEST(RunBytecode, AStackTextReadsItsPointerRecordsBackAsPointers)
{
    // Bottom first: int32 -5, ptr 77, kind 4, kind 12, real 9.
    const std::string text = "6600000005000000" "07000000FBFFFFFF" "030000004D00000000000000" "04000000"
                             "0C000000" "000000000000000000002240";
    const std::string pop = "push.v self.100000\ncall.i @ds_stack_pop 1\npop.v.v self.100001\n";
    const std::string kind = Show("push.v self.100001\ncall.i @typeof 1");
    const std::string value = Show("push.v self.100001\ncall.i @int64 1");
    const std::string read = "push.v self.100000\ncall.i @ds_stack_read 2\npopz.v\n";
    TempFolder dir;
    const ProcessRun run = RunGame(
        dir,
        GameWithCreate("call.i @ds_stack_create 0\npop.v.v self.100000\npush.s \"" + text + "\"\nconv.s.v\n" + read +
                       ShowText("read") + pop + kind + pop + kind + pop + kind + pop + kind +
                       Show("push.v self.100001\ncall.i @is_ptr 1") + value + pop + kind + value +
                       // A pointer wider than 32 bits goes through a text unchanged.
                       "push.d 4886718345\nconv.d.v\ncall.i @ptr 1\npush.v self.100000\ncall.i @ds_stack_push 2\n"
                       "popz.v\npush.v self.100000\ncall.i @ds_stack_write 1\n" + read + pop + kind + value +
                       "call.i @game_end 0\npopz.v\n"),
        Logged(dir) + " -debugoutput " + ShellQuote(dir / "debug.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log") + dir.Read("debug.log");
    EXPECT_TRUE(Has(log, "read\nnumber\nundefined\nundefined\nptr\n1\n77\nint32\n-5\nptr\n4886718345\n")) << log;
    EXPECT_TRUE(Has(log, "Attempting to ReadValue for unsupported type 4\n")) << log;
    EXPECT_TRUE(Has(log, "Attempting to ReadValue for unsupported type 12\n")) << log;
    EXPECT_FALSE(Has(log, "unsupported type 3")) << log;
}

// The alarms, path and timeline fields of an instance that never set them
// read their defaults; set, they read back, go with instance_copy into the
// copy, and come back from a saved game on both instances (the sanitizer
// build's leak check sees every instance's state freed at the end).
TEST(RunBytecode, RarelyUsedInstanceFieldsReadDefaultsAndSurviveCopiesAndSavedGames)
{
    const auto set = [](const std::string& name, const char* value) {
        return std::string("push.d ") + value + "\nconv.d.v\npop.v.v self.@" + name + "\n";
    };
    const std::string state = Show("push.i 3\npush.v self.@alarm[]") + Show("push.v self.@path_index") +
                              Show("push.v self.@path_position") + Show("push.v self.@path_scale") +
                              Show("push.v self.@path_endaction") + Show("push.v self.@timeline_index") +
                              Show("push.v self.@timeline_position") + Show("push.v self.@timeline_speed") +
                              Show("push.v self.@timeline_loop");
    const std::string create =
        "push.d 0\nconv.d.v\npop.v.v self.100000\n" + ShowText("fresh") + state +
        "push.d 40\nconv.d.v\npush.i 3\npop.v.v self.@alarm[]\n" + set("path_position", "0.25") +
        set("path_scale", "2") + set("path_endaction", "3") + set("timeline_position", "7") +
        set("timeline_speed", "3") + set("timeline_loop", "1") + ShowText("set") + state +
        "push.d 0\nconv.d.v\ncall.i @instance_copy 1\npopz.v\n"
        "push.s \"slot.sav\"\nconv.s.v\ncall.i @game_save 1\npopz.v\n"
        "push.d 5\nconv.d.v\npush.i 3\npop.v.v self.@alarm[]\n" + set("path_scale", "9") +
        set("timeline_speed", "0") + set("timeline_loop", "0") + ShowText("changed") + state +
        "push.s \"slot.sav\"\nconv.s.v\ncall.i @game_load 1\npopz.v\n";
    // Both instances show their state after the load; the second step ends the game.
    const std::string step = testgames::FromStep(
        1, ShowText("loaded") + state +
               "push.v self.100000\npush.d 2\nconv.d.v\nset.v.v lt\nbt going\ncall.i @game_end 0\npopz.v\ngoing:");
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(create, "", step), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const std::string used = "40\n-1\n0.25\n2\n3\n-1\n7\n3\n1\n";
    EXPECT_TRUE(Has(log, "fresh\n-1\n-1\n0\n1\n0\n-1\n0\n1\n0\nset\n" + used +
                             "changed\n5\n-1\n0.25\n9\n3\n-1\n7\n0\n0\nloaded\n" + used + "loaded\n" + used))
        << log;
}

// Each step begins by setting xprevious to x, whatever the code wrote there
// in the step before, and leaves a still image's index as it is: the step
// code moves x by 3 and the motion by hspeed 1, and writes 99 to xprevious.
TEST(RunBytecode, AStepStartsFromTheLastPositionWhateverTheCodeWroteToIt)
{
    const auto set = [](const std::string& name, const char* value) {
        return std::string("push.d ") + value + "\nconv.d.v\npop.v.v self.@" + name + "\n";
    };
    const std::string create = "push.d 0\nconv.d.v\npop.v.v self.100000\n" + set("x", "10") + set("hspeed", "1") +
                               set("image_speed", "0") + set("image_index", "2.5");
    const std::string step = Show("push.v self.@xprevious") + Show("push.v self.@image_index") +
                             "push.v self.@x\npush.d 3\nconv.d.v\nadd.v.v\npop.v.v self.@x\n" + set("xprevious", "99") +
                             testgames::FromStep(3, "call.i @game_end 0\npopz.v");
    TempFolder dir;
    const ProcessRun run = RunGame(dir, GameWithCreate(create, "", step), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_TRUE(Has(log, "10\n2.50\n14\n2.50\n18\n2.50\n")) << log;
}

namespace {
// A line of show_debug_message: the tag, then each field of the first
// instance of an object as "object.field" reads it, space-separated.
std::string ShowFields(const std::string& tag, const std::vector<std::pair<int, const char*>>& fields)
{
    std::string code = "push.s \"" + tag + "\"\nconv.s.v\n";
    for (const auto& [object, name] : fields)
        code += "push.s \" \"\nconv.s.v\nadd.v.v\npush.v " + std::to_string(object) + ".@" + name +
                "\ncall.i @string 1\nadd.v.v\n";
    return code + "call.i @show_debug_message 1\npopz.v\n";
}

// Code that runs only while self.100000 (the steps FromStep counted) is n.
std::string WhenCounted(int n, const std::string& code)
{
    const std::string skip = "skip" + std::to_string(n);
    return "push.v self.100000\npush.d " + std::to_string(n) + "\nconv.d.v\nset.v.v eq\nbf " + skip + "\n" + code +
           "\n" + skip + ":\n";
}
}  // namespace

// Instances that move by speed and friction, by code in their step event, by
// gravity and along a path, one that animates and one that stands still
// until another instance gives it a speed, all read by a watcher in its step
// event (before the motion: x and xprevious agree) and its end step event
// (after it: xprevious is where the step began). The watcher also moves the
// speed-and-friction mover by code. Animation and path ends come in their
// places among the lines.
TEST(RunBytecode, OtherInstancesPositionsImagesAndPathsReadInTheStepAndEndStepEvents)
{
    TempFolder dir;
    // A strip of four 1 x 1 frames.
    const ImageFixtures::Bytes strip = ImageFixtures::EncodeRgbaPng(4, 1, ImageFixtures::Bytes(16, 255));
    dir.Write("strip.png", std::string(strip.begin(), strip.end()));
    enum { kWatcher, kMover, kJumper, kAnimated, kWalker, kFaller, kStill };
    const std::vector<std::pair<int, const char*>> fields = {
        {kMover, "x"},      {kMover, "xprevious"},  {kJumper, "x"}, {kJumper, "xprevious"},
        {kAnimated, "image_index"}, {kWalker, "x"}, {kWalker, "xprevious"},   {kFaller, "y"},
        {kFaller, "yprevious"},     {kStill, "x"},  {kStill, "xprevious"}};
    const auto set = [](const std::string& name, const char* value) {
        return std::string("push.d ") + value + "\nconv.d.v\npop.v.v self.@" + name + "\n";
    };
    const auto call = [](const std::string& pushes, const char* name, int arguments) {
        return pushes + "call.i @" + name + " " + std::to_string(arguments) + "\n";
    };
    const auto number = [](const char* value) { return std::string("push.d ") + value + "\nconv.d.v\n"; };

    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000")}};
    // The watcher gives the still instance a speed in the second step and
    // puts the mover at 0 in the third, after reading them.
    game.events[3] = {
        {0, code.Add("gml_Object_obj_main_Step_0",
                     ShowFields("step", fields) +
                         WhenCounted(1, "push.d 2\nconv.d.v\npop.v.v " + std::to_string(kStill) + ".@hspeed") +
                         WhenCounted(2, "push.d 0\nconv.d.v\npop.v.v " + std::to_string(kMover) + ".@x") +
                         testgames::FromStep(5, "call.i @game_end 0\npopz.v"))},
        {2, code.Add("gml_Object_obj_main_Step_2", ShowFields("end", fields))}};
    gamedata::ObjectEntry mover, jumper, animated, walker, faller, still;
    mover.name = "obj_mover";
    mover.events[0] = {{0, code.Add("gml_Object_obj_mover_Create_0", set("hspeed", "4") + set("friction", "1"))}};
    jumper.name = "obj_jumper";
    jumper.events[3] = {{0, code.Add("gml_Object_obj_jumper_Step_0",
                                     "push.v self.@x\npush.d 5\nconv.d.v\nadd.v.v\npop.v.v self.@x")}};
    animated.name = "obj_animated";
    animated.events[0] = {
        {0, code.Add("gml_Object_obj_animated_Create_0",
                     call(number("0") + number("0") + number("0") + number("0") + number("4") +
                              "push.s \"strip.png\"\nconv.s.v\n",
                          "sprite_add", 6) +
                         "pop.v.v self.@sprite_index\n")}};
    animated.events[7] = {{7, code.Add("gml_Object_obj_animated_Other_7", ShowText("animation end"))}};
    walker.name = "obj_walker";
    walker.events[0] = {
        {0, code.Add("gml_Object_obj_walker_Create_0",
                     call("", "path_add", 0) + "pop.v.v self.$p\n" +
                         call(number("0") + "push.v self.$p\n", "path_set_closed", 2) + "popz.v\n" +
                         call(number("100") + number("100") + number("100") + "push.v self.$p\n", "path_add_point", 4) +
                         "popz.v\n" +
                         call(number("100") + number("100") + number("120") + "push.v self.$p\n", "path_add_point", 4) +
                         "popz.v\n" +
                         call(number("1") + number("0") + number("5") + "push.v self.$p\n", "path_start", 4) +
                         "popz.v\n")}};
    walker.events[7] = {{8, code.Add("gml_Object_obj_walker_Other_8", ShowText("path end"))}};
    faller.name = "obj_faller";
    faller.events[0] = {{0, code.Add("gml_Object_obj_faller_Create_0", set("gravity", "1"))}};
    still.name = "obj_still";
    game.moreObjects = {mover, jumper, animated, walker, faller, still};
    game.instances = std::vector<gamedata::RoomInstanceEntry>{
        {0, 0, kWatcher, 100001}, {10, 0, kMover, 100002},  {30, 0, kJumper, 100003}, {0, 0, kAnimated, 100004},
        {0, 0, kWalker, 100005},  {0, 200, kFaller, 100006}, {50, 0, kStill, 100007}};
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // Columns: mover x, xprevious; jumper x, xprevious; image_index; walker
    // x, xprevious; faller y, yprevious; still x, xprevious.
    EXPECT_TRUE(Has(dir.Read("out.log"),
                    "step 10 10 30 30 1 100 100 200 200 50 50\n"
                    "end 13 10 35 30 1 105 100 201 200 50 50\n"
                    "step 13 13 35 35 2 105 105 201 201 50 50\n"
                    "end 15 13 40 35 2 110 105 203 201 52 50\n"
                    "step 15 15 40 40 3 110 110 203 203 52 52\n"
                    "end 1 15 45 40 3 115 110 206 203 54 52\n"
                    "animation end\n"
                    "step 1 1 45 45 0 115 115 206 206 54 54\n"
                    "path end\n"
                    "end 1 1 50 45 0 120 115 210 206 56 54\n"
                    "step 1 1 50 50 1 120 120 210 210 56 56\n"))
        << dir.Read("out.log");
}

// Eighty instances of one object print their step events. In the second step
// the tenth of them makes a new instance and destroys the twentieth, with
// the step's walk past the first few: the new instance's first step event is
// in the next step, the destroyed one has none after its destruction, and
// the others keep their order. The room is larger than the distance the
// walks read ahead, and the second step's walk goes through the order the
// first step's walk left.
namespace {
// The room: obj_main's instance 100001, then count instances of runner
// (object 1) from 100002 on.
void PlaceRunners(testgames::BytecodeGameParts& game, const gamedata::ObjectEntry& runner, int count)
{
    game.moreObjects = {runner};
    std::vector<gamedata::RoomInstanceEntry> instances = {{0, 0, 0, 100001}};
    for (int i = 0; i < count; ++i) instances.push_back({0, 0, 1, 100002 + i});
    game.instances = instances;
}
}  // namespace

TEST(RunBytecode, InstancesMadeAndDestroyedDuringAStepOfManyKeepTheWalksOrder)
{
    TempFolder dir;
    constexpr int kRunners = 80;
    const auto number = [](int value) { return "push.d " + std::to_string(value) + "\nconv.d.v\n"; };
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000")}};
    game.events[3] = {{0, code.Add("gml_Object_obj_main_Step_0",
                                   testgames::FromStep(4, "call.i @game_end 0\npopz.v") +
                                       "\npush.v self.100000\npop.v.v global.$step")}};
    gamedata::ObjectEntry runner;
    runner.name = "obj_runner";
    runner.events[3] = {
        {0, code.Add("gml_Object_obj_runner_Step_0",
                     "push.v global.$step\ncall.i @string 1\npush.s \" \"\nconv.s.v\nadd.v.v\n"
                     "push.v self.@id\ncall.i @string 1\nadd.v.v\ncall.i @show_debug_message 1\npopz.v\n"
                     "push.v global.$step\n" + number(2) + "set.v.v eq\nbf skip\n"
                     "push.v self.@id\n" + number(100011) + "set.v.v eq\nbf skip\n" +
                     number(1) + number(0) + number(0) + "call.i @instance_create 3\npopz.v\n" + number(100021) +
                     "call.i @instance_destroy 1\npopz.v\nskip:\n")}};
    PlaceRunners(game, runner, kRunners);
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    std::string expected;
    for (int step = 1; step <= 3; ++step) {
        for (int id = 100002; id < 100002 + kRunners; ++id) {
            if (step >= 2 && id == 100021) continue;
            expected += std::to_string(step) + " " + std::to_string(id) + "\n";
        }
        if (step == 3) expected += "3 " + std::to_string(100002 + kRunners) + "\n";
    }
    EXPECT_TRUE(Has(dir.Read("out.log"), expected)) << dir.Read("out.log");
}

// Step events that update their instance's and the globals' variables in
// place and compute expressions of three operands, run over many instances:
// every run adds up as written.
TEST(RunBytecode, StepEventsOfManyInstancesUpdateTheirVariablesInPlaceAsWritten)
{
    TempFolder dir;
    constexpr int kRunners = 40;
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0",
                                   "push.d 0\nconv.d.v\npop.v.v global.100000\n"
                                   "push.d 0\nconv.d.v\npop.v.v global.100001\n"
                                   "push.d 0\nconv.d.v\npop.v.v self.100000")}};
    // After three steps of every runner, the totals.
    game.events[3] = {{0, code.Add("gml_Object_obj_main_Step_0",
                                   testgames::FromStep(4, Show("push.v global.100000\ncall.i @string 1") +
                                                              Show("push.v global.100001\ncall.i @string 1") +
                                                              "call.i @game_end 0\npopz.v"))}};
    gamedata::ObjectEntry runner;
    runner.name = "obj_runner";
    runner.events[0] = {{0, code.Add("gml_Object_obj_runner_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000")}};
    // x += 1; global.total += x * 0.5; y = x * 3 + 1; global.sum += y
    runner.events[3] = {{0, code.Add("gml_Object_obj_runner_Step_0",
                                     "push.v self.100000\npushi 1\nadd.i.v\npop.v.v self.100000\n"
                                     "push.v global.100000\npush.v self.100000\npush.d 0.5\nmul.d.v\nadd.v.v\n"
                                     "pop.v.v global.100000\n"
                                     "push.v self.100000\npush.d 3\nmul.d.v\npushi 1\nadd.i.v\npop.v.v self.100001\n"
                                     "push.v global.100001\npush.v self.100001\nadd.v.v\npop.v.v global.100001")}};
    PlaceRunners(game, runner, kRunners);
    const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // Each runner's x goes 1, 2, 3: the totals are 0.5 * 6 and 4 + 7 + 10 a runner.
    EXPECT_TRUE(Has(dir.Read("out.log"), "\n" + std::to_string(3 * kRunners) + "\n" + std::to_string(21 * kRunners) +
                                             "\n"))
        << dir.Read("out.log");
}

// The programs the interpreter is measured with beside Lua, each the room
// creation code of a game file as a compiler writes it (locals, int items
// converted to values, a loop's count and test): their results as written.
TEST(RunBytecode, TheMeasuredProgramsComputeTheirResultsAsRoomCreationCode)
{
    double roots = 0;
    for (int i = 0; i < 100; ++i) roots += std::sqrt(i);
    char rootsText[32];
    std::snprintf(rootsText, sizeof rootsText, "%.2f", roots);
    struct Case {
        const char* name;
        int64_t count;
        std::string shown;
    };
    const std::vector<Case> cases = {{"local_sum", 1000, std::to_string(1000 * 999 / 2)},
                                     {"sqrt", 100, rootsText},
                                     {"string_length", 1000, "3"},
                                     {"fib", 2, "196418"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameprograms::Program program;
        ASSERT_TRUE(gameprograms::Find(c.name, c.count, &program));
        auto joined = [](const std::vector<std::string>& lines) {
            std::string text;
            for (const std::string& line : lines) text += line + "\n";
            return text;
        };
        testgames::BytecodeGameParts game;
        game.roomCode = game.code.Add("gml_Room_room0_Create",
                                      joined(program.code) + Show("pushl 100000\ncall.i @string 1"), 0, 2);
        if (!program.script.empty())
            game.scripts = {gamedata::Script{"fib", static_cast<uint32_t>(game.code.Add("gml_Script_fib",
                                                                                        joined(program.script), 1))}};
        ASSERT_GE(game.roomCode, 0) << game.code.Error();
        TempFolder dir;
        const ProcessRun run = RunGame(dir, testgames::WriteBytecodeGame(game), Logged(dir));
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_TRUE(Has(dir.Read("out.log"), "\n" + c.shown + "\n")) << dir.Read("out.log");
    }
}

}  // namespace QS_FILE_ID
