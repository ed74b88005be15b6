// Sprites and backgrounds made from a rectangle of a surface, in a game file
// run by the real runner: a rectangle far larger than the surface (and than
// any image) is refused with a line, not read into memory that cannot be had.
#include <gtest/gtest.h>

#include <string>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

std::string SpriteFrom(double x, double y, double w, double h)
{
    return Call("sprite_create_from_surface",
                {Var("s"), Number(x), Number(y), Number(w), Number(h), Number(0), Number(0), Number(0), Number(0)});
}
}  // namespace

TEST(RunSurfaceRead, RectanglesLargerThanAnImageAreRefusedOthersKeepTheirSize)
{
    const std::string code =
        Set("s", Call("surface_create", {Number(64), Number(64)})) +
        Set("huge", SpriteFrom(-100, -100, 40000, 40000)) +
        Show("RESULT huge ", Call("sprite_get_number", {Var("huge")})) +
        Set("wide", SpriteFrom(0, 0, 2049, 1)) + Show("RESULT wide ", Call("sprite_get_number", {Var("wide")})) +
        Set("edge", SpriteFrom(-10, -10, 74, 74)) +
        Show("RESULT edge ", Call("sprite_get_width", {Var("edge")})) +
        Set("b", Call("background_create_from_surface",
                      {Var("s"), Number(-100), Number(-100), Number(40000), Number(40000), Number(0), Number(0)})) +
        Show("RESULT background ", Call("background_get_width", {Var("b")})) + Do("game_end", {});
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The refused ones stay empty (no frame); a rectangle reaching past the edge keeps its size.
    for (const char* line : {"RESULT huge 0\n", "RESULT wide 0\n", "RESULT edge 74\n", "RESULT background 0\n",
                             "sprite_create_from_surface: a rectangle of 40000 x 40000 pixels is larger than an "
                             "image can be (2048 x 2048)\n",
                             "background_create_from_surface: a rectangle of 40000 x 40000 pixels"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.Describe();
}

}  // namespace QS_FILE_ID
