// Writes the games of bench/saving_game_side_by_side.py and
// bench/steps_on_held_disk.py: one instance whose step, at 60 steps a
// second, measures the time since the step before and changes a file as
// asked: saves one small file (1 or save: the step's number in step.txt),
// saves t<n mod 50>.txt (turn: 50 names in turn), saves s<n>.txt and
// deletes s<n-1>.txt (delete: the rotation of save slots), renames r<n-1>.txt, saved at the start, to
// r<n>.txt (rename), or deletes as delete does and lists its folder (list:
// file_find_first and file_find_next, as a menu of save slots does), or
// changes two folders (folders: saves q/b.txt, renames it to q/r<n>.txt and
// deletes q/r<n-1>.txt, then saves p/s<n>.txt and deletes p/s<n-1>.txt), or
// makes the folder d<n>.txt, saves d<n>.txt/f.txt and destroys the folder of
// the step before (dirs), or saves, renames and deletes in two folders in
// turn, as a game that keeps slots in one folder and their pictures in
// another (across: saves q/b.txt and renames it to p/r<n>.txt, deletes
// p/r<n-1>.txt, saves q/t<n>.txt, deletes q/t<n-1>.txt, saves p/s<n>.txt,
// deletes p/s<n-1>.txt and saves q/c.txt: 4 saves, 1 rename from one
// folder into the other and 3 deletes, the folder changing 5 times); after
// the given seconds it says "steps <n> longest <microseconds> over
// <microseconds since it began>" (a step that ran long ends past the
// seconds) with show_debug_message and ends the game. The twin (0) is the same game
// without the change. The game of bench/listing_on_held_disk.py (held)
// instead says "ready" as it starts, saves m/h.txt in the first step at
// which the file s is in its save area and, in the first step after that at
// which the file go is there, lists m/*.txt, says "listing <microseconds>
// <first name>" of that listing and ends (the seconds are not used). The
// debugged game (bench/debugger_side_by_side.py) changes no file: it holds
// what a debugger reads back, a 2048 x 2048 surface and a buffer of 63 MiB
// (buffer 0), and says "surface <id>".
//   quillstep_saving_gen <out.win> <0, 1 or save, turn, delete, rename, list, folders, dirs, across, held, debugged>
//                        <seconds>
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
constexpr const char* kSurface = "self.100004";
constexpr int kSurfaceSide = 2048;
constexpr int kBufferBytes = 63 << 20;
constexpr int kTurns = 50;  // the names turn saves in turn

std::string PushString(gamedata::FormWriter& w, const std::string& text)
{
    return "push.s " + std::to_string(w.AddString(text));
}

// Code that pushes the text <stem><steps + offset>.txt.
std::vector<std::string> NumberedName(gamedata::FormWriter& w, const std::string& stem, int offset)
{
    return {PushString(w, stem), "conv.s.v", "push.v " + std::string(kSteps), "pushi " + std::to_string(offset),
            "add.i.v", "call.i @string 1", "add.v.v", PushString(w, ".txt"), "conv.s.v", "add.v.v"};
}

// Code that saves the text of the steps to the file whose name is pushed by name.
std::vector<std::string> SaveSteps(const std::vector<std::string>& name)
{
    std::vector<std::string> code = name;
    code.insert(code.end(), {"call.i @file_text_open_write 1", "pop.v.v local.100001", "push.v " + std::string(kSteps),
                             "call.i @string 1", "pushl 100001", "call.i @file_text_write_string 2", "popz.v",
                             "pushl 100001", "call.i @file_text_close 1", "popz.v"});
    return code;
}

