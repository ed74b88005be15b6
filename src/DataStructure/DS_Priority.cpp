/*
 * Stores each entry as a value and a priority at the same index of two parallel arrays. There is
 * no heap order: Best scans the priorities and Find scans the values, so lookups cost time in
 * proportion to the count. All deletions end in RemoveAt, which keeps the entries in slots 0 to
 * m_count - 1.
 */
#include "DataStructure/DS_Priority.h"

#include "DataStructure/DS_Values.h"

CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const ScriptValue* value, const ScriptValue* priority)
{
    // Two capacities are kept because one array can grow and the other fail. In that case the
    // entry is dropped and m_count stays, so the extra slots do no harm. The sum is taken in 64
    // bits so that it cannot overflow.
    if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) {
        const int64_t grown = int64_t{m_count} + 16;
        if (!DsValues_Reserve(&m_values, &m_valueCapacity, grown) ||
            !DsValues_Reserve(&m_priorities, &m_priorityCapacity, grown))
            return;
    }
    m_values[m_count].Assign(*value);
    m_priorities[m_count].Assign(*priority);
    ++m_count;
}

int32_t CDS_Priority::Find(const ScriptValue* value)
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (DsCompare(&m_values[i], value) == 0) return i;
    }
    return -1;
}

void CDS_Priority::ChangePriority(const ScriptValue* value, const ScriptValue* priority)
{
    const int32_t i = Find(value);
    if (i >= 0) m_priorities[i].Assign(*priority);
}

ScriptValue* CDS_Priority::FindPriority(const ScriptValue* value)
{
    const int32_t i = Find(value);
    return i >= 0 ? &m_priorities[i] : nullptr;
}

void CDS_Priority::RemoveAt(int32_t index)
{
    // The removed pair is released first, then the last pair fills the gap: deleting index 1 of A,
    // B, C, D leaves A, D, C.
    ScriptValue_SetUndefined(&m_values[index]);
    ScriptValue_SetUndefined(&m_priorities[index]);
    const int32_t last = m_count - 1;
    if (index != last) {
        DsValue_Move(&m_values[index], &m_values[last]);
        DsValue_Move(&m_priorities[index], &m_priorities[last]);
    }
    // A moved pair now belongs to the slot at index, so the old last slot must not keep a claim to
    // it.
    DsValue_Forget(&m_values[last]);
    DsValue_Forget(&m_priorities[last]);
    m_count = last;
}

void CDS_Priority::DeleteValue(const ScriptValue* value)
{
    const int32_t i = Find(value);
    if (i >= 0) RemoveAt(i);
}

int32_t CDS_Priority::Best(int sign)
{
    if (m_count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        // The sign turns one comparison into both searches: with -1, a lower priority gives a
        // negative order and so a positive product. The strict test keeps the earliest entry on
        // ties, so priorities 3, 7, 7 give index 1 for the greatest.
        if (DsSortOrder(&m_priorities[i], &m_priorities[best]) * sign > 0) best = i;
    }
    return best;
}

void CDS_Priority::DeleteBest(ScriptValue* result, int sign)
{
    // The old result is released, not overwritten.
    ScriptValue_SetReal(result, 0.0);
    const int32_t best = Best(sign);
    if (best < 0) return;
    // The value must be copied out before RemoveAt releases its slot.
    result->Assign(m_values[best]);
    RemoveAt(best);
}

void CDS_Priority::DeleteMax(ScriptValue* result)
{
    DeleteBest(result, 1);
}

void CDS_Priority::DeleteMin(ScriptValue* result)
{
    DeleteBest(result, -1);
}

ScriptValue* CDS_Priority::FindMax()
{
    const int32_t best = Best(1);
    return best >= 0 ? &m_values[best] : nullptr;
}

ScriptValue* CDS_Priority::FindMin()
{
    const int32_t best = Best(-1);
    return best >= 0 ? &m_values[best] : nullptr;
}

void CDS_Priority::Clear()
{
    // Frees by capacity, not by count. The fields are reset afterwards so that the object can be
    // filled again or destroyed.
    DsValues_Free(m_values, m_valueCapacity);
    DsValues_Free(m_priorities, m_priorityCapacity);
    m_values = m_priorities = nullptr;
    m_count = m_valueCapacity = m_priorityCapacity = 0;
}

void CDS_Priority::Copy(CDS_Priority* source)
{
    if (source == this) return;
    Clear();
    if (!source || !DsValues_Grow(&m_values, &m_valueCapacity, source->m_valueCapacity) ||
        !DsValues_Grow(&m_priorities, &m_priorityCapacity, source->m_priorityCapacity))
        return;
    for (int32_t i = 0; i < m_valueCapacity; ++i) m_values[i].Assign(source->m_values[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) m_priorities[i].Assign(source->m_priorities[i]);
    // Set last: if either array could not grow, the count is still 0 from Clear and the queue
    // reads as empty.
    m_count = source->m_count;
}
