// Writes the game of bench/saving_game_side_by_side.py: one instance whose
// step, at 60 steps a second, measures the time since the step before and,
// when asked, saves one small file (the step's number in step.txt); after
// the given seconds it says "steps <n> longest <microseconds>" with
// show_debug_message and ends the game. The twin that does not save is the
// same game without the save.
//   quillstep_saving_gen <out.win> <saves: 0 or 1> <seconds>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "gamedata/NamedCode.h"

namespace {

// Instance variables by number: the last step's time, the steps, the longest
// time between two steps (microseconds) and the time of the first step.
constexpr const char* kLast = "self.100000";
constexpr const char* kSteps = "self.100001";
constexpr const char* kLongest = "self.100002";
constexpr const char* kStart = "self.100003";

std::string PushString(gamedata::FormWriter& w, const std::string& text)
{
    return "push.s " + std::to_string(w.AddString(text));
}

std::vector<uint8_t> BuildGame(bool saves, int seconds)
{
    gamedata::FormWriter w;
    gamedata::NamedCode code;
    const std::string last = kLast, steps = kSteps, longest = kLongest, start = kStart;
    code.Add("gml_Object_obj_main_Create_0",
             {"call.i @get_timer 0", "pop.v.v " + last, "call.i @get_timer 0", "pop.v.v " + start, "pushi 0",
              "conv.i.v", "pop.v.v " + steps, "pushi 0", "conv.i.v", "pop.v.v " + longest});
    // local 100000: now; local 100001: the file.
    std::vector<std::string> step = {
        "call.i @get_timer 0", "pop.v.v local.100000",
        // The time since the step before, from the second step on.
        "push.v " + steps, "pushi 0", "set.i.v gt", "bf counted",
        "pushl 100000", "push.v " + last, "sub.v.v", "push.v " + longest, "set.v.v gt", "bf counted",
        "pushl 100000", "push.v " + last, "sub.v.v", "pop.v.v " + longest,
        "counted:",
        "pushl 100000", "pop.v.v " + last,
        "push.v " + steps, "pushi 1", "add.i.v", "pop.v.v " + steps};
    if (saves) {
        step.insert(step.end(), {PushString(w, "step.txt"), "conv.s.v", "call.i @file_text_open_write 1",
                                 "pop.v.v local.100001", "push.v " + steps, "call.i @string 1", "pushl 100001",
                                 "call.i @file_text_write_string 2", "popz.v", "pushl 100001",
                                 "call.i @file_text_close 1", "popz.v"});
    }
    step.insert(step.end(), {"pushl 100000", "push.v " + start, "sub.v.v", "push.d " + std::to_string(seconds * 1e6),
                             "conv.d.v", "set.v.v ge", "bf going",
                             PushString(w, "steps "), "conv.s.v", "push.v " + steps, "call.i @string 1", "add.v.v",
                             PushString(w, " longest "), "conv.s.v", "add.v.v", "push.v " + longest,
                             "call.i @string 1", "add.v.v", "call.i @show_debug_message 1", "popz.v",
                             "call.i @game_end 0", "popz.v",
                             "going:"});
    code.Add("gml_Object_obj_main_Step_0", step, 2);
    if (!code.error.empty()) {
        std::fprintf(stderr, "%s\n", code.error.c_str());
        return {};
    }
    gamedata::GeneralHeader header;
    header.gameName = saves ? "Saving" : "Twin";
    header.major = 1;  // the room's speed paces the frames
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(gamedata::Options{});
    gamedata::ObjectEntry object;
    object.name = "obj_main";
    object.events[0] = {{0, 0}};
    object.events[3] = {{0, 1}};
    w.Objt({object});
    gamedata::RoomEntry room;
    room.name = "room0";
    room.speed = 60;
    room.instances = {gamedata::RoomInstanceEntry{}};
    w.Room({room});
    w.Code(code.entries);
    w.Vari({0, 4, 2}, code.variables);
    w.Func(code.functions, {});
    w.Strg();
    return w.Finish();
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc == 4 ? std::atoi(argv[3]) : 0;
    if (argc != 4 || (std::string(argv[2]) != "0" && std::string(argv[2]) != "1") || seconds <= 0) {
        std::fprintf(stderr, "usage: %s <out.win> <saves: 0 or 1> <seconds>\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> bytes = BuildGame(argv[2][0] == '1', seconds);
    if (bytes.empty()) return 1;
    return gamedata::WriteFile(argv[1], bytes) ? 0 : 1;
}
