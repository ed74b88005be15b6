#pragma once
// Tables of cells that one game run shows in its log, one line or more per
// cell ("CELL <key> <text>"), compared with what each cell expects; every
// cell that differs is listed in one failure.
#include <map>
#include <string>
#include <vector>

#include "support/ProcessRun.h"

namespace testgames {

struct ExpectedCell {
    std::string key;   // as the game shows it
    std::string name;  // row and column, for the failure
    std::string text;
};

// The texts of the lines "CELL <key> <text>" by key; the texts of a key
// shown on several lines joined with " | ", in their order.
std::map<std::string, std::string> ShownCells(const ProcessRun& run);

// Expects the run to end with exit code 0 after showing "CELLS DONE", and
// every cell to show its text.
void ExpectCells(const ProcessRun& run, const std::vector<ExpectedCell>& cells);

}  // namespace testgames
