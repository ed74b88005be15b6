/*
 * Keeps the cells as one block, row after row, and changes its size, single cells or the order of
 * its records. The constructor, Resize and Copy all get their cells from SetSize, the one place
 * that allocates and puts in a new block. Writes by mode, from OpAt here and from the area
 * operations, end in DsGrid_CellOp. Sort works on row numbers first and moves the records only
 * once the order is settled.
 */
#include "DataStructure/DS_Grid.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Base/Random.h"
#include "Code/Code_Arguments.h"
#include "DataStructure/DS_Values.h"

bool DsGridCheck = true;

namespace {
double RealOf(const ScriptValue* value)
{
    ScriptValue copy = *value;
    return Arg_Real(&copy, 0);
}
}  // namespace

void DsGrid_CellOp(int32_t mode, ScriptValue* cell, const ScriptValue* value)
{
    const bool cellString = cell->kind == VALUE_STRING, valueString = value->kind == VALUE_STRING;
    switch (mode) {
    case DS_GRID_SET:
        cell->Assign(*value);
        break;
    case DS_GRID_ADD:
        // The value may be this very cell when a grid is combined with itself, so the joined text
        // is complete before the cell is written.
        if (cellString && valueString) {
            // Built on the heap: the joined text may have any length.
            char* joined = ConcatStrings(ScriptValue_StringText(cell), ScriptValue_StringText(value));
            if (joined)
                ScriptValue_AdoptString(cell, joined, std::strlen(joined));
            else
                ScriptValue_SetString(cell, "");
        } else if (cellString || valueString) {
            // With mixed kinds the value replaces the cell: "a" plus 5 gives 5, and 5 plus "a"
            // gives "a".
            cell->Assign(*value);
        } else {
            ScriptValue_SetReal(cell, RealOf(cell) + RealOf(value));
        }
        break;
    case DS_GRID_MULTIPLY:
        if (!cellString && !valueString) ScriptValue_SetReal(cell, RealOf(cell) * RealOf(value));
        break;
    default:
        break;
    }
}

DsGrid::DsGrid(int32_t width, int32_t height)
{
    SetSize(width, height);
}

DsGrid::~DsGrid()
{
    DsValues_Free(m_cells, m_width * m_height);
}

bool DsGrid::SizeAllowed(int32_t width, int32_t height)
{
    // Widened before multiplying: 65536 x 65536 is 4294967296, which does not fit in 32 bits and
    // could slip past the limit.
    return width >= 0 && height >= 0 && int64_t{width} * height <= DS_MAX_VALUES;
}

bool DsGrid::SetSize(int32_t width, int32_t height)
{
    if (!SizeAllowed(width, height)) return false;
    ScriptValue* cells = nullptr;
    const int64_t n = int64_t{width} * height;
    if (n > 0) {
        const size_t bytes = static_cast<size_t>(n) * sizeof(ScriptValue);
        // Nothing writes the new cells afterwards, so their being the real 0 rests on the block
        // arriving zeroed.
        cells = static_cast<ScriptValue*>(QS_ALLOC(bytes, true));
        if (!cells) {
            Code_ReportOutOfMemory("ds_grid", bytes);
            return false;
        }
    }
    // The old cells go only once the new block is in hand; both failing returns above leave the
    // grid as it was.
    DsValues_Free(m_cells, m_width * m_height);
    m_cells = cells;
    m_width = width;
    m_height = height;
    return true;
}

bool DsGrid::Resize(int32_t width, int32_t height)
{
    ScriptValue* old = m_cells;
    const int32_t oldWidth = m_width, oldHeight = m_height;
    // Detaches the old block, so that SetSize sees an empty grid and does not free cells that are
    // still to be moved.
    m_cells = nullptr;
    m_width = m_height = 0;
    if (!SetSize(width, height)) {
        m_cells = old;
        m_width = oldWidth;
        m_height = oldHeight;
        return false;
    }
    for (int32_t y = 0; y < oldHeight; ++y) {
        for (int32_t x = 0; x < oldWidth; ++x) {
            ScriptValue* from = &old[x + static_cast<int64_t>(y) * oldWidth];
            // From 4 x 3 to 2 x 5, the six cells with x below 2 move, the other six go with the
            // old block, and rows 3 and 4 stay 0.
            if (x < m_width && y < m_height) {
                DsValue_Move(Cell(x, y), from);
                DsValue_Forget(from);
            }
        }
    }
    DsValues_Free(old, oldWidth * oldHeight);
    return true;
}

