// Writes a game file whose room creation code is one of the programs of
// GamePrograms.h with its count, and then shows its result with
// show_debug_message: the game bench/game_programs_side_by_side.py runs
// headless beside the same program in Lua.
//   quillstep_program_gen <out.win> <program> <N>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "gamedata/NamedCode.h"
#include "programs/GamePrograms.h"

namespace {

std::vector<uint8_t> BuildGame(const gameprograms::Program& program)
{
    gamedata::NamedCode code;
    std::vector<std::string> room = program.code;
    room.insert(room.end(), {"pushl 100000", "call.i @string 1", "call.i @show_debug_message 1", "popz.v"});
    code.Add("gml_RoomCC_room0_Create", room, 2);
    std::vector<std::optional<gamedata::Script>> scripts;
    if (!program.script.empty())
        scripts.push_back(gamedata::Script{"fib", code.Add("gml_Script_fib", program.script, 0)});
    if (!code.error.empty()) {
        std::fprintf(stderr, "%s\n", code.error.c_str());
        return {};
    }
    // The variables named are built in (argument0).
    for (gamedata::Variable& v : code.variables) v.kind = v.slot = -6;

    gamedata::FormWriter w;
    gamedata::GeneralHeader header;
    header.gameName = "Program";
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(gamedata::Options{});
    // Scripts come before the functions: a call names a script by its name.
    if (!scripts.empty()) w.Scpt(scripts);
    w.Objt({});
    gamedata::RoomEntry room0;
    room0.name = "room0";
    room0.creationCode = 0;
    w.Room({room0});
    w.Code(code.entries);
    w.Vari({0, 0, 2}, code.variables);
    w.Func(code.functions, {});
    w.Strg();
    return w.Finish();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <out.win> <program> <N>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long long n = std::strtoll(argv[3], &end, 10);
    gameprograms::Program program;
    if (*end || n < 0 || n > 2147483647 || !gameprograms::Find(argv[2], n, &program)) {
        std::fprintf(stderr, "%s: a program of GamePrograms.h and 0 <= N < 2^31\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> bytes = BuildGame(program);
    if (bytes.empty()) return 1;
    gamedata::WriteFile(argv[1], bytes);
    return 0;
}
