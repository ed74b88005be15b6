#pragma once
// What a save area holds after a run, for the tables of the order of a
// game's changes: read from the disk, compared with a state the game went
// through, and described.
#include <map>
#include <string>

// By path below the save area: a file's bytes, or kSaveAreaFolder.
using SaveAreaState = std::map<std::string, std::string>;
extern const std::string kSaveAreaFolder;
// An expected file whose layout the runner chooses (an ini file) holds the text after this mark.
extern const std::string kSaveAreaHolding;

// The files and folders below area, less the temporaries a kill leaves (by
// their names' shape; a game's own ".rename.qssave" is its file) and the
// marks of the run (names from "zz.", and what is below them).
SaveAreaState SaveArea_Read(const std::string& area);
// Whether SaveArea_Read leaves out a file or folder of this name (and what is below it).
bool SaveArea_Hidden(const std::string& name);
// found is expected, a file marked kSaveAreaHolding holding its text.
bool SaveArea_Matches(const SaveAreaState& found, const SaveAreaState& expected);
// One line of its names, a file longer than 40 bytes by its size.
std::string SaveArea_Describe(const SaveAreaState& state);
