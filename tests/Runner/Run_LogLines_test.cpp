// The lines a game file's run leaves in its log files, through quillstep_plain:
// long messages cut to the file's line length, whole messages ending their
// lines, and the start-up steps in their place among what the game's code
// writes while they run.
#include <gtest/gtest.h>

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// A TCP port of 0.0.0.0 that this process listens on while it lives.
class HeldPort {
public:
    HeldPort() : handle_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        if (handle_ < 0 || bind(handle_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(handle_, 1) != 0 || getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~HeldPort()
    {
        if (handle_ >= 0) close(handle_);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int Port() const { return port_; }

private:
    int handle_;
    int port_ = 0;
};
}  // namespace

// A message longer than a log file's line is cut there but keeps its line
// break: the next message starts a line of its own.
TEST(RunLogLines, ALongMessageIsCutAndKeepsItsLineBreak)
{
    struct Case {
        int length;  // of the message, before its line break
        int kept;    // of it in the file
    };
    const Case cases[] = {{4094, 4094}, {4095, 4095}, {4096, 4095}, {9000, 4095}};
    std::string code;
    for (const Case& c : cases) {
        code += Do("show_debug_message", {Call("string_repeat", {Text("x"), Number(c.length)})}) +
                Do("show_debug_message", {Text("after " + std::to_string(c.length))});
    }
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string line = std::string(static_cast<size_t>(c.kept), 'x') + "\n";
        EXPECT_NE(log.find("\n" + line + "after " + std::to_string(c.length) + "\n"), std::string::npos) << log;
    }
}

// A message that is a whole line ends it, so the next message (here the one
// get_color logs) starts a line of its own: a buffer sound asked past its
// buffer's data, a background on a layer the room lacks, and a server on a
// port already taken.
TEST(RunLogLines, AWholeLineMessageEndsItsLine)
{
    const HeldPort held;
    ASSERT_GT(held.Port(), 0);
    const std::string next = Do("get_color", {Number(0)});
    const struct {
        const char* what;
        std::string code;
        const char* line;  // ends the message's line, right before the next message's
    } cases[] = {
        {"buffer sound",
         Set("b", Call("buffer_create", {Number(3000), Number(0), Number(1)})) +
             Do("audio_create_buffer_sound",
                {Var("b"), Number(1), Number(44100), Number(15000), Number(2000), Number(0)}),
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 15000 length 2000\n"},
        {"background", Do("layer_background_create", {Text("missing"), Number(0)}),
         "layer_background_create() - could not find specified layer in current room\n"},
        {"server", Do("network_create_server", {Number(0), Number(held.Port()), Number(4)}), "cannot bind port \n"},
    };
    std::string code;
    for (const auto& c : cases) code += c.code + next;
    testgames::BytecodeGameParts game;
    game.audioEngine = true;
    game.layerMode = true;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run =
        testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                           "-headless -debugoutput " + ShellQuote(dir / "debug.log"), QS_RUNNER_PATH,
                           "ALSOFT_DRIVERS=null");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("debug.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(log.find(std::string("\n") + c.line + "get_color(def) is not implemented\n"), std::string::npos)
            << log;
    }
    // The retry of a refused bind says so on a line of its own too.
    EXPECT_NE(log.find("\nSetting SO_REUSEADDR and retrying...\nError ("), std::string::npos) << log;
}

// Each preparation step's line comes before what the step runs: the global
// initialisers and, in object mode, the scripts' own code.
TEST(RunLogLines, APreparationStepsLineComesBeforeTheCodeItRuns)
{
    testgames::BytecodeGameParts game;
    game.objectMode = true;
    const int32_t script = game.code.Add("gml_Script_scr_top", Do("show_debug_message", {Text("from a script")}));
    const int32_t init =
        game.code.Add("gml_GlobalScript_init", Do("show_debug_message", {Text("from the initialiser")}));
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Do("game_end", {}));
    ASSERT_GE(script, 0) << game.code.Error();
    ASSERT_GE(init, 0) << game.code.Error();
    ASSERT_GE(create, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_top", static_cast<uint32_t>(script)}};
    game.initialisers = {init};
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const char* order[] = {"Code_Constant_Prepare() \n", "Script_Prepare() \n", "from the initialiser\n",
                           "from a script\n", "TimeLine_Prepare() \n"};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << log;
        at = found + 1;
    }
}

// What the runner says of its command line (a token too long to take, more
// tokens than the game is given) goes to its own log, wherever on the line
// the token stands: never among the game's lines in the output log.
TEST(RunLogLines, CommandLineRefusalsGoToTheRunnersLogNotTheGames)
{
    TempFolder dir;
    std::string options = std::string(5000, 'a') + " -headless -output " + ShellQuote(dir / "out.log") + " " +
                          std::string(6000, 'b') + " -debugoutput " + ShellQuote(dir / "debug.log");
    for (int i = 0; i < 100; ++i) options += " x";
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Show("game tokens ", Call("parameter_count", {})) + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), options);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string out = dir.Read("out.log"), debug = dir.Read("debug.log");
    EXPECT_NE(out.find("\ngame tokens 100\n"), std::string::npos) << out;
    for (const char* line : {"Command-line token of 5000 bytes ignored (at most 4095)\n",
                             "Command-line token of 6000 bytes ignored (at most 4095)\n",
                             "More than 100 command-line tokens: the game sees only the first 100\n"}) {
        EXPECT_EQ(out.find(line), std::string::npos) << line << out;
        EXPECT_NE(debug.find(line), std::string::npos) << line << debug;
    }
}

}  // namespace QS_FILE_ID
