#include "support/GameRuns.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"

namespace fs = std::filesystem;

namespace testgames {

const char* const kCloseWindowScript = R"(import sys, time
from Xlib import X, display, protocol
d = display.Display(sys.argv[1])
pid = int(sys.argv[2])
pid_atom = d.intern_atom('_NET_WM_PID')
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
# A window may go while it is looked at: it is then not the one.
def find(w):
    try:
        for c in w.query_tree().children:
            p = c.get_full_property(pid_atom, X.AnyPropertyType)
            if p and p.value[0] == pid:
                return c
            f = find(c)
            if f:
                return f
    except Exception:
        pass
    return None
end = time.time() + 120
window = find(d.screen().root)
while window is None and time.time() < end:
    time.sleep(0.1)
    window = find(d.screen().root)
if window is None:
    print('no window')
    sys.exit(1)
event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(event, event_mask=X.NoEventMask)
# A round trip, not a flush: the server has handled the request before this
# script says so and ends (after a flush alone, about one close in twenty
# never reached the runner).
d.sync()
print('close sent')
)";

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
