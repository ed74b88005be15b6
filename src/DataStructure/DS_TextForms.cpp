// The text forms of stacks, queues, lists, priority queues and grids.
#include <utility>

#include "Buffer/MemoryStream.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Priority.h"
#include "DataStructure/DS_Queue.h"
#include "DataStructure/DS_Stack.h"
#include "DataStructure/DS_Text.h"
#include "DataStructure/DS_Values.h"

namespace {
void WriteValues(MemoryStream* stream, const ScriptValue* items, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) WriteValue(stream, &items[i]);
}

// Reads n records into fresh slots (they hold the real 0 and no reference).
bool ReadValues(MemoryStream* stream, ScriptValue* items, int64_t n, int32_t layout)
{
    for (int64_t i = 0; i < n; ++i) {
        // A bad record stops the loop at once. Records read before it stay in their slots, so the
        // caller has to empty its structure.
        if (!ReadValue(&items[i], stream, layout)) return false;
    }
    return true;
}

// Replaces an array with exactly n fresh slots; false when refused.
bool Resize(ScriptValue** items, int32_t* capacity, int64_t n)
{
    // Releasing the old slots and zeroing the capacity makes DsValues_Grow start from nothing; a
    // larger old capacity would make it return early. With n 0 nothing is allocated: the array
    // stays null and the result is true.
    DsValues_Free(*items, *capacity);
    *items = nullptr;
    *capacity = 0;
    return DsValues_Grow(items, capacity, n);
}
}  // namespace

char* CDS_Stack::Write()
{
    MemoryStream stream(0);
    stream.WriteInt32(DS_MAGIC_STACK);
    stream.WriteInt32(m_count);
    WriteValues(&stream, m_items, m_count);
    return DsText_Finish(&stream);
}

bool CDS_Stack::Read(const char* text, bool legacy)
{
    MemoryStream stream(0);
    const int32_t layout = DsText_Open(&stream, text, DS_MAGIC_STACK, legacy);
    // Another magic returns before Clear, so the stack keeps what it held; past this point a
    // failure empties it.
    if (layout < 0) return false;
    Clear();
    int32_t count = 0;
    // Each test guards the next: the count must be read whole before it is compared with the
    // remaining text, and must fit there before it sizes an allocation. A damaged count of a
    // billion in a short text costs no memory.
    if (!DsText_ReadCounts(&stream, &count, 1) || !DsText_CountFits(&stream, count) ||
        !Resize(&m_items, &m_capacity, count) ||
        !ReadValues(&stream, m_items, count, layout)) {
        Clear();
        return false;
    }
    m_count = count;
    return true;
}

char* CDS_Queue::Write()
{
    MemoryStream stream(0);
    stream.WriteInt32(DS_MAGIC_QUEUE);
    stream.WriteInt32(m_tail);
    stream.WriteInt32(m_head);
    stream.WriteInt32(m_capacity);
    // Writes the whole slot range, not just the live values, since head and tail are positions in
    // it. With tail 5, head 2 and capacity 8 the text has 8 records, of which slots 2 to 4 are
    // live.
    WriteValues(&stream, m_items, m_capacity);
    return DsText_Finish(&stream);
}

bool CDS_Queue::Read(const char* text, bool legacy)
{
    MemoryStream stream(0);
    const int32_t layout = DsText_Open(&stream, text, DS_MAGIC_QUEUE, legacy);
    if (layout < 0) return false;
    Clear();
    int32_t counts[3] = {};
    const bool whole = DsText_ReadCounts(&stream, counts, 3);
    const int32_t tail = counts[0], head = counts[1], capacity = counts[2];
    // The live range must lie inside the slots the text holds.
    if (!whole || head < 0 || head > tail || tail > capacity || !DsText_CountFits(&stream, capacity) ||
        !Resize(&m_items, &m_allocated, capacity) || !ReadValues(&stream, m_items, capacity, layout)) {
        Clear();
        return false;
    }
    m_tail = tail;
    m_head = head;
    m_capacity = capacity;
    return true;
}

