// The place an argument's type error names, in a game file's bytecode run by
// the real runner: the argument's place in the call, counted from 1,
// whichever argument a built-in converts through its buffer's value forms.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using gamecode::Call;
using gamecode::Number;
using gamecode::Text;

// A grow buffer of 16 bytes, alignment 1.
const std::string kBuffer = Call("buffer_create", {Number(16), Number(1), Number(1)});
const std::string kArray = Call("array_create", {Number(1)});

// Element types of the buffer built-ins.
std::string Type(int code) { return Number(code); }
const int kU8 = 1, kS32 = 6, kF32 = 8, kBool = 10, kString = 11, kU64 = 12;

struct Row {
    std::string call;     // code that calls the built-in
    std::string message;  // the error it ends the game with
};
}  // namespace

TEST(RunArgumentPlaces, ATypeErrorNamesTheArgumentsPlaceInTheCall)
{
    const std::string number = " expecting a Number";
    const std::vector<Row> rows = {
        // The value of buffer_write is its third argument, of buffer_poke and buffer_fill their fourth.
        {Call("buffer_write", {kBuffer, Type(kS32), kArray}),
         "buffer_write argument 3 incorrect type (array)" + number + " (KVWI32)"},
        {Call("buffer_write", {kBuffer, Type(kF32), Text("x")}),
         "buffer_write argument 3 incorrect type (string)" + number + " (KVWF)"},
        {Call("buffer_write", {kBuffer, Type(kString), Number(5)}),
         "buffer_write argument 3 incorrect type (number) expecting a String (KVWS)"},
        {Call("buffer_write", {kBuffer, Type(kU64), kArray}),
         "buffer_write argument 3 incorrect type (array)" + number + "\n"},
        {Call("buffer_poke", {kBuffer, Number(0), Type(kU8), kArray}),
         "buffer_poke argument 4 incorrect type (array)" + number + " (KVWI32)"},
        {Call("buffer_fill", {kBuffer, Number(0), Type(kBool), kArray, Number(4)}),
         "buffer_fill argument 4 incorrect type (array)" + number + " (KVWB)"},
        // The others' arguments, as every built-in numbers them.
        {Call("buffer_write", {kArray, Type(kS32), Number(1)}),
         "buffer_write argument 1 incorrect type (array)" + number + " (KVWI32)"},
        {Call("ds_map_secure_save", {Call("ds_map_create", {}), Number(5)}),
         "ds_map_secure_save argument 2 incorrect type (number) expecting a String (KVWS)"},
    };
    // One game a row, as each error ends its game.
    std::deque<testgames::BytecodeGameParts> games(rows.size());
    std::deque<TempFolder> dirs(rows.size());
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(rows.size(), [&](size_t i) {
        return testgames::RunWithCreate(dirs[i], games[i], rows[i].call + "popz.v\ncall.i @game_end 0\npopz.v\n");
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].message);
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].Describe();
        EXPECT_NE(runs[i].output.find(rows[i].message), std::string::npos) << runs[i].Describe();
    }
}

}  // namespace QS_FILE_ID
