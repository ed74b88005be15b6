#include "support/GameRuns.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"

namespace fs = std::filesystem;

namespace testgames {

ProcessRun RunGame(const TempFolder& dir, const std::vector<uint8_t>& game, const std::string& options,
                   const std::string& runner, const std::string& environment, const ProcessWait& wait)
{
    EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", game));
    return RunProcess("cd " + ShellQuote(dir.Path()) + " && " + environment + " XDG_DATA_HOME=" +
                          ShellQuote(dir / "save") + " " + ShellQuote(runner) + " -game " +
                          ShellQuote(dir / "game.win") + " " + options,
                      wait);
}

ProcessRun RunModuleGame(const std::vector<uint8_t>& game, const std::string& runner, const std::string& environment,
                         bool withStderr)
{
    TempFolder dir;
    ProcessWait wait;
    wait.mergeStderr = withStderr;
    return RunGame(dir, game, "-headless", std::string(QS_TEST_RUNNER_DIR) + "/" + runner,
                   "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " + environment, wait);
}

ProcessRun RunLogged(const TempFolder& dir, const std::vector<uint8_t>& game, const ProcessWait& wait)
{
    ProcessRun run = RunGame(dir, game,
                             "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                 ShellQuote(dir / "debug.log"),
                             QS_RUNNER_PATH, "", wait);
    run.output += dir.Read("out.log") + dir.Read("debug.log");
    return run;
}

ProcessRun RunCreateCode(const TempFolder& dir, const std::string& code, const ProcessWait& wait)
{
    BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code);
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    return RunLogged(dir, WriteBytecodeGame(game), wait);
}

std::string SavedFile(const TempFolder& dir, const std::string& name)
{
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "save", ignored)) {
        if (entry.path().filename() != name) continue;
        std::ifstream f(entry.path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return "<missing>";
}

}  // namespace testgames