char* CDS_List::Write()
{
    MemoryStream stream(0);
    stream.WriteInt32(DS_MAGIC_LIST);
    stream.WriteInt32(m_count);
    WriteValues(&stream, m_items, m_count);
    return DsText_Finish(&stream);
}

bool CDS_List::Read(const char* text, bool legacy)
{
    MemoryStream stream(0);
    const int32_t layout = DsText_Open(&stream, text, DS_MAGIC_LIST, legacy);
    if (layout < 0) return false;
    Clear();
    int32_t count = 0;
    if (!DsText_ReadCounts(&stream, &count, 1) || !DsText_CountFits(&stream, count) ||
        !Resize(&m_items, &m_allocated, count) ||
        !ReadValues(&stream, m_items, count, layout)) {
        // Every slot read so far is released; none carries a mark.
        DsValues_Free(m_items, m_allocated);
        m_items = nullptr;
        m_capacity = m_allocated = 0;
        return false;
    }
    m_capacity = count;
    m_count = count;
    return true;
}

char* CDS_Priority::Write()
{
    MemoryStream stream(0);
    stream.WriteInt32(DS_MAGIC_PRIORITY);
    stream.WriteInt32(m_count);
    WriteValues(&stream, m_priorities, m_count);
    // All priorities come first, then all values: with 3 entries, records 0 to 2 are the
    // priorities and 3 to 5 the values. Read has to fill the arrays in the same order.
    WriteValues(&stream, m_values, m_count);
    return DsText_Finish(&stream);
}

bool CDS_Priority::Read(const char* text, bool legacy)
{
    MemoryStream stream(0);
    const int32_t layout = DsText_Open(&stream, text, DS_MAGIC_PRIORITY, legacy);
    if (layout < 0) return false;
    Clear();
    int32_t count = 0;
    // An entry takes two records, so the fit test doubles the count, in 64 bits because a damaged
    // count above 1073741823 would overflow an int32.
    if (!DsText_ReadCounts(&stream, &count, 1) || !DsText_CountFits(&stream, int64_t{count} * 2) ||
        !Resize(&m_values, &m_valueCapacity, count) ||
        !Resize(&m_priorities, &m_priorityCapacity, count) || !ReadValues(&stream, m_priorities, count, layout) ||
        !ReadValues(&stream, m_values, count, layout)) {
        Clear();
        return false;
    }
    m_count = count;
    return true;
}

char* DsGrid::Write()
{
    MemoryStream stream(0);
    stream.WriteInt32(DS_MAGIC_GRID);
    stream.WriteInt32(m_width);
    stream.WriteInt32(m_height);
    // A grid may be wide and 0 high (or the reverse): it has no cells to walk.
    for (int32_t x = 0; m_height > 0 && x < m_width; ++x) {
        // Cells go column by column: a grid 2 wide and 3 high writes (0,0), (0,1), (0,2), (1,0),
        // (1,1), (1,2). Read walks them the same way, so both loops must change together.
        for (int32_t y = 0; y < m_height; ++y) WriteValue(&stream, Cell(x, y));
    }
    return DsText_Finish(&stream);
}

bool DsGrid::Read(const char* text, bool legacy)
{
    MemoryStream stream(0);
    const int32_t layout = DsText_Open(&stream, text, DS_MAGIC_GRID, legacy);
    if (layout < 0) return false;
    int32_t size[2] = {};
    const bool whole = DsText_ReadCounts(&stream, size, 2);
    const int32_t width = size[0], height = size[1];
    // The size has to pass the limits and fit the text before SetSize acts on it. The 64-bit
    // product keeps two large sides from wrapping to a small cell count.
    if (!whole || !SizeAllowed(width, height) || !DsText_CountFits(&stream, int64_t{width} * height) ||
        !SetSize(width, height)) {
        SetSize(0, 0);
        return false;
    }
    for (int32_t x = 0; m_height > 0 && x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) {
            // A bad record part-way drops the whole grid to 0 by 0, cells already read included.
            if (!ReadValue(Cell(x, y), &stream, layout)) {
                SetSize(0, 0);
                return false;
            }
        }
    }
    return true;
}
