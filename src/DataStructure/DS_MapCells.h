#pragma once
// A map's cells (its chain node and element in one block) in runs of its own
// instead of one memory-manager block each: taking a cell is mostly a step
// along the last run, the cells of a map built in one go lie in the order
// they were added, and emptying the map visits them in that order and frees
// a run for every four cells. The first two runs hold 2 cells (the first as
// many as Reserve asks, up to 4), the others 4:
// the largest block the memory manager pools (256 bytes), whose slabs stay
// with the process, so that emptying and filling a large map again does not
// hand its pages back to the system and fault them in once more (larger runs
// from the C heap did, at a million elements). A given-back cell waits on
// the map's own free list, marked by a null node value.
#include <cstdint>

#include "Base/MemoryManager.h"

template <typename Cell>
class DsMapCells {
public:
    DsMapCells() = default;
    DsMapCells(const DsMapCells&) = delete;
    DsMapCells& operator=(const DsMapCells&) = delete;
    ~DsMapCells() { Release(); }

    // Room for count cells in the first run, up to a run's 4, for a map whose
    // size is known before it is filled; nothing once a cell was taken.
    void Reserve(int32_t count)
    {
        if (m_runCount == 0) m_first = count <= 1 ? 1 : count == 2 ? 2 : 4;
    }

    // An unconstructed cell; null when memory runs out.
    Cell* Take()
    {
        if (m_free) {
            Cell* cell = m_free;
            m_free = reinterpret_cast<Cell*>(cell->node.next);
            return cell;
        }
        if (m_used == m_lastCapacity) {
            if (!AddRun()) return nullptr;
        }
        return &m_runs[m_runCount - 1][m_used++];
    }

    // A cell whose element is already destroyed.
    void Give(Cell* cell)
    {
        cell->node.value = nullptr;
        cell->node.next = reinterpret_cast<decltype(cell->node.next)>(m_free);
        m_free = cell;
    }

    // Calls visit for every taken cell, run by run.
    template <typename F>
    void ForEachTaken(F&& visit)
    {
        for (int32_t r = 0; r < m_runCount; ++r) {
            const int32_t count = r == m_runCount - 1 ? m_used : Capacity(r);
            for (int32_t i = 0; i < count; ++i)
                if (m_runs[r][i].node.value) visit(&m_runs[r][i]);
        }
    }

    // Frees every run; their cells must be destroyed already.
    void Release()
    {
        for (int32_t r = 0; r < m_runCount; ++r) QS_FREE(m_runs[r]);
        QS_FREE(m_runs);
        m_runs = nullptr;
        m_runCount = 0;
        m_runSlots = 0;
        m_used = 0;
        m_lastCapacity = 0;
        m_free = nullptr;
        m_first = 2;
    }

private:
    int32_t Capacity(int32_t run) const { return run == 0 ? m_first : run < 2 ? 2 : 4; }

    bool AddRun()
    {
        if (m_runCount == m_runSlots) {
            // Few runs for a small map: its slots take a small block.
            const int32_t slots = m_runSlots ? m_runSlots * 2 : 2;
            auto* grown = static_cast<Cell**>(QS_REALLOC(m_runs, sizeof(Cell*) * static_cast<size_t>(slots)));
            if (!grown) return false;
            m_runs = grown;
            m_runSlots = slots;
        }
        auto* run = static_cast<Cell*>(QS_ALLOC(sizeof(Cell) * static_cast<size_t>(Capacity(m_runCount)), false));
        if (!run) return false;
        m_lastCapacity = Capacity(m_runCount);
        m_runs[m_runCount++] = run;
        m_used = 0;
        return true;
    }

    Cell** m_runs = nullptr;
    int32_t m_runCount = 0;
    int32_t m_runSlots = 0;
    int32_t m_used = 0;  // cells taken from the last run
    int32_t m_lastCapacity = 0;  // cells of the last run; 0 without runs
    int32_t m_first = 2;  // cells of the first run
    Cell* m_free = nullptr;
};