// The step of the games that measure their steps (all but held).
std::vector<std::string> MeasuredStep(gamedata::FormWriter& w, const std::string& change, int seconds)
{
    const std::string last = kLast, steps = kSteps, longest = kLongest, start = kStart;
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
    std::vector<std::string> changes;
    if (change == "1" || change == "save") {
        changes = SaveSteps({PushString(w, "step.txt"), "conv.s.v"});
    } else if (change == "turn") {
        changes = SaveSteps({PushString(w, "t"), "conv.s.v", "push.v " + steps, "pushi " + std::to_string(kTurns),
                             "mod.i.v", "call.i @string 1", "add.v.v", PushString(w, ".txt"), "conv.s.v", "add.v.v"});
    } else if (change == "delete" || change == "list") {
        changes = SaveSteps(NumberedName(w, "s", 0));
        const std::vector<std::string> before = NumberedName(w, "s", -1);
        changes.insert(changes.end(), before.begin(), before.end());
        changes.insert(changes.end(), {"call.i @file_delete 1", "popz.v"});
        if (change == "list")
            changes.insert(changes.end(), {"pushi 0", "conv.i.v", PushString(w, "*.txt"), "conv.s.v",
                                           "call.i @file_find_first 2", "popz.v", "call.i @file_find_next 0", "popz.v",
                                           "call.i @file_find_close 0", "popz.v"});
    } else if (change == "rename") {
        // Counted already: the steps are one past the step before's name.
        changes = NumberedName(w, "r", 0);
        const std::vector<std::string> from = NumberedName(w, "r", -1);
        changes.insert(changes.end(), from.begin(), from.end());
        changes.insert(changes.end(), {"call.i @file_rename 2", "popz.v"});
    } else if (change == "folders") {
        changes = SaveSteps({PushString(w, "q/b.txt"), "conv.s.v"});
        for (const std::vector<std::string>& part :
             {NumberedName(w, "q/r", 0), {PushString(w, "q/b.txt"), "conv.s.v", "call.i @file_rename 2", "popz.v"},
              NumberedName(w, "q/r", -1), {"call.i @file_delete 1", "popz.v"}, SaveSteps(NumberedName(w, "p/s", 0)),
              NumberedName(w, "p/s", -1), {"call.i @file_delete 1", "popz.v"}})
            changes.insert(changes.end(), part.begin(), part.end());
    } else if (change == "across") {
        const std::vector<std::string> remove = {"call.i @file_delete 1", "popz.v"};
        changes = SaveSteps({PushString(w, "q/b.txt"), "conv.s.v"});
        for (const std::vector<std::string>& part :
             {NumberedName(w, "p/r", 0), {PushString(w, "q/b.txt"), "conv.s.v", "call.i @file_rename 2", "popz.v"},
              NumberedName(w, "p/r", -1), remove, SaveSteps(NumberedName(w, "q/t", 0)), NumberedName(w, "q/t", -1),
              remove, SaveSteps(NumberedName(w, "p/s", 0)), NumberedName(w, "p/s", -1), remove,
              SaveSteps({PushString(w, "q/c.txt"), "conv.s.v"})})
            changes.insert(changes.end(), part.begin(), part.end());
    } else if (change == "dirs") {
        changes = NumberedName(w, "d", 0);
        changes.insert(changes.end(), {"call.i @directory_create 1", "popz.v"});
        std::vector<std::string> file = NumberedName(w, "d", 0);
        file.insert(file.end(), {PushString(w, "/f.txt"), "conv.s.v", "add.v.v"});
        for (const std::vector<std::string>& part :
             {SaveSteps(file), NumberedName(w, "d", -1), {"call.i @directory_destroy 1", "popz.v"}})
            changes.insert(changes.end(), part.begin(), part.end());
    }
    step.insert(step.end(), changes.begin(), changes.end());
    step.insert(step.end(), {"pushl 100000", "push.v " + start, "sub.v.v", "push.d " + std::to_string(seconds * 1e6),
                             "conv.d.v", "set.v.v ge", "bf going",
                             PushString(w, "steps "), "conv.s.v", "push.v " + steps, "call.i @string 1", "add.v.v",
                             PushString(w, " longest "), "conv.s.v", "add.v.v", "push.v " + longest,
                             "call.i @string 1", "add.v.v", PushString(w, " over "), "conv.s.v", "add.v.v",
                             "pushl 100000", "push.v " + start, "sub.v.v", "call.i @string 1", "add.v.v",
                             "call.i @show_debug_message 1", "popz.v",
                             "call.i @game_end 0", "popz.v",
                             "going:"});
    return step;
}

