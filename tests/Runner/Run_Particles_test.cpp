// Particle systems as a game updates them through the real runner: lines of
// death spawns that end keep their particles' ages, and those that would go
// on without end within one update wait for the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

struct DeathType {
    int life;
    int deathNumber;
    int deathType;  // index in the case's types
};

struct ChainCase {
    const char* name;
    std::vector<DeathType> types;  // five particles of the first are made
    const char* counts;            // the count after each of three updates
};
}  // namespace

// A type whose death makes its own (or makes one whose death makes it) with a
// life of 1 would make and kill particles without end in one update: each
// update ends, the new particles taking their first step in the next one.
// A line that ends is run out within the update, ages included: the third
// type of the chain below, born and aged in the first update, dies in the
// third.
TEST(RunParticles, DeathSpawnsThatWouldNeverEndWaitForTheNextUpdate)
{
    const ChainCase cases[] = {
        {"itself, life 1", {{1, 1, 0}}, "5 5 5"},
        {"itself, life 2", {{2, 1, 0}}, "5 5 5"},
        {"each other, life 1", {{1, 1, 1}, {1, 1, 0}}, "5 5 5"},
        {"two of itself, life 1", {{1, 2, 0}}, "20 80 320"},
        {"a chain that ends", {{1, 1, 1}, {1, 1, 2}, {3, 0, 0}}, "5 5 0"},
    };
    std::string code, expected;
    for (const ChainCase& c : cases) {
        code += Set("s", Call("part_system_create", {}));
        for (size_t i = 0; i < c.types.size(); ++i) code += Set("t" + std::to_string(i), Call("part_type_create", {}));
        for (size_t i = 0; i < c.types.size(); ++i) {
            const DeathType& t = c.types[i];
            const std::string type = Var("t" + std::to_string(i));
            code += Do("part_type_life", {type, Number(t.life), Number(t.life)}) +
                    Do("part_type_death", {type, Number(t.deathNumber), Var("t" + std::to_string(t.deathType))});
        }
        code += Do("part_particles_create", {Var("s"), Number(0), Number(0), Var("t0"), Number(5)});
        std::string counts = Text(std::string(c.name) + ":");
        for (int update = 0; update < 3; ++update) {
            code += Do("part_system_update", {Var("s")}) +
                    Set("c" + std::to_string(update), Call("part_particles_count", {Var("s")}));
            counts += Text(" ") + "add.v.v\n" + Var("c" + std::to_string(update)) + "call.i @string 1\nadd.v.v\n";
        }
        code += Do("show_debug_message", {counts}) + Do("part_system_destroy", {Var("s")});
        expected += std::string(c.name) + ": " + c.counts + "\n";
    }
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find(expected), std::string::npos) << dir.Read("out.log");
}

}  // namespace QS_FILE_ID
