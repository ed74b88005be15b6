// A fatal error raised in one instance's Room End or Game End event as the
// game ends, through quillstep_plain: which of the other instances' events
// of the game's end still run, and how the process ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// The lines of the game's end in the log, in order.
std::string EndLines(const std::string& log)
{
    std::string lines;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("room end ", 0) == 0 || line.rfind("game end ", 0) == 0 || line.rfind("clean up ", 0) == 0)
            lines += line + "\n";
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

// Three instances, walked in the room's order: main, other and kept,
// kept persistent. main ends the game in its step (making its room
// persistent first when asked); its event of the game's end named by
// fatalIn raises a fatal error after its line. Each instance's Room End,
// Game End and, in a game of layers, Clean Up events log a line.
std::vector<uint8_t> EndingGame(int fatalIn, bool persistentRoom, bool layerMode)
{
    testgames::BytecodeGameParts game;
    game.layerMode = layerMode;
    const auto add = [&](const std::string& name, const std::string& code) {
        const int32_t entry = game.code.Add(name, code);
        EXPECT_GE(entry, 0) << game.code.Error();
        return entry;
    };
    const std::string fatal = Do("show_error", {Text("stop"), Number(1)});
    const auto events = [&](const std::string& object, bool raises) {
        std::vector<std::vector<gamedata::EventEntry>> lists(14);
        const std::string roomEnd = Do("show_debug_message", {Text("room end " + object)});
        const std::string gameEnd = Do("show_debug_message", {Text("game end " + object)});
        lists[7] = {{5, add("gml_Object_" + object + "_Other_5", roomEnd + (raises && fatalIn == 5 ? fatal : ""))},
                    {3, add("gml_Object_" + object + "_Other_3", gameEnd + (raises && fatalIn == 3 ? fatal : ""))}};
        if (layerMode)
            lists[12] = {{0, add("gml_Object_" + object + "_CleanUp_0",
                                 Do("show_debug_message", {Text("clean up " + object)}))}};
        return lists;
    };
    game.events = events("main", true);
    const std::string keep = persistentRoom ? Number(1) + "pop.v.v self.@room_persistent\n" : "";
    game.events[3] = {{0, add("gml_Object_main_Step_0", keep + Do("game_end", {}))}};
    gamedata::ObjectEntry other, kept;
    other.name = "other";
    other.events = events("other", false);
    kept.name = "kept";
    kept.persistent = 1;
    kept.events = events("kept", false);
    game.moreObjects = {other, kept};
    game.instances = std::vector<gamedata::RoomInstanceEntry>{{.objectIndex = 0, .id = 100001},
                                                              {.objectIndex = 1, .id = 100002},
                                                              {.objectIndex = 2, .id = 100003}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

// As a request to change rooms made there does, the quit of a fatal error
// limits the rest of the walk it is raised in to persistent instances (to
// every instance in a persistent room), and one raised in a Room End event
// leaves out every Game End event; Clean Up events run all the same.
TEST(RunGameEndFatal, AFatalErrorInAnEventOfTheGamesEndLimitsTheRestOfItsWalkToPersistentInstances)
{
    const std::string roomEnds = "room end main\nroom end other\nroom end kept\n";
    const std::string gameEnds = "game end main\ngame end other\ngame end kept\n";
    const struct {
        const char* what;
        int fatalIn;  // the other-event sub-kind whose event raises it
        bool persistentRoom, layerMode;
        std::string lines;
    } cases[] = {
        {"no fatal error", -1, false, false, roomEnds + gameEnds},
        {"in the Game End event", 3, false, false, roomEnds + "game end main\ngame end kept\n"},
        {"in the Game End event of a persistent room", 3, true, false, roomEnds + gameEnds},
        {"in the Room End event", 5, false, false, "room end main\nroom end kept\n"},
        {"in the Room End event of a persistent room", 5, true, false, roomEnds},
        {"in the Game End event of a game of layers", 3, false, true,
         roomEnds + "clean up kept\ngame end main\ngame end kept\nclean up main\nclean up other\n"},
        {"in the Room End event of a game of layers", 5, false, true,
         "room end main\nroom end kept\nclean up kept\nclean up main\nclean up other\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const ProcessRun run = testgames::RunLogged(dir, EndingGame(c.fatalIn, c.persistentRoom, c.layerMode));
        EXPECT_EQ(run.exitCode, c.fatalIn < 0 ? 0 : 1) << run.Describe();
        EXPECT_EQ(EndLines(run.output), c.lines) << run.Describe();
    }
}

}  // namespace QS_FILE_ID
