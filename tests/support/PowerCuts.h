#pragma once
// What a power cut leaves on a disk at each change of a run, worked out from
// the record qs_held_disk -r writes (tests/programs/HeldDisk.cpp), under two
// models of what a disk keeps:
//  strict: only what POSIX promises. A file holds the bytes it held at its
//    last sync (fsync or fdatasync), a folder the names it held at its last
//    sync; a file or folder made is there only where a synced folder names it.
//  ordered: a journalling disk in its ordered mode. Every change of names is
//    kept, in order; a file holds its bytes as at its last sync, or as at its
//    rename over another file where that came later.
// The disk holds, before the first change, what the record found there,
// all of it kept.
// Each state is as the runner's next start leaves it: where the disk holds a
// log of the runner's journal that a start follows, the disk is made in a
// folder of its own (its files, their links and the logs, each file named
// in a log by what identifies it there) and the runner's own replay
// (Host_SafeFileReplay.h) is run on it.
#include <functional>
#include <string>
#include <vector>

#include "support/SaveAreaStates.h"

struct PowerCut {
    std::string after;  // the record's line of the last change made ("" before the first)
    SaveAreaState strict, ordered;
    std::string said;   // what the replays of the next starts wrote in the log
};

struct PowerCutReplay {
    std::string error;             // a record that cannot be read, or a change that cannot have been made
    std::vector<PowerCut> cuts;    // at every change, the first before any
    SaveAreaState made;            // what the run left, as made (all of it, synced or not)
};

// The states of the folder area (a path below the mount's root, "Game") in
// the record at path: a file's bytes as view gives them (view may summarise a
// big file), names SaveArea_Read leaves out left out, an area that is not
// there empty. journal: the runner's journal folder below the mount's root
// ("": none there).
PowerCutReplay PowerCuts_Replay(const std::string& record, const std::string& area, const std::string& journal,
                                const std::function<std::string(const std::string&)>& view);
