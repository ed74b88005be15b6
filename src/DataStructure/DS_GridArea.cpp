// Operations of a grid over rectangles and disks: cell operations,
// aggregates and searches.
#include <algorithm>

#include "Base/Console.h"
#include "Code/Code_Arguments.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Values.h"

namespace {
double RealOf(ScriptValue* cell)
{
    ScriptValue copy = *cell;
    return Arg_Real(&copy, 0);
}

// Tests for the one kind exactly: a number stored under another kind is left out of means and disk
// sums, while GetSum converts every cell through RealOf.
bool PlainReal(const ScriptValue* cell)
{
    return cell->kind == VALUE_REAL;
}
}  // namespace

void DsGrid::RegionOp(int32_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value)
{
    VisitRect(x1, y1, x2, y2, [&](int32_t, int32_t, ScriptValue* cell) { DsGrid_CellOp(mode, cell, value); });
}

void DsGrid::DiskOp(int32_t mode, double x, double y, double r, const ScriptValue* value)
{
    // On a large enough grid, radius 1 around (2, 2) reaches five cells: the centre and its four
    // direct neighbours. The corner (1, 1) has squared distance 2, above 1, and is left out.
    VisitDisk(x, y, r, [&](int32_t, int32_t, ScriptValue* cell) { DsGrid_CellOp(mode, cell, value); });
}

void DsGrid::GridRegionOp(int32_t mode, DsGrid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t xpos, int32_t ypos)
{
    // The target position belongs to the corner left after clamping, not to the one asked for:
    // with x1 = -2, x2 = 3 and xpos = 5, source column 0 lands on column 5.
    const int32_t sx0 = std::max(0, std::min(x1, x2)), sx1 = std::min(source->m_width - 1, std::max(x1, x2));
    const int32_t sy0 = std::max(0, std::min(y1, y2)), sy1 = std::min(source->m_height - 1, std::max(y1, y2));
    if (sx0 > sx1 || sy0 > sy1) return;
    // Copying toward higher coordinates starts at the far end, so a grid
    // combined with itself reads every source cell before it is written.
    const bool xDown = xpos > sx0, yDown = ypos > sy0;
    for (int32_t i = 0; i <= sx1 - sx0; ++i) {
        // Columns 0 to 2 of a grid set onto its own column 1 go 2 to 3, 1 to 2, then 0 to 1.
        // Ascending, column 0 would be repeated across all three.
        const int32_t sx = xDown ? sx1 - i : sx0 + i;
        // Added in 64 bits, as xpos may lie near the end of the int32_t range. A target outside
        // the grid is skipped rather than ending the loop, because in descending order the later
        // ones may still fall inside.
        const int64_t dx = int64_t{xpos} + (sx - sx0);
        if (dx < 0 || dx >= m_width) continue;
        for (int32_t j = 0; j <= sy1 - sy0; ++j) {
            const int32_t sy = yDown ? sy1 - j : sy0 + j;
            const int64_t dy = int64_t{ypos} + (sy - sy0);
            if (dy < 0 || dy >= m_height) continue;
            DsGrid_CellOp(mode, Cell(static_cast<int32_t>(dx), static_cast<int32_t>(dy)), source->Cell(sx, sy));
        }
    }
}

double DsGrid::GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    double sum = 0.0;
    VisitRect(x1, y1, x2, y2, [&](int32_t, int32_t, ScriptValue* cell) { sum += RealOf(cell); });
    return sum;
}

double DsGrid::GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    double sum = 0.0;
    int64_t n = 0;
    VisitRect(x1, y1, x2, y2, [&](int32_t, int32_t, ScriptValue* cell) {
        if (!PlainReal(cell)) return;
        sum += cell->real;
        ++n;
    });
    // Divides by the cells counted, not by the area: 4, "a" and 8 give 6. With none counted the
    // mean is 0.
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

double DsGrid::GetDiskSum(double x, double y, double r)
{
    double sum = 0.0;
    VisitDisk(x, y, r, [&](int32_t, int32_t, ScriptValue* cell) {
        if (PlainReal(cell)) sum += cell->real;
    });
    return sum;
}

double DsGrid::GetDiskMean(double x, double y, double r)
{
    double sum = 0.0;
    int64_t n = 0;
    VisitDisk(x, y, r, [&](int32_t, int32_t, ScriptValue* cell) {
        if (!PlainReal(cell)) return;
        sum += cell->real;
        ++n;
    });
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

// Serves all four maximum and minimum calls: sign is 1 for the greatest and -1 for the least, and
// disk chooses which of the two sets of area arguments is used.
void DsGrid::Extreme(ScriptValue* result, bool disk, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double dx,
                     double dy, double r, int sign, const char* warning)
{
    ScriptValue* best = nullptr;
    bool warn = false;
    auto visit = [&](int32_t, int32_t, ScriptValue* cell) {
        if (!best) {
            best = cell;
            return;
        }
        const bool bestString = best->kind == VALUE_STRING, cellString = cell->kind == VALUE_STRING;
        // Compares with the best so far, not with the cell before. For "a" followed by 5 it warns
        // only while DsGridCheck is set; for 5 followed by "a" it warns either way.
        if (DsGridCheck ? bestString != cellString : (!bestString && cellString)) warn = true;
        // Only a strictly better cell takes over: in a maximum over 3, 7, 7 the first 7 replaces 3
        // and the second, comparing as 0, does not.
        if (DsSortOrder(best, cell) * sign < 0) best = cell;
    };
    if (disk)
        VisitDisk(dx, dy, r, visit);
    else
        VisitRect(x1, y1, x2, y2, visit);
    if (!best) return;
    if (warn) OutputConsole->Output("%s", warning);
    result->Assign(*best);
}

void DsGrid::GetMax(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Extreme(result, false, x1, y1, x2, y2, 0, 0, 0, 1,
            "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
}

void DsGrid::GetMin(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Extreme(result, false, x1, y1, x2, y2, 0, 0, 0, -1,
            "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n");
}

void DsGrid::GetDiskMax(ScriptValue* result, double x, double y, double r)
{
    Extreme(result, true, 0, 0, 0, 0, x, y, r, 1,
            "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
}

void DsGrid::GetDiskMin(ScriptValue* result, double x, double y, double r)
{
    Extreme(result, true, 0, 0, 0, 0, x, y, r, -1,
            "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
}

bool DsGrid::ValueFind(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value, int32_t* outX,
                       int32_t* outY)
{
    bool found = false;
    VisitRect(x1, y1, x2, y2, [&](int32_t x, int32_t y, ScriptValue* cell) {
        // The visit cannot be broken off, so found turns the remaining calls into no-ops. Columns
        // are scanned in turn: a match at (0, 3) is reported before one at (1, 0).
        if (found || DsCompare(cell, value) != 0) return;
        found = true;
        *outX = x;
        *outY = y;
    });
    return found;
}

bool DsGrid::ValueDiskFind(double x, double y, double r, const ScriptValue* value, int32_t* outX, int32_t* outY)
{
    bool found = false;
    VisitDisk(x, y, r, [&](int32_t i, int32_t j, ScriptValue* cell) {
        // The outputs are written only on a match, so without one the caller's variables keep
        // their old content.
        if (found || DsCompare(cell, value) != 0) return;
        found = true;
        *outX = i;
        *outY = j;
    });
    return found;
}
