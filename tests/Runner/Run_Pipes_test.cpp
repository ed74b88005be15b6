// Named pipes where the runner expects files, run through the real runner:
// nobody writes to them, so a reader that opened one would wait for good.
// Each is refused at once, with a line naming it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// Well above a sanitizer run's start-up, well below the helpers' ceiling.
ProcessWait Prompt()
{
    ProcessWait wait;
    wait.ceilingSeconds = 60;
    return wait;
}
}  // namespace

TEST(RunPipes, AGameFileThatIsAPipeIsRefused)
{
    TempFolder dir;
    const std::string pipe = dir / "game.win";
    // Stops the test if the pipe can't be made; otherwise a runner complaining about a missing
    // file could also exit with an error.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The save area and the debug log both go into the temporary folder, and each path is quoted
    // because the command is passed as one shell string.
    ProcessRun run = RunProcess("cd " + ShellQuote(dir.Path()) + " && XDG_DATA_HOME=" + ShellQuote(dir / "save") +
                                    " " + ShellQuote(QS_RUNNER_PATH) + " -headless -debugoutput " +
                                    ShellQuote(dir / "debug.log") + " -game " + ShellQuote(pipe),
                                Prompt());
    // The refusal may be in the log rather than on the console, so both are joined before the
    // search, and a failure message shows both.
    run.output += dir.Read("debug.log");
    EXPECT_FALSE(run.timedOut) << run.Describe();
    EXPECT_NE(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find(pipe + " is not a regular file (a pipe or device): not read"), std::string::npos)
        << run.Describe();
}

TEST(RunPipes, ReadersOfAPipeInTheSaveAreaAnswerAsForAMissingFile)
{
    TempFolder dir;
    // mkfifo creates no parent folders, so the save folder has to exist first.
    std::filesystem::create_directories(dir / "save/Game");
    ASSERT_EQ(mkfifo((dir / "save/Game/pipe.dat").c_str(), 0600), 0);
    const std::string name = Text("pipe.dat");
    // ini_open has no result shown here; its outcome appears through ini_read_string, which gives
    // back the default "none" when nothing was loaded. The closing game_end lets the run finish by
    // itself with exit code 0.
    const std::string code =
        Show("RESULT exists ", Call("file_exists", {name})) +
        Show("RESULT buffer ", Call("buffer_load", {name})) +
        Show("RESULT text ", Call("file_text_open_read", {name})) +
        Show("RESULT binary ", Call("file_bin_open", {name, Number(0)})) +
        Show("RESULT secure ", Call("ds_map_secure_load", {name})) + Do("ini_open", {name}) +
        Show("RESULT ini ", Call("ini_read_string", {Text("s"), Text("k"), Text("none")})) + Do("ini_close", {}) +
        Show("RESULT sprite ", Call("sprite_add", {name, Number(1), Number(0), Number(0), Number(0), Number(0)})) +
        Do("game_end", {});
    const ProcessRun run = testgames::RunCreateCode(dir, code, Prompt());
    EXPECT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The newline in each expected text closes the value, so "-1" can't match the start of "-10".
    for (const char* line : {"RESULT exists 0\n", "RESULT buffer -1\n", "RESULT text -1\n", "RESULT binary -1\n",
                             "RESULT secure -1\n", "RESULT ini none\n", "RESULT sprite -1\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.Describe();
    // The answers above would be the same if the runner looked in another folder; this line proves
    // it met the pipe. The path and the message are joined into one search text.
    EXPECT_NE(run.output.find(dir / "save/Game/pipe.dat is not a regular file"), std::string::npos)
        << run.Describe();
}

}  // namespace QS_FILE_ID
