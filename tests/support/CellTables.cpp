/*
 * Reads a run's "CELL " lines into a map from key to shown text and compares it with the expected
 * cells. ExpectCells checks the exit code and the closing "CELLS DONE" first, then gathers the
 * mismatches into one text, so a single failure shows them together.
 */
#include "support/CellTables.h"

#include <gtest/gtest.h>

namespace testgames {

std::map<std::string, std::string> ShownCells(const ProcessRun& run)
{
    std::map<std::string, std::string> shown;
    for (const std::string& line : run.Lines("CELL ")) {
        // The search starts past "CELL ": "CELL a1 x y" gives key "a1" and text "x y".
        const size_t space = line.find(' ', 5);
        const std::string key = line.substr(5, space == std::string::npos ? std::string::npos : space - 5);
        const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
        std::string& cell = shown[key];
        // An empty text shown first leaves no separator before the next.
        cell += (cell.empty() ? "" : " | ") + text;
    }
    return shown;
}

void ExpectCells(const ProcessRun& run, const std::vector<ExpectedCell>& cells)
{
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("CELLS DONE"), std::string::npos) << run.Describe();
    const std::map<std::string, std::string> shown = ShownCells(run);
    std::string failures;
    size_t failed = 0;
    for (const ExpectedCell& cell : cells) {
        const auto it = shown.find(cell.key);
        const std::string got = it == shown.end() ? "<nothing shown>" : it->second;
        if (got == cell.text) continue;
        ++failed;
        failures += cell.name + ":\n    shows    " + got + "\n    expected " + cell.text + "\n";
    }
    EXPECT_EQ(failed, 0u) << failed << " of " << cells.size() << " cells differ:\n" << failures;
}

}  // namespace testgames