void DsGrid::SetCell(int32_t x, int32_t y, const ScriptValue* value)
{
    Cell(x, y)->Assign(*value);
}

void DsGrid::Copy(DsGrid* source)
{
    // A copy onto itself must stop before SetSize, which would free the very cells to be read.
    if (source == this || !SetSize(source->m_width, source->m_height)) return;
    for (int64_t i = 0; i < int64_t{m_width} * m_height; ++i) m_cells[i].Assign(source->m_cells[i]);
}

void DsGrid::Clear(const ScriptValue* value)
{
    ScriptValue held = ScriptValue_Undefined();
    held.Assign(*value);  // value may be one of the cells
    for (int64_t i = 0; i < int64_t{m_width} * m_height; ++i) m_cells[i].Assign(held);
    ScriptValue_SetUndefined(&held);
}

void DsGrid::OpAt(int32_t handle, int32_t mode, int32_t x, int32_t y, const ScriptValue* value)
{
    if (!Contains(x, y)) {
        OutputConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", handle, x, y,
                              m_width, m_height);
        return;
    }
    DsGrid_CellOp(mode, Cell(x, y), value);
}

void DsGrid::Sort(int32_t column, int32_t direction)
{
    if (column < 0 || column >= m_width || m_height < 2) return;
    std::vector<int32_t> order(static_cast<size_t>(m_height));
    for (int32_t i = 0; i < m_height; ++i) order[static_cast<size_t>(i)] = i;
    // A stable merge sort: the tolerant comparison is not a strict weak
    // order, which an introsort may not be given.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        // A negative order puts row a first, and direction -1 turns that round. Column cells 5, 2,
        // 9 give the rows 1, 0, 2 ascending and 2, 0, 1 descending; equal rows keep their order
        // either way.
        return DsSortOrder(Cell(column, a), Cell(column, b)) * direction < 0;
    });
    const int64_t n = int64_t{m_width} * m_height;
    // A snapshot of all records, since filling the first rows overwrites cells that later rows
    // still need.
    std::vector<ScriptValue> held(m_cells, m_cells + n);
    std::vector<bool> owns(static_cast<size_t>(n));
    // Ownership is noted while each array's owner link can still be matched to its cell's old
    // address. A cell whose array is owned elsewhere must not claim it after the move.
    for (int64_t i = 0; i < n; ++i)
        owns[static_cast<size_t>(i)] = held[static_cast<size_t>(i)].Kind() == VALUE_ARRAY &&
                                       held[static_cast<size_t>(i)].arr &&
                                       held[static_cast<size_t>(i)].arr->owner == &m_cells[i];
    // Records move whole; only the owner links of arrays follow them.
    for (int32_t row = 0; row < m_height; ++row) {
        const int32_t from = order[static_cast<size_t>(row)];
        for (int32_t x = 0; x < m_width; ++x) {
            const auto index = static_cast<size_t>(x + static_cast<int64_t>(from) * m_width);
            ScriptValue* cell = Cell(x, row);
            *cell = held[index];
            if (owns[index]) cell->arr->owner = cell;
        }
    }
}

void DsGrid::Shuffle()
{
    const int64_t n = int64_t{m_width} * m_height;
    // Eight swaps per cell, 48 for a 2 x 3 grid. An empty grid makes no pass, so no random number
    // is asked for with a range of 0. The order of the four draws decides the outcome for a given
    // random sequence.
    for (int64_t step = 0; step < 8 * n; ++step) {
        const auto x1 = static_cast<int32_t>(Random_NextInt(m_width));
        const auto x2 = static_cast<int32_t>(Random_NextInt(m_width));
        const auto y1 = static_cast<int32_t>(Random_NextInt(m_height));
        const auto y2 = static_cast<int32_t>(Random_NextInt(m_height));
        DsValue_Swap(Cell(x1, y1), Cell(x2, y2));
    }
}