// The step of held: once s is there, the save (the steps count to 1); once
// go is there after it, the time of one listing.
std::vector<std::string> ListOnceAsked(gamedata::FormWriter& w)
{
    std::vector<std::string> step = {"push.v " + std::string(kSteps), "pushi 0", "set.i.v eq", "bf saved",
                                     PushString(w, "s"), "conv.s.v", "call.i @file_exists 1", "pushi 1", "set.i.v eq",
                                     "bf going"};
    const std::vector<std::string> save = SaveSteps({PushString(w, "m/h.txt"), "conv.s.v"});
    step.insert(step.end(), save.begin(), save.end());
    step.insert(step.end(), {"pushi 1", "conv.i.v", "pop.v.v " + std::string(kSteps), "b going", "saved:"});
    const std::vector<std::string> listing = {
            PushString(w, "go"), "conv.s.v", "call.i @file_exists 1", "pushi 1", "set.i.v eq", "bf going",
            "call.i @get_timer 0", "pop.v.v local.100000",
            "pushi 0", "conv.i.v", PushString(w, "m/*.txt"), "conv.s.v", "call.i @file_find_first 2",
            "pop.v.v local.100001",
            PushString(w, "listing "), "conv.s.v", "call.i @get_timer 0", "pushl 100000", "sub.v.v",
            "call.i @string 1", "add.v.v", PushString(w, " "), "conv.s.v", "add.v.v", "pushl 100001", "add.v.v",
            "call.i @show_debug_message 1", "popz.v", "call.i @game_end 0", "popz.v", "going:"};
    step.insert(step.end(), listing.begin(), listing.end());
    return step;
}

std::vector<uint8_t> BuildGame(const std::string& change, int seconds)
{
    gamedata::FormWriter w;
    gamedata::NamedCode code;
    const std::string last = kLast, steps = kSteps, longest = kLongest, start = kStart;
    std::vector<std::string> create = {"call.i @get_timer 0", "pop.v.v " + last, "call.i @get_timer 0",
                                       "pop.v.v " + start,        "pushi 0",           "conv.i.v",
                                       "pop.v.v " + steps,        "pushi 0",           "conv.i.v",
                                       "pop.v.v " + longest};
    if (change == "debugged") {
        const std::string side = "push.d " + std::to_string(kSurfaceSide), surface = kSurface;
        create.insert(create.end(),
                      {side, "conv.d.v", side, "conv.d.v", "call.i @surface_create 2", "pop.v.v " + surface,
                       "push.v " + surface, "call.i @surface_set_target 1", "popz.v", "push.d 6710886", "conv.d.v",
                       "call.i @draw_clear 1", "popz.v", "call.i @surface_reset_target 0", "popz.v", "push.d 1",
                       "conv.d.v", "push.d 0", "conv.d.v", "push.d " + std::to_string(kBufferBytes), "conv.d.v",
                       "call.i @buffer_create 3", "popz.v", PushString(w, "surface "), "conv.s.v",
                       "push.v " + surface, "call.i @string 1", "add.v.v", "call.i @show_debug_message 1", "popz.v"});
    }
    // The file the first step renames: r0.txt.
    if (change == "rename") {
        const std::vector<std::string> first = SaveSteps(NumberedName(w, "r", 0));
        create.insert(create.end(), first.begin(), first.end());
    }
    if (change == "folders" || change == "across")
        for (const char* folder : {"p", "q"})
            create.insert(create.end(), {PushString(w, folder), "conv.s.v", "call.i @directory_create 1", "popz.v"});
    if (change == "held")
        create.insert(create.end(), {PushString(w, "ready"), "conv.s.v", "call.i @show_debug_message 1", "popz.v"});
    code.Add("gml_Object_obj_main_Create_0", create);
    code.Add("gml_Object_obj_main_Step_0", change == "held" ? ListOnceAsked(w) : MeasuredStep(w, change, seconds), 2);
    if (!code.error.empty()) {
        std::fprintf(stderr, "%s\n", code.error.c_str());
        return {};
    }
    gamedata::GeneralHeader header;
    header.gameName = change == "0" ? "Twin" : "Changing_" + change;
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
    w.Vari({0, 5, 2}, code.variables);
    w.Func(code.functions, {});
    w.Strg();
    return w.Finish();
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc == 4 ? std::atoi(argv[3]) : 0;
    const std::string change = argc == 4 ? argv[2] : "";
    const bool known = change == "0" || change == "1" || change == "save" || change == "turn" || change == "delete" ||
                       change == "rename" || change == "list" || change == "folders" || change == "dirs" ||
                       change == "across" || change == "held" || change == "debugged";
    if (seconds <= 0 || !known) {
        std::fprintf(stderr,
                     "usage: %s <out.win> <0, 1 or save, turn, delete, rename, list, folders, dirs, across, held, "
                     "debugged> <seconds>\n",
                     argv[0]);
        return 2;
    }
    const std::vector<uint8_t> bytes = BuildGame(change, seconds);
    if (bytes.empty()) return 1;
    return gamedata::WriteFile(argv[1], bytes) ? 0 : 1;
}
